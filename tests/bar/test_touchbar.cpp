// The touch-screen order screen as the bar program opens it at login, on the demo cafe: the
// plan from the cafe's places, an order taken by touch through the menu picker, the waiters'
// commands with their logins and rights, and the plan editor.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "barfixture.h"
#include "d_seltovar_touch.h"
#include "dialogs/d_seloptions.h"
#include "dialogs/d_selreport.h"
#include "main/u_reportfunctions.h"
#include "testlogin.h"
#include "testwait.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_report.h"

namespace BarTest {
namespace {

using TouchBar = TBarCase;

// Searches the whole widget tree below in, hidden pages included, and gives null when no button
// has that name. The tests lean on both: Click turns a null into a failure, and the plan test
// takes null as proof that a table is absent.
QPushButton* Button(QWidget* in, const QString& name) { return in->findChild<QPushButton*>(name); }

// A failed ASSERT here ends only this helper, so the calling test goes on and fails again at its
// next expectation. The click runs the button's handler before it returns, and so any dialog that
// handler waits for. Logins and dialog steps must therefore be queued before the call.
void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A click on the cell of row and field, as a finger gives it.
void ClickCell(TDBGrid* grid, int row, const QString& field) {
  // The cell is made current first because the view's current index is what gives its rectangle.
  // For a column that is not shown there is no cell to hit, so a test has to make such a column
  // visible beforehand.
  grid->SetCurrentSourceRow(row);
  grid->SetCurrentField(field);
  const QModelIndex index = grid->View()->currentIndex();
  ASSERT_TRUE(index.isValid()) << field.toStdString();
  const QRect cell = grid->View()->visualRect(index);
  // The click goes to the viewport and not to the view, since visualRect gives viewport
  // coordinates and item views take their mouse events there.
  QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, cell.center());
}

TEST_F(TouchBar, the_program_opens_the_plan_of_its_cafe_with_halls_tables_and_the_bar) {
  // A null Screen would crash everything below, so the test stops here.
  ASSERT_NE(Screen, nullptr) << "the company layer switched the touch screen on";
  EXPECT_TRUE(StartTexts.isEmpty()) << StartTexts.join(" | ").toStdString();
  QWidget* plot = Screen->pnlPlot;
  const struct {
    const char* Hall;
    QStringList Tables;
  } halls[] = {{"Hall11", {"Table21", "Table22", "Table23", "Table24"}},
               {"Hall12", {"Table25", "Table26"}}};
  for (const auto& h : halls) {
    SCOPED_TRACE(h.Hall);
    QWidget* hall = plot->findChild<QWidget*>(QLatin1String(h.Hall));
    ASSERT_NE(hall, nullptr);
    // The digits after the four letters of "Hall" are the hall's id, which the widget also carries
    // in Tag: "Hall11" gives 11.
    EXPECT_EQ(hall->property("Tag").toInt(), QString::fromLatin1(h.Hall).mid(4).toInt());
    QStringList tables;
    // findChildren returns the buttons in the order of the widget tree. Sorting the names makes
    // the comparison depend on the set of tables alone, so the expected lists must be written in
    // sorted order.
    for (QPushButton* b : hall->findChildren<QPushButton*>()) tables << b->objectName();
    tables.sort();
    EXPECT_EQ(tables, h.Tables);
  }
  QPushButton* bar = Button(plot, QStringLiteral("Bar1"));
  ASSERT_NE(bar, nullptr);
  // The direct parent is compared because Button would find the bar just as well inside a hall.
  EXPECT_EQ(bar->parentWidget(), plot) << "bar buttons lie on the plan itself";
  EXPECT_EQ(Button(plot, QStringLiteral("Table29")), nullptr)
      << "a retired table is not on the plan";
  EXPECT_EQ(Button(plot, QStringLiteral("Table27")), nullptr)
      << "a kitchen table is no table of a hall";
  EXPECT_GE(Screen->pnlTableInfo->width(), TfrmTouchBar::kTableInfoWidth)
      << "at least the designed width until one is saved";
  EXPECT_EQ(Screen->lblActiveTable->text(), QStringLiteral("Обраний столик"));
}

// Follows one order from the touch on the table through the picker to the database rows and back
// to the screen: dish list, check sum and table caption. The prices behind the sums are 35 for
// 5001 and 85 for 5004.
TEST_F(TouchBar, an_order_is_taken_by_touch_from_the_menu_picker) {
  ASSERT_NE(Screen, nullptr);
  Click(Button(Screen->pnlPlot, QStringLiteral("Table21")));
  EXPECT_EQ(Screen->lblActiveTable->text(), QStringLiteral("Вибраний столик: Столик 1"));
  // Queued before btnAddDish is clicked, because that click asks for the login and runs the picker
  // before it returns. Pending() at 0 afterwards shows that the login was really used.
  Logins.Queue(kWaiterLogin);
  QStringList info;
  // The steps act on the picker in the order given: a group button, then dishes of that group.
  // Touching 5001 twice makes an amount of 2, while 5004 is touched once and raised to 2 with
  // btnPlus.
  KorvenaTest::OnNextDialog<TdlgSelTovarTouch>({
      [](TdlgSelTovarTouch* d) { Click(Button(d->pnlMain, QStringLiteral("btnGroup502"))); },
      [](TdlgSelTovarTouch* d) { Click(Button(d->pgcMenu, QStringLiteral("btnDish5001"))); },
      [](TdlgSelTovarTouch* d) { Click(Button(d->pgcMenu, QStringLiteral("btnDish5001"))); },
      [&info](TdlgSelTovarTouch* d) {
        // The label counts different dishes and not portions: 5001 stands at 2 here, yet the text
        // says one position. After 5004 joins, it says two.
        info << d->lblOrderInfo->text();
        Click(Button(d->pnlMain, QStringLiteral("btnGroup503")));
      },
      [](TdlgSelTovarTouch* d) { Click(Button(d->pgcMenu, QStringLiteral("btnDish5004"))); },
      [](TdlgSelTovarTouch* d) { Click(d->btnPlus); },
      [&info](TdlgSelTovarTouch* d) {
        // TovarList holds dish=amount pairs in the order of choosing, so the joined text is
        // "5001=2;5004=2". It is read before btnOK closes the picker.
        info << d->lblOrderInfo->text() << d->TovarList.join(QLatin1Char(';'));
        QDir().mkpath(KorvenaTest::BinaryDir() + QStringLiteral("/screenshots"));
        d->grab().save(KorvenaTest::BinaryDir() +
                       QStringLiteral("/screenshots/touchbar_menu_picker.png"));
        Click(d->btnOK);
      },
  });
  Click(Screen->btnAddDish);
  EXPECT_EQ(Logins.Pending(), 0) << "the waiter logged in for the command";
  EXPECT_EQ(info,
            (QStringList{QStringLiteral("Замовлено 1 позицію."),
                         QStringLiteral("Замовлено 2 позиції."), QStringLiteral("5001=2;5004=2")}));
  // From here on the database is asked directly, so that a wrong row cannot hide behind a
  // right-looking screen.
  const int order = OrderOf(21);
  ASSERT_GT(order, 0);
  EXPECT_EQ(Scalar(QStringLiteral("select hall_id from cbr_order_head where id = :ID"),
                   {{QStringLiteral("ID"), order}})
                .toInt(),
            11)
      << "a new check carries the table's own hall";
  EXPECT_EQ(Scalar(QStringLiteral("select waiter_id from cbr_order_head where id = :ID"),
                   {{QStringLiteral("ID"), order}})
                .toInt(),
            kWaiter);
  // The inner select sorts by id so that the list follows the order of entry, and the cast drops
  // the decimals of the amount, which gives "5001x2" with no fraction.
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select list(tovar_id || 'x' || cast(tovar_amount as integer), ',') from "
                       "(select tovar_id, tovar_amount from cbr_order_body where head_id = :ID "
                       "order by id)"),
                   {{QStringLiteral("ID"), order}})
                .toString(),
            QStringLiteral("5001x2,5004x2"));
  EXPECT_EQ(Screen->fdsContents->RecordCount(), 2);
  // 2 x 35 for 5001 and 2 x 85 for 5004 make 70 + 170 = 240.
  EXPECT_EQ(Screen->fdsCheckList->FieldByName(QStringLiteral("SLL_SUMM")).AsDecimal(),
            TDecimal::Parse(QStringLiteral("240")));
  // The caption of a table with an open sum has two lines, the name and the amount, parted by CR
  // LF and written with a decimal comma.
  EXPECT_EQ(Button(Screen->pnlPlot, QStringLiteral("Table21"))->text(),
            QStringLiteral("Столик 1\r\n240,00"));
  // Choosing a table by its two-line caption names the table alone.
  Click(Button(Screen->pnlPlot, QStringLiteral("Table21")));
  EXPECT_EQ(Screen->lblActiveTable->text(), QStringLiteral("Вибраний столик: Столик 1"));
  QDir().mkpath(KorvenaTest::BinaryDir() + QStringLiteral("/screenshots"));
  EXPECT_TRUE(Main->grab().save(KorvenaTest::BinaryDir() +
                                QStringLiteral("/screenshots/touchbar_order_screen.png")));
}

