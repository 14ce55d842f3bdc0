#include "main/f_parentmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <unistd.h>

#include <optional>
#include <utility>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "dialogs/u_commondialogs.h"
#include "forms/f_parentchild.h"
#include "forms/f_parentdlg.h"
#include "link/u_eventsocket.h"
#include "link/u_pellix.h"
#include "main/u_application.h"
#include "main/u_pellixicons.h"
#include "session/u_refcache.h"
#include "session/u_session.h"
#include "u_assert.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_osfolders.h"
#include "u_osshell.h"
#include "u_systemtheme.h"
#include "ui/u_icontheme.h"
#include "widgets/u_messages.h"

namespace {

// The inputs of the program's own start, for the next main window made (RunProgram).
std::optional<TStartupInputs> GEarlyInputs;

}  // namespace

TfrmParentMain::TfrmParentMain(const QString& appCodeName, const QString& appHumanName,
                               QWidget* parent)
    : QMainWindow(parent), FAppCodeName(appCodeName), FAppHumanName(appHumanName) {
  SetCurrent(this);
  // The dialogs the window bases open through their seams: every program has them.
  RegisterFrameworkDialogs();
  // Remembered before self-update may move the running file aside.
  ProgramFilePath();

  // The connection first: a program's start opens it while the widgets are made.
  FMainConnection = std::make_unique<TMainConnection>(static_cast<TConnectionOwner&>(*this),
                                                      FAppCodeName, &FConnection, this);
  // What a user whose rights allow only browsing sees when the database refuses a write.
  TFbDatabase::SetReadOnlyRefusalText(
      QStringLiteral("Ваші права доступу дозволяють лише перегляд даних: зміни не збережено."));
  // A window that meets the lost connection says so in the user's language; the client
  // library's text goes to the log.
  TFbDatabase::SetConnectionLostText(QStringLiteral("Втрачено зв'язок з базою даних."));
  FSession = std::make_unique<TSession>(fdbMain(), ftrRead(), &FConnection);
  FSession->SetConfirmByLogin([this](const QString& message) { return ConfirmByLogin(message); });
  if (GEarlyInputs) {
    const TStartupInputs inputs = *std::exchange(GEarlyInputs, std::nullopt);
    // The program's own constructor has not run yet: the settings are read as for a program
    // with profiles, and FormCreate applies the program's own answer (only the profile name
    // and the substituted address depend on it, never the database or the credentials).
    BeginStartup(inputs, true);
    FStartedEarly = true;
    if (FConnection.SettingsError.isEmpty()) FMainConnection->StartConnecting(true);
  }

  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName(QStringLiteral("MdiArea"));
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(FMdiArea);
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    if (auto* child = sub ? qobject_cast<TfrmParentChild*>(sub->widget()) : nullptr)
      child->FormActivate();
    else if (auto* form = sub ? qobject_cast<TfrmParentBase*>(sub->widget()) : nullptr)
      ActFormButton(form);
  });

  // The settings layers read on the main connection; the program answers what sets it apart.
  const TSettingsProgram* program = this;
  FSettings = std::make_unique<TSettingsLayers>(fdbMain(), ftrRead(), FAppCodeName, &FConnection,
                                                FSession.get(), program);

  // Status bar: messages, scanner, user, the status icon, and a last narrow panel.
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  const int widths[5] = {360, 140, 0, 25, 25};
  for (int i = 0; i < 5; ++i) {
    FStatusPanels[i] = new QLabel(bar);
    FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    if (i == 0) {
      FStatusPanels[i]->setMinimumWidth(widths[i]);
      bar->addWidget(FStatusPanels[i], 1);
    } else {
      FStatusPanels[i]->setFixedWidth(widths[i]);
      FStatusPanels[i]->setVisible(widths[i] > 0);
      bar->addPermanentWidget(FStatusPanels[i]);
    }
  }
  imgPellixStatus = new QLabel(FStatusPanels[3]);
  imgPellixStatus->setObjectName(QStringLiteral("imgPellixStatus"));
  imgPellixStatus->setFixedSize(22, 22);
  imgPellixStatus->move(1, 1);

  TKorvenaApplication::SetExceptionHandler([this](QObject* sender, std::exception_ptr error) {
    ApplicationEventsException(sender, error);
  });
}

