// The financial summary, the mark-up report and the sales chart opened from Dorva's menu:
// figures against the receipts and price rows by hand, the long-period question, the jump
// into a figure's own report and the chart drawn.
#include <QComboBox>
#include <QImage>
#include <QLabel>

#include "f_priceoffset.h"
#include "f_repsalesgraph.h"
#include "f_rpsalestat.h"
#include "f_salesreport.h"
#include "salesreports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

using namespace SalesReportsTest;

namespace {

// Runs during static initialisation, so the environment is registered before the first test
// starts. GoogleTest takes ownership of the object and deletes it, so nothing here may free it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DorvaTest::TEnvironment);

// Called by both the summary and the chart case, so either can run alone or in any order; the
// static keeps the fixed receipt ids from being inserted twice in one process. By themselves the
// receipts bring 2 x 25 + 1 x 26 + 1.5 x 13.5 = 96.25, of which 70.25 in storage 1.
void SeedSalesOnce() {
  static const bool seeded = [] {
    Sell(5801, 1, 5001, "2026-03-05", "2", "26", "25");
    // Sold at the list price in another storage: it adds no discount, and it makes the total
    // differ from the figure of storage 1.
    Sell(5802, 2, 5001, "2026-03-06", "1", "26", "26");
    Sell(5803, 1, 5002, "2026-03-06", "1.5", "14", "13.5");
    return true;
  }();
  (void)seeded;
}

using SalesSummary = TReportCase;

TEST_F(SalesSummary,
       is_built_by_its_button_with_the_receipts_figures_and_asks_first_for_a_long_period) {
  SeedSalesOnce();
  auto* w = OpenByMenu<TfrmRpSaleReport>("mniRepSaleGeneral");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DocumentType(), 27);
  // Not built on opening, nor by a new period: only by its button.
  EXPECT_TRUE(w->lblInfo->text().isEmpty());
  // Runs whatever opening the window has posted to the event loop, so a delayed build would show
  // in the next check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->fdsSaleReport->Active());
  w->SetStartDate(QDate(2026, 3, 1));
  w->SetStopDate(QDate(2026, 6, 9));  // 100 days
  EXPECT_FALSE(w->fdsSaleReport->Active());
  ASSERT_TRUE(w->MakeReport());
  EXPECT_TRUE(Messages()->Shown().empty());
  EXPECT_TRUE(w->lblInfo->text().startsWith(QStringLiteral("Формування звіту зайняло ")))
      << w->lblInfo->text().toStdString();
  // Locate moves the dataset's current row, so each call loses the row chosen before. A missing
  // row gives -1, which fails the comparison instead of reading the amount of whichever row is
  // current.
  auto figure = [w](const QString& res) {
    return w->fdsSaleReport->Locate("RES", res) ? DecimalOf(w->fdsSaleReport->FieldValue("SUMM"))
                                                : TDecimal::FromInt64(-1);
  };
  // Summed from the tables rather than written as a constant, so receipts of other cases in the
  // period change both sides alike. The text ends inside the where clause so that a storage
  // condition can be appended.
  const QString sold =
      "select sum(B.AMOUNT * B.SLL_PRICE) from OUT_CHECKBODY B join OUT_CHECK C on C.ID = "
      "B.CHECK_ID "
      "where C.COMMITED = 1 and C.DOC_DATE between '2026-03-01' and '2026-06-09'";
  EXPECT_EQ(figure("Виручка від продажу"), Money(sold));
  EXPECT_EQ(figure("Виручка: Основний склад"), Money(sold + " and C.STORAGE = 1"));
  // List price minus sold price, per unit: the seeded receipts give 2 x 1 + 1 x 0 + 1.5 x 0.5 =
  // 2.75.
  EXPECT_EQ(figure("Знижки покупцям"), Money("select sum(B.AMOUNT * (B.OUT_PRICE - B.SLL_PRICE)) "
                                             "from OUT_CHECKBODY B join OUT_CHECK C "
                                             "on C.ID = B.CHECK_ID where C.COMMITED = 1 and "
                                             "C.DOC_DATE between '2026-03-01' and '2026-06-09'"));
  EXPECT_EQ(figure("Надійшло товару від постачальників"),
            Money("select sum(B.AMOUNT * B.PRICE) from INC_DELIVERYBODY B join INC_DELIVERY D on "
                  "D.ID = B.DELIVERY_ID "
                  "where D.COMMITED = 1 and D.DOC_DATE between '2026-03-01' and '2026-06-09'"));
  // Checks only how the three figures relate; the cost is taken from the report itself.
  EXPECT_EQ(figure("Валовий дохід"),
            figure("Виручка від продажу") - figure("Собівартість проданого товару"));