// A goods item put on today's menu by hand in the back office (its statement writes no group)
// stays in its own goods group, which is no menu group: the picker offers it on that group's
// page, apart from the menu groups' dishes.
TEST_F(TouchBar, a_dish_put_on_the_menu_by_hand_is_offered_on_its_own_groups_page) {
  ASSERT_NE(Screen, nullptr);
  Exec(
      QStringLiteral("insert into CBR_MENUS (ITEM_STATE, GROUP_ID, TOVAR_ID, TOVAR_CODE) values "
                     "(2, null, 5005, null)"));
  Click(Button(Screen->pnlPlot, QStringLiteral("Table22")));
  Logins.Queue(kWaiterLogin);
  QString page;
  // Both rectangles, like the page name, are copied out while the picker is open, because its
  // widgets cannot be relied on once btnOK has closed it.
  QRect hand, espresso;
  KorvenaTest::OnNextDialog<TdlgSelTovarTouch>({
      [](TdlgSelTovarTouch* d) { Click(Button(d->pnlMain, QStringLiteral("btnGroup501"))); },
      [&](TdlgSelTovarTouch* d) {
        QPushButton* dish = Button(d->pgcMenu, QStringLiteral("btnDish5005"));
        // Ends only this step when the button is missing. The next step still presses btnOK, so
        // the picker closes and the test can report its failure.
        ASSERT_NE(dish, nullptr);
        page = dish->parentWidget()->objectName();
        hand = dish->geometry();
        // Espresso's button lies on the page of group 502, which is not opened here. It is still
        // found, as the search takes hidden widgets too.
        espresso = Button(d->pgcMenu, QStringLiteral("btnDish5001"))->geometry();
        Click(dish);
      },
      [](TdlgSelTovarTouch* d) { Click(d->btnOK); },
  });
  Click(Screen->btnAddDish);
  // The row is removed before the expectations below, so that a failed assertion cannot leave it
  // on the menu for other tests.
  Exec(QStringLiteral("delete from CBR_MENUS where TOVAR_ID = 5005 and ITEM_STATE = 2"));
  EXPECT_EQ(page, QStringLiteral("tsGroup501"));
  // A button's geometry is relative to its own page, so equal rectangles on two pages mean the
  // same place on each.
  EXPECT_EQ(hand, espresso) << "first on its own page, as Еспресо is on its page";
  const int order = OrderOf(22);
  ASSERT_GT(order, 0);
  // The list has no filter by dish, so the exact text "5005" also shows that nothing else got into
  // the check.
  EXPECT_EQ(Scalar(QStringLiteral("select list(tovar_id) from cbr_order_body where head_id = :ID"),
                   {{QStringLiteral("ID"), order}})
                .toString(),
            QStringLiteral("5005"));
}

