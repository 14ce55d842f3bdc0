#pragma once
// TfrmRpRepairs ("Звіт про проведені ремонтні роботи", document type 33): for the repairs
// handed back in the period, the general figures, the repaired products and the parts used,
// three independent lists. A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpRepairs : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpRepairs(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  TFbDataSet* fdsGeneral = nullptr;
  TFbDataSet* fdsProduct = nullptr;
  TFbDataSet* fdsDetails = nullptr;
};
