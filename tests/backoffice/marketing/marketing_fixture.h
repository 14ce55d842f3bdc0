#pragma once
// The mailing windows run in one Dorva main window on this executable's database. Seeded once:
// worker 61 ("mail", password "mail-pw", administrator) whose own mail account is the SMTP
// double's, worker 62 ("other", "other-pw"); the SMS outbox refuses the number 380509999999.
// Include once per test executable: it registers the environment.
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include "d_login.h"
#include "f_dorvamain.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_messages.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace MarketingTest {

constexpr int kMailWorker = 61;
constexpr int kOtherWorker = 62;

inline std::unique_ptr<TfrmDorvaMain>& Main() {
  static std::unique_ptr<TfrmDorvaMain> main;
  return main;
}
inline std::unique_ptr<TScriptedMessages>& Messages() {
  static std::unique_ptr<TScriptedMessages> messages;
  return messages;
}

inline void Sql(const QString& sql) { KorvenaTest::RunIsql(sql + QStringLiteral(" COMMIT;")); }

// The first column of the first row (null when there is none), read in a fresh transaction.
inline QVariant Stored(const QString& sql, const TFbParamList& params = {}) {
  Main()->ftrRead()->Commit();
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql, params);
}

inline QStringList StoredColumn(const QString& sql) {
  Main()->ftrRead()->Commit();
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(sql);
  q.ExecQuery();
  QStringList out;
  while (!q.Eof()) {
    out << q.Field(0).Value().toString();
    q.Next();
  }
  q.Close();
  return out;
}

inline void GenerateDefaults() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVENA_DBUSER"), KorvenaTest::TestDatabase().User);
  env.insert(QStringLiteral("KORVENA_DBPASS"), KorvenaTest::TestDatabase().Password);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const KorvenaTest::TProgramRun run = KorvenaTest::RunProgram(
      QStringLiteral("dorva"), {QStringLiteral("dbname=") + KorvenaTest::TestDatabase().ConnectString,
                                QStringLiteral("genconfig=true")},
      env, 60000);
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
}

class TEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    KorvenaTest::InsertHostBlock();
    GenerateDefaults();
    const QString salt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");
    QString sql;
    const struct {
      int Id;
      const char* Login;
    } workers[] = {{kMailWorker, "mail"}, {kOtherWorker, "other"}};
    for (const auto& w : workers)
      sql += QStringLiteral("INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_SALT, PASS_HASH) "
                            "VALUES (%1, '%2', 'Тест', 3, '%2', '%3', '%4'); ")
                 .arg(w.Id)
                 .arg(QLatin1String(w.Login), salt,
                      LoginPasswordDigest(QLatin1String(w.Login) + QStringLiteral("-pw"), salt));
    sql += QStringLiteral(
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); "
        "COMMIT; "
        // Made before any statement runs: the server's compiled statements then know it.
        "SET TERM ^ ; CREATE TRIGGER T_REFUSE_SMS FOR S_LOGSMS BEFORE INSERT POSITION 20 AS BEGIN "
        "IF (NEW.SMS_NUMBER = '380509999999') THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
        "'Номер заблоковано.'; END^ SET TERM ; ^ ");
    Sql(sql);
    Messages() = std::make_unique<TScriptedMessages>();
    Main() = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    Main()->SetUser(kMailWorker, 3);
    Main()->show();
  }
  void TearDown() override {
    KorvenaTest::EndMainWindow(Main());
    delete dlgLogin;
    dlgLogin = nullptr;
    Messages().reset();
  }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

// Triggers the main window's own menu item and returns the window it made active, as T.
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
  KorvenaTest::CloseChildWindows(Main().get());
  QCoreApplication::processEvents();
}

// The login dialog, when it shows next, gets login and password typed and Enter (or Escape
// when login is empty).
inline void AnswerLogin(const QString& login) {
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  KorvenaTest::WhileModal(dlgLogin, {[login] {
                            if (login.isEmpty()) {
                              QTest::keyClick(dlgLogin, Qt::Key_Escape);
                              return;
                            }
                            QTest::keyClick(dlgLogin->edtUsername, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(dlgLogin->edtUsername, login);
                            QTest::keyClicks(dlgLogin->edtPassword, login + QStringLiteral("-pw"));
                            QTest::keyClick(dlgLogin->edtPassword, Qt::Key_Return);
                          }});
}

inline QStringList Column(TFbDataSet* ds, const char* field) {
  QStringList out;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row) out << ds->Value(row, ds->FieldIndex(QLatin1String(field))).toString();
  return out;
}

}  // namespace MarketingTest
