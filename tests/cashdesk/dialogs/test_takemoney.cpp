// Cash in and out on the real server: the cash day, the proposals by counterparty type, the
// refusals, the password and the worker card, and the money row every program records.
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "cash/u_cashday.h"
#include "d_takemoney.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "test_forms_fixture.h"
#include "testprocess.h"
#include "u_cashsql.h"

using namespace FormsTest;

namespace {

using TakeMoney = TFormsTest;

// The same number as CARD_NO of worker 8101 in the seed; it does not fit in 32 bits.
constexpr qint64 kCard = 880011223344;

// Counterparties of every type with what they are owed or owe.
void SeedTakeMoney() {
  static const bool seeded = [] {
    // Balances the tests rely on: 8201 delivered 7 x 100 and was paid 200, leaving 500; 8203 has
    // 40 going out and 15 coming in, leaving 25; 8205 earned 120 + 180 and had 100 paid out,
    // leaving 200; 8206 earned 10 and had 25, which is below zero. Changing an amount here changes
    // the proposals expected below.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, CARD_NO) VALUES (8101, 'Марта', "
        "'Касова', 1, 'marta', 880011223344); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8201, 'ТОВ Постач', 'Постач', "
        "2); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8202, 'ТОВ Переплата', "
        "'Переплата', 5); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8203, 'Клієнт Борг', 'Борг', "
        "4); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8204, 'Працівник', 'Іван', 6); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8205, 'Дистриб', 'Дистр', 8); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8206, 'Дистриб 2', 'Дистр2', "
        "8); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (8207, 'Своя', 'Своя', 1); "
        // Supplier 8201 delivered 700 and was paid 200: owed 500. Supplier 8202 was overpaid.
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (8401, 'Борошно'); "
        "INSERT INTO INC_DELIVERY (ID, EXT_CONTRAGENT, DOC_DATE, STORAGE) VALUES (8301, 8201, "
        "'2026-02-01', 1); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, "
        "DELETED) VALUES (8302, 8301, 8401, '8401', 7, 100, 0); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (200, "
        "0, 8201, 1, 0); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (90, "
        "0, 8202, 1, 0); "
        // Client 8203 paid 40 of a debt it has not got: the incoming money only.
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (40, "
        "0, 8203, 1, 0); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (15, "
        "1, 8203, 1, 0); "
        // Distributor 8205 earned 300, was paid 100; a deleted and an unbooked payout do not count.
        "INSERT INTO S_NETMARKET (MARKETER_ID, DOC_ID, DOC_TYPE, MARKETER_SUMM) VALUES (8205, 1, "
        "3, 120); "
        "INSERT INTO S_NETMARKET (MARKETER_ID, DOC_ID, DOC_TYPE, MARKETER_SUMM) VALUES (8205, 2, "
        "3, 180); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (100, "
        "0, 8205, 1, 0); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (1000, "
        "0, 8205, 0, 1); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (50, "
        "0, 8205, 0, 0); "
        // Distributor 8206 earned 10 and was paid 25.
        "INSERT INTO S_NETMARKET (MARKETER_ID, DOC_ID, DOC_TYPE, MARKETER_SUMM) VALUES (8206, 3, "
        "3, 10); "
        "INSERT INTO M_MONEY (PAY_SUMM, INCOMING, EXT_CONTRAGENT, COMMITED, DELETED) VALUES (25, "
        "0, 8206, 1, 0); "
        "COMMIT;"));
    // The delivery is marked COMMITED in a run of its own, after its lines are stored and the
    // first run has committed.
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE INC_DELIVERY SET COMMITED = 1 WHERE ID = 8301; COMMIT;"));
    KorvenaTest::SetWorkerPassword("marta", "Гроші-1");
    return true;
  }();
  (void)seeded;
}

// One rule for every window that proposes or reports a cash day: the day turns at the shift
// time itself, and without the setting at midnight.
TEST(CashDay, the_day_turns_at_the_shift_time_and_without_it_at_midnight) {
  // A time before the shift belongs to the day before: with 08:00, 07:59:59 is still 1 March and
  // 08:00:00 is already 2 March. Blanks around the time, a single-digit hour and seconds are
  // accepted. An empty or unreadable setting acts as midnight, so the date is simply today's.
  const QDate today(2026, 3, 2), yesterday(2026, 3, 1);
  const struct {
    const char* Now;
    const char* Setting;
    QDate Day;
  } cases[] = {{"05:59:59", "", today},         {"00:00:00", "", today},
               {"23:59:00", "", today},         {"07:30:00", "08:00", yesterday},
               {"07:59:59", "8:00", yesterday}, {"08:00:00", "08:00", today},
               {"08:00:00", "08:00:00", today}, {"07:59:59", "08:00:00", yesterday},
               {"05:30:00", "05:00", today},    {"04:59:00", " 5:00 ", yesterday},
               {"04:59:00", "не час", today},   {"00:00:00", "00:00", today}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Now) + " shift '" + c.Setting + "'");
    EXPECT_EQ(CashDayAt(QDateTime(today, QTime::fromString(QString::fromLatin1(c.Now),
                                                           QStringLiteral("HH:mm:ss"))),
                        ParseCashShiftTime(QString::fromUtf8(c.Setting))),
              c.Day);
  }
}

