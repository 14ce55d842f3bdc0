// The discount rules against the real server, opened from Dorva's own menu: the rules applied to
// a receipt by kind, the accumulative rules renumbered with the new one in one unit of work, the
// editor's refusals before anything is written and its writes of target, whom and action, and
// deletes that ask first.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include "d_reducedlgs.h"
#include "f_reducesys.h"
#include "registry/u_shareddialogs.h"
#include "testpicker.h"
#include "tools_fixture.h"
#include "u_dbgrid.h"

namespace {

using namespace ToolsTest;

// SetUp empties the rules but does not open the form, because most of the tests insert their own
// rules first and the form should find them when it opens. Groups, memberships and receipts are
// not reset here; a test that changes them has to deal with that itself.
class ReduceSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    Sql(QStringLiteral("DELETE FROM S_REDUCESYSTEM;"));
    Messages()->Clear();
  }
  void TearDown() override { CloseAll(); }
  static TfrmReduceSystem* Open() {
    // EXPECT records the failure but does not stop the test, and ASSERT cannot be used in a
    // function that returns a value. Callers therefore check the pointer again with ASSERT_NE
    // before using it.
    auto* w = OpenByCommand<TfrmReduceSystem>("mniExtReduceSystem");
    EXPECT_NE(w, nullptr) << "the menu item opens the rules";
    return w;
  }
  // "priority:min sum" of every rule with a counterparty type, in priority order.
  static QString Accumulative() {
    QStringList out;
    // The read transaction is ended first, so the query runs in a new one and cannot be held to a
    // view of the table older than the form's last write.
    Main()->ftrRead()->Commit();
    TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
    q.SetSQL(
        QStringLiteral("select PRIORITY, MIN_SUMM from S_REDUCESYSTEM where CONTRAGENT_TYPE is not "
                       "null order by PRIORITY"));
    // QString::number drops the trailing zeros, so 5000.00 reads as "5000". Its default precision
    // is six digits: a least sum of 1000000 would come out as "1e+06", so keep test sums below
    // that.
    for (q.ExecQuery(); !q.Eof(); q.Next())
      out << q.Value(QStringLiteral("PRIORITY")).toString() + QLatin1Char(':') +
                 QString::number(q.Value(QStringLiteral("MIN_SUMM")).toDouble());
    q.Close();
    return out.join(QLatin1Char(' '));
  }
  // Reads the given columns of one rule as text, joined by spaces in the order asked for. The
  // column list is pasted into the SQL, while the id is bound as a parameter.
  static QString Rule(int id, const char* columns) {
    Main()->ftrRead()->Commit();
    TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
    q.SetSQL(
        QStringLiteral("select %1 from S_REDUCESYSTEM where ID = :ID").arg(QLatin1String(columns)));
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
    QStringList out;
    // A null is written out as "null" so that it differs from an empty string and keeps its place
    // in the line, as in "20 5.00 802 null 3".
    for (int i = 0; i < q.FieldCount(); ++i)
      out << (q.Field(i).Value().isNull() ? QStringLiteral("null") : q.Field(i).Value().toString());
    q.Close();
    return out.join(QLatin1Char(' '));
  }
};

// Client 802 (type 9) has bought for 3000.00 before, in the committed receipt 9700.
void BoughtBefore() {
  // RDB$DATABASE has exactly one row, so the select yields one receipt, or none when 9700 is
  // already there. That lets two tests call this function in either order.
  Sql(QStringLiteral(
      "INSERT INTO OUT_CHECK (ID, EXT_CONTRAGENT, STORAGE, CACHEDESK) SELECT 9700, 802, 1, 0 "
      "FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM OUT_CHECK WHERE ID = 9700);"));
  // The context variable lasts only as long as its transaction, so it is set in the same batch,
  // just before the update. The test on COMMITED = 0 makes a repeated call change nothing.
  Sql(QStringLiteral(
      "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVENA_RECALC', '1') FROM RDB$DATABASE; "
      "UPDATE OUT_CHECK SET SLL_SUMM = 3000, COMMITED = 1 WHERE ID = 9700 AND COMMITED = 0;"));
}

