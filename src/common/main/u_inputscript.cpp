#include "main/u_inputscript.h"

#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "widgets/u_messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <deque>

namespace {

constexpr int kStepMs = 50;
constexpr int kPatienceMs = 10000;

QObject* FindObject(const QString& path) {
  const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (names.isEmpty()) return nullptr;
  QWidget* top = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != names.first()) continue;
    if (!top || (w->isVisible() && !top->isVisible())) top = w;
  }
  if (!top) return nullptr;
  QObject* at = top;
  for (qsizetype i = 1; i < names.size() && at; ++i) {
    QObject* next = at->findChild<QWidget*>(names.at(i));
    if (!next) next = at->findChild<QObject*>(names.at(i));
    at = next;
  }
  return at;
}

QString TextOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
  return w->windowTitle();
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &press);
  // The press may have closed or replaced the widget's window; the release goes where focus is.
  QWidget* now = QApplication::focusWidget() ? QApplication::focusWidget() : target;
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(now, &release);
}

// A grid is a composite whose keys belong to its one item view: typing "into the grid" means
// typing into its current cell.
QWidget* KeyTarget(QWidget* w) {
  if (qobject_cast<QAbstractItemView*>(w) || w->isWindow()) return w;
  // A list's popup is an item view of its own: keys typed "into the list" go to the list,
  // which chooses the entry they begin (a file chooser's filter).
  if (qobject_cast<QComboBox*>(w)) return w;
  QList<QAbstractItemView*> views = w->findChildren<QAbstractItemView*>();
  views.removeIf([](QAbstractItemView* v) { return qobject_cast<QHeaderView*>(v) != nullptr; });
  return views.size() == 1 ? views.first() : w;
}

// The grid a path names: the grid itself, or the one grid inside the named widget.
TDBGrid* GridOf(QWidget* w) {
  if (auto* grid = qobject_cast<TDBGrid*>(w)) return grid;
  for (QWidget* at = w->parentWidget(); at; at = at->parentWidget())
    if (auto* grid = qobject_cast<TDBGrid*>(at)) return grid;
  const QList<TDBGrid*> grids = w->findChildren<TDBGrid*>();
  return grids.size() == 1 ? grids.first() : nullptr;
}

void Answer(const char* tag, const QString& what, const QString& text) {
  std::printf("%s %s: %s\n", tag, what.toUtf8().constData(), text.toUtf8().constData());
  std::fflush(stdout);
}

void ScriptError(const QString& text) {
  std::fprintf(stderr, "SCRIPT ERROR: %s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

void Focus(QWidget* w) {
  w->window()->activateWindow();
  // A grid's open cell editor (the one "cell" opened) keeps the focus when the grid is named:
  // taking it away would close the editor before the keys reach it. Any other named widget
  // takes the focus, as a click on it would.
  QWidget* focus = w->window()->focusWidget();
  if (qobject_cast<QAbstractItemView*>(w) && focus && focus != w && w->isAncestorOf(focus)) return;
  w->setFocus(Qt::OtherFocusReason);
}

// A press and release of the button at the widget's centre; a right click then asks for the
// widget's context menu, as the window system does.
void MouseClick(QWidget* w, Qt::MouseButton button) {
  QPointer<QWidget> guard(w);
  const QPointF centre = QRectF(w->rect()).center();
  const QPointF global = w->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  if (!guard) return;
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, button, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
  if (!guard || button != Qt::RightButton) return;
  QContextMenuEvent menu(QContextMenuEvent::Mouse, centre.toPoint(), global.toPoint());
  QCoreApplication::sendEvent(w, &menu);
}

// --- "answer": a named message box answered with a chosen button ----------------------------

struct TQueuedAnswer {
  QString Dialog;
  QString Button;
  TMsgAnswer Answer;
};

std::deque<TQueuedAnswer>& QueuedAnswers() {
  static std::deque<TQueuedAnswer> queue;
  return queue;
}

bool AnswerOfButton(const QString& button, TMsgAnswer* answer) {
  static const QList<QPair<QString, TMsgAnswer>> buttons = {
      {QStringLiteral("btnYes"), TMsgAnswer::Yes},
      {QStringLiteral("btnNo"), TMsgAnswer::No},
      {QStringLiteral("btnCancel"), TMsgAnswer::Cancel},
      {QStringLiteral("btnOk"), TMsgAnswer::Ok}};
  for (const auto& b : buttons)
    if (b.first == button) {
      *answer = b.second;
      return true;
    }
  return false;
}

}  // namespace

std::optional<TMsgReply> TInputScript::QueuedAnswer(const TMsgRequest& request) {
  std::deque<TQueuedAnswer>& queue = QueuedAnswers();
  const QString dialog = MessageDialogName(request.Kind);
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->Dialog != dialog) continue;
    const TQueuedAnswer a = *it;
    queue.erase(it);
    Answer("ANSWER", a.Dialog + QLatin1Char(' ') + a.Button, request.Text);
    const bool typed = request.Kind == TMsgKind::Input && a.Answer == TMsgAnswer::Ok;
    return TMsgReply{a.Answer, typed ? request.InputDefault : QString()};
  }
  return std::nullopt;
}