void TfrmParentMain::StartConnectingEarly(const TStartupInputs& inputs) { GEarlyInputs = inputs; }

TfrmParentMain::~TfrmParentMain() {
  // Normally done already by the program's end, while the program's own part existed.
  ReleaseWindows();
  // An attempt still under way uses the connection, which goes with this window.
  FMainConnection->AbandonConnecting();
  TKorvenaApplication::SetExceptionHandler({});
  FEventSocketHub.reset();
  FMainConnection->UnregisterEvents();
  if (Current() == this) SetCurrent(nullptr);
}

void TfrmParentMain::ReleaseWindows() {
  // The windows reach their program through this host: they go while it is whole, not in
  // QWidget's destructor once this object's own part is gone (a sale screen's fiscal drain
  // still asks the host for the shift while it stops). A window deleted with its parent drops
  // out of the list.
  QList<QPointer<TfrmParentBase>> windows;
  for (TfrmParentBase* w : findChildren<TfrmParentBase*>()) windows << w;
  for (const QPointer<TfrmParentBase>& w : windows) delete w.data();
  // The program's single dialogs are no children: they go with the program they serve.
  QList<QPointer<TfrmParentBase>> dialogs;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TfrmParentBase*>(w); d && d->Host() == this && IsSingleDialog(d))
      dialogs << d;
  for (const QPointer<TfrmParentBase>& d : dialogs) delete d.data();
}

QString TfrmParentMain::ProgramFolder() const { return ::ProgramFolder(); }

void TfrmParentMain::FormCreate(const TStartupInputs& inputs) {
  if (!FStartedEarly) {
    BeginStartup(inputs, UsesProfiles());
  } else if (!UsesProfiles()) {
    FConnection.ProfileName.clear();
    FConnection.SubstIP = inputs.SubstIP;
  }
  // A settings file that cannot be used names a database we do not know: none is opened.
  if (!FConnection.SettingsError.isEmpty()) {
    ShowError(FConnection.SettingsError);
    throw EStartupAbort(1);
  }
  if (!FMainConnection->Open()) throw EStartupAbort(1);
  if (ShowDBInfo())
    setWindowTitle(windowTitle() + QStringLiteral(". ") + FMainConnection->DatabaseInfoText());
  FMainConnection->InstallWriteStatementLog();
  // 5. Compressed BLOBs (subtype -15) are handled by the data layer for every statement.
  // 6. Self-update.
  if (UpdateSelf() == 0) SelfReload();
  // 7. Start-up state.
  InitStartupState();
  // 8. The reference cache.
  FRefCache = std::make_unique<TRefCache>(fdbMain());
  FRefCache->PreloadAll();
  FDoctypesCount = FRefCache->MaxDocTypeID();
  // 9, 10. Client address, database tag and accounting method.
  ReadDatabaseInfo();
  // 11-13. Settings.
  LoadHostAndLayers();
  ApplyUISettings();
  LogLine(llInfo, QStringLiteral("Settings applied."));
  WatchSystemTheme();
  // 14, 15. Report functions and the hardware service.
  RegisterReportFunctions();
  StartHardwareService();
  // 16, 17. Placement and the status icon.
  PlaceOnMonitor();
  // 18. Database events.
  RegisterDBEventHandlers();
  FMainConnection->RegisterEvents();
  LogLine(llInfo, QStringLiteral("Application initialised successfully."));
}

