/*
 * Takes exceptions caught beneath Qt calls and hands them to one installed sink later, from the
 * event loop, or logs them when there is no sink or application object.
 */
#include "u_deferredexception.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include "u_abort.h"

Q_LOGGING_CATEGORY(lcExceptions, "korvena.exceptions")

namespace {

TExceptionSink& Sink() {
  static TExceptionSink sink;
  return sink;
}

void LogUnhandled(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    qCWarning(lcExceptions, "Unhandled exception: %s", e.what());
  } catch (...) {
    qCWarning(lcExceptions, "Unhandled exception of unknown type");
  }
}

QSet<const QObject*>& Pending() {
  static QSet<const QObject*> pending;
  return pending;
}

}  // namespace

void SetExceptionSink(TExceptionSink sink) { Sink() = std::move(sink); }

void DeferException(QObject* sender, std::exception_ptr error) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !Sink()) {
    LogUnhandled(error);
    return;
  }
  QMetaObject::invokeMethod(
      app,
      [from = QPointer<QObject>(sender), error] {
        // Checked again because the sink may have been removed while the call was queued.
        if (Sink())
          Sink()(from.data(), error);
        else
          LogUnhandled(error);
      },
      Qt::QueuedConnection);
}

void DeferExceptionOnce(QObject* sender, std::exception_ptr error) {
  if (Pending().contains(sender)) return;
  Pending().insert(sender);
  DeferException(sender, error);
  // Queued after the report to the same receiver, so the sender is released only once the sink has
  // run. The pointer is just a key and is never dereferenced.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [sender] { Pending().remove(sender); }, Qt::QueuedConnection);
  else
    Pending().remove(sender);
}
