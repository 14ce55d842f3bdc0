#pragma once
// TdlgCloseOrder: closing an order on the touch screen, authorised by a login (a user's name
// and password or a worker card); it shows the sum, the amount the guest pays and the change
// for the waiter's eyes only. Created once.
//
// The paid amount keeps the text as typed (a trailing separator included) and is read in the
// user's format with "." accepted too; the change follows every edit.

#include "dialogs/d_login.h"
#include "u_decimal.h"

class TdlgCloseOrder : public TdlgLogin {
  Q_OBJECT

 public:
  explicit TdlgCloseOrder(const TWindowContext& context, QWidget* parent = nullptr);

  void SetOrderSumm(const TDecimal& value);
  TDecimal OrderSumm() const { return FOrderSumm; }
  TDecimal PayedSumm() const { return FPayedSumm; }
  void SetPayedSumm(const TDecimal& value);
  TDecimal RestSumm() const { return FRestSumm; }
  void SetRestSumm(const TDecimal& value);

  QLineEdit* edtOrderSumm = nullptr;
  QLineEdit* edtPayedSumm = nullptr;
  QLineEdit* edtRestSumm = nullptr;

 protected:
  void FormShow() override;

 private:
  void PayedEdited(const QString& text);
  TDecimal FOrderSumm;
  TDecimal FPayedSumm;
  TDecimal FRestSumm;
};

TdlgCloseOrder* dlgCloseOrder(const TWindowContext& context);
