// Outgoing deliveries and bills against the real server: lines by scan, typed code and picker,
// booking of stock and debt on commit, roll back, delete, copy, conversion, printing, the
// remembered buyer price, the totals by position type and the stock message.
#include "f_dobill.h"
#include "f_dodelivery.h"
#include "outdocs_fixture.h"
#include "u_outdocs.h"

using namespace OutDocsTest;

namespace {

using OutDeliveries = TOutDocsTest;
using Bills = TOutDocsTest;

// The table and link names are placed into the SQL text because names cannot be bound as
// parameters; the document id is bound. Lines marked as deleted are not counted.
int LinesOf(const char* table, const char* link, qint64 doc) {
  return Scalar(QStringLiteral("select count(*) from %1 where %2 = :D and deleted = 0")
                    .arg(QLatin1String(table), QLatin1String(link)),
                {{"D", doc}})
      .toInt();
}

// An open delivery of cagent with lines of (goods, amount, selling price, position type).
qint64 MakeOutDelivery(int cagent, const QList<std::tuple<int, double, double, int>>& lines) {
  // The id comes from the generator before the insert, so header and lines can share it. An empty
  // list of lines gives a header alone, which one test relies on.
  const qint64 id = Scalar("select gen_id(GEN_OUT_DELIVERY_ID, 1) from rdb$database").toLongLong();
  Exec(
      "insert into VW_OUT_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) "
      "values (:ID, 901, :C, 'В-1', '2026-03-02', 1)",
      {{"ID", id}, {"C", cagent}});
  // The selling price and position type are passed explicitly here, unlike the lines of a scan,
  // whose prices the database fills in.
  for (const auto& [tovar, amount, price, ptype] : lines)
    Exec(
        "insert into VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, SLL_PRICE, PTYPE) values "
        "(:D, :T, :A, :P, :K)",
        {{"D", id}, {"T", tovar}, {"A", amount}, {"P", price}, {"K", ptype}});
  return id;
}

// Each booking is checked three times over the life of one delivery: as rows in m_tovar and
// m_doccalcs, as the resulting stock, and as gone again after the roll back.
TEST_F(
    OutDeliveries,
    lines_by_scan_code_and_picker_then_commit_books_stock_and_debt_and_roll_back_takes_them_back) {
  TScriptedMessages messages;
  auto* w = OpenJournal<TfrmDODelivery>(kBuyer);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Видаткові накладні"));
  EXPECT_EQ(w->ConvertDocs(), (QList<int>{1, 8, 9, 19}));
  // Buyers are listed, a pure supplier is not.
  EXPECT_GE(FindRowOf(w->fdsContragents, kBuyer), 0);
  // FindRowOf gives -1 for an id that is not listed, so the check above asks for at least 0.
  EXPECT_EQ(FindRowOf(w->fdsContragents, kSupplier), -1);

  AddLinesByScanCodeAndPicker(w);  // the scan starts the document
  const qint64 doc = w->DocumentID();
  ASSERT_GT(doc, 0);
  // The header was made by the scan, so its buyer can only have come from the counterparty the
  // journal was opened on.
  EXPECT_EQ(Scalar("select ext_contragent from out_delivery where id = :D", {{"D", doc}}).toInt(),
            kBuyer);
  EXPECT_EQ(Scalar("select storage from out_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  ASSERT_EQ(LinesOf("out_deliverybody", "delivery_id", doc), 3);
  // The database completes the lines: names, codes and the prices of the goods' price rows.
  EXPECT_EQ(
      Scalar(
          "select tovar_name from vw_out_deliverybody where delivery_id = :D and tovar_id = 1002",
          {{"D", doc}})
          .toString(),
      QStringLiteral("Хліб"));
  EXPECT_EQ(Dec(Scalar(
                "select out_price from out_deliverybody where delivery_id = :D and tovar_id = 1001",
                {{"D", doc}})),
            TDecimal(15));
  EXPECT_EQ(Dec(Scalar(
                "select inc_price from out_deliverybody where delivery_id = :D and tovar_id = 1002",
                {{"D", doc}})),
            TDecimal(4));
  // The amount is changed past the window, so the header must be refreshed before its total is
  // compared.
  Exec("update VW_OUT_DELIVERYBODY set AMOUNT = 2 where DELIVERY_ID = :D and TOVAR_ID = 1001",
       {{"D", doc}});
  w->fdsHeaders->Refresh();
  // 2 x 15 + 1 x 6.50 + 1 x 0
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("SLL_SUMM")), TDecimal::Parse("36.50"));

  // Forgets the messages of the steps before, so the list compared next holds just the question
  // asked on commit.
  messages.Clear();
  w->btnCommitDocClick();
  EXPECT_EQ(messages.Texts(), QStringList{"Ви дійсно хочете провести документ?"});
  EXPECT_EQ(Scalar("select commited from out_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  EXPECT_EQ(
      Scalar("select count(*) from m_tovar where doc_type = 2 and doc_id = :D and snd_storage = 1",
             {{"D", doc}})
          .toInt(),
      3);
  // Two units went out with nothing in stock before, so the balance is -2; the roll back at the
  // end brings it to 0.
  EXPECT_EQ(Stock("2000000001001"), -2.0);
  EXPECT_EQ(Scalar("select cagent from m_doccalcs where doc_type = 2 and doc_id = :D", {{"D", doc}})
                .toInt(),
            kBuyer);
  // The debt equals the total of the header, 36.50, and the query above shows that it is booked on
  // the buyer.
  EXPECT_EQ(
      Dec(Scalar("select summ from m_doccalcs where doc_type = 2 and doc_id = :D", {{"D", doc}})),
      TDecimal::Parse("36.50"));
  // Lines of a committed delivery are frozen; deleting it is refused.
  EXPECT_FALSE(
      DbErrorOf([&] {
        // Sets a new amount on a committed delivery. The lambda is expected to fail, and an empty
        // error text would mean that the change went through.
        Exec("update VW_OUT_DELIVERYBODY set AMOUNT = 9 where DELIVERY_ID = :D", {{"D", doc}});
      }).isEmpty());

  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select commited from out_delivery where id = :D", {{"D", doc}}).toInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = 2 and doc_id = :D", {{"D", doc}})
                .toInt(),
            0);
  EXPECT_EQ(
      Scalar("select count(*) from m_doccalcs where doc_type = 2 and doc_id = :D", {{"D", doc}})
          .toInt(),
      0);
  EXPECT_EQ(Stock("2000000001001"), 0.0);
}

