/*
 * Puts three money fields above the inherited login fields and keeps the change equal to paid
 * minus ordered. The caller sets the order sum, FormShow clears the other two, and then either
 * typing (PayedEdited) or the keypad callback updates the paid amount and the change. The amounts
 * are held as decimals rounded to four places, apart from the text in the fields.
 */
#include "d_closeorder.h"

#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "money/u_moneyinput.h"
#include "u_keypadfield.h"

TdlgCloseOrder::TdlgCloseOrder(const TWindowContext& context, QWidget* parent)
    : TdlgLogin(context, parent) {
  setObjectName(QStringLiteral("dlgCloseOrder"));
  setWindowTitle(QStringLiteral("Закриваємо замовлення"));
  auto* form = new QFormLayout;
  auto field = [&](const char* name, const char* caption, bool readOnly) {
    auto* edit = new QLineEdit(ClientArea());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    form->addRow(QString::fromUtf8(caption), edit);
    return edit;
  };
  edtOrderSumm = field("edtOrderSumm", "Сума замовлення:", true);
  edtPayedSumm = field("edtPayedSumm", "Оплачено:", false);
  edtRestSumm = field("edtRestSumm", "Решта:", true);
  // Index 0 places the form above what TdlgLogin has already laid out. The cast relies on the
  // client area having a box layout; another layout type there would break it.
  static_cast<QBoxLayout*>(ClientArea()->layout())->insertLayout(0, form);
  connect(edtPayedSumm, &QLineEdit::textEdited, this, &TdlgCloseOrder::PayedEdited);
  // SetPayedSumm writes the text with setText, which does not emit textEdited, so the change has
  // to be computed here as well.
  AttachKeypad(Context(), edtPayedSumm, [this](const TDecimal& value) {
    SetPayedSumm(value);
    SetRestSumm(FPayedSumm - FOrderSumm);
  });
  resize(340, 280);
}

void TdlgCloseOrder::SetOrderSumm(const TDecimal& value) {
  FOrderSumm = value.Round(4);
  edtOrderSumm->setText(PlainAmountText(FOrderSumm));
}

void TdlgCloseOrder::SetPayedSumm(const TDecimal& value) {
  FPayedSumm = value.Round(4);
  edtPayedSumm->setText(PlainAmountText(FPayedSumm));
}

void TdlgCloseOrder::SetRestSumm(const TDecimal& value) {
  FRestSumm = value.Round(4);
  edtRestSumm->setText(PlainAmountText(FRestSumm));
}

// The order sum is left alone, so a value set before the showing survives. The focus is set after
// the inherited FormShow so that it ends on the paid amount.
void TdlgCloseOrder::FormShow() {
  TdlgLogin::FormShow();
  edtPayedSumm->setFocus();
  SetRestSumm(0);
  SetPayedSumm(0);
  // The first digit typed replaces the 0.
  edtPayedSumm->selectAll();
}

void TdlgCloseOrder::PayedEdited(const QString& typed) {
  QString text = typed;
  // A point typed as the separator becomes the user's comma.
  if (text.endsWith(QLatin1Char('.'))) {
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    edtPayedSumm->setText(text);
    edtPayedSumm->setCursorPosition(int(text.size()));
  }
  TDecimal value;
  // Text that cannot be read as a number leaves the last paid amount and change as they were.
  if (!TryReadUserNumber(text, value)) return;
  // The field is assigned directly, since SetPayedSumm would rewrite the text under the user's
  // cursor. With an order of 87.50, typing 100 gives a change of 12.50 and typing 50 gives -37.50.
  FPayedSumm = value.Round(4);
  SetRestSumm(FPayedSumm - FOrderSumm);
}

TdlgCloseOrder* dlgCloseOrder(const TWindowContext& context) {
  return SingleDialog<TdlgCloseOrder>(context);
}
