// Time accounting: hours as shown and typed, the receipt's user, and bonus hours authorised by
// an administrator's password or card on the real server.
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include "d_addtimebonus.h"
#include "test_forms_fixture.h"
#include "testprocess.h"

using namespace FormsTest;

namespace {

using TimeBonus = TFormsTest;

TEST(TimeHours, seconds_show_as_hours_and_minutes_and_typed_hours_are_whole) {
  // Seconds are cut to whole minutes, so 59 shows as 0:00 and 3660 as 1:01. Hours don't wrap at a
  // day (90000 s is 25:00), and a negative balance carries one sign in front.
  const struct {
    qint64 Seconds;
    const char* Text;
  } shown[] = {{0, "0:00"}, {59, "0:00"}, {3660, "1:01"}, {90000, "25:00"}, {-5400, "-1:30"}};
  for (const auto& c : shown)
    EXPECT_EQ(TimeHoursText(c.Seconds), QString::fromLatin1(c.Text)) << c.Seconds;
  // Spaces around the number are accepted, but a fraction with either separator gives 0 instead of
  // being rounded to 2 or 3, the same result as text or an empty field.
  const struct {
    const char* Text;
    int Hours;
  } typed[] = {{"3", 3}, {" 12 ", 12}, {"2,5", 0}, {"2.5", 0}, {"два", 0}, {"", 0}};
  for (const auto& c : typed) EXPECT_EQ(WholeHoursOf(QString::fromUtf8(c.Text)), c.Hours) << c.Text;
  EXPECT_EQ(TimeReceiptUser(7), 7);
  EXPECT_EQ(TimeReceiptUser(0), 0) << "nobody logged in: no receipt for another user";
  EXPECT_EQ(TimeReceiptUser(-1), 0);
}

// The static initialiser runs the lambda once per process, so tests can all call this first
// without inserting the fixed ids again. A test that deleted these rows would leave later ones in
// the same run without them.
void SeedTime() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_WORKERS (ID, NAME, RIGHTS, LOGIN, CARD_NO) VALUES (9401, 'Адмін', 3, "
        "'admin3', 550000000001); "
        "INSERT INTO R_WORKERS (ID, NAME, RIGHTS, LOGIN, CARD_NO) VALUES (9402, 'Касир', 2, "
        "'kasa2', 550000000002); "
        "INSERT INTO R_WORKERS (ID, NAME, RIGHTS, LOGIN) VALUES (9403, 'Новачок', 1, 'kasa1b'); "
        "INSERT INTO R_WORKERS (ID, NAME, RIGHTS, LOGIN) VALUES (9404, 'Власник', 5, 'owner'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9411, 'Клієнт Час', "
        "'Час', 9, '20009411'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9412, 'Без тарифу', "
        "'Без', 9, '20009412'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (9421, 'Година гри'); "
        "INSERT INTO CR_TIME_CLIENTS (CLIENT_ID, TIMEPRICE_ID, IS_ACTIVE) VALUES (9411, 9421, 1); "
        "INSERT INTO CR_TIME_CLIENTS (CLIENT_ID, TIMEPRICE_ID, IS_ACTIVE) VALUES (9412, 9421, 0); "
        "COMMIT;"));
    // Passwords are set by login, so the worker rows must already be committed.
    for (const char* login : {"admin3", "kasa2", "kasa1b", "owner"})
      KorvenaTest::SetWorkerPassword(QLatin1String(login), QStringLiteral("пароль"));
    return true;
  }();
  (void)seeded;
}

// Flattens the client's rows into one string, seconds/operator/tariff/reason, joined by ';' in ID
// order. With no rows LIST gives null, which reads as an empty string. A row with a null in any of
// the four columns would drop out of the list unnoticed.
QString Granted() {
  return Scalar(
             "select list(AMOUNT || '/' || OPERATOR_ID || '/' || PRICE_ID || '/' || REASON_VALUE, "
             "';') from "
             "(select * from TIME_ACCOUNTING where CLIENT_ID = 9411 order by ID)")
      .toString();
}

