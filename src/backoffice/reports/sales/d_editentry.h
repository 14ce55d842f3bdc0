#pragma once
// TdlgEditEntry ("Редагування проводки"): an accounting entry's debit and credit accounts and
// sum. Entries are rebuilt from their money rows (RESET_ACC_ENTRIES), so an edit here could
// never last: the dialog shows the entry and changes nothing (its only button closes it).
// Made once; callers set DtID, KtID and AccSumm before showing it. Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TdlgEditEntry : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgEditEntry(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;

  int DtID() const;
  void SetDtID(int id);
  int KtID() const;
  void SetKtID(int id);
  TDecimal AccSumm() const { return FAccSumm; }
  void SetAccSumm(const TDecimal& summ);

  QComboBox* cmbDebit = nullptr;
  QComboBox* cmbCredit = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLabel* lblReason = nullptr;

 private:
  TDecimal FAccSumm;
};

// The account boxes' statement ("%-10s %s" of code and name against the id).
QString AccountTreeSQL();
QString AccountText(const QString& code, const QString& name);

TdlgEditEntry* dlgEditEntry(const TWindowContext& context);
