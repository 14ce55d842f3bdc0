#pragma once
// TInputScript: drives a running program from its standard input, as a user at the keyboard
// would, for unattended runs and end-to-end tests (KORVENA_INPUT_SCRIPT=1, see RunProgram).
// One command a line, run in order; each waits (up to 10 s) until its widget is shown:
//
//   type PATH TEXT    focus the widget and type TEXT, one key press and release per character
//                     (a spin box is entered as by Tab: a date editor's sections fill in turn
//                     from digits, "04032026"; a list box chooses the entry TEXT starts, as
//                     typed on the box)
//   key PATH KEYS     one key combination in QKeySequence text ("Return", "Ctrl+Return", "Esc")
//   click PATH        left mouse button pressed and released at the widget's centre; a PATH
//                     naming an action (a tool button's or a menu item's) triggers it
//   text PATH         writes "TEXT PATH: <the widget's text>" to standard output (a list's
//                     current entry, a date editor's text)
//   expect PATH TEXT  waits until the widget shows TEXT, then writes the same line ("text")
//   gone PATH         waits until the widget is no longer shown, then writes "GONE PATH"
//   cell PATH ROW COL makes the grid's cell (model row and column, from 0, or the column's
//                     field name) current and, in a grid that takes edits, opens its
//                     editor; the "type" and "key" commands that follow go to the editor
//   close PATH        closes the widget's window as its title bar's close button does: the
//                     main window's inner window (MDI child) holding it, else its own window
//   rows PATH         once every row of the grid has arrived, writes "ROWS PATH: <rows shown>"
//   read PATH ROW FIELD  writes "CELL PATH ROW FIELD: <text>", the shown row's value of the field
//   footer PATH FIELD writes "FOOTER PATH FIELD: <the footer's sum>", every row counted
//   rclick PATH       right mouse button pressed and released at the widget's centre, then
//                     the context-menu request a right click makes; a menu it pops up is a
//                     top-level window whose actions "click" triggers
//   answer NAME BUTTON  the next message box named NAME ("msgQuestion") is answered with its
//                     BUTTON ("btnYes", "btnNo", "btnCancel", "btnOk") in place of the automatic
//                     answer, and "ANSWER NAME BUTTON: <its text>" is written; without
//                     automatic answers it waits for the shown box and presses the button
//
// A command that opens a modal dialog does not hold up the script: the commands after it run
// inside the dialog's loop. The message boxes and the text prompt are named (see
// MessageDialogName in u_messages.h): "msgQuestion/btnYes" presses a question's Yes.
//
// The file chooser is "dlgChooseFile": "type dlgChooseFile/fileNameEdit PATH" gives the file,
// "type dlgChooseFile/fileTypeCombo TEXT" chooses the filter that TEXT begins (a list takes
// typed text as its entry's first letters), "click dlgChooseFile/btnOk" accepts (btnCancel).
//
// PATH is a top-level window's object name followed by "/"-separated names of components
// below it ("dlgLogin/edtUsername", "frmDorvaMain/StatusPanel0"). A command whose widget does
// not appear writes "SCRIPT ERROR: ..." to standard error and the next one runs.
//
// The script goes through the same widgets and handlers as a user's input: it grants nothing
// the keyboard does not (a login still needs the worker's password). Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "widgets/u_messages.h"

class QSocketNotifier;
class QWidget;

class TInputScript : public QObject {
  Q_OBJECT

 public:
  // Reads commands from the file descriptor (standard input by default).
  // autoAnswers: the program answers its message boxes itself (QueuedAnswer first).
  explicit TInputScript(int fd = 0, QObject* parent = nullptr, bool autoAnswers = false);

  // Queues one command line (also for in-process use).
  void AddLine(const QString& line);
  // The widget that PATH names when it is shown, else null.
  static QWidget* FindWidget(const QString& path);
  // The answer an "answer" command queued for this message box, taken off the queue; the
  // automatic answerer asks it before giving the box its default button.
  static std::optional<TMsgReply> QueuedAnswer(const TMsgRequest& request);

 private:
  void ReadInput();
  void ScheduleStep(int delayMs);
  void Step();
  // True when the command ran (or failed for good); false to try again later.
  bool Run(const QString& line);

  int FFd;
  bool FAutoAnswers;
  QSocketNotifier* FNotifier = nullptr;
  bool FTicking = false;
  QByteArray FPending;
  QStringList FQueue;
  QString FWaitingFor;  // the command that waits for its widget, and for how long
  int FWaitedMs = 0;
  QString FLastText;
};
