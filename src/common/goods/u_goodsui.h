#pragma once
// Small builders the goods dialogs share: named editors, and the size of 80 % of
// the monitor the main window is configured for.
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

#include "forms/f_parentbase.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"

namespace GoodsUi {

inline QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 256) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  return e;
}

// A web search for text (the query key "tbm" = kind: "bks" books, "isch" images), the text
// percent-encoded as UTF-8 so that "&", "#", "+" and blanks stay inside the one query value.
inline QUrl WebSearchUrl(const QString& text, const QString& kind) {
  QUrl url(QStringLiteral("https://www.google.com/search"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
  query.addQueryItem(QStringLiteral("tbm"), kind);
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

inline void FitToMonitor(TfrmParentBase* dialog) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const TWindowHost* main = dialog->Host();
  const int monitor = main ? main->Session().MonitorNumber() : 0;
  QScreen* screen = monitor >= 0 && monitor < screens.size() ? screens[monitor]
                                                             : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  dialog->resize(int(std::lround(area.width() * 0.8)), int(std::lround(area.height() * 0.8)));
}

}  // namespace GoodsUi
