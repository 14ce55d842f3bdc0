// A real main window, started in this process against this executable's database and the
// hardware-service double: database messages reach the active list window, the status icon
// follows the service's status over the event socket, and scans from the socket reach the top
// dialog or the active window.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "forms/f_parentchild.h"
#include "forms/f_parentdlg.h"
#include "link/u_eventsocket.h"
#include "link/u_pellix.h"
#include "main/f_parentmain.h"
#include "main/u_pellixicons.h"
#include "pellixdouble.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_fbevents.h"
#include "u_osshell.h"

using KorvenaTest::WaitUntil;
using KorvenaTest::WhileModal;

namespace {

class TTestMain : public KorvenaTest::TBackOfficeTestMain {
 public:
  TTestMain() : TBackOfficeTestMain(QStringLiteral("Korvena: склад")) {}
};

// The smallest list window: it records the codes it is handed.
class TfrmSampleList : public TfrmParentChild {
 public:
  TfrmSampleList() : TfrmParentChild(KorvenaTest::LivingContext()) {
    setObjectName(QStringLiteral("frmSampleList"));
  }
  void InitializeForm() override {
    FDocumentType = 1;
    TfrmParentChild::InitializeForm();
  }
  void ScanBarcode(const QString& code) override { Barcodes << code; }
  void ScanOtherCode(const QString& code) override { Others << code; }
  void ScanDocumentCode(int codeType, qint64 id) override { Internal << qMakePair(codeType, id); }
  QStringList Barcodes, Others;
  QList<QPair<int, qint64>> Internal;
};

class TdlgSample : public TfrmParentDlg {
 public:
  TdlgSample() : TfrmParentDlg(KorvenaTest::LivingContext(), nullptr) {
    setObjectName(QStringLiteral("dlgSample"));
  }
  void ScanOtherCode(const QString& code) override { Others << code; }
  QStringList Others;
};

// Counts the paints of a widget.
class TPaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
  int Paints = 0;
};

KorvenaTest::TPellixDouble& Pellix() {
  static KorvenaTest::TPellixDouble pellix;
  return pellix;
}

std::unique_ptr<TTestMain>& MainHolder() {
  static std::unique_ptr<TTestMain> main;
  return main;
}
TTestMain* Main() { return MainHolder().get(); }

// Each suite runs in a main window of its own, started after the load step, connected to the
// hardware-service double; the window ends with the suite.
class TWindowSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool seeded = [] {
      // This computer's block enables the hardware service at the double's address.
      KorvenaTest::InsertHostBlock(
          QStringLiteral("location:\n  storage: 1\npellix:\n  enabled: true\n  url: %1/\n  "
                         "scaner:\n    enabled: true\n    name: SC1\n")
              .arg(Pellix().BaseURL()));
      KorvenaTest::RunIsql(
          QStringLiteral("UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                         "('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
                         "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                         "('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); "
                         "COMMIT;"));
      return true;
    }();
    (void)seeded;
    // What the double heard from an earlier suite's window is not this one's.
    Pellix().ClearReceivedLines();
    MainHolder() = CreateMainForm<TTestMain>(KorvenaTest::DatabaseInputs());
    Main()->show();
    Main()->DoStuffAfterLoad();
  }
  static void TearDownTestSuite() { KorvenaTest::EndMainWindow(MainHolder()); }
};
using DatabaseMessages = TWindowSuite;
using StatusIcon = TWindowSuite;
using SocketScans = TWindowSuite;
using DatabaseValues = TWindowSuite;

TfrmSampleList* OpenList() {
  auto* w = CreateForm<TfrmSampleList>();
  Main()->AddChildWindow(w);
  QCoreApplication::processEvents();
  return w;
}

void CloseAll() { KorvenaTest::CloseChildWindows(Main()); }

// Lets the event loop run: events that should change nothing have time to arrive.
void Pump(int ms) {
  WaitUntil([] { return false; }, ms);
}

void PostMessage(const QString& text) {
  KorvenaTest::RunIsql(
      QStringLiteral("insert into s_messages (text) values ('%1'); commit;").arg(text));
}

void UseMessageEvents(bool on) {
  Main()
      ->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("db_messages")
      .SetValue("use_events", on);
}

