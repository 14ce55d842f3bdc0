/*
 * Builds two dialogs, one for a new currency with its first rate and one for a new rate with
 * options for recalculating prices. Both run the typed rate through ReadRate twice: on OK, where a
 * failure shows an error and keeps the dialog open, and again in the getter that hands the value
 * to the caller. The options of the rate dialog depend on the recalculation box, and their getters
 * report them as off while it is unticked.
 */
#include "d_newcourse.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "u_reportsql.h"
#include "widgets/u_messages.h"

QString NotANumberText(const QString& text) {
  return QStringLiteral("Не вдається перетворити %1 у число").arg(text);
}

// Returns false and leaves value untouched when the text is not a number. Rounding here, not in
// the callers, gives both dialogs the same limit of six decimals.
bool ReadRate(const QString& text, TDecimal* value) {
  TDecimal d;
  if (!ReadDecimal(text.trimmed(), &d)) return false;
  *value = d.Round(6);
  return true;
}

TdlgNewCurrency::TdlgNewCurrency(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgNewCurrency"));
  setWindowTitle(QStringLiteral("Нова валюта"));
  auto* layout = new QFormLayout(ClientArea());
  edtName = new QLineEdit(ClientArea());
  edtName->setObjectName(QStringLiteral("edtName"));
  edtCourse = new QLineEdit(ClientArea());
  edtCourse->setObjectName(QStringLiteral("edtCourse"));
  layout->addRow(QStringLiteral("Назва валюти"), edtName);
  layout->addRow(QStringLiteral("Початковий курс"), edtCourse);
  resize(320, 120);
}

// The dialog object is reused, so the entries of the last use are cleared at each show. Callers
// must read the name and the rate before showing it again.
void TdlgNewCurrency::FormShow() {
  TfrmParentDlg::FormShow();
  edtName->clear();
  edtCourse->clear();
  edtName->setFocus();
}

QString TdlgNewCurrency::CurrencyName() const { return edtName->text().trimmed(); }

// Text that is not a number gives a default TDecimal. After OK this cannot come up, since
// btnOKClick accepts only what ReadRate can read.
TDecimal TdlgNewCurrency::CurrencyCourse() const {
  TDecimal d;
  return ReadRate(edtCourse->text(), &d) ? d : TDecimal();
}

void TdlgNewCurrency::btnOKClick() {
  TDecimal d;
  if (!ReadRate(edtCourse->text(), &d)) {
    ShowError(NotANumberText(edtCourse->text()), this);
    return;
  }
  Accept();
}

TdlgNewCourse::TdlgNewCourse(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgNewCourse"));
  setWindowTitle(QStringLiteral("Нове значення курсу валюти"));
  auto* layout = new QFormLayout(ClientArea());
  lblCurrency = new QLabel(ClientArea());
  lblCurrency->setObjectName(QStringLiteral("lblCurrency"));
  edtValue = new QLineEdit(ClientArea());
  edtValue->setObjectName(QStringLiteral("edtValue"));
  layout->addRow(QStringLiteral("Валюта:"), lblCurrency);
  layout->addRow(QStringLiteral("Нове значення курсу:"), edtValue);
  chbRecalcPrices = new QCheckBox(QStringLiteral("Перерахувати ціну товарів"), ClientArea());
  chbRecalcPrices->setObjectName(QStringLiteral("chbRecalcPrices"));
  layout->addRow(chbRecalcPrices);
  rgRoundUp = new QGroupBox(QStringLiteral("Параметри заокруглення"), ClientArea());
  rgRoundUp->setObjectName(QStringLiteral("rgRoundUp"));
  auto* radios = new QVBoxLayout(rgRoundUp);
  grpRoundUp = new QButtonGroup(this);
  const QStringList items{QStringLiteral("Не заокруглювати ціну"),
                          QStringLiteral("Заокруглити до 10 коп вгору"),
                          QStringLiteral("Заокруглити до 1 грн вгору"),
                          QStringLiteral("Заокруглити до 1 грн (найближчої)")};
  for (int i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(items[i], rgRoundUp);
    r->setObjectName(QStringLiteral("rbRoundUp%1").arg(i));
    // The button id is the index in items, and RoundUpType returns it, so the order of the list is
    // part of the contract with callers: 0 is no rounding and 3 is the nearest hryvnia.
    grpRoundUp->addButton(r, i);
    radios->addWidget(r);
  }
  // With one button of the exclusive group checked from the start, checkedId always gives 0 to 3,
  // which leaves -1 free to mean no recalculation.
  grpRoundUp->button(0)->setChecked(true);
  layout->addRow(rgRoundUp);
  chbAddLabels =
      new QCheckBox(QStringLiteral("Додати етикетки товарів в чергу друку"), ClientArea());
  chbAddLabels->setObjectName(QStringLiteral("chbAddLabels"));
  chbAddPricetags =
      new QCheckBox(QStringLiteral("Додати цінники товарів в чергу друку"), ClientArea());
  chbAddPricetags->setObjectName(QStringLiteral("chbAddPricetags"));
  layout->addRow(chbAddLabels);
  layout->addRow(chbAddPricetags);
  connect(chbRecalcPrices, &QCheckBox::toggled, rgRoundUp, &QWidget::setEnabled);
  resize(380, 300);
}