// One case of rules: the rules (values in the order of the columns given to RunRuleCases), the
// client of the receipt, and what the receipt reads.
struct TRuleCase {
  const char* Kind;
  // Each string is a complete VALUES list for one rule, with null written out for the columns the
  // rule does not use.
  QStringList Rules;
  // 0 stands for no client with LineDiscounts alone; ReceiptDiscount puts the number into the
  // receipt as it is.
  int Client;
  const char* Expected;
};

// Each case on its own: the rules replaced by the case's, then a new receipt (ids from
// firstCheck) for its client read by `receipt`.
template <size_t N>
void RunRuleCases(const char* columns, const TRuleCase (&cases)[N], int firstCheck,
                  QString (*receipt)(int checkId, int cagent)) {
  // The id grows with each case because the receipts are not deleted between cases. The range
  // starting at firstCheck must be free for as many ids as there are cases.
  int check = firstCheck;
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    QString sql = QStringLiteral("DELETE FROM S_REDUCESYSTEM; ");
    for (const QString& r : c.Rules)
      sql += QStringLiteral("INSERT INTO S_REDUCESYSTEM (%1) VALUES (%2); ")
                 .arg(QLatin1String(columns), r);
    // The old rules go and the new ones are stored before the receipt is made: the discount is
    // worked out while its lines are inserted, and no later step asks for a recalculation.
    Sql(sql);
    EXPECT_EQ(receipt(check++, c.Client), QLatin1String(c.Expected));
  }
}

// A receipt of goods 701 (21.50 a piece) x 2 for the client; its discount after the recalculation.
QString ReceiptDiscount(int checkId, int cagent) {
  // The line goes in through the view VW_OUT_CHECKBODY, and the discount is then read from the
  // receipt itself. Two pieces at 21.50 make 43.00, so a 10% rule must give 4.30.
  Sql(QStringLiteral(
          "INSERT INTO OUT_CHECK (ID, EXT_CONTRAGENT, STORAGE, CACHEDESK) VALUES (%1, %2, 1, 0); "
          "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT) VALUES (%1, '%3', 2);")
          .arg(checkId)
          .arg(cagent)
          .arg(CodeOf(701)));
  return QString::number(
      Stored(QStringLiteral("select RDC_SUMM from OUT_CHECK where ID = :ID"), {{"ID", checkId}})
          .toDouble(),
      'f', 2);
}

// When two rules fit, one is taken and they are not added up: with 20% at priority 30 and 10% at
// 31, the receipt of 43.00 gets 8.60, not 12.90. In the same way the personal 5% at priority 20
// gives 2.15 although the accumulative rule at 30 offers 10%.
TEST_F(ReduceSystem, the_rules_give_a_receipt_its_discount_by_kind_priority_and_least_sum) {
  // Client 802 (type 9) has bought for 3000.00 before; 803 (type 4) for nothing.
  Sql(QStringLiteral("DELETE FROM OUT_CHECKBODY; DELETE FROM OUT_CHECK;"));
  // The receipts were cleared just above, lines before their headers, so the client's earlier
  // purchases are exactly the 3000.00 added here. That figure lies between the thresholds 2000 and
  // 5000 of the cases.
  BoughtBefore();
  // Rules as "priority, least sum, percent, counterparty type, counterparty".
  const TRuleCase cases[] = {
      {"no rule", {}, 802, "0.00"},
      {"accumulative, threshold reached", {"31, 2000, 10, 9, null"}, 802, "4.30"},
      {"accumulative, threshold not reached", {"31, 5000, 10, 9, null"}, 802, "0.00"},
      {"the smaller priority is evaluated first",
       {"30, 2500, 20, 9, null", "31, 1000, 10, 9, null"},
       802,
       "8.60"},
      {"another type's rule", {"30, 0, 20, 4, null"}, 802, "0.00"},
      {"personal rule before accumulative",
       {"30, 0, 10, 9, null", "20, 0, 5, null, 802"},
       802,
       "2.15"},
      {"the other client's type", {"30, 0, 20, 4, null"}, 803, "8.60"},
  };
  // The column names must stand in the same order as the values in the rules above. The seven
  // cases use the receipts 9701 to 9707, right after the earlier purchase 9700.
  RunRuleCases("PRIORITY, MIN_SUMM, PERCENT_VALUE, CONTRAGENT_TYPE, CONTRAGENT_ID", cases, 9701,
               ReceiptDiscount);
}

