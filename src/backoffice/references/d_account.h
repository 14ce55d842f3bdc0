#pragma once
// TdlgEditAccount: a new account's code, name and note, and whether to make one sub-account
// per active storage under it. Shown by the chart of accounts; the code is required.

#include "forms/d_rowedit.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TdlgEditAccount : public TdlgRowEdit {
  Q_OBJECT

 public:
  explicit TdlgEditAccount(const TWindowContext& context, QWidget* parent = nullptr);
  static const TRowEditDecl& Decl();

  void SetAccParent(const QString& text);
  QString AccCode() const;
  QString AccName() const;
  QString AccNote() const;
  void SetAccCode(const QString& text);
  void SetAccName(const QString& text);
  void SetAccNote(const QString& text);
  bool MakeSubAccounts() const;

  void btnOKClick() override;

  QLabel* lblParentAcc = nullptr;
  QLineEdit* edtCode = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtNote = nullptr;
  QCheckBox* chbSubAccounts = nullptr;

 protected:
  void FormShow() override;
};
