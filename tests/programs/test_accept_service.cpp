// The repair desk on the demo workshop, driven as a user drives it: the real `service` process
// started with its input script, the administrator logged in through the login dialog, and
// every window of the program reached through its tool bar or the repair list's buttons: the
// list, the intake (new and edit), the completion, the hand-over, the search with its clone,
// the refusal, the day report, the cash dialog and the undoing of a hand-over and a finish.
// Each step is checked against the database.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

#include "programrun.h"
#include "testdatabase.h"
#include "testprocess.h"

namespace {

using KorvenaTest::IsqlValues;

const QString kList = QStringLiteral("frmServiceMain/frmRepair/edbHeaders");
const QString kSerial = QStringLiteral("356111222333444");
const QString kTraineePassword = QString::fromUtf8("учень-3");

QString Value(const QString& select) { return IsqlValues(select).value(0).trimmed(); }

// A repair's state as the database keeps it: finished, success, commited.
QString State(const QString& id) {
  return Value("select finished || ',' || success || ',' || commited from int_repair where id = " +
               id);
}

class AcceptService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The demo database as scripts/run makes it, the administrator with a password.
    const QDir demo(KorvenaTest::SourceDir() + "/db/demo");
    for (const QString& file : demo.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
      QFile f(demo.filePath(file));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
      KorvenaTest::RunIsql(QString::fromUtf8(f.readAll()) + "\ncommit;\n");
    }
    Password = "майстерня-" + QString::number(QRandomGenerator::system()->generate(), 16);
    KorvenaTest::SetWorkerPassword("admin", Password);
    // A trainee: a login of rights 0, which may not step a repair back.
    KorvenaTest::RunIsql(
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (801, 'Петро', "
        "'Учень', 0, 'trainee'); COMMIT;");
    KorvenaTest::SetWorkerPassword("trainee", kTraineePassword);
    const KorvenaTest::TProgramRun made = KorvenaTest::RunProgram(
        "service", {"dbname=" + KorvenaTest::TestDatabase().ConnectString, "genconfig=true"},
        KorvenaTest::ProgramEnv(), 120000);
    ASSERT_FALSE(made.TimedOut) << made.StdErr.toStdString();
    ASSERT_EQ(made.ExitCode, 0) << made.StdErr.toStdString();
    Program = std::make_unique<KorvenaTest::TScriptedProgram>("service", "app_service");
    ASSERT_TRUE(Program->Started());
    Program->Send("type dlgLogin/edtUsername admin\ntype dlgLogin/edtPassword " + Password +
                  "\nkey dlgLogin/edtPassword Return");
    ASSERT_TRUE(Program->Gone("dlgLogin")) << Program->Errors().toStdString();
  }
  static void TearDownTestSuite() {
    if (!Program) return;
    const QString err = Program->Errors();
    Program->Finish();
    EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
    EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
    Program.reset();
  }
  void SetUp() override {
    if (!Program || !Program->Started()) {
      GTEST_SKIP() << "the program did not start";
    }
  }

  // Logs the administrator in through a login dialog (or one built on it) the last command
  // opened, and waits until it is gone.
  static bool LogIn(const QString& dialog, const QString& login = QStringLiteral("admin"),
                    const QString& password = {}) {
    // The dialog keeps the last login's name: it is selected and typed over.
    Program->Send("key " + dialog + "/edtUsername Ctrl+A\ntype " + dialog + "/edtUsername " +
                  login + "\nkey " + dialog + "/edtPassword Ctrl+A\ntype " + dialog +
                  "/edtPassword " + (password.isEmpty() ? Password : password) + "\nkey " + dialog +
                  "/edtPassword Return");
    return Program->Gone(dialog);
  }
  // The row of the repair list showing the repair, read through the script (-1: not shown).
  static int RowOf(const QString& id) {
    const std::optional<int> rows = Program->Rows(kList);
    for (int row = 0; rows && row < *rows; ++row)
      if (Program->Cell(kList, row, "ID") == id) return row;
    return -1;
  }

