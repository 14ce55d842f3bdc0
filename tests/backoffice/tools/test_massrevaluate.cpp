// Mass revaluation against the real server, opened from Dorva's own menu: a supplier's goods
// listed once each and repriced once by a percent after a question, with the real count and
// the new prices shown; typed prices change only their goods; the rounding rules; a refused
// percent; selected rows deleted; the listed codes queued as one label each.
#include <QCoreApplication>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "dialogs/d_seloptions.h"
#include "f_massrevaluate.h"
#include "registry/u_shareddialogs.h"
#include "testpicker.h"
#include "tools_fixture.h"
#include "u_dbgrid.h"

namespace {

using namespace ToolsTest;

// The counterparty picker stands in with a fixed choice while it lives.
struct TCagentChoice {
  explicit TCagentChoice(int id)
      : StandIn([id](const TWindowContext&, int) -> std::optional<TCagentPick> {
          return TCagentPick{id, 2};
        }) {}
  KorvenaTest::TCagentPickerStandIn StandIn;
};

// Each test starts with empty revaluation and print queues and a newly opened form, but the goods
// prices carry over between tests. A test that removes or changes the seeded price rows therefore
// has to leave them fit for the tests after it.
class MassRevaluate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables are emptied before the form opens, so that it starts with an empty list. Price
    // rows with an ID of 100000 or less are kept here, which is why the rounding test has to put
    // back the rows 718 and 719 itself.
    Sql(
        QStringLiteral("DELETE FROM S_MASSREVALUATE; DELETE FROM S_PRINTING; DELETE FROM R_PRICES "
                       "WHERE ID > 100000;"));
    Messages()->Clear();
    W = OpenByCommand<TfrmMassRevaluate>("mniExtMassRevaluate");
    ASSERT_NE(W, nullptr) << "the menu item opens the revaluation";
  }
  void TearDown() override { CloseAll(); }
  static double Price(int id) {
    return Stored(QStringLiteral("select SELL_PRICE from LAST_SELL_PRICE(:C)"), {{"C", CodeOf(id)}})
        .toDouble();
  }
  // Counts the stored price rows rather than reading the price: the difference before and after a
  // run shows how many times the goods item was repriced, even if two rows carried the same price.
  static int PriceRows(int id) {
    return Stored(QStringLiteral("select count(*) from R_PRICES where TOVAR_CODE = :C"),
                  {{"C", CodeOf(id)}})
        .toInt();
  }
  TfrmMassRevaluate* W = nullptr;
};

// Deliveries of supplier 801: two committed ones with goods 711 and 712, one with a deleted
// line of 714, and an open one with 713.
void SeedDeliveries() {
  // The deliveries have fixed ids and SetUp does not delete them, so a second call in the same
  // process returns early instead of inserting 6001 to 6003 again.
  static bool done = false;
  if (done) return;
  done = true;
  QString sql;
  const struct {
    int Doc;
    QList<int> Goods;
    bool Commit;
  } docs[] = {{6001, {711, 712}, true}, {6002, {711, 714}, true}, {6003, {713}, false}};
  for (const auto& d : docs) {
    // Each delivery goes in uncommitted and is committed at the end, after its lines exist. The
    // day is a single digit taken from the id: 6002 - 6000 gives '2026-02-02', so an id above 6009
    // would make a bad date.
    sql += QStringLiteral(
               "INSERT INTO INC_DELIVERY (ID, EXT_CONTRAGENT, INT_CONTRAGENT, DOC_DATE, STORAGE, "
               "COMMITED, DELETED) "
               "VALUES (%1, 801, 1, '2026-02-0%2', 1, 0, 0); ")
               .arg(d.Doc)
               .arg(d.Doc - 6000);
    // Prices follow from the goods id: 711 is bought at 711 - 690 = 21 and sold at 711 - 680 = 31
    // with ".50" appended, so 31.50. The expected 34.65 of the percent test rests on this.
    for (int g : d.Goods)
      sql += QStringLiteral(
                 "INSERT INTO INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, "
                 "SELL_PRICE, DELETED) "
                 "VALUES (%1, %2, '%3', 1, %4, %5.50, 0); ")
                 .arg(d.Doc)
                 .arg(g)
                 .arg(CodeOf(g))
                 .arg(g - 690)
                 .arg(g - 680);
  }
  // The line of 714 is marked deleted, and that is committed, before the deliveries themselves are
  // committed. Delivery 6003 is left open on purpose: 713 and 714 both have to be missing from the
  // supplier's list.
  sql += QStringLiteral(
      "UPDATE INC_DELIVERYBODY SET DELETED = 1 WHERE DELIVERY_ID = 6002 AND TOVAR_ID = 714; "
      "COMMIT; UPDATE INC_DELIVERY SET COMMITED = 1 WHERE ID IN (6001, 6002);");
  Sql(sql);
}