// All steps start from one delivery of two lines. It is deleted last, because printing, copying
// and converting need it alive.
TEST_F(OutDeliveries, delete_marks_copy_duplicates_convert_makes_a_bill_and_print_shows_the_lines) {
  TScriptedMessages messages;
  const qint64 doc = MakeOutDelivery(kBuyer, {{1001, 2, 15, 1}, {1002, 1, 6.5, 1}});
  auto* w = OpenJournal<TfrmDODelivery>(kBuyer);
  Select(w, doc);

  const QString printed = PrintedText(2, DocumentTemplate("DOC_NUMBER"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Документ В-1"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("Молоко")) &&
              printed.contains(QStringLiteral("Хліб")))
      << printed.toStdString();
  // The delivery note a new database ships prints the same document.
  const QString shipped = ShippedText(2);
  EXPECT_TRUE(shipped.contains(QStringLiteral("№ В-1")) &&
              shipped.contains(QStringLiteral("Молоко")) &&
              shipped.contains(QStringLiteral("Хліб")))
      << shipped.toStdString();

  // After copying, the window stands on the copy, so DocumentID gives the new id. The ASSERT_NE
  // stops the test if it still stands on the original, whose two lines would satisfy the next
  // check.
  w->btnCopyDocClick();
  const qint64 copy = w->DocumentID();
  ASSERT_NE(copy, doc);
  EXPECT_EQ(LinesOf("out_deliverybody", "delivery_id", copy), 2);
  EXPECT_EQ(Scalar("select ext_contragent from out_delivery where id = :D", {{"D", copy}}).toInt(),
            kBuyer);

  // Into a bill (the command's dialog is driven in Dorva's own main window, test_dorvawiring).
  const qint64 bill = Convert(doc, 2, 9).toLongLong();
  EXPECT_EQ(LinesOf("out_billbody", "bill_id", bill), 2);
  EXPECT_EQ(Scalar("select ext_contragent from out_bill where id = :B", {{"B", bill}}).toInt(),
            kBuyer);
  // 2 x 15 + 1 x 6.50: the bill keeps the amounts and selling prices of the delivery.
  EXPECT_EQ(Dec(Scalar("select sll_summ from vw_out_bill where id = :B", {{"B", bill}})),
            TDecimal::Parse("36.50"));

  // The copy is still the current document, so the original has to be selected again or the wrong
  // one would be deleted.
  Select(w, doc);
  DeleteConfirmed(w);
  EXPECT_EQ(Scalar("select deleted from out_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  // The row remains in the table with its mark, but the journal no longer lists it.
  EXPECT_EQ(FindRowOf(w->fdsHeaders, doc), -1);
}

// Goods credit offered from a delivery or a receipt is made: the open document's goods become
// its buyer's credit once, and the document leaves the journal; a committed document, one
// without a buyer and a return are refused.
TEST_F(OutDeliveries, an_open_delivery_or_receipt_becomes_its_buyers_goods_credit_once) {
  // Writes the buyer's credit as one text of goods:amount:price items in id order, so a single
  // comparison covers the number of rows, their content and their order. No rows give an empty
  // text.
  const auto credit = [](int buyer) {
    return Scalar(
               "select coalesce(list(tovar_id || ':' || tovar_amount || ':' || tovar_sll, ' '), "
               "'') from (select * from s_tovarcredyt where cagent_id = :C order by id)",
               {{"C", buyer}})
        .toString();
  };
  // The credit of this buyer is emptied first, because the texts compared below are complete
  // lists.
  Exec("delete from s_tovarcredyt where cagent_id = :C", {{"C", kBuyer}});
  const qint64 doc = MakeOutDelivery(kBuyer, {{1001, 2, 15, 1}, {1002, 1, 6.5, 1}});
  // Type 19 is no document, so the conversion returns the buyer's id where others return the id of
  // the new document.
  EXPECT_EQ(Convert(doc, 2, 19).toInt(), kBuyer);
  EXPECT_EQ(credit(kBuyer), "1001:2.000:15.00 1002:1.000:6.50");
  EXPECT_EQ(Scalar("select deleted from out_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  // The delivery is already marked as deleted by the first conversion; a second one must raise an
  // error and not add the goods again.
  EXPECT_FALSE(DbErrorOf([&] { Convert(doc, 2, 19); }).isEmpty()) << "converted once";

  const int receipt = Scalar("select gen_id(gen_out_check_id, 1) from rdb$database").toInt();
  Exec(
      "insert into vw_out_check (id, number, ext_contragent, storage, cachedesk) values (:ID, "
      "'Ч-5', :C, 1, 0)",
      {{"ID", receipt}, {"C", kBuyer}});
  Exec(
      "insert into vw_out_checkbody (check_id, tovar_id, amount, out_price) values (:ID, 1001, 1, "
      "15)",
      {{"ID", receipt}});
  EXPECT_EQ(Convert(receipt, 3, 19).toInt(), kBuyer);
  // The receipt's goods are added as a row of their own after the earlier ones. Goods 1001 now
  // stand there twice, as 2.000 and 1.000, and are not merged into 3.000.
  EXPECT_EQ(credit(kBuyer), "1001:2.000:15.00 1002:1.000:6.50 1001:1.000:15.00");
  EXPECT_EQ(Scalar("select deleted from out_check where id = :D", {{"D", receipt}}).toInt(), 1);

  const qint64 committed = MakeOutDelivery(kBuyer, {{1001, 1, 15, 1}});
  Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D", {{"D", committed}});
  // Each of these documents breaks one rule and is otherwise fit: a committed one, one on the
  // system counterparty, which counts as no buyer, and one with an amount of -1, which counts as a
  // return.
  const qint64 nobody = MakeOutDelivery(kSystem, {{1001, 1, 15, 1}});
  const qint64 refund = MakeOutDelivery(kBuyer, {{1001, -1, 15, 1}});
  const struct {
    const char* Name;
    qint64 Doc;
    const char* Text;
  } refused[] = {{"committed", committed, "Проведений документ не заноситься"},
                 {"no buyer", nobody, "не вказано покупця"},
                 {"a return", refund, "Повернення не заноситься"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Name);
    const QString error = DbErrorOf([&] { Convert(r.Doc, 2, 19); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(r.Text))) << error.toStdString();
  }
  // The same text as before the refusals, so none of the three left part of its goods in the
  // credit.
  EXPECT_EQ(credit(kBuyer), "1001:2.000:15.00 1002:1.000:6.50 1001:1.000:15.00");
}

// The cases run on one delivery that stays open. A rule is expected only with the switch at 1 and
// an edit of SLL_PRICE; the steps after the loop build on the rule left by the last case.
TEST_F(OutDeliveries, a_changed_selling_price_becomes_the_buyers_rule_once_the_line_is_saved) {
  TScriptedMessages messages;
  const qint64 doc = MakeOutDelivery(kBuyer, {{1001, 1, 15, 1}});
  auto rules = [] { return Scalar("select count(*) from s_reducesystem").toInt(); };
  struct TCase {
    const char* Name;
    // A missing row and a row with 0 are separate cases, since both must leave the feature off.
    const char* Switch;  // nullptr: no settings row
    const char* Field;
    int Rules;
  };
  const TCase cases[] = {
      {"switch off without a row", nullptr, "SLL_PRICE", 0},
      {"switch 0", "0", "SLL_PRICE", 0},
      {"other price", "1", "OUT_PRICE", 0},
      {"saved edit", "1", "SLL_PRICE", 1},
  };
  // Makes each typed price different: 13,21 in the first case, up to 13,24 in the fourth.
  int typed = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Exec("delete from s_reducesystem");
    Exec("delete from s_settings where key_name = 'REMEMBER_CLIENT_PRICE'");
    if (c.Switch)
      Exec("insert into s_settings (key_name, key_value) values ('REMEMBER_CLIENT_PRICE', :V)",
           {{"V", c.Switch}});
    // The window is opened anew in each case, after the setting is written, so it cannot work with
    // a switch read earlier.
    auto* w = OpenJournal<TfrmDODelivery>(kBuyer);
    Select(w, doc);
    // A price of its own for each case: typing the price a line already has changes nothing.
    TypeIntoCell(w->edbContents, 0, c.Field, QStringLiteral("13,2%1").arg(++typed));
    PostPending(w->fdsContents);
    EXPECT_EQ(rules(), c.Rules);
    // The events are processed after the close so that whatever closing leaves to the event loop
    // is done before the next case opens its window.
    w->close();
    QCoreApplication::processEvents();
  }
  // A second change keeps one rule with the last price, and the next line of that goods for
  // that buyer starts at it.
  auto* w = OpenJournal<TfrmDODelivery>(kBuyer);
  Select(w, doc);
  TypeIntoCell(w->edbContents, 0, "SLL_PRICE", "12,40");
  PostPending(w->fdsContents);
  // The loop's last case left one rule for this buyer and goods. The count stays at 1, so the new
  // price has replaced the old one in place.
  EXPECT_EQ(rules(), 1);
  EXPECT_EQ(
      Dec(Scalar(
          "select price_value from s_reducesystem where tovar_id = 1001 and contragent_id = :C",
          {{"C", kBuyer}})),
      TDecimal::Parse("12.40"));
  const qint64 next = MakeOutDelivery(kBuyer, {});
  // No price is given, so the 12.40 found below can only come from the rule; without it the line
  // would start at the goods' own price of 15.
  Exec("insert into VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT) values (:D, 1001, 1)",
       {{"D", next}});
  EXPECT_EQ(
      Dec(Scalar("select sll_price from out_deliverybody where delivery_id = :D", {{"D", next}})),
      TDecimal::Parse("12.40"));
  // A price the database refuses to save (the delivery is committed) is no rule either.
  Exec("delete from s_reducesystem");
  Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D", {{"D", doc}});
  // The delivery was committed by SQL, so the header is read again before the line is edited.
  w->fdsHeaders->Refresh();
  EXPECT_FALSE(DbErrorOf([&] {
                 w->fdsContents->Edit();
                 w->fdsContents->SetFieldValue("SLL_PRICE", 11);
                 PostPending(w->fdsContents);
               }).isEmpty());
  // A refused post can leave the line in edit state. Cancelling drops the price of 11, so it is
  // not posted by a later step.
  if (w->fdsContents->State() != TFbDataSetState::Browse) w->fdsContents->Cancel();
  EXPECT_EQ(rules(), 0);
  // The system counterparty stands for anyone: no personal rule for it.
  Exec("delete from s_reducesystem");
  const qint64 anyone = MakeOutDelivery(kSystem, {{1002, 1, 6.5, 1}});
  auto* all = OpenJournal<TfrmDODelivery>(kSystem);
  Select(all, anyone);
  TypeIntoCell(all->edbContents, 0, "SLL_PRICE", "5");
  PostPending(all->fdsContents);
  EXPECT_EQ(rules(), 0);
}

// One line of each position type, with prices that make every combination of types give a
// different sum.
TEST_F(OutDeliveries, totals_split_by_position_type_and_the_stock_message_tells_stock_and_price) {
  TScriptedMessages messages;
  const qint64 doc =
      MakeOutDelivery(kBuyer, {{1001, 1, 100, 1}, {1002, 1, 30, 2}, {1003, 1, 50, 3}});
  auto* w = OpenJournal<TfrmDODelivery>(kBuyer);
  Select(w, doc);
  w->UpdateTotals();
  const QString label = OutDocs::ContentsInfoLabel(w)->text();
  // 130 is 100 + 30, the lines of types 1 and 2; 150 is 100 + 50, those of types 1 and 3. Type 1
  // counts in both sums, the other two in one each.
  EXPECT_EQ(label, QStringLiteral("Офіційна сума: 130,00 грн.\nСправжня сума: 150,00 грн."));

  // Goods 1001 now have both stock and a price, the case with the full message. The other two
  // codes have no stock yet.
  PutStock(1001, QStringLiteral("2000000001001"), 5);
  struct TCase {
    const char* Code;
    const char* Name;
    QString Expected;
  };
  const TCase cases[] = {
      {"2000000001001", "Молоко", QStringLiteral("На залишку 5 шт 'Молоко' по ціні 15,00 грн.")},
      {"4820000000011", "Хліб",
       QStringLiteral("На залишку немає товару Хліб")},                         // priced, no stock
      {"2000000001003", "Сир", QStringLiteral("На залишку немає товару Сир")},  // neither
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(w->StockMessage(QLatin1String(c.Code), QString::fromUtf8(c.Name)), c.Expected);
  }
  // Stock without a price row is reported as stock.
  PutStock(1003, QStringLiteral("2000000001003"), 2);
  EXPECT_EQ(w->StockMessage(QStringLiteral("2000000001003"), QStringLiteral("Сир")),
            QStringLiteral("На залишку 2 шт 'Сир', ціну не встановлено"));
  // Saving a line shows it on the status line.
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "3");
  PostPending(w->fdsContents);
  // Still 5 after a line of 3 was saved: an open delivery takes nothing from stock until it is
  // committed.
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("На залишку 5 шт 'Молоко' по ціні 15,00 грн."));
}

TEST_F(OutDeliveries,
       a_mark_up_reprices_the_open_delivery_and_all_buyers_becomes_the_system_counterparty) {
  TScriptedMessages messages;
  const qint64 doc = MakeOutDelivery(kBuyer, {{1001, 1, 15, 1}});  // purchase price 10
  auto* w = OpenJournal<TfrmDODelivery>(kBuyer);
  Select(w, doc);
  w->fdsHeaders->Edit();
  // Setting the field is enough, with no Post in the test. The purchase price of 10 plus 20
  // percent gives 12, and the selling price of 15 given to the line is replaced by it as well.
  w->fdsHeaders->SetFieldValue("AVGADDON", 20);
  EXPECT_EQ(w->fdsHeaders->State(), TFbDataSetState::Browse);  // posted at once
  EXPECT_EQ(Dec(w->fdsContents->FieldValue("OUT_PRICE")), TDecimal(12));
  EXPECT_EQ(Dec(w->fdsContents->FieldValue("SLL_PRICE")), TDecimal(12));

  // Opened on the row for all counterparties, whose id -1 is no real buyer. A header added there
  // must be stored with the system counterparty instead.
  auto* all = OpenJournal<TfrmDODelivery>(-1);
  all->fdsHeaders->Append();
  PostPending(all->fdsHeaders);
  EXPECT_EQ(
      Scalar("select ext_contragent from out_delivery where id = :D", {{"D", all->DocumentID()}})
          .toInt(),
      kSystem);
}

// A bill is committed like a delivery but leaves no stock rows, and converting it gives a delivery
// that refers back to it.
TEST_F(Bills, a_bill_shows_its_totals_books_nothing_and_converts_into_a_delivery) {
  TScriptedMessages messages;
  auto* w = OpenJournal<TfrmDOBill>(kBuyer);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Рахунки-фактури"));
  EXPECT_EQ(w->ConvertDocs(), QList<int>{2});
  w->ScanInput(QStringLiteral("2000000001001"));
  const qint64 bill = w->DocumentID();
  ASSERT_GT(bill, 0);
  // The scanned line may still be open; posting it brings its 15,00 into the totals.
  PostPending(w->fdsContents);
  EXPECT_EQ(OutDocs::ContentsInfoLabel(w)->text(),
            QStringLiteral("Офіційна сума: 15,00 грн.\nСправжня сума: 15,00 грн."));
  // A bill without lines shows no totals.
  w->fdsHeaders->Append();
  PostPending(w->fdsHeaders);
  // The new bill has no lines, so the contents must first follow the header. Otherwise the totals
  // would still be those of the scanned bill.
  w->fdsContents->SyncWithMaster();
  w->UpdateTotals();
  EXPECT_EQ(OutDocs::ContentsInfoLabel(w)->text(), QString());

  Select(w, bill);
  w->btnCommitDocClick();
  EXPECT_EQ(Scalar("select commited from out_bill where id = :B", {{"B", bill}}).toInt(), 1);
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_id = :B and doc_type = 9", {{"B", bill}})
                .toInt(),
            0);
  const QVariant delivery = Convert(bill, 9, 2);
  ASSERT_FALSE(delivery.isNull());
  // The delivery keeps the id of its bill in pay_id, which is how the two stay connected after the
  // conversion.
  EXPECT_EQ(Scalar("select pay_id from out_delivery where id = :D", {{"D", delivery}}).toLongLong(),
            bill);
  EXPECT_EQ(LinesOf("out_deliverybody", "delivery_id", delivery.toLongLong()), 1);
  // Rolling back still works after the conversion, although a delivery made from the bill exists.
  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select commited from out_bill where id = :B", {{"B", bill}}).toInt(), 0);
  // Bills are not copied by the document base: it says so.
  messages.Clear();
  Act([&] { w->btnCopyDocClick(); });
  EXPECT_EQ(messages.Texts(),
            QStringList{"Функціонал реалізовано лише для накладних і переміщень."});
  // Type 9 is the bill. As with deliveries, a template of the test and the shipped one are both
  // printed and must show the goods.
  const QString printed = PrintedText(9, DocumentTemplate("DOC_NUMBER"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Молоко"))) << printed.toStdString();
  const QString shipped = ShippedText(9);
  EXPECT_TRUE(shipped.contains(QStringLiteral("Молоко"))) << shipped.toStdString();
}

}  // namespace
