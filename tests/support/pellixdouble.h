#pragma once
// A stand-in for the hardware service on 127.0.0.1: its HTTP API and its event socket,
// speaking the wire protocol the programs use. It runs on a thread of its own, so that the
// programs' blocking HTTP calls may come from the test's thread.
//
// HTTP: every request is recorded; a scripted answer (per method and path, in sequence,
// the last one repeating) wins over the built-in behaviour, which is:
//   GET  /api/events                  {"host":"127.0.0.1","port":<event socket port>}
//   GET  /api/list                    the endpoint list; 401 while not initialised
//   GET  /api/admin/initialise        {"admin_token":...} once, then 403
//   POST /api/admin/tokens            {"token":...} for the admin token's bearer, else 401
//   POST /api/rro/doc/<id>/, /api/rro/<name>/doc/   registers the XML:
//   {"result":"OK","ordertaxnum":...} GET  /api/rro/<name>/shift/<fn>/LastShiftTotals/  the shift
//   totals (SetShiftTotals) GET  /api/rro/<name>/shift/<fn>/<docid>/documents/
//   {"Documents":[{"NumLocal","NumFiscal"}...]}
//        of the register's shift opened by <docid> (its opening fiscal or local number), from
//        the registered documents; SetShiftDocuments replaces the answer by a fixed one.
// The registered documents are the double's journal, as the service keeps it: they survive
// RestartHttp. A registered XML is read for <ORDERNUM> (local number) and <DOCTYPE>.
//   POST /api/printer/<name>/         {"result":"OK"} (the decoded document is kept)
//   GET  /api/scaner/<name>/status/   {"status":"ok"}
//   GET  /api/scales/<name>/weight/   {"status":"ok","weight":...} (SetScalesWeight)
// With a required API key set, every path but /api/admin/* answers 401 without it.
//
// Event socket: CR LF lines of JSON in code page 1251; what clients send is kept as lines.
#include "httpwire.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace KorvenaTest {

struct TPellixReply {
  int Status = 200;
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;
  int DelayMs = 0;
  bool Drop = false;  // close the connection without an answer
  // Do what the built-in answer does (register, print) before answering as scripted; an
  // empty Body then takes the built-in answer's body.
  bool Act = false;
  // After acting, the HTTP side goes down (open connections cut, port closed) for RestartMs.
  bool Restart = false;
  int RestartMs = 50;
};

using TPellixRequest = THttpRequest;

struct TPellixPrintJob {
  QString Printer;
  QByteArray Content;  // the decoded print document
};

struct TPellixFiscalDoc {
  QString Device;
  QByteArray XML;  // the decoded XML
  QString OrderTaxNum;
  int NumLocal = -1;  // <ORDERNUM> of the XML, -1 without
  int DocType = -1;   // <DOCTYPE> of the XML, -1 without
};

class TPellixDoubleEngine;

class TPellixDouble {
 public:
  // Ports 0: any free port.
  explicit TPellixDouble(quint16 httpPort = 0, quint16 socketPort = 0);
  ~TPellixDouble();
  TPellixDouble(const TPellixDouble&) = delete;
  TPellixDouble& operator=(const TPellixDouble&) = delete;

  quint16 HttpPort() const;
  quint16 SocketPort() const;
  QString BaseURL() const;  // "http://127.0.0.1:<port>"

  // ---- HTTP scripting; Path may end with "*" (a prefix), Method may be "*".
  void SetReplies(const QByteArray& method, const QByteArray& path,
                  const QList<TPellixReply>& replies);
  void SetReply(const QByteArray& method, const QByteArray& path, const TPellixReply& reply);
  void ClearReplies();
  // Consulted first for every request, on the double's thread: a reply, or nothing for the
  // scripts and the built-in behaviour. Empty function: none.
  using TReplyFunc = std::function<std::optional<TPellixReply>(const TPellixRequest&)>;
  void SetReplyFunction(TReplyFunc f);
  // Cuts the open HTTP connections and closes the port for downMs, then listens again on it.
  void RestartHttp(int downMs);
  void ClearFiscalDocs();
  void SetRequiredApiKey(const QString& key);  // empty: no check
  void SetInitialised(bool initialised);
  QString AdminToken() const;
  QList<QPair<QString, QString>> IssuedTokens() const;  // (role, token)
  void SetEndpointList(const QByteArray& json);
  void SetShiftTotals(const QByteArray& json);
  void SetShiftDocuments(const QByteArray& json);
  void SetScalesWeight(const QString& grams);
  QList<TPellixRequest> Requests() const;
  int RequestCount(const QByteArray& path) const;
  QList<TPellixPrintJob> PrintJobs() const;
  QList<TPellixFiscalDoc> FiscalDocs() const;

  // ---- event socket
  int ClientCount() const;
  int AcceptedCount() const;  // connections accepted so far
  // Sends bytes as they are (framing tests) or one line + CR LF; client -1: to every one.
  void SendRaw(const QByteArray& bytes, int client = -1);
  void SendLine(const QByteArray& line, int client = -1);
  void SendScan(const QString& code, int client = -1);
  void SendStatus(const QByteArray& statusJson, int client = -1);
  void SendPing(int client = -1);
  void SendShutdown(int client = -1);
  void SetPingIntervalMs(int ms);  // 0: no automatic pings
  void DropClients();
  // Lines the clients sent (without CR LF, decoded from 1251), in arrival order.
  QStringList ReceivedLines() const;
  void ClearReceivedLines();

  // A sample status object: global status, version and one worker per (type, name).
  static QByteArray StatusMessage(const QString& globalStatus,
                                  const QList<QPair<QString, QString>>& workers = {});

 private:
  std::unique_ptr<TPellixDoubleEngine> FEngine;
};

// Runs the caller's event loop until pred() holds or timeoutMs passes; returns pred(). The
// default is only a cap for a condition that never comes: on a loaded machine a few seconds
// are no margin, and a condition that holds ends the wait at once.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 60000);

}  // namespace KorvenaTest
