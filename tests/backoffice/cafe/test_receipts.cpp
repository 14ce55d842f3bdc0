// The recipe book: a recipe whose component is itself a recipe is expanded and costed, the
// expanded lines stay as their own recipe has them, a cycle is refused by the database, and
// the amount cell takes changes and expressions.
#include <QLabel>

#include "cafe_fixture.h"
#include "d_pricehistory.h"
#include "f_receipts.h"
#include "testgrid.h"
#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"

using namespace CafeTest;

namespace {

using CafeReceipts = TCafeCase;

// Крем (804): milk 1 and sugar 0.2 per kilogram; Торт (805): coffee 0.1 and Крем 0.5.
void SeedReceipts() {
  Sql(
      QStringLiteral("DELETE FROM CBR_RECEIPT_HEAD; "
                     "INSERT INTO CBR_RECEIPT_HEAD (ID, TOVAR_ID, NAME, OUT_WEIGHT, RECEIPT_TYPE) "
                     "VALUES (301, 804, 'Крем', 1, 2); "
                     "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, "
                     "COMPONENT_TYPE) VALUES (3011, 301, 802, 1, 3); "
                     "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, "
                     "COMPONENT_TYPE) VALUES (3012, 301, 803, 0.2, 3); "
                     "INSERT INTO CBR_RECEIPT_HEAD (ID, TOVAR_ID, NAME, OUT_PORTIONS, "
                     "RECEIPT_TYPE) VALUES (302, 805, 'Торт', 1, 1); "
                     "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, "
                     "COMPONENT_TYPE) VALUES (3021, 302, 801, 0.1, 1); "
                     "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, "
                     "COMPONENT_TYPE) VALUES (3022, 302, 804, 0.5, 3);"));
}

// Null means the window did not open or its component list did not follow the header, so each case
// asserts the result before using it.
TfrmRefReceipts* OpenOn(int headerId) {
  auto* w = OpenFromMenu<TfrmRefReceipts>("mniRefReceipts");
  if (!w) return nullptr;
  w->fdsHeaders->Locate(QStringLiteral("ID"), headerId);
  if (!DetailFollows(w->fdsComponents, headerId)) return nullptr;
  return w;
}

// One text per row: level, name, amount, cost, selling price. Names are taken raw, which keeps the
// indent of expanded lines; the other fields are taken as the grid displays them, with their
// rounding.
QStringList Lines(TFbDataSet* ds) {
  QStringList lines;
  // Fetches everything first so that the loop over RecordCount covers the whole list.
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row)
    lines << QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(ds->DisplayText(row, ds->FieldIndex(QStringLiteral("REC_LEVEL"))),
                      ds->Value(row, ds->FieldIndex(QStringLiteral("COMPONENT_NAME"))).toString(),
                      ds->DisplayText(row, ds->FieldIndex(QStringLiteral("COMPONENT_AMOUNT"))),
                      ds->DisplayText(row, ds->FieldIndex(QStringLiteral("TOVAR_PRICE"))),
                      ds->DisplayText(row, ds->FieldIndex(QStringLiteral("SELL_PRICE"))));
  return lines;
}

