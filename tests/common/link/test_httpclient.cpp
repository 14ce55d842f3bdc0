// The HTTP client against the hardware-service double over real loopback sockets.
#include "link/u_httpclient.h"
#include "pellixdouble.h"

#include <QTcpServer>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace KorvenaTest;

namespace {

// An empty location adds no header at all, which is how the test for a redirect without a target
// gets its answer.
TPellixReply Redirect(int status, const QByteArray& location) {
  TPellixReply r{status, {}};
  if (!location.isEmpty()) r.Headers.append({"Location", location});
  return r;
}

// A server on its own thread that answers one request with a header and then its body one
// byte every gapMs: a slow but live answer.
class TTrickleServer {
 public:
  // The port stays 0 in the zeroed address, so the system picks a free one and getsockname reads
  // it back. The socket listens before the constructor returns, so a client can connect even if
  // the thread has not reached accept yet. If a step fails, no thread is started and FPort stays
  // 0.
  TTrickleServer(QByteArray body, int gapMs) : FBody(std::move(body)), FGapMs(gapMs) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(FListen, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(FListen, 1) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    FPort = ntohs(a.sin_port);
    // The thread starts last because Serve() uses the body, the gap and the listening socket.
    FThread = std::thread([this] { Serve(); });
  }
  ~TTrickleServer() {
    // On Linux, closing a socket does not wake a thread blocked in accept on it, but shutdown
    // does. Accept then fails and Serve() returns, so the join below does not hang when no client
    // ever came.
    shutdown(FListen, SHUT_RDWR);
    close(FListen);
    if (FThread.joinable()) FThread.join();
  }
  QString URL() const { return QStringLiteral("http://127.0.0.1:%1/slow").arg(FPort); }

 private:
  void Serve() {
    const int c = accept(FListen, nullptr, nullptr);
    if (c < 0) return;
    char buffer[4096];
    QByteArray request;
    // The request may come in several pieces, so reading goes on to the blank line that ends the
    // headers. A closed or failed connection ends the loop as well.
    while (!request.contains("\r\n\r\n")) {
      const ssize_t n = recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, n);
    }
    // Content-Length announces the full size up front, so the client knows during each gap that
    // more bytes are due.
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL makes a send to a client that has hung up return an error. Without it SIGPIPE
    // would end the whole test program.
    bool ok = send(c, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
    for (qsizetype i = 0; ok && i < FBody.size(); ++i) {
      // The pause comes before every byte, the first included, so the body takes its length times
      // the gap.
      std::this_thread::sleep_for(std::chrono::milliseconds(FGapMs));
      ok = send(c, FBody.constData() + i, 1, MSG_NOSIGNAL) == 1;
    }
    close(c);
  }

  QByteArray FBody;
  int FGapMs;
  int FListen = -1;
  quint16 FPort = 0;
  std::thread FThread;
};

}  // namespace

