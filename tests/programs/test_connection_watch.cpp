// A main window in this process whose connection runs through a loopback TCP proxy that can
// freeze: the path stops carrying bytes while every socket stays open, as a dead switch or a
// suspended VPN leaves it. The window's thread must keep running and learn of the loss in time.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "core/u_logger.h"
#include "freezingproxy.h"
#include "main/f_parentmain.h"
#include "main/u_shutdownsignals.h"
#include "pellixdouble.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_fbdatabase.h"
#include "u_osshell.h"
#include "widgets/u_messages.h"

#include <signal.h>

using KorvenaTest::TFreezingProxy;
using KorvenaTest::WaitUntil;

namespace {

const QString kLostMessage = QString::fromUtf8(
    "Втрачено зв'язок з базою даних. Програму буде завершено.\r\n"
    "Перевірте роботу сервера та мережі і запусть програму знову.");

std::unique_ptr<TFreezingProxy>& Proxy() {
  static std::unique_ptr<TFreezingProxy> proxy;
  return proxy;
}

class TTestMain : public KorvenaTest::TBackOfficeTestMain {
 public:
  TTestMain() : TBackOfficeTestMain(QStringLiteral("Korvena: склад")) {}
};

// The test database, reached through the proxy's port.
class TProxyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    KorvenaTest::RunIsql(
        "update or insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(800, 'host', '127.0.0.1', 'location:\n  storage: 1\n') matching (id); commit;");
    Proxy() = std::make_unique<TFreezingProxy>();
    ASSERT_TRUE(Proxy()->Listening()) << "the proxy's port was taken";
  }
  void TearDown() override { Proxy().reset(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TProxyEnvironment);

// The window's start-up inputs: the database named through the proxy.
TStartupInputs ProxyInputs() {
  const auto& db = KorvenaTest::TestDatabase();
  TStartupInputs inputs;
  inputs.Arguments = {QStringLiteral("dbname=127.0.0.1/%1:%2").arg(Proxy()->Port()).arg(db.Path)};
  inputs.DbUser = db.User;
  inputs.DbPass = db.Password;
  return inputs;
}

bool Shown(const TScriptedMessages& messages, const QString& text) {
  return messages.Texts().contains(text);
}

QString LogText() {
  QFile f(Logger ? Logger->FilePath() : QString());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// The database client installs SIGINT and SIGTERM handlers of its own at its first attach (they
// drop every connection); the program's handlers are back once an attach returns. First in this
// executable, so that the attach below is the client's first.
TEST(ShutdownSignals, the_programs_handlers_are_back_after_the_clients_first_attach) {
  TShutdownSignals relay;
  TFbDatabase::SetAfterAttachHook(&TShutdownSignals::Reclaim);
  auto handler = [](int signo) {
    struct sigaction action = {};
    sigaction(signo, nullptr, &action);
    return reinterpret_cast<void*>(action.sa_handler);
  };
  void* const ours = handler(SIGTERM);
  {
    TFbDatabase db;
    db.Connect(KorvenaTest::TestDatabase().ConnectString, KorvenaTest::TestDatabase().User,
               KorvenaTest::TestDatabase().Password);
    EXPECT_TRUE(db.Connected());
  }
  TFbDatabase::SetAfterAttachHook(nullptr);
  EXPECT_EQ(handler(SIGTERM), ours);
  EXPECT_EQ(handler(SIGINT), ours);
  EXPECT_EQ(handler(SIGHUP), ours);
}

TEST(FrozenNetwork, an_idle_window_keeps_running_and_reports_the_lost_connection_in_time) {
  TScriptedMessages messages;
  Proxy()->Reset();
  auto main = CreateMainForm<TTestMain>(ProxyInputs());
  main->show();
  ASSERT_TRUE(main->fdbMain()->Connected());
  ASSERT_TRUE(main->fdbMain()->LivenessCheckRunning());
  // The first answers of the event listener come right after the start; the window is idle after.
  WaitUntil([] { return false; }, 1500);

  // A thread blocked on the frozen path shows as a gap between two ticks as long as the stall.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  int ticks = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (ticks++ > 0) longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.restart();
  });
  timer.start();
  sinceTick.start();

  Proxy()->Freeze();
  // One interval of the check (5 s) and one call's time-out (3.5 s) fit in the 10 s allowed.
  EXPECT_TRUE(WaitUntil([&] { return Shown(messages, kLostMessage); }, 10000))
      << messages.Texts().join("|").toStdString();
  timer.stop();
  EXPECT_GT(ticks, 20);
  EXPECT_LT(longestGap, 2000) << "the window's thread was blocked";
  EXPECT_TRUE(main->fdbMain()->ConnectionLost());
  const QString log = LogText();
  EXPECT_TRUE(log.contains("[ERROR] Lost the connection to the database 127.0.0.1/"))
      << log.toStdString();
  EXPECT_TRUE(log.contains("the server did not answer within 3500 ms")) << log.toStdString();
  main.reset();
}

// A statement of the window's thread that waits on the frozen path is given up by the check:
// it returns with the lost connection instead of waiting for the network forever.
TEST(FrozenNetwork, a_statement_waiting_on_the_frozen_path_returns_with_a_lost_connection) {
  TScriptedMessages messages;
  Proxy()->Reset();
  auto main = CreateMainForm<TTestMain>(ProxyInputs());
  ASSERT_TRUE(main->fdbMain()->Connected());
  Proxy()->Freeze();
  QElapsedTimer waited;
  waited.start();
  bool lost = false;
  QString shown;
  try {
    main->fdbMain()->PeekGenerator(QStringLiteral("GEN_S_MESSAGES_ID"));
  } catch (const EFbConnectionLost& e) {
    lost = true;
    // What a window's start-up error box shows for it: the program's text, never the client's.
    shown = ErrorForUser(e);
  } catch (const EFbError& e) {
    ADD_FAILURE() << "not a lost connection: " << e.Message().toStdString();
  }
  EXPECT_TRUE(lost);
  EXPECT_EQ(shown, QString::fromUtf8("Втрачено зв'язок з базою даних."));
  // The acceptance deadline; without the check the call would wait for the network forever.
  EXPECT_LT(waited.elapsed(), 10000);
  EXPECT_TRUE(WaitUntil([&] { return Shown(messages, kLostMessage); }, 5000))
      << messages.Texts().join("|").toStdString();
  main.reset();
}

// The server drops the window's attachment while the path is fine: the idle window learns of
// it without a statement of its own (from the check, or from the event listener on the same
// attachment, whichever comes first) and ends with the message.
TEST(FrozenNetwork, an_attachment_dropped_by_the_server_is_noticed_while_idle) {
  TScriptedMessages messages;
  Proxy()->Reset();
  auto main = CreateMainForm<TTestMain>(ProxyInputs());
  const qint64 id = main->fdbMain()->AttachmentId();
  ASSERT_GT(id, 0);
  KorvenaTest::RunIsql(
      QStringLiteral("delete from mon$attachments where mon$attachment_id = %1; commit;").arg(id));
  EXPECT_TRUE(WaitUntil([&] { return Shown(messages, kLostMessage); }, 15000))
      << messages.Texts().join("|").toStdString();
  EXPECT_TRUE(LogText().contains("[ERROR] Lost the connection to the database 127.0.0.1/"));
  main.reset();
}
