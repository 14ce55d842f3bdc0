// The currency-rate import against a local page: only a 2xx page holding the search text gives
// a rate, an exact decimal with either separator; every other outcome is a failure of that
// currency, reported in the closing status, and the other currencies still go in. The thread
// works on a copy of the settings taken when it starts.
#include <gtest/gtest.h>

#include "core/u_settings.h"
#include "f_dorvamain.h"
#include "pellixdouble.h"
#include "serviceenv.h"
#include "testdatabase.h"
#include "u_codepage.h"
#include "u_currencyimport.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

using namespace ServiceTest;
using TPellixReplyHeaders = QList<QPair<QByteArray, QByteArray>>;

namespace {

// Puts both currencies in place whether or not they exist and removes all rates, so that a stored
// rate can only come from the import that follows. Called before each run for that reason.
void EnsureCurrencies() {
  Exec(
      QStringLiteral("update or insert into R_CURRENCIES (ID, NAME, INTERNAL) values (840, 'Долар "
                     "США', 0) matching (ID)"));
  Exec(
      QStringLiteral("update or insert into R_CURRENCIES (ID, NAME, INTERNAL) values (978, 'Євро', "
                     "0) matching (ID)"));
  Exec(QStringLiteral("delete from R_CURRENCY_COURSES"));
}

// Builds an enabled job for the test database with a fresh login ticket. A ticket works for one
// import only, so each run that should succeed needs its own job.
TCourseImportJob Job(const QString& url, const QList<TCurrencyRule>& rules) {
  const KorvenaTest::TTestDatabase& db = KorvenaTest::TestDatabase();
  TCourseImportJob job;
  job.Enabled = true;
  job.URL = url;
  job.Currencies = rules;
  job.DatabaseName = db.ConnectString;
  job.UserName = db.User;
  job.Password = db.Password;
  // The program's logged-in connection hands its login to the import's, as Dorva does.
  TFbTransactionScope scope(*Main()->ftrWrite());
  job.LoginTicket = TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrWrite(),
                                          QStringLiteral("execute procedure ISSUE_LOGIN_TICKET"))
                        .toString();
  // The import uses another connection, which can see the ticket only after this commit.
  scope.Commit();
  return job;
}

// The cast to four decimals gives one fixed form whatever the page held: 44.5 reads as "44.5000".
// A currency without a rate gives "-".
QString Stored(int currency) {
  const QVariant v = Value(QStringLiteral("select cast(cast(COURSE_VALUE as numeric(18, 4)) as "
                                          "varchar(32)) from R_CURRENCY_COURSES "
                                          "where CURRENCY_ID = :ID"),
                           {{"ID", currency}});
  return v.isNull() ? QStringLiteral("-") : v.toString();
}

// The last two numbers are the offset from the start of the search text and the length of the cut.
// For "USD:41.2345" offset 4 skips "USD:" and 7 characters give "41.2345".
const TCurrencyRule kUsd{840, QStringLiteral("USD:"), 4, 7};
// The cut is wider than the number: from "EUR   44.5000  " it takes two blanks, the number and one
// more blank, and the blanks must not spoil the parsing. At the end of a page it may also run
// short, as with "EUR 44,5".
const TCurrencyRule kEur{978, QStringLiteral("EUR "), 4, 10};

}  // namespace

