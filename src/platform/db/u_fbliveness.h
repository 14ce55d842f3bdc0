#pragma once
// TFbLivenessCheck: the periodic check of one connection, run on threads of its own so that
// the owner's thread never waits on the network (TFbDatabase::StartLivenessCheck).
//
// Every round, on the check's own attachment to the same database as the same user (opened by
// the first round, one interval after the start, and again whenever it is gone):
//   1. a ping: the server and the network path answer;
//   2. the watched attachment is still listed in MON$ATTACHMENTS (the server may drop it);
//   3. the server's service manager can still open the database file (a file removed under a
//      running server goes on being served from the open handle, and what is written is lost).
// Each call has a deadline, kept by a second thread: a call without an answer in time is a
// stall; both attachments are then aborted, which makes a call blocked on the owner's thread
// return with a network error.
//
// The verdict is given once, through OnLost on one of the check's threads; the owner hands it to
// its own thread. Errors that say nothing about the connection (refused rights for the service
// manager, an unknown monitoring table) switch the step off with a warning, never a verdict.

#include <QString>

#include <functional>
#include <memory>

#include "u_fbdatabase.h"

class TFbLivenessCheck {
 public:
  struct TTarget {
    QString DatabaseName;  // "server:database", as the watched connection was opened
    QString User;
    QString Password;
    qint64 AttachmentId = 0;  // 0: step 2 is skipped
    std::shared_ptr<TFbAttachmentAborter> Main;
  };
  using TLostFunc = std::function<void(const QString& reason)>;

  TFbLivenessCheck(TTarget target, const TFbLivenessOptions& options, TLostFunc onLost);
  // Stops both threads. A thread still blocked in a call that cannot be aborted (the service
  // manager on a frozen network) is left to end on its own; it owns what it touches.
  ~TFbLivenessCheck();
  TFbLivenessCheck(const TFbLivenessCheck&) = delete;
  TFbLivenessCheck& operator=(const TFbLivenessCheck&) = delete;

  // "server" and "database" of a connect string ("host/3051:/data/a.fdb", "host:alias"); false
  // for a local path, so the file step is skipped.
  static bool SplitDatabaseName(const QString& name, QString* server, QString* database);

  struct TState;

 private:
  std::shared_ptr<TState> FState;
};
