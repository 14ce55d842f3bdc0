/*
 * Plays a hardware service with two listening sockets on one thread of its own: an HTTP API for
 * fiscal registers, printers, a scanner and scales, and an event socket that sends lines to its
 * clients and records theirs. An HTTP request goes through HttpServe to Answer, which asks the
 * reply function, then the scripts, then BuiltIn, whose state later requests can see. The public
 * methods are called from other threads: data is shared under Lock, while work on sockets and the
 * timer is passed to the double's thread through Run. The constructor opens both ports before it
 * returns, and the destructor stops the thread before the engine is freed.
 */
#include "pellixdouble.h"

#include "u_codepage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <mutex>

namespace KorvenaTest {

using json = nlohmann::ordered_json;

// Runs the calling thread's event loop between checks, so signals and timers that pred depends on
// can get through. pred is tested at least once, even with a timeout of 0.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    // One last look, in case the condition came true after the check that opened this round.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns at once when nothing is pending; the pause keeps the loop from
    // spinning.
    QThread::msleep(2);
  }
  return true;
}

namespace {

// Next counts the replies given and may pass the end of the list; Answer clamps it so that the
// last reply repeats.
struct TScript {
  QByteArray Method, Path;
  QList<TPellixReply> Replies;
  int Next = 0;
};

QByteArray DefaultEndpoints() {
  // The braces in the addresses are sent as they stand; the double fills in no names.
  json list = json::array({
      {{"name", "LastShiftTotals"},
       {"method", "GET"},
       {"endpoint", "/api/rro/{name}/shift/{fn}/LastShiftTotals/"}},
      {{"name", "Documents"},
       {"method", "GET"},
       {"endpoint", "/api/rro/{name}/shift/{fn}/{docid}/documents/"}},
      {{"name", "RegisterDocument"}, {"method", "POST"}, {"endpoint", "/api/rro/{name}/doc/"}},
      {{"name", "Print"}, {"method", "POST"}, {"endpoint", "/api/printer/{DeviceName}/"}},
      {{"name", "ScanerStatus"},
       {"method", "GET"},
       {"endpoint", "/api/scaner/{DeviceName}/status/"}},
      {{"name", "ScalesWeight"},
       {"method", "GET"},
       {"endpoint", "/api/scales/{DeviceName}/weight/"}},
  });
  return QByteArray::fromStdString(list.dump());
}

QByteArray DefaultShiftTotals() {
  // An unclosed shift with all its sums at 0. A brace list made only of name and value pairs
  // becomes a JSON object, hence the double braces round a single member such as "Sum".
  json t = {{"ShiftState", 1},
            {"Closed", false},
            {"ZRepPresent", false},
            {"Totals",
             {{"Real",
               {{"Sum", 0},
                {"PayForm", json::array()},
                {"Ret", 0},
                {"ServiceInput", 0},
                {"ServiceOutput", 0}}},
              {"Ret", {{"Sum", 0}}},
              {"ServiceInput", 0},
              {"ServiceOutput", 0}}}};
  return QByteArray::fromStdString(t.dump());
}

// Empty steps are dropped, so "/api/printer/P1/" and "/api/printer/P1" both give three parts. The
// sizes tested in BuiltIn rely on this.
QList<QByteArray> PathParts(const QByteArray& path) {
  QList<QByteArray> parts;
  for (const QByteArray& p : path.split('/'))
    if (!p.isEmpty()) parts.append(p);
  return parts;
}

}  // namespace

// The members up to the ports belong to the double's thread and are reached from outside through
// Run, apart from the ports, which are fixed once Start returns. The members after Lock are shared
// between threads and guarded by it.
class TPellixDoubleEngine {
 public:
  QThread Thread;
  QObject* Context = nullptr;
  QTcpServer* Http = nullptr;
  QTcpServer* Events = nullptr;
  QList<QPointer<QTcpSocket>> Clients;
  // Holds the unfinished line of each client. The entry is removed on disconnect, so a later
  // socket at the same address does not inherit old bytes.
  QHash<QTcpSocket*, QByteArray> ClientBuffers;
  QTimer* PingTimer = nullptr;
  quint16 HttpPort = 0, SocketPort = 0;

