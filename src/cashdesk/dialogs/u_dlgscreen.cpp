#include "u_dlgscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "f_parentmain.h"

void ResizeToMainMonitor(QWidget* dialog, double share) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  TfrmParentMain* main = GetMainForm();
  const int monitor = main ? main->MonitorNumber() : -1;
  QScreen* screen = monitor >= 0 && monitor < screens.size() ? screens[monitor]
                                                             : QGuiApplication::primaryScreen();
  if (screen)
    dialog->resize(qRound(screen->geometry().width() * share),
                   qRound(screen->geometry().height() * share));
}
