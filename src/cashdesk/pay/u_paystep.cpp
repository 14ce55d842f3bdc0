/*
 * Takes a receipt from the cashier's split of its sum to booked money, in two halves that can run
 * apart. The first fills the dialog from the committed balances and returns the entered parts with
 * the limits the dialog held. The second passes only the parts and the certificate account to
 * PayReceipt, which reads the balances afresh, so the dialog's limits are a forecast and not a
 * reservation. EAbort is the silent way out of both halves. The remaining functions serve the paid
 * field and the printed receipt, and read the receipt again on each call.
 */
#include "u_paystep.h"

#include "d_bonuscalcs.h"
#include "link/u_pellix_client.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_abort.h"
#include "u_cashsql.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_receiptpay.h"
#include "widgets/u_messages.h"

namespace {

// What the receipt's own booked rows of a payment form hold: re-paying the receipt withdraws
// them first, so they are available to it again.
TDecimal OwnBooked(TfrmParentMain* main, int checkId, int payForm, int* account = nullptr) {
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral(
      "select PAY_SUMM, COMMITED, EXT_BANK_ID from M_MONEY where DOC_ID = :ID and DOC_TYPE = 3 and "
      "DELETED = 0 and PAY_FORM = :F order by ID"));
  q.SetParam(QStringLiteral("ID"), checkId);
  q.SetParam(QStringLiteral("F"), payForm);
  TDecimal booked;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    // The account comes from the first row with a positive EXT_BANK_ID, booked or not, while only
    // booked rows add to the sum. An unbooked row can so name the certificate and still add 0, in
    // step with the balances, which leave such rows out too.
    if (account && *account <= 0)
      *account = q.FieldByName(QStringLiteral("EXT_BANK_ID")).AsInteger();
    if (q.FieldByName(QStringLiteral("COMMITED")).AsInteger() == 1)
      booked += q.FieldByName(QStringLiteral("PAY_SUMM")).AsDecimal();
  }
  q.Close();
  return booked;
}

}  // namespace

TPayStepChoice AskPayment(TfrmParentMain* main, int checkId) {
  const TReceiptHeader h = ReadReceiptHeader(main, checkId);
  TdlgBonusCalcs* dlg = dlgBonusCalcs(TWindowContext::Of(main));
  TFbQuery buyer(main->fdbMain(), main->ftrRead());
  buyer.SetSQL(QStringLiteral("select NAME, CTYPE from R_CONTRAGENTS where ID = :ID"));
  buyer.SetParam(QStringLiteral("ID"), h.Buyer);
  buyer.ExecQuery();
  // A buyer whose CTYPE is 0 counts as no client, like a buyer that is not found: the dialog then
  // gets a bonus total of 0.
  const bool named = !buyer.Eof() && buyer.FieldByName(QStringLiteral("CTYPE")).AsInteger() != 0;
  const QString name =
      buyer.Eof() ? QString() : buyer.FieldByName(QStringLiteral("NAME")).AsString();
  buyer.Close();
  if (named) {
    // The balance already lacks what this receipt took earlier: with 20 left and 30 booked here,
    // the dialog offers 50. PayReceipt gets there by withdrawing the old rows before it reads the
    // balance.
    dlg->SetBonusTotal(BonusBalance(main, h.Buyer) + OwnBooked(main, checkId, pfBonus));
    dlg->SetInfo(QStringLiteral("Клієнт ") + name);
  } else {
    dlg->SetBonusTotal({});
    dlg->SetInfo(QStringLiteral("Клієнта не вказано"));
  }
  // Every receipt starts without a certificate but the one it was already paid with.
  int account = 0;
  const TDecimal ownCert = OwnBooked(main, checkId, pfCertificate, &account);
  dlg->SetCertificateAcc(account);
  dlg->SetCertTotal(account > 0 ? CertificateBalance(main, account) + ownCert : TDecimal());
  dlg->SetPaySumm(h.Summ);
  dlg->SetPayWithCash({});
  dlg->SetPayWithTerm({});
  dlg->SetPayWithCert({});
  dlg->SetPayWithBonus({});
  dlg->SetPayWithTransfer({});
  // The whole sum is proposed in the form the receipt has now. A mixed or unset form falls to the
  // default and leaves all five parts at 0 for the cashier to fill.
  switch (h.PayForm) {
    case pfCash:
      dlg->SetPayWithCash(h.Summ);
      break;
    case pfTransfer:
      dlg->SetPayWithTransfer(h.Summ);
      break;
    case pfTerminal:
      dlg->SetPayWithTerm(h.Summ);
      break;
    case pfCertificate:
      dlg->SetPayWithCert(h.Summ);
      break;
    case pfBonus:
      dlg->SetPayWithBonus(h.Summ);
      break;
    default:
      break;
  }
  if (dlg->ShowModal() != mrOk) throw EAbort();
  TPayStepChoice choice{dlg->Parts(), dlg->Limits()};
  // PlanPayment leaves PayForm at pfNone for a refusal as well as for an empty entry, so both end
  // the step here, before anything is written.
  if (ExpectedPayment(main, checkId, choice).PayForm == pfNone) throw EAbort();
  return choice;
}

