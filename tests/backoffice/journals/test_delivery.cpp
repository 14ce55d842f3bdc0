// The incoming delivery journal as a whole: a delivery made by scan, code and picker, booked
// and unbooked (stock, money, sell prices), deleted and copied; the mark-up and discount of a
// whole delivery; label counts; the fill from a supplier's goods; the goods states.
#include <QProcess>
#include <QTemporaryDir>

#include "core/u_settings.h"
#include "core/u_settingsmanager.h"
#include "dialogs/d_login.h"
#include "dialogs/d_seloptions.h"
#include "f_cagent.h"
#include "journal_fixture.h"
#include "main/u_reportfunctions.h"
#include "testpicker.h"
#include "u_dbgridcolumn.h"
#include "u_journals.h"

using namespace JournalTest;

namespace {
using Delivery = TJournalTest;

// Runs a query whose one parameter is :D, the document's ID. A null converts to 0, so an expected
// 0 does not by itself tell a stored zero from a missing value.
double Num(const QString& sql, int doc) { return Scalar(sql, {{"D", doc}}).toDouble(); }

// Answers the next options dialog with item (or cancels it with -1).
void ChooseOption(int item, QString* title = nullptr, QStringList* items = nullptr) {
  // The handler is only registered here and runs later, when the dialog opens, so call this before
  // the action that opens it. The lambda copies the pointers, not the objects: title and items
  // must outlive the dialog.
  OnNextDialog<TdlgSelOptions>({[=](TdlgSelOptions* d) {
    if (title) *title = d->rgrOptions->title();
    if (items) *items = d->OptionsItems();
    // Title and items were read above, before this check, so a cancelled dialog can be inspected
    // as well.
    if (item < 0) {
      d->CancelDialog();
      return;
    }
    // The options count from 0: in the mark-up case item 1 picks the second of three, the lines
    // below 30 %.
    d->SetSelectedOption(item);
    d->btnOKClick();
  }});
}
// The active window's document printed with a stored template to PDF, read back as text.
QString PrintedText(int docType, int reportId) {
  // The directory and the PDF in it are removed when this function returns, so the text has to be
  // read back before that.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.pdf"));
  // Stands in for the file dialog: the export takes the path and the type from here, and true
  // means the user accepted. Type 2 goes with the .pdf name here; the .htm export further down
  // uses 4.
  Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    fileName = file;
    typeIndex = 2;
    return true;
  };
  Main()->Reports().ExportDocument(docType, reportId, 1, false);
  QProcess text;
  // The closing "-" sends the text to standard output, and -layout keeps the cells of a printed
  // row on one line.
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  // A missing pdftotext, a run over 30 seconds or a non-zero exit code gives an empty string.
  // Callers therefore need at least one check that some text is present; checks for absence alone
  // would pass.
  if (!text.waitForFinished(30000) || text.exitCode() != 0) return {};
  return QString::fromUtf8(text.readAllStandardOutput());
}
}  // namespace

