// The sale screen against the real server: receipts made by scans and typed codes, amounts,
// deletions, discounts, closing with its money and stock rows, reopening and deleting rights,
// bookmarks.
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <functional>

#include "d_showcheck.h"
#include "pellixdouble.h"
#include "registry/u_shareddialogs.h"
#include "salefixture.h"
#include "testclock.h"
#include "testpicker.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbtransaction.h"
#include "u_prro.h"
#include "u_saledata.h"

namespace SaleTest {
namespace {

using SaleScreen = TSaleCase;

// The expected total is 24.50 + 456.25 + 10.00 + 14.00 + 31.00 + 5000.00 = 5535.75. Each input
// takes another way to its goods, so a broken lookup shows as one wrong line.
TEST_F(SaleScreen,
       a_receipt_by_barcode_weight_label_typed_and_serial_codes_holds_the_lines_and_their_sums) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  // Reads as 29, then goods 00103, then 01250 grams, then the check digit 5. That makes 1.25 kg at
  // 365.00, or 456.25.
  Sale->ScanInput(QStringLiteral("2900103012505"));     // goods 103, 1250 g
  Sale->TypeGoodsCode(QStringLiteral("123"));           // in-shop number
  Sale->TypeGoodsCode(QString::fromLatin1(kWater8));    // EAN-8 as typed
  Sale->TypeGoodsCode(QString::fromLatin1(kJuiceUpc));  // UPC-A, stored as EAN-13
  // The seeds link SN00098 to goods 106, so the line carries the phone's own code and not the
  // scanned text.
  Sale->ScanInput(QStringLiteral("SN00098"));           // a serial number names its goods
  EXPECT_EQ(Lines(), (QStringList{"4820000000017 x 1 = 24.50", "2000000000031 x 1.25 = 456.25",
                                  "2000000000123 x 1 = 10.00", "48200011 x 1 = 14.00",
                                  "0036000291452 x 1 = 31.00", "2000000000062 x 1 = 5000.00"}));
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 5535.75);
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
}

// The receipts grid shows a receipt's time to the minute, as a cashier reads a clock.
TEST_F(SaleScreen, the_receipts_time_reads_in_hours_and_minutes) {
  // The scan gives the receipt a line before its time is read.
  Sale->ScanInput(QString::fromLatin1(kBread));
  const QTime at = Sale->fdsHeaders->FieldValue(QStringLiteral("DOC_TIME")).toTime();
  ASSERT_TRUE(at.isValid());
  // Compares the text the grid paints with the time held in the dataset: the stored value has more
  // than hours and minutes, so the shortening must come from the view.
  const QAbstractItemModel* m = Sale->edbHeaders->ViewModel();
  const int column = Sale->fdsHeaders->FieldIndex(QStringLiteral("DOC_TIME"));
  EXPECT_EQ(m->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Час"));
  // The dataset's record number serves as the view's row, so the cell checked belongs to the same
  // receipt the time was read from.
  EXPECT_EQ(m->index(Sale->fdsHeaders->RecNo(), column).data().toString(),
            at.toString(QStringLiteral("HH:mm")));
}

// After today's handover the list shows tomorrow: F9 and a scan make receipts of tomorrow, which
// the list shows and today's closed cash does not meet.
TEST_F(SaleScreen, after_the_cash_handover_new_receipts_count_tomorrow_and_stay_in_the_list) {
  // Counts receipts dated today by the server's clock, whether or not the list shows them.
  const QString today =
      QStringLiteral("select count(*) from OUT_CHECK where DOC_DATE = current_date");
  // SetUp has already made a receipt today and earlier cases may have left more, so the case
  // compares against this count and not against zero.
  const int before = Scalar(today).toInt();
  Sale->SetCashPassed(true);
  // The receipt SetUp made is of today, so it drops out of the list once the list moves on to
  // tomorrow.
  EXPECT_EQ(Sale->fdsHeaders->RecordCount(), 0);
  Sale->CreateNewCheck();
  Sale->ScanInput(QString::fromLatin1(kMilk));
  // One receipt after both F9's action and the scan: the scan went into the new receipt and did
  // not start another.
  EXPECT_EQ(Sale->fdsHeaders->RecordCount(), 1);
  EXPECT_EQ(Sale->fdsHeaders->FieldValue(QStringLiteral("DOC_DATE")).toDate(),
            QDate::currentDate().addDays(1));
  EXPECT_EQ(Lines(), QStringList{"4820000000024 x 1 = 39.90"});
  EXPECT_EQ(Scalar(today).toInt(), before) << "no receipt of today the list does not show";
}

// The milk line comes first, so the case also shows that a failed scan leaves existing lines
// alone.
TEST_F(SaleScreen, an_unknown_code_is_reported_and_leaves_no_line) {
  Sale->ScanInput(QString::fromLatin1(kMilk));
  EXPECT_TRUE(Aborted([&] { Sale->ScanInput(QStringLiteral("4820000099999")); }));
  EXPECT_EQ(Messages.Texts(), QStringList{"Код 4820000099999 в базі даних не зареєстрований."});
  EXPECT_EQ(Lines(), QStringList{"4820000000024 x 1 = 39.90"});
  // The query does not filter on the deleted flag, so a line that was written and then marked
  // deleted would be counted as well.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from out_checkbody where check_id = :ID"),
                   {{"ID", Sale->CheckID()}})
                .toInt(),
            1);
}

// SN00101 is in no seed. Scanned after SN00098 it is taken as the end of a range, which adds
// 00099, 00100 and 00101; 00098 has its line from the first scan. The digits keep their width of
// five when the count passes from 99 to 100.
TEST_F(SaleScreen, a_serial_range_keeps_the_leading_zeros_and_skips_the_serial_already_recorded) {
  Sale->ScanInput(QStringLiteral("SN00098"));
  Sale->ScanInput(QStringLiteral("SN00101"));
  ASSERT_EQ(Messages.Texts().size(), 1);
  EXPECT_TRUE(
      Messages.Texts()[0].startsWith("Попередній відсканований серійний номер 'SN00098'\r\n"));
  QStringList serials;
  TFbDataSet* l = Sale->fdsContents;
  for (int r = 0; r < l->RecordCount(); ++r)
    serials << l->Value(r, l->FieldIndex("SER_NUMB")).toString();
  EXPECT_EQ(serials, (QStringList{"SN00098", "SN00099", "SN00100", "SN00101"}));
}

