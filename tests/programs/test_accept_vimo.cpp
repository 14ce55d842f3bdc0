// The cash desk as a cashier works it: the real vimo program started by its own start-up with a
// cashier's token, against the real server and the hardware-service double (its register and
// printer), driven through its input script with the default layer's tool buttons. One run of
// the program, in the order of a working day: the questions of the start (yesterday's open
// receipt, yesterday's fiscal shift), a sale printed on close, a discounted sale returned from
// its receipt view, a mixed receipt reopened and closed again, a card whose discount changes
// the payment method, and the day's handover report.
// Each outcome is read from the database and from what the double received.
#include <QDate>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "pellixdouble.h"
#include "programrun.h"
#include "testdatabase.h"
#include "testprocess.h"

// Failures show the texts.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using KorvenaTest::IsqlValues;
using KorvenaTest::RunIsql;
using KorvenaTest::TestDatabase;

constexpr int kOldReceipt = 9950;
const char* const kBread = "4820000000017";  // 24.50
const char* const kMilk = "4820000000024";   // 39.90
const char* const kSenior = "senior";
const char* const kSeniorPassword = "senior-22";
const char* const kSale = "frmVimoMain/frmCashdesk";

KorvenaTest::TPellixDouble& Pellix() {
  static KorvenaTest::TPellixDouble pellix;
  return pellix;
}

std::unique_ptr<KorvenaTest::TScriptedProgram>& Program() {
  static std::unique_ptr<KorvenaTest::TScriptedProgram> program;
  return program;
}

// One value of a select (the values of several rows joined by "|").
QString Value(const QString& select) { return IsqlValues(select).join('|'); }

// Waits until the select gives `want`: the program writes it in its own time. Gives the last
// value read.
QString WaitValue(const QString& select, const QString& want) {
  QString last;
  for (int i = 0; i < 1200; ++i) {
    last = Value(select);
    if (last == want) break;
    QThread::msleep(100);
  }
  return last;
}

// The id of this desk's open receipt once there is exactly one (0 when none appears).
int WaitOpenReceipt() {
  const QString sql = QStringLiteral(
      "select id from out_check where cachedesk = 1 and commited = 0 and coalesce(deleted, 0) = 0");
  for (int i = 0; i < 1200; ++i) {
    const QStringList ids = IsqlValues(sql);
    if (ids.size() == 1) return ids.first().toInt();
    QThread::msleep(100);
  }
  return 0;
}

QString Committed(int id) {
  return QStringLiteral("select commited from out_check where id = %1").arg(id);
}

QString PayForm(int id) {
  return QStringLiteral("select pay_form from out_check where id = %1").arg(id);
}

// The receipt's undeleted money rows as "form/type/sum/booked", in order.
QString MoneyRows(int id) {
  return QStringLiteral(
             "select cast(list(r, ' ') as varchar(400)) from (select pay_form || '/' || pay_type "
             "|| '/' || pay_summ || "
             "'/' || commited as r from m_money where doc_type = 3 and doc_id = %1 and deleted = "
             "0 order by id)")
      .arg(id);
}

QString SumOf(int id) {
  return Value(QStringLiteral("select sll_summ from out_check where id = %1").arg(id));
}

QString BookedSum(int id) {
  return Value(QStringLiteral("select coalesce(sum(pay_summ), 0) from m_money where doc_type = 3 "
                              "and doc_id = %1 and deleted = 0 and commited = 1")
                   .arg(id));
}

// A field emptied and typed into, as the cashier does.
QString Retype(const QString& path, const QString& text) {
  return QStringLiteral("key %1 Ctrl+A\nkey %1 Backspace\ntype %1 %2\n").arg(path, text);
}

// The login dialog answered by the senior cashier.
QString SeniorLogin() {
  return Retype("dlgLogin/edtUsername", kSenior) + Retype("dlgLogin/edtPassword", kSeniorPassword) +
         "key dlgLogin/edtPassword Return\n";
}

// A code typed on the sale screen and Enter, as a keyboard-wedge scanner types it.
QString Typed(const QString& code) {
  return QStringLiteral("type %1 %2\nkey %1 Return\n").arg(kSale, code);
}

// The commit button: its login, then the receipt closes in that worker's name.
QString CommitByButton() { return "click frmVimoMain/tbtCommit\n" + SeniorLogin(); }

// The database's tag that starts the codes the programs print (cards, receipts).
QString DatabaseTag() {
  return Value(QStringLiteral("select reverse(left(db_uuid, 8)) from s_dbsettings"));
}

