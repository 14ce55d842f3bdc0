// The classic order list in the real Tavlin program: the order life cycle through the tool bar
// and the list's buttons, deposits and containers with their money rows, the daily report
// against SQL, the inventory count made once by two connections, and moving lines between
// tables.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <thread>

#include "barclassicenv.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "d_bardreport.h"
#include "d_closeorder.h"
#include "d_containers.h"
#include "d_deposit.h"
#include "d_makediscount.h"
#include "d_orderstatus.h"
#include "f_inventory.h"
#include "testwait.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_useraction.h"

using namespace BarTest;

namespace {

// Drives the order window by clicks and tool bar commands, then reads the outcome back by SQL, so
// the checks concern what was stored. The life-cycle cases are rows of a table: one routine gives
// each a fresh order, forces the starting states, sends the command and compares the rows
// afterwards. The other cases begin mostly from a fresh order with one line too, and add their own
// rows by SQL. Dialogs open inside the command that asks for them, so their answers, like the
// queued message answers, have to be in place before the click. A case that plants a refusing
// trigger drops it again.
enum class TCommand { State2, StateNone, Cancel, Paid, NotPaid, Serve, DeleteLine };

// One row of the table, filled by position. Name to Login set the scene and the rest is the
// expected result. Several neighbours are plain ints, so two swapped values still compile and show
// up just as a failing case.
struct TLifeCase {
  const char* Name;
  int OrderState;  // the order's state before the command
  // Written straight into POS_STATE by SQL, so a case can start from pairs such as an order in
  // state 1 with a line in state 5.
  int LineState;   // its line's state before
  TCommand Command;
  // The number also picks who types the login, and so the rights under test: a cancel answered
  // with 2 must change nothing, the same command answered with 3 deletes.
  int Login;  // the login the command asks for (0: none is expected)
  // What follows.
  bool OrderDeleted;
  // Compared for a deleted order too, because deletion sets a flag and keeps the state: the order
  // cancelled in state 2 is expected to read deleted = 1 and order_state = 2.
  int OrderStateAfter;
  bool LineDeleted;
  // As with the order, a deleted line keeps its state: the line deleted in state 4 still reads 4.
  int LineStateAfter;
  int LogRows;  // s_log rows of the deletion
  // UTF-8 text that must be among the messages shown; others may stand beside it. With nullptr the
  // messages are not checked.
  const char* Message;
};

class OrderLifeCycle : public TBarCase {
 protected:
  // The window's own login has level 4, above what the cases type into the dialog. A cancel
  // refused for login 2 therefore shows that the typed login decides, not the worker already at
  // the window.
  int LoginLevel() const override { return 4; }
  // Plays one row from a new order to the final checks. A failing ASSERT here leaves this function
  // alone, so the caller's loop still goes on to the next row.
  void Run(const TLifeCase& c) {
    // The checks below sit on the same source lines for every row; the trace puts the row's name
    // into the failure text, which tells the rows apart.
    SCOPED_TRACE(c.Name);
    const int order = NewOrderWithLine();
    ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
    // The new order has a single line, so the highest id is that line. It is kept because the
    // state update, the cursor move and the checks after the command need the same row.
    const int line = Scalar(QStringLiteral("select max(id) from cbr_order_body where head_id = :H"),
                            {{"H", order}})
                         .toInt();
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE CBR_ORDER_BODY SET POS_STATE = %1 WHERE ID = %2; COMMIT;")
            .arg(c.LineState)
            .arg(line));
    SetState(order, c.OrderState);
    // Drops whatever the preparation showed, so that the message check at the end sees the
    // command's messages.
    Messages->Clear();
    // Held by pointer because the answerer exists just for rows that expect a login, yet has to
    // outlive the switch in which the dialog opens.
    std::unique_ptr<TAnswerNext<TdlgLogin>> login;
    if (c.Login > 0) login = std::make_unique<TAnswerNext<TdlgLogin>>(TypeLogin(c.Login));
    switch (c.Command) {
      case TCommand::State2:
      case TCommand::StateNone: {
        // Both picker rows share this branch. Row 2 of the list stands for state 2, and row -1
        // clears the selection in Qt, which is the picker without a choice.
        const bool none = c.Command == TCommand::StateNone;
        TAnswerNext<TdlgOrderState> picker([none](TdlgOrderState* dlg) {
          dlg->lstStatus->setCurrentRow(none ? -1 : 2);
          // OK must follow the selection: enabled with a row chosen, disabled without one. That is
          // why the branch without a choice leaves by Escape instead of OK.
          EXPECT_EQ(dlg->btnOK->isEnabled(), !none);
          if (none)
            QTest::keyClick(dlg, Qt::Key_Escape);
          else
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        Trigger("tbtApplyOrder");
        EXPECT_TRUE(picker.Shown);
        break;
      }
      case TCommand::Cancel:
        Trigger("tbtCancelOrder");
        break;
      case TCommand::Paid:
      case TCommand::NotPaid:
        // Paid and NotPaid press the same button and differ only in this answer. It is queued
        // first because the question comes up during the click.
        Messages->Queue({c.Command == TCommand::Paid ? TMsgAnswer::Yes : TMsgAnswer::No, {}});
        QTest::mouseClick(Bar->btnPaid, Qt::LeftButton);
        break;
      case TCommand::Serve:
        QTest::mouseClick(Bar->btnToServe, Qt::LeftButton);
        break;
      case TCommand::DeleteLine:
        // The delete button is given no line number and acts on the current line, so the cursor is
        // put on the line under test first.
        Bar->fdsContents->Locate(QStringLiteral("ID"), line);
        QTest::mouseClick(Bar->btnDel, Qt::LeftButton);
        break;
    }
    // The pointer is empty for rows with Login 0, so it is tested before use. For the others, a
    // command that skipped the login fails here even if its result happens to be right.
    if (login) {
      EXPECT_TRUE(login->Shown) << "a login was asked";
    }
    // Deletion marks the row and leaves it in the table, which is why the order and its line can
    // still be read by id after a cancel.
    EXPECT_EQ(
        Scalar(QStringLiteral("select deleted from cbr_order_head where id = :ID"), {{"ID", order}})
            .toInt(),
        c.OrderDeleted ? 1 : 0);
    EXPECT_EQ(Scalar(QStringLiteral("select order_state from cbr_order_head where id = :ID"),
                     {{"ID", order}})
                  .toInt(),
              c.OrderStateAfter);
    EXPECT_EQ(
        Scalar(QStringLiteral("select deleted from cbr_order_body where id = :ID"), {{"ID", line}})
            .toInt(),
        c.LineDeleted ? 1 : 0);
    EXPECT_EQ(Scalar(QStringLiteral("select pos_state from cbr_order_body where id = :ID"),
                     {{"ID", line}})
                  .toInt(),
              c.LineStateAfter);
    // Read after the command, which works for a cancelled order too since its row remains. The
    // number completes the log text below, so the count concerns this order's number instead of
    // every deletion logged.
    const QString number =
        Scalar(QStringLiteral("select order_number from cbr_order_head where id = :ID"),
               {{"ID", order}})
            .toString();
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from s_log where log_message = :M"),
               {{"M", QStringLiteral("Працівник видалив документ Чек-замовлення No") + number}})
            .toInt(),
        c.LogRows);
    if (c.Message) {
      EXPECT_TRUE(Messages->Texts().contains(QString::fromUtf8(c.Message)))
          << Messages->Texts().join(" | ").toStdString();
    }
  }
};