// Half a kilogram of Крем costs 0.5 * 22 = 11.00 and sells for 0.5 * 32.4 = 16.20. The level 2
// lines are scaled by the same 0.5: milk 1 becomes 0.500, sugar 0.2 becomes 0.100. The totals add
// level 1 only, 10 + 11 = 21.00 and 15 + 16.20 = 31.20; adding level 2 would count Крем twice.
TEST_F(CafeReceipts,
       a_sub_recipe_is_expanded_below_its_line_costed_and_left_as_its_own_recipe_has_it) {
  SeedReceipts();
  TfrmRefReceipts* w = OpenOn(302);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Рецептурний довідник"));
  // Крем costs its components per kilogram: 20 + 2 = 22, sold 30 + 2.4 = 32.4.
  EXPECT_EQ(Lines(w->fdsComponents),
            (QStringList{"1|Кава|0.100|10.00|15.00", "1|Крем|0.500|11.00|16.20",
                         "2|    Молоко|0.500|10.00|15.00", "2|    Цукор|0.100|1.00|1.20"}));
  // Only the recipe's own lines are summed; Торт never had a delivery with a price.
  EXPECT_EQ(w->lblCakePrice->text(),
            QStringLiteral("Поточна собівартість: н/д. Поточна ціна: н/д.\n"
                           "Собівартість компонентів: 21.00 Ціна компонентів: 31.20"));

  // The expanded milk line belongs to Крем: editing or deleting it here changes nothing.
  ASSERT_TRUE(w->fdsComponents->Locate(QStringLiteral("ID"), 3011));
  KorvenaTest::TypeIntoCell(w->edbComponents, w->fdsComponents->RecNo(),
                            QStringLiteral("COMPONENT_AMOUNT"), QStringLiteral("7"));
  w->btnDelComponent->click();
  // The grid shows 0.500 for this line, but the table holds Крем's own 1.000. Reading the table
  // proves both that the typed 7 was not stored and that the row was not deleted.
  EXPECT_EQ(Scalar(QStringLiteral("select COMPONENT_AMOUNT from CBR_RECEIPT_BODY where ID = 3011"))
                .toString(),
            QStringLiteral("1.000"));
  // Both attempts are ignored silently, without a message to the user.
  EXPECT_TRUE(Messages()->Texts().isEmpty()) << Messages()->Texts().join(" | ").toStdString();

  // A cost label with a delivered price.
  Sql(
      QStringLiteral("INSERT INTO INC_DELIVERY (ID, DOC_DATE, COMMITED, DELETED) VALUES (9301, "
                     "CURRENT_DATE, 0, 0); "
                     "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, DELETED) "
                     "VALUES (9301, 9301, 805, '2000805', 0);"));
  // The delivery was inserted by SQL behind the window's back, so the label is recalculated
  // explicitly.
  w->UpdateCostLabel();
  // Only the first line of the label is compared; the component totals follow the line break and
  // were checked above.
  EXPECT_TRUE(w->lblCakePrice->text().startsWith(
      QStringLiteral("Поточна собівартість: 50.00 Поточна ціна: 90.00\n")))
      << w->lblCakePrice->text().toStdString();
}

TEST_F(CafeReceipts,
       a_recipe_containing_itself_directly_or_through_another_is_refused_and_nothing_is_stored) {
  SeedReceipts();
  TfrmRefReceipts* w = OpenOn(301);
  ASSERT_NE(w, nullptr);
  // 805 closes the loop through another recipe (Крем, Торт, Крем), 804 directly (Крем, Крем).
  for (int goods : {805, 804}) {
    SCOPED_TRACE(goods);
    // Each pass expects exactly one message, so the one from the previous pass has to go first.
    Messages()->Clear();
    TPickerStandIn picker({goods});
    w->btnAddComponent->click();
    EXPECT_EQ(Messages()->Texts(),
              QStringList{QStringLiteral(
                  "Рецепт не може містити сам себе, ні прямо, ні через інші рецепти.")});
  }
  // The two seeded lines, milk and sugar, are all that remains after both refusals.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_RECEIPT_BODY where HEAD_ID = 301")), 2);
  // Nor may Торт's recipe be moved onto the milk that its Крем is made from.
  const TFbExecResult moved = Main()->fdbMain()->Execute(
      QStringLiteral("update CBR_RECEIPT_HEAD set TOVAR_ID = 802 where ID = 302"));
  // The move would make recipe 302 produce milk 802, which goes into Крем, which goes into 302.
  // The failure is reported in the result object, so it is checked there.
  EXPECT_FALSE(moved.Ok());
  EXPECT_TRUE(moved.UserMessage().contains(QStringLiteral("не може містити сам себе")))
      << moved.UserMessage().toStdString();
}

