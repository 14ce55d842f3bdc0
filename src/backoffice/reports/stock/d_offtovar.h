#pragma once
// TdlgOffTovar ("Списання товару"): writes off a quantity of one goods item from a storage with
// a manager's name and password. Made once and reused; callers set TovarID, Amount, Storage and
// IntCagent before showing it. OK books the write-off through ADDITEM_TO_OUT; refused
// credentials and a failed write-off are told and keep the dialog open, so a closed dialog
// always means the stock was written off. Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QComboBox;
class QLineEdit;

class TdlgOffTovar : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgOffTovar(const TWindowContext& context, QWidget* parent = nullptr);

  int TovarID() const { return FTovarID; }
  // Refills the code list with the goods' distinct delivery codes (disabled when none).
  void SetTovarID(int id);
  TDecimal Amount() const;  // 0 for a text that is not a number
  void SetAmount(const TDecimal& amount);
  // The storage written off from and the internal counterparty of the act.
  int Storage = -1;
  int IntCagent = 0;

  QComboBox* cmbCode = nullptr;
  QLineEdit* edtAmount = nullptr;
  QLineEdit* edtReason = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  int FTovarID = 0;
};

TdlgOffTovar* dlgOffTovar(const TWindowContext& context);
