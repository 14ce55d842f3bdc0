// The taxes and tags references against the real server: the one group-assignment tree both
// use (marks over a broken tree, assigning above an assigned group, inherited rows that do not
// change, the root refused for taxes and standing alone for tags), the taxes' checks before a
// post and the database's own refusals, and the tags' goods links (values kept at their full
// width, number values normalised, a list tag taking only its own values), and a tree tag's
// nodes with the current goods item's marked and its goods card.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "f_tags.h"
#include "f_taxes.h"
#include "refsb_fixture.h"
#include "registry/u_shareddialogs.h"
#include "session/u_refcache.h"
#include "testdatabase.h"
#include "testgrid.h"
#include "testmainwindow.h"
#include "testpicker.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_dbtreegrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_groupassign.h"
#include "u_memtable.h"
#include "widgets/u_messages.h"

namespace {

using namespace RefsB;

// A real click on a group's cell of the tree.
void ClickCell(TGroupAssignTree* tree, int groupId, int column) {
  // Every branch is opened first because Qt gives an empty rectangle for an item inside a
  // collapsed branch, and the click below would then miss a subgroup such as 502.
  tree->edbTree->expandAll();
  // The group id is turned into a cell in two steps: its row in the memory table, then the tree
  // model's index for that row, since the two number their rows differently.
  const int row = tree->mteTree->Locate(QStringLiteral("OID"), groupId);
  const QModelIndex index = tree->edbTree->TreeModel()->IndexOfTableRow(row, column);
  // A fatal assertion in a void helper ends only the helper. The calling test goes on, and its own
  // checks of the states then show that no click took place.
  ASSERT_TRUE(index.isValid());
  // visualRect is in viewport coordinates and may lie outside the visible part, so the row is
  // scrolled into view and the click is sent to the viewport rather than to the tree widget.
  tree->edbTree->scrollTo(index);
  QTest::mouseClick(tree->edbTree->viewport(), Qt::LeftButton, {},
                    tree->edbTree->visualRect(index).center());
}

// The states of groups 0, 501, 502 and 503, in that order: 0 is not assigned, 1 is assigned
// directly, 2 is inherited from a group above. {0, 1, 2, 0} reads as 501 assigned and 502 below it
// inheriting.
QList<int> States(TGroupAssignTree* tree) {
  QList<int> states;
  for (int id : {0, 501, 502, 503}) states << tree->State(id);
  return states;
}

// Groups 0 > 501 > 502, 0 > 503; goods 601 in 502; tax categories 11 (percent) and 12 (per unit).
const bool kSeeded = [] {
  // The lambda runs during static initialisation, before main, so the text is set before a test
  // starts; the constant exists only to run it. Goods 602 is deliberately put in no group. Tests
  // below rely on these ids and do not insert them again.
  TEnvironment::Rows() = QStringLiteral(
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (501, 0, 'Напої', 0); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (502, 501, 'Соки', 0); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (503, 0, 'Овочі', 0); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (601, 'Сік яблучний', 1); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (602, 'Морква', 1); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (502, 601); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1, 601, '4820000000011'); "
      "INSERT INTO R_TAX_CATEGORIES (ID, CODE, NAME, CALC_KIND) VALUES (11, 'VAT', 'ПДВ', 1); "
      "INSERT INTO R_TAX_CATEGORIES (ID, CODE, NAME, CALC_KIND) VALUES (12, 'EXC', 'Акциз', 3);");
  return true;
}();

}  // namespace

TEST(GroupAssign, marks_follow_direct_assignments_and_survive_a_broken_tree) {
  // Child to parent. The root 0 is its own parent, 1, 2 and 3 form a chain below it, 7 and 8 are
  // each other's parent, and 9 names a parent 42 that has no entry of its own.
  const QHash<int, int> parents{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {7, 8}, {8, 7}, {9, 42}};
  const struct {
    const char* Name;
    // Groups with a direct assignment. In the case "middle" group 2 is assigned, so 2 gets 1, its
    // child 3 gets 2, and 1 and 0 above it stay at 0.
    QSet<int> Assigned;
    QHash<int, int> Expected;
  } cases[] = {
      {"none", {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 0}, {8, 0}, {9, 0}}},
      {"middle", {2}, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {7, 0}, {8, 0}, {9, 0}}},
      {"root", {0}, {{0, 1}, {1, 2}, {2, 2}, {3, 2}, {7, 0}, {8, 0}, {9, 0}}},
      {"inside_a_cycle", {8}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 2}, {8, 1}, {9, 0}}},
      {"missing_parent", {42}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 0}, {8, 0}, {9, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The whole maps are compared, so an extra entry fails as well: with 42 assigned, 9 inherits
    // from it, yet 42 itself must not appear in the result. In the cycle, 8 keeps its direct mark
    // 1 although it is also its own ancestor through 7.
    EXPECT_EQ(GroupStates(parents, c.Assigned), c.Expected);
  }
  // The lower group comes first and the supposed ancestor second: 3 leads to 2, 1 and then 0. From
  // 7 the walk goes round through 8 and never meets 0, so it has to end by itself with false.
  EXPECT_TRUE(IsAncestorOf(3, 0, parents));
  EXPECT_FALSE(IsAncestorOf(7, 0, parents));
}

