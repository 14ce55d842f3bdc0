#pragma once
// Print documents for the hardware service's printer: one JSON object per receipt, cash
// document or report, with the top-level keys "meta", "header", "content" and "footer" in
// that order (the service lays them out). The builders are pure; the readers take their data
// from the database. Printing itself (TPellixClient::PrintDocument) happens after the
// operation's transaction has ended, never inside it.
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

class TFbDatabase;

// The register's legal fields as printed: organisation, point of sale, taxpayer number and the
// register's fiscal number (r_rro).
struct TPrintFiscalFields {
  QString OrgName, PointName, PointAddr, TIN, RegisterNum;
};

struct TPrintLine {
  QString Name, Code;
  TDecimal Price, Amount;
};

struct TPrintPayment {
  QString Name;
  TDecimal Sum;
  std::optional<TDecimal> Provided, Remains;
};

struct TPrintReceipt {
  int ID = 0;
  QString Number;
  QDate Date;
  QTime Time;
  TDecimal OutSumm, RdcSumm, SllSumm;
  QString OrderTaxNum;
  QList<TPrintLine> Lines;
  QList<TPrintPayment> Payments;
};

struct TPrintReportRow {
  QString Name;
  TDecimal Value;
};

namespace PrintDocs {

// "tag" + two-digit kind + id: 03 receipts, 08 cash documents.
QString InternalCode(const QString& DatabaseTag, int Kind, int ID);

TPellixJson Check(const QString& tag, const TPrintReceipt& r);
TPellixJson RROCheck(const QString& tag, const TPrintFiscalFields& f, const TPrintReceipt& r,
                     const QString& qrURL);
TPellixJson Payment(const QString& tag, const TPaymentParams& p, const QTime& now);
TPellixJson RROPayment(const QString& tag, const TPrintFiscalFields& f, const TPaymentParams& p,
                       const QTime& now, const QString& qrURL);
// The cancelled receipt's own sum and the storno's own QR.
TPellixJson RROStCheck(const TPrintFiscalFields& f, const QString& stornoNum,
                       const TDecimal& cancelledSum, const QDate& today, const QTime& now,
                       const QString& qrURL);
TPellixJson DayReport(const QDate& reportDate, const QTime& now, const QList<TPrintReportRow>& rows,
                      const TDecimal& restSumm, const TDecimal& passSumm);
// The footer is the sum of the rows.
TPellixJson TaxReport(const QDate& start, const QDate& stop, const QDate& today, const QTime& now,
                      const QList<TPrintReportRow>& rows);
// X or Z report of a shift: the service's totals against the database's. Missing totals give
// the placeholder line; it never throws.
TPellixJson XReport(bool zReport, const QDate& today, const QTime& now,
                    const TPellixJson& shiftInfo, const TPellixJson& shiftDBInfo);
void AddComparedValue(TPellixJson& content, const QString& name, double dbValue, double value);

// Readers.
TPrintFiscalFields ReadFiscalFields(TFbDatabase& db, int rroId);
TPrintReceipt ReadReceipt(TFbDatabase& db, int checkId);
QList<TPrintReportRow> ReadTaxRows(TFbDatabase& db, int rroId, const QDate& start,
                                   const QDate& stop);
TPellixJson ReadShiftDBInfo(TFbDatabase& db, int shiftId);

}  // namespace PrintDocs