TEST_F(CafeReceipts,
       the_amount_cell_takes_changes_and_expressions_and_untyped_lines_get_the_last_type) {
  SeedReceipts();
  TfrmRefReceipts* w = OpenOn(301);
  ASSERT_NE(w, nullptr);
  // Untyped lines: "Рецепт" right after opening, then the type of the last typed line.
  auto addUntyped = [&](int goods) {
    TPickerStandIn picker({goods});
    w->btnAddComponent->click();
    // Posts the new line if it is still pending, so that the queries below find it in the table by
    // its id.
    Cafe::PostPending(w->fdsComponents);
    return w->fdsComponents->FieldValue(QStringLiteral("ID")).toInt();
  };
  const int first = addUntyped(806);
  EXPECT_EQ(Scalar(QStringLiteral("select COMPONENT_TYPE from CBR_RECEIPT_BODY where ID = :ID"),
                   {{QStringLiteral("ID"), first}}),
            1);
  ASSERT_TRUE(w->fdsComponents->Locate(QStringLiteral("ID"), first));
  w->fdsComponents->Edit();
  // Posting type 4 on this line makes it the last type used, which the next untyped line is
  // expected to take over.
  w->fdsComponents->SetFieldValue(QStringLiteral("COMPONENT_TYPE"), 4);
  w->fdsComponents->Post();
  const int second = addUntyped(801);
  EXPECT_EQ(Scalar(QStringLiteral("select COMPONENT_TYPE from CBR_RECEIPT_BODY where ID = :ID"),
                   {{QStringLiteral("ID"), second}}),
            4);

  // The entries build on each other, so their order matters. A leading sign changes the stored
  // amount: 3 - 1 = 2, then 2 + 0.5 = 2.5. Anything else replaces it with its result: 2*1.5 gives
  // 3, 0.25*4 gives 1. The final 1.000 is what the failed expression below must leave in place.
  const struct {
    const char* Typed;
    const char* Stored;
  } entries[] = {
      {"3", "3.000"}, {"-1", "2.000"}, {"+0.5", "2.500"}, {"2*1.5", "3.000"}, {"0.25*4", "1.000"}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.Typed);
    ASSERT_TRUE(w->fdsComponents->Locate(QStringLiteral("ID"), 3011));
    KorvenaTest::TypeIntoCell(w->edbComponents, w->fdsComponents->RecNo(),
                              QStringLiteral("COMPONENT_AMOUNT"), QString::fromLatin1(e.Typed));
    EXPECT_EQ(
        Scalar(QStringLiteral("select COMPONENT_AMOUNT from CBR_RECEIPT_BODY where ID = 3011"))
            .toString(),
        QString::fromLatin1(e.Stored));
  }
  Messages()->Clear();
  ASSERT_TRUE(w->fdsComponents->Locate(QStringLiteral("ID"), 3011));
  KorvenaTest::TypeIntoCell(w->edbComponents, w->fdsComponents->RecNo(),
                            QStringLiteral("COMPONENT_AMOUNT"), QStringLiteral("1/0"));
  // An assertion rather than an expectation, because the next check reads the first message.
  ASSERT_EQ(Messages()->Texts().size(), 1);
  EXPECT_TRUE(Messages()->Texts().at(0).startsWith(
      QStringLiteral("Внутрішня помилка при розрахунку виразу \"1/0\": ")))
      << Messages()->Texts().at(0).toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select COMPONENT_AMOUNT from CBR_RECEIPT_BODY where ID = 3011"))
                .toString(),
            QStringLiteral("1.000"));
}

