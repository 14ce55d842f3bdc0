// The incoming delivery's line commands: serial numbers by scan and in their dialog, label
// counts, labels of one line and of the whole delivery, the fill from a supplier's goods, the
// barcode clarification and the correction of a line of a committed delivery.
#include <QApplication>
#include <QCursor>

#include "core/u_logger.h"
#include "d_corbarcode.h"
#include "d_correctcloseddoc.h"
#include "d_printlabels.h"
#include "d_serials.h"
#include "dialogs/d_seloptions.h"
#include "f_didelivery.h"
#include "main/f_parentmain.h"
#include "u_decimaledit.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// The literal 1 is the document type. SerialsButtonClick hands the same value to its dialog and
// StoreSerialRun repeats it in its own statement; the three must stay equal, or the serials of one
// line would be kept under different types.
const QString kInsertSerial = QStringLiteral(
    "insert into c_eanserial (ean13, serial, doc_id, doc_type, pos_id, code) "
    "values (:EAN13, :SERIAL, :DOC_ID, 1, :POS_ID, :CODE)");

// The whole part of a decimal field (0 for null).
qint64 WholeOf(const QVariant& value) {
  TDecimal d;
  // The fraction is cut off, not rounded, so an amount of 2.7 gives 2 labels.
  return DecimalOf(value, &d) ? d.ToInt64Truncated() : 0;
}

}  // namespace

// --- serial runs ---------------------------------------------------------------------------------

