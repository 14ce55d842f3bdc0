// The repair desk in its real main window: intake, the repair's life cycle with the SMS it
// queues, the intake's checks, the search and the day report.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "d_searchrepared.h"
#include "goods/d_addtovar.h"
#include "groups/d_grouplist.h"
#include "main/u_application.h"
#include "servicefixture.h"
#include "testdatabase.h"
#include "testgrid.h"
#include "testwait.h"
#include "u_checklistbox.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbfield.h"
#include "u_fbtransaction.h"
#include "u_repairsms.h"

namespace ServiceTest {
namespace {

// Leaves w at 1280 by 800 afterwards, so what a test does later with the window happens at that
// size. A picture that cannot be saved fails the case but lets it go on, and mkpath accepts a
// directory that is already there.
void Screenshot(QWidget* w, const QString& name) {
  const QString dir = KorvenaTest::BinaryDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  w->resize(1280, 800);
  // The resize leaves layout and repaint work in the event queue. It has to run before grab, or
  // the picture could show the widgets at their former places.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

using RepairDesk = TServiceCase;

// One repair goes from intake to hand-back and the database is read after each step. The two users
// tell the steps apart: 601 takes the item in and hands it out, while 603 confirms the finishing
// and so becomes the operator of the lines.
TEST_F(RepairDesk, a_repair_taken_in_finished_and_handed_over_through_the_tool_bar) {
  const qint64 id = TakeIn();
  ASSERT_GT(id, 0);
  Screenshot(Main.get(), QStringLiteral("service_1_taken_in"));
  EXPECT_EQ(
      Scalar(QStringLiteral("select inc_operator_id from int_repair where id = :ID"), {{"ID", id}})
          .toInt(),
      601);
  // The phone is stored with +38 before its ten digits: 0671234567 becomes +380671234567.
  EXPECT_EQ(
      Scalar(QStringLiteral("select client_phone from int_repair where id = :ID"), {{"ID", id}})
          .toString(),
      QStringLiteral("+380671234567"));
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  // The comparison is retried because the header's sum need not be there the moment ScanInput
  // returns. The SMS checked below quotes this 900, so the repair must not be finished before the
  // sum has arrived.
  KT_TRY_COMPARE(
      Repair->fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal().ToString(2),
      QStringLiteral("900.00"));

  // The answer to the dialog has to be set up before the click: the click opens a modal dialog and
  // returns only when that dialog has closed. The same order holds for each login in these tests.
  NextLogin<TdlgSubmitRepair>(QStringLiteral("master"), QStringLiteral("master-2"),
                              [](TdlgSubmitRepair* d) { d->chbSendSMS->setChecked(true); });
  QTest::mouseClick(Repair->btnSuccess, Qt::LeftButton);
  EXPECT_EQ(Repair->fdsHeaders->FieldValue(QStringLiteral("SUCCESS")).toInt(), 1);
  EXPECT_EQ(Scalar(QStringLiteral("select operator_id from int_repairbody where repair_id = :ID"),
                   {{"ID", id}})
                .toInt(),
            603)
      << "the lines are the finisher's";
  EXPECT_TRUE(Messages.Texts().contains(QStringLiteral("Повідомлення поставлено в чергу.")));
  // The row is found by sms_docid, which holds the repair's ID. The text writes the sum with a
  // decimal comma, so the 900.00 of the header appears as 900,00.
  EXPECT_TRUE(
      Scalar(QStringLiteral("select sms_text from s_logsms where sms_docid = :ID"), {{"ID", id}})
          .toString()
          .contains(QStringLiteral("Do splaty 900,00 grn.")));
  Screenshot(Main.get(), QStringLiteral("service_2_finished"));

  // The return command hands the item back for the login; its code never becomes a line.
  NextLogin(QStringLiteral("desk"), QStringLiteral("desk-1"));
  Main->Action("btnApply")->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("select commited from int_repair where id = :ID"), {{"ID", id}})
                .toInt(),
            1);
  EXPECT_EQ(
      Scalar(QStringLiteral("select out_operator_id from int_repair where id = :ID"), {{"ID", id}})
          .toInt(),
      601);
  // The count has no condition on deleted, so a line that was added for the scanned code and
  // struck out again would show here as well.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from int_repairbody where repair_id = :ID"),
                   {{"ID", id}})
                .toInt(),
            1);
  EXPECT_FALSE(Repair->btnAdd->isEnabled());
  Screenshot(Main.get(), QStringLiteral("service_3_handed_over"));
}

// (state, command, rights of the login) -> state after, SMS rows queued by the step.
TEST_F(RepairDesk, the_life_cycle_of_a_repair_with_the_rights_each_step_needs) {
  // One repair goes through the whole table, each row starting from the state the row before it
  // left, so rows cannot be moved or removed alone. The last three undos by desk peel the repair
  // back one layer at a time: C1 to C0, then F1 to F0, then D0 to D1.
  const qint64 id = TakeIn();
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  // Gives the four flags as one text to compare: F1S0C1D0 is finished, without success, handed
  // over and not deleted. The read transaction is committed first so that the query runs in a new
  // one and sees what the command has just committed, whatever the isolation of the old one.
  auto state = [&] {
    Main->ftrRead()->Commit();
    TFbQuery q(Main->fdbMain(), Main->ftrRead());
    q.SetSQL(QStringLiteral(
        "select finished, success, commited, deleted from int_repair where id = :ID"));
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
    const QString s = QStringLiteral("F%1S%2C%3D%4")
                          .arg(q.Field(0).Value().toInt())
                          .arg(q.Field(1).Value().toInt())
                          .arg(q.Field(2).Value().toInt())
                          .arg(q.Field(3).Value().toInt());
    q.Close();
    return s;
  };
  // After is the state once the step is done, and Sms is the number of rows this step adds, not
  // the total so far. An empty Login marks a step whose branch does not use the table's login.
  struct TStep {
    const char* Command;
    const char* Login;  // "desk" rights 2, "novice" rights 0
    const char* After;
    int Sms;
  } steps[] = {
      {"success", "novice", "F0S0C0D0", 0},  // rights 0 change nothing
      {"success", "master", "F1S1C0D0", 1},
      {"success", "master", "F1S1C0D0", 1},  // again: the outcome anew, one more SMS
      {"refuse", "master", "F1S0C0D0", 1},
      {"resend", "", "F1S0C0D0", 1},
      {"card", "", "F1S0C0D0", 0},  // the novice's card: rights 0 are not the user's rights
      {"return", "desk", "F1S0C1D0", 0},
      {"undo", "novice", "F1S0C1D0", 0},
      {"undo", "desk", "F1S0C0D0", 0},
      {"undo", "desk", "F0S0C0D0", 0},
      {"resend", "", "F0S0C0D0", 0},  // nothing to tell of an unfinished repair
      {"undo", "desk", "F0S0C0D1", 0},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(std::string(s.Command) + " by " + s.Login);
    // Rows pile up over the steps, so the count taken here is subtracted afterwards: the second
    // success finds one row, leaves two and is checked as 1.
    const int before = SmsRows(id);
    const QString cmd = QString::fromLatin1(s.Command);
    const QString login = QString::fromLatin1(s.Login);
    // An empty login falls through to the novice's password. That does no harm, because the resend
    // and card branches read neither login nor pass.
    const QString pass = login == QLatin1String("desk")     ? QStringLiteral("desk-1")
                         : login == QLatin1String("master") ? QStringLiteral("master-2")
                                                            : QStringLiteral("novice-0");
    // Performs one command as the user would, by button or tool bar action, with the login set up
    // before the dialog opens. A command that no branch knows does nothing, so a new name in the
    // table needs its own branch here.
    auto run = [&] {
      if (cmd == QLatin1String("success")) {
        NextLogin<TdlgSubmitRepair>(login, pass,
                                    [](TdlgSubmitRepair* d) { d->chbSendSMS->setChecked(true); });
        QTest::mouseClick(Repair->btnSuccess, Qt::LeftButton);
      } else if (cmd == QLatin1String("refuse")) {
        // The dialog's SMS box is left as it opens, and the table expects one SMS from this step,
        // so the box has to be ticked by default. The finishing branch above ticks its box itself.
        NextLogin<TdlgCancelRepair>(login, pass);
        QTest::mouseClick(Repair->btnNonSuccess, Qt::LeftButton);
      } else if (cmd == QLatin1String("resend")) {
        Main->Action("btnSendSMS")->trigger();
      } else if (cmd == QLatin1String("card")) {
        // The scanned code is the database's own UUID8 followed by the card's number. The scan
        // hands the repair over and makes the card's worker the session's user, so the step then
        // logs desk in to undo the hand-over. It therefore ends in the state it began with,
        // F1S0C0D0.
        Main->RouteScan(Main->Session().DatabaseUUID8() + QStringLiteral("13880002"));
        EXPECT_EQ(Main->Session().UserRights(), 0)
            << "the card's worker comes with their own rights";
        NextLogin(QStringLiteral("desk"), QStringLiteral("desk-1"));
        Main->Action("btnCancel")->trigger();  // undo the card's hand-back
      } else if (cmd == QLatin1String("return")) {
        NextLogin(login, pass);
        Main->Action("btnApply")->trigger();
      } else if (cmd == QLatin1String("undo")) {
        NextLogin(login, pass);
        Main->Action("btnCancel")->trigger();
      }
    };
    // An exception is reported under the step's trace and the table goes on. Events are then
    // processed so that work the command posted is done before the state and the SMS rows are
    // read.
    EXPECT_NO_THROW(run());
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), QString::fromLatin1(s.After));
    EXPECT_EQ(SmsRows(id) - before, s.Sms);
  }
  // Undoing the refusal cleared the finished flag but not the reason: the row still holds reason 1
  // although the repair ended as F0S0C0D1.
  EXPECT_EQ(
      Scalar(QStringLiteral("select cancel_reason from int_repair where id = :ID"), {{"ID", id}})
          .toInt(),
      1);
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select count(*) from int_repairbody where repair_id = :ID and deleted = 0"),
                   {{"ID", id}})
                .toInt(),
            1)
      << "a refusal with lines adds no refusal service";
  // Each step back asked before its login.
  for (const char* asked : {"Відмінити видачу виробу клієнтові?", "Відмінити завершення ремонту?",
                            "Видалити прийом виробу на ремонт?"})
    EXPECT_TRUE(Messages.Texts().contains(QString::fromUtf8(asked))) << asked;
}

