#pragma once
// The bar program started for real on this executable's database with the demo cafe: the bar
// place 1 is this computer's cash desk (storage 1), halls 11 and 12 with their tables, the
// menu groups 502 and 503. Three workers: two waiters and a manager. The touch screen is
// switched on by the company layer, as an administrator would.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "dialogs/d_login.h"
#include "f_tavlinmain.h"
#include "f_touchbar.h"
#include "registry/u_windowregistry.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace BarTest {

inline const int kWaiter = 601, kWaiter2 = 602, kManager = 603;

struct TCredentials {
  QString Login, Password;
};
inline const TCredentials kWaiterLogin{QStringLiteral("waiter"), QStringLiteral("офіціант-1")};
inline const TCredentials kWaiter2Login{QStringLiteral("waiter2"), QStringLiteral("офіціант-2")};
inline const TCredentials kManagerLogin{QStringLiteral("manager"), QStringLiteral("менеджер-3")};

inline void SeedOnce() {
  static const bool seeded = [] {
    QFile demo(KorvenaTest::SourceDir() + QStringLiteral("/db/demo/500_cafe.sql"));
    EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
    KorvenaTest::RunIsql(QString::fromUtf8(demo.readAll()));
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME);"
                       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME);"
                       // A table retired from hall 11: never on the plan.
                       "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                       "PLACE_CASH, PLACE_STORAGE, DELETED) "
                       "VALUES (29, 3, 11, 'Старий столик', 1, 11, 1);"
                       "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (601, "
                       "'Олена', 'Офіціант', 1, 'waiter');"
                       "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (602, "
                       "'Ігор', 'Офіціант', 1, 'waiter2');"
                       "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (603, "
                       "'Марта', 'Менеджер', 3, 'manager');"
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) "
                       "VALUES (301, 'Гість', 'Гість', 4, '301', 0);"
                       "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, "
                       "BLOCK_CONTENT) VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), "
                       "'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n  cashdesk: 1\n');"
                       "COMMIT;"));
    KorvenaTest::SetWorkerPassword(kWaiterLogin.Login, kWaiterLogin.Password);
    KorvenaTest::SetWorkerPassword(kWaiter2Login.Login, kWaiter2Login.Password);
    KorvenaTest::SetWorkerPassword(kManagerLogin.Login, kManagerLogin.Password);
    return true;
  }();
  (void)seeded;
}

// The program's layers: the default one as the program generates it would declare the key, the
// company one switches the touch screen on (or leaves it to the reader's default); `more`
// goes into the default one (stored window layouts: the other layers only change its keys).
inline void SetTouchInterface(bool on, QString more = {}) {
  more.replace(QLatin1Char('\''), QStringLiteral("''"));
  KorvenaTest::RunIsql(
      QStringLiteral(
          "DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'app_tavlin';"
          "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
          "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), "
          "'app_tavlin', 'default', NULL, 'Behaviour:\n  using_touch_interface: false\n%2');"
          "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
          "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), "
          "'app_tavlin', 'company', NULL, 'Behaviour:\n  using_touch_interface: %1\n'); COMMIT;")
          .arg(on ? QStringLiteral("true") : QStringLiteral("false"), more));
}

// Answers every login dialog (and every dialog built on it) while it lives: the queued credentials
// in order, then Cancel; Shown counts the showings (a showing starts with an empty password).
class TLogins {
 public:
  TLogins() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      // The login dialog itself or one built on it (closing a check, a discount).
      TdlgLogin* d = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* login = qobject_cast<TdlgLogin*>(w);
        if (login && login->IsModalRunning() && login->edtPassword->text().isEmpty()) d = login;
      }
      if (!d) return;
      ++Shown;
      if (FQueue.empty()) {
        d->edtPassword->setText(QStringLiteral("-"));
        return d->CancelDialog();
      }
      const TCredentials c = FQueue.front();
      FQueue.pop_front();
      d->edtUsername->setText(c.Login);
      d->edtPassword->setText(c.Password);
      d->btnOKClick();
    });
    FTimer.start();
  }
  void Queue(const TCredentials& c) { FQueue.push_back(c); }
  int Pending() const { return int(FQueue.size()); }
  int Shown = 0;

 private:
  std::deque<TCredentials> FQueue;
  QTimer FTimer;
};

inline QVariant Scalar(const QString& sql, const TFbParamList& params = {}) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  main->ftrRead()->Commit();
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(), sql, params);
}

inline void Exec(const QString& sql, const TFbParamList& params = {}) {
  const TFbExecResult r = KorvenaTest::LivingContext().Main->fdbMain()->Execute(sql, params);
  ASSERT_TRUE(r.Ok()) << r.UserMessage().toStdString() << " in " << sql.toStdString();
}

// The bar as a waiter finds it after start: logged in, the order window open.
class TBarCase : public ::testing::Test {
 protected:
  virtual bool Touch() const { return true; }
  // Window layouts stored in the default layer before the program starts.
  virtual QString StoredLayouts() const { return {}; }
  void SetUp() override {
    SeedOnce();
    // Each case on clean orders.
    KorvenaTest::RunIsql(
        QStringLiteral("DELETE FROM CBR_ORDER_BODY; DELETE FROM CBR_ORDER_HEAD; COMMIT;"));
    SetTouchInterface(Touch(), StoredLayouts());
    Main = CreateMainForm<TfrmTavlinMain>(KorvenaTest::DatabaseInputs());
    Main->resize(1280, 900);
    Main->show();
    Logins.Queue(kWaiterLogin);
    Main->DoStuffAfterLoad();
    Screen = qobject_cast<TfrmTouchBar*>(Main->OrderWindow());
    QCoreApplication::processEvents();
    StartTexts = Messages.Texts();
    Messages.Clear();
  }
  void TearDown() override {
    Screen = nullptr;
    KorvenaTest::EndMainWindow(Main);
  }

  // The Nth (0-based) order of a table, by id.
  int OrderOf(int table, int nth = 0) {
    return Scalar(QStringLiteral("select id from cbr_order_head where table_id = :T and deleted = "
                                 "0 order by id rows %1 to %1")
                      .arg(nth + 1),
                  {{QStringLiteral("T"), table}})
        .toInt();
  }

  TScriptedMessages Messages;
  TLogins Logins;
  QStringList StartTexts;
  std::unique_ptr<TfrmTavlinMain> Main;
  TfrmTouchBar* Screen = nullptr;
};

}  // namespace BarTest
