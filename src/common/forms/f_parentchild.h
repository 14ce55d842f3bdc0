#pragma once
// TfrmParentChild: the base of every window that opens inside a main window (reference books,
// reports, journals, the sale, bar and repair windows): document type, options panel with the
// internal counterparty, the work period and the goods-groups tree, the guarded opening step
// and the message panel. Main thread only.
//
// A window is mostly its declaration (u_formdecl.h): Declare() in the constructor makes the
// named datasets and grids; the base then takes the document type from it, opens the
// datasets after its opening step, binds START_DATE, STOP_DATE and INT_CA where a select has
// them, reopens on a new period or internal counterparty and refreshes on F5. A descendant
// overrides only its own behaviour. Windows without a declaration put their controls
// into ContentArea(), set FDocumentType in their InitializeForm override and then call the
// base InitializeForm.

#include <QDate>
#include <QList>

#include <utility>

#include "forms/f_parentbase.h"
#include "registry/u_formdecl.h"

class QAbstractItemModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QCheckBox;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDBGrid;
class TFbDataSet;
class TFbDataSetModel;
class TProgressPanel;

// A database message over the window; its OK button becomes active after a 5 s countdown
// on the clock (the main thread stays free).
class TMessagePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TMessagePanel(QWidget* parent);
  void SetTextMessage(const QString& text);
  QString TextMessage() const;
  QLabel* TextHolder = nullptr;
  QPushButton* OKButton = nullptr;

 private:
  void Tick();
  // Owns the running countdown's waits: replaced (and so cancelled) by the next message.
  QObject* FCountdown = nullptr;
  int FLeft = 0;
};

class TfrmParentChild : public TfrmParentBase {
  Q_OBJECT

