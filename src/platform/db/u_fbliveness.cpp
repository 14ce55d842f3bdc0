#include "u_fbliveness.h"

#include <QLoggingCategory>

#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "u_codepage.h"
#include "u_fbquery.h"
#include "u_fbstatus.h"
#include "u_fbtransaction.h"

Q_LOGGING_CATEGORY(lcFbLiveness, "korvena.db.liveness")

namespace {

using TClock = std::chrono::steady_clock;

// gstat's "Can't open database file": the service could not open the file by its name.
constexpr std::intptr_t kGstatCantOpen = 336920605;
constexpr std::intptr_t kIoError = 335544344;

enum class TFileAnswer { Present, Gone, Unreachable, Unusable };

struct TServiceResult {
  TFileAnswer Answer = TFileAnswer::Present;
  QString Message;
};

QString StatusText(Firebird::IUtil* util, Firebird::IStatus* status) {
  char buffer[1024] = {};
  util->formatStatus(buffer, sizeof buffer - 1, status);
  return QString::fromLocal8Bit(buffer).simplified();
}

bool HasCode(Firebird::IStatus* status, std::intptr_t wanted) {
  const ISC_STATUS* v = status->getErrors();
  for (const ISC_STATUS* p = v; *p != isc_arg_end;) {
    const ISC_STATUS tag = *p++;
    if (tag == isc_arg_gds && *p == wanted) return true;
    if (tag == isc_arg_cstring) ++p;
    ++p;
  }
  return false;
}

bool HasLostCode(Firebird::IStatus* status) {
  const ISC_STATUS* v = status->getErrors();
  for (const ISC_STATUS* p = v; *p != isc_arg_end;) {
    const ISC_STATUS tag = *p++;
    if (tag == isc_arg_gds && EFbError::IsConnectionLostCode(*p)) return true;
    if (tag == isc_arg_cstring) ++p;
    ++p;
  }
  return false;
}

// Asks the server's service manager for the header page of the database: the service opens
// the file by its name, so it fails once the file is gone, while attachments go on being served.
TServiceResult AskServiceForFile(const QString& server, const QString& database,
                                 const QString& user, const QString& password) {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::IUtil* util = master->getUtilInterface();
  Firebird::IProvider* provider = master->getDispatcher();
  FbDetail::TFbStatus status(master);
  TServiceResult result;
  auto failed = [&] { return (status.getState() & Firebird::IStatus::STATE_ERRORS) != 0; };
  auto classify = [&](bool starting) {
    result.Message = StatusText(util, &status);
    if (starting && (HasCode(&status, kGstatCantOpen) || HasCode(&status, kIoError)))
      result.Answer = TFileAnswer::Gone;
    else if (HasLostCode(&status))
      result.Answer = TFileAnswer::Unreachable;
    else
      result.Answer = TFileAnswer::Unusable;
  };

  Firebird::IXpbBuilder* attach =
      util->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
  const QByteArray userBytes = ToCp1251(user);
  const QByteArray passwordBytes = ToCp1251(password);
  attach->insertString(&status, isc_spb_user_name, userBytes.constData());
  attach->insertString(&status, isc_spb_password, passwordBytes.constData());
  const QByteArray manager = (server + QStringLiteral(":service_mgr")).toLocal8Bit();
  Firebird::IService* service = provider->attachServiceManager(
      &status, manager.constData(), attach->getBufferLength(&status), attach->getBuffer(&status));
  attach->dispose();
  if (failed()) {
    classify(false);
  } else {
    status.init();
    Firebird::IXpbBuilder* start =
        util->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
    const QByteArray name = database.toLocal8Bit();
    start->insertTag(&status, isc_action_svc_db_stats);
    start->insertString(&status, isc_spb_dbname, name.constData());
    start->insertInt(&status, isc_spb_options, isc_spb_sts_hdr_pages);
    service->start(&status, start->getBufferLength(&status), start->getBuffer(&status));
    start->dispose();
    if (failed()) {
      classify(true);
    } else {
      // Read the short report to its end, so the service finishes before it is detached.
      const unsigned char items[] = {isc_info_svc_to_eof};
      unsigned char buffer[16384];
      for (int round = 0; round < 8; ++round) {
        status.init();
        service->query(&status, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
        if (failed() || buffer[0] != isc_info_svc_to_eof) break;
        const int length = buffer[1] | (buffer[2] << 8);
        if (length + 3 >= int(sizeof buffer) || buffer[3 + length] != isc_info_truncated) break;
      }
    }
    status.init();
    service->detach(&status);
    if (failed()) service->release();
  }
  provider->release();
  return result;
}

}  // namespace

struct TFbLivenessCheck::TState {
  TTarget Target;
  TFbLivenessOptions Options;