// A scan puts in amount 1, so "+2" gives 1 + 2 = 3 while "2*3" replaces it with 6. Bread is
// indivisible: "0,5" is refused and the amount stays 1. Cheese takes "0,75" as it is and "+0,5" as
// 1.5. The decimal sign is a comma.
TEST_F(SaleScreen, typed_amounts_are_expressions_and_indivisible_goods_refuse_fractions) {
  struct {
    const char* Code;
    const char* Typed;
    double Expected;
  } cases[] = {
      {kBread, "3", 3},   {kBread, "+2", 3},       {kBread, "2*3", 6},
      {kBread, "0,5", 1}, {kCheese, "0,75", 0.75}, {kCheese, "+0,5", 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " typed " + c.Typed);
    // A fresh receipt for each entry, since a leading plus counts from the amount already in the
    // line.
    Sale->CreateNewCheck();
    Sale->ScanInput(QString::fromLatin1(c.Code));
    Sale->EnterAmount(QString::fromUtf8(c.Typed));
    EXPECT_DOUBLE_EQ(Sale->fdsContents->FieldValue("AMOUNT").toDouble(), c.Expected);
    // The screen and the stored row are checked separately: a refused fraction must leave both at
    // the old amount.
    EXPECT_DOUBLE_EQ(
        Scalar("select amount from out_checkbody where check_id = :ID", {{"ID", Sale->CheckID()}})
            .toDouble(),
        c.Expected);
  }
}

// The relative entry has to read the whole four-digit amount: 1000 + 1 = 1001.
TEST_F(SaleScreen, plus_one_over_a_thousand_adds_and_a_bad_expression_is_refused_in_ukrainian) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->EnterAmount(QStringLiteral("1000"));
  Sale->EnterAmount(QStringLiteral("+1"));
  EXPECT_DOUBLE_EQ(Sale->fdsContents->FieldValue("AMOUNT").toDouble(), 1001);
  // The expression ends in an operator without a number. It must abort with the message and leave
  // 1001 in the database, which the query after it confirms.
  EXPECT_TRUE(Aborted([&] { Sale->EnterAmount(QStringLiteral("2**")); }));
  EXPECT_EQ(
      Messages.Texts(),
      QStringList{"Не вдалося обчислити «2**»: вкажіть число або вираз, наприклад 2*3 чи +1."});
  EXPECT_DOUBLE_EQ(
      Scalar("select amount from out_checkbody where check_id = :ID", {{"ID", Sale->CheckID()}})
          .toDouble(),
      1001);
  // The scanned phone becomes the current line, so EnterPrice works on it and not on the bread. A
  // leading plus is relative for prices as well: 5000 + 1 = 5001.
  Sale->ScanInput(QString::fromLatin1(kPhone));  // 5000.00
  Sale->EnterPrice(QStringLiteral("+1"));
  EXPECT_DOUBLE_EQ(Sale->fdsContents->FieldValue("SLL_PRICE").toDouble(), 5001);
}

TEST_F(SaleScreen,
       digits_and_enter_typed_on_the_screen_are_a_code_on_an_empty_receipt_and_in_an_amount_cell) {
  // Key events and focus need an active window, so the sale screen's sub-window is activated and
  // the events this posts are handled before typing.
  Main->MdiArea()->setActiveSubWindow(Main->MdiArea()->subWindowList().first());
  QCoreApplication::processEvents();
  ASSERT_TRUE(Lines().isEmpty());
  // A keyboard-wedge scanner types into whatever has the keys: the lines grid of an empty
  // receipt, the receipts list.
  QTest::keyClicks(Sale->edbContents->View(), QString::fromLatin1(kBread));
  // Return here and Enter from the keypad further down are different Qt keys; both must finish a
  // code.
  QTest::keyClick(Sale->edbContents->View(), Qt::Key_Return);
  EXPECT_EQ(Lines(), QStringList{"4820000000017 x 1 = 24.50"});
  // Typed while the receipts list has the keys: the code must still become a line of the current
  // receipt.
  QTest::keyClicks(Sale->edbHeaders->View(), QString::fromLatin1(kMilk));
  QTest::keyClick(Sale->edbHeaders->View(), Qt::Key_Enter);
  EXPECT_EQ(Lines(), (QStringList{"4820000000017 x 1 = 24.50", "4820000000024 x 1 = 39.90"}));
  // Into the amount cell of a line it is a code too: no amount has eight digits.
  TDBGrid* grid = Sale->edbContents;
  // The cell to edit is chosen first, because F2 opens the editor on the current field.
  grid->SetCurrentField(QStringLiteral("AMOUNT"));
  grid->View()->setFocus();
  QTest::keyClick(grid->View(), Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  // If F2 opened no editor, the focus would still be on the grid and the digits would test the
  // wrong path.
  ASSERT_NE(editor, grid->View());
  // Selects the old amount so the eight digits replace it and are not appended to it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QString::fromLatin1(kWater8));
  QTest::keyClick(editor, Qt::Key_Return);
  // The line may appear after the key event has returned, so the case waits for the third line
  // before it looks at the texts.
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return Lines().size() == 3; }, 60000))
      << Lines().join(" | ").toStdString();
  EXPECT_EQ(Lines().last(), QStringLiteral("48200011 x 1 = 14.00"));
  // The failure guarded against is a line sold in an amount of 48200011.
  EXPECT_FALSE(Lines().join(" ").contains(QStringLiteral("48200011 x 48200011")));
  EXPECT_TRUE(Sale->lblKeys->isVisibleTo(Sale)) << "the screen shows its keys";
  EXPECT_TRUE(Sale->lblKeys->text().contains(QStringLiteral("Enter")));
}

// 28 February of a year without 29 February: tomorrow is 1 March.
class SaleScreenFeb28 : public TSaleCase {
 protected:
  // The client with the 29 February date has to be in the database before the base SetUp starts
  // the window, because the case reads the reminder right after the start. SeedOnce is called
  // again in the base and does nothing the second time.
  void SetUp() override {
    SeedOnce();
    KorvenaTest::RunIsql(QStringLiteral(
        "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, MEM_DATE, DELETED) "
        "VALUES (3290, 'Лютневий', 'Лютневий', 4, '2000-02-29', 0) MATCHING (ID); COMMIT;"));
    TSaleCase::SetUp();
  }
  void TearDown() override {
    // The window is ended first, then the date is cleared, so that later cases do not meet this
    // client in their reminder.
    TSaleCase::TearDown();
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE R_CONTRAGENTS SET MEM_DATE = NULL WHERE ID = 3290; COMMIT;"));
  }
  // A member is constructed before SetUp runs, so the window already starts at nine o'clock on 28
  // February 2027.
  KorvenaTest::TManualClock Clock{QDateTime(QDate(2027, 2, 28), QTime(9, 0))};
};

