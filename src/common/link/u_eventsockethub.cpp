// The main-thread side of the event socket: TEventSocketHub.
#include "link/u_eventsocket.h"

#include "core/u_logger.h"
#include "u_abort.h"
#include "u_codepage.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace {}  // namespace

// Lives on the main thread and turns raw packets from the socket threads into scans, status
// updates, pongs and shutdown notices. A connector delivers an address, NewSocket starts a thread
// for it, and that thread's packets come back through queued signals to SocketDataReceived, which
// cuts them into lines for HandleLine. One main socket drives the status object and the icon.
// Status messages may name further redirect scanners, kept by URL, each with its own connector and
// socket. The status object is borrowed, while the threads belong to the hub and are joined in its
// destructor.
TEventSocketHub::TEventSocketHub(TPellixStatus* Status, QObject* parent)
    : QObject(parent), FPellixStatus(Status) {}

TEventSocketHub::~TEventSocketHub() {
  // Stop everything first, then join: the waits overlap instead of adding up.
  for (TEventSocketConnector* c : FConnectors) c->Stop();
  if (FSocketThread) FSocketThread->Terminate();
  for (TSocketThread* t : FRedirectSocketThreads) t->Terminate();
  // Each delete joins its thread. No events are processed meanwhile, so a queued AddressReady
  // cannot start a new socket thread here.
  for (TEventSocketConnector* c : FConnectors) delete c;
  delete FSocketThread;
  qDeleteAll(FRedirectSocketThreads);
}

int TEventSocketHub::StatusIconFor(const QString& GlobalStatus) {
  if (GlobalStatus == QLatin1String("OK")) return 0;
  if (GlobalStatus == QLatin1String("Undefined")) return 1;
  if (GlobalStatus == QLatin1String("Warning")) return 3;
  return 2;
}

void TEventSocketHub::SetStatusIcon(int index) {
  FStatusIcon = index;
  emit StatusIconChanged(index);
}

void TEventSocketHub::TrackConnector(TEventSocketConnector* c) {
  FConnectors.append(c);
  // A finished connector is joined and freed on the main thread.
  connect(c, &QThread::finished, this, [this, c] {
    // Leaving the list first keeps the destructor from deleting an object that is already due for
    // deleteLater().
    FConnectors.removeOne(c);
    // The entry is found by value, as the handler does not know the URL. Once it is gone, a
    // redirect that got no address can be asked for again.
    for (auto it = FRedirectConnectors.begin(); it != FRedirectConnectors.end();) {
      if (it.value() == c)
        it = FRedirectConnectors.erase(it);
      else
        ++it;
    }
    // finished is emitted from the thread shortly before it really ends, and a QThread must not be
    // destroyed while running.
    c->wait();
    c->deleteLater();
  });
  // Started only after the connection above, so that a quick finish is not missed.
  c->start();
}

TSocketThread* TEventSocketHub::NewSocket(const QString& host, const QString& port,
                                          const QString& scanerName, const QString& logPrefix) {
  // Created without a parent: the hub keeps the pointer and deletes it in its destructor. A null
  // FClock selects the system clock.
  auto* t = new TSocketThread(host, port, FClock);
  t->SetScanerName(scanerName);
  t->SetLogPrefix(logPrefix);
  t->SetPollIntervalMs(FPollIntervalMs);
  connect(t, &TSocketThread::DataReceived, this, &TEventSocketHub::SocketDataReceived,
          Qt::QueuedConnection);
  connect(t, &TSocketThread::Disconnected, this, &TEventSocketHub::SocketDisconnected,
          Qt::QueuedConnection);
  // A line is framed within one connection: what a dropped one left unfinished is never glued to
  // the next one's first line. Queued like the data, so it lands between the two connections'.
  connect(
      t, &TSocketThread::ConnectionEstablished, this,
      [t] {
        t->FReceiveBuffer.clear();
        t->FDiscardingLine = false;
      },
      Qt::QueuedConnection);
  // Comes last because run() reads the name, prefix and poll interval without a lock.
  t->start();
  return t;
}

