// The document window base: counterparty maintenance, the document's counterparty, the
// document history, the pick lists of the grids and the journal keys.
#include <QKeyEvent>

#include "forms/f_parentdoc.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

// --- counterparties ------------------------------------------------------------------------------

int TfrmParentDoc::PresetCagentType(bool change) const {
  // Document type 3 is the one case where the argument matters: a new card gets 4, an existing one
  // gets 9. Types not listed, 5 for example, give -1.
  switch (FDocumentType) {
    case 1:
    case 6:
    case 12:
    case 18:
    case 19:
    case 20:
      return 2;
    case 2:
    case 11:
    case 14:
    case 21:
      return 4;
    case 3:
      return change ? 9 : 4;
    case 10:
      return 1;
    default:
      return -1;
  }
}

void TfrmParentDoc::btnAddContragentClick() {
  auto& dialogs = SharedDialogs();
  if (!dialogs.EditCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Картка контрагента"));
  const std::optional<int> id = dialogs.EditCagent(Context(), -1, PresetCagentType(false));
  // A dismissed card or an id of 0 or less leaves the list and its current row as they were.
  if (!id || *id <= 0) return;
  // The list is re-read first, because the search can only land on the new counterparty once its
  // row is in the dataset.
  fdsContragents->FullRefresh();
  fdsContragents->Locate(QStringLiteral("ID"), *id);
}

void TfrmParentDoc::btnChangeContragentClick() {
  const int current = GetExtCagent();
  // A negative id can mean two things, so the row number separates them: with no current row the
  // click does nothing, while the all row goes on to the warning below.
  if (current < 0 && fdsContragents->RecNo() < 0) return;
  // The "Всі" row stands for every counterparty: it has no card, and −1 is the card's "new".
  if (current < 0) {
    ShowWarning(QStringLiteral("Рядок \"Всі\" означає всіх контрагентів, його не можна змінити."),
                this);
    return;
  }
  auto& dialogs = SharedDialogs();
  if (!dialogs.EditCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Картка контрагента"));
  // Only the presence of a result counts here, not its value; an empty one skips the refresh.
  if (dialogs.EditCagent(Context(), current, PresetCagentType(true))) fdsContragents->Refresh();
}

void TfrmParentDoc::btnDelContragentClick() {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return;
  const QString name = fdsContragents->FieldValue(QStringLiteral("NAME")).toString();
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити контрагента \r\n") + name, this, true))
    return;
  fdsContragents->Delete();
}

// Writes the picked counterparty into the current header, then moves the lists so that the same
// document stays selected under its new owner.
void TfrmParentDoc::btnSelCagentClick() {
  if (DocumentID() < 0) return;
  auto& dialogs = SharedDialogs();
  if (!dialogs.PickCagent) return TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
  const std::optional<TCagentPick> pick = dialogs.PickCagent(Context(), -1);
  if (!pick || pick->ID < 0) return;
  const bool internal = pick->CType == 1;
  // Type 1 is internal, 0 and 2 to 7 are external; a pick of type 8 or 9 is refused. Refuse does
  // not return, so below this check exactly one of the two flags is true.
  const bool external = pick->CType == 0 || (pick->CType >= 2 && pick->CType <= 7);
  if (!internal && !external)
    Refuse(QStringLiteral("Контрагента такого типу не можна вказати в документі."));
  const QString field = internal ? HdrFirst({THdrCol::INT_CONTRAGENT, THdrCol::INT_CAGENT})
                                 : HdrFirst({THdrCol::EXT_CONTRAGENT, THdrCol::EXT_CAGENT});
  // A journal whose headers have neither column of the pair has nowhere to store the pick, so
  // nothing is written.
  if (field.isEmpty()) return;
  // The id is kept because the steps after the post can change the current header row.
  const qint64 doc = DocumentID();
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(field, pick->ID);
  fdsHeaders->Post();
  if (internal) {
    {
      // The selector's signals are held back while its value is set, so IntCagentChanged runs from
      // the explicit call below, after the block has ended.
      const QSignalBlocker block(elcIntCagent);
      SetIntCagent(pick->ID);
    }
    IntCagentChanged();
    fdsHeaders->Locate(Hdr(THdrCol::ID), doc);
  } else if (GetExtCagent() != -1) {
    // With the all row selected the document stays in the list. Under one counterparty it may now
    // belong to another, so the order matters: select the new master, reload its headers, then
    // find the document among them.
    fdsContragents->Locate(QStringLiteral("ID"), pick->ID);
    fdsHeaders->SyncWithMaster();
    fdsHeaders->Locate(Hdr(THdrCol::ID), doc);
  }
}

void TfrmParentDoc::HeaderEditButton(const QString& field) {
  if (field == Hdr(THdrCol::CLOSECOUNT))
    btnDocHistoryClick();
  else if (field == Hdr(THdrCol::ALIAS))
    btnSelCagentClick();
}

void TfrmParentDoc::btnDocHistoryClick() {
  if (DocumentID() < 0) return;
  auto& dialogs = SharedDialogs();
  if (!dialogs.DocumentHistory)
    return TSharedDialogs::NotAvailable(QStringLiteral("Історія змін документу"));
  dialogs.DocumentHistory(Context(), FDocumentType, DocumentID());
}

// --- pick lists and keys -------------------------------------------------------------------------

void TfrmParentDoc::FillHeaderPickLists() {
  auto fill = [this](TDBGridColumn* column, const QString& sql) {
    // A journal that does not declare the column gives null here and is skipped.
    if (!column) return;
    // Both lists are emptied so that a repeated call does not double the entries. They are
    // parallel: the key at an index belongs to the name at the same index.
    column->KeyList.clear();
    column->PickList.clear();
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(sql);
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
      column->KeyList << q.Value(QStringLiteral("ID")).toString();
      column->PickList << q.Value(QStringLiteral("NAME")).toString();
    }
    q.Close();
  };
  fill(edbHeaders->Column(Hdr(THdrCol::CURRENCY)),
       QStringLiteral("select id, name from r_currencies where internal = 0"));
  fill(edbHeaders->Column(Hdr(THdrCol::STORAGE)),
       QStringLiteral("select id, name from r_storages where deleted = 0"));
  if (TDBGridColumn* ptype = edbContents->Column(Ln(TLnCol::PTYPE))) {
    // Keys pair with names by position, so key 3 is "Реальна позиція"; an insertion must go into
    // both lists at the same place.
    ptype->KeyList = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4"), QStringLiteral("5")};
    ptype->PickList = {QStringLiteral("Стандартна позиція"), QStringLiteral("Віртуальна позиція"),
                       QStringLiteral("Реальна позиція"), QStringLiteral("Недоотримана позиція"),
                       QStringLiteral("Тара")};
  }
  edbHeaders->View()->viewport()->update();
  edbContents->View()->viewport()->update();
}

bool TfrmParentDoc::FormKeyUp(QKeyEvent* event) {
  if (TfrmParentChild::FormKeyUp(event)) return true;
  // Exactly Ctrl is required: Ctrl+Shift+E fails the comparison and is reported as unhandled.
  if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) !=
      Qt::ControlModifier)
    return false;
  switch (event->key()) {
    case Qt::Key_E:
      if (!FocusedGrid()) return false;
      // A pending line edit is posted before the goods card is called up, so the handler starts
      // from a stored line.
      PostPending(fdsContents);
      btnEditTovarClick();
      return true;
    case Qt::Key_H:
      if (!LnHas(TLnCol::TOVAR_ID)) return false;
      btnHistoryClick();
      return true;
    case Qt::Key_I:
      btnSelectTovarClick();
      return true;
    default:
      return false;
  }
}

QVariant TfrmParentDoc::SystemCagent(TFbDatabase* database, TFbTransaction* transaction) {
  // The id > 0 condition drops the all row, and the ordering makes the choice repeatable: of ids 5
  // and 9 it takes 5.
  return TFbQuery::SelectValue(
      database, transaction,
      QStringLiteral(
          "select first 1 id from r_contragents where ctype = 0 and id > 0 order by id"));
}

void TfrmParentDoc::ReplaceAllCagent(const QString& field) {
  // An empty field converts to 0, not -1, so it is left alone.
  if (!fdsHeaders->HasField(field) || fdsHeaders->FieldValue(field).toInt() != -1) return;
  const QVariant system = SystemCagent(Context().Database, Context().Read);
  // If no system counterparty exists, -1 stays in the field. This neither calls Edit nor posts, so
  // the header must already be in edit or insert mode, and storing it is up to the caller.
  if (!system.isNull()) fdsHeaders->SetFieldValue(field, system);
}
