// Terminals adding dishes to one table's check at the same moment: each terminal is a thread
// with a connection of its own, posting lines with the touch screen's own insert statement (one
// committed unit of work per line, as the screen posts them), while it also changes its own
// lines' amounts. No line may be lost and none may fail for another terminal's work. The
// executable prints "table edits: N made, N kept" as its last line.
#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "testdatabase.h"
#include "testlogin.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_touchbarsql.h"

namespace {

// Two threads, each with its own database connection, insert lines into one order and count every
// accepted insert in GMade. Once both have been waited for, the test's own connection counts the
// undeleted lines into GKept and compares the two numbers and the order's sum. A listener wrapped
// around GoogleTest's printer prints both numbers when the program ends, so the two globals are
// what links the test to the summary line.
std::atomic<int> GMade{0};
// Stays -1 until the test reaches its count, so a run stopped earlier by a failed ASSERT shows -1
// kept and not a believable 0.
int GKept = -1;

// Looks the statement up in the window's own declaration, so a change to the screen's insert is
// tested without editing this file. An unknown data set name gives an empty string.
QString DeclaredInsert(const char* dataSet) {
  for (const TDataSetDecl& d : TouchBarWindowDecl().DataSets)
    if (d.Name == QLatin1String(dataSet)) return d.InsertSQL;
  return {};
}

// Commits the open read transaction first, so the select starts in a new one and cannot be
// answered from a view taken before the terminals committed.
QVariant Scalar(TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
  db.ReadTransaction()->Commit();
  return TFbQuery::SelectValue(&db, db.ReadTransaction(), sql, params);
}

// One terminal: `lines` dishes added to the check, every fourth of them then set to amount 2.
class TTerminal : public QThread {
 public:
  TTerminal(int head, int waiter, int lines) : FHead(head), FWaiter(waiter), FLines(lines) {}
  // Filled by the thread inside run() and read by the test only after wait(), so it needs no lock.
  QStringList Errors;

 protected:
  // The connection is opened, used and closed inside the new thread and is never shared. A refused
  // insert is recorded and not retried, so it shows both in Errors and as a GMade below 240.
  void run() override {
    const auto& test = KorvenaTest::TestDatabase();
    TFbDatabase db;
    db.Connect(test.ConnectString, test.User, test.Password);
    // Each terminal works after its own login, as the bar does.
    KorvenaTest::LogInFixtureWorker(&db);
    const QString insert = DeclaredInsert("fdsContents");
    for (int i = 0; i < FLines; ++i) {
      // The key is drawn before the insert because the update below needs it. Firebird generators
      // work outside transactions, so two terminals cannot draw the same number.
      const qint64 id = db.GenId(QStringLiteral("GEN_CBR_ORDER_BODY_ID"));
      // Prices are sent as null, yet the sum checked at the end counts 35 a dish, the seeded
      // SELL_PRICE: the price has to be filled in on the database side.
      const TFbExecResult r = db.Execute(insert, {{QStringLiteral("ID"), id},
                                                  {QStringLiteral("HEAD_ID"), FHead},
                                                  {QStringLiteral("WAITER_ID"), FWaiter},
                                                  {QStringLiteral("TOVAR_ID"), 5001},
                                                  {QStringLiteral("TOVAR_NAME"), QVariant()},
                                                  {QStringLiteral("TOVAR_CODE"), QVariant()},
                                                  {QStringLiteral("TOVAR_AMOUNT"), 1},
                                                  {QStringLiteral("OUT_PRICE"), QVariant()},
                                                  {QStringLiteral("SLL_PRICE"), QVariant()},
                                                  {QStringLiteral("POS_STATE"), QVariant()},
                                                  {QStringLiteral("PART_ID"), QVariant()}});
      if (!r.Ok()) {
        Errors << r.UserMessage();
        continue;
      }
      // Counted only after the insert succeeded; atomic because both threads increment it.
      ++GMade;
      // True for i = 3, 7, ... 119, which is 30 of a terminal's 120 lines. A failed update goes to
      // Errors, but its line still counts as made.
      if (i % 4 == 3) {
        const TFbExecResult u = db.Execute(
            QStringLiteral("update VW_CBR_ORDER_BODY set TOVAR_AMOUNT = 2 where ID = :ID"),
            {{QStringLiteral("ID"), id}});
        if (!u.Ok()) Errors << u.UserMessage();
      }
    }
    db.Disconnect();
  }