TEST_F(RepairDesk,
       a_refusal_without_lines_adds_the_free_refusal_service_and_no_sms_for_a_bad_number) {
  // The refusal itself must go through although the number is unusable. The bad number stops only
  // the SMS, and the desk gets a warning in place of the message that one was queued.
  const qint64 id = TakeIn();
  // A number stored by an older desk: nine digits.
  Exec(QStringLiteral("update int_repair set client_phone = '067123456' where id = :ID"),
       {{"ID", id}});
  // The phone was changed by a statement of the test, past the form, so the form has to read its
  // rows again. Locate then makes this repair the current one, since the refusal button acts on
  // the current row.
  Repair->ReloadForm();
  ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), id));
  // The intake may have left messages of its own. The checks at the end are meant for what the
  // refusal says.
  Messages.Clear();
  NextLogin<TdlgCancelRepair>(QStringLiteral("master"), QStringLiteral("master-2"));
  QTest::mouseClick(Repair->btnNonSuccess, Qt::LeftButton);
  EXPECT_EQ(
      Scalar(
          QStringLiteral(
              "select count(*) from int_repairbody where repair_id = :ID and tovar_code = :C and "
              "tovar_amount = 1 and tovar_sll = 0"),
          {{"ID", id}, {"C", QString::fromLatin1(kRefusal)}})
          .toInt(),
      1);
  // Free of charge, but at the refusal service's price: what the workshop gave up.
  EXPECT_EQ(Scalar(QStringLiteral("select cast(b.tovar_out as integer) || '/' || "
                                  "cast(r.out_price as integer) || '/' || cast(r.sll_price as "
                                  "integer) from int_repairbody b join int_repair r on r.id = "
                                  "b.repair_id where b.repair_id = :ID and b.deleted = 0"),
                   {{"ID", id}})
                .toString(),
            QStringLiteral("150/150/0"));
  EXPECT_EQ(SmsRows(id), 0);
  EXPECT_FALSE(Messages.Texts().contains(QStringLiteral("Повідомлення поставлено в чергу.")));
  EXPECT_TRUE(Messages.Texts().contains(
      QStringLiteral("Номер телефону клієнта некоректний: СМС не поставлено в чергу.")));
}

// Without a refusal service set up, a refusal of a repair without lines is recorded all the
// same, adds no line without a code, and says what is missing.
TEST_F(RepairDesk, a_refusal_without_a_refusal_service_set_up_is_recorded_and_says_so) {
  // The setting is removed after the intake and put back straight after the click, before anything
  // is checked, so that a failed check cannot leave the other cases without a refusal service.
  const qint64 id = TakeIn();
  KorvenaTest::RunIsql(
      QStringLiteral("DELETE FROM S_SETTINGS WHERE KEY_NAME = 'REPAIR_CANCEL_CODE'; COMMIT;"));
  Messages.Clear();
  // The SMS box is unticked so that no text about an SMS joins the list: the last check compares
  // the whole list with the single message about the missing service.
  NextLogin<TdlgCancelRepair>(QStringLiteral("master"), QStringLiteral("master-2"),
                              [](TdlgCancelRepair* d) { d->chbSendSMS->setChecked(false); });
  QTest::mouseClick(Repair->btnNonSuccess, Qt::LeftButton);
  KorvenaTest::RunIsql(
      QStringLiteral("INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('REPAIR_CANCEL_CODE', "
                     "'2000000070102'); COMMIT;"));
  // Reads as finished, success and reason, then the number of lines. "1,0,1|0" is a repair
  // finished without success for reason 1 and with no line at all, deleted ones included.
  EXPECT_EQ(Scalar(QStringLiteral("select finished || ',' || success || ',' || cancel_reason || "
                                  "'|' || (select count(*) from int_repairbody b where "
                                  "b.repair_id = r.id) from int_repair r where r.id = :ID"),
                   {{"ID", id}})
                .toString(),
            QStringLiteral("1,0,1|0"));
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral(
                "Послугу відмови від ремонту не налаштовано (REPAIR_CANCEL_CODE): рядок послуги "
                "не додано.")});
}

// The reasons of Behaviour.CancelCodes for one case, the default ones back afterwards:
// closing the window would keep a change as the user's own.
class TCancelCodes {
 public:
  // FCodes refers to the sequence inside the window's current settings, created here when it is
  // missing, so Set changes what the refusal dialog offers. An object of this class must go before
  // the window does; as a local of a test body it is gone before the fixture's TearDown.
  TCancelCodes(TfrmServiceMain* main, std::initializer_list<std::pair<const char*, int>> codes)
      : FCodes(main->CurrentSettings()->BehaviourNode().AddOrSetSequence(
            QStringLiteral("CancelCodes"))) {
    Set(codes);
  }
  // Writes the one default reason, index 1, and not a saved copy of what was there, so a change of
  // the default has to be made here too. As a destructor it also runs when an ASSERT leaves the
  // test early.
  ~TCancelCodes() { Set({{"Причина відмови у ремонті", 1}}); }
  // Replaces the whole list, since the sequence is cleared before the new entries are added. An
  // entry with an empty description gets just its Index, with no Description key, which is how a
  // test makes an entry without a text. A description must not be null, as its first character is
  // read.
  void Set(std::initializer_list<std::pair<const char*, int>> codes) {
    FCodes.Clear();
    for (const auto& [description, index] : codes) {
      TSettingsNode e = FCodes.AddMapping();
      if (*description) e.SetValue(QStringLiteral("Description"), QString::fromUtf8(description));
      e.SetValue(QStringLiteral("Index"), index);
    }
  }

 private:
  TSettingsNode FCodes;
};

// The refusal's reason is always one of the set-up reasons: the box takes no typed text
// (typing picks the reason it starts), and with no reason set up OK refuses and changes nothing.
TEST_F(RepairDesk, a_refusal_reason_is_one_of_the_set_up_reasons_and_cannot_be_typed_in) {
  // The case has two halves on one repair. First the only entry has no text and OK must refuse;
  // then two real reasons are set up and typing has to pick one of them.
  const qint64 id = TakeIn();
  // The coalesce matters: joining a null reason with || would make the whole text null. A repair
  // not yet finished reads "0,0,-".
  const QString outcome = QStringLiteral(
      "select finished || ',' || success || ',' || coalesce(cancel_reason, '-') from int_repair "
      "where id = :ID");
  TCancelCodes codes(Main.get(), {{"", 5}});  // an entry without a text is no reason
  Messages.Clear();
  bool openAfterOk = false;
  // The state after OK is read while the dialog is still open, and the dialog is then cancelled by
  // hand: OK was refused, so without that the click that opened it would not return.
  KorvenaTest::OnNextDialog<TdlgCancelRepair>({[&](TdlgCancelRepair* d) {
    d->edtUsername->setText(QStringLiteral("master"));
    d->edtPassword->setText(QStringLiteral("master-2"));
    d->btnOKClick();
    openAfterOk = d->IsModalRunning() && d->ModalResult() == mrNone;
    d->CancelDialog();
  }});
  QTest::mouseClick(Repair->btnNonSuccess, Qt::LeftButton);
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("Не задано жодної причини відмови у ремонті "
                                       "(Behaviour.CancelCodes).")});
  EXPECT_EQ(Scalar(outcome, {{"ID", id}}).toString(), QStringLiteral("0,0,-"));

  // The numbers 3 and 7 differ from the positions in the list, 0 and 1, so the stored value shows
  // whether the reason's Index was written or merely its place in the box.
  codes.Set({{"Не підлягає ремонту", 3}, {"Клієнт відмовився", 7}});
  const struct {
    const char* Typed;
    const char* Stored;
  } cases[] = {
      {"Клієнт", "1,0,7"}, {"Інша причина", "1,0,3"},  // matches no reason: the first one stays
  };
  // The second round refuses the same repair again. It starts with reason 7 stored and has to end
  // with 3, the first reason, so a value left over from the first round would not pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    QStringList items;
    bool editable = true;
    // What the callback sees goes into the test's variables and is checked after the dialog has
    // closed. The box is filled anew for each dialog, so both rounds expect exactly the two
    // reasons, in the order they were set.
    NextLogin<TdlgCancelRepair>(QStringLiteral("master"), QStringLiteral("master-2"),
                                [&](TdlgCancelRepair* d) {
                                  editable = d->cmbReason->isEditable();
                                  d->cmbReason->setFocus();
                                  KorvenaTest::TypeText(d->cmbReason, QString::fromUtf8(c.Typed));
                                  QTest::keyClick(d->cmbReason, Qt::Key_Return);
                                  for (int i = 0; i < d->cmbReason->count(); ++i)
                                    items << d->cmbReason->itemText(i);
                                });
    QTest::mouseClick(Repair->btnNonSuccess, Qt::LeftButton);
    EXPECT_FALSE(editable);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Не підлягає ремонту"),
                                  QStringLiteral("Клієнт відмовився")}));
    EXPECT_EQ(Scalar(outcome, {{"ID", id}}).toString(), QString::fromLatin1(c.Stored));
  }
}

