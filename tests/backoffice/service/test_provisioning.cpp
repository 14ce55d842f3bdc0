// Provisioning of the hardware service against its double: a new service is initialised and
// every active worker with a role gets a token; a service that already has tokens is left
// alone; a run that fails midway lists who is left without a token and the next run provisions
// exactly those, with the administrator's token kept only until then.
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "f_confeditor.h"
#include "f_dorvamain.h"
#include "pellixdouble.h"
#include "registry/u_windowregistry.h"
#include "serviceenv.h"
#include "u_codeeditor.h"
#include "u_pellixprovision.h"
#include "widgets/u_messages.h"

using namespace ServiceTest;
using KorvenaTest::TPellixDouble;

namespace {

// Resets the token table and leaves 801, 802 and 803 as the active workers. Retiring comes before
// the upsert, because the upsert sets WORK_TO back to null for these three; in the other order
// they would be retired too.
void ThreeWorkers() {
  Exec(QStringLiteral("delete from S_TOKENS"));
  Exec(QStringLiteral("update R_WORKERS set WORK_TO = '2000-01-01'"));
  // Each pair is an id and its rights. The cases below expect a token under the own id of 801 and
  // 802, and none under 803.
  for (const auto& [id, rights] : QList<QPair<int, int>>{{801, 1}, {802, 3}, {803, 5}})
    Exec(QStringLiteral("update or insert into R_WORKERS (ID, NAME, SURNAME, RIGHTS, WORK_TO) "
                        "values (:ID, 'Працівник', :S, :R, null) matching (ID)"),
         {{"ID", id}, {"S", QString::number(id)}, {"R", rights}});
}

// The blanks and the slash inside the quotes are deliberate: the cases look for rows whose
// SERVICE_URL is the base URL plus one slash, so the blanks must be gone before the address is
// stored.
QString Config(const TPellixDouble& pellix) {
  return QStringLiteral("pellix:\n  url: ' %1/ '\n").arg(pellix.BaseURL());
}

// The condition is pasted into the SQL as it stands, so callers quote their own literals. Without
// an argument it counts the whole table.
int Tokens(const QString& where = QStringLiteral("1 = 1")) {
  return Value(QStringLiteral("select count(*) from S_TOKENS where ") + where).toInt();
}

// Keeps the bodies in the order the requests came in, one entry per token request, repeats
// included.
QStringList RequestedRoles(const TPellixDouble& pellix) {
  QStringList roles;
  for (const auto& r : pellix.Requests())
    if (r.Path == "/api/admin/tokens") roles << QString::fromUtf8(r.Body);
  return roles;
}

}  // namespace

TEST(Provisioning, a_new_service_gives_every_active_worker_with_a_role_a_token) {
  ThreeWorkers();
  TPellixDouble pellix;
  pellix.SetInitialised(false);
  const TProvisionOutcome out =
      ProvisionPellix(TWindowContext::Of(Main()), Config(pellix), QStringLiteral("shop"));
  EXPECT_EQ(out.Result, TProvisionResult::Done);
  EXPECT_EQ(out.Message,
            QStringLiteral("Пелікс успішно ініціалізовано. Токени для користувачів збережено."));
  const QString url = pellix.BaseURL() + QStringLiteral("/");
  // Service, profile and address are checked together, so a row filed under the raw configured
  // address, blanks included, would not be counted.
  EXPECT_EQ(
      Tokens("SERVICE_NAME = 'pellix' and PROFILE_NAME = 'shop' and SERVICE_URL = '" + url + "'"),
      3);
  // With the count above this fixes the owners: three rows, held by 801, 802 and -1. Worker 803
  // with rights 5 has no row of its own.
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix' and USER_ID in (801, 802, -1)"), 3);
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix-admin'"), 0)
      << "nothing left to resume: the admin token is not kept";
  // The order in which workers are taken is not part of the contract, so the bodies are sorted
  // before the comparison.
  QStringList roles = RequestedRoles(pellix);
  roles.sort();
  EXPECT_EQ(roles, (QStringList{
                       R"({"role":"probationer","description":"Automatically created from Dorva"})",
                       R"({"role":"worker","description":"Automatically created from Dorva"})",
                       R"({"role":"worker","description":"Automatically created from Dorva"})"}));
  // Requests to other paths are skipped; the administrator's key and the language are required on
  // the token requests.
  for (const auto& r : pellix.Requests()) {
    if (r.Path != "/api/admin/tokens") continue;
    EXPECT_EQ(r.Header("X-API-KEY"), pellix.AdminToken().toUtf8());
    EXPECT_EQ(r.Header("Accept-Language"), QByteArray("uk-ua"));
  }
  // Asked again, the service has tokens and is left alone.
  const int requests = pellix.Requests().size();
  const TProvisionOutcome again =
      ProvisionPellix(TWindowContext::Of(Main()), Config(pellix), QStringLiteral("shop"));
  EXPECT_EQ(again.Message, QStringLiteral("Пелікс вже доступний і не потребує ініціалізації."));
  // One more request is enough to learn that the service needs nothing, and the three stored
  // tokens stay as they were.
  EXPECT_EQ(pellix.Requests().size(), requests + 1);
  EXPECT_EQ(Tokens(), 3);
}

