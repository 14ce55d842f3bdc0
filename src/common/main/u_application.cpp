#include "main/u_application.h"

#include <QMetaObject>

#include <cstdio>

#include "u_abort.h"
#include "u_deferredexception.h"

namespace {

TExceptionHandler& Handler() {
  static TExceptionHandler handler;
  return handler;
}

}  // namespace

TKorvenaApplication::TKorvenaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TKorvenaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(receiver, std::current_exception());
    return false;
  }
}

void TKorvenaApplication::SetExceptionHandler(TExceptionHandler handler) {
  Handler() = std::move(handler);
  // What item models and paints catch arrives here by a queued call, as from notify().
  SetExceptionSink(&TKorvenaApplication::HandleException);
}

void TKorvenaApplication::HandleException(QObject* receiver, std::exception_ptr error) {
  if (Handler()) {
    try {
      Handler()(receiver, error);
      return;
    } catch (...) {
      // A failing handler must not take the program down; fall through to stderr.
    }
  }
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // A silent refusal stays silent.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled exception in %s: %s\n",
                 receiver ? receiver->metaObject()->className() : "?", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unhandled exception of unknown type\n");
  }
}