// No table is touched and no login is queued. Each button must answer with the one message and
// leave the count of shown logins as it was, which proves that the table is checked before the
// waiter is asked.
TEST_F(TouchBar, new_checks_and_dishes_need_a_chosen_table_before_any_login) {
  ASSERT_NE(Screen, nullptr);
  for (QPushButton* b : {Screen->btnNewCheck, Screen->btnAddDish}) {
    SCOPED_TRACE(b->objectName().toStdString());
    Messages.Clear();
    const int shown = Logins.Shown;
    Click(b);
    EXPECT_EQ(Messages.Texts(),
              QStringList{QStringLiteral("Виберіть столик перш ніж створювати замовлення")});
    EXPECT_EQ(Logins.Shown, shown);
  }
}

// Tests on a check that already exists. SetUp opens it by touch under the waiter's login and
// leaves it empty; each test then puts in the dishes it needs with AddLine and finds the check
// again through Check.
class TouchBarCheck : public TBarCase {
 protected:
  // A check of the waiter on table 22 with one espresso of the given waiter.
  void SetUp() override {
    // The base fixture has to run first, as Screen comes from it. A failed ASSERT in SetUp makes
    // the framework skip the test body, so the tests can use Screen and Check without testing them
    // again.
    TBarCase::SetUp();
    ASSERT_NE(Screen, nullptr);
    Click(Button(Screen->pnlPlot, QStringLiteral("Table22")));
    Logins.Queue(kWaiterLogin);
    Click(Screen->btnNewCheck);
    Check = OrderOf(22);
    ASSERT_GT(Check, 0);
  }
  // Writes one portion straight into the database, past the screen and its login, so a test can
  // give a dish to a waiter who never logged in. The default dish 5001 adds 35 to the check.
  void AddLine(int waiter, int tovar = 5001) {
    Exec(QStringLiteral("insert into vw_cbr_order_body (head_id, waiter_id, tovar_id, "
                        "tovar_amount) values (:H, :W, :T, 1)"),
         {{QStringLiteral("H"), Check},
          {QStringLiteral("W"), waiter},
          {QStringLiteral("T"), tovar}});
    // The insert went round the screen, so the dish list is reloaded at once and the test need not
    // wait for a database event.
    Screen->fdsContents->FullRefresh();
  }
  // Leaves out rows marked deleted, so a removed dish counts as gone even if its row stays in the
  // table.
  int Lines(int head) {
    return Scalar(QStringLiteral(
                      "select count(*) from cbr_order_body where head_id = :H and deleted = 0"),
                  {{QStringLiteral("H"), head}})
        .toInt();
  }
  // Id of the check opened by SetUp, above 0 whenever a test body runs.
  int Check = 0;
};