TEST(Provisioning, a_failure_midway_is_listed_and_the_next_run_provisions_the_rest) {
  ThreeWorkers();
  TPellixDouble pellix;
  pellix.SetInitialised(false);
  // Three replies for three token requests: the second fails, and the third succeeds to show that
  // the run goes on after a failure instead of stopping at it.
  pellix.SetReplies("POST", "/api/admin/tokens",
                    {{200, R"({"token":"first"})"},
                     {500, R"({"result":"Error"})"},
                     {200, R"({"token":"third"})"}});
  const TProvisionOutcome out =
      ProvisionPellix(TWindowContext::Of(Main()), Config(pellix), QString());
  EXPECT_EQ(out.Result, TProvisionResult::Partial);
  // ASSERT and not EXPECT, because the next check takes the first element, which an empty list
  // does not have.
  ASSERT_EQ(out.Failures.size(), 1);
  EXPECT_TRUE(out.Failures.first().contains(QStringLiteral("помилка 500")))
      << out.Failures.first().toStdString();
  // Just the opening is compared, so the text that follows it is left free.
  EXPECT_TRUE(out.Message.startsWith(
      QStringLiteral("Пелікс ініціалізовано, але токени отримали не всі користувачі.")));
  // The first and third replies give two stored tokens. An empty profile name is stored as null,
  // so the condition must be "is null" and not a comparison with ''.
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix' and PROFILE_NAME is null"), 2);
  // While somebody is still without a token the administrator's token stays in a row of its own,
  // under a separate service name, for the next run to use.
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix-admin'"), 1);

  // The service answers its initialisation only once: the kept token lets the rest through.
  pellix.ClearReplies();
  const TProvisionOutcome resumed =
      ProvisionPellix(TWindowContext::Of(Main()), Config(pellix), QString());
  EXPECT_EQ(resumed.Result, TProvisionResult::Done);
  // Counts this run's tokens, not the total: two were stored before, one is added now.
  EXPECT_EQ(resumed.Stored, 1);
  // The double counts over both runs, so 1 means the second run did not initialise again.
  EXPECT_EQ(pellix.RequestCount("/api/admin/initialise"), 1);
  // Three requests in the first run and one in the second. A run that started over would make six.
  EXPECT_EQ(pellix.RequestCount("/api/admin/tokens"), 4);
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix'"), 3);
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix-admin'"), 0);
}

// The service reports itself as new while the table still holds rows for its address. Those rows
// must not be taken for finished work, nor the old administrator's token for a usable one.
TEST(Provisioning, a_service_reset_at_the_same_address_replaces_the_dead_tokens) {
  ThreeWorkers();
  TPellixDouble pellix;
  pellix.SetInitialised(false);
  const QString url = pellix.BaseURL() + QStringLiteral("/");
  // What an earlier life of the service left: tokens it no longer knows, an unfinished run's admin
  // row.
  for (const auto& [user, service, token] :
       QList<std::tuple<int, const char*, const char*>>{{801, "pellix", "dead-801"},
                                                        {802, "pellix", "dead-802"},
                                                        {0, "pellix-admin", "dead-admin"}})
    Exec(QStringLiteral(
             "insert into S_TOKENS (USER_ID, SERVICE_NAME, TOKEN, SERVICE_URL, PROFILE_NAME) "
             "values (:U, :S, :T, :URL, 'shop')"),
         {{"U", user},
          {"S", QString::fromLatin1(service)},
          {"T", QString::fromLatin1(token)},
          {"URL", url}});
  // Another address keeps its own.
  Exec(QStringLiteral(
      "insert into S_TOKENS (USER_ID, SERVICE_NAME, TOKEN, SERVICE_URL, PROFILE_NAME) "
      "values (801, 'pellix', 'other', 'http://elsewhere:1/', 'shop')"));
  const TProvisionOutcome out =
      ProvisionPellix(TWindowContext::Of(Main()), Config(pellix), QStringLiteral("shop"));
  EXPECT_EQ(out.Result, TProvisionResult::Done);
  // The two dead worker rows are replaced, not added to: 801, 802 and the third recipient make
  // three, where plain inserts would leave five.
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix' and SERVICE_URL = '" + url + "'"), 3);
  EXPECT_EQ(Tokens("TOKEN starting with 'dead'"), 0);
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix-admin'"), 0);
  // This row shares user, service and profile with a replaced one, so the address alone keeps it
  // from being deleted.
  EXPECT_EQ(Tokens("TOKEN = 'other'"), 1);
}