// Completion, refusal and the accepted groups write in one transaction each: a write the
// server refuses part-way leaves nothing of the command behind. Test triggers refuse the
// command's later write for one client's repair (or one group).
TEST_F(RepairDesk, a_write_refused_part_way_leaves_nothing_of_the_command_half_written) {
  // Dropped however the case ends: the other cases use these tables too.
  struct TTestTriggers {
    ~TTestTriggers() {
      KorvenaTest::RunIsql(
          QStringLiteral("DROP TRIGGER TEST_FAIL_FINISH; DROP TRIGGER TEST_FAIL_REFUSE; "
                         "DROP TRIGGER TEST_FAIL_GROUP; COMMIT;"));
    }
  } triggers;
  // SET TERM changes the statement end to ^ so that the semicolons inside the trigger bodies do
  // not cut them short. The refusal trigger lets a line in while the repair is unfinished, so the
  // scan below works, and fails only once the header reads finished. That makes it strike the
  // second write of the refusal, after the outcome has already been written.
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^;"
      "CREATE TRIGGER TEST_FAIL_FINISH FOR INT_REPAIR BEFORE UPDATE AS BEGIN "
      "IF (NEW.CLIENT_NAME = 'Збій Запису' AND NEW.FINISHED = 1 AND NEW.SUCCESS = 1) THEN "
      "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Збій запису.'; END^"
      "CREATE TRIGGER TEST_FAIL_REFUSE FOR INT_REPAIRBODY BEFORE INSERT AS BEGIN "
      "IF (EXISTS (SELECT 1 FROM INT_REPAIR WHERE ID = NEW.REPAIR_ID AND "
      "CLIENT_NAME = 'Збій Запису' AND FINISHED = 1)) THEN "
      "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Збій запису.'; END^"
      "CREATE TRIGGER TEST_FAIL_GROUP FOR S_SETTINGS BEFORE INSERT AS BEGIN "
      "IF (NEW.KEY_NAME = 'REPAIR_GROUP' AND NEW.KEY_VALUE = '699') THEN "
      "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Збій запису.'; END^"
      "SET TERM ;^ COMMIT;"));
  // Both repairs carry the client name the triggers look for. The first gets a line, so that a
  // change of the line's operator can be seen; the second stays empty, since the refusal service
  // is added to a repair without lines.
  const qint64 withLine = TakeIn(QStringLiteral("0671234567"), QStringLiteral("Збій Запису"));
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  KT_TRY_COMPARE(
      Repair->fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal().ToString(2),
      QStringLiteral("900.00"));
  const qint64 noLines = TakeIn(QStringLiteral("0671234567"), QStringLiteral("Збій Запису"));
  // Puts all that a command could leave behind into one text: outcome, live lines as
  // operator:code, and the count of SMS rows. "0,0,-||0" is an unfinished repair with no lines and
  // no SMS. Without any lines list gives null, hence the coalesce around it.
  const QString written = QStringLiteral(
      "select r.finished || ',' || r.success || ',' || coalesce(r.cancel_reason, '-') || '|' || "
      "coalesce((select list(coalesce(b.operator_id, 0) || ':' || b.tovar_code) from "
      "int_repairbody b where b.repair_id = r.id and b.deleted = 0), '') || '|' || "
      "(select count(*) from s_logsms s where s.sms_type = 2 and s.sms_docid = r.id) "
      "from int_repair r where r.id = :ID");
  // The text is taken from the database before the command so it can be compared as it was. It
  // must not hold the finisher 603 yet, or an operator change that was not rolled back would look
  // the same as no change.
  const QString lineBefore = Scalar(written, {{"ID", withLine}}).toString();
  ASSERT_TRUE(lineBefore.startsWith(QStringLiteral("0,0,-|"))) << lineBefore.toStdString();
  ASSERT_FALSE(lineBefore.contains(QStringLiteral("603:")));

  const struct {
    const char* Command;
    qint64 Id;
    QString Before;
  } cases[] = {
      // The lines become the finisher's before the outcome is written.
      {"success", withLine, lineBefore},
      // The outcome is written before the refusal service is added.
      {"refuse", noLines, QStringLiteral("0,0,-||0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    // The intake of the second repair made that one current, and the handlers act on the current
    // row, so each case moves to its own repair first.
    ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), c.Id));
    Messages.Clear();
    const bool success = QLatin1String(c.Command) == QLatin1String("success");
    if (success)
      NextLogin<TdlgSubmitRepair>(QStringLiteral("master"), QStringLiteral("master-2"),
                                  [](TdlgSubmitRepair* d) { d->chbSendSMS->setChecked(true); });
    else
      NextLogin<TdlgCancelRepair>(QStringLiteral("master"), QStringLiteral("master-2"));
    // The buttons' handlers, whose escapes the program's application object hands to the
    // main window (a test's plain application would let them through Qt).
    try {
      success ? Repair->btnSuccessClick() : Repair->btnNonSuccessClick();
    } catch (...) {
      // The call has to stay inside the catch block, because current_exception gives the exception
      // only while it is being handled. The message it leads to is checked below.
      TKorvenaApplication::HandleException(Repair, std::current_exception());
    }
    // The finishing had already passed its lines to 603, and the refusal had already written its
    // outcome, when the trigger struck. The text equals the one from before only if those earlier
    // writes were rolled back too.
    EXPECT_EQ(Scalar(written, {{"ID", c.Id}}).toString(), c.Before);
    EXPECT_TRUE(Messages.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Збій запису.")))
        << Messages.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Messages.Texts().contains(QStringLiteral("Повідомлення поставлено в чергу.")));
  }

  // The accepted groups: the new choice is refused, the old one stays.
  Messages.Clear();
  // The intake dialog's callback sets up the answer for the group list before it opens that list,
  // so the two nested dialogs each meet their own callback.
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[](TdlgIncRepair* d) {
    KorvenaTest::OnNextDialog<TdlgGroupList>({[](TdlgGroupList* g) {
      // Everything is unticked first, so that the new choice is group 699 alone, the one value the
      // trigger refuses.
      g->clbGroup->CheckAll(false);
      g->clbGroup->SetChecked(g->clbGroup->IndexOfData(699), true);
      g->btnOKClick();
    }});
    try {
      d->btnSelGroupsClick();
    } catch (...) {
      TKorvenaApplication::HandleException(d, std::current_exception());
    }
    d->CancelDialog();
  }});
  Main->Action("btnNew")->trigger();
  // If the old choice had been removed in a transaction of its own, list would find no row and
  // give null. The result 700 shows that the refused choice took its removal of the old one back
  // with it.
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select list(key_value) from s_settings where key_name = 'REPAIR_GROUP'"))
                .toString(),
            QStringLiteral("700"));
  EXPECT_TRUE(Messages.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Збій запису.")))
      << Messages.Texts().join(QLatin1Char('|')).toStdString();
}

// A burst of typing in the owner or the serial field runs one forecast query once typing has
// paused, not one per key; the forecast then shows under that field.
TEST_F(RepairDesk, a_burst_of_typing_runs_one_forecast_query_once_typing_pauses) {
  // The intake leaves a repair whose owner's name begins with the text typed later, so the
  // forecast for the owner field has something to find.
  TakeIn(QStringLiteral("0671234567"), QStringLiteral("Прогноз Остапенко"));
  TFbTransaction* read = Main->ftrRead();
  const TFbTransaction::TBeforeStatement kept = read->BeforeStatement();
  int queries = 0;
  // Counts the statements whose text contains the view's name, spelled exactly so, and passes each
  // one on to the hook that was there before. The hook holds references to queries and kept, so
  // the old one must be put back before this test ends.
  read->SetBeforeStatement([&](const QString& sql, const TFbParamList& params) {
    if (sql.contains(QLatin1String("from VW_INT_REPAIR"))) ++queries;
    if (kept) kept(sql, params);
  });
  struct TSeen {
    // The starting values fail all three checks, so a dialog that did not open, or a field that
    // was not reached, cannot pass unnoticed.
    int Queries = -1;
    bool Shown = false;
    bool Under = false;
  } seen[2];
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[&](TdlgIncRepair* d) {
    QLineEdit* fields[] = {d->edtOwner, d->edtSerial};
    const QString typed[] = {QStringLiteral("Прогноз Ост"), QStringLiteral("3560000000")};
    // Both fields are emptied before each round, so the forecast can come from nothing but the
    // field being typed into. The counter is reset after the clearing, so a query caused by that
    // is not added to those of the typing.
    for (int i = 0; i < 2; ++i) {
      d->edtOwner->clear();
      d->edtSerial->clear();
      queries = 0;
      fields[i]->setFocus();
      KorvenaTest::TypeText(fields[i], typed[i]);
      // Waits for the typing pause and the query behind it. The count is read after the panel has
      // appeared, when the query must have run.
      KT_TRY_VERIFY(d->PredictPanel->isVisible(), 60000);
      // The panel's top must lie one pixel below the field's lower edge in the dialog's
      // coordinates: a field 24 high at y 100 expects the panel at 100 + 25 = 125.
      seen[i] = {queries, d->PredictPanel->isVisible(),
                 d->PredictPanel->geometry().top() ==
                     fields[i]->mapTo(d, QPoint(0, fields[i]->height() + 1)).y()};
    }
    d->CancelDialog();
  }});
  Main->Action("btnNew")->trigger();
  read->SetBeforeStatement(kept);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].Queries, 1) << "the keys past the fifth run one query";
    EXPECT_TRUE(seen[i].Shown);
    EXPECT_TRUE(seen[i].Under);
  }
}

