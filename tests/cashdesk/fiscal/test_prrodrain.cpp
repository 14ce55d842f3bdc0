// The drain thread, the lease between desks, a shift's documents from opening to close, and
// the Kyiv time stamped on them.
#include "fiscalfixture.h"
#include "u_prrodrain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimeZone>

#include <functional>
#include <stdexcept>

using namespace FiscalTest;
using KorvenaTest::TPellixDouble;

namespace {

// Kyiv is two hours ahead of UTC in winter and three in summer: 10:00 UTC is 12:00 in January and
// 13:00 in July. The last row crosses midnight and the year, so the date must move along with the
// time.
TEST(FiscalTime, kyiv_time_comes_from_the_tz_database_in_winter_and_summer) {
  struct {
    QDateTime utc;
    QDateTime kyiv;
  } rows[] = {
      {QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC),
       QDateTime(QDate(2026, 1, 15), QTime(12, 0))},
      {QDateTime(QDate(2026, 7, 15), QTime(10, 0), Qt::UTC),
       QDateTime(QDate(2026, 7, 15), QTime(13, 0))},
      {QDateTime(QDate(2026, 12, 31), QTime(22, 30), Qt::UTC),
       QDateTime(QDate(2027, 1, 1), QTime(0, 30))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.utc.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(KyivTime(row.utc), row.kyiv);
    // The same moment given in another zone must yield the same result, whatever zone the caller's
    // clock uses.
    EXPECT_EQ(KyivTime(row.utc.toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")))),
              row.kyiv);
  }
}

// SetUp leaves the opening document waiting, so tests either register it first or count it among
// the waiting ones. The service and the threads share FCalls, the queue of calls meant for the
// main thread; a test that runs a thread has to serve it.
class FiscalDrain : public FiscalServiceTest {
 protected:
  void SetUp() override {
    StartService(QStringLiteral("5000"), QStringLiteral("D"),
                 QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    FService->SetMainCalls(&FCalls);
    OpenShift(QStringLiteral("Іван Мельник"));
  }

  // The default waits are so long that a test sees just the round the thread makes on starting; a
  // test that wants a repeat passes a shorter one. The thread holds plain pointers into the
  // fixture and lambdas that use it, so it must be destroyed before the fixture's members are.
  std::unique_ptr<TPRRODrainThread> NewThread(TPRROUIRefreshProc refresh = nullptr,
                                              const TPRRODrainTiming& timing = TPRRODrainTiming{
                                                  600000, 600000, 600000, 600000}) {
    const auto& tdb = KorvenaTest::TestDatabase();
    return std::make_unique<TPRRODrainThread>(
        TPRRODrainConnection{FDb.get(), tdb.User, tdb.Password}, FClient.get(), FRRO, FRegNum,
        false, [] { return QDateTime::currentDateTime(); }, [this] { return FShift; },
        std::move(refresh), &FCalls, timing);
  }

  bool DrainedWithin(int ms) {
    return ServedUntil(ms, [&] { return FService->PendingCount(FShift) == 0; });
  }

  // Serves the thread's main-thread calls until the condition holds or ms have passed.
  bool ServedUntil(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with 0 ms.
    // Each pass serves the thread's calls and then delivers Qt events; merely sleeping would leave
    // the thread waiting for the main thread.
    while (!done()) {
      if (t.elapsed() > ms) return false;
      FCalls.WaitServing(20);
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return true;
  }

  // Cuts the stored XML after the first occurrence of the tag, which leaves out the UID and other
  // values that vary. The tag has to be present and plain ASCII, as its length in bytes is used as
  // a count of characters.
  QString Body(int doc, const char* afterTag) {
    const QString xml =
        Scalar(*FDb, QStringLiteral("select doc_xml_blob from rro_docs where id = :D"),
               {{"D", doc}})
            .toString();
    return xml.mid(xml.indexOf(QLatin1String(afterTag)) + int(strlen(afterTag)));
  }
};

TEST_F(FiscalDrain,
       one_round_registers_every_pending_document_and_the_lease_is_released_at_the_end) {
  // With the opening this makes four waiting documents, and a single round has to take them all.
  for (int i = 1; i <= 3; ++i) FService->ServiceCashinout(FShift, 2, TDecimal(i));
  int refreshes = 0;
  auto thread = NewThread([&] { ++refreshes; });
  ASSERT_TRUE(DrainedWithin(10000));
  // The last refresh is queued after its step has stored the outcome.
  KorvenaTest::WaitUntil([&] { return refreshes >= 4; });
  EXPECT_EQ(thread->Rounds(), 1);
  EXPECT_EQ(refreshes, 4);  // the opening and three cash documents
  // Destroying the thread ends it, and only then is the lease checked: its holder must be cleared,
  // so that another desk need not wait for it to expire.
  thread.reset();
  EXPECT_TRUE(
      Scalar(*FDb,
             QStringLiteral("select holder_attachment from rro_drain_lease where rro_id = :R"),
             {{"R", FRRO}})
          .isNull());
}

// An error of the service (HTTP 500) may pass: the thread sends the document again on its own,
// with no new document to kick it, and the document waits in the queue meanwhile.
TEST_F(FiscalDrain, after_an_error_of_the_service_the_document_is_sent_again_without_a_kick) {
  FService->ServiceCashinout(FShift, 2, TDecimal(1));
  FDouble.SetReply("POST", "/api/rro/*", {500, "{\"message\":\"int\"}"});
  int refreshes = 0;
  // The last of the four waits is short here, the one before a repeat after an error; the others
  // stay long, so the second round can come from nothing else.
  auto thread = NewThread([&] { ++refreshes; }, TPRRODrainTiming{600000, 600000, 600000, 50});
  // A first refresh means the failed attempt is over and its outcome stored, so the count below is
  // not taken too early.
  ASSERT_TRUE(ServedUntil(10000, [&] { return refreshes >= 1; }));
  EXPECT_GT(FService->PendingCount(FShift), 0) << "the badge's count: the document waits";
  FDouble.ClearReplies();
  ASSERT_TRUE(DrainedWithin(10000));
  // At least two rounds and not exactly two: the 500 may be met several times before the replies
  // are cleared.
  EXPECT_GE(thread->Rounds(), 2);
}

TEST_F(FiscalDrain, refuses_to_start_without_what_it_needs) {
  const auto& tdb = KorvenaTest::TestDatabase();
  // Each row takes away one requirement and leaves the rest valid, so the message shows which
  // check answered. A registration number of blanks counts as missing.
  struct {
    const char* message;
    TPellixClient* client;
    TFbDatabase* db;
    int rro;
    QString regnum;
    bool shiftFunc;
  } rows[] = {
      {"PRRO: не передано клієнт pellix.", nullptr, FDb.get(), FRRO, FRegNum, true},
      {"PRRO: не передано підключення до бази даних.", FClient.get(), nullptr, FRRO, FRegNum, true},
      {"PRRO увімкнено, але не вказано ідентифікатор ПРРО (RROID). Перевірте налаштування каси.",
       FClient.get(), FDb.get(), 0, FRegNum, true},
      {"PRRO увімкнено, але не вказано фіскальний номер реєстратора. Перевірте налаштування каси.",
       FClient.get(), FDb.get(), FRRO, QStringLiteral("  "), true},
      {"PRRO: не передано функцію визначення активної зміни.", FClient.get(), FDb.get(), FRRO,
       FRegNum, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    try {
      TPRRODrainThread t(
          TPRRODrainConnection{row.db, tdb.User, tdb.Password}, row.client, row.rro, row.regnum,
          false, [] { return QDateTime::currentDateTime(); },
          row.shiftFunc ? TPRROShiftIDFunc([] { return 1; }) : TPRROShiftIDFunc(), nullptr,
          &FCalls);
      ADD_FAILURE() << "started";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(row.message));
    }
  }
}

TEST_F(FiscalDrain, another_desk_drains_once_the_holders_lease_ran_out_or_the_holder_is_gone) {
  auto other = Connect();
  // Takes the lease from the second connection for 60 seconds. The holder is recorded as a
  // connection number, so the server can tell whether it is still attached.
  auto hold = [&] {
    Exec(*other,
         QStringLiteral("update rro_drain_lease set holder_attachment = current_connection, "
                        "current_doc_id = null, "
                        "expires_at = dateadd(60 second to current_timestamp) where rro_id = :R"),
         {{"R", FRRO}});
  };
  hold();
  // The opening is waiting, yet the step reports nothing to do: a lease held elsewhere looks like
  // an empty queue to the caller.
  EXPECT_EQ(FService->DrainOneStep(FShift), drNoPending) << "a live holder keeps the register";
  Exec(*FDb,
       QStringLiteral("update rro_drain_lease set expires_at = dateadd(-1 second to "
                      "current_timestamp) where rro_id = :R"),
       {{"R", FRRO}});
  EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered) << "until its lease runs out";
  FService->FiscalizeReceipt(NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("1")}}),
                             FShift);
  hold();
  // Killed in the middle of a send: the lease is free as soon as the server no longer lists
  // the holder; whatever it sent is looked up at the service before anything is sent again.
  Exec(*other, QStringLiteral("update rro_drain_lease set current_doc_id = 1 where rro_id = :R"),
       {{"R", FRRO}});
  // The lease has most of its 60 seconds left; closing the connection is what frees it.
  other.reset();
  EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
}