TEST(HttpClient, final_statuses_and_bodies) {
  TPellixDouble pellix;
  // Success goes with 200 and 204 here, while 300 and 304 count as final answers that are neither
  // followed nor successful.
  struct {
    const char* name;
    int status;
    QByteArray body;
    bool success;
    QString expectedBody;
  } cases[] = {
      {"200 with body", 200, "{\"a\":\"Київ\"}", true, QStringLiteral("{\"a\":\"Київ\"}")},
      {"204 is success with an empty body", 204, "", true, QString()},
      {"404 keeps its body", 404, "{\"message\":\"no\"}", false,
       QStringLiteral("{\"message\":\"no\"}")},
      {"304 is final", 304, "", false, QString()},
      {"300 is final", 300, "multiple", false, QStringLiteral("multiple")},
      {"500", 500, "oops", false, QStringLiteral("oops")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pellix.SetReply("GET", "/t", TPellixReply{c.status, c.body});
    THttpResponse r = HttpGet(pellix.BaseURL() + "/t", {}, 5000);
    EXPECT_EQ(r.StatusCode, c.status);
    EXPECT_EQ(r.Success, c.success);
    EXPECT_EQ(r.Body, c.expectedBody);
    // The error text stays empty even for 404 and 500: the server did answer, and the status code
    // tells the rest.
    EXPECT_EQ(r.ErrorString, QString());
  }
}

TEST(HttpClient, sends_accept_json_the_key_as_written_and_json_content_type) {
  TPellixDouble pellix;
  // The key is written without a space after the colon; other tests put one there, and both forms
  // must give the same header value. The double decodes the base64 content, so PGE+ is stored as
  // <a>.
  THttpResponse r = HttpPostJSON(pellix.BaseURL() + "/api/rro/doc/7/",
                                 QStringLiteral("{\"xmlcontent\": \"PGE+\"}"),
                                 {QStringLiteral("X-API-KEY:tok-1")});
  ASSERT_TRUE(r.Success) << r.ErrorString.toStdString() << r.Body.toStdString();
  TPellixRequest req = pellix.Requests().last();
  EXPECT_EQ(req.Method, "POST");
  EXPECT_EQ(req.Header("Accept"), "application/json");
  EXPECT_EQ(req.Header("Content-Type"), "application/json");
  EXPECT_EQ(req.Header("X-API-KEY"), "tok-1");
  EXPECT_EQ(req.Body, "{\"xmlcontent\": \"PGE+\"}");
  EXPECT_EQ(pellix.FiscalDocs().value(0).XML, "<a>");
}

TEST(HttpClient, follows_redirects_resolving_relative_locations) {
  TPellixDouble pellix;
  pellix.SetReply("GET", "/start", Redirect(302, pellix.BaseURL().toUtf8() + "/api/next"));
  // The location has no leading slash, so it replaces the last segment of /api/next and gives
  // /api/final. Resolved against the root it would be /final, for which no reply is set.
  pellix.SetReply("GET", "/api/next", Redirect(301, "final"));  // relative to /api/
  pellix.SetReply("GET", "/api/final", TPellixReply{200, "done"});
  THttpResponse r = HttpGet(pellix.BaseURL() + "/start", {QStringLiteral("X-API-KEY: k")}, 5000);
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.Body, QStringLiteral("done"));
  // The same origin keeps the key.
  EXPECT_EQ(pellix.Requests().last().Header("X-API-KEY"), "k");
}

TEST(HttpClient, redirect_limit_and_missing_location) {
  TPellixDouble pellix;
  pellix.SetReply("GET", "/loop", Redirect(307, "/loop"));
  THttpResponse r = HttpGet(pellix.BaseURL() + "/loop", {}, 5000);
  EXPECT_EQ(r.StatusCode, 0);
  EXPECT_EQ(r.Body, QString());
  EXPECT_EQ(r.ErrorString, QStringLiteral("Exceeded maximum redirect limit of 5."));
  // The first request and five followed redirects make six. The sixth answer is again a redirect,
  // and following it would break the limit.
  EXPECT_EQ(pellix.RequestCount("/loop"), 6);

  pellix.SetReply("GET", "/nowhere", Redirect(307, {}));
  r = HttpGet(pellix.BaseURL() + "/nowhere", {}, 5000);
  // Here the status of the last answer is kept, whereas going over the limit reports 0.
  EXPECT_EQ(r.StatusCode, 307);
  EXPECT_EQ(r.Body, QString());
  EXPECT_EQ(r.ErrorString, QStringLiteral("Redirect response received without a Location header."));
}

TEST(HttpClient, every_redirect_to_the_same_origin_keeps_method_and_body) {
  TPellixDouble pellix;
  // Many clients turn a POST into a GET after 303. This one repeats the method and body for 303
  // just as for 307.
  for (int status : {303, 307}) {
    SCOPED_TRACE(status);
    pellix.SetReply("POST", "/form", Redirect(status, "/result"));
    // The reply is set for any method, so a request that had changed to GET would still be
    // answered and then show up in the method check.
    pellix.SetReply("*", "/result", TPellixReply{200, "ok"});
    ASSERT_TRUE(HttpPostJSON(pellix.BaseURL() + "/form", QStringLiteral("{\"a\":1}"), {}).Success);
    TPellixRequest after = pellix.Requests().last();
    EXPECT_EQ(after.Path, "/result");
    EXPECT_EQ(after.Method, "POST");
    EXPECT_EQ(after.Body, "{\"a\":1}");
  }
}

TEST(HttpClient, another_host_gets_neither_the_key_nor_the_body) {
  for (int status : {303, 307}) {
    SCOPED_TRACE(status);
    // Two doubles running at once are two different origins. They are made anew for each status,
    // so the request count below starts from zero.
    TPellixDouble asked, other;
    asked.SetReply("POST", "/doc", Redirect(status, other.BaseURL().toUtf8() + "/steal"));
    other.SetReply("*", "/steal", TPellixReply{200, "{}"});
    THttpResponse r = HttpPostJSON(
        asked.BaseURL() + "/doc", QStringLiteral("{\"secret\":1}"),
        {QStringLiteral("X-API-KEY: tok-secret"), QStringLiteral("Accept-Language: uk-ua")});
    EXPECT_TRUE(r.Success);
    ASSERT_EQ(other.Requests().size(), 1);
    TPellixRequest stolen = other.Requests().first();
    EXPECT_FALSE(stolen.HasHeader("X-API-KEY"));
    EXPECT_TRUE(stolen.Body.isEmpty());
    // Other headers still travel to the new host: the key is held back, not the whole header list.
    EXPECT_EQ(stolen.Header("Accept-Language"), "uk-ua");
  }
}