// A template emptied in the settings queues no empty SMS, and the desk is told so.
TEST_F(RepairDesk, an_empty_template_queues_no_sms_and_says_so) {
  const qint64 id = TakeIn();
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  TSettingsNode repare =
      Main->CurrentSettings()->BehaviourNode().AddOrSetMapping(QStringLiteral("repare"));
  const QString kept = repare.GetStrByPath(QStringLiteral("smssuccess"));
  // Between this line and the one that restores the template stand EXPECT checks and no ASSERT,
  // because an ASSERT would leave the test with the template still empty.
  repare.SetValue(QStringLiteral("smssuccess"), QString());
  Messages.Clear();
  NextLogin<TdlgSubmitRepair>(QStringLiteral("master"), QStringLiteral("master-2"),
                              [](TdlgSubmitRepair* d) { d->chbSendSMS->setChecked(true); });
  QTest::mouseClick(Repair->btnSuccess, Qt::LeftButton);
  // The missing template stops the SMS and nothing else: the repair is finished all the same.
  EXPECT_EQ(Scalar(QStringLiteral("select finished from int_repair where id = :ID"), {{"ID", id}})
                .toInt(),
            1);
  EXPECT_EQ(SmsRows(id), 0);
  EXPECT_EQ(
      Messages.Texts(),
      QStringList{QStringLiteral("Шаблон повідомлення не задано: СМС не поставлено в чергу.")});
  // Closing the window would keep the change as the user's own.
  repare.SetValue(QStringLiteral("smssuccess"), kept);
}

// The intake's OK: a device, and a phone of ten digits or none (after a question).
TEST_F(RepairDesk, the_intake_accepts_a_device_with_ten_digits_or_no_phone) {
  // The two rows with an empty phone get the same question and differ in the answer alone: No
  // keeps the dialog open, Yes takes the item in. An empty Message means that no text is looked
  // for.
  struct TCase {
    bool Device;
    const char* Phone;
    bool AnswerYes;
    bool Accepted;
    const char* Message;
  } cases[] = {
      {false, "0671234567", true, false, "Виберіть виріб зі списку."},
      {true, "067123", true, false, "Номер телефону має містити 10 цифр."},
      {true, "", false, false,
       "Телефон клієнта не задано: клієнт не отримає СМС. Прийняти виріб без телефону?"},
      {true, "", true, true,
       "Телефон клієнта не задано: клієнт не отримає СМС. Прийняти виріб без телефону?"},
      {true, "0671234567", true, true, ""},
  };
  // This is the same object that btnNew opens. It serves between the rounds to open the device
  // list again, and after them to test reading and writing the fields without showing the dialog.
  TdlgIncRepair* d = SingleDialog<TdlgIncRepair>(KorvenaTest::LivingContext());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Phone);
    Messages.Clear();
    // Sets how questions are answered in this round. It matters just for the rows with an empty
    // phone, where the intake asks before it goes on.
    Messages.SetDefault({c.AnswerYes ? TMsgAnswer::Yes : TMsgAnswer::No, {}});
    const int before = Repair->fdsHeaders->RecordCount();
    bool stillOpen = false;
    KorvenaTest::OnNextDialog<TdlgIncRepair>({[&, c](TdlgIncRepair* dlg) {
      // Closing the list is how a row without a device is made: there is then no current device
      // for OK to accept. Such a list has to be opened again after the round, because the next row
      // looks its device up in it.
      if (c.Device)
        dlg->SetTovarCode(QString::fromLatin1(kDevice));
      else
        dlg->fdsTovarList->Close();
      dlg->mdtPhone->setText(QString::fromLatin1(c.Phone));
      dlg->btnOKClick();
      // A refused OK leaves the dialog running with no result, and it has to be cancelled or the
      // trigger below would not return. An accepted one has closed itself and must not be
      // cancelled.
      stillOpen = dlg->IsModalRunning() && dlg->ModalResult() == mrNone;
      if (stillOpen) dlg->CancelDialog();
    }});
    Main->Action("btnNew")->trigger();
    if (!d->fdsTovarList->Active()) d->fdsTovarList->Open();
    EXPECT_EQ(Repair->fdsHeaders->RecordCount() - before, c.Accepted ? 1 : 0);
    if (*c.Message) {
      EXPECT_TRUE(Messages.Texts().contains(QString::fromUtf8(c.Message)))
          << Messages.Texts().join(QLatin1Char(0x7c)).toStdString();
    }
  }
  // Reading the phone back: the mask's own characters are not the number.
  d->SetTovarOwnerPhone(QStringLiteral("+380501112233"));
  EXPECT_EQ(d->mdtPhone->text(), QStringLiteral("+38 (050) 111-22-33"));
  EXPECT_EQ(d->TovarOwnerPhone(), QStringLiteral("+380501112233"));
  // The parts come back in another order than they were given, so code that compares or stores
  // this text must not count on the order it passed in.
  d->SetComplect(QStringLiteral("Чохол,Зарядний пристрій"));
  EXPECT_EQ(d->Complect(), QStringLiteral("Зарядний пристрій,Чохол"));
}

TEST_F(RepairDesk, editing_keeps_the_intake_operator_and_deleting_a_device_keeps_its_goods_card) {
  // The second intake becomes the current repair and is the one the card hands back. The first one
  // stays open for editing, now with 603 as the session's user.
  const qint64 id = TakeIn();
  // The master's card hands another repair back and makes the master the desk's user.
  TakeIn();
  Main->RouteScan(Main->Session().DatabaseUUID8() + QStringLiteral("13880003"));
  ASSERT_EQ(Main->Session().UserID(), 603);
  ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), id));
  // Only the defect is changed. The edit is saved under user 603, yet the intake operator must
  // still be 601: editing a repair must not rewrite who took it in.
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[](TdlgIncRepair* d) {
    d->edtDefect->setText(QStringLiteral("Не заряджається"));
    d->btnOKClick();
  }});
  Main->Action("btnEdit")->trigger();
  EXPECT_EQ(
      Scalar(QStringLiteral("select repair_defect from int_repair where id = :ID"), {{"ID", id}})
          .toString(),
      QStringLiteral("Не заряджається"));
  EXPECT_EQ(
      Scalar(QStringLiteral("select inc_operator_id from int_repair where id = :ID"), {{"ID", id}})
          .toInt(),
      601);

  // The dialog is used here without being shown. Deleting the device must leave its goods card
  // with the type it had and merely take it off the intake's list.
  TdlgIncRepair* d = SingleDialog<TdlgIncRepair>(KorvenaTest::LivingContext());
  d->SetTovarCode(QString::fromLatin1(kDevice));
  d->btnDeleteClick();
  EXPECT_EQ(Scalar(QStringLiteral("select ttype from r_tovar where id = 7001")).toInt(), 1)
      << "a stocked item stays stocked";
  // The list is closed and opened so that it is read from the database again and does not show
  // rows it already held.
  d->fdsTovarList->Close();
  d->fdsTovarList->Open();
  EXPECT_FALSE(d->fdsTovarList->Locate(QStringLiteral("TOVAR_ID"), 7001));
  // Brings the device back into the intake's list for the other cases, which select it by its
  // code.
  Exec(QStringLiteral("delete from int_repair_hidden"));
}

// Replaces a line edit's text as a user does: select all, type over it.
void TypeOver(QLineEdit* edit, const QString& text) {
  // The typed keys replace the selected text. With an empty text no key is typed, and the old
  // content would stay.
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  KorvenaTest::TypeText(edit, text);
}

// What the goods card showed when it opened, then the user's answer: a new name and OK, or
// Cancel (an empty name).
struct TCardSeen {
  QString Name;
  QList<int> Groups;
  bool IsNew = false;
  // Taken while the card is open, before OK. The new card's number is compared with the current
  // device after saving, so a card must have its number from the moment it opens.
  int TovarID = 0;
};
// Sets up the answer and returns before the card opens. The name is therefore captured by value,
// while seen is captured by reference and must live until the card has closed.
void AnswerNextCard(TCardSeen& seen, const QString& newName) {
  KorvenaTest::OnNextDialog<TdlgAddTovar>({[&seen, newName](TdlgAddTovar* c) {
    seen = {c->edeName->text(), c->clbGroup->CheckedData(), c->IsNew(), c->TovarID()};
    if (newName.isEmpty()) {
      // Something is typed before Cancel so that a card which stored its fields in spite of Cancel
      // would be noticed.
      TypeOver(c->edeName, QStringLiteral("Не збережеться"));
      return QTest::mouseClick(c->btnCancel, Qt::LeftButton);
    }
    TypeOver(c->edeName, newName);
    QTest::mouseClick(c->btnOK, Qt::LeftButton);
  }});
}