TEST_F(OrderLifeCycle, EachCommandInEachStateWithEachRightsDoesWhatItMayAndNothingElse) {
  // Reading one row: "cancel with rights 3" starts with order state 2 and line state 1 and answers
  // the login with 3. It expects the order deleted with its state still 2, the line itself not
  // marked and still in state 1, and one log row.
  const TLifeCase cases[] = {
      {"state picker moves an order to the kitchen", 1, 1, TCommand::State2, 0, false, 2, false, 1,
       0, nullptr},
      {"the picker without a choice changes nothing", 1, 1, TCommand::StateNone, 0, false, 1, false,
       1, 0, nullptr},
      {"cancel with rights 2 changes and logs nothing", 1, 1, TCommand::Cancel, 2, false, 1, false,
       1, 0, nullptr},
      {"cancel with rights 3 deletes and logs", 2, 1, TCommand::Cancel, 3, true, 2, false, 1, 1,
       nullptr},
      {"a paid order is never cancelled", 5, 1, TCommand::Cancel, 0, false, 5, false, 1, 0,
       "Оплачене замовлення видалити не можна."},
      {"paid confirmed marks every line paid", 4, 1, TCommand::Paid, 0, false, 4, false, 5, 0,
       nullptr},
      {"paid refused changes no line", 4, 1, TCommand::NotPaid, 0, false, 4, false, 1, 0, nullptr},
      {"to serving moves open lines to 4", 2, 2, TCommand::Serve, 0, false, 2, false, 4, 0,
       nullptr},
      {"a line of state 4 is deleted with rights 3", 1, 4, TCommand::DeleteLine, 3, false, 1, true,
       4, 0, nullptr},
      {"a line of state 4 stays with rights 2", 1, 4, TCommand::DeleteLine, 2, false, 1, false, 4,
       0, nullptr},
      {"a paid line is never deleted", 1, 5, TCommand::DeleteLine, 0, false, 1, false, 5, 0,
       nullptr},
  };
  // Run makes its own order each time, so a row does not depend on what the rows before it did to
  // theirs.
  for (const TLifeCase& c : cases) Run(c);
}

// What a deleted line was is written to the user-action log, beside the program's own log.
TEST_F(OrderLifeCycle, ADeletedLineIsNamedInTheUserActionLogBesideTheProgramsLog) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  // The next check reads the path through Logger, so a null pointer has to stop the case here.
  ASSERT_NE(Logger, nullptr);
  const QString path = UserActionLogPath();
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(Logger->FilePath()).absolutePath());
  // The exact text looked for: the amount has a comma and three decimals, so one piece reads
  // 1,000. The order id keeps deletions from other orders out of the count.
  const QString line =
      QStringLiteral("З замовлення ІД=%1 видалено товар Еспресо в кількості 1,000").arg(order);
  // Reads the log afresh at each call and decodes it from code page 1251 before searching, as the
  // Cyrillic text would not match the raw bytes. A log that cannot be opened, for instance because
  // nothing has been written yet, counts as 0.
  const auto written = [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? FromCp1251(file.readAll()).count(line) : 0;
  };
  const qsizetype before = written();
  {
    // The block ends this answerer before the next one is made, so the second click is answered
    // with rights 4. The ASSERT on Shown matters: without it an unchanged log could just mean that
    // the click did nothing.
    TAnswerNext<TdlgLogin> weak(TypeLogin(2));
    QTest::mouseClick(Bar->btnDel, Qt::LeftButton);
    ASSERT_TRUE(weak.Shown);
  }
  EXPECT_EQ(written(), before) << "a deletion refused at the login is not logged";
  TAnswerNext<TdlgLogin> login(TypeLogin(4));
  QTest::mouseClick(Bar->btnDel, Qt::LeftButton);
  ASSERT_TRUE(login.Shown);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from cbr_order_body where head_id = :H and "
                                  "deleted = 0"),
                   {{"H", order}})
                .toInt(),
            0);
  // Exactly one more than before: the refused try added nothing and the accepted one is written
  // once, not once per try.
  EXPECT_EQ(written(), before + 1);
}

