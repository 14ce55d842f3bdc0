#pragma once
// TfrmRpRepairsDaily ("Денний звіт про ремонтні роботи", document type 47): the repairs handed
// back day by day over the period (today at first), for all departments, one department or one
// cash desk, with a summary of the same repairs: paid, free, refused, given out and the sum.
// A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpRepairsDaily : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpRepairsDaily(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void cmbStoragesChange();
  void ShowDaySummary();
  int GetStorage() override { return FStorage.toInt(); }
  QVariant Cashdesk() const { return FCashdesk; }

  TFbDataSet* fdsReport = nullptr;
  TDBGrid* edbReport = nullptr;
  QLabel* lblResults = nullptr;
  QComboBox* cmbPlaces = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void AfterReread() override { ShowDaySummary(); }

 private:
  QVariant FStorage = 0;
  QVariant FCashdesk = 0;
};
