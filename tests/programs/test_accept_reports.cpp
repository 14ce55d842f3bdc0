// The back office's report windows in the real program: each opened from its menu item with the
// input script, as a user opens it, on a seeded stock (deliveries, receipts and a move on two
// storages, bank payments), its rows, cells and footer sums read and compared with figures the
// database gives by hand. One program run per group of windows.
#include <gtest/gtest.h>

#include "acceptcase.h"

namespace {

using namespace KorvenaTest;

const QString M = QStringLiteral("frmDorvaMain/");

// Storages 1 and 2; internal counterparty 951, supplier 952, regular client 960, distributor
// 970. Sugar 5001 and flour 5002 in group 5100. Storage 1 receives 10 sugar at 20.00 and
// 4 flour at 10.01, storage 2 6 sugar at 20.00; 3 sugar leave storage 1 and 1.5 flour move from
// storage 1 to 2. Receipts: 5401 in March (storage 1, sugar 2 at 26 sold at 25, client 960),
// today 5402 (storage 2, flour 1 at 15 sold at 12.50) and 5403 (storage 1, sugar 1 at 26).
// Bank account 5501 of 951: 100 in, 30 out.
void SeedReports() {
  RunIsql(QStringLiteral(
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Основний склад') MATCHING (ID); "
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (2, 'Другий склад') MATCHING (ID); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (951, 'Магазин', 'Магазин', 1); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (952, 'Постачальник цукру', "
      "'Цукровий', 2); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (960, 'Клієнт Перший', "
      "'Перший', 9); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (970, 'Дистриб''ютор А', "
      "'А-дистриб''ютор', 8); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (5100, 0, 'Бакалія'); "
      "INSERT INTO R_TOVAR (ID, NAME, MIN_AMOUNT) VALUES (5001, 'Цукор', 5); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (5002, 'Борошно'); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (5100, 5001); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (5100, 5002); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5001, 5001, '2000000005001'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5002, 5002, '2000000005002'); "
      "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) VALUES (5201, 951, 952, 'П-1', '2026-03-02', 1); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5201, 5001, "
      "10, 20); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5201, 5002, "
      "4, 10.01); "
      "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5201; "
      "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) VALUES (5202, 951, 952, 'П-2', '2026-03-03', 2); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5202, 5001, "
      "6, 20); "
      "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5202; "
      "INSERT INTO M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "SND_STORAGE, DATE_OP) VALUES (GEN_ID(GEN_M_TOVAR_ID, 1), 3, 5301, 5001, '2000000005001', "
      "3, 26, 1, '2026-03-04 10:00:00'); "
      "INSERT INTO M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "SND_STORAGE, RCV_STORAGE, DATE_OP) VALUES (GEN_ID(GEN_M_TOVAR_ID, 1), 10, 5302, 5002, "
      "'2000000005002', 1.5, 10.01, 1, 2, '2026-03-04 11:00:00'); "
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
      "COMMIT;"));
}

class AcceptReports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SeedReports(); }
};

// The storage a report's list shows: its id, 0 for every storage.
int ShownStorage(TScriptedProgram& dorva, const QString& window) {
  const QString name = dorva.Text(M + window + "/cmbStorages").value_or(QString());
  return SqlCount("select coalesce(max(ID), 0) from R_STORAGES where NAME = '" + name + "'");
}

// The rest of each goods item in a storage (0: every storage) by hand from the register.
QString RestsBy(int storage) {
  const QString s = QString::number(storage);
  const QString in = storage ? "RCV_STORAGE = " + s : QStringLiteral("RCV_STORAGE is not null");
  const QString out = storage ? "SND_STORAGE = " + s : QStringLiteral("SND_STORAGE is not null");
  return "(select TOVAR_ID, sum(iif(" + in + ", AMOUNT, 0)) - sum(iif(" + out +
         ", AMOUNT, 0)) as REST from M_TOVAR group by TOVAR_ID) ";
}

const QString kSold = QStringLiteral(
    "select coalesce(sum(B.AMOUNT * B.SLL_PRICE), 0) from OUT_CHECKBODY B join "
    "OUT_CHECK C on C.ID = B.CHECK_ID where C.COMMITED = 1 ");

void CloseWindow(TScriptedProgram& dorva, const QString& window) {
  dorva.Send("close " + M + window);
  EXPECT_TRUE(dorva.Gone(M + window)) << window.toStdString();
}