// A receipt of goods 701 x 2 (43.00, group Напої), 702 x 1 (22.50, Напої) and 711 x 1 (31.50,
// Снеки, here below the group Їжа) for the client (0: none); each line's discount.
QString LineDiscounts(int checkId, int cagent) {
  // A client of 0 is turned into an SQL null, which makes a receipt with no counterparty at all.
  Sql(QStringLiteral(
          "INSERT INTO OUT_CHECK (ID, EXT_CONTRAGENT, STORAGE, CACHEDESK) VALUES (%1, %2, 1, 0); "
          "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT) VALUES (%1, '%3', 2); "
          "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT) VALUES (%1, '%4', 1); "
          "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT) VALUES (%1, '%5', 1);")
          .arg(checkId)
          .arg(cagent == 0 ? QStringLiteral("null") : QString::number(cagent))
          .arg(CodeOf(701), CodeOf(702), CodeOf(711)));
  Main()->ftrRead()->Commit();
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  // Ordering by ID returns the discounts in the order the lines were inserted, 701, 702, 711, and
  // the expected strings depend on it.
  q.SetSQL(QStringLiteral("select RDC_SUMM from OUT_CHECKBODY where CHECK_ID = :ID order by ID"));
  q.SetParam(QStringLiteral("ID"), checkId);
  QStringList out;
  for (q.ExecQuery(); !q.Eof(); q.Next())
    out << QString::number(q.Value(QStringLiteral("RDC_SUMM")).toDouble(), 'f', 2);
  q.Close();
  return out.join(QLatin1Char(' '));
}

