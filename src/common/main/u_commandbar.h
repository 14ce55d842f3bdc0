#pragma once
// A program main window's tool bar as data: one row a button, in order, each with its
// component name, its settings name, its hint and the window's handler. Main thread only.
// The buttons show their picture; their text (read by screen readers and shown where a
// style puts text) is the hint, or the label of a button without one.

#include <QAction>
#include <QSize>
#include <QString>
#include <QToolBar>

#include <span>

#include "ui/u_commandicons.h"

template <class W>
struct TToolCommand {
  const char*
      Name;  // the action's component name ("tbtLogin"), as the settings' Panel node names it
  const char* Caption;  // Latin-1: the button's settings name ("ButtonLogin"), also its icon name
  const char* Hint;     // UTF-8
  void (W::*Click)();   // null: a button whose handler the window connects itself
  bool SeparatorAfter = false;
  const char* Label = nullptr;  // UTF-8: the text of a button without a hint
};

// Makes the window's tool bar "tlbMain" with one action per command; the window owns it.
template <class W>
QToolBar* BuildCommandBar(W* window, std::span<const TToolCommand<W>> commands,
                          QSize iconSize = {}) {
  auto* bar = new QToolBar(window);
  bar->setObjectName(QStringLiteral("tlbMain"));
  if (iconSize.isValid()) bar->setIconSize(iconSize);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  window->addToolBar(bar);
  for (const TToolCommand<W>& c : commands) {
    const QString hint = QString::fromUtf8(c.Hint);
    QAction* a = bar->addAction(CommandIcon(QString::fromLatin1(c.Caption)),
                                hint.isEmpty() && c.Label ? QString::fromUtf8(c.Label) : hint);
    a->setObjectName(QString::fromLatin1(c.Name));
    a->setProperty("SettingsName", QString::fromLatin1(c.Caption));
    a->setToolTip(hint);
    if (c.Click)
      QObject::connect(a, &QAction::triggered, window,
                       [window, click = c.Click] { (window->*click)(); });
    if (c.SeparatorAfter) bar->addSeparator();
  }
  return bar;
}