// The event socket is up once the double has the program's act message.
void WaitForSocket() {
  ASSERT_TRUE(WaitUntil(
      [] { return Pellix().ClientCount() >= 1 && !Pellix().ReceivedLines().isEmpty(); }, 20000))
      << "the program did not connect to the hardware service's event socket";
}

QImage Picture(int index) {
  const QLabel* icon = Main()->findChild<QLabel*>(QStringLiteral("imgPellixStatus"));
  return PellixStatusPicture(index, icon->width(), icon->devicePixelRatioF()).toImage();
}

QImage Shown() {
  const QLabel* icon = Main()->findChild<QLabel*>(QStringLiteral("imgPellixStatus"));
  return icon->pixmap().toImage();
}

}  // namespace

TEST_F(DatabaseMessages, a_posted_message_appears_over_the_active_list_window) {
  UseMessageEvents(true);
  TfrmSampleList* list = OpenList();
  PostMessage(QString::fromUtf8("Оновлення цін о 18:00"));
  // The insert's trigger posts db_message; the window shows the text.
  ASSERT_TRUE(
      WaitUntil([&] { return list->MessagePanel() && list->MessagePanel()->isVisible(); }, 20000));
  EXPECT_EQ(list->MessagePanel()->TextMessage(), QString::fromUtf8("Оновлення цін о 18:00"));
  CloseAll();
}

TEST_F(DatabaseMessages, messages_posted_while_no_list_window_is_active_are_shown_together_later) {
  UseMessageEvents(true);
  CloseAll();
  const int before = Main()->PrevMessageID();
  int alerts = 0;
  auto* events = Main()->findChild<TFbEvents*>(QStringLiteral("feaMain"));
  ASSERT_TRUE(events);
  const auto counting =
      QObject::connect(events, &TFbEvents::EventAlert, [&](const QString& name, int count) {
        if (name == QLatin1String("db_message")) alerts += count;
      });
  PostMessage("first");
  PostMessage("second");
  // Both events come and go with nobody to show them to; the range stays unread.
  EXPECT_TRUE(WaitUntil([&] { return alerts >= 2; }, 20000));
  QObject::disconnect(counting);
  EXPECT_EQ(Main()->PrevMessageID(), before);
  TfrmSampleList* list = OpenList();
  PostMessage("third");
  ASSERT_TRUE(
      WaitUntil([&] { return list->MessagePanel() && list->MessagePanel()->isVisible(); }, 20000));
  EXPECT_EQ(list->MessagePanel()->TextMessage(),
            QStringLiteral("first\r\n\r\nsecond\r\n\r\nthird"));
  EXPECT_EQ(Main()->PrevMessageID(), before + 3);
  CloseAll();
}

TEST_F(DatabaseMessages, without_message_events_the_event_shows_nothing) {
  UseMessageEvents(false);
  TfrmSampleList* list = OpenList();
  const int before = Main()->PrevMessageID();
  PostMessage("by the timer only");
  Pump(1500);
  EXPECT_FALSE(list->MessagePanel() && list->MessagePanel()->isVisible());
  // The timer's check (every 10 s in the program) reads it.
  Main()->CheckDBMessages();
  ASSERT_TRUE(list->MessagePanel());
  EXPECT_EQ(list->MessagePanel()->TextMessage(), QStringLiteral("by the timer only"));
  EXPECT_EQ(Main()->PrevMessageID(), before + 1);
  CloseAll();
}

