#pragma once
// A program main window's tool bar as data (ui/u_commands.h): one row a button, in order, each
// with its component name, its settings name, its hint and the window's handler. Main thread
// only. The buttons show their picture; their text (read by screen readers and shown where a
// style puts text) is the hint, or the caption of a button without one.

#include <QSize>
#include <QToolBar>

#include <span>

#include "ui/u_commands.h"

// Makes the window's tool bar "tlbMain" with one action per command; the window owns it.
template <class W>
QToolBar* BuildCommandBar(W* window, std::span<const TCommand<W>> commands, QSize iconSize = {}) {
  auto* bar = new QToolBar(window);
  bar->setObjectName(QStringLiteral("tlbMain"));
  if (iconSize.isValid()) bar->setIconSize(iconSize);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  window->addToolBar(bar);
  AddToolBarCommands(window, bar, commands);
  return bar;
}
