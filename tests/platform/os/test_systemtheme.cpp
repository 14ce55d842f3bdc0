/*
 * Checks how the system's dark or light choice is read and watched over D-Bus. The fixture starts
 * its own dbus-daemon, puts a fake portal on it from a second thread and gives the tests a
 * separate client connection, so a question goes through the daemon to the portal's thread and
 * back. Setting changes go out as signals on the portal's connection. Scheme 1 must read as dark;
 * scheme 2, a missing bus or portal and a missing answer must read as light.
 */
#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include "u_systemtheme.h"

// The desktop portal's settings interface as a test double on a private bus.
class TFakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // The mode shapes ReadOne alone, and Read answers in every mode. Silent therefore also catches a
  // client that gives up on ReadOne and then tries Read, since it would get the scheme there.
  enum class TMode { ReadOne, ReadOnly, Silent };
  TFakePortal(TMode mode, uint scheme) : FMode(mode), FScheme(scheme) {}

 public slots:
  QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
    if (FMode == TMode::Silent) {
      // Without this Qt would send the empty return value as the answer, and the caller would not
      // have to wait for its timeout.
      setDelayedReply(true);  // and never answer
      return {};
    }
    if (FMode == TMode::ReadOnly) {
      sendErrorReply(QDBusError::UnknownMethod, "No such method ReadOne");
      return {};
    }
    return Value(nameSpace, key);
  }
  // The older method wraps the value in one more variant.
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    return QDBusVariant(QVariant::fromValue(Value(nameSpace, key)));
  }

 private:
  QDBusVariant Value(const QString& nameSpace, const QString& key) {
    if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme") {
      sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
      return {};
    }
    return QDBusVariant(QVariant(FScheme));
  }
  TMode FMode;
  uint FScheme;
};

namespace {

const char* const PortalPath = "/org/freedesktop/portal/desktop";

// A private session bus (dbus-daemon) for the duration of one test.
class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    FDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(FDaemon.waitForStarted()) << "dbus-daemon is needed (scripts/install-deps)";
    // The address may arrive in pieces, so reading goes on until a whole line is there. If nothing
    // is printed for 10 seconds or the daemon exits, the loop ends and the empty address fails the
    // assertion.
    while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(10000)) {
    }
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    ASSERT_FALSE(FAddress.isEmpty());
    FPortalThread.start();
  }
  void TearDown() override {
    // The portal leaves the bus before its object goes. deleteLater is posted before the thread
    // quits, because the object lives in that thread, which carries out pending deletions as it
    // finishes. The daemon is killed last, after both connections are closed.
    if (FPortal) {
      QDBusConnection portal = QDBusConnection(PortalConnectionName());
      portal.unregisterObject(PortalPath);
      portal.unregisterService("org.freedesktop.portal.Desktop");
      FPortal->deleteLater();
    }
    FPortalThread.quit();
    FPortalThread.wait();
    QDBusConnection::disconnectFromBus(PortalConnectionName());
    QDBusConnection::disconnectFromBus(ClientConnectionName());
    FDaemon.kill();
    FDaemon.waitForFinished();
  }
  // Qt looks connections up by name and returns an open one if it exists. The daemon's address in
  // the name keeps one test's connections apart from another's.
  QString PortalConnectionName() const { return "portal-" + FAddress; }
  QString ClientConnectionName() const { return "client-" + FAddress; }
  // The portal answers on its own thread, as a separate desktop process would.
  void StartPortal(TFakePortal::TMode mode, uint scheme) {
    FPortal = new TFakePortal(mode, scheme);
    // The object moves before it is registered, so its slots run in the portal thread and can
    // answer while the test thread is blocked waiting.
    FPortal->moveToThread(&FPortalThread);
    QDBusConnection portal = QDBusConnection::connectToBus(FAddress, PortalConnectionName());
    ASSERT_TRUE(portal.isConnected());
    ASSERT_TRUE(portal.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(portal.registerObject(PortalPath, FPortal, QDBusConnection::ExportAllSlots));
  }
  QDBusConnection Client() {
    return QDBusConnection::connectToBus(FAddress, ClientConnectionName());
  }
  void SendSettingChanged(const QString& nameSpace, const QString& key, uint value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(PortalPath, "org.freedesktop.portal.Settings", "SettingChanged");
    // The QDBusVariant wrapper makes the value travel as a D-Bus variant; a bare QVariant would go
    // out as a plain unsigned integer.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
    ASSERT_TRUE(QDBusConnection(PortalConnectionName()).send(signal));
  }

  QProcess FDaemon;
  QString FAddress;
  QThread FPortalThread;
  TFakePortal* FPortal = nullptr;
};

TEST(SystemTheme, no_session_bus_means_light) {
  QDBusConnection none =
      QDBusConnection::connectToBus("unix:path=/nonexistent/korvena-bus", "korvena-no-bus");
  EXPECT_FALSE(none.isConnected());
  EXPECT_FALSE(SystemUsesDarkTheme(none));
  TSystemThemeWatcher watcher(none);
  EXPECT_FALSE(watcher.IsListening());
  QDBusConnection::disconnectFromBus("korvena-no-bus");

  // The session bus as the programs use it, pointed at nothing before its first use.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvena-session-bus");
  EXPECT_FALSE(SystemUsesDarkTheme());
  EXPECT_FALSE(TSystemThemeWatcher().IsListening());
}

TEST_F(PrivateBus, the_portals_colour_scheme_decides_and_its_absence_means_light) {
  QDBusConnection client = Client();
  ASSERT_TRUE(client.isConnected());
  EXPECT_FALSE(SystemUsesDarkTheme(client)) << "no portal on the bus";
  StartPortal(TFakePortal::TMode::ReadOne, 1);
  EXPECT_TRUE(SystemUsesDarkTheme(client));
}

TEST_F(PrivateBus, light_and_no_preference_are_light) {
  StartPortal(TFakePortal::TMode::ReadOne, 2);
  EXPECT_FALSE(SystemUsesDarkTheme(Client()));
}

TEST_F(PrivateBus, an_older_portal_is_asked_with_read) {
  StartPortal(TFakePortal::TMode::ReadOnly, 1);
  EXPECT_TRUE(SystemUsesDarkTheme(Client()));
}

TEST_F(PrivateBus, a_portal_that_does_not_answer_means_light) {
  StartPortal(TFakePortal::TMode::Silent, 1);
  EXPECT_FALSE(SystemUsesDarkTheme(Client(), 200));
}

TEST_F(PrivateBus, the_watcher_reports_colour_scheme_changes_only) {
  StartPortal(TFakePortal::TMode::ReadOne, 0);
  TSystemThemeWatcher watcher(Client());
  ASSERT_TRUE(watcher.IsListening());
  QSignalSpy spy(&watcher, &TSystemThemeWatcher::ColorSchemeChanged);
  // Signals from one sender arrive in order, so if the watcher let this one through, its report
  // would come ahead of the two real ones and upset the count or the true, false order checked
  // below.
  SendSettingChanged("org.freedesktop.appearance", "accent-color", 1);
  SendSettingChanged("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(spy.wait(10000));
  SendSettingChanged("org.freedesktop.appearance", "color-scheme", 2);
  ASSERT_TRUE(spy.wait(10000));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_TRUE(spy.at(0).at(0).toBool());
  EXPECT_FALSE(spy.at(1).at(0).toBool());
}

}  // namespace

#include "test_systemtheme.moc"
