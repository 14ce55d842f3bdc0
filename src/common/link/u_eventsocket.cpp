/*
 * Runs the background side of the event socket. A connector thread requests the socket's host and
 * port over HTTP and emits AddressReady; a socket thread then connects there, announces itself
 * with the act message, and passes raw packets on by signal until it is terminated. FSocketLock
 * guards the descriptor, which the socket thread reads while other threads may send or shut it
 * down, and FPingLock guards the ping figures. Delays and ping times go through TEventSocketClock,
 * while waits for socket data use real time.
 */
#include "link/u_eventsocket.h"

#include "core/u_logger.h"
#include "link/u_httpclient.h"
#include "u_codepage.h"

#include <QDeadlineTimer>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using ordered_json = nlohmann::ordered_json;

// ---- clocks -----------------------------------------------------------------------------

namespace {

// Built on the steady clock, so a change of the machine's date or time cannot fake a ping time-out
// or stretch a delay.
class TSystemClock : public TEventSocketClock {
 public:
  qint64 NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMs(qint64 ms, const std::atomic<bool>& stop) override {
    const qint64 until = NowMs() + ms;
    // Sleeping in slices of at most 50 ms lets a raised stop flag end a 5 s delay almost at once.
    while (!stop.load() && NowMs() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(50, until - NowMs())));
  }
};

}  // namespace

TEventSocketClock* SystemEventSocketClock() {
  static TSystemClock clock;
  return &clock;
}

