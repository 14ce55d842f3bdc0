#pragma once
// TMassMailQueue: sends one letter to many receivers through a bounded number of SMTP
// connections. The letters go out on worker threads (never the GUI thread), each opening its
// own session; each result comes back to the queue's thread as a queued call, and Finished
// follows the last one. Owned and driven on the GUI thread; the destructor cancels what is
// still waiting and joins the workers.
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "u_mimemessage.h"

struct TMassMailAccount {
  QString Server;  // "host" or "host:port"
  QString From;    // the sender as the header shows it
  QString Login;
  QString Password;  // kept in memory only for the run
};

struct TMassMailLetter {
  int ClientID = -1;
  QString To;
};

struct TMassMailResult {
  int ClientID = -1;
  QString To;
  bool Sent = false;
  QString Error;  // the transport's reason (never the password)
};

class TMassMailQueue : public QObject {
  Q_OBJECT
 public:
  explicit TMassMailQueue(QObject* parent = nullptr);
  ~TMassMailQueue() override;

  // Starts sending; false (and nothing started) while a run is still going. The message's To
  // is set per letter. connections below 1 counts as 1.
  bool Start(const TMassMailAccount& account, const TMimeMessage& message,
             const QList<TMassMailLetter>& letters, int connections);
  bool Running() const { return FRunning; }
  // The letters not yet begun are not sent; they finish as failed with "Cancelled.".
  void Cancel();

 signals:
  void LetterDone(const TMassMailResult& result, int done, int total);
  void Finished(int sent, int failed);

 private:
  struct TRun;
  void Join();
  void Deliver(const TMassMailResult& result);
  std::shared_ptr<TRun> FRun;
  bool FRunning = false;
  int FDone = 0, FSent = 0, FFailed = 0, FTotal = 0;
};
