#pragma once
// Korvena: склад: the back office's main window. After start it logs the user in by the
// access token of KORVENA_TOKEN or through the login dialog; the rights level decides what
// the login changes (a seller keeps the unregistered layer, an analyst's connection becomes
// read-only). Its menus and tool bar are built from the command tables (u_dorvatables.h);
// every window opens by class through the window registry and the rights check, and a window
// that no area has registered yet is reported in the status bar. Main thread only.

#include <QList>

#include "link/u_fiscalfields.h"
#include "main/f_parentmain.h"

class QFrame;
class QMenu;
class QToolBar;
class QToolButton;
struct TDorvaWindowKind;
struct TWindowEntry;

class TfrmDorvaMain : public TfrmParentMain {
  Q_OBJECT

 public:
  explicit TfrmDorvaMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;
  bool IsBackOffice() const override { return true; }
  // What the receipts and payments journals put up for their templates to print.
  TFiscalFields* FiscalFields() const override { return FFiscal.get(); }
  // Dorva's keys of the default layer (under Behaviour).
  void AddProgramDefaults(TAppSettings& settings) override;
  // Before a login only "Вихід" and the login button are visible.
  std::unique_ptr<TAppSettings> MakeUnregisteredSettings() override;
  // The window table by document type: a new window of the type's class, given the id; then
  // the active window is maximised and takes the period when one is passed. Opening by type
  // needs a logged-in user and passes the rights check of the menu item that opens the class.
  void ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate,
                    int storageId) override;
  using TfrmParentMain::ShowDocument;
  // The program's one registration, run by its start-up: the shared dialogs and the windows
  // (the wiring test runs it and fails on an empty slot).
  static void RegisterProgram(TWindowRegistry& registry);
  // Dorva's windows (also walked without a main window by the schema test).
  static void RegisterWindows(TWindowRegistry& registry);
  // The login through the login dialog (also the tool button "Зареєструватись").
  void LoginByDialog();
  // The login by access token; false when the database refuses the token (or has no answer).
  bool LoginByToken(const QString& token);
  // Starts the currency-rate import of the current settings on a thread of its own (nothing
  // when it is not enabled); nothing waits for it.
  void UpdateCurrencyCourses();

  // The registered window of a class (else of the class's document type); null when none.
  const TWindowEntry* WindowEntryFor(const QString& windowClass);
  // Opens a window of the class through the rights check of `action` (a menu item, or a tool
  // button when via is Button); a class that is not registered is reported. Null when nothing
  // opened.
  TfrmParentBase* OpenWindowByClass(const QString& windowClass, QAction* action, TOpenVia via);
  // The menu item of the window's class in the menu table, a borrowed one included.
  QAction* RightsItem(const TWindowEntry& entry) const override;

  // The task buttons: one per open child window, in the order the windows were opened; the
  // active window's caption is bold. A click brings the window to the front, the middle
  // button closes it. The database-message poll runs while a child window is open.
  void AddFormButton(TfrmParentBase* form) override;
  void DelFormButton(TfrmParentBase* form) override;
  void ActFormButton(TfrmParentBase* form) override;
  // The caption of a task button for a window caption.
  static QString FormButtonCaption(const QString& caption);
  QFrame* pnlFormButtons = nullptr;
  QList<QToolButton*> FormButtons() const { return FFormButtons; }

  QToolBar* tlbMain = nullptr;
  // A menu item or tool button by its component name; null when none.
  QAction* Command(const QString& name) const;
  QMenu* TopMenu(const QString& name) const;

  // The letter to the support mailbox (mniSendMail).
  void SendSupportLetter();
  // The HTML block appended to the letter: user, program, database, server and client.
  QString SupportLetterBlock();
  // "Горизонтально" stacks the child windows one above the other, "Вертикально" side by side.
  void TileChildren(Qt::Orientation orientation);

  // Document files and report templates (f_dorvamain_files.cpp).
  void FileOpen();
  void FileSave();
  void FileImport();
  void ExportTemplates();
  void ImportTemplates();
  void CompositeReport();

  // The commands of the menu and tool-bar tables that open no window (f_dorvamain_menus.cpp).
  // The checked ones refuse with a log line and a status message.
  bool CommandAllowed(QAction* action);
  // A table row's window through the rights check of its item (menu) or button (tool bar).
  void OpenCommandWindow(const QString& windowClass, QAction* action);
  void tbtShowOptionsClick();
  void tbtReloadFormClick();
  void tbtPreviewReportClick();
  void tbtPrintReportClick();
  void tbtDesignReportClick();
  void tbtMailReportClick();
  void tbtConvertDocClick();
  void tbtExportReportClick();
  void ShowAbout();
  void ShowWhatsNew();
  void FileExit();
  void CascadeChildren();
  void TileChildrenHorizontally();
  void TileChildrenVertically();

 protected:
  QList<QToolBar*> ProgramToolBars() const override;
  QList<QMenu*> ProgramMenus() const override;
  bool UsesProfiles() const override { return true; }
  // Messages from the database and changes of the cached references.
  QStringList ProgramEventNames() const override {
    return {QStringLiteral("db_message"), QStringLiteral("ref_changed_r_doctypes"),
            QStringLiteral("ref_changed_r_groups"), QStringLiteral("ref_changed_r_storages")};
  }

 private:
  void BuildFormButtonPanel();
  void BuildMainMenu();
  void BuildToolBar();
  void RefreshWindowList();
  void ArrangeFormButtons();
  void DropFormButton(QObject* form);
  // The checks before opening by type: a logged-in user and a visible menu item.
  bool DocumentTypeReachable(const TDorvaWindowKind& kind, QAction** item);
  QList<QToolButton*> FFormButtons;
  std::unique_ptr<TFiscalFields> FFiscal;
  QMenu* FWindowsMenu = nullptr;
  static constexpr int kLastDocumentType = 70;
  static constexpr int kNoWindowType = 22;
  // Rights 5 (analyst) browse only: the connection becomes read-only; every other login
  // makes it writable again.
  void ApplyWriteMode();
  // Later steps of a dialog login: the currency-rate import.
  void StartCurrencyImport();
};