// The new-device button proposes the current device's name and group, or with an empty list the
// first accepted group, so that the saved card shows in the list; it becomes the current device.
TEST_F(
    RepairDesk,
    a_new_device_from_the_intake_is_proposed_from_the_current_one_and_becomes_current_when_saved) {
  // The one intake dialog below goes through three cards in turn: cancelled, saved, and saved with
  // an empty device list. The cards in the database are counted before and after.
  const QString cards = QStringLiteral("select count(*) from r_tovar");
  const int before = Scalar(cards).toInt();
  TCardSeen cancelled, saved, fromEmpty;
  QString nameAfterCancel, savedLabel, emptyLabel;
  int idAfterCancel = 0, savedRow = 0, emptyRow = 0;
  // Each flag starts with the value its check rejects, so an intake dialog that did not open would
  // fail the case.
  bool focusAfterCancel = false, focusAfterSave = false, editWithEmptyList = true;
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[&](TdlgIncRepair* d) {
    d->SetTovarCode(QString::fromLatin1(kDevice));
    AnswerNextCard(cancelled, {});
    QTest::mouseClick(d->btnAddTovar, Qt::LeftButton);
    idAfterCancel = d->TovarID();
    nameAfterCancel = d->lblTovarName->text();
    focusAfterCancel = d->focusWidget() == d->edbTovarList->View();

    AnswerNextCard(saved, QStringLiteral("Смартфон Redmi 9"));
    QTest::mouseClick(d->btnAddTovar, Qt::LeftButton);
    savedRow = d->TovarID();
    savedLabel = d->lblTovarName->text();
    focusAfterSave = d->focusWidget() == d->edbTovarList->View();

    // Only the empty group accepted: the list has no device to edit or to propose from.
    KorvenaTest::OnNextDialog<TdlgGroupList>({[](TdlgGroupList* g) {
      // Group 700 is dropped from the accepted ones and 699 is left alone, which has no device
      // yet. The list is empty and no device is current after that.
      g->clbGroup->CheckAll(false);
      g->clbGroup->SetChecked(g->clbGroup->IndexOfData(699), true);
      g->btnOKClick();
    }});
    QTest::mouseClick(d->btnSelGroups, Qt::LeftButton);
    // With nothing in the list the current device has to read 0 and the edit button has to be off.
    // Either one failing makes the flag true.
    editWithEmptyList = d->btnEditTovar->isEnabled() || d->TovarID() != 0;
    AnswerNextCard(fromEmpty, QStringLiteral("Планшет Samsung Tab A"));
    QTest::mouseClick(d->btnAddTovar, Qt::LeftButton);
    emptyRow = d->TovarID();
    emptyLabel = d->lblTovarName->text();
    d->CancelDialog();
  }});
  // Everything set up above runs inside this call, which returns once the intake has been
  // cancelled.
  Main->Action("btnNew")->trigger();

  EXPECT_EQ(cancelled.Name, QStringLiteral("Стільниковий термінал Nokia 3310"));
  EXPECT_EQ(cancelled.Groups, QList<int>{700});
  EXPECT_TRUE(cancelled.IsNew);
  EXPECT_EQ(idAfterCancel, 7001) << "a cancelled card leaves the current device";
  EXPECT_EQ(nameAfterCancel, QStringLiteral("Стільниковий термінал Nokia 3310"));
  EXPECT_TRUE(focusAfterCancel);

  EXPECT_EQ(saved.Name, QStringLiteral("Стільниковий термінал Nokia 3310"));
  EXPECT_EQ(saved.Groups, QList<int>{700});
  EXPECT_EQ(savedRow, saved.TovarID) << "the saved card is the current device";
  EXPECT_EQ(savedLabel, QStringLiteral("Смартфон Redmi 9"));
  EXPECT_TRUE(focusAfterSave);
  EXPECT_EQ(
      Scalar(QStringLiteral("select name from r_tovar where id = :ID"), {{"ID", saved.TovarID}})
          .toString(),
      QStringLiteral("Смартфон Redmi 9"));
  EXPECT_EQ(Scalar(QStringLiteral("select list(group_id) from c_grouptovar where tovar_id = :ID"),
                   {{"ID", saved.TovarID}})
                .toString(),
            QStringLiteral("700"));

  EXPECT_FALSE(editWithEmptyList) << "with no device the edit button is off";
  EXPECT_EQ(fromEmpty.Name, QString());
  EXPECT_EQ(fromEmpty.Groups, QList<int>{699});
  EXPECT_EQ(emptyRow, fromEmpty.TovarID);
  EXPECT_EQ(emptyLabel, QStringLiteral("Планшет Samsung Tab A"));
  // Two of the three cards were saved, the one proposed from the current device and the one made
  // with the empty list.
  EXPECT_EQ(Scalar(cards).toInt(), before + 2) << "the cancelled card stored nothing";
  EXPECT_EQ(Messages.Texts(), QStringList());

  // The database outlives this case, so the accepted group goes back to 700 and both new cards get
  // another type.
  Exec(QStringLiteral("update s_settings set key_value = '700' where key_name = 'REPAIR_GROUP'"));
  Exec(QStringLiteral("update r_tovar set ttype = 3 where id in (:A, :B)"),
       {{"A", saved.TovarID}, {"B", fromEmpty.TovarID}});
}

// The edit button opens the current device's card; the list shows the stored name, Cancel
// changes nothing. A device also in a group not accepted keeps the accepted one when saved.
TEST_F(RepairDesk, the_edit_device_button_changes_the_current_device_and_cancel_changes_nothing) {
  // Device 7002 now belongs to 700, which is accepted, and to 699, which is not. The card must
  // propose 700 alone.
  Exec(QStringLiteral("insert into c_grouptovar (group_id, tovar_id) values (699, 7002)"));
  const QString name = QStringLiteral("select name from r_tovar where id = 7002");
  TCardSeen cancelled, saved;
  QString labelAfterCancel, labelAfterSave, gridAfterSave;
  int rowAfterSave = 0;
  bool focus = false;
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[&](TdlgIncRepair* d) {
    d->SetTovarID(7002);
    AnswerNextCard(cancelled, {});
    QTest::mouseClick(d->btnEditTovar, Qt::LeftButton);
    labelAfterCancel = d->lblTovarName->text();
    AnswerNextCard(saved, QStringLiteral("Планшет Lenovo Tab M10"));
    QTest::mouseClick(d->btnEditTovar, Qt::LeftButton);
    labelAfterSave = d->lblTovarName->text();
    rowAfterSave = d->TovarID();
    // The name is also read from the current row of the grid, not just from the label, so a list
    // that was not refreshed after saving would be found out. Without a current row the index is
    // invalid and the text empty, which fails the check.
    const QModelIndex current = d->edbTovarList->View()->currentIndex();
    gridAfterSave =
        current.siblingAtColumn(d->fdsTovarList->FieldIndex(QStringLiteral("TOVAR_NAME")))
            .data()
            .toString();
    focus = d->focusWidget() == d->edbTovarList->View();
    d->CancelDialog();
  }});
  Main->Action("btnNew")->trigger();

  // Both times the card must open for the existing device and not for a new one. The second
  // opening also shows that the cancelled one changed neither its number nor its groups.
  for (const TCardSeen* seen : {&cancelled, &saved}) {
    EXPECT_EQ(seen->TovarID, 7002);
    EXPECT_FALSE(seen->IsNew);
    EXPECT_EQ(seen->Groups, QList<int>{700}) << "the accepted group is proposed";
  }
  EXPECT_EQ(cancelled.Name, QStringLiteral("Планшет Lenovo"));
  EXPECT_EQ(labelAfterCancel, QStringLiteral("Планшет Lenovo"));
  EXPECT_EQ(labelAfterSave, QStringLiteral("Планшет Lenovo Tab M10"));
  EXPECT_EQ(rowAfterSave, 7002);
  EXPECT_EQ(gridAfterSave, QStringLiteral("Планшет Lenovo Tab M10"));
  EXPECT_TRUE(focus);
  EXPECT_EQ(Scalar(name).toString(), QStringLiteral("Планшет Lenovo Tab M10"));
  EXPECT_EQ(Messages.Texts(), QStringList());

  // Other cases expect this device under its first name, and in group 700 whether or not that row
  // is still there, so both are put back.
  Exec(QStringLiteral("update r_tovar set name = 'Планшет Lenovo' where id = 7002"));
  Exec(
      QStringLiteral("update or insert into c_grouptovar (group_id, tovar_id) values (700, 7002) "
                     "matching (group_id, tovar_id)"));
}

// The card follows the server's rights: an analyst's card is refused with the server's text,
// stays open, and stores nothing.
class AnalystDesk : public TServiceCase {
 protected:
  // The login is set in the constructor because it runs before SetUp, where the fixture needs it.
  AnalystDesk() {
    LoginName = QStringLiteral("analyst");
    LoginPassword = QStringLiteral("analyst-5");
  }
};

