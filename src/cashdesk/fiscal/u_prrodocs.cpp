/*
 * Builds JSON documents for cash desk receipts and reports, and reads from the database the data
 * that fills them. The builders are plain functions of their arguments: dates and times are passed
 * in, nothing is queried, and each ends in Doc, which gives every document the same four sections.
 * The readers go through Read, which runs one query in a transaction of its own and hands the rows
 * to a callback. A caller therefore reads first and then passes the result to a builder, as with
 * ReadReceipt and Check, or ReadShiftDBInfo and XReport. No state is kept between calls.
 */
#include "u_prrodocs.h"

#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

#include <cmath>

namespace PrintDocs {
namespace {

using J = TPellixJson;

// Yields UTF-8, the encoding the JSON library requires of its strings.
std::string S(const QString& s) { return s.toStdString(); }
// Goes through the decimal's text to a double because amounts are written as JSON numbers. Do sums
// in TDecimal before calling this, as TaxReport does, so that binary rounding does not add up.
double N(const TDecimal& d) { return d.ToString().toDouble(); }
// The fixed pattern keeps the output independent of the machine's locale. An invalid date gives an
// empty string, and TimeText does the same for an invalid time.
std::string DateText(const QDate& d) { return S(d.toString(QStringLiteral("dd.MM.yyyy"))); }
std::string TimeText(const QTime& t) { return S(t.toString(QStringLiteral("hh:mm:ss"))); }

J Meta(const char* type) { return J{{"type", type}}; }

J Barcode(const QString& tag, int kind, int id) {
  return J{{"type", "CODE128"}, {"value", S(InternalCode(tag, kind, id))}};
}

// The receipt number is a separate argument because its source differs by document: the check's
// OrderTaxNum, the payment's RRODocumentID or the storno's own number.
void AddFiscal(J& h, const TPrintFiscalFields& f, const QString& receiptNo) {
  h["rro_orgname"] = S(f.OrgName);
  h["rro_pointname"] = S(f.PointName);
  h["rro_pointaddr"] = S(f.PointAddr);
  h["rro_tin"] = S(f.TIN);
  h["rro_fn"] = S(f.RegisterNum);
  h["rro_receiptno"] = S(receiptNo);
}

J Lines(const TPrintReceipt& r) {
  // Starts as an array, not null, so a receipt without lines still carries [] as its content.
  J content = J::array();
  for (const TPrintLine& l : r.Lines)
    content.push_back(
        {{"name", S(l.Name)}, {"code", S(l.Code)}, {"price", N(l.Price)}, {"amount", N(l.Amount)}});
  return content;
}

// Copies the three sums as stored and does not recompute them from lines or payments. The
// "provided" and "remains" keys appear just for payments that have those values, so an absent key
// means "not known", which differs from 0.
J ReceiptFooter(const TPrintReceipt& r) {
  J pays = J::array();
  for (const TPrintPayment& p : r.Payments) {
    J o = {{"name", S(p.Name)}, {"value", N(p.Sum)}};
    if (p.Provided) o["provided"] = N(*p.Provided);
    if (p.Remains) o["remains"] = N(*p.Remains);
    pays.push_back(o);
  }
  return J{{"summ", N(r.OutSumm)},
           {"discount", N(r.RdcSumm)},
           {"total", N(r.SllSumm)},
           {"payments", pays}};
}

// The footer may be an object (receipts) or an array of name/value rows (reports); it is stored as
// given. The parts are taken by value and moved in, so callers can pass temporaries or keep their
// own copy.
J Doc(const char* type, J header, J content, J footer) {
  J d;
  d["meta"] = Meta(type);
  d["header"] = std::move(header);
  d["content"] = std::move(content);
  d["footer"] = std::move(footer);
  return d;
}

const char* PaymentTitle(const TPaymentParams& p) {
  return p.Incoming ? "Внесення готівки" : "Видача готівки";
}

// Finds Totals.Real, or returns null when a level is missing or is not an object. Each level is
// tested before it is indexed, because indexing a const JSON object with an absent key is
// undefined. The pointer leads into info, so info must outlive it and stay unchanged while it is
// used.
const J* Real(const J& info) {
  if (!info.is_object() || !info.contains("Totals") || !info["Totals"].is_object()) return nullptr;
  const J& t = info["Totals"];
  if (!t.contains("Real") || !t["Real"].is_object()) return nullptr;
  return &t["Real"];
}

}  // namespace

QString InternalCode(const QString& DatabaseTag, int Kind, int ID) {
  // The kind is padded to two digits and the id is not padded: tag "A", kind 3 and id 125 give
  // "A03125". arg applies to the literal alone, so a "%1" inside the tag would stay as it is.
  return DatabaseTag + QStringLiteral("%1").arg(Kind, 2, 10, QLatin1Char('0')) +
         QString::number(ID);
}

TPellixJson Check(const QString& tag, const TPrintReceipt& r) {
  J h;
  h["title"] = S(r.Number);
  h["date"] = DateText(r.Date);
  h["time"] = TimeText(r.Time);
  h["barcode"] = Barcode(tag, 3, r.ID);
  return Doc("receipt", h, Lines(r), ReceiptFooter(r));
}

// Differs from Check in that the tax number from the fiscal block takes the place of the title,
// and the footer gains the QR value. The barcode uses the same kind, 3, so both forms of one check
// carry the same code.
TPellixJson RROCheck(const QString& tag, const TPrintFiscalFields& f, const TPrintReceipt& r,
                     const QString& qrURL) {
  J h = J::object();
  AddFiscal(h, f, r.OrderTaxNum);
  h["date"] = DateText(r.Date);
  h["time"] = TimeText(r.Time);
  h["barcode"] = Barcode(tag, 3, r.ID);
  J footer = ReceiptFooter(r);
  footer["qr"] = {{"value", S(qrURL)}};
  return Doc("receipt", h, Lines(r), footer);
}

TPellixJson Payment(const QString& tag, const TPaymentParams& p, const QTime& now) {
  J h;
  h["title"] = PaymentTitle(p);
  h["date"] = DateText(p.PayDate);
  h["time"] = TimeText(now);
  h["barcode"] = Barcode(tag, 8, p.PaymentID);
  // A payment has no goods, so its reason stands as a single line with amount 1 and the full sum
  // as price.
  J content =
      J::array({{{"name", S(p.PayReason)}, {"code", ""}, {"price", N(p.PaySumm)}, {"amount", 1}}});
  return Doc("receipt", h, content, J{{"summ", N(p.PaySumm)}});
}

TPellixJson RROPayment(const QString& tag, const TPrintFiscalFields& f, const TPaymentParams& p,
                       const QTime& now, const QString& qrURL) {
  J h;
  h["title"] = PaymentTitle(p);
  AddFiscal(h, f, p.RRODocumentID);
  h["date"] = DateText(p.PayDate);
  h["time"] = TimeText(now);
  h["barcode"] = Barcode(tag, 8, p.PaymentID);
  J content = J::array({{{"name", S(p.PayReason)},
                         {"code", S(p.RRODocumentID)},
                         {"price", N(p.PaySumm)},
                         {"amount", 1}}});
  return Doc("receipt", h, content, J{{"summ", N(p.PaySumm)}, {"qr", {{"value", S(qrURL)}}}});
}

// Carries no barcode and no footer sums: the cancelled sum appears as the price of the one content
// line.
TPellixJson RROStCheck(const TPrintFiscalFields& f, const QString& stornoNum,
                       const TDecimal& cancelledSum, const QDate& today, const QTime& now,
                       const QString& qrURL) {
  J h;
  h["title"] = "Сторнування чеку";
  AddFiscal(h, f, stornoNum);
  h["date"] = DateText(today);
  h["time"] = TimeText(now);
  J content = J::array({{{"name", "Сторнування чеку"},
                         {"code", S(stornoNum)},
                         {"price", N(cancelledSum)},
                         {"amount", 1}}});
  return Doc("receipt", h, content, J{{"qr", {{"value", S(qrURL)}}}});
}

// restSumm and passSumm have the same type, so swapped arguments would still compile; the footer
// prints passSumm first.
TPellixJson DayReport(const QDate& reportDate, const QTime& now, const QList<TPrintReportRow>& rows,
                      const TDecimal& restSumm, const TDecimal& passSumm) {
  J h = {{"title", "Денний касовий звіт"}, {"date", DateText(reportDate)}, {"time", TimeText(now)}};
  J content = J::array();
  for (const auto& r : rows) content.push_back({{"name", S(r.Name)}, {"price", N(r.Value)}});
  J footer = J::array({{{"name", "Здано за день"}, {"value", N(passSumm)}},
                       {{"name", "Залишено на завтра"}, {"value", N(restSumm)}}});
  return Doc("report", h, content, footer);
}

TPellixJson TaxReport(const QDate& start, const QDate& stop, const QDate& today, const QTime& now,
                      const QList<TPrintReportRow>& rows) {
  const QString title = QStringLiteral("Звіт по податкових ставках за період з %1 по %2")
                            .arg(start.toString(QStringLiteral("dd.MM.yyyy")),
                                 stop.toString(QStringLiteral("dd.MM.yyyy")));
  J h = {{"title", S(title)}, {"date", DateText(today)}, {"time", TimeText(now)}};
  J content = J::array();
  TDecimal total;
  for (const auto& r : rows) {
    content.push_back({{"name", S(r.Name)}, {"price", N(r.Value)}});
    // Adds in decimal and converts once at the end, so the total matches the rows exactly before
    // it becomes a double.
    total = total + r.Value;
  }
  return Doc("report", h, content, J::array({{{"name", "Всього за день"}, {"value", N(total)}}}));
}

// Adds the row with value, then a second row with dbValue when the two differ. Both are doubles,
// so mind the order: the database figure comes first.
void AddComparedValue(TPellixJson& content, const QString& name, double dbValue, double value) {
  content.push_back({{"name", S(name)}, {"price", value}});
  // Absolute below 1 and relative above it, so conversion noise passes but a kopiyka does not. For
  // 5000 against 4999.99 the tolerance is about 5e-9 and the difference 0.01, so the database row
  // is added.
  const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(dbValue), std::fabs(value)));
  if (std::fabs(dbValue - value) > tolerance)
    content.push_back({{"name", "Значення з БД"}, {"price", dbValue}});
}

