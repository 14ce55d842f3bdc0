// The cash report over a period and the working-time report, opened from Dorva's menu: the
// figures against the receipts and shifts by hand.
#include <QComboBox>

#include "clients_fixture.h"
#include "f_cashperiod.h"
#include "f_rpcashdesk.h"
#include "f_worktimes.h"
#include "u_dbgrid.h"

using namespace ClientReportsTest;

namespace {

using CashPeriod = TClientCase;

// The match is exact, so the leading blanks in an entry count. A miss gives -1 and a non-fatal
// failure: the test continues with no entry selected.
int EntryOf(QComboBox* box, const QString& text) {
  const int at = box->findText(text);
  EXPECT_GE(at, 0) << text.toStdString();
  return at;
}

// The order of the cases matters: each starts from the previous choice, so going from Каса А to
// the storage with blanks proves that desk 21 is dropped. That storage begins with three blanks
// and the desks with four, so blanks alone cannot tell the two kinds apart.
TEST_F(CashPeriod, a_place_is_told_by_its_type_and_a_cash_desk_brings_its_own_storage) {
  auto* w = OpenByMenu<TfrmRpCashPeriod>("mniRepCashPeriod");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cmbPlaces->currentText(), QStringLiteral("Всі відділи"));
  struct Case {
    const char* entry;
    int storage, cashdesk;
    const char* where;
    const char* cashIn;
  };
  // A storage whose name begins with blanks is still a department.
  const Case cases[] = {
      {"Основний склад", 1, 0, "C.STORAGE = 1", "50"},
      {"    Каса 2", 1, 12, "C.STORAGE = 1 and C.CACHEDESK = 12", "0"},
      {"    Каса А", 2, 21, "C.STORAGE = 2 and C.CACHEDESK = 21", "0"},
      {"   Склад з пробілами", 3, 0, "C.STORAGE = 3", "0"},
      {"    Каса 1", 1, 11, "C.STORAGE = 1 and C.CACHEDESK = 11", "50"},
      {"Всі відділи", 0, 0, "1 = 1", "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    w->cmbPlaces->setCurrentIndex(EntryOf(w->cmbPlaces, QString::fromUtf8(c.entry)));
    EXPECT_EQ(w->GetStorage(), c.storage);
    EXPECT_EQ(w->Cashdesk(), c.cashdesk);
    // The ID range keeps the hand count to the client receipts. For storage 1 these are 6001, 6002
    // and 6005: 2 x 25 + 15 + 24 = 89 sold, and 2 x 1 + 0 + 1 x 2 = 4 in reductions.
    const QString receipts = QStringLiteral(
                                 "from OUT_CHECKBODY B join OUT_CHECK C on C.ID = B.CHECK_ID "
                                 "where C.COMMITED = 1 and C.ID between 6001 and 6099 and ") +
                             QLatin1String(c.where);
    EXPECT_EQ(Total(w->fdsReport, "PRICE_SUM"),
              Money("select sum(B.AMOUNT * B.SLL_PRICE) " + receipts));
    EXPECT_EQ(Total(w->fdsReport, "REDUCE_SUM"),
              Money("select sum(B.AMOUNT * (B.OUT_PRICE - B.SLL_PRICE)) " + receipts));
    // Joining the body repeats a receipt once per line, hence the distinct count.
    EXPECT_EQ(Total(w->fdsReport, "CHECK_COUNT"), Money("select count(distinct C.ID) " + receipts));
    // Receipt 6002 alone has form 3, so Каса 2 gives 15. For a place without such a receipt the
    // SQL sum is null, and the report must total zero.
    EXPECT_EQ(Total(w->fdsReport, "RCPT_CARD"),
              Money("select sum(B.AMOUNT * B.SLL_PRICE) " + receipts + " and C.PAY_FORM = 3"));
    // Typed by hand because it comes from M_MONEY, not from receipts: the single 50 sits on
    // storage 1, desk 11, so Каса 2 must not show it although it shares the storage.
    EXPECT_EQ(Total(w->fdsReport, "INC_MONEY"), TDecimal::Parse(QString::fromLatin1(c.cashIn)));
  }

  // Writing Storage picks the department and drops the cash desk chosen before.
  w->cmbPlaces->setCurrentIndex(EntryOf(w->cmbPlaces, QStringLiteral("    Каса 1")));
  // Starting from desk 11 of storage 1 makes a leftover desk visible: kept beside storage 2 it
  // would match no receipt.
  w->SetStorage(2);
  EXPECT_EQ(w->cmbPlaces->currentText(), QStringLiteral("Другий склад"));
  EXPECT_EQ(w->Cashdesk(), 0);
  w->fdsReport->FetchAll();
  // Storage 2 has one client receipt, 6003 at desk 21, so one row is left, and it still names its
  // desk although none is chosen.
  ASSERT_EQ(w->fdsReport->RecordCount(), 1);
  EXPECT_EQ(w->fdsReport->FieldValue("CASHDESK_ID").toInt(), 21);

  // "Всього" opens that day's cash-desk report for the row's storage.
  TDBGridColumn* total = w->edbReport->Column(QStringLiteral("TOTAL_SUM"));
  ASSERT_NE(total, nullptr);
  ASSERT_TRUE(total->OnEditButtonClick);
  // The handler is called directly, without a mouse click on the cell, so it is first checked to
  // be set.
  total->OnEditButtonClick(*total, 0);
  auto* day = qobject_cast<TfrmRpCashdesk*>(Main()->ActiveMDIChild());
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->StartDate(), QDate(2026, 4, 1));
  EXPECT_EQ(day->StopDate(), QDate(2026, 4, 1));
  EXPECT_EQ(day->cmbPlaces->currentText(), QStringLiteral("Другий склад"));
  EXPECT_EQ(day->PlaceInputs().DetailStorage, 2);
  // The row belongs to desk 21, yet the day report opens for the whole storage.
  EXPECT_EQ(day->PlaceInputs().DetailCashdesk, 0);
}