// The deadline is in the manual clock's time, but the naps are real 5 ms ones, so Advance() from
// another thread is noticed shortly after. FSleepers tells a test that a thread has reached its
// delay before the clock is moved.
void TManualEventSocketClock::SleepMs(qint64 ms, const std::atomic<bool>& stop) {
  const qint64 until = NowMs() + ms;
  ++FSleepers;
  while (!stop.load() && NowMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  --FSleepers;
}

// ---- socket thread ----------------------------------------------------------------------

TSocketThread::TSocketThread(const QString& Address, const QString& Port, TEventSocketClock* Clock,
                             QObject* parent)
    : QThread(parent),
      FAddress(Address),
      FPort(Port),
      FClock(Clock ? Clock : SystemEventSocketClock()) {}

// The thread is joined before the descriptor is closed, because run() works with its own copy of
// the number until it ends.
TSocketThread::~TSocketThread() {
  Terminate();
  wait();
  CloseSocket();
}

void TSocketThread::Log(const QString& text) const {
  LogLine(llInfo, FLogPrefix + StripTrailingCRLF(text));
}

QString TSocketThread::ActMessage() const {
  // The ordered variant keeps insertion order, so "type" comes first in the text.
  ordered_json act;
  act["type"] = "act";
  if (!FScanerName.isEmpty()) act["devices"] = ordered_json::array({FScanerName.toStdString()});
  return QString::fromStdString(act.dump());
}

void TSocketThread::SendData(const QString& Data) {
  QByteArray bytes;
  try {
    bytes = ToCp1251(Data) + "\r\n";
  } catch (const ECodePageError& e) {
    Log(QStringLiteral("Error sending data: ") + QString::fromUtf8(e.what()));
    return;
  }
  // Held for the whole message: pongs and act messages from different threads cannot mix their
  // bytes, and the descriptor cannot be closed halfway through.
  std::lock_guard lock(FSocketLock);
  if (FSocket < 0) return;
  qsizetype done = 0;
  while (done < bytes.size()) {
    // The kernel may accept only part of the data, so the loop continues from done. MSG_NOSIGNAL
    // turns a broken connection into an error result instead of a SIGPIPE that would end the
    // process.
    ssize_t n =
        ::send(FSocket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Log(QStringLiteral("Error sending data: ") + QString::fromLocal8Bit(strerror(errno)));
      // The descriptor stays open here; closing and reconnecting belong to run().
      return;
    }
    done += n;
  }
}

void TSocketThread::NotifyPingReceived() {
  std::lock_guard lock(FPingLock);
  // Count and time change under one lock, since PingTimedOut() computes an average from both on
  // the socket thread.
  ++FPingCount;
  FLastPingAt = FClock->NowMs();
}

int TSocketThread::PingCount() const {
  std::lock_guard lock(FPingLock);
  return FPingCount;
}

bool TSocketThread::IsConnected() const {
  std::lock_guard lock(FSocketLock);
  return FSocket >= 0;
}

void TSocketThread::Terminate() {
  // Set before the shutdown, so that the woken thread sees it and leaves without emitting
  // Disconnected or reconnecting.
  FTerminated = true;
  std::lock_guard lock(FSocketLock);
  // Wakes the receiving thread; the descriptor itself is closed there.
  if (FSocket >= 0) ::shutdown(FSocket, SHUT_RDWR);
}

void TSocketThread::CloseSocket() {
  std::lock_guard lock(FSocketLock);
  if (FSocket >= 0) ::close(FSocket);
  // The -1 makes repeated calls harmless and is what SendData() and IsConnected() take for "not
  // connected".
  FSocket = -1;
}

// Tries the resolved addresses in turn until one connects, allowing each up to 5 s. On failure
// error holds the text of the last one that failed to connect, or the resolver's message.
bool TSocketThread::ConnectSocket(QString& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  QByteArray host = FAddress.toUtf8(), port = FPort.toUtf8();
  if (int rc = getaddrinfo(host.constData(), port.constData(), &hints, &list); rc != 0) {
    error = QString::fromLocal8Bit(gai_strerror(rc));
    return false;
  }
  int fd = -1;
  for (addrinfo* ai = list; ai && fd < 0 && !FTerminated; ai = ai->ai_next) {
    // Non-blocking only while connecting, so that poll() can limit the wait.
    fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc < 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = ::poll(&p, 1, 5000) == 1 ? 0 : -1;
      int soError = rc == 0 ? 0 : ETIMEDOUT;
      socklen_t len = sizeof soError;
      // A refused connection also makes the socket writable, so poll() alone does not prove
      // success. SO_ERROR gives the real outcome: ECONNREFUSED turns rc into -1, zero leaves it 0.
      if (rc == 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
      errno = soError;
      rc = soError == 0 ? 0 : -1;
    }
    if (rc < 0) {
      error = QString::fromLocal8Bit(strerror(errno));
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  if (fd < 0) return false;
  int flags = fcntl(fd, F_GETFL);
  // Back to blocking mode: SendData() treats any error but EINTR as final, and a full send buffer
  // would otherwise end a message halfway with EAGAIN.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int one = 1;
  // Short messages such as a pong leave at once instead of being held back for batching.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::lock_guard lock(FSocketLock);
  FSocket = fd;
  return true;
}

bool TSocketThread::PingTimedOut() {
  std::lock_guard lock(FPingLock);
  // Fewer than three pings give no usable average, so such a connection is not dropped for
  // silence.
  if (FPingCount < 3) return false;
  // The average interval is taken up to the last ping: a silence must not stretch the
  // threshold it is measured against.
  const double average = double(FLastPingAt - FConnectedAt) / FPingCount;
  // Connected at 0 s with pings at 10, 20 and 30 s, the average is 10 s, and the time-out comes
  // once more than 25 s have passed since the last ping, after 55 s.
  return double(FClock->NowMs() - FLastPingAt) > 2.5 * average;
}

void TSocketThread::run() {
  while (!FTerminated) {
    CloseSocket();
    QString error;
    if (!ConnectSocket(error)) {
      Log(QStringLiteral("Connection to socket %1:%2 failed: %3").arg(FAddress, FPort, error));
    } else {
      Log(QStringLiteral("Connected to socket %1:%2.").arg(FAddress, FPort));
      {
        std::lock_guard lock(FPingLock);
        // The figures start afresh with each connection; pings from an earlier one would distort
        // the average.
        FConnectedAt = FLastPingAt = FClock->NowMs();
        FPingCount = 0;
      }
      SendData(ActMessage());
      // Emitted before the first recv(), so in the receiver's queue the reset of the line buffer
      // precedes this connection's data.
      emit ConnectionEstablished();
      int fd;
      {
        std::lock_guard lock(FSocketLock);
        // The copy stays valid without the lock because, while run() is active, the descriptor is
        // closed only on this thread.
        fd = FSocket;
      }
      QByteArray buffer(64 * 1024, Qt::Uninitialized);
      while (!FTerminated) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, FPollIntervalMs);
        if (FTerminated) break;
        if (ready > 0) {
          ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            if (FTerminated) break;
            Log(QStringLiteral("Error: ") + (n == 0 ? QStringLiteral("Connection closed by peer")
                                                    : QString::fromLocal8Bit(strerror(errno))));
            CloseSocket();
            emit Disconnected();
            break;
          }
          // Makes a deep copy, since the next recv() overwrites buffer while the queued signal may
          // still be waiting.
          emit DataReceived(QByteArray(buffer.constData(), qsizetype(n)));
        } else if (ready == 0) {
          const bool timedOut = PingTimedOut();
          if (timedOut) {
            Log(QStringLiteral(
                "Ping timeout: no ping received for 2.5× average interval. Disconnecting."));
            CloseSocket();
          }
          // Counted after the check and a possible close, so whoever sees the new count also sees
          // their effect.
          ++FIdleChecks;
          if (timedOut) {
            emit Disconnected();
            break;
          }
        }
      }
    }
    if (FTerminated) break;
    Log(QStringLiteral("Retrying connection in 5 seconds..."));
    FClock->SleepMs(5000, FTerminated);
  }
  CloseSocket();
}