  mutable std::mutex Lock;
  QList<TScript> Scripts;
  QList<TPellixRequest> Requests;
  QStringList Received;
  QString RequiredKey;
  bool Initialised = true;
  QString AdminToken;
  QList<QPair<QString, QString>> Tokens;
  QByteArray Endpoints = DefaultEndpoints();
  QByteArray ShiftTotals = DefaultShiftTotals();
  QByteArray ShiftDocuments = "{\"Documents\":[]}";
  QString Weight = QStringLiteral("0");
  QList<TPellixPrintJob> Prints;
  QList<TPellixFiscalDoc> Docs;
  // Set by SetShiftDocuments: from then on ShiftDocuments is the answer and the registered
  // documents are not consulted.
  bool FixedDocuments = false;
  TPellixDouble::TReplyFunc ReplyFunc;
  int Accepted = 0;
  // Incremented before use, so the first document gets 100001.
  int NextTaxNum = 100000;

  template <class F>
  void Run(F&& f) {
    // Waits until f has finished on the double's thread. It must not be called from that thread,
    // nor while holding Lock: a handler waiting for the mutex would keep f from ever running.
    QMetaObject::invokeMethod(Context, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }

  void Start(quint16 httpPort, quint16 socketPort) {
    Context = new QObject;
    Context->moveToThread(&Thread);
    QObject::connect(&Thread, &QThread::finished, Context, &QObject::deleteLater);
    Thread.start();
    Run([&] {
      // Created here, on the double's thread, because sockets and timers work only in the thread
      // they belong to.
      Http = new QTcpServer(Context);
      Events = new QTcpServer(Context);
      PingTimer = new QTimer(Context);
      if (!Http->listen(QHostAddress::LocalHost, httpPort) ||
          !Events->listen(QHostAddress::LocalHost, socketPort))
        qFatal("The hardware-service double cannot listen");
      // Port 0 lets the system choose, so the real numbers are read back. Listen later uses
      // HttpPort to reopen the same port.
      HttpPort = Http->serverPort();
      SocketPort = Events->serverPort();
      ServeHttp(Http, Context, [this](QTcpSocket* s, const THttpRequest& r) { HttpServe(s, r); });
      QObject::connect(Events, &QTcpServer::newConnection, Context, [this] {
        while (QTcpSocket* s = Events->nextPendingConnection()) {
          {
            // Only the counter needs the mutex, since AcceptedCount reads it from other threads;
            // Clients is used on this thread alone.
            std::lock_guard l(Lock);
            ++Accepted;
          }
          Clients.append(s);
          QObject::connect(s, &QTcpSocket::readyRead, Context, [this, s] { EventRead(s); });
          QObject::connect(s, &QTcpSocket::disconnected, Context, [this, s] {
            // Removal moves later clients down by one, so a client index means a place among the
            // present connections, not a lasting id.
            Clients.removeAll(QPointer<QTcpSocket>(s));
            ClientBuffers.remove(s);
            s->deleteLater();
          });
        }
      });
      // The timer is only connected here; it stays idle until SetPingIntervalMs starts it.
      QObject::connect(PingTimer, &QTimer::timeout, Context,
                       [this] { Write("{\"type\":\"ping\"}\r\n", -1); });
    });
  }

  void Stop() {
    Run([&] {
      for (auto& c : Clients)
        if (c) c->abort();
      Clients.clear();
      Http->close();
      Events->close();
    });
    Thread.quit();
    Thread.wait();
  }

  // ---- event socket (double's thread)
  void EventRead(QTcpSocket* s) {
    QByteArray& buf = ClientBuffers[s];
    buf += s->readAll();
    qsizetype end;
    // A read may bring several lines or end in the middle of one. "ab\r\ncd" records "ab" and
    // keeps "cd" for the next read.
    while ((end = buf.indexOf("\r\n")) >= 0) {
      QByteArray line = buf.left(end);
      buf.remove(0, end + 2);
      QString text;
      try {
        text = FromCp1251(line);
      } catch (const ECodePageError&) {
        // Latin-1 gives a character for any byte, so a line that fails to convert is still
        // recorded.
        text = QString::fromLatin1(line);
      }
      std::lock_guard l(Lock);
      Received.append(text);
    }
  }

  void Write(const QByteArray& bytes, int client) {
    for (int i = 0; i < Clients.size(); ++i) {
      // A negative index addresses all clients, another number just that one in order of
      // connection. An index with no client sends nothing.
      if (client >= 0 && i != client) continue;
      if (Clients[i]) {
        Clients[i]->write(bytes);
        Clients[i]->flush();
      }
    }
  }

  // ---- HTTP (double's thread)
  void HttpServe(QTcpSocket* s, const TPellixRequest& r) {
    const TPellixReply reply = Answer(r);
    // A restart takes the place of an answer: the status, body and drop flag of this reply are not
    // used, and the client sees its connection cut.
    if (reply.Restart) {
      // The time is captured by value, because reply is gone when a delayed restart fires.
      auto restart = [this, ms = reply.RestartMs] { Restart(ms); };
      if (reply.DelayMs > 0)
        QTimer::singleShot(reply.DelayMs, Context, restart);
      else
        restart();
      return;
    }
    SendHttpReply(s, Context, HttpResponse(reply.Status, reply.Body, reply.Headers), reply.DelayMs,
                  reply.Drop);
  }

  static bool Matches(const QByteArray& pattern, const QByteArray& path) {
    if (pattern.endsWith('*')) return path.startsWith(pattern.chopped(1));
    return pattern == path;
  }

  TPellixReply Answer(const TPellixRequest& r) {
    // The function is copied under Lock and called without it, so it may use methods that take the
    // mutex. It runs on the double's thread, so methods that go through Run, such as ClientCount
    // or SendLine, would deadlock there.
    TPellixDouble::TReplyFunc func;
    {
      std::lock_guard l(Lock);
      Requests.append(r);
      func = ReplyFunc;
    }
    std::optional<TPellixReply> chosen;
    // An empty result means the function has no opinion, and the scripts are tried next.
    if (func) chosen = func(r);
    std::lock_guard l(Lock);
    if (!chosen) {
      for (TScript& s : Scripts) {
        if ((s.Method == "*" || s.Method == r.Method) && Matches(s.Path, r.Path) &&
            !s.Replies.isEmpty()) {
          // With two replies, requests get the first, the second, and then the second again.
          chosen = s.Replies.value(std::min<int>(s.Next, s.Replies.size() - 1));
          ++s.Next;
          break;
        }
      }
    }
    if (!chosen) return BuiltIn(r);
    // Act lets the request take effect, for example registering a document, while the client sees
    // the scripted status. The built-in body is used only when the script gives none.
    if (chosen->Act) {
      TPellixReply built = BuiltIn(r);
      if (chosen->Body.isEmpty()) chosen->Body = built.Body;
    }
    return *chosen;
  }

  void Listen() {
    // Reopens the port used at the start, so BaseURL stays valid after a restart. A failed attempt
    // is repeated every 10 ms until it succeeds.
    if (!Http->listen(QHostAddress::LocalHost, HttpPort)) {
      // The port may linger for a moment after close.
      QTimer::singleShot(10, Context, [this] { Listen(); });
    }
  }

  // Double's thread.
  void Restart(int downMs) {
    // QTcpServer is the parent of the sockets it accepts, so this finds the open HTTP connections,
    // including the one whose request asked for the restart.
    const auto sockets = Http->findChildren<QTcpSocket*>();
    for (QTcpSocket* s : sockets) s->abort();
    Http->close();
    QTimer::singleShot(downMs, Context, [this] { Listen(); });
  }

  // The text after the first opening tag, as a number: "<DOCTYPE>100</DOCTYPE>" gives 100. A
  // missing tag or text that is not a number gives -1.
  static int XmlInt(const QByteArray& xml, const char* tag) {
    const QByteArray open = QByteArray("<") + tag + ">";
    qsizetype a = xml.indexOf(open);
    if (a < 0) return -1;
    a += open.size();
    qsizetype b = xml.indexOf('<', a);
    bool ok = false;
    int v = xml.mid(a, b - a).trimmed().toInt(&ok);
    return ok ? v : -1;
  }

  QByteArray DocumentsOf(const QString& device, const QString& shiftKey) {
    if (FixedDocuments) return ShiftDocuments;
    // The shift opened by the document of fiscal number shiftKey, or the register's last shift
    // when the key is empty: from its opening document up to the next opening. The service
    // knows shifts by its own numbers only, never by a client's local numbers.
    json docs = json::array();
    bool in = false;
    for (const TPellixFiscalDoc& d : Docs) {
      if (d.Device != device) continue;
      // Type 100 opens a shift. Take openings numbered 100001 and 100003, each followed by one
      // sale: key "100001" gives 100001 and 100002. An empty key empties the list at each opening
      // and so ends with 100003 and 100004.
      if (d.DocType == 100) {
        if (shiftKey.isEmpty()) docs = json::array();
        in = shiftKey.isEmpty() || d.OrderTaxNum == shiftKey;
      }
      if (in)
        docs.push_back({{"NumLocal", d.NumLocal}, {"NumFiscal", d.OrderTaxNum.toStdString()}});
    }
    return QByteArray::fromStdString(json{{"Documents", docs}}.dump());
  }

  static TPellixReply Json(int status, const json& j) {
    return TPellixReply{status, QByteArray::fromStdString(j.dump())};
  }

  // Answer calls this with Lock held, since it reads the settings and changes the documents,
  // prints and tokens. It must not lock again, and neither may anything it calls.
  TPellixReply BuiltIn(const TPellixRequest& r) {
    const QList<QByteArray> p = PathParts(r.Path);
    // Admin addresses are exempt from the required key; the tokens request checks the admin token
    // instead.
    const bool admin = p.size() >= 2 && p[0] == "api" && p[1] == "admin";
    if (!admin && !RequiredKey.isEmpty() && r.Header("X-API-KEY") != RequiredKey.toUtf8())
      return Json(401, {{"result", "Error"}, {"message", "Unauthorized"}, {"status_code", 401}});
    if (p.size() < 2 || p[0] != "api")
      return Json(404, {{"result", "Error"}, {"message", "Not found"}});
    const QByteArray& area = p[1];
    if (area == "events" && p.size() == 2 && r.Method == "GET")
      return Json(200, {{"host", "127.0.0.1"}, {"port", SocketPort}});
    if (area == "list" && p.size() == 2 && r.Method == "GET") {
      if (!Initialised) return Json(401, {{"result", "Error"}, {"message", "No tokens"}});
      return TPellixReply{200, Endpoints};
    }
    if (admin && p.size() == 3 && p[2] == "initialise" && r.Method == "GET") {
      // Works once: the first call on an uninitialised service issues the admin token, and a
      // second one gets 403.
      if (Initialised) return Json(403, {{"result", "Error"}, {"message", "Already initialised"}});
      Initialised = true;
      // Built from the engine's address, so two doubles alive at the same time issue different
      // tokens.
      AdminToken = QStringLiteral("admin-%1").arg(QString::number(quintptr(this), 16));
      return Json(200, {{"admin_token", AdminToken.toStdString()}});
    }
    if (admin && p.size() == 3 && p[2] == "tokens" && r.Method == "POST") {
      // The test for an empty token matters: before initialisation a request without the header
      // would otherwise equal it and pass.
      if (AdminToken.isEmpty() || r.Header("X-API-KEY") != AdminToken.toUtf8())
        return Json(401, {{"result", "Error"}, {"message", "Unauthorized"}});
      // The false argument makes parse return a discarded value on bad JSON instead of throwing,
      // so the client gets a 400.
      auto body = json::parse(r.Body.toStdString(), nullptr, false);
      if (body.is_discarded() || !body.is_object() || !body.contains("role"))
        return Json(400, {{"result", "Error"}, {"message", "Bad request"}});
      QString role = QString::fromStdString(body["role"].get<std::string>());
      // The number is the count of tokens so far plus one: the first for role "pos" is
      // "tok-1-pos".
      QString token = QStringLiteral("tok-%1-%2").arg(Tokens.size() + 1).arg(role);
      Tokens.append({role, token});
      return Json(200, {{"token", token.toStdString()}});
    }
    if (area == "rro") {
      // POST /api/rro/doc/<id>/ or /api/rro/<name>/doc/
      if (r.Method == "POST" &&
          ((p.size() == 4 && p[2] == "doc") || (p.size() == 4 && p[3] == "doc"))) {
        auto body = json::parse(r.Body.toStdString(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("xmlcontent") ||
            !body["xmlcontent"].is_string())
          return Json(
              400, {{"result", "Error"}, {"message", "xmlcontent missing"}, {"status_code", 400}});
        TPellixFiscalDoc doc;
        // The device is the step after "doc" in one form of the address and the step before it in
        // the other. It is percent-decoded, so names with spaces or non-Latin letters match in
        // DocumentsOf.
        doc.Device =
            QString::fromUtf8(QByteArray::fromPercentEncoding(p[2] == "doc" ? p[3] : p[2]));
        doc.XML = QByteArray::fromBase64(
            QByteArray::fromStdString(body["xmlcontent"].get<std::string>()));
        doc.OrderTaxNum = QString::number(++NextTaxNum);
        // Either number is -1 when the XML lacks it. Such a document is still registered, but
        // without type 100 it opens no shift.
        doc.NumLocal = XmlInt(doc.XML, "ORDERNUM");
        doc.DocType = XmlInt(doc.XML, "DOCTYPE");
        Docs.append(doc);
        return Json(
            200,
            {{"result", "OK"}, {"ordertaxnum", doc.OrderTaxNum.toStdString()}, {"message", "OK"}});
      }
      // Six parts: api, rro, the register, shift, one more step, and the request name. The
      // register and the step after "shift" are not looked at, so any register gets the same
      // totals.
      if (r.Method == "GET" && p.size() == 6 && p[3] == "shift" &&
          (p[5] == "totals" || p[5].toLower() == "lastshifttotals"))
        return TPellixReply{200, ShiftTotals};
      if (r.Method == "GET" && p.size() == 6 && p[3] == "shift" && p[5] == "documents")
        return TPellixReply{
            // This address names no document, so the empty key asks for the register's last shift.
            200, DocumentsOf(QString::fromUtf8(QByteArray::fromPercentEncoding(p[2])), QString())};
      // The seventh part makes room for a document step, p[5], which is taken as the fiscal number
      // of the opening document.
      if (r.Method == "GET" && p.size() == 7 && p[3] == "shift" && p[6] == "documents")
        return TPellixReply{200,
                            DocumentsOf(QString::fromUtf8(QByteArray::fromPercentEncoding(p[2])),
                                        QString::fromUtf8(QByteArray::fromPercentEncoding(p[5])))};
    }
    if (area == "printer" && p.size() == 3 && r.Method == "POST") {
      auto body = json::parse(r.Body.toStdString(), nullptr, false);
      if (body.is_discarded() || !body.is_object() || !body.contains("content") ||
          !body["content"].is_string())
        return Json(400,
                    {{"result", "Error"}, {"message", "content missing"}, {"status_code", 400}});
      // The job keeps the decoded bytes, so a test can compare them with what the client meant to
      // print.
      Prints.append(
          {QString::fromUtf8(QByteArray::fromPercentEncoding(p[2])),
           QByteArray::fromBase64(QByteArray::fromStdString(body["content"].get<std::string>()))});
      return Json(200, {{"result", "OK"}});
    }
    if (area == "scaner" && p.size() == 4 && p[3] == "status" && r.Method == "GET")
      return Json(
          200, {{"status", "ok"}, {"name", QByteArray::fromPercentEncoding(p[2]).toStdString()}});
    if (area == "scales" && p.size() == 4 && p[3] == "weight" && r.Method == "GET")
      return Json(200, {{"status", "ok"}, {"weight", Weight.toStdString()}});
    // A known area with the wrong method or number of steps ends here too.
    return Json(404, {{"result", "Error"}, {"message", "Not found"}, {"status_code", 404}});
  }
};

TPellixDouble::TPellixDouble(quint16 httpPort, quint16 socketPort)
    : FEngine(std::make_unique<TPellixDoubleEngine>()) {
  FEngine->Start(httpPort, socketPort);
}

// Stop waits for the thread to finish, so no handler can touch the engine while it is freed.
TPellixDouble::~TPellixDouble() { FEngine->Stop(); }

// Read without Lock: both ports are stored before the constructor returns and stay the same
// through restarts.
quint16 TPellixDouble::HttpPort() const { return FEngine->HttpPort; }
quint16 TPellixDouble::SocketPort() const { return FEngine->SocketPort; }
QString TPellixDouble::BaseURL() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(FEngine->HttpPort);
}

void TPellixDouble::SetReplies(const QByteArray& method, const QByteArray& path,
                               const QList<TPellixReply>& replies) {
  std::lock_guard l(FEngine->Lock);
  auto& scripts = FEngine->Scripts;
  // Replaces an earlier script for the same method and path; its replies start from the first
  // again.
  scripts.removeIf([&](const TScript& s) { return s.Method == method && s.Path == path; });
  // Longer (more specific) patterns first.
  TScript s{method, path, replies, 0};
  auto it = std::find_if(scripts.begin(), scripts.end(),
                         [&](const TScript& o) { return o.Path.size() < path.size(); });
  scripts.insert(it, s);
}

void TPellixDouble::SetReply(const QByteArray& method, const QByteArray& path,
                             const TPellixReply& reply) {
  SetReplies(method, path, {reply});
}

void TPellixDouble::ClearReplies() {
  std::lock_guard l(FEngine->Lock);
  FEngine->Scripts.clear();
}

void TPellixDouble::SetRequiredApiKey(const QString& key) {
  std::lock_guard l(FEngine->Lock);
  FEngine->RequiredKey = key;
}

void TPellixDouble::SetInitialised(bool initialised) {
  std::lock_guard l(FEngine->Lock);
  FEngine->Initialised = initialised;
}

QString TPellixDouble::AdminToken() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->AdminToken;
}