  static inline std::unique_ptr<KorvenaTest::TScriptedProgram> Program;
  static inline QString Password;
  static inline QString TakenIn;  // the repair the intake case took in
};

// The demo's barcodes: each names one goods item, so a scan never sells either of two.
TEST_F(AcceptService, the_demo_gives_each_barcode_one_goods_item) {
  EXPECT_EQ(IsqlValues("select tovar_code from c_aggrtovar group by tovar_code "
                       "having count(distinct tovar_id) > 1"),
            QStringList{});
}

// The login opens the list: the workshop's open repairs, as the database holds them.
TEST_F(AcceptService, the_login_opens_the_repair_list_with_the_workshops_open_repairs) {
  const std::optional<int> rows = Program->Rows(kList);
  ASSERT_TRUE(rows.has_value()) << Program->Errors().toStdString();
  const QStringList names = IsqlValues(
      "select client_name from int_repair where deleted = 0 and commited = 0 order by id");
  ASSERT_FALSE(names.isEmpty()) << "the demo workshop has repairs in progress";
  EXPECT_EQ(*rows, names.size());
  for (int row = 0; row < *rows; ++row)
    EXPECT_EQ(Program->Cell(kList, row, "CLIENT_NAME"), names.value(row).trimmed()) << row;
}

// Intake by the tool bar's New: a device chosen in the list, the fields typed key by key.
TEST_F(AcceptService, a_device_taken_in_through_the_intake_dialog_is_a_new_repair) {
  Program->Send("click frmServiceMain/btnNew");
  const QString grid = "dlgIncRepair/edbTovarList";
  const std::optional<int> devices = Program->Rows(grid);
  ASSERT_TRUE(devices.has_value()) << Program->Errors().toStdString();
  int samsung = -1;
  for (int row = 0; row < *devices && samsung < 0; ++row)
    if (Program->Cell(grid, row, "TOVAR_NAME") ==
        QString::fromUtf8("Стільниковий термінал Samsung A52"))
      samsung = row;
  ASSERT_GE(samsung, 0) << "the demo's phones are accepted for repair";
  Program->Send("cell " + grid + " " + QString::number(samsung) + " 1");
  EXPECT_EQ(Program->Expect("dlgIncRepair/lblTovarName",
                            QString::fromUtf8("Стільниковий термінал Samsung A52")),
            QString::fromUtf8("Стільниковий термінал Samsung A52"));
  Program->Send("type dlgIncRepair/edtSerial " + kSerial +
                "\ntype dlgIncRepair/edtDefect Не вмикається"
                "\ntype dlgIncRepair/edtOwner Ольга Коваль"
                "\nkey dlgIncRepair/mdtPhone Home\ntype dlgIncRepair/mdtPhone 0931112233"
                "\nclick dlgIncRepair/btnOK");
  ASSERT_TRUE(Program->Gone("dlgIncRepair")) << Program->Errors().toStdString();

  TakenIn = Value("select max(id) from int_repair where tovar_serial = '" + kSerial + "'");
  ASSERT_FALSE(TakenIn.isEmpty()) << Program->Errors().toStdString();
  EXPECT_EQ(IsqlValues("select tovar_id || '|' || repair_defect || '|' || client_name || '|' || "
                       "client_phone || '|' || inc_operator_id from int_repair where id = " +
                       TakenIn),
            QStringList{QString::fromUtf8("7002|Не вмикається|Ольга Коваль|+380931112233|1")});
  EXPECT_EQ(State(TakenIn), "0,0,0");
  const int row = RowOf(TakenIn);
  ASSERT_GE(row, 0) << "the new repair is in the list";
  EXPECT_EQ(Program->Cell(kList, row, "TOVAR_SERIAL"), kSerial);
}

