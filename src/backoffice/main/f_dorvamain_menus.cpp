// The back office's main menu and tool bar, built from the command tables, and the commands
// that open no window: the window arrangement, the report commands on the active window and
// the letter to support.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <vector>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "d_about.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_sendmail.h"
#include "f_dorvamain.h"
#include "forms/f_parentchild.h"
#include "forms/f_parentdoc.h"
#include "link/u_sendmail.h"
#include "session/u_connectsettings.h"
#include "u_dorvatables.h"
#include "u_fbquery.h"
#include "ui/u_commandicons.h"

QAction* TfrmDorvaMain::Command(const QString& name) const { return findChild<QAction*>(name); }

// Matches the object name that BuildMainMenu sets from the table, so it finds nothing until the
// menus are built.
QMenu* TfrmDorvaMain::TopMenu(const QString& name) const {
  return menuBar()->findChild<QMenu*>(name);
}

QList<QToolBar*> TfrmDorvaMain::ProgramToolBars() const { return {tlbMain}; }

QList<QMenu*> TfrmDorvaMain::ProgramMenus() const {
  QList<QMenu*> menus;
  for (const TDorvaMenuTop& top : DorvaMenuTops())
    if (QMenu* m = TopMenu(QString::fromLatin1(top.Name))) menus << m;
  return menus;
}

// Makes one menu for each top item and fills it with the rows that name it in Top. The order
// within a menu is therefore the order of the rows in the table, and a row whose Top matches no
// top item appears nowhere.
void TfrmDorvaMain::BuildMainMenu() {
  menuBar()->setObjectName(QStringLiteral("mnuMain"));
  for (const TDorvaMenuTop& top : DorvaMenuTops()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(top.Caption));
    menu->setObjectName(QString::fromLatin1(top.Name));
    std::vector<TCommand<TfrmDorvaMain>> commands;
    // The names are C strings, so they are compared by content and not by address. Pushing the row
    // into the vector keeps only its TCommand part; Top has done its work by then.
    for (const TDorvaMenuItem& item : DorvaMenuItems())
      if (qstrcmp(item.Top, top.Name) == 0) commands.push_back(item);
    AddMenuCommands<TfrmDorvaMain>(this, menu, commands);
  }
  // RefreshWindowList uses this pointer without a null test, so the tops table must keep its
  // mniWindows row.
  FWindowsMenu = TopMenu(QStringLiteral("mniWindows"));
  connect(FWindowsMenu, &QMenu::aboutToShow, this, &TfrmDorvaMain::RefreshWindowList);
}

void TfrmDorvaMain::BuildToolBar() {
  tlbMain = new QToolBar(this);
  tlbMain->setObjectName(QStringLiteral("tlbMain"));
  tlbMain->setFixedHeight(36);
  tlbMain->setIconSize(QSize(24, 24));
  tlbMain->setMovable(true);
  // The buttons are 39 pixels wide: a caption does not fit, the hint says what they do.
  tlbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
  addToolBar(Qt::TopToolBarArea, tlbMain);
  AddToolBarCommands(this, tlbMain, DorvaToolButtons());
  // Runs after the commands are added, because widgetForAction finds a button only once its action
  // is on the bar. The button of tbtLogin becomes tbtLoginButton; a separator gets a name too but
  // keeps its own width.
  for (QAction* action : tlbMain->actions())
    if (QWidget* widget = tlbMain->widgetForAction(action)) {
      widget->setObjectName(action->objectName() + QStringLiteral("Button"));
      if (!action->isSeparator()) widget->setFixedSize(39, 36);
    }
}

// The base class decides; a refusal is logged here with the rights level and shown to the user,
// who would otherwise see a click without effect.
bool TfrmDorvaMain::CommandAllowed(QAction* action) {
  if (TfrmParentMain::CommandAllowed(action)) return true;
  LogLine(llInfo, QStringLiteral("Command %1 refused for rights level %2")
                      .arg(action->objectName())
                      .arg(Session().UserRights()));
  DrawStatusMessage(QStringLiteral("Немає доступу до команди \"%1\"").arg(action->text()));
  return false;
}

// The same window class can be reached from the menu and from the tool bar. A rights key that
// begins with "Panel." marks the tool bar's action, and the opener is told which way the user
// came.
void TfrmDorvaMain::OpenCommandWindow(const QString& windowClass, QAction* action) {
  const bool button =
      action->property(kRightsKeyProperty).toString().startsWith(QLatin1String("Panel."));
  OpenWindowByClass(windowClass, action, button ? TOpenVia::Button : TOpenVia::Menu);
}