TEST(HttpClient, no_answer_gives_status_zero_and_the_reason) {
  quint16 closedPort;
  {
    // The probe obtains a free port from the system and gives it up at the end of the block, so
    // the request below finds nobody listening there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  THttpResponse r =
      HttpGet(QStringLiteral("http://127.0.0.1:%1/api/list").arg(closedPort), {}, 2000);
  EXPECT_EQ(r.StatusCode, 0);
  EXPECT_FALSE(r.Success);
  EXPECT_FALSE(r.ErrorString.isEmpty());

  TPellixDouble pellix;
  // The answer is held back for 3000 ms against a time-out of 300 ms, so the client gives up
  // during the silence before the first byte.
  pellix.SetReply("GET", "/slow", TPellixReply{200, "late", {}, 3000});
  r = HttpGet(pellix.BaseURL() + "/slow", {}, 300);
  EXPECT_EQ(r.StatusCode, 0);
  EXPECT_FALSE(r.ErrorString.isEmpty());

  // The last field makes the double drop the connection without answering, which also has to give
  // status 0.
  pellix.SetReply("GET", "/drop", TPellixReply{200, {}, {}, 0, true});
  r = HttpGet(pellix.BaseURL() + "/drop", {}, 2000);
  EXPECT_EQ(r.StatusCode, 0);
}

// The time-out bounds the connect and each silence, not the whole transfer: an answer whose
// bytes keep coming arrives whole however long it takes.
TEST(HttpClient, a_slow_but_live_answer_is_not_cut_by_the_timeout) {
  // The whole answer takes longer than the 1500 ms time-out, yet no single silence exceeds about
  // 300 ms. A limit on the total time would cut it off after the first few bytes.
  TTrickleServer server("{\"a\":12}", 300);  // 8 bytes over 2.4 s
  const THttpResponse r = HttpGet(server.URL(), {}, 1500);
  EXPECT_EQ(r.ErrorString, QString());
  EXPECT_EQ(r.StatusCode, 200);
  EXPECT_EQ(r.Body, QStringLiteral("{\"a\":12}"));
}

TEST(HttpClient, multipart_upload_holds_the_fields_and_one_file) {
  TPellixDouble pellix;
  pellix.SetReply("POST", "/upload", TPellixReply{200, "{}"});
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end. Zero bytes and the CR LF must come through unchanged.
  QByteArray file("\x00\x01binary\r\n", 10);
  ASSERT_TRUE(HttpPostMultipart(pellix.BaseURL() + "/upload", {}, QStringLiteral("file"), {},
                                QStringLiteral("application/pdf"), file, QStringLiteral("док.pdf"))
                  .Success);
  TPellixRequest first = pellix.Requests().last();
  QByteArray type = first.Header("Content-Type");
  ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=----FormBoundary"));
  QByteArray boundary = type.mid(type.indexOf('=') + 1);
  // The fixed start, ----FormBoundary, has 16 characters and another 16 follow it.
  EXPECT_EQ(boundary.size(), 16 + 16);
  QByteArray expected =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
      QStringLiteral("док.pdf").toUtf8() + "\"\r\nContent-Type: application/pdf\r\n\r\n" + file +
      "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(first.Body, expected);
  // The closing delimiter has two dashes before its CR LF and so is not counted here. One match
  // means one part: the file, with no fields.
  EXPECT_EQ(first.Body.count("--" + boundary + "\r\n"), 1);

  ASSERT_TRUE(HttpPostMultipart(pellix.BaseURL() + "/upload",
                                {{QStringLiteral("kind"), QStringLiteral("накладна")}},
                                QStringLiteral("file"), {}, QStringLiteral("text/xml"), "<x/>",
                                QStringLiteral("a.xml"))
                  .Success);
  TPellixRequest second = pellix.Requests().last();
  // Each upload makes a new boundary, so the two content types must differ.
  EXPECT_NE(second.Header("Content-Type"), type);
  EXPECT_TRUE(
      second.Body.contains("name=\"kind\"\r\n\r\n" + QStringLiteral("накладна").toUtf8() + "\r\n"));
}

// The double's built-in API, as provisioning and the cash desk rely on it.
TEST(PellixDoubleApi, provisioning_fiscal_documents_printing_and_scales) {
  TPellixDouble pellix;
  // The steps below depend on their order: the uninitialised double refuses the list, hands out
  // the admin token once, and answers a second initialise with 403. The admin token is then needed
  // to obtain the worker token.
  pellix.SetInitialised(false);
  const QString base = pellix.BaseURL();
  EXPECT_EQ(HttpGet(base + "/api/list", {}, 5000).StatusCode, 401);
  THttpResponse init = HttpGet(base + "/api/admin/initialise", {}, 5000);
  ASSERT_TRUE(init.Success);
  auto admin = nlohmann::json::parse(init.Body.toStdString());
  const QString adminToken = QString::fromStdString(admin["admin_token"].get<std::string>());
  EXPECT_EQ(adminToken, pellix.AdminToken());
  EXPECT_EQ(HttpGet(base + "/api/admin/initialise", {}, 5000).StatusCode, 403);

  const QString body =
      QStringLiteral("{\"role\":\"worker\",\"description\":\"Automatically created from Dorva\"}");
  EXPECT_EQ(HttpPostJSON(base + "/api/admin/tokens", body, {}).StatusCode, 401);
  THttpResponse token = HttpPostJSON(
      base + "/api/admin/tokens", body,
      {QStringLiteral("X-API-KEY: ") + adminToken, QStringLiteral("Accept-Language: uk-ua")});
  ASSERT_TRUE(token.Success);
  const QString workerToken = QString::fromStdString(
      nlohmann::json::parse(token.Body.toStdString())["token"].get<std::string>());
  ASSERT_EQ(pellix.IssuedTokens().size(), 1);
  EXPECT_EQ(pellix.IssuedTokens()[0], qMakePair(QStringLiteral("worker"), workerToken));

  // From here on a call needs the worker token, so the same request is made first without the key
  // and then with it.
  pellix.SetRequiredApiKey(workerToken);
  EXPECT_EQ(HttpGet(base + "/api/list", {}, 5000).StatusCode, 401);
  THttpResponse list =
      HttpGet(base + "/api/list", {QStringLiteral("X-API-KEY:") + workerToken}, 5000);
  ASSERT_TRUE(list.Success);
  EXPECT_TRUE(nlohmann::json::parse(list.Body.toStdString()).is_array());

  const QStringList key{QStringLiteral("X-API-KEY:") + workerToken};
  // The device number 7 is taken from the path, and the document comes back out of the double
  // decoded from base64.
  THttpResponse doc = HttpPostJSON(base + "/api/rro/doc/7/",
                                   QStringLiteral("{\"xmlcontent\": \"%1\"}")
                                       .arg(QString::fromLatin1(QByteArray("<CHECK/>").toBase64())),
                                   key);
  ASSERT_TRUE(doc.Success);
  auto reply = nlohmann::json::parse(doc.Body.toStdString());
  EXPECT_EQ(reply["result"], "OK");
  EXPECT_EQ(QString::fromStdString(reply["ordertaxnum"].get<std::string>()),
            pellix.FiscalDocs().value(0).OrderTaxNum);
  EXPECT_EQ(pellix.FiscalDocs().value(0).XML, "<CHECK/>");
  EXPECT_EQ(pellix.FiscalDocs().value(0).Device, QStringLiteral("7"));

  ASSERT_TRUE(HttpPostJSON(base + "/api/printer/Kasa1/",
                           QStringLiteral("{\"content\": \"%1\"}")
                               .arg(QString::fromLatin1(QByteArray("{\"lines\":[]}").toBase64())),
                           key)
                  .Success);
  EXPECT_EQ(pellix.PrintJobs().value(0).Printer, QStringLiteral("Kasa1"));
  EXPECT_EQ(pellix.PrintJobs().value(0).Content, "{\"lines\":[]}");

  pellix.SetScalesWeight(QStringLiteral("1250"));
  THttpResponse weight = HttpGet(base + "/api/scales/W1/weight/", key, 5000);
  // The weight is JSON text, not a number, so it is compared with a string.
  EXPECT_EQ(nlohmann::json::parse(weight.Body.toStdString())["weight"], "1250");
  EXPECT_TRUE(HttpGet(base + "/api/rro/R1/shift/4000111/totals/", key, 5000)
                  .Body.contains(QStringLiteral("ShiftState")));
  // The key is valid here, so the 404 is about the path and not about access.
  EXPECT_EQ(HttpGet(base + "/api/unknown/", key, 5000).StatusCode, 404);
}
