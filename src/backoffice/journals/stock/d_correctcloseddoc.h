#pragma once
// TdlgCorrectClosedDoc: the new amount, purchase and sell prices and the reason of a change
// to a line of a committed document, with the credentials of the worker who makes it (the
// login dialog's user name and password; UserID and UserRights are that worker's after OK).
// The numbers are exact decimals. Created once and reused.

#include "dialogs/d_login.h"
#include "u_decimal.h"

class QLineEdit;
class TDecimalEdit;

class TdlgCorrectClosedDoc : public TdlgLogin {
  Q_OBJECT

 public:
  explicit TdlgCorrectClosedDoc(const TWindowContext& context, QWidget* parent = nullptr);

  TDecimal Amount() const;
  TDecimal IncPrice() const;
  TDecimal OutPrice() const;
  QString Reason() const;
  void SetAmount(const TDecimal& value);
  void SetIncPrice(const TDecimal& value);
  void SetOutPrice(const TDecimal& value);
  void SetReason(const QString& text);

  TDecimalEdit* edtAmount = nullptr;
  TDecimalEdit* edtIncPrice = nullptr;
  TDecimalEdit* edtOutPrice = nullptr;
  QLineEdit* edtReason = nullptr;

 public slots:
  // Refuses numbers that are not numbers before the credentials are checked.
  void btnOKClick() override;

 protected:
  void FormShow() override;
};

TdlgCorrectClosedDoc* dlgCorrectClosedDoc(const TWindowContext& context);
