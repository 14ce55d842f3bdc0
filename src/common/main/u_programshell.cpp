#include "main/u_programshell.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "forms/f_parentbase.h"
#include "main/f_parentmain.h"
#include "main/u_application.h"
#include "main/u_inputscript.h"
#include "main/u_shutdownsignals.h"
#include "u_abort.h"
#include "u_fbdatabase.h"
#include "u_keypadfilter.h"
#include "ui/u_commandicons.h"
#include "widgets/u_messages.h"

namespace {

const char* KindWord(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Information:
      return "information";
    case TMsgKind::Warning:
      return "warning";
    case TMsgKind::Error:
      return "error";
    case TMsgKind::YesNo:
      return "yesno";
    case TMsgKind::YesNoCancel:
      return "yesnocancel";
    case TMsgKind::Input:
      return "input";
  }
  return "?";
}

QtMessageHandler GPreviousHandler = nullptr;

// Warnings of our own categories (the data layer's lost connections, failed statements) belong
// in the log file as well as on standard error.
void ForwardToLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* category = context.category ? context.category : "";
  if (type != QtDebugMsg && type != QtInfoMsg && std::strncmp(category, "korvena", 7) == 0)
    LogLine(type == QtWarningMsg ? llWarn : llError,
            QString::fromLatin1(category) + QStringLiteral(": ") + message);
  if (GPreviousHandler) {
    GPreviousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
  }
}

// Ends the program on TERM, INT or HUP as a user's close ends it: every open dialog and message
// box is answered with its own default button (a message box's, the login's Cancel), and once
// the nested event loops they ran have unwound, the main window is closed (its close saves the
// user's settings) and the event loop ends with 0. A question the close itself asks (Vimo's
// open fiscal shift) is answered the same way while the close runs.
class TSignalShutdown : public QObject {
 public:
  TSignalShutdown() = default;

  void SetWindow(TfrmParentMain* window) { FWindow = window; }
  void SetMainLoopRunning() { FMainLoopRunning = true; }
  bool Requested() const { return FRequested; }

  void Begin(int signo) {
    if (FRequested) return;
    FRequested = true;
    LogLine(llInfo, QStringLiteral("Received %1; closing the program.")
                        .arg(TShutdownSignals::SignalName(signo)));
    TShutdownSignals::SetClosing();
    Step();
  }

 private:
  // Each tick is a fresh single-shot timer, scheduled before anything that may open a dialog:
  // a repeating timer is not fired again while its own slot runs, so a question opened by the
  // close would never be answered.
  void Step() {
    AnswerModals();
    // The main loop alone: no dialog's loop is still on the stack.
    if (!FMainLoopRunning || QThread::currentThread()->loopLevel() > 1) {
      QTimer::singleShot(20, this, &TSignalShutdown::Step);
      return;
    }
    if (FClosing) return;
    FClosing = true;
    FInClose = true;
    QTimer::singleShot(20, this, &TSignalShutdown::AnswerDuringClose);
    if (FWindow) FWindow->close();
    FInClose = false;
    QCoreApplication::exit(0);
  }

  void AnswerDuringClose() {
    if (!FInClose) return;
    QTimer::singleShot(20, this, &TSignalShutdown::AnswerDuringClose);
    AnswerModals();
  }

  void AnswerModals() {
    for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
      QApplication::activePopupWidget()->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible() || widget == FWindow.data() || !widget->isModal()) continue;
      if (auto* form = qobject_cast<TfrmParentBase*>(widget))
        form->AnswerDefault();
      else if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();  // a message box's Escape: its default button (u_messages.cpp)
      else
        widget->close();
    }
  }

  QPointer<TfrmParentMain> FWindow;
  bool FRequested = false;
  bool FClosing = false;
  bool FInClose = false;
  bool FMainLoopRunning = false;
};