TEST_F(FiscalDrain, a_shift_from_opening_to_close_with_return_cash_and_z_report) {
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);  // the opening
  const int sale = NewReceipt(*FDb, {{QStringLiteral("30.00"), QStringLiteral("1")}});
  const int card = NewReceipt(*FDb, {{QStringLiteral("70.00"), QStringLiteral("1")}}, 3);
  FService->FiscalizeReceipt(sale, FShift);
  FService->FiscalizeReceipt(card, FShift);
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  const QString saleNum =
      Scalar(*FDb, QStringLiteral("select ordertaxnum from rro_docs where check_id = :C"),
             {{"C", sale}})
          .toString();
  const int ret = NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("-1")}});
  Exec(*FDb, QStringLiteral("update out_check set note = :N where id = :C"),
       {{"N", saleNum}, {"C", ret}});
  const int retDoc = FService->FiscalizeReturn(ret, FShift).RRODocID;
  const int in = FService->ServiceCashinout(FShift, 2, TDecimal(50)).RRODocID;
  // Mantissa 1250 with scale 2 is 12.50. The register's cash checked below follows from these
  // steps: 30.00 from the cash sale, less 10.00 returned, plus 50.00 put in, less 12.50 taken out,
  // makes 57.50; the card's 70.00 stays outside.
  const int out = FService->ServiceCashinout(FShift, 4, TDecimal::FromMantissa(1250, 2)).RRODocID;
  while (FService->DrainOneStep(FShift) == drRegistered) {
  }
  // The sum of a return is stored without a minus, although the receipt's quantity is -1.
  EXPECT_EQ(
      Scalar(*FDb, QStringLiteral("select doc_sum from rro_docs where id = :D"), {{"D", retDoc}})
          .toString(),
      QStringLiteral("10.0000"));
  EXPECT_TRUE(
      Body(retDoc, "<CASHIER>")
          .endsWith(
              QStringLiteral(
                  "<VER>1</VER><ORDERRETNUM>%1</ORDERRETNUM></CHECKHEAD><CHECKTOTAL><SUM>10.00</"
                  "SUM></CHECKTOTAL><CHECKPAY><ROW ROWNUM=\"1\">"
                  "<PAYFORMCD>0</PAYFORMCD><PAYFORMNM>Готівка</PAYFORMNM><SUM>10.00</SUM></ROW></"
                  "CHECKPAY><CHECKBODY><ROW ROWNUM=\"1\">"
                  "<CODE>2000000000015</CODE><NAME>Кава &lt;еспресо&gt; &amp; "
                  "молоко</NAME><AMOUNT>1.000</AMOUNT><PRICE>10.00</PRICE>"
                  "<COST>10.00</COST></ROW></CHECKBODY></CHECK>")
                  .arg(saleNum)));
  EXPECT_EQ(
      Body(out, "</CHECKHEAD>"),
      QStringLiteral("<CHECKTOTAL><SUM>12.50</SUM></CHECKTOTAL><CHECKPAY><ROW "
                     "ROWNUM=\"1\"><PAYFORMCD>0</PAYFORMCD>"
                     "<PAYFORMNM>Готівка</PAYFORMNM><SUM>12.50</SUM></ROW></CHECKPAY></CHECK>"));
  EXPECT_TRUE(
      Body(in, "<DOCTYPE>").startsWith(QStringLiteral("0</DOCTYPE><DOCSUBTYPE>2</DOCSUBTYPE>")));
  // A cash-out may take the register's cash, not the card revenue.
  EXPECT_EQ(Scalar(*FDb, QStringLiteral("select cash from out_check_register_cash(:S, :R)"),
                   {{"S", FShift}, {"R", FRRO}})
                .toString(),
            QStringLiteral("57.50"));

  const int z = FService->SendZReport(FShift).RRODocID;
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  // Sales are 30.00 and 70.00 together, cash and card alike; the return is listed apart and not
  // deducted.
  EXPECT_EQ(Body(z, "</ZREPHEAD>"),
            QStringLiteral("<ZREPREALIZ><SUM>100.00</SUM></ZREPREALIZ><ZREPRETURN><SUM>10.00</"
                           "SUM></ZREPRETURN><ZREPBODY>"
                           "<SERVICEINPUT>50.00</SERVICEINPUT><SERVICEOUTPUT>12.50</"
                           "SERVICEOUTPUT></ZREPBODY></ZREP>"));
  FService->SendShiftClose(FShift);
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  // The end of the shift is set once the close is registered, and from then on new documents are
  // refused.
  EXPECT_FALSE(Scalar(*FDb, QStringLiteral("select shift_end from rro_shifts where id = :S"),
                      {{"S", FShift}})
                   .isNull());
  EXPECT_EQ(FService->ServiceCashinout(FShift, 2, TDecimal(1)).Message,
            QStringLiteral("Немає відкритої фіскальної зміни."));
  EXPECT_EQ(FDouble.FiscalDocs().size(), 8);  // each document once
}

TEST_F(FiscalDrain, a_document_without_xml_fails_visibly_instead_of_waiting_in_the_queue) {
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  // Written straight into the table, past the service, so no XML is built for it.
  Exec(*FDb,
       QStringLiteral(
           "insert into rro_docs (rro_id, shift_id, doc_type, doc_subtype) values (:R, :S, 0, 3)"),
       {{"R", FRRO}, {"S", FShift}});
  EXPECT_EQ(FService->DrainOneStep(FShift), drError);
  const TPRROPendingInfo info = FService->NextPendingInfo(FShift);
  EXPECT_EQ(info.LastErrorKind, 3);
  EXPECT_EQ(info.Subtype, 3);
  // The builder fails to give any XML, so the document keeps its id, gets a readable message and
  // is still not sent: the double holds the opening alone.
  const int empty =
      FService->SubmitOrResubmit(info.RRODocID, FShift, [](int) { return QString(); }).RRODocID;
  EXPECT_EQ(FService->NextPendingInfo(FShift).LastErrorMsg,
            QStringLiteral("Не вдалося сформувати XML-документ."));
  EXPECT_EQ(empty, info.RRODocID);
  EXPECT_EQ(FDouble.FiscalDocs().size(), 1);
}

}  // namespace
