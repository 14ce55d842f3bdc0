// Greeting SMS: phone numbers and message counts, and tomorrow's list with the allowance on
// the real server.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "d_birthdays.h"
#include "test_forms_fixture.h"
#include "u_smstext.h"

using namespace FormsTest;

namespace {

using Birthdays = TFormsTest;

// The digits alone decide the result, so brackets, a plus or the letters of "тел." make no
// difference. Ten digits starting with 0 gain "38", eleven starting with 80 gain "3", and twelve
// starting with 380 stay. Nine digits, or the thirteen of "+1 (202) 555-01-23-45", give an empty
// string.
TEST(SmsText, phone_numbers_normalise_to_twelve_digits_or_nothing) {
  const struct {
    const char* Phone;
    const char* Number;
  } cases[] = {{"050 123-45-67", "380501234567"},
               {"+38 (050) 123 45 67", "380501234567"},
               {"80501234567", "380501234567"},
               {"380501234567", "380501234567"},
               {"123 45 67 89", ""},
               {"+1 (202) 555-01-23-45", ""},
               {"", ""},
               {"тел. 0931112233", "380931112233"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Phone);
    EXPECT_EQ(NormaliseSmsNumber(QString::fromUtf8(c.Phone)), QString::fromUtf8(c.Number));
  }
}

// Length is taken from the converted text, not from the memo: 34 + line break + 34 is 69
// characters in the memo but 70 in the message, where the break takes two. Seventy still fit one
// part, 71 need two, and an empty text needs none.
TEST(SmsText, messages_count_seventy_characters_each_without_the_last_line_break) {
  const struct {
    const char* Name;
    QString Memo;
    int Length;
    int Parts;
  } cases[] = {
      {"empty", QString(), 0, 0},
      {"69", QString(69, QLatin1Char('a')), 69, 1},
      {"70 with the memo's final line break", QString(70, QLatin1Char('a')) + QLatin1Char('\n'), 70,
       1},
      {"71", QString(71, QLatin1Char('a')), 71, 2},
      {"two lines joined by CR LF",
       QString(34, QLatin1Char('a')) + QLatin1Char('\n') + QString(34, QLatin1Char('b')), 70, 1},
      {"140", QString(140, QLatin1Char('a')), 140, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString text = SmsTextOfLines(c.Memo);
    EXPECT_EQ(text.size(), c.Length);
    EXPECT_EQ(SmsPartsOf(text), c.Parts);
  }
}

// The static flag runs the inserts once per process, so several tests can call this without adding
// the same IDs twice. Three people share 3 March, and the seven-digit phone of 9103 yields no
// number.
void SeedBirthdays() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, MEM_DATE) VALUES "
                       "(9101, 'Андрій', 'А', 4, '050 123-45-67', '1990-03-03'); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, MEM_DATE) VALUES "
                       "(9102, 'Богдана', 'Б', 9, '+38 (067) 765 43 21', '1985-03-03'); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, MEM_DATE) VALUES "
                       "(9103, 'Василь', 'В', 4, '1234567', '2000-03-03'); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, MEM_DATE) VALUES "
                       "(9104, 'Галина', 'Г', 3, '0991112233', '1970-05-01'); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, MEM_DATE) VALUES "
                       "(9105, 'Дмитро', 'Д', 4, '0991112234', '1996-02-29'); "
                       "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Matching on KEY_NAME replaces the value or adds the missing row, so a test needs no particular
// starting state.
void SetAllowance(int allowed) {
  Exec(
      "update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('SMS_TOTAL_AVAILABLE', :V) "
      "matching (KEY_NAME)",
      {{"V", QString::number(allowed)}});
}

// Gives one "number text" string per queued row in ID order, so a single list comparison also
// shows that nothing extra was queued.
QStringList Queued() {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select SMS_NUMBER, SMS_TEXT from S_LOGSMS order by ID"));
  QStringList rows;
  for (q.ExecQuery(); !q.Eof(); q.Next())
    rows << q.FieldByName(QStringLiteral("SMS_NUMBER")).AsString() + QLatin1Char(' ') +
                q.FieldByName(QStringLiteral("SMS_TEXT")).AsString();
  q.Close();
  return rows;
}

QList<int> Listed(TdlgBirthdays* d) {
  QList<int> ids;
  for (int r = 0; r < d->fdsBirthdays->RecordCount(); ++r)
    ids << d->fdsBirthdays->Value(r, d->fdsBirthdays->FieldIndex(QStringLiteral("ID"))).toInt();
  return ids;
}

// 29 February 1996 is listed on 28 February 2027, whose next day is 1 March, and on 28 February
// 2028, whose next day is the 29th. On 29 February 2028 the list is empty, so a leap year does not
// bring the same birthday up twice.
TEST_F(Birthdays, tomorrow_lists_the_leap_day_on_the_last_day_of_february) {
  SeedBirthdays();
  const struct {
    QDate Today;
    QList<int> Ids;
  } cases[] = {{QDate(2026, 3, 2), {9101, 9102, 9103}},  // in time order: the clock only moves on
               {QDate(2026, 4, 30), {9104}},
               {QDate(2027, 2, 28), {9105}},
               {QDate(2028, 2, 28), {9105}},
               {QDate(2028, 2, 29), {}}};
  TdlgBirthdays* d = dlgBirthdays(KorvenaTest::LivingContext());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Today.toString(Qt::ISODate).toStdString());
    // The step is measured from the clock's present reading, so a row lands on noon of its day
    // wherever the row before left the clock.
    TestClock().Advance(Clock().Now().msecsTo(QDateTime(c.Today, QTime(12, 0))));
    QList<int> ids;
    // RunModal blocks until the dialog closes, so the step has to be registered first and has to
    // cancel the dialog itself; the list is copied out and checked afterwards.
    WhileModal(d, {[&] {
                 ids = Listed(d);
                 d->CancelDialog();
               }});
    RunModal(d);
    EXPECT_EQ(ids, c.Ids);
  }
}

