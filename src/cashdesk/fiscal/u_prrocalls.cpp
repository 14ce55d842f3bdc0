#include "u_prro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The drain thread's calls onto the main thread and the completion signal.
// --------------------------------------------------------------------

struct TPRROMainCalls::TTask {
  std::function<void()> Fn;
  bool Done = false;
};

TPRROMainCalls::TPRROMainCalls() : FMainThread(QThread::currentThread()) {}
TPRROMainCalls::~TPRROMainCalls() { Cancel(); }

bool TPRROMainCalls::IsMainThread() const { return QThread::currentThread() == FMainThread; }

bool TPRROMainCalls::Call(const std::function<void()>& f) {
  if (IsMainThread()) {
    f();
    return true;
  }
  auto task = std::make_shared<TTask>();
  task->Fn = f;
  {
    std::lock_guard l(FLock);
    if (FCancelled) return false;
    FTasks.push_back(task);
    // The main event loop serves it too, when no wait is running. Posted to our own context
    // under the lock: once Cancel has run no call posts again, and destroying the context
    // drops a call still pending, so the loop never serves a destroyed queue.
    if (QCoreApplication::instance())
      QMetaObject::invokeMethod(
          &FContext, [this] { Serve(); }, Qt::QueuedConnection);
  }
  FCond.notify_all();
  std::unique_lock l(FLock);
  FCond.wait(l, [&] { return task->Done || FCancelled; });
  return task->Done;
}

void TPRROMainCalls::Serve() {
  for (;;) {
    std::shared_ptr<TTask> task;
    {
      std::lock_guard l(FLock);
      if (FTasks.empty()) return;
      task = FTasks.front();
      FTasks.pop_front();
    }
    try {
      task->Fn();
    } catch (...) {
      // The caller's closure reports its own failures; the waiting thread must still go on.
    }
    {
      std::lock_guard l(FLock);
      task->Done = true;
    }
    FCond.notify_all();
  }
}

bool TPRROMainCalls::WaitServing(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    Serve();
    std::unique_lock l(FLock);
    if (FSignalled) {
      FSignalled = false;
      return true;
    }
    const qint64 left = timeoutMs - t.elapsed();
    if (left <= 0) return false;
    FCond.wait_for(l, std::chrono::milliseconds(left),
                   [&] { return FSignalled || !FTasks.empty(); });
  }
}

void TPRROMainCalls::Signal() {
  {
    std::lock_guard l(FLock);
    FSignalled = true;
  }
  FCond.notify_all();
}

void TPRROMainCalls::ResetSignal() {
  std::lock_guard l(FLock);
  FSignalled = false;
}

void TPRROMainCalls::Cancel() {
  {
    std::lock_guard l(FLock);
    FCancelled = true;
    FTasks.clear();
  }
  FCond.notify_all();
}