// The rule is chosen separately for each line: with 10% on goods 701 and a personal 5%, the lines
// get 4.30, 1.12 and 1.57. Half a kopeck is dropped here, as 5% of 22.50 is 1.125 and gives 1.12.
// A fixed price of 20.00 for two pieces of 43.00 together gives 3.00. Goods and groups share
// numbers, so 701 means the item in one column and the group Напої in another.
TEST_F(ReduceSystem, each_line_of_a_receipt_gets_the_first_rule_that_takes_its_goods_and_client) {
  // Client 802 (type 9, in the client group VIP) has bought for 3000.00; 803 (type 4) for
  // nothing. Снеки lies below Їжа.
  Sql(QStringLiteral(
      "UPDATE OR INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (7050, 0, 'Їжа', 0) "
      "MATCHING (ID); UPDATE R_GROUPS SET PARENT = 7050 WHERE ID = 702; "
      "UPDATE OR INSERT INTO R_CONTRAGENTS_SUBTYPES (ID, NAME, PARENT) VALUES (7060, 'VIP', 9) "
      "MATCHING (ID); "
      "UPDATE OR INSERT INTO C_CONTRAGENTS_SUBTYPES (ID, SUBTYPE, CONTRAGENT) VALUES (7061, 7060, "
      "802) MATCHING (ID);"));
  // The least sum in these rules is compared with earlier purchases, not with the receipt: 97.00
  // of goods would not reach 2000, but the 3000.00 bought before does.
  BoughtBefore();
  // Rules as "priority, least sum, percent, fixed price, goods item, goods group, counterparty,
  // counterparty group, counterparty type".
  const TRuleCase cases[] = {
      {"no rule", {}, 802, "0.00 0.00 0.00"},
      {"goods item", {"10, 0, 10, null, 701, null, null, null, null"}, 802, "4.30 0.00 0.00"},
      {"goods group", {"10, 0, 10, null, null, 701, null, null, null"}, 802, "4.30 2.25 0.00"},
      {"goods group above the item's",
       {"10, 0, 10, null, null, 7050, null, null, null"},
       802,
       "0.00 0.00 3.15"},
      {"goods rule without a client",
       {"10, 0, 10, null, 701, null, null, null, null"},
       0,
       "0.00 0.00 0.00"},
      {"personal percent", {"20, 0, 5, null, null, null, 802, null, null"}, 802, "2.15 1.12 1.57"},
      {"personal fixed price",
       {"20, 0, null, 20.00, 701, null, 802, null, null"},
       802,
       "3.00 0.00 0.00"},
      {"another client's personal rule",
       {"20, 0, 5, null, null, null, 803, null, null"},
       802,
       "0.00 0.00 0.00"},
      {"client group", {"25, 0, 10, null, null, null, null, 7060, null"}, 802, "4.30 2.25 3.15"},
      {"client group, not a member",
       {"25, 0, 10, null, null, null, null, 7060, null"},
       803,
       "0.00 0.00 0.00"},
      {"client type, least sum reached",
       {"30, 2000, 10, null, null, null, null, null, 9"},
       802,
       "4.30 2.25 3.15"},
      {"client type, least sum not reached",
       {"30, 5000, 10, null, null, null, null, null, 9"},
       802,
       "0.00 0.00 0.00"},
      {"every client", {"40, 0, 3, null, null, null, null, null, null"}, 802, "1.29 0.67 0.94"},
      {"the goods rule comes before the personal one",
       {"10, 0, 10, null, 701, null, null, null, null",
        "20, 0, 5, null, null, null, 802, null, null"},
       802,
       "4.30 1.12 1.57"},
      {"a rule still without percent or price is passed over",
       {"10, 0, null, null, 701, null, null, null, null",
        "20, 0, 5, null, null, null, 802, null, null"},
       802,
       "2.15 1.12 1.57"},
  };
  // The fifteen cases use the receipts 9801 to 9815, clear of the ids 9700 to 9707 of the test
  // before.
  RunRuleCases(
      "PRIORITY, MIN_SUMM, PERCENT_VALUE, PRICE_VALUE, TOVAR_ID, GROUP_ID, CONTRAGENT_ID, "
      "CONTRAGENT_GROUP, CONTRAGENT_TYPE",
      cases, 9801, LineDiscounts);
  // Undoes what would reach other tests: the group goes back to the top level and client 802
  // leaves VIP. The groups 7050 and 7060 themselves stay, and the statements above that insert or
  // update them by ID allow for that.
  Sql(
      QStringLiteral("UPDATE R_GROUPS SET PARENT = 0 WHERE ID = 702; "
                     "DELETE FROM C_CONTRAGENTS_SUBTYPES WHERE ID = 7061;"));
}

TEST_F(ReduceSystem, a_new_accumulative_rule_and_the_renumbering_are_one_step) {
  // The two rules are stored with the lower sum first, so the renumbering has to reorder the old
  // rules too and not just make room for the new one.
  Sql(
      QStringLiteral("INSERT INTO S_REDUCESYSTEM (PRIORITY, MIN_SUMM, PERCENT_VALUE, "
                     "CONTRAGENT_TYPE) VALUES (30, 1000, 3, 9); "
                     "INSERT INTO S_REDUCESYSTEM (PRIORITY, MIN_SUMM, PERCENT_VALUE, "
                     "CONTRAGENT_TYPE) VALUES (31, 3000, 5, 9);"));
  TfrmReduceSystem* w = Open();
  ASSERT_NE(w, nullptr);
  w->pgcReduce->setCurrentIndex(2);
  KorvenaTest::OnNextDialog<TdlgNewDiscount>({[](TdlgNewDiscount* d) {
    d->edtSumm->setText(QStringLiteral("5000"));
    d->edtPercent->setText(QStringLiteral("7"));
    d->btnOKClick();
  }});
  w->btnAddAccum->click();
  // The greatest sum gets the smallest priority. The rule evaluated first wins, so with 1000 in
  // front a client who has bought for 6000 would stop at 3% and never get the 7%.
  EXPECT_EQ(Accumulative(), QStringLiteral("30:5000 31:3000 32:1000"));
  EXPECT_EQ(Column(w->fdsReduceDiscount, "MIN_SUMM").size(), 3);
  EXPECT_EQ(Column(w->fdsReduceDiscount, "CAGENT_TYPE_NAME"),
            (QStringList{"Покупці", "Покупці", "Покупці"}));

  // A sum that is not a number keeps the dialog open and adds nothing.
  bool stayedOpen = false;
  // Two handlers for one dialog: the first enters the bad sum and presses OK, the second finds the
  // dialog still running and cancels it so that the click can return. If the second never ran,
  // stayedOpen would stay false and the test would fail.
  KorvenaTest::OnNextDialog<TdlgNewDiscount>({[](TdlgNewDiscount* d) {
                                                d->edtSumm->setText(QStringLiteral("багато"));
                                                d->btnOKClick();
                                              },
                                              [&](TdlgNewDiscount* d) {
                                                stayedOpen = d->IsModalRunning();
                                                d->CancelDialog();
                                              }});
  w->btnAddAccum->click();
  EXPECT_TRUE(stayedOpen);
  // The messages were not cleared since SetUp, so this single text also shows that the successful
  // addition before it asked and reported nothing.
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Сума покупок має бути числом, не меншим за 0.")});
  EXPECT_EQ(Accumulative(), QStringLiteral("30:5000 31:3000 32:1000"));
}

