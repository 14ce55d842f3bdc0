// The back office's main window started for real against this executable's database: the
// logins (token and dialog) and what the rights level changes, the generated defaults of a
// real list window, and the theme following the desktop's colour scheme.
#include <QApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/u_settings.h"
#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "forms/f_parentchild.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_osshell.h"
#include "widgets/u_messages.h"

// The desktop portal's settings interface on a private bus, answering on its own thread.
class TFakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // Atomic because a case stores the scheme on the main thread while ReadOne loads it on the bus
  // thread, with no lock between them.
  std::atomic<uint> Scheme{0};
 public slots:
  // Both arguments are ignored: whichever namespace and key is asked for, the answer is the
  // current Scheme as an unsigned number in a D-Bus variant. It has to stay a public slot, as
  // StartBus exports slots only.
  QDBusVariant ReadOne(const QString&, const QString&) {
    return QDBusVariant(QVariant(Scheme.load()));
  }
};

namespace {

// The object is exported here and the theme case sends its signal from the same path; a listener
// bound to one path does not hear a signal from another.
const char* const kPortalPath = "/org/freedesktop/portal/desktop";

// What StartBus fills and StopBus takes down. Portal is a plain pointer because the object lives
// on Thread and is deleted there, not by this struct.
struct TBus {
  QProcess Daemon;
  QThread Thread;
  TFakePortal* Portal = nullptr;
  QString Address;
};

// Built at the first call, so the process and thread objects are not constructed during static
// initialisation, before main runs.
TBus& Bus() {
  static TBus bus;
  return bus;
}

// Returned by reference so that the environment can fill it in SetUp and release it in TearDown,
// before static objects are destroyed.
std::unique_ptr<TScriptedMessages>& Messages() {
  static std::unique_ptr<TScriptedMessages> messages;
  return messages;
}

// The running case's main window.
TfrmDorvaMain*& CurrentMain() {
  // Not an owner: the fixture holds the window and sets this pointer for the length of a case.
  // Outside a case it is null, and so is Main().
  static TfrmDorvaMain* main = nullptr;
  return main;
}
TfrmDorvaMain* Main() { return CurrentMain(); }

// The token rows store this hex digest, while the cases hand LoginByToken the plain text such as
// "boss-token".
QString Sha256(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Goes into PASS_SALT and also into LoginPasswordDigest for PASS_HASH, so the two columns of a
// worker belong together.
const QString kSalt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");

// Returns void because a failed ASSERT leaves the function with a plain return. A fatal failure
// while an environment is set up makes googletest run no case at all.
void StartBus() {
  TBus& bus = Bus();
  // With --nofork the daemon stays the very process QProcess started, so the kill in StopBus
  // reaches it; --print-address writes the address to standard output, where it is read below.
  bus.Daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
  ASSERT_TRUE(bus.Daemon.waitForStarted()) << "dbus-daemon is needed (scripts/install-deps)";
  // Output can arrive in pieces, so the loop waits for a whole line, up to ten seconds a time. A
  // timeout or an exited daemon ends it too, and the empty address then fails the assertion.
  while (!bus.Daemon.canReadLine() && bus.Daemon.waitForReadyRead(10000)) {
  }
  bus.Address = QString::fromUtf8(bus.Daemon.readLine()).trimmed();
  ASSERT_FALSE(bus.Address.isEmpty());
  // The programs use the session bus: it is this one from now on.
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address.toUtf8());
  bus.Thread.start();
  // Made without a parent, since Qt refuses to move an object that has one. Once moved, its slot
  // runs in the bus thread's event loop, so a main thread blocked in a D-Bus call can still get
  // its answer.
  bus.Portal = new TFakePortal;
  bus.Portal->moveToThread(&bus.Thread);
  // A named connection of its own, apart from the shared session bus connection: the signal of the
  // theme case really crosses the bus, and later code finds the connection again by its name.
  QDBusConnection portal = QDBusConnection::connectToBus(bus.Address, QStringLiteral("portal"));
  ASSERT_TRUE(portal.registerService("org.freedesktop.portal.Desktop"));
  ASSERT_TRUE(portal.registerObject(kPortalPath, bus.Portal, QDBusConnection::ExportAllSlots));
}

// The order matters: the object leaves the bus, its thread ends, the connection closes, and only
// then does the daemon go.
void StopBus() {
  TBus& bus = Bus();
  // Null when StartBus gave up before making the object; the remaining steps still run.
  if (bus.Portal) {
    QDBusConnection(QStringLiteral("portal")).unregisterObject(kPortalPath);
    // Posted before quit, so the deletion happens on the object's own thread, at the latest while
    // that thread finishes.
    bus.Portal->deleteLater();
  }
  bus.Thread.quit();
  // Destroying a QThread that is still running aborts the program, and Bus() is destroyed at exit,
  // so the end is awaited here.
  bus.Thread.wait();
  QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
  bus.Daemon.kill();
  bus.Daemon.waitForFinished();
}

// The desktop bus, the workers and their tokens, once for the executable.
class TDorvaEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // No message box may block the run; the cases that expect one install their own.
    Messages() = std::make_unique<TScriptedMessages>();
    // Comes before the first main window exists, so what the program asks on the session bus
    // reaches the fake portal and not the desktop of whoever runs the tests.
    StartBus();
    // The password is the login with "-pw" added: "boss" gets "boss-pw", which the dialog cases
    // type. The login also fills NAME, which gives the status text "reader Тест". The last arg
    // call replaces %4 and %5 together.
    auto worker = [](int id, const char* login, int rights) {
      return QStringLiteral(
                 "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_SALT, PASS_HASH) "
                 "VALUES (%1, '%2', 'Тест', %3, '%2', '%4', '%5'); ")
          .arg(id)
          .arg(QLatin1String(login))
          .arg(rights)
          .arg(kSalt, LoginPasswordDigest(QLatin1String(login) + QStringLiteral("-pw"), kSalt));
    };
    // Everything goes in as one script that ends with COMMIT, since other connections see the rows
    // only then. The third token has a matching hash but expired a second ago, so only its date
    // can get it refused. The theme named Auto is what the colour scheme case relies on.
    KorvenaTest::RunIsql(
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
        "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: "
        "1\n'); "
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
        "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_dorva', 'default', NULL, "
        "'Behaviour:\n  screen:\n    theme:\n      name: Auto\n'); " +
        worker(31, "boss", 3) + worker(32, "reader", 5) +
        QStringLiteral("INSERT INTO S_WORKER_TOKENS (WORKER_ID, TOKEN_HASH, EXPIRES_AT) VALUES "
                       "(31, '%1', DATEADD(1 HOUR TO CURRENT_TIMESTAMP)); "
                       "INSERT INTO S_WORKER_TOKENS (WORKER_ID, TOKEN_HASH, EXPIRES_AT) VALUES "
                       "(32, '%2', DATEADD(1 HOUR TO CURRENT_TIMESTAMP)); "
                       "INSERT INTO S_WORKER_TOKENS (WORKER_ID, TOKEN_HASH, EXPIRES_AT) VALUES "
                       "(31, '%3', DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)); COMMIT;")
            .arg(Sha256("boss-token"), Sha256("reader-token"), Sha256("stale-token")));
  }
  void TearDown() override {
    StopBus();
    Messages().reset();
  }
};