TEST_F(OrderLifeCycle, AWorkerCardClosesTheOrderAndASumShowsItsChange) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0);
  // The sum to pay is the price of the one line, 35,00. The two changes below are counted from it:
  // 50 - 35 = 15 and 20 - 35 = -15.
  EXPECT_EQ(Bar->lblSumm->text(), QStringLiteral("До оплати: 35,00"));
  QTest::keyClicks(Bar->edtPayed, QStringLiteral("50"));
  EXPECT_EQ(Bar->lblRest->text(), QStringLiteral("Здача: 15,00 грн"));
  // Typed keys are added to the text already there, so without clearing the second sum would be
  // read as 5020.
  Bar->edtPayed->clear();
  QTest::keyClicks(Bar->edtPayed, QStringLiteral("20"));
  EXPECT_EQ(Bar->lblRest->text(), QStringLiteral("Здача: -15,00 грн"));
  // A sum too small is not refused: the negative change is shown, and the red style marks it.
  EXPECT_TRUE(Bar->lblRest->styleSheet().contains(QStringLiteral("red")));
  Bar->ScanDocumentCode(13, 0);  // the order has its waiter: no login
  EXPECT_EQ(Scalar(QStringLiteral("select order_state from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toInt(),
            5);
}

class BarCommands : public TBarCase {
 protected:
  // The window works under login 3 here, so WorkerOf(3) in the checks below means the worker at
  // the window. Where a dialog asks for another login, the row is expected to name that one.
  int LoginLevel() const override { return 3; }
};

// The administrator's line filter is a fixed condition on the line state switched by settings;
// SQL text in the old setting is never run.
TEST_F(BarCommands, TheLineFilterIsAStateRangeFromSettingsAndNeverSqlText) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0);
  Bar->ScanInput(QStringLiteral("2000000007001"));
  // The order now has two lines and the newer one is raised to state 4, so a limit of 3 must show
  // one line and no limit both.
  KorvenaTest::RunIsql(QStringLiteral("UPDATE CBR_ORDER_BODY SET POS_STATE = 4 WHERE ID = (SELECT "
                                      "MAX(ID) FROM CBR_ORDER_BODY WHERE HEAD_ID = %1); COMMIT;")
                           .arg(order));
  TSettingsNode bar =
      Main()->CurrentSettings()->BehaviourNode().AddOrSetMapping(QStringLiteral("bar"));
  // Sets both settings, lets the window reload them and returns how many lines the order then
  // shows. The order is located again after the reload, because the contents belong to whichever
  // header is current.
  const auto shownLines = [&](int maxState, const QString& text) {
    bar.AddOrSetMapping(QStringLiteral("filter")).SetValue(QStringLiteral("maxposstate"), maxState);
    bar.SetValue(QStringLiteral("filterString"), text);
    Bar->ReloadUserSettings();
    Bar->fdsHeaders->Locate(QStringLiteral("ID"), order);
    return Bar->fdsContents->RecordCount();
  };
  Messages->Clear();
  EXPECT_EQ(shownLines(3, QString()), 1) << "lines past state 3 are filtered out";
  // Placed between brackets in a query, this text would become (1=0) or (1=0) and hide every line.
  // Both lines still showing, with no message, means it was not used; -1 switches the state limit
  // off.
  EXPECT_EQ(shownLines(-1, QStringLiteral("1=0) or (1=0")), 2)
      << "the SQL text neither filters nor breaks the list";
  EXPECT_EQ(Messages->Texts(), QStringList{});
  // Called for its effect alone: it leaves the limit off and the old text empty, so the filter
  // does not stay on in the settings.
  shownLines(-1, QString());
}

