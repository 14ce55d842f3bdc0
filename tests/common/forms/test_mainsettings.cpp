// The main window's settings and services over the real database: the start-up lays the user
// layer over the company's over the default, a settings layer that does not parse never wipes
// the user's stored block, a token provisioned while the program runs is found, and date
// editors show the Ukrainian form whatever the machine's locale.
#include <QDateEdit>
#include <QLocale>

#include "core/u_settingsmanager.h"
#include "core/u_utils.h"
#include "forms/f_parentchild.h"
#include "main/u_settingslayers.h"
#include "test_forms_fixture.h"
#include "u_dbctrls.h"

using namespace FormsTest;
using MainSettings = TFormsTest;
using ProgramLocale = TFormsTest;
using SettingsBlocks = TFormsTest;

namespace {

QString StoredBlock(const QString& name, const QString& param) {
  return Scalar(
             param.isEmpty()
                 ? QStringLiteral(
                       "select block_content from s_blockyaml where block_type = 'app_dorva' and "
                       "block_name = :N and block_param is null")
                 : QStringLiteral(
                       "select block_content from s_blockyaml where block_type = 'app_dorva' and "
                       "block_name = :N and block_param = :P"),
             param.isEmpty() ? QList<QPair<QString, QVariant>>{{"N", name}}
                             : QList<QPair<QString, QVariant>>{{"N", name}, {"P", param}})
      .toString();
}

// Puts the default block back as it was and reloads the layers, whatever the case did.
class TDefaultBlockGuard {
 public:
  TDefaultBlockGuard() : FOld(StoredBlock("default", "")) {}
  ~TDefaultBlockGuard() {
    Exec("delete from s_blockyaml where block_type = 'app_dorva' and block_name = 'default'");
    if (!FOld.isEmpty()) Main()->SettingsLayers().WriteBlock("default", "", FOld);
    TScriptedMessages quiet;
    Main()->SettingsLayers().LoadLayers();
  }

 private:
  QString FOld;
};

// A till of the same program: its user layer is its computer's.
class TTillMain : public TTestMain {
 public:
  bool IsCashDesk() const override { return true; }
};

// One block of this program as a case stores it; an empty content is no block.
struct TBlock {
  QString Name;
  QString Param;
  QString Content;
};

// Stores this program's blocks for a case and puts back what was stored before, whatever the
// case did.
class TStoredBlocks {
 public:
  explicit TStoredBlocks(const QList<TBlock>& blocks) {
    for (const TBlock& b : blocks) {
      FOld << TBlock{b.Name, b.Param, StoredBlock(b.Name, b.Param)};
      Put(b);
    }
  }
  ~TStoredBlocks() {
    for (const TBlock& b : FOld) Put(b);
  }

 private:
  static void Put(const TBlock& b) {
    const QString param = b.Param.isEmpty() ? QStringLiteral("null") : "'" + b.Param + "'";
    KorvenaTest::RunIsql(
        QStringLiteral("delete from s_blockyaml where block_type = 'app_dorva' and block_name = "
                       "'%1' and block_param is not distinct from %2; commit;")
            .arg(b.Name, param));
    if (b.Content.isEmpty()) return;
    QString text = b.Content;
    text.replace('\'', "''");
    KorvenaTest::RunIsql(
        QStringLiteral("insert into s_blockyaml (id, block_type, block_name, block_param, "
                       "block_content) values (gen_id(gen_s_blockyaml_id, 1), 'app_dorva', '%1', "
                       "%2, '%3'); commit;")
            .arg(b.Name, param, text));
  }
  QList<TBlock> FOld;
};

}  // namespace