  // 101 days asks; No leaves the figures as they were.
  const TDecimal before = figure("Виручка від продажу");
  // Days are counted as stop minus start: 25 + 30 + 31 + 15 = 101, one more than the period above,
  // which passed without a question. The later start also leaves out the receipt of 5 March, so a
  // rebuild would change the revenue compared below.
  w->SetStartDate(QDate(2026, 3, 6));
  w->SetStopDate(QDate(2026, 6, 15));
  // Queued first because the question is asked and answered inside MakeReport.
  Messages()->Queue({TMsgAnswer::No});
  EXPECT_FALSE(w->MakeReport());
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(
      Messages()->Shown()[0].Text,
      QStringLiteral("Формування звіту за такий великий період триватиме довше аніж звичайно.\r\n"
                     "Ви справді хочере проглянути звіт за обраний період?"));
  EXPECT_EQ(figure("Виручка від продажу"), before);

  // A figure's button opens its own report for the same period and storage.
  ASSERT_TRUE(w->fdsSaleReport->Locate("RES", QStringLiteral("Виручка: Основний склад")));
  // The shortcut acts on the grid's current cell, so the row, the column and the focus are all set
  // before the key is sent.
  TDBGrid* grid = w->DeclaredGrid("edbSaleReport");
  grid->SetCurrentSourceRow(w->fdsSaleReport->RecNo());
  grid->SetCurrentField("NAME");
  grid->View()->setFocus();
  QTest::keyClick(grid->View(), Qt::Key_Return, Qt::ControlModifier);
  auto* stat = qobject_cast<TfrmRpSaleStat*>(Main()->ActiveMDIChild());
  ASSERT_NE(stat, nullptr);
  // The period comes from the window's fields, now 6 March to 15 June, not from the one the
  // figures were built for.
  EXPECT_EQ(stat->StartDate(), w->StartDate());
  EXPECT_EQ(stat->StopDate(), w->StopDate());
  EXPECT_EQ(stat->GetStorage(), 1);
}

using PriceOffsets = TReportCase;

