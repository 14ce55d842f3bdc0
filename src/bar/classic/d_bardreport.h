#pragma once
// TdlgBarDailyReport ("Звіт по барі за зміну"): the figures of the cafe's day as the database
// computes them, one row per figure with an amount and a sum. Created once after the host
// settings are read: the date is the computer's at that moment and the cafe the main window's
// storage; every showing reads the figures again.

#include <QDate>

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"

class TDBGrid;
class TFbDataSet;

class TdlgBarDailyReport : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgBarDailyReport(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  void FormCreate() override;
  QDate ReportDate() const { return FReportDate; }

  TFbDataSet* fdsDailyReport = nullptr;
  TDBGrid* edbDailyReport = nullptr;

 protected:
  void FormShow() override;

 private:
  QDate FReportDate;
};

TdlgBarDailyReport* dlgBarDailyReport(const TWindowContext& context);