// Editing by the tool bar's Edit: the intake dialog again, with the repair's data.
TEST_F(AcceptService, an_edit_through_the_intake_dialog_changes_the_repair_and_keeps_its_intake) {
  ASSERT_FALSE(TakenIn.isEmpty());
  Program->Send("click frmServiceMain/btnEdit");
  EXPECT_EQ(Program->Text("dlgIncRepair/edtDefect"), QString::fromUtf8("Не вмикається"));
  Program->Send("type dlgIncRepair/edtDefect , не заряджається\nclick dlgIncRepair/btnOK");
  ASSERT_TRUE(Program->Gone("dlgIncRepair"));
  EXPECT_EQ(Value("select repair_defect from int_repair where id = " + TakenIn),
            QString::fromUtf8("Не вмикається, не заряджається"));
  EXPECT_EQ(Value("select inc_operator_id from int_repair where id = " + TakenIn), "1");
}

// The completion button and its login, then the tool bar's hand-over and its login.
TEST_F(AcceptService, the_repair_is_finished_through_its_dialog_and_handed_over_by_the_tool_bar) {
  ASSERT_FALSE(TakenIn.isEmpty());
  Program->Send("click frmServiceMain/frmRepair/btnSuccess");
  ASSERT_TRUE(LogIn("dlgSubmitRepair")) << Program->Errors().toStdString();
  EXPECT_EQ(State(TakenIn), "1,1,0");

  Program->Send("click frmServiceMain/btnApply");
  ASSERT_TRUE(LogIn("dlgLogin")) << Program->Errors().toStdString();
  EXPECT_EQ(State(TakenIn), "1,1,1");
  EXPECT_EQ(Value("select out_operator_id from int_repair where id = " + TakenIn), "1");
  EXPECT_EQ(Value("select count(*) from int_repairbody where repair_id = " + TakenIn), "0")
      << "the hand-over adds no line";
  // Handed over today: still in the list, and its buttons say so.
  EXPECT_GE(RowOf(TakenIn), 0);
}

// The tool bar's resend asks first; No queues nothing, Yes queues the finished repair's message
// once more and tells the balance the SMS sender keeps.
TEST_F(AcceptService, the_resend_asks_first_and_queues_the_finished_repairs_sms_once_more) {
  ASSERT_FALSE(TakenIn.isEmpty());
  const QString queued =
      "select count(*) from s_logsms where sms_type = 2 and sms_docid = " + TakenIn;
  const int before = Value(queued).toInt();
  const QString question = QString::fromUtf8("Підтверджуєте відправку повідомлення клієнтові?");
  for (const char* answer : {"btnNo", "btnYes"}) {
    SCOPED_TRACE(answer);
    const int row = RowOf(TakenIn);
    ASSERT_GE(row, 0);
    // The confirmation follows the Yes only.
    const QString told =
        QLatin1String(answer) == QLatin1String("btnYes") ? "\nanswer msgInformation btnOk" : "";
    Program->Send("cell " + kList + " " + QString::number(row) + " ID\nanswer msgQuestion " +
                  answer + told + "\nclick frmServiceMain/btnSendSMS");
    EXPECT_EQ(Program->Await("ANSWER msgQuestion " + QString::fromLatin1(answer) + ": "), question);
  }
  EXPECT_TRUE(Program->Await("ANSWER msgInformation btnOk: ")
                  .value_or(QString())
                  .startsWith(QString::fromUtf8("Повідомлення поставлено в чергу.")))
      << Program->Errors().toStdString();
  EXPECT_EQ(Value(queued).toInt(), before + 1) << "one row for the Yes, none for the No";
  EXPECT_EQ(Value("select count(*) from s_logsms where sms_type = 2 and sms_docid = " + TakenIn +
                  " and sms_number = '+380931112233' and sms_text containing 'grn'"),
            "1")
      << "the success template, with the sum to pay, to the client's number";
}