TEST_F(Delivery, a_new_database_carries_the_templates_the_journals_and_the_label_queue_print) {
  // Incoming and outgoing deliveries, sales receipts, the label queue (labels and price tags),
  // bills.
  EXPECT_EQ(Scalar("select list(distinct report_doc) from (select report_doc from s_reports where "
                   "id < 100 and "
                   "report_doc in (1, 2, 3, 5, 9) and deleted = 0 order by report_doc)")
                .toString(),
            QStringLiteral("1,2,3,5,9"));
  EXPECT_EQ(Scalar("select count(*) from s_reports where id < 100 and report_doc = 5").toInt(), 2);

  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}, {1003, 2, 30.5}}, QStringLiteral("Д-42"));
  OpenDelivery(doc);
  // The lowest ID below 100 picks a template that came with the database, not one a case stored
  // itself, such as 7101 further down.
  const int note =
      Scalar("select min(id) from s_reports where report_doc = 1 and id < 100").toInt();
  // The line sums are 4 × 10 = 40,00 and 2 × 30.5 = 61,00, which make the total of 101,00. They
  // are looked for with a decimal comma, as the template prints them.
  const QString text = PrintedText(1, note);
  for (const char* expected :
       {"Прихідна накладна № Д-42", "Молоко", "Сир", "40,00", "61,00", "Разом: 101,00 грн"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                            << text.toStdString();
}

TEST_F(Delivery, the_shipped_counterparty_list_prints_the_rows_the_window_shows) {
  TScriptedMessages messages;
  TfrmRCagent* w = OpenChild<TfrmRCagent>();
  ASSERT_NE(w, nullptr);
  // The dataset is opened only if the window has not done so already; the check for visible rows
  // below needs it active.
  if (!w->fdsContragents->Active()) w->fdsContragents->Open();
  ASSERT_GT(w->edbContragents->VisibleRowCount(), 0);
  const QString text = PrintedText(7, 1);
  EXPECT_TRUE(text.contains(QStringLiteral("Контрагенти"))) << text.toStdString();
  // An empty text would pass this check, so the heading above and the total's label below must be
  // found too. Together they show that a total was printed and does not start with 0.
  EXPECT_FALSE(text.contains(QStringLiteral("Усього: 0"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Усього: "))) << text.toStdString();
}

// Follows one document through its life in one window: three ways to add a line, typing the
// amounts, booking, unbooking, copying and deleting. The steps build on each other, so their order
// matters.
TEST_F(Delivery, a_delivery_made_by_scan_code_and_picker_books_stock_money_and_prices) {
  TScriptedMessages messages;
  // Answers the goods picker with 1003 and shows no window. It has to stay in scope until
  // btnSelectTovarClick has run.
  const KorvenaTest::TGoodsPickerStandIn picker(
      [](const TWindowContext&, const TGoodsPickRequest&) {
        return std::optional<TGoodsPick>(
            TGoodsPick{.TovarID = 1003, .TovarCode = "2000000001003", .TovarName = "Сир"});
      });
  TfrmDIDelivery* w = OpenDelivery();
  w->ScanInput(QStringLiteral("4820000000011"));  // a scan makes the delivery and its first line
  const int doc = int(w->DocumentID());
  ASSERT_GT(doc, 0);
  // Code 1001 is typed into row 0 after the scan has made a line for 1002. The count of three
  // below shows that it adds a line and does not replace one.
  TypeIntoCell(w->edbContents, 0, "EXT_EAN13", "1001");  // a typed internal code
  w->btnSelectTovarClick();                              // the picker
  ASSERT_EQ(LineCount(doc), 3);
  for (const auto& [tovar, amount, price, sell] :
       {std::tuple{1002, "2", "10.5", "14"}, std::tuple{1001, "3", "20", "26"},
        std::tuple{1003, "1.5", "7.25", "9"}}) {
    // Lines are found by goods and not by position, so the case does not depend on the order in
    // which the window shows them.
    ASSERT_TRUE(w->fdsContents->Locate("TOVAR_ID", tovar));
    const int row = w->fdsContents->RecNo();
    TypeIntoCell(w->edbContents, row, "AMOUNT", amount);
    TypeIntoCell(w->edbContents, row, "PRICE", price);
    TypeIntoCell(w->edbContents, row, "SELL_PRICE", sell);
  }
  const double cost = Num("select price from inc_delivery where id = :D", doc);
  // 21 + 60 + 10.875 = 91.875, half a cent away from either neighbouring amount. The tolerance of
  // 0.006 accepts rounding both ways; the later checks compare with the stored cost itself.
  EXPECT_NEAR(cost, 2 * 10.5 + 3 * 20 + 1.5 * 7.25, 0.006);

  w->btnCommitDocClick();
  EXPECT_EQ(Num("select commited from inc_delivery where id = :D", doc), 1);
  EXPECT_EQ(Stock("2000000001001"), 3.0);
  // 2 + 3 + 1.5 over the three lines.
  EXPECT_EQ(Num("select sum(amount) from m_tovar where doc_type = 1 and doc_id = :D", doc), 6.5);
  // We owe the supplier what the delivery costs.
  EXPECT_EQ(
      Num("select summ from m_doccalcs where doc_type = 1 and doc_id = :D and cagent = 902", doc),
      -cost);
  EXPECT_EQ(Num("select count(*) from r_prices where doc_type = 1 and doc_id = :D", doc), 3);
  EXPECT_EQ(
      Num("select sell_price from r_prices where doc_id = :D and tovar_code = '2000000001001'",
          doc),
      26.0);
  EXPECT_EQ(Num("select daily_inc from vw_inc_delivery where id = :D", doc), cost);

  // Unbooking takes back the stock, the money row and the price rows, but keeps the document and
  // its lines: the copy made next still finds all three.
  w->btnRollbackDocClick();
  EXPECT_EQ(Num("select commited from inc_delivery where id = :D", doc), 0);
  EXPECT_EQ(Stock("2000000001001"), 0.0);
  EXPECT_EQ(Num("select count(*) from m_doccalcs where doc_id = :D", doc), 0);
  EXPECT_EQ(Num("select count(*) from r_prices where doc_id = :D", doc), 0);

  // Copying makes the new document the current one, which is why the original is located again
  // before it is deleted.
  w->btnCopyDocClick();
  const int copy = int(w->DocumentID());
  EXPECT_NE(copy, doc);
  EXPECT_EQ(LineCount(copy), 3);

  ProgramLoginDialog(KorvenaTest::LivingContext());
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  // A manager's card confirms: the analyst only reads, in the database too.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->ScanDocumentCode(13, 5550002); }});
  w->fdsHeaders->Delete();
  // Only the header's mark is set. The lines stay in their table, so a count of lines alone does
  // not show that a delivery is deleted.
  EXPECT_EQ(Num("select deleted from inc_delivery where id = :D", doc), 1);
  EXPECT_EQ(Num("select count(*) from inc_deliverybody where delivery_id = :D", doc), 3)
      << "marked, not removed";
}

TEST_F(Delivery,
       a_new_delivery_is_numbered_and_new_lines_take_the_last_purchase_and_the_selling_price) {
  // The case needs goods with exactly one known price row, 9.5 bought and 13 sold. After the
  // commit the copy must take the price of this delivery and not the seeded one.
  TScriptedMessages messages;
  // Goods of their own: no other delivery has bought them.
  Exec("update or insert into r_tovar (id, name) values (1801, 'Чай') matching (id)");
  Exec(
      "update or insert into c_aggrtovar (id, tovar_id, tovar_code) values (1801, 1801, "
      "'2000000018019') matching (id)");
  Exec(
      "insert into r_prices (id, tovar_id, tovar_code, tovar_price, sell_price, date_change) "
      "values (gen_id(gen_r_prices_id, 1), 1801, '2000000018019', 9.5, 13, '2026-01-01')");
  TfrmDIDelivery* w = OpenDelivery();
  w->ScanInput(QStringLiteral("2000000018019"));
  const int doc = int(w->DocumentID());
  ASSERT_GT(doc, 0);
  // Without a typed number the document's own ID serves as its number; the status line check below
  // relies on that too.
  EXPECT_EQ(Scalar("select doc_number from inc_delivery where id = :D", {{"D", doc}}).toString(),
            QString::number(doc));
  // Reads one field of the line for goods 1801 through the view. A column name cannot be a query
  // parameter, so it is put into the text; the document ID is bound.
  auto line = [](int d, const char* field) {
    return Scalar(
               QStringLiteral(
                   "select %1 from vw_inc_deliverybody where delivery_id = :D and tovar_id = 1801")
                   .arg(QLatin1String(field)),
               {{"D", d}})
        .toDouble();
  };
  EXPECT_EQ(line(doc, "price"), 9.5) << "the price list's purchase price, not 0";
  EXPECT_EQ(line(doc, "sell_price"), 13.0);
  // The mark-up is counted on the purchase price: (13 − 9.5) / 9.5 = 36.84 %.
  EXPECT_NEAR(line(doc, "addon"), 36.84, 0.01) << "a mark-up, not -100";

  // Bought at another price: the next delivery starts from it.
  TypeIntoCell(w->edbContents, 0, "PRICE", "10");
  w->btnCommitDocClick();
  // The status line tells what was done to which document.
  const QString told = Main()->StatusText(0);
  // Only the beginning and the end are compared, so the document's title between the quotes may
  // change without breaking this case.
  EXPECT_TRUE(told.startsWith(QStringLiteral("Документ «")) &&
              told.endsWith(QStringLiteral("» №%1 проведено").arg(doc)))
      << told.toStdString();
  w->btnCopyDocClick();
  const int copy = int(w->DocumentID());
  ASSERT_NE(copy, doc);
  EXPECT_EQ(line(copy, "price"), 10.0);
  EXPECT_EQ(line(copy, "sell_price"), 13.0);
  // A typed number stays.
  Exec("update VW_INC_DELIVERY set DOC_NUMBER = 'ПН-7' where ID = :D", {{"D", copy}});
  EXPECT_EQ(Scalar("select doc_number from inc_delivery where id = :D", {{"D", copy}}).toString(),
            QStringLiteral("ПН-7"));
}

// No window takes part: the header is changed by plain SQL through VW_INC_DELIVERY while the
// delivery stays committed. The money row has to follow from the database alone.
TEST_F(Delivery, a_committed_delivery_given_another_supplier_or_date_moves_its_money) {
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (903, 'Інший', "
      "'Інший', 2, 0) "
      "matching (id)");
  const int doc = MakeDelivery({{1001, 2, 10}});
  Commit(doc);
  Exec("update VW_INC_DELIVERY set EXT_CONTRAGENT = 903 where ID = :D", {{"D", doc}});
  // Counterparty and sum are joined into one text, so both are checked at once: 2 × 10 is owed,
  // hence -20.00, now to 903.
  EXPECT_EQ(
      Scalar("select cagent || '/' || summ from m_doccalcs where doc_type = 1 and doc_id = :D",
             {{"D", doc}})
          .toString(),
      "903/-20.00");
  Exec("update VW_INC_DELIVERY set DOC_DATE = '2026-02-20' where ID = :D", {{"D", doc}});
  EXPECT_EQ(
      Scalar("select doc_date from m_doccalcs where doc_type = 1 and doc_id = :D", {{"D", doc}})
          .toDate(),
      QDate(2026, 2, 20));
  // Still 2 and not 4 or 6: neither of the two header changes may add the goods to stock again.
  EXPECT_EQ(Num("select sum(amount) from m_tovar where doc_type = 1 and doc_id = :D", doc), 2.0)
      << "booked once";
}

TEST_F(Delivery, a_header_of_all_suppliers_is_written_for_the_system_counterparty) {
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (900, "
      "'Система', 'Система', 0, 0) "
      "matching (id)");
  TfrmDIDelivery* w = OpenDelivery();
  // The row with ID -1 stands for all suppliers and is no real counterparty, so a header inserted
  // under it needs another one.
  ASSERT_TRUE(w->fdsContragents->Locate("ID", -1));
  // The headers have to follow the newly located master row before the insert, or the new header
  // would not be made under the all row.
  w->fdsHeaders->SyncWithMaster();
  w->fdsHeaders->Insert();
  // The all row is of type 0 too, and stored first: it never stands for itself.
  const int expected =
      Scalar("select min(id) from r_contragents where ctype = 0 and id > 0").toInt();
  EXPECT_EQ(Num("select ext_contragent from inc_delivery where id = :D", int(w->DocumentID())),
            expected);
}

TEST_F(Delivery, a_markup_goes_to_the_chosen_lines_and_a_cancelled_one_changes_nothing) {
  TScriptedMessages messages;
  // Mark-ups 10 %, 50 % and none.
  const int doc = MakeDelivery({{1001, 1, 10}, {1002, 1, 10}, {1003, 1, 10}});
  // On a purchase price of 10 the selling prices 11 and 15 give 10 % and 50 %; 0 stands for a line
  // without a mark-up. That puts lines on both sides of the 30 % set below.
  Exec(
      "update inc_deliverybody set sell_price = case tovar_id when 1001 then 11 when 1002 then 15 "
      "else 0 end "
      "where delivery_id = :D",
      {{"D", doc}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  auto sell = [&](int tovar) {
    return Scalar(
               "select sell_price from inc_deliverybody where delivery_id = :D and tovar_id = :T",
               {{"D", doc}, {"T", tovar}})
        .toDouble();
  };
  // Changes the field without posting, as the question comes with the change itself. Pending
  // events are processed before returning, so the caller can check the result at once.
  // ChooseOption must have been called before.
  auto setMarkup = [&](int value) {
    w->fdsHeaders->Edit();
    w->fdsHeaders->SetFieldValue("AVGADDON", value);
    QCoreApplication::processEvents();
  };

  // Cancelling must end the edit as well: the header is back in Browse, and neither the stored
  // mark-up nor the selling price has moved.
  ChooseOption(-1);
  setMarkup(30);
  EXPECT_EQ(w->fdsHeaders->State(), TFbDataSetState::Browse);
  EXPECT_EQ(Num("select avgaddon from inc_delivery where id = :D", doc), 0);
  EXPECT_EQ(sell(1001), 11.0);

  QString title;
  QStringList items;
  ChooseOption(1, &title, &items);
  setMarkup(30);
  EXPECT_EQ(title, QStringLiteral("Націнку 30% застосувати до"));
  EXPECT_EQ(items, (QStringList{"всіх позицій накладної", "позицій з націнкою меншою за 30%",
                                "позицій з нульовою націнкою"}));
  EXPECT_EQ(Num("select avgaddon from inc_delivery where id = :D", doc), 30);
  // 10 × 1.3 = 13, counted from the purchase price and not from the old selling price of 11.
  EXPECT_EQ(sell(1001), 13.0);  // 10 % was below 30 %
  EXPECT_EQ(sell(1002), 15.0);  // 50 % was not
  EXPECT_EQ(sell(1003), 13.0);  // none is below too
  // The window must show what was stored: the header has the new mark-up, and the list still holds
  // its three lines.
  EXPECT_EQ(w->fdsHeaders->FieldValue("AVGADDON").toInt(), 30);
  EXPECT_EQ(w->fdsContents->RecordCount(), 3);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Delivery, a_declined_purchase_discount_is_restored_and_not_saved_later) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 2, 10}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  auto price = [&] {
    return Num("select price from inc_deliverybody where delivery_id = :D", doc);
  };

  // One No is queued for the first question. The second discount finds the queue empty and gets
  // the default answer, Yes.
  messages.Queue({TMsgAnswer::No, {}});
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue("REDUCE", 10);
  EXPECT_EQ(
      messages.Texts(),
      QStringList{"Ви справді хочете задати знижку на ЗАКУПІВЕЛЬНІ ЦІНИ для всієї накладної?"});
  // Declining puts the old value back into the field, not only into the table; otherwise the next
  // post of the header would carry the 10 along.
  EXPECT_EQ(w->fdsHeaders->FieldValue("REDUCE").toInt(), 0);
  // The next save of the header carries no discount.
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue("NOTE", QStringLiteral("Інша примітка"));
  w->fdsHeaders->Post();
  EXPECT_EQ(Num("select reduce from inc_delivery where id = :D", doc), 0);
  EXPECT_EQ(price(), 10.0);

  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue("REDUCE", 10);  // Yes
  // Nothing is posted here: the Yes alone stores the discount and recalculates the line. 10 % off
  // 10 leaves 9, and two pieces make 18, which the open header and line must show as well.
  EXPECT_EQ(Num("select reduce from inc_delivery where id = :D", doc), 10);
  EXPECT_EQ(price(), 9.0);
  EXPECT_EQ(w->fdsHeaders->FieldValue("PRICE").toDouble(), 18.0);
  EXPECT_EQ(w->fdsContents->FieldValue("PRICE").toDouble(), 9.0);
}

TEST_F(Delivery, label_counts_compare_with_the_price_before_this_delivery) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 2.5, 10}, {1002, 3, 10}, {1003, 1, 10}});
  // The 7 marks a count that was not calculated: a line that still has it afterwards was left
  // alone.
  Exec("update inc_deliverybody set sell_price = 12, print_labels = 7 where delivery_id = :D",
       {{"D", doc}});
  // 1001 had 12 before (unchanged), 1002 had 11 (changed); 1003 has no price history.
  Exec(
      "insert into r_prices (id, tovar_code, sell_price, date_change) values "
      "(gen_id(gen_r_prices_id, 1), "
      "'2000000001001', 12, '2026-01-01')");
  Exec(
      "insert into r_prices (id, tovar_code, sell_price, date_change) values "
      "(gen_id(gen_r_prices_id, 1), "
      "'4820000000011', 11, '2026-01-01')");
  // Stock of 1002 already on the shelf: committing revalues it.
  Exec(
      "update or insert into m_tovar_agg (tovar_code, storage_id, tovar_amount) values "
      "('4820000000011', 1, 5) "
      "matching (tovar_code, storage_id)");
  TfrmDIDelivery* w = OpenDelivery(doc);
  auto labels = [&](int tovar) {
    return Scalar(
               "select print_labels from inc_deliverybody where delivery_id = :D and tovar_id = :T",
               {{"D", doc}, {"T", tovar}})
        .toInt();
  };
  // Amounts are cut to whole pieces, so 2.5 gives 2 labels. 1002 gets just its 3 pieces, though
  // its price changed, because the 5 on the shelf are revalued only by the commit.
  w->CalcPrintLabels();
  EXPECT_EQ(labels(1001), 2);  // the whole amount
  EXPECT_EQ(labels(1002), 3);  // nothing revalued before committing
  EXPECT_EQ(labels(1003), 7) << "no reference price: the count is kept";

  w->btnCommitDocClick();
  // The label count below is built on this number, so the case stops here if the commit did not
  // record the 5 pieces that were already in stock.
  ASSERT_EQ(
      Num("select reapprised_glob from inc_deliverybody where delivery_id = :D and tovar_id = 1002",
          doc),
      5);
  // Committed: the newest price is the delivery's own, the reference is the one before it.
  QTest::keyClick(w, Qt::Key_G, Qt::ControlModifier);
  // 3 delivered plus 5 revalued pieces that need a label with the new price. Compared with the
  // delivery's own price of 12, nothing would seem changed and the count would be 3.
  EXPECT_EQ(labels(1002), 3 + 5);
  EXPECT_EQ(labels(1001), 2);
}

