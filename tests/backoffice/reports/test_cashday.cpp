// The cash-desk day report opened from Dorva's menu: today's summary and sold goods against the
// receipts by hand, for every department, one storage or one cash desk, and the goods history
// of a detail row.
#include <QComboBox>
#include <QToolButton>

#include "f_rpcashdesk.h"
#include "goods/d_tovarhist.h"
#include "reports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using CashDay = TReportCase;

// A committed receipt of today: one line (goods id null for a free-text line).
void Sell(int id, int storage, int cashdesk, const QVariant& goods, const char* code,
          const char* amount, const char* price) {
  // The receipt is inserted without COMMITED, gets its line next, and is committed last by an
  // update of its own, so a committed receipt here has its line already.
  Exec(
      "insert into OUT_CHECK (ID, STORAGE, CACHEDESK, OPERATOR, DOC_DATE) values (:ID, :S, :K, 44, "
      "current_date)",
      {{"ID", id}, {"S", storage}, {"K", cashdesk}});
  // The one price :P fills both OUT_PRICE and SLL_PRICE. Amount and price travel as text, so 12.5
  // is not passed through a binary double. An empty QVariant in goods binds null.
  Exec(
      "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT) "
      "values (:ID, :T, :C, :P, :P, :A)",
      {{"ID", id},
       {"T", goods},
       {"C", QString::fromLatin1(code)},
       {"P", QString::fromLatin1(price)},
       {"A", QString::fromLatin1(amount)}});
  // SoldToday counts only receipts with COMMITED = 1; without this update the receipt would be
  // missing from every expected sum.
  Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
}

// The initialiser of a static local runs on the first call only, so both cases can call this in
// either order and the fixed ids are inserted once per run.
void SeedDay() {
  static const bool seeded = [] {
    Exec("insert into R_CACHEDESKS (ID, NAME, STORAGE_ID) values (5601, 'Каса 1', 1)");
    Exec("insert into R_CACHEDESKS (ID, NAME, STORAGE_ID) values (5602, 'Каса 2', 2)");
    // A cash desk of no storage.
    Exec("insert into R_CACHEDESKS (ID, NAME) values (5603, 'Каса без складу')");
    // These four receipts come to 50 + 12.5 + 3 + 25 = 90.5. By place that is 75 for storage 1,
    // 15.5 for cash desk 5602 and 25 for cash desk 5603.
    Sell(5611, 1, 5601, 5001, "2000000005001", "2", "25");
    Sell(5612, 2, 5602, 5002, "2000000005002", "1", "12.5");
    // The line without goods still counts in the sums, and it is the row on which the history
    // button must do nothing.
    Sell(5613, 2, 5602, QVariant(), "", "1", "3");
    // The receipt names storage 1 although its cash desk has none, so it belongs both to storage 1
    // and to cash desk 5603.
    Sell(5614, 1, 5603, 5001, "2000000005001", "1", "25");
    return true;
  }();
  (void)seeded;
}

// Today's sold sum by hand over the receipts the condition takes.
TDecimal SoldToday(const QString& where) {
  // The condition is pasted into the SQL as it stands, so it must use the aliases B and C. The
  // coalesce makes a day without receipts 0 rather than null.
  return DecimalOf(
             Scalar("select coalesce(sum(B.AMOUNT * B.SLL_PRICE), 0) from OUT_CHECKBODY B join "
                    "OUT_CHECK C "
                    "on C.ID = B.CHECK_ID where C.COMMITED = 1 and C.DOC_DATE = current_date and " +
                    where))
      .Round(2);
}

// Rounds once, after adding, as SoldToday does; rounding row by row could drift from it.
TDecimal DetailSum(TfrmRpCashdesk* w) {
  TDecimal sum;
  const int field = w->fdsDetailed->FieldIndex("TOVAR_SUMM");
  for (int row = 0; row < w->fdsDetailed->RecordCount(); ++row)
    sum += DecimalOf(w->fdsDetailed->Value(row, field));
  return sum.Round(2);
}

// Moves the summary to the named row, so the current row changes. If the name is missing, the
// expectation fails but the case carries on.
TDecimal SummaryOf(TfrmRpCashdesk* w, const char* name) {
  EXPECT_TRUE(w->fdsTotal->Locate("OUT_NAME", QString::fromUtf8(name))) << name;
  return DecimalOf(w->fdsTotal->FieldValue("OUT_SUMM"));
}

// A failed ASSERT here leaves only this helper, not the case that called it.
void Choose(TfrmRpCashdesk* w, const QString& text) {
  const int at = w->cmbPlaces->findText(text);
  ASSERT_GE(at, 0) << text.toStdString();
  w->cmbPlaces->setCurrentIndex(at);
}