TEST(Provisioning, refusals_before_anything_is_written) {
  ThreeWorkers();
  TPellixDouble pellix;
  pellix.SetInitialised(false);
  // This reply matters to the last case, whose text has a usable address; the double itself stays
  // uninitialised throughout.
  pellix.SetReply("GET", "/api/list", {500, "{}"});
  const struct {
    const char* Name;
    QString Text;
    QString Message;
  } cases[] = {
      {"no address", QStringLiteral("pellix:\n  other: 1\n"),
       QStringLiteral("URL Пелікса не знайдено в конфігурації (pellix.url).")},
      {"text that does not parse", QStringLiteral("a: 1\nbroken\n"),
       QStringLiteral("Помилка розбору конфігурації: ")},
      {"a service that fails", Config(pellix),
       QStringLiteral("Не вдалося з'єднатися з Пеліксом (%1). Помилка 500: ")
           .arg(pellix.BaseURL())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TProvisionOutcome out =
        ProvisionPellix(TWindowContext::Of(Main()), c.Text, QStringLiteral("shop"));
    // Messages are compared by their beginning, since the parser's or the service's own words may
    // follow.
    EXPECT_TRUE(out.Message.startsWith(c.Message)) << out.Message.toStdString();
  }
  // Checked after the loop, so it covers the three cases together: no initialisation was requested
  // and no row was written.
  EXPECT_EQ(pellix.RequestCount("/api/admin/initialise"), 0);
  EXPECT_EQ(Tokens(), 0);
}

TEST(Provisioning, the_button_uses_the_unsaved_text_of_a_host_block) {
  ThreeWorkers();
  TPellixDouble pellix;
  pellix.SetInitialised(false);
  // The saved text points at a different address from the double's, so success below can come from
  // the editor's text alone.
  Exec(
      QStringLiteral("insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) "
                     "values (gen_id(GEN_S_BLOCKYAML_ID, 1), 'host', '10.0.0.9', 'pellix:\n  url: "
                     "http://127.0.0.1:1\n')"));
  // The generator has just given the new row its id, so the highest id is that row.
  const int host = Value(QStringLiteral("select max(ID) from S_BLOCKYAML")).toInt();
  // Closing what is open first makes the editor found below the one opened here.
  CloseAll();
  Main()->OpenRegisteredWindow(*Main()->WindowRegistry().ByType(TfrmConfEditor::kDocumentType),
                               TfrmParentMain::TOpenVia::Document);
  auto* editor = Main()->findChild<TfrmConfEditor*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->SelectBlock(0, host));
  // Put into the editor without saving, so the table still holds the old address when the button
  // is clicked.
  editor->edtConfig->setPlainText(Config(pellix));
  Messages().Clear();
  QTest::mouseClick(editor->btnActivatePellix, Qt::LeftButton);
  EXPECT_EQ(Messages().Texts(),
            QStringList{QStringLiteral(
                "Пелікс успішно ініціалізовано. Токени для користувачів збережено.")});
  // A host block has no profile, and its tokens are stored with a null PROFILE_NAME.
  EXPECT_EQ(Tokens("SERVICE_NAME = 'pellix' and PROFILE_NAME is null"), 3);
  // A profile named "default" in any case is not a target.
  Exec(
      QStringLiteral("insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) "
                     "values (gen_id(GEN_S_BLOCKYAML_ID, 1), 'profile', 'Default', '---')"));
  // The row was inserted behind the editor's back; the tree must be rebuilt before the block can
  // be selected.
  editor->BuildTree();
  ASSERT_TRUE(editor->SelectBlock(
      0, Value("select ID from S_BLOCKYAML where BLOCK_NAME = 'Default'").toInt()));
  Messages().Clear();
  QTest::mouseClick(editor->btnActivatePellix, Qt::LeftButton);
  // The capital letter in 'Default' shows that the name is compared without regard to case. The
  // refusal is the one message of this click, since the list was cleared before it.
  EXPECT_EQ(Messages().Texts(),
            QStringList{QStringLiteral(
                "Оберіть профіль або конфігурацію хоста (не \"default\") для активації Пелікса.")});
  CloseAll();
}