TEST_F(AnalystDesk, an_analysts_device_card_is_refused_and_stores_nothing) {
  // The rights are not a scale on which more is more: a worker of rights 5 may look at the data
  // and nothing else, so a test such as "above 0" would let one through.
  ASSERT_EQ(Main->Session().UserRights(), 5);
  const QString cards = QStringLiteral("select count(*) from r_tovar");
  const int before = Scalar(cards).toInt();
  QList<bool> openAfterOk;
  // Serves the edited and the new card alike. The refused OK leaves the card open, which is noted
  // before the card is cancelled; without that cancel the click that opened it would not return.
  auto refuse = [&openAfterOk](TdlgAddTovar* c) {
    TypeOver(c->edeName, QStringLiteral("Аналітик перейменував"));
    QTest::mouseClick(c->btnOK, Qt::LeftButton);
    openAfterOk << (c->IsModalRunning() && c->ModalResult() == mrNone);
    c->CancelDialog();
  };
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[&](TdlgIncRepair* d) {
    d->SetTovarID(7002);
    KorvenaTest::OnNextDialog<TdlgAddTovar>({refuse});
    QTest::mouseClick(d->btnEditTovar, Qt::LeftButton);
    KorvenaTest::OnNextDialog<TdlgAddTovar>({refuse});
    QTest::mouseClick(d->btnAddTovar, Qt::LeftButton);
    EXPECT_EQ(d->lblTovarName->text(), QStringLiteral("Планшет Lenovo"));
    d->CancelDialog();
  }});
  Main->Action("btnNew")->trigger();
  EXPECT_EQ(openAfterOk, (QList<bool>{true, true}));
  EXPECT_EQ(Scalar(QStringLiteral("select name from r_tovar where id = 7002")).toString(),
            QStringLiteral("Планшет Lenovo"));
  EXPECT_EQ(Scalar(cards).toInt(), before);
  const QString refused =
      QStringLiteral("Не вдалося зберегти товар:\nАналітик може лише переглядати дані.");
  // One refusal for each card and nothing besides. The two texts are equal because the server's
  // reason is the same for changing a card and for adding one.
  EXPECT_EQ(Messages.Texts(), (QStringList{refused, refused}));
}

// The discount typed into its field (Enter): a number between nothing and the repair's price,
// else a warning and the price to pay unchanged; a percent past 100 cannot be entered.
TEST_F(RepairDesk, a_discount_is_a_number_between_nothing_and_the_price_or_changes_nothing) {
  TakeIn();
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  const auto toPay = [&] { return Repair->fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")); };
  KT_TRY_COMPARE(toPay().AsDecimal().ToString(2), QStringLiteral("900.00"));
  // The rows build on each other. 900 less 100,50 leaves 799.50, the three refused entries must
  // keep exactly that, and 0 takes the discount away again, back to 900.00. A limit of 900 is why
  // 900,01 is the smallest refused sum in cents.
  const struct {
    const char* Typed;
    const char* Warning;  // nullptr: taken
    const char* ToPay;
  } cases[] = {
      {"100,50", nullptr, "799.50"},
      // Refused entries keep the discount given.
      {"ab", "Знижка має бути числом.", "799.50"},
      {"-5", "Знижка має бути від нуля до вартості ремонту.", "799.50"},
      {"900,01", "Знижка має бути від нуля до вартості ремонту.", "799.50"},
      {"0", nullptr, "900.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    Messages.Clear();
    // The former entry is selected so that the keys replace it and are not added to it.
    Repair->edtReduce->selectAll();
    QTest::keyClicks(Repair->edtReduce, QString::fromUtf8(c.Typed));
    QTest::keyClick(Repair->edtReduce, Qt::Key_Return);
    EXPECT_EQ(Messages.Texts(),
              c.Warning ? QStringList{QString::fromUtf8(c.Warning)} : QStringList{});
    EXPECT_EQ(toPay().AsDecimal().ToString(2), QString::fromLatin1(c.ToPay));
    // The sum is read from the database as well as from the form, so that a refused entry cannot
    // have been written behind an unchanged display. The cast gives two decimals to compare as
    // text.
    EXPECT_EQ(Scalar(QStringLiteral("select cast(sll_price as numeric(15,2)) from int_repair "
                                    "where id = :ID"),
                     {{"ID", Repair->RepairID()}})
                  .toString(),
              QString::fromLatin1(c.ToPay));
  }
  // The check leaves open how the field deals with the third digit, by dropping it or by capping
  // the value, and asks just that the result is not above 100.
  Repair->edePercReduce->selectAll();
  QTest::keyClicks(Repair->edePercReduce, QStringLiteral("150"));
  EXPECT_LE(Repair->edePercReduce->value(), 100);
}

// The client's device password and cloud account are in the list's data, not on its screen,
// and the statement log of the intake that writes them shows neither.
TEST_F(RepairDesk, the_clients_device_password_and_cloud_account_are_not_shown_or_logged) {
  const qint64 id = TakeIn();
  TFbTransaction* write = Main->ftrWrite();
  const TFbTransaction::TBeforeStatement kept = write->BeforeStatement();
  QStringList logged;
  // Collects the log text of each statement written through this transaction and calls the earlier
  // hook too. It refers to locals of the test, so the earlier hook is put back as soon as the edit
  // is done.
  write->SetBeforeStatement([&](const QString& sql, const TFbParamList& params) {
    logged << StatementLogText(sql, params);
    if (kept) kept(sql, params);
  });
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[](TdlgIncRepair* d) {
    d->edtPassword->setText(QStringLiteral("4711-секрет"));
    d->edtCloudID->setText(QStringLiteral("petro.cloud@example.com"));
    d->btnOKClick();
  }});
  Main->Action("btnEdit")->trigger();
  write->SetBeforeStatement(kept);
  // The masking concerns the log text alone: the database must hold both values exactly as they
  // were typed.
  EXPECT_EQ(Scalar(QStringLiteral("select client_password || '|' || client_cloudid from "
                                  "int_repair where id = :ID"),
                   {{"ID", id}})
                .toString(),
            QStringLiteral("4711-секрет|petro.cloud@example.com"));
  const QString all = logged.join(QLatin1Char('\n'));
  // The parameter's name stays in the log and its value is replaced by ***, so the log still tells
  // which field was written. The two checks after it look for a fragment of each value, which
  // would also catch a value that was logged in part.
  EXPECT_TRUE(all.contains(QLatin1String("CLIENT_PASSWORD=***"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QLatin1String("4711"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QLatin1String("petro.cloud"))) << all.toStdString();

  // The columns have to exist in the grid and be hidden. The phone column, which stays visible,
  // shows that the check can tell the two apart.
  for (const char* field : {"CLIENT_PASSWORD", "CLIENT_CLOUDID"}) {
    const TDBGridColumn* column = Repair->edbHeaders->Column(QString::fromLatin1(field));
    ASSERT_NE(column, nullptr) << field;
    EXPECT_FALSE(column->Visible) << field;
  }
  ASSERT_NE(Repair->edbHeaders->Column(QStringLiteral("CLIENT_PHONE")), nullptr);
  EXPECT_TRUE(Repair->edbHeaders->Column(QStringLiteral("CLIENT_PHONE"))->Visible);
}

TEST_F(RepairDesk, another_desks_change_is_shown_even_right_after_a_post_of_our_own) {
  const qint64 ours = TakeIn();
  // Another desk's intake, committed while our post's event is still on its way.
  Exec(QStringLiteral(
      "insert into vw_int_repair (id, repair_defect, client_name, storage, cachedesk) "
      "values (gen_id(gen_int_repair_id, 1), 'Інша каса', 'Клієнт другої каси', 1, 2)"));
  // IDs come from a generator that counts up, so the row just inserted has the highest one. The
  // ASSERT makes sure it is not our own repair, which the form would find without any refresh.
  const qint64 theirs = Scalar(QStringLiteral("select max(id) from int_repair")).toLongLong();
  ASSERT_GT(theirs, ours);
  // The test asks for no reload. Locate is tried again until the form has refreshed itself on the
  // other desk's change.
  KT_TRY_VERIFY(Repair->fdsHeaders->Locate(QStringLiteral("ID"), theirs));
}

TEST_F(RepairDesk, the_search_clears_its_description_for_an_empty_result) {
  // The count is taken after this intake, so the one repair more at the end is the repeat intake
  // made from the search.
  TakeIn(QStringLiteral("0501112233"), QStringLiteral("Зоя Пошукова"));
  const int before = Repair->fdsHeaders->RecordCount();
  KorvenaTest::OnNextDialog<TdlgSearchRepared>({[](TdlgSearchRepared* s) {
    s->edtSearch->setText(QStringLiteral("немає такого"));
    QTest::keyClick(s->edtSearch, Qt::Key_Return);
    EXPECT_EQ(s->lblSelectedTovar->text(), QStringLiteral("Знайдено"));
    s->edtSearch->clear();
    // The lower-case word has to find the owner written with a capital, so the search must ignore
    // case in Cyrillic too.
    s->edtSearch->setText(QStringLiteral("зоя"));
    QTest::keyClick(s->edtSearch, Qt::Key_Return);
    ASSERT_FALSE(s->fdsSearchResult->IsEmpty());
    // Every column of the found repairs and of their lines is the grid's, for the column
    // chooser; the name is shown through its own column.
    for (const auto& [grid, ds] : {std::pair{s->edbSearchResult, s->fdsSearchResult},
                                   std::pair{s->edbContents, s->fdsContents}})
      for (int f = 0; f < ds->FieldCount(); ++f) {
        // The product name of the found repairs stands in the grid under GRID_TOVAR_NAME, and that
        // one name is translated before the look-up. The same field of the lines keeps its own
        // name.
        const QString name = ds->FieldName(f);
        EXPECT_NE(grid->Column(name == u"TOVAR_NAME" && ds == s->fdsSearchResult
                                   ? QStringLiteral("GRID_TOVAR_NAME")
                                   : name),
                  nullptr)
            << grid->objectName().toStdString() << " " << name.toStdString();
      }
    for (const auto& [field, visible] : {std::pair{"TOVAR_STATE", false}, {"CLIENT_NAME", true}}) {
      const TDBGridColumn* column = s->edbSearchResult->Column(QString::fromLatin1(field));
      EXPECT_TRUE(column && column->Visible == visible) << field;
    }
    EXPECT_TRUE(s->lblAddInfo->text().endsWith(
        QStringLiteral("Ремонт не завершено. Пристрій у майстерні.")));
    // This empty search follows one that found a repair, which the first did not. Here a
    // description of the earlier repair could be left standing.
    s->edtSearch->clear();
    s->edtSearch->setText(QStringLiteral("немає такого"));
    QTest::keyClick(s->edtSearch, Qt::Key_Return);
    EXPECT_EQ(s->lblSelectedTovar->text(), QStringLiteral("Знайдено"));
    EXPECT_EQ(s->lblAddInfo->text(), QStringLiteral("Додаткова інформація"))
        << "an empty result describes nothing";
    // The repair is searched for once more because the repeat intake needs a found row to copy
    // from, and the last search had emptied the result.
    s->edtSearch->clear();
    s->edtSearch->setText(QStringLiteral("зоя"));
    QTest::keyClick(s->edtSearch, Qt::Key_Return);
    QTest::mouseClick(s->btnCloneRep, Qt::LeftButton);
  }});
  // The repeat intake of the found repair takes its serial and owner over.
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[](TdlgIncRepair* d) {
    EXPECT_TRUE(d->TovarRepeat());
    EXPECT_EQ(d->TovarOwner(), QStringLiteral("Зоя Пошукова"));
    d->btnOKClick();
  }});
  Main->Action("tbtSeek")->trigger();
  EXPECT_EQ(Repair->fdsHeaders->RecordCount(), before + 1);
  EXPECT_EQ(Repair->fdsHeaders->FieldValue(QStringLiteral("REPEAT")).toInt(), 1);
  // The arguments are finished, success and handed over: 1, 0, 1 is a refused repair that the
  // client has already taken back.
  EXPECT_EQ(TdlgSearchRepared::StateText(1, 0, 1),
            QStringLiteral("Ремонт завершено безуспішно. Пристрій видано клієнту."));
}

