#pragma once
// Commands as data: one row a command, with its component name, caption, hint, shortcut, rights
// rule and handler; the builders below make tool-bar actions, menu items and the buttons of a
// window's command row from the rows, in order. Main thread only.
//
// The rights rule of a command lives in the settings node named after it (Panel.<name> for a
// tool-bar command, Menu.<top>.<name> for a menu item); the builders keep that key on the made
// action or button as the property kRightsKeyProperty, and the rights check reads it there.
//
// A panel whose rows are made from data (the tag rows of a goods item) declares the commands of a
// row the same way (TRowCommand): their handlers take the row they were made for.

#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QRect>
#include <QSize>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <functional>
#include <span>
#include <stdexcept>
#include <type_traits>

#include "ui/u_commandicons.h"

// Who checks a command's rights rule.
enum class TCommandRights {
  None,    // nobody: the command is open to every login
  Opener,  // the window opener (or the handler through it) checks the command's node
  Checked  // the builder's connection checks the command's node before the handler runs
};

template <class W>
struct TCommand {
  const char* Name;               // component name ("tbtLogin"), as the settings name its node
  const char* Caption = nullptr;  // UTF-8: a menu item's caption, a button's text
  const char* Hint = nullptr;     // UTF-8: the tool tip; a tool-bar action's text
  void (W::*Click)() = nullptr;   // null: it opens Window, or the window connects it itself
  const char* Window = nullptr;   // the registered window class it opens through the opener
  TCommandRights Rights = TCommandRights::None;
  const char* Key = nullptr;          // the shortcut, portable text ("Ctrl+N")
  const char* Settings = nullptr;     // Latin-1: the settings name ("ButtonLogin"), its icon name
  bool Separator = false;             // a named separator, no command
  bool SeparatorAfter = false;        // an unnamed separator follows (tool bars)
  QToolButton* W::*Button = nullptr;  // the window's member that keeps the made button
  // The rights levels the generated default layer lets in ("~3~~4~"); null: "all".
  const char* DefaultAllowed = nullptr;
};

// A command of one row of a panel made from data: its button stands in the row's strip of
// buttons at Slot and its handler is given that button and the row (a copy, kept with the
// connection).
template <class W, class Row>
struct TRowCommand {
  const char* Caption;         // UTF-8: the button's text
  const char* Hint = nullptr;  // UTF-8: the tool tip
  int Slot = 0;                // the button's place in the strip, from its left
  void (W::*Click)(QToolButton* sender, const Row& row) = nullptr;
  bool (*Enabled)(const Row& row) = nullptr;  // null: always enabled
  const char* Name = nullptr;                 // a component name, when one is looked up
};

inline constexpr const char* kRightsKeyProperty = "RightsKey";
inline constexpr const char* kSettingsNameProperty = "SettingsName";
inline constexpr const char* kDefaultAllowedProperty = "DefaultAllowed";
// Set on every button a row command makes: the programs' wiring test walks them as commands.
inline constexpr const char* kRowCommandProperty = "RowCommand";

// How a command row's buttons look.
struct TCommandLook {
  Qt::ToolButtonStyle Style = Qt::ToolButtonIconOnly;
  QSize Size;              // fixed when valid
  bool HintAsText = true;  // a command without a caption shows its hint as its text
};

namespace CommandDetail {

// The window's connection of a made command: the window opener for Window, else the handler,
// after the rights check when the row asks for it. A window without the opener or the check
// such a row needs gets no connection, which the programs' wiring test reports as a command
// that runs nothing.
template <class W, class TSender>
void Connect(W* window, TSender* sender, const TCommand<W>& c) {
  auto signal = [] {
    if constexpr (std::is_same_v<TSender, QAction>)
      return &QAction::triggered;
    else
      return &QToolButton::clicked;
  }();
  if (c.Window) {
    if constexpr (requires(W * w) { w->OpenCommandWindow(QString(), sender); })
      QObject::connect(sender, signal, window,
                       [window, sender, cls = QString::fromLatin1(c.Window)] {
                         window->OpenCommandWindow(cls, sender);
                       });
    return;
  }
  if (!c.Click) return;
  if (c.Rights == TCommandRights::Checked) {
    if constexpr (requires(W * w) { w->CommandAllowed(sender); })
      QObject::connect(sender, signal, window, [window, sender, click = c.Click] {
        if (window->CommandAllowed(sender)) (window->*click)();
      });
    return;
  }
  QObject::connect(sender, signal, window, [window, click = c.Click] { (window->*click)(); });
}

template <class W>
void Describe(QObject* made, const TCommand<W>& c, const QString& rightsKey) {
  made->setObjectName(QString::fromLatin1(c.Name));
  if (c.Settings) made->setProperty(kSettingsNameProperty, QString::fromLatin1(c.Settings));
  if (c.Rights != TCommandRights::None) made->setProperty(kRightsKeyProperty, rightsKey);
  if (c.DefaultAllowed)
    made->setProperty(kDefaultAllowedProperty, QString::fromLatin1(c.DefaultAllowed));
}

inline QString RightsKey(const QString& node, const char* name) {
  return node.isEmpty() ? QString::fromLatin1(name)
                        : node + QLatin1Char('.') + QString::fromLatin1(name);
}

}  // namespace CommandDetail

