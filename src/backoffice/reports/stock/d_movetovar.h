#pragma once
// TdlgMoveTovar ("Передача товару"): moves a quantity of one goods item from one storage and
// internal counterparty to another. Made once and reused; the four lists are filled on first
// use and never again. Writing a property selects the entry carrying that id and leaves the
// list as it was when none does; reading gives the selected entry's id (-1 without selection).
// OK books the move through ADDITEM_TO_MOVE with the quantity to three decimals; a failure is
// told and keeps the dialog open. Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QComboBox;
class QLineEdit;

class TdlgMoveTovar : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgMoveTovar(const TWindowContext& context, QWidget* parent = nullptr);

  int SndCAgent() const;
  void SetSndCAgent(int id);
  int SndStorage() const;
  void SetSndStorage(int id);
  int RcvCAgent() const;
  void SetRcvCAgent(int id);
  int RcvStorage() const;
  void SetRcvStorage(int id);
  QString TovarCode;
  TDecimal Amount() const;  // 0 for a text that is not a number
  void SetAmount(const TDecimal& amount);

  QComboBox* cmbSndCAgent = nullptr;
  QComboBox* cmbSndStorage = nullptr;
  QComboBox* cmbRcvCAgent = nullptr;
  QComboBox* cmbRcvStorage = nullptr;
  QLineEdit* edtAmount = nullptr;

 public slots:
  void btnOKClick() override;

 private:
  void FillLists();
  bool FFilled = false;
};

TdlgMoveTovar* dlgMoveTovar(const TWindowContext& context);
