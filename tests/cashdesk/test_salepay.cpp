// Payment on the sale screen against the real server: the payment step through the screen's
// button and the payment-form dialog, the money rows booked with the receipt (checked by SQL,
// adding up to the receipt), the payment written in the commit's own transaction, the paid
// field and its change, the printed receipt's list of payment forms, and the code button of
// the lines grid.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "d_bonuscalcs.h"
#include "pellixdouble.h"
#include "salefixture.h"
#include "u_cashdeskslots.h"
#include "u_dbgrid.h"

namespace SaleTest {
namespace {

// Has to match the contragent ID in the SeedPayments SQL, which also ties the client's accounts
// and bonus money to 311.
constexpr int kBonusClient = 311;
const char* const kCertCode = "4820000001201";  // a gift certificate on account 3121

// The static's initialiser runs the script on the first call in the process and is skipped
// afterwards. The script commits rows with fixed IDs, so a second run would insert the same IDs
// again.
void SeedPayments() {
  static const bool seeded = [] {
    // Form 7 money belongs to client 311 and form 6 money to account 3121, which the certificate
    // goods carry in MIN_AMOUNT. The 100000 on each is shared by the tests, far above the few sums
    // of at most 64.40 they spend. The last code, 4820000001218, is a second code for goods 101
    // and serves the code button test.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (311, "
        "'Бонусний клієнт', 'Бонус', 4, '311', 0);"
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID) VALUES (3111, 311, 'Бонусний', 101);"
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID, IS_DEFAULT) VALUES (3112, 311, "
        "'Основний', 1, 1);"
        "INSERT INTO M_MONEY (PAY_SUMM, PAY_FORM, INCOMING, EXT_CONTRAGENT, CURRENCY, COMMITED, "
        "DELETED) "
        "VALUES (100000, 7, 0, 311, 101, 1, 0);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MIN_AMOUNT) VALUES (120, 'Сертифікат', 8, 3121);"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (120, 120, '4820000001201');"
        "INSERT INTO M_MONEY (PAY_SUMM, PAY_FORM, INCOMING, EXT_BANK_ID, CURRENCY, COMMITED, "
        "DELETED) "
        "VALUES (100000, 6, 0, 3121, 102, 1, 0);"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (121, 101, '4820000001218');"
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// What the cashier enters in the payment-form dialog (null: left as preset).
struct TDialogInput {
  // Null and "0" differ: null skips the field and keeps what the dialog preset, while "0" is typed
  // over it. Fractions are written with a comma, as the cashier types them.
  const char* Bonus = nullptr;
  const char* Cert = nullptr;  // the certificate is scanned first
  const char* Cash = nullptr;
  const char* Term = nullptr;
  const char* Transfer = nullptr;
};

// Fixture for tests that pay a receipt. NextPayment queues the answer to the dialog, the test then
// triggers the payment, and MoneyRows and BookedSum read the outcome back from the database.
class SalePayment : public TSaleCase {
 protected:
  // SeedPayments adds a code to goods 101, which it does not create itself, so the common seed
  // goes first.
  void SetUp() override {
    SeedOnce();
    SeedPayments();
    TSaleCase::SetUp();
  }
  // A receipt of bread and milk (64.40) for the bonus client.
  void FillReceipt() {
    // 24.50 for bread plus 39.90 for milk gives the 64.40 the tests count with. ASSERT_EQ requires
    // a void function, and when it fails it leaves this helper, not the calling test.
    Sale->CreateNewCheck();
    Sale->ScanInput(QString::fromLatin1(kBread));
    Sale->ScanInput(QString::fromLatin1(kMilk));
    Sale->ScanInput(Card(kBonusClient));
    ASSERT_EQ(Sale->ClientID(), kBonusClient);
  }
  // Answers the next payment-form dialog by typing into its fields and pressing OK.
  void NextPayment(const TDialogInput& in) {
    // Call this before the action that opens the dialog. The lambda copies the input because it
    // runs after NextPayment has returned, when the caller's temporary is gone; the texts
    // themselves are string literals and stay valid.
    KorvenaTest::OnNextDialog<TdlgBonusCalcs>({[this, in](TdlgBonusCalcs* d) {
      if (in.Cert) Main->RouteScan(QString::fromLatin1(kCertCode));
      const std::pair<QLineEdit*, const char*> fields[] = {{d->enePayWithBonus, in.Bonus},
                                                           {d->enePayWithCert, in.Cert},
                                                           {d->enePayWithCash, in.Cash},
                                                           {d->enePayWithTerm, in.Term},
                                                           {d->enePayWithTransfer, in.Transfer}};
      for (const auto& [field, text] : fields) {
        if (!text) continue;
        // The preset is cleared first, otherwise the typed digits would be added to it. Real key
        // events are sent instead of setText so that the field handles the input as it does for a
        // cashier.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(text));
      }
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }});
  }
  // The receipt's undeleted money rows as "form/type/sum/booked", in order.
  QString MoneyRows(qint64 id) const {
    // Sorting by id inside the subquery gives the rows in the order they were written, for example
    // "7/1/30.00/0 1/3/34.40/0". Without rows the aggregate is null and the result an empty
    // string, which compares equal to "".
    return Scalar(
               "select list(r, ' ') from (select pay_form || '/' || pay_type || '/' || pay_summ || "
               "'/' || commited as r "
               "from m_money where doc_type = 3 and doc_id = :ID and deleted = 0 order by id)",
               {{"ID", id}})
        .toString();
  }
  QString BookedSum(qint64 id) const {
    // Rows still at commited = 0 are left out, so an unbooked payment gives 0. The sum is compared
    // as text, "64.40", which avoids floating-point rounding.
    return Scalar(
               "select coalesce(sum(pay_summ), 0) from m_money where doc_type = 3 and doc_id = :ID "
               "and deleted = 0 and "
               "commited = 1",
               {{"ID", id}})
        .toString();
  }
};

// A payment wholly in cash, by card or by transfer stores just the form at the button, and its row
// appears at commit. Bonus, certificate and mixed payments write their rows at the button with
// commited = 0, and the commit turns them to 1.
TEST_F(SalePayment, the_payment_button_sets_the_form_and_the_rows_book_the_receipt_sum_on_commit) {
  // In the five-part case the other parts make 20 + 10 + 14.39 + 0.01 = 44.40, so 20.00 of the 25
  // in cash is booked and 5 is change. Likewise 100 in cash is booked as 64.40.
  struct {
    const char* Name;
    TDialogInput Input;
    int Form;
    // An empty text skips the check of the paid field, as in the mixed case.
    const char* Paid;    // edtPayed after the step
    const char* Before;  // rows written by the step
    const char* After;   // rows once the receipt is closed
  } cases[] = {
      {"cash with change", {.Cash = "100"}, 1, "100", "", "1/3/64.40/1"},
      {"bonus covers the sum",
       {.Bonus = "64,40", .Cash = "0"},
       7,
       "64,4",
       "7/1/64.40/0",
       "7/1/64.40/1"},
      {"certificate covers the sum",
       {.Cert = "64,40", .Cash = "0"},
       6,
       "64,4",
       "6/1/64.40/0",
       "6/1/64.40/1"},
      {"card terminal", {.Cash = "0", .Term = "64,40"}, 3, "64,4", "", "3/1/64.40/1"},
      {"bank transfer", {.Cash = "0", .Transfer = "64,40"}, 2, "64,4", "", "2/1/64.40/1"},
      {"five parts, one of 0.01",
       {.Bonus = "20", .Cert = "10", .Cash = "25", .Term = "14,39", .Transfer = "0,01"},
       5,
       "",
       "7/1/20.00/0 6/1/10.00/0 1/3/20.00/0 3/1/14.39/0 2/1/0.01/0",
       "7/1/20.00/1 6/1/10.00/1 1/3/20.00/1 3/1/14.39/1 2/1/0.01/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FillReceipt();
    const qint64 id = Sale->CheckID();
    ASSERT_DOUBLE_EQ(Header("SLL_SUMM"), 64.40);
    NextPayment(c.Input);
    QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
    // The form is checked in the screen's dataset and in the table, since the button has to store
    // it before the receipt is closed.
    EXPECT_EQ(Sale->fdsHeaders->FieldValue("PAY_FORM").toInt(), c.Form);
    EXPECT_EQ(Scalar("select pay_form from out_check where id = :ID", {{"ID", id}}).toInt(),
              c.Form);
    if (*c.Paid) {
      EXPECT_EQ(Sale->edtPayed->text(), QString::fromUtf8(c.Paid));
    }
    // Must be read before CommitCheck, which adds or books the rows.
    EXPECT_EQ(MoneyRows(id), QString::fromLatin1(c.Before));
    Sale->CommitCheck();
    EXPECT_EQ(Scalar("select commited from out_check where id = :ID", {{"ID", id}}).toInt(), 1);
    EXPECT_EQ(MoneyRows(id), QString::fromLatin1(c.After));
    EXPECT_EQ(BookedSum(id), QStringLiteral("64.40")) << "the booked rows add up to the receipt";
  }
  // Checked once after the loop: no case may have shown the cashier a message.
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
}

TEST_F(SalePayment, paying_again_replaces_the_payment_and_a_closed_receipt_keeps_its_own) {
  FillReceipt();
  const qint64 id = Sale->CheckID();
  // 40 in cash is more than needed: 64.40 - 30 leaves 34.40 for the cash row.
  NextPayment({.Bonus = "30", .Cash = "40"});
  QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
  ASSERT_EQ(MoneyRows(id), QStringLiteral("7/1/30.00/0 1/3/34.40/0"));
  NextPayment({.Bonus = "64,40", .Cash = "0"});
  QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
  EXPECT_EQ(MoneyRows(id), QStringLiteral("7/1/64.40/0"));
  // The two replaced rows remain in the table, marked deleted and never booked, so they count in
  // neither MoneyRows nor BookedSum.
  EXPECT_EQ(Scalar("select count(*) from m_money where doc_id = :ID and doc_type = 3 and deleted = "
                   "1 and commited = 0",
                   {{"ID", id}})
                .toInt(),
            2);
  // Cancelled: nothing changes.
  KorvenaTest::OnNextDialog<TdlgBonusCalcs>({[](TdlgBonusCalcs* d) { d->CancelDialog(); }});
  QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
  EXPECT_EQ(MoneyRows(id), QStringLiteral("7/1/64.40/0"));
  Sale->CommitCheck();
  // The closed receipt refuses a new payment; its booked rows stay.
  EXPECT_TRUE(Aborted([&] { Sale->btnPayWithBonusClick(); }));
  // Comparing the whole list also proves that the earlier payments and the cancelled dialog showed
  // no message.
  EXPECT_EQ(Messages.Texts(), QStringList{"Закритий чек змінювати не можна."});
  EXPECT_EQ(MoneyRows(id), QStringLiteral("7/1/64.40/1"));
}

// The commit asks for the payment first and writes it in the same transaction as the booking.
class SaleAlwaysPayForm : public SalePayment {
 protected:
  // The setting is in place before the base SetUp and is taken back after the base TearDown, so it
  // covers the fixture's whole life. The change is committed to the database, and without the
  // reset later tests would be asked for a payment at commit too.
  void SetUp() override {
    SetVimoBehaviour("    always_set_payform: true\n");
    SalePayment::SetUp();
  }
  void TearDown() override {
    SalePayment::TearDown();
    SetVimoBehaviour({});
  }
  static void SetVimoBehaviour(const QString& extra) {
    // Overwrites the whole block, so both strict flags are written again on each call. The extra
    // text lands under cashdesk and therefore needs four spaces of indent and a closing line
    // break; an empty one restores the plain block. It sits inside an SQL literal, so it must not
    // contain a single quote.
    KorvenaTest::RunIsql(QStringLiteral("UPDATE S_BLOCKYAML SET BLOCK_CONTENT = 'Behaviour:\n  "
                                        "cashdesk:\n    strict_new_check: false\n"
                                        "    strict_close_check: false\n%1' WHERE BLOCK_TYPE = "
                                        "'app_vimo' AND BLOCK_NAME = 'default'; "
                                        "COMMIT;")
                             .arg(extra));
  }
};

TEST_F(SaleAlwaysPayForm, the_commit_pays_first_and_a_failed_booking_leaves_no_payment) {
  FillReceipt();
  const qint64 id = Sale->CheckID();
  // Cancelled: the receipt stays open.
  KorvenaTest::OnNextDialog<TdlgBonusCalcs>({[](TdlgBonusCalcs* d) { d->CancelDialog(); }});
  // Cancelling the dialog aborts the commit itself, before the receipt is booked.
  EXPECT_TRUE(Aborted([&] { Sale->CommitCheck(); }));
  EXPECT_EQ(Scalar("select commited from out_check where id = :ID", {{"ID", id}}).toInt(), 0);
  // The server refuses the booking: neither the payment's rows nor its form stay.
  KorvenaTest::RunIsql(
      QStringLiteral("SET TERM ^ ; CREATE TRIGGER TEST_FAIL_BOOKING FOR OUT_CHECK AFTER UPDATE "
                     "POSITION 20 AS BEGIN "
                     "IF (NEW.COMMITED = 1 AND OLD.COMMITED = 0) THEN EXCEPTION E_USER "
                     "'ERROR_TEST' || ASCII_CHAR(13) || "
                     "ASCII_CHAR(10) || 'Збій'; END^ SET TERM ; ^ COMMIT;"));
  // The trigger raises its exception when commited goes from 0 to 1, so the payment is entered
  // normally and the failure comes at the booking.
  NextPayment({.Bonus = "30", .Cash = "40"});
  Messages.Clear();
  // The result is kept in a variable so that the trigger is dropped before anything is checked;
  // the second commit below needs it gone.
  const bool failed = Aborted([&] { Sale->CommitCheck(); });
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_FAIL_BOOKING; COMMIT;"));
  EXPECT_TRUE(failed);
  // The cashier sees the part of the exception text after the line break, "Збій", and not the
  // ERROR_TEST mark before it.
  EXPECT_EQ(Messages.Texts(),
            QStringList{"Чек не закрито: Збій.\nЧек залишився відкритим; закрийте його ще раз."})
      << "the cashier is told";
  EXPECT_EQ(MoneyRows(id), QString());
  // Counts deleted rows as well, which MoneyRows hides: zero means the rows were rolled back, not
  // marked deleted.
  EXPECT_EQ(Scalar("select count(*) from m_money where doc_id = :ID and doc_type = 3", {{"ID", id}})
                .toInt(),
            0);
  // Form 1 is what the receipt had before the attempt; a mixed payment that survived the rollback
  // would show 5.
  EXPECT_EQ(Scalar("select pay_form || '/' || commited from out_check where id = :ID", {{"ID", id}})
                .toString(),
            "1/0");
  // Then it goes through: the rows are booked with the receipt.
  NextPayment({.Bonus = "30", .Cash = "40"});
  // The failed attempt left no payment behind, so this commit asks again and needs its own queued
  // answer.
  Sale->CommitCheck();
  EXPECT_EQ(Scalar("select pay_form || '/' || commited from out_check where id = :ID", {{"ID", id}})
                .toString(),
            "5/1");
  EXPECT_EQ(MoneyRows(id), QStringLiteral("7/1/30.00/1 1/3/34.40/1"));
  EXPECT_EQ(BookedSum(id), QStringLiteral("64.40"));
}

TEST_F(SalePayment, the_sum_and_the_change_are_shown_in_one_money_format) {
  FillReceipt();
  // Qt gives a widget keyboard focus only in the active window, so the window is activated before
  // setFocus.
  QApplication::setActiveWindow(Main.get());
  Sale->edtPayed->setFocus();
  Sale->edtPayed->selectAll();
  QTest::keyClicks(Sale->edtPayed, QStringLiteral("1100"));
  EXPECT_EQ(Sale->lblCheckSumm->text(), QStringLiteral("Всього по чеку:\t64,40 грн."));
  // 1100 - 64.40 = 1035.60. The thousands are split by a no-break space, U+00A0, so an ordinary
  // space here would not match.
  EXPECT_EQ(Sale->lblRest->text(), QStringLiteral("Решта: 1\u00A0035,60 грн."));
}

TEST_F(SalePayment, the_paid_field_shows_what_is_typed_and_the_change_and_stores_it_when_left) {
  FillReceipt();
  const qint64 id = Sale->CheckID();
  QApplication::setActiveWindow(Main.get());
  Sale->edtPayed->setFocus();
  Sale->edtPayed->selectAll();
  // The steps build on one another. "1" is below 64.40 and shows no change; "00." makes "100,"
  // with the dot turned into a comma; in "5x" the x is dropped, giving 100.5 - 64.40 = 36.10; two
  // backspaces then remove the 5 and the comma.
  const struct {
    const char* Keys;
    const char* Text;
    const char* Rest;
  } steps[] = {{"1", "1", ""},
               {"00.", "100,", "Решта: 35,60 грн."},
               {"5x", "100,5", "Решта: 36,10 грн."},
               {"\b\b", "100", "Решта: 35,60 грн."}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Keys);
    for (const char* k = s.Keys; *k; ++k) {
      // '\b' in the step strings marks a Backspace press; other characters are typed as text, one
      // at a time.
      if (*k == '\b')
        QTest::keyClick(Sale->edtPayed, Qt::Key_Backspace);
      else
        QTest::keyClicks(Sale->edtPayed, QString(QLatin1Char(*k)));
    }
    EXPECT_EQ(Sale->edtPayed->text(), QString::fromUtf8(s.Text));
    EXPECT_EQ(Sale->lblRest->text(), QString::fromUtf8(s.Rest));
  }
  EXPECT_EQ(Scalar("select count(*) from out_check where id = :ID and coalesce(pay_summ, 0) = 0",
                   {{"ID", id}})
                .toInt(),
            1)
      << "nothing is stored per key";
  // A receipt event (this or another till) refreshes the list; what is being typed stays.
  Sale->ProcessEvent(QStringLiteral("out_check_changed"), 1);
  // The refreshed header still holds no paid sum, so taking the field from it would wipe out the
  // 100 being typed.
  EXPECT_EQ(Sale->edtPayed->text(), QStringLiteral("100"));
  EXPECT_EQ(Sale->lblRest->text(), QStringLiteral("Решта: 35,60 грн."));
  // Leaving the field stores it.
  QTest::keyClick(Sale->edtPayed, Qt::Key_Tab);
  // Polled, so the store need not be finished when the Tab key press returns.
  EXPECT_TRUE(KorvenaTest::WaitUntil([&] {
    return Scalar("select pay_summ from out_check where id = :ID", {{"ID", id}}).toString() ==
           QStringLiteral("100.00");
  })) << Scalar("select pay_summ from out_check where id = :ID", {{"ID", id}})
             .toString()
             .toStdString();
  EXPECT_EQ(Sale->lblRest->text(), QStringLiteral("Решта: 35,60 грн."));
  // A mixed payment counts the change against its cash part and leaves PAY_SUMM alone.
  NextPayment({.Bonus = "30", .Cash = "40"});
  QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
  Sale->edtPayed->selectAll();
  QTest::keyClicks(Sale->edtPayed, QStringLiteral("50"));
  // The cash part is 64.40 - 30 = 34.40, so 50 gives 15.60 change. Against the full receipt 50
  // would not be enough.
  EXPECT_EQ(Sale->lblRest->text(), QStringLiteral("Решта: 15,60 грн."));
  EXPECT_EQ(Scalar("select pay_summ from out_check where id = :ID", {{"ID", id}}).toString(),
            QStringLiteral("100.00"));
}

// The JSON is compared as text, so the order of the keys and the way numbers are written matter
// too.
TEST_F(SalePayment, the_printed_receipt_lists_its_payment_forms) {
  Sale->ScanInput(QString::fromLatin1(kBread));  // 24.50
  Sale->edtPayed->setText(QStringLiteral("50"));
  Sale->CommitCheck();
  const int id = static_cast<int>(Sale->CheckID());
  // "value" is the receipt's sum, "provided" the cash handed over and "remains" the change: 50 -
  // 24.50 = 25.50.
  EXPECT_EQ(Sale->BuildPaymentsArray(id).dump(),
            R"([{"name":"Готівка","value":24.5,"provided":50.0,"remains":25.5}])");
  Sale->CreateNewCheck();
  Sale->ScanInput(QString::fromLatin1(kMilk));  // 39.90
  const int card = static_cast<int>(Sale->CheckID());
  // A paid sum of 50 is stored on purpose: a card payment must still list the receipt's own 39.90,
  // with no handed-over sum and no change.
  Exec("update out_check set pay_form = 3, pay_summ = 50 where id = :ID", {{"ID", card}});
  EXPECT_EQ(Sale->BuildPaymentsArray(card).dump(), R"([{"name":"Платіжна картка","value":39.9}])");
  // An id without a receipt gives an empty array, not an error.
  EXPECT_EQ(Sale->BuildPaymentsArray(-1).dump(), "[]");
}

using TCorrectBarcodeStandIn = KorvenaTest::TSharedDialogStandIn<&TCashdeskSlots::CorrectBarcode>;

TEST_F(SalePayment, the_code_button_of_a_line_writes_the_chosen_code_of_its_goods) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  TDBGrid* grid = Sale->edbContents;
  grid->SetCurrentField(QStringLiteral("TOVAR_CODE"));
  {
    // No dialog in this program: the cashier is told so and the line stays.
    TCorrectBarcodeStandIn none(nullptr);
    grid->PressCellButton(grid->View()->currentIndex());
  }
  EXPECT_EQ(Messages.Texts().size(), 1);
  int askedFor = 0;
  {
    // Plays the dialog: it records which goods it was asked about and returns their second code
    // from SeedPayments.
    TCorrectBarcodeStandIn chooser(
        [&](const TWindowContext&, int tovarId) -> std::optional<QString> {
          askedFor = tovarId;
          return QStringLiteral("4820000001218");
        });
    grid->PressCellButton(grid->View()->currentIndex());
  }
  EXPECT_EQ(askedFor, 101);
  // The new code belongs to the same goods, so quantity, sum and tovar_id stay as they were.
  EXPECT_EQ(Lines(), QStringList{"4820000001218 x 1 = 24.50"});
  EXPECT_EQ(Scalar("select tovar_code || '/' || tovar_id from out_checkbody where check_id = :ID",
                   {{"ID", Sale->CheckID()}})
                .toString(),
            QStringLiteral("4820000001218/101"));
}

TEST_F(SalePayment, a_reopened_mixed_receipt_closes_again_with_money_rows_that_sum_to_it) {
  FillReceipt();
  const qint64 id = Sale->CheckID();
  NextPayment({.Bonus = "30", .Cash = "40"});
  QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
  Sale->CommitCheck();
  EXPECT_EQ(BookedSum(id), QStringLiteral("64.40"));
  // Reopened: the payment is un-booked but kept; closed again it is booked again, whole.
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  // On a closed receipt DeleteCheck reopens it, here with a senior's login queued beforehand. The
  // money rows go back to commited = 0 and are not marked deleted.
  Sale->DeleteCheck();
  EXPECT_EQ(MoneyRows(id), QStringLiteral("7/1/30.00/0 1/3/34.40/0"));
  // No dialog answer is queued: the kept rows still add up to 64.40 and are simply booked again.
  Sale->CommitCheck();
  EXPECT_EQ(MoneyRows(id), QStringLiteral("7/1/30.00/1 1/3/34.40/1"));
  EXPECT_EQ(BookedSum(id), QStringLiteral("64.40"));
  // Reopened and changed: the old payment no longer adds up, so the receipt does not close
  // until it is paid again.
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  Sale->DeleteCheck();
  // A second milk raises the receipt to 64.40 + 39.90 = 104.30, while the kept rows still total
  // 64.40.
  Sale->ScanInput(QString::fromLatin1(kMilk));
  Messages.Clear();
  EXPECT_TRUE(Aborted([&] { Sale->CommitCheck(); }));
  EXPECT_EQ(Messages.Texts(),
            QStringList{
                "Чек не закрито: Оплата не дорівнює сумі чека: вкажіть оплату чека ще раз (кнопка "
                "«Вказати спосіб оплати»).\nЧек залишився відкритим; закрийте його ще раз."});
  EXPECT_EQ(Scalar("select commited from out_check where id = :ID", {{"ID", id}}).toInt(), 0);
  // 104.30 - 30 leaves 74.30 for cash, so 80 covers it and the rest is change.
  NextPayment({.Bonus = "30", .Cash = "80"});
  QTest::mouseClick(Sale->btnPayWithBonus, Qt::LeftButton);
  Sale->CommitCheck();
  EXPECT_EQ(Scalar("select commited from out_check where id = :ID", {{"ID", id}}).toInt(), 1);
  EXPECT_EQ(BookedSum(id), QStringLiteral("104.30"));
  // A bonus receipt whose rows are gone is refused rather than booked as cash.
  Sale->CreateNewCheck();
  Sale->ScanInput(QString::fromLatin1(kBread));
  // Sets the bonus form directly in the table, bypassing the payment step that would write the
  // rows. The refresh that follows lets the screen's dataset see the form before the commit.
  Exec("update out_check set pay_form = 7 where id = :ID", {{"ID", Sale->CheckID()}});
  Sale->fdsHeaders->Refresh();
  EXPECT_TRUE(Aborted([&] { Sale->CommitCheck(); }));
  // Deleted rows are counted too, so zero shows that the refused commit left no money row of any
  // form.
  EXPECT_EQ(Scalar("select count(*) from m_money where doc_type = 3 and doc_id = :ID",
                   {{"ID", Sale->CheckID()}})
                .toInt(),
            0);
}

}  // namespace
}  // namespace SaleTest
