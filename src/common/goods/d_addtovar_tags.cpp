// The goods card's tag and storefront tabs: what they show of a saved goods item and the
// values they write at once.
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "goods/d_addtovar.h"
#include "money/u_moneyinput.h"
#include "tags/d_addtag.h"
#include "tags/d_tagvalues.h"
#include "tags/u_tagui.h"
#include "u_dbgrid.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_memtable.h"
#include "widgets/u_messages.h"

namespace {

// Shows the tags and storefronts of a saved goods item and writes each edit to the database at
// once, without waiting for OK. BuildTagsTab and BuildStorefrontsTab create the empty tabs and
// must run before BuildTagEditor and LoadStorefronts, which fill them for the current card. The
// tag editor's callbacks and the grid's signals lead to the methods that write; those that store
// something for the goods item first pass SavedOrSay. FStorefrontsBusy tells the program's own
// changes of the storefront table from the user's typing, so that loading a price does not store
// it again.
const char* const kSaveFirst = "Спершу збережіть товар.";

}  // namespace

void TdlgAddTovar::BuildTagsTab() {
  auto* scroll = new QScrollArea(pgcMain);
  scroll->setObjectName(QStringLiteral("tshTags"));
  scroll->setWidgetResizable(true);
  pnlTags = new QWidget(scroll);
  pnlTags->setObjectName(QStringLiteral("pnlTags"));
  pnlTags->setMinimumSize(420, 400);
  scroll->setWidget(pnlTags);
  pgcMain->addTab(scroll, QStringLiteral("Користувацькі параметри"));
}

