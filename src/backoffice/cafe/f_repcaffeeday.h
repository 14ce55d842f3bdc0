#pragma once
// TfrmRpCaffeeDay: the cafe's day report (document type 43) for the period's first day: its
// figures, whether the day's cash was handed over, its alarming orders, and closing the day
// after the handover. The day's sum is fixed-point and read again whenever the report is.
// Main thread only.

#include "forms/f_parentchild.h"
#include "u_decimal.h"

class QLabel;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmRpCaffeeDay : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRpCaffeeDay(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  static const TListWindowDecl& RegistryDecl();
  void InitializeForm() override;
  void PeriodChanged() override;
  void ReloadForm() override;
  QAbstractItemModel* PrintingDS() const override;

  void btnWarnChecksClick();
  void btnCloseClick();

  // The sum offered for handing over: the first figure's money.
  TDecimal DaySumm;
  // The day's cash was handed over.
  bool DayClosed() const { return FDayClosed; }

  TFbDataSet* fdsReport = nullptr;
  TDBGrid* edbReport = nullptr;
  QLabel* lblStatus = nullptr;
  QToolButton* btnWarnChecks = nullptr;
  QToolButton* btnClose = nullptr;

 private:
  int CafeID() const;
  void Reopen();
  void UpdateShiftStatus();
  void UpdateWarnButton();
  bool FDayClosed = false;
};