TEST(CurrencyImport, cuts_parses_and_stores_each_currency_or_reports_why_not) {
  // In three of the rows one currency fails while the other is stored; two of them put the failing
  // rule first, to show that the import goes on after it. Currency 999 is not among those set up,
  // so the refusal comes from the database.
  const struct {
    const char* Name;
    int Status;
    const char* Page;
    QList<TCurrencyRule> Rules;
    const char* Usd;
    const char* Eur;
    const char* Summary;
  } cases[] = {
      {"good page",
       200,
       "<p>USD:41.2345</p><p>EUR   44.5000  </p>",
       {kUsd, kEur},
       "41.2345",
       "44.5000",
       "Імпорт курсів валют завершено."},
      {"comma decimal",
       200,
       "USD:41,2345 EUR 44,5",
       {kUsd, kEur},
       "41.2345",
       "44.5000",
       "Імпорт курсів валют завершено."},
      {"server error page",
       500,
       "USD:41.2345 EUR 44.5",
       {kUsd, kEur},
       "-",
       "-",
       "Імпорт курсів валют не вдався: сторінка %1 відповіла помилкою 500"},
      {"missing search text",
       200,
       "USD:41.2345 only",
       {kEur, kUsd},
       "41.2345",
       "-",
       "Імпорт курсів валют завершено з помилками: валюта 978 — на сторінці немає тексту \"EUR \""},
      {"not a number",
       200,
       "USD:41.x345 EUR 44.5",
       {kUsd, kEur},
       "-",
       "44.5000",
       "Імпорт курсів валют завершено з помилками: валюта 840 — \"41.x345\" не є числом"},
      {"unknown currency refused, the next still stored",
       200,
       "USD:41.2345",
       {{999, QStringLiteral("USD:"), 4, 7}, kUsd},
       "41.2345",
       "-",
       "Імпорт курсів валют завершено з помилками: валюта 999 — база даних не прийняла курс: "},
  };
  KorvenaTest::TPellixDouble page;
  const QString url = page.BaseURL() + QStringLiteral("/rates");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EnsureCurrencies();
    page.SetReply("GET", "/rates", {c.Status, QByteArray(c.Page)});
    QStringList shown;
    const TCourseImportResult result =
        RunCourseImport(Job(url, c.Rules), [&](const QString& s) { shown << s; });
    EXPECT_EQ(Stored(840), QString::fromUtf8(c.Usd));
    EXPECT_EQ(Stored(978), QString::fromUtf8(c.Eur));
    // Two texts exactly: one at the start and one at the end, with the failures gathered into the
    // closing one.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Імпорт курсів валют з ") + url);
    // Only the start is compared, because the database's own wording may follow. The page address
    // goes in for %1 where the summary has it.
    EXPECT_TRUE(shown[1].startsWith(QString::fromUtf8(c.Summary).arg(url)))
        << shown[1].toStdString();
    // A partly successful import does not count as succeeded, even though some rates were stored.
    EXPECT_EQ(result.Succeeded(),
              QString::fromUtf8(c.Summary) == QStringLiteral("Імпорт курсів валют завершено."));
  }
}

// The rates are a logged-in worker's: without the ticket, or with one already used, the
// import's connection is nobody and stores nothing, and the status says why.
TEST(CurrencyImport, a_job_without_a_valid_login_ticket_stores_nothing_and_says_why) {
  KorvenaTest::TPellixDouble page;
  const QString url = page.BaseURL() + QStringLiteral("/rates");
  page.SetReply("GET", "/rates", {200, QByteArray("USD:41.2345")});
  TCourseImportJob job = Job(url, {kUsd});
  EnsureCurrencies();
  // This run uses the ticket up. The rate it stores also proves the job itself is good, so the
  // failures below can only come from the ticket.
  RunCourseImport(job, [](const QString&) {});
  EXPECT_EQ(Stored(840), QStringLiteral("41.2345"));
  // The list copies the used ticket before the loop starts to overwrite the job's field.
  for (const QString& ticket : {job.LoginTicket, QString()}) {
    SCOPED_TRACE(ticket.isEmpty() ? "no ticket" : "a used ticket");
    // Removes the rate of the run before; otherwise "-" could not show that nothing was stored.
    EnsureCurrencies();
    job.LoginTicket = ticket;
    QStringList shown;
    RunCourseImport(job, [&](const QString& s) { shown << s; });
    EXPECT_EQ(Stored(840), QStringLiteral("-"));
    // value(1) gives an empty string when there is no second text, so the check fails without an
    // invalid access.
    EXPECT_EQ(shown.value(1),
              QStringLiteral("Імпорт курсів валют завершено з помилками: валюта 840 — база даних "
                             "не прийняла курс: Змінювати ці дані може лише працівник, що увійшов "
                             "до програми."));
  }
}

TEST(CurrencyImport, the_page_is_read_in_code_page_1251_unless_it_declares_utf8) {
  const QString label = QStringLiteral("Долар США ");
  // The offset counts characters of the decoded text: the label has 10 of them but 18 bytes in
  // UTF-8. A page read in the wrong code page would not contain the label at all.
  const TCurrencyRule rule{840, label, int(label.size()), 7};
  const QByteArray cp1251 = ToCp1251(QStringLiteral("<td>Долар США 41.2345</td>"));
  const QByteArray utf8 = QStringLiteral("<td>Долар США 41.2345</td>").toUtf8();
  const struct {
    const char* Name;
    QByteArray ContentType;
    QByteArray Body;
  } cases[] = {
      {"no charset", "text/html", cp1251},
      {"empty Content-Type", "", cp1251},
      {"charset named 1251", "text/html; charset=windows-1251", cp1251},
      {"charset utf-8", "text/html; charset=\"UTF-8\"", utf8},
  };
  KorvenaTest::TPellixDouble page;
  const QString url = page.BaseURL() + QStringLiteral("/rates");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EnsureCurrencies();
    TPellixReplyHeaders headers;
    // The header is set explicitly, so the second row sends it empty instead of leaving it to the
    // test server.
    headers.append({QByteArray("Content-Type"), c.ContentType});
    page.SetReply("GET", "/rates", {200, c.Body, headers});
    const TCourseImportResult result = RunCourseImport(Job(url, {rule}), [](const QString&) {});
    EXPECT_TRUE(result.Succeeded()) << result.Summary().toStdString();
    EXPECT_EQ(Stored(840), QStringLiteral("41.2345"));
  }
  // The byte 1251 leaves undefined does not end the import.
  EXPECT_EQ(DecodeCoursePage(QByteArray("a\x98\xc0"), "text/html"), QStringLiteral("a?А"));
}