// The tree as each window has it: the same clicks, the root refused by one and not the other.
TEST(GroupAssign, clicks_assign_above_assigned_groups_and_inherited_rows_stay) {
  // The rows are prepared before the windows open, so that the tax and the tag are already in the
  // lists when Locate looks for them.
  Sql(
      QStringLiteral("DELETE FROM C_GROUP_TAXES; DELETE FROM CR_GROUP_TAGS; DELETE FROM R_TAXES; "
                     "DELETE FROM TAG_NAMES; "
                     "INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (21, 'ПДВ 20', 11); "
                     "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (31, 'Колір', 5);"));
  TOpened<TfrmRTaxes> taxes;
  TOpened<TfrmRTags> tags;
  // Making the tax or tag current is what gives its tree an owner. The assertion on Owner in the
  // loop depends on it.
  ASSERT_TRUE(taxes.W->fdsTaxes->Locate(QStringLiteral("ID"), 21));
  ASSERT_TRUE(tags.W->fdsTags->Locate(QStringLiteral("ID"), 31));
  const struct {
    const char* Name;
    TGroupAssignTree* Tree;
    const char* Table;
    const char* Owner;
    int OwnerId;
    // Null means that the window accepts an assignment to the root. It also picks the branch taken
    // after the click on group 0 and the group whose mark is removed at the end.
    const char* RootRefusal;
  } windows[] = {
      {"taxes", taxes.W->trGroupTaxes, "C_GROUP_TAXES", "TAX_ID", 21,
       "Податок не можна призначити на всі групи. Виберіть конкретну групу."},
      {"tags", tags.W->trTagGroups, "CR_GROUP_TAGS", "TAG_ID", 31, nullptr},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.Name);
    // The stored links come back as one text such as "501,503"; the inner ordering is there to
    // keep that text comparable. The first arg call fills %1 and %2 together with the two names,
    // and the second puts the number into %3.
    const QString links =
        QStringLiteral(
            "select list(GROUP_ID) from (select GROUP_ID from %1 where %2 = %3 order by GROUP_ID)")
            .arg(QLatin1String(w.Table), QLatin1String(w.Owner))
            .arg(w.OwnerId);
    // The clicks write links for the tree's owner while the query reads those of OwnerId, so the
    // test has no meaning unless the two are the same.
    ASSERT_EQ(w.Tree->Owner(), w.OwnerId);
    // Column 1 holds the assignment mark. The subgroup is assigned first so that the next click,
    // on its parent 501, has a row below it to absorb.
    ClickCell(w.Tree, 502, 1);
    EXPECT_EQ(States(w.Tree), (QList<int>{0, 0, 1, 0}));
    ClickCell(w.Tree, 501, 1);
    EXPECT_EQ(Stored(links).toString(), QStringLiteral("501")) << "the subgroup's own row goes";
    EXPECT_EQ(States(w.Tree), (QList<int>{0, 1, 2, 0}));
    ClickCell(w.Tree, 502, 1);
    EXPECT_EQ(States(w.Tree), (QList<int>{0, 1, 2, 0})) << "an inherited row does not change";
    // A second branch is assigned before the root is tried. The taxes must still have both links,
    // "501,503", after the refusal, and for the tags both must give way to the single link "0".
    ClickCell(w.Tree, 503, 1);
    Messages()->Clear();
    ClickCell(w.Tree, 0, 1);
    if (w.RootRefusal) {
      EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(w.RootRefusal)});
      EXPECT_EQ(Stored(links).toString(), QStringLiteral("501,503"));
    } else {
      EXPECT_TRUE(Messages()->Texts().isEmpty());
      EXPECT_EQ(Stored(links).toString(), QStringLiteral("0"))
          << "all goods: every other link goes";
      EXPECT_EQ(States(w.Tree), (QList<int>{1, 2, 2, 2}));
    }
    // Each window is clicked on a group it holds directly at this point: 501 for taxes, the root
    // for tags. An inherited group would not do, since its click changes nothing.
    ClickCell(w.Tree, w.RootRefusal ? 501 : 0, 1);
    EXPECT_EQ(w.Tree->State(w.RootRefusal ? 501 : 0), 0)
        << "a direct assignment is removed by its click";
  }
}

// Assigning a group is one change with the removal of its subgroups' own rows: an insert that
// fails (here a row another transaction holds) removes nothing.
TEST(GroupAssign, a_refused_assignment_keeps_the_subgroups_own_rows) {
  Sql(
      QStringLiteral("DELETE FROM CR_GROUP_TAGS; DELETE FROM TAG_NAMES; "
                     "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (32, 'Смак', 5); "
                     "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (502, 32);"));
  TOpened<TfrmRTags> tags;
  ASSERT_TRUE(tags.W->fdsTags->Locate(QStringLiteral("ID"), 32));
  TGroupAssignTree* tree = tags.W->trTagGroups;
  // This transaction inserts the same link (501, 32) and leaves it uncommitted, so the window's
  // insert of that link meets a conflict. It has to stay open across the click: rolled back
  // earlier, it would let the assignment succeed.
  TFbTransaction other(Main()->fdbMain(), TFbTransactionKind::Write);
  other.Start();
  TFbQuery q(Main()->fdbMain(), &other);
  q.SetSQL(QStringLiteral("insert into CR_GROUP_TAGS (GROUP_ID, TAG_ID) values (501, 32)"));
  q.ExecQuery();
  q.Close();
  Messages()->Clear();
  ClickCell(tree, 501, 1);
  // Rolled back before the table is read, so the other row cannot appear in the result. What is
  // left is then only what the window's click did or failed to do.
  other.Rollback();
  // The failure is reported to the user in one message and does not leave the click as an
  // exception.
  EXPECT_EQ(Messages()->Texts().size(), 1);
  EXPECT_EQ(Stored(QStringLiteral("select list(GROUP_ID) from CR_GROUP_TAGS where TAG_ID = 32"))
                .toString(),
            QStringLiteral("502"));
}

