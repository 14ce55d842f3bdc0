// The event socket against the hardware-service double over real loopback sockets, with a
// hand-driven clock for the ping time-out and the reconnection delays.
#include "core/u_yamlparser.h"
#include "link/u_eventsocket.h"
#include "pellixdouble.h"
#include "testlog.h"
#include "u_codepage.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace KorvenaTest;

namespace {

// One fixture object serves one test, so each test starts with its own clock, double, status and
// hub. The hub works on threads of its own, so a test sends something, waits with WaitUntil for a
// visible effect, and only then checks or moves the clock.
class EventSocket : public ::testing::Test {
 protected:
  // What was logged since the test began.
  QString Log() const { return TestLogText().mid(LogStart); }
  // The log text is shared by the whole run and keeps growing. Remembering its length at SetUp
  // keeps an earlier test's messages from satisfying this test's checks.
  qsizetype LogStart = 0;

  // The clock, token function and handlers are set here, before a test calls ConnectEventSocket,
  // so that even the first connection attempt uses them.
  void SetUp() override {
    LogStart = TestLogText().size();
    Hub.SetClock(&Clock);
    Hub.SetPollIntervalMs(20);
    Hub.SetTokenFunc([this](const QString& url) {
      TokenURLs << url;
      return QStringLiteral("tok-1");
    });
    Hub.SetScanHandler([this](const QString& code) { Scans << code; });
    // There is no receiver object in this connect, so Qt runs the lambda directly in whichever
    // thread emits the signal.
    QObject::connect(&Hub, &TEventSocketHub::StatusIconChanged, [this](int i) { Icons << i; });
  }

  // The URL gets a trailing slash on purpose. The first test relies on it to show that the request
  // path has no double slash while the token function still sees the URL as configured.
  TPellixSettings Settings() {
    Doc = TYamlDocument::Parse(
        QStringLiteral("pellix:\n  enabled: true\n  url: %1/\n  scaner:\n    enabled: true\n"
                       "    name: SC1\n")
            .arg(Pellix.BaseURL()));
    return TPellixSettings::LoadFromNode(Doc->RootNode().GetChild(QStringLiteral("pellix")));
  }

  // Connects the main socket and waits for the act message.
  void ConnectMain() {
    Hub.ConnectEventSocket(Settings());
    // ASSERT_TRUE returns from the function it stands in, which is why these helpers return void.
    ASSERT_TRUE(WaitUntil([&] { return Pellix.ReceivedLines().size() >= 1; }));
  }

  // Waits until the socket thread has seen the n-th ping.
  void Ping(int n) {
    // Each call sends one ping, while n is the running total, so calls must go 1, 2, 3. Waiting
    // for the count ties the ping to the clock's present time before the caller advances it again.
    Pellix.SendPing();
    ASSERT_TRUE(WaitUntil([&] { return Hub.SocketThread()->PingCount() == n; }));
  }

  // Waits until the socket thread has checked the ping time-out at the clock's present time:
  // two more checks, since the one under way may have read the time before it was moved.
  void IdleChecked() {
    TSocketThread* t = Hub.SocketThread();
    const int seen = t->IdleChecks();
    // With 7 checks seen, check 8 may have read the old time, but check 9 began after it and so
    // used the new one. A dropped connection also ends the wait, since the thread may then make no
    // further checks.
    ASSERT_TRUE(WaitUntil([&] { return t->IdleChecks() >= seen + 2 || !t->IsConnected(); }));
  }

  IYamlDocumentPtr Doc;
  TManualEventSocketClock Clock;
  TPellixDouble Pellix;
  TPellixStatus Status;
  // Members are destroyed in reverse order of declaration, so the hub goes before the status and
  // the clock it holds pointers to.
  TEventSocketHub Hub{&Status};
  QStringList Scans;
  QStringList TokenURLs;
  QList<int> Icons;
};

}  // namespace

// Connecting takes two steps: an HTTP request to /api/events yields the host and port, then the
// socket opens and the act is its first line. The device name SC1 comes from the scaner section in
// Settings().
TEST_F(EventSocket, connects_through_the_api_and_announces_the_scanner) {
  ConnectMain();
  EXPECT_EQ(Pellix.ReceivedLines().first(),
            QStringLiteral("{\"type\":\"act\",\"devices\":[\"SC1\"]}"));
  TPellixRequest asked = Pellix.Requests().first();
  EXPECT_EQ(asked.Path, "/api/events");  // one trailing slash removed
  EXPECT_EQ(asked.Header("X-API-KEY"), "tok-1");
  EXPECT_EQ(TokenURLs, QStringList{Pellix.BaseURL() + "/"});  // the URL as configured
  Hub.SendActToSockets();
  ASSERT_TRUE(WaitUntil([&] { return Pellix.ReceivedLines().size() == 2; }));
  EXPECT_EQ(Pellix.ReceivedLines()[1], Pellix.ReceivedLines()[0]);
}

