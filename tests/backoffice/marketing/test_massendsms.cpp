// Mass SMS opened from Dorva's own menu against the real server: the selection of clients by
// memorable day (over the new year, leap years), memorable year and purchases (closed,
// undeleted receipts only), each client listed once; the outbox rows written once per valid
// number after a question with the count, failures counted; the starting text, an empty text
// that sends nothing; the number and part-count rules.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include "d_selcustomers.h"
#include "f_massendsms.h"
#include "marketing_fixture.h"
#include "registry/u_shareddialogs.h"
#include "testpicker.h"
#include "u_smsmailing.h"

namespace {

using namespace MarketingTest;

// Clients of the selection (type 4) with their memorable dates and receipts:
//   2001 1990-12-25, closed receipts 60 + 40 on 2026-01-05 and 2026-03-10
//   2002 1985-01-05, closed 100 on 2026-01-05
//   2003 1992-06-15, closed 100 on 2026-01-05
//   2004 1988-03-01 (a leap year), closed 100 on 2026-01-05
//   2005 2000-02-29, closed 100 on 2026-01-05
//   2006 1990-12-26, no receipts
//   2007 1990-12-27, an open receipt of 900 on 2026-03-01 and a deleted one of 900
//   2008 1990-12-28, deleted client with a closed receipt of 900
//   2009 1986-07-07, closed 500 on 2026-01-05
void SeedSmsClients() {
  static bool done = false;
  if (done) return;
  done = true;
  const struct {
    int Id;
    const char* MemDate;
    int Deleted;
  } clients[] = {{2001, "1990-12-25", 0}, {2002, "1985-01-05", 0}, {2003, "1992-06-15", 0},
                 {2004, "1988-03-01", 0}, {2005, "2000-02-29", 0}, {2006, "1990-12-26", 0},
                 {2007, "1990-12-27", 0}, {2008, "1990-12-28", 1}, {2009, "1986-07-07", 0}};
  QString sql;
  for (const auto& c : clients)
    sql += QStringLiteral(
               "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, MEM_DATE, DELETED) VALUES "
               "(%1, 'Клієнт %1', 'Клієнт %1', 4, '%2', %3); ")
               .arg(c.Id)
               .arg(QLatin1String(c.MemDate))
               .arg(c.Deleted);
  const struct {
    int Id, Client;
    const char* Date;
    int Summ, Commited, Deleted;
  } receipts[] = {{9001, 2001, "2026-01-05", 60, 1, 0},  {9002, 2001, "2026-03-10", 40, 1, 0},
                  {9003, 2002, "2026-01-05", 100, 1, 0}, {9004, 2003, "2026-01-05", 100, 1, 0},
                  {9005, 2004, "2026-01-05", 100, 1, 0}, {9006, 2005, "2026-01-05", 100, 1, 0},
                  {9007, 2007, "2026-03-01", 900, 0, 0}, {9008, 2007, "2026-01-05", 900, 1, 1},
                  {9009, 2008, "2026-01-05", 900, 1, 0}, {9010, 2009, "2026-01-05", 500, 1, 0}};
  // The totals are gathered apart from the inserts because they run later, inside the one block
  // that first sets the context variable. That variable belongs to its transaction, so updates
  // sent separately after a commit would not see it.
  QString sums;
  for (const auto& r : receipts) {
    sql += QStringLiteral(
               "INSERT INTO OUT_CHECK (ID, EXT_CONTRAGENT, DOC_DATE, STORAGE, CACHEDESK, COMMITED, "
               "DELETED) "
               "VALUES (%1, %2, '%3', 1, 0, %4, %5); ")
               .arg(r.Id)
               .arg(r.Client)
               .arg(QLatin1String(r.Date))
               .arg(r.Commited)
               .arg(r.Deleted);
    sums +=
        QStringLiteral("UPDATE OUT_CHECK SET SLL_SUMM = %1 WHERE ID = %2; ").arg(r.Summ).arg(r.Id);
  }
  // The receipts' totals as the sale would have left them.
  sql += QStringLiteral(
             "COMMIT; SET TERM ^ ; EXECUTE BLOCK AS BEGIN "
             "RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVENA_RECALC', '1'); %1 END^ SET TERM ; ^ ")
             .arg(sums);
  Sql(sql);
}

// The counterparty picker stands in with a fixed choice while it lives.
struct TCagentChoice {
  // The picker is replaced from construction to destruction, so the object must stay in scope for
  // as long as clients are picked. It returns the given id with type 4, the type of the seeded
  // clients.
  explicit TCagentChoice(int id)
      : StandIn([id](const TWindowContext&, int ctype) -> std::optional<TCagentPick> {
          EXPECT_EQ(ctype, -1) << "every type";
          return TCagentPick{id, 4};
        }) {}
  KorvenaTest::TCagentPickerStandIn StandIn;
};

class MassSendSms : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedSmsClients();
    // Empties the queue and the outbox before the window opens, because the tests count rows in
    // both tables and expect an empty list to begin with.
    Sql(QStringLiteral("DELETE FROM S_SMSQUEUE; DELETE FROM S_LOGSMS;"));
    Messages()->Clear();
    W = OpenByCommand<TfrmMassSendSms>("mniExMassSendSMS");
    ASSERT_NE(W, nullptr) << "the menu item opens the SMS mailing";
  }
  void TearDown() override { CloseAll(); }

  QStringList Listed() {
    QStringList ids = Column(W->fdsSMSQueue, "CLIENT_ID");
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  TfrmMassSendSms* W = nullptr;
};

