#pragma once
// The discount rules' two small dialogs: TdlgNewDiscount ("Додати знижку": the least sum and
// the whole percent of a new accumulative rule) and TdlgSelCAgentType ("Виберіть тип": a
// counterparty type and, with UseSubtype, one of its groups). Created once; callers set the
// properties before use and read them after OK. Main thread only.

#include "forms/f_parentdlg.h"

class QLineEdit;
class QListWidget;

class TdlgNewDiscount : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgNewDiscount(const TWindowContext& context, QWidget* parent = nullptr);
  QString DiscountSumm() const;
  void SetDiscountSumm(const QString& summ);
  int DiscountPercent() const;
  void SetDiscountPercent(int percent);

  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtPercent = nullptr;

 public slots:
  // A sum that is not a number or a percent outside 0..100 is refused; the dialog stays open.
  void btnOKClick() override;
};

class TdlgSelCAgentType : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelCAgentType(const TWindowContext& context, QWidget* parent = nullptr);
  int CTypeID() const;
  void SetCTypeID(int type);
  QString CTypeName() const;
  void SetCTypeName(const QString& name);
  bool UseSubtype() const { return FUseSubtype; }
  void SetUseSubtype(bool use);
  int SubTypeID() const;
  QString SubTypeName() const;

  QListWidget* lstTypes = nullptr;
  QListWidget* lstSubtypes = nullptr;

 public slots:
  // Nothing selected (a type, or a group when the type has groups) keeps the dialog open.
  void btnOKClick() override;

 private:
  void FillSubtypes();
  bool FUseSubtype = false;
};
