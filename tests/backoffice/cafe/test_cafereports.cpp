// The cafe's production, period and waiters reports open from Dorva's menu and list what the
// committed sheets and the bar's orders hold.
#include "cafe_fixture.h"
#include "f_repproduce.h"

using namespace CafeTest;

namespace {

using CafeReports = TCafeCase;

// Returns one string for each row, its cells joined with '|' in the order of the given fields, so
// name and amount read "Лимонад|2.000". FetchAll runs first because RecordCount bounds the loop,
// and rows not yet fetched would be missed. The cells come from DisplayText, so expectations must
// carry the display format, decimals included.
QStringList Rows(TFbDataSet* ds, const QStringList& fields) {
  QStringList rows;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row) {
    QStringList cells;
    for (const QString& f : fields) cells << ds->DisplayText(row, ds->FieldIndex(f));
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

TEST_F(CafeReports,
       production_period_and_waiters_reports_list_the_committed_sheets_and_the_orders) {
  // The recipe goes in before the sheet that needs it, and the sheet is committed in a separate
  // update after its insert. Recipe 601 takes 0.05 of 803 for one portion of 807, and sheet 7001
  // makes 2 of 807. Waiter 44 gets a single order, 9601, with 2 of 801.
  Sql(QStringLiteral(
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (807, 'Лимонад', 1); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 807); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (807, 807, '2000807'); "
      "INSERT INTO CBR_RECEIPT_HEAD (ID, TOVAR_ID, NAME, OUT_PORTIONS, RECEIPT_TYPE, "
      "PLC_PRODUCTION) VALUES (601, 807, 'Лимонад', 1, 1, 2); "
      "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, COMPONENT_TYPE) "
      "VALUES (6011, 601, 803, 0.05, 1); "
      "INSERT INTO VW_CBR_PRODUCTION_HEAD (ID, PROD_TOVAR, PROD_AMOUNT) VALUES (7001, 807, 2); "
      "COMMIT; "
      "UPDATE CBR_PRODUCTION_HEAD SET COMMITED = 1 WHERE ID = 7001; COMMIT; "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME) VALUES (9501, 1, 0, 'Кафе "
      "Р'); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME) VALUES (9502, 6, 9501, "
      "'Бар Р'); "
      "INSERT INTO VW_CBR_ORDER_HEAD (ID, HALL_ID, WAITER_ID) VALUES (9601, 9502, 44); "
      "INSERT INTO VW_CBR_ORDER_BODY (ID, HEAD_ID, TOVAR_ID, TOVAR_AMOUNT) VALUES (96011, 9601, "
      "801, 2);"));

  auto* made = OpenFromMenu<TfrmRpProduce>("mniRepProduce");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->windowTitle(), QStringLiteral("Звіт по виробництву: виготовлена продукція"));
  EXPECT_TRUE(
      Rows(made->fdsReport, {"PROD_NAME", "PROD_AMOUNT"}).contains(QStringLiteral("Лимонад|2.000")))
      << Rows(made->fdsReport, {"PROD_NAME", "PROD_AMOUNT"}).join(" ; ").toStdString();
  auto* raw = OpenFromMenu<TfrmRpProduceRaw>("mniRepProduceRaw");
  ASSERT_NE(raw, nullptr);
  // The raw amount is the recipe's 0.05 times the 2 made, shown as 0.100.
  EXPECT_TRUE(Rows(raw->fdsReport, {"PROD_NAME", "PROD_AMOUNT", "PROD_INCPRICE"})
                  .contains(QStringLiteral("Цукор|0.100|1.00")))
      << Rows(raw->fdsReport, {"PROD_NAME", "PROD_AMOUNT", "PROD_INCPRICE"})
             .join(" ; ")
             .toStdString();

  auto* general = OpenFromMenu<TfrmRpCaffeGen>("mniRpCaffeeGen");
  ASSERT_NE(general, nullptr);
  // Only the number of rows is checked here, not their texts.
  EXPECT_EQ(Rows(general->fdsGeneral, {"OUT_STR"}).size(), 4);
  // FetchMore runs only when no day is loaded yet, so the check passes whether or not opening the
  // report has already fetched rows.
  EXPECT_EQ(general->fdsDays->RecordCount() > 0 || general->fdsDays->FetchMore(1) > 0, true);

  auto* waiters = OpenFromMenu<TfrmRepWaiters>("mniRepWaiters");
  ASSERT_NE(waiters, nullptr);
  EXPECT_EQ(waiters->windowTitle(), QStringLiteral("Звіт по роботі офіціантів"));
  ASSERT_TRUE(waiters->fdsWaiters->Locate(QStringLiteral("WAITER_ID"), 44));
  EXPECT_EQ(waiters->fdsWaiters->FieldValue(QStringLiteral("ORDERS_SUMM")).toString(),
            QStringLiteral("300.00"));
  // The orders are brought in line with the waiter located above before they are read. The
  // comparison is with the whole list, so an order of another waiter would fail it.
  waiters->fdsOrders->SyncWithMaster();
  EXPECT_EQ(Rows(waiters->fdsOrders, {"ID", "OUT_SUMM"}),
            QStringList{QStringLiteral("9601|300.00")});
}

}  // namespace