// Goods 711 could be doubled in two ways, by standing in both committed deliveries and by the
// second click on the button. The codes are sorted before the comparison because the order of the
// list is not what is tested.
TEST_F(MassRevaluate, a_suppliers_goods_are_listed_once_and_repriced_once_by_the_percent) {
  SeedDeliveries();
  {
    TCagentChoice supplier(801);
    W->btnAddSupplier->click();
    W->btnAddSupplier->click();  // twice: nothing listed twice
  }
  QStringList codes = Column(W->fdsRevaluateQueue, "TOVAR_CODE");
  std::sort(codes.begin(), codes.end());
  ASSERT_EQ(codes, (QStringList{CodeOf(711), CodeOf(712)}));
  // Both figures are read before the run, so the later checks are relative and do not depend on
  // how many price rows earlier tests left behind.
  const int rows711 = PriceRows(711);
  const double before712 = Price(712);
  W->edtPercent->setValue(10);
  KorvenaTest::OnNextDialog<TdlgSelOptions>({[](TdlgSelOptions* d) {
    EXPECT_EQ(d->OptionsItems(),
              (QStringList{"не заокруглювати ціну", "заокруглювати ціну до 10 коп вгору",
                           "заокруглювати ціну до 1 грн вгору"}));
    // Every choice is read whole: its button is as wide as its text and mark need.
    for (QRadioButton* b : d->rgrOptions->findChildren<QRadioButton*>())
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    // Choice 0 keeps the exact result. With rounding up to 10 kopecks the 34.65 expected below
    // would become 34.70.
    d->SetSelectedOption(0);
    d->btnOKClick();
  }});
  // No answer is queued for the question, yet the prices change, so an unqueued question counts as
  // agreed. The dialog's handler has to be registered before this click, because the dialog opens
  // and closes within it.
  W->btnRevaluatePercent->click();
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{QStringLiteral("Ви справді хочете підняти ціни товарів списку на 10%?"),
                         QStringLiteral("Ціну для 2 товарів змінено")}));
  // 31.50 raised by 10% is 34.65. Were the percent applied once for each delivery that holds 711,
  // the price would be 38.115 before any rounding.
  EXPECT_DOUBLE_EQ(Price(711), 34.65);
  EXPECT_DOUBLE_EQ(Price(712), before712 * 1.1);
  EXPECT_EQ(PriceRows(711), rows711 + 1) << "repriced once";
  ASSERT_TRUE(W->fdsRevaluateQueue->Locate(QStringLiteral("TOVAR_CODE"), CodeOf(711)));
  EXPECT_DOUBLE_EQ(W->fdsRevaluateQueue->FieldValue(QStringLiteral("SLL_PRICE")).toDouble(), 34.65)
      << "shown as it is now";

  // Refused before anything runs.
  Messages()->Clear();
  // Zero is refused as well as a negative figure. The message list must hold exactly the two
  // refusals, which also proves that the question about raising prices was not asked.
  for (int percent : {0, -5}) {
    W->edtPercent->setValue(percent);
    W->btnRevaluatePercent->click();
  }
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{QStringLiteral("Відсоток дооцінки має бути більшим за 0."),
                         QStringLiteral("Відсоток дооцінки має бути більшим за 0.")}));
  EXPECT_DOUBLE_EQ(Price(711), 34.65);
}