// The variable exists only to make the call during static initialisation, before the tests run.
// Googletest owns the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TDorvaEnvironment);

// Every case gets a Dorva main window of its own, with the login dialog the main block makes.
class TDorvaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FMain = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    FMain->show();
    // Made here and not at the first login: LoginThroughDialog hangs its timer on the dialog
    // before opening it, and the defaults case expects the dialog ahead of its own form.
    ProgramLoginDialog(TWindowContext::Of(FMain.get()));
    CurrentMain() = FMain.get();
  }
  void TearDown() override {
    // Cleared before the window is ended, so that Main() does not hand out a window that is going
    // away.
    CurrentMain() = nullptr;
    KorvenaTest::EndMainWindow(FMain);
  }

 private:
  std::unique_ptr<TfrmDorvaMain> FMain;
};
using DorvaLogin = TDorvaTest;
using DorvaDefaults = TDorvaTest;
using DorvaTheme = TDorvaTest;

// Answers the login dialog with real keys once it is shown, then runs the dialog login.
void LoginThroughDialog(const QString& login, const QString& password) {
  // The dialog runs modally inside LoginByDialog, so this function cannot type after calling it. A
  // timer set up beforehand does the typing from within the dialog's own event loop.
  auto* typing = new QTimer(KorvenaTest::MadeDialog<TdlgLogin>());
  QObject::connect(typing, &QTimer::timeout, typing, [=] {
    // Ticks every 20 ms until the dialog runs; keys sent earlier would go to a dialog nobody has
    // opened.
    if (!KorvenaTest::MadeDialog<TdlgLogin>()->IsModalRunning()) return;
    // Stopped before the first key, so that no later tick types the answer a second time.
    typing->stop();
    // Ctrl+A selects a name left from an earlier login, so the typed one replaces it instead of
    // being added to it.
    QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>()->edtUsername, Qt::Key_A,
                    Qt::ControlModifier);
    QTest::keyClicks(KorvenaTest::MadeDialog<TdlgLogin>()->edtUsername, login);
    QTest::keyClicks(KorvenaTest::MadeDialog<TdlgLogin>()->edtPassword, password);
    QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>()->edtPassword, Qt::Key_Return);
    // A refused login keeps the dialog open: it is cancelled then.
    QTimer::singleShot(200, KorvenaTest::MadeDialog<TdlgLogin>(), [] {
      // An accepted login has closed the dialog by now and nothing is sent. Without the Escape a
      // refused one would keep LoginByDialog from returning and hang the run.
      if (KorvenaTest::MadeDialog<TdlgLogin>()->IsModalRunning())
        QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>(), Qt::Key_Escape);
    });
    // Deferred because this code runs inside the timer's own timeout signal.
    typing->deleteLater();
  });
  typing->start(20);
  Main()->LoginByDialog();
}

