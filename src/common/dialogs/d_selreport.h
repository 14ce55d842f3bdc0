#pragma once
// TdlgSelReport: the report template picker. Lists the live templates of one document type,
// and starts a new one (for design), renames or deletes (marks) one. Created once by the main
// window and reused: set ReportType, ShowModal, then read ReportID, or IsNew and ReportName.

#include "forms/f_parentdlg.h"

class QPushButton;
class TDBGrid;
class TFbDataSet;
class TFbQuery;

class TdlgSelReport : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelReport(const TWindowContext& context, QWidget* parent = nullptr);
  ~TdlgSelReport() override;

  void FormCreate() override;

  int ReportType() const { return fReportType; }
  // Stores the type and re-opens the list for it (the layout saved and loaded around).
  void SetReportType(int type);
  // R_ID of the current row; 0 for an empty list, -1 when the list is not open.
  int ReportID() const;
  // The name entered for a new template, else R_NAME of the current row, else empty.
  QString ReportName() const;
  bool IsNew() const { return fIsNew; }
  // Closes the list (the main window does it after each use).
  void CloseList();

  void btnNewReportClick();
  void btnDelReportClick();
  void btnRenReportClick();

  TDBGrid* edbReportList = nullptr;
  TFbDataSet* fdsReportList = nullptr;
  TFbQuery* FIBQuery = nullptr;
  QPushButton* btnNewReport = nullptr;
  QPushButton* btnDelReport = nullptr;
  QPushButton* btnRenReport = nullptr;

 protected:
  void FormShow() override;

 private:
  int CurrentRow() const;
  void ReloadList();
  QString fReportName;
  int fReportType = 0;
  bool fIsNew = false;
};
