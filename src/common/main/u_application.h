#pragma once
// The application object of every program. Qt has no application-wide exception handler,
// so every event, slot and timer reaches our code through notify(), where an exception that
// escapes is handed to one handler (the main window's; overview: "one application-level
// handler catches what escapes").

#include <QApplication>

#include <exception>
#include <functional>

class QObject;

// Receives every exception that escapes an event handler: the object the event went to and
// the exception. Runs on the main thread.
using TExceptionHandler = std::function<void(QObject* receiver, std::exception_ptr error)>;

class TKorvenaApplication : public QApplication {
 public:
  TKorvenaApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The main window installs its handler at creation; without one, escapes go to stderr.
  static void SetExceptionHandler(TExceptionHandler handler);
  // Hands an exception to the handler, as notify() does (for code that catches by itself,
  // such as queued calls run outside an event).
  static void HandleException(QObject* receiver, std::exception_ptr error);
};
