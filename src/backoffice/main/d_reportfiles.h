#pragma once
// The two dialogs of the template commands: TdlgExportReports picks the templates to export
// and the folder they go to; TdlgComposite picks the templates of the composite report.

#include <QStringList>

#include "forms/f_parentdlg.h"

class QListWidget;

class TdlgExportReports : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgExportReports(const TWindowContext& context, QWidget* parent = nullptr);
  // The target folder: empty until the user chooses one, kept for the rest of the run.
  QString ExportDir;
  // Replaces the list by the names, all unticked (one entry per template, in its order).
  void SetReportList(const QStringList& names);
  // The ticked entries' positions and names, in list order.
  QList<int> SelectedIndexes() const;
  QStringList SelectedRepList() const;
  // OK needs a folder: a template never goes to a place the user did not choose.
  void btnOKClick() override;
  void btnSelDirClick();
  void btnSelectAllClick();

  QListWidget* clbReportList = nullptr;
  QToolButton* btnSelDir = nullptr;
  QToolButton* btnSelectAll = nullptr;
};

class TdlgComposite : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgComposite(const TWindowContext& context, QWidget* parent = nullptr);
  // Parallel to the list: "D_ID=R_ID" of each entry.
  QStringList IDs;
  // After OK: the IDs texts of the ticked entries, in list order.
  QStringList Composites;
  void btnOKClick() override;

  QListWidget* clbReports = nullptr;

 protected:
  // Every showing lists the live templates afresh, unticked.
  void FormShow() override;
};
