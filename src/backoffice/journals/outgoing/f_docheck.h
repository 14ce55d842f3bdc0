#pragma once
// TfrmDOCheck: the sales receipts of the cash desks ("Товарні чеки", document type 3), shown
// and corrected in the back office. The selected receipt's fiscal data (fiscal number, shift,
// register, the tax service's check address) go to the main window's fiscal records, where
// report templates print them; the cash report of the day is offered to templates as the
// filtered data source. Converts into outgoing deliveries (2) and goods credits (19). Main
// thread only.

#include "u_journaldecl.h"

class TFbDataSetModel;

class TfrmDOCheck : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDOCheck(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  void FillHeaderPickLists() override;
  QAbstractItemModel* FilteredDS() const override;

  // The fiscal records from the current receipt: its fiscal document, the register and the
  // shift, or cleared when the receipt has no fiscal number or no fiscal document.
  void UpdateFiscalData();

  TFbDataSet* fdsCashReport = nullptr;

 private:
  void ClearFiscalData();
  TFbDataSetModel* FCashReportModel = nullptr;
};
