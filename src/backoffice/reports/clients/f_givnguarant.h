#pragma once
// TfrmGivenGuaranties ("Видані гарантійні талони", document type 55): the warranty cards issued
// with the receipts of the period (whatever their end date), each posted at once; a card is
// added or edited in the warranty card dialog. "New" always starts an empty card for the
// current row's goods and receipt, so it never writes over a card whose edit was cancelled.
// A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmGivenGuaranties : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmGivenGuaranties(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void btnNewGuarantyClick();
  void btnEditGuarantyClick();

  TFbDataSet* fdsGivenGuaranties = nullptr;
  TDBGrid* edbGivenGuaranties = nullptr;

 protected:
  void ButtonClick(const QString& name) override;
};
