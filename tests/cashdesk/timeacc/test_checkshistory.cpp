// A regular customer's purchases and the choice of a goods code, opened through the cash-desk
// slots the program fills at start.
#include <QLabel>
#include <QTest>

#include "d_checkshistory.h"
#include "d_correctbarcode.h"
#include "money/u_moneyinput.h"
#include "salefixture.h"
#include "u_cashdeskslots.h"
#include "u_cashsql.h"

namespace SaleTest {
namespace {

using KorvenaTest::RunModal;
using KorvenaTest::WhileModal;

// Function-local static initialisation runs the lambda on the first call and skips it on later
// ones, so the fixed ids are inserted once per process. The script commits, so its rows outlast
// the test that triggered it and the tests here share them; a test that changes them would affect
// the others.
void SeedHistoryOnce() {
  static const bool seeded = [] {
    // Customer 9701 gets two closed receipts, 9711 and 9712; 9713 stays open, 9714 is marked
    // deleted and 9715 belongs to contragent 301, so each of the last three has one reason to be
    // missing from the history. Receipt lines are inserted first and COMMITED is set after the
    // first COMMIT. The stock rows use UPDATE OR INSERT, so they end with the given amounts
    // whether or not a row for that code and storage already exists.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9701, 'Марія "
        "Постійна', 'Марія', 4, '9701'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9702, 'Роздріб', "
        "'Роздріб', 0, '9702'); "
        "INSERT INTO OUT_CHECK (ID, NUMBER, DOC_DATE, DOC_TIME, STORAGE, CACHEDESK, "
        "EXT_CONTRAGENT) "
        "VALUES (9711, 'А-1', '2026-03-01', '10:00:00', 1, 1, 9701); "
        "INSERT INTO OUT_CHECK (ID, NUMBER, DOC_DATE, DOC_TIME, STORAGE, CACHEDESK, "
        "EXT_CONTRAGENT) "
        "VALUES (9712, 'А-2', '2026-03-05', '12:00:00', 1, 1, 9701); "
        "INSERT INTO OUT_CHECK (ID, NUMBER, DOC_DATE, DOC_TIME, STORAGE, CACHEDESK, "
        "EXT_CONTRAGENT) "
        "VALUES (9713, 'Відкритий', '2026-03-02', '11:00:00', 1, 1, 9701); "
        "INSERT INTO OUT_CHECK (ID, NUMBER, DOC_DATE, DOC_TIME, STORAGE, CACHEDESK, "
        "EXT_CONTRAGENT) "
        "VALUES (9714, 'Видалений', '2026-03-04', '11:00:00', 1, 1, 9701); "
        "INSERT INTO OUT_CHECK (ID, NUMBER, DOC_DATE, DOC_TIME, STORAGE, CACHEDESK, "
        "EXT_CONTRAGENT) "
        "VALUES (9715, 'Чужий', '2026-03-04', '11:00:00', 1, 1, 301); "
        "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT, PERCREDUCE) VALUES (9711, "
        "'4820000000017', 2, 10); "
        "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT, PERCREDUCE) VALUES (9711, "
        "'4820000000024', 1, 0); "
        "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT, PERCREDUCE) VALUES (9712, "
        "'4820000000017', 1, 0); "
        "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT, PERCREDUCE) VALUES (9713, "
        "'48200011', 1, 0); "
        "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_CODE, AMOUNT, PERCREDUCE) VALUES (9715, "
        "'48200011', 1, 0); "
        "INSERT INTO S_DISCOUNTS (CAGENT_ID, DISCOUNT_SUMM, DISCOUNT_NOTE, DISCOUNT_DATE) "
        "VALUES (9701, 25, NULL, '2026-03-03 09:00:00'); "
        "INSERT INTO S_DISCOUNTS (CAGENT_ID, DISCOUNT_SUMM, DISCOUNT_NOTE, DISCOUNT_DATE) "
        "VALUES (9701, 10, 'Акція', '2026-03-06 08:00:00'); "
        "COMMIT; "
        "UPDATE OUT_CHECK SET COMMITED = 1 WHERE ID IN (9711, 9712, 9715); "
        "UPDATE OUT_CHECK SET DELETED = 1 WHERE ID = 9714; "
        // One goods item with two delivery codes (one of them also on a deleted line) and a
        // catalogue code.
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (9751, 'Кабель'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (9751, 9751, '4820000097510'); "
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (9751, "
        "9751, '4820000097510', 40, 55); "
        "INSERT INTO INC_DELIVERY (ID, DOC_DATE, STORAGE) VALUES (9761, '2026-02-01', 1); "
        "INSERT INTO INC_DELIVERY (ID, DOC_DATE, STORAGE) VALUES (9762, '2026-03-01', 1); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, "
        "SELL_PRICE) "
        "VALUES (9771, 9761, 9751, '2000000097611', 4, 30, 50); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, "
        "SELL_PRICE) "
        "VALUES (9772, 9761, 9751, '2000000097628', 2, 29, 49); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, "
        "SELL_PRICE) "
        "VALUES (9773, 9762, 9751, '2000000097628', 5, 32, 52); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, "
        "SELL_PRICE, DELETED) "
        "VALUES (9774, 9762, 9751, '2000000097635', 1, 32, 52, 1); "
        "UPDATE OR INSERT INTO M_TOVAR_AGG (TOVAR_CODE, STORAGE_ID, TOVAR_AMOUNT) VALUES "
        "('2000000097611', 1, 3) "
        "MATCHING (TOVAR_CODE, STORAGE_ID); "
        "UPDATE OR INSERT INTO M_TOVAR_AGG (TOVAR_CODE, STORAGE_ID, TOVAR_AMOUNT) VALUES "
        "('2000000097611', 2, 1) "
        "MATCHING (TOVAR_CODE, STORAGE_ID); "
        "UPDATE OR INSERT INTO M_TOVAR_AGG (TOVAR_CODE, STORAGE_ID, TOVAR_AMOUNT) VALUES "
        "('2000000097628', 1, 7) "
        "MATCHING (TOVAR_CODE, STORAGE_ID); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Fixture for the purchase history and code choice dialogs. Its helpers turn the dialog's data
// sets into plain values, which tests copy while the dialog is open and mostly compare after it
// has closed.
class ChecksHistory : public TSaleCase {
 protected:
  // Runs before every test of the fixture, but the seeding does work only the first time.
  void SetUp() override {
    TSaleCase::SetUp();
    SeedHistoryOnce();
  }
  // Builds the text a receipt scan delivers: the session's eight-character database id, then 03,
  // then the receipt id without padding, so 9712 ends in 039712. Taking the prefix from the live
  // session ties the code to the database under test.
  QString ReceiptCode(int id) const {
    return Main->Session().DatabaseUUID8() + QStringLiteral("03") + QString::number(id);
  }
  // Gives one string per history row as number, ISO date, hours and minutes, and sum with two
  // decimals, for example "А-2 2026-03-05 12:00 24.50". Rows are read by index, which leaves the
  // current record where it was.
  static QStringList History(TdlgChecksHistory* d) {
    QStringList out;
    TFbDataSet* h = d->fdsHistory;
    // A closed history gives an empty list before any field is looked up.
    if (!h->Active()) return out;
    for (int r = 0; r < h->RecordCount(); ++r)
      out << QStringLiteral("%1 %2 %3 %4")
                 .arg(h->Value(r, h->FieldIndex(QStringLiteral("NUMBER"))).toString(),
                      h->Value(r, h->FieldIndex(QStringLiteral("DOC_DATE")))
                          .toDate()
                          .toString(Qt::ISODate),
                      h->Value(r, h->FieldIndex(QStringLiteral("DOC_TIME")))
                          .toTime()
                          .toString(QStringLiteral("HH:mm")),
                      CashDecimal(h->Value(r, h->FieldIndex(QStringLiteral("SLL_SUMM"))))
                          .ToString(2));
    return out;
  }
  // The id on the history's current row, or 0 when the history is closed. Scans move this row, so
  // it shows which receipt a scan selected.
  static int CurrentReceipt(TdlgChecksHistory* d) {
    return d->fdsHistory->Active() ? d->fdsHistory->FieldValue(QStringLiteral("ID")).toInt() : 0;
  }
};

// Receipt 9712 has one unit of 4820000000017 for 24.50. Receipt 9711 has two of them less 10
// percent, 49.00 - 4.90 = 44.10, plus one 4820000000024 for 39.90, which makes 84.00.
TEST_F(ChecksHistory,
       a_customers_receipts_and_grants_in_time_order_and_the_paid_sum_counts_receipts_only) {
  ASSERT_TRUE(CashdeskSlots().ChecksHistory) << "filled when the cash desk registers its windows";
  // Fetched before the slot runs so that the steps can be attached to it; the test relies on the
  // slot opening this same dialog for the same context.
  TdlgChecksHistory* d = dlgChecksHistory(KorvenaTest::LivingContext());
  QStringList rows, lines;
  QString info, summ;
  int rules = 0;
  // The steps must be registered before the slot is called, because that call returns only after
  // the dialog closes. CancelDialog at the end is what lets it return.
  WhileModal(d, {[&] {
               rows = History(d);
               info = d->lblClientInfo->text();
               summ = d->lblSumm->text();
               rules = d->fdsReduce->RecordCount();
               for (int r = 0; r < d->fdsLines->RecordCount(); ++r)
                 lines << d->fdsLines
                              ->Value(r, d->fdsLines->FieldIndex(QStringLiteral("TOVAR_CODE")))
                              .toString();
               d->CancelDialog();
             }});
  CashdeskSlots().ChecksHistory(KorvenaTest::LivingContext(), 9701);
  // The grant stored with a NULL note appears as "Бонус", the other under its own note. Both fall
  // in among the receipts by date and time.
  EXPECT_EQ(rows, (QStringList{"А-1 2026-03-01 10:00 84.00", "Бонус 2026-03-03 09:00 25.00",
                               "А-2 2026-03-05 12:00 24.50", "Акція 2026-03-06 08:00 10.00"}))
      << "open, deleted and other customers' receipts are left out; grants keep their own time";
  EXPECT_EQ(info, QStringLiteral("Марія Постійна"));
  // Paid is 84.00 + 24.50 = 108.50 and the discount is the 4.90 taken off on receipt 9711. The
  // grants of 25 and 10 enter neither figure.
  EXPECT_EQ(summ, QStringLiteral("Оплачено клієнтом: %1, надано знижок: %2")
                      .arg(UserCurrencyText(TDecimal::Parse(QStringLiteral("108.50"))),
                           UserCurrencyText(TDecimal::Parse(QStringLiteral("4.90")))));
  EXPECT_EQ(lines, (QStringList{"4820000000017", "4820000000024"})) << "the first receipt's lines";
  // No discount rule applies to this customer here, so the two grants are all the list holds.
  EXPECT_EQ(rules, 2) << "the customer's bonus grants as its rules";
}

// The rules listed for a customer are the discount system's rules for that customer: its own,
// its type's and everybody's, in the order they are tried; then its bonus grants.
TEST_F(ChecksHistory, the_rules_are_the_customers_discount_rules_then_its_grants) {
  // Matches by customer id. Its priority 5 places it before the type rule with 20.
  Exec(
      "insert into s_reducesystem (id, priority, contragent_id, percent_value, note) values (9751, "
      "5, 9701, 7, 'Особиста')");
  // Matches because customer 9701 was seeded with CTYPE 4.
  Exec(
      "insert into s_reducesystem (id, priority, contragent_type, min_summ, percent_value, note) "
      "values (9752, 20, 4, 1000, 3, 'Клієнтам')");
  // Type 2 is not this customer's type. With priority 1 it would come first if the type filter
  // failed.
  Exec(
      "insert into s_reducesystem (id, priority, contragent_type, percent_value, note) values "
      "(9753, 1, 2, 9, 'Постачальникам')");
  // Belongs to customer 9702, so it must stay out.
  Exec(
      "insert into s_reducesystem (id, priority, contragent_id, percent_value, note) values (9754, "
      "2, 9702, 9, 'Іншому')");
  // Names no customer and no type, so only its stop date keeps it out. Counting back from
  // current_date keeps it expired on whatever day the test runs.
  Exec(
      "insert into s_reducesystem (id, priority, percent_value, note, stop_date) values (9755, 3, "
      "2, 'Минула', current_date - 1)");
  TdlgChecksHistory* d = dlgChecksHistory(KorvenaTest::LivingContext());
  QStringList rules;
  WhileModal(d, {[&] {
               TFbDataSet* r = d->fdsReduce;
               for (int i = 0; i < r->RecordCount(); ++i)
                 rules << r->Value(i, r->FieldIndex(QStringLiteral("RD_FORWHAT"))).toString() +
                              QLatin1Char('/') +
                              r->Value(i, r->FieldIndex(QStringLiteral("RD_FORWHOM"))).toString();
               d->CancelDialog();
             }});
  CashdeskSlots().ChecksHistory(KorvenaTest::LivingContext(), 9701);
  // Removed before the assertions, since a failing ASSERT leaves the test at once and would skip
  // the clean-up. Leftover rules would change the count of two that the history test expects.
  Exec("delete from s_reducesystem where id between 9751 and 9755");
  // Two of the five rules plus the two grants. The size is asserted first because the indexing
  // below needs four entries.
  ASSERT_EQ(rules.size(), 4) << rules.join(" | ").toStdString();
  EXPECT_EQ(rules.mid(0, 2), (QStringList{"Усі товари/Марія", "Усі товари/Постійний клієнт"}));
  // Grants carry "Бонус" in this list even when they have a note, unlike in the history, where the
  // note is shown.
  EXPECT_TRUE(rules[2].startsWith(QStringLiteral("Бонус/")));
  EXPECT_TRUE(rules[3].startsWith(QStringLiteral("Бонус/")));
}

// Opens the dialog directly with the customer already set, then sends codes through the main
// window's scan routing while the dialog is modal.
TEST_F(ChecksHistory, scans_find_the_receipt_or_change_the_customer) {
  TdlgChecksHistory* d = dlgChecksHistory(KorvenaTest::LivingContext());
  d->SetClientID(9701);
  struct TScan {
    const char* Name;
    QString Code;
    // A scan that finds nothing leaves the row where the previous scan put it, so these values
    // depend on the order of the table.
    int Receipt;  // the history's current receipt after the scan
    const char* Message;
  };
  // The history opens on 9711. The first scan moves to 9712, the open receipt leaves it there, and
  // milk goes back to 9711. That makes the bread case meaningful: both receipts contain bread, and
  // the row has to move from 9711 to the newer 9712. Water then leaves it on 9712.
  const std::vector<TScan> scans = {
      {"a receipt of the customer", ReceiptCode(9712), 9712, ""},
      {"an open receipt is not in the history", ReceiptCode(9713), 9712,
       "Клієнт не отримував даний чек."},
      {"milk: the one receipt with it", QString::fromLatin1(kMilk), 9711, ""},
      {"bread: the newest receipt with it", QString::fromLatin1(kBread), 9712, ""},
      {"water: bought only on the open receipt", QString::fromLatin1(kWater8), 9712,
       "Клієнт не купував даний товар."},
  };
  WhileModal(d, {[&] {
               for (const TScan& s : scans) {
                 SCOPED_TRACE(s.Name);
                 // Drops messages from the previous scan so that the comparison below covers this
                 // one alone.
                 Messages.Clear();
                 Main->RouteScan(s.Code);
                 EXPECT_EQ(CurrentReceipt(d), s.Receipt);
                 // An empty expected text means that no message at all may appear, not that an
                 // empty one may.
                 EXPECT_EQ(Messages.Texts(),
                           *s.Message ? QStringList{QString::fromUtf8(s.Message)} : QStringList());
               }
               // Comes last because it switches the dialog away from 9701, whose receipts the
               // table needs.
               Main->RouteScan(Card(9702));
               d->CancelDialog();
             }});
  RunModal(d);
  // The dialog object outlives its closing, so its state is read here. Customer 9702 has CTYPE 0
  // and is not a regular customer: the sum is blank and the history closed, not merely empty.
  EXPECT_EQ(d->ClientID(), 9702);
  EXPECT_EQ(d->lblClientInfo->text(), QStringLiteral("Роздріб не є постійним клієнтом"));
  EXPECT_TRUE(d->lblSumm->text().isEmpty());
  EXPECT_FALSE(d->fdsHistory->Active());
}

// Opens the same dialog three times: with a choice, with a cancel and for goods without codes.
TEST_F(ChecksHistory, the_code_choice_lists_every_code_of_the_goods_and_gives_the_chosen_one) {
  ASSERT_TRUE(CashdeskSlots().CorrectBarcode);
  TdlgCorrectBarcode* d = dlgCorrectBarcode(KorvenaTest::LivingContext());
  QStringList rows;
  WhileModal(
      d, {[&] {
        TFbDataSet* c = d->fdsCodes;
        for (int r = 0; r < c->RecordCount(); ++r) {
          const auto text = [&](const char* f) {
            return c->DisplayText(r, c->FieldIndex(QLatin1String(f)));
          };
          rows << QStringList{text("INT_EAN13"),
                              c->Value(r, c->FieldIndex(QStringLiteral("INC_DATE")))
                                  .toDate()
                                  .toString(Qt::ISODate),
                              CashDecimal(c->Value(r, c->FieldIndex(QStringLiteral("INC_PRICE"))))
                                  .ToString(2),
                              CashDecimal(c->Value(r, c->FieldIndex(QStringLiteral("OUT_PRICE"))))
                                  .ToString(2),
                              CashDecimal(c->Value(r, c->FieldIndex(QStringLiteral("AMOUNT"))))
                                  .ToString(0)}
                      .join(QLatin1Char(' '));
        }
        // Record numbers start at 0, so this selects the second row, 2000000097628. Ctrl+Return
        // then accepts it, and the slot returns that code.
        c->SetRecNo(1);
        QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
      }});
  EXPECT_EQ(CashdeskSlots().CorrectBarcode(KorvenaTest::LivingContext(), 9751),
            std::optional<QString>(QStringLiteral("2000000097628")));
  // Code 2000000097611 has stock 3 + 1 = 4 over two storages. Code 2000000097628 was delivered
  // twice and shows the March prices 32 and 52, not February's 29 and 49. The catalogue code has
  // no delivery, so its date is empty, hence the double space, its purchase price is 0.00, and
  // 55.00 comes from SELL_PRICE in R_PRICES. Code 2000000097635 exists only on a deleted line and
  // is absent.
  EXPECT_EQ(rows,
            (QStringList{"2000000097611 2026-02-01 30.00 50.00 4",
                         "2000000097628 2026-03-01 32.00 52.00 7", "4820000097510  0.00 55.00 0"}))
      << "the newest delivery of each code, its selling price and the stock under it; deleted "
         "lines are left out";

  // The dialog was accepted a moment ago, so this also shows that the earlier choice is not
  // returned again after a cancel.
  WhileModal(d, {[&] { d->CancelDialog(); }});
  EXPECT_EQ(CashdeskSlots().CorrectBarcode(KorvenaTest::LivingContext(), 9751), std::nullopt)
      << "cancelled";
  // The accepting key is pressed with no row to choose, so an accepted but empty list gives the
  // same nullopt as a cancel.
  WhileModal(d, {[&] { QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier); }});
  EXPECT_EQ(CashdeskSlots().CorrectBarcode(KorvenaTest::LivingContext(), 123456), std::nullopt)
      << "a goods item without codes gives none";
}

}  // namespace
}  // namespace SaleTest
