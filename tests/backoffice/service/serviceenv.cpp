/*
 * Keeps one logged-in main window alive for the whole test program and gives the tests short ways
 * to its database and messages. The global environment prepares the settings rows, creates the
 * message script, then the window, and logs a worker in; the end runs in the opposite order. Both
 * objects sit in function-local statics filled by SetUp, so the accessors and SQL helpers work
 * only inside running tests. State left in the window or the database carries over from one test
 * to the next.
 */
#include "serviceenv.h"

#include <gtest/gtest.h>

#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace ServiceTest {
namespace {

std::unique_ptr<TfrmDorvaMain>& MainPtr() {
  static std::unique_ptr<TfrmDorvaMain> main;
  return main;
}
std::unique_ptr<TScriptedMessages>& MessagesPtr() {
  static std::unique_ptr<TScriptedMessages> messages;
  return messages;
}

class TServiceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    KorvenaTest::InsertHostBlock();
    // Matching on the key makes this repeatable on a database that already holds the two rows.
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
                       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); "
                       "COMMIT;"));
    // Made before the window and released after it, so messages raised during its start or closing
    // still find the script.
    MessagesPtr() = std::make_unique<TScriptedMessages>();
    MainPtr() = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    KorvenaTest::LogInFixtureWorker(MainPtr().get());
    MainPtr()->show();
  }
  void TearDown() override {
    KorvenaTest::EndMainWindow(MainPtr());
    MessagesPtr().reset();
  }
};
// Registered during static initialisation, before the tests run; gtest owns the object and deletes
// it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TServiceEnvironment);

}  // namespace

TfrmDorvaMain* Main() { return MainPtr().get(); }
TScriptedMessages& Messages() { return *MessagesPtr(); }

void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params) {
  TFbTransactionScope scope(*Main()->ftrWrite());
  TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  q.Close();
  scope.Commit();
}

QVariant Value(const QString& sql, const QList<QPair<QString, QVariant>>& params) {
  TFbTransaction read(Main()->fdbMain(), TFbTransactionKind::Read);
  const QVariant value = TFbQuery::SelectValue(Main()->fdbMain(), &read, sql, params);
  read.Rollback();
  return value;
}

void CloseAll() { KorvenaTest::CloseChildWindows(Main()); }

}  // namespace ServiceTest