TEST_F(TimeBonus, a_client_card_finds_only_an_active_tariff) {
  SeedTime();
  TdlgAddTimeBonus* d = dlgAddTimeBonus(KorvenaTest::LivingContext());
  d->Reset();
  // The card with the inactive tariff goes first, while no client is set; after a successful scan
  // the zero id below could not be expected.
  d->ScanBarcode(QStringLiteral("20009412"));
  EXPECT_EQ(d->ClientID, 0) << "no active tariff: nothing changes";
  EXPECT_TRUE(d->ClientName().isEmpty());
  d->ScanBarcode(QStringLiteral("20009411"));
  EXPECT_EQ(d->ClientID, 9411);
  // The account id is the tariff's R_TOVAR id, taken from TIMEPRICE_ID, and the name shown is the
  // client's ALIAS, not NAME.
  EXPECT_EQ(d->ClientAccID, 9421);
  EXPECT_EQ(d->ClientName(), QStringLiteral("Час"));
  EXPECT_EQ(d->ClientAcc(), QStringLiteral("Година гри"));
  EXPECT_EQ(d->ClientCode, QStringLiteral("20009411"));
}

TEST_F(TimeBonus, only_administrators_grant_and_a_grant_needs_a_client) {
  SeedTime();
  // The expected strings list all the client's grants, so the table has to start empty.
  Exec("delete from TIME_ACCOUNTING");
  // Grants accumulate from case to case, so the order matters: a refusal repeats the previous
  // string and a success appends to it. Three hours add 10800, "2,5" reads as 0 and still adds a
  // row, one hour adds 3600.
  const struct {
    const char* Name;
    const char* Login;
    qint64 Card;
    bool ScanClient;
    const char* Hours;
    const char* Message;  // the refusal, or the success text
    const char* Grants;
  } cases[] = {
      {"rights 1 refused", "kasa1b", 0, true, "3", "Недостатньо прав доступу.", ""},
      {"rights 2 refused", "kasa2", 0, true, "3", "Недостатньо прав доступу.", ""},
      {"a card of rights 2 refused", "", 550000000002, true, "3", "Недостатньо прав доступу.", ""},
      {"no client refused", "admin3", 0, false, "3", "Не вказано клієнта: відскануйте його картку.",
       ""},
      {"rights 3 by password", "admin3", 0, true, "3", "Бонуси успішно дораховано.",
       "10800/9401/9421/гра"},
      // The window lets an analyst through; the database keeps the analyst to reading and says so.
      {"rights 5: the database refuses", "owner", 0, true, "2,5",
       "Не вдалось нарахувати бонуси.\nАналітик може лише переглядати дані.",
       "10800/9401/9421/гра"},
      {"rights 3, a fraction reads 0", "admin3", 0, true, "2,5", "Бонуси успішно дораховано.",
       "10800/9401/9421/гра;0/9401/9421/гра"},
      {"an administrator's card", "", 550000000001, true, "1", "Бонуси успішно дораховано.",
       "10800/9401/9421/гра;0/9401/9421/гра;3600/9401/9421/гра"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedMessages messages;
    TdlgAddTimeBonus* d = dlgAddTimeBonus(KorvenaTest::LivingContext());
    // The steps are handed over before the command starts, because the command doesn't return
    // until the dialog closes.
    WhileModal(
        d, {[&] {
          if (c.ScanClient) d->ScanBarcode(QStringLiteral("20009411"));
          if (c.Card) d->ScanDocumentCode(13, c.Card);
          // In the card cases the field gets its own text back, so whatever the scan left there
          // stays, and the password is not typed.
          d->edtAdminName->setText(c.Card ? d->edtAdminName->text() : QString::fromLatin1(c.Login));
          if (!c.Card) d->edtAdminPass->setText(QStringLiteral("пароль"));
          d->edtBonusHours->setText(QString::fromUtf8(c.Hours));
          d->edtBonusReason->setText(QStringLiteral("гра"));
          QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
          // A refusal leaves the dialog open with no result; without this cancel the command would
          // never return.
          if (d->IsModalRunning() && d->ModalResult() == mrNone) d->CancelDialog();
        }});
    AddTimeBonusCommand(Main());
    // The message recorder is new for each case, so this also proves that exactly one message
    // appeared.
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(Granted(), QString::fromUtf8(c.Grants));
  }
}

TEST_F(TimeBonus, a_visit_becomes_a_receipt_only_for_a_logged_in_user) {
  SeedTime();
  TScriptedMessages messages;
  Exec(
      "insert into VW_TIME_SPENDING (ID, CLIENT_ID, PRICE_ID, TIME_START) values (9431, 9411, "
      "9421, "
      "dateadd(-2 hour to current_timestamp))");
  // A user id of -1 stands for nobody logged in; the command must then return 0 and leave the
  // visit at status 1.
  Main()->Session().SetUser(-1, -1);
  EXPECT_EQ(TimeToCheckCommand(Main(), 9431), 0);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Увійдіть у програму, щоб розрахувати клієнта.")});
  EXPECT_EQ(Scalar("select STATUS from TIME_SPENDING where ID = 9431").toInt(), 1);
  Main()->Session().SetUser(9402, 2);
  const int check = TimeToCheckCommand(Main(), 9431);
  ASSERT_GT(check, 0);
  EXPECT_EQ(Scalar("select OPERATOR from OUT_CHECK where ID = :ID", {{"ID", check}}).toInt(), 9402);
  EXPECT_EQ(
      Scalar("select TOVAR_ID from OUT_CHECKBODY where CHECK_ID = :ID", {{"ID", check}}).toInt(),
      9421);
  EXPECT_EQ(Scalar("select STATUS from TIME_SPENDING where ID = 9431").toInt(), 2);
  // The visit is charged as negative seconds: two hours are about -7200, and the bound of -7000
  // leaves some slack. The reason filter keeps bonus rows out of the single value read.
  EXPECT_LT(Scalar("select AMOUNT from TIME_ACCOUNTING where CLIENT_ID = 9411 and REASON_VALUE = "
                   "'Відвідування'")
                .toInt(),
            -7000);
  // A visit already at status 2 must raise a database error, so it can't be charged a second time.
  EXPECT_TRUE(DbErrorOf([] {
                TimeToCheckCommand(Main(), 9431);
              }).contains(QStringLiteral("Відвідування вже розраховано")));
}

TEST_F(TimeBonus, only_images_are_stored_as_photos) {
  SeedTime();
  TScriptedMessages messages;
  QTemporaryDir dir;
  const QString png = dir.path() + QStringLiteral("/face.png");
  QImage image(8, 8, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it is filled before saving.
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  // The .jpg name is deliberate: the content must decide, not the extension.
  const QString text = dir.path() + QStringLiteral("/notes.jpg");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  // Closing flushes the text to disk before the file is read back.
  f.close();
  // The bad file is tried while PHOTO is still null, so the null check afterwards proves that the
  // refusal wrote nothing.
  EXPECT_FALSE(StoreClientPhoto(Main(), 9411, text));
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Файл не є зображенням: ") + text});
  EXPECT_TRUE(Scalar("select PHOTO from R_CONTRAGENTS where ID = 9411").isNull());
  EXPECT_TRUE(StoreClientPhoto(Main(), 9411, png));
  const QByteArray stored = Scalar("select PHOTO from R_CONTRAGENTS where ID = 9411").toByteArray();
  // The source was a PNG, so the JPEG start bytes FF D8 show that it was re-encoded; decoding it
  // below shows that the rest is intact too.
  EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << "stored as JPEG";
  EXPECT_FALSE(QImage::fromData(stored, "JPEG").isNull());
}

}  // namespace