QString TSerialRun::Serial(qint64 n) const {
  // Pads the number to five digits because Prefix is the scanned code without its last five
  // characters: with Prefix AB12, number 18 becomes AB1200018. Without the padding the zeros of
  // the tail would be lost and the serial would come out shorter than the scanned ones.
  return Prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Decides whether two scans bound a run: they need the same length, at least five characters, and
// may differ in the last four only. For AB1200017 and AB1200020 the compared part is AB120, the
// five-character tails give 17 and 20, and the result is Prefix AB12, From 17, To 20. When the
// codes do not fit, the run is returned before Offered is set and the caller treats the scan as a
// single serial.
TSerialRun SerialRunBetween(const QString& previous, const QString& scanned) {
  TSerialRun run;
  const qsizetype length = scanned.size();
  if (previous.isEmpty() || previous.size() != length || length < 5) return run;
  if (previous.left(length - 4) != scanned.left(length - 4)) return run;
  // Set before the tails are parsed, so a pair with unreadable tails is still offered and carries
  // its Error to the caller.
  run.Offered = true;
  bool okFrom = false, okTo = false;
  const qint64 a = previous.right(5).toLongLong(&okFrom);
  const qint64 b = scanned.right(5).toLongLong(&okTo);
  // Tails with signs or blanks are no numbers of a run.
  auto digits = [](const QString& s) {
    for (QChar c : s.right(5))
      if (!c.isDigit()) return false;
    return true;
  };
  if (!okFrom || !okTo || !digits(previous) || !digits(scanned)) {
    run.Error = QStringLiteral("The last five characters of '%1' or '%2' are not a number")
                    .arg(previous, scanned);
    return run;
  }
  run.Prefix = previous.left(length - 5);
  // The scans may come in either order. StoreSerialRun counts upwards from From and would insert
  // nothing if the ends were swapped.
  run.From = std::min(a, b);
  run.To = std::max(a, b);
  return run;
}

// Stores a scanned serial for the current line. The code is first compared with FPrevSerial; if
// the two bound a run, the user may have the whole of it stored at once, and an answer of no falls
// through to storing just this code.
void TfrmDIDelivery::ScanOtherCode(const QString& code) {
  // The serial is written by separate SQL that takes the line's ID and codes, so the line's own
  // edits have to be posted before it.
  PostPending(fdsContents);
  TfrmJournal::ScanOtherCode(code);  // refuses when there is no line
  const TSerialRun run = SerialRunBetween(FPrevSerial, code);
  if (run.Offered &&
      AskYesNo(QStringLiteral("Попередній відсканований серійний номер '") + FPrevSerial +
                   QStringLiteral("'\nЩойно відсканований серійний номер '") + code +
                   QStringLiteral("'\nВи хочете занести в базу всі проміжні серійні номери?"),
               this)) {
    // Tails that are no numbers make no run: nothing of it is stored.
    if (!run.Error.isEmpty())
      LogLine(llError, run.Error + QStringLiteral(": nothing of the run stored"));
    else
      StoreSerialRun(run);
    return;
  }
  QString error;
  if (!StoreSerial(code, &error)) {
    LogLine(llError,
            QStringLiteral("Error processing ") + kInsertSerial + QStringLiteral(": ") + error);
    StatusMessage(QStringLiteral("Не вдалось додати серійний номер ") + code);
    return;
  }
  fdsContents->Refresh();
  // Remembered only after the insert has succeeded, so that a serial that could not be stored does
  // not become the end of a later run.
  FPrevSerial = code;
}

// Inserts one serial for the current line and tells whether it worked. The message goes to error
// only on failure and only if the caller gave a pointer; on success error is left untouched.
bool TfrmDIDelivery::StoreSerial(const QString& serial, QString* error) {
  const TFbExecResult done = ExecSingle(kInsertSerial, {{"EAN13", LnValue(TLnCol::EXT_EAN13)},
                                                        {"SERIAL", serial},
                                                        {"DOC_ID", HeaderID()},
                                                        {"POS_ID", LnValue(TLnCol::ID)},
                                                        {"CODE", LnValue(TLnCol::INT_EAN13)}});
  if (!done && error) *error = done.UserMessage();
  return bool(done);
}

// Inserts the serials From to To, both ends included, for the current line. The size is checked
// before a transaction is opened, so a range over kMaxSerialRun changes nothing.
void TfrmDIDelivery::StoreSerialRun(const TSerialRun& run) {
  if (run.Count() > kMaxSerialRun) {
    ShowWarning(QStringLiteral("У діапазоні ") + QString::number(run.Count()) +
                    QStringLiteral(" серійних номерів, а за раз можна занести не більше ") +
                    QString::number(kMaxSerialRun) + QStringLiteral(". Нічого не занесено."),
                this);
    return;
  }
  // The whole run or nothing: a run half stored would leave the user guessing what is missing.
  qint64 stored = 0;
  try {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    // A serial this line already has is skipped: the select from the one-row table rdb$database
    // then yields no row to insert. The run's first end has usually been stored by its own scan,
    // so for 17 to 20 with 17 present three rows are added.
    q.SetSQL(QStringLiteral(
        "insert into c_eanserial (ean13, serial, doc_id, doc_type, pos_id, code) "
        "select :EAN13, :SERIAL, :DOC_ID, 1, :POS_ID, :CODE from rdb$database "
        "where not exists (select 1 from c_eanserial where doc_type = 1 and pos_id = :POS_ID "
        "and serial = :SERIAL)"));
    for (qint64 n = run.From; n <= run.To; ++n) {
      q.SetParam(QStringLiteral("EAN13"), LnValue(TLnCol::EXT_EAN13));
      q.SetParam(QStringLiteral("SERIAL"), run.Serial(n));
      q.SetParam(QStringLiteral("DOC_ID"), HeaderID());
      q.SetParam(QStringLiteral("POS_ID"), LnValue(TLnCol::ID));
      q.SetParam(QStringLiteral("CODE"), LnValue(TLnCol::INT_EAN13));
      q.ExecQuery();
      // Adds 1 for a new serial and 0 for a skipped one, so the user is told the real additions
      // and not the length of the run.
      stored += q.RowsAffected();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Storing the serials %1..%2 failed: %3")
                         .arg(run.Serial(run.From), run.Serial(run.To), e.Message()));
    ShowError(QStringLiteral("Не вдалось занести серійні номери: ") + e.ForUser(), this);
    return;
  }
  fdsContents->Refresh();
  StatusMessage(QStringLiteral("Занесено серійних номерів: ") + QString::number(stored));
}

void TfrmDIDelivery::SerialsButtonClick() {
  // Without a current line there is no position to attach serials to. After the dialog the lines
  // are refreshed however it was closed, since its result is not looked at.
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  PostPending(fdsContents);
  TdlgSerials* dlg = dlgSerials(Context());
  dlg->SetDocID(HeaderID().toLongLong());
  dlg->SetDocType(1);
  dlg->SetTovarCode(LnValue(TLnCol::EXT_EAN13).toString());
  dlg->SetPosID(LnValue(TLnCol::ID).toLongLong());
  dlg->ShowModal();
  fdsContents->Refresh();
}

// --- label counts
// ------------------------------------------------------------------------------------

void TfrmDIDelivery::CalcPrintLabels() {
  // PRINT_LABELS becomes the line's amount, plus its revalued stock when the selling price differs
  // from the reference price in r_prices. Lines without a reference price keep the count they had.
  if (!fdsContents->Active()) return;
  PostPending(fdsContents);
  const bool committed = HeaderCommitted();
  fdsContents->FetchAll();
  TFbQuery price(Context().Database, Context().Read);
  price.SetSQL(QStringLiteral(
      "select first 1 skip (:SKIP) sell_price from r_prices where tovar_code = :CODE "
      "order by date_change desc, id desc"));
  const TIgnoreChanges quiet(this);
  for (int row = 0; row < fdsContents->RecordCount(); ++row) {
    // LnValue and SetFieldValue work on the current row, so the dataset has to be moved before a
    // line is read or edited.
    fdsContents->SetRecNo(row);
    try {
      // Committing wrote this delivery's own price: the one before it is the second newest.
      price.SetParam(QStringLiteral("SKIP"), committed ? 1 : 0);
      price.SetParam(QStringLiteral("CODE"), LnValue(TLnCol::INT_EAN13));
      price.ExecQuery();
      const bool found = !price.Eof();
      TDecimal reference, sell;
      const bool known = found && DecimalOf(price.Field(0).Value(), &reference);
      price.Close();
      if (!known) {
        LogLine(llInfo, QStringLiteral("No reference price for line %1: its label count is kept")
                            .arg(LnValue(TLnCol::ID).toString()));
        continue;
      }
      DecimalOf(LnValue(TLnCol::SELL_PRICE), &sell);
      const qint64 amount = WholeOf(LnValue(TLnCol::AMOUNT));
      const qint64 revalued = WholeOf(fdsContents->FieldValue(QStringLiteral("REAPPRISED_GLOB")));
      // With amount 5 and revalued stock 12, a price changed from 10.00 to 11.00 gives 17 labels
      // and an unchanged price gives 5. Revalued stock of 1 or less adds nothing.
      const qint64 labels = reference != sell && revalued > 1 ? amount + revalued : amount;
      fdsContents->Edit();
      fdsContents->SetFieldValue(QStringLiteral("PRINT_LABELS"), labels);
      fdsContents->Post();
    } catch (const EFbError& e) {
      LogLine(llError, QStringLiteral("Label count of line %1 failed: %2")
                           .arg(LnValue(TLnCol::ID).toString(), e.Message()));
      // A failure is confined to its line: the unfinished edit is dropped and the query closed, so
      // that the next row starts from browse state.
      if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
      if (price.IsOpen()) price.Close();
    }
  }
}

// --- labels and the print queue
// ---------------------------------------------------------------------

void TfrmDIDelivery::btnAddLabelClick() {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  PostPending(fdsContents);
  TdlgPrintLabels* dlg = dlgPrintLabels(Context());
  // The line only presets the dialog. What is queued after OK is the dialog's own code, amount and
  // label type, and the line itself is not changed.
  dlg->SetTovarCode(LnValue(TLnCol::INT_EAN13).toString());
  dlg->SetTovarName(LnValue(TLnCol::NAME).toString());
  dlg->SetTovarPrice(LnValue(TLnCol::SELL_PRICE));
  dlg->SetTovarAmount(WholeOf(LnValue(TLnCol::AMOUNT)));
  if (dlg->ShowModal() != mrOk) return;
  QString error;
  const int queued =
      QueueLabels(RequireHost(), dlg->TovarCode(), dlg->TovarAmount(), dlg->LabelType(), &error);
  ReportPrintQueued(queued, error, this);
}

void TfrmDIDelivery::btnPrintQueueClick() {
  const QVariant id = HeaderID();
  if (id.isNull()) return;
  PostPending(fdsContents);
  TdlgSelOptions* dlg = dlgSelOptions(Context());
  dlg->SetOptionsTitle(QStringLiteral("Формування черги друку"));
  dlg->SetOptionsItems(QStringList{QStringLiteral("додати етикетки для товарів з внутрішнім кодом"),
                                   QStringLiteral("додати цінники для товарів з зміненою ціною"),
                                   QStringLiteral("додати етикетки і цінники"),
                                   QStringLiteral("додати етикетки для всіх товарів"),
                                   QStringLiteral("додати цінники для всіх товарів")});
  dlg->SetSelectedOption(0);
  if (dlg->ShowModal() != mrOk || dlg->SelectedOption() < 0) return;
  // The option's position in the list above chooses the route, so the list and these numbers must
  // change together: 0 to 2 go through ADDQUEUE_TO_SPOOL, 3 and 4 through QueueAllLines.
  const int item = dlg->SelectedOption();
  qint64 queued = -1;
  QString failure;
  try {
    if (item <= 2) {
      TFbTransactionScope scope(*Context().Write);
      TFbQuery q(Context().Database, Context().Write);
      q.SetSQL(QStringLiteral("EXECUTE PROCEDURE ADDQUEUE_TO_SPOOL (:ID, :LABELS, :PRICETAGS)"));
      // Option 0 gives LABELS 1 and PRICETAGS 0, option 1 gives 0 and 1, option 2 gives 1 for
      // both.
      q.SetParam(QStringLiteral("LABELS"), item == 1 ? 0 : 1);
      q.SetParam(QStringLiteral("PRICETAGS"), item == 0 ? 0 : 1);
      q.SetParam(QStringLiteral("ID"), id);
      q.ExecQuery();
      queued = q.Value(QStringLiteral("QUEUED")).toLongLong();
      q.Close();
      scope.Commit();
    } else {
      // The braces name the line table, its link to the document, the goods code and the price.
      // The last argument is 1 for labels (option 3) and 2 for price tags (option 4).
      queued =
          QueueAllLines(Context(), {"inc_deliverybody", "delivery_id", "int_ean13", "sell_price"},
                        id, item == 3 ? 1 : 2);
    }
  } catch (const EFbError& e) {
    LogLine(
        llError,
        QStringLiteral("Print queue of delivery %1 failed: %2").arg(id.toString(), e.Message()));
    failure = e.ForUser();
    // The count may already have been read when the commit fails; going back to -1 keeps it from
    // being reported as queued.
    queued = -1;
  }
  ReportPrintQueued(queued, failure, this);
}

// --- the supplier's goods
// -------------------------------------------------------------------------------

void TfrmDIDelivery::btnFillFromCagentClick() {
  if (GetExtCagent() == -1) Refuse(QStringLiteral("Виберіть контрагента щоб сформувати документ."));
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  fdsContents->FetchAll();
  // The current delivery is filled only if it exists, is not committed and has no lines; otherwise
  // a new header is made. FetchAll comes first so that the record count can be relied on for this
  // test.
  const bool reuse = DocumentID() >= 0 && !HeaderCommitted() && fdsContents->RecordCount() == 0;
  if (!reuse) {
    fdsHeaders->Insert();
    // The header has to be stored before the procedure runs, because the procedure gets nothing
    // but its ID.
    PostPending(fdsHeaders);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TFbExecResult done;
  try {
    done = ExecSingle(QStringLiteral("EXECUTE PROCEDURE GENERATE_CAGENT_DELIVERY (:ID)"),
                      {{"ID", HeaderID()}});
  } catch (...) {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore, on the
    // exception path as well, or the wait cursor would stay.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  // Reloaded even when the procedure failed, so the window shows what the database holds before
  // the error is reported.
  ReloadDocument();
  if (!done)
    ShowError(QStringLiteral("Не вдалось сформувати накладну: ") + done.UserMessage(), this);
}

// --- barcode clarification
// ------------------------------------------------------------------------------

void TfrmDIDelivery::btnCorBarcodeClick() {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  PostPending(fdsContents);
  TdlgCorBarcode* dlg = dlgCorBarcode(Context());
  dlg->SetDeliveryID(HeaderID().toLongLong());
  dlg->SetTovarID(LnValue(TLnCol::TOVAR_ID).toLongLong(), LnValue(TLnCol::ID).toLongLong());
  if (dlg->ShowModal() != mrOk) return;
  // The line is put into edit only after OK, and both codes go in with one post, so they change
  // together or not at all.
  fdsContents->Edit();
  fdsContents->SetFieldValue(Ln(TLnCol::INT_EAN13), dlg->IntCode());
  fdsContents->SetFieldValue(Ln(TLnCol::EXT_EAN13), dlg->ExtCode());
  fdsContents->Post();
}

// --- correction of a committed line
// ----------------------------------------------------------------------

void TfrmDIDelivery::CorrectClosedLine() {
  // Works on committed deliveries only. The dialog starts with the line's present figures and
  // returns the new ones together with the worker who confirms them.
  if (!HeaderCommitted() || !fdsContents->Active() || fdsContents->RecNo() < 0) return;
  TDecimal amount, price, sell;
  DecimalOf(LnValue(TLnCol::AMOUNT), &amount);
  DecimalOf(LnValue(TLnCol::PRICE), &price);
  DecimalOf(LnValue(TLnCol::SELL_PRICE), &sell);
  TdlgCorrectClosedDoc* dlg = dlgCorrectClosedDoc(Context());
  dlg->SetAmount(amount);
  dlg->SetIncPrice(price);
  dlg->SetOutPrice(sell);
  dlg->SetReason(QString());
  if (dlg->ShowModal() != mrOk) return;
  // The rights come from the dialog, so they can be checked only after it has closed. A refusal is
  // logged with the worker's ID, and nothing has been written by then.
  if (!MayCorrectCommittedLines(dlg->UserRights)) {
    LogLine(llInfo,
            QStringLiteral("Correction of delivery line %1 refused to worker %2 (rights %3)")
                .arg(LnValue(TLnCol::ID).toString())
                .arg(dlg->UserID)
                .arg(dlg->UserRights));
    ShowWarning(QStringLiteral(
                    "Виправляти рядки проведених накладних можуть лише адміністратор і розробник."),
                this);
    return;
  }
  const QString worker =
      TFbQuery::SelectValue(
          Context().Database, Context().Read,
          QStringLiteral("select name || ' ' || surname from r_workers where id = :PID"),
          {{"PID", dlg->UserID}})
          .toString();
  // The old note is kept and the worker and reason are appended, so repeated corrections add up in
  // the same field.
  const QString note = LnValue(TLnCol::NOTE).toString() +
                       QStringLiteral(". Виправлено працівником ") + worker +
                       QStringLiteral(" по причині ") + dlg->Reason();
  // The update goes straight to the view and past fdsContents, which is why the document is
  // reloaded after it succeeds.
  const TFbExecResult done = ExecSingle(
      QStringLiteral(
          "update vw_inc_deliverybody set fld_service = 1, amount = :AMOUNT, price = :PRICE, "
          "sell_price = :SELL_PRICE, note = :NOTE where id = :ID"),
      {{"AMOUNT", QVariant::fromValue(dlg->Amount())},
       {"PRICE", QVariant::fromValue(dlg->IncPrice())},
       {"SELL_PRICE", QVariant::fromValue(dlg->OutPrice())},
       {"NOTE", note},
       {"ID", LnValue(TLnCol::ID)}});
  if (!done) {
    ShowError(QStringLiteral("Рядок не виправлено: ") + done.UserMessage(), this);
    return;
  }
  ReloadDocument();
}
