// Payment of a receipt on the real server: the decision table with the money rows read back by
// SQL, the refusals, re-paying, a failure in the middle of the rows, and the dialog itself.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "d_bonuscalcs.h"
#include "money/u_moneyinput.h"
#include "test_forms_fixture.h"
#include "u_abort.h"
#include "u_cashsql.h"
#include "u_paystep.h"
#include "u_receiptpay.h"

using namespace FormsTest;

namespace {

using ReceiptPayment = TFormsTest;

constexpr int kBuyer = 7101;  // a regular client with 500 of bonus
constexpr int kBonusAccount = 7201;
constexpr int kMoneyAccount = 7202;  // the client's default money account
constexpr int kCertAccount = 7301;   // a certificate holding 300
constexpr int kCashier = 7401;

void SeedPayments() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (7101, 'Олена Бонусна', "
        "'Олена', 4); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (7102, 'Покупець', 'Покупець', "
        "0); "
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID) VALUES (7201, 7101, 'Бонусний', 101); "
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID, IS_DEFAULT) VALUES (7203, 7101, "
        "'Інший', 1, 0); "
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, CURRENCY_ID, IS_DEFAULT) VALUES (7202, 7101, "
        "'Основний', 1, 1); "
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (7401, 'Каса', 'Перша', "
        "1, 'kasa1'); "
        // Granted: 500 of bonus to the client, 300 on the certificate (outgoing rows).
        "INSERT INTO M_MONEY (PAY_SUMM, PAY_FORM, INCOMING, EXT_CONTRAGENT, CURRENCY, COMMITED, "
        "DELETED) "
        "VALUES (500, 7, 0, 7101, 101, 1, 0); "
        "INSERT INTO M_MONEY (PAY_SUMM, PAY_FORM, INCOMING, EXT_BANK_ID, CURRENCY, COMMITED, "
        "DELETED) "
        "VALUES (300, 6, 0, 7301, 102, 1, 0); "
        // Not booked, so not available.
        "INSERT INTO M_MONEY (PAY_SUMM, PAY_FORM, INCOMING, EXT_CONTRAGENT, CURRENCY, COMMITED, "
        "DELETED) "
        "VALUES (1000, 7, 0, 7101, 101, 0, 0); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (7501, 'Чай', 1); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7501, 7501, '4820000075010'); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MIN_AMOUNT) VALUES (7502, 'Сертифікат 300', 8, "
        "7301); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7502, 7502, '2900000073017'); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// An open receipt of one line at the price, for the buyer, under the operator (0: none).
int NewReceipt(const char* price, int buyer = kBuyer, int operatorId = kCashier) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(QStringLiteral(
      "insert into OUT_CHECK (EXT_CONTRAGENT, OPERATOR, STORAGE, CACHEDESK, DOC_DATE) "
      "values (:B, :O, 1, 0, '2026-03-02') returning ID"));
  q.SetParam(QStringLiteral("B"), buyer);
  q.SetParam(QStringLiteral("O"), operatorId > 0 ? QVariant(operatorId) : QVariant());
  q.ExecQuery();
  const int id = q.Value("ID").toInt();
  q.Close();
  main->ftrWrite()->Commit();
  Exec(
      "insert into VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT, OUT_PRICE, SLL_PRICE) values (:C, "
      "7501, 1, :P, :P)",
      {{"C", id}, {"P", QVariant::fromValue(TDecimal::Parse(QString::fromLatin1(price)))}});
  return id;
}

TDecimal D(const char* text) { return TDecimal::Parse(QString::fromLatin1(text)); }

// The receipt's undeleted money rows as "form/type/sum/currency/account/operator destination".
QStringList MoneyRows(int checkId) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral(
      "select PAY_FORM, PAY_TYPE, PAY_SUMM, CURRENCY, EXT_BANK_ID, OPERATOR, INCOMING, DOC_TYPE, "
      "STORAGE, PAY_DATE, DESTINATION from M_MONEY where DOC_ID = :ID and DELETED = 0 order by "
      "ID"));
  q.SetParam(QStringLiteral("ID"), checkId);
  QStringList rows;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    EXPECT_EQ(q.Value("INCOMING").toInt(), 1);
    EXPECT_EQ(q.Value("DOC_TYPE").toInt(), 3);
    EXPECT_EQ(q.Value("STORAGE").toInt(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PAY_DATE")).AsDate(), QDate(2026, 3, 2));
    rows << QStringLiteral("%1/%2/%3/%4/%5/%6 %7")
                .arg(q.Value("PAY_FORM").toInt())
                .arg(q.Value("PAY_TYPE").toInt())
                .arg(q.FieldByName(QStringLiteral("PAY_SUMM")).AsDecimal().ToString(2))
                .arg(q.Value("CURRENCY").toInt())
                .arg(q.Value("EXT_BANK_ID").toInt())
                .arg(q.Value("OPERATOR").toInt())
                .arg(q.FieldByName(QStringLiteral("DESTINATION")).AsString());
  }
  q.Close();
  return rows;
}

