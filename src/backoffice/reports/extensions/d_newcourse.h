#pragma once
// The two dialogs of the currencies window, each made once and reused. Main thread only.
//
// TdlgNewCurrency ("Нова валюта"): the name and the starting rate of a new currency.
// TdlgNewCourse ("Нове значення курсу валюти"): a currency's new rate (six decimals) and whether
// the goods prices are recalculated for it, with which rounding, and whether their labels and
// price tags are queued for printing. The price options count only while recalculation is on.
//
// Both refuse OK while the rate is not a number ("Не вдається перетворити %s у число"), so that
// nothing is stored for a bad rate; the dialog stays open.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The message for a rate text that is not a number.
QString NotANumberText(const QString& text);
// The rate of a box to six decimals; false when the text is not a number.
bool ReadRate(const QString& text, TDecimal* value);

class TdlgNewCurrency : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgNewCurrency(const TWindowContext& context, QWidget* parent = nullptr);
  QString CurrencyName() const;
  // The starting rate; valid after OK.
  TDecimal CurrencyCourse() const;
  void btnOKClick() override;

  QLineEdit* edtName = nullptr;
  QLineEdit* edtCourse = nullptr;

 protected:
  void FormShow() override;
};

class TdlgNewCourse : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgNewCourse(const TWindowContext& context, QWidget* parent = nullptr);
  QString CurrencyName() const;
  void SetCurrencyName(const QString& name);
  // The new rate; valid after OK.
  TDecimal CurrencyValue() const;
  void SetCurrencyValue(const TDecimal& value);
  bool RecalcPrices() const;
  void SetRecalcPrices(bool on);
  // -1 while recalculation is off, else the chosen rounding 0..3; -1 switches it off.
  int RoundUpType() const;
  void SetRoundUpType(int type);
  bool AddPricetags() const;
  bool AddLables() const;
  void btnOKClick() override;

  QLabel* lblCurrency = nullptr;
  QLineEdit* edtValue = nullptr;
  QCheckBox* chbRecalcPrices = nullptr;
  QGroupBox* rgRoundUp = nullptr;
  QButtonGroup* grpRoundUp = nullptr;
  QCheckBox* chbAddLabels = nullptr;
  QCheckBox* chbAddPricetags = nullptr;
};

TdlgNewCurrency* dlgNewCurrency(const TWindowContext& context);
TdlgNewCourse* dlgNewCourse(const TWindowContext& context);