// The cases share one check and build on each other. The refused dish of the second case stays, so
// the counts go 1 to 0, then 1 to 1, then 2 to 1, and each result is compared with the count taken
// just before the click.
TEST_F(TouchBarCheck, removing_a_dish_takes_its_own_waiter_or_rights_of_three) {
  const struct {
    const char* Name;
    int LineWaiter;
    TCredentials Login;
    bool Removed;
  } cases[] = {{"own dish", kWaiter, kWaiterLogin, true},
               {"another waiter's dish, rights 1", kWaiter2, kWaiterLogin, false},
               {"another waiter's dish, rights 3", kWaiter, kManagerLogin, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    AddLine(c.LineWaiter);
    const int before = Lines(Check);
    Messages.Clear();
    Logins.Queue(c.Login);
    // Moves to the dish just added. In the third case the refused dish of the second is still in
    // the list, and the button works on the current row.
    Screen->fdsContents->Last();
    Click(Screen->btnDelDish);
    EXPECT_EQ(Lines(Check), c.Removed ? before - 1 : before);
    EXPECT_EQ(Messages.Texts(),
              c.Removed ? QStringList()
                        : QStringList{QStringLiteral("Ви не можете видаляти чужі позиції")});
  }
}

TEST_F(TouchBarCheck,
       a_paid_check_keeps_its_dishes_until_rolled_back_and_new_dishes_open_a_new_check) {
  // One espresso, so the check is worth 35, the sum looked for in the history below.
  AddLine(kWaiter);
  // Closed by its own waiter (through the closing dialog, or the plain login where the program has
  // none).
  Logins.Queue(kWaiterLogin);
  Click(Screen->btnCloseCheck);
  EXPECT_EQ(Scalar(QStringLiteral("select order_state from cbr_order_head where id = :ID"),
                   {{QStringLiteral("ID"), Check}})
                .toInt(),
            5);
  // The state change is recorded in the history, with the check's worth then.
  EXPECT_EQ(Scalar(QStringLiteral("select cast(max(doc_outprice) as integer) from h_docum where "
                                  "doc_id = :ID and doc_type = 46"),
                   {{QStringLiteral("ID"), Check}})
                .toInt(),
            35);
  // A paid check is not in the list until this button is pressed. The same button then offers to
  // hide the paid checks again.
  Click(Screen->btnShowClosedChecks);
  EXPECT_EQ(Screen->btnShowClosedChecks->text(), QStringLiteral("Заховати закриті чеки"));
  ASSERT_EQ(Screen->CurrentOrderID(), Check);
  // One button serves both ways: on an open check it closes, on a paid one it rolls back. What a
  // click does thus depends on the current check.
  EXPECT_EQ(Screen->btnCloseCheck->text(), QStringLiteral("Відкотити чек"));
  // The amount cell of a paid check: refused before any login.
  Messages.Clear();
  const int shown = Logins.Shown;
  ClickCell(Screen->edbContents, 0, QStringLiteral("TOVAR_AMOUNT"));
  EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Чек закрито: спершу відкотіть його.")});
  EXPECT_EQ(Logins.Shown, shown);
  // The database refuses a dish for it too.
  EXPECT_FALSE(
      Main->fdbMain()
          ->Execute(
              QStringLiteral("insert into vw_cbr_order_body (head_id, tovar_id) values (:H, 5001)"),
              {{QStringLiteral("H"), Check}})
          .Ok());
  // Rolling back takes rights above 2.
  Messages.Clear();
  Logins.Queue(kWaiterLogin);
  Click(Screen->btnCloseCheck);
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("Ви не можете відкочувати проведені чеки")});
  // New dishes on the table go to a new check.
  Logins.Queue(kWaiterLogin);
  KorvenaTest::OnNextDialog<TdlgSelTovarTouch>({
      [](TdlgSelTovarTouch* d) { Click(Button(d->pnlMain, QStringLiteral("btnGroup502"))); },
      [](TdlgSelTovarTouch* d) { Click(Button(d->pgcMenu, QStringLiteral("btnDish5002"))); },
      [](TdlgSelTovarTouch* d) { Click(d->btnOK); },
  });
  Click(Screen->btnAddDish);
  // The second argument picks among the checks of the table: 0, the default, gave the first one in
  // SetUp, and 1 gives the next.
  const int second = OrderOf(22, 1);
  ASSERT_GT(second, Check);
  EXPECT_EQ(Lines(second), 1);
  // Still one dish: neither the refused insert nor the new order has reached the paid check.
  EXPECT_EQ(Lines(Check), 1);
  Logins.Queue(kManagerLogin);
  // The button acts on the current check, and taking the new order may have moved the list to
  // another one. Without this step the manager's click could close the second check instead of
  // rolling back the first.
  Screen->fdsCheckList->Locate(QStringLiteral("ID"), Check);
  Click(Screen->btnCloseCheck);
  EXPECT_EQ(Scalar(QStringLiteral("select order_state from cbr_order_head where id = :ID"),
                   {{QStringLiteral("ID"), Check}})
                .toInt(),
            2);
}