TEST(GroupAssign, a_taxs_flags_belong_to_its_direct_assignments) {
  // Both flags are stored as NULL on purpose, to show that the two are read differently when
  // empty: IS_REQUIRED as 0 and IS_DETACHABLE as 1.
  Sql(
      QStringLiteral("DELETE FROM C_GROUP_TAXES; DELETE FROM R_TAXES; "
                     "INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (22, 'Акциз', 12); "
                     "INSERT INTO C_GROUP_TAXES (GROUP_ID, TAX_ID, ACTION, IS_REQUIRED, "
                     "IS_DETACHABLE) VALUES (501, 22, 1, NULL, NULL);"));
  TOpened<TfrmRTaxes> taxes;
  TGroupAssignTree* tree = taxes.W->trGroupTaxes;
  ASSERT_TRUE(taxes.W->fdsTaxes->Locate(QStringLiteral("ID"), 22));
  EXPECT_EQ(tree->Value(501, QStringLiteral("IS_REQUIRED")).toInt(), 0);
  EXPECT_EQ(tree->Value(501, QStringLiteral("IS_DETACHABLE")).toInt(), 1)
      << "empty reads as detachable";
  EXPECT_EQ(tree->Value(502, QStringLiteral("IS_DETACHABLE")).toInt(), 0)
      << "inherited rows show no flags";
  // Column 2 is the cell of the required flag. A click turns the value shown as 0 into a stored 1.
  ClickCell(tree, 501, 2);
  EXPECT_EQ(
      Stored(QStringLiteral(
                 "select IS_REQUIRED from C_GROUP_TAXES where GROUP_ID = 501 and TAX_ID = 22"))
          .toInt(),
      1);
  // The same click on the inheriting subgroup must not create a link of its own, so the query
  // looks for the absence of a row and not for a flag value.
  ClickCell(tree, 502, 2);
  EXPECT_FALSE(
      Stored(QStringLiteral("select 1 from C_GROUP_TAXES where GROUP_ID = 502")).isValid());
  // The database's effective set: the required tax reaches the goods item in the subgroup once it
  // has a rate.
  Sql(
      QStringLiteral("INSERT INTO R_TAX_RATES (TAX_ID, VALID_FROM, VALID_TO, PER_UNIT_AMOUNT) "
                     "VALUES (22, '2026-01-01', '2026-06-30', 5);"));
  // The tax is linked to 501 while goods 601 is in 502, so a row here shows that the procedure
  // climbs the group tree. 1 March lies within the period from 1 January to 30 June, and 1 July is
  // the first day after it.
  EXPECT_EQ(
      Stored(QStringLiteral(
                 "select IS_REQUIRED from TAX_EFFECTIVE_AT(601, '2026-03-01') where TAX_ID = 22"))
          .toInt(),
      1);
  EXPECT_FALSE(
      Stored(QStringLiteral("select 1 from TAX_EFFECTIVE_AT(601, '2026-07-01')")).isValid())
      << "no rate that day";
  EXPECT_FALSE(
      Stored(QStringLiteral("select 1 from TAX_EFFECTIVE_AT(602, '2026-03-01')")).isValid())
      << "not in the group";
}

