#pragma once
// TfrmRpReparers ("Звіт про проведені ремонтні роботи", document type 34): the masters of the
// repairs handed back in the period with their sums, and the repairs of the chosen master, each
// of which opens in the repair journal. A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpReparers : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpReparers(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  TFbDataSet* fdsReparers = nullptr;
  TFbDataSet* fdsDetails = nullptr;
};