TEST_F(TouchBarCheck, the_amount_cell_asks_for_a_login_and_changes_only_the_waiters_own_dish) {
  AddLine(kWaiter);
  // The amount is scaled by 1000 before the cast so that its fraction survives as a whole number:
  // 2.5 is read as 2500.
  const auto amount = [&] {
    return Scalar(QStringLiteral("select cast(tovar_amount * 1000 as integer) from cbr_order_body "
                                 "where head_id = :H"),
                  {{QStringLiteral("H"), Check}})
        .toInt();
  };
  // A stand-in for the keypad: the waiter enters 2.5.
  const auto keypad = BarSlots().Calc;
  int asked = 0;
  // BarSlots() is shared by the whole program, so the former keypad is kept and put back at the
  // end. The replacement refers to the local asked and must not outlive this test.
  BarSlots().Calc = [&asked](const TWindowContext&, const QPoint&,
                             const TDecimal& value) -> std::optional<TDecimal> {
    ++asked;
    EXPECT_EQ(value, TDecimal::FromInt64(1)) << "the keypad starts from the present amount";
    return TDecimal::Parse(QStringLiteral("2.5"));
  };
  const int shown = Logins.Shown;
  Logins.Queue(kWaiterLogin);
  ClickCell(Screen->edbContents, 0, QStringLiteral("TOVAR_AMOUNT"));
  EXPECT_EQ(Logins.Shown, shown + 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(amount(), 2500);
  // 2.5 x 35 = 87.5, so the sum of the check follows the new amount without a refresh by the test.
  EXPECT_EQ(Screen->fdsCheckList->FieldByName(QStringLiteral("SLL_SUMM")).AsDecimal(),
            TDecimal::Parse(QStringLiteral("87.5")));
  Messages.Clear();
  // This login succeeds, but the dish belongs to the first waiter. The refusal comes after the
  // login and before the keypad, so asked stays at 1.
  Logins.Queue(kWaiter2Login);
  ClickCell(Screen->edbContents, 0, QStringLiteral("TOVAR_AMOUNT"));
  EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Ви не можете змінювати чужі позиції")});
  EXPECT_EQ(amount(), 2500);
  EXPECT_EQ(asked, 1) << "no keypad for another waiter's dish";
  BarSlots().Calc = keypad;
}

// The order of the questions is what counts: a paid check is refused first, then comes the login,
// and the number is asked last. The counters shown and asked tell how far each click got.
TEST_F(TouchBarCheck, the_guests_cell_asks_for_a_login_and_a_paid_check_refuses_it) {
  AddLine(kWaiter);
  const auto guests = [&] {
    return Scalar(QStringLiteral("select visitors_number from cbr_order_head where id = :ID"),
                  {{QStringLiteral("ID"), Check}})
        .toInt();
  };
  const auto keypad = BarSlots().Calc;
  int asked = 0;
  BarSlots().Calc = [&asked](const TWindowContext&, const QPoint&,
                             const TDecimal&) -> std::optional<TDecimal> {
    ++asked;
    return TDecimal::FromInt64(4);
  };
  // The column is hidden until the user shows it.
  Screen->edbCheckList->Column(QStringLiteral("VISITORS_NUMBER"))->Visible = true;
  // Setting Visible alone changes the column's description; the view takes it over here. Until
  // then ClickCell would have no rectangle to click.
  Screen->edbCheckList->ApplyColumns();
  const auto clickGuests = [&] {
    // The row to click is read from the dataset's own position, so the check must be located
    // first.
    ASSERT_TRUE(Screen->fdsCheckList->Locate(QStringLiteral("ID"), Check));
    ClickCell(Screen->edbCheckList, Screen->fdsCheckList->RecNo(),
              QStringLiteral("VISITORS_NUMBER"));
  };
  // A cancelled login changes nothing and asks no number.
  int shown = Logins.Shown;
  // With no login queued the login is still shown but yields no waiter, which stands for the
  // user's cancelling it.
  clickGuests();
  EXPECT_EQ(Logins.Shown, shown + 1);
  EXPECT_EQ(asked, 0);
  Logins.Queue(kWaiterLogin);
  clickGuests();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(guests(), 4);

  Logins.Queue(kWaiterLogin);
  Click(Screen->btnCloseCheck);
  Click(Screen->btnShowClosedChecks);
  Messages.Clear();
  // Taken anew, because the logins for the guests and for closing the check have raised the count
  // since.
  shown = Logins.Shown;
  clickGuests();
  EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Чек закрито: спершу відкотіть його.")});
  EXPECT_EQ(Logins.Shown, shown) << "refused before any login";
  EXPECT_EQ(asked, 1);
  BarSlots().Calc = keypad;
}

// Both print buttons print the current check through a cafe-order template chosen in the
// picker: its master row is the check, its detail rows the check's dishes.
TEST_F(TouchBarCheck, the_print_buttons_print_the_current_check_through_a_chosen_template) {
  AddLine(kWaiter, 5002);
  // The title prints the id of the master row and the band repeats for each detail row, so a
  // single page shows whether both data sources were filled.
  const QString body = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report name=\"T\">\n  <Page>\n"
      "    <ReportTitle name=\"Title\" height=\"6\">\n"
      "      <Text left=\"0\" width=\"80\" height=\"6\">Чек [frdMaster.\"ID\"]</Text>\n"
      "    </ReportTitle>\n"
      "    <MasterData name=\"Rows\" source=\"frdDetail\" height=\"6\">\n"
      "      <Text left=\"0\" width=\"80\" height=\"6\">[frdDetail.\"TOVAR_NAME\"]</Text>\n"
      "    </MasterData>\n  </Page>\n</Report>");
  // Matching on the id lets the test run again on the same database: the template is overwritten
  // and not added twice.
  Exec(QStringLiteral("update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, "
                      "DELETED) values (9461, 'Сенсорний чек', 46, :B, 0) matching (ID)"),
       {{QStringLiteral("B"), body.toUtf8()}});
  for (QPushButton* button : {Screen->btnPrintOrder, Screen->btnPrintCheck}) {
    SCOPED_TRACE(button->objectName().toStdString());
    Messages.Clear();
    QString printed;
    // Takes the place of the printer: the report is exported to HTML and read back as text. The
    // reading must happen inside the function, as the temporary folder is deleted when it ends.
    // The function refers to printed, which lives for one pass of the loop, so each pass sets it
    // anew and it is cleared after the loop.
    Main->Reports().PrintDirect = [&](const TReport& report) {
      QTemporaryDir dir;
      const QString file = dir.filePath(QStringLiteral("check.htm"));
      report.Export(TReportExportType::HTML, file);
      QFile f(file);
      if (f.open(QIODevice::ReadOnly)) printed = QString::fromUtf8(f.readAll());
    };
    KorvenaTest::OnNextDialog<TdlgSelReport>({[](TdlgSelReport* d) {
      // Steps down the list until the template is the chosen one. The limit of 50 keeps a missing
      // template from looping for ever; the test then fails on the printed text.
      for (int i = 0; i < 50 && d->ReportID() != 9461; ++i)
        QTest::keyClick(d->edbReportList->View(), Qt::Key_Down);
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }});
    Click(button);
    // Both texts are needed: the number comes from the master row, and the dish name below comes
    // from the detail row of 5002.
    EXPECT_TRUE(printed.contains(QStringLiteral("Чек %1").arg(Check)))
        << printed.toStdString() << Messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Капучино"))) << printed.toStdString();
    EXPECT_FALSE(Messages.Texts().contains(QStringLiteral("Не реалізовано")));
  }
  Main->Reports().PrintDirect = {};
}

