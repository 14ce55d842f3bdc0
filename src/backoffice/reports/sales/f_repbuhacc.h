#pragma once
// TfrmRpBuhAccState ("Проводки по бухгалтерському рахунку", document type 70): the entries of
// one account in the work period with their running total; ShowDocument gives the period
// first and then the account (AccID). Choosing another account in the box shows its entries.
// The entry dialog only shows an entry (entries are rebuilt from their money rows). A report
// declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpBuhAccState : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpBuhAccState(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  int AccID() const { return fAccID; }
  // Selects the account in the box and re-reads its entries for the window's period.
  void SetAccID(int id);
  void EditEntry();

  TFbDataSet* fdsAccEntries = nullptr;
  TDBGrid* edbAccEntries = nullptr;
  QComboBox* cmbAccount = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;

 private:
  int fAccID = 0;
};