TEST_F(PriceOffsets, lists_the_raises_of_a_storage_with_the_old_price_and_what_the_raise_added) {
  static const bool seeded = [] {
    Exec(
        "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE, "
        "CURRENT_STORAGE, CURRENT_SAMOUNT) "
        "values (5001, '2000000005001', 20, 25, '2026-04-01 10:00:00', 1, 7)");
    // The raise under test: from 25 to 27.50 with 7 in stock.
    Exec(
        "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE, "
        "CURRENT_STORAGE, CURRENT_SAMOUNT) "
        "values (5001, '2000000005001', 20, 27.5, '2026-04-02 10:00:00', 1, 7)");
    // A lowered price and another storage's raise are not listed.
    Exec(
        "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE, "
        "CURRENT_STORAGE, CURRENT_SAMOUNT) "
        "values (5001, '2000000005001', 20, 26, '2026-04-03 10:00:00', 1, 7)");
    Exec(
        "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE, "
        "CURRENT_STORAGE, CURRENT_SAMOUNT) "
        "values (5001, '2000000005001', 20, 30, '2026-04-04 10:00:00', 2, 6)");
    return true;
  }();
  (void)seeded;
  auto* w = OpenByMenu<TfrmRpPriceOffset>("mniRepPriceOffset");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cmbStorage->findData(0), -1);  // no entry for every storage
  w->cmbStorage->setCurrentIndex(w->cmbStorage->findData(1));
  w->fdsPriceOffset->FetchAll();
  // Rows are looked up by date and not counted, so other raises in storage 1 do not disturb the
  // case.
  QList<QDate> days;
  for (int r = 0; r < w->fdsPriceOffset->RecordCount(); ++r)
    days << w->fdsPriceOffset->Value(r, w->fdsPriceOffset->FieldIndex("D_DATE")).toDate();
  // The raise of 2 April is listed, the lowering of 3 April is not.
  EXPECT_TRUE(days.contains(QDate(2026, 4, 2)));
  EXPECT_FALSE(days.contains(QDate(2026, 4, 3)));
  ASSERT_TRUE(w->fdsPriceOffset->Locate("D_DATE", QDate(2026, 4, 2)));
  EXPECT_EQ(DecimalOf(w->fdsPriceOffset->FieldValue("TH_OUT")), TDecimal::Parse("25"));
  EXPECT_EQ(DecimalOf(w->fdsPriceOffset->FieldValue("T_SUPPRICE")),
            TDecimal::Parse("17.5"));  // 2.50 x 7
  EXPECT_EQ(w->fdsPriceOffset->FieldValue("T_NAME").toString(), QStringLiteral("Цукор"));
  EXPECT_EQ(w->fdsPriceOffset->FieldValue("D_CAGENT").toString(),
            QStringLiteral("Постачальник цукру"));

  // Choosing a storage is enough to load its list. The single row expected also shows that the
  // raises of storage 1 stay out.
  w->cmbStorage->setCurrentIndex(w->cmbStorage->findData(2));
  w->fdsPriceOffset->FetchAll();
  ASSERT_EQ(w->fdsPriceOffset->RecordCount(), 1);
  EXPECT_EQ(DecimalOf(w->fdsPriceOffset->FieldValue("T_SUPPRICE")),
            TDecimal::Parse("24"));  // (30 - 26) x 6
}

using SalesChart = TReportCase;

TEST_F(SalesChart, has_its_own_type_and_draws_one_line_per_group_over_the_days) {
  SeedSalesOnce();
  auto* w = OpenByMenu<TfrmGrGroupSales>("mniRepSaleGraph");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DocumentType(), 77);
  // One series for two goods: both belong to group 5100, and a line is drawn per group, not per
  // item.
  ASSERT_EQ(w->chtSales->Series().size(), 1);
  const TGroupSalesSeries& bakery = w->chtSales->Series().first();
  EXPECT_EQ(bakery.GroupID, 5100);
  ASSERT_EQ(bakery.Points.size(), 2);
  EXPECT_EQ(bakery.Points[1].first, QDate(2026, 3, 6));
  // No storage condition: the point adds up both storages, from the seed 1 x 26 + 1.5 x 13.5 =
  // 46.25.
  EXPECT_EQ(bakery.Points[1].second, Money("select sum(B.AMOUNT * B.SLL_PRICE) from OUT_CHECKBODY "
                                           "B join OUT_CHECK C on C.ID = B.CHECK_ID "
                                           "where C.COMMITED = 1 and C.DOC_DATE = '2026-03-06'"));

  // A fixed size keeps the pixel count below independent of the window's layout.
  w->chtSales->resize(480, 320);
  const QImage image = w->chtSales->grab().toImage();
  const QRgb line = TGroupSalesChart::SeriesColor(0).rgb();
  int painted = 0;
  // The mask drops the alpha byte, so only the colour is compared. Blended edge pixels do not
  // match, hence a minimum and not an exact count.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      painted += (image.pixel(x, y) & 0xFFFFFF) == (line & 0xFFFFFF);
  EXPECT_GT(painted, 50) << "the group's line is not drawn";

  // A period without sales leaves nothing to draw.
  w->SetStartDate(QDate(2026, 5, 1));
  w->SetStopDate(QDate(2026, 5, 31));
  // Unlike the summary, the chart follows a new period at once, with no build call.
  EXPECT_TRUE(w->chtSales->Series().isEmpty());
}

}  // namespace