QString CashSum(const QString& sql, int checkId) {
  return CashDecimal(Scalar(sql, {{"ID", checkId}})).ToString(2);
}

QString MoneySum(int checkId) {
  return CashSum(
      QStringLiteral(
          "select coalesce(sum(PAY_SUMM), 0) from M_MONEY where DOC_ID = :ID and DELETED = 0"),
      checkId);
}

int PayFormOf(int checkId) {
  return Scalar("select PAY_FORM from OUT_CHECK where ID = :ID", {{"ID", checkId}}).toInt();
}

TEST_F(ReceiptPayment, the_decision_table_gives_the_form_and_rows_that_add_up_to_the_receipt) {
  SeedPayments();
  struct {
    const char* Name;
    TPaymentParts Parts;
    int Form;
    QStringList Rows;  // "%N" stands for the receipt's number
    const char* Paid;  // empty: not shown (mixed)
    const char* Change;
  } cases[] = {
      {"cash covers the sum", {D("100"), {}, {}, {}, {}}, 1, {}, "100.00", "0.00"},
      {"cash over the sum gives change", {D("150"), {}, {}, {}, {}}, 1, {}, "150.00", "50.00"},
      {"bonus covers the sum",
       {{}, {}, {}, D("100"), {}},
       7,
       {"7/1/100.00/101/7201/7401 Оплата за чек №%N з бонусного рахунку."},
       "100.00",
       "0.00"},
      {"certificate covers the sum",
       {{}, {}, D("100"), {}, {}},
       6,
       {"6/1/100.00/102/7301/7401 Оплата за чек №%N сертифікатом."},
       "100.00",
       "0.00"},
      {"terminal covers the sum", {{}, D("100"), {}, {}, {}}, 3, {}, "100.00", "0.00"},
      {"transfer covers the sum", {{}, {}, {}, {}, D("100")}, 2, {}, "100.00", "0.00"},
      // Cash typed over the whole sum does not hide the certificate: the cash is change.
      {"cash and a covering certificate",
       {D("100"), {}, D("100"), {}, {}},
       6,
       {"6/1/100.00/102/7301/7401 Оплата за чек №%N сертифікатом."},
       "100.00",
       "100.00"},
      {"five parts, one of them 0.01",
       {D("20"), D("9.99"), D("40"), D("30"), D("0.01")},
       5,
       {"7/1/30.00/101/7201/7401 Часткова оплата за чек №%N з бонусного рахунку.",
        "6/1/40.00/102/7301/7401 Часткова оплата за чек №%N сертифікатом.",
        "1/3/20.00/1/7202/7401 Часткова оплата за чек №%N готівкою.",
        "3/1/9.99/1/7202/7401 Часткова оплата за чек №%N по терміналу.",
        "2/1/0.01/1/7202/7401 Часткова оплата за чек №%N перерахунком."},
       "",
       "0.00"},
      {"cash and card with change",
       {D("50"), D("60"), {}, {}, {}},
       5,
       {"1/3/40.00/1/7202/7401 Часткова оплата за чек №%N готівкою.",
        "3/1/60.00/1/7202/7401 Часткова оплата за чек №%N по терміналу."},
       "",
       "10.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int id = NewReceipt("100");
    const QString number =
        Scalar("select NUMBER from OUT_CHECK where ID = :ID", {{"ID", id}}).toString();
    const TPaymentPlan plan = PayReceipt(Main(), id, c.Parts, kCertAccount);
    EXPECT_EQ(plan.PayForm, c.Form);
    EXPECT_EQ(PayFormOf(id), c.Form);
    QStringList expected;
    for (const QString& r : c.Rows) expected << QString(r).replace(QStringLiteral("%N"), number);
    EXPECT_EQ(MoneyRows(id), expected);
    if (!c.Rows.isEmpty()) {
      EXPECT_EQ(MoneySum(id), QStringLiteral("100.00"));
    }
    EXPECT_EQ(plan.HasPaid, *c.Paid != 0);
    if (plan.HasPaid) {
      EXPECT_EQ(plan.Paid.ToString(2), QString::fromLatin1(c.Paid));
    }
    EXPECT_EQ(plan.Change.ToString(2), QString::fromLatin1(c.Change));
  }
}

TEST_F(ReceiptPayment, refusals_write_nothing_and_keep_the_earlier_payment) {
  SeedPayments();
  const int id = NewReceipt("100");
  PayReceipt(Main(), id, {D("40"), {}, {}, D("60"), {}}, 0);
  const QStringList before = MoneyRows(id);
  ASSERT_EQ(before.size(), 2);
  const struct {
    const char* Name;
    TPaymentParts Parts;
    int Certificate;
    const char* Message;
  } cases[] = {
      {"paid less than the sum",
       {D("50"), {}, {}, {}, {}},
       0,
       "Оплачено 50,00 з 100,00: не вистачає 50,00."},
      {"bonus over the balance",
       {{}, {}, {}, D("500.01"), {}},
       0,
       "Недостатньо бонусів: доступно 500,00."},
      {"certificate over its balance",
       {{}, {}, D("300.01"), {}, {}},
       kCertAccount,
       "На сертифікаті недостатньо коштів: доступно 300,00."},
      {"certificate never scanned",
       {{}, {}, D("10"), {}, {}},
       0,
       "Сертифікат не вказано: відскануйте його код."},
      {"card over the sum",
       {{}, D("120"), {}, {}, {}},
       0,
       "Безготівкова оплата (120,00) перевищує суму чеку (100,00)."},
      {"a negative part",
       {D("110"), D("-10"), {}, {}, {}},
       0,
       "Сума оплати не може бути від'ємною."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString refused;
    try {
      PayReceipt(Main(), id, c.Parts, c.Certificate);
    } catch (const EPaymentRefused& e) {
      refused = e.Text();
    }
    EXPECT_EQ(refused, QString::fromUtf8(c.Message));
    EXPECT_EQ(MoneyRows(id), before);
    EXPECT_EQ(PayFormOf(id), 5);
  }
}

TEST_F(ReceiptPayment, paying_again_withdraws_the_earlier_rows_and_may_spend_their_balance_again) {
  SeedPayments();
  const int id = NewReceipt("400");
  PayReceipt(Main(), id, {{}, {}, {}, D("400"), {}}, 0);
  Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
  EXPECT_EQ(
      CashSum("select coalesce(sum(PAY_SUMM), 0) from M_MONEY where DOC_ID = :ID and COMMITED = 1",
              id),
      QStringLiteral("400.00"))
      << "closing the receipt books its payment";
  EXPECT_EQ(BonusBalance(Main(), kBuyer).ToString(2), QStringLiteral("100.00"));
  // Another receipt cannot spend the bonus this one holds.
  const int other = NewReceipt("200");
  EXPECT_THROW(PayReceipt(Main(), other, {{}, {}, {}, D("200"), {}}, 0), EPaymentRefused);
  // Reopened and paid again: the 400 it held are available to it, the old rows are withdrawn.
  Exec("update OUT_CHECK set COMMITED = 0 where ID = :ID", {{"ID", id}});
  const int before =
      Scalar("select count(*) from M_MONEY where DOC_ID = :ID", {{"ID", id}}).toInt();
  PayReceipt(Main(), id, {D("100"), {}, {}, D("300"), {}}, 0);
  EXPECT_EQ(MoneyRows(id).size(), 2);
  EXPECT_EQ(MoneySum(id), QStringLiteral("400.00"));
  EXPECT_EQ(
      Scalar("select count(*) from M_MONEY where DOC_ID = :ID and DELETED = 1 and COMMITED = 0",
             {{"ID", id}})
          .toInt(),
      before);
}

TEST_F(ReceiptPayment, two_open_receipts_cannot_both_book_the_same_balance) {
  SeedPayments();
  Exec("insert into S_DISCOUNTS (ID, CAGENT_ID, DISCOUNT_SUMM) values (7603, :B, 1000)",
       {{"B", kBuyer}});
  const TDecimal bonus = BonusBalance(Main(), kBuyer);
  const TDecimal cert = CertificateBalance(Main(), kCertAccount);
  const struct {
    const char* Name;
    TPaymentParts Parts;
    TDecimal Balance;
    const char* Message;
  } cases[] = {
      {"bonus",
       {{}, {}, {}, D("1"), {}},
       bonus,
       "Недостатньо бонусів на рахунку клієнта: оплату чека потрібно змінити."},
      {"certificate",
       {{}, {}, D("1"), {}, {}},
       cert,
       "На сертифікаті недостатньо коштів: оплату чека потрібно змінити."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both receipts plan the whole balance; the first one closed spends it.
    const QString whole = c.Balance.ToString(2);
    TPaymentParts parts = c.Parts;
    (parts.Bonus.IsZero() ? parts.Cert : parts.Bonus) = c.Balance;
    const int first = NewReceipt(qPrintable(whole));
    const int second = NewReceipt(qPrintable(whole));
    PayReceipt(Main(), first, parts, kCertAccount);
    PayReceipt(Main(), second, parts, kCertAccount);
    Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", first}});
    const TFbExecResult refused = KorvenaTest::LivingContext().Main->fdbMain()->Execute(
        "update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", second}});
    EXPECT_EQ(refused.UserMessage(), QString::fromUtf8(c.Message));
    EXPECT_EQ(Scalar("select COMMITED from OUT_CHECK where ID = :ID", {{"ID", second}}).toInt(), 0);
    EXPECT_EQ(
        Scalar("select count(*) from M_MONEY where DOC_ID = :ID and COMMITED = 1", {{"ID", second}})
            .toInt(),
        0);
    Exec("update OUT_CHECK set COMMITED = 0 where ID = :ID",
         {{"ID", first}});  // gives the balance back
  }
  Exec("delete from S_DISCOUNTS where ID = 7603");
}

TEST_F(ReceiptPayment, a_failure_in_the_middle_of_the_rows_leaves_nothing) {
  SeedPayments();
  const int id = NewReceipt("100");
  PayReceipt(Main(), id, {{}, {}, {}, D("100"), {}}, 0);
  const QStringList before = MoneyRows(id);
  // The server refuses the terminal row, the fourth of five.
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ; CREATE TRIGGER TEST_FAIL_TERMINAL FOR M_MONEY BEFORE INSERT AS BEGIN "
      "IF (NEW.DESTINATION CONTAINING 'по терміналу') THEN EXCEPTION E_USER 'ERROR_TEST' || "
      "ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || 'Збій'; END^ SET TERM ; ^ COMMIT;"));
  const QString error = DbErrorOf([&] {
    PayReceipt(Main(), id, {D("20"), D("10"), D("40"), D("30"), {}}, kCertAccount);
  });
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_FAIL_TERMINAL; COMMIT;"));
  EXPECT_TRUE(error.contains(QStringLiteral("Збій"))) << error.toStdString();
  EXPECT_EQ(MoneyRows(id), before);
  EXPECT_EQ(PayFormOf(id), 7);
  EXPECT_EQ(Scalar("select count(*) from M_MONEY where DOC_ID = :ID", {{"ID", id}}).toInt(), 1);
}

