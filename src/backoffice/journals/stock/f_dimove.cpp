// The move journal ("Акти прийому-передачі", document type 10): a declaration over the journal
// base with the storages and internal counterparties as pick lists, the sender's defaults for
// a new move, and its lines' labels in the print queue.
#include <QToolButton>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_decimaledit.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_outdocs.h"
#include "u_smalljournals.h"

namespace {
// These names must cover the fields used by the header columns and the written list in Decl.
// DELETED is selected without being given a column.
const QString kMoveHeaderFields = QStringLiteral(
    "ID, SND_STORAGE, SND_CAGENT, RCV_STORAGE, RCV_CAGENT, DOC_NUMBER, DOC_DATE, INC_SUMM, "
    "OUT_SUMM, NOTE, CLOSECOUNT, "
    "AMOUNT, OPERATOR, COMMITED, DELETED");
const QString kMoveLineFields = QStringLiteral(
    "ID, MOVE_ID, PAPER_POS, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, AMOUNT, OUT_PRICE, OUT_SUMM, NOTE, "
    "SERIAL, INC_PRICE, "
    "INC_SUMM, DELETED");
}  // namespace

// Builds the journal's declaration on the first call and returns the same object afterwards. It
// uses no state of the window, because the constructor calls it before the base class exists, and
// the reference stays valid as long as the program runs.
const TJournalDecl& TfrmDIMove::Decl() {
  // The fields the window may write. INC_SUMM, OUT_SUMM, CLOSECOUNT, AMOUNT and DELETED are
  // selected but left out here, so they are only read through this dataset.
  static const QStringList headerWritten = {
      "ID",         "SND_STORAGE", "SND_CAGENT", "RCV_STORAGE", "RCV_CAGENT",
      "DOC_NUMBER", "DOC_DATE",    "NOTE",       "OPERATOR",    "COMMITED"};
  // TOVAR_NAME, both sums and DELETED are left out of the written fields; the line is identified
  // by TOVAR_ID and TOVAR_CODE and its name is only shown.
  static const QStringList lineWritten = {"ID",         "MOVE_ID",  "PAPER_POS", "TOVAR_ID",
                                          "TOVAR_CODE", "AMOUNT",   "OUT_PRICE", "NOTE",
                                          "SERIAL",     "INC_PRICE"};
  static const QString view = QStringLiteral("VW_INT_MOVE"),
                       lineView = QStringLiteral("VW_INT_MOVEBODY");
  // Designated initializers must follow the member order of the structs, so a new entry cannot go
  // just anywhere. In the conditions, SHOWDEL = 1 lets deleted rows through and any other value
  // keeps only rows with DELETED = 0; MAS_ID ties the lines to the current header.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDIMove"),
              .DocumentType = 10,
              .Title = QStringLiteral("Акти прийому-передачі"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 1)"),
              // A move is listed for its sender and for its receiver.
              .Headers = ViewDataSetOf(
                  view, kMoveHeaderFields,
                  "(SND_CAGENT = :INT_CA or RCV_CAGENT = :INT_CA) and DOC_DATE between :START_DATE "
                  "and :STOP_DATE and (DELETED = 0 or :SHOWDEL = 1)",
                  "DOC_DATE desc, ID desc", headerWritten, "GEN_INT_MOVE_ID"),
              .Contents = ViewDataSetOf(lineView, kMoveLineFields,
                                        "MOVE_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)",
                                        "PAPER_POS", lineWritten, "GEN_INT_MOVEBODY_ID"),
              .HeaderColumns = {OutDocs::Shown("SND_STORAGE", "Зі складу", "", 120),
                                OutDocs::Shown("SND_CAGENT", "Відправник", "", 120),
                                OutDocs::Shown("RCV_STORAGE", "На склад", "", 120),
                                OutDocs::Shown("RCV_CAGENT", "Одержувач", "", 120),
                                OutDocs::Shown("DOC_NUMBER", "Номер документу"),
                                OutDocs::Shown("DOC_DATE", "Дата документу"),
                                OutDocs::Shown("INC_SUMM", "Прихід.сума", "0.00"),
                                OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                OutDocs::Shown("NOTE", "Примітка", "", 160),
                                OutDocs::Shown("CLOSECOUNT", "К-ть редагувань"),
                                OutDocs::Hidden("ID", "ID"),
                                OutDocs::Hidden("AMOUNT", "AMOUNT", "0.###"),
                                OutDocs::Hidden("OPERATOR", "OPERATOR"),
                                OutDocs::Hidden("COMMITED", "COMMITED")},
              .ContentColumns = {OutDocs::Shown("PAPER_POS", "№ п/п", "", 50),
                                 OutDocs::Shown("TOVAR_NAME", "Назва товару", "", 220),
                                 OutDocs::Shown("TOVAR_CODE", "Код товару", "", 120),
                                 OutDocs::Shown("AMOUNT", "Кількість", "0.###"),
                                 OutDocs::Shown("OUT_PRICE", "Відпуск.ціна", "0.00"),
                                 OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                 OutDocs::Shown("NOTE", "Примітка", "", 160),
                                 OutDocs::Hidden("ID", "ID"),
                                 OutDocs::Hidden("MOVE_ID", "ІД акту переміщення"),
                                 OutDocs::Hidden("TOVAR_ID", "TOVAR_ID"),
                                 OutDocs::Hidden("SERIAL", "Серійний номер"),
                                 OutDocs::Hidden("INC_PRICE", "Прихід.ціна", "0.00"),
                                 OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00")}},
      .ConvertTypes = {2},
      .LinkField = QStringLiteral("MOVE_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::OnNewRecord,
      .ActionName = QStringLiteral("mniDocIntMove"),
      .Caption = QStringLiteral("Внутрішні переміщення")};
  return decl;
}

TfrmDIMove::TfrmDIMove(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIMove"));
  // Each entry ties a click handler to the member that holds its button. The table is static
  // because its contents are the same for every window; the window itself is passed to
  // AddDocCommands.
  static const TCommand<TfrmDIMove> kCommands[] = {
      {.Name = "btnAddToPrintQueue",
       .Hint = "Додати етикетки та цінники з накладної в чергу друку",
       .Click = &TfrmDIMove::btnAddToPrintQueueClick,
       .Button = &TfrmDIMove::btnAddToPrintQueue},
  };
  AddDocCommands<TfrmDIMove>(this, kCommands);
}

// Adds choices to four header columns. Each query returns the id first and the label second, so
// the field keeps the id while the grid can show a name.
void TfrmDIMove::FillHeaderPickLists() {
  TfrmJournal::FillHeaderPickLists();
  for (const char* field : {"SND_STORAGE", "RCV_STORAGE"})
    FillPickList(edbHeaders, QString::fromLatin1(field),
                 QStringLiteral("select id, name from r_storages"));
  // Sender and receiver get the same list, restricted to counterparties with ctype = 1.
  for (const char* field : {"SND_CAGENT", "RCV_CAGENT"})
    FillPickList(edbHeaders, QString::fromLatin1(field),
                 QStringLiteral("select id, alias from r_contragents where ctype = 1"));
}

// Presets the sending side of a new move from the window's internal counterparty and the session's
// storage. The receiving side is not set here.
void TfrmDIMove::fdsHeadersNewRecord() {
  // The base goes first, so that the sender's values below are the last ones written.
  TfrmJournal::fdsHeadersNewRecord();
  // An ID of zero or less means there is nothing to preset, and the field is left as the base made
  // it.
  if (IntCagent() > 0) fdsHeaders->SetFieldValue(QStringLiteral("SND_CAGENT"), IntCagent());
  // The main window may be absent, so the pointer is tested before the session is asked.
  if (TfrmParentMain* main = Context().Main; main && main->Session().StorageID() > 0)
    fdsHeaders->SetFieldValue(QStringLiteral("SND_STORAGE"), main->Session().StorageID());
}

// Queues labels for the lines of the current move, with the code taken from tovar_code and the
// price from out_price. Without a current move it does nothing.
void TfrmDIMove::btnAddToPrintQueueClick() {
  const QVariant move = HeaderID();
  if (move.isNull()) return;
  try {
    ReportPrintQueued(
        QueueAllLines(Context(), {"int_movebody", "move_id", "tovar_code", "out_price"}, move, 1),
        QString(), this);
  } catch (const EFbError& e) {
    LogLine(llError,
            QStringLiteral("Print queue of move %1 failed: %2").arg(move.toString(), e.Message()));
    // A count of -1 marks the failure and comes with the text for the user; the technical message
    // goes to the log alone.
    ReportPrintQueued(-1, e.ForUser(), this);
  }
}