using WorkTimes = TClientCase;

TEST_F(WorkTimes, every_shift_is_a_row_and_the_print_table_has_each_worker_by_day) {
  // A static initialiser runs once per process, so repeating the test does not insert the shifts
  // again and spoil the row count.
  static const bool shifts = [] {
    for (const auto& [worker, start, stop] :
         {std::tuple{41, "2026-04-02 08:00", "2026-04-02 12:00"},
          std::tuple{41, "2026-04-02 13:00", "2026-04-02 17:30"},
          std::tuple{42, "2026-04-03 09:15", "2026-04-03 18:00"}})
      Exec("insert into S_WORKTIMES (WORKER_ID, TIME_START, TIME_STOP) values (:W, :A, :B)",
           {{"W", worker}, {"A", At(start)}, {"B", At(stop)}});
    return true;
  }();
  (void)shifts;
  auto* w = OpenByMenu<TfrmWorkTimesReport>("wniRepWorktimes");
  ASSERT_NE(w, nullptr);
  w->SetStartDate(QDate(2026, 4, 1));
  w->SetStopDate(QDate(2026, 4, 5));
  w->fdsWorkTimes->FetchAll();
  ASSERT_EQ(w->fdsWorkTimes->RecordCount(), 3);  // two shifts on one day stay two rows
  for (int row = 0; row < 3; ++row) {
    w->fdsWorkTimes->SetRecNo(row);
    const QDateTime a = w->fdsWorkTimes->FieldValue("TIME_START").toDateTime(),
                    b = w->fdsWorkTimes->FieldValue("TIME_STOP").toDateTime();
    // Whole hours, halves rounded up: the shifts of 4, 4.5 and 8.75 hours give 4, 5 and 9.
    EXPECT_EQ(w->fdsWorkTimes->FieldValue("HOURS_TOTAL").toInt(), qRound(a.secsTo(b) / 3600.0))
        << row;
  }
  // The print table: 2 workers x 5 days, the day's first arrival, last leaving and time worked.
  QAbstractItemModel* print = w->FilteredDS();
  ASSERT_NE(print, nullptr);
  w->fdsCrossTab->FetchAll();
  // Days without a shift have rows too: just two of the ten hold any work.
  ASSERT_EQ(w->fdsCrossTab->RecordCount(), 10);
  ASSERT_TRUE(w->fdsCrossTab->Locate(QStringList{"WORKER_ID", "WORKER_DATE"},
                                     QVariantList{41, QDate(2026, 4, 2)}));
  EXPECT_EQ(w->fdsCrossTab->FieldValue("STR_INC").toString(), QStringLiteral("08:00"));
  EXPECT_EQ(w->fdsCrossTab->FieldValue("STR_OUT").toString(), QStringLiteral("17:30"));
  // The sum of the shifts, 4:00 + 4:30, not the 9:30 between arrival and leaving; the break from
  // 12:00 to 13:00 is left out.
  EXPECT_EQ(w->fdsCrossTab->FieldValue("STR_TOT").toString(), QStringLiteral("08:30"));
  ASSERT_TRUE(w->fdsCrossTab->Locate(QStringList{"WORKER_ID", "WORKER_DATE"},
                                     QVariantList{41, QDate(2026, 4, 3)}));
  // On this day worker 42 had a shift and 41 did not: the row exists, its time is blank and not
  // "00:00", and nothing leaks from the other worker.
  EXPECT_EQ(w->fdsCrossTab->FieldValue("STR_TOT").toString(), QString());
  EXPECT_EQ(print->rowCount(), 10);
}

}  // namespace