  std::mutex Mutex;
  std::condition_variable Wake;
  bool Stop = false;
  bool ProberDone = false;
  std::optional<TClock::time_point> CallDeadline;
  QString CallName;
  std::shared_ptr<TFbAttachmentAborter> Own;

  std::atomic<bool> Judged{false};
  std::mutex CallbackMutex;
  TLostFunc OnLost;

  std::thread Prober;
  std::thread Deadline;

  void Judge(const QString& reason) {
    if (Judged.exchange(true)) return;
    std::lock_guard lock(CallbackMutex);
    if (OnLost) OnLost(reason);
  }

  // Runs one call of a round under the deadline; false when a verdict stands (the call may have
  // been aborted by a stall).
  template <class F>
  bool Call(const QString& name, F&& f) {
    {
      std::lock_guard lock(Mutex);
      CallDeadline = TClock::now() + std::chrono::milliseconds(Options.TimeoutMs);
      CallName = name;
    }
    Wake.notify_all();
    f();
    {
      std::lock_guard lock(Mutex);
      CallDeadline.reset();
    }
    return !Judged;
  }

  // Sleeps one interval; false when stopped.
  bool WaitInterval() {
    std::unique_lock lock(Mutex);
    Wake.wait_for(lock, std::chrono::milliseconds(Options.IntervalMs), [this] { return Stop; });
    return !Stop && !Judged;
  }

  void RunDeadline() {
    std::unique_lock lock(Mutex);
    while (!Stop && !Judged) {
      if (!CallDeadline) {
        Wake.wait(lock);
        continue;
      }
      const TClock::time_point deadline = *CallDeadline;
      Wake.wait_until(lock, deadline);
      if (Stop || !CallDeadline || *CallDeadline != deadline || TClock::now() < deadline) continue;
      const QString name = CallName;
      std::shared_ptr<TFbAttachmentAborter> own = Own;
      lock.unlock();
      // Both connections are given up before the verdict reaches the owner, whose thread may
      // itself be blocked on the frozen path.
      if (Target.Main) Target.Main->Abort();
      if (own) own->Abort();
      Judge(QStringLiteral("the server did not answer within %1 ms (%2)")
                .arg(Options.TimeoutMs)
                .arg(name));
      return;
    }
  }

