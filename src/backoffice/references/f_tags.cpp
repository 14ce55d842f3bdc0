/*
 * Runs the tags reference: the current tag drives its list values, its tree nodes, the goods that
 * carry it and the goods groups it applies to. Values and nodes follow the tag as declared
 * details, while the goods data set is closed, given SQL for the tag's type and reopened by
 * OpenTagItems. RefreshTagDetails ties these together and reads the values before the goods, whose
 * pick list is filled from them. FItemsType and FItemNodes are the state shared by the posting
 * check, the pick list and the node highlight. Refusals throw EAbort, which the button wrapper
 * catches.
 */
#include "f_tags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/u_gridnavigator.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "tags/u_tagui.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_dbtreegrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_groupassign.h"
#include "widgets/u_messages.h"

namespace {

// The select is assembled from parts: this from clause, an optional extra join, then the where and
// order tail.
const QString kItemsFrom =
    QStringLiteral(" from CR_TOVAR_TAGS L join R_TOVAR G on G.ID = L.TOVAR_ID");
// The refresh statements are made by replacing the text " order by G.NAME" in the finished select.
// A change to that wording here must be repeated in Decl and OpenTagItems, or the replacement
// finds nothing.
const QString kItemsOrder = QStringLiteral(" where L.TAG_ID = :TAG_ID order by G.NAME");

// The value as text of the width of its widest source (list values and strings hold 256).
QString ItemsSelect(const QString& value, const QString& join = {}) {
  // Whatever column holds the value, it comes out as text named TAG_VALUE. An integer 12 in
  // VAL_INT reads as '12', so one grid column serves all the tag types.
  return "select L.TOVAR_ID, G.NAME as TOVAR_NAME, cast(" + value +
         " as varchar(256)) as TAG_VALUE" + kItemsFrom + join + kItemsOrder;
}

// The current goods item's nodes are drawn bold (the row colour is the highlight).
class TItemNodeDelegate : public QStyledItemDelegate {
 public:
  // The tree becomes the Qt parent and so owns the delegate; the form is a plain pointer that has
  // to outlive it.
  TItemNodeDelegate(TfrmRTags* form, TDBTreeGrid* tree)
      : QStyledItemDelegate(tree), FForm(form), FTree(tree) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // A tree index is turned into a row of the memory table and then into its key, the node id
    // that IsItemNode looks for.
    const QVariant key = FTree->TreeModel()->Key(FTree->TreeModel()->TableRow(index));
    if (FForm->IsItemNode(key.toInt())) option->font.setBold(true);
  }

 private:
  TfrmRTags* FForm;
  TDBTreeGrid* FTree;
};

// The link row is addressed by goods item and tag together. TAG_ID is not among the selected
// fields, so the update depends on the TAG_ID parameter that OpenTagItems sets.
QString ItemsUpdate(const QString& assignment) {
  return "update CR_TOVAR_TAGS set " + assignment +
         " where TOVAR_ID = :OLD_TOVAR_ID and TAG_ID = :TAG_ID";
}

}  // namespace

// Returns the goods select and update for a tag type. An empty update means the value cannot be
// edited in the grid; OpenTagItems turns that into a read-only grid without a refresh statement.
TTagItemStatements TagItemStatements(int tagType) {
  switch (tagType) {
    case 1:
      // List values are stored by reference but shown and edited as text. The update looks the
      // text up among the tag's own values and takes the lowest SORT_ORDER if the text occurs
      // twice. A null text matches nothing, so the subquery gives null and VAL_REF is cleared.
      return {ItemsSelect(QStringLiteral("V.TAG_VALUE"),
                          QStringLiteral(" left join TAG_VALUES V on V.ID = L.VAL_REF")),
              ItemsUpdate(QStringLiteral(
                  "VAL_REF = (select first 1 ID from TAG_VALUES where TAG_ID = :TAG_ID and "
                  "TAG_VALUE = :TAG_VALUE order by SORT_ORDER)"))};
    case 2:
      // The edited text is cast back to an integer by the database, so the BeforePost check on
      // fdsItems has to reject non-numbers first. A null passes through the cast and clears the
      // value.
      return {ItemsSelect(QStringLiteral("L.VAL_INT")),
              ItemsUpdate(QStringLiteral("VAL_INT = cast(:TAG_VALUE as integer)"))};
    case 5:
      return {ItemsSelect(QStringLiteral("L.VAL_STR")),
              ItemsUpdate(QStringLiteral("VAL_STR = :TAG_VALUE"))};
    case 6:
      // Four decimal places are kept, so text with more of them is stored rounded: 1.23456 becomes
      // 1.2346.
      return {ItemsSelect(QStringLiteral("L.VAL_NUM")),
              ItemsUpdate(QStringLiteral("VAL_NUM = cast(:TAG_VALUE as numeric(15, 4))"))};
    case 3:
      // Goods are tied to a tree tag through its nodes, not through CR_TOVAR_TAGS. Grouping folds
      // several nodes into one row, so an item linked to three nodes of the tag is listed once.
      // The value text is just the tag's name behind a prefix; the nodes themselves are marked in
      // the tree.
      return {QStringLiteral("select T.TOVAR_ID, G.NAME as TOVAR_NAME, cast('Ієрархія: ' || N.NAME "
                             "as varchar(256)) as TAG_VALUE "
                             "from CR_TOVAR_NODES T join R_TAG_NODES D on D.ID = T.NODE_ID join "
                             "R_TAG_TREES R on R.ID = D.TREE_ID "
                             "join TAG_NAMES N on N.ID = R.TAG_ID join R_TOVAR G on G.ID = "
                             "T.TOVAR_ID where R.TAG_ID = :TAG_ID "
                             "group by T.TOVAR_ID, G.NAME, N.NAME order by G.NAME"),
              {}};
    default:
      // Also used for type 0, which CurrentTagType returns when there is no current tag. The value
      // is a constant null, with no update.
      return {ItemsSelect(QStringLiteral("null")), {}};
  }
}

