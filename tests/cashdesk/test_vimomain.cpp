// The cash desk's main window started for real against this executable's database.
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/d_login.h"
#include "f_vimomain.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "widgets/u_messages.h"

namespace {

TEST(VimoMain, the_after_load_step_starts_the_database_message_poll) {
  TScriptedMessages messages;
  KorvenaTest::InsertHostBlock();
  // The sale screen opens with the program; its journal base reads the work period.
  KorvenaTest::RunIsql(
      QStringLiteral("UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                     "('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME);"
                     "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                     "('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); COMMIT;"));
  std::unique_ptr<TfrmVimoMain> main = CreateMainForm<TfrmVimoMain>(KorvenaTest::DatabaseInputs());
  auto* poll = main->findChild<QTimer*>(QStringLiteral("tmrDBMessage"));
  ASSERT_NE(poll, nullptr);
  EXPECT_FALSE(poll->isActive()) << "the poll is off until the after-load step";
  main->DoStuffAfterLoad();
  EXPECT_TRUE(poll->isActive());
  EXPECT_EQ(poll->interval(), 10000);
  EXPECT_EQ(KorvenaTest::MadeDialog<TdlgLogin>(), nullptr)
      << "the cashier logs in per receipt: the login is made on first use";
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
  // Made later, as its first use makes it, it still ends with its main window.
  QPointer<TdlgLogin> login = ProgramLoginDialog(TWindowContext::Of(main.get()));
  KorvenaTest::EndMainWindow(main);
  EXPECT_TRUE(login.isNull()) << "the login dialog ends with its main window";
}

}  // namespace
