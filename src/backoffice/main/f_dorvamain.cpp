/*
 * The main window of the stock program: it registers the windows, opens them by class or by
 * document type, and logs the user in. An opening request is resolved to a registry entry first;
 * by type it must also pass a check of the login and the menu before the window is created and
 * given its period, id and storage. After loading, an access token is tried and the login dialog
 * is the fallback. Either login sets the session's user, whose rights then decide the write mode
 * of the shared connection and the settings layer.
 */
#include "f_dorvamain.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "core/u_logger.h"
#include "dialogs/d_login.h"
#include "dialogs/u_commondialogs.h"
#include "documents/f_incorders.h"
#include "f_codechange.h"
#include "f_confeditor.h"
#include "f_options.h"
#include "f_service.h"
#include "forms/f_parentchild.h"
#include "forms/f_parentdlg.h"
#include "goods/u_goodsdialogs.h"
#include "registry/u_windowregistry.h"
#include "u_cafe.h"
#include "u_currencyimport.h"
#include "u_dorvatables.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_journals.h"
#include "u_marketing.h"
#include "u_references.h"
#include "u_reports.h"
#include "u_shop.h"
#include "u_tools.h"

TfrmDorvaMain::TfrmDorvaMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Korvena: склад"), parent),
      FFiscal(std::make_unique<TFiscalFields>()) {
  setObjectName(QStringLiteral("frmDorvaMain"));
  BuildFormButtonPanel();
  BuildMainMenu();
  BuildToolBar();
  // Comes after the menu and toolbar are built; the entries refer to menus by name, such as
  // mniService.
  RegisterProgram(WindowRegistry());
}

// One line per area: each area registers its own windows.
void TfrmDorvaMain::RegisterProgram(TWindowRegistry& registry) {
  RegisterCommonDialogs();
  RegisterGoodsDialogs();
  RegisterWindows(registry);
}

void TfrmDorvaMain::RegisterWindows(TWindowRegistry& registry) {
  RegisterReferenceWindows(registry);
  registry.Register(DocWindowEntry<TfrmDIOrders>(
      14, QStringLiteral("mniDocIncOrder"), QStringLiteral("mniDocuments"),
      QStringLiteral("Клієнтські замовлення"), &TfrmDIOrders::Decl()));
  const QString service = QStringLiteral("mniService");
  registry.Register(WindowEntry<TfrmCodeChange>(
      TfrmCodeChange::kDocumentType, QStringLiteral("mniServCodeChange"), service,
      QStringLiteral("Заміна коду"), &TfrmCodeChange::Decl()));
  registry.Register(WindowEntry<TfrmOptions>(TfrmOptions::kDocumentType,
                                             QStringLiteral("mniServSettings"), service,
                                             QStringLiteral("Налаштування"), &TfrmOptions::Decl()));
  registry.Register(WindowEntry<TfrmConfEditor>(TfrmConfEditor::kDocumentType,
                                                QStringLiteral("mniConfEditor"), service,
                                                QStringLiteral("Редактор конфігурації")));
  registry.Register(WindowEntry<TfrmService>(
      TfrmService::kDocumentType, QStringLiteral("mniServService"), service,
      QStringLiteral("Обслуговування бази даних"), &TfrmService::Decl()));
  RegisterJournalWindows(registry);
  RegisterCafeWindows(registry);
  RegisterReportWindows(registry);
  RegisterToolWindows(registry);
  RegisterMarketingWindows(registry);
  RegisterShopWindows(registry);
}

// Looks the class name up directly, then through its document type, so a window registered under
// another class name is still found by its number. Returns null when neither way finds an entry;
// the callers report that to the user.
const TWindowEntry* TfrmDorvaMain::WindowEntryFor(const QString& windowClass) {
  if (const TWindowEntry* e = WindowRegistry().ByClass(windowClass)) return e;
  const int type = DorvaDocumentTypeOf(windowClass);
  return type > 0 ? WindowRegistry().ByType(type) : nullptr;
}