TEST_F(CafeReceipts, adding_a_recipe_twice_finds_the_first_and_clone_and_line_delete_ask_nothing) {
  SeedReceipts();
  TfrmRefReceipts* w = OpenOn(302);
  ASSERT_NE(w, nullptr);
  {
    TPickerStandIn picker({804});
    w->btnaddReceipt->click();
    // The picker was asked once, with editing allowed.
    EXPECT_EQ(picker.AllowEdits, QList<bool>{true});
  }
  // The window moved from 302 to the recipe that 804 already has, instead of making a second one.
  // The clone below therefore copies 301.
  EXPECT_EQ(w->fdsHeaders->FieldValue(QStringLiteral("ID")).toInt(), 301);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_RECEIPT_HEAD where TOVAR_ID = 804")),
            1);

  w->btnCloneReceipt->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  EXPECT_EQ(Scalar(QStringLiteral(
                "select count(*) from CBR_RECEIPT_HEAD where TOVAR_ID = 804 and DELETED = 0")),
            2);
  // Two seeded lines plus their two copies.
  EXPECT_EQ(
      Scalar(QStringLiteral(
          "select count(*) from CBR_RECEIPT_BODY B join CBR_RECEIPT_HEAD H on H.ID = B.HEAD_ID "
          "where H.TOVAR_ID = 804")),
      4);

  // Goes back to the original explicitly, since the line deleted next must be 3012 and not its
  // copy.
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), 301));
  ASSERT_TRUE(DetailFollows(w->fdsComponents, 301));
  ASSERT_TRUE(w->fdsComponents->Locate(QStringLiteral("ID"), 3012));
  w->btnDelComponent->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  // Unlike the expanded line in the first case, this one belongs to the open recipe, so the delete
  // takes effect.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_RECEIPT_BODY where ID = 3012")), 0);
}

// Both price-history buttons open the history of their own goods item: the recipe's, the
// current component's.
TEST_F(CafeReceipts, the_price_history_opens_for_the_recipe_and_for_the_component) {
  SeedReceipts();
  TfrmRefReceipts* w = OpenOn(302);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(DetailFollows(w->fdsComponents, 302));
  ASSERT_TRUE(w->fdsComponents->Locate(QStringLiteral("ID"), 3021));
  QStringList shown;
  // Notes the goods item, then cancels the dialog so that the button click that opened it can
  // return.
  const auto record = [&](TdlgPriceHistory* d) {
    shown << QStringLiteral("%1 %2").arg(d->TovarID()).arg(d->TovarName());
    d->CancelDialog();
  };
  // Registered before the click, because the click does not return while the dialog is open. It
  // serves one dialog, hence the second registration below.
  KorvenaTest::OnNextDialog<TdlgPriceHistory>({record});
  w->btnHeadPriceHistory->click();
  KorvenaTest::OnNextDialog<TdlgPriceHistory>({record});
  w->btnComponentPriceHistory->click();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("805 Торт"), QStringLiteral("801 Кава")}));
}

}  // namespace

namespace {

// Answers the next login dialog with a worker of the level.
void AnswerLogin(int level) {
  KorvenaTest::WhileModal(ProgramLoginDialog(KorvenaTest::LivingContext()), {[level] {
                            TdlgLogin* login = KorvenaTest::MadeDialog<TdlgLogin>();
                            // Selects whatever name the field already holds, so the typed one
                            // replaces it.
                            QTest::keyClick(login->edtUsername, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(login->edtUsername, QStringLiteral("r%1").arg(level));
                            QTest::keyClicks(login->edtPassword,
                                             QStringLiteral("r%1-pw").arg(level));
                            QTest::keyClick(login->edtPassword, Qt::Key_Return);
                          }});
}

TEST_F(CafeReceipts, a_recipe_is_deleted_only_with_credentials_above_a_seller) {
  SeedReceipts();
  TfrmRefReceipts* w = OpenOn(301);
  ASSERT_NE(w, nullptr);
  // Deleting a recipe sets a flag and keeps the row, so the flag can be read after every attempt.
  auto deleted = [] {
    return Scalar(QStringLiteral("select DELETED from CBR_RECEIPT_HEAD where ID = 301")).toInt();
  };
  AnswerLogin(1);
  w->btnDelReceipt->click();
  EXPECT_EQ(deleted(), 0) << "a seller may not delete";
  // True only if a login dialog appeared, so this also shows that the earlier login does not carry
  // over to the next delete.
  EXPECT_TRUE(DorvaTest::CancellingLogin([&] { w->btnDelReceipt->click(); }));
  EXPECT_EQ(deleted(), 0) << "a cancelled login deletes nothing";
  AnswerLogin(2);
  w->btnDelReceipt->click();
  EXPECT_EQ(deleted(), 1);
  // The flagged recipe is also gone from the window's list.
  EXPECT_FALSE(w->fdsHeaders->Locate(QStringLiteral("ID"), 301));
}

}  // namespace