TPaymentPlan ExpectedPayment(TfrmParentMain* main, int checkId, const TPayStepChoice& choice) {
  const TReceiptHeader h = ReadReceiptHeader(main, checkId);
  return PlanPayment(choice.Parts, h.Summ, h.Number, choice.Limits);
}

TPayStepResult WritePayment(TfrmParentMain* main, int checkId, const TPayStepChoice& choice) {
  TPaymentPlan plan;
  try {
    plan = PayReceipt(main, checkId, choice.Parts, choice.Limits.CertificateAcc);
  } catch (const EPaymentRefused& e) {
    // The balances moved since the dialog checked them.
    ShowWarning(e.Text());
    throw EAbort();
  }
  if (plan.PayForm == pfNone) throw EAbort();
  return {plan.PayForm, plan.HasPaid, plan.Paid, plan.Change};
}

TPayStepResult RunPaymentStep(TfrmParentMain* main, int checkId) {
  return WritePayment(main, checkId, AskPayment(main, checkId));
}

nlohmann::ordered_json BuildPaymentsArray(TfrmParentMain* main, int checkId) {
  // Made an array explicitly: a default json value is null, and a receipt without payments must
  // give an empty list.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(
      QStringLiteral("select payformnm, pay_sum, provided, remains from rro_payforms(:cid, 0)"));
  q.SetParam(QStringLiteral("cid"), checkId);
  // The procedure gives the sums as the fiscal service takes them, unsigned; the printed return
  // carries its total negative, and its payments with the same sign.
  const bool refund =
      DecimalValue(CashScalar(main->ftrRead(),
                              QStringLiteral("select SLL_SUMM from OUT_CHECK where ID = :cid"),
                              {{QStringLiteral("cid"), checkId}})) < TDecimal();
  // Flips the sign of each amount of a return: for a receipt of -120 the procedure's 120 goes out
  // as -120.
  const auto number = [refund](const TFbField& f) {
    return PellixNumber(refund ? -f.AsDecimal() : f.AsDecimal());
  };
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    nlohmann::ordered_json item;
    item["name"] = q.FieldByName(QStringLiteral("PAYFORMNM")).AsString().toStdString();
    item["value"] = number(q.FieldByName(QStringLiteral("PAY_SUM")));
    if (!q.FieldByName(QStringLiteral("PROVIDED")).IsNull())
      item["provided"] = number(q.FieldByName(QStringLiteral("PROVIDED")));
    if (!q.FieldByName(QStringLiteral("REMAINS")).IsNull())
      item["remains"] = number(q.FieldByName(QStringLiteral("REMAINS")));
    list.push_back(std::move(item));
  }
  q.Close();
  return list;
}

std::optional<QString> PaidFieldText(const QString& text, QChar key) {
  if (key == QChar(8)) return text.left(qMax<qsizetype>(0, text.size() - 1));
  if (key == QLatin1Char('.') || key == QLatin1Char(',')) return text + QLatin1Char(',');
  // isDigit also accepts the digits of other scripts; the limit of 128 leaves only 0 to 9.
  if (key.isDigit() && key.unicode() < 128) return text + key;
  return std::nullopt;
}

QString PaidFieldChange(TfrmParentMain* main, int checkId, const QString& text, bool store) {
  TDecimal typed;
  if (!TryReadUserNumber(text, typed)) return {};
  const TReceiptHeader h = ReadReceiptHeader(main, checkId);
  TDecimal due = h.Summ;
  if (h.PayForm == pfMixed) {
    // A mixed payment gives change only from its cash rows; without one there is none.
    due = MixedCashPart(main, checkId);
    if (!(due > TDecimal())) return {};
  } else if (store) {
    // Stored before the comparison with the sum, so an amount that does not cover the receipt is
    // kept as well, only without a change text.
    TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                         QStringLiteral("update OUT_CHECK set PAY_SUMM = :P where ID = :ID"),
                         {{QStringLiteral("P"), QVariant::fromValue(typed.Round(2))},
                          {QStringLiteral("ID"), checkId}});
  }
  // For a sum of 87,50 a typed 100 gives a change of 12,50; a typed 87,50 or less gives an empty
  // label.
  return typed > due ? QStringLiteral("Решта: ") + UserCurrencyText(typed - due) : QString();
}