TfrmParentBase* TfrmDorvaMain::OpenWindowByClass(const QString& windowClass, QAction* action,
                                                 TOpenVia via) {
  const TWindowEntry* entry = WindowEntryFor(windowClass);
  if (!entry) {
    LogLine(llWarn,
            QStringLiteral("Window class %1 is not registered in this program").arg(windowClass));
    // The caption is the action's text, its tooltip when the text is empty, or the class name when
    // the request came without an action.
    const QString caption =
        action ? action->text().isEmpty() ? action->toolTip() : action->text() : windowClass;
    DrawStatusMessage(
        QStringLiteral("Вікно \"%1\" у цій версії програми ще недоступне").arg(caption));
    return nullptr;
  }
  return OpenRegisteredWindow(*entry, via, action);
}

// Prefers the action named in the program's menu table. The base decides when the table has no row
// for the class or no such action exists in this window.
QAction* TfrmDorvaMain::RightsItem(const TWindowEntry& entry) const {
  if (const TDorvaMenuItem* item = DorvaMenuItemFor(entry.ClassName))
    if (QAction* action = findChild<QAction*>(QString::fromLatin1(item->Name))) return action;
  return TfrmParentMain::RightsItem(entry);
}

// Decides whether the current user may open a window by its type. On success item holds the menu
// action, or null for a window without a row in the menu table, which needs only a login. On
// refusal item stays null, and the reason is logged and shown in the status line.
bool TfrmDorvaMain::DocumentTypeReachable(const TDorvaWindowKind& kind, QAction** item) {
  *item = nullptr;
  // Scanned codes reach here from any window, so opening by type asks what the menu asks.
  if (Session().UserID() <= 0) {
    LogLine(
        llWarn,
        QStringLiteral("Opening window %1 by type refused: nobody is logged in").arg(kind.Window));
    DrawStatusMessage(
        QStringLiteral("Щоб відкрити вікно \"%1\", спочатку зареєструйтесь").arg(kind.Caption));
    return false;
  }
  const TDorvaMenuItem* menuItem = DorvaMenuItemFor(QString::fromLatin1(kind.Window));
  if (!menuItem) return true;
  QAction* action = Command(QString::fromLatin1(menuItem->Name));
  QMenu* top = TopMenu(QString::fromLatin1(menuItem->Top));
  // The item's own visibility is not enough: the top menu above it may be hidden, and a disabled
  // item refuses too.
  if (!action || !top || !action->isVisible() || !top->menuAction()->isVisible() ||
      !action->isEnabled()) {
    LogLine(llWarn,
            QStringLiteral("Opening window %1 by type refused: its menu item is hidden for user %2")
                .arg(kind.Window)
                .arg(Session().UserID()));
    DrawStatusMessage(QStringLiteral("Немає доступу до вікна \"%1\"").arg(kind.Caption));
    return false;
  }
  *item = action;
  return true;
}