TPellixJson XReport(bool zReport, const QDate& today, const QTime& now,
                    const TPellixJson& shiftInfo, const TPellixJson& shiftDBInfo) {
  J h = {{"title", zReport ? "Z-звіт по фіскальній зміні" : "Х-звіт по фіскальній зміні"},
         {"date", DateText(today)},
         {"time", TimeText(now)}};
  J content = J::array();
  const J* server = Real(shiftInfo);
  const J* db = Real(shiftDBInfo);
  // The comparison needs both sides; if either lacks Totals.Real, a single notice row replaces it.
  if (server && db) {
    AddComparedValue(content, QStringLiteral("Загальна виручка"), PellixJsonNumber(*db, "Sum"),
                     PellixJsonNumber(*server, "Sum"));
    if (server->contains("PayForm") && (*server)["PayForm"].is_array()) {
      for (const J& pf : (*server)["PayForm"]) {
        const QString name =
            pf.is_object() && pf.contains("PayFormName") && pf["PayFormName"].is_string()
                ? QString::fromStdString(pf["PayFormName"].get<std::string>())
                : QStringLiteral("Форма оплати");
        // Forms are matched by name and the first match wins. A form the database does not list
        // keeps 0, so a server sum of 150 prints with a database row of 0 beneath it.
        double dbValue = 0;
        if (db->contains("PayForm") && (*db)["PayForm"].is_array())
          for (const J& d : (*db)["PayForm"])
            if (d.is_object() && d.contains("PayFormName") &&
                d["PayFormName"] == name.toStdString()) {
              dbValue = PellixJsonNumber(d, "Sum");
              break;
            }
        AddComparedValue(content, name, dbValue, PellixJsonNumber(pf, "Sum"));
      }
    }
    AddComparedValue(content, QStringLiteral("Повернення"), PellixJsonNumber(*db, "Ret"),
                     PellixJsonNumber(*server, "Ret"));
    AddComparedValue(content, QStringLiteral("Службове внесення"),
                     PellixJsonNumber(*db, "ServiceInput"),
                     PellixJsonNumber(*server, "ServiceInput"));
    AddComparedValue(content, QStringLiteral("Службова видача"),
                     PellixJsonNumber(*db, "ServiceOutput"),
                     PellixJsonNumber(*server, "ServiceOutput"));
  } else {
    content.push_back({{"name", "Звіт у базі даних порожній!!!"}, {"price", 0}});
  }
  // Tests server again because this also runs after the notice branch, where it may be null.
  const double total = server ? PellixJsonNumber(*server, "Sum") : 0;
  return Doc("report", h, content, J::array({{{"name", "Всього за день"}, {"value", total}}}));
}