void TfrmParentMain::BeginStartup(const TStartupInputs& inputs, bool usesProfiles) {
  FArguments = inputs.Arguments;
  // 1. The log.
  InitLogger(FAppCodeName + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")) +
                 QStringLiteral(".log"),
             llDebug);
  // 2. The icon theme manager.
  FIconThemeManager = std::make_unique<TIconThemeManager>();
  FIconThemeManager->SetOnLog([](const QString& msg, int) { LogLine(llInfo, msg); });
  // 3. The caption.
  setWindowTitle(FAppHumanName + QStringLiteral(" в.") + ProgramFileVersion() +
                 QStringLiteral("-БЕТА"));
  QApplication::setApplicationDisplayName(windowTitle());
  // 4. Connection settings (the database follows in FormCreate).
  FConnection = LoadConnectionSettings(
      {ProgramFolder(), inputs, usesProfiles, InstallationDefaultPassword()});
  if (FConnection.LogLevel && Logger) Logger->SetMinLevel(*FConnection.LogLevel);
  LogLine(llInfo, QStringLiteral("Starting program \"%1\" from working dir \"%2\"")
                      .arg(windowTitle(), ProgramFolder()));
}

void TfrmParentMain::WatchSystemTheme() {
  // The desktop's colour scheme may change while the program runs ("Auto" follows it).
  auto* watcher = new TSystemThemeWatcher(this);
  watcher->setObjectName(QStringLiteral("SystemThemeWatcher"));
  connect(watcher, &TSystemThemeWatcher::ColorSchemeChanged, this, [this](bool) {
    LogLine(llDebug, QStringLiteral("OS color scheme changed; reapplying theme."));
    ApplyTheme();
  });
}

void TfrmParentMain::InitStartupState() {
  FSession->SetUser(-1, -1);
  FDialogList.clear();
}

void TfrmParentMain::PlaceOnMonitor() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return;
  QScreen* screen =
      screens.at(std::clamp(FSession->MonitorNumber(), 0, static_cast<int>(screens.size()) - 1));
  const QRect area = screen->availableGeometry();
  resize(std::min(width(), area.width()), std::min(height(), area.height()));
  move(area.topLeft());
}

void TfrmParentMain::DoStuffAfterLoad() {
  // Without a window manager maximising does nothing, so the window also takes the screen.
  if (QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  showMaximized();
  if (GenDefaultConfig()) {
    FSession->SetUser(1, 4);
    MakeDefaultConfig();
    return;
  }
  FMainConnection->SkipPostedMessages();
  DrawStatusUser(QString());
}

void TfrmParentMain::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

void TfrmParentMain::FormClose() {
  if (!FShuttingDown && !FMainConnection->IsLost() && FSettings->KeepsUserSettings()) {
    LogLine(llDebug, QStringLiteral("Saving settings for user id %1").arg(FSession->UserID()));
    QString refusal;
    if (FSettings->SaveUserSettings(&refusal)) {
      LogLine(llDebug, QStringLiteral("Saved settings for user id %1").arg(FSession->UserID()));
    } else {
      // The program closes all the same; the user learns why the layout will not come back.
      QString text = QStringLiteral("Ваші налаштування програми не збережено.");
      if (!refusal.isEmpty()) text += QLatin1Char('\n') + refusal;
      ShowWarning(text);
    }
  }
  FIconThemeManager.reset();
}

void TfrmParentMain::SelfReload() {
  // The new process gets the original arguments unchanged (no joining, no re-splitting).
  if (!RestartSelf())
    LogLine(llError, QStringLiteral("Restart of %1 failed").arg(ProgramFilePath()));
  ::_exit(0);
}

void TfrmParentMain::SelfShutdown() {
  LogLine(llInfo, QStringLiteral("Отримано команду srv_disconnect; завершуємо роботу."));
  CancelDialogs();
  // Asked to leave at once: a failure is only logged, no question may hold the program.
  if (FSettings->KeepsUserSettings() && FSettings->SaveUserSettings())
    LogLine(llDebug, QStringLiteral("Saved settings for user id %1").arg(FSession->UserID()));
  FShuttingDown = true;
  QCoreApplication::exit(0);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 3000 && isVisible()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    close();
    QThread::msleep(100);
  }
}