TEST(Taxes, rows_are_refused_before_posting_and_by_the_database) {
  // Tax 24 already has 23 in its base. Including 24 in 23 at the end of the test therefore closes
  // a loop of two taxes.
  Sql(QStringLiteral(
      "DELETE FROM R_TAXES; INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (23, 'ПДВ', 11); "
      "INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (24, 'Збір', 11); "
      "INSERT INTO R_TAX_BASE_DEPS (TAX_ID, INCLUDED_TAX_ID) VALUES (24, 23);"));
  TOpened<TfrmRTaxes> opened;
  TfrmRTaxes* w = opened.W;
  // A new tax: its defaults, and the kind of the chosen category.
  w->fdsTaxes->Append();
  // Read before anything is filled in or posted, so these values come from the append itself.
  EXPECT_EQ(w->fdsTaxes->FieldValue(QStringLiteral("COUNTRY")).toString(), QStringLiteral("UA"));
  EXPECT_EQ(w->fdsTaxes->FieldValue(QStringLiteral("BASE_FORMULA")).toInt(), 1);
  // The cases work on one appended tax and build on each other: nothing filled in, then a name,
  // then a category. A refused post leaves the record open with its values, so changing the order
  // of the cases would change their results.
  const struct {
    const char* Name;
    TFbDataSet* DataSet;
    std::function<void(TFbDataSet&)> Fill;
    const char* Refusal;  // null: posted
  } cases[] = {
      {"tax_without_name", w->fdsTaxes, [](TFbDataSet&) {}, "Вкажіть назву податку."},
      {"tax_without_category", w->fdsTaxes,
       [](TFbDataSet& ds) { ds.SetFieldValue(QStringLiteral("NAME"), QStringLiteral("Новий")); },
       "Вкажіть категорію податку."},
      {"tax_complete", w->fdsTaxes,
       [](TFbDataSet& ds) { ds.SetFieldValue(QStringLiteral("CATEGORY_ID"), 12); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Fill(*c.DataSet);
    Messages()->Clear();
    try {
      // A refusal by the window shows its message and then throws EAbort to stop the post. The
      // exception carries nothing that is checked here; the text is taken from the messages.
      c.DataSet->Post();
    } catch (const EAbort&) {
    }
    if (c.Refusal) {
      EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(c.Refusal)});
    } else {
      // Back in Browse means that the post went through; after a refusal the record would still be
      // in its insert state.
      EXPECT_EQ(c.DataSet->State(), TFbDataSetState::Browse);
    }
  }
  // No case sets KIND. The 3 is the CALC_KIND of category 12, taken over when CATEGORY_ID was set
  // to 12.
  EXPECT_EQ(w->fdsTaxes->FieldValue(QStringLiteral("KIND")).toInt(), 3) << "the category's kind";
  // The tax just added is still current, so the window goes back to 23 and the rates are brought
  // in line with it at once. The rates appended below then belong to tax 23, which the count after
  // the loop relies on.
  ASSERT_TRUE(w->fdsTaxes->Locate(QStringLiteral("ID"), 23));
  w->fdsRates->SyncWithMaster();
  const struct {
    const char* Name;
    // An empty QVariant leaves the field null: no start, an open end, or a rate of that sort not
    // given.
    QVariant From, To, Rate, PerUnit;
    const char* Refusal;
  } rates[] = {
      {"no_start", {}, {}, 20, {}, "Вкажіть дату початку дії ставки."},
      {"neither_rate", QDate(2026, 1, 1), {}, {}, {}, "Вкажіть або відсоткову, або питому ставку."},
      {"both_rates", QDate(2026, 1, 1), QDate(2026, 6, 30), 20, 1, nullptr},
      {"overlapping_period",
       QDate(2026, 6, 1),
       {},
       7,
       {},
       "Період дії ставки перетинається з іншою ставкою цього податку."},
      {"next_period", QDate(2026, 7, 1), {}, 7, {}, nullptr},
  };
  // The order matters. "both_rates" stores 1 January to 30 June, so an open period from 1 June
  // overlaps it by a month, while one from 1 July begins the day after it ends and is accepted.
  for (const auto& r : rates) {
    SCOPED_TRACE(r.Name);
    // After a refusal the unposted row is still open and the next case reuses it, which is why all
    // four fields are set each time, empty ones included. A new row is appended only after a
    // successful post.
    if (w->fdsRates->State() == TFbDataSetState::Browse) w->fdsRates->Append();
    w->fdsRates->SetFieldValue(QStringLiteral("VALID_FROM"), r.From);
    w->fdsRates->SetFieldValue(QStringLiteral("VALID_TO"), r.To);
    w->fdsRates->SetFieldValue(QStringLiteral("RATE"), r.Rate);
    w->fdsRates->SetFieldValue(QStringLiteral("PER_UNIT_AMOUNT"), r.PerUnit);
    Messages()->Clear();
    // A refusal arrives in one of two ways: the window's check leaves a message and throws EAbort,
    // while the database's error carries its own user text. Both end up in this string, and an
    // accepted rate leaves it empty.
    QString refusal;
    try {
      w->fdsRates->Post();
    } catch (const EAbort&) {
      refusal = Messages()->Texts().value(0);
    } catch (const EFbError& e) {
      refusal = e.UserText();
    }
    EXPECT_EQ(refusal, r.Refusal ? QString::fromUtf8(r.Refusal) : QString());
  }
  w->fdsRates->Cancel();
  // Only "both_rates" and "next_period" were stored.
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from R_TAX_RATES where TAX_ID = 23")).toInt(),
            2);
  // Dependencies: on itself refused by the window, a longer cycle by the database.
  w->fdsBaseDeps->SyncWithMaster();
  // The dependency is appended under tax 23, so including 23 means the tax itself.
  w->fdsBaseDeps->Append();
  w->fdsBaseDeps->SetFieldValue(QStringLiteral("INCLUDED_TAX_ID"), 23);
  Messages()->Clear();
  EXPECT_THROW(w->fdsBaseDeps->Post(), EAbort);
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Податок не може бути включений сам у себе.")});
  // The refused row is still open, so only the included tax is changed. The window sees two
  // different taxes and lets it through; the loop 23, 24, 23 is found by the database, whose error
  // reads the same to the user.
  w->fdsBaseDeps->SetFieldValue(QStringLiteral("INCLUDED_TAX_ID"), 24);
  try {
    w->fdsBaseDeps->Post();
    // ADD_FAILURE records the failure without leaving the test, so the open row is still cancelled
    // below.
    ADD_FAILURE() << "a cycle through another tax was accepted";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.UserText(), QStringLiteral("Податок не може бути включений сам у себе."));
  }
  w->fdsBaseDeps->Cancel();
}

