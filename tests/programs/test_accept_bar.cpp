// The bar program run as a user runs it, driven by its input script: every window reached
// through the program's own tool bar, buttons and login, and what each left in the database.
// One start for the touch screen (the plan, the menu picker, the discount with its keypad,
// closing a check) and one for the classic list (orders and their lines, states, deposits,
// containers, the daily report, the inventory count).
#include <QFile>

#include <memory>

#include <gtest/gtest.h>

#include "programrun.h"
#include "testdatabase.h"
#include "testprocess.h"

namespace {

using KorvenaTest::IsqlValues;
using KorvenaTest::RunIsql;
using KorvenaTest::TScriptedProgram;

const QString kWaiter = QStringLiteral("barwaiter");
const QString kWaiterPassword = QString::fromUtf8("офіціант-7");
const QString kManager = QStringLiteral("barmanager");
const QString kManagerPassword = QString::fromUtf8("менеджер-8");

// The first value of a one-column select ("" when there is no row).
QString One(const QString& select) { return IsqlValues(select).value(0).trimmed(); }

class AcceptBar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QFile demo(KorvenaTest::SourceDir() + QStringLiteral("/db/demo/500_cafe.sql"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    RunIsql(QString::fromUtf8(demo.readAll()));
    RunIsql(QStringLiteral(
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
        "'2026-01-01') MATCHING (KEY_NAME);"
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
        "'2026-12-31') MATCHING (KEY_NAME);"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (701, 'Олена', "
        "'Офіціант', 1, 'barwaiter');"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (702, 'Марта', "
        "'Менеджер', 4, 'barmanager');"
        // A drink sold by its internal code at the classic list.
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (7101, 'Лимонад', 1, "
        "1, 0);"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7101, 7101, "
        "'2000000007101');"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
        "VALUES (7101, 7101, '2000000007101', 12.00, 40.00, '2026-01-05 09:00:00');"
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
        "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, "
        "'location:\n  storage: 1\n  cashdesk: 1\n');"
        "COMMIT;"));
    KorvenaTest::SetWorkerPassword(kWaiter, kWaiterPassword);
    KorvenaTest::SetWorkerPassword(kManager, kManagerPassword);
    // The program's own default layer, as the first start writes it (its tool buttons).
    const KorvenaTest::TProgramRun made = KorvenaTest::RunProgram(
        "tavlin", {"dbname=" + KorvenaTest::TestDatabase().ConnectString, "genconfig=true"},
        KorvenaTest::ProgramEnv(), 120000);
    ASSERT_FALSE(made.TimedOut) << made.StdErr.toStdString();
    ASSERT_EQ(made.ExitCode, 0) << made.StdErr.toStdString();
  }

  // The company layer switches the touch screen on or off, as an administrator would.
  static void SetTouch(bool on) {
    RunIsql(QStringLiteral("DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'app_tavlin' AND "
                           "BLOCK_NAME = 'company';"
                           "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, "
                           "BLOCK_CONTENT) VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_tavlin', "
                           "'company', NULL, 'Behaviour:\n  using_touch_interface: %1\n'); COMMIT;")
                .arg(on ? "true" : "false"));
  }

  // The login typed into a login dialog (or one built on it) with the named window, over the
  // name the dialog remembers from the last login.
  static QString Login(const QString& dialog, const QString& login, const QString& password) {
    return "key " + dialog + "/edtUsername Ctrl+A\ntype " + dialog + "/edtUsername " + login +
           "\ntype " + dialog + "/edtPassword " + password + "\nclick " + dialog + "/btnOK\n";
  }

  // The program started with the touch screen on or off, the worker logged in through its
  // login dialog; null (and the test failed) when it did not get that far.
  static std::unique_ptr<TScriptedProgram> StartLoggedIn(bool touch, const QString& login,
                                                         const QString& password) {
    SetTouch(touch);
    auto bar = std::make_unique<TScriptedProgram>("tavlin", "app_tavlin");
    if (!bar->Started()) {
      ADD_FAILURE() << "the bar program did not start";
      return nullptr;
    }
    bar->Send(Login("dlgLogin", login, password));
    if (!bar->Gone("dlgLogin")) {
      ADD_FAILURE() << "the login dialog stayed open: " << bar->Errors().toStdString();
      return nullptr;
    }
    return bar;
  }

  static void ExpectClean(TScriptedProgram& p) {
    const QString err = p.Errors();
    EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
    EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
  }
};

TEST_F(AcceptBar, the_touch_screen_takes_an_order_by_touch_gives_a_discount_and_closes_it) {
  const std::unique_ptr<TScriptedProgram> started = StartLoggedIn(true, kWaiter, kWaiterPassword);
  ASSERT_TRUE(started);
  TScriptedProgram& bar = *started;
  const QString screen = "frmTavlinMain/frmTouchBar";
  // The plan: a table of the hall chosen by touch.
  bar.Send("click " + screen + "/Table21");
  ASSERT_TRUE(
      bar.Expect(screen + "/lblActiveTable", QString::fromUtf8("Вибраний столик: Столик 1")))
      << bar.Errors().toStdString();
  // The menu picker: two espressos and a cake, taken by the waiter who logs in for it.
  bar.Send("click " + screen + "/btnAddDish\n" + Login("dlgLogin", kWaiter, kWaiterPassword) +
           "click dlgSelTovarTouch/btnGroup502\n"
           "click dlgSelTovarTouch/btnDish5001\n"
           "click dlgSelTovarTouch/btnDish5001\n"
           "click dlgSelTovarTouch/btnGroup503\n"
           "click dlgSelTovarTouch/btnDish5004\n");
  ASSERT_TRUE(
      bar.Expect("dlgSelTovarTouch/lblOrderInfo", QString::fromUtf8("Замовлено 2 позиції.")))
      << bar.Errors().toStdString();
  bar.Send("click dlgSelTovarTouch/btnOK");
  ASSERT_TRUE(bar.Gone("dlgSelTovarTouch")) << bar.Errors().toStdString();
  const QString order =
      One("select max(id) from cbr_order_head where table_id = 21 and deleted = 0 and "
          "order_state < 5");
  ASSERT_FALSE(order.isEmpty());
  EXPECT_EQ(One("select cast(list(tovar_id || 'x' || cast(tovar_amount as integer), ',') as "
                "varchar(200)) from (select tovar_id, tovar_amount from cbr_order_body where "
                "deleted = 0 and head_id = " +
                order + " order by id)"),
            "5001x2,5004x1");
  EXPECT_EQ(One("select waiter_id || '|' || hall_id || '|' || cast(sll_summ as numeric(15,2)) "
                "from vw_cbr_order_head where id = " +
                order),
            "701|11|155.00");
  // The discount: 20 tapped on the keypad over the manual field, granted by the manager.
  bar.Send("click " + screen +
           "/btnMakeDiscount\n"
           "click dlgMakeDiscount/edtDiscountManual\n"
           "click dlgCalc/btnKey2\n"
           "click dlgCalc/btnKey0\n");
  ASSERT_TRUE(bar.Expect("dlgCalc/edtResult", "20")) << bar.Errors().toStdString();
  bar.Send("click dlgCalc/btnOK");
  ASSERT_TRUE(bar.Gone("dlgCalc"));
  ASSERT_TRUE(bar.Expect("dlgMakeDiscount/edtDiscountManual", "20")) << bar.Errors().toStdString();
  bar.Send(Login("dlgMakeDiscount", kManager, kManagerPassword));
  ASSERT_TRUE(bar.Gone("dlgMakeDiscount")) << bar.Errors().toStdString();
  EXPECT_EQ(
      One("select cast(sll_summ as numeric(15,2)) from vw_cbr_order_head where id = " + order),
      "135.00");
  // Closing the check: the guest pays 150, the waiter confirms.
  bar.Send("click " + screen +
           "/btnCloseCheck\n"
           "type dlgCloseOrder/edtPayedSumm 150\n");
  ASSERT_TRUE(bar.Expect("dlgCloseOrder/edtRestSumm", "15")) << bar.Errors().toStdString();
  bar.Send(Login("dlgCloseOrder", kWaiter, kWaiterPassword));
  ASSERT_TRUE(bar.Gone("dlgCloseOrder")) << bar.Errors().toStdString();
  EXPECT_EQ(One("select order_state from cbr_order_head where id = " + order), "5");
  ExpectClean(bar);
}

TEST_F(AcceptBar, the_classic_list_takes_orders_and_the_tool_bar_reaches_every_window) {
  const std::unique_ptr<TScriptedProgram> started =
      StartLoggedIn(false, kManager, kManagerPassword);
  ASSERT_TRUE(started);
  TScriptedProgram& bar = *started;
  const QString list = "frmTavlinMain/frmBar";
  const QString lines = list + "/edbContents";
  ASSERT_TRUE(bar.Rows(list + "/edbHeaders").has_value()) << bar.Errors().toStdString();

  // A new order, and its line from the goods picker found by name.
  bar.Send("click frmTavlinMain/tbtNewOrder");
  ASSERT_TRUE(bar.Rows(list + "/edbHeaders").has_value());
  const QString order =
      One("select max(id) from cbr_order_head where deleted = 0 and waiter_id = 702");
  ASSERT_FALSE(order.isEmpty());
  bar.Send("click " + list + "/btnAdd\ntype dlgSelTovar/edtSearch " + QString::fromUtf8("Лимонад"));
  ASSERT_EQ(bar.Rows("dlgSelTovar/edbSelectTovar").value_or(-1), 1) << bar.Errors().toStdString();
  bar.Send("click dlgSelTovar/btnOK");
  ASSERT_TRUE(bar.Gone("dlgSelTovar")) << bar.Errors().toStdString();
  ASSERT_EQ(bar.Cell(lines, 0, "TOVAR_NAME").value_or("?"), QString::fromUtf8("Лимонад"))
      << bar.Errors().toStdString();
  ASSERT_TRUE(bar.Expect(list + "/lblSumm", QString::fromUtf8("До оплати: 40,00")))
      << bar.Errors().toStdString();
  EXPECT_EQ(One("select tovar_id || 'x' || cast(tovar_amount as integer) from cbr_order_body "
                "where deleted = 0 and head_id = " +
                order),
            "7101x1");

  // The amount typed into the line's cell, as an expression the list works out.
  bar.Send("cell " + lines + " 0 TOVAR_AMOUNT\ntype " + lines + " 1+2\nkey " + lines + " Return");
  ASSERT_TRUE(bar.Expect(list + "/lblSumm", QString::fromUtf8("До оплати: 120,00")))
      << bar.Errors().toStdString();
  ASSERT_TRUE(bar.Rows(lines).has_value());
  EXPECT_EQ(One("select cast(tovar_amount as integer) from cbr_order_body where deleted = 0 and "
                "head_id = " +
                order),
            "3");

  // The order moved to a free table by a right click on its square, confirmed and granted by
  // the waiter who logs in for it.
  bar.Send("answer msgQuestion btnYes\nrclick " + list + "/pnlTable23\n" +
           Login("dlgLogin", kWaiter, kWaiterPassword));
  ASSERT_TRUE(bar.Await("ANSWER msgQuestion btnYes: ").has_value()) << bar.Errors().toStdString();
  ASSERT_TRUE(bar.Gone("dlgLogin")) << bar.Errors().toStdString();
  ASSERT_TRUE(bar.Rows(list + "/edbHeaders").has_value());
  EXPECT_EQ(One("select table_id from cbr_order_head where id = " + order), "23");

  // The order's state from the state picker.
  bar.Send(
      "click frmTavlinMain/tbtApplyOrder\nkey dlgOrderState/lstStatus Down\n"
      "key dlgOrderState/lstStatus Down\nkey dlgOrderState/lstStatus Down\n"
      "click dlgOrderState/btnOK");
  ASSERT_TRUE(bar.Gone("dlgOrderState")) << bar.Errors().toStdString();
  const QString state = One("select order_state from cbr_order_head where id = " + order);
  EXPECT_NE(state, "0") << "the picker's third state is set";

  // A deposit on a second order: the order moves to its later day, the cash comes in with it.
  bar.Send("click frmTavlinMain/tbtNewOrder");
  ASSERT_TRUE(bar.Rows(list + "/edbHeaders").has_value());
  const QString forward =
      One("select max(id) from cbr_order_head where deleted = 0 and waiter_id = 702");
  ASSERT_NE(forward, order);
  bar.Send(
      "click frmTavlinMain/tbtDeposit\ntype dlgDeposit/edtDeposit 150\n"
      "click dlgDeposit/btnOK");
  ASSERT_TRUE(bar.Gone("dlgDeposit")) << bar.Errors().toStdString();
  EXPECT_EQ(One("select order_forward || '|' || cast(order_deposit as numeric(15,2)) || '|' || "
                "(shift_date - current_date) from cbr_order_head where id = " +
                forward),
            "1|150.00|1");
  EXPECT_EQ(One("select cast(pay_summ as numeric(15,2)) || '|' || incoming || '|' || operator || "
                "'|' || cachedesk from m_money where doc_type = 46 and doc_id = " +
                forward),
            "150.00|1|702|1");

  // A container taken into use by the worker who logs in for it.
  bar.Send("click frmTavlinMain/tbtTakeContainer\n" + Login("dlgLogin", kWaiter, kWaiterPassword) +
           "click dlgContainers/btnOK");
  ASSERT_TRUE(bar.Gone("dlgContainers")) << bar.Errors().toStdString();
  EXPECT_EQ(One("select container_id || '|' || cachedesk_id || '|' || user_id from "
                "cbr_container_takes"),
            "5005|1|701");

  // The daily report shows the day's figures of the database.
  bar.Send("click frmTavlinMain/tbtShowReport");
  const std::optional<int> reportRows = bar.Rows("dlgBarDailyReport/edbDailyReport");
  ASSERT_TRUE(reportRows.has_value()) << bar.Errors().toStdString();
  EXPECT_GT(*reportRows, 0);
  QStringList shown;
  for (int r = 0; r < *reportRows; ++r)
    shown << bar.Cell("dlgBarDailyReport/edbDailyReport", r, "OUT_STR").value_or("?");
  bar.Send("click dlgBarDailyReport/btnOK");
  ASSERT_TRUE(bar.Gone("dlgBarDailyReport"));
  QStringList figures;
  for (const QString& v :
       IsqlValues("select out_str from cbr_get_dailyreport_general(current_date, 1)"))
    figures << v.trimmed();
  EXPECT_EQ(shown, figures);

  // The inventory: today's count of the desk's storage, open.
  bar.Send("click frmTavlinMain/tbtInventory");
  ASSERT_TRUE(bar.Rows("frmTavlinMain/frmInventory/edbInventory").has_value())
      << bar.Errors().toStdString();
  const QString count =
      One("select revision_id from cbr_inventory_day where storage = 1 and doc_date = "
          "current_date");
  ASSERT_FALSE(count.isEmpty());
  EXPECT_EQ(One("select storage || '|' || commited from int_revision where id = " + count), "1|0");
  ExpectClean(bar);
}

}  // namespace