// The commands on the active window's templates and data.
void TfrmDorvaMain::tbtShowOptionsClick() {
  if (TfrmParentChild* list = ActiveListWindow()) list->ShowOptions();
}

void TfrmDorvaMain::tbtReloadFormClick() {
  if (TfrmParentChild* list = ActiveListWindow()) list->ReloadForm();
}

void TfrmDorvaMain::tbtPreviewReportClick() {
  if (TfrmParentChild* list = ActiveListWindow()) Reports().PreviewDocument(list->DocumentType());
}

void TfrmDorvaMain::tbtPrintReportClick() {
  if (TfrmParentChild* list = ActiveListWindow()) Reports().PrintDocument(list->DocumentType());
}

void TfrmDorvaMain::tbtDesignReportClick() {
  if (TfrmParentChild* list = ActiveListWindow()) Reports().DesignDocument(list->DocumentType());
}

void TfrmDorvaMain::tbtMailReportClick() {
  if (TfrmParentChild* list = ActiveListWindow()) Reports().MailDocument(list->DocumentType());
}

// Works only on a document window: the cast gives null for other windows and when none is active.
// The dialog gets its user, document and offers before ShowModal, since it runs from there.
void TfrmDorvaMain::tbtConvertDocClick() {
  auto* doc = qobject_cast<TfrmParentDoc*>(ActiveMDIChild());
  if (!doc) return;
  TdlgSelConvert* dlg = dlgSelConvert(TWindowContext::Of(this));
  dlg->SetUserID(Session().UserID());
  dlg->SetDocID(static_cast<int>(doc->DocumentID()));
  dlg->SetDocType(doc->DocumentType());
  dlg->SetVisibled(Reports().ConvertList());  // what the active journal offers
  dlg->ShowModal();
}

void TfrmDorvaMain::tbtExportReportClick() {
  // Ctrl held while the command is given asks for the export options; the action is what
  // runs, so the tool bar's overflow menu and a key reach it as well as the button.
  if (TfrmParentChild* list = ActiveListWindow())
    Reports().ExportDocument(list->DocumentType(), 1,
                             QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

void TfrmDorvaMain::ShowAbout() { SingleDialog<TdlgAbout>(TWindowContext::Of(this))->ShowModal(); }

void TfrmDorvaMain::ShowWhatsNew() {
  SingleDialog<TdlgWhatsNew>(TWindowContext::Of(this))->ShowModal();
}

void TfrmDorvaMain::FileExit() { close(); }

void TfrmDorvaMain::CascadeChildren() { MdiArea()->cascadeSubWindows(); }

void TfrmDorvaMain::TileChildrenHorizontally() { TileChildren(Qt::Horizontal); }

void TfrmDorvaMain::TileChildrenVertically() { TileChildren(Qt::Vertical); }

// Horizontal stacks the windows one under another at full width, Vertical sets them side by side
// at full height. Hidden and minimized windows take no share.
void TfrmDorvaMain::TileChildren(Qt::Orientation orientation) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : MdiArea()->subWindowList())
    if (sub->isVisible() && !sub->isMinimized()) windows << sub;
  if (windows.isEmpty()) return;
  const QRect area = MdiArea()->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = windows[i];
    // A maximized window has to return to its normal state before it can take the size of a tile.
    if (sub->isMaximized()) sub->showNormal();
    if (orientation == Qt::Horizontal) {
      // Each edge is worked out from the whole height, so rounding leaves no gaps: 700 pixels for
      // three windows give the edges 0, 233, 466 and 700, thus heights of 233, 233 and 234.
      const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
      sub->setGeometry(0, top, area.width(), bottom - top);
    } else {
      const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
      sub->setGeometry(left, 0, right - left, area.height());
    }
  }
}

void TfrmDorvaMain::RefreshWindowList() {
  // The items after the separator are the open windows, made afresh on every opening.
  const QList<QAction*> actions = FWindowsMenu->actions();
  // The flag is tested before it is set, so the separator itself stays. removeAction only takes an
  // action out of the menu; deleteLater frees it once control is back in the event loop.
  bool after = false;
  for (QAction* a : actions) {
    if (after) {
      FWindowsMenu->removeAction(a);
      a->deleteLater();
    }
    if (a->objectName() == QLatin1String("mniSeparator3")) after = true;
  }
  QMdiSubWindow* active = MdiArea()->activeSubWindow();
  int n = 0;
  for (QMdiSubWindow* sub : MdiArea()->subWindowList()) {
    // The number doubles as the access key: a second window titled Stock reads "&2 Stock". The
    // title goes in last, so a percent sign in it is not taken for a place marker.
    QAction* a = FWindowsMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
    a->setCheckable(true);
    a->setChecked(sub == active);
    // A window may be gone by the time its item is chosen; the QPointer is then null and the click
    // does nothing.
    QPointer<QMdiSubWindow> target(sub);
    connect(a, &QAction::triggered, this, [this, target] {
      if (target) MdiArea()->setActiveSubWindow(target);
    });
  }
}