// A paid check is neither moved to another table nor discounted: it is rolled back first.
TEST_F(TouchBarCheck, a_paid_check_moves_to_no_table_and_takes_no_discount) {
  AddLine(kWaiter);
  Logins.Queue(kWaiterLogin);
  Click(Screen->btnCloseCheck);
  Click(Screen->btnShowClosedChecks);
  ASSERT_TRUE(Screen->fdsCheckList->Locate(QStringLiteral("ID"), Check));
  ASSERT_EQ(Screen->CurrentOrderState(), 5);
  // Joins the table, the state and the sum into one text, here "22/5/35", so a single comparison
  // shows that none of the three has changed.
  const auto where = [&] {
    return Scalar(QStringLiteral("select table_id || '/' || order_state || '/' || "
                                 "cast(sll_summ as integer) from cbr_order_head where id = :ID"),
                  {{QStringLiteral("ID"), Check}})
        .toString();
  };
  const QString before = where();
  const auto discount = BarSlots().MakeDiscount;
  int asked = 0;
  // Would grant a discount of 10 under the manager's rights if it were called. A missing refusal
  // would thus show in asked, and not pass because the dialog gave nothing.
  BarSlots().MakeDiscount = [&](const TWindowContext&, const TDecimal&,
                                const TDecimal&) -> std::optional<TBarDiscount> {
    ++asked;
    return TBarDiscount{{kManager, 3}, TDecimal::FromInt64(10), {}};
  };
  const int shown = Logins.Shown;
  Messages.Clear();
  // Called directly with a table and its hall, 21 in hall 11, and not by touch. Each of the two
  // attempts must give its own refusal, hence the same message twice below.
  Screen->ChangeTableTo(21, 11);
  Click(Screen->btnMakeDiscount);
  BarSlots().MakeDiscount = discount;
  EXPECT_EQ(Messages.Texts(), (QStringList{QStringLiteral("Чек закрито: спершу відкотіть його."),
                                           QStringLiteral("Чек закрито: спершу відкотіть його.")}));
  EXPECT_EQ(Logins.Shown, shown) << "refused before any login";
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(where(), before);
}