TInputScript::TInputScript(int fd, QObject* parent, bool autoAnswers)
    : QObject(parent), FFd(fd), FAutoAnswers(autoAnswers) {
  if (fd >= 0) {
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TInputScript::ReadInput);
  }
}

void TInputScript::AddLine(const QString& line) {
  if (line.trimmed().isEmpty()) return;
  FQueue << line.trimmed();
  // An idle script's last command ran a full tick ago at least (its tick found the queue
  // empty), so the first new one runs at once rather than a tick later: a command that reads
  // what is already shown answers when it is read.
  if (!FTicking) ScheduleStep(0);
}

void TInputScript::ScheduleStep(int delayMs) {
  // A fresh single-shot timer per tick: a repeating timer is not fired again while its own
  // slot runs, so a command that opened a modal dialog would stall every later one.
  FTicking = true;
  QTimer::singleShot(delayMs, this, &TInputScript::Step);
}

QWidget* TInputScript::FindWidget(const QString& path) {
  auto* w = qobject_cast<QWidget*>(FindObject(path));
  return w && w->isVisible() ? w : nullptr;
}

void TInputScript::ReadInput() {
  char buffer[4096];
  const ssize_t n = ::read(FFd, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    FNotifier->setEnabled(false);  // end of the script
    if (!FPending.isEmpty()) AddLine(QString::fromUtf8(FPending));
    FPending.clear();
    return;
  }
  FPending.append(buffer, n);
  for (qsizetype end = FPending.indexOf('\n'); end >= 0; end = FPending.indexOf('\n')) {
    AddLine(QString::fromUtf8(FPending.left(end)));
    FPending.remove(0, end + 1);
  }
}

void TInputScript::Step() {
  // One command per tick: what it started (a dialog, a window) gets the time to appear. The
  // next tick is scheduled before the command runs: one that opens a modal dialog runs the
  // later commands from inside that dialog's loop.
  FTicking = false;
  if (FQueue.isEmpty()) return;
  const QString line = FQueue.takeFirst();
  ScheduleStep(kStepMs);
  if (Run(line)) {
    if (FWaitingFor == line) FWaitingFor.clear();
    return;
  }
  if (FWaitingFor != line) {
    FWaitingFor = line;
    FWaitedMs = 0;
    FLastText.clear();
  }
  FWaitedMs += kStepMs;
  if (FWaitedMs < kPatienceMs) {
    FQueue.prepend(line);
    return;
  }
  std::fprintf(stderr, "SCRIPT ERROR: nothing shown for: %s (last text: %s)\n",
               line.toUtf8().constData(), FLastText.toUtf8().constData());
  std::fflush(stderr);
  FWaitingFor.clear();
  FLastText.clear();
}