TEST_F(Delivery, the_fill_reuses_an_empty_open_delivery_and_needs_a_supplier) {
  TScriptedMessages messages;
  // This delivery gives the supplier two known goods to fill from. Only the goods are taken over:
  // the amounts of 4 and 1 must arrive as 0.
  const int earlier = MakeDelivery({{1001, 4, 10}, {1002, 1, 3}});
  const int empty = MakeDelivery({}, QStringLiteral("N-2"));
  TfrmDIDelivery* w = OpenDelivery(empty);
  const int headers = w->fdsHeaders->RecordCount();
  w->btnFillFromCagentClick();
  // The current delivery has no lines, so it is filled in place: same ID and no additional header.
  EXPECT_EQ(w->DocumentID(), empty);
  EXPECT_EQ(w->fdsHeaders->RecordCount(), headers);
  EXPECT_EQ(LineCount(empty), 2);
  EXPECT_EQ(Num("select sum(amount) from inc_deliverybody where delivery_id = :D", empty), 0);
  EXPECT_EQ(w->fdsContents->RecordCount(), 2);

  // With lines the fill makes a new delivery.
  w->btnFillFromCagentClick();
  EXPECT_NE(w->DocumentID(), empty);
  EXPECT_NE(w->DocumentID(), earlier);
  EXPECT_EQ(LineCount(int(w->DocumentID())), 2);

  w->fdsContragents->FullRefresh();
  // Under the all row there is no single supplier whose goods could be taken, so the fill has to
  // refuse with a message.
  ASSERT_TRUE(w->fdsContragents->Locate("ID", -1));
  messages.Clear();
  Act([&] { w->btnFillFromCagentClick(); });
  EXPECT_EQ(messages.Texts(), QStringList{"Виберіть контрагента щоб сформувати документ."});
}