TEST(Taxes, the_preview_shows_a_scanned_goods_items_taxes_on_the_chosen_date) {
  // The rate begins on 1 February and has no end. The tax hangs on group 501, and goods 601 gets
  // it through subgroup 502.
  Sql(QStringLiteral(
      "DELETE FROM C_GROUP_TAXES; DELETE FROM R_TAXES; "
      "INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (25, 'ПДВ 7', 11); "
      "INSERT INTO R_TAX_RATES (TAX_ID, VALID_FROM, RATE) VALUES (25, '2026-02-01', 7); "
      "INSERT INTO C_GROUP_TAXES (GROUP_ID, TAX_ID, ACTION) VALUES (501, 25, 1);"));
  TOpened<TfrmRTaxes> opened;
  TfrmRTaxes* w = opened.W;
  Messages()->Clear();
  // With no goods item chosen yet, the button must answer with a hint.
  w->btnCheck->click();
  EXPECT_EQ(
      Messages()->Texts(),
      QStringList{QStringLiteral(
          "Виберіть товар (відскануйте штрих-код або натисніть кнопку поруч з полем ID товару).")});
  // The code belongs to the C_AGGRTOVAR row of goods 601, so the scan has to find the goods item
  // through that table and then its name.
  w->ScanBarcode(QStringLiteral("4820000000011"));
  EXPECT_EQ(w->edtTovarID->text(), QStringLiteral("601"));
  EXPECT_EQ(w->lblTovarName->text(), QStringLiteral("Сік яблучний"));
  EXPECT_EQ(w->fdsPreview->RecordCount(), 0)
      << "a scan fills the fields without running the preview";
  // 15 January is before the rate starts and gives no rows, 1 March gives one. The date with a row
  // comes last because the check after the loop reads the tax name from the preview's current row.
  const struct {
    QDate On;
    int Rows;
  } dates[] = {{QDate(2026, 1, 15), 0}, {QDate(2026, 3, 1), 1}};
  for (const auto& d : dates) {
    SCOPED_TRACE(d.On.toString(Qt::ISODate).toStdString());
    w->edtOnDate->setDate(d.On);
    w->btnCheck->click();
    EXPECT_EQ(w->fdsPreview->RecordCount(), d.Rows);
  }
  EXPECT_EQ(w->fdsPreview->FieldValue(QStringLiteral("TAX_NAME")).toString(),
            QStringLiteral("ПДВ 7"));
  // An unknown code is reported in the status bar and not in a message, so a failed scan does not
  // stop the user.
  w->ScanBarcode(QStringLiteral("000"));
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Товар з кодом 000 не знайдено."));
}

TEST(Tags, goods_link_values_are_checked_normalised_and_kept_whole) {
  // Tags 41 to 44 differ in type: a whole number, a decimal, free text and a list. Of the list's
  // two values, 442 is the default.
  Sql(QStringLiteral(
      "DELETE FROM TAG_NAMES; "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (41, 'Кількість', 2); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (42, 'Вага', 6); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (43, 'Опис', 5); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (44, 'Колір', 1); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT) VALUES (441, 44, 'Червоний', 0); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT) VALUES (442, 44, 'Синій', 1);"));
  TOpened<TfrmRTags> opened;
  TfrmRTags* w = opened.W;
  // 206 characters with a distinct ending, so a value cut anywhere on its way to the database and
  // back fails the comparison. The Cyrillic ending also takes two bytes a letter in UTF-8, which
  // makes the text longer in bytes than in characters.
  const QString longText = QString(200, QLatin1Char('x')) + QStringLiteral("кінець");
  const struct {
    const char* Name;
    int Tag;
    // Outer spaces are dropped, so " 12 " becomes 12, and a decimal comma is accepted and stored
    // with four places, so "1,5" becomes 1.5000. A space inside the number, as in "1 000,5", is
    // refused. For the list, "441" is the id of a value and not its text, so it is refused too.
    QString Typed;
    const char* Refusal;
    QString Stored;  // as the list shows it after the post
  } cases[] = {
      {"integer", 41, QStringLiteral(" 12 "), nullptr, QStringLiteral("12")},
      {"integer_with_fraction",
       41,
       QStringLiteral("1.5"),
       "Значення цілочисельного тегу має бути цілим числом.",
       {}},
      {"decimal_with_comma", 42, QStringLiteral("1,5"), nullptr, QStringLiteral("1.5000")},
      {"decimal_with_thousands",
       42,
       QStringLiteral("1 000,5"),
       "Значення десяткового тегу має бути числом (роздільник — крапка).",
       {}},
      {"decimal_text",
       42,
       QStringLiteral("abc"),
       "Значення десяткового тегу має бути числом (роздільник — крапка).",
       {}},
      {"long_string", 43, longText, nullptr, longText},
      {"list_value", 44, QStringLiteral("Червоний"), nullptr, QStringLiteral("Червоний")},
      {"list_non_value", 44, QStringLiteral("441"), "Виберіть одне зі значень-переліку тегу.", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The goods item is linked to the current tag, so the tag is located and its details are
    // refreshed before AddTovar is called.
    ASSERT_TRUE(w->fdsTags->Locate(QStringLiteral("ID"), c.Tag));
    w->RefreshTagDetails();
    // Added twice on purpose: the second call must find the existing link. Later cases of the same
    // tag also meet the link left by earlier ones, and the count still has to be 1.
    w->AddTovar(601);
    w->AddTovar(601);
    EXPECT_EQ(Stored(QStringLiteral(
                         "select count(*) from CR_TOVAR_TAGS where TOVAR_ID = 601 and TAG_ID = %1")
                         .arg(c.Tag))
                  .toInt(),
              1)
        << "one link however often the goods item is added";
    // Checked only in the first list case, while the link is new. The post below replaces the
    // default 442 with another value, so the later list case would no longer find it.
    if (QLatin1String(c.Name) == QLatin1String("list_value")) {
      EXPECT_EQ(
          Stored(QStringLiteral("select VAL_REF from CR_TOVAR_TAGS where TAG_ID = 44")).toInt(),
          442)
          << "a new list link takes the default value";
    }
    ASSERT_TRUE(w->fdsItems->Locate(QStringLiteral("TOVAR_ID"), 601));
    w->fdsItems->Edit();
    w->fdsItems->SetFieldValue(QStringLiteral("TAG_VALUE"), c.Typed);
    Messages()->Clear();
    try {
      w->fdsItems->Post();
    } catch (const EAbort&) {
    }
    if (c.Refusal) {
      EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(c.Refusal)});
      // The refused edit is dropped so that the next case can move to another tag without an open
      // row.
      w->fdsItems->Cancel();
    } else {
      EXPECT_TRUE(Messages()->Texts().isEmpty());
      // The list is opened again before the value is read, because the row just posted could still
      // hold the text as it was typed.
      w->OpenTagItems();
      ASSERT_TRUE(w->fdsItems->Locate(QStringLiteral("TOVAR_ID"), 601));
      EXPECT_EQ(w->fdsItems->FieldValue(QStringLiteral("TAG_VALUE")).toString(), c.Stored);
    }
  }
}

