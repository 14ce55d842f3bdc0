#pragma once
// The report designer: the template's XML with highlighting beside a live preview over the
// report's bound data sources, and a list of sources, fields, system values and functions that
// inserts them at the cursor.
//
// Saving (button or Ctrl+S) checks the template and hands it to the save hook (the program
// stores REPORT_BODY); without a hook it is written to the report's file name. Nothing is
// stored on close: closing after changes asks the close query (when set) and otherwise
// discards them; the report is left with the last saved template.

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TReport;
class TReportPreview;
struct TReportTemplate;

class TReportDesigner : public QDialog {
  Q_OBJECT
 public:
  // Gets the template text; returns false when it could not be stored (the designer stays dirty).
  using TSaveHook = std::function<bool(const QByteArray& xml)>;
  // Asked on close with unsaved changes: 1 save, 0 discard, -1 stay.
  using TCloseQuery = std::function<int()>;

  explicit TReportDesigner(TReport& report, QWidget* parent = nullptr);
  ~TReportDesigner() override;

  void SetSaveHook(TSaveHook hook) { FSaveHook = std::move(hook); }
  void SetCloseQuery(TCloseQuery query) { FCloseQuery = std::move(query); }

  QPlainTextEdit* Editor() const { return FEditor; }
  TReportPreview* Preview() const { return FPreview; }
  QString StatusText() const;
  bool IsModified() const { return FModified; }
  // True once the user saved in this session.
  bool Saved() const { return FSaved; }
  // Checks and stores the text; false (with the reason in the status line) when it is not valid.
  bool Save();
  // Re-reads the text and prepares the preview at once (normally after a short pause in typing).
  void UpdatePreview();
  // Puts the cursor on a line of the template text (1-based) and marks it.
  void GoToLine(int line);
  int CurrentLine() const;

 protected:
  void done(int r) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FillFieldList();
  void FillOutline(const TReportTemplate& t);
  void InsertFromList(QTreeWidgetItem* item);
  void SetStatus(const QString& text, bool error);

  TReport& FReport;
  std::shared_ptr<const TReportTemplate> FSavedTemplate;
  TSaveHook FSaveHook;
  TCloseQuery FCloseQuery;
  QPlainTextEdit* FEditor;
  TReportPreview* FPreview;
  QTreeWidget* FFields;
  QTreeWidget* FOutline;
  QLabel* FStatus;
  QTimer* FTimer;
  bool FModified = false;
  bool FSaved = false;
  bool FLoading = false;
};
