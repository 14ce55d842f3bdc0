// The fiscal document queue against the double over real sockets and the real server.
#include "fiscalfixture.h"
#include "u_prrodocs.h"

#include <QRandomGenerator>

#include <functional>

using namespace FiscalTest;
using KorvenaTest::TPellixDouble;
using KorvenaTest::TPellixReply;

namespace {

// Starts each test with an open shift whose opening document is already registered, so the queue
// is empty and the double holds one document. Counts in the tests include it: one sale sent makes
// two documents.
class FiscalQueue : public FiscalServiceTest {
 protected:
  void SetUp() override {
    // The service's clock is fixed, and the expected documents depend on it: 16 December 2026
    // 09:30:15 becomes ORDERDATE 16122026 and ORDERTIME 093015.
    StartService(QStringLiteral("3000"), QStringLiteral("R"),
                 QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15)));
    OpenShift(QStringLiteral("Олена Бондар"));
    EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
  }

  // A receipt has more than one row once it is cancelled; the highest id picks the latest
  // document. Without a row the max is null and the result 0.
  int DocOf(int check) {
    return Scalar(*FDb, QStringLiteral("select max(id) from rro_docs where check_id = :C"),
                  {{"C", check}})
        .toInt();
  }
  QString TaxNum(int doc) {
    return Scalar(*FDb, QStringLiteral("select ordertaxnum from rro_docs where id = :D"),
                  {{"D", doc}})
        .toString();
  }
};

// FiscalizeReceipt only puts the receipt in the queue, hence poRetryable; sending is left to
// DrainOneStep. The first step registers the document at the double but gets no reply. The next
// one must find it there and store its number: opening plus sale make 2 documents, where a second
// send would make 3.
TEST_F(FiscalQueue, a_reply_lost_after_registration_is_recovered_without_a_second_send) {
  const int check = NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("1")}});
  TPellixReply lost;
  lost.Act = true;
  lost.Drop = true;
  FDouble.SetReply("POST", "/api/rro/*", lost);
  EXPECT_EQ(FService->FiscalizeReceipt(check, FShift).Outcome, poRetryable);
  EXPECT_EQ(FService->DrainOneStep(FShift), drRetryable);
  FDouble.ClearReplies();
  EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
  const auto docs = FDouble.FiscalDocs();
  ASSERT_EQ(docs.size(), 2);
  EXPECT_EQ(TaxNum(DocOf(check)), docs.last().OrderTaxNum);
}

// Every kind of document, the shift's opening first, registered by the service with the reply
// lost on the way (the connection reset): each ends registered once, under the service's number.
class LostReplies : public FiscalServiceTest {
 protected:
  // Unlike FiscalQueue, no shift is opened here: the opening is itself one of the documents whose
  // reply gets lost.
  void SetUp() override {
    StartService(QStringLiteral("3100"), QStringLiteral("L"),
                 QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15)));
  }
};

