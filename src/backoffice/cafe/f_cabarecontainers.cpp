/*
 * Two windows edit cafe reference rows in place: one lists containers with what they hold and
 * where they stand, the other marks goods items or goods groups with a cafe category. Each window
 * describes its SQL and grid columns in Decl(); its constructor passes that to Declare() and
 * fetches the dataset and grid back by name, so the names must agree. The tables store ids, while
 * the readable names come from joins or subselects and change when a row is re-read. An edit
 * typically runs from a button through a shared dialog into the current row and then to a post.
 */
#include "f_cabarecontainers.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "groups/d_grouplist.h"
#include "registry/u_shareddialogs.h"
#include "u_cafe.h"
#include "u_checklistbox.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_journaldecl.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// The goods and storage tables are joined twice, once for the container and once for its content.
// They are left joins because a row can be stored with just its container chosen: inner joins
// would hide it until the content and both places were filled in. The text must end without a
// where clause, as the refresh statement appends its own.
const QString kContainerSelect = QStringLiteral(
    "select C.ID, C.T_CONTAINER, TC.NAME as CONTAINER_NAME, C.T_CONTENT, TN.NAME as CONTENT_NAME, "
    "C.CAPACITY, "
    "C.PL_CONTAINER, SC.NAME as CONTAINER_PLACE, C.PL_CONTENT, SN.NAME as CONTENT_PLACE "
    "from CBR_CONTAINERS C left join R_TOVAR TC on TC.ID = C.T_CONTAINER left join R_TOVAR TN on "
    "TN.ID = C.T_CONTENT "
    "left join R_STORAGES SC on SC.ID = C.PL_CONTAINER left join R_STORAGES SN on SN.ID = "
    "C.PL_CONTENT");
// SELECTION_ID points into one of two tables, told apart by SELECTION_TYPE. With type 1 and id 7
// the name is that of goods item 7, with type 2 and id 7 that of group 7. A null type does not
// equal 1, so it is looked up among the groups, the same fallback that NameButtonClick() takes.
const QString kSelectionSelect = QStringLiteral(
    "select S.ID, S.SELECTION_TYPE, S.SELECTION_ID, "
    "iif(S.SELECTION_TYPE = 1, (select T.NAME from R_TOVAR T where T.ID = S.SELECTION_ID), "
    "(select G.NAME from R_GROUPS G where G.ID = S.SELECTION_ID)) as SELECTION_NAME, S.CBR_TYPE "
    "from S_SELECTIONS S");

// A panel below the content with the window's buttons.
QHBoxLayout* ButtonBar(QWidget* content, TDBGrid* grid) {
  // The content widget must already have a layout, since the new panel is added to it. The grid
  // takes the spare height through its stretch of 1. The bar joins the panel's layout here, and
  // that is what lets the callers get the panel back from bar->parentWidget() as the parent of
  // their buttons.
  auto* panel = new QWidget(content);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  grid->setParent(panel);
  layout->addWidget(grid, 1);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  content->layout()->addWidget(panel);
  return bar;
}

// The windows' command rows show their hints as text.
constexpr TCommandLook kTextLook{.Style = Qt::ToolButtonTextOnly};

}  // namespace

// ---- containers ---------------------------------------------------------------------------