const TListWindowDecl& TfrmRTags::Decl() {
  // The lambda runs once, on the first call, and its result serves later windows too.
  static const TListWindowDecl decl = [] {
    // Parallel lists for the TTYPE column: the code stored in the row and the name shown for it.
    // They come from the same table that the BeforePost check on fdsTags uses, so what can be
    // picked is also accepted.
    QStringList keys, picks;
    for (const TTagTypeName& t : TagTypeNames()) {
      keys << QString::number(t.Code);
      picks << t.Name;
    }
    const QString tagFields = QStringLiteral("ID, NAME, TTYPE, PREDEFINED, REQUIRED");
    const QString valueFields =
        QStringLiteral("ID, TAG_ID, TAG_VALUE, IS_DEFAULT, SORT_ORDER, NUM, CODE");
    // The goods data set needs some SQL to be declared with; the string type's is used until
    // OpenTagItems puts in that of the current tag.
    const TTagItemStatements strings = TagItemStatements(5);
    // Values and nodes name fdsTags as master and take its key as :MAS_ID. The goods have no
    // master, because their SQL itself changes with the tag type. Their refresh turns "where
    // L.TAG_ID = :TAG_ID order by G.NAME" into "where L.TAG_ID = :TAG_ID and L.TOVAR_ID =
    // :TOVAR_ID", which reads back a single row.
    return TListWindowDecl{
        .Name = QStringLiteral("frmRTags"),
        .DocumentType = 79,
        .Title = QStringLiteral("Довідник тегів"),
        .DataSets =
            {{.Name = QStringLiteral("fdsTags"),
              .SelectSQL = "select " + tagFields + " from TAG_NAMES",
              .InsertSQL = QStringLiteral(
                  "insert into TAG_NAMES (ID, NAME, TTYPE, PREDEFINED, REQUIRED) values "
                  "(:ID, :NAME, :TTYPE, :PREDEFINED, :REQUIRED)"),
              .UpdateSQL = QStringLiteral(
                  "update TAG_NAMES set NAME = :NAME, TTYPE = :TTYPE, PREDEFINED = :PREDEFINED, "
                  "REQUIRED = :REQUIRED where ID = :OLD_ID"),
              .DeleteSQL = QStringLiteral("delete from TAG_NAMES where ID = :OLD_ID"),
              .RefreshSQL = "select " + tagFields + " from TAG_NAMES where ID = :ID",
              .KeyField = QStringLiteral("ID"),
              .Generator = QStringLiteral("GEN_TAG_NAMES_ID")},
             {.Name = QStringLiteral("fdsValues"),
              .SelectSQL = "select " + valueFields +
                           " from TAG_VALUES where TAG_ID = :MAS_ID order by SORT_ORDER, TAG_VALUE",
              .InsertSQL = QStringLiteral(
                  "insert into TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT, SORT_ORDER, NUM, "
                  "CODE) "
                  "values (:ID, :TAG_ID, :TAG_VALUE, :IS_DEFAULT, :SORT_ORDER, :NUM, :CODE)"),
              .UpdateSQL = QStringLiteral(
                  "update TAG_VALUES set TAG_VALUE = :TAG_VALUE, IS_DEFAULT = :IS_DEFAULT, "
                  "SORT_ORDER = :SORT_ORDER, NUM = :NUM, CODE = :CODE where ID = :OLD_ID"),
              .DeleteSQL = QStringLiteral("delete from TAG_VALUES where ID = :OLD_ID"),
              .RefreshSQL = "select " + valueFields + " from TAG_VALUES where ID = :ID",
              .KeyField = QStringLiteral("ID"),
              .Generator = QStringLiteral("GEN_TAG_VALUES_ID"),
              .Master = QStringLiteral("fdsTags")},
             {.Name = QStringLiteral("fdsNodes"),
              .SelectSQL = QStringLiteral(
                  "select ID, PARENT_ID, EXT_ID, PARENT_EXT_ID, NAME, SORT_ORDER, PATH from "
                  "TAG_NODES "
                  "where TAG_ID = :MAS_ID and DELETED = 0 order by SORT_ORDER, NAME"),
              .Master = QStringLiteral("fdsTags")},
             {.Name = QStringLiteral("fdsItems"),
              .SelectSQL = strings.Select,
              .UpdateSQL = strings.Update,
              .RefreshSQL = QString(strings.Select)
                                .replace(QStringLiteral(" order by G.NAME"),
                                         QStringLiteral(" and L.TOVAR_ID = :TOVAR_ID")),
              .KeyField = QStringLiteral("TOVAR_ID")}},
        .Grids = {
            {.Name = QStringLiteral("edbTags"),
             .DataSet = QStringLiteral("fdsTags"),
             .Columns =
                 {{.Field = "NAME", .Caption = "Назва", .Width = 160},
                  {.Field = "TTYPE", .Caption = "Тип", .Width = 130, .Keys = keys, .Picks = picks},
                  {.Field = "PREDEFINED", .Caption = "Вбудований", .Width = 60, .CheckBox = true},
                  {.Field = "REQUIRED", .Caption = "Обов'язковий", .Width = 60, .CheckBox = true}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbValues"),
             .DataSet = QStringLiteral("fdsValues"),
             .Columns =
                 {{.Field = "TAG_VALUE", .Caption = "Значення", .Width = 160},
                  {.Field = "IS_DEFAULT", .Caption = "Типове", .Width = 60, .CheckBox = true},
                  {.Field = "SORT_ORDER", .Caption = "Порядок", .Width = 60},
                  {.Field = "NUM", .Caption = "Число", .Width = 60},
                  {.Field = "CODE", .Caption = "Код", .Width = 80}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbItems"),
             .DataSet = QStringLiteral("fdsItems"),
             .Columns =
                 {{.Field = "TOVAR_NAME", .Caption = "Товар", .Width = 200, .ReadOnly = true},
                  {.Field = "TAG_VALUE", .Caption = "Значення", .Width = 160}},
             .ReadOnly = false}}};
  }();
  return decl;
}

TfrmRTags::TfrmRTags(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Creates the declared data sets and grids that the lookups below fetch by name.
  Declare(Decl());
  fdsTags = DeclaredDataSet(QStringLiteral("fdsTags"));
  fdsValues = DeclaredDataSet(QStringLiteral("fdsValues"));
  fdsItems = DeclaredDataSet(QStringLiteral("fdsItems"));
  edbTags = DeclaredGrid(QStringLiteral("edbTags"));
  edbValues = DeclaredGrid(QStringLiteral("edbValues"));
  edbItems = DeclaredGrid(QStringLiteral("edbItems"));
  fdsNodes = DeclaredDataSet(QStringLiteral("fdsNodes"));
  // The tree shows a memory copy of the nodes, filled by BuildNodesTree. The field order matters:
  // rows are appended by position, and the row colour reads the id from column 0.
  mteNodes = new TMemTable(this);
  mteNodes->setObjectName(QStringLiteral("mteNodes"));
  mteNodes->AddField(QStringLiteral("NID"), QMetaType::Int);
  mteNodes->AddField(QStringLiteral("NPARENT"), QMetaType::Int);
  mteNodes->AddField(QStringLiteral("NNAME"), QMetaType::QString, 256);
  mteNodes->AddField(QStringLiteral("NEXT_ID"), QMetaType::QString, 32);
  edbNodes = new TDBTreeGrid(this);
  edbNodes->setObjectName(QStringLiteral("edbNodes"));
  edbNodes->SetTable(mteNodes, QStringLiteral("NID"), QStringLiteral("NPARENT"));
  edbNodes->SetColumns({QStringLiteral("NNAME"), QStringLiteral("NEXT_ID")},
                       {QStringLiteral("Назва"), QStringLiteral("Зовн. ІД")});
  edbNodes->setItemDelegate(new TItemNodeDelegate(this, edbNodes));
  // Runs while painting, so it reads the current FItemNodes and needs no update of its own. An
  // invalid QColor stands for no special colour.
  edbNodes->SetRowColor([this](int row) {
    return IsItemNode(mteNodes->Value(row, 0).toInt()) ? palette().color(QPalette::Highlight)
                                                       : QColor();
  });
  // The matching clause makes the insert repeatable: marking a group that is already linked leaves
  // one row, not two.
  trTagGroups = new TGroupAssignTree(
      {.Table = QStringLiteral("CR_GROUP_TAGS"),
       .OwnerField = QStringLiteral("TAG_ID"),
       .InsertSQL = QStringLiteral(
           "update or insert into CR_GROUP_TAGS (GROUP_ID, TAG_ID) values (:GROUP_ID, :OWNER_ID) "
           "matching (GROUP_ID, TAG_ID)"),
       .StateTitle = QStringLiteral("Дозволено"),
       .NameTitle = QStringLiteral("Назва групи")},
      Context(), this);
  trTagGroups->setObjectName(QStringLiteral("trTagGroups"));
  // A group link refers to the tag by id, so a tag still being typed is posted before its groups
  // change. If the post is refused, EAbort stops the change as well.
  trTagGroups->BeforeChange = [this] { PostTag(); };
  // The layout comes first: the hooks bound next can lead to RefreshTagDetails, which uses the
  // tabs created here.
  BuildLayout();
  BindHooks();
}

// Does not return. Called from a BeforePost hook, the exception leaves Post before the row is
// written; called from a button handler, it skips the rest of that handler.
void TfrmRTags::Refuse(const QString& text) {
  ShowWarning(text, this);
  throw EAbort();
}

// Does nothing while the tag row is merely browsed. Post runs the BeforePost checks, so this can
// throw EAbort, and callers rely on that to stop before touching dependent rows.
void TfrmRTags::PostTag() {
  if (fdsTags->State() == TFbDataSetState::Edit || fdsTags->State() == TFbDataSetState::Insert)
    fdsTags->Post();
}

void TfrmRTags::BuildLayout() {
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splTags"));
  ContentArea()->layout()->addWidget(split);
  // Builds a panel with a button bar above a grid. The buttons are passed as addresses of members
  // and filled in here; texts is read by the same index and must be as long. The grid is moved
  // into the panel, so its parentWidget() is the tab page that RefreshTagDetails later shows or
  // hides.
  auto panel = [](QWidget* parent, const char* name, TDBGrid* grid, QList<QPushButton**> buttons,
                  QStringList texts) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    for (int i = 0; i < buttons.size(); ++i) {
      *buttons[i] = new QPushButton(texts[i], w);
      bar->addWidget(*buttons[i]);
    }
    bar->addStretch();
    l->addLayout(bar);
    grid->setParent(w);
    l->addWidget(grid, 1);
    return w;
  };
  split->addWidget(panel(split, "pnlTags", edbTags, {&btnNewTag, &btnDeleteTag},
                         {QStringLiteral("Новий тег"), QStringLiteral("Видалити")}));
  // The goods page is added first and so has index 0. RefreshTagDetails and AddTovar switch to it
  // by that number, so a page put before it would break both.
  pgcDetails = new QTabWidget(split);
  pgcDetails->setObjectName(QStringLiteral("pgcDetails"));
  pgcDetails->addTab(
      panel(pgcDetails, "tsItems", edbItems, {&btnAddTovar, &btnEditTovar, &btnRemoveTovar},
            {QStringLiteral("Додати товар"), QStringLiteral("Редагувати товар"),
             QStringLiteral("Прибрати тег з товару")}),
      QStringLiteral("Товари"));
  pgcDetails->addTab(panel(pgcDetails, "tsValues", edbValues, {&btnAddValue, &btnDeleteValue},
                           {QStringLiteral("Додати"), QStringLiteral("Видалити")}),
                     QStringLiteral("Значення"));
  {
    // Assembled by hand, since the panel helper takes a TDBGrid and the nodes are shown in a
    // TDBTreeGrid.
    auto* nodes = new QWidget(pgcDetails);
    nodes->setObjectName(QStringLiteral("tsNodes"));
    auto* l = new QVBoxLayout(nodes);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    btnExpandNodes = new QPushButton(QStringLiteral("Розгорнути все"), nodes);
    btnCollapseNodes = new QPushButton(QStringLiteral("Згорнути все"), nodes);
    btnExpandNodes->setObjectName(QStringLiteral("btnExpandNodes"));
    btnCollapseNodes->setObjectName(QStringLiteral("btnCollapseNodes"));
    bar->addWidget(btnExpandNodes);
    bar->addWidget(btnCollapseNodes);
    bar->addStretch();
    l->addLayout(bar);
    edbNodes->setParent(nodes);
    l->addWidget(edbNodes, 1);
    pgcDetails->addTab(nodes, QStringLiteral("Вузли дерева"));
    connect(btnExpandNodes, &QPushButton::clicked, edbNodes, &QTreeView::expandAll);
    connect(btnCollapseNodes, &QPushButton::clicked, edbNodes, &QTreeView::collapseAll);
  }
  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(new QLabel(QStringLiteral("Групи, до яких застосовується тег"), right));
  rl->addWidget(trTagGroups, 1);
  split->addWidget(right);
  // These buttons exist only after the panel calls above; naming them earlier would go through
  // null pointers.
  btnNewTag->setObjectName(QStringLiteral("btnNewTag"));
  btnDeleteTag->setObjectName(QStringLiteral("btnDeleteTag"));
  btnAddTovar->setObjectName(QStringLiteral("btnAddTovar"));
  btnEditTovar->setObjectName(QStringLiteral("btnEditTovar"));
  btnRemoveTovar->setObjectName(QStringLiteral("btnRemoveTovar"));
  btnAddValue->setObjectName(QStringLiteral("btnAddValue"));
  btnDeleteValue->setObjectName(QStringLiteral("btnDeleteValue"));
  // Wraps a handler for use as a slot. EAbort means the user has already seen the message, so it
  // ends quietly here and does not escape into Qt's event loop. Other exceptions are passed on.
  auto guarded = [this](void (TfrmRTags::*handler)()) {
    return [this, handler] {
      try {
        (this->*handler)();
      } catch (const EAbort&) {
      }
    };
  };
  connect(btnNewTag, &QPushButton::clicked, this, guarded(&TfrmRTags::btnNewTagClick));
  connect(btnDeleteTag, &QPushButton::clicked, this, guarded(&TfrmRTags::btnDeleteTagClick));
  connect(btnAddValue, &QPushButton::clicked, this, guarded(&TfrmRTags::btnAddValueClick));
  connect(btnDeleteValue, &QPushButton::clicked, this, guarded(&TfrmRTags::btnDeleteValueClick));
  connect(btnAddTovar, &QPushButton::clicked, this, guarded(&TfrmRTags::btnAddTovarClick));
  connect(btnEditTovar, &QPushButton::clicked, this, guarded(&TfrmRTags::btnEditTovarClick));
  connect(btnRemoveTovar, &QPushButton::clicked, this, guarded(&TfrmRTags::btnRemoveTovarClick));
}

void TfrmRTags::BindHooks() {
  fdsTags->BeforePost.Add([this](TFbDataSet& ds) {
    // Trimming serves the test alone: a name of blanks is refused, but a name with spaces around
    // it is stored as typed.
    if (ds.FieldValue(QStringLiteral("NAME")).toString().trimmed().isEmpty())
      Refuse(QStringLiteral("Вкажіть назву тегу."));
    // A null type reads as 0 and is accepted only if TagTypeNames lists that code.
    const int type = ds.FieldValue(QStringLiteral("TTYPE")).toInt();
    bool named = false;
    for (const TTagTypeName& t : TagTypeNames()) named = named || t.Code == type;
    if (!named) Refuse(QStringLiteral("Виберіть коректний тип тегу."));
    // Rows appended through the grid skip the defaults of btnNewTagClick, so null flags become 0
    // here.
    for (const char* flag : {"PREDEFINED", "REQUIRED"})
      if (ds.FieldValue(QLatin1String(flag)).isNull()) ds.SetFieldValue(QLatin1String(flag), 0);
  });
  fdsValues->BeforePost.Add([this](TFbDataSet& ds) {
    // A value appended straight in the grid has no tag yet; the add button sets it beforehand.
    if (ds.FieldValue(QStringLiteral("TAG_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("TAG_ID"), CurrentTagID());
    if (ds.FieldValue(QStringLiteral("TAG_VALUE")).toString().trimmed().isEmpty())
      Refuse(QStringLiteral("Вкажіть значення."));
  });
  // Checks and normalizes the edited text for the tag type held in FItemsType before the update
  // statement converts it.
  fdsItems->BeforePost.Add([this](TFbDataSet& ds) {
    const QString text = ds.FieldValue(QStringLiteral("TAG_VALUE")).toString().trimmed();
    // Blank text is a valid edit: it becomes null and clears the item's value while the link to
    // the tag remains.
    if (text.isEmpty()) {
      ds.SetFieldValue(QStringLiteral("TAG_VALUE"), QVariant());
      return;
    }
    // Receives the text to store; one of the branches below fills it according to the type.
    QString normalized;
    if (FItemsType == 2 && !TagValueValid(2, text, &normalized))
      Refuse(QStringLiteral("Значення цілочисельного тегу має бути цілим числом."));
    if (FItemsType == 6 && !TagValueValid(6, text, &normalized))
      Refuse(QStringLiteral("Значення десяткового тегу має бути числом (роздільник — крапка)."));
    if (FItemsType == 1) {
      // Only one of the tag's own list values, never a text the column cannot take.
      bool known = false;
      // The comparison is exact and case-sensitive, against the rows already loaded.
      // FillItemValuePickList fetches the whole list when the goods are opened, so late values are
      // found too.
      for (int row = 0; row < fdsValues->RecordCount() && !known; ++row)
        known =
            fdsValues->Value(row, fdsValues->FieldIndex(QStringLiteral("TAG_VALUE"))).toString() ==
            text;
      if (!known) Refuse(QStringLiteral("Виберіть одне зі значень-переліку тегу."));
      normalized = text;
    }
    // String tags keep the text as typed, spaces around it included; the trimmed copy was needed
    // just for the blank test.
    if (FItemsType == 5) normalized = ds.FieldValue(QStringLiteral("TAG_VALUE")).toString();
    ds.SetFieldValue(QStringLiteral("TAG_VALUE"), normalized);
  });
  // The node tree follows every reading of the nodes; the bold nodes follow the goods link.
  fdsNodes->AfterOpen.Add([this](TFbDataSet&) { BuildNodesTree(); });
  // Moving to another goods item changes which nodes are highlighted, not the tree itself.
  connect(fdsItems, &TFbDataSet::CurrentChanged, this, [this](int) { LoadItemNodes(); });
  // Details are reloaded only when the tag row is in Browse. While a tag is edited or inserted
  // they stay as they are, which is why btnNewTagClick refreshes them itself.
  connect(fdsTags, &TFbDataSet::MasterRowSettled, this, [this] {
    if (fdsTags->State() == TFbDataSetState::Browse) RefreshTagDetails();
  });
}

// Returns 0 when there is no current tag; callers test for values above 0 before writing.
int TfrmRTags::CurrentTagID() const {
  if (!fdsTags->Active() || fdsTags->RecNo() < 0) return 0;
  return fdsTags->FieldValue(QStringLiteral("ID")).toInt();
}

// Returns 0 without a current tag, which matches none of the typed branches and so leads to the
// read-only statements.
int TfrmRTags::CurrentTagType() const {
  if (!fdsTags->Active() || fdsTags->RecNo() < 0) return 0;
  return fdsTags->FieldValue(QStringLiteral("TTYPE")).toInt();
}

// Brings the details in line with the current tag. The values are synchronized before OpenTagItems
// because that call fills the goods' pick list from them.
void TfrmRTags::RefreshTagDetails() {
  fdsValues->SyncWithMaster();
  fdsNodes->SyncWithMaster();
  // The tree is normally rebuilt by the nodes' AfterOpen hook. If the nodes stay closed that hook
  // does not run, and the previous tag's tree would remain on screen.
  if (!fdsNodes->Active()) BuildNodesTree();
  OpenTagItems();
  trTagGroups->SetOwner(CurrentTagID());
  const int type = CurrentTagType();
  // Pages are found through their grids, so these two lines don't depend on tab order. List values
  // belong to type 1 and tree nodes to type 3; for a string tag of type 5 both pages are hidden.
  pgcDetails->setTabVisible(pgcDetails->indexOf(edbValues->parentWidget()), type == 1);
  pgcDetails->setTabVisible(pgcDetails->indexOf(edbNodes->parentWidget()), type == 3);
  // If the page in view was just hidden, the goods page takes its place.
  if (!pgcDetails->isTabVisible(pgcDetails->currentIndex())) pgcDetails->setCurrentIndex(0);
}

// Refills the memory table from scratch. For a tag that is not of type 3, or with the nodes
// closed, it leaves an empty tree.
void TfrmRTags::BuildNodesTree() {
  mteNodes->Clear();
  if (fdsNodes->Active() && CurrentTagType() == 3) {
    // The loop runs to RecordCount, so the remaining rows have to be fetched first.
    fdsNodes->FetchAll();
    const int id = fdsNodes->FieldIndex(QStringLiteral("ID")),
              parent = fdsNodes->FieldIndex(QStringLiteral("PARENT_ID"));
    const int name = fdsNodes->FieldIndex(QStringLiteral("NAME")),
              ext = fdsNodes->FieldIndex(QStringLiteral("EXT_ID"));
    // The values follow the field order set in the constructor: id, parent, name, external id.
    for (int row = 0; row < fdsNodes->RecordCount(); ++row)
      mteNodes->Append({fdsNodes->Value(row, id), fdsNodes->Value(row, parent),
                        fdsNodes->Value(row, name), fdsNodes->Value(row, ext)});
  }
  edbNodes->expandAll();
}

// Collects the node ids of the current goods item under the current tag. The old list is dropped
// first, so without an item, or for a type other than 3, nothing stays highlighted.
void TfrmRTags::LoadItemNodes() {
  FItemNodes.clear();
  if (FItemsType == 3 && fdsItems->Active() && fdsItems->RecNo() >= 0) {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral(
        "select T.NODE_ID from CR_TOVAR_NODES T join TAG_NODES N on N.ID = T.NODE_ID "
        "where T.TOVAR_ID = :TOVAR_ID and N.TAG_ID = :TAG_ID"));
    q.SetParam(QStringLiteral("TOVAR_ID"), fdsItems->FieldValue(QStringLiteral("TOVAR_ID")));
    q.SetParam(QStringLiteral("TAG_ID"), CurrentTagID());
    for (q.ExecQuery(); !q.Eof(); q.Next())
      FItemNodes.push_back(q.Value(QStringLiteral("NODE_ID")).toInt());
    q.Close();
    // IsItemNode uses a binary search, which needs ascending order: 12, 5, 9 is kept as 5, 9, 12.
    std::sort(FItemNodes.begin(), FItemNodes.end());
  }
  // The bold font and the row colour are worked out during painting, so a repaint is enough to
  // show the new list.
  edbNodes->viewport()->update();
}

// Called for each painted node, hence a search in memory and not a query. An empty list gives
// false.
bool TfrmRTags::IsItemNode(int nodeId) const {
  return std::binary_search(FItemNodes.begin(), FItemNodes.end(), nodeId);
}

// Reopens the goods for the current tag. The position is lost, so callers that want to stay on an
// item keep its id and locate it afterwards.
void TfrmRTags::OpenTagItems() {
  fdsItems->Close();
  // Stored before the data set opens, because the posting check, the pick list and LoadItemNodes
  // decide by it.
  FItemsType = CurrentTagType();
  const TTagItemStatements statements = TagItemStatements(FItemsType);
  fdsItems->SetSelectSQL(statements.Select);
  fdsItems->SetUpdateSQL(statements.Update);
  // Same replacement as in Decl. The type 3 select also contains that text, but its group by
  // stands before it, so an appended condition would not be valid there; types without an update
  // get no refresh statement.
  fdsItems->SetRefreshSQL(statements.Update.isEmpty()
                              ? QString()
                              : QString(statements.Select)
                                    .replace(QStringLiteral(" order by G.NAME"),
                                             QStringLiteral(" and L.TOVAR_ID = :TOVAR_ID")));
  edbItems->SetReadOnly(statements.Update.isEmpty());
  fdsItems->SetParam(QStringLiteral("TAG_ID"), CurrentTagID());
  // Without a tag the data set stays closed. The two calls below still run, and they clear the
  // pick list and the node marks of the previous tag.
  if (CurrentTagID() > 0) fdsItems->Open();
  FillItemValuePickList();
  LoadItemNodes();
}

void TfrmRTags::FillItemValuePickList() {
  TDBGridColumn* column = edbItems->Column(QStringLiteral("TAG_VALUE"));
  if (!column) return;
  // Cleared before the type is tested, so the choices of a list tag don't linger on an integer or
  // string tag.
  column->KeyList.clear();
  column->PickList.clear();
  if (FItemsType != 1 || !fdsValues->Active()) return;
  // The link shows and stores a list value by its text (the values' own order).
  fdsValues->FetchAll();
  const int value = fdsValues->FieldIndex(QStringLiteral("TAG_VALUE"));
  for (int row = 0; row < fdsValues->RecordCount(); ++row) {
    // Key and caption are the same text, since TAG_VALUE carries the text and the update statement
    // finds the id from it.
    column->KeyList << fdsValues->Value(row, value).toString();
    column->PickList << fdsValues->Value(row, value).toString();
  }
}

void TfrmRTags::InitializeForm() {
  // The base opens the declared data sets, and the goods select has a TAG_ID parameter. A 0 gives
  // it a value until RefreshTagDetails supplies the real tag.
  fdsItems->SetParam(QStringLiteral("TAG_ID"), 0);
  TfrmParentChild::InitializeForm();
  // The group tree is built before RefreshTagDetails gives it an owner to show marks for.
  trTagGroups->BuildTree();
  RefreshTagDetails();
}

QAbstractItemModel* TfrmRTags::HeaderDS() const { return edbTags->Model(); }

void TfrmRTags::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentChild::ProcessEvent(eventName, eventCount);
  // Event names are compared without regard to case. A change of groups that arrives before the
  // tree is ready is skipped, as InitializeForm builds it anyway.
  if (trTagGroups->GroupsReady() &&
      eventName.compare(QLatin1String("ref_changed_r_groups"), Qt::CaseInsensitive) == 0) {
    trTagGroups->BuildTree();
    // Follows the rebuild so that the marks are set on the new nodes.
    trTagGroups->RefreshMarks();
  }
}

// Starts a new tag and leaves it in insert state for typing; it is saved by a later post, for
// example through PostTag.
void TfrmRTags::btnNewTagClick() {
  if (!fdsTags->Active()) return;
  fdsTags->Append();
  // Set before RefreshTagDetails, which reads the type: with 1 the list values page appears at
  // once for the new tag.
  fdsTags->SetFieldValue(QStringLiteral("TTYPE"), 1);
  fdsTags->SetFieldValue(QStringLiteral("PREDEFINED"), 0);
  fdsTags->SetFieldValue(QStringLiteral("REQUIRED"), 0);
  // Called directly because the MasterRowSettled hook skips a row that is being inserted.
  RefreshTagDetails();
  edbTags->setFocus();
  edbTags->SetCurrentField(QStringLiteral("NAME"));
}

// A predefined tag is refused before the question is asked. Afterwards the details are reloaded
// for whichever tag is current then.
void TfrmRTags::btnDeleteTagClick() {
  if (CurrentTagID() <= 0) return;
  if (fdsTags->FieldValue(QStringLiteral("PREDEFINED")).toInt() == 1)
    Refuse(QStringLiteral("Вбудований тег не можна видалити."));
  if (!AskYesNo(QStringLiteral("Видалити тег \"") +
                    fdsTags->FieldValue(QStringLiteral("NAME")).toString() +
                    QStringLiteral("\" разом з усіма ") +
                    QStringLiteral("значеннями, вузлами та присвоєннями товарам?"),
                this, true))
    return;
  fdsTags->Delete();
  RefreshTagDetails();
}

void TfrmRTags::btnAddValueClick() {
  // A value needs its tag's id, so a pending tag is saved first; if that is refused, EAbort ends
  // the handler here.
  PostTag();
  if (CurrentTagID() <= 0) return;
  if (CurrentTagType() != 1)
    Refuse(QStringLiteral("Значення-перелік мають лише теги типу \"Перелік\"."));
  // The row is left in insert state with its tag filled in. Its text is checked when it is posted.
  fdsValues->Append();
  fdsValues->SetFieldValue(QStringLiteral("TAG_ID"), CurrentTagID());
}

void TfrmRTags::btnDeleteValueClick() {
  if (!fdsValues->Active() || fdsValues->RecNo() < 0) return;
  if (AskYesNo(QStringLiteral("Видалити значення \"") +
                   fdsValues->FieldValue(QStringLiteral("TAG_VALUE")).toString() +
                   QStringLiteral("\"?"),
               this))
    fdsValues->Delete();
}

// Links a goods item to the current tag and puts the cursor on its value. How the link is made
// depends on the tag type; an item that is already linked keeps its value in each branch that
// writes here.
void TfrmRTags::AddTovar(int tovarId) {
  if (tovarId == 0 || CurrentTagID() <= 0) return;
  const int type = CurrentTagType();
  const TFbParamList params{{QStringLiteral("TOVAR_ID"), tovarId},
                            {QStringLiteral("TAG_ID"), CurrentTagID()}};
  TFbExecResult result;
  if (type == 1) {
    // RDB$DATABASE has exactly one row, so the select yields one link or, if it exists already,
    // none. The starting value is the default one with the lowest SORT_ORDER: defaults at orders 2
    // and 7 give the one at 2. With no default, VAL_REF is null.
    result = Context().Database->Execute(
        QStringLiteral(
            "insert into CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) select :TOVAR_ID, :TAG_ID, "
            "(select first 1 ID from TAG_VALUES where TAG_ID = :TAG_ID and IS_DEFAULT = 1 order by "
            "SORT_ORDER) "
            "from RDB$DATABASE where not exists (select 1 from CR_TOVAR_TAGS where TOVAR_ID = "
            ":TOVAR_ID "
            "and TAG_ID = :TAG_ID)"),
        params);
  } else if (type == 2 || type == 5 || type == 6) {
    // The value columns are not named, so a new link starts empty and an existing one keeps what
    // it has.
    result = Context().Database->Execute(
        QStringLiteral(
            "update or insert into CR_TOVAR_TAGS (TOVAR_ID, TAG_ID) values (:TOVAR_ID, :TAG_ID) "
            "matching (TOVAR_ID, TAG_ID)"),
        params);
  } else {
    // A tree tag has no single value to insert, so its nodes are chosen in the goods card. The
    // dialog is a replaceable hook and is tested before the call.
    if (!SharedDialogs().EditGoods) {
      TSharedDialogs::NotAvailable(QStringLiteral("Картка товару"));
      return;
    }
    if (SharedDialogs().EditGoods(Context(), tovarId)) OpenTagItems();
    return;
  }
  // The error does not end the method: the list is reread and, if the item is there after all, it
  // is selected.
  if (!result.Ok()) ShowError(result.UserMessage(), this);
  OpenTagItems();
  if (fdsItems->Locate(QStringLiteral("TOVAR_ID"), tovarId)) {
    pgcDetails->setCurrentIndex(0);
    edbItems->setFocus();
    edbItems->SetCurrentField(QStringLiteral("TAG_VALUE"));
  }
}

// The tag is posted before goods are picked, so the link made by AddTovar refers to a saved tag.
void TfrmRTags::btnAddTovarClick() {
  PostTag();
  if (CurrentTagID() <= 0) Refuse(QStringLiteral("Спершу виберіть тег."));
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  // An empty result means nothing was picked, and then no link is made.
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {});
  if (pick) AddTovar(pick->TovarID);
}

void TfrmRTags::btnEditTovarClick() {
  if (!fdsItems->Active() || fdsItems->RecNo() < 0) return;
  if (!SharedDialogs().EditGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Картка товару"));
    return;
  }
  // Read before the card opens, because OpenTagItems closes the data set and the current row with
  // it. The id then brings the cursor back, provided the item still carries the tag.
  const int tovarId = fdsItems->FieldValue(QStringLiteral("TOVAR_ID")).toInt();
  if (!SharedDialogs().EditGoods(Context(), tovarId)) return;
  OpenTagItems();
  fdsItems->Locate(QStringLiteral("TOVAR_ID"), tovarId);
}

// Takes the tag off the current item after a confirmation; the goods item and the tag themselves
// remain.
void TfrmRTags::btnRemoveTovarClick() {
  if (!fdsItems->Active() || fdsItems->RecNo() < 0) return;
  const int tovarId = fdsItems->FieldValue(QStringLiteral("TOVAR_ID")).toInt();
  if (!AskYesNo(QStringLiteral("Прибрати тег з товару \"") +
                    fdsItems->FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                    QStringLiteral("\"?"),
                this))
    return;
  const TFbParamList params{{QStringLiteral("TOVAR_ID"), tovarId},
                            {QStringLiteral("TAG_ID"), CurrentTagID()}};
  // A tree tag has no row in CR_TOVAR_TAGS, so removing it means deleting the item's links to the
  // nodes of that tag's trees. An item on three such nodes loses three rows at once. Other types
  // lose their one link, and the value stored in it.
  const TFbExecResult result =
      CurrentTagType() == 3
          ? Context().Database->Execute(
                QStringLiteral("delete from CR_TOVAR_NODES T where T.TOVAR_ID = :TOVAR_ID and "
                               "T.NODE_ID in (select D.ID "
                               "from R_TAG_NODES D join R_TAG_TREES R on R.ID = D.TREE_ID where "
                               "R.TAG_ID = :TAG_ID)"),
                params)
          : Context().Database->Execute(
                QStringLiteral(
                    "delete from CR_TOVAR_TAGS where TOVAR_ID = :TOVAR_ID and TAG_ID = :TAG_ID"),
                params);
  if (!result.Ok()) ShowError(result.UserMessage(), this);
  // Reread after a failure too, so the grid shows what is really stored.
  OpenTagItems();
}
