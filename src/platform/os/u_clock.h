#pragma once
// The time of day and the timed waits of the programs, behind one small interface so that a
// test can move time on by hand instead of waiting for it. The programs use the system clock;
// a test installs its own (tests/support/testclock.h) before it creates the windows.
//
// Main thread only: the clock is installed, read and scheduled on the thread of the event loop.

#include <QDateTime>

#include <functional>

class QObject;

class IClock {
 public:
  virtual ~IClock() = default;
  virtual QDateTime Now() const = 0;
  // Runs `action` once, `ms` milliseconds from now, from the event loop; never when `context`
  // is destroyed first (deleting the context is how a wait is cancelled).
  virtual void SingleShot(int ms, const QObject* context, std::function<void()> action) = 0;
};

// The installed clock; the system clock unless another was installed.
IClock& Clock();
// Installs `clock` (the caller keeps ownership); null restores the system clock. Waits that
// were scheduled before stay with the clock that scheduled them.
void SetClock(IClock* clock);