// The criteria of one selection; an unset one stays unticked.
struct TCriteria {
  // The year of the client's date plays no part, just its day, and the span may cross into the
  // next year: 1990-12-25 matches 20 December 2025 to 10 January 2026.
  std::optional<std::pair<QDate, QDate>> MemDate;
  // Both ends are included: 1985 to 1988 takes 2002 (1985) and 2004 (1988).
  std::optional<std::pair<int, int>> MemYear;
  std::optional<QDate> PurchaseDate;
  // Held as typed text, so a decimal comma as in 500,00 goes through the dialog's own parsing; an
  // empty text leaves the criterion unset.
  QString PurchaseSumm;
};

void Select(TfrmMassSendSms* w, const TCriteria& c) {
  // The steps are registered before the click at the end, because the dialog is modal: the click
  // opens it, the steps fill it in and press OK, and the list can be read right after Select
  // returns.
  KorvenaTest::OnNextDialog<TdlgSelCustomers>({[c](TdlgSelCustomers* d) {
    for (QCheckBox* box : {d->chbMemDate, d->chbMemYear, d->chbPurchaseDate, d->chbPurchaseSumm})
      box->setChecked(false);
    EXPECT_FALSE(d->btnOK->isEnabled()) << "OK needs a criterion";
    if (c.MemDate) {
      d->chbMemDate->click();
      d->calMemDateFrom->setSelectedDate(c.MemDate->first);
      d->calMemDateTo->setSelectedDate(c.MemDate->second);
    }
    if (c.MemYear) {
      d->chbMemYear->click();
      d->edtMemYearFrom->setValue(c.MemYear->first);
      d->edtMemYearTo->setValue(c.MemYear->second);
    }
    if (c.PurchaseDate) {
      d->chbPurchaseDate->click();
      d->calPurchaseDate->setSelectedDate(*c.PurchaseDate);
    }
    if (!c.PurchaseSumm.isEmpty()) {
      d->chbPurchaseSumm->click();
      d->edtPurchaseSumm->setText(c.PurchaseSumm);
    }
    d->btnOK->click();
  }});
  w->btnAddClients->click();
}