// Both programs' start-ups take the computer's block and lay the user layer over the
// company's over the default; the till's user layer is keyed by its computer, the back
// office's (before a login) is the unregistered one.
TEST_F(MainSettings, the_start_up_lays_the_user_layer_over_the_company_over_the_default) {
  const TStoredBlocks stored(
      {{"default", "", "TfrmSample:\n  A: default\n  B: default\n  C: default\n"},
       {"company", "", "TfrmSample:\n  B: company\n  C: company\n"},
       {"user", "unregistered", "TfrmSample:\n  C: unregistered\n"},
       {"user", "127.0.0.1", "TfrmSample:\n  C: till\n"}});
  struct TCase {
    const char* Name;
    bool Till;
    const char* User;
  } cases[] = {{"back office", false, "unregistered"}, {"till", true, "till"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TTestMain> main =
        c.Till
            ? std::unique_ptr<TTestMain>(CreateMainForm<TTillMain>(KorvenaTest::DatabaseInputs()))
            : CreateMainForm<TTestMain>(KorvenaTest::DatabaseInputs());
    const TSettingsLayers& layers = main->SettingsLayers();
    ASSERT_NE(layers.Host(), nullptr);
    EXPECT_EQ(layers.Host()->Root().GetIntByPath("location.storage"), 1);
    EXPECT_EQ(main->Session().StorageID(), 1);
    ASSERT_NE(layers.Manager(), nullptr);
    EXPECT_EQ(layers.Manager()->CompanySettings()->Root().GetStrByPath("TfrmSample.B"), "company");
    EXPECT_EQ(layers.Manager()->UserSettings()->Root().GetStrByPath("TfrmSample.C"), c.User);
    const TSettingsNode current = main->CurrentSettings()->Root();
    EXPECT_EQ(current.GetStrByPath("TfrmSample.A"), "default");
    EXPECT_EQ(current.GetStrByPath("TfrmSample.B"), "company");
    EXPECT_EQ(current.GetStrByPath("TfrmSample.C"), c.User);
    // Its own windows and dialogs go with it; the case's main window keeps its own.
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Blocks read together come back in the order asked, past one statement's four, each matched
// by its type, name and parameter (an empty one matching only a null column); a missing block
// is empty text.
TEST_F(SettingsBlocks, blocks_read_together_come_back_in_the_order_asked) {
  const TStoredBlocks stored({{"default", "", "a: default\n"},
                              {"user", "7", "a: seven\n"},
                              {"user", "", "a: no parameter\n"},
                              {"user", "unregistered", "a: unregistered\n"},
                              {"company", "", ""}});
  const QStringList read =
      Main()->SettingsLayers().ReadBlocks({{"app_dorva", "user", "7"},
                                           {"app_dorva", "company", ""},
                                           {"app_dorva", "default", ""},
                                           {"app_dorva", "user", ""},
                                           {"app_dorva", "user", "unregistered"},
                                           {"app_vimo", "user", "7"}});
  EXPECT_EQ(read, QStringList({"a: seven\n", "", "a: default\n", "a: no parameter\n",
                               "a: unregistered\n", ""}));
}

TEST_F(MainSettings, a_layer_that_does_not_parse_never_wipes_the_users_block) {
  TTestMain* main = Main();
  TDefaultBlockGuard guard;
  const int oldUser = main->Session().UserID(), oldRights = main->Session().UserRights();
  main->Session().SetUser(77, 2);
  const QString userBlock = "TfrmSample:\n  Width: 640\n";
  struct TCase {
    const char* Name;
    QString Default;
  } cases[] = {
      {"malformed", "TfrmSample:\n  Width: 100\n- broken\n"},
      {"too large", "TfrmSample:\n  Width: " + QString(KMaxSettingsBlockChars, u'9') + "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Exec("delete from s_blockyaml where block_type = 'app_dorva' and block_name = 'default'");
    Exec(
        "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) values "
        "(gen_id(gen_s_blockyaml_id, 1), 'app_dorva', 'default', null, :C)",
        {{"C", c.Default}});
    main->SettingsLayers().WriteBlock("user", "77", userBlock);
    TScriptedMessages messages;
    main->SettingsLayers().LoadLayers();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Warning);
    EXPECT_TRUE(messages.Shown()[0].Text.startsWith(
        "Налаштування програми в базі даних (блок \"default\") пошкоджені"))
        << messages.Shown()[0].Text.toStdString();
    // The program runs on, its windows change the current settings, and it closes.
    main->CurrentSettings()->Root().AddOrSetMapping("TfrmOther").SetValue("Height", 300);
    main->SettingsLayers().SaveUserSettings();
    EXPECT_EQ(StoredBlock("user", "77"), userBlock);
  }
  // Once the default layer parses again, the user's changes are saved as before.
  Exec(
      "update s_blockyaml set block_content = :C where block_type = 'app_dorva' and block_name = "
      "'default'",
      {{"C", "TfrmSample:\n  Width: 100\n"}});
  {
    TScriptedMessages messages;
    main->SettingsLayers().LoadLayers();
    EXPECT_TRUE(messages.Shown().empty());
  }
  EXPECT_EQ(main->CurrentSettings()->Root().GetIntByPath("TfrmSample.Width"), 640);
  main->CurrentSettings()->Root().Node("TfrmSample").SetValue("Width", 700);
  main->SettingsLayers().SaveUserSettings();
  EXPECT_EQ(StoredBlock("user", "77"), "TfrmSample:\r\n  Width: 700\r\n");
  main->Session().SetUser(oldUser, oldRights);
}

// The database decides whose layer an attachment may write: when it refuses the closing
// user's layer, the user is told why the layout will not come back, and nothing is stored.
TEST_F(MainSettings, a_user_layer_the_database_refuses_at_close_is_told_to_the_user) {
  TTestMain* main = Main();
  Exec(
      "update or insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH) values (9201, "
      "'Продавець', 1, 'ms_seller', 'abc1') matching (ID)");
  main->Session().SetUser(78, 2);
  {
    // Another worker's login on the same attachment: the layer of 78 is not this worker's.
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL("execute procedure LOGIN_USER_BY_CREDS('ms_seller', 'abc1')");
    q.ExecQuery();
    ASSERT_EQ(q.Value("STATUS").toInt(), 0);
  }
  main->CurrentSettings()->Root().AddOrSetMapping("TfrmOther").SetValue("Height", 300);
  TScriptedMessages messages;
  main->close();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(messages.Shown()[0].Text,
            "Ваші налаштування програми не збережено.\n"
            "Змінювати блоки конфігурації може лише адміністратор.");
  EXPECT_TRUE(StoredBlock("user", "78").isEmpty());
}

TEST_F(MainSettings, a_token_provisioned_while_the_program_runs_is_found) {
  TTestMain* main = Main();
  const QString url = "https://tokens.example/api";
  EXPECT_EQ(main->Session().GetUserToken(31, "mailer", url), "");
  Exec(
      "insert into s_tokens (user_id, service_name, service_url, token) values (31, 'mailer', :U, "
      "'tok-1')",
      {{"U", url}});
  EXPECT_EQ(main->Session().GetUserToken(31, "mailer", url), "tok-1");
  // A token found is kept for the program's life.
  Exec("update s_tokens set token = 'tok-2' where user_id = 31");
  EXPECT_EQ(main->Session().GetUserToken(31, "mailer", url), "tok-1");
}

TEST_F(ProgramLocale, date_editors_show_the_ukrainian_form_under_another_locale) {
  const QLocale before;
  QLocale::setDefault(
      QLocale(QLocale::English, QLocale::UnitedStates));  // as under LANG=en_US.UTF-8
  TDBDateEdit dbEdit;
  dbEdit.setDate(QDate(2026, 1, 1));
  EXPECT_EQ(dbEdit.text(), "01.01.2026");
  auto* list = CreateForm<TfrmSampleStorages>();
  Main()->AddChildWindow(list);
  for (const char* name : {"edtStart", "edtStop"}) {
    SCOPED_TRACE(name);
    auto* edit = list->findChild<QDateEdit*>(name);
    ASSERT_NE(edit, nullptr);
    edit->setDate(QDate(2026, 1, 1));
    EXPECT_EQ(edit->text(), "01.01.2026");
  }
  list->close();
  QCoreApplication::processEvents();
  // The programs' own locale: Ukrainian dates and numbers whatever the machine has.
  ApplyProgramLocale();
  EXPECT_EQ(QLocale().toString(QDate(2026, 1, 1), QLocale::ShortFormat), "01.01.26");
  EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QString::fromUtf8("1\u00A0234,50"));
  QLocale::setDefault(before);
}
