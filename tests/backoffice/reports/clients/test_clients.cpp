// The client reports opened from Dorva's menu: the regular clients' sums and documents, the
// purchases per counterparty or type, and the distributors' report with the payment to one.
#include <QLabel>
#include <QLineEdit>

#include "cagents/d_payment.h"
#include "cagents/d_selcagent.h"
#include "clients_fixture.h"
#include "d_reducedlgs.h"
#include "f_clients.h"
#include "f_repclpurchases.h"
#include "f_repnetmarketing.h"
#include "widgets/u_messages.h"

using namespace ClientReportsTest;

namespace {

// GoogleTest takes ownership of the environment, so nothing may delete it. The initializer runs
// before main, which registers the environment ahead of RUN_ALL_TESTS, as GoogleTest requires.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DorvaTest::TEnvironment);

using ClientReports = TClientCase;

// The expected sums are computed from the receipt tables, so they follow changes in the seeded
// prices. The ids, the document count and the names are literals tied to the seeded rows. The sums
// by hand have no date bounds, so they match only while every committed receipt of client 960 lies
// in the period the window opens with.
TEST_F(ClientReports,
       regular_clients_sum_their_receipts_and_list_goods_credit_from_before_the_period) {
  // The static initializer inserts the credit once per process. If the body ran again with a
  // second insert, the document list below would hold more than its three rows. The insert leaves
  // out TOVAR_SLL, so the CLIENT_CREDYT check reads that price back from the table and assumes no
  // value.
  static const bool credit = [] {
    Exec(
        "insert into S_TOVARCREDYT (CAGENT_ID, TOVAR_ID, TOVAR_AMOUNT, TOVAR_DATE) values (960, "
        "5002, 3, '2025-06-01 12:00:00')");
    return true;
  }();
  (void)credit;
  auto* w = OpenByMenu<TfrmRpClients>("mniRepClients");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsClients->Locate("CLIENT_ID", 960));
  const TFbParamList client{{"C", 960}};
  EXPECT_EQ(DecimalOf(w->fdsClients->FieldValue("CLIENT_CACHE")),
            Money("select sum(B.AMOUNT * B.SLL_PRICE) from OUT_CHECKBODY B join OUT_CHECK C on "
                  "C.ID = B.CHECK_ID "
                  "where C.EXT_CONTRAGENT = :C and C.COMMITED = 1",
                  client));
  // The discount given is the list price less the paid price, times the amount. Two pieces listed
  // at 10 and sold at 9 would give 2 * (10 - 9) = 2.
  EXPECT_EQ(DecimalOf(w->fdsClients->FieldValue("CLIENT_REDUCE")),
            Money("select sum(B.AMOUNT * (B.OUT_PRICE - B.SLL_PRICE)) from OUT_CHECKBODY B join "
                  "OUT_CHECK C "
                  "on C.ID = B.CHECK_ID where C.EXT_CONTRAGENT = :C and C.COMMITED = 1",
                  client));
  EXPECT_EQ(DecimalOf(w->fdsClients->FieldValue("CLIENT_CREDYT")),
            Money("select sum(TOVAR_AMOUNT * TOVAR_SLL) from S_TOVARCREDYT where CAGENT_ID = :C",
                  client));
  // Over the cost of the goods' last committed delivery.
  EXPECT_EQ(DecimalOf(w->fdsClients->FieldValue("CLIENT_CACHE_INC")),
            Money("select sum(B.AMOUNT * (B.SLL_PRICE - (select first 1 L.PRICE from "
                  "INC_DELIVERYBODY L join INC_DELIVERY D "
                  "on D.ID = L.DELIVERY_ID where L.TOVAR_ID = B.TOVAR_ID and L.DELETED = 0 and "
                  "D.COMMITED = 1 "
                  "order by D.DOC_DATE desc, L.ID desc))) from OUT_CHECKBODY B join OUT_CHECK C on "
                  "C.ID = B.CHECK_ID "
                  "where C.EXT_CONTRAGENT = :C and C.COMMITED = 1",
                  client));
  EXPECT_FALSE(w->fdsClients->Locate("CLIENT_ID", 962));  // a wholesaler is no regular client

