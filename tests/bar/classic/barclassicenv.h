#pragma once
// The classic order list's tests: a small cafe (bar place 1 serving one hall of three tables),
// workers of rights 1 to 4, the program's generated default layer (tavlin genconfig=true), and
// the real Tavlin main window started and logged in as a user starts it.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialogs/d_login.h"
#include "f_bar.h"
#include "f_tavlinmain.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace BarTest {

// Worker 60 + level has rights `level`, login "b<level>", password "b<level>-pw".
inline int WorkerOf(int level) { return 60 + level; }

inline void SeedDatabase() {
  static bool done = false;
  if (done) return;
  done = true;
  const QString salt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");
  QString sql;
  for (int level = 1; level <= 4; ++level) {
    const QString login = QStringLiteral("b%1").arg(level);
    sql += QStringLiteral(
               "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_SALT, PASS_HASH) "
               "VALUES (%1, '%2', 'Бар', %3, '%2', '%4', '%5'); ")
               .arg(WorkerOf(level))
               .arg(login)
               .arg(level)
               .arg(salt, LoginPasswordDigest(login + QStringLiteral("-pw"), salt));
  }
  sql += QStringLiteral(
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (10, 1, 0, 'Кафе', 1, 1); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (1, 6, 10, 'Бар', 1, 1); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (11, 2, 10, 'Зал', 1, 1); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (21, 3, 11, 'Столик 1', 1, 11); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (22, 3, 11, 'Столик 2', 1, 11); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE, DELETED) VALUES (23, 3, 11, 'Старий', 1, 11, 1); "
      "SET GENERATOR GEN_CBR_PLACES_ID TO 40; "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (7001, 'Еспресо', 1, 1, "
      "0); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7001, 7001, '2000000007001'); "
      "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
      "VALUES (7001, 7001, '2000000007001', 10.00, 35.00, '2026-01-05 09:00:00'); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (7002, 'Кег 30 л', 1, "
      "1, 0); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7002, 7002, '2000000007002'); "
      "INSERT INTO CBR_CONTAINERS (ID, T_CONTAINER, T_CONTENT, CAPACITY) VALUES (1, 7002, 7001, "
      "30); "
      "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01'); "
      "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31'); "
      "COMMIT;");
  KorvenaTest::InsertHostBlock(QStringLiteral("location:\n  storage: 1\n  cashdesk: 1\n"));
  KorvenaTest::RunIsql(sql);
  // The program's own default layer, as a user's first start writes it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVENA_DBUSER"), KorvenaTest::TestDatabase().User);
  env.insert(QStringLiteral("KORVENA_DBPASS"), KorvenaTest::TestDatabase().Password);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const KorvenaTest::TProgramRun run = KorvenaTest::RunProgram(
      QStringLiteral("tavlin"),
      {QStringLiteral("dbname=") + KorvenaTest::TestDatabase().ConnectString,
       QStringLiteral("genconfig=true")},
      env, 90000);
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
}

// Answers the next modal dialog of class T that opens while it lives (once); Shown tells
// whether one opened. Destroyed with its scope, so an unshown dialog's driver never reaches a
// later case.
template <class T>
class TAnswerNext {
 public:
  explicit TAnswerNext(std::function<void(T*)> step) : FStep(std::move(step)) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<T*>(w);
        if (!dlg || !dlg->IsModalRunning()) continue;
        FTimer.stop();
        Shown = true;
        FStep(dlg);
        return;
      }
    });
    FTimer.start();
  }
  bool Shown = false;

 private:
  QTimer FTimer;
  std::function<void(T*)> FStep;
};

// The login of a level typed into the login dialog with real keys.
inline std::function<void(TdlgLogin*)> TypeLogin(int level) {
  return [level](TdlgLogin* dlg) {
    QTest::keyClick(dlg->edtUsername, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg->edtUsername, QStringLiteral("b%1").arg(level));
    QTest::keyClicks(dlg->edtPassword, QStringLiteral("b%1-pw").arg(level));
    QTest::keyClick(dlg->edtPassword, Qt::Key_Return);
  };
}

inline QVariant Scalar(const QString& sql, const TFbParamList& params = {}) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  main->ftrRead()->Commit();
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(), sql, params);
}

// The real program: its main window, its start-up step and the login it runs, as level.
class TBarCase : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedDatabase();
    if (HasFatalFailure()) return;
    FMain = CreateMainForm<TfrmTavlinMain>(KorvenaTest::DatabaseInputs());
    Messages = std::make_unique<TScriptedMessages>();
    TAnswerNext<TdlgLogin> login(TypeLogin(LoginLevel()));
    FMain->DoStuffAfterLoad();
    Bar = qobject_cast<TfrmBar*>(FMain->OrderWindow());
    ASSERT_NE(Bar, nullptr) << Messages->Texts().join(" | ").toStdString();
  }
  void TearDown() override {
    Bar = nullptr;
    KorvenaTest::EndMainWindow(FMain);
    Messages.reset();
  }
  virtual int LoginLevel() const { return 1; }
  TfrmTavlinMain* Main() const { return FMain.get(); }
  void Trigger(const char* action) {
    QAction* a = FMain->Action(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  // A fresh order of this desk with one line, current in the list; its id.
  int NewOrderWithLine() {
    Trigger("tbtNewOrder");
    Bar->ScanInput(QStringLiteral("2000000007001"));
    return Bar->CurrentOrderID();
  }
  void SetState(int order, int state) {
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE CBR_ORDER_HEAD SET ORDER_STATE = %1 WHERE ID = %2; COMMIT;")
            .arg(state)
            .arg(order));
    Bar->ReloadForm();
    Bar->fdsHeaders->Locate(QStringLiteral("ID"), order);
  }

  std::unique_ptr<TScriptedMessages> Messages;
  TfrmBar* Bar = nullptr;

 private:
  std::unique_ptr<TfrmTavlinMain> FMain;
};

}  // namespace BarTest