TEST_F(Delivery, goods_states_come_from_the_settings_when_switched_on) {
  TfrmDIDelivery* w = OpenDelivery();
  TDBGridColumn* column = w->edbContents->Column("TOVAR_STATE");
  ASSERT_NE(column, nullptr);
  EXPECT_TRUE(column->KeyList.isEmpty()) << "off by default";

  // The expected names come from the program's own defaults, built in a separate settings object.
  // Only the entries whose key begins with State are copied into the window's live settings.
  TAppSettings defaults;
  AddJournalDefaults(defaults);
  TSettingsNode states =
      w->Context().Settings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("TovarStates");
  const TSettingsNode given = defaults.Root().NodeByPath("Behaviour.TovarStates");
  for (int i = 0; i < given.Count(); ++i)
    if (given.KeyAt(i).startsWith("State"))
      states.AddOrSetMapping(given.KeyAt(i))
          .SetValue("name", given.Node(given.KeyAt(i)).GetStr("name"));
  states.SetValue("enabled", 1);
  // The lists do not follow the settings by themselves here; they are filled again after the
  // switch is set. KeyList holds the stored values and PickList, in the same order, the texts
  // shown for them.
  w->FillHeaderPickLists();
  EXPECT_EQ(column->KeyList, (QStringList{"1", "2", "3", "4"}));
  EXPECT_EQ(column->PickList, (QStringList{"New", "New other", "Used", "Refurbished"}));
  // Switched off again, so that a case sharing these settings starts from the default checked at
  // the top.
  states.SetValue("enabled", 0);
}