TEST(Tags, bad_tags_are_refused_and_built_in_ones_kept) {
  Sql(
      QStringLiteral("DELETE FROM TAG_NAMES; INSERT INTO TAG_NAMES (ID, NAME, TTYPE, PREDEFINED) "
                     "VALUES (51, 'Штрихкод', 5, 1);"));
  TOpened<TfrmRTags> opened;
  TfrmRTags* w = opened.W;
  ASSERT_TRUE(w->fdsTags->Locate(QStringLiteral("ID"), 51));
  // The whole list of messages is compared, so a confirmation question shown before or after the
  // refusal would fail the check.
  Messages()->Clear();
  w->btnDeleteTag->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Вбудований тег не можна видалити.")})
      << "before any question";
  EXPECT_TRUE(Stored(QStringLiteral("select 1 from TAG_NAMES where ID = 51")).isValid());
  // 4 lies between types that other tests store, so a plain range check would let it through; 7
  // and 0 lie just outside the 1 to 6 seen there.
  for (int type : {4, 7, 0}) {
    SCOPED_TRACE(type);
    w->btnNewTag->click();
    w->fdsTags->SetFieldValue(QStringLiteral("NAME"), QStringLiteral("Тип"));
    w->fdsTags->SetFieldValue(QStringLiteral("TTYPE"), type);
    Messages()->Clear();
    EXPECT_THROW(w->fdsTags->Post(), EAbort);
    EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Виберіть коректний тип тегу.")});
    // The refused tag is still open after EAbort and has to be dropped before the next pass starts
    // another one.
    w->fdsTags->Cancel();
  }
  // Values belong to list tags only.
  Messages()->Clear();
  // The only stored tag at this point is 51, of type 5, so there is no list tag that could take a
  // value.
  w->btnAddValue->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Значення-перелік мають лише теги типу \"Перелік\".")});
}

