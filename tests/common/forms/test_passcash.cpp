// The cash handover on the real server: the proposed amounts, the cash day before the shift
// time, the refusals, identification by password and by worker card, and the S_CASH row.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

#include "cash/d_passcash.h"
#include "core/u_settings.h"
#include "link/u_sendmail.h"
#include "money/u_moneyinput.h"
#include "smtpdouble.h"
#include "test_forms_fixture.h"
#include "testdatabase.h"

using namespace FormsTest;

namespace {

using CashHandover = TFormsTest;

// Must stay equal to the 781 written out in the seed's SQL and in the card query, because those
// strings do not use this constant.
constexpr int kCashier = 781;

// Runs the set-password script for one login. An ASSERT in here ends only this helper, so the
// calling case goes on after a failure and shows it again at its own login.
void SetPassword(const QString& login, const QString& password) {
  QProcess p;
  p.start(KorvenaTest::SourceDir() + "/scripts/set-password",
          {KorvenaTest::TestDatabase().ConnectString, login});
  ASSERT_TRUE(p.waitForStarted());
  // The password goes through standard input, not among the arguments, as UTF-8 because it may
  // hold Cyrillic letters.
  p.write(password.toUtf8() + "\n");
  // Closing the channel gives the script an end of input after the single line.
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A cashier with a password and a card, a service goods item, and every day's receipts the
// cases read: committed cash, card and service sales, cash movements, an earlier rest.
void SeedCashDays() {
  // The rows have fixed ids, so they go in once per process: the first call runs the lambda and
  // later calls find the static already set. Every case therefore shares these rows and picks its
  // days to suit them.
  static const bool seeded = [] {
    Exec(
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, POST, RIGHTS, LOGIN) VALUES (781, 'Ірина', "
        "'Касова', 'Касир', 1, 'iryna')");
    // Comes after the worker row, since the script is given the login that row creates.
    SetPassword("iryna", "Каса-7");
    // The lines of receipt 9801 add up to its total: 2 × 35 of goods and 1 × 30 of service make
    // 100. The other rows of that day differ from it in one respect each, such as payment form,
    // deletion or storage, so a sum that takes in a wrong row is off by a recognisable amount.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (9701, 'Кава', 1); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (9702, 'Заточка ножів', 2); "
        // 2026-03-02: cash 100 (30 of it a service), a card receipt, a deleted one, movements.
        "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, STORAGE, "
        "CACHEDESK) VALUES (9801, '2026-03-02', 100, 1, 0, 0, 1, 0); "
        "INSERT INTO OUT_CHECKBODY (ID, CHECK_ID, TOVAR_ID, OUT_PRICE, SLL_PRICE, AMOUNT, DELETED) "
        "VALUES (9901, 9801, 9701, 35, 35, 2, 0); "
        "INSERT INTO OUT_CHECKBODY (ID, CHECK_ID, TOVAR_ID, OUT_PRICE, SLL_PRICE, AMOUNT, DELETED) "
        "VALUES (9902, 9801, 9702, 30, 30, 1, 0); "
        // The receipt closes once its lines are in (a closed receipt takes no lines).
        "UPDATE OUT_CHECK SET COMMITED = 1 WHERE ID = 9801; "
        "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, STORAGE, "
        "CACHEDESK) VALUES (9802, '2026-03-02', 50, 3, 1, 0, 1, 0); "
        "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, STORAGE, "
        "CACHEDESK) VALUES (9803, '2026-03-02', 999, 1, 1, 1, 1, 0); "
        "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, STORAGE, "
        "CACHEDESK) VALUES (9804, '2026-03-02', 77, 1, 1, 0, 2, 0); "
        "INSERT INTO M_MONEY (PAY_DATE, PAY_SUMM, PAY_FORM, INCOMING, COMMITED, STORAGE, "
        "CACHEDESK) VALUES ('2026-03-02', 20, 1, 1, 1, 1, 0); "
        "INSERT INTO M_MONEY (PAY_DATE, PAY_SUMM, PAY_FORM, INCOMING, COMMITED, STORAGE, "
        "CACHEDESK) VALUES ('2026-03-02', 5.25, 1, 0, 1, 1, 0); "
        "INSERT INTO M_MONEY (PAY_DATE, PAY_SUMM, PAY_FORM, INCOMING, COMMITED, STORAGE, "
        "CACHEDESK) VALUES ('2026-03-02', 400, 2, 1, 1, 1, 0); "
        "INSERT INTO S_CASH (P_DATE, P_TIME, P_SUMM, P_REST, P_STORAGE, P_CACHEDESK) VALUES "
        "('2026-03-01', '2026-03-01 09:00', 10, 7, 1, 0); "
        // 2026-03-05: one receipt left open.
        "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, STORAGE, "
        "CACHEDESK) VALUES (9805, '2026-03-05', 12, 1, 0, 0, 1, 0); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Writes just the options it is given and leaves the others as they are. Cases that check proposed
// amounts therefore name all four.
void SetPassCashOptions(const QList<QPair<QString, bool>>& options) {
  TSettingsNode node = Main()
                           ->CurrentSettings()
                           ->Root()
                           .AddOrSetMapping(QStringLiteral("Behaviour"))
                           .AddOrSetMapping(QStringLiteral("passcash"));
  for (const auto& o : options) node.SetValue(o.first, o.second);
}

// Records every message; questions are answered Yes.
class TAnswers {
 public:
  TAnswers() {
    // The answerer keeps a pointer to this object, so the object has to live for as long as
    // dialogs may show messages.
    SetMessageAnswerer([this](const TMsgRequest& r) {
      Texts << r.Text;
      // Notices, warnings and errors get Ok; whatever else is asked gets Yes, so a question never
      // holds up a case.
      return TMsgReply{r.Kind == TMsgKind::Information || r.Kind == TMsgKind::Warning ||
                               r.Kind == TMsgKind::Error
                           ? TMsgAnswer::Ok
                           : TMsgAnswer::Yes};
    });
  }
  // Takes the answerer away before the list it writes to is gone.
  ~TAnswers() { SetMessageAnswerer({}); }
  QStringList Texts;
};

// With no row found the defaults remain: Count is 0 and Tomorrow is -1, which differs from a
// stored 0.
struct TCashRow {
  int Count = 0;
  QString Summ, Rest;
  int Worker = 0, Tomorrow = -1;
};

// Reads the day's handover for storage 1 and cash desk 0 straight from the table, so the checks do
// not depend on what the dialog says. With several rows Count tells their number and the other
// fields hold the last one.
TCashRow CashRow(const QDate& day) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral(
      "select P_SUMM, P_REST, P_WORKER, USE_TOMORROW from S_CASH where P_DATE = :D and "
      "P_STORAGE = 1 and P_CACHEDESK = 0"));
  q.SetParam(QStringLiteral("D"), day);
  TCashRow row;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    ++row.Count;
    // Decimals are turned into text with two places and a dot, "91.75", while the dialog's own
    // fields show a comma, "91,75".
    row.Summ = q.FieldByName(QStringLiteral("P_SUMM")).AsDecimal().ToString(2);
    row.Rest = q.FieldByName(QStringLiteral("P_REST")).AsDecimal().ToString(2);
    row.Worker = q.Value("P_WORKER").toInt();
    row.Tomorrow = q.Value("USE_TOMORROW").toInt();
  }
  q.Close();
  return row;
}

// The cash day's shift time is system set-up that the dialog's cashier may not write: it is
// set as the administrator.
void SetShiftTime(bool on) {
  // Both statements can be repeated: "matching" updates an existing key in place of adding a
  // second one, and a delete that finds nothing does no harm.
  KorvenaTest::RunIsql(
      on ? QStringLiteral("update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values "
                          "('CASH_SHIFT_TIME', '06:00') matching (KEY_NAME); COMMIT;")
         : QStringLiteral("delete from S_SETTINGS where KEY_NAME = 'CASH_SHIFT_TIME'; COMMIT;"));
}

// Fills in the two fields without pressing OK, so a case can change amounts before it confirms.
void Login(TdlgPassCash* d, const QString& password = QStringLiteral("Каса-7")) {
  d->edtLogin->setText(QStringLiteral("iryna"));
  d->edtPassword->setText(password);
}

// With all three additions on, the proposal has to take in the earlier rest, the movements and the
// service deduction, and leave out the card receipt of 50, the deleted 999, the 77 of storage 2
// and the movement of 400 in another payment form.
TEST_F(CashHandover, today_proposes_sales_rest_and_movements_and_stores_the_day) {
  SeedCashDays();
  SetPassCashOptions({{"previousdayinclude", true},
                      {"moneyinclude", true},
                      {"serviceinclude", true},
                      {"passallcash", false}});
  TAnswers answers;
  TdlgPassCash* d = dlgPassCash(KorvenaTest::LivingContext());
  QString proposed, rest;
  QDate day;
  // The steps are handed over before RunModal, which blocks until the dialog closes. What the
  // dialog showed is copied into locals there and compared afterwards.
  WhileModal(d, {[&] {
               proposed = d->edtCash->text();
               rest = d->edtRest->text();
               day = d->ReportDate();
               // Has to be checked before Login fills in the fields, because the click further
               // down needs the button enabled.
               EXPECT_FALSE(d->btnOK->isEnabled());
               Login(d);
               d->edtNote->setText(QStringLiteral("зміна 1"));
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
             }});
  EXPECT_EQ(RunModal(d), mrOk);
  // 100 cash sales + 7 left last time + 20 in - 5.25 out - 30 of services.
  EXPECT_EQ(proposed, QStringLiteral("91,75"));
  EXPECT_EQ(rest, QStringLiteral("0,00"));
  EXPECT_EQ(day, QDate(2026, 3, 2));
  // The worker's RIGHTS value from the seed, taken over once the password has been accepted.
  EXPECT_EQ(d->UserRights, 1);
  const TCashRow row = CashRow(QDate(2026, 3, 2));
  EXPECT_EQ(row.Count, 1);
  EXPECT_EQ(row.Summ, QStringLiteral("91.75"));
  EXPECT_EQ(row.Rest, QStringLiteral("0.00"));
  EXPECT_EQ(row.Worker, kCashier);
  EXPECT_EQ(row.Tomorrow, 0);
  EXPECT_TRUE(answers.Texts.isEmpty());  // 09:00, as the handovers before
}

// At 02:00 on 3 March with a shift time of 06:00 the cash day is still 2 March. The handover is
// stored under that day, and one row must remain even if another case has already handed the day
// over.
TEST_F(CashHandover, before_the_shift_time_the_previous_cash_day_is_handed_over_and_replaced) {
  SeedCashDays();
  // With the three additions off, only the 100 of cash sales is left to propose, and passallcash
  // decides that it appears as the rest and not as the cash.
  SetPassCashOptions({{"previousdayinclude", false},
                      {"moneyinclude", false},
                      {"serviceinclude", false},
                      {"passallcash", true}});
  // Set before the dialog is shown, since the day and the amounts it proposes depend on it.
  SetShiftTime(true);
  TestClock().Advance(qint64(17) * 3600 * 1000);  // 2026-03-03 02:00
  TAnswers answers;
  TdlgPassCash* d = dlgPassCash(KorvenaTest::LivingContext());
  QString proposedCash, proposedRest;
  QDate day;
  WhileModal(d, {[&] {
               proposedCash = d->edtCash->text();
               proposedRest = d->edtRest->text();
               day = d->ReportDate();
               Login(d);
               // A dot is accepted as the decimal sign although the field displays a comma;
               // "100.5" is stored as 100.50.
               d->edtCash->setText(QStringLiteral("100.5"));
               d->edtRest->setText(QStringLiteral("0"));
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
             }});
  EXPECT_EQ(RunModal(d), mrOk);
  // Removed before the checks, because the ASSERT below may leave the case early and the setting
  // would then move the cash day of later cases.
  SetShiftTime(false);
  EXPECT_EQ(day, QDate(2026, 3, 2));
  EXPECT_EQ(proposedCash, QStringLiteral("0,00"));  // everything proposed as the rest
  EXPECT_EQ(proposedRest, QStringLiteral("100,00"));
  // An unusual hour is asked about, and the answer Yes stores the day's one row.
  ASSERT_EQ(answers.Texts.size(), 1);
  EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("незвичний час")));
  const TCashRow row = CashRow(QDate(2026, 3, 2));
  EXPECT_EQ(row.Count, 1);
  EXPECT_EQ(row.Summ, QStringLiteral("100.50"));
  // Nothing may be stored under the calendar day on which the button was pressed.
  EXPECT_EQ(CashRow(QDate(2026, 3, 3)).Count, 0);
}