QList<QPair<QString, QString>> TPellixDouble::IssuedTokens() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Tokens;
}

void TPellixDouble::SetEndpointList(const QByteArray& j) {
  std::lock_guard l(FEngine->Lock);
  FEngine->Endpoints = j;
}

void TPellixDouble::SetShiftTotals(const QByteArray& j) {
  std::lock_guard l(FEngine->Lock);
  FEngine->ShiftTotals = j;
}

// No method switches back to the registered documents, so this holds for the life of the double.
void TPellixDouble::SetShiftDocuments(const QByteArray& j) {
  std::lock_guard l(FEngine->Lock);
  FEngine->ShiftDocuments = j;
  FEngine->FixedDocuments = true;
}

void TPellixDouble::SetReplyFunction(TReplyFunc f) {
  std::lock_guard l(FEngine->Lock);
  FEngine->ReplyFunc = std::move(f);
}

// Returns once the server is closed; it opens again about downMs later, on the double's own timer.
void TPellixDouble::RestartHttp(int downMs) {
  FEngine->Run([&] { FEngine->Restart(downMs); });
}

// The fiscal counter is left alone, so numbers given out before are not used again.
void TPellixDouble::ClearFiscalDocs() {
  std::lock_guard l(FEngine->Lock);
  FEngine->Docs.clear();
}

