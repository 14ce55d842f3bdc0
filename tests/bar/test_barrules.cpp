// The bar's rules at their bounds, each from both sides: the touch screen's rights at the level
// just below and at the one that suffices, and the order rules the database keeps whichever
// terminal writes (a deleted order, a discount above the order, closing a day with an unpaid
// order, a new count from the previous one).
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest/QTest>

#include "barfixture.h"
#include "f_inventory.h"
#include "testlogin.h"
#include "u_decimal.h"

namespace BarTest {
namespace {

// A waiter of rights 2: one level below the manager's 3 that rolling back and removing
// another's dish take.
inline const int kSenior = 604;
inline const TCredentials kSeniorLogin{QStringLiteral("senior"), QStringLiteral("старший-2")};

const char* const kOrderClosed =
    "Замовлення оплачене або видалене: змінювати його страви не можна.";

void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

class BarRules : public TBarCase {
 protected:
  void SetUp() override {
    static const bool seeded = [] {
      SeedOnce();
      KorvenaTest::RunIsql(
          QStringLiteral("INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (604, "
                         "'Ніна', 'Старша', 2, 'senior'); COMMIT;"));
      KorvenaTest::SetWorkerPassword(kSeniorLogin.Login, kSeniorLogin.Password);
      return true;
    }();
    (void)seeded;
    TBarCase::SetUp();
    ASSERT_NE(Screen, nullptr);
    Click(Screen->pnlPlot->findChild<QPushButton*>(QStringLiteral("Table22")));
    Logins.Queue(kWaiterLogin);
    Click(Screen->btnNewCheck);
    Check = OrderOf(22);
    ASSERT_GT(Check, 0);
  }
  int AddLine(int head, int waiter, int tovar = 5001) {
    Exec(
        QStringLiteral("insert into vw_cbr_order_body (head_id, waiter_id, tovar_id, "
                       "tovar_amount) values (:H, :W, :T, 1)"),
        {{QStringLiteral("H"), head}, {QStringLiteral("W"), waiter}, {QStringLiteral("T"), tovar}});
    Screen->fdsContents->FullRefresh();
    return Scalar(QStringLiteral("select max(id) from cbr_order_body where head_id = :H"),
                  {{QStringLiteral("H"), head}})
        .toInt();
  }
  int State(int order) {
    return Scalar(QStringLiteral("select order_state from cbr_order_head where id = :ID"),
                  {{QStringLiteral("ID"), order}})
        .toInt();
  }
  int LiveLines(int head) {
    return Scalar(QStringLiteral(
                      "select count(*) from cbr_order_body where head_id = :H and deleted = 0"),
                  {{QStringLiteral("H"), head}})
        .toInt();
  }
  // The refusal text of a write on the program's own connection; empty when it went through.
  // Only the parameters the statement names are bound.
  QString Refusal(const QString& sql, const TFbParamList& params) {
    TFbParamList named;
    for (const auto& [name, value] : params)
      if (sql.contains(QRegularExpression(QStringLiteral(":%1\\b").arg(name))))
        named.push_back({name, value});
    const TFbExecResult r = Main->fdbMain()->Execute(sql, named);
    return r.Ok() ? QString() : r.UserMessage();
  }
  int Check = 0;
};

TEST_F(BarRules, rolling_back_a_paid_check_and_removing_anothers_dish_take_rights_above_two) {
  const struct {
    const char* Name;
    const TCredentials* Login;
    bool Allowed;
  } logins[] = {{"rights 2", &kSeniorLogin, false}, {"rights 3", &kManagerLogin, true}};
  // Rolling back a paid check.
  for (const auto& c : logins) {
    SCOPED_TRACE(std::string("roll back, ") + c.Name);
    if (State(Check) != 5) {
      AddLine(Check, kWaiter);
      Logins.Queue(kWaiterLogin);  // closed by its own waiter
      Click(Screen->btnCloseCheck);
      ASSERT_EQ(State(Check), 5);
    }
    if (Screen->btnShowClosedChecks->text() == QStringLiteral("Показати закриті чеки"))
      Click(Screen->btnShowClosedChecks);
    ASSERT_TRUE(Screen->fdsCheckList->Locate(QStringLiteral("ID"), Check));
    Messages.Clear();
    Logins.Queue(*c.Login);
    Click(Screen->btnCloseCheck);
    EXPECT_EQ(Logins.Pending(), 0);
    EXPECT_EQ(State(Check), c.Allowed ? 2 : 5);
    EXPECT_EQ(Messages.Texts(),
              c.Allowed ? QStringList()
                        : QStringList{QStringLiteral("Ви не можете відкочувати проведені чеки")});
  }
  // Removing a dish another waiter ordered.
  ASSERT_TRUE(Screen->fdsCheckList->Locate(QStringLiteral("ID"), Check));
  for (const auto& c : logins) {
    SCOPED_TRACE(std::string("remove, ") + c.Name);
    const int line = AddLine(Check, kWaiter);
    ASSERT_TRUE(Screen->fdsContents->Locate(QStringLiteral("ID"), line));
    const int before = LiveLines(Check);
    Messages.Clear();
    Logins.Queue(*c.Login);
    Click(Screen->btnDelDish);
    EXPECT_EQ(Logins.Pending(), 0);
    EXPECT_EQ(LiveLines(Check), c.Allowed ? before - 1 : before);
    EXPECT_EQ(Messages.Texts(),
              c.Allowed ? QStringList()
                        : QStringList{QStringLiteral("Ви не можете видаляти чужі позиції")});
  }
}

// A deleted order keeps its dishes as they were: none added, changed, removed or moved in or
// out; a live order of the same table takes each of these writes.
TEST_F(BarRules, a_deleted_order_takes_no_new_dish_and_no_change_of_its_dishes) {
  const int dish = AddLine(Check, kWaiter);
  Exec(QStringLiteral("insert into vw_cbr_order_head (id, table_id, hall_id, waiter_id) values "
                      "(gen_id(gen_cbr_order_head_id, 1), 22, 11, :W)"),
       {{QStringLiteral("W"), kWaiter}});
  const int live = OrderOf(22, 1);
  ASSERT_GT(live, Check);
  const int liveDish = AddLine(live, kWaiter, 5002);
  Exec(QStringLiteral("delete from vw_cbr_order_head where id = :ID"),
       {{QStringLiteral("ID"), Check}});
  ASSERT_EQ(Scalar(QStringLiteral("select deleted from cbr_order_head where id = :ID"),
                   {{QStringLiteral("ID"), Check}})
                .toInt(),
            1);
  const struct {
    const char* Name;
    const char* Sql;
  } writes[] = {
      {"a new dish", "insert into vw_cbr_order_body (head_id, tovar_id) values (:H, 5004)"},
      {"an amount", "update vw_cbr_order_body set tovar_amount = 3 where id = :L"},
      {"a dish removed", "delete from vw_cbr_order_body where id = :L"},
      {"a dish moved out", "update vw_cbr_order_body set head_id = :O where id = :L"},
      {"a dish moved in", "update vw_cbr_order_body set head_id = :H where id = :OL"},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.Name);
    // On the deleted order: refused, its dish as it was.
    EXPECT_EQ(Refusal(QString::fromLatin1(w.Sql), {{QStringLiteral("H"), Check},
                                                   {QStringLiteral("L"), dish},
                                                   {QStringLiteral("O"), live},
                                                   {QStringLiteral("OL"), liveDish}}),
              QString::fromUtf8(kOrderClosed));
    EXPECT_EQ(Scalar(QStringLiteral("select head_id || ':' || cast(tovar_amount as integer) || ':' "
                                    "|| deleted from cbr_order_body where id = :L"),
                     {{QStringLiteral("L"), dish}})
                  .toString(),
              QStringLiteral("%1:1:0").arg(Check));
    EXPECT_EQ(LiveLines(Check), 1);
  }
  // The same writes between two live orders go through.
  Exec(QStringLiteral("insert into vw_cbr_order_head (id, table_id, hall_id, waiter_id) values "
                      "(gen_id(gen_cbr_order_head_id, 1), 22, 11, :W)"),
       {{QStringLiteral("W"), kWaiter}});
  const int live2 = OrderOf(22, 1);
  ASSERT_GT(live2, live);
  for (const auto& w : writes) {
    SCOPED_TRACE(std::string("live orders, ") + w.Name);
    const int own = AddLine(live, kWaiter);
    const int other = AddLine(live2, kWaiter);
    EXPECT_EQ(Refusal(QString::fromLatin1(w.Sql), {{QStringLiteral("H"), live},
                                                   {QStringLiteral("L"), own},
                                                   {QStringLiteral("O"), live2},
                                                   {QStringLiteral("OL"), other}}),
              QString());
  }
  EXPECT_EQ(LiveLines(live), 1 + 5 + 1 - 1 - 1 + 1)
      << "one dish, one per write, one new, less one removed and one moved out, one moved in";
}

TEST_F(BarRules, an_order_discount_is_between_nothing_and_the_orders_sum) {
  AddLine(Check, kWaiter, 5001);  // 35.00
  AddLine(Check, kWaiter, 5002);  // 55.00
  const auto toPay = [&] {
    return Scalar(QStringLiteral("select cast(sll_summ as numeric(15, 2)) from vw_cbr_order_head "
                                 "where id = :ID"),
                  {{QStringLiteral("ID"), Check}})
        .toString();
  };
  ASSERT_EQ(toPay(), QStringLiteral("90.00"));
  const struct {
    const char* Discount;
    bool Refused;
    const char* ToPay;
  } cases[] = {
      {"10", false, "80.00"},  {"90.01", true, "80.00"}, {"90", false, "0.00"},
      {"-0.01", true, "0.00"}, {"0", false, "90.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Discount);
    EXPECT_EQ(
        Refusal(QStringLiteral("execute procedure set_reduce_order(:ID, :S)"),
                {{QStringLiteral("ID"), Check},
                 {QStringLiteral("S"),
                  QVariant::fromValue(TDecimal::Parse(QString::fromLatin1(c.Discount)))}}),
        c.Refused ? QStringLiteral("Знижка має бути від нуля до суми замовлення.") : QString());
    EXPECT_EQ(toPay(), QString::fromLatin1(c.ToPay));
  }
}

// The day's orders with dishes must all be paid (state 5) before the day closes; an empty
// open order does not hold it and is deleted with it.
TEST_F(BarRules, the_day_closes_only_when_every_order_with_dishes_is_paid) {
  AddLine(Check, kWaiter);
  const QString close = QStringLiteral("execute procedure cbr_close_day(null, 1)");
  for (int state = 1; state <= 5; ++state) {
    SCOPED_TRACE(state);
    Exec(QStringLiteral("update cbr_order_head set order_state = :S where id = :ID"),
         {{QStringLiteral("S"), state}, {QStringLiteral("ID"), Check}});
    ASSERT_EQ(State(Check), state);
    EXPECT_EQ(Refusal(close, {}), state < 5 ? QStringLiteral("День не закрито: неоплачених "
                                                             "замовлень 1.")
                                            : QString());
  }
  // A served order whose dishes are given away in full (nothing to pay) is still not paid.
  Exec(QStringLiteral("update cbr_order_head set order_state = 4 where id = :ID"),
       {{QStringLiteral("ID"), Check}});
  const QVariant total =
      Scalar(QStringLiteral("select out_summ from cbr_order_head where id = :ID"),
             {{QStringLiteral("ID"), Check}});
  Exec(QStringLiteral("execute procedure set_reduce_order(:ID, :S)"),
       {{QStringLiteral("ID"), Check}, {QStringLiteral("S"), total}});
  ASSERT_EQ(Scalar(QStringLiteral("select cast(sll_summ as integer) from cbr_order_head where id = "
                                  ":ID"),
                   {{QStringLiteral("ID"), Check}})
                .toInt(),
            0);
  EXPECT_EQ(Refusal(close, {}), QStringLiteral("День не закрито: неоплачених замовлень 1."));
  Exec(QStringLiteral("update cbr_order_head set order_state = 5 where id = :ID"),
       {{QStringLiteral("ID"), Check}});
  // An open order without dishes: the day closes and the order is gone.
  Exec(QStringLiteral("insert into vw_cbr_order_head (id, table_id, hall_id, waiter_id) values "
                      "(gen_id(gen_cbr_order_head_id, 1), 23, 11, :W)"),
       {{QStringLiteral("W"), kWaiter}});
  const int empty = OrderOf(23);
  ASSERT_GT(empty, 0);
  EXPECT_EQ(Refusal(close, {}), QString());
  EXPECT_EQ(Scalar(QStringLiteral("select deleted from cbr_order_head where id = :ID"),
                   {{QStringLiteral("ID"), empty}})
                .toInt(),
            1);
}

// Today's first opening copies the previous count's goods: its live lines, not the deleted.
TEST_F(BarRules, a_new_count_starts_from_the_previous_counts_live_lines_only) {
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO INT_REVISION (STORAGE, OPERATOR, DOC_DATE) VALUES (7, 601, CURRENT_DATE - 1); "
      "INSERT INTO CBR_INVENTORY_DAY (STORAGE, DOC_DATE, REVISION_ID) SELECT 7, CURRENT_DATE - 1, "
      "MAX(ID) FROM INT_REVISION WHERE STORAGE = 7; "
      "INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) SELECT MAX(ID), "
      "5001, '2005001', 4 FROM INT_REVISION WHERE STORAGE = 7; "
      "INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, DELETED) SELECT "
      "MAX(ID), 5002, '2005002', 3, 1 FROM INT_REVISION WHERE STORAGE = 7; COMMIT;"));
  const qint64 count = TfrmInventory::OpenTodaysCount(Main->fdbMain(), 7, kWaiter);
  ASSERT_GT(count, 0);
  EXPECT_EQ(Scalar(QStringLiteral("select cast(list(tovar_id || 'x' || cast(amount as integer), "
                                  "',') as varchar(100)) from int_revisionbody where "
                                  "revision_id = :ID and deleted = 0"),
                   {{QStringLiteral("ID"), count}})
                .toString(),
            QStringLiteral("5001x0"));
}

}  // namespace
}  // namespace BarTest
