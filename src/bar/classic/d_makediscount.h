#pragma once
// TdlgMakeDiscount: a discount on a touch-screen check (5, 10, 20 or 50 % of DocSumm, an amount
// typed on the keypad, or a discount card scanned while it is open), authorised by a login.
// Created once; the caller writes DocSumm and DiscountSumm before showing it and reads
// UserRights, DiscountCode and DiscountSumm after OK.
//
// OK is refused while the manual amount is not a number: such a text would read as 0 and
// wipe the check's discount.

#include "dialogs/d_login.h"
#include "u_decimal.h"

class QPushButton;

class TdlgMakeDiscount : public TdlgLogin {
  Q_OBJECT

 public:
  explicit TdlgMakeDiscount(const TWindowContext& context, QWidget* parent = nullptr);

  void SetDocSumm(const TDecimal& value) { FDocSumm = value; }
  // The manual field's amount (4 decimals), 0 when it is not a number.
  TDecimal DiscountSumm();
  void SetDiscountSumm(const TDecimal& value);
  QString DiscountCode() const;
  void SetDiscountCode(const QString& code);
  void ScanBarcode(const QString& code) override;

  QLineEdit* edtDiscountCode = nullptr;
  QLineEdit* edtDiscountManual = nullptr;
  QPushButton* btn5Prc = nullptr;
  QPushButton* btn10prc = nullptr;
  QPushButton* btn20Prc = nullptr;
  QPushButton* btn50Prc = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  TDecimal FDocSumm;
  TDecimal FDiscountSumm;
};

TdlgMakeDiscount* dlgMakeDiscount(const TWindowContext& context);