 public:
  explicit TfrmParentChild(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmParentChild() override;

  // Creation: the base step, then the guarded InitializeForm, then the window button.
  void FormCreate() override;
  void LoadFormSettings() override;
  void SaveFormSettings() override;
  void ProcessEvent(const QString& eventName, int eventCount) override;
  // The declared datasets refreshed (F5).
  void ReloadForm() override;
  // The window became the active one: its conversion list and window button.
  virtual void FormActivate();

  virtual int GetStorage() { return -1; }
  virtual int GetExtCagent() { return -1; }
  virtual void SetStorage(int) {}
  virtual void InitializeForm();
  virtual void RefreshFormData() {}
  // Both rebind the declared datasets' parameters and reopen the open ones.
  virtual void PeriodChanged();
  virtual void IntCagentChanged();
  virtual QString GetPeriodStr();
  virtual void DocSavePos() {}
  virtual void DocLoadPos() {}
  virtual void SaveDocument(const QString&) {}
  virtual void LoadDocument(const QString&) {}
  virtual void ImportDocument() {}

  // ---- What the window offers to reports (null: the role is not bound) ----
  virtual QAbstractItemModel* HeadersDS() const { return nullptr; }    // frdAllHeaders, "Звіт"
  virtual QAbstractItemModel* HeaderDS() const { return nullptr; }     // frdMaster
  virtual QAbstractItemModel* PrintingDS() const { return nullptr; }   // frdDetail
  virtual QAbstractItemModel* IntCAgentDS() const { return nullptr; }  // frdIntCAgent
  virtual QAbstractItemModel* ExtCAgentDS() const { return nullptr; }  // frdExtCAgent
  virtual QAbstractItemModel* FilteredDS() const { return nullptr; }   // frdFiltered
  // The current document's id in a document window (-1 elsewhere).
  virtual qint64 DocumentID() const { return -1; }
  // ---- end of report sources ----

  // The declaration's components by name (null when not declared).
  TFbDataSet* DeclaredDataSet(const QString& name) const;
  TDBGrid* DeclaredGrid(const QString& name) const;
  const TListWindowDecl& Declaration() const { return FDecl; }

  int DocumentType() const { return FDocumentType; }
  QString DocumentName() const { return FDocumentName; }
  bool InitFailed() const { return FInitFailed; }
  QDate StartDate() const;
  QDate StopDate() const;
  void SetStartDate(const QDate& date);
  void SetStopDate(const QDate& date);
  int IntCagent() const;
  void SetIntCagent(int id);
  const QList<int>& ConvertDocs() const { return fConvertDocs; }

  // The options panel: 172 px open, 1 px collapsed.
  void ShowOptions();
  void BuildGroupsTree();
  int SelectedGroupID() const;
  int SelectedGroupParentID() const;
  QString SelectedGroupName() const;
  // Marks the current group deleted after the user confirms (the database refuses while
  // live subgroups or goods remain).
  void btnDelNodeClick();
  void btnCollapseClick();
  // Stores an edited group; the database refuses a parent inside the group's own branch.
  void UpdateGroup(int groupId, const QString& name, int parentId, const QString& note);
  // Moves a group under newParent through MOVE_GROUP.
  void MoveGroup(int groupId, int newParent);
  // The group commands of the options panel, on the current tree row: a new subgroup, the
  // group editor, a move through the one-group picker (a target in the group's own branch is
  // refused before the database is asked).
  void btnAddNodeClick();
  void btnEditNodeClick();
  void btnRefreshNodeClick();
  // The period dialog; on OK the new period (one PeriodChanged).
  void btnCorrectPeriodClick();
  // A click on the options panel at x: a collapsed panel opens, a click at its left edge
  // (x 0 or 1) collapses an open one.
  void pnlOptionsMouseUp(int x);

  // A job's progress over the window, made on first use.
  void ShowProgressPanel(const QString& ATitle, bool AShowCancel, bool AShowList);
  TProgressPanel* ProgressPanel() const { return FProgressPanel; }

  // A database message shown over the window.
  virtual void ShowDBMessage(const QString& messageText);
  TMessagePanel* MessagePanel() const { return FMessagePanel; }

  QWidget* pnlOptions = nullptr;
  QComboBox* elcIntCagent = nullptr;
  QDateEdit* edtStart = nullptr;
  QDateEdit* edtStop = nullptr;
  QToolButton* btnCorrectPeriod = nullptr;
  QTreeWidget* edbGroupTree = nullptr;
  QToolButton* btnAddNode = nullptr;
  QToolButton* btnDelNode = nullptr;
  QToolButton* btnEditNode = nullptr;
  QToolButton* btnRefreshNode = nullptr;
  QToolButton* btnCollapse = nullptr;
  QCheckBox* chbFilterTags = nullptr;
  QCheckBox* chbInvertFilter = nullptr;
  TFbDataSet* fdsIntCagent = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  QWidget* ContentArea() const { return FContent; }
  // Makes the declared datasets and grids (in ContentArea, one above the other, or in the
  // declared panes) and takes the window's name and title. Called once, from the descendant's
  // constructor; a declaration that misnames or leaves out a grid throws invalid_argument.
  void Declare(const TListWindowDecl& decl);
  // Binds START_DATE, STOP_DATE, INT_CA of the declared top-level datasets whose select has
  // them; reopens the open ones when reopen, opens the closed ones when open.
  void BindDeclared(bool reopen, bool open);
  // The last step of the opening: binds and opens the declared datasets. A window that binds
  // inputs of its own (the report windows) opens them itself.
  virtual void OpenDeclared() { BindDeclared(false, true); }

  int FDocumentType = 0;
  QString FDocumentName;
  int fIntCAgent = 0;
  bool ChangeIntCAgent = false;
  bool FirstRun = true;
  bool FHighlightParentGroups = true;
  bool FInitFailed = false;
  QList<int> fConvertDocs;

 private:
  void StoreExpandedGroups();
  void RestoreExpandedGroups();
  QString StoredExpandedIDs() const;
  QTreeWidgetItem* FindGroupItem(int id) const;
  // The stored work period (STARTWORKDATE, STOPWORKDATE); the current year for a key not set.
  std::pair<QDate, QDate> ReadWorkPeriod();
  void PaintGroupsTree();
  void Build();
  TListWindowDecl FDecl;
  QList<TFbDataSet*> FDeclaredSets;
  QList<TDBGrid*> FDeclaredGrids;
  QWidget* FContent = nullptr;
  TMessagePanel* FMessagePanel = nullptr;
  TProgressPanel* FProgressPanel = nullptr;
  bool FBuildingTree = false;
};