TEST_F(MassRevaluate, typed_prices_change_only_their_goods_and_the_count_says_so) {
  for (int id : {715, 716, 717}) Main()->RouteScan(CodeOf(id));
  ASSERT_EQ(W->fdsRevaluateQueue->RecordCount(), 3);
  // The new price shown, the user moves from the selling price to it: its editor is open at
  // once and takes the typed figure; Return posts the row.
  TGridLayout layout = W->edbRevaluateQueue->GetLayout();
  // GetLayout's result is held in a local variable, so making the column visible has no effect on
  // the grid until SetLayout hands the layout back.
  for (TGridColumnLayout& c : layout.Columns)
    if (c.FieldName == QLatin1String("NEW_SELL_PRICE")) c.Visible = true;
  W->edbRevaluateQueue->SetLayout(layout);
  ASSERT_TRUE(W->fdsRevaluateQueue->Locate(QStringLiteral("TOVAR_CODE"), CodeOf(716)));
  // The grid is moved to the data set's current row explicitly, so that the keys typed below land
  // in the row of 716 and not in that of another scanned item.
  W->edbRevaluateQueue->SetCurrentSourceRow(W->fdsRevaluateQueue->RecNo());
  W->edbRevaluateQueue->SetCurrentField(QStringLiteral("SLL_PRICE"));
  QTableView* view = W->edbRevaluateQueue->View();
  view->setFocus();
  // An open cell editor is the window's focus child inside the grid's view.
  const auto editing = [view] {
    // The window's own focusWidget is asked, not the application's: it remembers the focus child
    // even when the window is not the active one, as can happen in a test run.
    QWidget* focus = view->window()->focusWidget();
    return focus && focus != view && view->isAncestorOf(focus);
  };
  ASSERT_EQ(view->window()->focusWidget(), view);
  EXPECT_FALSE(editing()) << "other cells wait for editing";
  // One step to the right has to reach NEW_SELL_PRICE, so this relies on that column standing next
  // to SLL_PRICE among the visible ones.
  QTest::keyClick(view, Qt::Key_Right);
  QCoreApplication::processEvents();
  ASSERT_TRUE(editing()) << "the new price's editor is open at once";
  EXPECT_EQ(W->edbRevaluateQueue->CurrentField(), QStringLiteral("NEW_SELL_PRICE"));
  QWidget* editor = view->window()->focusWidget();
  // The figure is typed with a decimal comma and must arrive in the database as 99.99; the query
  // below reads the stored row, not the grid.
  QTest::keyClicks(editor, QStringLiteral("99,99"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Stored(QStringLiteral("select NEW_SELL_PRICE from S_MASSREVALUATE where "
                                         "TOVAR_CODE = :C"),
                          {{"C", CodeOf(716)}})
                       .toDouble(),
                   99.99);
  // 715 is listed but gets no new price, so it has to come out of the run unchanged, and the
  // message has to count 1 item although three are listed.
  const double before715 = Price(715);
  W->btnRevaluatePrices->click();
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{QStringLiteral("Ви справді хочете провести масову заміну цін?"),
                         QStringLiteral("Ціну для 1 товарів змінено")}));
  EXPECT_DOUBLE_EQ(Price(716), 99.99);
  EXPECT_DOUBLE_EQ(Price(715), before715);

  // Three marked rows go, the current one is not the only one.
  for (int row = 0; row < 3; ++row) W->edbRevaluateQueue->SetRowMarked(row, true);
  W->btnDelete->click();
  EXPECT_EQ(W->fdsRevaluateQueue->RecordCount(), 0);
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_MASSREVALUATE")).toInt(), 0);
}