TEST_F(TakeMoney, the_dialog_opens_on_the_cash_day_of_the_setting) {
  SeedTakeMoney();
  TScriptedMessages messages;
  Exec(
      "update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('CASH_SHIFT_TIME', '08:00') "
      "matching (KEY_NAME)");
  TdlgTakeMoney* d = dlgTakeMoney(KorvenaTest::LivingContext());
  QDate early, late;
  QString amount;
  bool okEnabled = true;
  TestClock().Advance(qint64(45) * 1800 * 1000);  // from 09:00 to 07:30 of the next day
  // At 07:30 the shift time of 08:00 has not come, so the proposed date is still 2 March. The
  // values are copied out here and checked after the setting is removed.
  WhileModal(d, {[&] {
               early = d->PayDate();
               amount = d->edtSumm->text();
               okEnabled = d->btnOK->isEnabled();
               d->CancelDialog();
             }});
  EXPECT_EQ(RunModal(d), mrCancel);
  TestClock().Advance(qint64(1800) * 1000);  // 08:00
  // The same dialog is run a second time, so the date has to be worked out at opening and not kept
  // from the first run.
  WhileModal(d, {[&] {
               late = d->PayDate();
               d->CancelDialog();
             }});
  EXPECT_EQ(RunModal(d), mrCancel);
  // The setting is stored in the database, so it has to go before other tests open the dialog.
  Exec("delete from S_SETTINGS where KEY_NAME = 'CASH_SHIFT_TIME'");
  EXPECT_EQ(early, QDate(2026, 3, 2));
  EXPECT_EQ(late, QDate(2026, 3, 3));
  EXPECT_EQ(amount, QStringLiteral("0.00"));
  EXPECT_FALSE(okEnabled) << "OK waits for a user name and a password";
}

TEST_F(TakeMoney, a_counterparty_proposes_direction_reason_and_amount_by_its_type) {
  SeedTakeMoney();
  // A row gives what stands in the fields before and what must stand there after. For a supplier,
  // typed values stay, even an amount of 0.01; for a client or a worker they are overwritten. A
  // balance below zero is proposed as 0,00, as with 10 - 25 for 8206. Type 1 leaves direction,
  // reason and amount alone.
  const struct {
    const char* Name;
    int ID, Type;
    const char* Alias;
    const char* ReasonBefore;
    const char* AmountBefore;
    int Direction;
    const char* Reason;
    const char* Amount;
  } cases[] = {
      {"supplier owed", 8201, 2, "Постач", "", "0.00", 1, "Розрахунки з постачальником Постач",
       "500,00"},
      {"supplier keeps what the cashier typed", 8201, 2, "Постач", "Оплата рахунку 12", "0.01", 1,
       "Оплата рахунку 12", "0.01"},
      {"overpaid supplier is proposed nothing", 8202, 5, "Переплата", "", "0", 1,
       "Розрахунки з постачальником Переплата", "0,00"},
      {"client always overwritten", 8203, 4, "Борг", "Щось", "999", 0, "Розрахунки з клієнтом Борг",
       "25,00"},
      {"worker advance", 8204, 6, "Іван", "Щось", "10", 1, "Аванс для працівника Іван", "0,00"},
      {"distributor: only booked payouts count", 8205, 8, "Дистр", "", "0", 1,
       "Розрахунки з дистриб'ютором Дистр", "200,00"},
      {"distributor paid more than earned", 8206, 8, "Дистр2", "", "0", 1,
       "Розрахунки з дистриб'ютором Дистр2", "0,00"},
      {"another type changes nothing else", 8207, 1, "Своя", "Внесок", "5", 0, "Внесок", "5"},
  };
  TdlgTakeMoney* d = dlgTakeMoney(KorvenaTest::LivingContext());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The dialog is reused for all rows, so direction, reason and amount are set afresh. Starting
    // from 0, a direction of 1 can have come from ApplyContragent alone.
    d->SetPayType(0);
    d->edeReason->setText(QString::fromUtf8(c.ReasonBefore));
    d->edtSumm->setText(QString::fromUtf8(c.AmountBefore));
    d->ApplyContragent(c.ID, c.Type, QString::fromUtf8(c.Alias));
    EXPECT_EQ(d->PayType(), c.Direction);
    EXPECT_EQ(d->PayReason(), QString::fromUtf8(c.Reason));
    EXPECT_EQ(d->edtSumm->text(), QString::fromUtf8(c.Amount));
    EXPECT_EQ(d->ContragentID, c.ID);
    EXPECT_EQ(d->ContragentType, c.Type);
  }
}