// In the first case 2006 and 2007 have days inside the span but are not expected: neither has a
// closed, undeleted receipt, and that is needed even when no purchase criterion is set. 2008 is
// left out as deleted.
TEST_F(MassSendSms, the_selection_takes_each_matching_client_once) {
  // The leap-year cases rule out comparing day numbers: 1 March is day 61 in 1988 but day 60 in
  // 2025, and 2004 must still fall in a span ending on 1 March 2025. A 29 February counts as 28
  // February when the span's year has none, which brings in 2005.
  const struct {
    const char* Name;
    TCriteria Criteria;
    // In the purchase cases 2001 qualifies after 1 February by its receipt of 10 March, as 2007's
    // of 1 March is still open. For the sum of 100 together with December, 2001 reaches it exactly
    // with 60 + 40, while 2002 to 2005 have the sum but not the day.
    QStringList Expected;
  } cases[] = {
      {"a span over the new year",
       {.MemDate = {{QDate(2025, 12, 20), QDate(2026, 1, 10)}}},
       {"2001", "2002"}},
      {"a span within a month", {.MemDate = {{QDate(2026, 6, 1), QDate(2026, 6, 30)}}}, {"2003"}},
      {"1 March of a leap year at the end of a span of a common year",
       {.MemDate = {{QDate(2025, 2, 27), QDate(2025, 3, 1)}}},
       {"2004", "2005"}},
      {"29 February in a span that ends on 28 February of a common year",
       {.MemDate = {{QDate(2025, 2, 20), QDate(2025, 2, 28)}}},
       {"2005"}},
      {"memorable years", {.MemYear = {{1985, 1988}}}, {"2002", "2004", "2009"}},
      {"a purchase after a date counts closed receipts only",
       {.PurchaseDate = QDate(2026, 2, 1)},
       {"2001"}},
      {"a total equal to the sum is enough, deleted receipts count nothing",
       {.PurchaseSumm = QStringLiteral("500,00")},
       {"2009"}},
      {"criteria together",
       {.MemDate = {{QDate(2026, 12, 1), QDate(2026, 12, 31)}},
        .PurchaseSumm = QStringLiteral("100")},
       {"2001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(W, c.Criteria);
    EXPECT_EQ(Listed(), c.Expected);
    // The same selection again adds nobody twice.
    Select(W, c.Criteria);
    EXPECT_EQ(Listed(), c.Expected);
    EXPECT_TRUE(Messages()->Texts().isEmpty()) << Messages()->Texts().join(" | ").toStdString();
    // Clearing asks first, so the Yes is queued ahead of the click. The list must be empty before
    // the next case, as selections add to what is already there.
    Messages()->Queue({TMsgAnswer::Yes, {}});
    W->btnClear->click();
    ASSERT_TRUE(Listed().isEmpty());
    Messages()->Clear();
  }
}

TEST_F(MassSendSms, a_sum_that_is_no_number_keeps_the_dialog_open_and_adds_nothing) {
  // Two steps for one dialog: the first presses OK with a word for the sum, the second finds the
  // dialog still open and cancels it. Without that cancel the click on btnAddClients would not
  // return.
  KorvenaTest::OnNextDialog<TdlgSelCustomers>(
      {[](TdlgSelCustomers* d) {
         for (QCheckBox* box : {d->chbMemDate, d->chbMemYear, d->chbPurchaseDate})
           box->setChecked(false);
         d->chbPurchaseSumm->setChecked(true);
         d->edtPurchaseSumm->setText(QStringLiteral("сто"));
         d->btnOK->click();
       },
       [](TdlgSelCustomers* d) {
         EXPECT_TRUE(d->IsModalRunning());
         d->btnCancel->click();
       }});
  W->btnAddClients->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Загальна сума покупок має бути числом.")});
  EXPECT_TRUE(Listed().isEmpty());
}

TEST_F(MassSendSms, a_client_picked_twice_is_listed_once) {
  TCagentChoice choice(2003);
  W->btnAddClient->click();
  W->btnAddClient->click();
  EXPECT_EQ(Listed(), QStringList{QStringLiteral("2003")});
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_SMSQUEUE")).toInt(), 1);
}

TEST_F(MassSendSms, each_valid_number_gets_the_message_once_after_the_question) {
  // By result: 2001 and 2002 share 380671234567, 2003 gives 380501234567, 2004 is too short, 2005
  // holds two numbers in one field, and 2009 gives 380509999999, which the database trigger
  // refuses.
  const struct {
    int Id;
    const char* Phone;
  } phones[] = {{2001, "(067) 123-45-67"},        {2002, "+38 067 123 45 67"},
                {2003, "80501234567;"},           {2004, "12345"},
                {2005, "0671234567, 0501234567"}, {2009, "050 999 99 99"}};
  QString sql;
  for (const auto& p : phones)
    sql += QStringLiteral(
               "UPDATE R_CONTRAGENTS SET PHONE = '%1' WHERE ID = %2; "
               "INSERT INTO S_SMSQUEUE (CLIENT_ID) VALUES (%2); ")
               .arg(QLatin1String(p.Phone))
               .arg(p.Id);
  Sql(sql);
  W->fdsSMSQueue->FullRefresh();
  W->fdsSMSQueue->FetchAll();
  ASSERT_EQ(W->fdsSMSQueue->RecordCount(), 6);

  // The window starts with a text; an empty one counts a part per recipient but sends nothing.
  EXPECT_EQ(W->memSMSText->toPlainText(), QStringLiteral("Текст повідомлення"));
  W->memSMSText->clear();
  EXPECT_EQ(
      W->lblCount->text(),
      QStringLiteral("У вашому повідомленні 0 символів. Ви збираєтесь відправити 6 повідомлень."));
  W->btnSend->click();
  EXPECT_TRUE(Messages()->Texts().isEmpty());

  // 70 div 70 + 1 is 2 parts. The label multiplies by the 6 listed clients and shows 12, whereas
  // the question counts 3 distinct valid numbers and asks about 6.
  const QString text = QString(70, QLatin1Char('a'));  // 70 letters: two parts
  QTest::keyClicks(W->memSMSText, text);
  EXPECT_EQ(W->lblCount->text(),
            QStringLiteral(
                "У вашому повідомленні 70 символів. Ви збираєтесь відправити 12 повідомлень."));

  Messages()->Queue({TMsgAnswer::No, {}});
  W->btnSend->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Відправити повідомлення на 3 номерів (6 СМС)?")});
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_LOGSMS")).toInt(), 0);

  Messages()->Clear();
  W->btnSend->click();
  // The shared number of 2001 and 2002 appears once, and the refused one is absent without having
  // undone the other two.
  EXPECT_EQ(StoredColumn(QStringLiteral("select SMS_NUMBER from S_LOGSMS order by SMS_NUMBER")),
            (QStringList{QStringLiteral("380501234567"), QStringLiteral("380671234567")}));
  EXPECT_EQ(Stored(QStringLiteral(
                       "select count(*) from S_LOGSMS where SMS_TEXT = :T and SMS_TYPE is null"),
                   {{"T", text}})
                .toInt(),
            2);
  // 2 + 2 + 1 is 5 for six clients, because the repeated number is counted in none of the three
  // figures.
  const QString line = QStringLiteral(
      "Відправлено 2 повідомлень. Без правильного номера: 2. Не вдалося поставити в чергу: 1.");
  EXPECT_EQ(W->lblCount->text(), line);
  EXPECT_EQ(Messages()->Texts().last(), line);
  EXPECT_EQ(W->fdsSMSQueue->RecordCount(), 6) << "the list is kept";

  // A second click does not queue the same message again.
  EXPECT_FALSE(W->btnSend->isEnabled());
  QTest::mouseClick(W->btnSend, Qt::LeftButton);
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_LOGSMS")).toInt(), 2);
}

// Once the punctuation is gone, 10 digits get 38 in front, 11 digits starting with 8 get 3, and 12
// stay. The other lengths here give an empty result: 7 digits, 20 from two numbers, 13 from the +1
// one.
TEST(MassSmsRules, numbers_are_normalised_to_twelve_digits) {
  const struct {
    const char* Phone;
    const char* Number;
  } cases[] = {{"(067) 123-45-67", "380671234567"},
               {"+38 067 123 45 67", "380671234567"},
               {"80671234567", "380671234567"},
               {"380671234567", "380671234567"},
               {"067 123 45 67;", "380671234567"},
               {"067 123 45 67 ", "380671234567"},
               {"1234567", ""},
               {"0671234567, 0501234567", ""},
               {"", ""},
               {"+1 (212) 555-01-23-45", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(SmsNumberOf(QString::fromUtf8(c.Phone)), QString::fromUtf8(c.Number)) << c.Phone;
}

// Integer division, so a text of exactly 70 already counts as 2 parts and one of 140 as 3, while
// an empty text still counts as 1.
TEST(MassSmsRules, parts_are_the_length_div_seventy_plus_one) {
  const struct {
    int Length, Parts;
  } cases[] = {{0, 1}, {1, 1}, {69, 1}, {70, 2}, {139, 2}, {140, 3}};
  for (const auto& c : cases) EXPECT_EQ(SmsPartCount(c.Length), c.Parts) << c.Length;
}

}  // namespace
