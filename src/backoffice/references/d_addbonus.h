#pragma once
// TdlgAddBonus: a bonus sum and its reason for one counterparty. Made once and reused. The sum
// is read in the user's number format ("12,50" or "12.50"); text that is no number reads 0.
// StoreBonus books the sum on the counterparty through the dialog's declared statement.

#include "forms/d_rowedit.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"

class QLabel;
class QLineEdit;

class TdlgAddBonus : public TdlgRowEdit {
  Q_OBJECT

 public:
  explicit TdlgAddBonus(const TWindowContext& context, QWidget* parent = nullptr);
  static const TRowEditDecl& Decl();

  void SetCagentAlias(const QString& alias);
  TDecimal BonusSumm() const;
  void SetBonusSumm(const TDecimal& summ);
  QString BonusReason() const;
  // One committed statement; its result tells a refusal.
  TFbExecResult StoreBonus(const QVariant& cagentId) const;

  QLabel* lblCagentAlias = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtReason = nullptr;

 protected:
  void FormShow() override;
};

TdlgAddBonus* dlgAddBonus(const TWindowContext& context);