TEST_F(ReceiptPayment, an_empty_operator_is_the_logged_in_user_and_no_buyer_has_no_bonus) {
  SeedPayments();
  Main()->Session().SetUser(kCashier, 1);
  const int id = NewReceipt("50", 7102, 0);
  PayReceipt(Main(), id, {D("20"), D("30"), {}, {}, {}}, 0);
  const QStringList rows = MoneyRows(id);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1/3/20.00/1/0/7401 "))) << rows[0].toStdString();
  EXPECT_THROW(PayReceipt(Main(), NewReceipt("50", 7102), {{}, {}, {}, D("50"), {}}, 0),
               EPaymentRefused);
}

// The dialog, driven by keys and scans; the step writes the payment.
TEST_F(ReceiptPayment, the_dialog_presets_scans_a_certificate_and_confirms_through_the_step) {
  SeedPayments();
  const int id = NewReceipt("500");
  Exec("update OUT_CHECK set PAY_FORM = 1 where ID = :ID", {{"ID", id}});
  TdlgBonusCalcs* d = dlgBonusCalcs(KorvenaTest::LivingContext());
  d->SetCertificateAcc(kCertAccount);  // left from an earlier receipt
  QString info, cash, cert, total;
  bool certUsable = true, bonusUsable = false;
  WhileModal(d, {[&] {
                   cash = d->enePayWithCash->text();
                   certUsable = !d->enePayWithCert->isReadOnly() || d->btnPayWithCert->isEnabled();
                   bonusUsable =
                       !d->enePayWithBonus->isReadOnly() && d->btnPayWithBonus->isEnabled();
                   total = d->eneBonusTotal->text();
                   info = d->lblInfo->text();
                   Main()->RouteScan(QStringLiteral("2900000073017"));
                 },
                 [&] {
                   cert = d->enePayWithCert->text();
                   EXPECT_EQ(d->enePayWithCash->text(), QStringLiteral("200,00"));
                   EXPECT_EQ(d->lblInfo->text(),
                             QStringLiteral("На сертифікаті 2900000073017 доступно 300 грн."));
                   QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
                 }});
  const TPayStepResult r = RunPaymentStep(Main(), id);
  EXPECT_EQ(cash, QStringLiteral("500,00")) << "a receipt paid by cash opens with cash preset";
  EXPECT_FALSE(certUsable) << "the earlier receipt's certificate is not offered";
  EXPECT_TRUE(bonusUsable);
  EXPECT_EQ(total, QStringLiteral("500,00"));
  EXPECT_EQ(info, QStringLiteral("Клієнт Олена Бонусна"));
  EXPECT_EQ(cert, QStringLiteral("300,00"));
  EXPECT_EQ(r.PayForm, 5);
  EXPECT_EQ(MoneySum(id), QStringLiteral("500.00"));
  EXPECT_EQ(MoneyRows(id).size(), 2);

  // F3 pays everything in cash; Escape writes nothing and aborts silently.
  WhileModal(d, {[&] { QTest::keyClick(d->enePayWithCash, Qt::Key_F3); }});
  EXPECT_EQ(RunPaymentStep(Main(), id).PayForm, 1);
  EXPECT_TRUE(MoneyRows(id).isEmpty());
  WhileModal(d, {[&] { QTest::keyClick(d, Qt::Key_Escape); }});
  EXPECT_THROW(RunPaymentStep(Main(), id), EAbort);
}