// Adds the commands to a tool bar, in order: each a picture (its settings name's, else its
// component name's) with its hint as text and tool tip, or its caption when it has no hint.
template <class W>
void AddToolBarCommands(W* window, QToolBar* bar, std::span<const TCommand<W>> commands) {
  for (const TCommand<W>& c : commands) {
    QAction* a = nullptr;
    if (c.Separator) {
      a = bar->addSeparator();
      a->setObjectName(QString::fromLatin1(c.Name));
      continue;
    }
    const QString hint = QString::fromUtf8(c.Hint);
    a = bar->addAction(CommandIcon(QString::fromLatin1(c.Settings ? c.Settings : c.Name)),
                       hint.isEmpty() && c.Caption ? QString::fromUtf8(c.Caption) : hint);
    a->setToolTip(hint);
    if (c.Key) a->setShortcut(QKeySequence(QString::fromLatin1(c.Key)));
    CommandDetail::Describe(a, c, CommandDetail::RightsKey(QStringLiteral("Panel"), c.Name));
    CommandDetail::Connect(window, a, c);
    if (c.SeparatorAfter) bar->addSeparator();
  }
}

// Adds the commands to a top menu, in order, each with its caption; their rules are in the
// top item's node under Menu.
template <class W>
void AddMenuCommands(W* window, QMenu* menu, std::span<const TCommand<W>> commands) {
  const QString node =
      CommandDetail::RightsKey(QStringLiteral("Menu"), menu->objectName().toLatin1().constData());
  for (const TCommand<W>& c : commands) {
    QAction* a = c.Separator ? menu->addSeparator() : menu->addAction(QString::fromUtf8(c.Caption));
    if (c.Separator) {
      a->setObjectName(QString::fromLatin1(c.Name));
      continue;
    }
    if (c.Hint) a->setToolTip(QString::fromUtf8(c.Hint));
    if (c.Key) a->setShortcut(QKeySequence(QString::fromLatin1(c.Key)));
    CommandDetail::Describe(a, c, CommandDetail::RightsKey(node, c.Name));
    CommandDetail::Connect(window, a, c);
    if (c.SeparatorAfter) menu->addSeparator();
  }
}

// Makes a window's command row: one button a command, added to `layout` when given, kept in
// the row's Button member; a button's rule, when it has one, is in the node under `rightsNode`.
template <class W>
void AddCommandButtons(W* window, QWidget* parent, QLayout* layout,
                       std::span<const TCommand<W>> commands, const TCommandLook& look = {},
                       const QString& rightsNode = {}) {
  for (const TCommand<W>& c : commands) {
    auto* b = new QToolButton(parent);
    const QString hint = QString::fromUtf8(c.Hint);
    b->setToolTip(hint);
    if (c.Caption)
      b->setText(QString::fromUtf8(c.Caption));
    else if (look.HintAsText)
      b->setText(hint);
    if (c.Settings) b->setIcon(CommandIcon(QString::fromLatin1(c.Settings)));
    if (look.Style != Qt::ToolButtonIconOnly) b->setToolButtonStyle(look.Style);
    if (look.Size.isValid()) b->setFixedSize(look.Size);
    if (c.Key) b->setShortcut(QKeySequence(QString::fromLatin1(c.Key)));
    CommandDetail::Describe(b, c, CommandDetail::RightsKey(rightsNode, c.Name));
    CommandDetail::Connect(window, b, c);
    if (c.Button) window->*c.Button = b;
    if (layout) layout->addWidget(b);
  }
}

// The command row as a builder that does not name the window's class, for a declaration
// (TCommandRow): it makes the buttons as AddCommandButtons does, for a window of class W.
template <class W>
std::function<void(QObject*, QWidget*, QLayout*)> CommandRow(std::span<const TCommand<W>> commands,
                                                             const TCommandLook& look = {}) {
  return [commands, look](QObject* window, QWidget* parent, QLayout* layout) {
    W* w = qobject_cast<W*>(window);
    if (!w) throw std::invalid_argument("a command row made for another window class");
    AddCommandButtons<W>(w, parent, layout, commands, look);
  };
}

// Makes a row's buttons in the commands' order (so their tab order): each of first's size, first
// moved Slot widths to the right, shown, and connected to the owner's handler with the row for as
// long as context lives. A command without a handler gets no connection, which the programs'
// wiring test reports as a command that runs nothing.
template <class W, class Row>
QList<QToolButton*> AddRowCommandButtons(W* owner, QObject* context, QWidget* parent,
                                         const Row& row,
                                         std::span<const TRowCommand<W, Row>> commands,
                                         const QRect& first) {
  QList<QToolButton*> made;
  for (const TRowCommand<W, Row>& c : commands) {
    auto* b = new QToolButton(parent);
    if (c.Name) b->setObjectName(QString::fromLatin1(c.Name));
    b->setText(QString::fromUtf8(c.Caption));
    if (c.Hint) b->setToolTip(QString::fromUtf8(c.Hint));
    b->setProperty(kRowCommandProperty, true);
    b->setGeometry(first.translated(c.Slot * first.width(), 0));
    if (c.Enabled) b->setEnabled(c.Enabled(row));
    b->show();
    if (c.Click)
      QObject::connect(b, &QToolButton::clicked, context,
                       [owner, b, row, click = c.Click] { (owner->*click)(b, row); });
    made << b;
  }
  return made;
}