// A plain comparison of day and month with tomorrow, 1 March, would miss a date of 29 February,
// and in 2027 no day would match it.
TEST_F(SaleScreenFeb28, the_reminder_counts_a_29_february_date_on_the_28th_of_a_common_year) {
  EXPECT_EQ(Sale->lblRestNow->text(),
            QStringLiteral("Не забудьте привітати завтрашніх іменинників."));
}

// btnDelPosClick acts on the current line. The milk was scanned last, so Locate first moves to the
// bread.
TEST_F(SaleScreen, deleting_a_line_updates_the_totals) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->ScanInput(QString::fromLatin1(kMilk));
  Sale->fdsContents->Locate("TOVAR_CODE", QString::fromLatin1(kBread));
  Sale->btnDelPosClick();
  EXPECT_EQ(Lines(), QStringList{"4820000000024 x 1 = 39.90"});
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 39.90);
}

// The three discounts replace each other and do not add up. With 5 % the lines pay 23.28 and
// 37.91, together 61.19 of 64.40. With 10 % they pay 22.05 and 35.91, together 57.96. A discount
// of 10.00 leaves 54.40.
TEST_F(SaleScreen, discounts_by_card_percent_and_money_are_spread_by_the_database) {
  Sale->ScanInput(QString::fromLatin1(kBread));  // 24.50
  Sale->ScanInput(QString::fromLatin1(kMilk));   // 39.90
  Sale->ScanInput(Card(301));                    // the client's card: 5 %
  EXPECT_EQ(Sale->ClientID(), 301);
  EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), 3.21);  // each line pays its exact 95 % rounded
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 61.19);

  Sale->edePercReduce->setValue(10);
  EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), 6.44);
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 57.96);
  // The percent also has to reach the money field on the screen, so the text shown there is parsed
  // and compared as an exact decimal.
  EXPECT_EQ(ParseTypedSum(Sale->edtReduce->text()), TDecimal::Parse("6.44"));

  Sale->edtReduce->setText(QStringLiteral("10,00"));
  // Setting the text alone is not relied on: the handler is called by hand, as it is for the
  // refused values below.
  Sale->edtReduceChange();
  EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), 10.00);
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 54.40);
  EXPECT_DOUBLE_EQ(Scalar("select sum(rdc_summ) from out_checkbody where check_id = :ID",
                          {{"ID", Sale->CheckID()}})
                       .toDouble(),
                   10.0);

  // A money discount stays within the receipt's sum; the refused one changes nothing.
  for (const char* bad : {"64,41", "-1"}) {
    SCOPED_TRACE(bad);
    Messages.Clear();
    Sale->edtReduce->setText(QString::fromLatin1(bad));
    EXPECT_TRUE(Aborted([&] { Sale->edtReduceChange(); }));
    EXPECT_EQ(Messages.Texts(), QStringList{"Знижка має бути від 0 до суми чека."});
    EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), 10.00);
  }
  // Goes round the screen and writes to the view, so the refusal comes from the database. The
  // percent is set to null to make the sum of 100 the discount that is asked for.
  const TFbExecResult direct = KorvenaTest::LivingContext().Main->fdbMain()->Execute(
      "update vw_out_check set rdc_summ = 100, avgreduce = null where id = :ID",
      {{"ID", Sale->CheckID()}});
  EXPECT_EQ(direct.UserMessage(), QStringLiteral("Знижка має бути від 0 до суми чека."));
}

// A changed line is recalculated alone while no other line can change with it: each step must
// still give the new line the receipt's discount and leave the header its lines' sums.
TEST_F(SaleScreen, lines_changed_after_a_receipts_percent_take_it_and_the_totals_follow) {
  // Two equations on the stored rows: the header's sum to pay equals that of its lines not marked
  // deleted, and sum to pay plus discount equals the full sum. Both are computed as differences in
  // the database, so they are compared with zero and no amounts are repeated here.
  const auto totalsAreTheLines = [&] {
    const TFbParamList id = {{"ID", Sale->CheckID()}};
    EXPECT_EQ(Scalar("select (select sum(sll_summ) from out_checkbody where check_id = c.id and "
                     "coalesce(deleted, 0) = 0) - c.sll_summ from out_check c where c.id = :ID",
                     id)
                  .toDouble(),
              0.0);
    EXPECT_EQ(Scalar("select sll_summ + rdc_summ - out_summ from out_check where id = :ID", id)
                  .toDouble(),
              0.0);
  };
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->edePercReduce->setValue(10);
  // The steps build on each other on one receipt, so their order matters: each expected list
  // contains the results of the steps before it.
  struct {
    const char* Name;
    std::function<void()> Step;
    QStringList Expected;
    double Paid;
  } steps[] = {
      {"a scanned line",
       [&] { Sale->ScanInput(QString::fromLatin1(kMilk)); },
       {"4820000000017 x 1 = 22.05", "4820000000024 x 1 = 35.91"},
       57.96},
      {"a new amount",
       [&] { Sale->EnterAmount(QStringLiteral("3")); },
       {"4820000000017 x 1 = 22.05", "4820000000024 x 3 = 107.73"},
       129.78},
      {"a typed price",
       [&] { Sale->EnterPrice(QStringLiteral("30")); },
       {"4820000000017 x 1 = 22.05", "4820000000024 x 3 = 90.00"},
       112.05},
      {"a deleted line",
       [&] {
         Sale->fdsContents->Locate("TOVAR_CODE", QString::fromLatin1(kBread));
         Sale->btnDelPosClick();
       },
       {"4820000000024 x 3 = 90.00"},
       90.00},
  };
  // At 10 % the milk pays 35.91, and three of it 107.73. A typed price is what the customer pays
  // and takes no further discount, so 3 x 30 gives 90.00. With the bread's 22.05 that is 112.05,
  // and 90.00 once the bread is deleted.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Step();
    EXPECT_EQ(Lines(), s.Expected);
    EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), s.Paid);
    totalsAreTheLines();
  }
}