TEST_F(StatusIcon, follows_the_services_status_and_resets_on_shutdown_and_on_a_lost_socket) {
  WaitForSocket();
  if (::testing::Test::HasFatalFailure()) return;
  QLabel* icon = Main()->findChild<QLabel*>(QStringLiteral("imgPellixStatus"));
  ASSERT_TRUE(icon);
  ASSERT_TRUE(icon->isVisible());
  // The four pictures differ from one another.
  for (int a = 0; a < PellixStatusIconCount; ++a)
    for (int b = a + 1; b < PellixStatusIconCount; ++b)
      EXPECT_NE(Picture(a), Picture(b)) << a << " " << b;
  EXPECT_TRUE(PellixStatusPicture(4).isNull());

  TPaintCounter paints;
  icon->installEventFilter(&paints);
  struct TStep {
    const char* Name;
    std::function<void()> Act;
    int Icon;
    const char* Global;
  };
  const std::vector<TStep> steps = {
      {"OK",
       [] {
         Pellix().SendStatus(KorvenaTest::TPellixDouble::StatusMessage("OK", {{"scaner", "SC1"}}));
       },
       0, "OK"},
      {"Warning", [] { Pellix().SendStatus(KorvenaTest::TPellixDouble::StatusMessage("Warning")); },
       3, "Warning"},
      {"shutdown", [] { Pellix().SendShutdown(); }, 1, "Undefined"},
      {"Error", [] { Pellix().SendStatus(KorvenaTest::TPellixDouble::StatusMessage("Error")); }, 2,
       "Error"},
      {"a word the service may add",
       [] { Pellix().SendStatus(KorvenaTest::TPellixDouble::StatusMessage("Degraded")); }, 2,
       "Degraded"},
      {"OK again", [] { Pellix().SendStatus(KorvenaTest::TPellixDouble::StatusMessage("OK")); }, 0,
       "OK"},
      {"socket dropped", [] { Pellix().DropClients(); }, 1, "Undefined"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    const int paintsBefore = paints.Paints;
    step.Act();
    ASSERT_TRUE(WaitUntil(
        [&] {
          return icon->property("StatusIcon").toInt() == step.Icon &&
                 Main()->PellixStatus()->GlobalStatus() == QLatin1String(step.Global);
        },
        10000))
        << "icon " << icon->property("StatusIcon").toInt();
    EXPECT_EQ(Shown(), Picture(step.Icon));
    EXPECT_EQ(icon->toolTip(), PellixStatusName(step.Icon));
    // The new picture is painted.
    EXPECT_TRUE(WaitUntil([&] { return paints.Paints > paintsBefore; }, 5000));
  }
  icon->removeEventFilter(&paints);
  // The socket reconnects after its 5 s pause and the service's next status shows again.
  ASSERT_TRUE(WaitUntil([] { return Pellix().ClientCount() >= 1; }, 20000));
  Pellix().SendStatus(KorvenaTest::TPellixDouble::StatusMessage("OK"));
  EXPECT_TRUE(WaitUntil([&] { return icon->property("StatusIcon").toInt() == 0; }, 10000));
}

TEST_F(SocketScans, a_scan_reaches_the_active_list_window_when_no_dialog_is_open) {
  WaitForSocket();
  if (::testing::Test::HasFatalFailure()) return;
  // The program announced itself as the receiver of its own scanner.
  EXPECT_TRUE(
      Pellix().ReceivedLines().contains(QStringLiteral("{\"type\":\"act\",\"devices\":[\"SC1\"]}")))
      << Pellix().ReceivedLines().join('|').toStdString();
  TfrmSampleList* list = OpenList();
  Pellix().SendScan("SN-100");
  // Cyrillic and control characters are stripped: what is left is an EAN-8.
  Pellix().SendScan(QString::fromUtf8("\x01Код96385074\t"));
  ASSERT_TRUE(WaitUntil([&] { return list->Others.size() + list->Barcodes.size() >= 2; }, 10000));
  EXPECT_EQ(list->Others, QStringList{"SN-100"});
  EXPECT_EQ(list->Barcodes, QStringList{"96385074"});
  // The scanner panel of the status bar shows the last code.
  EXPECT_EQ(Main()->StatusText(1), QStringLiteral("96385074"));
  CloseAll();
}

TEST_F(SocketScans, a_scan_goes_to_the_open_dialog_not_to_the_window_behind_it) {
  WaitForSocket();
  if (::testing::Test::HasFatalFailure()) return;
  TfrmSampleList* list = OpenList();
  auto* dlg = CreateForm<TdlgSample>();
  bool onTop = false;
  WhileModal(dlg, {[&] {
                     onTop = Main()->TopDialog() == dlg;
                     Pellix().SendScan("SN-200");
                   },
                   [&] {
                     WaitUntil([&] { return !dlg->Others.isEmpty(); }, 10000);
                     dlg->CancelDialog();
                   }});
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_TRUE(onTop);
  EXPECT_EQ(dlg->Others, QStringList{"SN-200"});
  EXPECT_TRUE(list->Others.isEmpty());
  // With the dialog closed the next scan goes to the window again.
  Pellix().SendScan("SN-201");
  ASSERT_TRUE(WaitUntil([&] { return !list->Others.isEmpty(); }, 10000));
  EXPECT_EQ(list->Others, QStringList{"SN-201"});
  EXPECT_EQ(dlg->Others, QStringList{"SN-200"});
  delete dlg;
  CloseAll();
}

// A worker card is a credential: it reaches the window, but neither the status bar nor the log
// shows its code.
TEST_F(SocketScans, a_worker_card_is_neither_shown_nor_logged) {
  WaitForSocket();
  if (::testing::Test::HasFatalFailure()) return;
  TfrmSampleList* list = OpenList();
  const QString number = QStringLiteral("734512098765432101");
  Pellix().SendScan(Main()->Session().DatabaseUUID8() + "13" + number);
  ASSERT_TRUE(WaitUntil([&] { return !list->Internal.isEmpty(); }, 10000));
  EXPECT_EQ(list->Internal.first(), qMakePair(13, number.toLongLong()));
  EXPECT_EQ(Main()->StatusText(1), QString::fromUtf8("Картка працівника"));
  QFile log(Logger ? Logger->FilePath() : QString());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_FALSE(text.contains(number)) << "the card's number is in the log";
  EXPECT_TRUE(text.contains(QStringLiteral("Processing barcode: '***'")));
  CloseAll();
}

// The accounting method is the first price switch whose row holds its value, read with the
// database tag at start and on a reload of the settings.
TEST_F(DatabaseValues, the_accounting_method_is_the_first_price_switch_that_holds) {
  struct {
    const char* Name;
    const char* Rows;  // the switches' values, as "KEY=VALUE;..."
    int Method;
  } cases[] = {
      {"no switch", "", 0},
      {"fifo", "PREFER_FIFO_PRICE=1", 1},
      {"lifo", "PREFER_LIFO_PRICE=1", 2},
      {"last price", "PREFER_LAST_PRICE=1", 3},
      {"last price, second kind", "PREFER_LAST_PRICE=2", 4},
      {"mild", "PREFER_MILD_PRICE=1", 5},
      {"an earlier switch wins", "PREFER_MILD_PRICE=1;PREFER_LIFO_PRICE=1", 2},
      {"a switch off is passed over", "PREFER_FIFO_PRICE=0;PREFER_LAST_PRICE=2", 4},
      {"a value no test names counts as off", "PREFER_FIFO_PRICE=2", 0},
  };
  const QString clear = QStringLiteral(
      "delete from s_settings where key_name in ('PREFER_FIFO_PRICE', 'PREFER_LIFO_PRICE', "
      "'PREFER_LAST_PRICE', 'PREFER_MILD_PRICE'); ");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString sql = clear;
    for (const QString& row : QString::fromLatin1(c.Rows).split(';', Qt::SkipEmptyParts))
      sql += QStringLiteral("insert into s_settings (key_name, key_value) values ('%1', '%2'); ")
                 .arg(row.section('=', 0, 0), row.section('=', 1));
    KorvenaTest::RunIsql(sql + QStringLiteral("commit;"));
    Main()->ReloadSettings();
    EXPECT_EQ(Main()->Session().AccountingMethod(), c.Method);
  }
  KorvenaTest::RunIsql(clear + QStringLiteral("commit;"));
}

// The statement that reads the switches also reads the client's address (without a port) and
// the database tag, at start and on a reload.
TEST_F(DatabaseValues, the_client_address_and_the_database_tag_come_with_the_switches) {
  for (int reload = 0; reload < 2; ++reload) {
    SCOPED_TRACE(reload ? "after a reload" : "at start");
    if (reload) Main()->ReloadSettings();
    EXPECT_EQ(Main()->Session().ClientIPAddress(), QStringLiteral("127.0.0.1"));
    const QString tag = Main()->Session().DatabaseUUID();
    ASSERT_GE(tag.size(), 8);
    QString reversed = tag.left(8);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Main()->Session().DatabaseUUID8(), reversed);
  }
}