// Each case has one reason to be refused: 5 March has the open receipt but gets the right
// password, and 6 March has no receipts but gets a wrong one. The message thus shows which check
// stopped the handover.
TEST_F(CashHandover, refusals_keep_the_dialog_open_and_store_nothing) {
  SeedCashDays();
  const struct {
    const char* Name;
    QDate Day;
    const char* Password;
    const char* Message;
  } cases[] = {{"an open receipt", QDate(2026, 3, 5), "Каса-7",
                "Не можна здавати касу поки у вас є незакриті чеки"},
               {"a wrong password", QDate(2026, 3, 6), "інший",
                "Неправильно введені ім'я користувача або пароль доступу."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAnswers answers;
    TdlgPassCash* d = dlgPassCash(KorvenaTest::LivingContext());
    d->SetReportDate(c.Day);
    // An amount is set so that the dialog has something to hand over on both days.
    d->SetPassSumm(TDecimal(12));
    bool open = false;
    WhileModal(d, {[&] {
                 Login(d, QString::fromUtf8(c.Password));
                 QTest::mouseClick(d->btnOK, Qt::LeftButton);
                 // Must be read before CancelDialog. Still running with mrNone means that the
                 // click was refused and did not close the dialog.
                 open = d->IsModalRunning() && d->ModalResult() == mrNone;
                 // Without this the dialog would stay open and RunModal would not return.
                 d->CancelDialog();
               }});
    EXPECT_EQ(RunModal(d), mrCancel);
    EXPECT_TRUE(open);
    // Comparing the whole list also proves that no second message or question followed the
    // refusal.
    EXPECT_EQ(answers.Texts, QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(CashRow(c.Day).Count, 0);
  }
}

TEST_F(CashHandover, a_worker_card_hands_over_without_a_password_for_the_set_day_only_once) {
  SeedCashDays();
  TAnswers answers;
  // The seed sets no card number, so it is read from the database. If there is no row, value(0) is
  // an empty string, the number becomes 0 and the ASSERT stops the case.
  const qint64 card =
      KorvenaTest::IsqlValues("select CARD_NO from R_WORKER_SECRETS where WORKER_ID = 781")
          .value(0)
          .toLongLong();
  ASSERT_GT(card, 0);
  TdlgPassCash* d = dlgPassCash(KorvenaTest::LivingContext());
  // The caller's values hold for this showing: no proposal replaces them.
  d->SetReportDate(QDate(2026, 2, 27));
  // The seed has no receipts or movements on 27 February, so 55.10 and 3.00 can reach the stored
  // row only from these two setters.
  d->SetPassSumm(TDecimal::Parse("55.10"));
  d->SetRestSumm(TDecimal(3));
  WhileModal(d, {[&] {
               // The scanned code is this database's own prefix, then "13", then the card number.
               // The scan alone closes the dialog with mrOk; no field is filled in and no button
               // pressed.
               Main()->RouteScan(Main()->Session().DatabaseUUID8() + "13" + QString::number(card));
             }});
  EXPECT_EQ(RunModal(d), mrOk);
  EXPECT_EQ(d->UserRights, 1);
  const TCashRow row = CashRow(QDate(2026, 2, 27));
  EXPECT_EQ(row.Count, 1);
  EXPECT_EQ(row.Summ, QStringLiteral("55.10"));
  EXPECT_EQ(row.Rest, QStringLiteral("3.00"));
  EXPECT_EQ(row.Worker, kCashier);
  // The next showing proposes again, for the cash day.
  QDate next;
  // The same dialog is shown again with nothing set. The clock still stands at 2 March, so a
  // leftover 27 February would show that the caller's date had outlived its showing.
  WhileModal(d, {[&] {
               next = d->ReportDate();
               d->CancelDialog();
             }});
  RunModal(d);
  EXPECT_EQ(next, QDate(2026, 3, 2));
}

// Makes the database write fail in the middle of an otherwise valid handover, by way of the hook
// that runs before each statement of the write transaction.
TEST_F(CashHandover, a_failed_save_is_shown_and_the_dialog_stays_open) {
  SeedCashDays();
  TAnswers answers;
  TdlgPassCash* d = dlgPassCash(KorvenaTest::LivingContext());
  d->SetReportDate(QDate(2026, 2, 20));
  d->SetPassSumm(TDecimal(100));
  bool open = false;
  TFbTransaction* write = Main()->ftrWrite();
  // The hook already in place is kept, called first from the new one and put back afterwards, so
  // whatever relies on it goes on working.
  const TFbTransaction::TBeforeStatement old = write->BeforeStatement();
  WhileModal(d, {[&] {
               Login(d);
               write->SetBeforeStatement([&](const QString& sql, const TFbParamList& params) {
                 if (old) old(sql, params);
                 // Fails just the statements that name S_CASH; others on this transaction go
                 // through, so the error comes from the save itself.
                 if (sql.contains(QStringLiteral("S_CASH")))
                   throw EFbError(QStringLiteral("injected failure"));
               });
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
               // Put back straight after the click, so that closing the dialog and later cases
               // write normally.
               write->SetBeforeStatement(old);
               open = d->IsModalRunning() && d->ModalResult() == mrNone;
               d->CancelDialog();
             }});
  EXPECT_EQ(RunModal(d), mrCancel);
  EXPECT_TRUE(open);
  ASSERT_EQ(answers.Texts.size(), 1);
  // Only the beginning is fixed; what follows it is left open here.
  EXPECT_TRUE(answers.Texts[0].startsWith(QStringLiteral("Не вдалось зберегти здачу каси.")));
  EXPECT_EQ(CashRow(QDate(2026, 2, 20)).Count, 0);
}

// Hands the same cash day over twice with one dialog: first with an active report block, which
// must produce one mail, then with none, which must store the amount and explain why no mail was
// sent.
TEST_F(CashHandover,
       a_stored_handover_mails_the_report_of_its_cash_day_and_a_missing_report_is_told) {
  SeedCashDays();
  SetPassCashOptions({{"previousdayinclude", false},
                      {"moneyinclude", false},
                      {"serviceinclude", false},
                      {"passallcash", false}});
  TSettingsNode mailinfo = Main()
                               ->CurrentSettings()
                               ->Root()
                               .AddOrSetMapping(QStringLiteral("Behaviour"))
                               .AddOrSetMapping(QStringLiteral("mailinfo"));
  mailinfo.SetValue(QStringLiteral("enabled"), true);
  mailinfo.SetValue(QStringLiteral("receiver"), QStringLiteral("owner@example.test"));
  KorvenaTest::TSmtpDoubleOptions options;
  // The server double knows this one user; the account built below must give the same name and
  // password.
  options.Users.insert(QStringLiteral("cash@example.test"), QStringLiteral("cash-pass"));
  KorvenaTest::TSmtpDouble smtp(options);
  TMailTransportSettings transport;
  // The double's certificate is named as the authority, so the encrypted connection to it can be
  // verified.
  transport.CaFile = smtp.CertificateFile();
  // Shorter than the 20 seconds the case waits for the mail, so a stuck connection ends before the
  // wait does.
  transport.TimeoutMs = 15000;
  SetMailTransportSettings(transport);
  // The report's SQL blocks are an administrator's to store, as the configuration editor does.
  KorvenaTest::RunIsql(
      "delete from S_BLOCKEXECS where BLOCK_NAME = 'CASHREPORT_MAIL';"
      "insert into S_BLOCKEXECS (ID, BLOCK_NAME, BLOCK_SQL, BLOCK_ACTIVE) values (9601, "
      "'CASHREPORT_MAIL', "
      "'select ''old'' from RDB$DATABASE', 0);"
      "insert into S_BLOCKEXECS (ID, BLOCK_NAME, BLOCK_SQL, BLOCK_ACTIVE) values (9602, "
      "'CASHREPORT_MAIL', "
      "'select ''<b>'' || P_SUMM || ''</b>'' from S_CASH where P_DATE = :REPORT_DATE union all "
      "select ''<i>кінець</i>'' from RDB$DATABASE', 1);"
      "commit;");
  SetShiftTime(true);
  TestClock().Advance(qint64(17) * 3600 * 1000);  // 2026-03-03 02:00: the cash day is 03-02
  TAnswers answers;
  TdlgPassCash* d = dlgPassCash(KorvenaTest::LivingContext());
  // Points the dialog at the double. The lambda refers to the local server object, so it may not
  // stay in place after the case ends.
  d->MailAccount = [&] {
    TInstallationMailSettings account;
    account.ReportSender = QStringLiteral("Каса <cash@example.test>");
    account.ReportPassword = QStringLiteral("cash-pass");
    account.ReportServer = QStringLiteral("127.0.0.1:%1").arg(smtp.Port());
    return account;
  };
  // Registers the steps anew for every call, so the same dialog can be run twice with different
  // amounts.
  auto handOver = [&](const QString& amount) {
    WhileModal(d, {[&] {
                 Login(d);
                 d->edtCash->setText(amount);
                 QTest::mouseClick(d->btnOK, Qt::LeftButton);
               }});
    return RunModal(d);
  };
  EXPECT_EQ(handOver(QStringLiteral("42,5")), mrOk);
  // The mail goes out after the dialog has closed, so the case waits with events running. The
  // ASSERT guards the first() below against an empty list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return smtp.Messages().size() == 1; }, 20000));
  const KorvenaTest::TSmtpReceived sent = smtp.Messages().first();
  EXPECT_EQ(sent.RcptTo, QStringList{QStringLiteral("owner@example.test")});
  EXPECT_EQ(sent.AuthUser, QStringLiteral("cash@example.test"));
  const KorvenaTest::TDecodedMail mail = KorvenaTest::DecodeMail(sent.Data);
  EXPECT_EQ(mail.Subject, QStringLiteral("Денний касовий звіт"));
  QByteArray html;
  // If the mail has no HTML part, the text stays empty and the comparison below fails.
  for (const KorvenaTest::TMimePart& part : mail.Parts)
    if (part.ContentType() == "text/html") html = part.Body;
  // Each row of the query becomes one line ended by CR LF, and the amount typed as "42,5" comes
  // back from the database as 42.50.
  EXPECT_EQ(QString::fromUtf8(html), QStringLiteral("<b>42.50</b>\r\n<i>кінець</i>\r\n"));

  // Without an active report the handover still stands; the user learns why nothing went.
  KorvenaTest::RunIsql("update S_BLOCKEXECS set BLOCK_ACTIVE = 0 where ID = 9602; commit;");
  // Taken before the second handover, so that a send that was merely started is noticed without
  // waiting for a mail that should not come.
  const int mails = TSendMailThread::MadeCount();
  EXPECT_EQ(handOver(QStringLiteral("43")), mrOk);
  EXPECT_EQ(TSendMailThread::MadeCount(), mails) << "a mail went on its way";
  SetShiftTime(false);
  EXPECT_EQ(CashRow(QDate(2026, 3, 2)).Summ, QStringLiteral("43.00"));
  ASSERT_FALSE(answers.Texts.isEmpty());
  // The last message is compared because the question about the unusual hour comes earlier in the
  // list.
  EXPECT_EQ(answers.Texts.last(),
            QStringLiteral("Денний касовий звіт не надіслано: у базі даних немає активного запиту "
                           "звіту (CASHREPORT_MAIL)."));
  EXPECT_EQ(smtp.Messages().size(), 1);
  // Gives up the lambda that refers to the local server before that server is destroyed.
  d->MailAccount = [] { return InstallationMailSettings(); };
}

}  // namespace
