// The sale screen's payment: the payment step, the paid field and its change, the payment
// written with the receipt's commit, and the printed receipt's list of payment forms. The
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

namespace {

// Hands the paid field's character keys to the screen; navigation and command keys pass.
class TPaidKeys : public QObject {
 public:
  TPaidKeys(TfrmCashdesk* screen) : QObject(screen), FScreen(screen) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) FScreen->StorePaidField();
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString text = key->text();
    if (key->key() == Qt::Key_Backspace) return FScreen->edtPayedKeyPress(QChar(8));
    if (text.size() != 1 || !text[0].isPrint()) return false;
    FScreen->edtPayedKeyPress(text[0]);
    return true;  // taken or discarded
  }

 private:
  TfrmCashdesk* FScreen;
};

}  // namespace

void TfrmCashdesk::SetupPayment() {
  connect(btnPayWithBonus, &QPushButton::clicked, this, [this] {
    try {
      btnPayWithBonusClick();
    } catch (const EAbort&) {
    }
  });
  edtPayed->installEventFilter(new TPaidKeys(this));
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

bool TfrmCashdesk::edtPayedKeyPress(QChar key) {
  // What is shown is what counts: typing over a selected text replaces it.
  const QString current =
      edtPayed->selectedText() == edtPayed->text() ? QString() : edtPayed->text();
  const std::optional<QString> next = PaidFieldText(current, key);
  if (!next) return true;  // discarded
  edtPayed->setText(*next);
  if (!HasCheck()) return true;
  // What is typed stays as typed (no refresh rewrites it) until the cashier leaves the field
  // or pays; only then is it stored.
  FPaidTypedFor = CheckID();
  FPaidTyped = *next;
  if (key == QLatin1Char(',') || key == QLatin1Char('.')) return true;
  try {
    lblRest->setText(
        PaidFieldChange(RequireHost().MainForm(), static_cast<int>(CheckID()), *next, false));
  } catch (const std::exception& e) {
    LogLine(llWarn, QStringLiteral("Change not computed: ") + QString::fromUtf8(e.what()));
    lblRest->clear();
  }
  return true;
}

void TfrmCashdesk::StorePaidField() {
  if (FPaidTypedFor == 0 || !fdsHeaders || !fdsHeaders->Active() || !HasCheck() ||
      CheckID() != FPaidTypedFor)
    return;
  FPaidTypedFor = 0;
  // A mixed payment's paid sum is its cash row's; a closed receipt keeps what it was booked with.
  if (CheckClosed() || CheckDeleted() ||
      fdsHeaders->FieldValue(QStringLiteral("PAY_FORM")).toInt() == pfMixed)
    return;
  TDecimal typed;
  if (!TryReadUserNumber(edtPayed->text(), typed)) return;
  const QString change = lblRest->text();
  try {
    SettleLines();
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("PAY_SUMM"), typed.Round(2).ToString());
    fdsHeaders->Post();
  } catch (const std::exception& e) {
    if (fdsHeaders->State() != TFbDataSetState::Browse) fdsHeaders->Cancel();
    LogLine(llWarn, QStringLiteral("Paid sum not stored: ") + QString::fromUtf8(e.what()));
    return;
  }
  lblRest->setText(change);
}

nlohmann::ordered_json TfrmCashdesk::BuildPaymentsArray(int CheckID) const {
  return ::BuildPaymentsArray(RequireHost().MainForm(), CheckID);
}