  // The client's documents: its two receipts of the period and the old goods credit.
  w->fdsDocs->FetchAll();
  ASSERT_EQ(w->fdsDocs->RecordCount(), 3);
  // Locate makes the credit the current row, and the three checks below read from it. They must
  // stay ahead of the next Locate, which moves to receipt 6001.
  ASSERT_TRUE(w->fdsDocs->Locate("DOC_TYPE", 19));
  EXPECT_EQ(w->fdsDocs->FieldValue("NAME").toString(), QStringLiteral("Товарний кредит"));
  EXPECT_EQ(w->fdsDocs->FieldValue("DOC_NUMBER").toString(), QStringLiteral("Без номера"));
  EXPECT_EQ(w->fdsDocs->FieldValue("DOC_DATE").toDate(), QDate(2025, 6, 1));
  // The goods of a receipt follow the document chosen.
  ASSERT_TRUE(w->fdsDocs->Locate("DOC_ID", 6001));
  // The goods list may refill some time after the document changes, so the test polls until one
  // row is there. Reading the price straight after Locate could see the goods of the document
  // chosen before.
  EXPECT_TRUE(WaitUntil([w] { return w->fdsTovar->Active() && w->fdsTovar->RecordCount() == 1; }));
  EXPECT_EQ(DecimalOf(w->fdsTovar->FieldValue("SELL_PRICE")),
            DecimalOf(Scalar("select SLL_PRICE from OUT_CHECKBODY where CHECK_ID = 6001")));
  EXPECT_EQ(w->fdsTovar->FieldValue("NAME").toString(), QStringLiteral("Цукор"));

  // A period without the receipts keeps the credit row only.
  w->SetStartDate(QDate(2026, 5, 1));
  w->SetStopDate(QDate(2026, 5, 31));
  // Client 960 has to stay listed although it bought nothing in May 2026. The row is located again
  // because the new dates reload the list, and the zero below must be read from this client's row.
  ASSERT_TRUE(w->fdsClients->Locate("CLIENT_ID", 960));
  EXPECT_TRUE(DecimalOf(w->fdsClients->FieldValue("CLIENT_CACHE")).IsZero());
  w->fdsDocs->FetchAll();
  ASSERT_EQ(w->fdsDocs->RecordCount(), 1);
  EXPECT_EQ(w->fdsDocs->FieldValue("DOC_TYPE").toInt(), 19);
}

