#pragma once
// TfrmWorkTimesReport ("Звіт про робочий час працівників", document type 31): the workers'
// shifts of the period as the grid and printing data, and the same times per worker and day
// arranged for a printed table of workers by days (the filtered data, never shown). A report
// declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TFbDataSetModel;

class TfrmWorkTimesReport : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmWorkTimesReport(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  QAbstractItemModel* FilteredDS() const override;

  TFbDataSet* fdsWorkTimes = nullptr;
  TFbDataSet* fdsCrossTab = nullptr;
  TDBGrid* edbWorkTimes = nullptr;

 private:
  TFbDataSetModel* FCrossTabModel = nullptr;
};