void TfrmParentMain::CancelDialogs() {
  for (int i = static_cast<int>(FDialogList.size()) - 1; i >= 0; --i)
    if (i < FDialogList.size()) FDialogList.at(i)->CancelDialog();
}

// --- virtual operations -----------------------------------------------------------------

std::unique_ptr<TAppSettings> TfrmParentMain::MakeUnregisteredSettings() {
  return std::make_unique<TAppSettings>();
}

void TfrmParentMain::AddProgramDefaults(TAppSettings&) {}

void TfrmParentMain::AddDialog(TfrmParentBase* dlg) { FDialogList.append(dlg); }

void TfrmParentMain::DelDialog(TfrmParentBase* dlg) {
  // By identity: a dialog that deactivates removes itself, not whatever is on top.
  const int at = static_cast<int>(FDialogList.lastIndexOf(dlg));
  if (at >= 0) FDialogList.removeAt(at);
}

void TfrmParentMain::ShowDocument(qint64, int, const QDate&, const QDate&, int) {}

void TfrmParentMain::ShowDocument(const QString& ean8) {
  bool okType = false, okId = false;
  const int type = ean8.mid(0, 2).toInt(&okType);
  const qint64 id = ean8.mid(2, 5).toLongLong(&okId);
  if (!okType || !okId || !IsDigitsOnly(ean8.left(7))) {
    LogLine(llWarn, QStringLiteral("Malformed document code '%1'").arg(ean8));
    return;
  }
  ShowDocument(id, type, QDate(), QDate(), 0);
}

void TfrmParentMain::AddFormButton(TfrmParentBase*) {}
void TfrmParentMain::DelFormButton(TfrmParentBase*) {}
void TfrmParentMain::ActFormButton(TfrmParentBase*) {}

void TfrmParentMain::StartHardwareService() {
  FPellixStatus = std::make_unique<TPellixStatus>();
  FPellix = std::make_unique<TPellixSettings>(TPellixSettings::LoadFromNode(
      HostSettings() ? HostSettings()->Root().Node(QStringLiteral("pellix")).YamlNode()
                     : TYamlNode()));
  FEventSocketHub = std::make_unique<TEventSocketHub>(FPellixStatus.get());
  FEventSocketHub->SetTokenFunc([this](const QString& url) {
    return FSession->GetUserToken(-1, QStringLiteral("pellix"), url);
  });
  FEventSocketHub->SetScanHandler([this](const QString& code) { RouteScan(code); });
  FEventSocketHub->SetScanLogText(
      [this](const QString& code) { return ScannedCodeForLog(code, FSession->DatabaseUUID8()); });
  connect(FEventSocketHub.get(), &TEventSocketHub::StatusIconChanged, this,
          &TfrmParentMain::DrawPellixStatus);
  // Activating the application, the start of a modal dialog and restoring the window from the
  // task bar make this program the receiver of the service's scans again (eventFilter).
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && FEventSocketHub)
              FEventSocketHub->SendActToSockets();
          });
  qApp->installEventFilter(this);
  imgPellixStatus->installEventFilter(this);
  if (FPellix->Enabled()) {
    // "Undefined" until the service's first status.
    DrawPellixStatus(FEventSocketHub->StatusIconIndex());
    FEventSocketHub->ConnectEventSocket(*FPellix);
  }
}

void TfrmParentMain::DrawPellixStatus(int index) {
  imgPellixStatus->setProperty("StatusIcon", index);
  imgPellixStatus->setToolTip(PellixStatusName(index));
  imgPellixStatus->setPixmap(
      PellixStatusPicture(index, imgPellixStatus->width(), imgPellixStatus->devicePixelRatioF()));
  imgPellixStatus->update();
}

