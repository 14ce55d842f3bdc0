// Online orders and shipments against the real server, opened from Dorva's own menu: goods
// chosen in an empty order journal make an order dated today; the cockpit makes exactly one
// shipment per order (a second is refused and told, and counted as processed), shows the current
// order's shipment with its lines and history at once, draws orders without a shipment light
// yellow, pages through an order's shipments and deletes one only after the question, with its
// lines.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "f_onlcockpit.h"
#include "f_onlorder.h"
#include "shop_fixture.h"
#include "u_clock.h"
#include "u_dbgrid.h"

namespace {

using namespace ShopTest;

// Each test gets emptied order and shipment tables and writes its own rows with ids of its own.
// The static helpers either write rows, read the database back, or ask the cockpit's grid about
// one order.
class OnlineOrders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dependent rows go before the rows they refer to: history and shipment lines, then shipments,
    // then order lines, then orders.
    Sql(QStringLiteral(
        "DELETE FROM ONL_SHIPMENTHISTORY; DELETE FROM ONL_SHIPMENT_BODY; DELETE FROM ONL_SHIPMENT; "
        "DELETE FROM ONL_ORDERBODY; DELETE FROM ONL_ORDER;"));
    // Tests compare the whole list of message texts, so anything recorded earlier would make those
    // comparisons fail.
    Messages()->Clear();
  }
  void TearDown() override { CloseAll(); }
  // Order id dated date with lines of the goods given.
  static void Order(int id, const char* date, const char* number,
                    std::initializer_list<int> goods) {
    // One string carries the order and its lines, so a single Sql call writes both. The number
    // goes into EXT_NUMBER and again into the client text.
    QString sql =
        QStringLiteral(
            "INSERT INTO ONL_ORDER (ID, DOC_DATE, EXT_NUMBER, EXT_CONTRAGENT, CLIENT_INFO) "
            "VALUES (%1, '%2', '%3', 803, 'Клієнт %3');")
            .arg(id)
            .arg(QLatin1String(date), QLatin1String(number));
    // Every line has amount 2 and an SKU built from the goods id: {701, 702} gives two lines,
    // later expected in the shipment as "701:2 702:2".
    for (int g : goods)
      sql += QStringLiteral(
                 " INSERT INTO ONL_ORDERBODY (ORDER_ID, TOVAR_ID, AMOUNT, STORE_PRODUCT_SKU) "
                 "VALUES (%1, %2, 2, 'SKU%2');")
                 .arg(id)
                 .arg(g);
    Sql(sql);
  }
  // A shipment is deleted by setting DELETED, so rows with that flag must be left out of the
  // count.
  static int Shipments(int order) {
    return Stored(QStringLiteral(
                      "select count(*) from ONL_SHIPMENT where ORDER_ID = :O and DELETED = 0"),
                  {{"O", order}})
        .toInt();
  }
  // Asks the grid's style handler directly instead of looking at painted pixels. A default QColor
  // is invalid, so an invalid result means the handler left the background alone.
  static QColor Background(TfrmOnlCockpit* w, int order) {
    const int row = FindRow(w, order);
    TCellStyle style;
    w->edbOrders->CellStyleHandler()(row, QStringLiteral("NAME"), style);
    return style.Background;
  }
  // Turns an order id into the row number that the grid's marks and styles use, or -1 when the
  // order is not listed. Callers pass the result on unchecked, so the order must exist.
  static int FindRow(TfrmOnlCockpit* w, int order) {
    w->fdsOrders->FetchAll();
    for (int row = 0; row < w->fdsOrders->RecordCount(); ++row)
      if (w->fdsOrders->Value(row, w->fdsOrders->FieldIndex(QStringLiteral("ID"))).toInt() == order)
        return row;
    return -1;
  }
};