 private:
  int FHead, FWaiter, FLines;
};

TEST(BarConcurrency, two_terminals_adding_to_one_tables_check_lose_no_line) {
  const auto& test = KorvenaTest::TestDatabase();
  TFbDatabase db;
  db.Connect(test.ConnectString, test.User, test.Password);
  KorvenaTest::LogInFixtureWorker(&db);
  // The rows have fixed IDs, so the database must not hold them yet. The places form a chain,
  // table 21 in hall 11 in place 10, and the order below refers to 21 and 11.
  ASSERT_TRUE(
      db
          .Execute(QStringLiteral(
              "execute block as begin "
              "insert into R_TOVAR (ID, NAME) values (5001, 'Еспресо'); "
              "insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values (5001, 5001, '2005001'); "
              "insert into R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) "
              "values (5001, 5001, '2005001', 10, 35); "
              "insert into CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME) values (10, 1, 0, "
              "'Кафе'); "
              "insert into CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH) "
              "values (11, 2, 10, 'Зал', 1); "
              "insert into CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH) "
              "values (21, 3, 11, 'Столик 1', 1); "
              "end"))
          .Ok());
  const int head = int(db.GenId(QStringLiteral("GEN_CBR_ORDER_HEAD_ID")));
  ASSERT_TRUE(db.Execute(QStringLiteral("insert into VW_CBR_ORDER_HEAD (ID, TABLE_ID, HALL_ID, "
                                        "WAITER_ID) values (:ID, 21, 11, 601)"),
                         {{QStringLiteral("ID"), head}})
                  .Ok());
  // Keep this a multiple of 4. With 120, 60 of the 240 lines are doubled, giving 300 portions at
  // 35, or 10500, read back as 1050000 hundredths. With 122 each thread would still double 30
  // lines, while the formula below would expect 61 in all.
  constexpr int kPerTerminal = 120;
  // Held by pointer because a QThread can be neither copied nor moved.
  std::vector<std::unique_ptr<TTerminal>> terminals;
  for (int waiter : {601, 602})
    terminals.push_back(std::make_unique<TTerminal>(head, waiter, kPerTerminal));
  // Both threads are started before either is waited for; starting and waiting in one loop would
  // run the terminals one after the other and test no concurrency.
  for (auto& t : terminals) t->start();
  for (auto& t : terminals) t->wait();
  for (auto& t : terminals)
    EXPECT_TRUE(t->Errors.isEmpty()) << t->Errors.join(QLatin1Char('\n')).toStdString();
  GKept =
      Scalar(
          db,
          QStringLiteral("select count(*) from CBR_ORDER_BODY where HEAD_ID = :H and DELETED = 0"),
          {{QStringLiteral("H"), head}})
          .toInt();
  EXPECT_EQ(GMade.load(), 2 * kPerTerminal);
  EXPECT_EQ(GKept, GMade.load());
  // The check's sum is the sum of every line kept: 240 lines, 60 of them doubled, at 35.
  EXPECT_EQ(
      Scalar(db,
             QStringLiteral(
                 "select cast(SLL_SUMM * 100 as integer) from VW_CBR_ORDER_HEAD where ID = :H"),
             {{QStringLiteral("H"), head}})
          .toLongLong(),
      100LL * 35 * (2 * kPerTerminal + 2 * kPerTerminal / 4));
  db.Disconnect();
}

// GoogleTest's printer, wrapped so that the summary line follows its very last line.
class TSummaryPrinter : public ::testing::EmptyTestEventListener {
 public:
  // Takes ownership of the printer, which the destructor deletes.
  explicit TSummaryPrinter(::testing::TestEventListener* printer) : FPrinter(printer) {}
  ~TSummaryPrinter() override { delete FPrinter; }
  // This and the following handlers pass their event on unchanged. The base class's handlers are
  // empty, so an event not forwarded here would vanish from the output.
  void OnTestProgramStart(const ::testing::UnitTest& u) override {
    FPrinter->OnTestProgramStart(u);
  }
  void OnTestIterationStart(const ::testing::UnitTest& u, int i) override {
    FPrinter->OnTestIterationStart(u, i);
  }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest& u) override {
    FPrinter->OnEnvironmentsSetUpStart(u);
  }
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& u) override {
    FPrinter->OnEnvironmentsSetUpEnd(u);
  }
  void OnTestSuiteStart(const ::testing::TestSuite& s) override { FPrinter->OnTestSuiteStart(s); }
  void OnTestStart(const ::testing::TestInfo& t) override { FPrinter->OnTestStart(t); }
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    FPrinter->OnTestPartResult(r);
  }
  void OnTestEnd(const ::testing::TestInfo& t) override { FPrinter->OnTestEnd(t); }
  void OnTestSuiteEnd(const ::testing::TestSuite& s) override { FPrinter->OnTestSuiteEnd(s); }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest& u) override {
    FPrinter->OnEnvironmentsTearDownStart(u);
  }
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& u) override {
    FPrinter->OnEnvironmentsTearDownEnd(u);
  }
  void OnTestIterationEnd(const ::testing::UnitTest& u, int i) override {
    FPrinter->OnTestIterationEnd(u, i);
  }
  void OnTestProgramEnd(const ::testing::UnitTest& u) override {
    // The wrapped printer goes first, so that its closing report comes before the summary line.
    FPrinter->OnTestProgramEnd(u);
    std::printf("table edits: %d made, %d kept\n", GMade.load(), GKept);
    std::fflush(stdout);
  }

 private:
  ::testing::TestEventListener* FPrinter;
};

// The initializer runs before main, so the wrapper is in place when the tests start; the constant
// exists only to make it run.
const bool GSummaryInstalled = [] {
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  // Release takes the default printer off the list without deleting it. Left on the list, it would
  // print everything a second time.
  listeners.Append(new TSummaryPrinter(listeners.Release(listeners.default_result_printer())));
  return true;
}();

}  // namespace