void TEventSocketHub::ConnectEventSocket(const TPellixSettings& Settings) {
  if (!Settings.Enabled() || FSocketThread || FMainConnectorStarted) return;
  // Not cleared afterwards, so the main connector is started once per hub, even if it ended on a
  // 404.
  FMainConnectorStarted = true;
  FMainScanerName = Settings.ScanerName();
  const QString token = FTokenFunc ? FTokenFunc(Settings.URL()) : QString();
  auto* c = new TEventSocketConnector(Settings.URL(), token, false, QString(), FClock);
  connect(
      c, &TEventSocketConnector::AddressReady, this,
      [this](const QString& host, const QString& port) {
        if (!FSocketThread) FSocketThread = NewSocket(host, port, FMainScanerName, QString());
      },
      Qt::QueuedConnection);
  TrackConnector(c);
}

void TEventSocketHub::ConnectRedirectEventSocket(const QString& URL, const QString& Name) {
  if (FRedirectSocketThreads.contains(URL) || FRedirectConnectors.contains(URL)) return;
  const QString token = FTokenFunc ? FTokenFunc(URL) : QString();
  auto* c = new TEventSocketConnector(URL, token, true, Name, FClock);
  // Recorded before the start, so a further status message that arrives during the request does
  // not create a second connector for the same URL.
  FRedirectConnectors.insert(URL, c);
  connect(
      c, &TEventSocketConnector::AddressReady, this,
      [this, URL, Name](const QString& host, const QString& port) {
        if (!FRedirectSocketThreads.contains(URL))
          FRedirectSocketThreads.insert(
              URL, NewSocket(host, port, Name, QStringLiteral("[redirect:%1] ").arg(Name)));
      },
      Qt::QueuedConnection);
  TrackConnector(c);
}

// Runs after each status message, which also gives a redirect whose single attempt failed another
// try.
void TEventSocketHub::ConnectRedirectScanners() {
  if (!FPellixStatus) return;
  for (const auto& pair : FPellixStatus->GetScannerRedirectURLs())
    if (!FRedirectSocketThreads.contains(pair.first))
      ConnectRedirectEventSocket(pair.first, pair.second);
}

void TEventSocketHub::SendActToSockets() {
  // A socket that is not connected sends nothing now, but its thread sends the act message itself
  // on connecting.
  if (FSocketThread) FSocketThread->SendData(FSocketThread->ActMessage());
  for (TSocketThread* t : FRedirectSocketThreads) t->SendData(t->ActMessage());
}

void TEventSocketHub::ResetPellixStatus() {
  if (FPellixStatus) FPellixStatus->Reset();
  SetStatusIcon(1);
}

void TEventSocketHub::SocketDisconnected() {
  // Losing a redirect socket leaves the status alone. The null check matters when no main socket
  // exists and sender() is null as well.
  if (sender() == FSocketThread && FSocketThread) ResetPellixStatus();
}

// Packets can break anywhere, even between CR and LF, so the unfinished rest is put in front of
// the next packet. After the packets {"a":1} CR LF {"b" and :2} CR LF, HandleLine has received
// {"a":1} and {"b":2}.
void TEventSocketHub::SocketDataReceived(const QByteArray& packet) {
  auto* thread = qobject_cast<TSocketThread*>(sender());
  if (!thread) return;
  thread->LastData = packet;
  QByteArray text = thread->FReceiveBuffer + packet;
  thread->FReceiveBuffer.clear();
  qsizetype start = 0;
  for (;;) {
    qsizetype end = text.indexOf("\r\n", start);
    if (end < 0) break;
    if (thread->FDiscardingLine) {
      thread->FDiscardingLine = false;  // the end of the overlong line: drop it, go on
    } else {
      HandleLine(thread, text.mid(start, end - start));
    }
    start = end + 2;
  }
  QByteArray rest = text.mid(start);
  if (thread->FDiscardingLine) {
    // Only a CR that may start the awaited CR LF is kept.
    thread->FReceiveBuffer = rest.endsWith('\r') ? QByteArray("\r") : QByteArray();
  } else if (rest.size() > MaxLineBytes) {
    LogLine(
        llWarn,
        thread->LogPrefix() +
            QStringLiteral("Event socket line longer than %1 bytes dropped.").arg(MaxLineBytes));
    // From now on data is dropped up to the next CR LF. If the next packet is yy CR LF {"c":3} CR
    // LF, yy is discarded and {"c":3} is handled normally.
    thread->FDiscardingLine = true;
    thread->FReceiveBuffer = rest.endsWith('\r') ? QByteArray("\r") : QByteArray();
  } else {
    thread->FReceiveBuffer = rest;
  }
}

