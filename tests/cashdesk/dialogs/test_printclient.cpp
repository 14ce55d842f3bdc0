// The print-server client: the file target's bytes, and the network target against a small
// print server speaking the text exchange (messages ending with 0xFE) on a real socket.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/m_printclient.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Printing leaves the collected lines in place, so the second PrintCheck appends them again.
// PrepareCheck drops them: the print after it succeeds with nothing to write, and the file stays
// the same.
TEST(PrintClientFile, appends_the_lines_in_1251_with_crlf_on_every_print) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/receipt.txt");
  TdtmPrintClient client;
  client.ReconfigurePrinter(QStringLiteral("file://") + path, 0);
  ASSERT_TRUE(client.IsFileTarget());
  EXPECT_EQ(client.FileName(), path) << "the absolute path keeps its leading slash";
  client.PrepareCheck();
  client.AddCheckLine(QStringLiteral("Чек №1"));
  client.AddCheckLine(QStringLiteral("Кава 25,00"));
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prPrinted);
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prPrinted)
      << "printing again appends the same lines";
  // The literal is split after \xB9 because a hex escape takes in all the hex digits that follow,
  // and the "1" would become part of it.
  const QByteArray once = QByteArray(
      "\xD7\xE5\xEA \xB9"
      "1\r\n\xCA\xE0\xE2\xE0 25,00\r\n");
  EXPECT_EQ(ReadAll(path), once + once);
  client.PrepareCheck();
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prPrinted);
  EXPECT_EQ(ReadAll(path), once + once);
}

// A file target that cannot be opened throws, while the network failures tested below come back as
// codes, so a caller of PrintCheck has to handle both.
TEST(PrintClientFile, an_unwritable_file_raises) {
  TdtmPrintClient client;
  client.ReconfigurePrinter(QStringLiteral("file:///nonexistent-folder/x.txt"), 0);
  client.AddCheckLine(QStringLiteral("x"));
  EXPECT_THROW(client.PrintCheck(), std::runtime_error);
}

// A print server on 127.0.0.1: it answers each message by a scripted reply list and records
// what it received.
class TPrintServerDouble {
 public:
  using TScript = std::function<std::vector<std::string>(const std::string& message)>;
  // The address has port 0, so the system picks a free one and getsockname reads it back. The
  // thread starts last, when the port is known and the socket is listening, so a client may
  // connect as soon as the constructor returns.
  explicit TPrintServerDouble(TScript script) : FScript(std::move(script)) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    ::listen(FListen, 1);
    FThread = std::thread([this] { Serve(); });
  }
  // Shutting the listening socket down wakes an accept that no client has reached, and join then
  // waits for Serve. With a client connected, Serve ends once that connection closes; the tests
  // declare the client after the server, so it is destroyed first.
  ~TPrintServerDouble() {
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
  }
  int Port() const { return FPort; }
  // Sends each reply in two pieces this far apart, as a loaded network splits it across reads.
  std::atomic<int> SplitPauseMs{0};
  std::vector<std::string> Received() {
    // Serve appends from its own thread, so the list is copied under the lock.
    std::lock_guard<std::mutex> lock(FMutex);
    return FReceived;
  }

 private:
  void Serve() {
    const int c = ::accept(FListen, nullptr, nullptr);
    if (c < 0) return;
    std::string buffer;
    char chunk[512];
    for (;;) {
      const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer.append(chunk, size_t(n));
      // TCP keeps no message borders: one read may hold several messages or part of one. Whole
      // ones are taken out here, and the rest waits in the buffer for the next read.
      for (size_t end = buffer.find('\xFE'); end != std::string::npos; end = buffer.find('\xFE')) {
        const std::string message = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        {
          // The message is recorded before its reply goes out, so a client that has its reply can
          // rely on Received holding it. The lock is released before the pauses below.
          std::lock_guard<std::mutex> lock(FMutex);
          FReceived.push_back(message);
        }
        for (const std::string& reply : FScript(message)) {
          const std::string framed = reply + '\xFE';
          const int pause = SplitPauseMs.load();
          // "*READY" with its end byte is 7 bytes: 3 go now and 4 after the pause. Without a pause
          // all of them go at once and the second send is skipped.
          const size_t first = pause > 0 ? framed.size() / 2 : framed.size();
          ::send(c, framed.data(), first, MSG_NOSIGNAL);
          if (first < framed.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            ::send(c, framed.data() + first, framed.size() - first, MSG_NOSIGNAL);
          }
        }
      }
    }
    ::close(c);
  }
  TScript FScript;
  int FListen = -1;
  int FPort = 0;
  std::thread FThread;
  std::mutex FMutex;
  std::vector<std::string> FReceived;
};

