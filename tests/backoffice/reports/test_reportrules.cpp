// The reports' period and sign rules at their bounds, opened from Dorva's menu: a day is in a
// period from its first to its last day, an opening balance holds what came before the first
// day only, a week of the supplier statistics is seven days, and a client's discount is what
// the client saved.
#include <QComboBox>
#include <QDateEdit>

#include "f_clients.h"
#include "f_repbalancesheet.h"
#include "f_repsalesbyprov.h"
#include "f_worktimes.h"
#include "reports_fixture.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DorvaTest::TEnvironment);

using ReportRules = TReportCase;

// The text has to match the pattern exactly, minutes included; anything else gives an invalid
// QDateTime rather than an error.
QDateTime At(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// One entry per row in the data set's order, so a shift listed twice or out of order changes the
// text. No rows give an empty string.
QString Dates(TFbDataSet* ds, const char* field) {
  ds->FetchAll();
  QStringList out;
  for (int row = 0; row < ds->RecordCount(); ++row)
    out << ds->Value(row, ds->FieldIndex(QLatin1String(field))).toDate().toString(Qt::ISODate);
  return out.join(QLatin1Char(','));
}

// Sets the start first and the stop second, so between the two calls the window holds the new
// start with the old stop.
void SetPeriod(TfrmParentChild* w, const char* start, const char* stop) {
  w->SetStartDate(QDate::fromString(QString::fromLatin1(start), Qt::ISODate));
  w->SetStopDate(QDate::fromString(QString::fromLatin1(stop), Qt::ISODate));
}

TEST_F(ReportRules, worked_times_count_the_periods_first_and_last_day) {
  // The shifts are inserted once per process: eight hours on 10 June and four on 11 June, both for
  // worker 43.
  static const bool shifts = [] {
    for (const auto& [start, stop] : {std::pair{"2026-06-10 09:00", "2026-06-10 17:00"},
                                      std::pair{"2026-06-11 10:00", "2026-06-11 14:00"}})
      Exec("insert into S_WORKTIMES (WORKER_ID, TIME_START, TIME_STOP) values (43, :A, :B)",
           {{"A", At(start)}, {"B", At(stop)}});
    return true;
  }();
  (void)shifts;
  auto* w = OpenByMenu<TfrmWorkTimesReport>("wniRepWorktimes");
  ASSERT_NE(w, nullptr);
  // The periods end on, start on, or just miss the two shift days. For 10 to 11 June the expected
  // time is 04:00, the stop day's own, and not the 12 hours of both days.
  const struct {
    const char* Start;
    const char* Stop;
    const char* Shifts;  // the days of the rows
    const char* Worked;  // the print table's time of the stop day
  } cases[] = {
      {"2026-06-01", "2026-06-10", "2026-06-10", "08:00"},
      {"2026-06-10", "2026-06-11", "2026-06-10,2026-06-11", "04:00"},
      {"2026-06-11", "2026-06-11", "2026-06-11", "04:00"},
      {"2026-06-01", "2026-06-09", "", nullptr},
      {"2026-06-12", "2026-06-30", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Start) + " - " + c.Stop);
    // Widening to the whole year first keeps the start from passing the previous case's stop.
    // Going straight from 1-9 June to 12 June would put the start after the stop for a moment.
    SetPeriod(w, "2026-01-01", "2026-12-31");
    SetPeriod(w, c.Start, c.Stop);
    EXPECT_EQ(Dates(w->fdsWorkTimes, "WORKER_DATE"), QString::fromLatin1(c.Shifts));
    w->fdsCrossTab->FetchAll();
    // A null Worked means that no shift falls in the period: the print table must be empty, and
    // there is no row to locate.
    if (!c.Worked) {
      EXPECT_EQ(w->fdsCrossTab->RecordCount(), 0);
      continue;
    }
    const QDate stop = QDate::fromString(QString::fromLatin1(c.Stop), Qt::ISODate);
    // FieldValue reads the current row, so the test stops here if worker 43 has no row for the
    // stop day.
    ASSERT_TRUE(
        w->fdsCrossTab->Locate(QStringList{"WORKER_ID", "WORKER_DATE"}, QVariantList{43, stop}));
    EXPECT_EQ(w->fdsCrossTab->FieldValue("STR_TOT").toString(), QString::fromLatin1(c.Worked));
  }
}