// The table an order may be given: this cafe's tables that are not deleted, by name.
TEST_F(BarCommands, TheTableListOffersThisCafesLiveTablesOnly) {
  // A cafe, its hall and its table, all on cash desk 2. The table would show up in the list below
  // if tables were offered without regard to the cafe.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (70, 1, 0, 'Інше кафе', 2, 2); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (71, 2, 70, 'Їхній зал', 2, 2); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_CASH, "
      "PLACE_STORAGE) VALUES (72, 3, 71, 'Їхній столик', 2, 71); COMMIT;"));
  // A new login opens a new order list, which reads the tables afresh.
  TAnswerNext<TdlgLogin> login(TypeLogin(3));
  Trigger("tbtLogin");
  ASSERT_TRUE(login.Shown);
  auto* list = qobject_cast<TfrmBar*>(Main()->OrderWindow());
  ASSERT_NE(list, nullptr);
  // The window must be a new one. The old list was opened before these rows were inserted, so a
  // check on it would pass without proving anything.
  ASSERT_NE(list, Bar);
  const TDBGridColumn* tables = list->edbHeaders->Column(QStringLiteral("TABLE_ID"));
  ASSERT_NE(tables, nullptr);
  // Names and keys run side by side: the first name belongs to the first key, here Столик 1 to 21.
  // Both lists are compared whole, so an extra, missing or reordered table fails.
  EXPECT_EQ(tables->PickList,
            (QStringList{QStringLiteral("Столик 1"), QStringLiteral("Столик 2")}));
  EXPECT_EQ(tables->KeyList, (QStringList{QStringLiteral("21"), QStringLiteral("22")}));
}

// A hall and a table made in the back office's structure window carry no bar (its statement
// writes type, parent, name and description only); the database gives them the bar of their
// cafe, so the classic table panel shows the table by its name, not as unknown ("!!!").
TEST_F(BarCommands, APlaceMadeInTheBackOfficeIsServedByTheCafesBar) {
  // The hall goes in before its table, since the table reaches the cafe through it: 82 has parent
  // 81 and 81 has parent 10. PLACE_CASH is left out on purpose of the case, and is read back at
  // the end.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_DESC) "
      "VALUES (81, 2, 10, 'Веранда', NULL); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_DESC) "
      "VALUES (82, 3, 81, 'Веранда 1', NULL); COMMIT;"));
  TAnswerNext<TdlgLogin> login(TypeLogin(3));
  Trigger("tbtLogin");
  ASSERT_TRUE(login.Shown);
  auto* list = qobject_cast<TfrmBar*>(Main()->OrderWindow());
  ASSERT_NE(list, nullptr);
  list->RenewTableTimes();
  QString shown;
  // The labels are told apart by their TableTag property. A label without it yields 0 and is
  // passed over, and if none carries 82 the text stays empty and the check fails.
  for (QLabel* l : list->pnlTablesState->findChildren<QLabel*>())
    if (l->property("TableTag").toInt() == 82) shown = l->text();
  EXPECT_EQ(shown, QStringLiteral("Веранда 1"));
  EXPECT_EQ(Scalar(QStringLiteral("select list(PLACE_CASH) from CBR_PLACES where ID in (81, 82)"))
                .toString(),
            QStringLiteral("1,1"));
  // The table goes before the hall it hangs on. Left in place, this table of cash desk 1 could
  // turn up in the list of tables that another case compares whole.
  KorvenaTest::RunIsql(
      QStringLiteral("DELETE FROM CBR_PLACES WHERE ID = 82; "
                     "DELETE FROM CBR_PLACES WHERE ID = 81; COMMIT;"));
}

