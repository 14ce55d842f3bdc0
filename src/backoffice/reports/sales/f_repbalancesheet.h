#pragma once
// TfrmRepBalanceSheet ("Оборотно-сальдова відомість", document type 69): every account's
// opening balance, turnover and closing balance in the work period (synthetic accounts in
// bold), the regeneration of the period's accounting entries and the entries of one account.
// A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRepBalanceSheet : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRepBalanceSheet(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  // Asks, then rebuilds the period's entries and re-reads the sheet; false when declined or failed.
  bool RegenerateEntries();
  void DetailedAccInfo();

  TFbDataSet* fdsBalanceSheet = nullptr;
  TDBGrid* edbBalanceSheet = nullptr;

 protected:
  void ButtonClick(const QString& name) override;
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;
};