void TPellixDouble::SetScalesWeight(const QString& grams) {
  std::lock_guard l(FEngine->Lock);
  FEngine->Weight = grams;
}

QList<TPellixRequest> TPellixDouble::Requests() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Requests;
}

// Uses the same matching as the scripts, so a path ending in "*" counts a whole group of
// addresses.
int TPellixDouble::RequestCount(const QByteArray& path) const {
  std::lock_guard l(FEngine->Lock);
  return int(std::count_if(
      FEngine->Requests.begin(), FEngine->Requests.end(),
      [&](const TPellixRequest& r) { return TPellixDoubleEngine::Matches(path, r.Path); }));
}

QList<TPellixPrintJob> TPellixDouble::PrintJobs() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Prints;
}

QList<TPellixFiscalDoc> TPellixDouble::FiscalDocs() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Docs;
}

// The sockets may only be examined on their own thread, so the count is made there while the
// caller waits.
int TPellixDouble::ClientCount() const {
  int n = 0;
  FEngine->Run([&] {
    for (const auto& c : FEngine->Clients)
      if (c && c->state() == QAbstractSocket::ConnectedState) ++n;
  });
  return n;
}

int TPellixDouble::AcceptedCount() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Accepted;
}

// When this returns, the bytes have been handed to the sockets, though a client may not have read
// them yet.
void TPellixDouble::SendRaw(const QByteArray& bytes, int client) {
  FEngine->Run([&] { FEngine->Write(bytes, client); });
}

