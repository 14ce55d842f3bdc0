#pragma once
// TfrmRpSaleReport ("Звіт по фінансових результатах", document type 27): the figures of the
// work period, each with a button that opens the report of its own document type for the
// same period and storage. Built only by its button (a period above 100 days is asked
// first), never on opening or on a new period. A report declaration (u_reportdecl.h). Main
// thread only.

#include "u_reportdecl.h"

class TfrmRpSaleReport : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpSaleReport(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  // Builds the report for the window's period; false when the user declined a long period.
  bool MakeReport();
  void PeriodChanged() override {}

  TFbDataSet* fdsSaleReport = nullptr;
  QLabel* lblInfo = nullptr;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
  void CellButtonClick(const QString& grid, const QString& field, int row) override;
};