bool TfrmParentMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgPellixStatus && event->type() == QEvent::MouseButtonRelease) {
    imgPellixStatusClick();
    return true;
  }
  if (event->type() == QEvent::Show && watched->isWidgetType() && FEventSocketHub) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow() && w->isModal()) FEventSocketHub->SendActToSockets();
  } else if (event->type() == QEvent::WindowStateChange && watched == this && FEventSocketHub) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
      FEventSocketHub->SendActToSockets();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmParentMain::imgPellixStatusClick() {
  if (FPellixStatus) ShowInformation(FPellixStatus->Gist());
}

// --- child windows, dialogs, status bar -------------------------------------------------

QList<TfrmParentChild*> TfrmParentMain::MDIChildren() const {
  QList<TfrmParentChild*> children;
  for (QMdiSubWindow* sub : FMdiArea->subWindowList())
    if (auto* child = qobject_cast<TfrmParentChild*>(sub->widget())) children << child;
  return children;
}

void TfrmParentMain::CloseWindowsForNewUser() {
  const QList<QMdiSubWindow*> windows = FMdiArea->subWindowList();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->close();
}

QWidget* TfrmParentMain::ActiveMDIChild() const {
  QMdiSubWindow* sub = FMdiArea->activeSubWindow();
  if (!sub && !FMdiArea->subWindowList().isEmpty()) sub = FMdiArea->currentSubWindow();
  return sub ? sub->widget() : nullptr;
}

TfrmParentChild* TfrmParentMain::ActiveListWindow() const {
  return qobject_cast<TfrmParentChild*>(ActiveMDIChild());
}

void TfrmParentMain::AddChildWindow(QWidget* window) {
  QMdiSubWindow* sub = FMdiArea->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  window->setAttribute(Qt::WA_DeleteOnClose);
  sub->showMaximized();
  FMdiArea->setActiveSubWindow(sub);
}

void TfrmParentMain::RouteScan(const QString& code) {
  if (code.isEmpty()) return;
  if (TfrmParentBase* dlg = TopDialog()) {
    dlg->ScanInput(code);
  } else if (TfrmParentChild* child = ActiveListWindow()) {
    child->ScanInput(code);
  }
}

void TfrmParentMain::DrawStatusMessage(const QString& message) {
  FStatusPanels[0]->setText(message);
}

void TfrmParentMain::DrawStatusScaner(const QString& status) { FStatusPanels[1]->setText(status); }

void TfrmParentMain::DrawStatusUser(const QString& userName) {
  FStatusPanels[2]->setText(userName);
  FStatusPanels[2]->setFixedWidth(userName.isEmpty() ? 0 : 200);
  FStatusPanels[2]->setVisible(!userName.isEmpty());
}

QString TfrmParentMain::StatusText(int panel) const {
  return panel >= 0 && panel < 5 ? FStatusPanels[panel]->text() : QString();
}

void TfrmParentMain::ShowCurrentUser() {
  if (FSession->UserID() < 1) {
    DrawStatusUser(QString());
    return;
  }
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QStringLiteral("select name, surname from r_workers where id = :P1"));
  q.SetParam(QStringLiteral("P1"), FSession->UserID());
  q.ExecQuery();
  if (q.Eof() || q.Value("NAME").isNull()) {
    DrawStatusUser(QString());
    return;
  }
  DrawStatusUser(
      (q.Value("NAME").toString() + QLatin1Char(' ') + q.Value("SURNAME").toString()).trimmed());
}

bool TfrmParentMain::RightsAllow(const QString& allowed, int rights) {
  if (allowed.isEmpty() || allowed == QLatin1String("all")) return true;
  return allowed.contains(QLatin1Char('~') + QString::number(rights) + QLatin1Char('~'));
}

QList<QToolBar*> TfrmParentMain::ProgramToolBars() const { return findChildren<QToolBar*>(); }

QList<QMenu*> TfrmParentMain::ProgramMenus() const {
  QList<QMenu*> menus;
  for (QAction* a : menuBar()->actions())
    if (a->menu()) menus << a->menu();
  return menus;
}