void TPellixDouble::SendLine(const QByteArray& line, int client) { SendRaw(line + "\r\n", client); }

void TPellixDouble::SendScan(const QString& code, int client) {
  json j = {{"type", "scan"}, {"data", code.toStdString()}};
  // dump() gives UTF-8, which is converted because the event socket carries code page 1251 text;
  // EventRead decodes that code page for lines coming in.
  SendLine(ToCp1251(QString::fromStdString(j.dump())), client);
}

void TPellixDouble::SendStatus(const QByteArray& statusJson, int client) {
  SendLine(statusJson, client);
}
void TPellixDouble::SendPing(int client) { SendLine("{\"type\":\"ping\"}", client); }
void TPellixDouble::SendShutdown(int client) { SendLine("{\"type\":\"shutdown\"}", client); }

void TPellixDouble::SetPingIntervalMs(int ms) {
  // A QTimer must be started and stopped on its own thread. Starting a running timer restarts it
  // with the new interval; 0 or less stops the pings.
  FEngine->Run([&] {
    if (ms > 0)
      FEngine->PingTimer->start(ms);
    else
      FEngine->PingTimer->stop();
  });
}

void TPellixDouble::DropClients() {
  FEngine->Run([&] {
    for (auto& c : FEngine->Clients)
      if (c) c->abort();
  });
}