TEST_F(EventSocket, frames_lines_across_and_within_packets) {
  // Two whole lines arrive in one send, so the reader must go on taking lines from the buffer and
  // not stop after the first.
  ConnectMain();
  Pellix.SendRaw(
      "{\"type\":\"scan\",\"data\":\"111\"}\r\n{\"type\":\"scan\",\"data\":\"222\"}\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 2; }));
  EXPECT_EQ(Scans, QStringList({"111", "222"}));

  // One line in three packets, the CR LF itself split.
  Pellix.SendRaw("{\"type\":\"sc");
  // Each fragment must be seen in the buffer before the next is sent. Otherwise TCP could deliver
  // them together and the split would not be tested.
  ASSERT_TRUE(WaitUntil([&] { return Hub.SocketThread()->FReceiveBuffer == "{\"type\":\"sc"; }));
  Pellix.SendRaw("an\",\"data\":\"333\"}\r");
  ASSERT_TRUE(WaitUntil([&] { return Hub.SocketThread()->FReceiveBuffer.endsWith("}\r"); }));
  // A CR alone does not end a line, so the third scan must not have been reported yet.
  EXPECT_EQ(Scans.size(), 2);
  Pellix.SendRaw("\n");
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 3; }));
  EXPECT_EQ(Scans.last(), QStringLiteral("333"));
  EXPECT_TRUE(Hub.SocketThread()->FReceiveBuffer.isEmpty());
}

// A half line left by a dropped connection is not glued to the next connection's first line.
TEST_F(EventSocket, a_new_connection_starts_with_an_empty_buffer) {
  ConnectMain();
  Pellix.SendRaw("{\"type\":\"scan\",\"da");
  ASSERT_TRUE(WaitUntil([&] { return !Hub.SocketThread()->FReceiveBuffer.isEmpty(); }));
  Pellix.DropClients();
  // The clock may be moved only once the reconnection delay has begun. Advanced earlier, the five
  // seconds would pass before anyone waits for them, and the delay would never run out.
  ASSERT_TRUE(WaitUntil([&] { return Clock.Sleepers() > 0; }));
  Clock.Advance(5000);
  ASSERT_TRUE(WaitUntil([&] { return Pellix.AcceptedCount() == 2 && Pellix.ClientCount() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return Pellix.ReceivedLines().size() >= 2; }));  // the act again
  // If the old half line were kept, this scan would be joined to it, the result would not parse as
  // JSON, and the code would be lost.
  Pellix.SendScan(QStringLiteral("4820000000024"));
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 1; }));
  EXPECT_EQ(Scans.first(), QStringLiteral("4820000000024"));
}

TEST_F(EventSocket, scans_lose_cyrillic_and_control_characters) {
  ConnectMain();
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, so
  // 0001 would become part of it. Dropping the tab, the three Cyrillic letters and \x01 leaves 48,
  // 20 and 0001, that is 48200001.
  Pellix.SendScan(
      QStringLiteral("48\tАБВ20\x01"
                     "0001"));
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 1; }));
  EXPECT_EQ(Scans.first(), QStringLiteral("48200001"));
  // Nothing is left of this code after the filtering. It is logged as an empty barcode but does
  // not reach the scan handler, so the next entry in Scans is the 5.
  Pellix.SendScan(QStringLiteral("\x02\x03"));
  Pellix.SendLine("not json ЖЖ");
  // Lines are handled in order, so once this scan has arrived the two before it have been dealt
  // with and their log messages can be checked without another wait.
  Pellix.SendScan(QStringLiteral("5"));
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 2; }));
  EXPECT_EQ(Scans.last(), QStringLiteral("5"));
  QString log = Log();
  EXPECT_TRUE(log.contains(QStringLiteral("Processing barcode: ''")));
  EXPECT_TRUE(log.contains(QStringLiteral("[WARN ] Ignoring non-JSON socket message: not json ")))
      << "a lost line is a warning";
}

