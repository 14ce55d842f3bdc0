#pragma once
// TfrmRpAccountState ("Стан банківських рахунків", document type 48): the payments through one
// bank account of an internal counterparty in the period with the running balance; a payment
// opens in the payments journal. A report declaration (u_reportdecl.h) with its account list.
// Main thread only.

#include "u_reportdecl.h"

class TfrmRpAccountState : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpAccountState(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  TFbDataSet* fdsAccountInfo = nullptr;
  QComboBox* cmbAccount = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
};