// Three dishes are entered, the first two are ticked, and one login and one choice of check must
// move both. The counts 2 and 1 and the remaining dish 5004 show that the ticked rows moved and
// not merely the current one.
TEST_F(TouchBarCheck, ticked_dishes_move_to_the_chosen_check_all_together) {
  for (int tovar : {5001, 5002, 5004}) AddLine(kWaiter, tovar);
  Logins.Queue(kWaiterLogin);
  Click(Screen->btnNewCheck);
  const int target = OrderOf(22, 1);
  ASSERT_GT(target, Check);
  // Back to the first check, since the dishes shown, and so the rows ticked below, are those of
  // the current check.
  ASSERT_TRUE(Screen->fdsCheckList->Locate(QStringLiteral("ID"), Check));
  ASSERT_EQ(Screen->fdsContents->RecordCount(), 3);
  ClickCell(Screen->edbContents, 0, QStringLiteral("MULTICHECK"));
  ClickCell(Screen->edbContents, 1, QStringLiteral("MULTICHECK"));
  Logins.Queue(kWaiterLogin);
  QStringList options;
  KorvenaTest::OnNextDialog<TdlgSelOptions>({[&](TdlgSelOptions* d) {
    options = d->OptionsItems();
    // The option is chosen by its button's name. That it stands for the new check is shown by the
    // count of dishes in target afterwards.
    d->findChild<QRadioButton*>(QStringLiteral("rbOption1"))->setChecked(true);
    d->btnOKClick();
  }});
  Click(Screen->btnChangeCheck);
  EXPECT_EQ(options.size(), 2);
  EXPECT_EQ(Lines(target), 2);
  EXPECT_EQ(Lines(Check), 1);
  EXPECT_EQ(Scalar(QStringLiteral("select tovar_id from cbr_order_body where head_id = :H"),
                   {{QStringLiteral("H"), Check}})
                .toInt(),
            5004);
}

