/*
 * Decides how a receipt's sum is split into money rows and writes that split to the database.
 * PlanPayment works on its arguments alone, so the dialog's forecast and the real write share one
 * set of rules. PayReceipt feeds it balances read inside the write transaction, after the
 * receipt's old rows are withdrawn there, then inserts the planned rows and sets the header's
 * form. That order matters: balances read earlier would still lack what the receipt itself had
 * spent. A balance is never stored here but summed from the booked M_MONEY rows on each call.
 */
#include "u_receiptpay.h"

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_cashsql.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

// One scale for the rounding and for the texts of refusals, so a message shows amounts with the
// same two decimals that were compared.
constexpr int kMoneyScale = 2;

TDecimal Kopecks(const TDecimal& v) { return v.Round(kMoneyScale); }
QString Text(const TDecimal& v) { return UserNumberText(v, kMoneyScale); }

// One part of the payment in the order of the rows of a mixed payment.
struct TPart {
  TDecimal Summ;
  int PayForm;
  const char* Ending;  // of the row's destination text
};

}  // namespace

// Returns at the first rule that fails, with the reason in Error and PayForm still pfNone, so test
// Refused() before taking pfNone for an empty entry. Example: a sum of 100 with 30 bonus and 80
// cash leaves 70 due in cash, gives 10 change and becomes a mixed payment with rows of 30 and 70.
TPaymentPlan PlanPayment(const TPaymentParts& in, const TDecimal& receiptSum, const QString& number,
                         const TPaymentLimits& limits) {
  TPaymentPlan plan;
  const TDecimal sum = Kopecks(receiptSum);
  const TPaymentParts p{Kopecks(in.Cash), Kopecks(in.Term), Kopecks(in.Cert), Kopecks(in.Bonus),
                        Kopecks(in.Transfer)};
  const TDecimal parts[] = {p.Cash, p.Term, p.Cert, p.Bonus, p.Transfer};
  bool any = false;
  for (const TDecimal& v : parts) {
    if (v.IsNegative()) {
      plan.Error = QStringLiteral("Сума оплати не може бути від'ємною.");
      return plan;
    }
    any = any || !v.IsZero();
  }
  if (!any) return plan;  // nothing entered
  if (p.Bonus > Kopecks(limits.BonusTotal)) {
    plan.Error = QStringLiteral("Недостатньо бонусів: доступно %1.").arg(Text(limits.BonusTotal));
    return plan;
  }
  // Tested before the balance, so that a missing certificate asks for a scan instead of reporting
  // that 0 is available.
  if (!p.Cert.IsZero() && limits.CertificateAcc <= 0) {
    plan.Error = QStringLiteral("Сертифікат не вказано: відскануйте його код.");
    return plan;
  }
  if (p.Cert > Kopecks(limits.CertTotal)) {
    plan.Error = QStringLiteral("На сертифікаті недостатньо коштів: доступно %1.")
                     .arg(Text(limits.CertTotal));
    return plan;
  }
  const TDecimal nonCash = p.Term + p.Cert + p.Bonus + p.Transfer;
  if (nonCash > sum) {
    plan.Error = QStringLiteral("Безготівкова оплата (%1) перевищує суму чеку (%2).")
                     .arg(Text(nonCash), Text(sum));
    return plan;
  }
  const TDecimal cashDue = sum - nonCash;
  if (p.Cash < cashDue) {
    plan.Error = QStringLiteral("Оплачено %1 з %2: не вистачає %3.")
                     .arg(Text(nonCash + p.Cash), Text(sum), Text(cashDue - p.Cash));
    return plan;
  }
  plan.Change = p.Cash - cashDue;

  // The cash row carries what is due in cash, not what was handed over, so the rows add up to the
  // receipt's sum. The order here is the order in which the rows are inserted.
  const TPart rows[] = {{p.Bonus, pfBonus, " з бонусного рахунку."},
                        {p.Cert, pfCertificate, " сертифікатом."},
                        {cashDue, pfCash, " готівкою."},
                        {p.Term, pfTerminal, " по терміналу."},
                        {p.Transfer, pfTransfer, " перерахунком."}};
  const TPart* single = nullptr;
  int used = 0;
  for (const TPart& r : rows)
    if (!r.Summ.IsZero()) {
      ++used;
      single = &r;
    }
  // The non-cash parts cannot exceed the sum, so only cash can have been entered here. A sum of 0
  // with 50 in cash shows 50 as paid, returns 50 as change and books no row.
  if (used == 0) {  // a receipt of sum 0 paid in cash
    plan.PayForm = pfCash;
    plan.HasPaid = true;
    plan.Paid = p.Cash;
    return plan;
  }
  // Zero rows do not count: a sum of 100 paid with 100 bonus and 20 cash is still a plain bonus
  // payment, and the 20 goes back as change.
  if (used == 1) {
    plan.PayForm = single->PayForm;
    plan.HasPaid = true;
    // The paid field shows what was handed over: for cash that includes the change.
    plan.Paid = single->PayForm == pfCash ? p.Cash : single->Summ;
    // Cash, terminal and transfer alone are booked with the receipt itself.
    if (single->PayForm == pfBonus || single->PayForm == pfCertificate)
      plan.Rows.push_back(
          {single->PayForm, 1, single->Summ,
           QStringLiteral("Оплата за чек №") + number + QString::fromUtf8(single->Ending)});
    return plan;
  }
  // HasPaid stays false here, so the caller gets no single amount for the paid field.
  plan.PayForm = pfMixed;
  for (const TPart& r : rows)
    if (!r.Summ.IsZero())
      plan.Rows.push_back(
          {r.PayForm, r.PayForm == pfCash ? 3 : 1, r.Summ,
           QStringLiteral("Часткова оплата за чек №") + number + QString::fromUtf8(r.Ending)});
  return plan;
}