void TdlgAddTovar::BuildTagEditor() {
  // The previous card's controls go first, whatever comes next.
  FTagEditor.reset();
  // Direct children only: deleting a child also deletes the widgets inside it, so a recursive list
  // would hold pointers already freed by the time qDeleteAll came to them.
  qDeleteAll(pnlTags->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // On this path FTagEditor stays null, so TagEditor() returns null for a card that is not saved.
  if (FIsNew || FTovarID <= 0) {
    auto* hint = new QLabel(QString::fromUtf8(kSaveFirst), pnlTags);
    hint->setObjectName(QStringLiteral("lblTagsSaveFirst"));
    hint->move(10, 10);
    hint->show();
    return;
  }
  // Goods without a group take the root group's tags.
  const int group = FGroups.isEmpty() ? 0 : FGroups.first();
  FTagEditor = std::make_unique<TTagPanelBuilder>(pnlTags, tpmEdit);
  // The callbacks capture this and drop the bool results: the methods they call tell the user
  // about a refused value themselves.
  FTagEditor->OnTagEdited = [this](QObject*, int tagId, int tagType, int valueId,
                                   const QString& text) {
    TagEdited(tagId, tagType, valueId, text);
  };
  FTagEditor->OnTreeToggled = [this](QObject*, int, int nodeId, bool checked) {
    TagTreeToggled(nodeId, checked);
  };
  FTagEditor->OnAddValues = [this](QObject*, int tagId, QComboBox* combo) {
    AddTagValues(tagId, combo);
  };
  FTagEditor->OnRemoveTag = [this](QObject*, int tagId) { RemoveTag(tagId); };
  FTagEditor->OnEditTree = [this](QObject*, int) {
    ShowInformation(QStringLiteral("Наразі недоступно."), this);
  };
  FTagEditor->OnAddNew = [this](QObject*) { AddNewTag(); };
  // All four queries read in the shared Read transaction. They are passed on by position, so their
  // order in the BuildEditControls call must match the SQL given to each here.
  TFbQuery tags(Context().Database, Context().Read), values(Context().Database, Context().Read),
      tree(Context().Database, Context().Read), nodes(Context().Database, Context().Read);
  tags.SetSQL(TagPanelSql::GroupTags());
  values.SetSQL(TagPanelSql::TovarTags());
  tree.SetSQL(TagPanelSql::TreeNodes());
  nodes.SetSQL(TagPanelSql::TovarNodes());
  FTagEditor->BuildEditControls(tags, values, tree, nodes, group, FTovarID);
  FTagEditor->SetOnChangeHandlers();
}

// FIsNew is tested beside the id because a new card gets its id before its row exists. Callers
// stop on false, and the user has already been told why.
bool TdlgAddTovar::SavedOrSay() {
  if (!FIsNew && FTovarID > 0) return true;
  ShowInformation(QString::fromUtf8(kSaveFirst), this);
  return false;
}

// Works in three steps: decide whether the value is empty, turn it into what the column takes,
// then delete or store. Nothing is written before the checks are through, so a refused value
// leaves the stored one as it was.
bool TdlgAddTovar::TagEdited(int tagId, int tagType, int valueId, const QString& text) {
  if (!SavedOrSay()) return false;
  // A list tag (type 1) goes by valueId, so it is empty when there is neither an id nor text. With
  // valueId 0, the text "Red" is not empty and is refused below as not in the list, while a blank
  // text clears the tag. For the other types blank text alone means empty.
  const bool empty =
      tagType == 1 ? valueId <= 0 && text.trimmed().isEmpty() : text.trimmed().isEmpty();
  QVariant value;
  if (!empty) {
    QString normalized;
    if (tagType == 1) {
      if (valueId <= 0) {
        ShowWarning(
            QStringLiteral("Значення «%1» немає в переліку параметра: не збережено.").arg(text),
            this);
        return false;
      }
      value = valueId;
    } else if (!TagValueValid(tagType, text, &normalized)) {
      LogLine(llWarn, QStringLiteral("Tag %1 of goods %2: '%3' is no value of kind %4")
                          .arg(tagId)
                          .arg(FTovarID)
                          .arg(text)
                          .arg(tagType));
      ShowWarning(
          QStringLiteral("Значення «%1» не є %2: не збережено.")
              .arg(text, tagType == 2 ? QStringLiteral("цілим числом") : QStringLiteral("числом")),
          this);
      return false;
    } else {
      // Type 2 is stored as an integer and type 6 as the normalized text that TagValueValid gave
      // back; other types keep the text as typed, spaces included.
      value =
          tagType == 2 ? QVariant(normalized.toInt()) : QVariant(tagType == 6 ? normalized : text);
    }
  }
  const TFbParamList params{{QStringLiteral("TID"), FTovarID}, {QStringLiteral("TAGID"), tagId}};
  if (empty) {
    // An empty value is no value: the stored one goes.
    TFbQuery::ExecScoped(
        Context().Database, Context().Write,
        QStringLiteral("delete from cr_tovar_tags where tovar_id = :TID and tag_id = :TAGID"),
        params);
    return true;
  }
  // A copy with one more parameter, since the delete above has no :TVAL to bind.
  TFbParamList withValue = params;
  withValue << qMakePair(QStringLiteral("TVAL"), value);
  // The value's column by the tag's type (TagValueColumn), each statement whole.
  const char* store = nullptr;
  // "matching" keeps one row per goods item and tag: storing 12 over an earlier 10 updates that
  // row and adds no second one. The column written depends on the type, so a new type with a
  // column of its own needs a case here, or it falls into val_ref.
  switch (tagType) {
    case 2:
      store =
          "update or insert into cr_tovar_tags(tovar_id, tag_id, val_int) values(:TID, :TAGID, "
          ":TVAL) matching (tovar_id, tag_id)";
      break;
    case 5:
      store =
          "update or insert into cr_tovar_tags(tovar_id, tag_id, val_str) values(:TID, :TAGID, "
          ":TVAL) matching (tovar_id, tag_id)";
      break;
    case 6:
      store =
          "update or insert into cr_tovar_tags(tovar_id, tag_id, val_num) values(:TID, :TAGID, "
          ":TVAL) matching (tovar_id, tag_id)";
      break;
    default:
      store =
          "update or insert into cr_tovar_tags(tovar_id, tag_id, val_ref) values(:TID, :TAGID, "
          ":TVAL) matching (tovar_id, tag_id)";
  }
  TFbQuery::ExecScoped(Context().Database, Context().Write, QString::fromLatin1(store), withValue);
  return true;
}

// The link row itself is the tick: present means checked. Both statements can be repeated without
// harm, as "matching" adds no duplicate and deleting a missing link removes nothing.
bool TdlgAddTovar::TagTreeToggled(int nodeId, bool checked) {
  if (!SavedOrSay()) return false;
  TFbQuery::ExecScoped(
      Context().Database, Context().Write,
      checked
          ? QStringLiteral("update or insert into cr_tovar_nodes(tovar_id, node_id) values(:TID, "
                           ":NID) matching (tovar_id, node_id)")
          : QStringLiteral("delete from cr_tovar_nodes where tovar_id = :TID and node_id = :NID"),
      {{QStringLiteral("TID"), FTovarID}, {QStringLiteral("NID"), nodeId}});
  return true;
}

void TdlgAddTovar::AddTagValues(int tagId, QComboBox* combo) {
  TdlgTagValues* dlg = dlgTagValues(Context());
  dlg->SetTagID(tagId);
  // Without OK the list stays as it was. The combo is tested after the dialog, so the values can
  // be edited even when there is no list to reload.
  if (dlg->ShowModal() != mrOk || !combo) return;
  // Reloaded as the list was built: sorted, the default chosen; choosing it writes nothing.
  const QSignalBlocker block(combo);
  combo->clear();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("select ID, TAG_VALUE, IS_DEFAULT from TAG_VALUES where TAG_ID = :TAGID"));
  q.SetParam(QStringLiteral("TAGID"), tagId);
  // Keeps the id of the default value, not its position, because a later insertion may move it. If
  // several rows are marked as default, the last one read wins.
  int chosen = -1;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const QString text = q.Value(QStringLiteral("TAG_VALUE")).toString();
    // Finds the place by the user's locale: with "Blue" and "Red" in the list, "Green" stops at 1
    // and goes between them. Equal texts keep the order in which they were read.
    int at = 0;
    while (at < combo->count() && QString::localeAwareCompare(combo->itemText(at), text) <= 0) ++at;
    combo->insertItem(at, text, q.Value(QStringLiteral("ID")).toInt());
    if (q.Value(QStringLiteral("IS_DEFAULT")).toInt() == 1)
      chosen = q.Value(QStringLiteral("ID")).toInt();
  }
  q.Close();
  // findData looks for the id stored with the item by insertItem. Without a default the index is
  // -1 and the list shows no choice.
  combo->setCurrentIndex(chosen > 0 ? combo->findData(chosen) : -1);
}