QString TdlgNewCourse::CurrencyName() const { return lblCurrency->text(); }
void TdlgNewCourse::SetCurrencyName(const QString& name) { lblCurrency->setText(name); }

TDecimal TdlgNewCourse::CurrencyValue() const {
  TDecimal d;
  return ReadRate(edtValue->text(), &d) ? d : TDecimal();
}

void TdlgNewCourse::SetCurrencyValue(const TDecimal& value) {
  // The number's own text: no trailing zeros.
  QString text = value.Round(6).ToString(QLatin1Char(','));
  // Zeros are cut only behind a comma; without this test "40" would shrink to "4". "41,500000"
  // becomes "41,5".
  if (text.contains(QLatin1Char(','))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // A whole number loses all its decimals and would keep a bare comma: "40,000000" is cut to
    // "40," and then to "40".
    if (text.endsWith(QLatin1Char(','))) text.chop(1);
  }
  edtValue->setText(text);
}

bool TdlgNewCourse::RecalcPrices() const { return chbRecalcPrices->isChecked(); }
// The group is set directly as well, because toggled fires only on a change: on a fresh dialog the
// box is already unticked, and passing false would leave the group enabled.
void TdlgNewCourse::SetRecalcPrices(bool on) {
  chbRecalcPrices->setChecked(on);
  rgRoundUp->setEnabled(on);
}

int TdlgNewCourse::RoundUpType() const { return RecalcPrices() ? grpRoundUp->checkedId() : -1; }
// -1 turns recalculation off and, as no button has that id, leaves the radio choice alone. 2 ticks
// the box, enables the group and selects rounding up to 1 hryvnia.
void TdlgNewCourse::SetRoundUpType(int type) {
  SetRecalcPrices(type != -1);
  if (QAbstractButton* b = grpRoundUp->button(type)) b->setChecked(true);
}

// The tick counts only together with recalculation: the two print boxes are not disabled with the
// rounding group, so a tick left in one of them has to be masked here.
bool TdlgNewCourse::AddPricetags() const { return RecalcPrices() && chbAddPricetags->isChecked(); }
bool TdlgNewCourse::AddLables() const { return RecalcPrices() && chbAddLabels->isChecked(); }

void TdlgNewCourse::btnOKClick() {
  TDecimal d;
  if (!ReadRate(edtValue->text(), &d)) {
    ShowError(NotANumberText(edtValue->text()), this);
    return;
  }
  Accept();
}

TdlgNewCurrency* dlgNewCurrency(const TWindowContext& context) {
  return SingleDialog<TdlgNewCurrency>(context);
}
// The same dialog object comes back on later calls, so the currency name, rate and rounding type
// should be set anew before each show.
TdlgNewCourse* dlgNewCourse(const TWindowContext& context) {
  return SingleDialog<TdlgNewCourse>(context);
}