// One insert through the main window's write transaction; the database's error text, or
// empty when it was written.
QString TryWrite() {
  // Execution and commit share one try, so a refusal at either step comes back as text. Each
  // successful call leaves one more row in S_MESSAGES.
  TfrmParentMain* main = Main();
  try {
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    q.SetSQL(QStringLiteral("insert into s_messages (text) values (:T)"));
    q.SetParam(QStringLiteral("T"), QStringLiteral("written"));
    q.ExecQuery();
    main->ftrWrite()->Commit();
    return {};
  } catch (const EFbError& e) {
    // Ends the failed transaction so that the next TryWrite starts a new one. The query is already
    // destroyed here, and a rollback that cannot throw leaves the first error as the one returned.
    main->ftrWrite()->RollbackNoThrow();
    return e.Message();
  }
}

// Analyst, administrator, analyst and administrator log in one after another on the same window,
// which shows that the restriction comes with the user and goes with him, for both kinds of login.
TEST_F(DorvaLogin, the_analyst_browses_but_the_database_refuses_every_write_by_token_or_dialog) {
  Messages()->Clear();
  ASSERT_TRUE(Main()->LoginByToken(QStringLiteral("reader-token")));
  EXPECT_EQ(Main()->Session().UserID(), 32);
  EXPECT_EQ(Main()->Session().UserRights(), 5);
  EXPECT_EQ(Main()->StatusText(0), QString::fromUtf8("Зареєстровано по токену"));
  EXPECT_EQ(Main()->StatusText(2), QString::fromUtf8("reader Тест"));
  // The second TryWrite runs only when the expectation fails, to print the text.
  EXPECT_TRUE(TryWrite().contains("read-only")) << TryWrite().toStdString();

  // Another user gets the write transaction back.
  ASSERT_TRUE(Main()->LoginByToken(QStringLiteral("boss-token")));
  EXPECT_EQ(Main()->Session().UserRights(), 3);
  EXPECT_EQ(TryWrite(), QString());

  LoginThroughDialog(QStringLiteral("reader"), QStringLiteral("reader-pw"));
  EXPECT_EQ(Main()->Session().UserID(), 32);
  EXPECT_EQ(Main()->StatusText(0),
            QString::fromUtf8("Зареєстровано в системі з правами доступу \"Аналітик\""));
  EXPECT_TRUE(TryWrite().contains("read-only"));
  // Reading goes on.
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(QStringLiteral("select count(*) from r_workers"));
  q.ExecQuery();
  // The environment inserted two workers; the database may hold others, hence no exact count.
  EXPECT_GE(q.Field(0).Value().toInt(), 2);
  q.Close();

  LoginThroughDialog(QStringLiteral("boss"), QStringLiteral("boss-pw"));
  EXPECT_EQ(Main()->Session().UserID(), 31);
  EXPECT_EQ(Main()->StatusText(0),
            QString::fromUtf8("Зареєстровано в системі з правами доступу \"Адміністратор\""));
  EXPECT_EQ(TryWrite(), QString());
  // The list was cleared at the start, so neither the four logins nor the refused writes put up a
  // message box.
  EXPECT_TRUE(Messages()->Texts().isEmpty()) << Messages()->Texts().join(" | ").toStdString();
}

