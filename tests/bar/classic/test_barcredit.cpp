// An order of the classic list converted into its client's goods credit from the real Tavlin
// tool bar: the credit rows against the order's lines, the order leaving the list for good,
// and the refusals, each of which leaves the order and the goods credit as they were.
#include "barclassicenv.h"
#include "testlogin.h"
#include "testwait.h"
#include "u_fbdatabase.h"
#include "u_fbtransaction.h"

using namespace BarTest;

namespace {

constexpr int kClient = 9100;
constexpr int kGoneClient = 9101;
const QString kQuestion = QStringLiteral("Занести замовлення в товарний кредит?");
const QString kFailed = QStringLiteral("Не вдалось перетворити чек у товарний кредит.\n");

// The order's header, all its lines and every goods-credit row, as one text.
QString Snapshot(int order) {
  return Scalar(QStringLiteral("select (select order_state || ':' || deleted || ':' || "
                               "coalesce(order_credited, 0) || ':' || "
                               "coalesce(client_id, 0) || ':' || coalesce(order_deposit, 0) from "
                               "cbr_order_head where id = :ID) "
                               "|| '|' || coalesce((select list(id || ':' || deleted || ':' || "
                               "tovar_amount || ':' || sll_price) "
                               "from cbr_order_body where head_id = :ID), '') "
                               "|| '|' || coalesce((select list(id || ':' || cagent_id || ':' || "
                               "tovar_amount) from s_tovarcredyt), '') "
                               "from rdb$database"),
                {{"ID", order}})
      .toString();
}

class OrderCredit : public TBarCase {
 protected:
  int LoginLevel() const override { return 3; }
  void SetUp() override {
    TBarCase::SetUp();
    if (HasFatalFailure()) return;
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, CTYPE) VALUES (%1, "
                       "'Постійний гість', 4) MATCHING (ID); "
                       "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, CTYPE, DELETED) VALUES (%2, "
                       "'Колишній гість', 4, 1) MATCHING (ID); "
                       "COMMIT;")
            .arg(kClient)
            .arg(kGoneClient));
  }
  // A fresh current order with one espresso, the client's card scanned on it.
  int OrderOfClient(int client) {
    const int order = NewOrderWithLine();
    if (order > 0 && client > 0) Bar->ScanDocumentCode(7, client);
    return order;
  }
  void Convert(TMsgAnswer answer) {
    Messages->Clear();
    Messages->Queue({answer, {}});
    Trigger("tbtConvert");
  }
};

