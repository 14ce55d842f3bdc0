#pragma once
// TfrmRpPriceOffset ("Звіт по дооцінці товару", document type 30): the automatic mark-ups of
// the period at one storage (the storage box has no entry for all), with the goods history
// and the price history of a row. A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpPriceOffset : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpPriceOffset(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  int GetStorage() override;
  void SetStorage(int id) override;
  void MoreInfo();
  void PriceHistory();

  TFbDataSet* fdsPriceOffset = nullptr;
  TDBGrid* edbPriceOffset = nullptr;
  QComboBox* cmbStorage = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
};
