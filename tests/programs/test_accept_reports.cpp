// The back office's report windows in the real program: each opened from its menu item with the
// input script, as a user opens it, on a seeded stock (deliveries, receipts and a move on two
// storages, bank payments), its rows, cells and footer sums read and compared with figures the
// database gives by hand. One program run per group of windows.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "acceptcase.h"
#include "teststock.h"

namespace {

using namespace KorvenaTest;

// Path prefix of everything inside the back office's main window. Menu items stand directly under
// it ("frmDorvaMain/mniRepCalcs") and so do the report windows with their fields
// ("frmDorvaMain/frmRpCCalcs/edbIncoming"). Dialogs such as dlgPayment are addressed by their own
// name, without this prefix.
const QString M = QStringLiteral("frmDorvaMain/");

// The shared stock (teststock.h); regular client 960, distributor 970. Receipts: 5401 in
// March (storage 1, sugar 2 at 26, client 960), today 5402 (storage 2, flour 1 at 15) and 5403
// (storage 1, sugar 1 at 26); the sale prices given are no manual prices, so closing a receipt
// sells at the list price. Bank account 5501 of 951: 100 in, 30 out.
void SeedReports() {
  // The suites of this file share one database: the first to start seeds it.
  static bool seeded = false;
  // SetUpTestSuite is inherited by the analyst's suite, so one test process comes here twice. A
  // second pass would insert the same fixed ids again, and the bank movements, whose ids come from
  // a generator, would be doubled.
  if (seeded) return;
  // Set before the script runs, so a seed that failed is not tried again by the next suite over
  // half-made data.
  seeded = true;
  // Each receipt is inserted open, gets its line, and is set COMMITED = 1 last. Keep that order in
  // new documents, as closing works on the lines already there. Receipt 5401 shows the effect: its
  // line is given SLL_PRICE 25, yet the March checks expect 2 x 26 = 52. The two receipts dated
  // current_date move with the day of the run, so checks that include them ask the database for
  // the figure.
  const QString sales = QStringLiteral(
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (960, 'Клієнт Перший', "
      "'Перший', 9); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (970, 'Дистриб''ютор А', "
      "'А-дистриб''ютор', 8); "
      "INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (5601, 'Каса 1', 1); "
      "INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (5602, 'Каса 2', 2); "
      "INSERT INTO OUT_CHECK (ID, STORAGE, CACHEDESK, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, "
      "PAY_FORM) VALUES (5401, 1, 5601, 951, 960, '2026-03-05', 1); "
      "INSERT INTO OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT) "
      "VALUES (5401, 5001, '2000000005001', 26, 25, 2); "
      "UPDATE OUT_CHECK SET COMMITED = 1 WHERE ID = 5401; "
      "INSERT INTO OUT_CHECK (ID, STORAGE, CACHEDESK, INT_CONTRAGENT, DOC_DATE, PAY_FORM) "
      "VALUES (5402, 2, 5602, 951, current_date, 1); "
      "INSERT INTO OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT) "
      "VALUES (5402, 5002, '2000000005002', 15, 12.5, 1); "
      "UPDATE OUT_CHECK SET COMMITED = 1 WHERE ID = 5402; "
      "INSERT INTO OUT_CHECK (ID, STORAGE, CACHEDESK, INT_CONTRAGENT, DOC_DATE, PAY_FORM) "
      "VALUES (5403, 1, 5601, 951, current_date, 1); "
      "INSERT INTO OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT) "
      "VALUES (5403, 5001, '2000000005001', 26, 26, 1); "
      "UPDATE OUT_CHECK SET COMMITED = 1 WHERE ID = 5403; "
      "INSERT INTO C_NETMARKET (CAGENT_ID, DOC_ID, DOC_TYPE) VALUES (970, 5401, 3); "
      "INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT) VALUES (5501, 951, 'Банк', 'UA01'); "
      "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, INT_CONTRAGENT, "
      "EXT_CONTRAGENT, BANK_ID, COMMITED, DELETED) VALUES (GEN_ID(GEN_M_MONEY_ID, 1), "
      "'2026-03-10', 100, 2, 1, 1, 951, 952, 5501, 1, 0); "
      "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, INT_CONTRAGENT, "
      "EXT_CONTRAGENT, BANK_ID, COMMITED, DELETED) VALUES (GEN_ID(GEN_M_MONEY_ID, 1), "
      "'2026-03-11', 30, 2, 1, 0, 951, 952, 5501, 1, 0); "
      "INSERT INTO R_CURRENCIES (ID, NAME, COURSE_VALUE) VALUES (5801, 'Євро', 45); "
      "COMMIT;");
  // The stock script has to come first: the sales refer to goods 5001 and 5002 and to
  // counterparties 951 and 952, none of which they insert themselves.
  RunIsql(StockSeedSql() + sales);
}

// What the accounting, fiscal-register, excise, work-time, repair and order reports read, each
// figure of their checks known from here:
// - sugar at storage 1 repriced from 25.00 to 27.50 on 11.02 with 7 in stock: 17.50 added;
// - accounts Z01, Z02 and its child Z021: 100 from Z021 to Z01 in December (before the
//   period), 40 from Z01 to Z021 on 10.03, 15 from Z021 to Z01 on 12.03;
// - fiscal report 12 of 05.03: 76.00, 50.00 and 26.00 in its first two groups;
// - delivery 5203 to storage 1: 12 vodka 5003 with an excise mark at 80, 5 screens 5004 at 120;
// - master 5981 worked 08:00-17:30 on 05.03 and 09:00-13:15 on 06.03;
// - repair Р-1 (in 02.03, out 04.03 repaired): work 5005 paid 300, screen 5004 cost 120 and
//   paid 200, both of master 5981; Р-2 (in 03.03, out 05.03 refused); Р-3 (in 06.03, serial
//   SN-1 of warranty card 5901) still in repair;
// - orders of client 960: 2 sugar at 25 on 08.03 (ordered), 1 flour at 15 on 09.03 (done).
void SeedKnownFigures() {
  // Unlike SeedReports this has no guard: the ids are fixed, so it may run once per database, and
  // one case calls it. What it commits stays for the cases that run later. Delivery 5203, for
  // example, adds 12 x 80 + 5 x 120 = 1560.00 to supplier 952, which is why the other cases count
  // that supplier's documents with SQL instead of fixed numbers.
  RunIsql(QStringLiteral(
      "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE, "
      "CURRENT_STORAGE, CURRENT_SAMOUNT) VALUES (5951, 5001, '2000000005001', 20, 25, "
      "'2026-02-10 09:00:00', 1, 7); "
      "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE, "
      "CURRENT_STORAGE, CURRENT_SAMOUNT) VALUES (5952, 5001, '2000000005001', 20, 27.5, "
      "'2026-02-11 09:00:00', 1, 7); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5961, null, 'Z01', 'Каса'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5962, null, 'Z02', 'Банк'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5963, 5962, 'Z021', "
      "'Поточний'); "
      "INSERT INTO M_ACC_ENTRIES (ID, DATE_OP, DT_ID, KT_ID, A_SUMM, DOC_TYPE) VALUES (5965, "
      "'2025-12-20', 5961, 5963, 100, 8); "
      "INSERT INTO M_ACC_ENTRIES (ID, DATE_OP, DT_ID, KT_ID, A_SUMM, DOC_TYPE) VALUES (5966, "
      "'2026-03-10', 5963, 5961, 40, 8); "
      "INSERT INTO M_ACC_ENTRIES (ID, DATE_OP, DT_ID, KT_ID, A_SUMM, DOC_TYPE) VALUES (5967, "
      "'2026-03-12', 5961, 5963, 15, 8); "
      "INSERT INTO ECR_REPORTS (ID, ECR_ID, REPORT_ID, REPORT_TS, TOTAL_SUMM, GROUP1_SUMM, "
      "GROUP2_SUMM) VALUES (5971, 1, 12, '2026-03-05 21:00:00', 76, 50, 26); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (5003, 'Горілка'); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (5004, 'Екран'); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (5005, 'Заміна екрану', 2); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5003, 5003, '2000000005003'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5004, 5004, '2000000005004'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5005, 5005, '2000000005005'); "
      "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) VALUES (5203, 951, 952, 'П-3', '2026-03-07', 1); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE, EXCISE_MARK) "
      "VALUES (5203, 5003, 12, 80, 'AAB0000123'); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5203, 5004, "
      "5, 120); "
      "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5203; "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (5981, 'Іван', "
      "'Майстренко', 1, 'master'); "
      "INSERT INTO S_WORKTIMES (ID, WORKER_ID, TIME_START, TIME_STOP) VALUES (5985, 5981, "
      "'2026-03-05 08:00:00', '2026-03-05 17:30:00'); "
      "INSERT INTO S_WORKTIMES (ID, WORKER_ID, TIME_START, TIME_STOP) VALUES (5986, 5981, "
      "'2026-03-06 09:00:00', '2026-03-06 13:15:00'); "
      "INSERT INTO INT_REPAIR (ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_REPAIR_TIME, "
      "REPAIR_NUMBER, REPAIR_DEFECT, CLIENT_NAME, TOVAR_SERIAL, STORAGE, CACHEDESK) VALUES (5991, "
      "951, 960, '2026-03-02 10:00:00', 'Р-1', 'Розбитий екран', 'Петро', 'SN-7', 1, 5601); "
      "INSERT INTO INT_REPAIRBODY (REPAIR_ID, TOVAR_ID, TOVAR_CODE, TOVAR_AMOUNT, TOVAR_INC, "
      "TOVAR_OUT, TOVAR_SLL, OPERATOR_ID) VALUES (5991, 5005, '2000000005005', 1, 0, 300, 300, "
      "5981); "
      "INSERT INTO INT_REPAIRBODY (REPAIR_ID, TOVAR_ID, TOVAR_CODE, TOVAR_AMOUNT, TOVAR_INC, "
      "TOVAR_OUT, TOVAR_SLL, OPERATOR_ID) VALUES (5991, 5004, '2000000005004', 1, 120, 200, 200, "
      "5981); "
      "UPDATE INT_REPAIR SET COMMITED = 1, FINISHED = 1, SUCCESS = 1, OUT_OPERATOR_ID = 5981, "
      "OUT_REPAIR_TIME = '2026-03-04 15:00:00' WHERE ID = 5991; "
      "INSERT INTO INT_REPAIR (ID, INT_CONTRAGENT, INC_REPAIR_TIME, REPAIR_NUMBER, "
      "REPAIR_DEFECT, CLIENT_NAME, STORAGE, CACHEDESK) VALUES (5992, 951, '2026-03-03 11:00:00', "
      "'Р-2', 'Не вмикається', 'Олена', 1, 5601); "
      "UPDATE INT_REPAIR SET COMMITED = 1, FINISHED = 1, SUCCESS = 0, OUT_OPERATOR_ID = 5981, "
      "OUT_REPAIR_TIME = '2026-03-05 12:00:00' WHERE ID = 5992; "
      "INSERT INTO INT_REPAIR (ID, INT_CONTRAGENT, INC_REPAIR_TIME, REPAIR_NUMBER, "
      "REPAIR_DEFECT, CLIENT_NAME, TOVAR_ID, TOVAR_SERIAL, STORAGE, CACHEDESK) VALUES (5993, 951, "
      "'2026-03-06 09:30:00', 'Р-3', 'Не заряджається', 'Клієнт', 5001, 'SN-1', 1, 5601); "
      "INSERT INTO S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, CHECK_POS, TOVAR_SERIAL, CLIENT_NAME, "
      "GUARANTY_BEFORE) VALUES (5901, 5001, 5401, 1, 'SN-1', 'Клієнт', '2027-03-05'); "
      "INSERT INTO S_SERVICES (ID, CLIENT_ID, ORDER_DATE, TOVAR_ID, TOVAR_AMOUNT, TOVAR_PRICE, "
      "SERVICE_PROCESS, WORKER_ID) VALUES (5995, 960, '2026-03-08', 5001, 2, 25, 1, 5981); "
      "INSERT INTO S_SERVICES (ID, CLIENT_ID, ORDER_DATE, TOVAR_ID, TOVAR_AMOUNT, TOVAR_PRICE, "
      "SERVICE_PROCESS, WORKER_ID) VALUES (5996, 960, '2026-03-09', 5002, 1, 15, 3, 5981); "
      "COMMIT;"));
}

// The back office started for each case and its script's errors checked at the end, but for
// the refusals a case expects.
class AcceptReports : public ::testing::Test {
 protected:
  // Runs before the first case's SetUp, so the data is committed before a program of this suite
  // starts.
  static void SetUpTestSuite() { SeedReports(); }
  void SetUp() override {
    Dorva = StartDorva();
    // A failure here skips the case's body, but GoogleTest still calls TearDown, which therefore
    // has to cope with a null Dorva.
    ASSERT_TRUE(Dorva);
  }
  void TearDown() override {
    if (!Dorva) return;
    // A copy of the error output, so that the expected refusals can be cut out of it below.
    QString err = Dorva->Errors();
    // Each expected refusal must have been shown and is then removed from the text. The refusals
    // themselves begin with "MESSAGE error", so without the removal the last check would fail on
    // them. What remains after the loop is unexpected. The removal takes out each occurrence of
    // the text, so a refusal shown twice passes as well.
    for (const QString& refusal : Refusals) {
      EXPECT_TRUE(err.contains(refusal)) << refusal.toStdString() << "\n" << err.toStdString();
      err.remove(refusal);
    }
    EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
    EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
  }
  // Owned by the fixture and new for each case, so windows left open by one case do not reach the
  // next. Null until SetUp has started the program.
  std::unique_ptr<TScriptedProgram> Dorva;
  // Filled by the case's body and read in TearDown. Each entry is the message as it stands in the
  // error output, from "MESSAGE error: " on and with its line breaks, because it is searched for
  // as one piece.
  QStringList Refusals;  // the error messages the case makes the program show
};

// An analyst of the same shop: the back office started by the analyst's token.
class AcceptReportsAsAnalyst : public AcceptReports {
 protected:
  // Replaces the base SetUp without calling it, so a single program is started, under the
  // analyst's token. The seeding and the check of the errors in TearDown are inherited.
  void SetUp() override {
    ASSERT_FALSE(AcceptanceToken().isEmpty());
    // This runs before each case of the suite, so the worker is written with "update or insert ...
    // matching (ID)": a plain insert would fail the second time. The commit makes the row visible
    // to the other connections that issue the token and run the program.
    RunIsql(
        "update or insert into R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) values (32, "
        "'Аналітик', 'Звітів', 5, 'reader') matching (ID); commit;");
    // The token is issued by login, so the worker has to be stored before this line.
    const QString token = IssueWorkerToken(QStringLiteral("reader"), 2);
    ASSERT_FALSE(token.isEmpty());
    // Stored in the fixture's member at once, so that TearDown can still report the program's
    // errors when one of the next two checks fails.
    Dorva = std::make_unique<TScriptedProgram>("dorva", "app_dorva", token);
    ASSERT_TRUE(Dorva->Started());
    // The status bar tells that the login by token is done. The case's first menu click must not
    // be sent before that.
    ASSERT_TRUE(
        Dorva->Expect("frmDorvaMain/StatusPanel0", QString::fromUtf8("Зареєстровано по токену")))
        << Dorva->Errors().toStdString();
  }
};

// The work period as an SQL range.
QString Period() {
  // The spaces at both ends are part of the contract: callers append this straight to a column
  // name, as in "and C.DOC_DATE" + period, and may go on after it. Both days belong to the range,
  // as SQL's between includes its ends.
  return QStringLiteral(" between '%1' and '%2' ").arg(PeriodStart(), PeriodStop());
}

// The storage a report's list shows: its id, 0 for every storage.
int ShownStorage(TScriptedProgram& dorva, const QString& window) {
  // Needs the window to be open already. A list whose text cannot be read gives an empty name,
  // which ends up as 0 below.
  const QString name = dorva.Text(M + window + "/cmbStorages").value_or(QString());
  // The entry for all storages, such as "Всі точки продажу", is no storage's name, so max(ID) over
  // no rows is null and coalesce turns it into 0. RestsBy reads that 0 as every storage.
  return SqlCount("select coalesce(max(ID), 0) from R_STORAGES where NAME = '" + name + "'");
}

// The rest of each goods item in a storage (0: every storage) by hand from the register.
QString RestsBy(int storage) {
  const QString s = QString::number(storage);
  // The condition under which a register row counts as received. With storage 0 any receiving
  // storage will do.
  const QString in = storage ? "RCV_STORAGE = " + s : QStringLiteral("RCV_STORAGE is not null");
  const QString out = storage ? "SND_STORAGE = " + s : QStringLiteral("SND_STORAGE is not null");
  // Received minus sent for each goods item. A move of 3 from storage 1 to storage 2 gives -3 for
  // storage 1, +3 for storage 2 and 3 - 3 = 0 over all storages, so moves do not change the total.
  // A row without a sender compares as unknown, for which iif takes the 0. The result is a
  // subquery in brackets with a space after it, so callers add an alias or a where directly.
  return "(select TOVAR_ID, sum(iif(" + in + ", AMOUNT, 0)) - sum(iif(" + out +
         ", AMOUNT, 0)) as REST from M_TOVAR group by TOVAR_ID) ";
}

// Left open at the end: callers append further conditions that begin with "and". Open receipts are
// left out, and the coalesce gives 0 instead of null when no receipt matches.
const QString kSold = QStringLiteral(
    "select coalesce(sum(B.AMOUNT * B.SLL_PRICE), 0) from OUT_CHECKBODY B join "
    "OUT_CHECK C on C.ID = B.CHECK_ID where C.COMMITED = 1 ");

// Takes the window's name without the main window's prefix. A window that stays open is recorded
// as a failure but does not stop the case, so the remaining reports are still checked.
void CloseWindow(TScriptedProgram& dorva, const QString& window) {
  dorva.Send("close " + M + window);
  EXPECT_TRUE(dorva.Gone(M + window)) << window.toStdString();
}

// One program goes through the windows in turn, a block for each, and most expected figures are
// worked out by SQL at the moment of the check, so rows added by other cases do not upset them. An
// ASSERT inside a block ends the whole case, not just the block. Some blocks also write: the
// payment of П-1, price list 5701 and a new rate stay in the shared database.
TEST_F(AcceptReports, the_stock_and_finance_reports_show_the_databases_figures) {
  TScriptedProgram& p = *Dorva;
  const QString period = Period();

  {
    SCOPED_TRACE("current rests");
    p.Send("click " + M + "mniRepRestsNow");
    const QString grid = M + "frmRpRestsNow/edbRestsNow";
    // The expected figures follow the storage the window opened on, whichever it is, so this is
    // read before anything is compared.
    const int storage = ShownStorage(p, "frmRpRestsNow");
    // The report leaves out goods whose rest is zero or less, hence the condition on REST.
    EXPECT_EQ(Rows(p, grid),
              SqlCount("select count(*) from " + RestsBy(storage) + "R where REST > 0"));
    // The inner query brings each goods item down to one purchase price. Joining the delivery
    // lines directly would repeat an item's rest for each delivery of it and inflate the sum.
    EXPECT_MONEY(Figure(p.Footer(grid, "INC_SUMM")),
                 SqlFigure("select sum(R.REST * P.PRICE) from " + RestsBy(storage) +
                           "R join (select TOVAR_ID, max(PRICE) as PRICE from VW_INC_DELIVERYBODY "
                           "group by TOVAR_ID) P on P.TOVAR_ID = R.TOVAR_ID where R.REST > 0"));
    const int sugar = RowOf(p, grid, "TOVAR_CODE", "2000000005001");
    // Stops the case here, since a cell of row -1 has no meaning.
    ASSERT_GE(sugar, 0);
    EXPECT_EQ(Figure(p.Cell(grid, sugar, "TOVAR_AMOUNT")),
              SqlFigure("select REST from " + RestsBy(storage) + "R where TOVAR_ID = 5001"));
    CloseWindow(p, "frmRpRestsNow");
  }
  {
    SCOPED_TRACE("goods movement");
    p.Send("click " + M + "mniRepTovarRest");
    const QString grid = M + "frmRpRestTovar/edbTovarMove";
    const int storage = ShownStorage(p, "frmRpRestTovar");
    const int sugar = RowOf(p, grid, "T_NAME", "Цукор");
    ASSERT_GE(sugar, 0);
    EXPECT_EQ(Figure(p.Cell(grid, sugar, "FIN_AMOUNT")),
              SqlFigure("select REST from " + RestsBy(storage) + "R where TOVAR_ID = 5001"));
    // The received and sent columns are compared when one storage is shown. For all storages the
    // id is 0, and a condition such as RCV_STORAGE = 0 would not describe what the report adds up.
    if (storage) {
      EXPECT_EQ(
          Figure(p.Cell(grid, sugar, "INC_AMOUNT")),
          SqlFigure("select sum(AMOUNT) from M_TOVAR where TOVAR_ID = 5001 and RCV_STORAGE = " +
                    QString::number(storage)));
      EXPECT_EQ(
          Figure(p.Cell(grid, sugar, "OUT_AMOUNT")),
          SqlFigure("select sum(AMOUNT) from M_TOVAR where TOVAR_ID = 5001 and SND_STORAGE = " +
                    QString::number(storage)));
    }
    CloseWindow(p, "frmRpRestTovar");
  }
  {
    SCOPED_TRACE("sales statistics");
    p.Send("click " + M + "mniRepSaleStat");
    const QString grid = M + "frmRpSaleStat/edbGroupStat";
    // Makes sure the window opened on all points of sale, as the expected sums below have no
    // condition on the storage.
    EXPECT_EQ(Text(p, M + "frmRpSaleStat/cmbStorages"), "Всі точки продажу");
    EXPECT_MONEY(Figure(p.Footer(grid, "SALE_SPRICE")),
                 SqlFigure(kSold + "and C.DOC_DATE" + period));
    const int sugar = RowOf(p, grid, "TOVAR_CODE", "2000000005001");
    ASSERT_GE(sugar, 0);
    // Unlike the sum above, this query has no condition on the period. It relies on the closed
    // sugar receipts all lying inside the work period, so a receipt seeded outside it would need
    // the condition added here.
    EXPECT_EQ(Figure(p.Cell(grid, sugar, "SALE_AMOUNT")),
              SqlFigure("select sum(B.AMOUNT) from OUT_CHECKBODY B join OUT_CHECK C on C.ID = "
                        "B.CHECK_ID where C.COMMITED = 1 and B.TOVAR_ID = 5001"));
    CloseWindow(p, "frmRpSaleStat");
  }
  {
    SCOPED_TRACE("settlements");
    p.Send("click " + M + "mniRepCalcs");
    const QString cagents = M + "frmRpCCalcs/edbContragents";
    const int supplier = RowOf(p, cagents, "EXTC_ID", "952");
    ASSERT_GE(supplier, 0);
    // Making the supplier's row current is what fills the incoming grid below.
    p.Send("cell " + cagents + " " + QString::number(supplier) + " EXTC_NAME");
    // The supplier's incoming documents, re-read once its row is current: its two deliveries
    // and the payment from it.
    const QString incoming = M + "frmRpCCalcs/edbIncoming";
    EXPECT_TRUE(RowsBecome(
        p, incoming,
        SqlCount("select count(*) from VW_INC_DELIVERY where EXT_CONTRAGENT = 952 and COMMITED = "
                 "1") +
            SqlCount("select count(*) from M_MONEY where EXT_CONTRAGENT = 952 and INCOMING = 1 "
                     "and COMMITED = 1")));
    // The grid mixes deliveries and payments, so the rows of DOC_TYPE 1, the deliveries, are added
    // up here and compared with the delivery lines of the database.
    double delivered = 0;
    for (int row = 0; row < Rows(p, incoming); ++row)
      if (p.Cell(incoming, row, "DOC_TYPE") == QLatin1String("1"))
        delivered += Figure(p.Cell(incoming, row, "DOC_SUMM"));
    EXPECT_MONEY(delivered, SqlFigure("select sum(B.AMOUNT * B.PRICE) from VW_INC_DELIVERYBODY B "
                                      "join VW_INC_DELIVERY D on D.ID = B.DELIVERY_ID where "
                                      "D.EXT_CONTRAGENT = 952 and D.COMMITED = 1"));
    // Delivery П-1 paid from its row: the payment to the supplier of its sum (10 sugar at 20,
    // 4 flour at 10.01), booked with its link to the invoice.
    const int invoice = RowOf(p, incoming, "DOC_ID", "5201");
    ASSERT_GE(invoice, 0);
    // The dialog is confirmed with the values it offers, so the stored payment shows what the
    // program itself filled in.
    p.Send("cell " + incoming + " " + QString::number(invoice) + " DOC_NAME\nclick " + M +
           "frmRpCCalcs/btnPayIncoming\nclick dlgPayment/btnOK");
    EXPECT_TRUE(p.Gone("dlgPayment"));
    // The common tail of the two queries below. It reaches the payment through its link to the
    // invoice (parent 5201 of type 1, child of type 8), so a payment booked without the link is
    // not found. INCOMING = 0 with 951 as our side means money going out to supplier 952.
    const QString paid = QStringLiteral(
        "from M_MONEY M join C_DOCUM L on L.CHILD_ID = M.ID and L.CHILD_TYPE = 8 where "
        "L.PARENT_ID = 5201 and L.PARENT_TYPE = 1 and M.COMMITED = 1 and M.INCOMING = 0 and "
        "M.INT_CONTRAGENT = 951 and M.EXT_CONTRAGENT = 952");
    EXPECT_EQ(SqlCount("select count(*) " + paid), 1);
    // A fixed number on purpose: 10 x 20 + 4 x 10.01 = 240.04. It proves the sum offered for the
    // invoice, which a query over the stored payment could not do.
    EXPECT_MONEY(SqlFigure("select sum(M.PAY_SUMM) " + paid), 240.04);
    CloseWindow(p, "frmRpCCalcs");
  }
  {
    SCOPED_TRACE("bank account");
    p.Send("click " + M + "mniRepAccountState");
    const QString grid = M + "frmRpAccountState/edbAccountInfo";
    EXPECT_EQ(Text(p, M + "frmRpAccountState/cmbAccount"), "Магазин. Банк, рах. UA01");
    const int rows = Rows(p, grid);
    EXPECT_EQ(rows, SqlCount("select count(*) from M_MONEY where BANK_ID = 5501 and COMMITED = 1"));
    // With an empty grid the last row would be -1. The count check above has already recorded that
    // failure.
    if (rows > 0) {
      // PAY_REST is a running balance, so its last row has to equal everything in minus everything
      // out. The two seeded movements give 100 - 30 = 70.
      EXPECT_MONEY(Figure(p.Cell(grid, rows - 1, "PAY_REST")),
                   SqlFigure("select sum(iif(INCOMING = 1, PAY_SUMM, -PAY_SUMM)) from M_MONEY "
                             "where BANK_ID = 5501 and COMMITED = 1"));
    }
    CloseWindow(p, "frmRpAccountState");
  }
  {
    SCOPED_TRACE("cash-desk day");
    p.Send("click " + M + "mniRepCashDesk");
    EXPECT_EQ(Text(p, M + "frmRpCashdesk/cmbStorages"), "Всі відділи");
    const QString total = M + "frmRpCashdesk/edbTotal";
    const int sold = RowOf(p, total, "OUT_NAME", "Продано на суму");
    ASSERT_GE(sold, 0);
    // Today's receipts alone: the two seeded with current_date, 15 + 26 = 41. March's receipt 5401
    // must not be in it.
    EXPECT_MONEY(Figure(p.Cell(total, sold, "OUT_SUMM")),
                 SqlFigure(kSold + "and C.DOC_DATE = current_date"));
    CloseWindow(p, "frmRpCashdesk");
  }
  {
    SCOPED_TRACE("price analysis");
    // The price list gets its line while open and is closed afterwards, in the same order as the
    // receipts. All of it is committed before the window opens, so the window's first reading
    // includes it.
    RunIsql(
        "INSERT INTO INC_PRICE (ID, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, COMMITED, DELETED) "
        "VALUES (5701, 952, 'ПР', '2026-03-01', 0, 0); "
        "INSERT INTO INC_PRICEBODY (ID, PRICE_ID, TOVAR_ID, PRICE_1, DELETED) VALUES (57011, "
        "5701, 5001, 19.5, 0); "
        "UPDATE INC_PRICE SET COMMITED = 1 WHERE ID = 5701; COMMIT;");
    p.Send("click " + M + "mniExtPriceAnalyze");
    const QString grid = M + "frmPriceAnalyze/edbPriceAnalyze";
    // The nulls leave the procedure's filters unset, to match a window just opened. This compares
    // the number of rows and not the prices in them.
    EXPECT_EQ(Rows(p, grid),
              SqlCount("select count(*) from GET_PRICEANALYZE(0, null, null, null, null, null, "
                       "null, null, null, null)"));
    CloseWindow(p, "frmPriceAnalyze");
  }
  {
    SCOPED_TRACE("currencies");
    p.Send("click " + M + "mniExtCourses");
    const QString grid = M + "frmCourses/edbCourses";
    EXPECT_EQ(Rows(p, grid), SqlCount("select count(*) from R_CURRENCIES"));
    const int euro = RowOf(p, grid, "NAME", "Євро");
    ASSERT_GE(euro, 0);
    EXPECT_EQ(Figure(p.Cell(grid, euro, "COURSE_VALUE")),
              SqlFigure("select COURSE_VALUE from R_CURRENCIES where ID = 5801"));
    // A new rate through its dialog: stored in the history with the worker, the current rate
    // follows and the list shows it.
    p.Send("cell " + grid + " " + QString::number(euro) + " OPERATOR_NAME\nclick " + M +
           "frmCourses/btnNewCourse\nkey dlgNewCourse/edtValue Ctrl+A\n"
           "type dlgNewCourse/edtValue 46,5\nclick dlgNewCourse/btnOK");
    EXPECT_TRUE(p.Gone("dlgNewCourse"));
    // Checks the history row with its author: worker 31 is the one the program is expected to be
    // logged in as. The rate is typed with a decimal comma and stored as 46.5.
    EXPECT_EQ(SqlCount("select count(*) from R_CURRENCY_COURSES where CURRENCY_ID = 5801 and "
                       "COURSE_VALUE = 46.5 and OPERATOR_ID = 31"),
              1);
    // An exact comparison is fine here, because 46.5 has an exact binary form.
    EXPECT_EQ(SqlFigure("select COURSE_VALUE from R_CURRENCIES where ID = 5801"), 46.5);
    // The row is looked up again instead of reusing the earlier number, which was found before the
    // list took the new rate.
    EXPECT_EQ(Figure(p.Cell(grid, RowOf(p, grid, "NAME", "Євро"), "COURSE_VALUE")), 46.5);
    CloseWindow(p, "frmCourses");
  }
}

// A rate that is no number is refused in both rate dialogs with the user's text shown; the
// dialog stays open with what was typed, and neither the currency nor a rate is stored.
TEST_F(AcceptReports, a_rate_that_is_no_number_is_refused_and_nothing_is_stored) {
  TScriptedProgram& p = *Dorva;
  const QString grid = M + "frmCourses/edbCourses";
  const QString rates = QStringLiteral("select count(*) from R_CURRENCY_COURSES");
  // Counts and rate are taken before the attempt, because the finance case stores a new rate in
  // the same database. Fixed numbers would make the result depend on which case runs first.
  const int ratesBefore = SqlCount(rates);
  const double euroBefore = SqlFigure("select COURSE_VALUE from R_CURRENCIES where ID = 5801");
  p.Send("click " + M + "mniExtCourses");
  const int euro = RowOf(p, grid, "NAME", "Євро");
  ASSERT_GE(euro, 0);
  // The new rate dialog works for the current currency, so the euro's row is chosen first.
  p.Send("cell " + grid + " " + QString::number(euro) + " OPERATOR_NAME");
  // One row for each dialog. Typed prepares the dialog so that the rate is the one thing wrong
  // with it: the first clears the value already in the field, the second fills in the name the new
  // currency needs.
  const struct {
    const char* Button;
    const char* Dialog;
    const char* Typed;  // script lines before the rate
    const char* Rate;
    const char* Edit;
  } dialogs[] = {
      {"btnNewCourse", "dlgNewCourse", "key dlgNewCourse/edtValue Ctrl+A", "46,5 грн", "edtValue"},
      {"btnNewCurrency", "dlgNewCurrency", "type dlgNewCurrency/edtName Злотий", "десять",
       "edtCourse"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.Dialog);
    const QString dialog = QString::fromLatin1(d.Dialog);
    const QString edit = dialog + "/" + d.Edit;
    p.Send("click " + M + "frmCourses/" + d.Button + "\n" + QString::fromUtf8(d.Typed) + "\ntype " +
           edit + " " + QString::fromUtf8(d.Rate) + "\nclick " + dialog + "/btnOK");
    // Reading the field back proves two things at once: the dialog is still there, and the user's
    // text was not cleared.
    EXPECT_EQ(Text(p, edit), d.Rate) << "the dialog stays open";
    p.Send("click " + dialog + "/btnCancel");
    EXPECT_TRUE(p.Gone(dialog));
    // TearDown now demands this message for each of the two dialogs, with the rejected text in it,
    // for example "Не вдається перетворити 46,5 грн у число".
    Refusals << QString::fromUtf8("MESSAGE error: Не вдається перетворити %1 у число")
                    .arg(QString::fromUtf8(d.Rate));
  }
  EXPECT_EQ(SqlCount(rates), ratesBefore);
  EXPECT_EQ(SqlFigure("select COURSE_VALUE from R_CURRENCIES where ID = 5801"), euroBefore);
  EXPECT_EQ(SqlCount("select count(*) from R_CURRENCIES where NAME = 'Злотий'"), 0);
  // The list must not keep a row for the refused currency either, so it is compared with the table
  // once more.
  EXPECT_EQ(Rows(p, grid), SqlCount("select count(*) from R_CURRENCIES"));
  CloseWindow(p, "frmCourses");
}

// An analyst may read the settlements but not pay: the invoice's payment is refused with the
// reason shown, the dialog stays open, and neither a payment nor its link is stored.
TEST_F(AcceptReportsAsAnalyst, an_invoice_payment_refused_by_the_database_stores_nothing) {
  TScriptedProgram& p = *Dorva;
  const QString money = QStringLiteral("select count(*) from M_MONEY");
  const QString links = QStringLiteral("select count(*) from C_DOCUM");
  // The other cases leave payments and links in the same database, so the check is that the counts
  // do not change, not that they are zero.
  const int moneyBefore = SqlCount(money);
  const int linksBefore = SqlCount(links);
  p.Send("click " + M + "mniRepCalcs");
  const QString cagents = M + "frmRpCCalcs/edbContragents";
  const int supplier = RowOf(p, cagents, "EXTC_ID", "952");
  ASSERT_GE(supplier, 0) << p.Errors().toStdString();
  p.Send("cell " + cagents + " " + QString::number(supplier) + " EXTC_NAME");
  const QString incoming = M + "frmRpCCalcs/edbIncoming";
  // An ASSERT, because the invoice's row is looked up next and its number is good only once the
  // grid has been filled for this supplier.
  ASSERT_TRUE(RowsBecome(p, incoming,
                         SqlCount("select count(*) from VW_INC_DELIVERY where EXT_CONTRAGENT = "
                                  "952 and COMMITED = 1") +
                             SqlCount("select count(*) from M_MONEY where EXT_CONTRAGENT = 952 "
                                      "and INCOMING = 1 and COMMITED = 1")));
  // П-2 is used here, as П-1 is the invoice the finance case really pays. The two cases then do
  // not depend on each other's order.
  const int invoice = RowOf(p, incoming, "DOC_ID", "5202");
  ASSERT_GE(invoice, 0);
  p.Send("cell " + incoming + " " + QString::number(invoice) + " DOC_NAME\nclick " + M +
         "frmRpCCalcs/btnPayIncoming\nclick dlgPayment/btnOK");
  // The reason is text the program composed for this invoice. Reading it shows that the dialog
  // survived the refusal with its contents and that it was opened for the chosen row.
  EXPECT_EQ(Text(p, "dlgPayment/edtReason"), "Оплата за товар згідно накладної №П-2")
      << "the dialog stays open";
  p.Send("click dlgPayment/btnCancel");
  EXPECT_TRUE(p.Gone("dlgPayment"));
  // The message has two lines and is expected whole. TearDown looks for it with the line break
  // inside and then removes it.
  Refusals << QString::fromUtf8(
      "MESSAGE error: Не вдалось змінити платіж.\nВаші права доступу дозволяють лише перегляд "
      "даних: зміни не збережено.");
  // The payment and its link to the invoice are two records in two tables, so both are checked: a
  // half-done booking would show in one of them.
  EXPECT_EQ(SqlCount(money), moneyBefore);
  EXPECT_EQ(SqlCount(links), linksBefore);
  CloseWindow(p, "frmRpCCalcs");
}

// A report's figure known from the seed: the field of the row whose key field reads Key.
struct TKnownCell {
  const char* KeyField;
  const char* Key;
  const char* Field;
  double Value;
};
// One line of the table below: the menu item, then the window and grid it opens, named without the
// main window's prefix, and what the grid must show.
struct TKnownReport {
  const char* Item;
  const char* Window;
  const char* Grid;
  int Rows;  // -1: not known (the chart of accounts holds the template's own too)
  // Several entries may name the same row. Each is looked up by its own key, so the order in which
  // the report shows its rows does not matter.
  std::vector<TKnownCell> Cells;
};

TEST_F(AcceptReports, the_sales_accounting_client_and_repair_reports_show_the_databases_figures) {
  // The program is already running, but no report window is open yet, and the script commits, so
  // each report reads the new rows when it is opened.
  SeedKnownFigures();
  TScriptedProgram& p = *Dorva;
  const QString period = Period();

  {
    SCOPED_TRACE("sales summary, for March typed into its period and made by its button");
    const QString w = M + "frmRpSaleReport/";
    // The dates are typed as bare digits and confirmed with Return, and the button comes last, so
    // the report is made for both new dates. The two checks below prove that the fields took
    // 01032026 as 01.03.2026.
    p.Send("click " + M + "mniRepSaleGeneral\ntype " + w + "edtStart 01032026\nkey " + w +
           "edtStart Return\ntype " + w + "edtStop 31032026\nkey " + w + "edtStop Return\nclick " +
           w + "btnMakeReport");
    EXPECT_EQ(Text(p, w + "edtStart"), "01.03.2026");
    EXPECT_EQ(Text(p, w + "edtStop"), "31.03.2026");
    EXPECT_EQ(Rows(p, w + "edbSaleReport"),
              SqlCount("select count(*) from GETINFO_BY_SALES_GENERAL('2026-03-01', "
                       "'2026-03-31')"));
    // March's one receipt, 2 sugar at 26 from storage 1; its deliveries П-1 (240.04), П-2
    // (120.00) and П-3 (1560.00).
    for (const auto& [line, sum] : {std::pair<const char*, double>{"Виручка від продажу", 52},
                                    {"Виручка: Основний склад", 52},
                                    {"Надійшло товару від постачальників", 1920.04}}) {
      // The revenue is receipt 5401, 2 x 26 = 52, and the line of the main storage equals the
      // total because that receipt is March's only one. The goods received are 240.04 + 120.00 +
      // 1560.00 = 1920.04.
      SCOPED_TRACE(line);
      const int row = RowOf(p, w + "edbSaleReport", "RES", QString::fromUtf8(line));
      EXPECT_GE(row, 0);
      // A missing line is recorded above and skipped here, so the remaining lines and windows are
      // still checked.
      if (row >= 0) {
        EXPECT_MONEY(Figure(p.Cell(w + "edbSaleReport", row, "SUMM")), sum);
      }
    }
    CloseWindow(p, "frmRpSaleReport");
  }
  {
    SCOPED_TRACE("sales by supplier");
    p.Send("click " + M + "mniRepSalesByProvider");
    const QString grid = M + "frmRpSalesByProvider/edbSuppliers";
    // The grid lists the suppliers themselves, whether or not anything of theirs was sold, so the
    // expected count comes from the counterparties of types 2 and 5 and not from the receipts.
    EXPECT_EQ(Rows(p, grid), SqlCount("select count(*) from R_CONTRAGENTS where CTYPE in (2, 5) "
                                      "and coalesce(DELETED, 0) = 0"));
    EXPECT_GE(RowOf(p, grid, "ALIAS", QString::fromUtf8("Цукровий")), 0);
    CloseWindow(p, "frmRpSalesByProvider");
  }
  {
    SCOPED_TRACE("network marketing");
    p.Send("click " + M + "mniRepNetmarketing");
    const QString grid = M + "frmRpNetMarketing/edbMarketers";
    EXPECT_EQ(Rows(p, grid), SqlCount("select count(*) from R_CONTRAGENTS where CTYPE = 8 and "
                                      "coalesce(DELETED, 0) = 0"));
    CloseWindow(p, "frmRpNetMarketing");
  }
  {
    SCOPED_TRACE("regular clients");
    p.Send("click " + M + "mniRepClients");
    const QString grid = M + "frmRpClients/edbClients";
    EXPECT_EQ(Rows(p, grid),
              SqlCount(QStringLiteral("select count(*) from GETINFO_BY_CLIENTS('%1', '%2', null)")
                           .arg(PeriodStart(), PeriodStop())));
    CloseWindow(p, "frmRpClients");
  }
  {
    SCOPED_TRACE("cash period");
    p.Send("click " + M + "mniRepCashPeriod");
    const QString grid = M + "frmRpCashPeriod/edbReport";
    // Adds up the column over the grid's rows and compares the total, so it does not tell which
    // row a sum belongs to.
    EXPECT_MONEY(ColumnSum(p, grid, "TOTAL_SUM"), SqlFigure(kSold + "and C.DOC_DATE" + period));
    CloseWindow(p, "frmRpCashPeriod");
  }
  // The values follow from SeedKnownFigures. Price offset: (27.5 - 25) x 7 = 17.5. Balance sheet:
  // Z01 starts with 100 in debit, gets 15 and gives 40, so it ends at 100 + 15 - 40 = 75. Z02 has
  // no entries of its own and shows those of its child Z021: credit 100 + 15 - 40 = 75. Change the
  // seed and these numbers together.
  const TKnownReport known[] = {
      {"mniRepPriceOffset",
       "frmRpPriceOffset",
       "edbPriceOffset",
       1,
       {{"T_CODE", "2000000005001", "T_OUTP", 27.5},
        {"T_CODE", "2000000005001", "TH_OUT", 25},
        {"T_CODE", "2000000005001", "T_AMOUNT", 7},
        {"T_CODE", "2000000005001", "T_SUPPRICE", 17.5}}},
      {"mniRepBalanceSheet",
       "frmRepBalanceSheet",
       "edbBalanceSheet",
       -1,
       {{"ACC_CODE", "Z01", "STARTDT", 100},
        {"ACC_CODE", "Z01", "PERIODDT", 15},
        {"ACC_CODE", "Z01", "PERIODKT", 40},
        {"ACC_CODE", "Z01", "FINDT", 75},
        {"ACC_CODE", "Z01", "FINKT", 0},
        {"ACC_CODE", "Z02", "STARTKT", 100},
        {"ACC_CODE", "Z02", "PERIODDT", 40},
        {"ACC_CODE", "Z02", "PERIODKT", 15},
        {"ACC_CODE", "Z02", "FINKT", 75},
        {"ACC_CODE", "Z021", "FINKT", 75}}},
      {"mniRepECR",
       "frmRepECR",
       "edbEcrReports",
       1,
       {{"REPORT_ID", "12", "TOTAL_SUMM", 76}, {"REPORT_ID", "12", "GROUP2_SUMM", 26}}},
      {"mniRepRestExcise",
       "frmRpRestExcise",
       "edbRestExcise",
       1,
       {{"TOVAR_CODE", "2000000005003", "TOVAR_AMOUNT", 12}}},
      {"mniRepRepairs",
       "frmRpRepairs",
       "edbGeneral",
       7,
       {{"REPORT_DESC", "Прийнято в ремонт", "REPORT_VALUE", 3},
        {"REPORT_DESC", "Видано з ремонту", "REPORT_VALUE", 2},
        {"REPORT_DESC", "Відремонтовано", "REPORT_VALUE", 1},
        {"REPORT_DESC", "Відмовлено в ремонті", "REPORT_VALUE", 1},
        {"REPORT_DESC", "Собівартість ремонтів", "REPORT_VALUE", 120},
        {"REPORT_DESC", "Оплачено за ремонти", "REPORT_VALUE", 500},
        {"REPORT_DESC", "Дохід", "REPORT_VALUE", 380}}},
      {"mniRepReparers",
       "frmRpReparers",
       "edbReparers",
       1,
       {{"REPARER_NAME", "Іван Майстренко", "SUMM_SERVICES", 300},
        {"REPARER_NAME", "Іван Майстренко", "SUMM_DETAILS", 200},
        {"REPARER_NAME", "Іван Майстренко", "SUMM_TOTAL", 500}}},
      {"mniRepGuaranties",
       "frmServGuaranties",
       "edbServices",
       1,
       {{"TOVAR_SERIAL", "SN-1", "DOC_ID", 5993}}},
      {"mniRepOrders",
       "frmServClients",
       "edbServClients",
       2,
       {{"SERVICE_ID", "5995", "TOVAR_AMOUNT", 2},
        {"SERVICE_ID", "5995", "TOVAR_PRICE", 25},
        {"SERVICE_ID", "5996", "TOVAR_PRICE", 15}}},
      {"mniRepPurchases",
       "frmRpClientsPurchases",
       "edbReport",
       1,
       {{"TOVAR_CODE", "2000000005001", "TOVAR_AMOUNT", 2},
        {"TOVAR_CODE", "2000000005001", "TOVAR_SUMM", 52},
        {"TOVAR_CODE", "2000000005001", "TOVAR_NAVAR", 12}}},
  };
  // Each report is opened, compared and closed before the next. The scoped traces name the window
  // and the cell, since a failure inside the loop would otherwise point at the same line for all
  // of them.
  for (const TKnownReport& r : known) {
    SCOPED_TRACE(r.Window);
    p.Send("click " + M + r.Item);
    const QString grid = M + r.Window + "/" + r.Grid;
    // A negative count means the number of rows is unknown, and the cells alone are checked.
    if (r.Rows >= 0) {
      EXPECT_EQ(Rows(p, grid), r.Rows);
    }
    for (const TKnownCell& c : r.Cells) {
      SCOPED_TRACE(std::string(c.Key) + " " + c.Field);
      const int row = RowOf(p, grid, QLatin1String(c.KeyField), QString::fromUtf8(c.Key));
      EXPECT_GE(row, 0);
      if (row >= 0) {
        // The repair sums come from Р-1: paid 300 for work + 200 for the screen = 500, minus the
        // screen's cost of 120 leaves 380. The purchases come from receipt 5401: 2 x 26 = 52, and
        // with sugar bought at 20 the margin is 52 - 2 x 20 = 12.
        EXPECT_MONEY(Figure(p.Cell(grid, row, QLatin1String(c.Field))), c.Value);
      }
    }
    CloseWindow(p, r.Window);
  }
  {
    SCOPED_TRACE("repairs of the days typed into its period, the department chosen by name");
    // A day report: it opens on today at the tree's second place (the other storage's cash
    // desk); storage 1 hands back Р-1 and Р-2 on 04.03 and 05.03.
    const QString w = M + "frmRpRepairsDaily/";
    // The order of the script matters little to the result but each date needs its Return. No
    // button is pressed here, unlike in the sales summary: the grid is expected to follow the
    // fields.
    p.Send("click " + M + "mniRepDailyrepairs\ntype " + w + "cmbStorages Основний\ntype " + w +
           "edtStart 04032026\nkey " + w + "edtStart Return\ntype " + w + "edtStop 05032026\nkey " +
           w + "edtStop Return");
    const QString grid = w + "edbReport";
    EXPECT_EQ(Text(p, w + "edtStart"), "04.03.2026");
    EXPECT_EQ(Text(p, w + "edtStop"), "05.03.2026");
    // Waits for the two repairs handed back in these days instead of counting once, as the grid
    // first holds the rows of the day it opened on. Р-3 is still in repair and must not appear.
    EXPECT_TRUE(RowsBecome(p, grid, 2));
    // Р-1 cost 120 for the screen and was paid 300 + 200 = 500. Р-2 was refused and has no lines,
    // so its sum is 0.
    for (const auto& [repair, field, sum] :
         {std::tuple<const char*, const char*, double>{"Р-1", "REPAIR_INC_SUMM", 120},
          {"Р-1", "REPAIR_SLL_SUMM", 500},
          {"Р-2", "REPAIR_SLL_SUMM", 0}}) {
      const int row = RowOf(p, grid, "REPAIR_NUMBER", QString::fromUtf8(repair));
      EXPECT_GE(row, 0) << repair;
      if (row >= 0) {
        EXPECT_MONEY(Figure(p.Cell(grid, row, field)), sum) << repair << field;
      }
    }
    // Comparing the two row numbers ties the result "Відмовлено" to Р-2 itself and not merely to
    // some row of the report.
    EXPECT_EQ(RowOf(p, grid, "REPAIR_RESULT", "Відмовлено"),
              RowOf(p, grid, "REPAIR_NUMBER", "Р-2"));
    CloseWindow(p, "frmRpRepairsDaily");
  }
  {
    SCOPED_TRACE("work times");
    p.Send("click " + M + "wniRepWorktimes");
    const QString grid = M + "frmWorkTimesReport/edbWorkTimes";
    // 9 h 30 min and 4 h 15 min, rounded to whole hours.
    QStringList hours;
    // Other workers' rows are passed over. The master has a row for each working day, and the
    // hours are gathered in the order shown, so the comparison below also fixes the order of the
    // days.
    for (int row = 0; row < Rows(p, grid); ++row)
      if (p.Cell(grid, row, "WORKER_NAME") == QStringLiteral("Іван Майстренко"))
        hours << p.Cell(grid, row, "HOURS_TOTAL").value_or("?");
    EXPECT_EQ(hours, QStringList({"10", "4"}));
    CloseWindow(p, "frmWorkTimesReport");
  }
  {
    SCOPED_TRACE("account entries, the account chosen by typing its code");
    const QString w = M + "frmRpBuhAccState/";
    // Typing the code chooses the account, and the grid is filled again for it without a button.
    p.Send("click " + M + "mniRepBuhAccState\ntype " + w + "cmbAccount Z02");
    const QString grid = w + "edbAccEntries";
    // Z02 with its child: 40 in on 10.03, 15 out on 12.03; December's entry is before the period.
    EXPECT_TRUE(RowsBecome(p, grid, 2));
    EXPECT_MONEY(Figure(p.Cell(grid, 0, "A_SUMM")), 40);
    // R_SUMM runs along the rows: 40 - 15 = 25. December's 100 is not carried into it.
    EXPECT_MONEY(Figure(p.Cell(grid, 1, "R_SUMM")), 25);
    CloseWindow(p, "frmRpBuhAccState");
  }
  {
    SCOPED_TRACE("given guaranties");
    p.Send("click " + M + "mniGivenGuaranties");
    const QString grid = M + "frmGivenGuaranties/edbGivenGuaranties";
    // A guaranty falls into the period by the date of its receipt, not by its own term: card 5901
    // counts through receipt 5401 of 05.03.2026, although it lasts until 2027.
    const int given = SqlCount(
        "select count(*) from S_GUARANTIES G join OUT_CHECK C on C.ID = G.CHECK_ID where "
        "C.DOC_DATE" +
        period);
    // Without this an empty grid would match a count of zero and the next check would prove
    // nothing.
    EXPECT_GT(given, 0);
    EXPECT_EQ(Rows(p, grid), given);
    const int row = RowOf(p, grid, "ID", "5901");
    EXPECT_GE(row, 0);
    if (row >= 0) {
      EXPECT_EQ(p.Cell(grid, row, "TOVAR_SERIAL"), QStringLiteral("SN-1"));
    }
    CloseWindow(p, "frmGivenGuaranties");
  }
  {
    SCOPED_TRACE("sales chart");
    p.Send("click " + M + "mniRepSaleGraph");
    // No figure of the chart is compared: the check asks just for a text other than "?".
    EXPECT_NE(Text(p, M + "frmGrGroupSales/chtSales"), "?");
    CloseWindow(p, "frmGrGroupSales");
  }
}

}  // namespace
