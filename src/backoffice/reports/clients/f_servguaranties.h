#pragma once
// TfrmServGuaranties ("Гарантійні обслуговування", document type 62): the warranty services of
// the period; the chosen one's document opens in its journal and the service history of its
// serial number is shown. Both buttons are off while the list is empty, the history one also
// for a row without a serial. A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmServGuaranties : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmServGuaranties(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void btnDocHistoryClick();

  TFbDataSet* fdsServices = nullptr;
  TDBGrid* edbServices = nullptr;

 protected:
  void ButtonClick(const QString& name) override;

 private:
  void UpdateHistoryButton();
};
