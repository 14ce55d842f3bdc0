// The hardware-service client against the double over real sockets.
#include "fiscalfixture.h"

using namespace FiscalTest;
using KorvenaTest::TPellixDouble;
using KorvenaTest::TPellixReply;

namespace {

// Fills status and body alone. Act and Drop keep whatever TPellixReply starts with, so tests that
// lose a reply set those fields themselves.
TPellixReply Reply(int status, const QByteArray& body) {
  TPellixReply r;
  r.Status = status;
  r.Body = body;
  return r;
}

// Name falls back to description, Method to type and the template to url. Of the four array
// elements two survive: the nameless one and the bare 7 are skipped. The first is also tidied, get
// becoming GET and api/x/{fn} gaining its leading slash; the last has no method and gets GET.
TEST(PellixClient, parses_the_endpoint_list_by_its_fallback_keys) {
  const auto list = TPellixClient::ParseApiEndpoints(QStringLiteral(
      R"([{"description":"Totals","type":"get","url":"api/x/{fn}"},{"method":"POST","endpoint":"/nameless"},7,)"
      R"({"name":"Doc","endpoint":"/api/rro/{name}/doc/"}])"));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].Name, QStringLiteral("Totals"));
  EXPECT_EQ(list[0].Method, QStringLiteral("GET"));
  EXPECT_EQ(list[0].EndpointTemplate, QStringLiteral("/api/x/{fn}"));
  EXPECT_EQ(list[1].Method, QStringLiteral("GET"));
  // Text that is no JSON array, be it an object or cut short, gives an empty list instead of an
  // exception.
  EXPECT_TRUE(TPellixClient::ParseApiEndpoints(QStringLiteral("{\"a\":1}")).isEmpty());
  EXPECT_TRUE(TPellixClient::ParseApiEndpoints(QStringLiteral("[bad")).isEmpty());
}

// The test never calls LoadEndpoints, so this form of BuildURL has to fetch the list itself. A
// numeric device such as 5 fills {id} and leaves {DeviceName} as it stands; a textual one does the
// reverse, while {name} and {Name} accept both. Values are encoded whole: the slash in a/b becomes
// %2F and cannot split the path.
TEST(PellixClient, fills_placeholders_percent_encoded) {
  TPellixDouble d;
  d.SetEndpointList(
      R"([{"name":"T","endpoint":"/api/{id}/{DeviceName}/{name}/{fn}/{DOCID}/{Name}"}])");
  TPellixSettings s = Settings(d.BaseURL(), 5, QString());
  TPellixClient c(&s);
  struct {
    const char* device;
    const char* expected;
  } rows[] = {
      {"5", "/api/5/{DeviceName}/5/F%20N/a%2Fb/5"},
      {"Каса 1/?",
       "/api/{id}/%D0%9A%D0%B0%D1%81%D0%B0%201%2F%3F/%D0%9A%D0%B0%D1%81%D0%B0%201%2F%3F/F%20N/"
       "a%2Fb/"
       "%D0%9A%D0%B0%D1%81%D0%B0%201%2F%3F"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.device);
    EXPECT_EQ(c.BuildURL(QStringLiteral("/api/"), QString::fromUtf8(row.device),
                         QStringLiteral("F N"), QStringLiteral("a/b")),
              d.BaseURL() + QString::fromUtf8(row.expected));
  }
  try {
    c.BuildURL(QStringLiteral("scales"), QStringLiteral("GET"), QStringLiteral("S"), {}, {});
    ADD_FAILURE() << "no template";
  } catch (const EPellixError& e) {
    EXPECT_EQ(
        e.Message(),
        QStringLiteral("TPellixClient.BuildURL: no GET endpoint template contains \"scales\". Call "
                       "LoadEndpoints first."));
  }
}

