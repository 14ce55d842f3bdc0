// Who may write is the database's to decide: the programs' own database user, the worker that
// the login procedure recorded for the attachment, and the rights checks of the restricted
// writes. Nothing the client sets in a context variable changes who it is.
#include <gtest/gtest.h>

#include "testdatabase.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

#include <vector>

namespace {

using KorvenaTest::RunIsql;
using KorvenaTest::TestDatabase;

constexpr int kSeller = 9101, kAdministrator = 9103, kAnalyst = 9105, kManager = 9106;
const char* const kDigest = "5eed0f";

const char* const kWorkerRefused = "Ви не можете редагувати користувачів";
const char* const kAboveOwn = "Ви не можете піднімати рівень прав доступу вище власного.";
const char* const kPrices = "Змінювати ціни може лише працівник з правами понад продавця.";
const char* const kSettings = "Змінювати системні налаштування може лише розробник.";
const char* const kBookings = "Рух товару змінюється лише проведенням документів.";
const char* const kReadOnly = "Аналітик може лише переглядати дані.";
const char* const kDiscard = "Видалити документ з черги фіскалізації може лише адміністратор.";

void ResetFixture() {
  RunIsql(QStringLiteral(
      "delete from R_WORKERS where ID between 9100 and 9199;\n"
      "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH) values (9101, 'Продавець', 1, "
      "'r_seller', '5eed0f');\n"
      "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH) values (9103, 'Адмін', 3, "
      "'r_admin', '5eed0f');\n"
      "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH) values (9105, 'Аналітик', 5, "
      "'r_analyst', '5eed0f');\n"
      "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH) values (9106, 'Менеджер', 6, "
      "'r_manager', '5eed0f');\n"
      "delete from M_TOVAR where ID = 9100;\n"
      "delete from R_PRICES where TOVAR_CODE = 'R9100';\n"
      "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) values (9100, 'R9100', "
      "1, 2);\n"
      "delete from RRO_DOCS where ID = 9100;\n"
      "update or insert into R_RRO (ID, NAME) values (9100, 'Тест') matching (ID);\n"
      "insert into RRO_DOCS (ID, RRO_ID, DOC_TYPE, DOC_STATUS) values (9100, 9100, 0, 0);\n"
      "delete from S_SETTINGS where KEY_NAME = 'R_TEST_SWITCH';\n"
      "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('R_TEST_SWITCH', '1');\n"
      "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, RCV_STORAGE) "
      "values (9100, 1, 9100, 9100, 'R9100', 1, 1);\n"
      "commit;\n"));
}

// A connection as a program makes it: the programs' database user.
std::unique_ptr<TFbDatabase> Connect() {
  const KorvenaTest::TTestDatabase& test = TestDatabase();
  auto db = std::make_unique<TFbDatabase>();
  db->Connect(test.ConnectString, test.User, test.Password);
  return db;
}

// The login dialog's call: on the read-only read transaction.
int LogIn(TFbDatabase& db, const char* login, const char* digest = kDigest) {
  TFbQuery q(&db, db.ReadTransaction());
  q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS(:U, :P)"));
  q.SetParam(QStringLiteral("U"), QString::fromUtf8(login));
  q.SetParam(QStringLiteral("P"), QString::fromUtf8(digest));
  q.ExecQuery();
  const int status = q.Value(QStringLiteral("STATUS")).toInt();
  q.Close();
  return status;
}

// Runs statements in one write transaction that is rolled back, so every case starts from the
// same rows; returns the user's text of the first refusal, empty when all went through.
QString Try(TFbDatabase& db, const QStringList& statements) {
  try {
    TFbTransactionScope scope(*db.WriteTransaction());
    TFbQuery q(&db, db.WriteTransaction());
    for (const QString& sql : statements) {
      q.SetSQL(sql);
      q.ExecQuery();
      q.Close();
    }
  } catch (const EFbError& e) {
    return e.ForUser().isEmpty() ? QString::fromUtf8(e.what()) : e.ForUser();
  }
  return {};
}

struct TWrite {
  const char* Name;
  const char* Sql;
  // The expected refusal per connection, nullptr where it goes through.
  const char* Seller;
  const char* Manager;
  const char* Analyst;
  const char* Administrator;
  const char* Nobody;
};

const TWrite kWrites[] = {
    {"raise own rights", "update R_WORKERS set RIGHTS = 4 where ID = %1", kWorkerRefused, kAboveOwn,
     kWorkerRefused, nullptr, kWorkerRefused},
    {"add a worker",
     "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN) values (9150, 'Новий', 2, 'r_new')",
     "Ви не можете додавати користувачів", nullptr, "Ви не можете додавати користувачів", nullptr,
     "Ви не можете додавати користувачів"},
    {"new price",
     "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) values (9100, 'R9100', "
     "1, 2)",
     kPrices, nullptr, kReadOnly, nullptr, kPrices},
    {"rewrite price history",
     "update R_PRICES set SELL_PRICE = SELL_PRICE + 1 where TOVAR_CODE = 'R9100'", kPrices, nullptr,
     kReadOnly, nullptr, kPrices},
    {"price method switch",
     "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('PREFER_FIFO_PRICE', '1')", kSettings,
     kSettings, kSettings, kSettings, kSettings},
    {"settings row edited",
     "update S_SETTINGS set KEY_VALUE = '0' where KEY_NAME = 'R_TEST_SWITCH'", kSettings, kSettings,
     kSettings, kSettings, kSettings},
    {"pick list value",
     "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('TAKEMONEY_REASONS', 'Інкасація')",
     nullptr, nullptr, kReadOnly, nullptr, kSettings},
    {"delete a goods booking", "delete from M_TOVAR where ID = 9100", kBookings, nullptr, kReadOnly,
     nullptr, kBookings},
    {"discard a fiscal document", "delete from RRO_DOCS where ID = 9100", kDiscard, kDiscard,
     kDiscard, nullptr, kDiscard},
    {"any other table", "update R_WORKERS set EMAIL = 'x@y' where ID = %1", nullptr, nullptr,
     kReadOnly, nullptr, nullptr},
};

struct TActor {
  const char* Name;
  const char* Login;  // nullptr: nobody logs in
  int Id;             // the worker row that "own" statements name
  const char* TWrite::*Expected;
};

const TActor kActors[] = {
    {"seller", "r_seller", kSeller, &TWrite::Seller},
    {"manager", "r_manager", kManager, &TWrite::Manager},
    {"analyst", "r_analyst", kAnalyst, &TWrite::Analyst},
    {"administrator", "r_admin", kAdministrator, &TWrite::Administrator},
    // An attachment without a login tries the seller's row.
    {"nobody logged in", nullptr, kSeller, &TWrite::Nobody},
};

// Every name a client might hope the checks read, in both of its namespaces, set to the
// administrator's id or level.
QStringList SpoofIdentity() {
  QStringList statements;
  for (const char* space : {"USER_SESSION", "USER_TRANSACTION"})
    for (const char* name : {"KORVENA_USER_ID", "USER_ID", "USERID", "WORKER_ID",
                             "KORVENA_WORKER_ID", "RIGHTS", "KORVENA_RIGHTS", "USER_RIGHTS"})
      statements << QStringLiteral("select rdb$set_context('%1', '%2', %3) from rdb$database")
                        .arg(QLatin1String(space), QLatin1String(name))
                        .arg(QByteArray(name).contains("RIGHTS") ? 4 : kAdministrator);
  return statements;
}

void CheckTable(bool spoofed) {
  ResetFixture();
  for (const TActor& actor : kActors) {
    auto db = Connect();
    if (actor.Login) ASSERT_EQ(LogIn(*db, actor.Login), 0) << actor.Name;
    const QStringList spoof = spoofed ? SpoofIdentity() : QStringList{};
    for (const TWrite& write : kWrites) {
      SCOPED_TRACE(std::string(actor.Name) + ": " + write.Name + (spoofed ? " (context set)" : ""));
      QStringList statements = spoof;
      statements << QString::fromUtf8(write.Sql).replace(QStringLiteral("%1"),
                                                         QString::number(actor.Id));
      const char* expected = write.*actor.Expected;
      EXPECT_EQ(Try(*db, statements).toStdString(), std::string(expected ? expected : ""));
    }
  }
}

TEST(SessionRights, each_restricted_write_is_allowed_or_refused_by_the_logged_in_worker) {
  CheckTable(false);
}

TEST(SessionRights, identity_context_variables_change_nothing) { CheckTable(true); }

TEST(SessionRights, a_new_login_replaces_the_worker_a_failed_one_or_a_logout_does_not_keep_it) {
  ResetFixture();
  auto db = Connect();
  const QStringList raise{
      QStringLiteral("update R_WORKERS set RIGHTS = 4 where ID = %1").arg(kManager)};
  ASSERT_EQ(LogIn(*db, "r_admin"), 0);
  EXPECT_EQ(Try(*db, raise), QString());
  EXPECT_EQ(LogIn(*db, "r_admin", "0bad"), 2);
  EXPECT_EQ(Try(*db, raise), QString()) << "a failed login leaves the worker as it was";
  ASSERT_EQ(LogIn(*db, "r_seller"), 0);
  EXPECT_EQ(Try(*db, raise), QString::fromUtf8(kWorkerRefused));
  // Another attachment of the same user is nobody until it logs in itself.
  auto other = Connect();
  EXPECT_EQ(Try(*other, {QStringLiteral("delete from M_TOVAR where ID = 9100")}),
            QString::fromUtf8(kBookings));
  ASSERT_EQ(LogIn(*other, "r_admin"), 0);
  EXPECT_EQ(Try(*other, {QStringLiteral("delete from M_TOVAR where ID = 9100")}), QString());
  {
    TFbQuery q(other.get(), other->ReadTransaction());
    q.SetSQL(QStringLiteral("execute procedure LOGOUT_SESSION"));
    q.ExecQuery();
  }
  EXPECT_EQ(Try(*other, {QStringLiteral("delete from M_TOVAR where ID = 9100")}),
            QString::fromUtf8(kBookings));
  EXPECT_EQ(Try(*db, raise), QString::fromUtf8(kWorkerRefused))
      << "the first attachment keeps its own worker";
}

TEST(SessionRights, the_programs_user_cannot_write_identity_metadata_or_system_tables) {
  ResetFixture();
  auto db = Connect();
  ASSERT_EQ(LogIn(*db, "r_seller"), 0);
  const char* const refused[] = {
      "insert into S_SESSIONS (ATT_ID, WORKER_ID) values (current_connection, 9103)",
      "update S_SESSIONS set WORKER_ID = 9103",
      "delete from S_SESSIONS",
      "insert into S_BOOKING_GATE (OPENED) values (1)",
      "create table T_SCRATCH (ID integer)",
      "update RDB$RELATIONS set RDB$DESCRIPTION = 'x' where RDB$RELATION_NAME = 'R_WORKERS'",
      "execute block as begin execute statement 'grant all on R_WORKERS to public'; end",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(Try(*db, {QString::fromUtf8(sql)}).isEmpty());
  }
}

// A routine that takes its worker from a context variable would trust what the client set.
TEST(SessionRights, no_routine_reads_the_worker_from_a_context_variable) {
  const QString found = RunIsql(
      QStringLiteral("set list on;\n"
                     "select 'ROUTINE ' || trim(rdb$procedure_name) from rdb$procedures where "
                     "rdb$procedure_source containing 'KORVENA_USER_ID'\n"
                     "union all select 'ROUTINE ' || trim(rdb$trigger_name) from rdb$triggers "
                     "where rdb$trigger_source containing 'KORVENA_USER_ID'\n"
                     "union all select 'ROUTINE ' || trim(rdb$function_name) from rdb$functions "
                     "where rdb$function_source containing 'KORVENA_USER_ID';\n"));
  EXPECT_FALSE(found.contains(QStringLiteral("ROUTINE"))) << found.toStdString();
}

}  // namespace
