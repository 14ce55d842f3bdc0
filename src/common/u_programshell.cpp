/*
 * Runs a bare main window with a status bar; the application object must exist before the window,
 * and the event loop's exit code is returned.
 */
#include "u_programshell.h"

#include "u_application.h"
#include <QMainWindow>
#include <QStatusBar>

#include "u_buildinfo.h"

int RunProgramShell(int argc, char** argv, const QString& appCode, const QString& title) {
  TKorvenaApplication app(argc, argv);
  app.setApplicationName(appCode);
  app.setApplicationVersion(QString::fromLatin1(KorvenaVersion));
  QMainWindow window;
  window.setObjectName(appCode);
  window.setWindowTitle(title);
  window.statusBar();
  window.showMaximized();
  return app.exec();
}
