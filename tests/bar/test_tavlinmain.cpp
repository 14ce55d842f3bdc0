// The bar's main window started as the program starts it: the login that opens the day and the
// order window, and the tool bar's commands as they reach the touch screen.
#include <QAction>
#include <QLineEdit>
#include <QToolBar>

#include "barfixture.h"
#include "cagents/d_selcagent.h"
#include "cash/d_passcash.h"
#include "core/u_settings.h"
#include "d_takemoney.h"

namespace BarTest {
namespace {

using TavlinMain = TBarCase;

// Counts and does not merely look for a row, so a day opened twice shows as 2.
int DayRows() {
  return Scalar(QStringLiteral(
                    "select count(*) from s_cash where p_date = current_date and p_cachedesk = 1"))
      .toInt();
}

// Asks the database for the hour, since the day rule goes by database time and the test machine's
// clock may differ. Hour 7 is the first one above 6.
bool AfterSeven() {
  return Scalar(QStringLiteral("select extract(hour from current_time) from rdb$database"))
             .toInt() > 6;
}

TEST_F(TavlinMain, the_login_at_start_opens_the_day_once_and_the_touch_screen) {
  ASSERT_NE(Screen, nullptr);
  EXPECT_EQ(Main->Session().UserID(), kWaiter);
  EXPECT_EQ(Main->windowTitle().left(15), QStringLiteral("Korvena: Tavlin"));
  EXPECT_EQ(DayRows(), AfterSeven() ? 1 : 0) << "from 07:00 database time the login opens the day";
  // A second login the same day finds the row; each login opens a further order window.
  Logins.Queue(kManagerLogin);
  Main->Action("tbtLogin")->trigger();
  EXPECT_EQ(DayRows(), AfterSeven() ? 1 : 0);
  EXPECT_EQ(Main->Session().UserID(), kManager);
  ASSERT_NE(Main->OrderWindow(), nullptr);
  EXPECT_NE(Main->OrderWindow(), Screen) << "the commands act on the window opened last";
  EXPECT_EQ(Main->findChildren<TfrmTouchBar*>().size(), 2);
  if (AfterSeven()) {
    // The manager logged in second, yet the row still names the waiter: finding the day must not
    // rewrite who opened it.
    EXPECT_EQ(
        Scalar(QStringLiteral(
                   "select p_worker from s_cash where p_date = current_date and p_cachedesk = 1"))
            .toInt(),
        kWaiter);
  }
}

TEST_F(TavlinMain, a_cancelled_login_changes_nothing_and_opens_no_window) {
  // Taken before the command, so the check below compares the number of windows and does not
  // assume one.
  const int windows = int(Main->findChildren<TfrmTouchBar*>().size());
  Main->Action("tbtLogin")->trigger();  // no credentials queued: cancelled
  EXPECT_EQ(Main->Session().UserID(), kWaiter);
  EXPECT_EQ(Main->findChildren<TfrmTouchBar*>().size(), windows);
  EXPECT_EQ(Main->OrderWindow(), Screen);
}

// The day opening at both sides of 07:00 database time, whatever the clock says when the tests
// run: the hour is the rule's input.
TEST_F(TavlinMain, the_day_row_is_found_or_made_by_one_statement_under_the_day_key) {
  // The login during set-up may already have opened today, depending on the hour, so the test
  // starts by removing this desk's rows.
  Exec(QStringLiteral("delete from s_cash where p_cachedesk = 1"));
  for (int hour : {0, 6}) {
    EXPECT_EQ(Main->OpenDayAt(hour), TBarDayResult::BeforeSeven) << hour;
    EXPECT_EQ(DayRows(), 0) << "the night belongs to the day before, at " << hour;
  }
  // The first call from 07:00 on makes the row and a later one finds it. Hour 6 still answers
  // BeforeSeven although the row now exists, so the hour is tested before the row is looked for.
  EXPECT_EQ(Main->OpenDayAt(7), TBarDayResult::Made);
  EXPECT_EQ(Main->OpenDayAt(23), TBarDayResult::Found);
  EXPECT_EQ(Main->OpenDayAt(6), TBarDayResult::BeforeSeven);
  EXPECT_EQ(DayRows(), 1);
  // The shift date of new checks is this desk's newest day, whatever another desk wrote.
  Exec(QStringLiteral(
      "insert into s_cash (p_date, p_storage, p_cachedesk) values (current_date + 3, 1, 77)"));
  // Desk 77 now has a day three days ahead. If the newest day of all desks were taken, the
  // difference below would be 3 and not 0.
  Exec(QStringLiteral("insert into vw_cbr_order_head (table_id, hall_id) values (24, 11)"));
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select shift_date - current_date from cbr_order_head where table_id = 24"))
                .toInt(),
            0);
}

TEST_F(TavlinMain, a_day_row_the_database_refuses_is_reported_and_not_taken_as_opened) {
  // While the flag is set, the database refuses this desk's day rows.
  KorvenaTest::RunIsql(QStringLiteral(
      "CREATE EXCEPTION E_TEST_NO_DAY 'Каса закрита для відкриття дня'; SET TERM ^ ; "
      "CREATE TRIGGER TEST_S_CASH_REFUSE FOR S_CASH BEFORE INSERT AS BEGIN "
      "IF (EXISTS (SELECT 1 FROM S_SETTINGS WHERE KEY_NAME = 'TEST_REFUSE_DAY')) THEN "
      "EXCEPTION E_TEST_NO_DAY; END^ SET TERM ; ^ GRANT USAGE ON EXCEPTION E_TEST_NO_DAY TO "
      "PUBLIC; "
      "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('TEST_REFUSE_DAY', '1'); COMMIT;"));
  // With today's row still there, OpenDayAt would find it and never try the insert that the
  // trigger refuses.
  Exec(QStringLiteral("delete from s_cash where p_cachedesk = 1"));
  Messages.Clear();
  const TBarDayResult result = Main->OpenDayAt(9);
  // The flag is cleared before anything is checked, because a failed ASSERT leaves the test at
  // once and would leave the refusal on for later tests. The trigger itself stays in the database
  // but does nothing without the flag.
  KorvenaTest::RunIsql(
      QStringLiteral("DELETE FROM S_SETTINGS WHERE KEY_NAME = 'TEST_REFUSE_DAY'; COMMIT;"));
  EXPECT_EQ(result, TBarDayResult::Failed);
  EXPECT_EQ(DayRows(), 0);
  ASSERT_EQ(Messages.Texts().size(), 1);
  const QString shown = Messages.Texts().first();
  // Only the program's opening line is compared at a fixed place; the database's reason may stand
  // anywhere after it.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Не вдалось відкрити робочий день каси:\n")) &&
              shown.contains(QStringLiteral("Каса закрита для відкриття дня")))
      << shown.toStdString();
  Messages.Clear();
  // The same call now succeeds, which shows that the refused attempt left nothing behind that
  // blocks a retry.
  EXPECT_EQ(Main->OpenDayAt(9), TBarDayResult::Made)
      << "once the database allows it: " << Messages.Texts().join(" | ").toStdString();
}

