#pragma once
// TfrmRpNetMarketing ("Звіт про мережевий маркетинг", document type 35): the distributors and
// the documents credited to the chosen one (no date limits until the period is changed), from
// which a document opens and the distributor is paid ("Вирівняти до нуля"). The payment is
// stored and booked at the main window's storage and cash desk in the payment dialog's one
// transaction, so no half-stored payment is left; the button is off while the report is empty.
// A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpNetMarketing : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpNetMarketing(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void PeriodChanged() override;
  void btnAddZeroDebetClick();

  TFbDataSet* fdsMarketers = nullptr;
  TFbDataSet* fdsReport = nullptr;
  TDBGrid* edbMarketers = nullptr;
  TDBGrid* edbReport = nullptr;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;

 private:
  void RereadReport();
  bool FPeriodSet = false;
};