TEST_F(LostReplies, a_lost_reply_to_any_document_kind_the_opening_included_ends_registered_once) {
  TPellixReply registeredThenReset;
  registeredThenReset.Act = true;
  registeredThenReset.Drop = true;
  FDouble.SetReply("POST", "/api/rro/*", registeredThenReset);
  OpenShift(QStringLiteral("Олена Бондар"));
  const int opening =
      Scalar(*FDb, QStringLiteral("select id from rro_docs where shift_id = :S and doc_type = 100"),
             {{"S", FShift}})
          .toInt();
  // Both receipts exist from the start but are not queued yet. The negative quantity makes the
  // second one a return.
  const int sale = NewReceipt(*FDb, {{QStringLiteral("30.00"), QStringLiteral("1")}});
  const int ret = NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("-1")}});
  // Each document is queued by its function only when the loop reaches it, so one at a time is
  // waiting. The order matters: the return needs the sale's tax number, which exists only after
  // the sale's turn, and the shift close has to be last because a closed shift accepts no more
  // documents. The opening was queued by OpenShift, so its function just returns the id.
  const struct {
    const char* Name;
    std::function<int()> Enqueue;
  } kinds[] = {
      {"opening", [&] { return opening; }},
      {"sale", [&] { return FService->FiscalizeReceipt(sale, FShift).RRODocID; }},
      {"return",
       [&] {
         // A return names its sale by the tax number in the receipt's note; it goes out as
         // ORDERRETNUM.
         const QVariant saleNum =
             Scalar(*FDb, QStringLiteral("select ordertaxnum from rro_docs where check_id = :C"),
                    {{"C", sale}});
         Exec(*FDb, QStringLiteral("update out_check set note = :N where id = :C"),
              {{"N", saleNum}, {"C", ret}});
         return FService->FiscalizeReturn(ret, FShift).RRODocID;
       }},
      {"cash in", [&] { return FService->ServiceCashinout(FShift, 2, TDecimal(50)).RRODocID; }},
      {"cash out", [&] { return FService->ServiceCashinout(FShift, 4, TDecimal(5)).RRODocID; }},
      {"z report", [&] { return FService->SendZReport(FShift).RRODocID; }},
      {"shift close", [&] { return FService->SendShiftClose(FShift).RRODocID; }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Name);
    FDouble.SetReply("POST", "/api/rro/*", registeredThenReset);
    const int doc = k.Enqueue();
    ASSERT_GT(doc, 0);
    // Taken after queueing and before sending. For the opening it is 0: the step with the lost
    // reply makes it 1, and the second step must leave it at 1.
    const qsizetype before = FDouble.FiscalDocs().size();
    EXPECT_EQ(FService->DrainOneStep(FShift), drRetryable);
    ASSERT_EQ(FDouble.FiscalDocs().size(), before + 1) << "the service registered it";
    FDouble.ClearReplies();
    EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
    EXPECT_EQ(FDouble.FiscalDocs().size(), before + 1) << "not sent a second time";
    // The status is part of the query, so a row not marked as registered gives an empty string and
    // the comparison fails.
    EXPECT_EQ(
        Scalar(*FDb,
               QStringLiteral("select ordertaxnum from rro_docs where id = :D and doc_status = 1"),
               {{"D", doc}})
            .toString(),
        FDouble.FiscalDocs().last().OrderTaxNum);
  }
  EXPECT_EQ(FService->PendingCount(FShift), 0);
}