TEST_F(ReceiptPayment, the_dialog_refuses_an_unbookable_split_and_stays_open) {
  SeedPayments();
  TScriptedMessages messages;
  const int id = NewReceipt("100", 7102);
  TdlgBonusCalcs* d = dlgBonusCalcs(KorvenaTest::LivingContext());
  bool open = false;
  WhileModal(d, {[&] {
               EXPECT_TRUE(d->enePayWithBonus->isReadOnly()) << "no named client, no bonus";
               d->enePayWithCash->setText(QStringLiteral("60"));
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
               open = d->IsModalRunning() && d->ModalResult() == mrNone;
               d->CancelDialog();
             }});
  EXPECT_THROW(RunPaymentStep(Main(), id), EAbort);
  EXPECT_TRUE(open);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Оплачено 60,00 з 100,00: не вистачає 40,00.")});
  EXPECT_TRUE(MoneyRows(id).isEmpty());
}

TEST_F(ReceiptPayment, paid_field_keys_and_change) {
  SeedPayments();
  const struct {
    const char* Text;
    QChar Key;
    const char* Result;  // null: discarded
  } keys[] = {{"12", QLatin1Char('3'), "123"},  {"12", QLatin1Char('.'), "12,"},
              {"12,5", QChar(8), "12,"},        {"", QChar(8), ""},
              {"1", QLatin1Char('a'), nullptr}, {"1", QLatin1Char('-'), nullptr}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Text);
    const auto r = PaidFieldText(QString::fromUtf8(k.Text), k.Key);
    EXPECT_EQ(r.has_value(), k.Result != nullptr);
    if (r) {
      EXPECT_EQ(*r, QString::fromUtf8(k.Result));
    }
  }
  const int cash = NewReceipt("100");
  EXPECT_EQ(PaidFieldChange(Main(), cash, QStringLiteral("150,5")),
            QStringLiteral("Решта: 50,50 грн."));
  EXPECT_EQ(Scalar("select PAY_SUMM from OUT_CHECK where ID = :ID", {{"ID", cash}}).toString(),
            QStringLiteral("150.50"));
  EXPECT_EQ(PaidFieldChange(Main(), cash, QStringLiteral("90")), QString());
  EXPECT_EQ(PaidFieldChange(Main(), cash, QStringLiteral(",")), QString());
  const int mixed = NewReceipt("100");
  Exec("update OUT_CHECK set PAY_FORM = 5 where ID = :ID", {{"ID", mixed}});
  EXPECT_EQ(PaidFieldChange(Main(), mixed, QStringLiteral("500")), QString())
      << "no cash row, no change";
  PayReceipt(Main(), mixed, {D("40"), D("60"), {}, {}, {}}, 0);
  EXPECT_EQ(PaidFieldChange(Main(), mixed, QStringLiteral("50")),
            QStringLiteral("Решта: 10,00 грн."));
}

