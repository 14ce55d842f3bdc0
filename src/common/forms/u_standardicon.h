#pragma once
// A style's standard icon, made once per style: the style reads and decodes every image file
// of an icon anew on each call, and every dialog asks for the same few. Main thread.
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>

inline QIcon StandardIcon(QStyle* style, QStyle::StandardPixmap which) {
  static QPointer<QStyle> madeBy;
  static QHash<int, QIcon> icons;
  if (madeBy != style) {
    icons.clear();
    madeBy = style;
  }
  auto it = icons.find(int(which));
  if (it == icons.end()) it = icons.insert(int(which), style->standardIcon(which));
  return *it;
}
