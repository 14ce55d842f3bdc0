#pragma once
// The event socket to the hardware service: a connector thread asks the service's API for
// the socket's address; a socket thread per address keeps a TCP connection (reconnecting
// after 5 s, dropping it after a silence of 2.5 ping intervals) and hands every received
// packet to the main thread; TEventSocketHub, on the main thread, splits the packets into
// CR LF lines of JSON in code page 1251, answers pings, applies status messages and hands
// scanned codes on.
//
// Threads: connectors and socket threads touch nothing but their own fields and the
// thread-safe logger; results reach the hub by queued signals only, so no hand-off can
// block a shut-down. The hub stops and joins every thread it started when it is destroyed.
#include "core/u_utils.h"  // KeepPrintableASCII
#include "link/u_pellix.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

// Time as the socket threads see it, so that tests can drive the ping time-out and the
// reconnection delay.
class TEventSocketClock {
 public:
  virtual ~TEventSocketClock() = default;
  virtual qint64 NowMs() const = 0;
  // Sleeps ms of this clock's time, or less when stop becomes true.
  virtual void SleepMs(qint64 ms, const std::atomic<bool>& stop) = 0;
};

// The steady clock of the machine (a process-wide object).
TEventSocketClock* SystemEventSocketClock();

// A clock that moves only when told; sleepers wake as soon as it passes their time.
class TManualEventSocketClock : public TEventSocketClock {
 public:
  qint64 NowMs() const override { return FNow.load(); }
  void SleepMs(qint64 ms, const std::atomic<bool>& stop) override;
  void Advance(qint64 ms) { FNow += ms; }
  int Sleepers() const { return FSleepers.load(); }

 private:
  std::atomic<qint64> FNow{1000000};
  std::atomic<int> FSleepers{0};
};

class TSocketThread : public QThread {
  Q_OBJECT
 public:
  // Construct, set ScanerName/LogPrefix, connect the signals, then start().
  TSocketThread(const QString& Address, const QString& Port, TEventSocketClock* Clock = nullptr,
                QObject* parent = nullptr);
  ~TSocketThread() override;  // terminates and joins

  QString Address() const { return FAddress; }
  QString Port() const { return FPort; }
  QString LogPrefix() const { return FLogPrefix; }
  void SetLogPrefix(const QString& value) { FLogPrefix = value; }
  QString ScanerName() const { return FScanerName; }
  void SetScanerName(const QString& value) { FScanerName = value; }

  // The act message for ScanerName: {"type":"act"} or with "devices": [name].
  QString ActMessage() const;
  // Sends Data + CR LF in code page 1251 when connected; any thread.
  void SendData(const QString& Data);
  void NotifyPingReceived();
  // Marks the thread terminated and closes the connection; join with wait().
  void Terminate();
  bool IsTerminated() const { return FTerminated.load(); }
  bool IsConnected() const;
  int PingCount() const;
  // How many waits for data have ended without data and checked the ping time-out: a test
  // that moved the clock waits for two more to know the new time was looked at.
  int IdleChecks() const { return FIdleChecks.load(); }

  // How long one wait for data lasts (1000 ms; tests shorten it).
  void SetPollIntervalMs(int ms) { FPollIntervalMs = ms; }

  // Main-thread state of the line splitter.
  QByteArray FReceiveBuffer;
  bool FDiscardingLine = false;
  QByteArray LastData;  // the last packet handed over

 signals:
  void DataReceived(const QByteArray& packet);
  void Disconnected();
  void ConnectionEstablished();

 protected:
  void run() override;

 private:
  void Log(const QString& text) const;
  bool ConnectSocket(QString& error);
  void CloseSocket();
  bool PingTimedOut();

  QString FAddress, FPort;
  QString FLogPrefix;
  QString FScanerName;
  TEventSocketClock* FClock;
  int FPollIntervalMs = 1000;
  std::atomic<bool> FTerminated{false};
  mutable std::mutex FSocketLock;  // the descriptor's lifetime and the single sender
  int FSocket = -1;
  mutable std::mutex FPingLock;
  qint64 FConnectedAt = 0, FLastPingAt = 0;
  int FPingCount = 0;
  std::atomic<int> FIdleChecks{0};
};

