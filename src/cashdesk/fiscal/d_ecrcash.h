#pragma once
// TdlgECRCash ("Готівка в касовому реєстраторі"): the amount of a service cash operation
// through the fiscal register, shown beside the register's cash of today's and of the previous
// shift. The amount takes digits and the decimal separator as typed characters; editing keys
// (Backspace, Delete, arrows) work as in any field. The dialog writes nothing itself. Created
// once. Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TdlgECRCash : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgECRCash(const TWindowContext& context, QWidget* parent = nullptr);

  TDecimal CashToday() const { return FCashToday; }
  void SetCashToday(const TDecimal& value);
  TDecimal CashYestday() const { return FCashYestday; }
  void SetCashYestday(const TDecimal& value);
  // The typed amount; 0 when the text is no number.
  TDecimal Summ() const;
  void SetSumm(const TDecimal& value);
  // 0 "Видача готівки з каси", 1 "Внесення готівки в касу".
  int Operation() const;
  void SetOperation(int index);
  QString Note() const;

  QLabel* lblCashToday = nullptr;
  QLabel* lblCashYesterday = nullptr;
  QComboBox* cmbOperation = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtNote = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDecimal FCashToday, FCashYestday;
};

// Whether a typed character may enter the amount field.
bool ECRCashAcceptsChar(QChar c);

TdlgECRCash* dlgECRCash(const TWindowContext& context);
