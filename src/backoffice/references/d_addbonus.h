#pragma once
// TdlgAddBonus: a bonus sum and its reason for one counterparty. Made once and reused. The sum
// is read in the user's number format ("12,50" or "12.50"); text that is no number reads 0.

#include "f_parentdlg.h"
#include "u_decimal.h"

class QLabel;
class QLineEdit;

class TdlgAddBonus : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgAddBonus(QWidget* parent = nullptr);

  void SetCagentAlias(const QString& alias);
  TDecimal BonusSumm() const;
  void SetBonusSumm(const TDecimal& summ);
  QString BonusReason() const;

  QLabel* lblCagentAlias = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtReason = nullptr;

 protected:
  void FormShow() override;
};

TdlgAddBonus* dlgAddBonus();