TEST_F(Delivery, the_delivery_template_prints_the_current_lines) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}, {1003, 2, 30}}, QStringLiteral("Д-15"));
  // The template is stored under a fixed ID with "matching", so a repeated run replaces it. It
  // prints one band for each row of frdDetail, with the name and the sum.
  Exec(
      "update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
      "values (7101, 'Прихідна накладна', 1, :B, 0) matching (ID)",
      {{"B", QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Прихідна накладна">
  <Page>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Text left="0" width="100" height="6">[frdDetail."NAME"]</Text>
      <Text left="100" width="30" height="6">[frdDetail."SUMM"]</Text>
    </MasterData>
  </Page>
</Report>)")}});
  // ExportDocument gets a document type and a template but no document ID: it prints what the
  // active window shows, so the delivery has to be open first.
  OpenDelivery(doc);
  QTemporaryDir dir;
  Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    fileName = dir.filePath(QStringLiteral("delivery.htm"));
    typeIndex = 4;
    return true;
  };
  Main()->Reports().ExportDocument(1, 7101, 1, false);
  QFile file(dir.filePath(QStringLiteral("delivery.htm")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Молоко")));
  EXPECT_TRUE(text.contains(QStringLiteral("Сир")));
  // The sum of the second line, 2 × 30; the delivery itself stores only amount and price for it
  // here.
  EXPECT_TRUE(text.contains(QStringLiteral("60")));
}
