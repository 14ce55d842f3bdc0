/*
 * Fans one message out to many receivers over a pool of threads. Start copies its input into a
 * TRun, the workers claim letters from it through a shared counter, and each result is posted back
 * to the queue's thread, where Deliver counts it. The counters and FRunning change only in Start
 * and Deliver, on that thread, so they need no lock; Next and Cancel are shared with the workers
 * and therefore atomic.
 */
#include "u_massmailqueue.h"

#include "core/u_logger.h"
#include "link/u_sendmail.h"

#include <QPointer>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct TMassMailQueue::TRun {
  TMassMailAccount Account;
  TMimeMessage Message;
  QList<TMassMailLetter> Letters;
  std::atomic<int> Next{0};
  std::atomic<bool> Cancel{false};
  std::vector<std::thread> Workers;
};

TMassMailQueue::TMassMailQueue(QObject* parent) : QObject(parent) {}

TMassMailQueue::~TMassMailQueue() {
  if (FRun) FRun->Cancel = true;
  Join();
}

void TMassMailQueue::Join() {
  if (!FRun) return;
  for (std::thread& t : FRun->Workers)
    if (t.joinable()) t.join();
  FRun->Workers.clear();
}

bool TMassMailQueue::Start(const TMassMailAccount& account, const TMimeMessage& message,
                           const QList<TMassMailLetter>& letters, int connections) {
  if (FRunning) return false;
  // Workers hold a raw pointer to the run, so they must have ended before FRun is replaced.
  Join();
  FRun = std::make_shared<TRun>();
  FRun->Account = account;
  FRun->Message = message;
  FRun->Letters = letters;
  FDone = FSent = FFailed = 0;
  FTotal = int(letters.size());
  FRunning = true;
  // Without letters no Deliver would ever come, so Finished is emitted here, before Start returns.
  if (letters.isEmpty()) {
    FRunning = false;
    emit Finished(0, 0);
    return true;
  }
  // No more threads than letters: 3 connections for 2 letters start 2 workers.
  const int workers = std::max(1, std::min(connections, int(letters.size())));
  QPointer<TMassMailQueue> self(this);
  for (int i = 0; i < workers; ++i) {
    FRun->Workers.emplace_back([run = FRun.get(), self] {
      for (;;) {
        // fetch_add gives each index to one worker only; an index past the end stops the thread.
        const int index = run->Next.fetch_add(1);
        if (index >= run->Letters.size()) return;
        // at(): the non-const operator[] would detach the list shared with the caller, from
        // several threads at once.
        const TMassMailLetter& letter = run->Letters.at(index);
        TMassMailResult result{letter.ClientID, letter.To, false, {}};
        // A cancelled letter still yields a result, otherwise FDone would never reach FTotal and
        // Finished would not follow.
        if (run->Cancel) {
          result.Error = QStringLiteral("Cancelled.");
        } else {
          TMimeMessage m = run->Message;
          m.To = QStringList{letter.To};
          result.Sent =
              SendMailBySmtp(run->Account.From, letter.To, run->Account.Server, run->Account.Login,
                             run->Account.Password, m.Encode(), &result.Error, &run->Cancel);
        }
        // The queue joins its workers before it goes, so self is alive here; the call runs on
        // the queue's own thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, result] {
              if (self) self->Deliver(result);
            },
            Qt::QueuedConnection);
      }
    });
  }
  return true;
}

void TMassMailQueue::Cancel() {
  if (FRun) FRun->Cancel = true;
}

void TMassMailQueue::Deliver(const TMassMailResult& result) {
  if (!FRunning) return;
  ++FDone;
  if (result.Sent) {
    ++FSent;
  } else {
    ++FFailed;
    if (Logger)
      Logger->Log(llError,
                  QStringLiteral("Mass mail to %1 not sent: %2").arg(result.To, result.Error));
  }
  emit LetterDone(result, FDone, FTotal);
  // By the last result the workers have only to leave their loops, so Join is brief. FRunning is
  // cleared before the signal, so a slot on Finished can call Start again.
  if (FDone == FTotal) {
    FRunning = false;
    Join();
    emit Finished(FSent, FFailed);
  }
}