// Opens the window for a document type and passes it the document, then maximizes the active
// window and gives it the period. Types outside 1 to kLastDocumentType get only the base's
// handling. An unknown kind, an unregistered window, a refused check or a failed opening ends the
// call before the active window is touched.
void TfrmDorvaMain::ShowDocument(qint64 id, int dtype, const QDate& startDate,
                                 const QDate& stopDate, int storageId) {
  TfrmParentMain::ShowDocument(id, dtype, startDate, stopDate, storageId);
  if (dtype <= 0 || dtype > kLastDocumentType) return;
  // Type 22 has no window of its own; the active window still takes the period.
  if (dtype != kNoWindowType) {
    const TDorvaWindowKind* kind = DorvaWindowKind(dtype);
    if (!kind) return;
    const TWindowEntry* entry = WindowEntryFor(QString::fromLatin1(kind->Window));
    if (!entry) {
      LogLine(llWarn, QStringLiteral("No window is registered for document type %1 (%2)")
                          .arg(dtype)
                          .arg(kind->Window));
      DrawStatusMessage(
          QStringLiteral("Вікно \"%1\" у цій версії програми ще недоступне").arg(kind->Caption));
      return;
    }
    QAction* item = nullptr;
    if (!DocumentTypeReachable(*kind, &item)) return;
    TfrmParentBase* form = OpenRegisteredWindow(*entry, TOpenVia::Document, item);
    if (!form) return;
    auto* list = qobject_cast<TfrmParentChild*>(form);
    // Kinds with this flag need the period in place before Give passes the id. For the others the
    // period comes only at the end, after the id. An invalid start date means no period was given,
    // and the window keeps its own.
    if (kind->PeriodBeforeId && list && startDate.isValid()) {
      list->SetStartDate(startDate);
      list->SetStopDate(stopDate);
    }
    if (entry->Give) entry->Give(form, id);
    // A caller's storage (the cash report of a day opened from the period's) is the window's.
    if (list && storageId > 0) list->SetStorage(storageId);
  }
  // After an opening by type this is expected to be the window just opened; for kNoWindowType it
  // is whichever window the user had in front. List windows take the period, other program windows
  // are only maximized.
  QWidget* active = ActiveMDIChild();
  if (auto* list = qobject_cast<TfrmParentChild*>(active)) {
    // Inside the MDI area the parent widget is the subwindow frame, and that is what has to be
    // maximized.
    if (QWidget* sub = list->parentWidget()) sub->showMaximized();
    if (startDate.isValid()) {
      list->SetStartDate(startDate);
      list->SetStopDate(stopDate);
    }
  } else if (auto* form = qobject_cast<TfrmParentBase*>(active)) {
    if (QWidget* sub = form->parentWidget()) sub->showMaximized();
  }
}

void TfrmDorvaMain::DoStuffAfterLoad() {
  // Made before the base's step, as the main block makes it: the generated defaults include it.
  ProgramLoginDialog(TWindowContext::Of(this));
  TfrmParentMain::DoStuffAfterLoad();
  // A run that generates the default configuration ends here, without any login.
  if (GenDefaultConfig()) return;
  // An empty token skips the database call, and a refused one falls through to the dialog.
  if (AuthToken().isEmpty() || !LoginByToken(AuthToken())) LoginByDialog();
}

// Sends the token's digest to the database and accepts the session only for status 0 together with
// a positive user id. Nothing in the session changes before that test, so after a false result the
// dialog starts from the same state.
bool TfrmDorvaMain::LoginByToken(const QString& token) {
  // The database keeps only the token's hash; the token itself never leaves this process.
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QStringLiteral("select status, userid, rights from get_worker_session(:P1, :P2)"));
  q.SetParam(QStringLiteral("P1"), QVariant());
  q.SetParam(QStringLiteral("P2"), WorkerTokenDigest(token));
  q.ExecQuery();
  // No row counts as a refusal: the login dialog follows.
  const bool accepted = !q.Eof() && !q.Value("STATUS").isNull() && q.Value("STATUS").toInt() == 0;
  const int userId = accepted ? q.Value("USERID").toInt() : 0;
  const int rights = accepted ? q.Value("RIGHTS").toInt() : 0;
  // The values are copied out above because the query is closed before the result is judged.
  q.Close();
  if (!accepted || userId <= 0) {
    LogLine(llInfo, QStringLiteral("The access token was refused; the login dialog follows."));
    return false;
  }
  Session().SetUser(userId, rights);
  ShowCurrentUser();
  ReloadUserLayer();
  ApplyWriteMode();
  DrawStatusMessage(QStringLiteral("Зареєстровано по токену"));
  return true;
}