// A 503 is tried three times, the other rows once. The exception's status is the body's
// status_code when nonzero (400 with 422 gives 422), else the HTTP status (404 with 0 stays 404).
// A result of Error fails the call even under HTTP 200, with status 0.
TEST(PellixClient, retries_only_transient_failures_of_requests_that_may_repeat) {
  TPellixDouble d;
  TPellixSettings s = Settings(d.BaseURL(), 1, QStringLiteral("R1"));
  TPellixClient c(&s);
  c.SetTiming(FastTiming());
  struct {
    const char* name;
    QList<TPellixReply> replies;
    int attempts;
    int status;
    QString message;
  } rows[] = {
      {"404 once",
       {Reply(404, R"({"message":"\\u041d\\u0456","status_code":0})")},
       1,
       404,
       QStringLiteral("Ні")},
      {"503 three times", {Reply(503, "")}, 3, 503, QStringLiteral("HTTP error 503")},
      {"status_code wins",
       {Reply(400, R"({"message":" bad ","status_code":422})")},
       1,
       422,
       QStringLiteral("bad")},
      {"Error in a 200",
       {Reply(200, R"({"result":"Error"})")},
       1,
       0,
       QStringLiteral("Помилка сервера API")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    d.ClearReplies();
    // Attempts are a difference, so requests of earlier rows don't count. The 503 row lists one
    // reply for three attempts: the double goes on giving the last one.
    const int before = d.RequestCount("/api/rro/*");
    d.SetReplies("GET", "/api/rro/*", row.replies);
    try {
      c.GetShiftInfo(QStringLiteral("400"));
      ADD_FAILURE() << "no error";
    } catch (const EPellixApiError& e) {
      EXPECT_EQ(e.StatusCode(), row.status);
      EXPECT_EQ(e.Message(), row.message);
    }
    EXPECT_EQ(d.RequestCount("/api/rro/*") - before, row.attempts);
  }
}

TEST(PellixClient, a_silent_service_is_a_timeout_after_three_attempts) {
  TPellixDouble d;
  TPellixSettings s = Settings(d.BaseURL(), 1, QStringLiteral("R1"));
  TPellixClient c(&s);
  c.SetTiming(FastTiming(100));
  TPellixReply drop;
  // Drop without Act: the request gets no answer. Reading the shift may be repeated, hence three
  // requests before the timeout is thrown.
  drop.Drop = true;
  d.SetReply("GET", "/api/rro/*", drop);
  EXPECT_THROW(c.GetShiftInfo(QStringLiteral("400")), EPellixTimeoutError);
  EXPECT_EQ(d.RequestCount("/api/rro/*"), 3);
}

TEST(PellixClient, registration_and_printing_are_sent_once_when_the_reply_is_lost) {
  TPellixDouble d;
  TPellixSettings s = Settings(d.BaseURL(), 1, QStringLiteral("R1"), QStringLiteral("Чек 1"));
  TPellixClient c(&s);
  c.SetTiming(FastTiming());
  TPellixReply lost;
  // Act with Drop makes the double carry out the request and then withhold the reply. The client
  // cannot tell this from a request that never arrived; repeating it would register or print
  // twice.
  lost.Act = true;
  lost.Drop = true;
  d.SetReply("POST", "*", lost);
  EXPECT_THROW(c.RegisterDocument(QStringLiteral("<CHECK/>")), EPellixTimeoutError);
  EXPECT_THROW(
      c.PrintDocument(TPellixJson{{"meta", {{"type", "receipt"}}}}, QStringLiteral("Чек 1")),
      EPellixError);
  EXPECT_EQ(d.FiscalDocs().size(), 1);
  ASSERT_EQ(d.PrintJobs().size(), 1);
  EXPECT_EQ(d.PrintJobs()[0].Printer, QStringLiteral("Чек 1"));
  EXPECT_EQ(d.PrintJobs()[0].Content, QByteArray(R"({"meta":{"type":"receipt"}})"));
}

TEST(PellixClient, registers_and_recovers_by_local_number) {
  TPellixDouble d;
  TPellixSettings s = Settings(d.BaseURL(), 1, QStringLiteral("R1"));
  TPellixClient c(&s);
  TRROTransactionResult r = c.RegisterDocument(
      QStringLiteral("<CHECK><DOCTYPE>100</DOCTYPE><ORDERNUM>1</ORDERNUM></CHECK>"));
  EXPECT_TRUE(r.Success);
  c.RegisterDocument(QStringLiteral("<CHECK><DOCTYPE>0</DOCTYPE><ORDERNUM>2</ORDERNUM></CHECK>"));
  const auto req = d.Requests();
  EXPECT_EQ(req.last().Path, QByteArray("/api/rro/R1/doc/"));
  EXPECT_EQ(req.last().Header("X-API-KEY"), QByteArray());
  // The second argument is the tax number RegisterDocument returned for the opening. Local number
  // 2 finds the second document; 3 was never registered and gives an empty string, not an
  // exception.
  EXPECT_EQ(c.RecoverDocumentByLocalNum(QStringLiteral("400"), r.OrderTaxNum, 2),
            d.FiscalDocs()[1].OrderTaxNum);
  EXPECT_EQ(c.RecoverDocumentByLocalNum(QStringLiteral("400"), r.OrderTaxNum, 3), QString());
}

TEST(PellixClient, a_redirected_register_is_served_by_one_client_of_the_other_host) {
  TPellixDouble local, remote;
  TPellixSettings s = Settings(local.BaseURL(), 1, QStringLiteral("R1"));
  TPellixClient c(&s);
  TPellixStatus status;
  // The status sends register R1 to the second double under another name. It has to be set before
  // the first call, since the client picks the host from it.
  ASSERT_TRUE(status.LoadFromJSON(
      QStringLiteral(
          R"({"type":"status","status":"OK","workers":[{"workerName":"R1","deviceType":"prro","deviceSubtype":"redirect",)"
          R"("details":{"redirect_url":"%1","redirect_name":"Каса 2"}}]})")
          .arg(remote.BaseURL())));
  c.SetStatus(&status);
  c.RegisterDocument(QStringLiteral("<CHECK><ORDERNUM>1</ORDERNUM></CHECK>"));
  c.GetShiftInfo(QStringLiteral("400"));
  EXPECT_EQ(local.Requests().size(), 0);
  // Two calls but one endpoint list: the client for the other host is kept and reused between
  // them.
  EXPECT_EQ(remote.RequestCount("/api/list"), 1);
  ASSERT_EQ(remote.FiscalDocs().size(), 1);
  EXPECT_EQ(remote.FiscalDocs()[0].Device, QStringLiteral("Каса 2"));
}

}  // namespace