TEST_F(Birthdays, sending_stays_within_the_allowance_and_unticks_what_was_queued) {
  SeedBirthdays();
  TScriptedMessages messages;
  Exec("delete from S_LOGSMS");
  TestClock().Advance(Clock().Now().msecsTo(QDateTime(QDate(2026, 3, 2), QTime(12, 0))));
  TdlgBirthdays* d = dlgBirthdays(KorvenaTest::LivingContext());
  // No allowance: nothing can be sent.
  SetAllowance(0);
  QString info;
  // Starts as true so that the check below fails if the modal step does not run.
  bool enabled = true;
  WhileModal(d, {[&] {
               info = d->lblInfo->text();
               enabled = d->btnSend->isEnabled();
               d->CancelDialog();
             }});
  RunModal(d);
  EXPECT_EQ(info, QStringLiteral("Ви не можете відправляти вітальні СМС."));
  EXPECT_FALSE(enabled);

  SetAllowance(1);
  QString counted, refused, afterSend;
  QList<bool> stillTicked;
  WhileModal(d, {[&] {
               EXPECT_EQ(d->lblInfo->text(), QStringLiteral("Вам доступно 1 повідомлень."));
               d->memSMSText->setPlainText(QStringLiteral("З днем народження!"));
               // The label counts the 3 ticked people, while sending counts valid numbers: 9103
               // has none, so the first click needs 2 with 1 available and is refused.
               for (int id : {9101, 9102, 9103}) d->SetSelected(id, true);
               counted = d->lblInfo->text();
               QTest::mouseClick(d->btnSend,
                                 Qt::LeftButton);  // two valid numbers, one message left
               refused = messages.Texts().join(QLatin1Char('|'));
               // Leaves 9101 and 9103 ticked, which is one valid number and fits the allowance of
               // 1.
               d->SetSelected(9102, false);
               QTest::mouseClick(d->btnSend, Qt::LeftButton);
               afterSend = d->lblInfo->text();
               // 9101 was queued and lost its tick, so the one left is 9103. A list instead of a
               // plain flag stays empty if this step is not reached.
               stillTicked = {d->SelectedCount() == 1};
               d->CancelDialog();
             }});
  RunModal(d);
  EXPECT_EQ(counted, QStringLiteral("У вашому повідомленні 18 символів. Ви збираєтесь відправити 3 "
                                    "повідомлень. Вам доступно 1 "
                                    "повідомлень."));
  EXPECT_EQ(refused, QStringLiteral("Недостатньо повідомлень: потрібно 2, доступно 1."))
      << "the short number of 9103 is no recipient";
  EXPECT_EQ(afterSend, QStringLiteral("Відправлено 1 повідомлень."));
  EXPECT_EQ(Queued(), QStringList{QStringLiteral("380501234567 З днем народження!")});
  EXPECT_EQ(stillTicked, QList<bool>{true}) << "the skipped number stays ticked";
}

}  // namespace
