// The cash desk's main window started for real against this executable's database.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "testreexec.h"
#include "d_login.h"
#include "f_vimomain.h"
#include "testdatabase.h"
#include "u_messages.h"
#include "u_osshell.h"

namespace {

using KorvenaTest::ReexecWithDatabase;

TEST(VimoMain, the_after_load_step_starts_the_database_message_poll) {
  ReexecWithDatabase();
  TScriptedMessages messages;
  KorvenaTest::RunIsql(
      "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
      "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n'); COMMIT;");
  const auto& db = KorvenaTest::TestDatabase();
  qputenv("KORVENA_DBUSER", db.User.toUtf8());
  qputenv("KORVENA_DBPASS", db.Password.toUtf8());
  std::unique_ptr<TfrmVimoMain> main = CreateMainForm<TfrmVimoMain>();
  auto* poll = main->findChild<QTimer*>(QStringLiteral("tmrDBMessage"));
  ASSERT_NE(poll, nullptr);
  EXPECT_FALSE(poll->isActive()) << "the poll is off until the after-load step";
  main->DoStuffAfterLoad();
  EXPECT_TRUE(poll->isActive());
  EXPECT_EQ(poll->interval(), 10000);
  EXPECT_NE(dlgLogin, nullptr) << "the login dialog exists from the start, as the main block makes it";
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
  delete dlgLogin;
  main.reset();
}

}  // namespace
