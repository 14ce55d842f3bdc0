#pragma once
// TfrmRepECR ("Звіт по фіскальному реєстратору", document type 68): the register's reports of
// the work period (a report whose total differs from its group sums by more than 0.01 in red)
// and the sale lines booked under the chosen one. Deleting a line (Ctrl+Del) takes that sale
// out of the report: only administrators and developers may, the window refuses others before
// asking and ECR_REMOVE_SALE refuses them again and logs every removal with the worker. A report
// declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRepECR : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRepECR(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();
  void InitializeForm() override;

  // The grid's delete confirmation: the rights check, then the question.
  bool ConfirmRemoveSale();
  // Takes the current sale line out of its report (ECR_REMOVE_SALE); errors are told.
  bool RemoveSale();

  TFbDataSet* fdsEcrReports = nullptr;
  TFbDataSet* fdsEcrSales = nullptr;
  TDBGrid* edbEcrSales = nullptr;

 protected:
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;
};