// Cash account 3101 and its counterpart 3601: 5 in on 1 October, 100 in on 10 October, 30 out
// on 20 October.
TEST_F(ReportRules, the_opening_balance_holds_what_came_before_the_first_day_only) {
  // Seeded once per process, as the ids are fixed and a second run would insert them again.
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5931, 0, '3101', 'Каса "
        "відділу'); "
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5932, 0, '3601', "
        "'Розрахунки'); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "COMMITED, DELETED) VALUES (5931, '2025-10-01', 5, 1, 3, 1, 5931, 5932, 1, 0); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "COMMITED, DELETED) VALUES (5932, '2025-10-10', 100, 1, 3, 1, 5931, 5932, 1, 0); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "INT_CONTRAGENT, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (5933, '2025-10-20', 30, 1, 2, "
        "0, 5932, 5931, 951, 952, 1, 0); COMMIT;"));
    // Run after the payments are in, over a span that covers all three of them.
    Exec("execute procedure RESET_ACC_ENTRIES('2025-10-01', '2025-10-31')");
    return true;
  }();
  (void)seeded;
  auto* w = OpenByMenu<TfrmRepBalanceSheet>("mniRepBalanceSheet");
  ASSERT_NE(w, nullptr);
  // Final is start plus Dt minus Kt: from 10 October 5 + 100 - 30 = 75. Starting one day later
  // moves the 100 from the period into the opening balance, 105. Stopping on the 19th leaves out
  // the payment of the 20th, so the final is 105.
  const struct {
    const char* Start;
    const char* Stop;
    const char* Cash;  // start Dt / period Dt / period Kt / final Dt of the cash account
  } cases[] = {
      {"2025-10-10", "2025-10-31", "5/100/30/75"}, {"2025-10-11", "2025-10-31", "105/0/30/75"},
      {"2025-10-01", "2025-10-20", "0/105/30/75"}, {"2025-10-02", "2025-10-19", "5/100/0/105"},
      {"2025-10-21", "2025-10-31", "75/0/0/75"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Start) + " - " + c.Stop);
    SetPeriod(w, "2025-01-01", "2025-12-31");
    SetPeriod(w, c.Start, c.Stop);
    // Moves to the cash account's row, which the four figures below are read from.
    ASSERT_TRUE(w->fdsBalanceSheet->Locate("ACC_ID", 5931));
    QStringList cash;
    for (const char* f : {"STARTDT", "PERIODDT", "PERIODKT", "FINDT"})
      cash << DecimalOf(w->fdsBalanceSheet->FieldValue(QLatin1String(f))).ToString(0);
    EXPECT_EQ(cash.join(QLatin1Char('/')), QString::fromLatin1(c.Cash));
    // The cash account opens on the debit side or at zero, so its credit opening stays zero in
    // every case.
    EXPECT_TRUE(DecimalOf(w->fdsBalanceSheet->FieldValue("STARTKT")).IsZero());
  }
}