TEST_F(FiscalQueue, a_sale_goes_out_as_the_database_builds_it_and_prints_with_its_own_fields) {
  // Two at 22.75 cost 45.50; with 50 handed over, PROVIDED is 50.00 and REMAINS 4.50.
  const int check =
      NewReceipt(*FDb, {{QStringLiteral("22.75"), QStringLiteral("2")}}, 1, QStringLiteral("50"));
  FService->FiscalizeReceipt(check, FShift);
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  const int doc = DocOf(check);
  // The UID and the local number are given out when the document is made, so they are read back
  // and put into the expected text. Everything else is compared byte for byte, including the order
  // of the elements and the escaping of quotes, ampersands and angle brackets.
  const QString uid =
      Scalar(*FDb, QStringLiteral("select doc_uid from rro_docs where id = :D"), {{"D", doc}})
          .toString();
  const QString localnum =
      Scalar(*FDb, QStringLiteral("select localnum from rro_docs where id = :D"), {{"D", doc}})
          .toString();
  const QByteArray expected =
      "<?xml version=\"1.0\" "
      "encoding=\"UTF-8\"?><CHECK><CHECKHEAD><DOCTYPE>0</DOCTYPE><DOCSUBTYPE>0</DOCSUBTYPE><UID>" +
      uid.toUtf8() +
      "</UID><TIN>3012345678</TIN><ORGNM>ФОП Коваль</ORGNM><POINTNM>Кав&apos;ярня "
      "&quot;Ранок&quot;</POINTNM>"
      "<POINTADDR>Київ, вул. Січова, "
      "5</POINTADDR><ORDERDATE>16122026</ORDERDATE><ORDERTIME>093015</ORDERTIME>"
      "<ORDERNUM>" +
      localnum.toUtf8() + "</ORDERNUM><CASHDESKNUM>1</CASHDESKNUM><CASHREGISTERNUM>" +
      FRegNum.toUtf8() +
      "</CASHREGISTERNUM><CASHIER>Олена "
      "Бондар</CASHIER><VER>1</VER></CHECKHEAD><CHECKTOTAL><SUM>45.50</SUM></CHECKTOTAL>"
      "<CHECKPAY><ROW "
      "ROWNUM=\"1\"><PAYFORMCD>0</PAYFORMCD><PAYFORMNM>Готівка</PAYFORMNM><SUM>45.50</"
      "SUM><PROVIDED>50.00"
      "</PROVIDED><REMAINS>4.50</REMAINS></ROW></CHECKPAY><CHECKBODY><ROW "
      "ROWNUM=\"1\"><CODE>2000000000015</CODE>"
      "<NAME>Кава &lt;еспресо&gt; &amp; "
      "молоко</NAME><AMOUNT>2.000</AMOUNT><PRICE>22.75</PRICE><COST>45.50</COST></ROW>"
      "</CHECKBODY></CHECK>";
  EXPECT_EQ(FDouble.FiscalDocs().last().XML, expected);

  TPrintReceipt r = PrintDocs::ReadReceipt(*FDb, check);
  // The printed date and time come from the receipt and not from the service's fixed clock, so
  // they are set by hand to make the output predictable.
  r.Date = QDate(2026, 12, 16);
  r.Time = QTime(9, 30, 15);
  const TPellixJson printed =
      PrintDocs::RROCheck(QStringLiteral("AB12CD34"), PrintDocs::ReadFiscalFields(*FDb, FRRO), r,
                          QStringLiteral("https://tax.example/q"));
  const std::string taxnum = FDouble.FiscalDocs().last().OrderTaxNum.toStdString();
  // Unlike the XML, the printout carries amounts as numbers (22.75, 45.5) and the name without XML
  // escapes. Its receipt number is the one the service gave, and the barcode value ends with the
  // receipt's id.
  EXPECT_EQ(
      printed.dump(),
      R"({"meta":{"type":"receipt"},"header":{"rro_orgname":"ФОП Коваль","rro_pointname":"Кав'ярня \"Ранок\"",)"
      R"("rro_pointaddr":"Київ, вул. Січова, 5","rro_tin":"3012345678","rro_fn":")" +
          FRegNum.toStdString() + R"(","rro_receiptno":")" + taxnum +
          R"(","date":"16.12.2026","time":"09:30:15","barcode":{"type":"CODE128",)"
          R"("value":"AB12CD3403)" +
          std::to_string(check) +
          R"("}},"content":[{"name":"Кава <еспресо> & молоко",)"
          R"("code":"2000000000015","price":22.75,"amount":2.0}],"footer":{"summ":45.5,"discount":0.0,"total":45.5,)"
          R"("payments":[{"name":"Готівка","value":45.5,"provided":50.0,"remains":4.5}],"qr":{"value":"https://tax.example/q"}}})");
}

TEST_F(FiscalQueue, a_receipt_or_a_return_is_fiscalised_once_and_a_receipt_cancelled_once) {
  const int check = NewReceipt(*FDb, {{QStringLiteral("5.00"), QStringLiteral("1")}});
  EXPECT_EQ(FService->StornoReceipt(check, FShift).Message,
            QStringLiteral("Ви не можете сторнувати нефіскалізований чек."));
  FService->FiscalizeReceipt(check, FShift);
  // Refused while the first request is still waiting in the queue, not only after it is
  // registered: id 0 and a message for the cashier.
  TPRROSubmitResult again = FService->FiscalizeReceipt(check, FShift);
  EXPECT_EQ(again.RRODocID, 0);
  EXPECT_EQ(again.Message,
            QStringLiteral("Чек уже фіскалізовано або він стоїть у черзі фіскалізації."));
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  // Cancelling needs the sale registered, which the step above did. The repeat is refused although
  // the first cancellation is still waiting.
  EXPECT_GT(FService->StornoReceipt(check, FShift).RRODocID, 0);
  EXPECT_EQ(FService->StornoReceipt(check, FShift).RRODocID, 0);
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  // DocOf now gives the cancellation, the newest row of this receipt. The sale is the row just
  // before it, which holds because nothing else was queued in between.
  EXPECT_TRUE(FDouble.FiscalDocs().last().XML.contains("<ORDERSTORNUM>" +
                                                       TaxNum(DocOf(check) - 1).toUtf8()));
  // This receipt is cancelled already, yet the message is about the shift: the shift is checked
  // first.
  EXPECT_EQ(FService->StornoReceipt(check, 999999).Message,
            QStringLiteral("Немає відкритої фіскальної зміни."));
  // A return too goes out once, whether asked again as a return or as a sale.
  const int ret = NewReceipt(*FDb, {{QStringLiteral("5.00"), QStringLiteral("-1")}});
  EXPECT_GT(FService->FiscalizeReturn(ret, FShift).RRODocID, 0);
  for (const TPRROSubmitResult& r :
       {FService->FiscalizeReturn(ret, FShift), FService->FiscalizeReceipt(ret, FShift)}) {
    EXPECT_EQ(r.RRODocID, 0);
    EXPECT_EQ(r.Message,
              QStringLiteral("Чек уже фіскалізовано або він стоїть у черзі фіскалізації."));
  }
  EXPECT_EQ(Scalar(*FDb, QStringLiteral("select count(*) from rro_docs where check_id = :C"),
                   {{"C", ret}})
                .toInt(),
            1);
}