// Tag 61 is a tree: 6101 Одяг > 6102 Футболки, 6103 Взуття (sorted first); goods 601 is in
// 6102, goods 602 in 6103; tag 62 is a list tag.
TEST(Tags, a_tree_tag_shows_its_nodes_with_the_current_goods_items_own_in_bold) {
  // The node rows give no parent id; '/6101/6102/' is what puts 6102 under 6101. Among the roots,
  // 6103 with order 1 comes before 6101 with order 2 although its id is higher. The list values
  // are likewise stored against their id order, 622 before 621.
  Sql(QStringLiteral(
      "DELETE FROM TAG_NAMES; "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (61, 'Категорія', 3); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (62, 'Колір', 1); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, SORT_ORDER) VALUES (621, 62, 'Червоний', 2); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, SORT_ORDER) VALUES (622, 62, 'Синій', 1); "
      "INSERT INTO R_TAG_TREES (ID, TAG_ID, NAME) VALUES (610, 61, 'Категорії'); "
      "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH, EXT_ID, SORT_ORDER) VALUES (6101, 610, "
      "'Одяг', '/6101/', 'E1', 2); "
      "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH, EXT_ID, SORT_ORDER) VALUES (6102, 610, "
      "'Футболки', '/6101/6102/', 'E2', 1); "
      "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH, EXT_ID, SORT_ORDER) VALUES (6103, 610, "
      "'Взуття', '/6103/', 'E3', 1); "
      "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH, DELETED) VALUES (6104, 610, 'Старе', "
      "'/6104/', 1); "
      "INSERT INTO CR_TOVAR_NODES (TOVAR_ID, NODE_ID) VALUES (601, 6102); "
      "INSERT INTO CR_TOVAR_NODES (TOVAR_ID, NODE_ID) VALUES (602, 6103);"));
  TOpened<TfrmRTags> opened;
  TfrmRTags* w = opened.W;
  ASSERT_TRUE(w->fdsTags->Locate(QStringLiteral("ID"), 61));
  w->RefreshTagDetails();
  QTabWidget* tabs = w->pgcDetails;
  // A grid's parent widget is its tab page, so the page is found through the grid and not by a
  // fixed tab number.
  EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(w->edbNodes->parentWidget())));
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(w->edbValues->parentWidget())));
  // The tree: roots in their order, the child under its parent, expanded, the deleted node left
  // out.
  TMemTreeModel* model = w->edbNodes->TreeModel();
  // Reads another column of the same row. A model index points at one cell, so the neighbour is
  // asked for again under the same parent; column 1 holds the node's external id.
  auto text = [&](const QModelIndex& i, int column = 0) {
    return model->index(i.row(), column, i.parent()).data().toString();
  };
  // Three nodes have a path of one step, but 6104 is deleted, which leaves two roots.
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(text(model->index(0, 0)), QStringLiteral("Взуття"));
  const QModelIndex clothes = model->index(1, 0);
  EXPECT_EQ(text(clothes) + QLatin1Char(' ') + text(clothes, 1), QStringLiteral("Одяг E1"));
  ASSERT_EQ(model->rowCount(clothes), 1);
  EXPECT_EQ(text(model->index(0, 0, clothes)), QStringLiteral("Футболки"));
  EXPECT_TRUE(w->edbNodes->isExpanded(clothes));
  // The goods list names the hierarchy; the current goods item's nodes are marked.
  ASSERT_TRUE(w->fdsItems->Locate(QStringLiteral("TOVAR_ID"), 601));
  // A goods item can be in several nodes of a tree tag, so the link shows the tag's name after a
  // fixed word and not a node.
  EXPECT_EQ(w->fdsItems->FieldValue(QStringLiteral("TAG_VALUE")).toString(),
            QStringLiteral("Ієрархія: Категорія"));
  // Locating another goods item is enough to change the marked nodes; no refresh is called between
  // 601 and 602.
  EXPECT_EQ(w->ItemNodes(), std::vector<int>{6102});
  const QColor highlight = w->palette().color(QPalette::Highlight);
  // The mark is the text colour, compared with the window's own palette so that it holds under any
  // theme. The parent 6101 stays unmarked although its child is marked: only the goods item's own
  // nodes count.
  EXPECT_EQ(model->index(0, 0, clothes).data(Qt::ForegroundRole).value<QColor>(), highlight);
  EXPECT_NE(clothes.data(Qt::ForegroundRole).value<QColor>(), highlight);
  ASSERT_TRUE(w->fdsItems->Locate(QStringLiteral("TOVAR_ID"), 602));
  EXPECT_EQ(w->ItemNodes(), std::vector<int>{6103});

  // "Редагувати товар": the card of the current goods item; what it stores is read back.
  {
    int edited = 0;
    const KorvenaTest::TGoodsCardStandIn card([&](const TWindowContext&, int tovarId) {
      edited = tovarId;
      Sql(QStringLiteral("INSERT INTO CR_TOVAR_NODES (TOVAR_ID, NODE_ID) VALUES (602, 6101);"));
      return true;
    });
    w->btnEditTovar->click();
    EXPECT_EQ(edited, 602);
    // The reading back must not move the list: the goods item that was edited is still the current
    // one.
    EXPECT_EQ(w->fdsItems->FieldValue(QStringLiteral("TOVAR_ID")).toInt(), 602);
    EXPECT_EQ(w->ItemNodes(), (std::vector<int>{6101, 6103}));
  }
  {
    const KorvenaTest::TGoodsCardStandIn noCard(nullptr);
    Messages()->Clear();
    w->btnEditTovar->click();
    EXPECT_EQ(Messages()->Texts(),
              QStringList{QStringLiteral("Діалог «Картка товару» у цій програмі недоступний.")});
  }

  // A tree tag offers no values to pick in the goods list. This is the state before the switch to
  // the list tag, which must fill the pick list.
  EXPECT_TRUE(w->edbItems->Column(QStringLiteral("TAG_VALUE"))->PickList.isEmpty());
  // A list tag has values, offered in their order for the goods links, and no nodes.
  ASSERT_TRUE(w->fdsTags->Locate(QStringLiteral("ID"), 62));
  w->RefreshTagDetails();
  EXPECT_EQ(w->edbItems->Column(QStringLiteral("TAG_VALUE"))->PickList,
            (QStringList{"Синій", "Червоний"}));
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(w->edbNodes->parentWidget())));
  EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(w->edbValues->parentWidget())));
  // The model taken at the start still serves the tree after the change of tag, and the nodes of
  // tag 61 must have been cleared from it.
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_TRUE(w->ItemNodes().empty());
}