TEST_F(TavlinMain, list_commands_on_the_touch_screen_say_where_they_work) {
  ASSERT_NE(Screen, nullptr);
  for (const char* action : {"tbtNewOrder", "tbtCancelOrder", "tbtPrint"}) {
    SCOPED_TRACE(action);
    Messages.Clear();
    Main->Action(action)->trigger();
    // An ASSERT, since first() on an empty list is not allowed. Only the end of the text is
    // compared, so its beginning may differ by command.
    ASSERT_EQ(Messages.Texts().size(), 1);
    EXPECT_TRUE(Messages.Texts().first().endsWith(
        QStringLiteral("діє у списку замовлень, а не на сенсорному екрані.")));
  }
}

TEST_F(TavlinMain, the_client_choice_cancelled_hands_nothing_to_the_order_window) {
  ASSERT_NE(Screen, nullptr);
  // Set by the dialog's handler. Without it the test would also pass if the command never opened
  // the dialog, as nothing would reach the screen then either.
  bool shown = false;
  KorvenaTest::OnNextDialog<TdlgSelCAgent>({[&shown](TdlgSelCAgent* d) {
    shown = true;
    d->CancelDialog();
  }});
  Main->Action("tbtSelectClient")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
  EXPECT_EQ(Screen->fdsCheckList->Param(QStringLiteral("TID")).toInt(), -1)
      << "nothing reached the screen";
}

TEST_F(TavlinMain, the_conversion_asks_first_and_reports_a_refusal) {
  ASSERT_NE(Screen, nullptr);
  Screen->ChooseTable(21, QStringLiteral("Столик 1"));
  Exec(QStringLiteral(
      "insert into vw_cbr_order_head (table_id, hall_id, waiter_id) values (21, 11, 601)"));
  // The order was inserted by a statement of the test's own, so the list is closed and reopened to
  // read it. The conversion needs a current order, hence the ASSERT.
  Screen->fdsCheckList->Close();
  Screen->fdsCheckList->Open();
  ASSERT_GT(Screen->CurrentOrderID(), 0);
  // Answered No, the command must stop after its question: one text and no attempt.
  Messages.Queue({TMsgAnswer::No, {}});
  Main->Action("tbtConvert")->trigger();
  EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Занести замовлення в товарний кредит?")});
  // An order without dishes is refused by the database: said so with its reason, not success.
  Messages.Clear();
  // No answer is queued this time and the conversion goes ahead, as the second text, the
  // database's refusal, shows.
  Main->Action("tbtConvert")->trigger();
  EXPECT_EQ(Messages.Texts(),
            (QStringList{
                QStringLiteral("Занести замовлення в товарний кредит?"),
                QStringLiteral("Не вдалось перетворити чек у товарний кредит.\n"
                               "У замовленні немає страв: заносити в товарний кредит нічого.")}));
}