TEST_F(CashDay, opens_on_today_for_every_department_and_narrows_to_a_storage_or_a_cash_desk) {
  SeedDay();
  auto* w = OpenByMenu<TfrmRpCashdesk>("mniRepCashDesk");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->StartDate(), QDate::currentDate());
  EXPECT_EQ(w->cmbPlaces->objectName(), QStringLiteral("cmbStorages"));
  EXPECT_EQ(w->cmbPlaces->currentText(), QStringLiteral("Всі відділи"));
  EXPECT_GE(w->cmbPlaces->findText(QStringLiteral("    Каса 1")), 0)
      << "cash desks are indented under their storage";
  EXPECT_EQ(w->cmbPlaces->findText(QStringLiteral("    Каса 1")),
            w->cmbPlaces->findText(QStringLiteral("Основний склад")) + 1);
  // A cash desk of no storage can be chosen too, after every storage.
  EXPECT_EQ(w->cmbPlaces->findText(QStringLiteral("    Каса без складу")),
            w->cmbPlaces->count() - 1);

  // Both grids agree with the list's "Всі відділи", whatever the program's own storage.
  EXPECT_EQ(DetailSum(w), SoldToday("1 = 1"));
  EXPECT_EQ(SummaryOf(w, "Продано на суму"), SoldToday("1 = 1"));

  // An unchosen place is expected as 0 in the detail pair and as null in the other pair. A cash
  // desk brings its storage along: "Каса 2" gives 2 and 5602, while the desk without a storage
  // gives 0 or null beside 5603.
  const struct {
    const char* place;
    const char* where;
    int detailStorage, detailCashdesk;
    QVariant storage, cashdesk;
  } cases[] = {
      {"    Каса 2", "C.CACHEDESK = 5602", 2, 5602, 2, 5602},
      {"    Каса без складу", "C.CACHEDESK = 5603", 0, 5603, QVariant(), 5603},
      {"Основний склад", "C.STORAGE = 1", 1, 0, 1, QVariant()},
      {"Всі відділи", "1 = 1", 0, 0, QVariant(), QVariant()},
  };
  // The last entry puts the form back on every department, so the check of another day below
  // covers them all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    Choose(w, QString::fromUtf8(c.place));
    const TfrmRpCashdesk::TPlaceInputs in = w->PlaceInputs();
    EXPECT_EQ(in.DetailStorage, c.detailStorage);
    EXPECT_EQ(in.DetailCashdesk, c.detailCashdesk);
    EXPECT_EQ(in.Storage, c.storage);
    EXPECT_EQ(in.Cashdesk, c.cashdesk);
    EXPECT_EQ(DetailSum(w), SoldToday(QString::fromLatin1(c.where)));
    EXPECT_EQ(SummaryOf(w, "Продано на суму"), SoldToday(QString::fromLatin1(c.where)));
    EXPECT_EQ(SummaryOf(w, "Кількість чеків"),
              DecimalOf(Scalar("select count(*) from OUT_CHECK C where C.COMMITED = 1 and "
                               "C.DOC_DATE = current_date and " +
                               QString::fromLatin1(c.where))));
  }

  // Another day: nothing sold then.
  w->SetStartDate(QDate::currentDate().addDays(-1));
  // The start was moved first, so the period never begins after it ends on the way to yesterday.
  w->SetStopDate(QDate::currentDate().addDays(-1));
  EXPECT_EQ(w->fdsDetailed->RecordCount(), 0);
  // The summary row has to exist even when nothing was sold, because SummaryOf looks it up by
  // name.
  EXPECT_EQ(SummaryOf(w, "Продано на суму"), TDecimal());
}

TEST_F(CashDay, the_history_button_opens_the_goods_history_of_a_goods_row_only) {
  SeedDay();
  auto* w = OpenByMenu<TfrmRpCashdesk>("mniRepCashDesk");
  ASSERT_NE(w, nullptr);
  QStringList shown;
  // One handler waits for both clicks. The click on the row without goods must leave it unused, so
  // that it answers the click on the row of goods 5001.
  KorvenaTest::OnNextDialog<TdlgTovarHistory>({[&](TdlgTovarHistory* d) {
    shown << QStringLiteral("%1 %2").arg(d->TovarID()).arg(d->TovarName());
    d->CancelDialog();
  }});
  // An empty QVariant looks for a null goods id, which is the free-text line of receipt 5613.
  ASSERT_TRUE(w->fdsDetailed->Locate("TOVAR_ID", QVariant()));
  w->Button("btnHistory")->click();
  EXPECT_TRUE(shown.isEmpty()) << "a row without goods opens nothing";
  ASSERT_TRUE(w->fdsDetailed->Locate("TOVAR_ID", 5001));
  w->Button("btnHistory")->click();
  EXPECT_EQ(shown, QStringList{QStringLiteral("5001 Цукор")});
}

}  // namespace