void TEventSocketHub::HandleLine(TSocketThread* thread, const QByteArray& line) {
  const bool isMain = thread == FSocketThread;
  QString decoded;
  try {
    decoded = FromCp1251(line);
  } catch (const ECodePageError&) {
    // Latin-1 maps each byte to a character, so this fallback cannot fail, and the ASCII parts of
    // the JSON remain readable.
    decoded = QString::fromLatin1(line);
  }
  auto j = nlohmann::json::parse(decoded.toStdString(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    // A warning: a line lost here may be a scan the cashier will miss.
    LogLine(
        llWarn,
        QStringLiteral("Ignoring non-JSON socket message: %1").arg(KeepPrintableASCII(decoded)));
    return;
  }
  QString type;
  if (auto t = j.find("type"); t != j.end() && t->is_string())
    type = QString::fromStdString(t->get<std::string>());
  // Types match in any letter case. A missing or non-string type stays empty and, like an unknown
  // one, is ignored without a log line.
  type = type.toLower();

  if (type == QLatin1String("scan")) {
    QString data;
    // A string is used without its quotes, while other values go in as their JSON text: the number
    // 12345 becomes "12345".
    if (auto d = j.find("data"); d != j.end())
      data = d->is_string() ? QString::fromStdString(d->get<std::string>())
                            : QString::fromStdString(d->dump());
    const QString code = KeepPrintableASCII(data);
    LogLine(
        llDebug,
        QStringLiteral("Processing barcode: '%1'").arg(FScanLogText ? FScanLogText(code) : code));
    if (code.isEmpty()) return;
    emit ScanReceived(code);
    if (FScanHandler) {
      // Exceptions stop here, because they must not pass from a slot into the Qt event loop.
      try {
        FScanHandler(code);
      } catch (const EAbort&) {
        // The receiver refused the code and told the user.
      } catch (const std::exception& e) {
        LogLine(llWarn,
                QStringLiteral("%1 during barcode processing.").arg(QString::fromUtf8(e.what())));
      }
    }
  } else if (type == QLatin1String("status")) {
    // Only the main socket's status counts; a redirect's would overwrite it.
    if (!isMain || !FPellixStatus) return;
    LogLine(llDebug, QStringLiteral("Processing status update from socket"));
    // Loading comes first, since the redirect list and the icon are both read from the new status.
    // Listeners of StatusUpdated then find everything in place.
    FPellixStatus->LoadFromJSON(decoded);
    ConnectRedirectScanners();
    SetStatusIcon(StatusIconFor(FPellixStatus->GlobalStatus()));
    emit StatusUpdated();
  } else if (type == QLatin1String("ping")) {
    // Pings count per connection, for redirect sockets too, and feed the silence check on the
    // socket's own thread.
    thread->NotifyPingReceived();
    thread->SendData(QStringLiteral("{\"type\":\"pong\"}"));
  } else if (type == QLatin1String("shutdown")) {
    if (isMain) {
      LogLine(llInfo, QStringLiteral("Pellix has shut down gracefully."));
      ResetPellixStatus();
      emit PellixShutdown();
    } else {
      LogLine(llInfo, QStringLiteral("Redirect Pellix has shut down gracefully."));
    }
  }
}