TEST_F(ReduceSystem,
       the_editor_refuses_before_writing_and_writes_one_target_one_whom_and_the_action) {
  Sql(
      QStringLiteral("INSERT INTO S_REDUCESYSTEM (ID, PRIORITY, MIN_SUMM, PERCENT_VALUE, "
                     "CONTRAGENT_ID, REDUCE_ACTION_TYPE, "
                     "REDUCE_ACTION_PARAM, NOTE) VALUES (5001, 20, 0, 5, 802, 1, 3, 'Стара');"));
  TfrmReduceSystem* w = Open();
  ASSERT_NE(w, nullptr);
  w->pgcReduce->setCurrentIndex(3);
  ASSERT_TRUE(w->fdsReduceSystem->Locate(QStringLiteral("RD_ID"), 5001));
  // Fills the editor from the current rule, so the Locate before it decides which rule is edited.
  w->LoadEditor();
  // The buttons follow the order one client, client group, client type; the steps below use 2 for
  // the type, and the picker test uses 1 for the group.
  EXPECT_TRUE(w->rgrForWhom->button(0)->isChecked());
  EXPECT_EQ(w->ReduceCagentID, 802);
  EXPECT_EQ(w->lblForWhom->text(), QStringLiteral("Іван"));
  EXPECT_EQ(w->cmbAction->currentText(), QStringLiteral("Змінити спосіб оплати"));
  EXPECT_EQ(w->cmbActionParam->currentText(), QStringLiteral("Розрахунок по терміналу"));

  const struct {
    const char* Name;
    // Spoils one field of a freshly loaded editor and leaves the rest valid, so the message can
    // come from that field alone.
    std::function<void()> Change;
    const char* Message;
  } refusals[] = {
      {"sum", [w] { w->edtSumm->setText(QStringLiteral("1o0")); },
       "Сума покупок має бути числом, не меншим за 0."},
      {"percent", [w] { w->edtPercent->setText(QStringLiteral("5.5")); },
       "Відсоток знижки має бути цілим числом від 0 до 100."},
      {"priority", [w] { w->edtPriority->setText(QStringLiteral("перший")); },
       "Пріоритетність має бути цілим числом."},
      {"no goods picked", [w] { w->rgrForWhat->button(0)->setChecked(true); },
       "Виберіть, на що надається знижка."},
      {"no type picked", [w] { w->rgrForWhom->button(2)->setChecked(true); },
       "Виберіть, для кого надається знижка."},
      {"no payment method", [w] { w->cmbActionParam->setCurrentIndex(-1); },
       "Виберіть новий спосіб оплати."},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.Name);
    // Loading the rule again discards the previous case's bad entry, which would otherwise be
    // refused in place of the one being tested.
    w->LoadEditor();
    Messages()->Clear();
    r.Change();
    w->btnApply->click();
    EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(r.Message)});
    // Read from the database after each refusal: the type still null and the client still 802 show
    // that not even a part of the change was written.
    EXPECT_EQ(
        Rule(5001, "PRIORITY, PERCENT_VALUE, CONTRAGENT_ID, CONTRAGENT_TYPE, REDUCE_ACTION_PARAM"),
        QStringLiteral("20 5.00 802 null 3"));
  }

  // From one client to a type, and from a payment change to nothing.
  w->LoadEditor();
  // The last refusal's message is still in the list and would break the check below that applying
  // the change reports nothing.
  Messages()->Clear();
  // Switching the button alone picks nothing, as the "no type picked" case shows; the type comes
  // from the dialog opened by btnForWhom.
  w->rgrForWhom->button(2)->setChecked(true);
  KorvenaTest::OnNextDialog<TdlgSelCAgentType>({[](TdlgSelCAgentType* d) {
    d->SetCTypeID(4);
    d->btnOKClick();
  }});
  w->btnForWhom->click();
  EXPECT_EQ(w->lblForWhom->text(), QStringLiteral("Постійний клієнт"));
  w->cmbAction->setCurrentIndex(0);
  w->edtNote->setText(QString());
  w->edtPercent->setText(QStringLiteral("12"));
  w->btnApply->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  // The new type replaces the client, so a rule never keeps two kinds of whom here. An action of
  // "nothing" and an emptied note are stored as null, not as 0 or an empty text.
  EXPECT_EQ(
      Rule(5001,
           "PERCENT_VALUE, CONTRAGENT_ID, CONTRAGENT_GROUP, CONTRAGENT_TYPE, REDUCE_ACTION_TYPE, "
           "REDUCE_ACTION_PARAM, NOTE"),
      QStringLiteral("12.00 null null 4 null null null"));
  ASSERT_EQ(w->fdsReduceSystem->FieldValue(QStringLiteral("RD_ID")).toInt(), 5001)
      << "the rule stays current";
  // The editor is filled again from the saved rule, so the checks below see what was stored and
  // not what was left in the fields.
  w->LoadEditor();
  EXPECT_EQ(w->cmbAction->currentText(), QStringLiteral("Нічого не робити"));
  EXPECT_FALSE(w->cmbActionParam->isEnabled());
  EXPECT_EQ(w->lblForWhom->text(), QStringLiteral("Постійний клієнт"));
  EXPECT_EQ(w->ReduceCagentType, 4);
}