TEST_F(EventSocket, a_failing_scan_is_logged_and_the_next_line_still_handled) {
  // This replaces the handler from SetUp and is done before connecting, so no scan can meet the
  // old one.
  Hub.SetScanHandler([this](const QString& code) {
    if (code == QLatin1String("bad")) throw std::runtime_error("Товар не знайдено");
    Scans << code;
  });
  ConnectMain();
  // Both lines go in one send, so the exception is thrown while the second line is typically
  // already waiting. The upper-case SCAN also shows that the message type is matched without
  // regard to case.
  Pellix.SendRaw(
      "{\"type\":\"scan\",\"data\":\"bad\"}\r\n{\"type\":\"SCAN\",\"data\":\"good\"}\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 1; }));
  EXPECT_EQ(Scans.first(), QStringLiteral("good"));
  EXPECT_TRUE(Log().contains(QStringLiteral("Товар не знайдено during barcode processing.")));
}

TEST_F(EventSocket, pings_are_answered_and_three_pings_then_silence_drop_the_connection) {
  ConnectMain();
  // The pings fall at 10, 20 and 30 s on the manual clock. The two gaps average 10 s, which puts
  // the limit at 2.5 x 10 = 25 s of silence after the third ping.
  for (int n = 1; n <= 3; ++n) {
    Clock.Advance(10000);
    Ping(n);
  }
  ASSERT_TRUE(WaitUntil(
      [&] { return Pellix.ReceivedLines().count(QStringLiteral("{\"type\":\"pong\"}")) == 3; }));
  Clock.Advance(24000);  // below 2.5 x 10 s
  // Without this wait the connection could look alive merely because the new time had not been
  // checked yet.
  IdleChecked();
  EXPECT_TRUE(Hub.SocketThread()->IsConnected());
  EXPECT_EQ(Pellix.ClientCount(), 1);
  Clock.Advance(2000);  // 26 s of silence
  ASSERT_TRUE(WaitUntil([&] { return Pellix.ClientCount() == 0; }));
  ASSERT_TRUE(WaitUntil([&] { return Icons.contains(1); }));
  EXPECT_TRUE(Log().contains(
      QStringLiteral("Ping timeout: no ping received for 2.5× average interval. Disconnecting.")));

  // Five seconds later it is back.
  ASSERT_TRUE(WaitUntil([&] { return Clock.Sleepers() > 0; }));
  // The thread is now in its delay and the clock has not moved since, so a second connection here
  // would mean it did not wait.
  EXPECT_EQ(Pellix.AcceptedCount(), 1);
  Clock.Advance(5000);
  ASSERT_TRUE(WaitUntil([&] { return Pellix.AcceptedCount() == 2 && Pellix.ClientCount() == 1; }));
}

TEST_F(EventSocket, two_pings_never_time_out) {
  ConnectMain();
  Clock.Advance(10000);
  Ping(1);
  Clock.Advance(10000);
  Ping(2);
  // Two pings give just one interval, and the time-out is not applied on that basis: even an hour
  // of silence leaves the connection open.
  Clock.Advance(3600 * 1000);
  IdleChecked();
  EXPECT_TRUE(Hub.SocketThread()->IsConnected());
  EXPECT_EQ(Pellix.ClientCount(), 1);
}

// The icon numbers are 0 for OK, 3 for Warning, 2 for Error and 1 for no known status, which both
// a shutdown message and a lost connection bring back.
TEST_F(EventSocket, status_sets_the_icon_and_shutdown_or_a_drop_resets_it) {
  ConnectMain();
  Pellix.SendStatus(TPellixDouble::StatusMessage(QStringLiteral("OK"), {{"scaner", "SC1"}}));
  ASSERT_TRUE(WaitUntil([&] { return Icons.contains(0); }));
  EXPECT_EQ(Status.GlobalStatus(), QStringLiteral("OK"));
  EXPECT_EQ(Status.Workers().size(), 1);
  Pellix.SendStatus(TPellixDouble::StatusMessage(QStringLiteral("Warning")));
  ASSERT_TRUE(WaitUntil([&] { return Icons.contains(3); }));
  Pellix.SendStatus(TPellixDouble::StatusMessage(QStringLiteral("Error")));
  ASSERT_TRUE(WaitUntil([&] { return Icons.contains(2); }));

  Pellix.SendShutdown();
  ASSERT_TRUE(WaitUntil([&] { return Icons.last() == 1; }));
  EXPECT_EQ(Status.GlobalStatus(), QStringLiteral("Undefined"));
  EXPECT_TRUE(Log().contains(QStringLiteral("Pellix has shut down gracefully.")));

  // The shutdown message did not close the socket, so this status travels over the same
  // connection.
  Pellix.SendStatus(TPellixDouble::StatusMessage(QStringLiteral("OK")));
  // The last icon is compared because 0 is already in the list from the first OK, so a contains
  // check would pass at once.
  ASSERT_TRUE(WaitUntil([&] { return Icons.last() == 0; }));
  Pellix.DropClients();
  ASSERT_TRUE(WaitUntil([&] { return Icons.last() == 1; }));
  EXPECT_EQ(Status.GlobalStatus(), QStringLiteral("Undefined"));
}

TEST_F(EventSocket, an_overlong_line_is_dropped_and_the_stream_goes_on) {
  ConnectMain();
  // One such block alone is longer than the limit, so the first send goes over it before any line
  // end has come. The second block still belongs to the same line and must be thrown away up to
  // its CR LF.
  QByteArray huge(TEventSocketHub::MaxLineBytes + 4096, 'x');
  Pellix.SendRaw("{\"type\":\"scan\",\"data\":\"" + huge);
  Pellix.SendRaw(huge + "\"}\r\n{\"type\":\"scan\",\"data\":\"after\"}\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Scans.size() == 1; }));
  EXPECT_EQ(Scans.first(), QStringLiteral("after"));
  EXPECT_LT(Hub.SocketThread()->FReceiveBuffer.size(), 2);
}

// ---- the connector ----------------------------------------------------------------------

TEST_F(EventSocket, connector_retries_bad_answers_every_five_seconds) {
  // The replies are used in turn, one per request: an error status, an empty host, an array in
  // place of an object, a connection dropped without an answer, and at last a usable address.
  Pellix.SetReplies("GET", "/api/events",
                    {TPellixReply{503, "busy"}, TPellixReply{200, "{\"host\":\"\",\"port\":1}"},
                     TPellixReply{200, "[1]"}, TPellixReply{200, {}, {}, 0, true},
                     TPellixReply{200, QStringLiteral("{\"host\":\"127.0.0.1\",\"port\":%1}")
                                           .arg(Pellix.SocketPort())
                                           .toUtf8()}});
  Hub.ConnectEventSocket(Settings());
  for (int asked = 1; asked <= 4; ++asked) {
    // Both conditions are needed: the count shows that this round's request was made, and the
    // sleeper shows that its delay has started. Four rounds of 5 s lead to the fifth request.
    ASSERT_TRUE(WaitUntil(
        [&] { return Pellix.RequestCount("/api/events") == asked && Clock.Sleepers() > 0; }));
    Clock.Advance(5000);
  }
  ASSERT_TRUE(WaitUntil([&] { return Pellix.ClientCount() == 1; }));
  EXPECT_EQ(Pellix.RequestCount("/api/events"), 5);
  QString log = Log();
  EXPECT_TRUE(log.contains(
      QStringLiteral("Пелікс повернув статус 503 при підключенні до сокету подій. Повторюємо.")));
  EXPECT_TRUE(
      log.contains(QStringLiteral("Пелікс повернув неповну адресу для сокету подій. Повторюємо.")));
  EXPECT_TRUE(log.contains(
      QStringLiteral("Пелікс не відповідає. Повторюємо підключення до сокету подій.")));
  EXPECT_TRUE(log.contains(
      QStringLiteral("Підєднуємось до сокету подій 127.0.0.1:%1").arg(Pellix.SocketPort())));
}

TEST_F(EventSocket, connector_gives_up_on_404) {
  Pellix.SetReply("GET", "/api/events", TPellixReply{404, "{}"});
  Hub.ConnectEventSocket(Settings());
  ASSERT_TRUE(WaitUntil([&] {
    return Log().contains(QStringLiteral("Сокет подій не підтримується цим Пеліксом."));
  }));
  // A minute is twelve retry periods, so a connector that was still waiting to retry would be
  // woken and make a second request.
  Clock.Advance(60000);
  // The connector has ended for good (or, wrongly, asked again).
  ASSERT_TRUE(WaitUntil(
      [&] { return Hub.ConnectorCount() == 0 || Pellix.RequestCount("/api/events") > 1; }));
  EXPECT_EQ(Pellix.RequestCount("/api/events"), 1);
  // A socket thread exists only once an address has been obtained.
  EXPECT_EQ(Hub.SocketThread(), nullptr);
}

// ---- redirect scanners ------------------------------------------------------------------

namespace {

QByteArray RedirectStatus(const QString& url, const QString& name) {
  nlohmann::ordered_json worker = {
      {"workerName", "SC-R"},
      {"status", "OK"},
      {"deviceType", "scaner"},
      {"deviceSubtype", "redirect"},
      {"details", {{"redirect_url", url.toStdString()}, {"redirect_name", name.toStdString()}}}};
  // Lists made up of name and value pairs become JSON objects, while the braces around worker hold
  // a single object and so make an array of one.
  nlohmann::ordered_json j = {{"type", "status"}, {"status", "OK"}, {"workers", {worker}}};
  return QByteArray::fromStdString(j.dump());
}

}  // namespace

TEST_F(EventSocket, redirect_scanners_get_their_own_socket_once) {
  TPellixDouble remote;
  // The answer is held back for 300 ms so that the second status arrives while the first connector
  // is still asking. The hub must then count a pending attempt as well as an open socket when it
  // looks for duplicates.
  remote.SetReplies(
      "GET", "/api/events",
      {TPellixReply{
          200,
          QStringLiteral("{\"host\":\"127.0.0.1\",\"port\":%1}").arg(remote.SocketPort()).toUtf8(),
          {},
          300}});
  ConnectMain();
  Pellix.SendStatus(RedirectStatus(remote.BaseURL(), QStringLiteral("Front")));
  Pellix.SendStatus(
      RedirectStatus(remote.BaseURL(), QStringLiteral("Front")));  // before the first answer
  ASSERT_TRUE(WaitUntil([&] { return remote.ReceivedLines().size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return Hub.ConnectorCount() == 0; }));
  // A scan behind the third status: once it is handled, so is the status.
  Pellix.SendStatus(RedirectStatus(remote.BaseURL(), QStringLiteral("Front")));
  Pellix.SendScan(QStringLiteral("after-status"));
  ASSERT_TRUE(WaitUntil([&] { return Scans.contains(QStringLiteral("after-status")); }));
  EXPECT_EQ(Hub.ConnectorCount(), 0) << "the status asked for a second socket";
  EXPECT_EQ(remote.AcceptedCount(), 1);
  EXPECT_EQ(remote.RequestCount("/api/events"), 1);
  EXPECT_EQ(Hub.RedirectSocketThreads().size(), 1);
  // The act sent to the remote service names the redirect, Front, and not the main scanner SC1.
  EXPECT_EQ(remote.ReceivedLines().first(),
            QStringLiteral("{\"type\":\"act\",\"devices\":[\"Front\"]}"));
  EXPECT_EQ(Hub.RedirectSocketThreads().value(remote.BaseURL())->LogPrefix(),
            QStringLiteral("[redirect:Front] "));

  // Scans and pings work there too; a status there changes nothing.
  remote.SendScan(QStringLiteral("777"));
  ASSERT_TRUE(WaitUntil([&] { return Scans.contains(QStringLiteral("777")); }));
  remote.SendPing();
  ASSERT_TRUE(WaitUntil(
      [&] { return remote.ReceivedLines().contains(QStringLiteral("{\"type\":\"pong\"}")); }));
  const int icons = Icons.size();
  remote.SendStatus(TPellixDouble::StatusMessage(QStringLiteral("Error")));
  // The shutdown follows the status on the same connection, so its log message proves that the
  // status was handled too. Only then does an unchanged icon count mean anything.
  remote.SendShutdown();
  ASSERT_TRUE(WaitUntil(
      [&] { return Log().contains(QStringLiteral("Redirect Pellix has shut down gracefully.")); }));
  EXPECT_EQ(Icons.size(), icons);
  EXPECT_EQ(Status.GlobalStatus(), QStringLiteral("OK"));
}

TEST_F(EventSocket, a_failed_redirect_is_tried_again_on_the_next_status) {
  TPellixDouble remote;
  // The first answer is a 404, which ends this connector without a retry of its own. The second is
  // used only if another status makes the hub ask again.
  remote.SetReplies("GET", "/api/events",
                    {TPellixReply{404, "{}"},
                     TPellixReply{200, QStringLiteral("{\"host\":\"127.0.0.1\",\"port\":%1}")
                                           .arg(remote.SocketPort())
                                           .toUtf8()}});
  ConnectMain();
  Pellix.SendStatus(RedirectStatus(remote.BaseURL(), QStringLiteral("Back")));
  ASSERT_TRUE(WaitUntil(
      [&] { return remote.RequestCount("/api/events") == 1 && Hub.ConnectorCount() == 0; }));
  EXPECT_TRUE(Log().contains(QStringLiteral(
      "Redirect scanner \"Back\": не вдалося отримати адресу сокету (статус 404).")));
  // A failed attempt must leave no entry here, as an entry for this URL would make the next status
  // look already served.
  EXPECT_TRUE(Hub.RedirectSocketThreads().isEmpty());
  Pellix.SendStatus(RedirectStatus(remote.BaseURL(), QStringLiteral("Back")));
  ASSERT_TRUE(WaitUntil([&] { return remote.ClientCount() == 1; }));
  EXPECT_EQ(remote.RequestCount("/api/events"), 2);
}