// Nothing is sent unless the dialog is confirmed, and the support block is queried only then. The
// dialog's fields are read while the unique_ptr still holds it.
void TfrmDorvaMain::SendSupportLetter() {
  const TInstallationMailSettings install = InstallationMailSettings();
  std::unique_ptr<TdlgSendMail> dlg(CreateForm<TdlgSendMail>(
      TWindowContext::Of(this), fdbMain(), ftrWrite(), Session().UserID(),
      TFallbackMailAccount{install.FallbackSender, install.FallbackPassword,
                           install.FallbackServer},
      install.Secret, this));
  const TAppSettings* settings = CurrentSettings();
  dlg->SetMailReceiver(
      settings ? settings->BehaviourNode().GetStrByPath(QStringLiteral("support.receiver"))
               : QString());
  if (dlg->ShowModal() != mrOk) return;
  // The typed text as the receiver will read it, the support block after it.
  const QString html = PlainTextMailHtml(dlg->MailHTMLBody()) + SupportLetterBlock();
  Reports().SendMail(dlg->MailServer(), dlg->MailSubject(), dlg->MailReceiver(), QString(),
                     dlg->MailSenderName(), QString(), html, dlg->MailSenderLogin(),
                     dlg->MailSenderPassw(), dlg->MailAttachFileName());
}

// Each query lives in a block of its own, so it is closed and destroyed before the next one
// starts. Without a worker or settings row the texts stay empty and the block still has its
// labels.
QString TfrmDorvaMain::SupportLetterBlock() {
  QString user;
  {
    TFbQuery q(fdbMain(), ftrRead());
    q.SetSQL(QStringLiteral("select name, surname from r_workers where id = :ID"));
    q.SetParam(QStringLiteral("ID"), Session().UserID());
    q.ExecQuery();
    if (!q.Eof())
      user = q.Value("NAME").toString() + QLatin1Char(' ') + q.Value("SURNAME").toString();
    q.Close();
  }
  QString dbName, dbVersion, dbBuild, dbUuid, engine, client;
  {
    TFbQuery q(fdbMain(), ftrRead());
    q.SetSQL(QStringLiteral("select DB_NAME,DB_VERSION,DB_BUILD,DB_UUID from s_dbsettings"));
    q.ExecQuery();
    if (!q.Eof()) {
      dbName = q.Value("DB_NAME").toString();
      dbVersion = q.Value("DB_VERSION").toString();
      dbBuild = q.Value("DB_BUILD").toString();
      dbUuid = q.Value("DB_UUID").toString();
    }
    q.Close();
  }
  {
    TFbQuery q(fdbMain(), ftrRead());
    // rdb$database holds a single row, so the two values are read without an Eof test.
    q.SetSQL(QStringLiteral(
        "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') as ENGINE_VERSION, "
        "rdb$get_context('SYSTEM', 'CLIENT_ADDRESS') as CLIENT_ADDRESS from rdb$database"));
    q.ExecQuery();
    engine = q.Value("ENGINE_VERSION").toString();
    client = q.Value("CLIENT_ADDRESS").toString();
    q.Close();
  }
  // Names and texts from the database go into HTML: escaped.
  return QStringLiteral("<hr /> Користувач: ") + user.toHtmlEscaped() + QStringLiteral("<br />") +
         QStringLiteral("Програма: ") + AppHumanName().toHtmlEscaped() + QStringLiteral(" в.") +
         ProgramFileVersion() + QStringLiteral("<br />") + QStringLiteral("База даних: ") +
         dbName.toHtmlEscaped() + QStringLiteral(" в.") + dbVersion.toHtmlEscaped() +
         QLatin1Char('.') + dbBuild.toHtmlEscaped() + QStringLiteral("<br />") +
         QStringLiteral("UUID: ") + dbUuid.toHtmlEscaped() + QStringLiteral("<br />") +
         QStringLiteral("Версія FB: ") + engine.toHtmlEscaped() + QStringLiteral("<br />") +
         QStringLiteral("IP клієнта: ") + client.toHtmlEscaped() + QStringLiteral("<br />");
}