TEST_F(OrderCredit, TheOrdersLiveLinesBecomeTheClientsCreditAndTheOrderIsClosedForGood) {
  const int order = OrderOfClient(kClient);
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  // A discounted line, a deleted one, and the order served by another waiter than the user.
  KorvenaTest::RunIsql(
      QStringLiteral("INSERT INTO CBR_ORDER_BODY (HEAD_ID, TOVAR_ID, TOVAR_AMOUNT, SLL_PRICE) "
                     "VALUES (%1, 7001, 2, 30); "
                     "INSERT INTO CBR_ORDER_BODY (HEAD_ID, TOVAR_ID, TOVAR_AMOUNT, DELETED) VALUES "
                     "(%1, 7001, 5, 1); "
                     "UPDATE CBR_ORDER_HEAD SET WAITER_ID = %2 WHERE ID = %1; COMMIT;")
          .arg(order)
          .arg(WorkerOf(2)));
  SetState(order, 4);
  ASSERT_EQ(Bar->CurrentOrderID(), order);
  const QString number =
      Scalar(QStringLiteral("select order_number from cbr_order_head where id = :ID"),
             {{"ID", order}})
          .toString();

  Convert(TMsgAnswer::Yes);
  EXPECT_EQ(Messages->Texts(),
            (QStringList{kQuestion, QStringLiteral("Перетворення завершено успішно")}));
  EXPECT_EQ(
      Scalar(QStringLiteral("select list(tovar_id || ':' || tovar_code || ':' || tovar_amount || "
                            "':' || tovar_inc || ':' || "
                            "tovar_out || ':' || tovar_sll || ':' || operator || ':' || moveout || "
                            "':' || storage || ':' || note, ' ; ') "
                            "from (select * from s_tovarcredyt where cagent_id = :C order by id)"),
             {{"C", kClient}})
          .toString(),
      QStringLiteral("7001:2000000007001:1.000:10.00:35.00:35.00:%1:0:1:Замовлення № %2 ; "
                     "7001:2000000007001:2.000:10.00:35.00:30.00:%1:0:1:Замовлення № %2")
          .arg(WorkerOf(2))
          .arg(number));
  // The credit owes what the order's live lines came to.
  EXPECT_EQ(
      Scalar(QStringLiteral(
                 "select sum(tovar_amount * tovar_sll) from s_tovarcredyt where cagent_id = :C"),
             {{"C", kClient}})
          .value<TDecimal>(),
      Scalar(QStringLiteral("select sll_summ from cbr_order_head where id = :ID"), {{"ID", order}})
          .value<TDecimal>());
  EXPECT_EQ(Scalar(QStringLiteral("select order_state || ':' || deleted || ':' || order_credited "
                                  "from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toString(),
            QStringLiteral("4:1:1"));
  // The database's change reaches the list, which no longer offers the order.
  KT_TRY_VERIFY(!Bar->fdsHeaders->Locate(QStringLiteral("ID"), order), 15000);
  // Nobody brings it back to be paid.
  try {
    KorvenaTest::RunIsql(
        QStringLiteral(
            "UPDATE CBR_ORDER_HEAD SET DELETED = 0, ORDER_STATE = 5 WHERE ID = %1; COMMIT;")
            .arg(order));
    ADD_FAILURE() << "a credited order was brought back";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("ERROR_ORDER_CREDITED"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select order_state || ':' || deleted from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toString(),
            QStringLiteral("4:1"));
}

struct TRefusal {
  const char* Name;
  int Client;
  const char*
      Change;  // SQL run on the order (%1) while the list shows it, as another terminal would
  TMsgAnswer Answer;
  const char* Reason;  // the database's text under the failure; null: only the question is shown
};

TEST_F(OrderCredit, ARefusedConversionSaysWhyAndChangesNothing) {
  const TRefusal cases[] = {
      {"the question answered no", kClient, nullptr, TMsgAnswer::No, nullptr},
      {"paid meanwhile", kClient, "UPDATE CBR_ORDER_HEAD SET ORDER_STATE = 5 WHERE ID = %1",
       TMsgAnswer::Yes, "Замовлення оплачене: занести його в товарний кредит не можна."},
      {"deleted meanwhile", kClient, "UPDATE CBR_ORDER_HEAD SET DELETED = 1 WHERE ID = %1",
       TMsgAnswer::Yes, "Замовлення видалене: занести його в товарний кредит не можна."},
      {"no dish left", kClient, "UPDATE CBR_ORDER_BODY SET DELETED = 1 WHERE HEAD_ID = %1",
       TMsgAnswer::Yes, "У замовленні немає страв: заносити в товарний кредит нічого."},
      {"no client chosen", 0, nullptr, TMsgAnswer::Yes,
       "Для замовлення не вибрано клієнта: товарний кредит записується на клієнта."},
      {"the client is deleted", kGoneClient, nullptr, TMsgAnswer::Yes,
       "Клієнта замовлення не знайдено: товарний кредит записати нема на кого."},
      {"a deposit was taken", kClient, "UPDATE CBR_ORDER_HEAD SET ORDER_DEPOSIT = 50 WHERE ID = %1",
       TMsgAnswer::Yes,
       "На замовлення внесено завдаток: закрийте його оплатою, а не товарним кредитом."},
      {"no waiter to name", kClient, "UPDATE CBR_ORDER_HEAD SET WAITER_ID = NULL WHERE ID = %1",
       TMsgAnswer::Yes, "Не вказано користувача: документ не перетворено."},
  };
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.Name);
    const int order = OrderOfClient(c.Client);
    ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
    // Run in the same turn as the command, before the list hears of the change.
    if (c.Change)
      KorvenaTest::RunIsql(
          QStringLiteral("%1; COMMIT;").arg(QString::fromUtf8(c.Change).arg(order)));
    ASSERT_EQ(Bar->CurrentOrderID(), order);
    const QString before = Snapshot(order);
    Convert(c.Answer);
    QStringList expected{kQuestion};
    if (c.Reason) expected << kFailed + QString::fromUtf8(c.Reason);
    EXPECT_EQ(Messages->Texts(), expected);
    EXPECT_EQ(Snapshot(order), before);
  }
}

TEST_F(OrderCredit, AnOrderAlreadyConvertedOnAnotherTerminalIsNotConvertedAgain) {
  const int order = OrderOfClient(kClient);
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  Convert(TMsgAnswer::Yes);
  ASSERT_EQ(Messages->Texts(),
            (QStringList{kQuestion, QStringLiteral("Перетворення завершено успішно")}));
  // This terminal still shows the order: the second conversion is the database's to refuse.
  ASSERT_EQ(Bar->CurrentOrderID(), order);
  const QString before = Snapshot(order);
  Convert(TMsgAnswer::Yes);
  EXPECT_EQ(Messages->Texts(),
            (QStringList{kQuestion,
                         kFailed + QStringLiteral("Замовлення вже занесено в товарний кредит.")}));
  EXPECT_EQ(Snapshot(order), before);
  EXPECT_EQ(
      Scalar(QStringLiteral("select count(*) from s_tovarcredyt where note = 'Замовлення № ' || "
                            "(select order_number from cbr_order_head where id = :ID)"),
             {{"ID", order}})
          .toInt(),
      1);
}

TEST_F(OrderCredit, AConversionIsAllOrNothing) {
  const int order = OrderOfClient(kClient);
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  const QString before = Snapshot(order);
  {
    // Another till is closing the order and has not committed: the conversion does not wait
    // and takes nothing, and the payment then goes through.
    const auto& test = KorvenaTest::TestDatabase();
    TFbDatabase other;
    other.Connect(test.ConnectString, test.User, test.Password);
    KorvenaTest::LogInFixtureWorker(&other);  // another desk, logged in as desks are
    TFbTransaction hold(&other, TFbTransactionKind::Write);
    TFbTransactionScope scope(hold);
    TFbQuery::ExecScoped(&other, &hold,
                         QStringLiteral("update cbr_order_head set order_state = 5 where id = :ID"),
                         {{"ID", order}}, TFbJoin::Savepoint);
    Convert(TMsgAnswer::Yes);
    EXPECT_EQ(
        Messages->Texts(),
        (QStringList{
            kQuestion,
            kFailed + QStringLiteral(
                          "Замовлення саме змінюють на іншому терміналі: спробуйте ще раз.")}));
    EXPECT_EQ(Snapshot(order), before);
    scope.Commit();
  }
  EXPECT_EQ(Scalar(QStringLiteral("select order_state || ':' || deleted || ':' || order_credited "
                                  "from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toString(),
            QStringLiteral("5:0:0"));
  // A failure after the credit rows are written takes them back with it.
  const int second = OrderOfClient(kClient);
  ASSERT_GT(second, 0);
  const QString secondBefore = Snapshot(second);
  KorvenaTest::RunIsql(
      QStringLiteral("SET TERM ^ ; CREATE TRIGGER TEST_NO_CREDIT FOR CBR_ORDER_HEAD BEFORE UPDATE "
                     "POSITION 20 AS BEGIN "
                     "IF (NEW.ORDER_CREDITED = 1) THEN EXCEPTION E_USER 'ERROR_TEST' || "
                     "ASCII_CHAR(13) || ASCII_CHAR(10) || "
                     "'Замовлення зайняте.'; END^ SET TERM ; ^ COMMIT;"));
  Convert(TMsgAnswer::Yes);
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_NO_CREDIT; COMMIT;"));
  EXPECT_EQ(Messages->Texts(),
            (QStringList{kQuestion, kFailed + QStringLiteral("Замовлення зайняте.")}));
  EXPECT_EQ(Snapshot(second), secondBefore);
}

}  // namespace