// ---- readers ----------------------------------------------------------------------------

namespace {

// Calls row once per record, and not at all for an empty result, so callers keep the defaults they
// set beforehand. The callback must copy what it needs, since the query is closed before Read
// returns.
template <class F>
void Read(TFbDatabase& db, const QString& sql, const TFbParamList& params, F&& row) {
  TFbTransaction tx(&db, TFbTransactionKind::Read);
  TFbQuery q(&db, &tx);
  q.SetSQL(sql);
  q.SetParams(params);
  for (q.ExecQuery(); !q.Eof(); q.Next()) row(q);
  q.Close();
  tx.Rollback();  // a read: ends the transaction before anything prints
}

TDecimal Dec(const TFbField& f) { return f.IsNull() ? TDecimal() : f.AsDecimal(); }
QString Str(const TFbField& f) { return f.IsNull() ? QString() : f.AsString(); }

}  // namespace

TPrintFiscalFields ReadFiscalFields(TFbDatabase& db, int rroId) {
  TPrintFiscalFields f;
  Read(db,
       QStringLiteral(
           "select orgnm, pointnm, pointaddr, tin, cashregisternum from r_rro where id = :P1"),
       {{"P1", rroId}}, [&](TFbQuery& q) {
         // Filled by position: the column order in the select must follow the member order of the
         // struct. An unknown id leaves all the fields empty.
         f = {Str(q.Field(0)), Str(q.Field(1)), Str(q.Field(2)), Str(q.Field(3)), Str(q.Field(4))};
       });
  return f;
}

