#pragma once
// One Dorva main window made by the program's own start-up, shared by every case of a test
// executable: this computer's settings block, the default layers the program generates, the
// work period and the suite's own rows, then the main window with its user. A suite derives
// its environment from TMainEnvironment, overrides Seed (and LogIn where its user differs) and
// registers it once. Plus the helpers these suites share.
#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "session/u_refcache.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << l.join(QStringLiteral(" | ")).toStdString();
}

namespace DorvaTest {

inline std::unique_ptr<TScriptedMessages>& Messages() {
  static std::unique_ptr<TScriptedMessages> messages;
  return messages;
}

// The main window the current case works in: the executable's shared one, or a case's own.
inline TfrmDorvaMain*& CurrentMain() {
  static TfrmDorvaMain* main = nullptr;
  return main;
}
inline TfrmDorvaMain* Main() { return CurrentMain(); }

// The default and unregistered layers as the program generates them: dorva genconfig=true.
// Once per executable.
inline void GenerateDefaults() {
  static bool done = false;
  if (done) return;
  done = true;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVENA_DBUSER"), KorvenaTest::TestDatabase().User);
  env.insert(QStringLiteral("KORVENA_DBPASS"), KorvenaTest::TestDatabase().Password);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const KorvenaTest::TProgramRun run = KorvenaTest::RunProgram(
      QStringLiteral("dorva"),
      {QStringLiteral("dbname=") + KorvenaTest::TestDatabase().ConnectString,
       QStringLiteral("genconfig=true")},
      env, 60000);
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
}

// Runs sql and commits, outside any login.
inline void Sql(const QString& sql) { KorvenaTest::RunIsql(sql + QStringLiteral(" COMMIT;")); }

// The first column of the first row (null when there is none), read in a fresh transaction.
inline QVariant Stored(const QString& sql, const TFbParamList& params = {}) {
  Main()->ftrRead()->Commit();
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql, params);
}

// The EAN-13 code of goods item id: "2", zeros, the id and the check digit.
inline QString CodeOf(int id) {
  const QString twelve =
      QStringLiteral("2") + QString::number(id).rightJustified(11, QLatin1Char('0'));
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelve[i].digitValue()) * (i % 2 == 0 ? 1 : 3);
  return twelve + QString::number((10 - sum % 10) % 10);
}

// Goods item id in group: "Товар <id>", described "Опис <id>".
inline QString GoodsItemSql(int id, int group) {
  return QStringLiteral(
             "INSERT INTO R_TOVAR (ID, NAME, SEC_NAME, TTYPE) VALUES (%1, 'Товар %1', 'Опис %1', "
             "1); "
             "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (%2, %1); ")
      .arg(id)
      .arg(group);
}

// The card of goods item id: its code CodeOf(id) and a price row (purchase, sell) of 2026-01-01.
inline QString GoodsCardSql(int id, const QString& purchase, const QString& sell) {
  return QStringLiteral(
             "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (%1, %1, '%2'); "
             "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, "
             "DATE_CHANGE) "
             "VALUES (%1, %1, '%2', %3, %4, '2026-01-01 10:00'); ")
      .arg(id)
      .arg(CodeOf(id), purchase, sell);
}

// Triggers the main window's own command (menu item or tool button) and returns the window it
// made active, as T.
template <class T>
T* OpenByCommand(const char* command) {
  QAction* action = Main()->Command(QLatin1String(command));
  EXPECT_NE(action, nullptr) << command;
  if (!action) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  return qobject_cast<T*>(Main()->ActiveMDIChild());
}

inline void CloseAll() {
  KorvenaTest::CloseChildWindows(Main());
  QCoreApplication::processEvents();
}

// The values of a field over every row of a dataset, as texts.
inline QStringList Column(TFbDataSet* ds, const char* field) {
  QStringList out;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row)
    out << ds->Value(row, ds->FieldIndex(QLatin1String(field))).toString();
  return out;
}

// How the shared main window starts.
struct TMainStart {
  bool GeneratedLayers = true;  // the program's default layers are made first
  bool FixtureWorker = false;   // its attachment logs in the fixture worker (server rights checks)
};

class TMainEnvironment : public ::testing::Environment {
 public:
  explicit TMainEnvironment(TMainStart start = {}) : FStart(start) {}
  void SetUp() override {
    KorvenaTest::InsertHostBlock();
    if (FStart.GeneratedLayers) GenerateDefaults();
    Sql(QStringLiteral("UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
                       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); ") +
        Seed());
    Messages() = std::make_unique<TScriptedMessages>();
    FMain = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    CurrentMain() = FMain.get();
    if (FStart.FixtureWorker) KorvenaTest::LogInFixtureWorker(FMain.get());
    LogIn(FMain.get());
    FMain->show();
  }
  void TearDown() override {
    KorvenaTest::EndMainWindow(FMain);
    CurrentMain() = nullptr;
    Messages().reset();
  }

 protected:
  // The suite's own rows, made before the main window starts (one isql script).
  virtual QString Seed() const { return {}; }
  // The main window's user: an administrator, with the goods groups read.
  virtual void LogIn(TfrmDorvaMain* main) {
    main->Session().SetUser(1, 3);
    main->RefCache()->ReloadGroups();
  }

 private:
  TMainStart FStart;
  std::unique_ptr<TfrmDorvaMain> FMain;
};

}  // namespace DorvaTest