// Asks the service for the event socket's address: the main connector repeats every 5 s
// until it gets one, a 404 or is stopped; a redirect connector tries once.
class TEventSocketConnector : public QThread {
  Q_OBJECT
 public:
  TEventSocketConnector(const QString& URL, const QString& Token, bool ForRedirect,
                        const QString& Name, TEventSocketClock* Clock, QObject* parent = nullptr);
  ~TEventSocketConnector() override;
  void Stop();
  QString URL() const { return FURL; }
  QString Name() const { return FName; }

 signals:
  void AddressReady(const QString& host, const QString& port);

 protected:
  void run() override;

 private:
  QString FURL, FToken, FName;
  bool FForRedirect;
  TEventSocketClock* FClock;
  std::atomic<bool> FStop{false};
};

class TEventSocketHub : public QObject {
  Q_OBJECT
 public:
  // Status: the main window's status object (not owned).
  explicit TEventSocketHub(TPellixStatus* Status, QObject* parent = nullptr);
  ~TEventSocketHub() override;

  // GetUserToken(-1, "pellix", URL) of the main window; called on the main thread.
  void SetTokenFunc(std::function<QString(const QString& URL)> f) { FTokenFunc = std::move(f); }
  // ScanInput of the top dialog or the active window; exceptions are logged and swallowed.
  void SetScanHandler(std::function<void(const QString& Code)> f) { FScanHandler = std::move(f); }
  // A scanned code as the log may show it (a credential masked); none: the code as it came.
  void SetScanLogText(std::function<QString(const QString& Code)> f) {
    FScanLogText = std::move(f);
  }
  void SetClock(TEventSocketClock* clock) { FClock = clock; }
  void SetPollIntervalMs(int ms) { FPollIntervalMs = ms; }

  void ConnectEventSocket(const TPellixSettings& Settings);
  void ConnectRedirectEventSocket(const QString& URL, const QString& Name);
  void ConnectRedirectScanners();
  void SendActToSockets();
  void ResetPellixStatus();

  TSocketThread* SocketThread() const { return FSocketThread; }
  const QHash<QString, TSocketThread*>& RedirectSocketThreads() const {
    return FRedirectSocketThreads;
  }
  int StatusIconIndex() const { return FStatusIcon; }
  int ConnectorCount() const { return int(FConnectors.size()); }  // still running
  // Icon of imlSmall for a global status: 0 OK, 1 Undefined, 3 Warning, 2 anything else.
  static int StatusIconFor(const QString& GlobalStatus);

  // Longest line accepted from the service; a longer one is dropped.
  static constexpr qsizetype MaxLineBytes = 1024 * 1024;

 signals:
  void ScanReceived(const QString& code);
  void StatusIconChanged(int index);
  void StatusUpdated();
  void PellixShutdown();

 public slots:
  // The two notifications of every socket thread (sender() is the thread).
  void SocketDataReceived(const QByteArray& packet);
  void SocketDisconnected();

 private:
  void HandleLine(TSocketThread* thread, const QByteArray& line);
  void SetStatusIcon(int index);
  TSocketThread* NewSocket(const QString& host, const QString& port, const QString& scanerName,
                           const QString& logPrefix);
  void TrackConnector(TEventSocketConnector* c);

  TPellixStatus* FPellixStatus;
  TSocketThread* FSocketThread = nullptr;
  QHash<QString, TSocketThread*> FRedirectSocketThreads;
  QList<TEventSocketConnector*> FConnectors;
  QHash<QString, TEventSocketConnector*> FRedirectConnectors;  // pending, by URL
  bool FMainConnectorStarted = false;
  QString FMainScanerName;
  std::function<QString(const QString&)> FTokenFunc;
  std::function<void(const QString&)> FScanHandler;
  std::function<QString(const QString&)> FScanLogText;
  TEventSocketClock* FClock = nullptr;
  int FPollIntervalMs = 1000;
  int FStatusIcon = 1;
};