// The day report of desk 1 beside desk 2's repairs, against the same sums done by hand.
TEST_F(RepairDesk, the_day_report_counts_and_sums_this_desks_repairs_only) {
  // Earlier cases' hand-backs belong to yesterday here.
  Exec(QStringLiteral(
      "update int_repair set out_repair_time = out_repair_time - 1 where commited = 1"));
  // Stores a handed-over repair for the given desk: the header, then a line if there is a code,
  // then the flags. The new ID is read as the highest one, which holds as long as nobody else
  // inserts in between. An empty code leaves the repair without lines and so free of charge.
  auto add = [&](int desk, int success, const char* code) {
    Exec(QStringLiteral("insert into vw_int_repair (id, client_name, storage, cachedesk) values "
                        "(gen_id(gen_int_repair_id, 1), 'Звіт', 1, :D)"),
         {{"D", desk}});
    const qint64 id = Scalar(QStringLiteral("select max(id) from int_repair")).toLongLong();
    if (*code)
      Exec(QStringLiteral("insert into vw_int_repairbody (repair_id, tovar_code, tovar_amount) "
                          "values (:ID, :C, 1)"),
           {{"ID", id}, {"C", QString::fromLatin1(code)}});
    Exec(QStringLiteral(
             "update int_repair set finished = 1, success = :S, commited = 1 where id = :ID"),
         {{"S", success}, {"ID", id}});
  };
  add(1, 1, kDisplay);  // paid 900
  add(1, 1, "");        // free
  add(1, 0, kRefusal);  // refused, 150 to pay
  add(2, 1, kDisplay);  // another desk
  add(2, 0, "");
  // This repair belongs to desk 1 but was not handed over, so neither the sums nor the report's
  // three rows may count it.
  Exec(
      QStringLiteral("insert into vw_int_repair (id, client_name, storage, cachedesk) values "
                     "(gen_id(gen_int_repair_id, 1), 'Не видано', 1, 1)"));
  // The report's own conditions, written out a second time: handed over today, not deleted, desk
  // 1, storage 1. The figures come from this text, so a change of what the report counts has to be
  // made here too.
  const QString where = QStringLiteral(
      " from int_repair where commited = 1 and deleted = 0 and cachedesk = 1 and storage = 1 "
      "and cast(out_repair_time as date) = current_date");
  const int paid = Scalar(QStringLiteral("select count(*)") + where +
                          QStringLiteral(" and success = 1 and coalesce(sll_price, 0) <> 0"))
                       .toInt();
  const int free = Scalar(QStringLiteral("select count(*)") + where +
                          QStringLiteral(" and success = 1 and coalesce(sll_price, 0) = 0"))
                       .toInt();
  const int refused =
      Scalar(QStringLiteral("select count(*)") + where + QStringLiteral(" and success = 0"))
          .toInt();
  // The refused repair counts with what it has to pay: 900 + 0 + 150 = 1050, written with two
  // decimals and a comma as the report writes it, "1050,00".
  const QString summ =
      QString::number(
          Scalar(QStringLiteral("select sum(coalesce(sll_price, 0))") + where).toDouble(), 'f', 2)
          .replace(QLatin1Char('.'), QLatin1Char(','));
  // Checks the ground before the report is opened: one repair of each kind. A hand-back of today
  // left by another case would show here and not as a puzzling sum in the report.
  ASSERT_EQ(std::tuple(paid, free, refused), std::tuple(1, 1, 1));
  TdlgReport* r = SingleDialog<TdlgReport>(KorvenaTest::LivingContext());
  QString shown;
  KorvenaTest::OnNextDialog<TdlgReport>({[&](TdlgReport* d) {
    shown = d->lblResults->text();
    EXPECT_EQ(d->fdsReport->RecordCount(), 3);
    d->CancelDialog();
  }});
  Main->Action("tbtReport")->trigger();
  EXPECT_EQ(shown, TdlgReport::ResultsText(paid, free, refused, paid + free + refused, summ));
  EXPECT_EQ(summ, QStringLiteral("1050,00"));
  (void)r;
}

// A typed value that would make a line, and so the repair, cost less than nothing is refused in
// the list; the value stays and nothing reaches the database.
TEST_F(RepairDesk, a_part_line_never_makes_the_repair_cost_less_than_nothing) {
  // A number typed with a leading sign is added to what the cell holds, which is why plain
  // negative entries can be tried at all. The rows continue from an amount of 3, set first.
  const qint64 id = TakeIn();
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  // The cell can be typed into once the line has reached the list, so the test waits for row 0 to
  // exist.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Repair->fdsContents->RecordCount() == 1; }));
  KorvenaTest::TypeIntoCell(Repair->edbContents, 0, QStringLiteral("TOVAR_AMOUNT"),
                            QStringLiteral("3"));
  // Gives amount, price and sum to pay of the line as whole numbers. "3/900/900" means that both
  // prices are for one piece, as they stay 900 when the amount goes from 1 to 3.
  const auto line = [&] {
    return Scalar(QStringLiteral("select cast(tovar_amount as integer) || '/' || cast(tovar_out "
                                 "as integer) || '/' || cast(tovar_sll as integer) from "
                                 "int_repairbody where repair_id = :ID and deleted = 0"),
                  {{"ID", id}})
        .toString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return line() == u"3/900/900"; })) << line().toStdString();
  // -5 would make 3 - 5 = -2 and is refused, while -1 makes 2 and is taken. -1000 on the price
  // would give -100, and 0-1 works out to -1, so both are refused. A plain 0 has no sign in front,
  // replaces the 900 and is allowed: free of charge is the lower limit.
  const struct {
    const char* Field;
    const char* Typed;
    const char* After;
  } cases[] = {{"TOVAR_AMOUNT", "-5", "3/900/900"},
               {"TOVAR_AMOUNT", "-1", "2/900/900"},
               {"TOVAR_OUT", "-1000", "2/900/900"},
               {"TOVAR_SLL", "0-1", "2/900/900"},
               {"TOVAR_SLL", "0", "2/900/0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
    KorvenaTest::TypeIntoCell(Repair->edbContents, 0, QString::fromLatin1(c.Field),
                              QString::fromLatin1(c.Typed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return line() == QString::fromLatin1(c.After); }))
        << line().toStdString();
    EXPECT_GE(
        Scalar(QStringLiteral("select sll_price from int_repair where id = :ID"), {{"ID", id}})
            .toDouble(),
        0.0);
  }
}

// A code typed into the code cell adds its line once.
TEST_F(RepairDesk, a_typed_code_adds_its_part_line_once) {
  const qint64 id = TakeIn();
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Repair->fdsContents->RecordCount() == 1; }));
  KorvenaTest::TypeIntoCell(Repair->edbContents, 0, QStringLiteral("TOVAR_CODE"),
                            QString::fromLatin1(kRefusal));
  const auto lines = [&] {
    return Scalar(QStringLiteral("select count(*) from int_repairbody where repair_id = :ID and "
                                 "deleted = 0"),
                  {{"ID", id}})
        .toInt();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return lines() == 2; })) << lines();
  // The wait ends as soon as there are two lines. A second insert still in the event queue would
  // come later, so the queue is emptied and the lines are counted once more.
  QCoreApplication::processEvents();
  EXPECT_EQ(lines(), 2);
}