// The client-group picker offers the live groups of the chosen type only: a retired group never
// takes a rule, because the sale-time rule passes over it.
TEST_F(ReduceSystem, the_group_picker_leaves_out_retired_groups) {
  // Both groups belong to type 4 and differ in the DELETED mark alone. The comparison is exact, so
  // another live group of type 4 left by a test would break it; VIP belongs to type 9 and does not
  // interfere.
  Sql(QStringLiteral(
      "UPDATE OR INSERT INTO R_CONTRAGENTS_SUBTYPES (ID, NAME, PARENT, DELETED) VALUES (7070, "
      "'Живі', 4, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS_SUBTYPES (ID, NAME, PARENT, DELETED) VALUES (7071, "
      "'Списані', 4, 1) MATCHING (ID);"));
  TfrmReduceSystem* w = Open();
  ASSERT_NE(w, nullptr);
  w->rgrForWhom->button(1)->setChecked(true);
  QStringList offered;
  KorvenaTest::OnNextDialog<TdlgSelCAgentType>({[&](TdlgSelCAgentType* d) {
    // The type has to be chosen before the list is read, because the groups offered are those of
    // the chosen type. Cancelling afterwards leaves the editor without a pick.
    d->SetCTypeID(4);
    for (int i = 0; i < d->lstSubtypes->count(); ++i) offered << d->lstSubtypes->item(i)->text();
    d->CancelDialog();
  }});
  w->btnForWhom->click();
  EXPECT_EQ(offered, QStringList{QStringLiteral("Живі")});
}