TEST_F(ReceiptPayment,
       bonus_granted_in_the_back_office_is_the_balance_the_payment_spends_and_no_settlement) {
  SeedPayments();
  const auto balance = [] { return BonusBalance(Main(), kBuyer).ToString(2); };
  const auto settlement = [] {
    return Scalar(
               "select SALDO_INCFIN || '/' || SALDO_OUTFIN from GETCALCS_CAGENT1(null, :ID, null, "
               "null)",
               {{"ID", kBuyer}})
        .toString();
  };
  const TDecimal start = BonusBalance(Main(), kBuyer);
  const QString settled = settlement();
  const auto plus = [&](const char* d) { return (start + D(d)).ToString(2); };
  Exec(
      "insert into S_DISCOUNTS (ID, CAGENT_ID, DISCOUNT_SUMM, DISCOUNT_NOTE) values (7601, :B, 50, "
      "'Подарунок')",
      {{"B", kBuyer}});
  EXPECT_EQ(balance(), plus("50"));
  Exec("update S_DISCOUNTS set DISCOUNT_SUMM = 80 where ID = 7601");
  EXPECT_EQ(balance(), plus("80"));
  Exec("insert into S_DISCOUNTS (ID, CAGENT_ID, DISCOUNT_SUMM) values (7602, :B, -20)",
       {{"B", kBuyer}});
  EXPECT_EQ(balance(), plus("60"));
  EXPECT_EQ(settlement(), settled) << "bonus rows are no money owed";
  // A receipt may spend the grant.
  const int id = NewReceipt("100");
  EXPECT_NO_THROW(PayReceipt(Main(), id, {{}, {}, {}, D("100"), {}}, 0));
  Exec("delete from S_DISCOUNTS where ID in (7601, 7602)");
  EXPECT_EQ(balance(), start.ToString(2))
      << "the receipt's bonus row is not booked until it is closed";
  EXPECT_EQ(Scalar("select DESTINATION from M_MONEY where DISCOUNT_ID = 7601 and PAY_SUMM = 80")
                .toString(),
            "Подарунок");
}

TEST_F(ReceiptPayment, payments_array_lists_the_forms_and_omits_null_fields) {
  SeedPayments();
  const int id = NewReceipt("100");
  Exec("update OUT_CHECK set PAY_SUMM = 150 where ID = :ID", {{"ID", id}});
  EXPECT_EQ(BuildPaymentsArray(Main(), id).dump(),
            R"([{"name":"Готівка","value":100.0,"provided":150.0,"remains":50.0}])");
  Exec("update OUT_CHECK set PAY_FORM = 3 where ID = :ID", {{"ID", id}});
  EXPECT_EQ(BuildPaymentsArray(Main(), id).dump(), R"([{"name":"Платіжна картка","value":100.0}])");
  EXPECT_EQ(BuildPaymentsArray(Main(), -1).dump(), "[]");
}

}  // namespace
