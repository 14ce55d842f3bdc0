#pragma once
// TfrmParentMain: the base of the four programs' main windows and the spine of every program.
// Its creation (FormCreate) runs the shared start-up: log, connection settings, database,
// self-update, settings layers, reference cache, hardware-service socket, database events.
// It owns the connection (its two transactions and database events, TMainConnection), the
// session, the settings, the reference cache, the dialog stack and the child-window area;
// windows reach them through the window context they are given. Main thread only.
//
// Windows are made by CreateMainForm<T>(): the constructor builds the components, then
// FormCreate runs with virtual dispatch on the start-up inputs (the process's command line and
// environment in a program, inputs handed over in a test). A start-up step that must end the
// program throws EStartupAbort with the exit code (its message was already shown).

#include <QDate>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "main/u_reportfunctions.h"
#include "main/u_settingslayers.h"
#include "registry/u_windowhost.h"
#include "session/u_connectsettings.h"
#include "session/u_mainconnection.h"
#include "session/u_session.h"

class QAction;
class QLabel;
class QMdiArea;
class QTimer;
class TAppSettings;
class TEventSocketHub;
class TPellixSettings;
class TPellixStatus;
class TFbDataSet;
class TFbDatabase;
class TFbQuery;
class TFbTransaction;
class TIconThemeManager;
class TRefCache;
class TfrmParentBase;
class TfrmParentChild;
// Reports, mail and window openers.
struct TFiscalFields;
class TReport;
class TdlgSelReport;
class TWindowRegistry;
struct TWindowEntry;

// Ends the start-up: the program exits with ExitCode once the stack has unwound.
class EStartupAbort : public std::exception {
 public:
  explicit EStartupAbort(int exitCode) : FExitCode(exitCode) {}
  const char* what() const noexcept override { return "start-up ended"; }
  int ExitCode() const { return FExitCode; }

 private:
  int FExitCode;
};

