// The sale screen's payment: the payment step, the payment written with the receipt's commit,
// and the printed receipt's list of payment forms (the paid field is TSalePaid's). The
// decision and the writing live in the payment library (u_paystep, u_receiptpay); this unit
// ties them to the screen's datasets and fields.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "f_cashdesk.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_abort.h"
#include "u_cashsql.h"
#include "u_fbdataset.h"
#include "u_paystep.h"
#include "widgets/u_messages.h"

void TfrmCashdesk::SetupPayment() {
  connect(btnPayWithBonus, &QPushButton::clicked, this, [this] {
    try {
      btnPayWithBonusClick();
    } catch (const EAbort&) {
    }
  });
  TSaleScreenSide& side = *this;
  FPaid = std::make_unique<TSalePaid>(Context(), side, edtPayed, lblRest);
}

void TfrmCashdesk::btnPayWithBonusClick() {
  if (!HasCheck()) return;
  // A closed receipt keeps the payment it was booked with.
  if (CheckClosed() || CheckDeleted())
    ShowMessageAndAbort(QStringLiteral("Закритий чек змінювати не можна."));
  SettleLines();
  HeaderPost();
  const TPayStepResult r = RunPaymentStep(RequireHost().MainForm(), static_cast<int>(CheckID()));
  fdsHeaders->Refresh();
  ShowCheckTotals();
  if (r.HasPaid) edtPayed->setText(PlainNumberText(r.Paid));
  lblRest->clear();
}

std::optional<TPayStepChoice> TfrmCashdesk::AskCommitPayment() {
  if (!Behaviour().GetBoolByPath(QStringLiteral("cashdesk.always_set_payform"), false))
    return std::nullopt;
  SettleLines();
  HeaderPost();
  const int id = static_cast<int>(CheckID());
  TfrmParentMain* main = RequireHost().MainForm();
  TPayStepChoice choice = AskPayment(main, id);
  const TPaymentPlan plan = ExpectedPayment(main, id, choice);
  if (plan.HasPaid) edtPayed->setText(PlainNumberText(plan.Paid));
  return choice;
}

void TfrmCashdesk::WriteCommitPayment(const TPayStepChoice& choice) {
  const TPayStepResult r =
      WritePayment(RequireHost().MainForm(), static_cast<int>(CheckID()), choice);
  // The header's post below writes every field: it must carry the form just written.
  fdsHeaders->SetFieldValue(QStringLiteral("PAY_FORM"), r.PayForm);
  if (r.HasPaid) edtPayed->setText(PlainNumberText(r.Paid));
}

void TfrmCashdesk::ApplyRulePayForm() {
  if (!HasCheck() || CheckClosed() || CheckDeleted() || ClientID() <= 0) return;
  const int current = fdsHeaders->FieldValue(QStringLiteral("PAY_FORM")).toInt();
  if (current == pfMixed || current == pfCertificate || current == pfBonus) return;
  const qint64 id = CheckID();
  const QVariant form =
      Value1(QStringLiteral("select out_check_rule_pay_form(:ID) from rdb$database"),
             {{QStringLiteral("ID"), id}});
  if (form.isNull() || (FRuleFormFor == id && FRuleForm == form.toInt())) return;
  FRuleFormFor = id;
  FRuleForm = form.toInt();
  if (current == FRuleForm) return;
  LogLine(llInfo, QStringLiteral("Receipt %1: payment form %2 set by its discount rule")
                      .arg(id)
                      .arg(FRuleForm));
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("PAY_FORM"), FRuleForm);
  fdsHeaders->Post();
}

nlohmann::ordered_json TfrmCashdesk::BuildPaymentsArray(int CheckID) const {
  return ::BuildPaymentsArray(RequireHost().MainForm(), CheckID);
}