// Incoming and Storage start at -1 and Count at 0, so a row that was not found cannot pass for a
// real one. Contragent stays a QVariant to tell null from 0.
struct TMoneyRow {
  int Count = 0;
  int PayType = 0, Incoming = -1, Form = 0, Operator = 0, Commited = 0, Storage = -1;
  QVariant Contragent;
  QString Summ, Destination;
};

// Looks the row up by the ID the command returned, not by being the newest. With no such row the
// defaults come back and Count is 0.
TMoneyRow LastRow(int id) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral(
      "select PAY_TYPE, INCOMING, PAY_FORM, OPERATOR, COMMITED, STORAGE, EXT_CONTRAGENT, PAY_SUMM, "
      "DESTINATION, DOC_TYPE, CURRENCY from M_MONEY where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  TMoneyRow r;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    ++r.Count;
    r.PayType = q.Value("PAY_TYPE").toInt();
    r.Incoming = q.Value("INCOMING").toInt();
    r.Form = q.Value("PAY_FORM").toInt();
    r.Operator = q.Value("OPERATOR").toInt();
    r.Commited = q.Value("COMMITED").toInt();
    r.Storage = q.Value("STORAGE").toInt();
    r.Contragent = q.Value("EXT_CONTRAGENT");
    // The sum goes through the decimal type into text with two places, so a typed 120,5 is
    // compared as "120.50" and no binary rounding comes in.
    r.Summ = q.FieldByName(QStringLiteral("PAY_SUMM")).AsDecimal().ToString(2);
    r.Destination = q.FieldByName(QStringLiteral("DESTINATION")).AsString();
    // Checked here so that it holds for each payment read by this helper; a failure is reported on
    // this line, not in the test that called.
    EXPECT_TRUE(q.Value("DOC_TYPE").isNull());
    EXPECT_TRUE(q.Value("CURRENCY").isNull());
  }
  q.Close();
  return r;
}

// Counts all rows, the deleted and unbooked ones included, so a refused payment saved in whatever
// state would show.
int MoneyCount() { return Scalar("select count(*) from M_MONEY").toInt(); }

TEST_F(TakeMoney, refusals_keep_the_dialog_open_and_nothing_is_recorded) {
  SeedTakeMoney();
  // Each row breaks one condition and keeps the others right, so the message can come from that
  // condition alone. Text that is no number is refused like zero.
  const struct {
    const char* Name;
    const char* Reason;
    const char* Amount;
    const char* Password;
    const char* Message;
  } cases[] = {
      {"no reason", "", "10", "Гроші-1", "Не вказано причину проведення операції."},
      {"zero amount", "Розмін", "0", "Гроші-1", "Сума операції має бути більшою за нуль."},
      {"negative amount", "Розмін", "-5", "Гроші-1", "Сума операції має бути більшою за нуль."},
      {"amount that is no number", "Розмін", "п'ять", "Гроші-1",
       "Сума операції має бути більшою за нуль."},
      {"wrong password", "Розмін", "10", "інший",
       "Неправильно введені ім'я користувача або пароль доступу."}};
  // Taken after seeding, which adds money rows itself.
  const int before = MoneyCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedMessages messages;
    TdlgTakeMoney* d = dlgTakeMoney(KorvenaTest::LivingContext());
    bool open = false;
    WhileModal(d, {[&] {
                 d->edeReason->setText(QString::fromUtf8(c.Reason));
                 d->edtSumm->setText(QString::fromUtf8(c.Amount));
                 d->edtUser->setText(QStringLiteral("marta"));
                 d->edtPassword->setText(QString::fromUtf8(c.Password));
                 QTest::mouseClick(d->btnOK, Qt::LeftButton);
                 // Still running with mrNone after the click shows that OK was refused; the cancel
                 // that follows is what ends the command.
                 open = d->IsModalRunning() && d->ModalResult() == mrNone;
                 d->CancelDialog();
               }});
    // The command opens the dialog itself and blocks, so the step above must be registered
    // beforehand; a cancelled dialog gives no value.
    EXPECT_FALSE(TakeMoneyCommand(Main()).has_value());
    EXPECT_TRUE(open);
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(c.Message)});
  }
  EXPECT_EQ(MoneyCount(), before);
}