TEST_F(SaleScreen, a_discounted_line_pays_its_exact_sum_rounded_half_away_from_zero) {
  // Each case on a receipt of its own: the lines (code, typed amount or none), then the
  // discount: a client's card (its rule) or the receipt's percent.
  struct {
    const char* Name;
    // A null amount keeps the 1 that the scan put in.
    QList<QPair<const char*, const char*>> Lines;
    // Zero in Card or Percent means that this kind of discount is not used in the case.
    int Card;
    int Percent;
    QStringList Expected;
    double Discount;
  } cases[] = {
      {"5 % of 24.50 pays 23.275 rounded up",
       {{kBread, nullptr}},
       301,
       0,
       {"4820000000017 x 1 = 23.28"},
       1.22},
      {"5 % over two lines, each rounded on its own",
       {{kBread, nullptr}, {kMilk, nullptr}},
       301,
       0,
       {"4820000000017 x 1 = 23.28", "4820000000024 x 1 = 37.91"},
       3.21},
      {"15 % of the receipt: 20.825 and 33.915",
       {{kBread, nullptr}, {kMilk, nullptr}},
       0,
       15,
       {"4820000000017 x 1 = 20.83", "4820000000024 x 1 = 33.92"},
       9.65},
      {"a fixed price of weighed goods: 299.99 x 0.125 = 37.49875",
       {{kCheese, "0,125"}},
       305,
       0,
       {"2000000000031 x 0.125 = 37.50"},
       8.13},
      {"a percent that rounds down: 3 % of 39.90 pays 38.703",
       {{kMilk, nullptr}},
       307,
       0,
       {"4820000000024 x 1 = 38.70"},
       1.20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Sale->CreateNewCheck();
    // Lines go in before the discount, so the discount has to recalculate lines that already
    // exist.
    for (const auto& [code, amount] : c.Lines) {
      Sale->ScanInput(QString::fromLatin1(code));
      if (amount) Sale->EnterAmount(QString::fromUtf8(amount));
    }
    if (c.Card) Sale->ScanInput(Card(c.Card));
    if (c.Percent) Sale->edePercReduce->setValue(c.Percent);
    EXPECT_EQ(Lines(), c.Expected);
    EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), c.Discount);
    // The header is its lines' sum, in the database as on the screen.
    EXPECT_EQ(Scalar("select sll_summ + rdc_summ - out_summ from out_check where id = :ID",
                     {{"ID", Sale->CheckID()}})
                  .toDouble(),
              0.0);
  }
}

// The seeds give client 306 a rule of 10 % with payment form 3, and client 307 a rule of 3 % with
// form 4. A new receipt starts with form 1.
TEST_F(SaleScreen, a_rule_that_changes_the_payment_method_sets_the_receipts_form_once) {
  // Reads the stored form. The screen's copy is compared separately, once, after the card has been
  // scanned.
  auto form = [&] {
    return Scalar("select pay_form from out_check where id = :ID", {{"ID", Sale->CheckID()}})
        .toInt();
  };
  Sale->ScanInput(QString::fromLatin1(kBread));
  ASSERT_EQ(form(), 1);
  Sale->ScanInput(Card(306));  // 10 %, then the card terminal
  EXPECT_EQ(form(), 3);
  EXPECT_EQ(Sale->fdsHeaders->FieldValue("PAY_FORM").toInt(), 3);
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 22.05);

  // The cashier's own choice afterwards stands while more goods are sold.
  QTest::keyRelease(Sale->edbContents->View(), Qt::Key_F3);
  ASSERT_EQ(form(), 1);
  // The milk gets the client's discount too, yet the rule must not set the form a second time over
  // the cashier's choice.
  Sale->ScanInput(QString::fromLatin1(kMilk));
  EXPECT_EQ(form(), 1);

  // The rule is granted once the goods come after the card, too; the close books its form.
  Sale->CreateNewCheck();
  // Card first, goods second: the form stays 1 while the receipt is empty and changes with the
  // first line that gets the discount.
  Sale->ScanInput(Card(306));
  EXPECT_EQ(form(), 1) << "no line has the discount yet";
  Sale->ScanInput(QString::fromLatin1(kMilk));
  EXPECT_EQ(form(), 3);
  const qint64 terminal = Sale->CheckID();
  Sale->CommitCheck();
  // The parts are form, type and sum: form 3 from the rule, and 39.90 less 10 % = 35.91.
  EXPECT_EQ(Scalar("select pay_form || '/' || pay_type || '/' || pay_summ from m_money where "
                   "doc_type = 3 and doc_id = :ID and deleted = 0",
                   {{"ID", terminal}})
                .toString(),
            QStringLiteral("3/1/35.91"));

  // No form for goods credit; no rule's action where the receipt's own discount replaces it.
  struct {
    const char* Name;
    int Card;
    int Percent;
  } unchanged[] = {{"goods credit", 307, 0}, {"the receipt's own percent", 306, 5}};
  // The percent is set before the card is scanned, so in the second case the receipt's own 5 % is
  // already in force when the rule of client 306 would apply.
  for (const auto& c : unchanged) {
    SCOPED_TRACE(c.Name);
    Sale->CreateNewCheck();
    Sale->ScanInput(QString::fromLatin1(kBread));
    if (c.Percent) Sale->edePercReduce->setValue(c.Percent);
    Sale->ScanInput(Card(c.Card));
    EXPECT_EQ(form(), 1);
  }
}

// The full sum is 24.50 + 39.90 + 14.00 = 78.40. The bread's share of the discount is 10 x 24.50 /
// 78.40 = 3.125 and the milk's is 10 x 39.90 / 78.40, about 5.089.
TEST_F(SaleScreen,
       a_money_discount_keeps_every_cent_and_the_database_refuses_a_percent_out_of_range) {
  for (const char* code : {kBread, kMilk, kWater8})
    Sale->ScanInput(QString::fromLatin1(code));  // 24.50 + 39.90 + 14.00
  Sale->edtReduce->setText(QStringLiteral("10,00"));
  Sale->edtReduceChange();
  // 3.125 and 5.089 by proportion, rounded; the last line takes the 1.78 that rounding leaves
  // (its own share, 1.79, would make 10.01).
  EXPECT_EQ(Scalar("select list(rdc_summ, ' ') from (select rdc_summ from out_checkbody where "
                   "check_id = :ID order by id)",
                   {{"ID", Sale->CheckID()}})
                .toString(),
            QStringLiteral("3.13 5.09 1.78"));
  EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), 10.00);
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 68.40);
  // The nearest whole percents outside the range on either side. The money sum is set to null so
  // that the percent is the value being judged.
  for (int percent : {-1, 101}) {
    SCOPED_TRACE(percent);
    const TFbExecResult r = KorvenaTest::LivingContext().Main->fdbMain()->Execute(
        "update vw_out_check set avgreduce = :P, rdc_summ = null where id = :ID",
        {{"P", percent}, {"ID", Sale->CheckID()}});
    EXPECT_EQ(r.UserMessage(), QStringLiteral("Знижка у відсотках має бути від 0 до 100."));
  }
  EXPECT_DOUBLE_EQ(Header("RDC_SUMM"), 10.00);
}