const TListWindowDecl& TfrmCabareContainers::Decl() {
  // Built on the first call and shared afterwards. The four name columns are read-only because
  // they come from the joins and have no place in the insert or update. A new stored column has to
  // be added to the select, the insert, the update and the grid together.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmCabareContainers"),
      .DocumentType = 41,
      .Title = QStringLiteral("Кав’ярня: контейнери"),
      .DataSets =
          {{.Name = QStringLiteral("fdsContainers"),
            .SelectSQL = kContainerSelect,
            .InsertSQL =
                QStringLiteral("insert into CBR_CONTAINERS (ID, T_CONTAINER, T_CONTENT, CAPACITY, "
                               "PL_CONTAINER, PL_CONTENT) values (:ID, :T_CONTAINER, :T_CONTENT, "
                               ":CAPACITY, :PL_CONTAINER, :PL_CONTENT)"),
            .UpdateSQL = QStringLiteral(
                "update CBR_CONTAINERS set T_CONTAINER = :T_CONTAINER, T_CONTENT = :T_CONTENT, "
                "CAPACITY = :CAPACITY, PL_CONTAINER = :PL_CONTAINER, "
                "PL_CONTENT = :PL_CONTENT where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from CBR_CONTAINERS where ID = :OLD_ID"),
            .RefreshSQL = kContainerSelect + QStringLiteral(" where C.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_CBR_CONTAINERS_ID")}},
      .Grids = {{.Name = QStringLiteral("edbContainers"),
                 .DataSet = QStringLiteral("fdsContainers"),
                 .Columns =
                     {{.Field = "ID",
                       .Caption = "ІД",
                       .Width = 50,
                       .DefaultVisible = false,
                       .ReadOnly = true},
                      {.Field = "T_CONTAINER",
                       .Caption = "ІД контейнера",
                       .Width = 60,
                       .DefaultVisible = false},
                      {.Field = "CONTAINER_NAME",
                       .Caption = "Назва контейнера",
                       .Width = 200,
                       .ReadOnly = true},
                      {.Field = "T_CONTENT",
                       .Caption = "ІД вмісту",
                       .Width = 60,
                       .DefaultVisible = false},
                      {.Field = "CONTENT_NAME",
                       .Caption = "Назва вмісту",
                       .Width = 200,
                       .ReadOnly = true},
                      {.Field = "CAPACITY", .Caption = "Місткість", .Width = 80, .Format = "0.000"},
                      {.Field = "PL_CONTAINER",
                       .Caption = "ІД розташування",
                       .Width = 60,
                       .DefaultVisible = false},
                      {.Field = "CONTAINER_PLACE",
                       .Caption = "Розташування контейнера",
                       .Width = 160,
                       .ReadOnly = true},
                      {.Field = "PL_CONTENT",
                       .Caption = "ІД розміщення",
                       .Width = 60,
                       .DefaultVisible = false},
                      {.Field = "CONTENT_PLACE",
                       .Caption = "Місце прийомки",
                       .Width = 160,
                       .ReadOnly = true}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmCabareContainers::TfrmCabareContainers(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Declare() has to come first: the lookups below go by the names it was given, and their results
  // are used without a null check.
  Declare(Decl());
  fdsContainers = DeclaredDataSet(QStringLiteral("fdsContainers"));
  edbContainers = DeclaredGrid(QStringLiteral("edbContainers"));
  // The key is taken when a record is begun, not when it is stored, so a row appended by
  // btnAddClick() has its ID before Post().
  fdsContainers->SetGenerator(QStringLiteral("GEN_CBR_CONTAINERS_ID"), TFbKeyTaking::OnNewRecord);
  fdsContainers->SetUpdateOnlyModified(true);
  QHBoxLayout* bar = ButtonBar(ContentArea(), edbContainers);
  static const TCommand<TfrmCabareContainers> kCommands[] = {
      {.Name = "btnAdd",
       .Hint = "Додати запис",
       .Click = &TfrmCabareContainers::btnAddClick,
       .Button = &TfrmCabareContainers::btnAdd},
      {.Name = "btnDel",
       .Hint = "Видалити запис",
       .Click = &TfrmCabareContainers::btnDelClick,
       .Button = &TfrmCabareContainers::btnDel},
      {.Name = "btnChangeContainer",
       .Hint = "Поміняти контейнер",
       .Click = &TfrmCabareContainers::btnChangeContainerClick,
       .Button = &TfrmCabareContainers::btnChangeContainer},
      {.Name = "btnChangeContent",
       .Hint = "Поміняти вміст контейнера",
       .Click = &TfrmCabareContainers::btnChangeContentClick,
       .Button = &TfrmCabareContainers::btnChangeContent},
  };
  AddCommandButtons<TfrmCabareContainers>(this, bar->parentWidget(), bar, kCommands, kTextLook);
  // The storage of a container is typed as an id; this command was never given an action.
  btnContainerPlace = new QToolButton(bar->parentWidget());
  btnContainerPlace->setObjectName(QStringLiteral("btnContainerPlace"));
  btnContainerPlace->setText(QStringLiteral("Місце зберігання контейнера"));
  btnContainerPlace->setVisible(false);
  bar->addWidget(btnContainerPlace);
  bar->addStretch();
}

QAbstractItemModel* TfrmCabareContainers::PrintingDS() const { return edbContainers->Model(); }

// Serves new and existing rows alike. After btnAddClick() the dataset is in Insert state, so
// Edit() is skipped and Post() inserts the row; on a row that is merely shown, Edit() opens it and
// Post() updates it. For example, a pick with TovarID 15 for T_CONTENT sets that field to 15 and
// leaves T_CONTAINER as it was. The row is not touched before a pick is made.
bool TfrmCabareContainers::PickInto(const QString& field) {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return false;
  }
  // A negative RecNo() means there is no current row, as in an empty list. It is tested before the
  // dialog, so that nobody is asked for a pick that has nowhere to go.
  if (fdsContainers->RecNo() < 0) return false;
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
  if (!pick) return false;
  if (fdsContainers->State() == TFbDataSetState::Browse) fdsContainers->Edit();
  fdsContainers->SetFieldValue(field, pick->TovarID);
  fdsContainers->Post();
  return true;
}

void TfrmCabareContainers::btnAddClick() {
  // An edit still open on another row is stored before the new one is begun.
  Cafe::PostPending(fdsContainers);
  fdsContainers->Append();
  // A cancelled picker leaves the new row open in the grid.
  PickInto(QStringLiteral("T_CONTAINER"));
}

void TfrmCabareContainers::btnDelClick() {
  if (fdsContainers->RecNo() < 0) return;
  // A row in Insert state has not reached the database, so it is dropped with Cancel() and no
  // delete statement is run. A stored row is deleted without a question being asked here.
  if (fdsContainers->State() == TFbDataSetState::Insert) {
    fdsContainers->Cancel();
    return;
  }
  fdsContainers->Delete();
}

void TfrmCabareContainers::btnChangeContainerClick() { PickInto(QStringLiteral("T_CONTAINER")); }
void TfrmCabareContainers::btnChangeContentClick() { PickInto(QStringLiteral("T_CONTENT")); }

// ---- goods categories ---------------------------------------------------------------------

const TListWindowDecl& TfrmTovCatogeires::Decl() {
  // Keys and Picks are matched by position: the table stores the key and the grid shows the pick,
  // so CBR_TYPE 3 appears as "Кондитерські вироби". Both lists must keep the same length and
  // order. The SELECTION_TYPE keys are also tested as numbers in the select and in
  // NameButtonClick(), so a new type needs changes there too.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmTovCatogeires"),
      .DocumentType = 63,
      .Title = QStringLiteral("Категорії товару"),
      .DataSets =
          {{.Name = QStringLiteral("fdsSelections"),
            .SelectSQL = kSelectionSelect,
            .InsertSQL = QStringLiteral(
                "insert into S_SELECTIONS (ID, SELECTION_ID, SELECTION_TYPE, CBR_TYPE) "
                "values (:ID, :SELECTION_ID, :SELECTION_TYPE, :CBR_TYPE)"),
            .UpdateSQL = QStringLiteral(
                "update S_SELECTIONS set SELECTION_ID = :SELECTION_ID, "
                "SELECTION_TYPE = :SELECTION_TYPE, CBR_TYPE = :CBR_TYPE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from S_SELECTIONS where ID = :OLD_ID"),
            .RefreshSQL = kSelectionSelect + QStringLiteral(" where S.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_SELECTIONS_ID")}},
      .Grids = {
          {.Name = QStringLiteral("edbSelections"),
           .DataSet = QStringLiteral("fdsSelections"),
           .Columns =
               {{.Field = "ID",
                 .Caption = "ІД",
                 .Width = 50,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "SELECTION_TYPE",
                 .Caption = "Тип",
                 .Width = 120,
                 .Keys = {"1", "2"},
                 .Picks = {"Товар", "Група товару"}},
                {.Field = "SELECTION_ID",
                 .Caption = "ІД категорії",
                 .Width = 60,
                 .DefaultVisible = false},
                {.Field = "SELECTION_NAME", .Caption = "Назва", .Width = 260, .ReadOnly = true},
                {.Field = "CBR_TYPE",
                 .Caption = "Категорія",
                 .Width = 200,
                 .Keys = {"1", "2", "3", "4", "5"},
                 .Picks = {"Ваговий товар", "Алкоголь", "Кондитерські вироби",
                           "Виготовляється на кухні", "Виготовляється на барі"}}},
           .ReadOnly = false}}};
  return decl;
}

TfrmTovCatogeires::TfrmTovCatogeires(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsSelections = DeclaredDataSet(QStringLiteral("fdsSelections"));
  edbSelections = DeclaredGrid(QStringLiteral("edbSelections"));
  QHBoxLayout* bar = ButtonBar(ContentArea(), edbSelections);
  static const TCommand<TfrmTovCatogeires> kCommands[] = {
      {.Name = "btnNewTovar",
       .Hint = "Додати",
       .Click = &TfrmTovCatogeires::btnNewTovarClick,
       .Button = &TfrmTovCatogeires::btnNewTovar},
      {.Name = "btnDeleteTovar",
       .Hint = "Видалити",
       .Click = &TfrmTovCatogeires::btnDeleteTovarClick,
       .Button = &TfrmTovCatogeires::btnDeleteTovar},
      {.Name = "btnOK",
       .Hint = "Зафіксувати",
       .Click = &TfrmTovCatogeires::btnOKClick,
       .Button = &TfrmTovCatogeires::btnOK},
  };
  AddCommandButtons<TfrmTovCatogeires>(this, bar->parentWidget(), bar, kCommands, kTextLook);
  bar->addStretch();
  // A changed type, name or category is stored at once, and the name re-read with it.
  fdsSelections->OnFieldChange.Add([](TFbDataSet& ds, int field) {
    // The property does not exist until NameButtonClick() first sets it, and a missing property
    // reads as false, so changes made in the grid go on to the post below. On a new row the first
    // such change already runs the insert, with the fields not yet chosen still null.
    if (ds.property("postTogether").toBool()) return;
    const QString name = ds.FieldName(field);
    if (name == u"SELECTION_TYPE" || name == u"SELECTION_ID" || name == u"CBR_TYPE") ds.Post();
  });
  // The name itself cannot be typed, as it is computed by the select. The ellipsis button changes
  // it indirectly, by choosing another SELECTION_ID.
  if (TDBGridColumn* name = edbSelections->Column(QStringLiteral("SELECTION_NAME"))) {
    name->ButtonStyle = TColumnButton::Ellipsis;
    name->OnEditButtonClick = [this](TDBGridColumn&, int) { NameButtonClick(); };
  }
}

QAbstractItemModel* TfrmTovCatogeires::PrintingDS() const { return edbSelections->Model(); }

void TfrmTovCatogeires::btnNewTovarClick() {
  Cafe::PostPending(fdsSelections);
  fdsSelections->Append();
  // The grid is taken to the appended row and to its type column first, because the type decides
  // which dialog the name button opens.
  edbSelections->SetCurrentSourceRow(fdsSelections->RecNo());
  edbSelections->SetCurrentField(QStringLiteral("SELECTION_TYPE"));
  edbSelections->setFocus();
}

void TfrmTovCatogeires::btnDeleteTovarClick() {
  if (fdsSelections->RecNo() < 0) return;
  if (fdsSelections->State() == TFbDataSetState::Insert)
    fdsSelections->Cancel();
  else
    fdsSelections->Delete();
}

void TfrmTovCatogeires::btnOKClick() { Cafe::PostPending(fdsSelections); }

// Type 1 asks for a goods item; other values, including null, which reads as 0, ask for a group.
// The row is not put into edit until a choice has been confirmed, so a cancelled dialog changes
// nothing.
void TfrmTovCatogeires::NameButtonClick() {
  if (fdsSelections->RecNo() < 0) return;
  const int type = fdsSelections->FieldValue(QStringLiteral("SELECTION_TYPE")).toInt();
  QVariant id;
  if (type == 1) {
    if (!SharedDialogs().PickGoods)
      return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    const std::optional<TGoodsPick> pick =
        SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
    if (!pick) return;
    id = pick->TovarID;
  } else {
    TdlgGroupList* dialog = dlgGroupList(Context());
    const QVariant current = fdsSelections->FieldValue(QStringLiteral("SELECTION_ID"));
    // The dialog keeps its state between uses, so old ticks are cleared before the row's own group
    // is set. A null id starts it with no group.
    dialog->clbGroup->CheckAll(false);
    dialog->clbGroup->clearSelection();
    dialog->SetGroupList(current.isNull() ? QList<int>{} : QList<int>{current.toInt()});
    if (dialog->ShowModal() != mrOk) return;
    const QList<int> groups = dialog->GroupList();
    // Nothing ticked: nothing to mark.
    if (groups.isEmpty()) return;
    // A row holds a single id while the dialog can return several groups: of {4, 9} just 4 is
    // kept.
    id = groups.first();
  }
  if (fdsSelections->State() == TFbDataSetState::Browse) fdsSelections->Edit();
  // An untyped row becomes a group row: both fields go in one post.
  fdsSelections->setProperty("postTogether", true);
  if (type != 1 && type != 2) fdsSelections->SetFieldValue(QStringLiteral("SELECTION_TYPE"), 2);
  // Without the flag, the OnFieldChange handler would post the change of type on the line above at
  // once, and this assignment would meet a row no longer in edit.
  fdsSelections->SetFieldValue(QStringLiteral("SELECTION_ID"), id);
  // The flag goes off again before the post, so that later changes in the grid store themselves as
  // before.
  fdsSelections->setProperty("postTogether", false);
  Cafe::PostPending(fdsSelections);
  // The row is read again because SELECTION_NAME has to be looked up for the new id.
  fdsSelections->Refresh();
}