QString PrintedText(int job) {
  const QList<KorvenaTest::TPellixPrintJob> jobs = Pellix().PrintJobs();
  return job < jobs.size() ? QString::fromUtf8(jobs[job].Content) : QString();
}

void Seed() {
  const QDate today = QDate::currentDate();
  RunIsql(
      QStringLiteral(
          "INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (1, 'Каса 1');"
          "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '%1') "
          "MATCHING (KEY_NAME);"
          "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '%2') "
          "MATCHING (KEY_NAME);"
          "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (101, 'Хліб', 1, 1, "
          "0);"
          "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (102, 'Молоко', 1, "
          "1, 0);"
          "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1, 101, '4820000000017');"
          "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (2, 102, '4820000000024');"
          "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (1, "
          "101, '4820000000017', 18, 24.50);"
          "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (2, "
          "102, '4820000000024', 30, 39.90);"
          // A client card with a 5 % discount, and a client with bonuses to pay with.
          "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (301, "
          "'Клієнт', 'Клієнт', 4, '301', 0);"
          "INSERT INTO S_REDUCESYSTEM (PRIORITY, CONTRAGENT_ID, PERCENT_VALUE) VALUES (1, 301, 5);"
          // A client whose 10 % is paid by the card terminal.
          "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (321, "
          "'Терміналом', 'Терміналом', 4, '321', 0);"
          "INSERT INTO S_REDUCESYSTEM (PRIORITY, CONTRAGENT_ID, PERCENT_VALUE, REDUCE_ACTION_TYPE, "
          "REDUCE_ACTION_PARAM) VALUES (1, 321, 10, 1, 3);"
          "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (311, "
          "'Бонусний клієнт', 'Бонус', 4, '311', 0);"
          "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID) VALUES (3111, 311, 'Бонусний', "
          "101);"
          "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID, IS_DEFAULT) VALUES (3112, 311, "
          "'Основний', 1, 1);"
          "INSERT INTO M_MONEY (PAY_SUMM, PAY_FORM, INCOMING, EXT_CONTRAGENT, CURRENCY, COMMITED, "
          "DELETED) VALUES (100000, 7, 0, 311, 101, 1, 0);"
          "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (501, 'Оксана', "
          "'Касир', 0, 'cashier');"
          "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (502, 'Петро', "
          "'Старший', 2, 'senior');"
          "INSERT INTO R_RRO (ID, NAME, ORGNM, TIN, POINTNM, POINTADDR, CASHREGISTERNUM, "
          "CASHDESKNUM) VALUES (91, 'ПРРО 91', 'ФОП Коваль', '3012345678', 'Крамниця', 'Київ', "
          "'4000000091', '1');"
          // The company's layer: receipts without a login per receipt, printed when closed.
          "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
          "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_vimo', 'company', NULL, 'Behaviour:\n  "
          "cashdesk:\n    strict_new_check: false\n    strict_close_check: false\n  printer:\n    "
          "autoprint_plain_check:\n      enabled: true\n');"
          // This computer: desk 1 of storage 1, register 91 and the printer on the double.
          "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
          "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n  "
          "cashdesk: 1\n  rro: 91\npellix:\n  enabled: true\n  url: %3/\n  scaner:\n    enabled: "
          "true\n    name: SC1\n  printer:\n    enabled: true\n    name: P1\n  rro:\n    enabled: "
          "true\n    id: 91\n    name: R91\n');"
          // Left from yesterday: an open receipt of bread and the register's fiscal shift.
          "INSERT INTO OUT_CHECK (ID, DOC_DATE, PAY_FORM, COMMITED, DELETED, STORAGE, CACHEDESK, "
          "OPERATOR) VALUES (%4, CURRENT_DATE - 1, 1, 0, 0, 1, 1, 501);"
          "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT) VALUES (%4, "
          "'4820000000017', 1);"
          "INSERT INTO RRO_SHIFTS (RRO_ID, CASHIER, SHIFT_START) VALUES (91, 'Петро Старший', "
          "DATEADD(-1 DAY TO CURRENT_TIMESTAMP));"
          "COMMIT;")
          .arg(today.addDays(-60).toString(Qt::ISODate), today.addDays(60).toString(Qt::ISODate),
               Pellix().BaseURL())
          .arg(kOldReceipt));
  KorvenaTest::SetWorkerPassword(QStringLiteral("senior"), QString::fromLatin1(kSeniorPassword));
}

