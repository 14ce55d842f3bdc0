// The sale screen's documents for the hardware-service printer. Each is read from committed
// data in a transaction of its own that ends before the document is sent, so that printing
// never runs inside a database transaction; each request is sent once.

#include "u_salefiscal.h"

#include <QDateTime>

#include "core/u_logger.h"
#include "f_vimomain.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "main/f_parentmain.h"
#include "u_clock.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_paystep.h"
#include "u_prrodocs.h"
#include "widgets/u_messages.h"

namespace {

// The tax service's check URL of a fiscal document: its own number, sum, time and date.
QString CheckURL(TfrmParentMain* main, const QString& fiscalNumber, const QString& registerNumber,
                 const TDecimal& sum, const QTime& time, const QDate& date) {
  // The URL comes back through the fourth argument. When the main window has no Pellix settings,
  // an empty template is passed.
  QString url;
  FormatRROQRCodeURL(main->Pellix() ? main->Pellix()->RROQRCodeURL() : QString(), fiscalNumber,
                     registerNumber, url, sum, time, date);
  return url;
}

// Fills the gaps of the register's fiscal fields step by step. The order matters, because each
// fallback reads the field settled before it: with only the organisation's name "A" stored,
// PointName becomes "A" and then PointAddr becomes "A" too. Moving the address line up would leave
// the address empty in that case.
TPrintFiscalFields FiscalFields(TfrmParentMain* main) {
  TPrintFiscalFields f = PrintDocs::ReadFiscalFields(*main->fdbMain(), TillRegisterID(*main));
  // A register without its own point of sale prints the organisation's name there.
  if (f.OrgName.isEmpty()) f.OrgName = main->RequireFiscalFields().Register.OrgName();
  if (f.PointName.isEmpty()) f.PointName = f.OrgName;
  if (f.PointAddr.isEmpty()) f.PointAddr = f.PointName;
  // The main window's fiscal fields are asked for only when the stored ones lack a value, so a
  // fully described register prints without them.
  if (f.RegisterNum.isEmpty()) f.RegisterNum = main->RequireFiscalFields().Register.FiscalNum();
  return f;
}

}  // namespace

// The last step of every document here. Only EPellixError ends here, as a log line and a message;
// any other exception goes on to the caller, as do errors from reading the data, which happens
// before this call.
void TSaleFiscal::PrintToPellix(const TPellixJson& Doc) {
  TfrmParentMain* main = Main();
  // The text is logged before the settings are checked, so the log holds the document even when it
  // could not be sent.
  const QString text = QString::fromStdString(Doc.dump());
  LogLine(llInfo, QStringLiteral("Sending print job to pellix: ") + text);
  try {
    // A desk without a client or settings raises the same exception as a failed request, so both
    // cases share the one handler below.
    if (!FPellixClient || !main->Pellix())
      throw EPellixError(QStringLiteral("Pellix не налаштовано."));
    FPellixClient->PrintDocument(Doc, main->Pellix()->PrinterName());
  } catch (const EPellixError& e) {
    LogLine(llWarn, QStringLiteral("Помилка друку через Pellix: ") + e.Message());
    ShowError(QStringLiteral("Не вдалося надрукувати документ через Pellix:") + QLatin1Char('\n') +
                  e.Message(),
              FWidgets.Screen);
  }
}

// The receipt is read and laid out first; its payments are then put into the finished document's
// footer under "payments", replacing whatever stood there.
void TSaleFiscal::PrintCheckToPellix(int CheckID) {
  TfrmParentMain* main = Main();
  TPellixJson doc = PrintDocs::Check(main->Session().DatabaseUUID8(),
                                     PrintDocs::ReadReceipt(*main->fdbMain(), CheckID));
  doc["footer"]["payments"] = BuildPaymentsArray(Main(), CheckID);
  PrintToPellix(doc);
}

void TSaleFiscal::PrintRROCheckToPellix(int CheckID) {
  TfrmParentMain* main = Main();
  const TPrintReceipt r = PrintDocs::ReadReceipt(*main->fdbMain(), CheckID);
  const TPrintFiscalFields f = FiscalFields(main);
  // The URL carries the receipt's own time and date, so printing it again later gives the same
  // ones. The sum goes in without its sign: -150.00 is passed as 150.00.
  TPellixJson doc = PrintDocs::RROCheck(
      main->Session().DatabaseUUID8(), f, r,
      CheckURL(main, r.OrderTaxNum, f.RegisterNum, r.SllSumm.Abs(), r.Time, r.Date));
  doc["footer"]["payments"] = BuildPaymentsArray(Main(), CheckID);
  PrintToPellix(doc);
}

// The slip is built from the caller's parameters; only the time of day is taken here, from the
// clock.
void TSaleFiscal::PrintPaymentToPellix(const TPaymentParams& Params) {
  PrintToPellix(PrintDocs::Payment(Host().Session().DatabaseUUID8(), Params, Clock().Now().time()));
}