// The delete names just the tag and no goods id, so the tag goes for every goods item and not just
// for this card; hence the question first. It does not depend on the card being saved.
void TdlgAddTovar::RemoveTag(int tagId) {
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити параметр разом з усіма значеннями\r\n"
                               "(в тому числі всі значення параметру з вже внесених товарів)?"),
                this, true))
    return;
  try {
    TFbQuery::ExecScoped(Context().Database, Context().Write,
                         QStringLiteral("delete from TAG_NAMES where ID = :TAGID"),
                         {{QStringLiteral("TAGID"), tagId}});
  } catch (const EFbError& e) {
    // Nothing was removed: the tag stays as it is, and the user is told why.
    LogLine(llError, QStringLiteral("Tag %1 not removed: %2").arg(tagId).arg(e.Message()));
    ShowError(e.ForUser(), this);
    return;
  }
  // Not from inside the handler of a control the rebuild removes.
  QTimer::singleShot(0, this, [this] { BuildTagEditor(); });
}

void TdlgAddTovar::AddNewTag() {
  TdlgAddTag* dlg = dlgAddTag(Context());
  // The same choice as in BuildTagEditor, first group or root group 0, so the new tag belongs to
  // the group whose tags are on screen.
  dlg->SetGroupID(FGroups.isEmpty() ? 0 : FGroups.first());
  if (dlg->ShowModal() != mrOk) return;
  // Put off until control is back in the event loop: this method runs inside a callback of
  // FTagEditor, which BuildTagEditor destroys. With this as the context object, the call is
  // dropped if the dialog goes first.
  QTimer::singleShot(0, this, [this] { BuildTagEditor(); });
}

// --- storefronts ----------------------------------------------------------------------------

void TdlgAddTovar::BuildStorefrontsTab() {
  mteStorefronts = new TMemTable(this);
  mteStorefronts->setObjectName(QStringLiteral("mteStorefronts"));
  // The order of the fields is a contract with LoadStorefronts, which appends its values by
  // position: id, name, present, price.
  mteStorefronts->AddField(QStringLiteral("SFID"), QMetaType::Int);
  mteStorefronts->AddField(QStringLiteral("SFNAME"), QMetaType::QString, 256,
                           QStringLiteral("Вітрина"));
  mteStorefronts->AddField(QStringLiteral("PRESENT"), QMetaType::Int, 0,
                           QStringLiteral("Продається"));
  mteStorefronts->AddField(QStringLiteral("PRICE"), QMetaType::Double, 0, QStringLiteral("Ціна"));
  grdStorefronts = new TDBGrid(pgcMain);
  grdStorefronts->setObjectName(QStringLiteral("grdStorefronts"));
  grdStorefronts->SetModel(mteStorefronts);
  // PRESENT is read-only in the grid although a click changes it: the click goes through
  // ToggleStorefront, which writes to the database first and sets the cell afterwards.
  grdStorefronts->SetColumns(
      {{.Field = "SFID", .Caption = "ІД", .Visible = false, .ReadOnly = true},
       {.Field = "SFNAME", .Caption = "Вітрина", .Width = 220, .ReadOnly = true},
       {.Field = "PRESENT",
        .Caption = "Продається",
        .Width = 80,
        .CheckBox = true,
        .ReadOnly = true},
       {.Field = "PRICE", .Caption = "Ціна", .Width = 90, .Format = "0.00"}});
  pgcMain->addTab(grdStorefronts, QStringLiteral("Вітрини"));
  connect(grdStorefronts->View(), &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) {
            // ToggleStorefront counts rows in mteStorefronts and not in the view, so the source
            // row is asked for and the clicked index is left unused.
            const int row = grdStorefronts->CurrentSourceRow();
            if (row >= 0 && grdStorefronts->CurrentField().compare(QLatin1String("PRESENT"),
                                                                   Qt::CaseInsensitive) == 0)
              ToggleStorefront(row);
            (void)index;
          });
  // A typed price is stored when the row's storefront sells the goods item.
  connect(mteStorefronts, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            if (FStorefrontsBusy) return;
            const int price = mteStorefronts->FieldIndex(QStringLiteral("PRICE"));
            // The signal reports a block of columns, and the change matters when PRICE lies inside
            // it. With PRICE at 3, a change of columns 2 to 3 goes on, while one of column 2 alone
            // ends here.
            if (price < from.column() || price > to.column()) return;
            for (int row = from.row(); row <= to.row(); ++row)
              SetStorefrontPrice(row, mteStorefronts->Value(row, price));
          });
}