// Connecting is answered by two messages. rfind from position 0 tests the prefix alone, and an
// unknown message gets no reply.
std::vector<std::string> Polite(const std::string& m) {
  if (m == "*CONNECT") return {"*READY", "*CONNECT OK"};
  if (m.rfind("*PRINT ", 0) == 0) return {"*STATE 0"};
  if (m == "*DISCONNECT") return {"*DISCONNECT OK"};
  return {};
}

// A line travels as the hex digits of its 1251 bytes between \x02 and \x03: "Чай" is D7E0E9 and
// "A1" is 4131. The printer state '0' is the character that the server sends in "*STATE 0".
TEST(PrintClientNetwork, prints_hex_framed_lines_and_disconnects) {
  TPrintServerDouble server(Polite);
  TdtmPrintClient client;
  // A retry period longer than any reply on a loaded machine: one "*CONNECT" is sent.
  client.SetTimeouts(5000, 3000, 0);
  client.ReconfigurePrinter(QStringLiteral("127.0.0.1"), server.Port());
  EXPECT_FALSE(client.IsFileTarget());
  client.AddCheckLine(QStringLiteral("Чай"));
  client.AddCheckLine(QString());
  client.AddCheckLine(QStringLiteral("A1"));
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prPrinted);
  EXPECT_TRUE(client.ServerReady());
  EXPECT_EQ(client.PrinterState(), QLatin1Char('0'));
  EXPECT_FALSE(client.Busy());
  const std::vector<std::string> expected = {"*CONNECT",
                                             "*PRINT \x02"
                                             "D7E0E9\x03",
                                             "*PRINT \x02"
                                             "4131\x03",
                                             "*DISCONNECT"};
  EXPECT_EQ(server.Received(), expected) << "the empty line is not sent";
}

TEST(PrintClientNetwork, replies_split_across_reads_are_awaited_and_connect_is_sent_once) {
  TPrintServerDouble server(Polite);
  // The two replies to "*CONNECT" then take about 300 ms, well within the limits set below. A
  // second "*CONNECT" in the list would mean that half a reply was taken for silence.
  server.SplitPauseMs = 150;
  TdtmPrintClient client;
  client.SetTimeouts(5000, 3000, 0);
  client.ReconfigurePrinter(QStringLiteral("127.0.0.1"), server.Port());
  client.AddCheckLine(QStringLiteral("A1"));
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prPrinted);
  EXPECT_TRUE(client.ServerReady());
  const std::vector<std::string> expected = {"*CONNECT",
                                             "*PRINT \x02"
                                             "4131\x03",
                                             "*DISCONNECT"};
  EXPECT_EQ(server.Received(), expected);
}

TEST(PrintClientNetwork, refusals_timeouts_and_missing_servers_give_their_codes) {
  const struct {
    const char* Name;
    TPrintServerDouble::TScript Script;
    int Code;
  } cases[] = {
      {"locked by another client",
       [](const std::string&) {
         return std::vector<std::string>{"!SERVER LOCKED BY OTHER CLIENT"};
       },
       TdtmPrintClient::prRefused},
      {"another answer to connect",
       [](const std::string&) { return std::vector<std::string>{"*BUSY"}; },
       TdtmPrintClient::prRefused},
      {"silent server", [](const std::string&) { return std::vector<std::string>{}; },
       TdtmPrintClient::prTimeout},
      {"disconnect not confirmed",
       [](const std::string& m) {
         // Everything before the disconnect goes as in a good print, so the line is accepted and
         // yet the code differs from prPrinted.
         return m == "*DISCONNECT" ? std::vector<std::string>{"*NO"} : Polite(m);
       },
       TdtmPrintClient::prNotDisconnected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintServerDouble server(c.Script);
    TdtmPrintClient client;
    client.SetTimeouts(600, 100, 0);
    client.ReconfigurePrinter(QStringLiteral("127.0.0.1"), server.Port());
    client.AddCheckLine(QStringLiteral("x"));
    EXPECT_EQ(client.PrintCheck(), c.Code);
    // Checked after each kind of failure: a client left busy could not take the next receipt.
    EXPECT_FALSE(client.Busy());
  }
}

TEST(PrintClientNetwork, no_server_gives_2_and_does_not_block_the_next_print) {
  TdtmPrintClient client;
  client.SetTimeouts(500, 100, 0);
  // "file:" with two slashes is a host name, not a file.
  client.ReconfigurePrinter(QStringLiteral("file://tmp/x"), 0);
  EXPECT_FALSE(client.IsFileTarget());
  client.AddCheckLine(QStringLiteral("x"));
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prNoConnection);
  // Nothing is expected to listen on port 1. Getting the same code again shows that the first
  // failed attempt left the client able to try another server.
  client.ReconfigurePrinter(QStringLiteral("127.0.0.1"), 1);
  EXPECT_EQ(client.PrintCheck(), TdtmPrintClient::prNoConnection);
  EXPECT_FALSE(client.Busy());
}

}  // namespace