// The search finds the handed-over repair by its serial; its clone is a new intake, which the
// refusal then finishes with its reason's service line.
TEST_F(AcceptService, the_search_clones_a_repair_into_an_intake_that_is_then_refused) {
  ASSERT_FALSE(TakenIn.isEmpty());
  Program->Send("click frmServiceMain/tbtSeek\ntype dlgSearchRepared/edtSearch " + kSerial +
                "\nkey dlgSearchRepared/edtSearch Return");
  const QString found = "dlgSearchRepared/edbSearchResult";
  EXPECT_EQ(Program->Rows(found), 1) << Program->Errors().toStdString();
  EXPECT_EQ(Program->Cell(found, 0, "ID"), TakenIn);
  Program->Send("click dlgSearchRepared/btnCloneRep");
  ASSERT_TRUE(Program->Gone("dlgSearchRepared"));
  EXPECT_EQ(Program->Text("dlgIncRepair/edtOwner"), QString::fromUtf8("Ольга Коваль"));
  Program->Send("click dlgIncRepair/btnOK");
  ASSERT_TRUE(Program->Gone("dlgIncRepair")) << Program->Errors().toStdString();
  const QString clone =
      Value("select max(id) from int_repair where tovar_serial = '" + kSerial + "'");
  ASSERT_NE(clone, TakenIn) << "the clone is a repair of its own";
  EXPECT_EQ(Value("select repeat || '|' || client_phone || '|' || tovar_id from int_repair "
                  "where id = " +
                  clone),
            "1|+380931112233|7002");

  // The reason is one of the list: typed text only picks the entry it starts.
  Program->Send(
      "click frmServiceMain/frmRepair/btnNonSuccess"
      "\ntype dlgCancelRepair/cmbReason Інша причина");
  EXPECT_EQ(Program->Text("dlgCancelRepair/cmbReason"),
            QString::fromUtf8("Причина відмови у ремонті"));
  ASSERT_TRUE(LogIn("dlgCancelRepair")) << Program->Errors().toStdString();
  EXPECT_EQ(State(clone), "1,0,0");
  EXPECT_EQ(Value("select cancel_reason from int_repair where id = " + clone), "1");
  EXPECT_EQ(Value("select count(*) || '|' || max(tovar_code) from int_repairbody where deleted = 0 "
                  "and repair_id = " +
                  clone),
            "1|2000000070102")
      << "the refusal service of the workshop";
  EXPECT_EQ(Value("select count(*) from s_logsms where sms_type = 2 and sms_docid = " + clone), "1")
      << "the refusal's SMS, ticked by default";
}

// The tool bar's day report: this desk's repairs of today as the report procedure gives them.
TEST_F(AcceptService, the_day_report_lists_this_desks_repairs_of_the_day) {
  Program->Send("click frmServiceMain/tbtReport");
  const std::optional<int> rows = Program->Rows("dlgReport/edbReport");
  ASSERT_TRUE(rows.has_value()) << Program->Errors().toStdString();
  const QStringList numbers = IsqlValues("select repair_number from get_repairreport(1, 1, null)");
  EXPECT_EQ(*rows, numbers.size());
  EXPECT_GT(*rows, 0);
  Program->Send("close dlgReport");
  EXPECT_TRUE(Program->Gone("dlgReport"));
}