class VimoAcceptance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Seed();
    // The tool bar comes from the default layer the program generates, as `scripts/run` makes it.
    const KorvenaTest::TProgramRun made = KorvenaTest::RunProgram(
        "vimo", {"dbname=" + TestDatabase().ConnectString, "genconfig=true"},
        KorvenaTest::ProgramEnv(), 120000);
    ASSERT_FALSE(made.TimedOut) << made.StdErr.toStdString();
    ASSERT_EQ(made.ExitCode, 0) << made.StdErr.toStdString();
    const QString token = KorvenaTest::IssueWorkerToken("cashier", 8);
    ASSERT_FALSE(token.isEmpty());
    Program() = std::make_unique<KorvenaTest::TScriptedProgram>("vimo", "app_vimo", token);
  }
  static void TearDownTestSuite() {
    if (!Program()) return;
    const QString log = Program()->Finish();
    const QString errors = Program()->Errors();
    EXPECT_FALSE(errors.contains("SCRIPT ERROR")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("MESSAGE error")) << errors.toStdString() << log.toStdString();
    Program().reset();
  }
  void SetUp() override {
    ASSERT_TRUE(Program() && Program()->Started()) << "the program did not start";
  }
  // What the program wrote to standard error so far, for failure messages.
  static std::string Errors() { return Program()->Errors().toStdString(); }
  KorvenaTest::TScriptedProgram& Vimo() { return *Program(); }
};

TEST_F(VimoAcceptance, yesterdays_open_receipt_is_offered_at_start_and_moved_to_today) {
  ASSERT_EQ(Vimo().Expect("dlgSelOptions/rbOption0", "Перемістити чеки на сьогодні"),
            QStringLiteral("Перемістити чеки на сьогодні"))
      << Errors();
  EXPECT_EQ(Vimo().Text("dlgSelOptions/rbOption1"),
            QStringLiteral("Не переміщувати чеки і здати касу заднім числом"));
  Vimo().Send("click dlgSelOptions/rbOption0\nclick dlgSelOptions/btnOK");
  EXPECT_EQ(
      WaitValue(QStringLiteral("select doc_date from out_check where id = %1").arg(kOldReceipt),
                QDate::currentDate().toString(Qt::ISODate)),
      QDate::currentDate().toString(Qt::ISODate))
      << Errors();
  EXPECT_EQ(Value(Committed(kOldReceipt)), QStringLiteral("0")) << "moved, still open";
}

TEST_F(VimoAcceptance, yesterdays_fiscal_shift_is_offered_and_closed_with_its_z_report) {
  ASSERT_EQ(Vimo().Expect("dlgSelOptions/rbOption0", "Спробувати автоматично закрити"),
            QStringLiteral("Спробувати автоматично закрити"))
      << Errors();
  Vimo().Send("click dlgSelOptions/rbOption0\nclick dlgSelOptions/btnOK");
  EXPECT_EQ(WaitValue(QStringLiteral("select count(*) from rro_shifts where rro_id = 91 and "
                                     "shift_end is null"),
                      QStringLiteral("0")),
            QStringLiteral("0"))
      << Errors();
  // The service got the Z report, then the closing; the queue holds both as registered.
  QStringList sent;
  for (const KorvenaTest::TPellixFiscalDoc& d : Pellix().FiscalDocs())
    sent << (d.XML.contains("<ZREP>") ? QStringLiteral("Z") : QString::number(d.DocType));
  EXPECT_EQ(sent, (QStringList{"Z", "101"}));
  EXPECT_EQ(
      Value(QStringLiteral(
          "select cast(list(doc_type || '/' || doc_status, ' ') as varchar(400)) from (select "
          "doc_type, doc_status from rro_docs where rro_id = 91 order by "
          "id)")),
      QStringLiteral("32768/1 101/1"));
}