TEST_F(AcceptReports, the_stock_and_finance_reports_show_the_databases_figures) {
  std::unique_ptr<TScriptedProgram> dorva = StartDorva();
  ASSERT_TRUE(dorva);
  TScriptedProgram& p = *dorva;
  const QString period = QStringLiteral(" between '%1' and '%2' ").arg(PeriodStart(), PeriodStop());

  {
    SCOPED_TRACE("current rests");
    p.Send("click " + M + "mniRepRestsNow");
    const QString grid = M + "frmRpRestsNow/edbRestsNow";
    const int storage = ShownStorage(p, "frmRpRestsNow");
    EXPECT_EQ(Rows(p, grid),
              SqlCount("select count(*) from " + RestsBy(storage) + "R where REST > 0"));
    EXPECT_MONEY(Figure(p.Footer(grid, "INC_SUMM")),
                 SqlFigure("select sum(R.REST * P.PRICE) from " + RestsBy(storage) +
                           "R join (select TOVAR_ID, max(PRICE) as PRICE from VW_INC_DELIVERYBODY "
                           "group by TOVAR_ID) P on P.TOVAR_ID = R.TOVAR_ID where R.REST > 0"));
    const int sugar = RowOf(p, grid, "TOVAR_CODE", "2000000005001");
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
    EXPECT_EQ(Text(p, M + "frmRpSaleStat/cmbStorages"), "Всі точки продажу");
    EXPECT_MONEY(Figure(p.Footer(grid, "SALE_SPRICE")),
                 SqlFigure(kSold + "and C.DOC_DATE" + period));
    const int sugar = RowOf(p, grid, "TOVAR_CODE", "2000000005001");
    ASSERT_GE(sugar, 0);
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
    double delivered = 0;
    for (int row = 0; row < Rows(p, incoming); ++row)
      if (p.Cell(incoming, row, "DOC_TYPE") == QLatin1String("1"))
        delivered += Figure(p.Cell(incoming, row, "DOC_SUMM"));
    EXPECT_MONEY(delivered, SqlFigure("select sum(B.AMOUNT * B.PRICE) from VW_INC_DELIVERYBODY B "
                                      "join VW_INC_DELIVERY D on D.ID = B.DELIVERY_ID where "
                                      "D.EXT_CONTRAGENT = 952 and D.COMMITED = 1"));
    CloseWindow(p, "frmRpCCalcs");
  }
  {
    SCOPED_TRACE("bank account");
    p.Send("click " + M + "mniRepAccountState");
    const QString grid = M + "frmRpAccountState/edbAccountInfo";
    EXPECT_EQ(Text(p, M + "frmRpAccountState/cmbAccount"), "Магазин. Банк, рах. UA01");
    const int rows = Rows(p, grid);
    EXPECT_EQ(rows, SqlCount("select count(*) from M_MONEY where BANK_ID = 5501 and COMMITED = 1"));
    if (rows > 0) {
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
    EXPECT_MONEY(Figure(p.Cell(total, sold, "OUT_SUMM")),
                 SqlFigure(kSold + "and C.DOC_DATE = current_date"));
    CloseWindow(p, "frmRpCashdesk");
  }
  {
    SCOPED_TRACE("price analysis");
    RunIsql(
        "INSERT INTO INC_PRICE (ID, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, COMMITED, DELETED) "
        "VALUES (5701, 952, 'ПР', '2026-03-01', 0, 0); "
        "INSERT INTO INC_PRICEBODY (ID, PRICE_ID, TOVAR_ID, PRICE_1, DELETED) VALUES (57011, "
        "5701, 5001, 19.5, 0); "
        "UPDATE INC_PRICE SET COMMITED = 1 WHERE ID = 5701; COMMIT;");
    p.Send("click " + M + "mniExtPriceAnalyze");
    const QString grid = M + "frmPriceAnalyze/edbPriceAnalyze";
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
    CloseWindow(p, "frmCourses");
  }
  const QString err = p.Errors();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

// A report whose list is its procedure over the work period: the window shows the rows the
// procedure gives for the same inputs.
struct TProcReport {
  const char* Item;
  const char* Window;
  const char* Grid;
  const char* Count;  // %1 the period's start, %2 its stop
};

TEST_F(AcceptReports, the_sales_accounting_client_and_repair_reports_show_the_databases_figures) {
  std::unique_ptr<TScriptedProgram> dorva = StartDorva();
  ASSERT_TRUE(dorva);
  TScriptedProgram& p = *dorva;
  const QString period = QStringLiteral(" between '%1' and '%2' ").arg(PeriodStart(), PeriodStop());

  {
    SCOPED_TRACE("sales summary, made for March by its button");
    // A period over 100 days asks first (answered No here): the work period is March.
    RunIsql(
        "update S_SETTINGS set KEY_VALUE = '2026-03-01' where KEY_NAME = 'STARTWORKDATE'; "
        "update S_SETTINGS set KEY_VALUE = '2026-03-31' where KEY_NAME = 'STOPWORKDATE'; "
        "commit;");
    const QString w = M + "frmRpSaleReport/";
    p.Send("click " + M + "mniRepSaleGeneral\nclick " + w + "btnMakeReport");
    EXPECT_EQ(Text(p, w + "edtStart"), "01.03.2026");
    EXPECT_EQ(Rows(p, w + "edbSaleReport"),
              SqlCount("select count(*) from GETINFO_BY_SALES_GENERAL('2026-03-01', "
                       "'2026-03-31')"));
    const int row = RowOf(p, w + "edbSaleReport", "DOC_TYPE", "3");
    if (row >= 0) {
      EXPECT_MONEY(Figure(p.Cell(w + "edbSaleReport", row, "SUMM")),
                   SqlFigure(kSold + "and C.DOC_DATE between '2026-03-01' and '2026-03-31'"));
    }
    AcceptanceToken();  // the work period back
    CloseWindow(p, "frmRpSaleReport");
  }
  {
    SCOPED_TRACE("sales by supplier");
    p.Send("click " + M + "mniRepSalesByProvider");
    const QString grid = M + "frmRpSalesByProvider/edbSuppliers";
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
    EXPECT_MONEY(ColumnSum(p, grid, "TOTAL_SUM"), SqlFigure(kSold + "and C.DOC_DATE" + period));
    CloseWindow(p, "frmRpCashPeriod");
  }
  const TProcReport procs[] = {
      {"mniRepPriceOffset", "frmRpPriceOffset", "edbPriceOffset",
       "select count(*) from GET_PRICE_OFFSETS('%1', '%2', null)"},
      {"mniRepBalanceSheet", "frmRepBalanceSheet", "edbBalanceSheet",
       "select count(*) from SELECT_BALANCE_SHEET('%1', '%2')"},
      {"mniRepECR", "frmRepECR", "edbEcrReports",
       "select count(*) from ECR_PERIOD_REPORT('%1', '%2')"},
      {"mniRepRestExcise", "frmRpRestExcise", "edbRestExcise",
       "select count(*) from SELECT_RESTS_EXCISE(1) where '%1' <> '%2'"},
      {"wniRepWorktimes", "frmWorkTimesReport", "edbWorkTimes",
       "select count(*) from SELECT_WORKTIMES('%1', '%2')"},
      {"mniRepRepairs", "frmRpRepairs", "edbGeneral",
       "select count(*) from GET_REPAIRREPORT_GENERAL('%1', '%2')"},
      {"mniRepReparers", "frmRpReparers", "edbReparers",
       "select count(*) from GET_REPAIRREPORT_REPARERS('%1', '%2')"},
      {"mniRepGuaranties", "frmServGuaranties", "edbServices",
       "select count(*) from GETINFO_BY_GUARANTIES('%1', '%2')"},
      {"mniRepOrders", "frmServClients", "edbServClients",
       "select count(*) from GETINFO_BY_SERVICES('%1', '%2', 0)"},
      {"mniRepDailyrepairs", "frmRpRepairsDaily", "edbReport",
       "select count(*) from REPAIR_DAYS('%1', '%2') D left join GET_REPAIRREPORT(0, 0, "
       "D.REPORT_DAY) R on 1 = 1 where R.REPAIR_NUMBER is not null"},
      {"mniRepBuhAccState", "frmRpBuhAccState", "edbAccEntries",
       "select count(*) from SELECT_ACCOUNT_REPORT('%1', '%2', 0)"},
      {"mniRepPurchases", "frmRpClientsPurchases", "edbReport",
       "select count(*) from GETINFO_BY_CAGENT_PURCHASE(null, 9, '%1', '%2')"},
  };
  for (const TProcReport& r : procs) {
    SCOPED_TRACE(r.Window);
    p.Send("click " + M + r.Item);
    EXPECT_EQ(Rows(p, M + r.Window + "/" + r.Grid),
              SqlCount(QString::fromLatin1(r.Count).arg(PeriodStart(), PeriodStop())));
    CloseWindow(p, r.Window);
  }
  {
    SCOPED_TRACE("given guaranties");
    RunIsql(
        "INSERT INTO S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, CHECK_POS, TOVAR_SERIAL, "
        "CLIENT_NAME, GUARANTY_BEFORE) VALUES (5901, 5001, 5401, 1, 'SN-1', 'Клієнт', "
        "'2027-03-05'); COMMIT;");
    p.Send("click " + M + "mniGivenGuaranties");
    const QString grid = M + "frmGivenGuaranties/edbGivenGuaranties";
    const int given = SqlCount(
        "select count(*) from S_GUARANTIES G join OUT_CHECK C on C.ID = G.CHECK_ID where "
        "C.DOC_DATE" +
        period);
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
    EXPECT_NE(Text(p, M + "frmGrGroupSales/chtSales"), "?");
    CloseWindow(p, "frmGrGroupSales");
  }
  const QString err = p.Errors();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

}  // namespace