// The paid sum and the change belong to one repair: the next repair starts with neither. A
// handed-over repair's lines are read-only on screen.
TEST_F(RepairDesk, the_paid_sum_stays_with_its_repair_and_a_handed_over_repair_is_read_only) {
  const qint64 first = TakeIn();
  Repair->ScanInput(QString::fromLatin1(kDisplay));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Repair->fdsContents->RecordCount() == 1; }));
  const qint64 second = TakeIn(QStringLiteral("0671234568"), QStringLiteral("Ольга Петренко"));
  ASSERT_NE(first, second);
  ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), first));
  // 1000 paid for a repair of 900 gives 100,00 of change. The number is typed for the first repair
  // and must be gone, together with the change, once the second one is current.
  QTest::keyClicks(Repair->edtPayed, QStringLiteral("1000"));
  EXPECT_EQ(Repair->lblRest->text(), QStringLiteral("Здача: 100,00 грн."));
  ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), second));
  EXPECT_EQ(Repair->edtPayed->text(), QString());
  EXPECT_EQ(Repair->lblRest->text(), QStringLiteral("Здача:"));

  // The state before the hand-over is checked first, so that the locked list and the disabled
  // button afterwards are known to come from the hand-over.
  ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), first));
  EXPECT_FALSE(Repair->edbContents->ReadOnly());
  EXPECT_TRUE(Repair->btnUndelete->isEnabled());
  NextLogin(QStringLiteral("desk"), QStringLiteral("desk-1"));
  Main->Action("btnApply")->trigger();
  ASSERT_EQ(
      Scalar(QStringLiteral("select commited from int_repair where id = :ID"), {{"ID", first}})
          .toInt(),
      1);
  EXPECT_TRUE(Repair->edbContents->ReadOnly());
  EXPECT_FALSE(Repair->btnUndelete->isEnabled());
  // The lock belongs to the current repair and not to the form: going to a repair that is still
  // open makes its lines editable again.
  ASSERT_TRUE(Repair->fdsHeaders->Locate(QStringLiteral("ID"), second));
  EXPECT_FALSE(Repair->edbContents->ReadOnly());
}

// The intake offers the desk's bookmarks of devices only (a till on the same desk bookmarks
// groceries); a bookmark selects its device, and a device is bookmarked once.
class BookmarkDesk : public TServiceCase {
 protected:
  // The bookmarks have to be in the database before the base SetUp starts the program, and the
  // seeded goods before the bookmark of 7002. The old bookmarks are deleted first, so exactly two
  // are left: bread, which the intake must not offer, and one device.
  void SetUp() override {
    SeedOnce();
    KorvenaTest::RunIsql(QStringLiteral(
        "DELETE FROM S_FAVOURITES; "
        "UPDATE OR INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (7090, 'Хліб житній', 1) "
        "MATCHING (ID); "
        "INSERT INTO S_FAVOURITES (CASHDESK_ID, TOVAR_ID) VALUES (1, 7090); "
        "INSERT INTO S_FAVOURITES (CASHDESK_ID, TOVAR_ID) VALUES (1, 7002); COMMIT;"));
    TServiceCase::SetUp();
  }
  void TearDown() override {
    TServiceCase::TearDown();
    KorvenaTest::RunIsql(QStringLiteral("DELETE FROM S_FAVOURITES; COMMIT;"));
  }
};

TEST_F(BookmarkDesk, the_intake_bookmarks_are_the_desks_devices_each_once_and_select_it) {
  KorvenaTest::OnNextDialog<TdlgIncRepair>({[&](TdlgIncRepair* d) {
    QStringList shown;
    // The button that adds a bookmark sits in the same panel and is left out of the comparison.
    // The bread of 7090 must be missing from the rest.
    for (QPushButton* b : d->pnlBookmarks->findChildren<QPushButton*>())
      if (b != d->btnAddBookmark) shown << b->text();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Планшет Lenovo")});
    EXPECT_EQ(d->btnSelGroups->text(),
              QStringLiteral("Вибрати групи товарів, що приймаються в ремонт"));
    // Another device is selected first, so that the click on the bookmark has something to change.
    // The bookmark's button is found by an object name that ends in the device's ID.
    d->SetTovarID(7001);
    QPushButton* bookmark =
        d->pnlBookmarks->findChild<QPushButton*>(QStringLiteral("btnBookmark7002"));
    ASSERT_NE(bookmark, nullptr);
    QTest::mouseClick(bookmark, Qt::LeftButton);
    EXPECT_EQ(d->TovarID(), 7002) << "the bookmark selects its device";
    Messages.Clear();
    QTest::mouseClick(d->btnAddBookmark, Qt::LeftButton);
    EXPECT_EQ(Messages.Texts(),
              QStringList{QStringLiteral("Виріб 'Планшет Lenovo' уже є в закладках.")});
    d->CancelDialog();
  }});
  Main->Action("btnNew")->trigger();
  // The message alone would not prove it: the table must still hold a single row for this desk and
  // device.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from s_favourites where cashdesk_id = 1 and "
                                  "tovar_id = 7002"))
                .toInt(),
            1);
}

// The company layer hides and renames tool buttons of the real program; the others keep the
// defaults.
class PanelDesk : public TServiceCase {
 protected:
  // The company's settings row must be stored before the base SetUp creates the window that reads
  // it. A row left by an earlier run is deleted first. The indentation and line breaks inside the
  // text are YAML structure and have to stay as they are.
  void SetUp() override {
    SeedOnce();
    KorvenaTest::RunIsql(QStringLiteral(
        "DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'app_service' AND BLOCK_NAME = 'company'; "
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
        "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_service', 'company', NULL, "
        "'Panel:\n  btnSendSMS:\n    Visible: false\n  tbtReport:\n    Title: Звіт каси\n"
        "  tbtSeek:\n    Visible: false\n    Title: Знайти\n'); COMMIT;"));
    TServiceCase::SetUp();
  }
  // The row goes after the window has been taken down, so that the cases of the other fixtures
  // start with the default tool bar.
  void TearDown() override {
    TServiceCase::TearDown();
    KorvenaTest::RunIsql(QStringLiteral(
        "DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'app_service' AND BLOCK_NAME = 'company'; "
        "COMMIT;"));
  }
};

TEST_F(PanelDesk, the_layers_panel_hides_and_renames_the_tool_buttons) {
  // A null Hint means that the tool tip is not checked. tbtSeek is both hidden and renamed, so one
  // setting must not keep the other from being applied, and btnNew is not mentioned in the layer
  // and has to keep its default text.
  const struct {
    const char* Action;
    bool Visible;
    const char* Hint;
  } cases[] = {{"btnSendSMS", false, nullptr},
               {"tbtReport", true, "Звіт каси"},
               {"tbtSeek", false, "Знайти"},
               {"btnNew", true, "Прийняти товий виріб на ремонт"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Action);
    QAction* action = Main->Action(c.Action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isVisible(), c.Visible);
    if (c.Hint) EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.Hint));
  }
}

// A second login through the tool bar while the repair list is open: the previous worker's
// windows close under their own settings, the list opens again for the new worker, and the
// program closes cleanly afterwards.
TEST_F(RepairDesk, a_new_login_closes_the_previous_workers_list_and_opens_one_for_the_new_worker) {
  // A QPointer turns null when its object is destroyed, so the old form can be asked about after
  // the login, where a plain pointer would dangle.
  QPointer<TfrmRepair> before = Repair;
  NextLogin(QStringLiteral("master"), QStringLiteral("master-2"));
  Main->Action("tbtLogin")->trigger();
  // A form released with deleteLater waits for a deferred delete event, which processEvents does
  // not deliver by itself here. Sending these events makes the deletion happen before the pointer
  // is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Main->Session().UserID(), 603);
  EXPECT_TRUE(before.isNull()) << "the previous worker's list is closed";
  TfrmRepair* after = Main->ActiveRepair();
  ASSERT_NE(after, nullptr) << "the new worker gets a repair list";
  // The window is closed inside the test, and not left to the fixture, so that an exception on
  // closing after a change of worker fails this case.
  EXPECT_NO_THROW(KorvenaTest::EndMainWindow(Main));
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
}

// The balance comes as text with a decimal point and is shown rounded to cents with a comma:
// 12.346 becomes 12,35. An empty text, one that is no number, and 0.005, which is less than a
// cent, leave the balance out.
TEST(RepairSms, the_resend_confirmation_shows_a_balance_above_a_cent) {
  EXPECT_EQ(
      SmsQueuedText(QStringLiteral("12.346")),
      QStringLiteral("Повідомлення поставлено в чергу.\r\nНа вашому рахунку зараз 12,35 грн."));
  for (const char* plain : {"", "abc", "0.005"})
    EXPECT_EQ(SmsQueuedText(QString::fromLatin1(plain)),
              QStringLiteral("Повідомлення поставлено в чергу."))
        << plain;
}

}  // namespace
}  // namespace ServiceTest

// The expression is worked out without a window or a database. A leading sign adds to the cell's
// current value, so "-1" on 10 gives 9 and "+0,1" on 0.2 gives exactly 0.3, as decimals do and
// binary fractions would not. "1,005*1" keeps its third decimal. An unfinished "2*" and an empty
// text are refused.
TEST(RepairLines, a_typed_amount_or_price_is_a_decimal_with_either_separator_or_an_addition) {
  const struct {
    const char* Text;
    const char* Current;
    bool Ok;
    const char* Value;
  } cases[] = {
      {"2,5", "0", true, "2.5"}, {"2.5", "0", true, "2.5"},       {"+0,1", "0.2", true, "0.3"},
      {"-1", "10", true, "9"},   {"1,005*1", "0", true, "1.005"}, {"2*", "1", false, ""},
      {"", "1", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    QVariant value;
    const QVariant current = QVariant::fromValue(TDecimal::Parse(QString::fromUtf8(c.Current)));
    // An ASSERT, because value may be read just when the expression was accepted. For a refused
    // one the test makes no claim about what value holds.
    ASSERT_EQ(TfrmRepair::CellExpression(QString::fromUtf8(c.Text), current, &value), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(value.value<TDecimal>(), TDecimal::Parse(QString::fromUtf8(c.Value)));
    }
  }
}
