/*
 * Extends the login dialog with a read-only card code and a read-only manual amount. The percent
 * buttons and the keypad both write through SetDiscountSumm, which sets FDiscountSumm and the
 * field's text together; DiscountSumm later parses the text again, so the text has the last word.
 * Scanned codes go to the login first and then, by length, to the card field. btnOKClick checks
 * the amount before it hands over to the login's own OK.
 */
#include "d_makediscount.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/u_logger.h"
#include "money/u_moneyinput.h"
#include "u_keypadfield.h"
#include "widgets/u_messages.h"

TdlgMakeDiscount::TdlgMakeDiscount(const TWindowContext& context, QWidget* parent)
    : TdlgLogin(context, parent) {
  setObjectName(QStringLiteral("dlgMakeDiscount"));
  setWindowTitle(QStringLiteral("Знижка"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Код картки:"), ClientArea()), 0, 0);
  edtDiscountCode = new QLineEdit(ClientArea());
  edtDiscountCode->setObjectName(QStringLiteral("edtDiscountCode"));
  edtDiscountCode->setReadOnly(true);
  grid->addWidget(edtDiscountCode, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Ручна знижка:"), ClientArea()), 1, 0);
  edtDiscountManual = new QLineEdit(ClientArea());
  edtDiscountManual->setObjectName(QStringLiteral("edtDiscountManual"));
  edtDiscountManual->setReadOnly(true);
  grid->addWidget(edtDiscountManual, 1, 1);
  auto* percents = new QHBoxLayout;
  auto percent = [&](const char* name, const char* caption, const char* factor) {
    auto* b = new QPushButton(QString::fromLatin1(caption), ClientArea());
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(36, 32);
    b->setAutoDefault(false);
    percents->addWidget(b);
    const TDecimal f = TDecimal::Parse(QString::fromLatin1(factor));
    // The factor is captured by value, but FDocSumm is read at the click, so the reused dialog
    // works from the sum set for the current check: with 250.00, the 5% button gives 12.5.
    connect(b, &QPushButton::clicked, this,
            [this, f] { SetDiscountSumm(FDocSumm.Multiply(f, 4)); });
    return b;
  };
  btn5Prc = percent("btn5Prc", "5%", "0.05");
  btn10prc = percent("btn10prc", "10%", "0.1");
  btn20Prc = percent("btn20Prc", "20%", "0.2");
  btn50Prc = percent("btn50Prc", "50%", "0.5");
  percents->addStretch(1);
  grid->addLayout(percents, 2, 1);
  // Relies on the base constructor having given ClientArea a box layout; index 0 puts the grid
  // above what the login placed there.
  static_cast<QBoxLayout*>(ClientArea()->layout())->insertLayout(0, grid);
  // Keypad amounts are rounded to 2 decimals, while a percentage may keep 4: 10% of 33.33 stays
  // 3.333.
  AttachKeypad(Context(), edtDiscountManual,
               [this](const TDecimal& value) { SetDiscountSumm(value.Round(2)); });
  resize(340, 260);
}

TDecimal TdlgMakeDiscount::DiscountSumm() {
  TDecimal value;
  FDiscountSumm = TryReadUserNumber(edtDiscountManual->text(), value) ? value.Round(4) : TDecimal();
  return FDiscountSumm;
}

void TdlgMakeDiscount::SetDiscountSumm(const TDecimal& value) {
  FDiscountSumm = value.Round(4);
  edtDiscountManual->setText(PlainAmountText(FDiscountSumm));
}

QString TdlgMakeDiscount::DiscountCode() const { return edtDiscountCode->text(); }
void TdlgMakeDiscount::SetDiscountCode(const QString& code) { edtDiscountCode->setText(code); }

void TdlgMakeDiscount::FormShow() {
  TdlgLogin::FormShow();
  // The dialog is reused, so the previous check's card is cleared at each showing. The manual
  // amount stays, because the caller has already written it.
  SetDiscountCode(QString());
}

void TdlgMakeDiscount::ScanBarcode(const QString& code) {
  TdlgLogin::ScanBarcode(code);
  // Other lengths leave the card field as it was; a second 13-character code replaces the first.
  if (code.length() == 13) SetDiscountCode(code);
}

void TdlgMakeDiscount::btnOKClick() {
  TDecimal value;
  if (!TryReadUserNumber(edtDiscountManual->text(), value)) {
    LogLine(llWarn, QStringLiteral("Discount refused: the manual amount \"%1\" is not a number.")
                        .arg(edtDiscountManual->text()));
    ShowError(QStringLiteral("Сума знижки має бути числом."), this);
    return;
  }
  TdlgLogin::btnOKClick();
}

TdlgMakeDiscount* dlgMakeDiscount(const TWindowContext& context) {
  return SingleDialog<TdlgMakeDiscount>(context);
}