// The tool bar's cash command: a wrong password is refused with the dialog kept open and
// nothing written; the operation confirmed by a right one is one committed cash-in row.
TEST_F(AcceptService, the_cash_dialog_refuses_a_wrong_password_and_records_the_cash_taken_in) {
  const QString last = Value("select coalesce(max(id), 0) from m_money");
  Program->Send(
      "click frmServiceMain/tbtMoney\ntype dlgTakeMoney/edeReason Розмін для каси"
      "\nkey dlgTakeMoney/edtSumm Ctrl+A\ntype dlgTakeMoney/edtSumm 250,50"
      "\nkey dlgTakeMoney/edtUser Ctrl+A\ntype dlgTakeMoney/edtUser admin"
      "\ntype dlgTakeMoney/edtPassword не-той"
      "\nanswer msgWarning btnOk\nclick dlgTakeMoney/btnOK");
  EXPECT_EQ(Program->Await("ANSWER msgWarning btnOk: "),
            QString::fromUtf8("Неправильно введені ім'я користувача або пароль доступу."))
      << Program->Errors().toStdString();
  EXPECT_EQ(Program->Text("dlgTakeMoney/edtSumm"), QString::fromUtf8("250,50"))
      << "the dialog stays open with what was typed";
  EXPECT_EQ(Value("select coalesce(max(id), 0) from m_money"), last);

  Program->Send("key dlgTakeMoney/edtPassword Ctrl+A\ntype dlgTakeMoney/edtPassword " + Password +
                "\nclick dlgTakeMoney/btnOK");
  ASSERT_TRUE(Program->Gone("dlgTakeMoney")) << Program->Errors().toStdString();
  EXPECT_EQ(IsqlValues("select pay_type || '|' || incoming || '|' || cast(pay_summ as "
                       "numeric(15,2)) || '|' || operator || '|' || storage || '|' || cachedesk "
                       "|| '|' || commited || '|' || pay_form || '|' || destination from m_money "
                       "where id > " +
                       last),
            QStringList{QString::fromUtf8("3|1|250.50|1|1|1|1|1|Розмін для каси")});
}

// The tool bar's Cancel steps the handed-over repair back: the question first, then a login
// that needs rights above 0; a hand-over undone, then the finish undone.
TEST_F(AcceptService, undoing_a_hand_over_and_a_finish_asks_first_and_needs_a_login_with_rights) {
  ASSERT_FALSE(TakenIn.isEmpty());
  ASSERT_EQ(State(TakenIn), "1,1,1");
  // The repair chosen in the list before each step: a post reloads the list.
  const auto undo = [](const QString& answer) {
    const int row = RowOf(TakenIn);
    if (row < 0) return false;
    Program->Send("cell " + kList + " " + QString::number(row) + " ID\nanswer msgQuestion " +
                  answer + "\nclick frmServiceMain/btnCancel");
    return true;
  };
  const QString undoReturn = QString::fromUtf8("Відмінити видачу виробу клієнтові?");

  // No to the question: no login, nothing changed.
  ASSERT_TRUE(undo("btnNo")) << "handed over today: still in the list";
  EXPECT_EQ(Program->Await("ANSWER msgQuestion btnNo: "), undoReturn);
  EXPECT_EQ(State(TakenIn), "1,1,1");

  // Yes, and a trainee's login: refused.
  ASSERT_TRUE(undo("btnYes"));
  EXPECT_EQ(Program->Await("ANSWER msgQuestion btnYes: "), undoReturn);
  ASSERT_TRUE(LogIn("dlgLogin", "trainee", kTraineePassword)) << Program->Errors().toStdString();
  EXPECT_EQ(State(TakenIn), "1,1,1") << "a login of rights 0 steps nothing back";

  // The administrator undoes the hand-over, then the finish.
  ASSERT_TRUE(undo("btnYes"));
  EXPECT_EQ(Program->Await("ANSWER msgQuestion btnYes: "), undoReturn);
  ASSERT_TRUE(LogIn("dlgLogin")) << Program->Errors().toStdString();
  EXPECT_EQ(State(TakenIn), "1,1,0");

  ASSERT_TRUE(undo("btnYes"));
  EXPECT_EQ(Program->Await("ANSWER msgQuestion btnYes: "),
            QString::fromUtf8("Відмінити завершення ремонту?"));
  ASSERT_TRUE(LogIn("dlgLogin")) << Program->Errors().toStdString();
  EXPECT_EQ(State(TakenIn), "0,0,0");
  EXPECT_EQ(Value("select deleted from int_repair where id = " + TakenIn), "0");
}

}  // namespace
