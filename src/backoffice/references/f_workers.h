#pragma once
// TfrmRWorkers: the workers reference (document type 13): the users of the programs with their
// personal data, login, password and rights level, and their access tokens for outside
// services, and the worker's debts (goods taken on credit, advances) with the commands that
// add, pay out and settle them (f_workers_debts.cpp). Main thread only.
//
// Passwords never reach a list: the window selects only whether a worker has one; a password
// typed into the masked editor is stored as the login's salted PBKDF2 digest (a new salt per
// password). Who may add, change and delete workers is WorkerChangeRefusal; the database's
// trigger R_WORKERS_BIUD_RIGHTS enforces the same rules for the logged-in worker.
//
// Debts are booked on the worker's counterparty (WORKER_CAGENT): the one live counterparty
// named exactly after the worker. When there is none or more than one, the debt commands say
// so and book nothing, never on somebody else's record. Each command is one transaction; a
// refusal of the database is shown.

#include "forms/f_parentchild.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;
class TRowEditPanel;

enum class TWorkerAction { Add, Edit, Delete };

// One intended change of a worker row. Rights levels: 1 seller, 2 operator, 3 administrator,
// 4 developer, 5 analyst, 6 manager (-1: nobody logged in).
struct TWorkerChange {
  int ActorRights = -1;
  int ActorID = -1;
  TWorkerAction Action = TWorkerAction::Edit;
  int TargetID = -1;
  int TargetRights = -1;  // the row's stored level (Edit, Delete)
  int NewRights = -1;     // the level the row will have (Add, Edit)
  bool LoginOrPassChanged = false;
};

// The user's refusal text for the change, empty when the actor may make it. Sellers, operators
// and analysts change no worker; a manager adds operators only, sets no rights level, leaves
// administrators' and developers' rows alone and changes no one else's login or password;
// administrators and developers may do everything.
QString WorkerChangeRefusal(const TWorkerChange& change);

class TfrmRWorkers : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRWorkers(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  // The rights levels in the order the selector offers them, with their names.
  static const QList<QPair<int, QString>>& RightsLevels();
  // The editor panel of the current worker.
  static const TRowEditDecl& EditorDecl();

  void InitializeForm() override;
  // The debts re-read for the new period, the current worker kept.
  void PeriodChanged() override;
  QAbstractItemModel* HeaderDS() const override;
  QAbstractItemModel* PrintingDS() const override;

  void btnShowDelClick();
  void btnPostChangesClick();
  void btnCancelChangesClick();
  bool ShowsDismissed() const { return FShowDismissed; }
  // The debt commands on the current worker.
  void btnAvansClick();
  void btnClearAllClick();
  void btnSelectTovarClick();
  void btnGotoCreditsClick();

  TFbDataSet* fdsWorkers = nullptr;
  TFbDataSet* fdsTokens = nullptr;
  TFbDataSet* fdsCredits = nullptr;
  TDBGrid* edbWorkers = nullptr;
  TDBGrid* edbTokens = nullptr;
  TDBGrid* edbCredits = nullptr;
  TDBNavigator* navWorkers = nullptr;
  TDBNavigator* navTokens = nullptr;
  TDBNavigator* navCredits = nullptr;
  QToolButton* btnShowDel = nullptr;
  QToolButton* btnPostChanges = nullptr;
  QToolButton* btnCancelChanges = nullptr;
  QToolButton* btnAvans = nullptr;
  QToolButton* btnClearAll = nullptr;
  QToolButton* btnSelectTovar = nullptr;
  QToolButton* btnGotoCredits = nullptr;
  QTabWidget* pgcDetails = nullptr;
  QLineEdit* edtSurname = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtParent = nullptr;
  QLineEdit* edtPost = nullptr;
  QDateEdit* edtBirthday = nullptr;
  QDateEdit* edtWorkFrom = nullptr;
  QDateEdit* edtWorkTo = nullptr;
  QLineEdit* edtAddress = nullptr;
  QLineEdit* edtPhone = nullptr;
  QComboBox* cmbRights = nullptr;
  QLineEdit* edtLogin = nullptr;
  QLineEdit* edtPass = nullptr;
  QLineEdit* edtOffName = nullptr;

 private:
  void BuildLayout();
  QWidget* BuildDebtsPage(QWidget* parent);
  // The current worker's counterparty (WORKER_CAGENT) or -1; refuse: a missing or ambiguous
  // one is told to the user.
  int WorkerCagent(bool byAlias, bool refuse);
  void BindPeriod();
  void BindEditors();
  // The current row into the editors, and their enabled states for the logged-in user.
  void LoadEditors();
  void UpdateEditorsEnabled();
  TWorkerChange ChangeOf(TWorkerAction action) const;
  void Refuse(const QString& text);
  int UserRights() const;
  int UserID() const;

  bool FShowDismissed = false;
  bool FOpening = false;
  // The row's stored level and login when its edit started.
  int FEditRights = -1;
  QString FEditLogin;
  int FEditHasPass = 0;
  TRowEditPanel* FEditor = nullptr;
};