// The actions are triggered directly, not clicked in the menu. PopupPlot tells them which widget
// they work on, and this choice outlasts the hiding of the menu, so each part of the test calls
// PopupPlot, hides the menu and then triggers.
TEST_F(TouchBar, the_plan_editor_takes_rights_of_three_and_edits_tables_of_a_hall) {
  ASSERT_NE(Screen, nullptr);
  QAction* edit = Screen->pppPlot->findChild<QAction*>(QStringLiteral("ppiChangePlot"));
  QAction* add = Screen->pppPlot->findChild<QAction*>(QStringLiteral("ppiAddTable"));
  ASSERT_NE(edit, nullptr);
  Logins.Queue(kWaiterLogin);
  edit->trigger();
  EXPECT_FALSE(Screen->EditPlotAllowed()) << "rights 1 leave editing off";
  EXPECT_FALSE(add->isEnabled());
  Logins.Queue(kManagerLogin);
  edit->trigger();
  EXPECT_TRUE(Screen->EditPlotAllowed());
  EXPECT_TRUE(add->isEnabled());
  EXPECT_TRUE(edit->isChecked());

  // On the bare plan: no hall to add to.
  Messages.Clear();
  // The plan itself is the chosen widget here, so there is no hall to put a table in. The refusal
  // comes before any question for a name.
  Screen->PopupPlot(Screen->pnlPlot, QPoint(10, 10));
  Screen->pppPlot->hide();
  add->trigger();
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("Виберіть зал куди слід додавати столик")});

  QWidget* hall = Screen->pnlPlot->findChild<QWidget*>(QStringLiteral("Hall12"));
  Screen->PopupPlot(hall, QPoint(10, 10));
  Screen->pppPlot->hide();
  Messages.Clear();
  // The answer to the question for the new table's name. It is queued before the trigger, which
  // asks and waits for it.
  Messages.Queue({TMsgAnswer::Ok, QStringLiteral("Тераса 3")});
  add->trigger();
  // The row is found by name, type and parent hall together, which proves that the table was
  // stored under hall 12. Its new id then gives the name of the button.
  const int id = Scalar(QStringLiteral("select id from cbr_places where place_name = 'Тераса 3' "
                                       "and place_type = 3 and place_parent = 12"))
                     .toInt();
  ASSERT_GT(id, 0);
  QPushButton* added = Button(hall, QStringLiteral("Table%1").arg(id));
  ASSERT_NE(added, nullptr);
  // The position is relative to the hall, as the button is its child; it is not the point where
  // the menu was opened.
  EXPECT_EQ(added->pos(), QPoint(22, 22));

  // A table with an open check stays; an empty one goes after the question.
  QPushButton* busy = Button(hall, QStringLiteral("Table25"));
  // Gives table 25 an open check directly in the database. No answer is queued for the deletion,
  // since the refusal must come in place of the question.
  Exec(QStringLiteral(
      "insert into vw_cbr_order_head (table_id, hall_id, waiter_id) values (25, 12, 601)"));
  Screen->PopupPlot(busy, QPoint(10, 10));
  Screen->pppPlot->hide();
  Messages.Clear();
  Screen->pppPlot->findChild<QAction*>(QStringLiteral("ppiDelTable"))->trigger();
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("На столику є незакриті чеки: його не можна видалити.")});
  EXPECT_EQ(Scalar(QStringLiteral("select deleted from cbr_places where id = 25")).toInt(), 0);

  Screen->PopupPlot(added, QPoint(10, 10));
  Screen->pppPlot->hide();
  Messages.Clear();
  Messages.Queue({TMsgAnswer::Yes, {}});
  Screen->pppPlot->findChild<QAction*>(QStringLiteral("ppiDelTable"))->trigger();
  EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Видалити столик «Тераса 3»?")});
  // Deleting marks the row and keeps it in the table, so the id can still be read here.
  EXPECT_EQ(Scalar(QStringLiteral("select deleted from cbr_places where id = :ID"),
                   {{QStringLiteral("ID"), id}})
                .toInt(),
            1);
  // Waits for the button to go, because it may leave the plan only after the event loop has run.
  KT_TRY_VERIFY(!Button(hall, QStringLiteral("Table%1").arg(id)));

  // Switching off asks nothing.
  const int shown = Logins.Shown;
  edit->trigger();
  EXPECT_FALSE(Screen->EditPlotAllowed());
  EXPECT_EQ(Logins.Shown, shown);
}

// Nothing here refreshes the screen after the foreign insert, so the two dishes can appear only if
// the screen reacts to the database event itself.
TEST_F(TouchBar, a_check_changed_on_another_terminal_appears_here_through_the_events) {
  ASSERT_NE(Screen, nullptr);
  Click(Button(Screen->pnlPlot, QStringLiteral("Table23")));
  Logins.Queue(kWaiterLogin);
  Click(Screen->btnNewCheck);
  const int check = OrderOf(23);
  ASSERT_GT(check, 0);
  ASSERT_EQ(Screen->fdsContents->RecordCount(), 0);
  // The other terminal: a connection of its own adds two dishes.
  const auto& test = KorvenaTest::TestDatabase();
  TFbDatabase other;
  other.Connect(test.ConnectString, test.User, test.Password);
  KorvenaTest::LogInFixtureWorker(&other);  // a terminal works after its login
  // No amount is given, and the sum of 120 = 35 + 85 below shows that each dish counts as one
  // portion.
  for (int tovar : {5001, 5004})
    ASSERT_TRUE(other
                    .Execute(QStringLiteral("insert into vw_cbr_order_body (head_id, waiter_id, "
                                            "tovar_id) values (:H, 602, :T)"),
                             {{QStringLiteral("H"), check}, {QStringLiteral("T"), tovar}})
                    .Ok());
  // A repeated comparison with a time limit, since the event arrives some time after the insert
  // and needs the event loop to run.
  KT_TRY_COMPARE(Screen->fdsContents->RecordCount(), 2, 1000);
  EXPECT_EQ(Screen->fdsCheckList->FieldByName(QStringLiteral("SLL_SUMM")).AsDecimal(),
            TDecimal::Parse(QStringLiteral("120")));
  // The caption is waited for on its own, as it need not change at the same moment as the dish
  // list.
  KT_TRY_COMPARE(Button(Screen->pnlPlot, QStringLiteral("Table23"))->text(),
                 QStringLiteral("Столик 3\r\n120,00"), 1000);
  other.Disconnect();
}

}  // namespace
}  // namespace BarTest