TEST_F(ReduceSystem, deletes_ask_first_and_a_personal_rule_without_a_sum_stays_personal) {
  // Rule 5101 is inserted without a least sum, and the form must still list it as personal. The
  // goods rule 5102 has no client, so it may appear in the goods list but not in the personal one.
  Sql(
      QStringLiteral("INSERT INTO S_REDUCESYSTEM (ID, PRIORITY, PERCENT_VALUE, CONTRAGENT_ID) "
                     "VALUES (5101, 20, 4, 803); "
                     "INSERT INTO S_REDUCESYSTEM (ID, PRIORITY, PERCENT_VALUE, TOVAR_ID) VALUES "
                     "(5102, 10, 8, 705);"));
  TfrmReduceSystem* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Column(w->fdsReducePersonal, "ID"), QStringList{"5101"})
      << "the database stored 0 as its least sum";
  EXPECT_EQ(Column(w->fdsReduceGoods, "NAME"), QStringList{"Товар 705"});
  w->pgcReduce->setCurrentIndex(0);
  // The same delete is tried twice, first refused and then agreed to. The count goes from 2 to 1
  // only after the second, and the empty goods list shows that the rule left over is the personal
  // one.
  Messages()->Queue({TMsgAnswer::No});
  w->btnDelGoods->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Видалити цю знижку?")});
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_REDUCESYSTEM")).toInt(), 2);
  Messages()->Queue({TMsgAnswer::Yes});
  w->btnDelGoods->click();
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_REDUCESYSTEM")).toInt(), 1);
  EXPECT_EQ(w->fdsReduceGoods->RecordCount(), 0);
}

}  // namespace

namespace {

using namespace ToolsTest;

// The goods and counterparty pickers stand in with fixed choices while this lives.
struct TPickers {
  TPickers(int cagent, int goods)
      : FCagent([cagent](const TWindowContext&, int) -> std::optional<TCagentPick> {
          return TCagentPick{cagent, 4};
        }),
        FGoods(
            [goods](const TWindowContext&, const TGoodsPickRequest&) -> std::optional<TGoodsPick> {
              // Code and name are derived from the id in the same way as for the seeded goods, so
              // a pick of 708 agrees with the name the form then reads from the database.
              return TGoodsPick{.TovarID = goods,
                                .TovarCode = CodeOf(goods),
                                .TovarName = QStringLiteral("Товар %1").arg(goods)};
            }) {}
  KorvenaTest::TCagentPickerStandIn FCagent;
  KorvenaTest::TGoodsPickerStandIn FGoods;
};

// There is no fixture here, so the test empties the rules before opening the form and closes the
// windows at its end.
TEST(ReducePersonal, goods_fill_a_bare_personal_rule_and_then_make_a_second_one) {
  Sql(QStringLiteral("DELETE FROM S_REDUCESYSTEM;"));
  auto* w = OpenByCommand<TfrmReduceSystem>("mniExtReduceSystem");
  ASSERT_NE(w, nullptr);
  w->pgcReduce->setCurrentIndex(1);
  {
    TPickers pick(803, 708);
    w->btnAddPerson->click();
    ASSERT_EQ(Column(w->fdsReducePersonal, "NAME"), QStringList{"Оля Клієнт"})
        << "its least sum is the declared 0";
    // The client's rule has no goods yet, so 708 is written into it and no row is added: the
    // column still holds a single name.
    w->btnAddPersonGoods->click();
    EXPECT_EQ(Column(w->fdsReducePersonal, "NAME1"), QStringList{"Товар 708"})
        << "the bare rule took the goods";
  }
  {
    TPickers pick(803, 709);
    // The client's rule now has goods, so 709 makes a second rule for the same client. The first
    // pair of pickers went with its block, so this pair alone answers.
    w->btnAddPersonGoods->click();
  }
  // Both rules have priority 20, which leaves their order in the list open, so the names are
  // sorted before they are compared.
  QStringList goods = Column(w->fdsReducePersonal, "NAME1");
  std::sort(goods.begin(), goods.end());
  EXPECT_EQ(goods, (QStringList{"Товар 708", "Товар 709"}));
  // The second rule must match the first in client, priority and least sum; a null least sum would
  // fail the comparison with 0 and lower the count.
  EXPECT_EQ(
      Stored(QStringLiteral(
                 "select count(*) from S_REDUCESYSTEM where CONTRAGENT_ID = 803 and PRIORITY = 20 "
                 "and MIN_SUMM = 0"))
          .toInt(),
      2);
  CloseAll();
}

}  // namespace
