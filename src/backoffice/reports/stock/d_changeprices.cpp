/*
 * Collects the input of a mass price change and hands it to the caller through getters; it writes
 * nothing to the database itself. Validators limit what can be typed, the getters turn the text
 * into numbers, and UpdateOK follows both value boxes to switch the OK button.
 */
#include "d_changeprices.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_reportsql.h"

TdlgChangePrices::TdlgChangePrices(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgChangePrices"));
  setWindowTitle(QStringLiteral("Масова переоцінка товарів"));
  auto* layout = new QFormLayout(ClientArea());
  edtPercent = new QLineEdit(ClientArea());
  edtPercent->setObjectName(QStringLiteral("edtPercent"));
  // The pattern also matches an empty text, so the box can be cleared again when a new price is
  // used instead.
  edtPercent->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPercent));
  edtNewPrice = new QLineEdit(ClientArea());
  edtNewPrice->setObjectName(QStringLiteral("edtNewPrice"));
  // The pattern limits the characters, not their order, so several commas can be typed; NewPrice
  // therefore still has to check the text.
  edtNewPrice->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edtNewPrice));
  edtReason = new QLineEdit(ClientArea());
  edtReason->setObjectName(QStringLiteral("edtReason"));
  layout->addRow(QStringLiteral("Вкажіть відсоток націнки"), edtPercent);
  layout->addRow(QStringLiteral("або нову ціну"), edtNewPrice);
  layout->addRow(QStringLiteral("Причина переоцінки товарів"), edtReason);
  auto* box = new QGroupBox(QStringLiteral("Параметри заокруглення"), ClientArea());
  box->setObjectName(QStringLiteral("rgRoundUp"));
  auto* radios = new QVBoxLayout(box);
  rgRoundUp = new QButtonGroup(this);
  const QStringList items{QStringLiteral("Не заокруглювати ціну"),
                          QStringLiteral("Заокруглити до 10 коп вгору"),
                          QStringLiteral("Заокруглити до 1 грн вгору")};
  // The loop index becomes the button's id in the group, so RoundUp returns the position in this
  // list: 0 no rounding, 1 up to 10 kopecks, 2 up to 1 hryvnia. Reordering the items changes what
  // callers receive.
  for (int i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(items[i], box);
    r->setObjectName(QStringLiteral("rbRoundUp%1").arg(i));
    rgRoundUp->addButton(r, i);
    radios->addWidget(r);
  }
  rgRoundUp->button(1)->setChecked(true);
  layout->addRow(box);
  connect(edtPercent, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  connect(edtNewPrice, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  resize(420, 260);
}

// Digits alone can still fail: a number above 2147483647 does not fit an int and gives 0, as an
// empty box does.
int TdlgChangePrices::Percent() const {
  bool ok = false;
  const int v = edtPercent->text().toInt(&ok);
  return ok ? v : 0;
}

TDecimal TdlgChangePrices::NewPrice() const {
  TDecimal d;
  return ReadDecimal(edtNewPrice->text(), &d) ? d.Round(4) : TDecimal();
}

QString TdlgChangePrices::Reason() const { return edtReason->text(); }
int TdlgChangePrices::RoundUp() const { return rgRoundUp->checkedId(); }
// An index without a button is ignored and the present choice stays.
void TdlgChangePrices::SetRoundUp(int index) {
  if (QAbstractButton* b = rgRoundUp->button(index)) b->setChecked(true);
}

void TdlgChangePrices::UpdateOK() {
  btnOK->setEnabled(!edtPercent->text().isEmpty() || !edtNewPrice->text().isEmpty());
}

// textChanged does not fire when the dialog is merely shown, so the button is brought in line with
// the boxes here, after the base class has done its own part.
void TdlgChangePrices::FormShow() {
  TfrmParentDlg::FormShow();
  UpdateOK();
}

TdlgChangePrices* dlgChangePrices(const TWindowContext& context) {
  return SingleDialog<TdlgChangePrices>(context);
}
