#pragma once
// TShutdownSignals: TERM, INT and HUP handed to the main thread, where the program ends as a
// user's close ends it (u_programshell.cpp).
//
// The handler only writes the signal's number to a pipe that a socket notifier reads on the
// main thread. The database client installs process-wide SIGINT and SIGTERM handlers of its own
// at its first attach (they drop every connection and let the program go on); Reclaim, run after
// every attach attempt, puts ours back. One object per process, main thread.
//
// Whatever the main thread is doing (a start-up step, a call blocked on a frozen network), a
// watchdog thread ends the process GraceMs after the first signal: with the exit code noted by
// NoteExitCode when the program had finished (an exit handler that hangs), else with 1 and an
// error line in the log. NoteExitCode arms the same watchdog for the exit itself.

#include <QObject>

class QSocketNotifier;

class TShutdownSignals : public QObject {
  Q_OBJECT

 public:
  static constexpr int GraceMs = 4500;

  explicit TShutdownSignals(QObject* parent = nullptr);
  ~TShutdownSignals() override;

  // Installs our handler again for each of the three signals whose handler is not ours. Any
  // thread; does nothing while no TShutdownSignals exists.
  static void Reclaim();
  // "SIGTERM", "SIGINT", "SIGHUP" (else "signal N").
  static QString SignalName(int signo);
  // The program's exit code, once it is known: the process ends with it at the latest GraceMs
  // later.
  static void NoteExitCode(int code);
  // True once a signal has begun closing the program: every question is then answered with
  // its own default button, whatever KORVENA_AUTO_ANSWER says. Main thread.
  static bool Closing();
  static void SetClosing();

 signals:
  void Received(int signo);

 private:
  void ReadPipe();

  QSocketNotifier* FNotifier = nullptr;
};
