// Orders to suppliers and the client orders' conversions against the real server: an order by
// scan, code and picker, committed and rolled back, converted into an incoming delivery,
// generated for a supplier, deleted and printed; the stock message after a line is saved.
#include "documents/f_incorders.h"
#include "f_doorders.h"
#include "outdocs_fixture.h"

using namespace OutDocsTest;

namespace {

using SupplierOrders = TOutDocsTest;
using ClientOrderConversion = TOutDocsTest;

// Follows one order through its whole life in a fixed sequence: lines added, totals checked,
// commit, conversion while committed, rollback, print, delete. Each step works on the id read from
// DocumentID(), so the order must stay the journal's current document throughout.
TEST_F(SupplierOrders,
       an_order_by_scan_code_and_picker_commits_converts_into_a_delivery_and_prints) {
  TScriptedMessages messages;
  auto* w = OpenJournal<TfrmDOOrders>(kSupplier);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Замовлення у постачальників"));
  EXPECT_EQ(w->ConvertDocs(), QList<int>{1});
  EXPECT_EQ(FindRowOf(w->fdsContragents, kBuyer), -1);  // suppliers only
  AddLinesByScanCodeAndPicker(w);
  const qint64 order = w->DocumentID();
  ASSERT_GT(order, 0);
  // Fatal on purpose: the later sums and the two delivered lines are worked out from exactly these
  // three lines.
  ASSERT_EQ(Scalar("select count(*) from out_orderbody where order_id = :O and deleted = 0",
                   {{"O", order}})
                .toInt(),
            3);
  // The purchase price of the goods' price row; the header keeps the lines' totals and the
  // discount.
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "4");
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue("REDUCE", 10);
  w->fdsHeaders->Post();
  // The totals are compared after a refresh, so they are the header's re-read values and not the
  // ones left in the edit buffer.
  w->fdsHeaders->Refresh();
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("PRICE")), TDecimal(44));  // 4 x 10 + 1 x 4 + 1 x 0
  // REDUCE is a percentage: 44 less 10 percent, 4.40, is 39.60.
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("REDUCED_PRICE")), TDecimal::Parse("39.60"));
  // AMOUNT adds up units, not lines: 4 + 1 + 1 = 6 for three lines.
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("AMOUNT")), TDecimal(6));

  // A line of a blank form left without an amount is not ordered.
  Exec("update VW_OUT_ORDERBODY set AMOUNT = 0 where ORDER_ID = :O and TOVAR_ID = 1003",
       {{"O", order}});
  w->btnCommitDocClick();
  EXPECT_EQ(Scalar("select commited from out_order where id = :O", {{"O", order}}).toInt(), 1);
  // An order books nothing: the goods come with the delivery it turns into.
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = 6").toInt(), 0);
  // The arguments are the source order, its document type 6 and the target kind 1, the one kind
  // ConvertDocs() offered above. The result is the id of the new delivery.
  const qint64 delivery = Convert(order, 6, 1).toLongLong();
  EXPECT_EQ(
      Scalar("select ext_contragent from inc_delivery where id = :D", {{"D", delivery}}).toInt(),
      kSupplier);
  EXPECT_EQ(
      Scalar("select count(*) from inc_deliverybody where delivery_id = :D", {{"D", delivery}})
          .toInt(),
      2)
      << "lines without an amount are not delivered";
  // The delivery line takes over the order's purchase price, 10 for goods 1001.
  EXPECT_EQ(
      Dec(Scalar("select price from inc_deliverybody where delivery_id = :D and tovar_id = 1001",
                 {{"D", delivery}})),
      TDecimal(10));
  // The order can be reopened although a delivery was already made from it.
  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select commited from out_order where id = :O", {{"O", order}}).toInt(), 0);

  const QString printed = PrintedText(6, DocumentTemplate("DOC_NUMBER"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Сир"))) << printed.toStdString();

  // Deletion keeps the row and sets its flag, which is why the query below can still read it by
  // id.
  DeleteConfirmed(w);
  EXPECT_EQ(Scalar("select deleted from out_order where id = :O", {{"O", order}}).toInt(), 1);
}

// Compares the two generators on the same supplier: the automatic one orders by shortage, the
// blank one lists the supplier's goods whatever their stock. Both are found afterwards as the
// supplier's newest order.
TEST_F(SupplierOrders, generation_orders_what_is_short_and_refuses_all_suppliers) {
  TScriptedMessages messages;
  // The supplier delivered 1001 and 1002; 1001 is short of its minimum, 1002 is not.
  Exec("update r_tovar set min_amount = 5, opt_amount = 8 where id = 1001");
  Exec("update r_tovar set min_amount = 1 where id = 1002");
  // The id is drawn before the insert because the header and both body lines have to name it.
  const qint64 in = Scalar("select gen_id(GEN_INC_DELIVERY_ID, 1) from rdb$database").toLongLong();
  Exec(
      "insert into VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, STORAGE) "
      "values (:ID, 901, :S, '2026-03-02', 1)",
      {{"ID", in}, {"S", kSupplier}});
  Exec(
      "insert into VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) values (:D, 1001, 2, "
      "10)",
      {{"D", in}});
  // Three units against a minimum of 1, so this line must not lead to an order; 1001 above has 2
  // against a minimum of 5.
  Exec(
      "insert into VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) values (:D, 1002, 3, "
      "4)",
      {{"D", in}});
  // Committed once both lines are in, so that the stock the generator looks at is 2 and 3.
  Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", in}});
  auto* w = OpenJournal<TfrmDOOrders>(kSupplier);
  QTest::mouseClick(w->btnGenerateAuto, Qt::LeftButton);
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral("Формування замовлення для постачальника завершено."));
  // max(id) over no rows gives null, so the check below tells a missing order from a found one.
  const QVariant order =
      Scalar("select max(id) from out_order where ext_contragent = :S", {{"S", kSupplier}});
  ASSERT_FALSE(order.isNull());
  EXPECT_EQ(Scalar("select int_contragent from out_order where id = :O", {{"O", order}}).toInt(),
            901);
  EXPECT_EQ(
      Scalar("select count(*) from out_orderbody where order_id = :O", {{"O", order}}).toInt(), 1);
  // The minimum decides whether to order, the optimum how much: 8 - 2 = 6, not 5 - 2 = 3.
  EXPECT_EQ(Dec(Scalar("select amount from out_orderbody where order_id = :O and tovar_id = 1001",
                       {{"O", order}})),
            TDecimal(6));  // up to the optimum 8 from the stock 2
  EXPECT_GE(FindRowOf(w->fdsHeaders, order.toLongLong()), 0);  // the list shows it
  QTest::mouseClick(w->btnGenerateBlank, Qt::LeftButton);
  const QVariant blank =
      Scalar("select max(id) from out_order where ext_contragent = :S", {{"S", kSupplier}});
  // Two lines also prove that a new order was made: had the click done nothing, max(id) would
  // still give the automatic order with its single line.
  EXPECT_EQ(
      Scalar("select count(*) from out_orderbody where order_id = :O", {{"O", blank}}).toInt(), 2);

  // "All counterparties" is no supplier: refused, nothing generated.
  auto* all = OpenJournal<TfrmDOOrders>(-1);
  // Counted just before the click, since the two orders generated above are already in the table.
  const int orders = Scalar("select count(*) from out_order").toInt();
  // Drops earlier messages so that the exact list comparison covers this click alone.
  messages.Clear();
  QTest::mouseClick(all->btnGenerateAuto, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(),
            QStringList{"Оберіть постачальника, для якого потрібно сформувати замовлення."});
  EXPECT_EQ(Scalar("select count(*) from out_order").toInt(), orders);
  // Clears both limits on every goods row, so the shortage set up here does not carry over.
  Exec("update r_tovar set min_amount = null, opt_amount = null");
}

