// The sale screen's paid field: the typed paid sum, its change and its storing.
#include "u_salepaid.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_cashsql.h"
#include "u_fbdataset.h"
#include "u_paystep.h"
#include "u_saledata.h"

TSalePaid::TSalePaid(const TWindowContext& context, TSaleScreenSide& screen, QLineEdit* paid,
                     QLabel* change)
    : FContext(context), FScreen(screen), edtPayed(paid), lblRest(change) {
  edtPayed->installEventFilter(this);
}

bool TSalePaid::eventFilter(QObject* watched, QEvent* event) {
  // Character keys are the field's own; navigation and command keys pass.
  if (event->type() == QEvent::FocusOut) StorePaidField();
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QString text = key->text();
  if (key->key() == Qt::Key_Backspace) return edtPayedKeyPress(QChar(8));
  if (text.size() != 1 || !text[0].isPrint()) return false;
  edtPayedKeyPress(text[0]);
  return true;  // taken or discarded
}

std::optional<QString> TSalePaid::TypedFor(qint64 checkId) const {
  if (FPaidTypedFor == 0 || FPaidTypedFor != checkId) return std::nullopt;
  return FPaidTyped;
}

bool TSalePaid::edtPayedKeyPress(QChar key) {
  // What is shown is what counts: typing over a selected text replaces it.
  const QString current =
      edtPayed->selectedText() == edtPayed->text() ? QString() : edtPayed->text();
  const std::optional<QString> next = PaidFieldText(current, key);
  if (!next) return true;  // discarded
  edtPayed->setText(*next);
  if (!ReceiptCurrent(FScreen.Receipts())) return true;
  // What is typed stays as typed (no refresh rewrites it) until the cashier leaves the field
  // or pays; only then is it stored.
  FPaidTypedFor = CurrentReceiptID(FScreen.Receipts());
  FPaidTyped = *next;
  if (key == QLatin1Char(',') || key == QLatin1Char('.')) return true;
  try {
    lblRest->setText(PaidFieldChange(FContext.Main, static_cast<int>(FPaidTypedFor), *next, false));
  } catch (const std::exception& e) {
    LogLine(llWarn, QStringLiteral("Change not computed: ") + QString::fromUtf8(e.what()));
    lblRest->clear();
  }
  return true;
}

void TSalePaid::StorePaidField() {
  TFbDataSet& receipts = FScreen.Receipts();
  if (FPaidTypedFor == 0 || !receipts.Active() || !ReceiptCurrent(receipts) ||
      CurrentReceiptID(receipts) != FPaidTypedFor)
    return;
  FPaidTypedFor = 0;
  // A mixed payment's paid sum is its cash row's; a closed receipt keeps what it was booked with.
  if (receipts.FieldValue(QStringLiteral("COMMITED")).toInt() == 1 ||
      CurrentReceiptDeleted(receipts) ||
      receipts.FieldValue(QStringLiteral("PAY_FORM")).toInt() == pfMixed)
    return;
  TDecimal typed;
  if (!TryReadUserNumber(edtPayed->text(), typed)) return;
  const QString change = lblRest->text();
  try {
    FScreen.SettleLines();
    receipts.Edit();
    receipts.SetFieldValue(QStringLiteral("PAY_SUMM"), typed.Round(2).ToString());
    receipts.Post();
  } catch (const std::exception& e) {
    if (receipts.State() != TFbDataSetState::Browse) receipts.Cancel();
    LogLine(llWarn, QStringLiteral("Paid sum not stored: ") + QString::fromUtf8(e.what()));
    return;
  }
  lblRest->setText(change);
}