// The blocked card 302 and the unknown 999 abort with a message. The supplier's card 303 is passed
// over without either, which is why that scan is not wrapped in Aborted and the list holds two
// texts.
TEST_F(SaleScreen, cards_that_are_blocked_unknown_or_of_a_supplier_leave_the_client_as_it_was) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  EXPECT_TRUE(Aborted([&] { Sale->ScanInput(Card(302)); }));
  EXPECT_TRUE(Aborted([&] { Sale->ScanInput(Card(999)); }));
  Sale->ScanInput(Card(303));
  EXPECT_EQ(Messages.Texts(),
            (QStringList{"Картка заблокована.", "Код картки 999 не зареєстровано у базі даних."}));
  EXPECT_EQ(Sale->ClientID(), 0);
}

TEST_F(SaleScreen, a_card_number_printed_with_leading_zeros_finds_its_client) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  // The card of client 308 is stored as 00000017, so the lookup has to treat 17 and the padded
  // form as the same number.
  for (const char* number : {"00000017", "17"}) {
    SCOPED_TRACE(number);
    Sale->ScanInput(Main->Session().DatabaseUUID8() + QStringLiteral("07") +
                    QString::fromLatin1(number));
    EXPECT_EQ(Sale->ClientID(), 308);
    // Switches to another client in between; otherwise the second form of the number could pass
    // just because 308 was still set.
    Sale->ScanInput(Card(301));
    EXPECT_EQ(Sale->ClientID(), 301);
  }
  EXPECT_TRUE(Messages.Texts().isEmpty());
}

// The customer hands over 100.00 for a receipt of 64.40. The header keeps the 100.00, while the
// money row books the 64.40 the receipt costs.
TEST_F(SaleScreen, closing_books_stock_and_the_cash_payment_and_locks_the_lines) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->ScanInput(QString::fromLatin1(kMilk));
  Sale->edtPayed->setText(QStringLiteral("100,00"));
  Sale->CommitCheck();
  const qint64 id = Sale->CheckID();
  EXPECT_EQ(Sale->fdsHeaders->FieldValue("COMMITED").toInt(), 1);
  EXPECT_DOUBLE_EQ(Header("PAY_SUMM"), 100.0);
  KorvenaTest::RunIsql("COMMIT;");
  // The parts are sum, form, type, incoming and commited. Receipts are found in the money and
  // stock tables by document type 3 and the receipt's id.
  EXPECT_EQ(Scalar("select list(pay_summ || '/' || pay_form || '/' || pay_type || '/' || incoming "
                   "|| '/' || commited) from m_money "
                   "where doc_type = 3 and doc_id = :ID",
                   {{"ID", id}})
                .toString(),
            QStringLiteral("64.40/1/3/1/1"));
  // One stock row per line, each with amount 1 and storage 1 as the sender. The inner ordering by
  // goods id fixes the order of the list.
  EXPECT_EQ(Scalar("select list(tovar_id || ':' || amount || ':' || snd_storage) from (select * "
                   "from m_tovar where doc_type = 3 "
                   "and doc_id = :ID order by tovar_id)",
                   {{"ID", id}})
                .toString(),
            QStringLiteral("101:1.0000:1,102:1.0000:1"));
  // A scan into a closed receipt starts a new one.
  Sale->ScanInput(QString::fromLatin1(kMilk));
  EXPECT_NE(Sale->CheckID(), id);
  EXPECT_EQ(Lines(), QStringList{"4820000000024 x 1 = 39.90"});
  // Writes a line straight into the view, so the refusal shown is the database's and does not
  // depend on the screen having moved to a new receipt.
  const TFbExecResult late = KorvenaTest::LivingContext().Main->fdbMain()->Execute(
      "insert into vw_out_checkbody (check_id, tovar_code, amount) values (:ID, '4820000000017', "
      "1)",
      {{"ID", id}});
  EXPECT_EQ(late.UserMessage(), QStringLiteral("Закритий чек змінювати не можна."));
}

// The second till updates its receipt while the first till's transaction is still open. If closing
// changed a shared row of the stock totals, the second update would fail here.
TEST_F(SaleScreen, two_tills_closing_receipts_of_the_same_goods_at_once_never_conflict) {
  // Two open receipts of bread, each closed by a till of its own whose transactions overlap
  // (no wait: a conflict would fail at once rather than queue).
  QList<qint64> receipts;
  // CreateNewCheck leaves the previous receipt open, so both are still to be closed when the tills
  // start.
  for (int i = 0; i < 2; ++i) {
    Sale->CreateNewCheck();
    Sale->ScanInput(QString::fromLatin1(kBread));
    receipts << Sale->CheckID();
  }
  // Summed with a fallback to 0, because bread may have no total yet. Other cases sell bread as
  // well, so the check at the end is relative to this value.
  const double before = Scalar(
                            "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where "
                            "tovar_code = :C and storage_id = 1",
                            {{"C", QString::fromLatin1(kBread)}})
                            .toDouble();
  const auto& test = KorvenaTest::TestDatabase();
  // The connections are declared before the transactions, so the transactions are destroyed first
  // and do not outlive the databases they point to.
  std::vector<std::unique_ptr<TFbDatabase>> tills;
  std::vector<std::unique_ptr<TFbTransaction>> open;
  for (qint64 id : receipts) {
    tills.push_back(std::make_unique<TFbDatabase>());
    tills.back()->Connect(test.ConnectString, test.User, test.Password);
    open.push_back(std::make_unique<TFbTransaction>(tills.back().get(), TFbTransactionKind::Write));
    // With read_committed and rec_version a reader gets the last committed version of a row that
    // another transaction is changing; with nowait a write conflict is an error at once.
    open.back()->SetParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version"), QStringLiteral("nowait")});
    open.back()->Start();
    TFbQuery q(tills.back().get(), open.back().get());
    q.SetSQL(QStringLiteral("update out_check set commited = 1 where id = :ID"));
    q.SetParam(QStringLiteral("ID"), id);
    EXPECT_NO_THROW(q.ExecQuery()) << "receipt " << id;
  }
  // Commits come after the loop, which is what keeps both transactions open side by side.
  for (auto& t : open) t->Commit();
  // Read without a sum on purpose of the check: Scalar takes the first row, so a total split over
  // several rows would give a wrong number. Two breads sold lower it by 2.
  EXPECT_DOUBLE_EQ(
      Scalar("select tovar_amount from m_tovar_agg where tovar_code = :C and storage_id = 1",
             {{"C", QString::fromLatin1(kBread)}})
          .toDouble(),
      before - 2)
      << "the rests read as one row per code and storage";
}

