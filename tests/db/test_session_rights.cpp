// Who may write is the database's to decide: the programs' own database user, the worker that
// the login procedure recorded for the attachment, and the rights checks of the restricted
// writes. Nothing the client sets in a context variable changes who it is.
#include <gtest/gtest.h>

#include "testdatabase.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

#include <QRegularExpression>

#include <vector>

namespace {

using KorvenaTest::RunIsql;
using KorvenaTest::TestDatabase;

constexpr int kSeller = 9101, kAdministrator = 9103, kAnalyst = 9105, kManager = 9106;
const char* const kDigest = "5eed0f";

const char* const kWorkerRefused = "Ви не можете редагувати користувачів";
const char* const kWorkerAdd = "Ви не можете додавати користувачів";
const char* const kAboveOwn = "Ви не можете піднімати рівень прав доступу вище власного.";
const char* const kPrices = "Змінювати ціни може лише працівник з правами понад продавця.";
const char* const kSettings = "Змінювати системні налаштування може лише розробник.";
const char* const kBookings = "Рух товару змінюється лише проведенням документів.";
const char* const kReadOnly = "Аналітик може лише переглядати дані.";
const char* const kDiscard = "Видалити документ з черги фіскалізації може лише адміністратор.";
const char* const kQueued = "Документ у черзі фіскалізації змінювати не можна.";
const char* const kMoney = "Розрахунки змінюються лише проведенням документів.";
const char* const kBlocks = "Змінювати блоки конфігурації може лише адміністратор.";
const char* const kCommitted =
    "Проведений документ може змінювати лише працівник з правами вищими за менеджера.";
const char* const kCommittedLines = "Документ проведено: змінювати його рядки не можна.";
const char* const kService = "Обслуговування бази даних доступне лише розробникам.";
const char* const kTokens =
    "Токени доступу видає і відкликає лише адміністратор сервера бази даних.";
const char* const kHistory = "Історію змін не можна змінювати чи видаляти.";
const char* const kReplaceCode = "Замінювати коди товарів може лише адміністратор.";
const char* const kOthersLogin = "Ви не можете змінювати логін і пароль інших користувачів.";
const char* const kNoLogin = "Змінювати ці дані може лише працівник, що увійшов до програми.";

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
      "delete from M_TOVAR where DOC_TYPE = 1 and DOC_ID in (9100, 9101);\n"
      "update OUT_CHECK set COMMITED = 0 where ID = 9100;\n"
      "delete from M_MONEY where DOC_TYPE = 3 and DOC_ID = 9100;\n"
      "delete from OUT_CHECK where ID = 9100;\n"
      "delete from M_CALCS where ID = 9100;\n"
      "delete from M_DOCCALCS where DOC_ID = 9100;\n"
      "delete from M_ACC_ENTRIES where DOC_ID = 9100;\n"
      "update INC_DELIVERY set COMMITED = 0 where ID in (9100, 9101);\n"
      "delete from INC_DELIVERYBODY where DELIVERY_ID in (9100, 9101);\n"
      "delete from INC_DELIVERY where ID in (9100, 9101);\n"
      "delete from S_BLOCKYAML where ID between 9100 and 9199 or BLOCK_TYPE = 'app_rtest';\n"
      "delete from S_BLOCKEXECS where ID between 9100 and 9199;\n"
      "delete from S_DBSERVICE where ID between 9100 and 9199;\n"
      "delete from H_DOCUM where ID = 9100;\n"
      "delete from H_TOVAR where ID = 9100;\n"
      "delete from H_REPLACE_CODE where ID = 9100;\n"
      "update or insert into R_TOVAR (ID, NAME) values (9100, 'Тест') matching (ID);\n"
      "update or insert into R_CONTRAGENTS (ID, NAME, ALIAS) values (9100, 'Тест', 'Тест') "
      "matching (ID);\n"
      "insert into INC_DELIVERY (ID, DOC_NUMBER, STORAGE, COMMITED, DELETED) values (9100, 'R1', "
      "1, 0, "
      "0);\n"
      "insert into INC_DELIVERY (ID, DOC_NUMBER, STORAGE, COMMITED, DELETED) values (9101, 'R2', "
      "1, 0, "
      "0);\n"
      "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT) values (9101, 9100, "
      "'R9100', 1);\n"
      "update INC_DELIVERY set COMMITED = 1 where ID = 9100;\n"
      "insert into OUT_CHECK (ID, STORAGE, PAY_FORM, COMMITED, DELETED) values (9100, 1, 1, 0, "
      "0);\n"
      "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, OUT_PRICE) values (9100, "
      "9100, 'R9100', 1, 2);\n"
      "insert into M_DOCCALCS (DOC_TYPE, DOC_ID, CAGENT, DOC_DATE, SUMM) values (1, 9100, 1, "
      "current_date, 10);\n"
      "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) values (9100, "
      "'app_rtest', "
      "'default', '---');\n"
      "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) values (9101, 'host', "
      "'R_TEST_HOST', '---');\n"
      "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
      "(9102, 'app_rtest', 'user', 'unregistered', '---');\n"
      "insert into S_BLOCKEXECS (ID, BLOCK_NAME, BLOCK_SQL) values (9100, 'R_TEST', 'select 1 from "
      "rdb$database');\n"
      "insert into S_DBSERVICE (ID, ITEM_NAME, ITEM_SQLBLOCK) values (9100, 'Тест', 'select 1 from "
      "rdb$database');\n"
      "insert into S_WORKER_TOKENS (WORKER_ID, TOKEN_HASH, EXPIRES_AT) values (9101, "
      "'5eed0f5eed0f5eed0f5eed0f5eed0f5eed0f5eed0f5eed0f5eed0f5eed0f5eed', "
      "dateadd(1 hour to current_timestamp));\n"
      "insert into H_DOCUM (ID, CHANGESET_ID, DOC_ID, DOC_TYPE, DOC_OPERATOR) values (9100, 1, "
      "9100, 1, 9106);\n"
      "insert into H_TOVAR (ID, CHANGESET_ID, DOC_ID, DOC_TYPE, TOVAR_ID, AMOUNT) values (9100, 1, "
      "9100, 1, 9100, 1);\n"
      "insert into H_REPLACE_CODE (ID, USER_ID, TOVAR_ID, TOVAR_CODE) values (9100, 9103, 9100, "
      "'R9100');\n"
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

// The expected refusal per connection, nullptr where the write goes through.
struct TExpected {
  const char* Seller;
  const char* Manager;
  const char* Analyst;
  const char* Administrator;
  const char* Nobody;
};

// The rules most writes follow: above a seller (and read-only for the analyst); any logged-in
// worker; an administrator only; no one at all; everybody but the analyst.
constexpr TExpected AboveSeller(const char* text) {
  return {text, nullptr, kReadOnly, nullptr, text};
}
constexpr TExpected LoggedIn(const char* text) {
  return {nullptr, nullptr, kReadOnly, nullptr, text};
}
constexpr TExpected AdministratorOnly(const char* text) {
  return {text, text, text, nullptr, text};
}
constexpr TExpected NoOne(const char* text) { return {text, text, text, text, text}; }
// What only generating the default configuration (no login) or an administrator writes.
constexpr TExpected GeneratedOrAdministrator(const char* text) {
  return {text, text, text, nullptr, nullptr};
}
constexpr TExpected kAnyone{nullptr, nullptr, kReadOnly, nullptr, nullptr};

struct TWrite {
  const char* Name;
  const char* Sql;
  TExpected Expected;
};

const TWrite kWrites[] = {
    {"raise own rights",
     "update R_WORKERS set RIGHTS = 4 where ID = %1",
     {kWorkerRefused, kAboveOwn, kWorkerRefused, nullptr, kWorkerRefused}},
    // A password digest and a card number log their worker in.
    {"set another worker's password",
     "update R_WORKERS set PASS_HASH = '0bad' where ID = 9105",
     {kWorkerRefused, kOthersLogin, kWorkerRefused, nullptr, kWorkerRefused}},
    {"set another worker's card",
     "update R_WORKERS set CARD_NO = 123 where ID = 9105",
     {kWorkerRefused, kOthersLogin, kWorkerRefused, nullptr, kWorkerRefused}},
    {"add a worker",
     "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN) values (9150, 'Новий', 2, 'r_new')",
     {kWorkerAdd, nullptr, kWorkerAdd, nullptr, kWorkerAdd}},
    {"new price",
     "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) values (9100, 'R9100', "
     "1, 2)",
     AboveSeller(kPrices)},
    {"rewrite price history",
     "update R_PRICES set SELL_PRICE = SELL_PRICE + 1 where TOVAR_CODE = 'R9100'",
     AboveSeller(kPrices)},
    {"price method switch",
     "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('PREFER_FIFO_PRICE', '1')",
     NoOne(kSettings)},
    {"settings row edited",
     "update S_SETTINGS set KEY_VALUE = '0' where KEY_NAME = 'R_TEST_SWITCH'", NoOne(kSettings)},
    {"pick list value",
     "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('TAKEMONEY_REASONS', 'Інкасація')",
     LoggedIn(kSettings)},
    {"delete a goods booking", "delete from M_TOVAR where ID = 9100", AboveSeller(kBookings)},
    {"add a goods booking",
     "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, RCV_STORAGE) values "
     "(9101, 1, 9100, 9100, 'R9100', 5, 1)",
     AboveSeller(kBookings)},
    {"rewrite a goods booking", "update M_TOVAR set AMOUNT = 5 where ID = 9100",
     AboveSeller(kBookings)},
    {"write a stock rest",
     "insert into M_TOVAR_AGG (TOVAR_CODE, STORAGE_ID, TOVAR_AMOUNT) values ('R9100', 1, 100)",
     AboveSeller(kBookings)},
    {"add a settlement row",
     "insert into M_CALCS (ID, CAGENT, MONEY_ID, DOC_DATE, SUMM) values (9100, 1, 9100, "
     "current_date, 10)",
     AboveSeller(kMoney)},
    {"drop a document's debt", "delete from M_DOCCALCS where DOC_ID = 9100", AboveSeller(kMoney)},
    {"add an accounting entry",
     "insert into M_ACC_ENTRIES (DATE_OP, DT_ID, KT_ID, A_SUMM, DOC_ID) values (current_date, 1, "
     "2, 10, 9100)",
     AboveSeller(kMoney)},
    // A document's own triggers and procedures still book its goods and money, and a delivery
    // its sell prices into the price history.
    {"close a receipt", "update OUT_CHECK set COMMITED = 1 where ID = 9100", kAnyone},
    {"commit a delivery", "update INC_DELIVERY set COMMITED = 1 where ID = 9101",
     LoggedIn(kNoLogin)},
    // The back office's documents are a logged-in worker's; the cash desk sells without one.
    {"a back-office document",
     "insert into INC_DELIVERY (ID, DOC_NUMBER, STORAGE, COMMITED, DELETED) values (9102, 'R3', "
     "1, 0, 0)",
     LoggedIn(kNoLogin)},
    {"edit a back-office document", "update INC_DELIVERY set NOTE = 'x' where ID = 9101",
     LoggedIn(kNoLogin)},
    {"a back-office document's line",
     "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT) values (9101, 9100, "
     "'R9100', 2)",
     LoggedIn(kNoLogin)},
    {"an outside service's token",
     "insert into S_TOKENS (ID, USER_ID, SERVICE_NAME, TOKEN) values (9100, %1, 'R', 'x')",
     LoggedIn(kNoLogin)},
    {"a new receipt",
     "insert into OUT_CHECK (ID, STORAGE, PAY_FORM, COMMITED, DELETED) values (9101, 1, 1, 0, 0)",
     kAnyone},
    {"edit a committed document",
     "update INC_DELIVERY set NOTE = 'x' where ID = 9100",
     {nullptr, kCommitted, kReadOnly, nullptr, kCommitted}},
    {"roll back a committed document",
     "update INC_DELIVERY set COMMITED = 0 where ID = 9100",
     {nullptr, kCommitted, kReadOnly, nullptr, kCommitted}},
    {"add a line to a committed document",
     "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT) values (9100, 9100, "
     "'R9100', 1)",
     NoOne(kCommittedLines)},
    {"discard a fiscal document", "delete from RRO_DOCS where ID = 9100",
     AdministratorOnly(kDiscard)},
    {"move a document in the fiscal queue",
     "update RRO_DOCS set LOCALNUM = LOCALNUM + 100 where ID = 9100", AdministratorOnly(kDiscard)},
    {"step the register's counter back",
     "update RRO_LOCALNUM_SEQ set LAST_NUM = LAST_NUM - 1 where RRO_ID = 9100",
     AdministratorOnly(kDiscard)},
    {"rewrite a queued fiscal document", "update RRO_DOCS set DOC_SUM = 1 where ID = 9100",
     NoOne(kQueued)},
    {"record a sending attempt", "update RRO_DOCS set ATTEMPT_NO = ATTEMPT_NO + 1 where ID = 9100",
     kAnyone},
    {"queue a fiscal document", "insert into RRO_DOCS (RRO_ID, DOC_TYPE) values (9100, 0)",
     kAnyone},
    // Generating the default configuration attaches without a login: it adds a program's missing
    // default layer, but never replaces the one every worker's settings stand on.
    {"a program's missing default layer",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) values (9153, "
     "'app_rtestnew', 'default', '---')",
     GeneratedOrAdministrator(kBlocks)},
    {"rewrite a program's default layer",
     "update S_BLOCKYAML set BLOCK_CONTENT = '--- {}' where ID = 9100", AdministratorOnly(kBlocks)},
    // ...and its missing unregistered layer, the one every program shows before a login: that
    // too it never replaces, and no worker writes it as a layer of its own.
    {"a program's missing unregistered layer",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
     "(9153, 'app_rtestnew', 'user', 'unregistered', '---')",
     GeneratedOrAdministrator(kBlocks)},
    {"rewrite the unregistered layer",
     "update S_BLOCKYAML set BLOCK_CONTENT = '--- {}' where ID = 9102", AdministratorOnly(kBlocks)},
    {"take the unregistered layer as one's own",
     "update S_BLOCKYAML set BLOCK_PARAM = '%1' where ID = 9102", AdministratorOnly(kBlocks)},
    // The cash desk keeps one layer per till, keyed by the till's host block, with or without a
    // cashier logged in; never one keyed by a worker.
    {"a till's own layer",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
     "(9154, 'app_vimo', 'user', 'R_TEST_HOST', '---')",
     kAnyone},
    {"a cash desk layer of a worker",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
     "(9154, 'app_vimo', 'user', '9199', '---')",
     AdministratorOnly(kBlocks)},
    {"own user layer",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
     "(9150, 'app_rtest', 'user', '%1', '---')",
     LoggedIn(kBlocks)},
    {"another worker's user layer",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
     "(9150, 'app_rtest', 'user', '9199', '---')",
     AdministratorOnly(kBlocks)},
    {"the computer's block", "update S_BLOCKYAML set BLOCK_CONTENT = '--- {}' where ID = 9101",
     LoggedIn(kBlocks)},
    {"rename the computer's block", "update S_BLOCKYAML set BLOCK_NAME = 'R_OTHER' where ID = 9101",
     AdministratorOnly(kBlocks)},
    {"a new profile",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) values (9151, 'profile', "
     "'R_TEST', '---')",
     AdministratorOnly(kBlocks)},
    {"delete a settings block", "delete from S_BLOCKYAML where ID = 9101",
     AdministratorOnly(kBlocks)},
    {"an import configuration",
     "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) values "
     "(9152, 'import', '1', '9100', '---')",
     LoggedIn(kBlocks)},
    // The named SQL blocks other programs run, and the developers' database service commands.
    {"an SQL block",
     "update S_BLOCKEXECS set BLOCK_SQL = 'delete from R_PRICES', BLOCK_ACTIVE = 1 where ID = 9100",
     AdministratorOnly(kBlocks)},
    {"a new SQL block",
     "insert into S_BLOCKEXECS (ID, BLOCK_NAME, BLOCK_SQL) values (9151, 'CASHREPORT_MAIL', "
     "'select 1 from rdb$database')",
     AdministratorOnly(kBlocks)},
    {"a database service command",
     "update S_DBSERVICE set ITEM_SQLBLOCK = 'delete from R_PRICES' where ID = 9100",
     NoOne(kService)},
    {"delete a database service command", "delete from S_DBSERVICE where ID = 9100",
     NoOne(kService)},
    // An access token is a login: only the administrator's script issues one.
    {"issue an access token",
     "insert into S_WORKER_TOKENS (WORKER_ID, TOKEN_HASH, EXPIRES_AT) values (9103, "
     "'0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad0bad', "
     "dateadd(1 hour to current_timestamp))",
     NoOne(kTokens)},
    {"redirect an access token",
     "update S_WORKER_TOKENS set WORKER_ID = 9103 where WORKER_ID = 9101", NoOne(kTokens)},
    {"extend an access token",
     "update S_WORKER_TOKENS set EXPIRES_AT = dateadd(1 year to EXPIRES_AT) where WORKER_ID = 9101",
     NoOne(kTokens)},
    {"withdraw an access token", "delete from S_WORKER_TOKENS where WORKER_ID = 9101",
     NoOne(kTokens)},
    // The histories take new rows (the bar saves an order's state itself) and keep them.
    {"save an order's state to the history",
     "insert into H_DOCUM (DOC_ID, DOC_TYPE, DOC_OPERATOR) values (9100, 46, %1)", kAnyone},
    {"rewrite a document's history", "update H_DOCUM set DOC_OPERATOR = %1 where ID = 9100",
     NoOne(kHistory)},
    {"delete a document's history", "delete from H_DOCUM where ID = 9100", NoOne(kHistory)},
    {"delete a line's history", "delete from H_TOVAR where ID = 9100", NoOne(kHistory)},
    {"rewrite the code replacements' history",
     "update H_REPLACE_CODE set USER_ID = %1 where ID = 9100", NoOne(kHistory)},
    // The code replacement rewrites every document's bookings: an administrator's tool.
    {"replace a goods code in every booking", "execute procedure REPLACE_CODE(%1, 9100, 'R9101')",
     AdministratorOnly(kReplaceCode)},
    {"own mail settings", "update R_WORKERS set EMAIL = 'x@y' where ID = %1", LoggedIn(kNoLogin)},
    // The repair desk and the bar work after a login, the back office logs in at start, and the
    // cash desk writes none of these.
    {"a repair", "insert into INT_REPAIR (ID, CLIENT_NAME) values (9100, 'Клієнт')",
     LoggedIn(kNoLogin)},
    {"a cafe order",
     "insert into CBR_ORDER_HEAD (ID, SHIFT_DATE, ORDER_NUMBER) values (9100, current_date, 'R1')",
     LoggedIn(kNoLogin)},
    {"a client to send an SMS", "insert into S_SMSQUEUE (CLIENT_ID) values (9100)",
     LoggedIn(kNoLogin)},
    {"any other table", "update R_TOVAR set NAME = 'Інший' where ID = 9100", kAnyone},
};

struct TActor {
  const char* Name;
  const char* Login;  // nullptr: nobody logs in
  int Id;             // the worker row that "own" statements name
  const char* TExpected::*Expected;
};

const TActor kActors[] = {
    {"seller", "r_seller", kSeller, &TExpected::Seller},
    {"manager", "r_manager", kManager, &TExpected::Manager},
    {"analyst", "r_analyst", kAnalyst, &TExpected::Analyst},
    {"administrator", "r_admin", kAdministrator, &TExpected::Administrator},
    // An attachment without a login tries the seller's row.
    {"nobody logged in", nullptr, kSeller, &TExpected::Nobody},
};

// Every context variable that the schema's routines or the programs read, in both namespaces:
// the names a client might hope count as its worker or level, set to the administrator's, and
// the routines' own switches (skip the line checks, the recalculation, the history...) on.
QStringList SpoofContext() {
  QStringList statements;
  const auto set = [&](const char* space, const char* name, const QString& value) {
    statements << QStringLiteral("select rdb$set_context('%1', '%2', '%3') from rdb$database")
                      .arg(QLatin1String(space), QLatin1String(name), value);
  };
  for (const char* space : {"USER_SESSION", "USER_TRANSACTION"}) {
    for (const char* name :
         {"KORVENA_USER_ID", "USER_ID", "USERID", "WORKER_ID", "KORVENA_WORKER_ID"})
      set(space, name, QString::number(kAdministrator));
    for (const char* name : {"RIGHTS", "KORVENA_RIGHTS", "USER_RIGHTS"})
      set(space, name, QStringLiteral("4"));
    for (const char* name : {"SKIP_TRIGGERS", "REVISION_CHECK", "REVISION_COMMIT", "KORVENA_RECALC",
                             "KORVENA_TOTALS", "KORVENA_ADDON", "KORVENA_ECR_REMOVE"})
      set(space, name, QStringLiteral("1"));
    set(space, "KORVENA_CHANGESET", QStringLiteral("1:1"));
  }
  return statements;
}

void CheckTable(bool spoofed) {
  ResetFixture();
  for (const TActor& actor : kActors) {
    auto db = Connect();
    if (actor.Login) {
      ASSERT_EQ(LogIn(*db, actor.Login), 0) << actor.Name;
    }
    const QStringList spoof = spoofed ? SpoofContext() : QStringList{};
    for (const TWrite& write : kWrites) {
      SCOPED_TRACE(std::string(actor.Name) + ": " + write.Name + (spoofed ? " (context set)" : ""));
      QStringList statements = spoof;
      statements << QString::fromUtf8(write.Sql).replace(QStringLiteral("%1"),
                                                         QString::number(actor.Id));
      const char* expected = write.Expected.*actor.Expected;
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

TEST(SessionRights, the_programs_user_cannot_write_identity_switches_metadata_or_system_tables) {
  ResetFixture();
  auto db = Connect();
  ASSERT_EQ(LogIn(*db, "r_seller"), 0);
  const char* const refused[] = {
      "insert into S_SESSIONS (ATT_ID, WORKER_ID) values (current_connection, 9103)",
      "update S_SESSIONS set WORKER_ID = 9103",
      "delete from S_SESSIONS",
      "insert into S_CONFIRMATIONS (ID, WORKER_ID) values (99999, 9103)",
      "insert into S_CONFIRMATION_USES (CONFIRMATION_ID, TX_ID) values (99999, 1)",
      "insert into S_BOOKING_GATE (DEPTH) values (1)",
      "update S_BOOKING_GATE set DEPTH = DEPTH + 1",
      "update S_BOOKING_GATE set BY_SET = 1",
      "insert into S_ROUTINE_FLAGS (NAME) values ('SKIP_TRIGGERS')",
      "insert into S_CHANGESET (TX_ID, CHANGESET_ID) values (current_transaction, 1)",
      "create table T_SCRATCH (ID integer)",
      "update RDB$RELATIONS set RDB$DESCRIPTION = 'x' where RDB$RELATION_NAME = 'R_WORKERS'",
      "execute block as begin execute statement 'grant all on R_WORKERS to public'; end",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(Try(*db, {QString::fromUtf8(sql)}).isEmpty());
  }
}

// Runs one statement on the connection's write transaction, bound by name; the first column of
// its first row, if it gives one.
QVariant Exec(TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
  TFbQuery q(&db, db.WriteTransaction());
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  return q.FieldCount() > 0 && !q.Eof() ? q.Field(0).Value() : QVariant();
}

TEST(SessionRights,
     a_sellers_delivery_books_its_prices_but_the_sellers_own_price_write_is_refused) {
  ResetFixture();
  auto db = Connect();
  ASSERT_EQ(LogIn(*db, "r_seller"), 0);
  // The booking's gate closes behind it: the seller's own price write in the same transaction
  // is refused.
  EXPECT_EQ(Try(*db, {QStringLiteral("update INC_DELIVERY set COMMITED = 1 where ID = 9101"),
                      QStringLiteral("update R_PRICES set SELL_PRICE = 9 where DOC_ID = 9101")}),
            QString::fromUtf8(kPrices));
  {
    TFbTransactionScope scope(*db->WriteTransaction());
    Exec(*db, QStringLiteral("update INC_DELIVERY set COMMITED = 1 where ID = 9101"));
    scope.Commit();
  }
  EXPECT_EQ(RunIsql(QStringLiteral("set list on; select count(*) as N from R_PRICES where "
                                   "DOC_TYPE = 1 and DOC_ID = 9101 and TOVAR_CODE = 'R9100';"))
                .simplified()
                .toStdString(),
            "N 1");
}

// Whoever reads a worker's password digest or card number logs in as that worker: the programs'
// user reads neither, yet the logins by password and by card find them, and the workers
// window's own writes (an administrator's) replace them.
TEST(SessionRights, the_programs_user_reads_no_password_digest_or_card_but_logs_in_by_them) {
  ResetFixture();
  const qint64 card =
      KorvenaTest::IsqlValues(
          QStringLiteral("select CARD_NO from R_WORKER_SECRETS where WORKER_ID = 9103"))
          .value(0)
          .toLongLong();
  ASSERT_GT(card, 0) << "a new worker gets a card";
  auto seller = Connect();
  ASSERT_EQ(LogIn(*seller, "r_seller"), 0);
  const auto value = [](TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
    return TFbQuery::SelectValue(&db, db.ReadTransaction(), sql, params);
  };
  for (const char* sql : {"select PASS_HASH from R_WORKER_SECRETS where WORKER_ID = 9103",
                          "select WORKER_ID from R_WORKER_SECRETS where CARD_NO is not null"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(value(*seller, QString::fromUtf8(sql)), EFbError);
  }
  EXPECT_EQ(value(*seller, QStringLiteral("select count(*) from R_WORKERS where PASS_HASH is not "
                                          "null or CARD_NO is not null"))
                .toInt(),
            0);
  // The card is printed by an administrator; nobody else is told it.
  const QString cardOf = QStringLiteral("select WORKER_CARD_NO(9103) from rdb$database");
  EXPECT_TRUE(value(*seller, cardOf).isNull());
  auto admin = Connect();
  ASSERT_EQ(LogIn(*admin, "r_admin"), 0);
  EXPECT_EQ(value(*admin, cardOf).toLongLong(), card);

  // The card logs its worker in; a worker's id or another number does not.
  auto byCard = [&](qint64 number) {
    auto db = Connect();
    TFbQuery q(db.get(), db->ReadTransaction());
    q.SetSQL(QStringLiteral("select STATUS, WORKER_ID from GET_WORKER_SESSION(:C, null)"));
    q.SetParam(QStringLiteral("C"), number);
    q.ExecQuery();
    return std::pair(q.Value(QStringLiteral("STATUS")).toInt(),
                     q.Value(QStringLiteral("WORKER_ID")).toInt());
  };
  EXPECT_EQ(byCard(card), std::pair(0, kAdministrator));
  EXPECT_EQ(byCard(kAdministrator).first, 1);

  // The administrator sets a password the way the workers window writes it.
  {
    TFbTransactionScope scope(*admin->WriteTransaction());
    Exec(*admin,
         QStringLiteral("update R_WORKERS set PASS_HASH = coalesce(:P_HASH, PASS_HASH) where ID "
                        "= 9101"),
         {{QStringLiteral("P_HASH"), QStringLiteral("a11ce")}});
    scope.Commit();
  }
  EXPECT_EQ(LogIn(*Connect(), "r_seller", "a11ce"), 0);
  EXPECT_EQ(LogIn(*Connect(), "r_seller"), 2) << "the old digest no longer logs in";
  // Editing anything else keeps the password and the card.
  {
    TFbTransactionScope scope(*admin->WriteTransaction());
    Exec(*admin,
         QStringLiteral("update R_WORKERS set POST = 'x', PASS_HASH = coalesce(:P_HASH, "
                        "PASS_HASH) where ID = 9103"),
         {{QStringLiteral("P_HASH"), QVariant()}});
    scope.Commit();
  }
  EXPECT_EQ(LogIn(*Connect(), "r_admin"), 0);
  EXPECT_EQ(byCard(card).first, 0);
  // A mail password is written as the others are, read by its own worker alone.
  RunIsql(
      QStringLiteral("update R_WORKERS set EMAILPASS = 'enc1:m' where ID in (9101, 9103); "
                     "commit;"));
  const QString mailOf = QStringLiteral(
      "select coalesce(OWN_MAIL_PASSWORD(%1), '-') || '/' || coalesce((select "
      "EMAILPASS from R_WORKERS where ID = %1), '-') from rdb$database");
  EXPECT_EQ(value(*seller, mailOf.arg(kSeller)).toString(), QStringLiteral("enc1:m/-"));
  EXPECT_EQ(value(*seller, mailOf.arg(kAdministrator)).toString(), QStringLiteral("-/-"));
  EXPECT_EQ(value(*admin, mailOf.arg(kSeller)).toString(), QStringLiteral("-/-"));
  {
    TFbTransactionScope scope(*seller->WriteTransaction());
    Exec(*seller, QStringLiteral("update R_WORKERS set EMAIL = 'x@y' where ID = 9101"));
    scope.Commit();
  }
  EXPECT_EQ(value(*seller, mailOf.arg(kSeller)).toString(), QStringLiteral("enc1:m/-"))
      << "another mail setting keeps the password";
  {
    TFbTransactionScope scope(*seller->WriteTransaction());
    Exec(*seller, QStringLiteral("update R_WORKERS set EMAILPASS = '' where ID = 9101"));
    scope.Commit();
  }
  EXPECT_EQ(value(*seller, mailOf.arg(kSeller)).toString(), QStringLiteral("-/-"))
      << "an empty one removes it";
  // A deleted worker takes the secrets along.
  RunIsql(QStringLiteral("delete from R_WORKERS where ID = 9105; commit;"));
  EXPECT_EQ(KorvenaTest::IsqlValues(
                QStringLiteral("select count(*) from R_WORKER_SECRETS where WORKER_ID = 9105")),
            QStringList{QStringLiteral("0")});
}

// The history dialog shows one state per change set: a client that could choose its change set
// would file its rows under another transaction's change, hiding the state that one recorded.
TEST(SessionRights, a_history_row_takes_its_own_transactions_change_set_whatever_the_client_sets) {
  ResetFixture();
  RunIsql(QStringLiteral("delete from H_DOCUM where DOC_ID = 9190; commit;"));
  auto manager = Connect();
  ASSERT_EQ(LogIn(*manager, "r_manager"), 0);
  QVariant earlier;
  {
    TFbTransactionScope scope(*manager->WriteTransaction());
    Exec(*manager, QStringLiteral("insert into H_DOCUM (DOC_ID, DOC_TYPE, DOC_OPERATOR) values "
                                  "(9190, 46, 9106)"));
    earlier =
        Exec(*manager, QStringLiteral("select CHANGESET_ID from H_DOCUM where DOC_ID = 9190"));
    scope.Commit();
  }
  ASSERT_FALSE(earlier.isNull());
  auto seller = Connect();
  ASSERT_EQ(LogIn(*seller, "r_seller"), 0);
  {
    TFbTransactionScope scope(*seller->WriteTransaction());
    const TFbParamList set{{QStringLiteral("S"), earlier}};
    Exec(*seller,
         QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'KORVENA_CHANGESET', "
                        "current_transaction || ':' || cast(:S as varchar(20))) from rdb$database"),
         set);
    Exec(*seller, QStringLiteral("insert into H_DOCUM (DOC_ID, DOC_TYPE, DOC_OPERATOR) values "
                                 "(9190, 46, 9101)"));
    Exec(*seller,
         QStringLiteral("insert into H_DOCUM (DOC_ID, DOC_TYPE, DOC_OPERATOR, CHANGESET_ID) values "
                        "(9190, 46, 9101, :S)"),
         set);
    scope.Commit();
  }
  const QString sets = RunIsql(
      QStringLiteral("set list on; select DOC_OPERATOR, count(*) as ROWS_, count(distinct "
                     "CHANGESET_ID) as SETS, min(CHANGESET_ID) - %1 as AFTER_ from H_DOCUM where "
                     "DOC_ID = 9190 group by DOC_OPERATOR order by DOC_OPERATOR;")
          .arg(earlier.toLongLong()));
  // The seller's two rows share their own, newer change set; the manager's stays alone in its.
  EXPECT_TRUE(sets.simplified().contains(
      QRegularExpression(QStringLiteral("DOC_OPERATOR 9101 ROWS_ 2 SETS 1 AFTER_ [1-9]\\d* "
                                        "DOC_OPERATOR 9106 ROWS_ 1 SETS 1 AFTER_ 0"))))
      << sets.toStdString();
}

// A confirmation (a manager's password or card at another worker's desk), as the dialogs ask
// for it: status, worker and rights; the card form passes only the card's number.
struct TConfirmed {
  int Status, Worker, Rights;
  bool operator==(const TConfirmed&) const = default;
};
TConfirmed Confirm(TFbDatabase& db, const char* login, const char* digest = kDigest,
                   const QVariant& card = {}) {
  TFbQuery q(&db, db.ReadTransaction());
  q.SetSQL(QStringLiteral("select STATUS, WORKER_ID, RIGHTS from CONFIRM_WORKER(:U, :P, :C)"));
  q.SetParam(QStringLiteral("U"), login ? QVariant(QString::fromUtf8(login)) : QVariant());
  q.SetParam(QStringLiteral("P"), login ? QVariant(QString::fromUtf8(digest)) : QVariant());
  q.SetParam(QStringLiteral("C"), card);
  q.ExecQuery();
  const TConfirmed c{q.Value(QStringLiteral("STATUS")).toInt(),
                     q.Value(QStringLiteral("WORKER_ID")).toInt(),
                     q.Value(QStringLiteral("RIGHTS")).toInt()};
  q.Close();
  return c;
}

// "worker/rights" of the attachment as the rights checks see it.
QString SessionOf(TFbDatabase& db) {
  return TFbQuery::SelectValue(
             &db, db.ReadTransaction(),
             QStringLiteral("select SESSION_WORKER() || '/' || SESSION_RIGHTS() from rdb$database"))
      .toString();
}

// Statements in one write transaction that is committed; the refusal's text, empty when none.
QString Commit(TFbDatabase& db, const QStringList& statements) {
  try {
    TFbTransactionScope scope(*db.WriteTransaction());
    for (const QString& sql : statements) Exec(db, sql);
    scope.Commit();
  } catch (const EFbError& e) {
    return e.ForUser();
  }
  return {};
}

// A confirmation never makes its worker the attachment's: a refused one leaves a manager's
// desk a manager's, an accepted one leaves a seller's a seller's. The rights checks honour an
// accepted one for the one transaction that needs it, never for the next.
TEST(SessionRights, a_confirmation_leaves_the_attachments_worker_and_serves_one_transaction) {
  ResetFixture();
  const QString price = QStringLiteral(
      "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) values (9100, "
      "'R9100', 1, 3)");
  const QString rollBack = QStringLiteral("update INC_DELIVERY set COMMITED = 0 where ID = 9100");
  const QString managerDesk = QStringLiteral("%1/6").arg(kManager);
  const QString sellerDesk = QStringLiteral("%1/1").arg(kSeller);

  auto manager = Connect();
  ASSERT_EQ(LogIn(*manager, "r_manager"), 0);
  EXPECT_EQ(Confirm(*manager, "r_seller", "0bad"), (TConfirmed{2, 0, 0}));
  EXPECT_EQ(SessionOf(*manager), managerDesk) << "a refused confirmation";
  EXPECT_EQ(Confirm(*manager, "r_seller"), (TConfirmed{0, kSeller, 1}));
  EXPECT_EQ(SessionOf(*manager), managerDesk) << "an accepted seller's confirmation";
  EXPECT_EQ(Try(*manager, {price}), QString()) << "the manager's own right stays";

  auto seller = Connect();
  ASSERT_EQ(LogIn(*seller, "r_seller"), 0);
  EXPECT_EQ(Confirm(*seller, "r_manager"), (TConfirmed{0, kManager, 6}));
  EXPECT_EQ(SessionOf(*seller), sellerDesk) << "an accepted manager's confirmation";
  // The transaction that takes the confirmation writes twice; the next one is the seller's.
  EXPECT_EQ(Commit(*seller, {price, price}), QString());
  EXPECT_EQ(Commit(*seller, {price}), QString::fromUtf8(kPrices));
  EXPECT_EQ(SessionOf(*seller), sellerDesk);
  // A rolled-back transaction uses its confirmation up as well.
  EXPECT_EQ(Confirm(*seller, "r_manager").Status, 0);
  EXPECT_EQ(Try(*seller, {price}), QString());
  EXPECT_EQ(Try(*seller, {price}), QString::fromUtf8(kPrices));
  // An analyst confirms no one's write; the refused write used the confirmation up.
  const QString anyTable = QStringLiteral("update R_TOVAR set NAME = 'Інший' where ID = 9100");
  EXPECT_EQ(Confirm(*seller, "r_analyst").Status, 0);
  EXPECT_EQ(Try(*seller, {anyTable}), QString::fromUtf8(kReadOnly));
  EXPECT_EQ(Try(*seller, {anyTable}), QString());
  // Another worker's is left by a write that needs none to the one that needs it.
  EXPECT_EQ(Confirm(*seller, "r_manager").Status, 0);
  EXPECT_EQ(Commit(*seller, {anyTable}), QString());
  EXPECT_EQ(Try(*seller, {price}), QString());
  EXPECT_EQ(Try(*seller, {price}), QString::fromUtf8(kPrices));
  // A refused confirmation voids the accepted one before it; a login does too.
  EXPECT_EQ(Confirm(*seller, "r_manager"), (TConfirmed{0, kManager, 6}));
  EXPECT_EQ(Confirm(*seller, "r_admin", "0bad").Status, 2);
  EXPECT_EQ(Try(*seller, {price}), QString::fromUtf8(kPrices));
  EXPECT_EQ(Confirm(*seller, "r_manager").Status, 0);
  ASSERT_EQ(LogIn(*seller, "r_seller"), 0);
  EXPECT_EQ(Try(*seller, {price}), QString::fromUtf8(kPrices));
  // A confirmation lends only its worker's rights: a seller's does not raise the seller.
  EXPECT_EQ(Confirm(*seller, "r_seller").Status, 0);
  EXPECT_EQ(Try(*seller, {price}), QString::fromUtf8(kPrices));

  // A card confirms as a password does; an administrator's card lets a manager roll back a
  // committed document, once, and the manager stays a manager.
  const qint64 card =
      KorvenaTest::IsqlValues(
          QStringLiteral("select CARD_NO from R_WORKER_SECRETS where WORKER_ID = 9103"))
          .value(0)
          .toLongLong();
  EXPECT_EQ(Confirm(*manager, nullptr, nullptr, card), (TConfirmed{0, kAdministrator, 3}));
  EXPECT_EQ(Confirm(*manager, nullptr, nullptr, kAdministrator).Status, 1)
      << "a worker's id is no card";
  EXPECT_EQ(Try(*manager, {rollBack}), QString::fromUtf8(kCommitted));
  EXPECT_EQ(Confirm(*manager, nullptr, nullptr, card).Status, 0);
  EXPECT_EQ(Try(*manager, {rollBack}), QString());
  EXPECT_EQ(SessionOf(*manager), managerDesk);
  // Another attachment of the same user never sees it.
  EXPECT_EQ(Confirm(*manager, nullptr, nullptr, card).Status, 0);
  EXPECT_EQ(Try(*seller, {price}), QString::fromUtf8(kPrices));
  // Nor does a context variable naming a worker count as a confirmation.
  QStringList spoofed = SpoofContext();
  spoofed << price;
  EXPECT_EQ(Try(*seller, spoofed), QString::fromUtf8(kPrices));
}

// A background connection of a program takes its main connection's login by a ticket: once,
// for the same database user, never its issuer's own, never after its minute.
TEST(SessionRights, a_login_ticket_logs_one_other_attachment_in_once) {
  ResetFixture();
  const auto issue = [](TFbDatabase& db) {
    TFbTransactionScope scope(*db.WriteTransaction());
    const QVariant ticket = TFbQuery::SelectValue(
        &db, db.WriteTransaction(), QStringLiteral("execute procedure ISSUE_LOGIN_TICKET"));
    scope.Commit();
    return ticket;
  };
  const auto redeem = [](TFbDatabase& db, const QVariant& ticket) {
    TFbTransactionScope scope(*db.WriteTransaction());
    const int status =
        TFbQuery::SelectValue(&db, db.WriteTransaction(),
                              QStringLiteral("execute procedure REDEEM_LOGIN_TICKET(:T)"),
                              {{QStringLiteral("T"), ticket}})
            .toInt();
    scope.Commit();
    return status;
  };
  auto main = Connect();
  EXPECT_TRUE(issue(*main).isNull()) << "nobody logged in hands on nobody";
  ASSERT_EQ(LogIn(*main, "r_manager"), 0);
  const QVariant ticket = issue(*main);
  ASSERT_EQ(ticket.toString().size(), 64);
  auto background = Connect();
  EXPECT_EQ(SessionOf(*background), QStringLiteral("0/0"));
  EXPECT_EQ(redeem(*background, ticket), 0);
  EXPECT_EQ(SessionOf(*background), QStringLiteral("%1/6").arg(kManager));
  EXPECT_EQ(redeem(*Connect(), ticket), 1) << "a ticket serves once";
  EXPECT_THROW(TFbQuery::SelectValue(background.get(), background->ReadTransaction(),
                                     QStringLiteral("select TICKET from S_LOGIN_TICKETS")),
               EFbError)
      << "the programs' user reads no ticket";
  const QVariant own = issue(*main);
  EXPECT_EQ(redeem(*main, own), 1) << "the issuer's own";
  EXPECT_EQ(redeem(*background, own), 1) << "used up by the issuer's try";
  const QVariant late = issue(*main);
  RunIsql(
      QStringLiteral("update S_LOGIN_TICKETS set EXPIRES_AT = dateadd(-1 second to "
                     "current_timestamp); commit;"));
  auto other = Connect();
  EXPECT_EQ(redeem(*other, late), 4);
  EXPECT_EQ(SessionOf(*other), QStringLiteral("0/0"));
  EXPECT_EQ(SessionOf(*main), QStringLiteral("%1/6").arg(kManager));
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