  void RunProber() {
    TFbDatabase db;
    db.setObjectName(QStringLiteral("fdbLivenessCheck"));
    // A connect on a frozen path is judged at the call's deadline; the attach itself then gives
    // up soon after, so that the thread ends with its owner.
    db.SetConnectTimeout((Options.TimeoutMs + 999) / 1000 + 1);
    {
      std::lock_guard lock(Mutex);
      Own = db.Aborter();
    }
    QString server, database;
    bool checkFile =
        Options.CheckFile && SplitDatabaseName(Target.DatabaseName, &server, &database);
    bool checkAttachment = Target.AttachmentId != 0;

    // Opens the check's own attachment; false when a verdict was given.
    auto connect = [&]() -> bool {
      std::optional<EFbError> error;
      if (!Call(QStringLiteral("connect"), [&] {
            try {
              db.Connect(Target.DatabaseName, Target.User, Target.Password);
            } catch (const EFbError& e) {
              error = e;
            }
          }))
        return false;
      if (!error) return true;
      if (error->HasGdsCode(kIoError) ||
          std::any_of(error->GdsCodes().begin(), error->GdsCodes().end(),
                      EFbError::IsConnectionLostCode)) {
        Judge(QStringLiteral("the database cannot be reached: %1").arg(error->Message()));
        return false;
      }
      qCWarning(lcFbLiveness, "The connection check could not connect to %s: %s",
                qUtf8Printable(Target.DatabaseName), qUtf8Printable(error->Message()));
      return true;
    };

    // The own attachment is opened by the first round, not at once: the owner's start-up (the
    // program's first screen) has the server to itself. A stall while connecting is judged as
    // any other call's is, by aborting the watched attachment.
    while (WaitInterval()) {
      if (!db.Connected()) {
        if (!connect()) break;
        if (!db.Connected()) continue;
      }
      bool alive = true;
      if (!Call(QStringLiteral("ping"), [&] { alive = db.Ping(); })) break;
      if (!alive) {
        // The check's own attachment is gone; a server that takes a new one is still there.
        db.Disconnect();
        if (!connect()) break;
        if (!db.Connected()) continue;
      }
      if (checkAttachment) {
        qint64 count = -1;
        std::optional<EFbError> error;
        if (!Call(QStringLiteral("monitoring query"), [&] {
              try {
                TFbTransaction transaction(&db, TFbTransactionKind::Read);
                TFbQuery q(&db, &transaction);
                // A monitoring snapshot lasts as long as its transaction: one per round.
                q.SetSQL(QStringLiteral(
                    "select count(*) from mon$attachments where mon$attachment_id = :ID"));
                q.SetParam(QStringLiteral("ID"), Target.AttachmentId);
                q.ExecQuery();
                count = q.Field(0).Value().toLongLong();
                q.Close();
                transaction.Commit();
              } catch (const EFbError& e) {
                error = e;
              }
            }))
          break;
        if (count == 0) {
          // The server dropped it: a call blocked on it may never get an answer.
          if (Target.Main) Target.Main->Abort();
          Judge(
              QStringLiteral("the server no longer lists attachment %1").arg(Target.AttachmentId));
          break;
        }
        if (error && !db.ConnectionLost()) {
          qCWarning(lcFbLiveness, "The attachment check is switched off: %s",
                    qUtf8Printable(error->Message()));
          checkAttachment = false;
        }
        if (db.ConnectionLost()) continue;
      }
      if (checkFile) {
        TServiceResult answer;
        if (!Call(QStringLiteral("service manager"), [&] {
              answer = AskServiceForFile(server, database, Target.User, Target.Password);
            }))
          break;
        if (answer.Answer == TFileAnswer::Gone) {
          Judge(QStringLiteral("the server can no longer open the database file %1: %2")
                    .arg(database, answer.Message));
          break;
        }
        if (answer.Answer == TFileAnswer::Unusable) {
          qCWarning(lcFbLiveness, "The database file check is switched off: %s",
                    qUtf8Printable(answer.Message));
          checkFile = false;
        }
      }
    }
    {
      std::lock_guard lock(Mutex);
      Own.reset();
    }
    db.Disconnect();
    {
      std::lock_guard lock(Mutex);
      ProberDone = true;
    }
    Wake.notify_all();
  }
};

TFbLivenessCheck::TFbLivenessCheck(TTarget target, const TFbLivenessOptions& options,
                                   TLostFunc onLost)
    : FState(std::make_shared<TState>()) {
  FState->Target = std::move(target);
  FState->Options = options;
  FState->OnLost = std::move(onLost);
  // Each thread keeps the state alive: one left blocked past the destructor touches nothing freed.
  FState->Deadline = std::thread([s = FState] { s->RunDeadline(); });
  FState->Prober = std::thread([s = FState] { s->RunProber(); });
}

TFbLivenessCheck::~TFbLivenessCheck() {
  TState& s = *FState;
  {
    std::lock_guard lock(s.CallbackMutex);
    s.OnLost = nullptr;
  }
  std::unique_lock lock(s.Mutex);
  s.Stop = true;
  s.Wake.notify_all();
  if (!s.Wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return s.ProberDone; })) {
    // A call in flight: give up the check's own attachment so that it returns.
    std::shared_ptr<TFbAttachmentAborter> own = s.Own;
    lock.unlock();
    if (own) own->Abort();
    lock.lock();
    s.Wake.wait_for(lock, std::chrono::milliseconds(1000), [&] { return s.ProberDone; });
  }
  const bool done = s.ProberDone;
  lock.unlock();
  s.Deadline.join();
  if (done)
    s.Prober.join();
  else
    s.Prober.detach();
}

bool TFbLivenessCheck::SplitDatabaseName(const QString& name, QString* server, QString* database) {
  const qsizetype colon = name.indexOf(QLatin1Char(':'));
  // No server, a drive letter or a URL-style name ("inet://..."): nothing to ask.
  if (colon <= 1 || name.mid(colon, 3) == QLatin1String("://")) return false;
  *server = name.left(colon).trimmed();
  *database = name.mid(colon + 1).trimmed();
  return !server->isEmpty() && !database->isEmpty();
}
