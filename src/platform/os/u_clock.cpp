/*
 * Provides the current time and one-shot timers through a replaceable clock pointer, which starts
 * at the system clock and returns to it when null is installed.
 */
#include "u_clock.h"

#include <QTimer>

namespace {

class TSystemClock final : public IClock {
 public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  void SingleShot(int ms, const QObject* context, std::function<void()> action) override {
    QTimer::singleShot(ms, context, std::move(action));
  }
};

TSystemClock GSystemClock;
IClock* GClock = &GSystemClock;

}  // namespace

IClock& Clock() { return *GClock; }

void SetClock(IClock* clock) { GClock = clock ? clock : &GSystemClock; }
