#pragma once
// TfrmRpSaleStat ("Статистика продажів", document type 15): the sales of a period per goods
// item of the group chosen in the groups tree, with their sums and a totals label, and below
// them the sales per goods group, for all points of sale or one. A report declaration
// (u_reportdecl.h); the goods are asked for every internal counterparty (0) until one is
// chosen in the window. Main thread only.

#include "u_reportdecl.h"

class TfrmRpSaleStat : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpSaleStat(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void IntCagentChanged() override;

  TFbDataSet* fdsGroupStat = nullptr;
  TFbDataSet* fdsTotalStat = nullptr;
  TDBGrid* edbGroupStat = nullptr;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void AfterReread() override;

 private:
  bool FCagentChosen = false;
};