// DeleteCheck on a closed receipt means reopening it. The three cases differ in who logs in and in
// whether a fiscal document is queued for the receipt.
TEST_F(SaleScreen, reopening_needs_rights_and_never_reaches_a_fiscal_receipt) {
  Exec("insert into r_rro (id, name, cashregisternum) values (71, 'ПРРО', '4000000071')");
  // Shifts are stamped with the Kyiv wall clock, which the server's clock need not be.
  Exec("insert into rro_shifts (id, rro_id, shift_start) values (71, 71, :S)",
       {{"S", GetUkrNow()}});
  struct {
    const char* Name;
    const char* Login;
    bool Queued;
    bool Reopened;
    const char* Message;
  } cases[] = {
      {"rights 2 reopen a closed receipt", "senior", false, true, nullptr},
      {"rights 0 do not", "cashier", false, false,
       "Недостатньо прав для відкриття закритого чека."},
      {"a queued fiscal receipt stays closed", nullptr, true, false,
       "Фіскалізований чек не можна відкрити повторно."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Clear();
    // Signs out whoever the case before logged in; otherwise the senior's rights would carry over
    // to the cashier's case.
    Main->Session().SetUser(0, 0);
    Sale->ScanInput(QString::fromLatin1(kBread));
    Sale->edtPayed->setText(QStringLiteral("50"));
    Sale->CommitCheck();
    const qint64 id = Sale->CheckID();
    // The queued row is added after the close and refers to the receipt just closed, so it makes
    // that one receipt fiscal.
    if (c.Queued)
      Exec(
          "insert into rro_docs (rro_id, shift_id, check_id, doc_type, doc_subtype) values (71, "
          "71, :ID, 0, 0)",
          {{"ID", id}});
    // The queued case prepares no login, since its refusal is expected without asking for one.
    if (c.Login)
      NextLogin(QString::fromLatin1(c.Login),
                QByteArray(c.Login) == "senior" ? "старший-2" : "касир-1");
    const bool aborted = Aborted([&] { Sale->DeleteCheck(); });
    EXPECT_EQ(Scalar("select commited from out_check where id = :ID", {{"ID", id}}).toInt(),
              c.Reopened ? 0 : 1);
    // A refusal has to end in an abort and a reopening must not, so the outcome is checked on the
    // stored flag and on the control flow.
    EXPECT_EQ(aborted, !c.Reopened);
    EXPECT_EQ(Messages.Texts(),
              c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
    // Reopening takes the payment back. The count does not filter on the deleted flag, so the
    // money rows have to be gone and not just marked.
    if (c.Reopened) {
      EXPECT_EQ(
          Scalar("select count(*) from m_money where doc_type = 3 and doc_id = :ID", {{"ID", id}})
              .toInt(),
          0);
    }
  }
  // The database refuses too, whoever writes.
  const qint64 queued = Sale->CheckID();
  const TFbExecResult r = KorvenaTest::LivingContext().Main->fdbMain()->Execute(
      "update out_check set commited = 0 where id = :ID", {{"ID", queued}});
  EXPECT_EQ(r.UserMessage(), QStringLiteral("Фіскалізований чек не можна відкрити повторно."));
}

// Deleting sets a flag on the receipt's row, which is why the same receipt can be brought back
// later.
TEST_F(SaleScreen, an_open_receipt_is_deleted_only_after_a_login_with_rights_and_can_be_restored) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  const qint64 id = Sale->CheckID();
  NextLogin("cashier", "касир-1");
  EXPECT_TRUE(Aborted([&] { Sale->DeleteCheck(); }));
  // The cashier has rights 0, so the receipt stays undeleted, and the next attempt asks for a
  // login again.
  EXPECT_EQ(Scalar("select deleted from out_check where id = :ID", {{"ID", id}}).toInt(), 0);
  NextLogin("senior", "старший-2");
  Sale->DeleteCheck();
  EXPECT_EQ(Scalar("select deleted from out_check where id = :ID", {{"ID", id}}).toInt(), 1);
  // Makes deleted receipts show in the list; Locate needs that to make this one current.
  Sale->SetVisiblity(true);
  ASSERT_TRUE(Sale->fdsHeaders->Locate("ID", id));
  // On a deleted receipt the same call restores it. No login is prepared for it, because the
  // senior is still signed in from the step before.
  Sale->DeleteCheck();
  EXPECT_EQ(Scalar("select deleted from out_check where id = :ID", {{"ID", id}}).toInt(), 0);
}

// Two ways to name agent 304 are tried: kind 22 with the number, and an ordinary card of kind 07.
// Neither may leave a row for the closed receipt in either table.
TEST_F(SaleScreen, a_marketing_agent_card_never_writes_to_a_closed_receipt) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->CommitCheck();
  const qint64 id = Sale->CheckID();
  const QString agentCode = Main->Session().DatabaseUUID8() + QStringLiteral("22304");
  Sale->ScanInput(agentCode);
  Sale->ScanInput(Card(304));
  EXPECT_EQ(Scalar("select count(*) from c_netmarket where doc_id = :ID", {{"ID", id}}).toInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from s_netmarket where doc_id = :ID", {{"ID", id}}).toInt(), 0);
  Sale->CreateNewCheck();
  // The same code on an open receipt is recorded. This shows that the zero counts above come from
  // the receipt being closed and not from a code that is not understood.
  Sale->ScanInput(agentCode);
  EXPECT_EQ(
      Scalar("select cagent_id from c_netmarket where doc_id = :ID", {{"ID", Sale->CheckID()}})
          .toInt(),
      304);
}

// The sold receipt is closed before its return is made. Amounts and sums change their sign, while
// codes and order stay as sold.
TEST_F(SaleScreen, a_return_receipt_takes_the_lines_negated_into_the_new_receipt_only) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->ScanInput(QString::fromLatin1(kMilk));
  Sale->CommitCheck();
  const qint64 sold = Sale->CheckID();
  Sale->MakeReturnCheck(sold);
  EXPECT_NE(Sale->CheckID(), sold);
  EXPECT_EQ(Lines(), (QStringList{"4820000000017 x -1 = -24.50", "4820000000024 x -1 = -39.90"}));
}