TEST_F(BarCommands, ADepositMovesTheOrderAndBooksCashInWithTheOrder) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0);
  // Runs while the dialog is open. The proposed day, time and hour limit are checked first, before
  // typing could change them: tomorrow at 18:00, with hours up to 23.
  TAnswerNext<TdlgDeposit> dialog([](TdlgDeposit* dlg) {
    EXPECT_EQ(dlg->OrderDate(), QDate::currentDate().addDays(1));
    EXPECT_EQ(dlg->OrderTime(), QTime(18, 0));
    EXPECT_EQ(dlg->edeHour->maximum(), 23);
    // The field takes digits only. From "2-0,0" it keeps 200, Backspace leaves 20, and 50 makes
    // 2050. Had the comma been accepted, the result would be 20,50, so the stored 2050 also proves
    // the filter.
    QTest::keyClicks(dlg->edtDeposit, QStringLiteral("2-0,0"));
    QTest::keyClick(dlg->edtDeposit, Qt::Key_Backspace);
    QTest::keyClicks(dlg->edtDeposit, QStringLiteral("50"));
    dlg->edtNote->insert(QStringLiteral("День народження"));
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
  });
  Trigger("tbtDeposit");
  ASSERT_TRUE(dialog.Shown);
  const QDate day = QDate::currentDate().addDays(1);
  EXPECT_EQ(Scalar(QStringLiteral("select order_forward from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toInt(),
            1);
  EXPECT_EQ(Scalar(QStringLiteral("select shift_date from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toDate(),
            day);
  EXPECT_EQ(Scalar(QStringLiteral("select order_time from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toDateTime(),
            QDateTime(day, QTime(18, 0)));
  EXPECT_EQ(Scalar(QStringLiteral("select order_deposit from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .value<TDecimal>(),
            TDecimal(2050));
  // One money row: cash put in, as the cash desk writes it, naming the order.
  const QString row =
      Scalar(QStringLiteral("select pay_summ || '|' || incoming || '|' || pay_type || '|' || "
                            "pay_form || '|' || operator || '|' || commited || '|' || "
                            "storage || '|' || cachedesk || '|' || destination from m_money where "
                            "doc_type = 46 and doc_id = :ID"),
             {{"ID", order}})
          .toString();
  // The columns were joined into one string, and in SQL joining with a null gives null, so a
  // column left empty fails this check as surely as a wrong one. The operator is the worker at the
  // window.
  EXPECT_EQ(row, QStringLiteral("2050.00|1|3|1|%1|1|1|1|Завдаток з замовлення.").arg(WorkerOf(3)));
}

TEST_F(BarCommands, ADepositIsRefusedAfterServingAndAFailedMoneyRowLeavesTheOrderAlone) {
  const int order = NewOrderWithLine();
  // In state 3 the command must stop with its message before the dialog opens. The answerer is
  // there so that a dialog opened by mistake is closed and reported instead of waiting for input.
  SetState(order, 3);
  TAnswerNext<TdlgDeposit> unexpected(
      [](TdlgDeposit* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
  Trigger("tbtDeposit");
  EXPECT_FALSE(unexpected.Shown);
  EXPECT_EQ(Messages->Texts(),
            QStringList{QStringLiteral("Завдаток можна вносити лише для необслужених замовлень.")});
  // State 2 still takes a deposit, so the command now gets as far as the money row.
  SetState(order, 2);
  Messages->Clear();
  // A money row the database refuses: the order must not move either.
  KorvenaTest::RunIsql(
      QStringLiteral("SET TERM ^ ; CREATE TRIGGER TEST_NO_DEPOSIT FOR M_MONEY BEFORE INSERT AS "
                     "BEGIN IF (NEW.DOC_TYPE = 46) THEN "
                     "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Каса "
                     "закрита.'; END^ SET TERM ; ^ COMMIT;"));
  TAnswerNext<TdlgDeposit> dialog([](TdlgDeposit* dlg) {
    QTest::keyClicks(dlg->edtDeposit, QStringLiteral("100"));
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
  });
  Trigger("tbtDeposit");
  // Dropped before the first ASSERT that follows: a case left early would otherwise leave the
  // trigger behind, and deposits in later cases would be refused.
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_NO_DEPOSIT; COMMIT;"));
  ASSERT_TRUE(dialog.Shown);
  // The trigger raises a code, a line break and a sentence. The user sees the program's own
  // sentence followed by the trigger's, without the code ERROR_TEST.
  EXPECT_EQ(Messages->Texts(),
            QStringList{QStringLiteral("Не вдалось занести завдаток.\nКаса закрита.")});
  // A stored deposit sets this flag to 1, so 0 together with no money row shows that the order and
  // the money are written as one step.
  EXPECT_EQ(Scalar(QStringLiteral("select order_forward from cbr_order_head where id = :ID"),
                   {{"ID", order}})
                .toInt(),
            0);
  EXPECT_EQ(
      Scalar(QStringLiteral("select count(*) from m_money where doc_type = 46 and doc_id = :ID"),
             {{"ID", order}})
          .toInt(),
      0);
}

TEST_F(BarCommands, AContainerIsTakenByTheWorkerWhoLoggedIn) {
  {
    // Cancelling the login must end the command: the second answerer stands ready for the
    // container dialog and must stay unused. The block removes both before the real try.
    TAnswerNext<TdlgLogin> cancel([](TdlgLogin* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    TAnswerNext<TdlgContainers> none(
        [](TdlgContainers* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    Trigger("tbtTakeContainer");
    EXPECT_TRUE(cancel.Shown);
    EXPECT_FALSE(none.Shown);
  }
  // Login 2 differs from the window's login 3, so the stored row can tell who took the container:
  // the worker who logged in, not the one at the window.
  TAnswerNext<TdlgLogin> login(TypeLogin(2));
  TAnswerNext<TdlgContainers> choose([](TdlgContainers* dlg) {
    ASSERT_EQ(dlg->fdsContainers->RecordCount(), 1);
    EXPECT_EQ(dlg->fdsContainers->FieldValue(QStringLiteral("NAME")).toString(),
              QStringLiteral("Кег 30 л"));
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
  });
  Trigger("tbtTakeContainer");
  EXPECT_TRUE(choose.Shown);
  // The query has no condition, so it counts on this being the only container taken in the table.
  EXPECT_EQ(Scalar(QStringLiteral("select container_id || '|' || cachedesk_id || '|' || user_id "
                                  "from cbr_container_takes"))
                .toString(),
            QStringLiteral("7002|1|%1").arg(WorkerOf(2)));
}

TEST_F(BarCommands, TheDailyReportShowsTheFiguresOfTheDatabaseEachTimeItOpens) {
  const int order = NewOrderWithLine();
  SetState(order, 5);
  // Opens the report anew at each call and turns its rows into text: name, amount with three
  // decimals, money with two. The list is filled through a reference while the dialog is open and
  // returned once the command is over.
  auto shownFigures = [&] {
    QStringList rows;
    TAnswerNext<TdlgBarDailyReport> report([&rows](TdlgBarDailyReport* dlg) {
      TFbDataSet* ds = dlg->fdsDailyReport;
      for (int r = 0; r < ds->RecordCount(); ++r)
        rows << ds->Value(r, ds->FieldIndex(QStringLiteral("OUT_STR"))).toString() +
                    QLatin1Char('|') +
                    ds->Value(r, ds->FieldIndex(QStringLiteral("OUT_AMN")))
                        .value<TDecimal>()
                        .ToString(3) +
                    QLatin1Char('|') +
                    ds->Value(r, ds->FieldIndex(QStringLiteral("OUT_MON")))
                        .value<TDecimal>()
                        .ToString(2);
      QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    Trigger("tbtShowReport");
    return rows;
  };
  const QStringList first = shownFigures();
  const QString paid =
      Scalar(QStringLiteral("select count(*) || '|' || cast(sum(sll_summ) as numeric(15,2)) from "
                            "cbr_order_head where shift_date = current_date and "
                            "deleted = 0 and order_state = 5 and cachedesk_id = 1"))
          .toString();
  const QStringList parts = paid.split(QLatin1Char('|'));
  // With no paid order the sum is null, the joined text is empty and the split gives one part. The
  // ASSERT stops there, before parts[1] is read.
  ASSERT_EQ(parts.size(), 2);
  // The count is a whole number, so .000 is added to match the report's three decimals: two paid
  // orders read 2.000.
  EXPECT_TRUE(first.contains(QStringLiteral("Оплачено|%1.000|%2").arg(parts[0], parts[1])))
      << first.join(" / ").toStdString();
  // The goods row can equal the paid row only while the day's paid orders on this desk hold one
  // espresso each at full price. An order with other goods, paid the same day, would break this
  // check.
  EXPECT_TRUE(first.contains(QStringLiteral("Еспресо|%1.000|%2").arg(parts[0], parts[1])))
      << first.join(" / ").toStdString();
  // A second order paid meanwhile shows at the next opening.
  SetState(NewOrderWithLine(), 5);
  const QStringList second = shownFigures();
  EXPECT_NE(first, second);
}

TEST_F(BarCommands, TicketLinesMoveToTheOpenOrderOfATableAllAtOnce) {
  const int target = NewOrderWithLine();
  // Puts the first order on table 21 through the header list itself, which gives the move below an
  // open order to find there.
  Bar->fdsHeaders->Edit();
  Bar->fdsHeaders->SetFieldValue(QStringLiteral("TABLE_ID"), 21);
  Bar->fdsHeaders->Post();
  const int from = NewOrderWithLine();
  Bar->ScanInput(QStringLiteral("2000000007001"));
  ASSERT_EQ(Bar->CurrentOrderID(), from);
  // Waits until both lines are in the list, since the loop below takes their ids from it and a
  // line not yet shown would be left out.
  KT_TRY_COMPARE(Bar->fdsContents->RecordCount(), 2);
  Bar->GlobalCheckList.clear();
  for (int r = 0; r < Bar->fdsContents->RecordCount(); ++r)
    Bar->GlobalCheckList << Bar->fdsContents
                                ->Value(r, Bar->fdsContents->FieldIndex(QStringLiteral("ID")))
                                .toLongLong();
  ASSERT_EQ(Bar->GlobalCheckList.size(), 2);
  // A table without an open order takes nothing.
  Messages->Clear();
  QWidget* free = Bar->TableSquare(22);
  // The square must exist although its table has no order, as the refusal below depends on
  // clicking it.
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(Bar->TableSquare(23), nullptr) << "a deleted table has no square";
  QTest::mouseClick(free, Qt::RightButton);
  EXPECT_TRUE(Messages->Texts().contains(
      QStringLiteral("Не вдалось змінити столик для вибраних позицій. \r\nМожливо ви вказали "
                     "столик, на якому немає замовлення.")));
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select count(*) from cbr_order_body where head_id = :H and deleted = 0"),
                   {{"H", from}})
                .toInt(),
            2);
  // The busy table of the open order takes them all.
  QTest::mouseClick(Bar->TableSquare(21), Qt::LeftButton, Qt::ControlModifier);
  // The target had one line of its own and gets two: 1 + 2 = 3. With 0 left in the other order, no
  // line was lost and none was copied.
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select count(*) from cbr_order_body where head_id = :H and deleted = 0"),
                   {{"H", target}})
                .toInt(),
            3);
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select count(*) from cbr_order_body where head_id = :H and deleted = 0"),
                   {{"H", from}})
                .toInt(),
            0);
  // A whole order goes to a free table only, after a login.
  TAnswerNext<TdlgLogin> login(TypeLogin(1));
  // The ticked lines have moved, so this right click concerns the whole order, not a selection.
  // The order is now without lines and can still be given a table.
  QTest::mouseClick(Bar->TableSquare(22), Qt::RightButton);
  EXPECT_TRUE(login.Shown);
  EXPECT_EQ(
      Scalar(QStringLiteral("select table_id from cbr_order_head where id = :ID"), {{"ID", from}})
          .toInt(),
      22);
}

// A desk's connection stands for its logged-in worker: the database refuses stock counts to a
// connection without a login.
void LogInAs(TFbDatabase& db, int level) {
  // The test workers follow one pattern: level 1 logs in as b1 with the password b1-pw.
  const QString login = QStringLiteral("b%1").arg(level);
  TFbQuery salt(&db, db.ReadTransaction());
  salt.SetSQL(QStringLiteral("EXECUTE PROCEDURE GET_LOGIN_SALT (:USERNAME)"));
  salt.SetParam(QStringLiteral("USERNAME"), login);
  salt.ExecQuery();
  // Login takes two steps: the user's salt is fetched first, then the password is sent as a digest
  // made with it. The salt has to come from the same database the login goes to.
  const QString digest = LoginPasswordDigest(login + QStringLiteral("-pw"),
                                             salt.Value(QStringLiteral("SALT")).toString());
  salt.Close();
  TFbQuery logIn(&db, db.ReadTransaction());
  logIn.SetSQL(QStringLiteral("EXECUTE PROCEDURE LOGIN_USER_BY_CREDS (:USERNAME, :USERPASS)"));
  logIn.SetParam(QStringLiteral("USERNAME"), login);
  logIn.SetParam(QStringLiteral("USERPASS"), digest);
  logIn.ExecQuery();
  // A status of 0 means logged in. The ASSERT returns from this helper alone, so a caller has to
  // look at HasFatalFailure before it uses the connection.
  ASSERT_EQ(logIn.Value(QStringLiteral("STATUS")).toInt(), 0) << login.toStdString();
  logIn.Close();
}

TEST_F(BarCommands, TheInventoryOfTheDayIsOneCountOfTheMainWindowsStorageWhoeverOpensIt) {
  // A back-office revision of today on another storage is none of the bar's.
  KorvenaTest::RunIsql(
      QStringLiteral("INSERT INTO INT_REVISION (STORAGE, OPERATOR) VALUES (6, 1); COMMIT;"));
  // Two connections open today's count at once: the first holds its new count uncommitted
  // while the second asks.
  const auto& test = KorvenaTest::TestDatabase();
  TFbDatabase first;
  first.Connect(test.ConnectString, test.User, test.Password);
  LogInAs(first, 1);
  if (HasFatalFailure()) return;
  TFbTransaction hold(&first, TFbTransactionKind::Write);
  auto scope = std::make_unique<TFbTransactionScope>(hold);
  TFbQuery open(&first, &hold);
  // Makes today's count for storage 1 and returns its id, but nothing is committed yet: until then
  // the row is invisible to the other connection, which is the moment when a second count could be
  // made.
  open.SetSQL(QStringLiteral("select REVISION_ID from CBR_INVENTORY_OPEN(1, 61)"));
  open.ExecQuery();
  const qint64 made = open.Value(QStringLiteral("REVISION_ID")).toLongLong();
  open.Close();
  // Cannot be mistaken for a real id, so the comparison fails if the thread never gets its answer.
  qint64 seen = -1;
  // The second desk needs its own thread, since its call blocks while this one holds the day, and
  // it opens its own connection there. It writes to seen by reference.
  std::thread second([&] {
    TFbDatabase db;
    db.Connect(test.ConnectString, test.User, test.Password);
    LogInAs(db, 2);
    seen = TfrmInventory::OpenTodaysCount(&db, 1, 62);
    db.Disconnect();
  });
  // The second waits on the first's claim of the day until it commits.
  KT_TRY_VERIFY(Scalar(QStringLiteral("select count(*) from mon$statements where mon$state = 1 and "
                                      "mon$attachment_id <> current_connection and "
                                      "mon$sql_text containing 'CBR_INVENTORY_OPEN'"))
                        .toInt() > 0,
                60000);
  // Committed once the other call has been seen running, so the two really overlap. This releases
  // the waiting call, which can now find the row.
  scope->Commit();
  // The join has to come before seen is read: until the thread ends, the value may still be
  // unwritten or just being written.
  second.join();
  EXPECT_EQ(seen, made);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from cbr_inventory_day where storage = 1 and "
                                  "doc_date = current_date"))
                .toInt(),
            1);
  // The program's own command opens that count.
  Trigger("tbtInventory");
  auto* inventory = qobject_cast<TfrmInventory*>(Main()->ActiveMDIChild());
  ASSERT_NE(inventory, nullptr) << Messages->Texts().join(" | ").toStdString();
  EXPECT_EQ(inventory->CountID(), made);
  EXPECT_EQ(
      Scalar(QStringLiteral("select storage from int_revision where id = :ID"), {{"ID", made}})
          .toInt(),
      1);
  // Finished with "Закрити" and reopened the same day: the same count, open again.
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(inventory->btnOK, Qt::LeftButton);
  EXPECT_EQ(
      Scalar(QStringLiteral("select commited from int_revision where id = :ID"), {{"ID", made}})
          .toInt(),
      1);
  // Opening has a side effect: the same id comes back, and commited goes from 1 to 0 again, as the
  // next check reads.
  EXPECT_EQ(TfrmInventory::OpenTodaysCount(Main()->fdbMain(), 1, 61), made);
  EXPECT_EQ(
      Scalar(QStringLiteral("select commited from int_revision where id = :ID"), {{"ID", made}})
          .toInt(),
      0);
}

// A new count starts from the previous count of its own storage, even when another storage
// counted later; one line per goods and code, at 0.
TEST_F(BarCommands, ANewCountStartsFromThePreviousCountOfItsOwnStorage) {
  // Storage 3 was counted yesterday with the same goods listed twice, as 2 and 5. Storage 4 is
  // added afterwards and so has the later count, with other goods: a search for the newest count
  // that ignored the storage would pick that one.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO INT_REVISION (STORAGE, OPERATOR, DOC_DATE) VALUES (3, 61, CURRENT_DATE - 1); "
      "INSERT INTO CBR_INVENTORY_DAY (STORAGE, DOC_DATE, REVISION_ID) SELECT 3, CURRENT_DATE - 1, "
      "MAX(ID) FROM INT_REVISION WHERE STORAGE = 3; "
      "INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) SELECT MAX(ID), "
      "7001, '2000000007001', 2 FROM INT_REVISION WHERE STORAGE = 3; "
      "INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) SELECT MAX(ID), "
      "7001, '2000000007001', 5 FROM INT_REVISION WHERE STORAGE = 3; "
      "INSERT INTO INT_REVISION (STORAGE, OPERATOR, DOC_DATE) VALUES (4, 61, CURRENT_DATE - 1); "
      "INSERT INTO CBR_INVENTORY_DAY (STORAGE, DOC_DATE, REVISION_ID) SELECT 4, CURRENT_DATE - 1, "
      "MAX(ID) FROM INT_REVISION WHERE STORAGE = 4; "
      "INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) SELECT MAX(ID), "
      "7002, '2000000007002', 1 FROM INT_REVISION WHERE STORAGE = 4; COMMIT;"));
  const qint64 count = TfrmInventory::OpenTodaysCount(Main()->fdbMain(), 3, WorkerOf(3));
  ASSERT_GT(count, 0);
  // The two lines of 7001 become one and its amount starts at 0. Starting from storage 4 would
  // give 7002x0, and copying line by line would give 7001x0 twice.
  EXPECT_EQ(Scalar(QStringLiteral("select cast(list(tovar_id || 'x' || cast(amount as integer), "
                                  "',') as varchar(100)) from int_revisionbody where "
                                  "revision_id = :ID and deleted = 0"),
                   {{"ID", count}})
                .toString(),
            QStringLiteral("7001x0"));
}

}  // namespace

namespace {

// The touch screen's dialogs of this unit, as the program makes them (through its slots).
TEST_F(BarCommands, DiscountsAreTakenOfTheSumAndANonNumberNeverWipesTheDiscount) {
  TdlgMakeDiscount* dlg = dlgMakeDiscount(KorvenaTest::LivingContext());
  dlg->SetDocSumm(TDecimal::Parse("255.55"));
  // A discount already present, so the button has something to replace: 10 percent of 255.55 is
  // 25.555, not added to the 5 and not rounded to two decimals.
  dlg->SetDiscountSumm(TDecimal::Parse("5"));
  QTest::mouseClick(dlg->btn10prc, Qt::LeftButton);
  EXPECT_EQ(dlg->edtDiscountManual->text(), QStringLiteral("25,555"));
  EXPECT_EQ(dlg->DiscountSumm(), TDecimal::Parse("25.555"));
  // Twelve digits are not taken as a card and leave the code empty; the thirteen digits below are.
  dlg->ScanBarcode(QStringLiteral("123456789012"));
  EXPECT_EQ(dlg->DiscountCode(), QString());
  dlg->ScanBarcode(QStringLiteral("1234567890123"));
  EXPECT_EQ(dlg->DiscountCode(), QStringLiteral("1234567890123"));
  // A text that is no amount is refused at OK, before any login.
  TAnswerNext<TdlgMakeDiscount> confirm([](TdlgMakeDiscount* d) {
    EXPECT_EQ(d->DiscountCode(), QString()) << "a new showing clears the card";
    d->edtDiscountManual->setText(QStringLiteral("abc"));
    // A valid login is typed as well, so the amount is the one thing wrong when OK is pressed.
    QTest::keyClicks(d->edtUsername, QStringLiteral("b3"));
    QTest::keyClicks(d->edtPassword, QStringLiteral("b3-pw"));
    d->btnOKClick();
    // The refusal keeps the dialog open for a correction. Escape then closes it, which is why
    // ShowModal returns mrCancel.
    EXPECT_TRUE(d->IsModalRunning());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  Messages->Clear();
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_TRUE(confirm.Shown);
  EXPECT_EQ(Messages->Texts(), QStringList{QStringLiteral("Сума знижки має бути числом.")});
}

TEST_F(BarCommands, TheCloseDialogShowsTheChangeOfWhatTheGuestPays) {
  TdlgCloseOrder* dlg = dlgCloseOrder(KorvenaTest::LivingContext());
  dlg->SetOrderSumm(TDecimal::Parse("437.50"));
  TAnswerNext<TdlgCloseOrder> pay([](TdlgCloseOrder* d) {
    EXPECT_FALSE(d->btnOK->isEnabled()) << "no login yet";
    // 500 - 437,50 = 62,5, shown without a trailing zero. The field starts at 0, so the text check
    // makes sure the digits replace it instead of joining it.
    QTest::keyClicks(d->edtPayedSumm, QStringLiteral("500"));
    EXPECT_EQ(d->edtPayedSumm->text(), QStringLiteral("500")) << "typing replaces the 0";
    EXPECT_EQ(d->edtRestSumm->text(), QStringLiteral("62,5"));
    d->edtPayedSumm->clear();
    QTest::keyClicks(d->edtPayedSumm, QStringLiteral("400."));
    EXPECT_EQ(d->edtPayedSumm->text(), QStringLiteral("400,")) << "the point becomes a comma";
    // Position 4 is just behind the comma. Replacing the point must not move the cursor, or the
    // next digit typed would land in the wrong place.
    EXPECT_EQ(d->edtPayedSumm->cursorPosition(), 4);
    // An unfinished number already counts: "400," is taken as 400, and 400 - 437,50 = -37,5.
    EXPECT_EQ(d->edtRestSumm->text(), QStringLiteral("-37,5"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_TRUE(pay.Shown);
}

}  // namespace