TEST_F(VimoAcceptance, a_sale_closed_by_the_commit_button_prints_on_the_hardware_printer) {
  // Yesterday's receipt is the current one: the cashier adds milk and closes it.
  Vimo().Send(Typed(QString::fromLatin1(kMilk)));
  ASSERT_EQ(WaitValue(QStringLiteral("select count(*) from out_checkbody where check_id = %1 and "
                                     "coalesce(deleted, 0) = 0")
                          .arg(kOldReceipt),
                      QStringLiteral("2")),
            QStringLiteral("2"))
      << Errors();
  Vimo().Send(CommitByButton());
  ASSERT_EQ(WaitValue(Committed(kOldReceipt), "1"), QStringLiteral("1")) << Errors();
  EXPECT_EQ(SumOf(kOldReceipt), QStringLiteral("64.40"));
  EXPECT_EQ(Value(MoneyRows(kOldReceipt)), QStringLiteral("1/3/64.40/1"));
  EXPECT_EQ(Value(QStringLiteral("select operator from out_check where id = %1").arg(kOldReceipt)),
            QStringLiteral("502"))
      << "closed in the name of the worker who logged in";
  ASSERT_TRUE(KorvenaTest::WaitUntil([] { return Pellix().PrintJobs().size() == 1; }, 60000))
      << Errors();
  EXPECT_EQ(Pellix().PrintJobs()[0].Printer, QStringLiteral("P1"));
  const QString printed = PrintedText(0);
  EXPECT_TRUE(printed.contains(QStringLiteral("Хліб")) &&
              printed.contains(QStringLiteral("Молоко")))
      << printed.toStdString();
}

TEST_F(VimoAcceptance, a_discounted_sale_returned_from_its_receipt_view_refunds_what_was_paid) {
  ASSERT_TRUE(KorvenaTest::WaitUntil([] { return Pellix().ClientCount() >= 1; }, 60000))
      << "the program never connected to the event socket";
  const QString tag = DatabaseTag();
  Vimo().Send("click frmVimoMain/tbtNew");
  const int sold = WaitOpenReceipt();
  ASSERT_GT(sold, 0) << Errors();
  // The client's card through the hardware service's scanner, the bread typed by the wedge.
  Pellix().SendScan(tag + "07301");
  ASSERT_EQ(
      WaitValue(QStringLiteral("select ext_contragent from out_check where id = %1").arg(sold),
                "301"),
      QStringLiteral("301"))
      << Errors();
  Vimo().Send(Typed(QString::fromLatin1(kBread)));
  ASSERT_EQ(
      WaitValue(QStringLiteral("select count(*) from out_checkbody where check_id = %1").arg(sold),
                "1"),
      QStringLiteral("1"))
      << Errors();
  Vimo().Send(CommitByButton());
  ASSERT_EQ(WaitValue(Committed(sold), "1"), QStringLiteral("1")) << Errors();
  const QString paid = SumOf(sold);
  EXPECT_EQ(paid, QStringLiteral("23.28")) << "24.50 less 5 %: 23.275 rounded half up";

  // The printed receipt's code, the database's tag first, read by the wedge scanner: the
  // receipt view, and its return.
  Vimo().Send(Typed(tag + "03" + QString::number(sold)));
  ASSERT_TRUE(Vimo().Text("dlgShowCheck/pnlHeaderinfo").has_value()) << Errors();
  Vimo().Send("click dlgShowCheck/btnReturn");
  const int refund = WaitOpenReceipt();
  ASSERT_GT(refund, 0) << Errors();
  EXPECT_NE(refund, sold);
  EXPECT_EQ(WaitValue(QStringLiteral("select sll_summ from out_check where id = %1").arg(refund),
                      "-" + paid),
            "-" + paid)
      << "the return carries the sold price with its discount";
  Vimo().Send(CommitByButton());
  ASSERT_EQ(WaitValue(Committed(refund), "1"), QStringLiteral("1")) << Errors();
  EXPECT_EQ(
      Value(QStringLiteral(
                "select cast(list(incoming || '/' || pay_summ) as varchar(400)) from m_money where "
                "doc_type = 3 and doc_id = %1 and deleted = 0")
                .arg(refund)),
      "0/" + paid)
      << "the refund is money out";
  EXPECT_EQ(
      Value(QStringLiteral(
                "select cast(list(incoming || '/' || pay_summ) as varchar(400)) from m_money where "
                "doc_type = 3 and doc_id = %1 and deleted = 0")
                .arg(sold)),
      "1/" + paid)
      << "the sale keeps its own money in";
}