// This only arms a handler, so call it before the click that opens the dialog. That click does not
// return until the modal dialog closes, and the handler is what presses OK. The id is captured by
// value because the handler runs after this function has returned.
void PickCounterparty(int id) {
  KorvenaTest::OnNextDialog<TdlgSelCAgent>({[id](TdlgSelCAgent* d) {
    d->SetCID(id);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
}

void PickType(int type) {
  KorvenaTest::OnNextDialog<TdlgSelCAgentType>({[type](TdlgSelCAgentType* d) {
    d->SetCTypeID(type);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
}

// One window goes through all the steps, so their order matters. Each choice has to replace the
// one left by the step before: choosing type 9 after counterparty 962 must leave CAgent empty, and
// choosing 961 after that must leave CType empty.
TEST_F(ClientReports,
       purchases_follow_the_last_choice_of_counterparty_or_type_and_clear_the_other) {
  auto* w = OpenByMenu<TfrmRpClientsPurchases>("mniRepPurchases");
  ASSERT_NE(w, nullptr);
  // The join to R_CONTRAGENTS lets one query serve both kinds of condition put in for %1, on the
  // type in A or on the counterparty in C.
  const QString byHand = QStringLiteral(
      "select sum(B.AMOUNT * B.SLL_PRICE) from OUT_CHECKBODY B join OUT_CHECK C on C.ID = "
      "B.CHECK_ID "
      "join R_CONTRAGENTS A on A.ID = C.EXT_CONTRAGENT where C.COMMITED = 1 and %1");
  // An empty choose means the window is checked just as it opened. A null cagent or ctype is an
  // expected value too: it says that no such choice may be in force.
  struct Step {
    const char* name;
    std::function<void()> choose;
    QVariant cagent, ctype;
    QString where;
  };
  const std::vector<Step> steps{
      {"opening: every regular buyer", nullptr, QVariant(), 9, "A.CTYPE = 9"},
      {"a counterparty", [] { PickCounterparty(962); }, 962, QVariant(), "C.EXT_CONTRAGENT = 962"},
      {"a type after a counterparty", [] { PickType(9); }, QVariant(), 9, "A.CTYPE = 9"},
      {"a counterparty after a type", [] { PickCounterparty(961); }, 961, QVariant(),
       "C.EXT_CONTRAGENT = 961"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.choose) {
      s.choose();
      // The handler is armed by now, so the click can open its dialog. A step expecting no
      // counterparty is a choice by type, which is why the null cagent selects the group button.
      QTest::mouseClick(s.cagent.isNull() ? w->Button("btnSelGroup") : w->Button("btnSelCagent"),
                        Qt::LeftButton);
    }
    EXPECT_EQ(w->CAgent(), s.cagent);
    EXPECT_EQ(w->CType(), s.ctype);
    const TDecimal expected = Money(byHand.arg(s.where));
    EXPECT_EQ(Total(w->fdsReport, "TOVAR_SUMM"), expected);
    EXPECT_TRUE(w->lblGeneral->text().startsWith(QStringLiteral("Сума продаж: ") +
                                                 expected.ToString(2) + QStringLiteral(". ")))
        << w->lblGeneral->text().toStdString();
  }
}

// A payment booked at :STORAGE to the distributor with that sum.
int PaymentsOf(const char* summ) {
  // The count looks at neither COMMITED nor STORAGE, so 0 means that not even an unbooked payment
  // was left behind. Booking and storage are checked by separate queries in the test. The doubled
  // apostrophe is SQL quoting for a single one.
  return Scalar(
             "select count(*) from M_MONEY where EXT_CONTRAGENT = 970 and PAY_SUMM = :S and "
             "DESTINATION = 'Оплата дистриб''ютору'",
             {{"S", QString::fromLatin1(summ)}})
      .toInt();
}

TEST_F(ClientReports, a_distributor_is_paid_in_one_transaction_and_never_from_an_empty_report) {
  auto* w = OpenByMenu<TfrmRpNetMarketing>("mniRepNetmarketing");
  ASSERT_NE(w, nullptr);
  QToolButton* pay = w->Button("btnAddZeroDebet");
  ASSERT_TRUE(w->fdsMarketers->Locate("ID", 971));
  EXPECT_FALSE(pay->isEnabled());  // nobody to pay
  EXPECT_FALSE(w->Button("btnGotoDoc")->isEnabled());
  ASSERT_TRUE(w->fdsMarketers->Locate("ID", 970));
  // No dates until the period is changed: both linked receipts.
  EXPECT_EQ(Total(w->fdsReport, "DOC_SUMM"),
            Money("select sum(B.AMOUNT * B.SLL_PRICE) from OUT_CHECKBODY B "
                  "where B.CHECK_ID in (6001, 6003)"));
  ASSERT_TRUE(pay->isEnabled());

  // A failure while booking leaves nothing stored, and the dialog stays open.
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ; CREATE TRIGGER TEST_M_MONEY_FAIL FOR M_MONEY BEFORE UPDATE AS BEGIN "
      "IF (NEW.COMMITED = 1 AND NEW.PAY_SUMM = 7) THEN EXCEPTION E_USER 'ERROR_TEST' || "
      "ASCII_CHAR(13) || ASCII_CHAR(10) || "
      "'Збій під час проведення.'; END^ SET TERM ; ^ COMMIT;"));
  // The trigger raises its error only on an update that books a payment of exactly 7, so a payment
  // row already inserted has to be rolled back with it. The flag starts false, so the test also
  // fails if the second handler never runs.
  bool stayedOpen = false;
  KorvenaTest::OnNextDialog<TdlgPayment>({[](TdlgPayment* d) {
                                            EXPECT_EQ(d->ReceiverID(), 970);
                                            EXPECT_EQ(d->Reason(),
                                                      QStringLiteral("Оплата дистриб'ютору"));
                                            // Selecting the text first makes the typed digit
                                            // replace it. Otherwise the 7 would join whatever the
                                            // field holds, and the sum would miss the trigger's
                                            // exact comparison.
                                            d->edtSumm->selectAll();
                                            QTest::keyClicks(d->edtSumm, QStringLiteral("7"));
                                            QTest::mouseClick(d->btnOK, Qt::LeftButton);
                                          },
                                          [&stayedOpen](TdlgPayment* d) {
                                            stayedOpen = d->IsModalRunning();
                                            // Cancel ends the modal loop of the dialog that
                                            // survived the error. Without it the click on the pay
                                            // button would not return.
                                            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                                          }});
  QTest::mouseClick(pay, Qt::LeftButton);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(Messages()->Texts().join(" ").contains(QStringLiteral("Збій під час проведення.")))
      << Messages()->Texts().join(" | ").toStdString();
  EXPECT_EQ(PaymentsOf("7"), 0);

  // Another sum, which the failure spares: stored and booked at the program's storage and cash desk
  // at once.
  KorvenaTest::OnNextDialog<TdlgPayment>({[](TdlgPayment* d) {
    d->edtSumm->selectAll();
    QTest::keyClicks(d->edtSumm, QStringLiteral("8"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  QTest::mouseClick(pay, Qt::LeftButton);
  // This is an assertion because the queries below read single values of this one payment and mean
  // nothing without it. The sum must differ from 7, since the trigger is still in the database.
  ASSERT_EQ(PaymentsOf("8"), 1);
  EXPECT_EQ(
      Scalar("select COMMITED from M_MONEY where EXT_CONTRAGENT = 970 and PAY_SUMM = 8").toInt(),
      1);
  EXPECT_EQ(
      Scalar("select STORAGE from M_MONEY where EXT_CONTRAGENT = 970 and PAY_SUMM = 8").toInt(),
      Main()->Session().StorageID());
  EXPECT_EQ(Scalar("select count(*) from M_CALCS C join M_MONEY M on M.ID = C.MONEY_ID where "
                   "M.EXT_CONTRAGENT = 970 "
                   "and M.PAY_SUMM = 8")
                .toInt(),
            1);  // booked once
}

}  // namespace