bool TInputScript::Run(const QString& line) {
  const QString command = line.section(QLatin1Char(' '), 0, 0);
  const QString path = line.section(QLatin1Char(' '), 1, 1);
  const QString argument = line.section(QLatin1Char(' '), 2);
  if (command == QLatin1String("click")) {
    if (auto* action = qobject_cast<QAction*>(FindObject(path))) {
      if (!action->isEnabled()) return false;
      action->trigger();
      return true;
    }
  }
  if (command == QLatin1String("answer")) {
    TQueuedAnswer answer{path, argument.trimmed(), TMsgAnswer::Ok};
    if (!AnswerOfButton(answer.Button, &answer.Answer)) {
      ScriptError(QStringLiteral("unknown button: ") + line);
      return true;
    }
    // The real boxes are shown: the button is pressed once its box is there.
    if (!FAutoAnswers)
      return Run(QStringLiteral("click ") + path + QLatin1Char('/') + answer.Button);
    QueuedAnswers().push_back(answer);
    return true;
  }
  QWidget* w = FindWidget(path);
  if (command == QLatin1String("gone")) {
    if (w) return false;
    std::printf("GONE %s\n", path.toUtf8().constData());
    std::fflush(stdout);
    return true;
  }
  if (!w) return false;
  if (command == QLatin1String("text") || command == QLatin1String("expect")) {
    const QString text = TextOf(w);
    if (command == QLatin1String("expect") && text != argument) {
      // The last text seen is what a timed-out expectation reports.
      FLastText = text;
      return false;
    }
    std::printf("TEXT %s: %s\n", path.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stdout);
    return true;
  }
  if (command == QLatin1String("rows") || command == QLatin1String("read") ||
      command == QLatin1String("footer")) {
    TDBGrid* grid = GridOf(w);
    if (!grid || !grid->ViewModel()) {
      ScriptError(QStringLiteral("not a grid: ") + line);
      return true;
    }
    // A report still fetching its rows answers once they are all in.
    if (grid->RowsPending()) return false;
    const QStringList args = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (command == QLatin1String("rows")) {
      Answer("ROWS", path, QString::number(grid->VisibleRowCount()));
      return true;
    }
    const QString field = args.value(command == QLatin1String("read") ? 1 : 0);
    const int column = ModelFieldColumn(grid->ViewModel(), field);
    if (column < 0) {
      ScriptError(QStringLiteral("no such field: ") + line);
      return true;
    }
    if (command == QLatin1String("footer")) {
      Answer("FOOTER", path + QLatin1Char(' ') + field, grid->FooterText(field));
      return true;
    }
    bool rowOk = false;
    const int row = args.value(0).toInt(&rowOk);
    if (!rowOk) {
      ScriptError(QStringLiteral("not a row number: ") + line);
      return true;
    }
    const QModelIndex index = grid->ViewModel()->index(row, column);
    if (!index.isValid()) return false;  // the row may not be there yet
    Answer("CELL", path + QLatin1Char(' ') + argument, index.data(Qt::DisplayRole).toString());
    return true;
  }
  if (!w->isEnabled()) return false;
  if (command == QLatin1String("type") || command == QLatin1String("key") ||
      command == QLatin1String("cell"))
    w = KeyTarget(w);
  if (command == QLatin1String("type")) {
    Focus(w);
    // A spin box entered by Tab selects its first section (a date editor's day), so typed
    // digits fill the sections in turn. An inactive window (offscreen) never delivers that
    // focus-in: the cursor stays after the full text and every key is rejected.
    if (qobject_cast<QAbstractSpinBox*>(w) && !w->hasFocus()) {
      QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
      QCoreApplication::sendEvent(w, &in);
    }
    // Keys go where the focus is once the first one has moved it (a grid cell's editor).
    for (const QChar c : argument) {
      // The window's own focus child: the application's focus is unset while the window is
      // inactive (offscreen), yet the editor a key opened has taken the window's focus.
      QWidget* target = w->window()->focusWidget();
      if (!target || (target != w && !w->isAncestorOf(target))) target = w;
      SendKey(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
  } else if (command == QLatin1String("key")) {
    const QKeySequence sequence = QKeySequence::fromString(argument, QKeySequence::PortableText);
    if (sequence.isEmpty()) {
      std::fprintf(stderr, "SCRIPT ERROR: unknown key: %s\n", argument.toUtf8().constData());
      std::fflush(stderr);
      return true;
    }
    Focus(w);
    // Inside a grid whose cell editor is open, the key goes to the editor.
    QWidget* target = w->window()->focusWidget();
    if (!target || (target != w && !w->isAncestorOf(target))) target = w;
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    const QString text =
        key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
    SendKey(target, key, combination.keyboardModifiers(), text);
  } else if (command == QLatin1String("cell")) {
    auto* view = qobject_cast<QAbstractItemView*>(w);
    const QStringList rc = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool rowOk = false, columnOk = false;
    const int row = rc.value(0).toInt(&rowOk);
    int column = rc.value(1).toInt(&columnOk);
    // A field name stands for its column: a user's layout may move columns about.
    if (!columnOk && view && !rc.value(1).isEmpty())
      if (TDBGrid* grid = GridOf(view); grid && grid->ViewModel() == view->model()) {
        column = ModelFieldColumn(grid->ViewModel(), rc.value(1));
        columnOk = column >= 0;
      }
    if (!view || !view->model() || !rowOk || !columnOk) {
      std::fprintf(stderr, "SCRIPT ERROR: not a grid cell: %s\n", line.toUtf8().constData());
      std::fflush(stderr);
      return true;
    }
    const QModelIndex index = view->model()->index(row, column);
    if (!index.isValid()) return false;  // the rows may still be arriving
    Focus(view);
    view->setCurrentIndex(index);
    // As a user's click: a grid that takes no edits opens no editor (one opened anyway would
    // write its cell back on losing focus and move the grid's dataset).
    if (view->editTriggers() != QAbstractItemView::NoEditTriggers) view->edit(index);
  } else if (command == QLatin1String("close")) {
    QWidget* frame = w->window();
    for (QWidget* at = w; at && at != frame; at = at->parentWidget())
      if (qobject_cast<QMdiSubWindow*>(at)) {
        frame = at;
        break;
      }
    frame->close();
  } else if (command == QLatin1String("click") || command == QLatin1String("rclick")) {
    MouseClick(w, command == QLatin1String("click") ? Qt::LeftButton : Qt::RightButton);
  } else {
    std::fprintf(stderr, "SCRIPT ERROR: unknown command: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
  }
  return true;
}