TEST_F(VimoAcceptance, a_mixed_receipt_reopened_and_closed_again_has_money_rows_equal_to_its_sum) {
  const QString tag = DatabaseTag();
  Vimo().Send("click frmVimoMain/tbtNew");
  const int id = WaitOpenReceipt();
  ASSERT_GT(id, 0) << Errors();
  Vimo().Send(Typed(QString::fromLatin1(kBread)) + Typed(QString::fromLatin1(kMilk)));
  ASSERT_EQ(
      WaitValue(QStringLiteral("select count(*) from out_checkbody where check_id = %1").arg(id),
                "2"),
      QStringLiteral("2"))
      << Errors();
  Pellix().SendScan(tag + "07311");
  ASSERT_EQ(WaitValue(QStringLiteral("select ext_contragent from out_check where id = %1").arg(id),
                      "311"),
            QStringLiteral("311"))
      << Errors();
  ASSERT_EQ(SumOf(id), QStringLiteral("64.40"));
  // 30 in bonuses, the rest of 40 in cash.
  Vimo().Send(QStringLiteral("click %1/btnPayWithBonus\n").arg(kSale) +
              Retype("dlgBonusCalcs/enePayWithBonus", "30") +
              Retype("dlgBonusCalcs/enePayWithCash", "40") + "click dlgBonusCalcs/btnOK\n");
  EXPECT_EQ(WaitValue(PayForm(id), "5"), QStringLiteral("5")) << Errors();
  Vimo().Send(CommitByButton());
  ASSERT_EQ(WaitValue(Committed(id), "1"), QStringLiteral("1")) << Errors();
  EXPECT_EQ(Value(MoneyRows(id)), QStringLiteral("7/1/30.00/1 1/3/34.40/1"));

  // Reopened by the cancel button and a senior's login: the payment is kept, not booked.
  Vimo().Send("click frmVimoMain/tbtDrop\n" + SeniorLogin());
  ASSERT_EQ(WaitValue(Committed(id), "0"), QStringLiteral("0")) << Errors();
  EXPECT_EQ(Value(MoneyRows(id)), QStringLiteral("7/1/30.00/0 1/3/34.40/0"));
  Vimo().Send(CommitByButton());
  ASSERT_EQ(WaitValue(Committed(id), "1"), QStringLiteral("1")) << Errors();
  EXPECT_EQ(Value(MoneyRows(id)), QStringLiteral("7/1/30.00/1 1/3/34.40/1"));
  EXPECT_EQ(BookedSum(id), SumOf(id)) << "the booked rows add up to the receipt";
}

TEST_F(VimoAcceptance, a_card_whose_rule_changes_the_payment_method_closes_by_the_terminal) {
  const QString tag = DatabaseTag();
  Vimo().Send("click frmVimoMain/tbtNew");
  const int id = WaitOpenReceipt();
  ASSERT_GT(id, 0) << Errors();
  Pellix().SendScan(tag + "07321");
  ASSERT_EQ(WaitValue(QStringLiteral("select ext_contragent from out_check where id = %1").arg(id),
                      "321"),
            QStringLiteral("321"))
      << Errors();
  Vimo().Send(Typed(QString::fromLatin1(kBread)));
  EXPECT_EQ(WaitValue(PayForm(id), "3"), QStringLiteral("3")) << Errors();
  Vimo().Send(CommitByButton());
  ASSERT_EQ(WaitValue(Committed(id), "1"), QStringLiteral("1")) << Errors();
  EXPECT_EQ(Value(MoneyRows(id)), QStringLiteral("3/1/22.05/1"));
}

TEST_F(VimoAcceptance, the_days_handover_prints_its_report_on_the_hardware_printer) {
  const qsizetype before = Pellix().PrintJobs().size();
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  const QString cash = Value(QStringLiteral(
      "select sum(sll_summ) from out_check where doc_date = current_date and commited = 1 and "
      "pay_form = 1 and deleted = 0 and cachedesk = 1"));
  Vimo().Send("click frmVimoMain/tbtPassCash");
  // The proposed handover is the day's cash.
  const std::optional<QString> proposed = Vimo().Text("dlgPassCash/edtCash");
  ASSERT_TRUE(proposed.has_value()) << Errors();
  EXPECT_EQ(QString(*proposed).replace(',', '.'), cash);
  Vimo().Send("click dlgPassCash/chbPrintReport\n" + Retype("dlgPassCash/edtLogin", kSenior) +
              Retype("dlgPassCash/edtPassword", kSeniorPassword) + "click dlgPassCash/btnOK\n");
  EXPECT_EQ(WaitValue(QStringLiteral("select p_summ from s_cash where p_date = '%1' and p_storage "
                                     "= 1 and p_cachedesk = 1")
                          .arg(today),
                      cash),
            cash)
      << Errors();
  ASSERT_TRUE(
      KorvenaTest::WaitUntil([before] { return Pellix().PrintJobs().size() == before + 1; }, 60000))
      << Errors();
  const QString report = PrintedText(int(before));
  EXPECT_TRUE(report.contains("\"report\"")) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Петро Старший"))) << report.toStdString();
}

}  // namespace