TEST_F(DorvaLogin, a_token_the_database_refuses_logs_nobody_in) {
  ASSERT_TRUE(Main()->LoginByToken(QStringLiteral("boss-token")));
  // An expired row, a token with no row and an empty text: three different reasons for the same
  // refusal.
  for (const char* token : {"stale-token", "no-such-token", ""}) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(Main()->LoginByToken(QString::fromLatin1(token)));
    EXPECT_EQ(Main()->Session().UserID(), 31) << "the user logged in before stays";
  }
}

TEST_F(DorvaLogin, a_cancelled_dialog_keeps_the_user_logged_in_before) {
  ASSERT_TRUE(Main()->LoginByToken(QStringLiteral("boss-token")));
  Messages()->Clear();
  // The wrong password brings one message and leaves the dialog open; the Escape sent 200 ms later
  // makes it a cancelled login. The session must then still hold user 31 with level 3.
  LoginThroughDialog(QStringLiteral("reader"), QStringLiteral("wrong"));
  EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8("Невірний пароль")});
  EXPECT_EQ(Main()->Session().UserID(), 31);
  EXPECT_EQ(Main()->Session().UserRights(), 3);
}

// A list window of the framework, as a program declares one: a dataset, a grid, a splitter.
class TfrmDefaultsSample : public TfrmParentChild {
  Q_OBJECT
 public:
  // The object names set here are not decoration: "edbStorages" comes back as a key in the
  // generated defaults. The dataset is deliberately left closed, which the case asserts before
  // collecting.
  TfrmDefaultsSample() : TfrmParentChild(KorvenaTest::LivingContext()) {
    setObjectName(QStringLiteral("frmDefaultsSample"));
    setWindowTitle(QStringLiteral("Склади"));
    fdsStorages = new TFbDataSet(KorvenaTest::LivingContext().Main->fdbMain(), this);
    fdsStorages->setObjectName(QStringLiteral("fdsStorages"));
    fdsStorages->SetSelectSQL(QStringLiteral("select ID, NAME from R_STORAGES order by ID"));
    auto* split = new QSplitter(Qt::Vertical, ContentArea());
    split->setObjectName(QStringLiteral("splStorages"));
    edbStorages = new TDBGrid(split);
    edbStorages->setObjectName(QStringLiteral("edbStorages"));
    edbStorages->SetModel(new TFbDataSetModel(fdsStorages, this));
    // NAME is shown as designed but is not one of the default columns.
    edbStorages->SetColumns(
        {{.Field = "ID", .Caption = "Код", .Width = 60},
         {.Field = "NAME", .Caption = "Назва", .Width = 200, .DefaultVisible = false}});
    // The splitter's second pane, so that there is a division between the grid and something else
    // to record as the layout fraction.
    auto* details = new QWidget(split);
    details->setObjectName(QStringLiteral("pnlDetails"));
    (new QVBoxLayout(ContentArea()))->addWidget(split);
  }
  // Both pointers are plain because Qt parents own the objects: the form owns the dataset, the
  // splitter owns the grid.
  TFbDataSet* fdsStorages;
  TDBGrid* edbStorages;
};