class TfrmParentMain : public QMainWindow,
                       public TWindowHost,
                       private TConnectionOwner,
                       private TSettingsProgram {
  Q_OBJECT

 public:
  TfrmParentMain(const QString& appCodeName, const QString& appHumanName,
                 QWidget* parent = nullptr);
  ~TfrmParentMain() override;
  // Deletes the child windows and the program's single dialogs. The program's end calls it
  // while the whole main window still exists: a window that goes reaches its program's part
  // (the task buttons of the back office, say), which a base destructor would find gone.
  void ReleaseWindows();

  // --- start-up and lifecycle -------------------------------------------------------------
  // The shared start-up on the given command line and environment; called once by
  // CreateMainForm or RunProgram. Throws EStartupAbort.
  void FormCreate(const TStartupInputs& inputs);
  // The same on this process's own inputs.
  void FormCreate() { FormCreate(TStartupInputs::FromProcess()); }
  // RunProgram, before it makes its main window: that window's constructor starts the log,
  // reads the connection settings of these inputs and opens the connection on a thread while
  // the program's constructor builds the window; FormCreate (on the same inputs) takes it over.
  static void StartConnectingEarly(const TStartupInputs& inputs);
  // Called by the program's main block after its dialogs exist.
  virtual void DoStuffAfterLoad();
  // Restart with the original arguments without saving; ends the process.
  void SelfReload() override;
  // Close dialogs, save the user's settings and end within 3 seconds.
  void SelfShutdown() override;
  // Every dialog on the stack, from the top down, gets the modal result Cancel.
  void CancelDialogs();

  QWidget* HostWidget() override { return this; }
  TfrmParentMain* MainForm() override { return this; }

  // --- virtual operations ---------------------------------------------------------------
  // The content of this program's block (SettingsLayers().ReadBlock by default).
  virtual QString ReadSettingsBlock(const QString& blockName, const QString& blockParam);
  virtual std::unique_ptr<TAppSettings> MakeUnregisteredSettings();
  virtual void AddProgramDefaults(TAppSettings& settings);
  void AddDialog(TfrmParentBase* dlg) override;
  void DelDialog(TfrmParentBase* dlg) override;
  void ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate,
                    int storageId) override;
  // Any child window of the main window: the list windows and the other forms (the
  // configuration editor) alike.
  void AddFormButton(TfrmParentBase* form) override;
  void DelFormButton(TfrmParentBase* form) override;
  void ActFormButton(TfrmParentBase* form) override;
  void MakeDefaultConfig() override;
  // "tt" + "iiiii": document type and record id of a seven-character code.
  void ShowDocument(const QString& ean8);

  // --- settings ---------------------------------------------------------------------------
  // The settings layers, the computer's block and the blocks' reads and writes.
  TSettingsLayers& SettingsLayers() const override { return *FSettings; }
  // Start-up steps 11 and 12: the computer's block and the layers. Throws EStartupAbort when
  // the computer has no block.
  void LoadHostAndLayers();
  void ReloadSettings();
  // After a login: the logged-in user's layer (or the user block of blockParam) replaces the
  // current one and is applied.
  void ReloadUserLayer(const QString& blockParam = {});
  void ApplyUISettings();
  void ApplyTheme();
  TAppSettings* CurrentSettings() const override;
  TAppSettings* HostSettings() const override;
  // The default layer built from the program's windows, tool bars and menus.
  std::unique_ptr<TAppSettings> CollectFormDefaults();

  // --- database ---------------------------------------------------------------------------
  // The connection, its transactions and database events (session/u_mainconnection.h).
  TMainConnection& Connection() const override { return *FMainConnection; }
  TFbDatabase* fdbMain() const override { return FMainConnection->Database(); }
  TFbTransaction* ftrRead() const override { return FMainConnection->Read(); }
  TFbTransaction* ftrWrite() const override { return FMainConnection->Write(); }
  using TThreadConnection = TMainConnection::TThreadConnection;
  TThreadConnection ThreadConnection() const { return FMainConnection->ThreadConnection(); }
  void ReadDatabaseInfo();
  // The exception handler of every event (application-level).
  void ApplicationEventsException(QObject* sender, std::exception_ptr error);
  void CheckDBMessages() { FMainConnection->CheckDBMessages(); }
  int PrevMessageID() const { return FMainConnection->PrevMessageID(); }

  // --- child windows, dialogs, status bar -----------------------------------------------
  QMdiArea* MdiArea() const { return FMdiArea; }
  // Before a new user's login takes effect: every window of the previous one closes, last to
  // first, and saves its layout into the layer it was opened under.
  void CloseWindowsForNewUser();
  QList<TfrmParentChild*> MDIChildren() const;
  // The active child window when it is a list window, else null.
  TfrmParentChild* ActiveListWindow() const;
  QWidget* ActiveMDIChild() const override;
  // Adds a child window to the area (maximised) and shows it.
  void AddChildWindow(QWidget* window);
  const QList<TfrmParentBase*>& DialogList() const { return FDialogList; }
  TfrmParentBase* TopDialog() const { return FDialogList.isEmpty() ? nullptr : FDialogList.last(); }
  // A scanned code: the top dialog, else the active list window.
  void RouteScan(const QString& code);
  void DrawStatusMessage(const QString& message) override;
  void DrawStatusScaner(const QString& status) override;
  void DrawStatusUser(const QString& userName);
  // The text of a status-bar panel (0 messages, 1 scanner, 2 user).
  QString StatusText(int panel) const;
  void ShowCurrentUser();
  TPellixStatus* PellixStatus() const { return FPellixStatus.get(); }
  TPellixSettings* Pellix() const { return FPellix.get(); }
  TEventSocketHub* EventSocketHub() const { return FEventSocketHub.get(); }
  void imgPellixStatusClick();
  // Shows picture `index` of imlSmall in imgPellixStatus (cleared outside the list); its
  // "StatusIcon" property keeps the index.
  void DrawPellixStatus(int index);
  // True when `allowed` ("all", empty, or "~3~~4~") admits the rights level.
  static bool RightsAllow(const QString& allowed, int rights);

  // --- the window's named fields --------------------------------------------------------
  QString AppCodeName() const { return FAppCodeName; }
  QString AppHumanName() const override { return FAppHumanName; }
  TSession& Session() const override { return *FSession; }
  int DoctypesCount() const { return FDoctypesCount; }
  bool ShowDBInfo() const { return FConnection.ShowDBInfo; }
  bool GenDefaultConfig() const override { return FConnection.GenDefaultConfig; }
  QString ProfileName() const { return FConnection.ProfileName; }
  QString AuthToken() const { return FConnection.AuthToken; }
  TRefCache* RefCache() const override { return FRefCache.get(); }
  TIconThemeManager* IconThemeManager() const override { return FIconThemeManager.get(); }
  // The program folder (with a trailing "/") and its settings file.
  QString ProgramFolder() const override;
  QString ConfigFileName() const { return ProgramFolder() + QStringLiteral("settings.yaml"); }
  // The arguments the start-up was given (without the program itself).
  QStringList ProgramArguments() const { return FArguments; }

  // What sets the programs apart, answered by each program's main window.
  // The cash desk: a till's user layer is its computer's (whoever is on shift), it has the
  // fiscal register, prints what it converts and takes the till's last cashier as operator.
  bool IsCashDesk() const override { return false; }
  // The back office, whose receipts and payments journals print the fiscal fields.
  virtual bool IsBackOffice() const { return false; }

 protected:
  // The reference cache's events: reloaded, then passed on to the windows.
  void RegisterDBEventHandlers();
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void FormClose();

  // Dorva and Vimo read settings profiles; Tavlin and Service name their computer instead.
  bool UsesProfiles() const override { return false; }
  // The database events of this program alone.
  QStringList ProgramEventNames() const override { return {}; }
  // Start-up steps that later layers fill: report user functions, the hardware service.
  virtual void RegisterReportFunctions();
  virtual void StartHardwareService();

  // The program's own tool bars and menus, for ApplyUISettings and CollectFormDefaults.
  virtual QList<class QToolBar*> ProgramToolBars() const;
  virtual QList<class QMenu*> ProgramMenus() const;

  QLabel* FStatusPanels[5] = {};
  QLabel* imgPellixStatus = nullptr;

 private:
  // Steps 1 to 4 up to the connection settings; usesProfiles is the program's UsesProfiles().
  void BeginStartup(const TStartupInputs& inputs, bool usesProfiles);
  // The session's confirmation: the program's login dialog.
  std::optional<int> ConfirmByLogin(const QString& message);
  void InitStartupState();
  void PlaceOnMonitor();
  void WatchSystemTheme();
  int UpdateSelf();
  // TConnectionOwner: the windows show the events and messages.
  void EventToWindows(const QString& eventName, int eventCount) override;
  bool CanShowDBMessage() const override;
  void ShowDBMessage(const QString& text) override;
  void ShowConnectionError(const QString& text) override;

  QString FAppCodeName;
  QString FAppHumanName;
  int FDoctypesCount = 0;
  bool FShuttingDown = false;
  QStringList FArguments;
  TConnectionSettings FConnection;
  // Made first and gone last of the services: the others keep its database.
  std::unique_ptr<TMainConnection> FMainConnection;
  std::unique_ptr<TSession> FSession;

  QMdiArea* FMdiArea = nullptr;
  QList<TfrmParentBase*> FDialogList;
  std::unique_ptr<TSettingsLayers> FSettings;
  std::unique_ptr<TRefCache> FRefCache;
  std::unique_ptr<TIconThemeManager> FIconThemeManager;
  bool FStartedEarly = false;
  std::unique_ptr<TPellixStatus> FPellixStatus;
  std::unique_ptr<TPellixSettings> FPellix;
  std::unique_ptr<TEventSocketHub> FEventSocketHub;

  // ==== Reports, mail, SMS and window openers (f_parentmain_reports.cpp) =====================
 public:
  // The reports, mail and SMS service, made on first use.
  TMainReports& Reports() const override;
  TReport& Report();
  // The fiscal fields the templates print, in the programs that print them (the cash desk
  // and the back office); null in the others.
  virtual TFiscalFields* FiscalFields() const { return nullptr; }
  // The same where a program must have them; throws EInvalidCast (u_assert.h) without.
  TFiscalFields& RequireFiscalFields() const;
  bool IsUsingScaner() const;
  void DrawStatusRest(const QString& TovarCode, const QString& TovarName);

  // Opens a window class into reference after the rights check of the menu item (its node
  // inside its menu's node under "Menu") or the tool button (under "Panel"). False when the
  // check refused; creation errors are logged and rethrown.
  template <class T>
  bool CreateMenuForm(QAction* MenuItem, T*& Reference) {
    if (!MenuFormAllowed(MenuItem)) return false;
    CreateFormLogged(T::staticMetaObject.className(), true, [&]() -> QWidget* {
      Reference = new T();
      Reference->FormCreate();
      return Reference;
    });
    return true;
  }
  template <class T>
  bool CreateButtonForm(QAction* ToolButton, T*& Reference) {
    if (!ButtonFormAllowed(ToolButton)) return false;
    CreateFormLogged(T::staticMetaObject.className(), false, [&]() -> QWidget* {
      Reference = new T();
      Reference->FormCreate();
      return Reference;
    });
    return true;
  }
  bool MenuFormAllowed(QAction* MenuItem);
  bool ButtonFormAllowed(QAction* ToolButton);
  // The rights check of a declared command (ui/u_commands.h) by the rights key it carries:
  // true for a command without one.
  bool CommandAllowed(QObject* command);

  // The program's windows (f_parentmain_windows.cpp). Every opening goes through
  // OpenRegisteredWindow: the rights check of the entry's menu item (Menu, Document) or tool
  // button (Button), then the window is created, placed and its layout loaded. Null when the
  // check refused; creation errors are logged and rethrown.
  enum class TOpenVia { Menu, Button, Document };
  TWindowRegistry& WindowRegistry();
  TfrmParentBase* OpenRegisteredWindow(const TWindowEntry& entry, TOpenVia via,
                                       QAction* action = nullptr);
  // The item whose rights rule an entry opened without one follows: by default the item its
  // ActionName names; null when the program made none (then the window opens for every login).
  virtual QAction* RightsItem(const TWindowEntry& entry) const;
  // ShowDocument's opening: the registered window of the type, given the id. A type without a
  // window says so in the status bar. Null when nothing opened.
  TfrmParentBase* OpenDocumentWindow(int documentType, qint64 id);
  // A menu item for every registered window with a menu place, in registration order; the
  // menus are made under the menu bar when missing.
  void AddRegisteredMenus();

 private:
  bool RightsByLogin(const QString& allowed, const QString& message);
  void CreateFormLogged(const char* className, bool menu, const std::function<QWidget*()>& create);
  std::unique_ptr<TWindowRegistry, void (*)(TWindowRegistry*)> FWindowRegistry{nullptr, nullptr};
  std::unique_ptr<TMainReports> FReports;
  // ==== end of reports, mail, SMS and window openers ==========================================
};

// Constructs the main window and runs its start-up on `inputs`. EStartupAbort propagates.
template <class TMain, class... A>
std::unique_ptr<TMain> CreateMainForm(const TStartupInputs& inputs, A&&... args) {
  auto form = std::make_unique<TMain>(std::forward<A>(args)...);
  form->FormCreate(inputs);
  return form;
}
// The same on this process's own command line and environment.
template <class TMain>
std::unique_ptr<TMain> CreateMainForm() {
  return CreateMainForm<TMain>(TStartupInputs::FromProcess());
}