TEST_F(FiscalQueue, every_document_kind_goes_out_in_its_layout) {
  const int sale = NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("3")}});
  FService->FiscalizeReceipt(sale, FShift);
  ASSERT_EQ(FService->DrainOneStep(FShift), drRegistered);
  const QString saleNum = TaxNum(DocOf(sale));
  const int back = NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("-1")}});
  Exec(*FDb, QStringLiteral("update out_check set note = :N where id = :C"),
       {{"N", saleNum}, {"C", back}});
  FService->FiscalizeReturn(back, FShift);
  FService->ServiceCashinout(FShift, 2, TDecimal::FromMantissa(10050, 2));
  FService->ServiceCashinout(FShift, 4, TDecimal(40));
  // Stops at the first step that registers nothing, be it an empty queue or a failure. A failure
  // shows later, when the number of documents is compared.
  while (FService->DrainOneStep(FShift) == drRegistered) {
  }
  // The cancellation is still waiting when the Z report is asked for, yet the report that goes out
  // omits the sale: sales are 0.00 instead of 30.00, while the return's 10.00 and the cash of
  // 100.50 and 40.00 stay.
  FService->StornoReceipt(sale, FShift);
  FService->SendZReport(FShift);
  FService->SendShiftClose(FShift);
  while (FService->DrainOneStep(FShift) == drRegistered) {
  }
  // Each document's head as the register's: its kind, UID and local number.
  QList<QByteArray> heads;
  TFbQuery q(FDb.get(), FDb->WriteTransaction());
  // Local numbers follow the order of sending, so row i here is document i at the double; the
  // expected list relies on that.
  q.SetSQL(
      QStringLiteral("select doc_type, doc_subtype, doc_uid, localnum from rro_docs where shift_id "
                     "= :S order by localnum"));
  q.SetParams({{"S", FShift}});
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    // The Z report, type 32768, has its own root element and no DOCTYPE. Only type 0 carries a
    // DOCSUBTYPE; the opening, type 100, has none.
    const int type = q.Field(0).AsInteger();
    QByteArray h = type == 32768
                       ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZREP><ZREPHEAD>"
                       : "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CHECK><CHECKHEAD><DOCTYPE>" +
                             QByteArray::number(type) + "</DOCTYPE>";
    if (type == 0)
      h += "<DOCSUBTYPE>" + QByteArray::number(q.Field(1).AsInteger()) + "</DOCSUBTYPE>";
    // The head is left open, because a return and a cancellation add the sale's number before it
    // closes.
    h += "<UID>" + q.Field(2).AsString().toUtf8() +
         "</UID><TIN>3012345678</TIN><ORGNM>ФОП Коваль</ORGNM><POINTNM>Кав&apos;ярня "
         "&quot;Ранок&quot;</POINTNM>"
         "<POINTADDR>Київ, вул. Січова, "
         "5</POINTADDR><ORDERDATE>16122026</ORDERDATE><ORDERTIME>093015</ORDERTIME><ORDERNUM>" +
         QByteArray::number(q.Field(3).AsInteger()) +
         "</ORDERNUM><CASHDESKNUM>1</CASHDESKNUM><CASHREGISTERNUM>" + FRegNum.toUtf8() +
         "</CASHREGISTERNUM><CASHIER>Олена Бондар</CASHIER><VER>1</VER>";
    heads << h;
  }
  q.Close();
  FDb->WriteTransaction()->Commit();
  // Stops here on a missing row, since heads[0] to heads[7] are read below: opening, sale, return,
  // cash in, cash out, cancellation, Z report and close.
  ASSERT_EQ(heads.size(), 8);
  const QByteArray cash = "<PAYFORMCD>0</PAYFORMCD><PAYFORMNM>Готівка</PAYFORMNM>";
  // No sum handed over was given for this sale, so its payment row has no PROVIDED or REMAINS,
  // unlike the sale paid with 50.
  const QList<QByteArray> expected = {
      heads[0] + "</CHECKHEAD></CHECK>",
      heads[1] +
          "</CHECKHEAD><CHECKTOTAL><SUM>30.00</SUM></CHECKTOTAL><CHECKPAY><ROW ROWNUM=\"1\">" +
          cash +
          "<SUM>30.00</SUM></ROW></CHECKPAY><CHECKBODY><ROW "
          "ROWNUM=\"1\"><CODE>2000000000015</CODE><NAME>Кава &lt;еспресо&gt; "
          "&amp; "
          "молоко</NAME><AMOUNT>3.000</AMOUNT><PRICE>10.00</PRICE><COST>30.00</COST></ROW></"
          "CHECKBODY></CHECK>",
      heads[2] + "<ORDERRETNUM>" + saleNum.toUtf8() +
          "</ORDERRETNUM></CHECKHEAD><CHECKTOTAL><SUM>10.00</SUM></CHECKTOTAL>"
          "<CHECKPAY><ROW ROWNUM=\"1\">" +
          cash +
          "<SUM>10.00</SUM></ROW></CHECKPAY><CHECKBODY><ROW ROWNUM=\"1\"><CODE>"
          "2000000000015</CODE><NAME>Кава &lt;еспресо&gt; &amp; "
          "молоко</NAME><AMOUNT>1.000</AMOUNT><PRICE>10.00</PRICE>"
          "<COST>10.00</COST></ROW></CHECKBODY></CHECK>",
      heads[3] +
          "</CHECKHEAD><CHECKTOTAL><SUM>100.50</SUM></CHECKTOTAL><CHECKPAY><ROW ROWNUM=\"1\">" +
          cash + "<SUM>100.50</SUM></ROW></CHECKPAY></CHECK>",
      heads[4] +
          "</CHECKHEAD><CHECKTOTAL><SUM>40.00</SUM></CHECKTOTAL><CHECKPAY><ROW ROWNUM=\"1\">" +
          cash + "<SUM>40.00</SUM></ROW></CHECKPAY></CHECK>",
      heads[5] + "<ORDERSTORNUM>" + saleNum.toUtf8() + "</ORDERSTORNUM></CHECKHEAD></CHECK>",
      // The cancelled sale is out of the totals.
      heads[6] +
          "</ZREPHEAD><ZREPREALIZ><SUM>0.00</SUM></ZREPREALIZ><ZREPRETURN><SUM>10.00</SUM></"
          "ZREPRETURN><ZREPBODY>"
          "<SERVICEINPUT>100.50</SERVICEINPUT><SERVICEOUTPUT>40.00</SERVICEOUTPUT></ZREPBODY></"
          "ZREP>",
      heads[7] + "</CHECKHEAD></CHECK>"};
  const auto docs = FDouble.FiscalDocs();
  ASSERT_EQ(docs.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(docs[i].XML, expected[i]) << i;
}

