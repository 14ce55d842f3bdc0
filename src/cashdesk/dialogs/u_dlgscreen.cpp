/*
 * Sizes a dialog as a fraction of one screen's full geometry, chosen by the session's monitor
 * number.
 */
#include "u_dlgscreen.h"

#include <QGuiApplication>
#include <QScreen>

#include "forms/f_parentbase.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"

void ResizeToMainMonitor(TfrmParentBase* dialog, double share) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  TWindowHost* host = dialog->Host();
  // Without a host, -1 fails the range check below and the primary screen is used, as for a
  // disconnected monitor.
  const int monitor = host ? host->Session().MonitorNumber() : -1;
  QScreen* screen = monitor >= 0 && monitor < screens.size() ? screens[monitor]
                                                             : QGuiApplication::primaryScreen();
  if (screen)
    dialog->resize(qRound(screen->geometry().width() * share),
                   qRound(screen->geometry().height() * share));
}