// The procedure is called directly, without the form's buttons. Rounding 1 goes up to the next
// 0.10 and 2 to the next whole hryvnia: 1201.00 raised by 21% is 1453.21, which becomes 1453.30 or
// 1454.00. A result already on the step, such as 1210.00, stays as it is.
TEST_F(MassRevaluate, rounding_up_to_ten_kopecks_or_a_hryvnia) {
  // Goods 718 at 1201.00 and 719 at 1000.00: raised by 1% and 21% to 1213.01 and 1210.00.
  const struct {
    int Percent, Rounding;
    const char* P718;
    const char* P719;
  } cases[] = {{1, 0, "1213.01", "1010.00"},
               {1, 1, "1213.10", "1010.00"},
               {1, 2, "1214.00", "1010.00"},
               {21, 1, "1453.30", "1210.00"},
               {21, 2, "1454.00", "1210.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1%% rounding %2").arg(c.Percent).arg(c.Rounding).toStdString());
    // The prices are reset for each case, or the raises would build on one another. One item is
    // listed by its code and the other by its id, so both ways of naming goods in the list are
    // covered.
    Sql(QStringLiteral(
            "DELETE FROM S_MASSREVALUATE; DELETE FROM R_PRICES WHERE TOVAR_ID IN (718, 719); "
            "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
            "VALUES "
            "(100001, 718, '%1', 1, 1201.00, '2026-06-01'); "
            "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
            "VALUES "
            "(100002, 719, '%2', 1, 1000.00, '2026-06-01'); "
            "INSERT INTO S_MASSREVALUATE (TOVAR_CODE) VALUES ('%1'); INSERT INTO S_MASSREVALUATE "
            "(TOVAR_ID) VALUES (719);")
            .arg(CodeOf(718), CodeOf(719)));
    Sql(QStringLiteral("EXECUTE PROCEDURE REVALUATE_BY_HANDS(%1, 1, %2);")
            .arg(c.Percent)
            .arg(c.Rounding));
    EXPECT_EQ(QString::number(Price(718), 'f', 2), QLatin1String(c.P718));
    EXPECT_EQ(QString::number(Price(719), 'f', 2), QLatin1String(c.P719));
  }
  // Puts back rows 718 and 719, deleted above, with the prices the id rule gives: 718 - 690 =
  // 28.00 and 718 - 680 = 38 with ".50", so 38.50.
  Sql(QStringLiteral(
          "DELETE FROM S_MASSREVALUATE; DELETE FROM R_PRICES WHERE TOVAR_ID IN (718, 719); "
          "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
          "VALUES (718, 718, '%1', 28.00, 38.50, '2026-01-01 10:00'); "
          "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
          "VALUES (719, 719, '%2', 29.00, 39.50, '2026-01-01 10:00');")
          .arg(CodeOf(718), CodeOf(719)));
}

TEST_F(MassRevaluate, listed_codes_go_to_the_print_queue_as_one_label_each) {
  // The goods are listed by id alone, so their codes have to be looked up on the way to the print
  // queue. 702 is already queued with 3 labels, and that amount must survive.
  Sql(QStringLiteral("INSERT INTO S_MASSREVALUATE (TOVAR_ID) VALUES (701); INSERT INTO "
                     "S_MASSREVALUATE (TOVAR_ID) VALUES (702); "
                     "INSERT INTO S_PRINTING (TOVAR_CODE, PRINT_ID, AMOUNT) VALUES ('%1', 1, 3);")
          .arg(CodeOf(702)));
  W->btnToPrintQueue->click();
  // The second click must neither add rows nor raise the amounts: 701 stays at 1 label.
  W->btnToPrintQueue->click();
  EXPECT_EQ(
      Stored(
          QStringLiteral(
              "select list(TOVAR_CODE || ':' || AMOUNT, ' ') from (select TOVAR_CODE, AMOUNT from "
              "S_PRINTING order by TOVAR_CODE)"))
          .toString(),
      CodeOf(701) + QStringLiteral(":1 ") + CodeOf(702) + QStringLiteral(":3"));
  EXPECT_EQ(Messages()->Texts(), QStringList{});
}

}  // namespace