// The bread costs 24.50 less 5 %, so 23.28 is paid and -23.28 refunded. A return at the list price
// would give back more than was paid.
TEST_F(SaleScreen, a_scanned_receipt_code_shows_the_receipt_and_its_return_refunds_what_was_paid) {
  Sale->ScanInput(Card(301));  // a 5 % discount
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->CommitCheck();
  const qint64 sold = Sale->CheckID();
  const double paid = Header("SLL_SUMM");
  ASSERT_LT(paid, 24.50) << "the sale is discounted";
  int shown = 0;
  // Prepared before the scan, because the scan opens the dialog. The handler writes to a local
  // variable by reference, which is fine while the scan runs inside this function.
  KorvenaTest::OnNextDialog<TdlgShowCheck>({[&shown](TdlgShowCheck* d) {
    shown = d->CheckID();
    QTest::mouseClick(d->btnReturn, Qt::LeftButton);
  }});
  // A receipt's code is built like a card's, with kind 03 and the receipt's id in place of kind 07
  // and the card number.
  Sale->ScanInput(Main->Session().DatabaseUUID8() + QStringLiteral("03") + QString::number(sold));
  EXPECT_EQ(shown, sold);
  EXPECT_NE(Sale->CheckID(), sold);
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), -paid)
      << "the return refunds the sold price with its discount";
  EXPECT_EQ(Lines().size(), 1);
  // Closed, the return books its money as money out; closing it again books nothing more.
  const qint64 refund = Sale->CheckID();
  Sale->CommitCheck();
  Sale->CommitCheck();
  // Incoming 0 marks money paid out, and the sum itself is positive. A second row from the
  // repeated close would add a second entry to this list.
  EXPECT_EQ(Scalar("select list(incoming || '/' || pay_summ) from m_money where doc_type = 3 and "
                   "doc_id = :ID",
                   {{"ID", refund}})
                .toString(),
            QStringLiteral("0/%1").arg(paid, 0, 'f', 2));
  // Closed without the return: nothing changes.
  const qint64 ret = Sale->CheckID();
  KorvenaTest::OnNextDialog<TdlgShowCheck>({[](TdlgShowCheck* d) { d->CancelDialog(); }});
  // Opens the same dialog by document type and id and not by a scan. Cancelling it must leave the
  // current receipt where it was.
  Main->ShowDocument(sold, 3, {}, {}, 0);
  EXPECT_EQ(Sale->CheckID(), ret);
}

// The milk line is there first because an edit in its code cell could also be taken as a new code
// for that line.
TEST_F(SaleScreen, typing_into_the_code_cell_of_the_grid_scans_the_code) {
  Sale->ScanInput(QString::fromLatin1(kMilk));
  Main->MdiArea()->setActiveSubWindow(Main->MdiArea()->subWindowList().first());
  TDBGrid* grid = Sale->edbContents;
  QCoreApplication::processEvents();
  grid->SetCurrentField(QStringLiteral("TOVAR_CODE"));
  grid->View()->setFocus();
  QTest::keyClick(grid->View(), Qt::Key_F2);
  // After F2 the focus is on the cell's editor, so the keys go there and not to the grid.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return Lines().size() == 2; }, 60000))
      << Lines().join(" | ").toStdString();
  // A code queued behind whatever the typing set off: once it is a line, the rest was done.
  QTimer::singleShot(0, Sale, [this] { Sale->ScanInput(QString::fromLatin1(kWater8)); });
  // Waits for three lines or more, so that a surplus line reaches the comparison and is printed
  // there.
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return Lines().size() >= 3; }, 60000))
      << Lines().join(" | ").toStdString();
  EXPECT_EQ(Lines(), (QStringList{"4820000000024 x 1 = 39.90", "2000000000123 x 1 = 10.00",
                                  "48200011 x 1 = 14.00"}))
      << "the typed text is no code of the milk";
}

// A goods id typed into the TOVAR_ID cell sells the code the goods first moved under; goods
// that never moved sell their first registered code.
TEST_F(SaleScreen, a_typed_goods_id_sells_the_code_of_its_first_movement) {
  // One goods with two codes, both priced at 12: link 9631 carries the code ending in 310 and link
  // 9632 the one ending in 327. The equal prices leave the code as the only difference between the
  // expected lines.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (9631, 'Кефір', 1, 1, "
      "0);"
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (9631, 9631, '4820000096310');"
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (9632, 9631, '4820000096327');"
      "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (9631, "
      "9631, '4820000096310', 10, 12);"
      "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (9632, "
      "9631, '4820000096327', 10, 12);"
      "COMMIT;"));
  // Nothing of goods 9631 has moved yet, so the code of the lower link id is chosen.
  Sale->TypeGoodsID(QStringLiteral("9631"));
  EXPECT_EQ(Lines(), QStringList{"4820000096310 x 1 = 12.00"}) << "no movement yet";
  Sale->CreateNewCheck();
  Sale->ScanInput(QStringLiteral("4820000096327"));
  Sale->edtPayed->setText(QStringLiteral("20,00"));
  // Closing writes the stock movement, here under the second code, and that makes it the code of
  // the first movement.
  Sale->CommitCheck();
  Sale->CreateNewCheck();
  Sale->TypeGoodsID(QStringLiteral("9631"));
  EXPECT_EQ(Lines(), QStringList{"4820000096327 x 1 = 12.00"});
}

// Four bookmarks are stored and two may show: the one for the whole desk (null address) and the
// one for this computer. The bookmark of another computer and that of desk 2 stay out.
TEST_F(SaleScreen, bookmarks_of_the_desk_show_in_their_slots_and_add_their_goods) {
  Exec("insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (1, null, 101)");
  Exec("insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (1, :A, 102)",
       {{"A", Main->Session().ClientIPAddress()}});
  Exec(
      "insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (1, '10.0.0.99', "
      "103)");
  Exec("insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (2, null, 104)");
  // The rows were written behind the screen's back, so the panel has to load them again.
  Sale->Bookmarks()->FavRestore();
  const QList<TFavButton*> buttons = Sale->Bookmarks()->FavButtons();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons[0]->TovarID, 101);
  EXPECT_EQ(buttons[1]->TovarID, 102);
  // The second slot belongs to goods 102, so the click must add milk.
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  EXPECT_EQ(Lines(), QStringList{"4820000000024 x 1 = 39.90"});
}

