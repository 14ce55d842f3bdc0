// The currencies window opened from Dorva's menu: a new currency with its starting rate, a new
// rate with the goods prices recalculated for it, rounded and queued for printing, all in one
// transaction; a rate that is not a number and a failing recalculation store nothing.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <QLabel>

#include "d_newcourse.h"
#include "f_courses.h"
#include "reports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

// Goods 5801 "Кава" (code 2000000005801) priced in currency 5800 by a supplier's price list at rate
// 40, selling at 100.00; no stock, so the stock reports of the other cases do not see it.
void SeedCurrency() {
  // Seeded once for the whole run, so a rate or price stored by one case is still there in the
  // next. The cases therefore compare with values read at their start, not with 40 and 100.
  static const bool seeded = [] {
    // The price list is inserted uncommitted, given its line, and then committed by an update. The
    // closing COMMIT makes the rows visible to the program's own connection.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CURRENCIES (ID, NAME) VALUES (5800, 'Євро'); "
        "INSERT INTO R_CURRENCY_COURSES (CURRENCY_ID, COURSE_VALUE, OPERATOR_ID) VALUES (5800, 40, "
        "44); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (5801, 'Кава'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5801, 5801, '2000000005801'); "
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
        "  VALUES (GEN_ID(GEN_R_PRICES_ID, 1), 5801, '2000000005801', 2, 100, '2026-01-01 "
        "00:00:00'); "
        "INSERT INTO INC_PRICE (ID, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, CURRENCY, COURCE, "
        "COMMITED, DELETED) "
        "  VALUES (5802, 952, 'ПР-Є', '2026-03-02', 5800, 40, 0, 0); "
        "INSERT INTO INC_PRICEBODY (ID, PRICE_ID, TOVAR_ID, PRICE_1, DELETED) VALUES (58021, 5802, "
        "5801, 2, 0); "
        "UPDATE INC_PRICE SET COMMITED = 1 WHERE ID = 5802; "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// R_PRICES can hold several prices for one code; the latest change wins, and of equal times the
// higher ID.
TDecimal SellPrice() {
  return DecimalOf(
      Scalar("select first 1 SELL_PRICE from R_PRICES where TOVAR_CODE = '2000000005801' "
             "order by DATE_CHANGE desc, ID desc"));
}
// The seed writes 40 only to R_CURRENCY_COURSES, so a value here depends on the database carrying
// a new course row over to its currency.
TDecimal CurrentRate() {
  return DecimalOf(Scalar("select COURSE_VALUE from R_CURRENCIES where ID = 5800"));
}
// An unchanged count shows that no rate was stored, even one equal to the current rate.
int HistoryRows() {
  return Scalar("select count(*) from R_CURRENCY_COURSES where CURRENCY_ID = 5800").toInt();
}
// Kind 1 counts the queued labels and kind 2 the price tags.
int Queued(int kind) {
  return Scalar(
             "select count(*) from S_PRINTING where TOVAR_CODE = '2000000005801' and PRINT_ID = :K",
             {{"K", kind}})
      .toInt();
}

// The new-rate dialog driven through its controls: the rate typed, recalculation, rounding and
// queue boxes set, then OK.
struct TRateInput {
  // Kept as typed text, so a case can enter a decimal comma or something that is not a number.
  const char* Rate;
  bool Recalc = true;
  // The button's id in grpRoundUp: 0 is no rounding, 3 the nearest hryvnia.
  int Round = 0;
  bool Labels = false;
  bool Tags = false;
};
// Only registers the handlers; they run when the button is clicked later. That is why the input is
// captured by value, and why shownRate must point to something that outlives the click.
void OnRateDialog(const TRateInput& in, TDecimal* shownRate = nullptr) {
  KorvenaTest::OnNextDialog<TdlgNewCourse>(
      {[in, shownRate](TdlgNewCourse* d) {
         // Read before the new rate is typed, otherwise it would return the typed text's value.
         if (shownRate) *shownRate = d->CurrencyValue();
         EXPECT_EQ(d->lblCurrency->text(), QStringLiteral("Євро"));
         // Checked at each opening, so a choice left over from the previous rate fails here: after
         // a rate with rounding 3 the next dialog must again show 0.
         EXPECT_TRUE(d->RecalcPrices());
         EXPECT_EQ(d->RoundUpType(), 0) << "opens with no rounding chosen";
         d->edtValue->setText(QString::fromLatin1(in.Rate));
         // Rounding is clicked before recalculation is switched off below. With recalculation off
         // the rounding group is disabled, and a click on a disabled button does nothing.
         d->grpRoundUp->button(in.Round)->click();
         d->chbAddLabels->setChecked(in.Labels);
         d->chbAddPricetags->setChecked(in.Tags);
         d->chbRecalcPrices->setChecked(in.Recalc);
         QTest::mouseClick(d->btnOK, Qt::LeftButton);
       },
       // Still open on a later turn: the rate was refused.
       [](TdlgNewCourse* d) { d->CancelDialog(); }});
}

}  // namespace

// TReportCase::OpenByMenu is protected; the cases reach it through this fixture.
class CurrencyCase : public TReportCase {
 protected:
  // Seeds before the window opens, so its list already holds the currency, and leaves currency
  // 5800 as the current row. A missing row is reported with ADD_FAILURE, since ASSERT cannot be
  // used in a function that returns a value.
  TfrmCourses* Open() {
    SeedCurrency();
    auto* w = OpenByMenu<TfrmCourses>("mniExtCourses");
    if (w && !w->fdsCourses->Locate("ID", 5800)) {
      ADD_FAILURE() << "the currency is not listed";
    }
    return w;
  }
};

// Each grid's title stands right above it.
TEST_F(CurrencyCase, each_title_stands_above_its_grid) {
  TfrmCourses* w = Open();
  ASSERT_NE(w, nullptr);
  for (const auto& [label, grid] : {std::pair{"lblCourses", "edbCourses"},
                                    std::pair{"lblCoursesHistory", "edbCoursesHistory"}}) {
    SCOPED_TRACE(label);
    auto* l = w->findChild<QLabel*>(QLatin1String(label));
    auto* g = w->findChild<TDBGrid*>(QLatin1String(grid));
    ASSERT_NE(l, nullptr);
    ASSERT_NE(g, nullptr);
    // Both rectangles are mapped to the window, because positions relative to different parents
    // could not be compared.
    const QRect title(l->mapTo(w, QPoint()), l->size());
    const QRect below(g->mapTo(w, QPoint()), g->size());
    // QRect::bottom() is top + height - 1: a title at 10 with height 16 ends at 25, and a grid
    // starting at 26 is one pixel away.
    EXPECT_LE(title.bottom(), below.top());
    EXPECT_LT(below.top() - title.bottom(), 20);
    EXPECT_LT(below.left() - title.left(), 20);
  }
}

TEST_F(CurrencyCase, the_dialog_couples_the_price_options_to_recalculation) {
  // The dialog is not run here; its setters and getters are called directly.
  TdlgNewCourse* d = dlgNewCourse(KorvenaTest::LivingContext());
  const struct {
    const char* name;
    bool recalc;
    int round;
    bool ticked;
    int roundUp;
    bool queued;
  } cases[] = {
      {"recalculation off: no rounding, nothing queued", false, 2, true, -1, false},
      {"nearest hryvnia", true, 3, true, 3, true},
      {"no rounding, boxes unticked", true, 0, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are set before recalculation, so the getters are tested against boxes already
    // ticked. In the first case rounding 2 and both ticks must read as -1 and false.
    d->SetRoundUpType(c.round);
    d->chbAddLabels->setChecked(c.ticked);
    d->chbAddPricetags->setChecked(c.ticked);
    d->SetRecalcPrices(c.recalc);
    EXPECT_EQ(d->rgRoundUp->isEnabled(), c.recalc);
    EXPECT_EQ(d->RoundUpType(), c.roundUp);
    EXPECT_EQ(d->AddLables(), c.queued);
    EXPECT_EQ(d->AddPricetags(), c.queued);
  }
  // -1 is what RoundUpType returns with recalculation off, and setting it must switch
  // recalculation off; the last case above left it on.
  d->SetRoundUpType(-1);
  EXPECT_FALSE(d->RecalcPrices());
}

TEST_F(CurrencyCase, a_new_rate_recalculates_the_goods_prices_rounded_and_queues_their_labels) {
  TfrmCourses* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsCourses->Locate("ID", 5800));
  // Price and rate are read before the change, as the expected price is their product with the new
  // rate. On the seeded values 100 x 41.234567 / 40 = 103.0864, rounded to 103.
  const TDecimal before = SellPrice();
  const TDecimal oldRate = CurrentRate();
  TDecimal shown;
  // The rate is typed with a decimal comma and has to be stored as 41.234567 with all six
  // decimals.
  OnRateDialog({.Rate = "41,234567", .Round = 3, .Labels = true, .Tags = false}, &shown);
  w->Button("btnNewCourse")->click();
  EXPECT_EQ(shown, oldRate) << "the dialog opens with the current rate";
  const TDecimal rate = TDecimal::Parse(QStringLiteral("41.234567"));
  EXPECT_EQ(CurrentRate(), rate);
  EXPECT_EQ(DecimalOf(w->fdsCourses->FieldValue("COURSE_VALUE")), rate)
      << "the currency row is re-read";
  EXPECT_EQ(w->fdsCourses->FieldValue("OPERATOR_NAME").toString(), QStringLiteral("r4 Тест"));
  EXPECT_EQ(DecimalOf(w->fdsCoursesHistory->FieldValue("COURSE_VALUE")), rate)
      << "the newest change first";
  // Rounded to the nearest hryvnia by the ratio of the rates, by hand.
  EXPECT_EQ(SellPrice(), before.Multiply(rate, 6).Divide(oldRate, 6).Round(0));
  EXPECT_EQ(Queued(1), 1);
  EXPECT_EQ(Queued(2), 0);

  // Recalculation off: the rate only.
  const TDecimal kept = SellPrice();
  // Rounding and both queue boxes are set as well, to show that switching recalculation off
  // overrides them: the queue counts must stay 1 and 0.
  OnRateDialog({.Rate = "45", .Recalc = false, .Round = 2, .Labels = true, .Tags = true});
  w->Button("btnNewCourse")->click();
  EXPECT_EQ(CurrentRate(), TDecimal(45));
  EXPECT_EQ(SellPrice(), kept);
  EXPECT_EQ(Queued(1), 1);
  EXPECT_EQ(Queued(2), 0);
}

TEST_F(CurrencyCase, a_rate_that_is_not_a_number_or_a_failing_recalculation_stores_nothing) {
  TfrmCourses* w = Open();
  ASSERT_NE(w, nullptr);
  const int rows = HistoryRows();
  const TDecimal rate = CurrentRate();
  const TDecimal price = SellPrice();

  // The second character is the letter l, not the digit 1. The dialog stays open after the refusal
  // and the second handler cancels it.
  OnRateDialog({.Rate = "4l,5"});
  w->Button("btnNewCourse")->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Не вдається перетворити 4l,5 у число")});
  EXPECT_EQ(HistoryRows(), rows);

  // The recalculation fails after the rate row was written in the same transaction.
  Messages()->Clear();
  bool failed = false;
  // The hook sees each statement before it runs and throws only at the recalculation, so the
  // insertion of the rate goes through and has to be rolled back.
  w->ftrCourses->SetBeforeStatement([&](const QString& sql, const TFbParamList&) {
    if (sql.contains(QLatin1String("REVALUATE_BY_COURSE"))) {
      failed = true;
      throw EFbError(QStringLiteral("injected failure of the recalculation"));
    }
  });
  // Recalculation stays on by default in TRateInput; without it the hook would have nothing to
  // stop.
  OnRateDialog({.Rate = "50", .Round = 1});
  w->Button("btnNewCourse")->click();
  // Removed before the first ASSERT, which may leave the case: the hook refers to the local
  // variable failed.
  w->ftrCourses->SetBeforeStatement({});
  // Without this check the comparisons below would also pass if the recalculation had never been
  // attempted.
  ASSERT_TRUE(failed);
  EXPECT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(HistoryRows(), rows) << "the new rate went with the failed recalculation";
  EXPECT_EQ(CurrentRate(), rate);
  EXPECT_EQ(SellPrice(), price);
  // The window's row, not only the table, must show the old rate.
  EXPECT_EQ(DecimalOf(w->fdsCourses->FieldValue("COURSE_VALUE")), rate);
}

TEST_F(CurrencyCase,
       a_new_currency_is_stored_with_its_starting_rate_and_a_bad_rate_stores_neither) {
  TfrmCourses* w = Open();
  ASSERT_NE(w, nullptr);
  const int currencies = Scalar("select count(*) from R_CURRENCIES").toInt();
  // The refused attempt uses the same name as the valid one below, so a currency left behind by it
  // would also show up in the lookup by name.
  KorvenaTest::OnNextDialog<TdlgNewCurrency>({[](TdlgNewCurrency* d) {
                                                d->edtName->setText(QStringLiteral("Злотий"));
                                                d->edtCourse->setText(QStringLiteral("дев'ять"));
                                                QTest::mouseClick(d->btnOK, Qt::LeftButton);
                                              },
                                              [](TdlgNewCurrency* d) { d->CancelDialog(); }});
  w->Button("btnNewCurrency")->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Не вдається перетворити дев'ять у число")});
  EXPECT_EQ(Scalar("select count(*) from R_CURRENCIES").toInt(), currencies);

  // No second handler this time: a valid rate must close the dialog by itself.
  KorvenaTest::OnNextDialog<TdlgNewCurrency>({[](TdlgNewCurrency* d) {
    d->edtName->setText(QStringLiteral("Злотий"));
    d->edtCourse->setText(QStringLiteral("9.75"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  w->Button("btnNewCurrency")->click();
  const QVariant id = Scalar("select ID from R_CURRENCIES where NAME = 'Злотий'");
  ASSERT_FALSE(id.isNull()) << Messages()->Texts().join(" / ").toStdString();
  // This rate is typed with a point, where the new-rate case uses a comma; both forms must be
  // accepted.
  EXPECT_EQ(DecimalOf(Scalar("select COURSE_VALUE from R_CURRENCIES where ID = :ID", {{"ID", id}})),
            TDecimal::Parse(QStringLiteral("9.75")));
  EXPECT_FALSE(
      Scalar("select COURSE_CHANGE from R_CURRENCY_COURSES where CURRENCY_ID = :ID", {{"ID", id}})
          .isNull())
      << "the database stamps the change";
  EXPECT_EQ(w->fdsCourses->FieldValue("ID"), id) << "the new currency is current";
  // The history follows the current currency, and a new one has its starting rate and nothing
  // else.
  EXPECT_EQ(w->fdsCoursesHistory->RecordCount(), 1);
}

// Each grid's title stands right above it, not below the buttons.
TEST_F(CurrencyCase, each_grid_has_its_title_right_above_it) {
  TfrmCourses* w = Open();
  ASSERT_NE(w, nullptr);
  // Lets pending layout events run, so that the positions measured below are final.
  QCoreApplication::processEvents();
  for (const auto& [grid, title] :
       {std::pair<const char*, const char*>{"edbCourses", "Поточні курси валют"},
        std::pair<const char*, const char*>{"edbCoursesHistory", "Історія зміни курсу"}}) {
    SCOPED_TRACE(grid);
    const TDBGrid* g = w->DeclaredGrid(QLatin1String(grid));
    QLabel* label = nullptr;
    // The label is found by its visible text, so the check holds whatever the object is called.
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->text() == QString::fromUtf8(title)) label = l;
    ASSERT_NE(label, nullptr);
    const QPoint labelAt = label->mapTo(w, QPoint(0, 0));
    const QPoint gridAt = g->mapTo(w, QPoint(0, 0));
    EXPECT_LE(labelAt.y() + label->height(), gridAt.y());
    // Together with the line above this allows a gap of 0 to 12 pixels: a label ending at 26 needs
    // its grid to start between 26 and 38.
    EXPECT_GE(labelAt.y() + label->height() + 12, gridAt.y()) << "not right above its grid";
    EXPECT_TRUE(g->isVisible());
  }
}