TEST_F(OnlineOrders,
       goods_chosen_in_an_empty_journal_make_an_order_dated_today_with_a_line_of_one) {
  auto* w = OpenByCommand<TfrmOnlOrder>("mniDocOnlOrder");
  ASSERT_NE(w, nullptr) << "the menu item opens the online orders";
  EXPECT_TRUE(w->btnCommitDoc->isHidden());
  // With no order to add to, the goods chosen below can land somewhere only if the window makes an
  // order itself.
  ASSERT_EQ(w->fdsHeaders->RecordCount(), 0);
  // The pickers answer the goods choice in place of a dialog, so they must be filled before the
  // click and stay alive through it.
  TPickers pickers;
  pickers.Goods = {702};
  QTest::mouseClick(w->btnSelectTovar, Qt::LeftButton);
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  // The expected date comes from the program's own clock, the same source the test can control,
  // rather than from the system date.
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from ONL_ORDER where DOC_DATE = :D"),
                   {{"D", Clock().Now().date()}})
                .toInt(),
            1);
  // The list runs over the lines of every order in the table, so "702:1" proves both the amount of
  // one and that no other line was made.
  EXPECT_EQ(
      Stored(QStringLiteral(
                 "select list(B.TOVAR_ID || ':' || cast(B.AMOUNT as integer)) from ONL_ORDERBODY B "
                 "join ONL_ORDER O on O.ID = B.ORDER_ID"))
          .toString(),
      QStringLiteral("702:1"));
}

TEST_F(OnlineOrders, each_order_gets_exactly_one_shipment_and_a_second_is_refused_and_told) {
  Order(11, "2026-03-01", "A-11", {701, 702});
  Order(12, "2026-03-02", "A-12", {703});
  Order(13, "2026-03-03", "A-13", {704});
  auto* w = OpenByCommand<TfrmOnlCockpit>("mniExOnlCockpit");
  ASSERT_NE(w, nullptr) << "the menu item opens the cockpit";
  ASSERT_EQ(w->fdsOrders->RecordCount(), 3);
  EXPECT_EQ(Background(w, 11), QColor(0xFF, 0xFF, 0xE0))
      << "an order without shipments is light yellow";

  // Two marked orders: two shipments with the orders' lines.
  w->edbOrders->SetRowMarked(FindRow(w, 11), true);
  w->edbOrders->SetRowMarked(FindRow(w, 12), true);
  // With rows marked, the button works through the marked orders; further down, with no marks
  // left, the same button takes the current order.
  w->btnGenerate->click();
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Оброблено замовлень: 2"));
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  EXPECT_EQ(Shipments(11), 1);
  EXPECT_EQ(Shipments(12), 1);
  // Order 13 was listed but not marked, so it must stay without a shipment.
  EXPECT_EQ(Shipments(13), 0);
  EXPECT_EQ(
      Stored(QStringLiteral("select list(B.TOVAR_ID || ':' || cast(B.AMOUNT as integer), ' ') from "
                            "ONL_SHIPMENT_BODY B "
                            "join ONL_SHIPMENT S on S.ID = B.SHIPMENT_ID where S.ORDER_ID = 11"))
          .toString(),
      QStringLiteral("701:2 702:2"));
  // The marks must be gone here, otherwise the next click would take both orders again instead of
  // the current one.
  EXPECT_TRUE(w->edbOrders->MarkedRows().isEmpty());
  // The yellow depends on the order having no shipment, so it has to disappear without the window
  // being reopened.
  EXPECT_FALSE(Background(w, 11).isValid()) << "after its shipment the order is drawn normally";
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from ONL_SHIPMENTHISTORY H join ONL_SHIPMENT S "
                                  "on S.ID = H.SHIPMENT_ID "
                                  "where S.ORDER_ID = 11"))
                .toInt(),
            1)
      << "the first status is in the history";

  // The same order again, as the current one: refused and told, processed but nothing made.
  ASSERT_TRUE(w->fdsOrders->Locate(QStringLiteral("ID"), 11));
  w->btnGenerate->click();
  // The status line counts orders looked at, not shipments made: this run handles one order and
  // makes none, yet says 1.
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Оброблено замовлень: 1"));
  // Refusals are gathered into one message: a heading, then a line with the order's outside number
  // and the reason.
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Відправлення не сформовано для замовлень:\n"
                                       "A-11: Для замовлення вже сформовано відправлення.")});
  EXPECT_EQ(Shipments(11), 1);
}