int RunProgramLoop(int argc, char** argv,
                   const std::function<std::unique_ptr<TfrmParentMain>()>& create) {
  // A program restarted by SelfReload inherits its predecessor's standard output and error; once
  // whoever read those is gone, a write must fail rather than kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  TKorvenaApplication app(argc, argv);
  TShutdownSignals relay;
  TFbDatabase::SetAfterAttachHook(&TShutdownSignals::Reclaim);
  GPreviousHandler = qInstallMessageHandler(ForwardToLog);
  TSignalShutdown shutdown;
  QObject::connect(&relay, &TShutdownSignals::Received, &shutdown, &TSignalShutdown::Begin);
  ApplyProgramLooks(app);
  // Unattended runs: "1" presses each dialog's own default button, "yes" confirms every
  // question (and takes a prompt's proposed text), so that a run can confirm what it must.
  const QString autoAnswer = qEnvironmentVariable("KORVENA_AUTO_ANSWER");
  const bool autoAnswers = autoAnswer == QLatin1String("1") || autoAnswer == QLatin1String("yes");
  if (autoAnswers) {
    const bool confirm = autoAnswer == QLatin1String("yes");
    SetMessageAnswerer([confirm](const TMsgRequest& request) {
      // A script may have chosen this box's button ("answer").
      if (std::optional<TMsgReply> queued = TInputScript::QueuedAnswer(request)) return *queued;
      std::fprintf(stderr, "MESSAGE %s: %s\n", KindWord(request.Kind),
                   request.Text.toUtf8().constData());
      std::fflush(stderr);
      // A signal's close confirms nothing: every question takes its default.
      if (!confirm || TShutdownSignals::Closing())
        return TMsgReply{DefaultAnswerOf(request.Kind), {}};
      switch (request.Kind) {
        case TMsgKind::YesNo:
        case TMsgKind::YesNoCancel:
          return TMsgReply{TMsgAnswer::Yes, {}};
        case TMsgKind::Input:
          return TMsgReply{TMsgAnswer::Ok, request.InputDefault};
        default:
          return TMsgReply{TMsgAnswer::Ok, {}};
      }
    });
  }
  // A script on standard input drives the widgets (unattended runs, end-to-end tests).
  if (qEnvironmentVariable("KORVENA_INPUT_SCRIPT") == QLatin1String("1"))
    new TInputScript(0, &app, autoAnswers);
  // Keypad keys that arrive as navigation keys (Num Lock off) become keypad digits.
  app.installEventFilter(new TKeypadFilter(&app));
  SetShowMessageHook([](const QString& text) { ShowInformation(text); });
  std::unique_ptr<TfrmParentMain> window;
  // Whatever way the program ends, its windows go before the main window's own destructors run.
  struct TReleaseWindows {
    std::unique_ptr<TfrmParentMain>& Window;
    ~TReleaseWindows() {
      if (Window) Window->ReleaseWindows();
    }
  } releaseWindows{window};
  try {
    // The connection is opened while the window is built.
    const TStartupInputs inputs = TStartupInputs::FromProcess();
    TfrmParentMain::StartConnectingEarly(inputs);
    window = create();
    shutdown.SetWindow(window.get());
    window->FormCreate(inputs);
  } catch (const EStartupAbort& e) {
    return e.ExitCode();
  } catch (const EAbort&) {
    return 1;  // a step refused and already told the user
  } catch (const std::exception& e) {
    // A start-up step failed in a way the steps do not handle: the window is not usable.
    if (Logger)
      Logger->Log(llError, QStringLiteral("Start-up failed: %1").arg(QString::fromUtf8(e.what())));
    ShowError(QStringLiteral("Програму не вдалося запустити:\r\n") + ErrorForUser(e));
    return 1;
  }
  // The after-load step (the login dialog, a shut-down command) runs inside the event loop, so
  // that quitting from it ends the loop.
  QTimer::singleShot(0, window.get(), [w = window.get(), &shutdown] {
    if (!shutdown.Requested()) w->DoStuffAfterLoad();
  });
  shutdown.SetMainLoopRunning();
  const int code = app.exec();
  LogLine(llInfo, QStringLiteral("Program closed with exit code %1.").arg(code));
  window->ReleaseWindows();
  window.reset();
  return code;
}

}  // namespace

void ApplyProgramLooks(QApplication& app) {
  ApplyProgramLocale();
  // Qt's own dialogs and buttons (file dialogs, context menus) speak the programs' language.
  auto* qtTranslator = new QTranslator(&app);
  if (qtTranslator->load(QLocale(QLocale::Ukrainian, QLocale::Ukraine), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTranslator);
  else
    LogLine(llWarn,
            QStringLiteral(
                "Qt's Ukrainian translations are not installed; its own dialogs stay in English."));
  // Every window, inner ones included, shows an office picture of the theme, never Qt's logo.
  UseDesktopIconTheme();
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("applications-office"),
                       QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"))));
}

int RunProgram(int argc, char** argv,
               const std::function<std::unique_ptr<TfrmParentMain>()>& create) {
  const int code = RunProgramLoop(argc, argv, create);
  TShutdownSignals::NoteExitCode(code);
  return code;
}
