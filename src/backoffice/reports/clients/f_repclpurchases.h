#pragma once
// TfrmRpClientsPurchases ("Звіт по покупках контрагентів", document type 36): the goods bought
// in the period by one counterparty or by every counterparty of a type (at first every regular
// buyer, type 9), with the sums of sales and markup below. Choosing a counterparty clears the
// type and choosing a type clears the counterparty. A report declaration (u_reportdecl.h).
// Main thread only.

#include <QVariant>

#include "u_reportdecl.h"

class TfrmRpClientsPurchases : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpClientsPurchases(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void btnSelCagentClick();
  void btnSelGroupClick();
  QVariant CAgent() const { return FCAgent; }
  QVariant CType() const { return FCType; }

  TFbDataSet* fdsReport = nullptr;
  TDBGrid* edbReport = nullptr;
  QLabel* lblGeneral = nullptr;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
  void AfterReread() override;

 private:
  QVariant FCAgent;
  QVariant FCType = 9;
};