TEST_F(FiscalQueue, outcomes_are_stored_by_kind_and_a_stale_one_is_not_returned) {
  // The outcome goes with the stored kind: drRetryable 1, drRejected 2, drError 3. A 500 counts as
  // an error of the service, a 422 as a refusal, and a 200 whose result is Error as a refusal too,
  // although its HTTP status looks like success.
  struct {
    const char* name;
    TPellixReply reply;
    TPRRODrainOutcome drain;
    int kind;
  } rows[] = {
      {"503 gateway", {503, "{\"message\":\"gw\"}"}, drRetryable, 1},
      // A gateway's time-out or bad answer: the document may still register, never refused.
      {"504 gateway time-out", {504, "{\"message\":\"timeout\"}"}, drRetryable, 1},
      {"502 bad gateway", {502, "{\"message\":\"bad\"}"}, drRetryable, 1},
      {"500 internal", {500, "{\"message\":\"int\"}"}, drError, 3},
      {"422 refused", {422, "{\"message\":\"no\"}"}, drRejected, 2},
      {"Error without status", {200, "{\"result\":\"Error\",\"message\":\"ДПС\"}"}, drRejected, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row has a document of its own. After every failure, a refusal included, the document
    // stays in the queue, so the step at the end of the row must register it before the next row
    // adds another.
    const int shiftDoc =
        FService->ServiceCashinout(FShift, 2, TDecimal::FromMantissa(1000, 2)).RRODocID;
    FDouble.SetReply("POST", "/api/rro/*", row.reply);
    EXPECT_EQ(FService->DrainOneStep(FShift), row.drain);
    EXPECT_EQ(Scalar(*FDb, QStringLiteral("select last_error_kind from rro_docs where id = :D"),
                     {{"D", shiftDoc}})
                  .toInt(),
              row.kind);
    // A new wait does not take the earlier attempt's outcome for its own.
    EXPECT_EQ(FService->WaitForCompletion(shiftDoc, 0).Outcome, poRetryable);
    FDouble.ClearReplies();
    EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
  }
}

TEST_F(FiscalQueue, only_administrators_discard_and_only_what_never_reached_the_service) {
  const int a = FService->ServiceCashinout(FShift, 2, TDecimal(1)).RRODocID;
  const int b = FService->ServiceCashinout(FShift, 4, TDecimal(1)).RRODocID;
  const int c = FService->ServiceCashinout(FShift, 2, TDecimal(2)).RRODocID;
  // Reads the number afresh on each call, because discarding renumbers what is left.
  auto num = [&](int doc) {
    return Scalar(*FDb, QStringLiteral("select localnum from rro_docs where id = :D"), {{"D", doc}})
        .toInt();
  };
  // Remembered before the discard: b must take over this number and c the next, so that no gap
  // appears in the sequence.
  const int na = num(a);
  // Seller, operator, analyst and manager are refused; an administrator and a developer discard.
  for (int rights : {1, 2, 5, 6}) {
    SCOPED_TRACE(rights);
    EXPECT_FALSE(FService->DiscardPending(a, {1, rights, QStringLiteral("помилка касира")}));
  }
  // The database takes the worker from the attachment's login, as the dialog makes it.
  KorvenaTest::RunIsql(
      QStringLiteral("update or insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH) values "
                     "(9203, 'Адмін', 3, 'q_admin', 'ad01') "
                     "matching (ID); update or insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, "
                     "PASS_HASH) values (9204, 'Розробник', 4, "
                     "'q_dev', 'de01') matching (ID); commit;"));
  Exec(*FDb, QStringLiteral("execute procedure LOGIN_USER_BY_CREDS('q_admin', 'ad01')"));
  EXPECT_TRUE(FService->DiscardPending(a, {9203, 3, QStringLiteral("помилка касира")}));
  // This one is last in the queue, so discarding it moves nothing: b and c keep the numbers they
  // got when a was discarded.
  const int d = FService->ServiceCashinout(FShift, 2, TDecimal(3)).RRODocID;
  Exec(*FDb, QStringLiteral("execute procedure LOGIN_USER_BY_CREDS('q_dev', 'de01')"));
  EXPECT_TRUE(FService->DiscardPending(d, {9204, 4, QStringLiteral("помилка касира")}));
  EXPECT_EQ(num(b), na);
  EXPECT_EQ(num(c), na + 1);
  // Sent, the reply lost: it may be registered, so it stays.
  TPellixReply lost;
  lost.Act = true;
  lost.Drop = true;
  FDouble.SetReply("POST", "/api/rro/*", lost);
  EXPECT_EQ(FService->DrainOneStep(FShift), drRetryable);
  // Refused in spite of the administrator's rights, 3, because the step before has already sent b.
  EXPECT_FALSE(FService->DiscardPending(b, {2, 3, QStringLiteral("x")}));
  FDouble.ClearReplies();
  EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
  // The opening and b. The discarded a and d never reached the double, and c is still waiting.
  EXPECT_EQ(FDouble.FiscalDocs().size(), 2);
}

TEST_F(FiscalQueue,
       the_queue_list_names_what_waits_and_the_drain_finds_a_shift_with_pending_documents) {
  const int check = NewReceipt(*FDb, {{QStringLiteral("5.00"), QStringLiteral("1")}});
  FService->FiscalizeReceipt(check, FShift);
  FService->SendZReport(FShift);
  QStringList names;
  TFbQuery q(FDb.get(), FDb->WriteTransaction());
  // Runs the query the service publishes for the queue list; P1 is the shift and P2 the register.
  // Rows are expected in the order of queueing, the sale before the Z report.
  q.SetSQL(QString::fromUtf8(TPRROService::FiscalQueueSQL));
  q.SetParams({{"P1", FShift}, {"P2", FRRO}});
  for (q.ExecQuery(); !q.Eof(); q.Next())
    names << q.FieldByName(QStringLiteral("DOC_NAME")).AsString();
  q.Close();
  FDb->WriteTransaction()->Commit();
  EXPECT_EQ(names, QStringList({QStringLiteral("Чек продажу"), QStringLiteral("Z-звіт")}));
  // With no shift named, the one that has waiting documents is found. A shift that is named comes
  // back as it is, even 77, which this test never opened.
  EXPECT_EQ(FService->ShiftToDrain(0, 0), FShift);
  EXPECT_EQ(FService->ShiftToDrain(77, 1), 77);
  while (FService->DrainOneStep(FShift) == drRegistered) {
  }
  // The shift is still open, but nothing waits in it any more, so there is none to drain.
  EXPECT_EQ(FService->ShiftToDrain(0, 0), 0);
}

// Every reply of the service is read by one rule, so that the shift checks of the sale screen
// and of the drain and the X report's comparison never read one reply two ways.
TEST(PrintDocuments, the_services_numbers_and_flags_read_one_way_in_every_reply) {
  // The fallback is -7, so it marks the values that are no number. Text is trimmed, a decimal
  // comma reads like a point (100,50 is 100.5) and an integer drops the fraction (2.75 is 2). The
  // word true sets the flag but gives no number; null, a missing member and other text give the
  // fallback and false.
  const struct {
    const char* Value;  // the member "v", as JSON; null: no member
    int Int;
    double Number;
    bool Flag;
  } cases[] = {
      {"1", 1, 1, true},
      {"\"1\"", 1, 1, true},
      {"\" 1 \"", 1, 1, true},
      {"1.0", 1, 1, true},
      {"2.75", 2, 2.75, true},
      {"\"100,50\"", 100, 100.5, true},
      {"\"100.50\"", 100, 100.5, true},
      {"0", 0, 0, false},
      {"\"true\"", -7, -7, true},
      {"\"TRUE \"", -7, -7, true},
      {"true", -7, -7, true},
      {"false", -7, -7, false},
      {"\"abc\"", -7, -7, false},
      {"null", -7, -7, false},
      {nullptr, -7, -7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value ? c.Value : "missing");
    const TPellixJson o = c.Value ? TPellixJson::parse(std::string("{\"v\":") + c.Value + "}")
                                  : TPellixJson::object();
    EXPECT_EQ(PellixJsonInt(o, "v", -7), c.Int);
    EXPECT_DOUBLE_EQ(PellixJsonNumber(o, "v", -7), c.Number);
    EXPECT_EQ(PellixJsonBool(o, "v"), c.Flag);
  }
  // A sum the service writes as text is the same sum: no "Значення з БД" line for it.
  const TPellixJson server = TPellixJson::parse(
      R"({"Totals":{"Real":{"Sum":"100,50","PayForm":[{"PayFormName":"Картка","Sum":"40"}],"Ret":" 0 ","ServiceInput":5.0,"ServiceOutput":0}}})");
  const TPellixJson db = TPellixJson::parse(
      R"({"Totals":{"Real":{"Sum":100.5,"PayForm":[{"PayFormName":"Картка","Sum":40}],"Ret":0,"ServiceInput":5,"ServiceOutput":0}}})");
  const QDate day(2026, 12, 16);
  EXPECT_EQ(PrintDocs::XReport(false, day, QTime(18, 5), server, db)["content"].dump().find(
                "Значення з БД"),
            std::string::npos);
}

TEST(PrintDocuments, reports_carry_their_own_titles_sums_and_qr) {
  const TPrintFiscalFields f{QStringLiteral("ФОП"), QStringLiteral("Точка"),
                             QStringLiteral("Адреса"), QStringLiteral("3012345678"),
                             QStringLiteral("4000")};
  const QDate day(2026, 12, 16);
  const QTime now(18, 5, 0);
  // Rates are added with their signs: 10 and -3 give 7.0.
  EXPECT_EQ(PrintDocs::TaxReport(day, day, day, now,
                                 {{QStringLiteral("А"), TDecimal(10)},
                                  {QStringLiteral("Б"), TDecimal(-3)}})["footer"]
                .dump(),
            R"([{"name":"Всього за день","value":7.0}])");
  // A period without rows still gives a whole report, with an empty content and a total of 0.0.
  EXPECT_EQ(
      PrintDocs::TaxReport(day, day, day, now, {}).dump(),
      R"({"meta":{"type":"report"},"header":{"title":"Звіт по податкових ставках за період з 16.12.2026 по 16.12.2026",)"
      R"("date":"16.12.2026","time":"18:05:00"},"content":[],"footer":[{"name":"Всього за день","value":0.0}]})");
  const TPellixJson server = TPellixJson::parse(
      R"({"Totals":{"Real":{"Sum":100,"PayForm":[{"PayFormName":"Картка","Sum":40}],"Ret":0,"ServiceInput":5,"ServiceOutput":0}}})");
  // Only the card payment differs: 40 from the service, none in the database. The database line
  // therefore appears once, right after the card, with 0.0; equal sums get no such line.
  const TPellixJson db = TPellixJson::parse(
      R"({"Totals":{"Real":{"Sum":100,"PayForm":[],"Ret":0,"ServiceInput":5,"ServiceOutput":0}}})");
  const TPellixJson z = PrintDocs::XReport(true, day, now, server, db);
  EXPECT_EQ(z["header"]["title"], "Z-звіт по фіскальній зміні");
  EXPECT_EQ(
      z["content"].dump(),
      R"([{"name":"Загальна виручка","price":100.0},{"name":"Картка","price":40.0},{"name":"Значення з БД","price":0.0},)"
      R"({"name":"Повернення","price":0.0},{"name":"Службове внесення","price":5.0},{"name":"Службова видача","price":0.0}])");
  // Without the service's totals the content is a single notice line, although the database side
  // holds sums.
  EXPECT_EQ(PrintDocs::XReport(false, day, now, TPellixJson(), db)["content"].dump(),
            R"([{"name":"Звіт у базі даних порожній!!!","price":0}])");
  // A mantissa of 4550 with scale 2 is 45.50, printed as the number 45.5. The cancelled receipt's
  // number serves both as the receipt number and as the code of the line.
  const TPellixJson st =
      PrintDocs::RROStCheck(f, QStringLiteral("777"), TDecimal::FromMantissa(4550, 2), day, now,
                            QStringLiteral("https://tax.example/777"));
  EXPECT_EQ(
      st.dump(),
      R"({"meta":{"type":"receipt"},"header":{"title":"Сторнування чеку","rro_orgname":"ФОП","rro_pointname":"Точка",)"
      R"("rro_pointaddr":"Адреса","rro_tin":"3012345678","rro_fn":"4000","rro_receiptno":"777","date":"16.12.2026",)"
      R"("time":"18:05:00"},"content":[{"name":"Сторнування чеку","code":"777","price":45.5,"amount":1}],)"
      R"("footer":{"qr":{"value":"https://tax.example/777"}}})");
}

}  // namespace