// A sale of d days ago is in week d / 7 + 1 (week 1: today and the six days before it); four
// weeks back and older are out. Each sale's amount is its own bit, so a sale counted in two
// weeks, or in none, shows in the sums.
TEST_F(ReportRules, a_week_of_the_supplier_statistics_is_seven_days_and_a_sale_is_in_one_week) {
  // The days come in pairs, the first and last day of each week: 0 and 6, 7 and 13, 14 and 20, 21
  // and 27. Day 28 is the first one out.
  const struct {
    int DaysAgo;
    int Amount;
    int Week;  // 0: out of the four weeks
  } sales[] = {{0, 1, 1},   {6, 2, 1},   {7, 4, 2},    {13, 8, 2},  {14, 16, 3},
               {20, 32, 3}, {21, 64, 4}, {27, 128, 4}, {28, 256, 0}};
  static const bool seeded = [&sales] {
    // The 1000 delivered cover the 511 sold in all (1 + 2 + ... + 256). The delivery is committed
    // only after its line is in.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (5870, 'Постачальник солі', "
        "'Сіль опт', 2); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (5871, 'Сіль кам''яна'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5871, 5871, '2000000005871'); "
        "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
        "STORAGE) VALUES (5872, 951, 5870, 'СЛ-1', '2026-01-10', 1); "
        "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5872, "
        "5871, 1000, 2); "
        "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5872; COMMIT;"));
    // The days are counted back from the database's own date, so a client clock on another day
    // cannot shift a sale into the next week.
    const QDate today = Scalar("select current_date from rdb$database").toDate();
    int id = 5880;
    for (const auto& s : sales) {
      // Each receipt is written in three steps: the header, its line, then COMMITED = 1, so it is
      // committed with its goods already on it.
      Exec("insert into OUT_CHECK (ID, STORAGE, DOC_DATE) values (:ID, 1, :D)",
           {{"ID", id}, {"D", today.addDays(-s.DaysAgo)}});
      Exec(
          "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, "
          "AMOUNT) values (:ID, 5871, '2000000005871', 3, 3, :A)",
          {{"ID", id}, {"A", s.Amount}});
      Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
      ++id;
    }
    return true;
  }();
  (void)seeded;
  // Slots 1 to 4 become 3, 12, 48 and 192. Slot 0 collects the 256 of day 28, which the loop below
  // never compares; had that sale slipped into week 4, the report would show 448.
  int expected[5] = {};
  for (const auto& s : sales) expected[s.Week] += s.Amount;

  auto* w = OpenByMenu<TfrmRpSalesByProvider>("mniRepSalesByProvider");
  ASSERT_NE(w, nullptr);
  // Storage 1 is where the receipts above were booked; findData picks it by id, whatever its place
  // in the list.
  w->cmbStorage->setCurrentIndex(w->cmbStorage->findData(1));
  w->edtDateFrom->setDate(QDate(2026, 1, 1));
  ASSERT_TRUE(w->fdsSuppliers->Locate("ID", 5870));
  // The sales are a detail of the current supplier, so they are brought in line with the row just
  // located before anything is read from them.
  w->fdsSalesByProv->SyncWithMaster();
  ASSERT_TRUE(w->fdsSalesByProv->Locate("TOVAR_ID", 5871));
  for (int week = 1; week <= 4; ++week) {
    SCOPED_TRACE(week);
    EXPECT_EQ(DecimalOf(w->fdsSalesByProv->FieldValue(QStringLiteral("SOLD_W%1").arg(week))),
              TDecimal(expected[week]));
  }
}

// Client 985 bought two at the list price of 26 with a discount of 4 on the receipt, client 986
// at the list price.
TEST_F(ReportRules, a_clients_discount_is_what_the_client_saved) {
  // Both receipts are inserted once per process, under fixed ids 5990 and 5991.
  static const bool seeded = [] {
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (985, 'Клієнт "
                       "знижки', 'Знижка', 9); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (986, 'Клієнт "
                       "без знижки', 'Без знижки', 9); COMMIT;"));
    int id = 5990;
    // The discount is set on the receipt after its line is in and before it is committed, so the
    // committed receipt already carries it.
    for (const auto& [client, discount] : {std::pair{985, 4}, std::pair{986, 0}}) {
      Exec(
          "insert into OUT_CHECK (ID, STORAGE, EXT_CONTRAGENT, DOC_DATE) values (:ID, 1, :C, "
          "'2026-04-15')",
          {{"ID", id}, {"C", client}});
      Exec(
          "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, AMOUNT) values "
          "(:ID, 5001, '2000000005001', 26, 2)",
          {{"ID", id}});
      Exec("update OUT_CHECK set RDC_SUMM = :R where ID = :ID", {{"ID", id}, {"R", discount}});
      Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
      ++id;
    }
    return true;
  }();
  (void)seeded;
  auto* w = OpenByMenu<TfrmRpClients>("mniRepClients");
  ASSERT_NE(w, nullptr);
  SetPeriod(w, "2026-04-01", "2026-04-30");
  // Two at 26 make 52. Client 985 pays 52 - 4 = 48 and saved 4; client 986 pays the full 52 and
  // saved nothing.
  const struct {
    int Client;
    int Paid, Saved;
  } cases[] = {{985, 48, 4}, {986, 52, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Client);
    ASSERT_TRUE(w->fdsClients->Locate("CLIENT_ID", c.Client));
    EXPECT_EQ(DecimalOf(w->fdsClients->FieldValue("CLIENT_CACHE")), TDecimal(c.Paid));
    EXPECT_EQ(DecimalOf(w->fdsClients->FieldValue("CLIENT_REDUCE")), TDecimal(c.Saved));
  }
}

}  // namespace
