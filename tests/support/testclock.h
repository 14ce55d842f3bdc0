#pragma once
// A clock that moves only when the test moves it: installed on construction, the system clock
// again on destruction. Advance() runs the waits that fall due, earliest first (in the order
// they were scheduled when due together), each at its own moment of Now(), so a wait that
// schedules the next (a countdown) runs as far as the advance reaches.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QTime>

#include <functional>
#include <vector>

#include "u_clock.h"

namespace KorvenaTest {

class TManualClock final : public IClock {
 public:
  explicit TManualClock(const QDateTime& start = QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
      : FStart(start) {
    SetClock(this);
  }
  ~TManualClock() override {
    if (&Clock() == this) SetClock(nullptr);
  }
  TManualClock(const TManualClock&) = delete;
  TManualClock& operator=(const TManualClock&) = delete;

  QDateTime Now() const override { return FStart.addMSecs(FElapsed); }

  void SingleShot(int ms, const QObject* context, std::function<void()> action) override {
    FWaits.push_back(
        {FElapsed + std::max(ms, 0), FNextSeq++, const_cast<QObject*>(context), std::move(action)});
  }

  void Advance(qint64 ms) {
    const qint64 target = FElapsed + std::max<qint64>(ms, 0);
    for (;;) {
      auto next = FWaits.end();
      for (auto it = FWaits.begin(); it != FWaits.end(); ++it)
        if (it->Due <= target && (next == FWaits.end() || it->Due < next->Due ||
                                  (it->Due == next->Due && it->Seq < next->Seq)))
          next = it;
      if (next == FWaits.end()) break;
      TWait wait = std::move(*next);
      FWaits.erase(next);
      FElapsed = std::max(FElapsed, wait.Due);
      if (wait.Context) wait.Action();
    }
    FElapsed = target;
  }

  // Waits still to come whose context lives.
  int Pending() const {
    int n = 0;
    for (const TWait& w : FWaits) n += w.Context ? 1 : 0;
    return n;
  }

 private:
  struct TWait {
    qint64 Due;
    quint64 Seq;
    QPointer<QObject> Context;
    std::function<void()> Action;
  };
  QDateTime FStart;
  qint64 FElapsed = 0;
  quint64 FNextSeq = 0;
  std::vector<TWait> FWaits;
};

}  // namespace KorvenaTest