QStringList TPellixDouble::ReceivedLines() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Received;
}

// Clears only whole lines already recorded; a line half received stays in its client's buffer and
// appears when it is complete.
void TPellixDouble::ClearReceivedLines() {
  std::lock_guard l(FEngine->Lock);
  FEngine->Received.clear();
}

QByteArray TPellixDouble::StatusMessage(const QString& globalStatus,
                                        const QList<QPair<QString, QString>>& workers) {
  // Apart from the arguments every value is fixed, so equal arguments give equal bytes.
  json j = {{"type", "status"},
            {"version", "2.4.1"},
            {"status", globalStatus.toStdString()},
            {"startupTimestamp", "2026-12-15T08:00:00"},
            {"currentTimestamp", "2026-12-15T09:30:00"}};
  json ws = json::array();
  // Each pair is device type first, then worker name.
  for (const auto& w : workers)
    ws.push_back({{"workerName", w.second.toStdString()},
                  {"status", "OK"},
                  {"statusMessage", ""},
                  {"device", "Local"},
                  {"deviceType", w.first.toStdString()},
                  {"deviceSubtype", "usb"},
                  {"lastActivity", "2026-12-15T09:29:00"},
                  {"totalEvents", 0}});
  j["workers"] = ws;
  // The result is already in code page 1251 and has no line end; SendStatus adds the CR LF.
  return ToCp1251(QString::fromStdString(j.dump()));
}

}  // namespace KorvenaTest