TEST_F(OnlineOrders, the_pager_walks_the_shipments_and_a_delete_asks_and_takes_the_lines) {
  Order(21, "2026-04-01", "B-21", {705});
  // The shipments are written directly, with fixed ids, so that their order in the pager is known.
  // Only 502 has a line, which shows later whether a delete reaches the lines.
  Sql(QStringLiteral(
      "INSERT INTO ONL_SHIPMENT (ID, ORDER_ID, TRACKING_NUMBER, SHIPMENT_DATE) VALUES (501, 21, "
      "'TR-1', '2026-04-02'); "
      "INSERT INTO ONL_SHIPMENT (ID, ORDER_ID, TRACKING_NUMBER, SHIPMENT_DATE) VALUES (502, 21, "
      "'TR-2', '2026-04-03'); "
      "INSERT INTO ONL_SHIPMENT_BODY (SHIPMENT_ID, TOVAR_ID, AMOUNT) VALUES (502, 705, 1);"));
  auto* w = OpenByCommand<TfrmOnlCockpit>("mniExOnlCockpit");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsOrders->Locate(QStringLiteral("ID"), 21));
  EXPECT_EQ(w->lblPager->text(), QStringLiteral("1 / 2"));
  EXPECT_EQ(w->edtTracking->text(), QStringLiteral("TR-1"));
  w->btnNext->click();
  EXPECT_EQ(w->lblPager->text(), QStringLiteral("2 / 2"));
  w->btnNext->click();
  EXPECT_EQ(w->lblPager->text(), QStringLiteral("2 / 2")) << "'>' on the last does nothing";
  EXPECT_EQ(w->edtTracking->text(), QStringLiteral("TR-2"));

  // The answer has to be queued before the click, because the question is asked and answered
  // inside it.
  Messages()->Queue({TMsgAnswer::No, {}});
  w->btnDelShipment->click();
  // The question names the shipment on the current page, TR-2, not the first one of the order.
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Видалити відправлення з трек-номером \"TR-2\"?")});
  EXPECT_EQ(Shipments(21), 2);
  Messages()->Queue({TMsgAnswer::Yes, {}});
  w->btnDelShipment->click();
  EXPECT_EQ(Shipments(21), 1);
  // The line stays in the table with DELETED set to 1, just as the shipment itself is kept and
  // flagged.
  EXPECT_EQ(Stored(QStringLiteral("select DELETED from ONL_SHIPMENT_BODY where SHIPMENT_ID = 502"))
                .toInt(),
            1)
      << "the shipment's lines go with it";
  // The deleted shipment was page 2 of 2, so the pager has to fall back to the one that remains.
  EXPECT_EQ(w->lblPager->text(), QStringLiteral("1 / 1"));
}

// The cockpit as a user opens it: the current order's new shipment is in the pane at once, with
// its lines and its first status, and a tracking number typed there is saved.
TEST_F(OnlineOrders, a_generated_shipment_is_shown_at_once_and_its_tracking_is_saved) {
  Order(31, "2026-05-01", "C-31", {706, 707});
  auto* w = OpenByCommand<TfrmOnlCockpit>("mniExOnlCockpit");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsOrders->Locate(QStringLiteral("ID"), 31));
  EXPECT_EQ(w->lblPager->text(), QStringLiteral("0 / 0"));
  // The order is current and nothing is marked, so the click makes a shipment for this order; the
  // checks below read the pane without moving or refreshing anything.
  w->btnGenerate->click();
  EXPECT_EQ(w->lblPager->text(), QStringLiteral("1 / 1"));
  // Two order lines give two shipment lines, and the history starts with one status.
  EXPECT_EQ(w->edbShipmentBody->Model()->rowCount(), 2);
  EXPECT_EQ(w->edbHistory->Model()->rowCount(), 1);
  w->edtTracking->setFocus();
  // The number is typed as key presses, so it reaches the shipment through the edit box as a
  // user's input would.
  QTest::keyClicks(w->edtTracking, QStringLiteral("TR-31"));
  w->btnPostShipment->click();
  EXPECT_EQ(Stored(QStringLiteral("select TRACKING_NUMBER from ONL_SHIPMENT where ORDER_ID = 31"))
                .toString(),
            QStringLiteral("TR-31"));
}

}  // namespace