TPrintReceipt ReadReceipt(TFbDatabase& db, int checkId) {
  TPrintReceipt r;
  Read(db,
       QStringLiteral(
           "select c.id, c.number, c.doc_date, c.doc_time, c.out_summ, c.rdc_summ, c.sll_summ, "
           "out_check_taxnum(c.id) from out_check c where c.id = :P1"),
       {{"P1", checkId}}, [&](TFbQuery& q) {
         r.ID = q.Field(0).AsInteger();
         r.Number = Str(q.Field(1));
         r.Date = q.Field(2).AsDate();
         r.Time = q.Field(3).AsTime();
         r.OutSumm = Dec(q.Field(4));
         r.RdcSumm = Dec(q.Field(5));
         r.SllSumm = Dec(q.Field(6));
         r.OrderTaxNum = Str(q.Field(7));
       });
  // The left join keeps a line whose product row is missing, with an empty name. A NULL in deleted
  // counts as not deleted, and b.id settles the order of lines with equal paper_pos.
  Read(db,
       QStringLiteral("select t.name, b.tovar_code, b.out_price, b.amount from out_checkbody b "
                      "left join r_tovar t on "
                      "t.id = b.tovar_id where b.check_id = :P1 and coalesce(b.deleted, 0) = 0 "
                      "order by b.paper_pos, b.id"),
       {{"P1", checkId}}, [&](TFbQuery& q) {
         r.Lines.append({Str(q.Field(0)), Str(q.Field(1)), Dec(q.Field(2)), Dec(q.Field(3))});
       });
  Read(db, QStringLiteral("select payformnm, pay_sum, provided, remains from rro_payforms(:P1, 0)"),
       {{"P1", checkId}}, [&](TFbQuery& q) {
         TPrintPayment p{Str(q.Field(0)), Dec(q.Field(1)), std::nullopt, std::nullopt};
         // NULL must stay unset here and not pass through Dec, or ReceiptFooter would print a
         // value that was never recorded.
         if (!q.Field(2).IsNull()) p.Provided = Dec(q.Field(2));
         if (!q.Field(3).IsNull()) p.Remains = Dec(q.Field(3));
         r.Payments.append(p);
       });
  return r;
}

QList<TPrintReportRow> ReadTaxRows(TFbDatabase& db, int rroId, const QDate& start,
                                   const QDate& stop) {
  QList<TPrintReportRow> rows;
  Read(db, QStringLiteral("select out_str, out_num from rro_taxreport(:RROID, :START, :STOP)"),
       {{"RROID", rroId}, {"START", start}, {"STOP", stop}}, [&](TFbQuery& q) {
         rows.append({Str(q.Field(0)), Dec(q.Field(1))});
       });
  return rows;
}

TPellixJson ReadShiftDBInfo(TFbDatabase& db, int shiftId) {
  QString text;
  // Joins the pieces in case the procedure returns the text over several rows; parsing waits until
  // all are read.
  Read(db, QStringLiteral("select out from rro_zreport(:P1, false, 'JSON')"), {{"P1", shiftId}},
       [&](TFbQuery& q) { text += Str(q.Field(0)); });
  // Parses with exceptions off. Empty or malformed text comes back as discarded and is turned into
  // null JSON, which Real rejects, so XReport prints its notice row and does not fail.
  TPellixJson j = TPellixJson::parse(text.toStdString(), nullptr, false);
  return j.is_discarded() ? TPellixJson() : j;
}

}  // namespace PrintDocs