// StockMessage is static and gets the amount and the name as arguments, so this test needs neither
// the fixture nor an open journal.
TEST(SupplierOrderStock, the_saved_lines_stock_message_uses_the_exact_stock) {
  struct TCase {
    const char* Rest;
    QString Expected;
  };
  // Zero alone picks the "no goods" text: 0.4 must not be rounded down to it, and -3 is reported
  // as it stands. Fractions use a decimal comma and lose trailing zeros, so 12.500 becomes 12,5.
  const TCase cases[] = {
      {"0", QStringLiteral("На даний момент немає товару 'Молоко'")},
      {"0.4", QStringLiteral("На даний момент є 0,4 одиниць товару товару 'Молоко'")},
      {"12", QStringLiteral("На даний момент є 12 одиниць товару товару 'Молоко'")},
      {"12.500", QStringLiteral("На даний момент є 12,5 одиниць товару товару 'Молоко'")},
      {"-3", QStringLiteral("На даний момент є -3 одиниць товару товару 'Молоко'")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rest);
    // Parsed from text, so 0.4 reaches the message as an exact decimal and not as a binary
    // fraction.
    EXPECT_EQ(TfrmDOOrders::StockMessage(TDecimal::Parse(QLatin1String(c.Rest)),
                                         QStringLiteral("Молоко")),
              c.Expected);
  }
}

