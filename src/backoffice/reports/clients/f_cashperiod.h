#pragma once
// TfrmRpCashPeriod ("Касовий звіт за період", document type 29): one row per day and cash desk
// of the period with its receipts, takings, handover and cash movements, for all departments,
// one department or one cash desk chosen in "Відділ"; a row's "Всього" button opens the
// cash-desk day report of that day and storage. A report declaration (u_reportdecl.h).
// Main thread only.

#include "u_reportdecl.h"

class TfrmRpCashPeriod : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpCashPeriod(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  int GetStorage() override { return FStorage; }
  // Selects the department and re-reads the report for it (every cash desk of it).
  void SetStorage(int id) override;
  int Cashdesk() const { return FCashdesk; }
  void cmbPlacesChange();

  TFbDataSet* fdsReport = nullptr;
  TDBGrid* edbReport = nullptr;
  QComboBox* cmbPlaces = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void CellButtonClick(const QString& grid, const QString& field, int row) override;

 private:
  int FStorage = 0;
  int FCashdesk = 0;
};
