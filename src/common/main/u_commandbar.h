#pragma once
// A program main window's tool bar as data: one row a button, in order, each with its
// component name, its caption, its hint and the window's handler. Main thread only.

#include <QAction>
#include <QSize>
#include <QString>
#include <QToolBar>

#include <span>

template <class W>
struct TToolCommand {
  const char* Name;     // the action's component name ("tbtLogin"), as the settings' Panel node names it
  const char* Caption;  // Latin-1
  const char* Hint;     // UTF-8
  void (W::*Click)();   // null: a button whose handler the window connects itself
  bool SeparatorAfter = false;
};

// Makes the window's tool bar "tlbMain" with one action per command; the window owns it.
template <class W>
QToolBar* BuildCommandBar(W* window, std::span<const TToolCommand<W>> commands, QSize iconSize = {}) {
  auto* bar = new QToolBar(window);
  bar->setObjectName(QStringLiteral("tlbMain"));
  if (iconSize.isValid()) bar->setIconSize(iconSize);
  window->addToolBar(bar);
  for (const TToolCommand<W>& c : commands) {
    QAction* a = bar->addAction(QString::fromLatin1(c.Caption));
    a->setObjectName(QString::fromLatin1(c.Name));
    a->setToolTip(QString::fromUtf8(c.Hint));
    if (c.Click) QObject::connect(a, &QAction::triggered, window, [window, click = c.Click] { (window->*click)(); });
    if (c.SeparatorAfter) bar->addSeparator();
  }
  return bar;
}