// The editor panel as the user works it: a new tax typed and chosen there, the kind following
// the category, the check box stored as 1, and another tax shown when it becomes current.
TEST(Taxes, the_editor_panel_edits_the_current_tax) {
  Sql(
      QStringLiteral("DELETE FROM R_TAXES; INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID, KIND, "
                     "COUNTRY, FISCAL_LETTER) "
                     "VALUES (25, 'ПДВ', 11, 1, 'UA', 'А');"));
  TOpened<TfrmRTaxes> opened;
  TfrmRTaxes* w = opened.W;
  // Moving in the grid is what fills the editors; nothing else is called before they are read.
  ASSERT_TRUE(w->edbTaxes->Locate(QStringLiteral("ID"), 25));
  EXPECT_EQ(w->edtName->text(), QStringLiteral("ПДВ"));
  EXPECT_EQ(w->cmbCategory->currentText(), QStringLiteral("ПДВ"));
  EXPECT_EQ(w->cmbKind->currentText(), QStringLiteral("1 - відсоток від бази"));
  // The kind is shown but cannot be chosen by hand, because it follows from the category.
  EXPECT_FALSE(w->cmbKind->isEnabled());
  EXPECT_EQ(w->cmbCategory->toolTip(),
            QStringLiteral("Категорія взаємовиключення податків (не плутати з групою товарів)"));

  w->navTaxes->Button(TDBNavigator::nbInsert)->click();
  ASSERT_EQ(w->fdsTaxes->State(), TFbDataSetState::Insert);
  // The defaults of a new tax must show in the editors at once, before anything is typed.
  EXPECT_EQ(w->edtCountry->text(), QStringLiteral("UA"));
  EXPECT_EQ(w->cmbBase->currentText(), QStringLiteral("1 - NET"));
  w->edtName->setFocus();
  KorvenaTest::TypeText(w->edtName, QStringLiteral("Акциз"));
  // The combo box is searched by the category id kept with each entry, since positions depend on
  // the list's order. findData gives -1 when the id is absent, which the next check catches.
  const int category = w->cmbCategory->findData(12);
  ASSERT_GE(category, 0);
  w->cmbCategory->setCurrentIndex(category);
  // Qt emits activated only when the user chooses an entry, not on setCurrentIndex, so the signal
  // is sent by hand to act as the user's choice.
  emit w->cmbCategory->activated(category);
  EXPECT_EQ(w->cmbKind->currentText(), QStringLiteral("3 - питомий (грн/одиницю)"));
  // The entry at index 2 is the third one and is stored as BASE_FORMULA 3, as the query below
  // shows.
  w->cmbBase->setCurrentIndex(2);
  emit w->cmbBase->activated(2);
  w->edtFiscalLetter->setFocus();
  // Two letters are typed but only the first is kept: the stored value is a single letter.
  KorvenaTest::TypeText(w->edtFiscalLetter, QStringLiteral("БВ"));
  // The click lands near the left edge, on the box itself. The middle of the widget may lie beyond
  // the label, where a check box does not react.
  QTest::mouseClick(w->chbRequiresMark, Qt::LeftButton, {},
                    QPoint(5, w->chbRequiresMark->height() / 2));
  Messages()->Clear();
  w->navTaxes->Button(TDBNavigator::nbPost)->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  // The fields are joined into one text: category 12, kind 3, base 3, country, letter and mark 1.
  // In SQL a null part makes the whole result null, so a field left empty fails the comparison
  // too.
  EXPECT_EQ(Stored(QStringLiteral(
                       "select CATEGORY_ID || ' ' || KIND || ' ' || BASE_FORMULA || ' ' || COUNTRY "
                       "|| ' ' || "
                       "FISCAL_LETTER || ' ' || REQUIRES_MARK from R_TAXES where NAME = 'Акциз'"))
                .toString(),
            QStringLiteral("12 3 3 UA Б 1"));
  // Going back to the first tax shows that the panel takes its values from the current row: the
  // name changes back and the mark set for the new tax does not stay.
  ASSERT_TRUE(w->edbTaxes->Locate(QStringLiteral("ID"), 25));
  EXPECT_EQ(w->edtName->text(), QStringLiteral("ПДВ"));
  EXPECT_FALSE(w->chbRequiresMark->isChecked());
}

TEST(Taxes, goods_overrides_are_added_through_the_picker_once_and_removed_on_yes) {
  Sql(QStringLiteral("DELETE FROM R_TAXES;"));
  TOpened<TfrmRTaxes> opened;
  TfrmRTaxes* w = opened.W;
  // Counts how often the picker is opened. It must still be 0 after the first click, since without
  // a tax there is nothing to add goods to.
  int picks = 0;
  const KorvenaTest::TGoodsPickerStandIn picker(
      [&](const TWindowContext&, const TGoodsPickRequest&) -> std::optional<TGoodsPick> {
        ++picks;
        return TGoodsPick{.TovarID = 601, .TovarName = QStringLiteral("Сік яблучний")};
      });
  Messages()->Clear();
  w->btnAddOverride->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Спершу виберіть податок.")});
  EXPECT_EQ(picks, 0);

  Sql(QStringLiteral("INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (26, 'ПДВ', 11);"));
  // The tax was inserted behind the open window, so the list has to be read again before it can be
  // located.
  w->fdsTaxes->FullRefresh();
  ASSERT_TRUE(w->edbTaxes->Locate(QStringLiteral("ID"), 26));
  w->OpenTaxDetails();
  // The picker returns goods 601 both times, so the second click tries to add an override that
  // already exists.
  w->btnAddOverride->click();
  w->btnAddOverride->click();
  // One row with action 1 and not required. The aggregates let the count and the values come back
  // in one row.
  EXPECT_EQ(
      Stored(
          QStringLiteral(
              "select count(*) || ' ' || min(ACTION) || ' ' || min(IS_REQUIRED) from C_TOVAR_TAXES "
              "where TAX_ID = 26 and TOVAR_ID = 601"))
          .toString(),
      QStringLiteral("1 1 0"));
  // The messages have not been cleared since the first click, so index 0 is the hint to choose a
  // tax and index 1 is the repeated override. This also shows that the successful add in between
  // said nothing.
  EXPECT_EQ(Messages()->Texts().value(1),
            QStringLiteral("Для товару \"Сік яблучний\" перевизначення цього податку вже є."));
  Messages()->Clear();
  // The question is recorded and answered with yes in the test, so the row is gone when the click
  // returns.
  w->btnDeleteOverride->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Прибрати перевизначення для товару \"Сік яблучний\"?")});
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from C_TOVAR_TAXES where TAX_ID = 26")).toInt(),
            0);

  // The preview's picker button fills the goods id and name.
  w->btnPickTovar->click();
  EXPECT_EQ(w->edtTovarID->text(), QStringLiteral("601"));
  EXPECT_EQ(w->lblTovarName->text(), QStringLiteral("Сік яблучний"));
}