TEST_F(TakeMoney, a_confirmed_cash_out_is_recorded_with_its_counterparty_and_a_screenshot) {
  SeedTakeMoney();
  // The data folder is redirected to a fresh temporary one, so the screenshot found at the end
  // must come from this payment, and the folder is removed with the test.
  QTemporaryDir data;
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  TScriptedMessages messages;
  TdlgTakeMoney* d = dlgTakeMoney(KorvenaTest::LivingContext());
  WhileModal(d, {[&] {
               // Fills in the supplier's reason, the outgoing direction and a proposed amount,
               // which the next line replaces; the amount may be typed with a comma and one
               // decimal.
               d->ApplyContragent(8201, 2, QStringLiteral("Постач"));
               d->edtSumm->setText(QStringLiteral("120,5"));
               d->edtUser->setText(QStringLiteral("marta"));
               d->edtPassword->setText(QStringLiteral("Гроші-1"));
               QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
             }});
  const std::optional<TPaymentParams> p = TakeMoneyCommand(Main());
  // Put back before the first ASSERT, which leaves the test when it fails.
  qputenv("XDG_DATA_HOME", oldData);
  ASSERT_TRUE(p.has_value());
  const TMoneyRow row = LastRow(p->PaymentID);
  EXPECT_EQ(row.Count, 1);
  EXPECT_EQ(row.PayType, 2);
  // Direction 1 in the dialog is money out, stored as INCOMING 0; the card test below has
  // direction 0 and INCOMING 1.
  EXPECT_EQ(row.Incoming, 0);
  EXPECT_EQ(row.Form, 1);
  EXPECT_EQ(row.Commited, 1);
  EXPECT_EQ(row.Operator, 8101);
  EXPECT_EQ(row.Storage, 1);
  EXPECT_EQ(row.Contragent.toInt(), 8201);
  EXPECT_EQ(row.Summ, QStringLiteral("120.50"));
  EXPECT_EQ(row.Destination, QStringLiteral("Розрахунки з постачальником Постач"));
  // The payment is also kept in memory as the last one, and it must agree with the row just read.
  EXPECT_EQ(Main()->RequireFiscalFields().LastPayment.PaymentID, p->PaymentID);
  EXPECT_FALSE(Main()->RequireFiscalFields().LastPayment.Incoming);
  EXPECT_EQ(Main()->RequireFiscalFields().LastPayment.ContragentID, 8201);
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Видано з каси 120,50 грн"));
  const QDir shots(data.path() + QStringLiteral("/Korvena/app_dorva/imglogs"));
  EXPECT_EQ(shots.entryList({QStringLiteral("dlgTakeMoney*.png")}, QDir::Files).size(), 1);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
}

TEST_F(TakeMoney, a_worker_card_authorises_and_the_reason_is_still_required) {
  SeedTakeMoney();
  TScriptedMessages messages;
  TdlgTakeMoney* d = dlgTakeMoney(KorvenaTest::LivingContext());
  bool openAfterCard = false;
  int operatorAfterCard = 0;
  // Two steps for one run of the dialog: in the first the card is accepted but the empty reason is
  // refused, so the dialog stays open and the second can complete it.
  WhileModal(d, {[&] {
                   d->ScanDocumentCode(13, 12345);  // no such card: ignored silently
                   EXPECT_EQ(d->OperatorID, 0);
                   d->ScanDocumentCode(13, kCard);
                   operatorAfterCard = d->OperatorID;
                   openAfterCard = d->IsModalRunning() && d->ModalResult() == mrNone;
                 },
                 [&] {
                   d->SetPayType(0);
                   d->edeReason->setText(QStringLiteral("Розмінна монета"));
                   d->edtSumm->setText(QStringLiteral("200"));
                   // OK waits for a password; Ctrl+Enter confirms, and the card stands for it.
                   QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
                 }});
  const std::optional<TPaymentParams> p = TakeMoneyCommand(Main());
  EXPECT_EQ(operatorAfterCard, 8101);
  EXPECT_TRUE(openAfterCard);
  // One message in all: the unknown card gave none, and neither did the confirmation once the
  // reason was filled in.
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Не вказано причину проведення операції.")});
  ASSERT_TRUE(p.has_value());
  const TMoneyRow row = LastRow(p->PaymentID);
  EXPECT_EQ(row.PayType, 3);
  EXPECT_EQ(row.Incoming, 1);
  // No counterparty was chosen, and the column then holds null, not 0.
  EXPECT_TRUE(row.Contragent.isNull());
  EXPECT_EQ(row.Operator, 8101);
  EXPECT_EQ(row.Summ, QStringLiteral("200.00"));
}

}  // namespace