void TdlgAddTovar::LoadStorefronts() {
  FStorefrontsBusy = true;
  mteStorefronts->Clear();
  if (!FIsNew && FTovarID > 0) {
    TFbQuery q(Context().Database, Context().Read);
    // The goods id stands in the join condition and not in "where", so a storefront without a link
    // still gives a row, with PRESENT 0 and no price.
    q.SetSQL(QStringLiteral(
        "select S.ID, S.NAME, iif(L.TOVAR_ID is null, 0, 1) as PRESENT, L.BASE_PRICE "
        "from VW_R_INET_STOREFRONTS S left join CR_TOVAR_STOREFRONTS L "
        "on L.STOREFRONT_ID = S.ID and L.TOVAR_ID = :TID where S.DELETED = 0 order by S.NAME"));
    q.SetParam(QStringLiteral("TID"), FTovarID);
    // A missing price stays null and does not become 0.00, so "no price" and "costs nothing"
    // remain different.
    for (q.ExecQuery(); !q.Eof(); q.Next())
      mteStorefronts->Append(
          {q.Field(0).Value(), q.Field(1).Value(), q.Field(2).Value(),
           q.Field(3).Value().isNull() ? QVariant() : QVariant(q.Field(3).Value().toDouble())});
  }
  FStorefrontsBusy = false;
}

bool TdlgAddTovar::ToggleStorefront(int row) {
  // SavedOrSay comes first, so on an unsaved card the user gets the message whatever the row; a
  // row out of range is refused silently.
  if (!SavedOrSay() || row < 0 || row >= mteStorefronts->RecordCount()) return false;
  const QVariant storefront = mteStorefronts->Value(row, QStringLiteral("SFID"));
  const bool present = mteStorefronts->Value(row, QStringLiteral("PRESENT")).toInt() == 1;
  const TFbParamList params{{QStringLiteral("TID"), FTovarID}, {QStringLiteral("SID"), storefront}};
  TFbQuery::ExecScoped(
      Context().Database, Context().Write,
      present
          ? QStringLiteral(
                "delete from cr_tovar_storefronts where tovar_id = :TID and storefront_id = :SID")
          : QStringLiteral("update or insert into cr_tovar_storefronts (tovar_id, storefront_id) "
                           "values (:TID, :SID) matching (tovar_id, storefront_id)"),
      params);
  // The grid is changed after the statement has run, so it does not show a state the database
  // refused.
  FStorefrontsBusy = true;
  mteStorefronts->SetValue(row, QStringLiteral("PRESENT"), present ? 0 : 1);
  // The price lived in the link row just deleted, so its cell is emptied too. Selling there again
  // starts without a price.
  if (present) mteStorefronts->SetValue(row, QStringLiteral("PRICE"), QVariant());
  FStorefrontsBusy = false;
  return true;
}

bool TdlgAddTovar::SetStorefrontPrice(int row, const QVariant& price) {
  if (!SavedOrSay() || row < 0 || row >= mteStorefronts->RecordCount()) return false;
  // The price is kept in the link row. For a storefront that does not sell the goods item the
  // update would find no row, yet true would be returned.
  if (mteStorefronts->Value(row, QStringLiteral("PRESENT")).toInt() != 1) return false;
  // An emptied price is stored as null, which removes it; another is rounded to two decimals, so
  // 12.344 is stored as 12.34.
  TFbQuery::ExecScoped(
      Context().Database, Context().Write,
      QStringLiteral("update cr_tovar_storefronts set base_price = :PRICE "
                     "where tovar_id = :TID and storefront_id = :SID"),
      {{QStringLiteral("PRICE"),
        price.isNull() ? QVariant() : QVariant::fromValue(DecimalValue(price).Round(2))},
       {QStringLiteral("TID"), FTovarID},
       {QStringLiteral("SID"), mteStorefronts->Value(row, QStringLiteral("SFID"))}});
  return true;
}