TEST_F(TavlinMain, a_cash_handover_whose_day_cannot_close_says_so) {
  ASSERT_NE(Screen, nullptr);
  // An unpaid check with a dish keeps the day open.
  Exec(
      QStringLiteral("insert into vw_cbr_order_head (id, table_id, hall_id, waiter_id) values "
                     "(900, 21, 11, 601)"));
  // The dish is what holds the day open; an order without dishes would not. The order got the
  // fixed ID 900 so that this line can name it.
  Exec(QStringLiteral("insert into vw_cbr_order_body (head_id, tovar_id) values (900, 5001)"));
  // The handler is registered before the command is triggered, as it has to fill in the dialog and
  // confirm it while trigger() is still running.
  KorvenaTest::OnNextDialog<TdlgPassCash>({[](TdlgPassCash* d) {
    d->edtLogin->setText(kManagerLogin.Login);
    d->edtPassword->setText(kManagerLogin.Password);
    d->edtCash->setText(QStringLiteral("100"));
    d->edtRest->setText(QStringLiteral("0"));
    d->btnOKClick();
  }});
  Main->Action("tbtPassCash")->trigger();
  ASSERT_FALSE(Messages.Texts().isEmpty());
  // Both halves are needed: the cash was handed over, and the day stayed open for the reason the
  // database gives.
  EXPECT_EQ(Messages.Texts().last(),
            QStringLiteral(
                "Касу здано, але день не закрито:\nДень не закрито: неоплачених замовлень 1."));
}

// The bar records a cash-out as the cash desk does, but prints no fiscal fields: it carries
// none, and the money order must not need them.
TEST_F(TavlinMain, the_cash_button_takes_money_out_without_fiscal_fields) {
  ASSERT_NE(Screen, nullptr);
  // The condition this test rests on: with fiscal fields present it would not show that the money
  // order works without them.
  ASSERT_EQ(Main->FiscalFields(), nullptr);
  const QString count = QStringLiteral("select count(*) from m_money where pay_summ = 12.34");
  // Compared as a difference, so rows of the same sum left by other tests do not matter.
  const int before = Scalar(count).toInt();
  KorvenaTest::OnNextDialog<TdlgTakeMoney>({[](TdlgTakeMoney* d) {
    d->SetPayType(1);
    d->edeReason->setText(QStringLiteral("Розмін"));
    // Typed with a decimal comma; the row must hold 12.34, which is what the count looks for.
    d->edtSumm->setText(QStringLiteral("12,34"));
    d->edtUser->setText(kManagerLogin.Login);
    d->edtPassword->setText(kManagerLogin.Password);
    d->btnOKClick();
  }});
  Main->Action("tbtCash")->trigger();
  EXPECT_EQ(Scalar(count).toInt(), before + 1);
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
  EXPECT_EQ(Main->StatusText(0), QStringLiteral("Видано з каси 12,34 грн"));
}

class TavlinClassic : public TBarCase {
 protected:
  bool Touch() const override { return false; }
};

TEST_F(TavlinClassic, without_the_touch_setting_the_login_asks_for_the_classic_list) {
  EXPECT_EQ(Main->findChildren<TfrmTouchBar*>().size(), 0);
  // The result depends on whether the classic window is registered in this executable. If it is,
  // the login opens it; if not, the only text at start must be that the list is unavailable.
  if (Main->WindowRegistry().ByClass(QStringLiteral("TfrmBar"))) {
    EXPECT_EQ(Main->OrderWindow()->FormClassName(), QStringLiteral("TfrmBar"));
  } else {
    EXPECT_EQ(StartTexts,
              QStringList{QStringLiteral("Діалог «Список замовлень» у цій програмі недоступний.")});
  }
}

// Uses no fixture and no login: the defaults are added to fresh settings and read back from there.
TEST(TavlinDefaults, the_generated_layer_holds_the_bar_keys_and_the_touch_switch) {
  TAppSettings settings;
  TfrmTavlinMain main;
  main.AddProgramDefaults(settings);
  const TSettingsNode b = settings.BehaviourNode();
  EXPECT_EQ(b.GetStrByPath(QStringLiteral("bar.Description")),
            QStringLiteral("Настройки головного вікна програми"));
  // The fallback is the opposite of the expected value, so a missing key fails the check. The
  // touch switch at the end is read the same way, with true as its fallback.
  EXPECT_TRUE(b.GetBoolByPath(QStringLiteral("bar.showclosedorders"), false));
  EXPECT_EQ(b.GetIntByPath(QStringLiteral("bar.delminrights")), 3);
  EXPECT_EQ(b.GetIntByPath(QStringLiteral("bar.delmaxstate")), 4);
  EXPECT_EQ(b.GetStrByPath(QStringLiteral("takemoney.ctype")), QStringLiteral("8"));
  EXPECT_FALSE(b.GetBoolByPath(QStringLiteral("using_touch_interface"), true));
}

}  // namespace
}  // namespace BarTest