TEST_F(SaleScreen, bookmarks_move_to_their_slots_when_the_panel_changes_width) {
  // Bookmarks of other cases stay in the database, and the case needs exactly four.
  Exec("delete from s_favourites");
  for (int tovar : {101, 102, 103, 104})
    Exec("insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (1, null, :T)",
         {{"T", tovar}});
  Sale->Bookmarks()->FavRestore();
  const QList<TFavButton*> buttons = Sale->Bookmarks()->FavButtons();
  ASSERT_EQ(buttons.size(), 4);
  // Taken once before the panel is resized and used as the pattern for each expected slot.
  const QRect add = Sale->Bookmarks()->btnAddFav->geometry();
  // Four slots a row at 746 px, one a row at 100 px: the fourth bookmark changes rows.
  for (int width : {746, 100, 746}) {
    SCOPED_TRACE(width);
    Sale->pnlFavourites->resize(width, Sale->pnlFavourites->height());
    // Checks that the new width took hold; a layout could have overruled it, and the expected
    // positions are computed from this number.
    ASSERT_EQ(Sale->pnlFavourites->width(), width);
    // Slots count from 1 and the button list from 0.
    for (int slot = 1; slot <= 4; ++slot)
      EXPECT_EQ(buttons[slot - 1]->geometry(), FavSlotRect(slot, width, add)) << slot;
  }
}

}  // namespace
}  // namespace SaleTest

namespace SaleTest {
namespace {

using VimoCommands = TSaleCase;

// The dialog's answer is a client's id, 301, which could be mistaken for typed digits. As a goods
// code it would have raised a message or added a line, so the case checks that neither is there.
TEST_F(VimoCommands,
       the_client_edited_from_the_tool_bar_becomes_the_receipts_client_not_a_goods_code) {
  int editedWith = 0;
  // The handler is called when the card is opened: it notes which client was asked for and answers
  // with client 301, as if the user had saved that card.
  KorvenaTest::TCagentCardStandIn card(
      [&](const TWindowContext&, int newId, int) -> std::optional<int> {
        editedWith = newId;
        return 301;
      });
  Sale->ScanInput(QString::fromLatin1(kBread));
  Main->tbtChangeInfoClick();
  EXPECT_EQ(editedWith, -1) << "a receipt without a client opens an empty card";
  EXPECT_EQ(Sale->ClientID(), 301);
  EXPECT_EQ(Lines(), QStringList{"4820000000017 x 1 = 23.28"})
      << "the client's 5 % and no line of a card code";
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
}

// The code is stored with twelve digits while the picker returns eleven, as when the leading zero
// is lost. The scan has to put the zero back to find goods 108. The goods have no price row, so
// the case looks at the goods and not at a sum.
TEST_F(VimoCommands, a_picked_goods_code_of_eleven_digits_is_scanned_with_a_leading_zero) {
  Exec("insert into r_tovar (id, name) values (108, 'Товар UPC')");
  Exec("insert into c_aggrtovar (id, tovar_id, tovar_code) values (8, 108, '036000291452')");
  KorvenaTest::TGoodsPickerStandIn picker(
      [](const TWindowContext&, const TGoodsPickRequest&) -> std::optional<TGoodsPick> {
        return TGoodsPick{108, QStringLiteral("36000291452"), QStringLiteral("Товар UPC"), {}};
      });
  Main->tbtSelTovarClick();
  ASSERT_EQ(Sale->fdsContents->RecordCount(), 1);
  EXPECT_EQ(Sale->TovarID(), 108);
}

TEST_F(SaleScreen, a_code_linked_to_two_goods_sells_the_goods_of_its_first_link) {
  // Linked to milk first in time, to water by the lower link id: the link id decides.
  Exec("insert into c_aggrtovar (id, tovar_id, tovar_code) values (9302, 102, '4829990009994')");
  // Inserted second but with the lower id, 9301 against 9302, so the order of insertion and the
  // order of ids point to different goods.
  Exec("insert into c_aggrtovar (id, tovar_id, tovar_code) values (9301, 104, '4829990009994')");
  // Done twice on separate receipts, so the choice has to repeat itself.
  for (int i = 0; i < 2; ++i) {
    Sale->CreateNewCheck();
    Sale->ScanInput(QStringLiteral("4829990009994"));
    EXPECT_EQ(Sale->TovarID(), 104);
  }
  // Removes both links, so the code is free again for other cases.
  Exec("delete from c_aggrtovar where tovar_code = '4829990009994'");
}

// Records the sale screen's grid and title font sizes as the screen is first shown.
class TFirstShowFonts : public QObject {
 public:
  // Becomes true at the first show and stops later shows from overwriting the sizes.
  bool Seen = false;
  int Grid = 0, Titles = 0, Lines = 0;

 protected:
  // Installed on the application, this sees the events of other objects too, before the objects
  // themselves do. The sizes are thus read before the screen handles its own show event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Gives null for objects that are not the sale screen, and those events are passed over.
    auto* sale = qobject_cast<TfrmCashdesk*>(watched);
    if (!Seen && sale && event->type() == QEvent::Show) {
      Seen = true;
      Grid = sale->edbHeaders->font().pointSize();
      Titles = sale->edbHeaders->View()->horizontalHeader()->font().pointSize();
      Lines = sale->edbContents->font().pointSize();
    }
    // False lets the event go on to its receiver; true would swallow it and the screen would not
    // be shown properly.
    return false;
  }
};

// As the program starts it (the main window not shown before its after-load step): a font
// applied after the first show would paint the screen with the default fonts first.
TEST(SaleScreenStart, the_configured_fonts_are_on_the_grids_when_the_screen_is_first_shown) {
  // There is no fixture here, so the seed and the host block are set up by hand, in the same order
  // as in TSaleCase.
  SeedOnce();
  SetHostBlock(QStringLiteral("screen:\n  fontsize: 15\n"));
  TFirstShowFonts watch;
  // In place before the window is created, so the first show cannot be missed.
  qApp->installEventFilter(&watch);
  auto main = CreateMainForm<TfrmVimoMain>(KorvenaTest::DatabaseInputs());
  // Main is not shown beforehand, unlike in TSaleCase::SetUp, where show() comes first.
  main->DoStuffAfterLoad();
  // The filter is a local object, so it is taken off the application as soon as the start is over.
  qApp->removeEventFilter(&watch);
  // Without a show event the sizes would still be 0, and the comparisons below would report wrong
  // fonts and not the missing show.
  ASSERT_TRUE(watch.Seen);
  EXPECT_EQ(watch.Grid, 15);
  EXPECT_EQ(watch.Titles, 15);  // the title size follows the font size unless configured
  EXPECT_EQ(watch.Lines, 15);
  KorvenaTest::EndMainWindow(main);
}

}  // namespace
}  // namespace SaleTest