// Converts one order three times: into a new delivery, into a new receipt, and into the delivery
// that already exists. A conversion does not use the order up.
TEST_F(ClientOrderConversion, a_client_order_becomes_a_delivery_or_an_open_receipt_at_its_prices) {
  TScriptedMessages messages;
  const qint64 order = Scalar("select gen_id(GEN_INC_ORDER_ID, 1) from rdb$database").toLongLong();
  Exec(
      "insert into VW_INC_ORDER (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, STORAGE, CASHDESK) "
      "values (:ID, 901, :C, '2026-03-02', 1, 1)",
      {{"ID", order}, {"C", kClient}});
  Exec(
      "insert into VW_INC_ORDERBODY (ORDER_ID, TOVAR_ID, AMOUNT, PRICE) values (:O, 1001, 2, 12.5)",
      {{"O", order}});
  Exec("insert into VW_INC_ORDERBODY (ORDER_ID, TOVAR_ID, AMOUNT, PRICE) values (:O, 1002, 1, 7)",
       {{"O", order}});
  auto* w = OpenJournal<TfrmDIOrders>(kClient);
  EXPECT_EQ(w->ConvertDocs(), (QList<int>{2, 3}));

  const qint64 delivery = Convert(order, 14, 2).toLongLong();
  EXPECT_EQ(
      Scalar("select ext_contragent from out_delivery where id = :D", {{"D", delivery}}).toInt(),
      kClient);
  EXPECT_EQ(Scalar("select storage from out_delivery where id = :D", {{"D", delivery}}).toInt(), 1);
  // The order's own prices give 2 x 12.5 + 1 x 7 = 32, the sum expected of the delivery and of the
  // receipt.
  EXPECT_EQ(Dec(Scalar("select sll_summ from vw_out_delivery where id = :D", {{"D", delivery}})),
            TDecimal(32));

  // Kind 3 makes a receipt, which is left uncommitted with both order lines in it.
  const qint64 receipt = Convert(order, 14, 3).toLongLong();
  EXPECT_EQ(Scalar("select commited from out_check where id = :C", {{"C", receipt}}).toInt(), 0);
  EXPECT_EQ(Scalar("select ext_contragent from out_check where id = :C", {{"C", receipt}}).toInt(),
            kClient);
  EXPECT_EQ(
      Scalar("select count(*) from out_checkbody where check_id = :C", {{"C", receipt}}).toInt(),
      2);
  EXPECT_EQ(Dec(Scalar("select sll_summ from out_check where id = :C", {{"C", receipt}})),
            TDecimal(32));

  // Into an open document the lines are appended; a committed one is refused.
  Convert(order, 14, 2, delivery);
  // The order's two lines are added to the two already there, without merging equal goods: 2 + 2 =
  // 4.
  EXPECT_EQ(
      Scalar("select count(*) from out_deliverybody where delivery_id = :D", {{"D", delivery}})
          .toInt(),
      4);
  Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D", {{"D", delivery}});
  // The refusal arrives as a database error, so its text is checked and not the message list.
  EXPECT_TRUE(DbErrorOf([&] {
                Convert(order, 14, 2, delivery);
              }).contains(QStringLiteral("Документ проведено")));
  // An order id that does not exist is reported as an error too, not turned into an empty
  // delivery.
  EXPECT_TRUE(DbErrorOf([&] { Convert(987654, 14, 2); }).contains(QStringLiteral("не знайдено")));
}

}  // namespace