TEST(CurrencyImport, a_disabled_import_asks_nothing_and_says_nothing) {
  KorvenaTest::TPellixDouble page;
  TCourseImportJob job = Job(page.BaseURL() + QStringLiteral("/rates"), {kUsd});
  // The job is complete apart from this flag, so nothing else can be the reason for the silence.
  job.Enabled = false;
  QStringList shown;
  RunCourseImport(job, [&](const QString& s) { shown << s; });
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(page.RequestCount("/rates"), 0);
  // A node with no settings behind it must give a disabled job, so a configuration without this
  // section starts no import.
  const TCourseImportJob absent = ReadCourseImportJob(TSettingsNode());
  EXPECT_FALSE(absent.Enabled);
}

TEST(CurrencyImport, the_settings_give_the_entries_in_document_order) {
  // The key "currency" stands twice in one mapping. Both entries have to survive the parsing and
  // be read one after the other, as a lookup by name alone would give just one.
  const auto settings = TAppSettings::CreateFromString(
      QStringLiteral("courseimport:\n  enabled: true\n  url: http://x/\n  other: 1\n"
                     "  currency:\n    id: 978\n    searchtext: 'EUR '\n    searchoffset: 4\n    "
                     "searchlength: 10\n"
                     "  currency:\n    id: 840\n    searchtext: 'USD:'\n    searchoffset: 4\n    "
                     "searchlength: 7\n"));
  const TCourseImportJob job =
      ReadCourseImportJob(settings->Root().Node(QStringLiteral("courseimport")));
  EXPECT_TRUE(job.Enabled);
  // Fatal, as the lines below index both entries.
  ASSERT_EQ(job.Currencies.size(), 2);
  EXPECT_EQ(job.Currencies[0].ID, 978);
  EXPECT_EQ(job.Currencies[0].SearchText, QStringLiteral("EUR "));
  EXPECT_EQ(job.Currencies[1].ID, 840);
  EXPECT_EQ(job.Currencies[1].SearchLength, 7);
}

TEST(CurrencyImport, the_thread_imports_from_its_copy_while_a_login_replaces_the_settings) {
  EnsureCurrencies();
  KorvenaTest::TPellixDouble page;
  page.SetReply("GET", "/rates", {200, QByteArray("USD:41.2345"), {}, 300});
  // Written straight into the running program's settings, where UpdateCurrencyCourses takes its
  // job from.
  TSettingsNode behaviour =
      Main()->CurrentSettings()->Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  TSettingsNode import = behaviour.AddOrSetMapping(QStringLiteral("courseimport"));
  import.SetValue(QStringLiteral("enabled"), true);
  import.SetValue(QStringLiteral("url"), page.BaseURL() + QStringLiteral("/rates"));
  TSettingsNode usd = import.AddOrSetMapping(QStringLiteral("currency"));
  usd.SetValue(QStringLiteral("id"), 840);
  usd.SetValue(QStringLiteral("searchtext"), QStringLiteral("USD:"));
  usd.SetValue(QStringLiteral("searchoffset"), 4);
  usd.SetValue(QStringLiteral("searchlength"), 7);
  // Returns before the import has finished, so the Clear() below takes the address and the rules
  // away while the thread still needs them. Only its own copy can still give the rate.
  Main()->UpdateCurrencyCourses();
  // A new login assembles new settings while the page is still on its way.
  behaviour.Clear();
  // The closing status is the sign that the import is over; reading the table earlier could find
  // no rate yet.
  EXPECT_TRUE(KorvenaTest::WaitUntil(
      [] { return Main()->StatusText(0) == QStringLiteral("Імпорт курсів валют завершено."); },
      10000))
      << Main()->StatusText(0).toStdString();
  EXPECT_EQ(Stored(840), QStringLiteral("41.2345"));
}
