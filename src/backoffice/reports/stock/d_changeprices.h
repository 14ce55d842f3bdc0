#pragma once
// TdlgChangePrices ("Масова переоцінка товарів"): the mark-up percent or the new price, the
// reason and the rounding of a mass price change. Made once and reused. The percent box takes
// digits only, the price box digits and a comma; OK is enabled while either holds text.
// Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

class TdlgChangePrices : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgChangePrices(const TWindowContext& context, QWidget* parent = nullptr);

  int Percent() const;        // 0 when the box holds no whole number
  TDecimal NewPrice() const;  // 0 when the box holds no number; four decimals
  QString Reason() const;
  int RoundUp() const;
  void SetRoundUp(int index);

  QLineEdit* edtPercent = nullptr;
  QLineEdit* edtNewPrice = nullptr;
  QLineEdit* edtReason = nullptr;
  QButtonGroup* rgRoundUp = nullptr;

 protected:
  void FormShow() override;

 private:
  void UpdateOK();
};

TdlgChangePrices* dlgChangePrices(const TWindowContext& context);