// Cancelling returns at once and leaves the current user, windows and settings untouched. After OK
// the old user's windows are closed before the session changes hands, and the write mode is
// applied before the settings layer is reloaded.
void TfrmDorvaMain::LoginByDialog() {
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo(QStringLiteral("Реєстрація в програмі \"Korvena: Склад\""));
  if (login->ShowAsLogin() != mrOk) return;
  // The configuration editor closes too, though it is no list window.
  CloseWindowsForNewUser();
  Session().SetUser(login->UserID, login->UserRights);
  ShowCurrentUser();
  static const char* const roles[] = {"",          "Продавець", "Оператор", "Адміністратор",
                                      "Розробник", "Аналітик"};
  // The rights number indexes roles directly, so 3 gives "Адміністратор". The range test keeps
  // other numbers out of the array, and entry 0 is only a filler.
  if (Session().UserRights() >= 1 && Session().UserRights() <= 5)
    DrawStatusMessage(QStringLiteral("Зареєстровано в системі з правами доступу \"%1\"")
                          .arg(QString::fromUtf8(roles[Session().UserRights()])));
  ApplyWriteMode();
  if (Session().UserRights() == 1) {
    // A seller keeps the unregistered layer; a layer of an earlier user goes.
    ReloadUserLayer(QStringLiteral("unregistered"));
    return;
  }
  ReloadUserLayer();
  StartCurrencyImport();
}

// Rights 5 make the connection and the write transaction read-only; any other rights restore
// normal writing. It has to run after SetUser, since it reads the session, and at each login,
// because the previous user may have left the other mode behind.
void TfrmDorvaMain::ApplyWriteMode() {
  const bool analyst = Session().UserRights() == 5;
  const QStringList readOnly{QStringLiteral("read"), QStringLiteral("nowait"),
                             QStringLiteral("rec_version"), QStringLiteral("read_committed")};
  // The whole connection: the single-statement call and the windows' own short transactions
  // write outside ftrWrite, and they must be refused as well.
  fdbMain()->SetReadOnly(analyst);
  const QStringList wanted = analyst ? readOnly : QStringList();
  // Nothing to change when the mode is already right, for example one operator after another: both
  // want the empty list. An administrator after an analyst goes from four parameters to none and
  // continues below.
  if (ftrWrite()->Params() == wanted) return;
  // The new mode starts with the next transaction. Every write commits in its own scope, so an
  // active write transaction outside a scope holds no pending work: ending it loses nothing.
  if (ftrWrite()->Active() && !ftrWrite()->InScope()) ftrWrite()->Rollback();
  ftrWrite()->SetParams(wanted);
}

void TfrmDorvaMain::StartCurrencyImport() { UpdateCurrencyCourses(); }

void TfrmDorvaMain::UpdateCurrencyCourses() {
  TAppSettings* settings = CurrentSettings();
  if (!settings) return;
  // A copy: a later login replaces the current settings while the import runs.
  TCourseImportJob job =
      ReadCourseImportJob(settings->BehaviourNode().Node(QStringLiteral("courseimport")));
  // Checked before the ticket is issued, so a disabled import writes nothing to the database.
  if (!job.Enabled) return;
  // The connection details are copied into the job here, so the thread gets them as plain values
  // with the rest of its work.
  const TThreadConnection connection = ThreadConnection();
  job.DatabaseName = connection.DatabaseName;
  job.UserName = connection.UserName;
  job.Password = connection.Password;
  {
    // The ticket is kept in a table of the database: a write transaction's work.
    TFbTransactionScope scope(*ftrWrite());
    job.LoginTicket = TFbQuery::SelectValue(fdbMain(), ftrWrite(),
                                            QStringLiteral("execute procedure ISSUE_LOGIN_TICKET"))
                          .toString();
    // Committed before the thread starts, because other transactions cannot see the ticket's row
    // until then.
    scope.Commit();
  }
  auto* thread = new TUpdateCoursesThread(std::move(job), this,
                                          [this](const QString& text) { DrawStatusMessage(text); });
  // Low priority keeps the import from competing with the window the user is working in.
  thread->start(QThread::LowPriority);
}
