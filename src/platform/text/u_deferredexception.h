#pragma once
// Exceptions must not unwind through Qt's own frames (a view calling an item model's data,
// setData or fetchMore, a paint): code called from there catches what it cannot handle and
// hands it over with DeferException, which queues a call of the installed sink (the
// application's exception handler) on the main thread's event loop. Without a sink or an event
// loop the exception is written to the log category korvena.exceptions. Main thread only.

#include <QObject>

#include <exception>
#include <functional>

using TExceptionSink = std::function<void(QObject* sender, std::exception_ptr error)>;

void SetExceptionSink(TExceptionSink sink);
// Queues the exception for the sink; the sender may be gone by then (the sink gets null).
void DeferException(QObject* sender, std::exception_ptr error);
// As DeferException, but while an exception of this sender waits for the sink, later ones are
// dropped (views call data() again on every paint; one report is enough).
void DeferExceptionOnce(QObject* sender, std::exception_ptr error);
