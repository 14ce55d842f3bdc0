#include "u_programshell.h"

#include <QTimer>

#include <csignal>
#include <cstdio>

#include "f_parentmain.h"
#include "u_application.h"
#include "u_inputscript.h"
#include "u_keypadfilter.h"
#include "u_logger.h"
#include "u_messages.h"
#include "u_utils.h"

namespace {

const char* KindWord(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Information: return "information";
    case TMsgKind::Warning: return "warning";
    case TMsgKind::Error: return "error";
    case TMsgKind::YesNo: return "yesno";
    case TMsgKind::YesNoCancel: return "yesnocancel";
    case TMsgKind::Input: return "input";
  }
  return "?";
}

}  // namespace

int RunProgram(int argc, char** argv, const std::function<std::unique_ptr<TfrmParentMain>()>& create) {
  // A program restarted by SelfReload inherits its predecessor's standard output and error; once
  // whoever read those is gone, a write must fail rather than kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  TKorvenaApplication app(argc, argv);
  if (qEnvironmentVariable("KORVENA_AUTO_ANSWER") == QLatin1String("1")) {
    SetMessageAnswerer([](const TMsgRequest& request) {
      std::fprintf(stderr, "MESSAGE %s: %s\n", KindWord(request.Kind), request.Text.toUtf8().constData());
      std::fflush(stderr);
      return TMsgReply{request.Kind == TMsgKind::Input ? TMsgAnswer::Cancel : TMsgAnswer::Ok, {}};
    });
  }
  // A script on standard input drives the widgets (unattended runs, end-to-end tests).
  if (qEnvironmentVariable("KORVENA_INPUT_SCRIPT") == QLatin1String("1")) new TInputScript(0, &app);
  // Keypad keys that arrive as navigation keys (Num Lock off) become keypad digits.
  app.installEventFilter(new TKeypadFilter(&app));
  SetShowMessageHook([](const QString& text) { ShowInformation(text); });
  std::unique_ptr<TfrmParentMain> window;
  try {
    window = create();
    window->FormCreate(TStartupInputs::FromProcess());
  } catch (const EStartupAbort& e) {
    return e.ExitCode();
  } catch (const std::exception& e) {
    // A start-up step failed in a way the steps do not handle: the window is not usable.
    if (Logger) Logger->Log(llError, QStringLiteral("Start-up failed: %1").arg(QString::fromUtf8(e.what())));
    ShowError(QStringLiteral("Програму не вдалося запустити:\r\n") + QString::fromUtf8(e.what()));
    return 1;
  }
  // The after-load step (the login dialog, a shut-down command) runs inside the event loop, so
  // that quitting from it ends the loop.
  QTimer::singleShot(0, window.get(), [w = window.get()] { w->DoStuffAfterLoad(); });
  const int code = app.exec();
  window.reset();
  return code;
}