// ---- connector --------------------------------------------------------------------------

TEventSocketConnector::TEventSocketConnector(const QString& URL, const QString& Token,
                                             bool ForRedirect, const QString& Name,
                                             TEventSocketClock* Clock, QObject* parent)
    : QThread(parent),
      FURL(URL),
      FToken(Token),
      FName(Name),
      FForRedirect(ForRedirect),
      FClock(Clock ? Clock : SystemEventSocketClock()) {}

TEventSocketConnector::~TEventSocketConnector() {
  // run() looks at FStop after each request and during its pause, so the join waits for the
  // current step at most.
  Stop();
  wait();
}

void TEventSocketConnector::Stop() { FStop = true; }

namespace {

// host and port of an answer; false when either is missing or unusable.
bool ReadAddress(const QString& body, QString& host, QString& port) {
  // The port may be a number or a string: 5000 and "5000" both give "5000". Text that is not a
  // number, or a value of another type, leaves n at 0 and is rejected by the range check. Parsing
  // reports bad JSON as a discarded value instead of throwing.
  auto j = nlohmann::json::parse(body.toStdString(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  auto h = j.find("host");
  auto p = j.find("port");
  if (h == j.end() || !h->is_string() || p == j.end()) return false;
  host = QString::fromStdString(h->get<std::string>());
  qint64 n = 0;
  if (p->is_number_integer())
    n = p->get<qint64>();
  else if (p->is_string())
    n = QString::fromStdString(p->get<std::string>()).toLongLong();
  if (host.isEmpty() || n <= 0 || n > 65535) return false;
  port = QString::number(n);
  return true;
}

}  // namespace

void TEventSocketConnector::run() {
  // One trailing slash is removed, so a base URL with or without it leads to the same path.
  const QString url = (FURL.endsWith('/') ? FURL.chopped(1) : FURL) + QStringLiteral("/api/events");
  QStringList headers;
  // The main connector sends the header even with an empty token; a redirect connector leaves it
  // out then.
  if (!FForRedirect || !FToken.isEmpty()) headers << QStringLiteral("X-API-KEY:") + FToken;
  QString host, port;
  if (FForRedirect) {
    THttpResponse r = HttpGet(url, headers, 10000, &FStop);
    // A stop during the request ends the thread without a log line or an address.
    if (FStop) return;
    if (!r.Success) {
      LogLine(llWarn, QStringLiteral(
                          "Redirect scanner \"%1\": не вдалося отримати адресу сокету (статус %2).")
                          .arg(FName)
                          .arg(r.StatusCode));
    } else if (!ReadAddress(r.Body, host, port)) {
      LogLine(llWarn,
              QStringLiteral("Redirect scanner \"%1\": Pellix повернув неповну адресу сокету.")
                  .arg(FName));
    } else {
      LogLine(
          llInfo,
          QStringLiteral("Redirect scanner \"%1\": підєднуємось до %2:%3").arg(FName, host, port));
      emit AddressReady(host, port);
    }
    return;
  }
  while (!FStop) {
    LogLine(llInfo, QStringLiteral("Підключаємось до сокету подій %1").arg(url));
    THttpResponse r = HttpGet(url, headers, 10000, &FStop);
    if (FStop) return;
    if (r.Success && ReadAddress(r.Body, host, port)) {
      LogLine(llInfo, QStringLiteral("Підєднуємось до сокету подій %1:%2").arg(host, port));
      emit AddressReady(host, port);
      return;
    }
    // Success here means that ReadAddress() rejected the body, which is retried like an error
    // status; only 404 ends the attempts.
    if (r.Success) {
      LogLine(llWarn,
              QStringLiteral("Пелікс повернув неповну адресу для сокету подій. Повторюємо."));
    } else if (r.StatusCode == 404) {
      LogLine(llWarn, QStringLiteral("Сокет подій не підтримується цим Пеліксом."));
      return;
    } else if (r.StatusCode != 0) {
      LogLine(llWarn, QStringLiteral(
                          "Пелікс повернув статус %1 при підключенні до сокету подій. Повторюємо.")
                          .arg(r.StatusCode));
    } else {
      LogLine(llWarn,
              QStringLiteral("Пелікс не відповідає. Повторюємо підключення до сокету подій."));
    }
    FClock->SleepMs(5000, FStop);
  }
}