TReceiptHeader ReadReceiptHeader(TfrmParentMain* main, int checkId) {
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral(
      "select ID, NUMBER, DOC_DATE, EXT_CONTRAGENT, OPERATOR, SLL_SUMM, PAY_FORM from OUT_CHECK "
      "where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), checkId);
  q.ExecQuery();
  if (q.Eof()) throw std::runtime_error("receipt " + std::to_string(checkId) + " not found");
  TReceiptHeader h;
  h.ID = checkId;
  h.Number = q.FieldByName(QStringLiteral("NUMBER")).AsString();
  h.DocDate = q.FieldByName(QStringLiteral("DOC_DATE")).AsDate();
  h.Buyer = q.FieldByName(QStringLiteral("EXT_CONTRAGENT")).AsInteger();
  h.Operator = q.FieldByName(QStringLiteral("OPERATOR")).AsInteger();
  h.Summ = q.FieldByName(QStringLiteral("SLL_SUMM")).AsDecimal();
  h.PayForm = q.FieldByName(QStringLiteral("PAY_FORM")).AsInteger();
  q.Close();
  return h;
}

namespace {

// These are scalar subqueries pasted into larger statements. "first 1" holds each to one row at
// most, since a second row would be a database error, and "order by ID" makes the pick the same
// each time.
const QString kBonusCurrency = QStringLiteral(
    "(select first 1 ID from R_CURRENCIES where INTERNAL = 1 and NAME = 'Бонус' order by ID)");
const QString kCertificateCurrency = QStringLiteral(
    "(select first 1 ID from R_CURRENCIES where INTERNAL = 1 and NAME = 'Сертифікат' order by ID)");
const QString kMoneyCurrency =
    QStringLiteral("(select first 1 ID from R_CURRENCIES where INTERNAL = 0 order by ID)");

// Rows with INCOMING = 1 lower the balance and the others raise it: 100 put in and a payment of 30
// leave 70. No matching rows give 0. The where text is joined into the statement as it is, so it
// must be fixed text, with its values in params.
TDecimal BalanceOn(TFbTransaction* tr, const QString& where, const TFbParamList& params) {
  return CashDecimal(CashScalar(
      tr,
      QStringLiteral("select coalesce(sum(iif(INCOMING = 1, -PAY_SUMM, PAY_SUMM)), 0) from M_MONEY "
                     "where COMMITED = 1 and DELETED = 0 and ") +
          where,
      params));
}

TDecimal BonusBalanceOn(TFbTransaction* tr, int buyer) {
  if (buyer <= 0) return {};
  return BalanceOn(tr, QStringLiteral("EXT_CONTRAGENT = :B and CURRENCY = ") + kBonusCurrency,
                   {{QStringLiteral("B"), buyer}});
}

// Selects by the account alone, whoever the buyer of the receipt is.
TDecimal CertificateBalanceOn(TFbTransaction* tr, int account) {
  if (account <= 0) return {};
  return BalanceOn(tr, QStringLiteral("EXT_BANK_ID = :A"), {{QStringLiteral("A"), account}});
}

void InsertRow(TfrmParentMain* main, const TReceiptHeader& h, int operatorId, int certificateAcc,
               const TPaymentRow& row) {
  const bool bonus = row.PayForm == pfBonus;
  const bool certificate = row.PayForm == pfCertificate;
  const QString currency = bonus         ? kBonusCurrency
                           : certificate ? kCertificateCurrency
                                         : kMoneyCurrency;
  // The buyer's account of the row's currency: the bonus account, or the default money account.
  const QString account =
      certificate ? QStringLiteral(":CERT")
      : bonus     ? QStringLiteral(
                        "(select first 1 ID from R_BANKS where CAGENT = :BUYER and CURRENCY_ID = ") +
                    kBonusCurrency + QStringLiteral(" order by ID)")
              : QStringLiteral(
                    "(select first 1 ID from R_BANKS where CAGENT = :BUYER and CURRENCY_ID = 1 "
                    "order by IS_DEFAULT desc nulls last, ID)");
  TFbParamList params = {
      {QStringLiteral("DOC_ID"), h.ID},
      {QStringLiteral("PAY_DATE"), h.DocDate},
      {QStringLiteral("PAY_SUMM"), QVariant::fromValue(row.Summ)},
      {QStringLiteral("PAY_FORM"), row.PayForm},
      {QStringLiteral("EXT_CONTRAGENT"), h.Buyer > 0 ? QVariant(h.Buyer) : QVariant()},
      {QStringLiteral("DESTINATION"), row.Destination},
      {QStringLiteral("OPERATOR"), operatorId > 0 ? QVariant(operatorId) : QVariant()},
      {QStringLiteral("PAY_TYPE"), row.PayType},
      {QStringLiteral("STORAGE"), main->Session().StorageID()},
      {QStringLiteral("CACHEDESK"), main->Session().CachedeskID()}};
  // Bind only the name that the account expression uses. Without a buyer :BUYER is null, the
  // comparison with CAGENT matches nothing, and the row is stored with a null EXT_BANK_ID.
  if (certificate)
    params.append({QStringLiteral("CERT"), certificateAcc});
  else
    params.append({QStringLiteral("BUYER"), h.Buyer > 0 ? QVariant(h.Buyer) : QVariant()});
  // INCOMING is fixed at 1, which is what makes BalanceOn subtract the row from the bonus account
  // or certificate it was paid from.
  CashExec(main->ftrWrite(),
           QStringLiteral("insert into M_MONEY (DOC_ID, DOC_TYPE, PAY_DATE, PAY_SUMM, PAY_FORM, "
                          "EXT_CONTRAGENT, DESTINATION, "
                          "INCOMING, OPERATOR, PAY_TYPE, CURRENCY, COURCE, STORAGE, CACHEDESK, "
                          "EXT_BANK_ID) values (:DOC_ID, 3, "
                          ":PAY_DATE, :PAY_SUMM, :PAY_FORM, :EXT_CONTRAGENT, :DESTINATION, 1, "
                          ":OPERATOR, :PAY_TYPE, ") +
               currency + QStringLiteral(", 1, :STORAGE, :CACHEDESK, ") + account +
               QStringLiteral(")"),
           params);
}

}  // namespace

TDecimal BonusBalance(TfrmParentMain* main, int buyer) {
  return BonusBalanceOn(main->ftrRead(), buyer);
}
TDecimal CertificateBalance(TfrmParentMain* main, int account) {
  return CertificateBalanceOn(main->ftrRead(), account);
}

TPaymentPlan PayReceipt(TfrmParentMain* main, int checkId, const TPaymentParts& parts,
                        int certificateAcc) {
  const TReceiptHeader h = ReadReceiptHeader(main, checkId);
  // Inside a caller's scope (the receipt's commit) the payment is a savepoint of its work.
  TFbTransactionScope scope(*main->ftrWrite(), TFbJoin::Savepoint);
  TFbTransaction* tr = main->ftrWrite();
  const TFbParamList doc = {{QStringLiteral("ID"), checkId}};
  // Withdraw the receipt's earlier payment: un-book it, then mark it deleted.
  CashExec(tr,
           QStringLiteral("update M_MONEY set COMMITED = 0 where DOC_ID = :ID and DOC_TYPE = 3 and "
                          "DELETED = 0 and COMMITED = 1"),
           doc);
  // Takes only rows with COMMITED = 0, so it must follow the update above: run first, it would
  // pass over the booked rows and leave them undeleted.
  CashExec(tr,
           QStringLiteral("update M_MONEY set DELETED = 1 where DOC_ID = :ID and DOC_TYPE = 3 and "
                          "DELETED = 0 and COMMITED = 0"),
           doc);
  TPaymentLimits limits;
  // Read on the write transaction, which sees its own uncommitted withdrawal. BonusBalance and
  // CertificateBalance use the read transaction and would miss it.
  limits.BonusTotal = BonusBalanceOn(tr, h.Buyer);
  limits.CertificateAcc = certificateAcc;
  limits.CertTotal = CertificateBalanceOn(tr, certificateAcc);
  TPaymentPlan plan = PlanPayment(parts, h.Summ, h.Number, limits);
  if (plan.Refused()) throw EPaymentRefused(plan.Error);  // the scope rolls the withdrawal back
  // Leaves without Commit, so the withdrawal above is undone too and the earlier payment stays in
  // force.
  if (plan.PayForm == pfNone) return plan;
  // A payment belongs to whoever sells: the receipt's operator, else the logged-in user.
  const int operatorId = h.Operator > 0 ? h.Operator : main->Session().UserID();
  for (const TPaymentRow& row : plan.Rows) InsertRow(main, h, operatorId, certificateAcc, row);
  // Skips the statement when a single form has not changed; a mixed payment writes its form even
  // when the receipt already had it.
  if (plan.PayForm != h.PayForm || plan.PayForm == pfMixed)
    CashExec(tr, QStringLiteral("update OUT_CHECK set PAY_FORM = :F where ID = :ID"),
             {{QStringLiteral("F"), plan.PayForm}, {QStringLiteral("ID"), checkId}});
  scope.Commit();
  // Inside a caller's scope only the savepoint is done at this point: the caller can still roll
  // back a payment that the log calls paid.
  LogLine(llInfo, QStringLiteral("Receipt %1 paid: form %2, %3 money rows")
                      .arg(checkId)
                      .arg(plan.PayForm)
                      .arg(plan.Rows.size()));
  return plan;
}