void TSaleFiscal::PrintRROPaymentToPellix(const TPaymentParams& Params) {
  TfrmParentMain* main = Main();
  const TPrintFiscalFields f = FiscalFields(main);
  // Taken once, so that the slip and its check URL show the same time. The date in the URL is the
  // payment's own.
  const QTime now = Clock().Now().time();
  PrintToPellix(PrintDocs::RROPayment(
      main->Session().DatabaseUUID8(), f, Params, now,
      CheckURL(main, Params.RRODocumentID, f.RegisterNum, Params.PaySumm, now, Params.PayDate)));
}

// The fiscal number is the storno's, while the sum is read from the receipt it cancels, without
// its sign. Note that RROStCheck takes the date before the time and CheckURL the time before the
// date.
void TSaleFiscal::PrintRROStCheckToPellix(const QString& RRODocumentID, int CancelledCheckID) {
  TfrmParentMain* main = Main();
  const TPrintFiscalFields f = FiscalFields(main);
  const TDecimal sum = PrintDocs::ReadReceipt(*main->fdbMain(), CancelledCheckID).SllSumm.Abs();
  const QDate today = Clock().Now().date();
  const QTime now = Clock().Now().time();
  PrintToPellix(
      PrintDocs::RROStCheck(f, RRODocumentID, sum, today, now,
                            CheckURL(main, RRODocumentID, f.RegisterNum, sum, now, today)));
}

// The report's rows are the cash figures of the stored procedure followed by one row for each
// operator name. The two sums, RestSumm and PassSumm, are the caller's and are passed on as given.
void TSaleFiscal::PrintDayreportToPellix(const QDate& ReportDate, const TDecimal& RestSumm,
                                         const TDecimal& PassSumm) {
  TfrmParentMain* main = Main();
  QList<TPrintReportRow> rows;
  {
    TFbTransaction tx(main->fdbMain(), TFbTransactionKind::Read);
    TFbQuery q(main->fdbMain(), &tx);
    // Both statements share this list. The parameters go by name, since the second statement
    // mentions :P3 before :P1 and :P2.
    const TFbParamList params = {{QStringLiteral("P1"), main->Session().StorageID()},
                                 {QStringLiteral("P2"), main->Session().CachedeskID()},
                                 {QStringLiteral("P3"), ReportDate}};
    q.SetSQL(QStringLiteral("select out_value, out_desc from GET_CASHREPORT_SHORT(:P1,:P2,:P3)"));
    q.SetParams(params);
    // The procedure returns the value before its description, and a report row wants them the
    // other way round. A null value is printed as a default TDecimal.
    for (q.ExecQuery(); !q.Eof(); q.Next())
      rows.append(
          {q.Field(1).AsString(), q.Field(0).IsNull() ? TDecimal() : q.Field(0).AsDecimal()});
    q.Close();
    // Booked, undeleted receipts of the day, summed by the operator's printed name and not by ID:
    // receipts of 100 and 50 by two workers of the same full name give one row of 150. The left
    // join keeps receipts whose operator is not found; they are summed under an empty name.
    q.SetSQL(QStringLiteral(
        "select trim(coalesce(w.name, '') || ' ' || coalesce(w.surname, '')), "
        "coalesce(sum(c.sll_summ), 0) "
        "from out_check c left join r_workers w on w.id = c.operator where c.doc_date = :P3 "
        "and c.storage = :P1 and c.cachedesk = :P2 and c.commited = 1 and coalesce(c.deleted, 0) = "
        "0 "
        "group by 1 order by 1"));
    q.SetParams(params);
    for (q.ExecQuery(); !q.Eof(); q.Next())
      rows.append({q.Field(0).AsString(), q.Field(1).AsDecimal()});
    q.Close();
    // Nothing was written, so a rollback is enough to end the reading.
    tx.Rollback();
  }
  PrintToPellix(PrintDocs::DayReport(ReportDate, Clock().Now().time(), rows, RestSumm, PassSumm));
}

// The rows cover the given period for this till's register; the clock gives only the moment of
// printing.
void TSaleFiscal::PrintTaxReportToPellix(const QDate& StartDate, const QDate& StopDate) {
  TfrmParentMain* main = Main();
  const QList<TPrintReportRow> rows =
      PrintDocs::ReadTaxRows(*main->fdbMain(), TillRegisterID(*main), StartDate, StopDate);
  PrintToPellix(
      PrintDocs::TaxReport(StartDate, StopDate, Clock().Now().date(), Clock().Now().time(), rows));
}

void TSaleFiscal::PrintXReportToPellix(int ShiftID, const TPellixJson& ShiftInfo, bool ZReport,
                                       const TPellixJson& ShiftDBInfo) {
  // The report is made from the two JSON objects alone; nothing is read from the database here.
  Q_UNUSED(ShiftID);
  PrintToPellix(PrintDocs::XReport(ZReport, Clock().Now().date(), Clock().Now().time(), ShiftInfo,
                                   ShiftDBInfo));
}