TEST_F(DorvaDefaults, a_list_windows_grid_and_panels_go_into_the_generated_defaults) {
  auto* form = CreateForm<TfrmDefaultsSample>();
  Main()->AddChildWindow(form);
  ASSERT_FALSE(form->fdsStorages->Active()) << "the defaults open a closed dataset themselves";
  const std::unique_ptr<TAppSettings> defaults = Main()->CollectFormDefaults();
  const TSettingsNode root = defaults->Root();
  // The node is keyed by the class name, not by the object name "frmDefaultsSample".
  const TSettingsNode node = root.Node(QStringLiteral("TfrmDefaultsSample"));
  ASSERT_FALSE(node.IsNil()) << defaults->ToSerializedString().toStdString();
  EXPECT_EQ(node.GetStr(QStringLiteral("Title")), QString::fromUtf8("Склади"));
  // The fallback is the opposite of the expected value, here and below: were the key missing,
  // GetBool would return true and the check would fail.
  EXPECT_FALSE(node.GetBool(QStringLiteral("Readonly"), true));
  EXPECT_EQ(node.GetIntByPath(QStringLiteral("OptionsPanel.Width"), 0), 1);
  EXPECT_TRUE(node.NodeByPath(QStringLiteral("OptionsPanel.GroupsTree"))
                  .GetBool(QStringLiteral("Expanded"), false));
  const TSettingsNode grid = node.Node(QStringLiteral("edbStorages"));
  EXPECT_FALSE(grid.GetBool(QStringLiteral("VisibleFilter"), true));
  EXPECT_FALSE(grid.GetBool(QStringLiteral("VisibleSearch"), true));
  const struct {
    const char* Field;
    const char* Title;
    int Width, Order;
    bool Visible;
  } columns[] = {{"ID", "Код", 60, 0, true}, {"NAME", "Назва", 200, 1, false}};
  // The fallback for Visible is again the opposite: NAME expects false and passes true, so an
  // absent key cannot pass for a right one.
  for (const auto& c : columns) {
    SCOPED_TRACE(c.Field);
    const TSettingsNode f = grid.Node(QLatin1String(c.Field));
    EXPECT_EQ(f.GetStr(QStringLiteral("Title")), QString::fromUtf8(c.Title));
    EXPECT_EQ(f.GetInt(QStringLiteral("Width")), c.Width);
    EXPECT_EQ(f.GetInt(QStringLiteral("Order")), c.Order);
    EXPECT_EQ(f.GetBool(QStringLiteral("Visible"), !c.Visible), c.Visible);
  }
  EXPECT_GT(
      node.NodeByPath(QStringLiteral("Layout.edbStorages")).GetInt(QStringLiteral("Fraction")), 0);
  // The login dialog made before it comes first.
  const QString text = defaults->ToSerializedString();
  EXPECT_LT(text.indexOf("TdlgLogin:"), text.indexOf("TfrmDefaultsSample:"));
  form->close();
}

TEST_F(DorvaTheme, auto_follows_the_desktops_colour_scheme_when_it_changes) {
  // Lightness runs from 0 to 255, so 128 serves as the border between a light and a dark window
  // colour.
  const QColor light = qApp->palette().color(QPalette::Window);
  EXPECT_GT(light.lightness(), 128) << "the portal says light at start";
  // Set before the signal, so a program that asks the portal again on hearing it gets the same
  // answer as the signal carries.
  Bus().Portal->Scheme = 1;
  QDBusMessage signal =
      QDBusMessage::createSignal(kPortalPath, "org.freedesktop.portal.Settings", "SettingChanged");
  // The signal's arguments are namespace, key and value; the value is wrapped in a QDBusVariant
  // because the interface declares it as a variant.
  signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
         << QVariant::fromValue(QDBusVariant(QVariant(1u)));
  ASSERT_TRUE(QDBusConnection(QStringLiteral("portal")).send(signal));
  // Waiting this way keeps the event loop turning, without which the signal would not be
  // delivered; five seconds is the limit, not the usual time.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return qApp->palette().color(QPalette::Window).lightness() < 128; }, 5000));
  // The portal is shared by the whole executable, so the light scheme is put back for the windows
  // of later cases.
  Bus().Portal->Scheme = 0;
}

TEST_F(DorvaDefaults, the_cash_handover_and_report_mail_keys_are_in_the_default_layer) {
  // Starts from empty settings and reads no stored block, so the keys found can only come from
  // AddProgramDefaults.
  TAppSettings settings;
  Main()->AddProgramDefaults(settings);
  const TSettingsNode behaviour = settings.BehaviourNode();
  const struct {
    const char* Path;
    bool Value;
  } keys[] = {{"passcash.moneyinclude", true},   {"passcash.previousdayinclude", true},
              {"passcash.serviceinclude", true}, {"passcash.passallcash", false},
              {"passcash.passcash", false},      {"passcash.autocalcrest", false},
              {"mailinfo.enabled", false}};
  // The key must exist first; then the opposite fallback makes sure its value is really read. For
  // the receiver below only the presence counts.
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Path);
    ASSERT_FALSE(behaviour.NodeByPath(QLatin1String(k.Path)).IsNil());
    EXPECT_EQ(behaviour.GetBoolByPath(QLatin1String(k.Path), !k.Value), k.Value);
  }
  EXPECT_FALSE(behaviour.NodeByPath(QStringLiteral("mailinfo.receiver")).IsNil());
}

}  // namespace

#include "test_dorvamain.moc"
