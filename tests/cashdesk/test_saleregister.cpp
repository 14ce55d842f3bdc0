// The sale's rules without a window, the fiscal register's cash and shifts against the real
// server, and scans from the hardware service's event socket while the cashier types.
#include <QTest>
#include <QThread>

#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "money/u_moneyinput.h"
#include "pellixdouble.h"
#include "salefixture.h"
#include "u_cashsql.h"
#include "u_decimal.h"
#include "u_paystep.h"
#include "u_saledata.h"

#include <atomic>
#include <thread>
#include <vector>

namespace SaleTest {
namespace {

// The accepted label splits as 29, 00123, 01250 and 5: the goods number, the grams and one last
// digit that goes into neither. The EAN-13 check digit of 290012301250 would be 9, so this label
// ending in 5 also shows that the parser does not insist on a valid check digit.
TEST(SaleRules, weight_labels_serial_ranges_and_typed_codes) {
  const auto w = ParseWeightLabel(QStringLiteral("2900123012505"));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->TovarID, 123);
  EXPECT_EQ(w->Grams, 1250);
  // One defect each: twelve digits instead of thirteen, the prefix 28 instead of 29, and a letter
  // inside the weight digits. Such codes must yield no label, or an ordinary code would be read as
  // goods sold by weight.
  for (const char* plain : {"290012301250", "2800123012505", "29001230125a5"})
    EXPECT_FALSE(ParseWeightLabel(QString::fromLatin1(plain))) << plain;

  // Prev was entered already, so the expected list leaves it out and includes Next. Counting keeps
  // the zero padding (SN00099 is followed by SN00100) and a range typed backwards still comes out
  // ascending: from A0000105 down to A0000103 it gives 103 and 104. Numbers of different length,
  // with different prefixes or with a letter in the last place make no range.
  struct {
    const char* Prev;
    const char* Next;
    QStringList Expected;
  } ranges[] = {
      {"SN12310", "SN12313", {"SN12311", "SN12312", "SN12313"}},
      {"SN00098", "SN00101", {"SN00099", "SN00100", "SN00101"}},
      {"A0000105", "A0000103", {"A0000103", "A0000104"}},
      {"SN12310", "SN1231", {}},
      {"SN12310", "XX12313", {}},
      {"SNAB310", "SNAB31X", {}},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::string(r.Prev) + " .. " + r.Next);
    const auto range = SerialRangeOf(QString::fromLatin1(r.Prev), QString::fromLatin1(r.Next));
    // No range and a range without serials both compare as an empty list here, so this check does
    // not tell the two apart.
    EXPECT_EQ(range ? range->Serials(QString::fromLatin1(r.Prev)) : QStringList{}, r.Expected);
  }

  // A typed code passes unchanged when its check digit fits: 48200011 as EAN-8, 036000291452 as
  // UPC-A, 4820000000017 as EAN-13. Otherwise it counts as an internal number, padded with zeros
  // to twelve digits behind a leading 2. So 48200012, one off in its last digit, becomes
  // 2000048200012, and 123 becomes 2000000000123.
  struct {
    const char* Typed;
    const char* Scanned;
  } typed[] = {
      {"123", "2000000000123"},          {"48200011", "48200011"},
      {"48200012", "2000048200012"},     {"036000291452", "036000291452"},
      {"036000291453", "2036000291453"}, {"4820000000017", "4820000000017"},
  };
  for (const auto& t : typed)
    EXPECT_EQ(TypedGoodsCode(QString::fromLatin1(t.Typed)), QString::fromLatin1(t.Scanned))
        << t.Typed;
}

TEST(SaleRules, the_shifts_at_midnight) {
  // The day is passed in as an argument, so the machine's clock plays no part. Midnight itself
  // belongs to the new day: a start one millisecond earlier is Old, a start at 00:00 is Active.
  const QDate today(2026, 12, 16);
  struct {
    QDateTime Start;
    TShiftKind Kind;
  } shifts[] = {
      {QDateTime(today.addDays(-1), QTime(23, 59, 59, 999)), TShiftKind::Old},
      {QDateTime(today, QTime(0, 0)), TShiftKind::Active},
      {QDateTime(today, QTime(0, 0, 1)), TShiftKind::Active},
  };
  for (const auto& s : shifts)
    EXPECT_EQ(ClassifyShift(s.Start, today), s.Kind) << s.Start.toString().toStdString();
}

TEST(SaleRules, bookmark_slots_and_captions) {
  // Slots count from zero, with a step of 172 across (170 wide plus 2) and 28 down (27 high plus
  // 1). In a width of 746 slot 3 ends at 6 + 3 * 172 + 170 = 692 and fits, while slot 4 would end
  // at 864 and wraps to the next row. A width of 100 holds not even one slot, yet one column
  // remains, so slot 2 stands in the third row.
  const QRect add(6, 6, 170, 27);
  EXPECT_EQ(FavSlotRect(3, 746, add), QRect(6 + 3 * 172, 6, 170, 27));
  EXPECT_EQ(FavSlotRect(4, 746, add), QRect(6, 6 + 28, 170, 27));
  EXPECT_EQ(FavSlotRect(2, 100, add), QRect(6, 6 + 2 * 28, 170, 27));
  // A caption of 25 characters is kept whole. From 26 on it is cut to 23 characters and three
  // dots.
  EXPECT_EQ(FavCaption(QString(26, QLatin1Char('x'))), QString(23, QLatin1Char('x')) + "...");
  EXPECT_EQ(FavCaption(QString(25, QLatin1Char('x'))), QString(25, QLatin1Char('x')));
}

TEST(SaleRules, receipts_are_drawn_by_state_operator_and_payment) {
  TReceiptPaint paint;
  // Operator 7 is listed twice on purpose, since the later colour has to win. Operator 1 has no
  // entry, so its rows show the colours that come from the receipt's state alone.
  paint.Users = {{7, BgrColor(65536)}, {7, BgrColor(16777215)}, {8, BgrColor(12367058)}};
  struct {
    const char* Name;
    TReceiptRow Row;
    bool Fiscals;
    QColor Foreground, Background;
    bool Bold;
  } rows[] = {
      {"open, cash", {false, false, 1, false, 1}, false, QColor(255, 0, 0), QColor(), false},
      {"closed by card", {true, false, 1, false, 3}, false, QColor(), QColor(), true},
      {"deleted",
       {false, true, 1, false, 1},
       false,
       QColor(255, 0, 0),
       QColor(255, 112, 112),
       false},
      {"the last colour of an operator wins",
       {true, false, 7, false, 1},
       false,
       QColor(),
       QColor(255, 255, 255),
       false},
      {"fiscal receipts bold when asked",
       {true, false, 1, true, 3},
       true,
       QColor(),
       QColor(),
       true},
      {"then non-cash alone is not", {true, false, 1, false, 3}, true, QColor(), QColor(), false},
  };
  // Red text marks a receipt that is not closed, and a deleted one gets its own background as
  // well. Bold follows the payment while HighlightFiscals is off and follows the fiscal mark once
  // it is on, so the same card receipt is bold in one row and plain in another.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    paint.HighlightFiscals = r.Fiscals;
    // A fresh style for each row keeps the colours of the row before from satisfying this one. An
    // expected QColor() means that the colour was left unset.
    TCellStyle style;
    StyleReceiptRow(paint, r.Row, style);
    EXPECT_EQ(style.Foreground, r.Foreground);
    EXPECT_EQ(style.Background, r.Background);
    EXPECT_EQ(style.Bold, r.Bold);
  }
}

// Fixture for fiscal cash and shifts: its helpers write shifts, receipts and fiscal documents
// straight into the database, and the cases then ask the program's own functions what they make of
// them. The rows stay after a case, so the cases work on shifts of their own or compare figures
// before and after.
class Register : public TSaleCase {
 protected:
  int HostRRO() const override { return 72; }
  static void SetUpTestSuite() {
    SeedOnce();
    // Register 72 is the one this computer is set to. 73, of another organisation, and 74, of the
    // same one, exist so that a query that forgets to filter by register picks up foreign rows and
    // fails.
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) VALUES (72, 'ПРРО "
                       "72', 'Демо', '4000000072');"
                       "INSERT INTO R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) VALUES (73, 'ПРРО "
                       "73', 'Інша', '4000000073');"
                       "INSERT INTO R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) VALUES (74, 'ПРРО "
                       "74', 'Демо', '4000000074'); COMMIT;"));
  }
  // The cases leave shifts of a fixed or a machine-clock day open; the suites after them start
  // on the real Kyiv day and would find an old shift to close.
  static void TearDownTestSuite() {
    KorvenaTest::RunIsql(QStringLiteral(
        "UPDATE RRO_SHIFTS SET SHIFT_END = CURRENT_TIMESTAMP WHERE SHIFT_END IS NULL; COMMIT;"));
  }

 public:
  // The shift gets no end, so it stays open until a case closes it, and several shifts of one
  // register can be open at once. The id comes from the database's generator, so a later call gets
  // a higher one.
  int NewShift(int rro, const QDateTime& start) {
    const int id = Scalar("select gen_id(gen_rro_shifts_id, 1) from rdb$database").toInt();
    Exec("insert into rro_shifts (id, rro_id, shift_start) values (:ID, :R, :S)",
         {{"ID", id}, {"R", rro}, {"S", start}});
    return id;
  }
  // An open receipt of `amount` in-shop items at 10.00, paid by `payForm`.
  qint64 Receipt(double amount, int payForm) {
    // A negative amount makes a return: -2 items are -20.00. Of the payment forms used by the
    // cases, 1 is cash, 3 is card and 5 is mixed, and a mixed receipt also needs its own m_money
    // rows to say how it was split.
    const qint64 id = Scalar("select gen_id(gen_out_check_id, 1) from rdb$database").toLongLong();
    Exec("insert into vw_out_check (id, storage, cachedesk, pay_form) values (:ID, 1, 1, :F)",
         {{"ID", id}, {"F", payForm}});
    Exec(
        "insert into vw_out_checkbody (check_id, tovar_code, amount) values (:ID, '2000000000123', "
        ":A)",
        {{"ID", id}, {"A", amount}});
    return id;
  }
  // In the cases subtype 0 is a sale, 1 a return, 2 cash put in, 4 cash taken out and 5 the
  // cancellation of the receipt's earlier document. A check of 0 is stored as NULL, for service
  // cash without a receipt. An unregistered document has NULL for its tax number, and that alone
  // marks it as still waiting.
  void Doc(int shift, int rro, qint64 check, int subtype, double sum, bool registered) {
    Exec(
        "insert into rro_docs (rro_id, shift_id, check_id, doc_type, doc_subtype, doc_sum, "
        "ordertaxnum) "
        "values (:R, :S, :C, 0, :T, :SUM, :N)",
        {{"R", rro},
         {"S", shift},
         {"C", check ? QVariant(check) : QVariant()},
         {"T", subtype},
         {"SUM", sum},
         {"N", registered ? QVariant(QStringLiteral("TAX%1").arg(qrand())) : QVariant()}});
  }
  // A plain counter despite its name: the tax numbers run TAX1, TAX2 and so on, so no two
  // documents of one run share a number.
  static int qrand() {
    static int n = 0;
    return ++n;
  }
};

TEST_F(Register, the_register_cash_counts_the_cash_of_its_own_registered_documents) {
  // The sale documents carry a sum of 0, so the 100 expected for ten items at 10.00 can come only
  // from the receipt. Service cash has no receipt and is counted by its document's sum.
  struct {
    const char* Name;
    std::function<void(Register&, int shift)> Make;
    double Expected;
  } cases[] = {
      {"a cash sale", [](Register& t, int s) { t.Doc(s, 72, t.Receipt(10, 1), 0, 0, true); }, 100},
      {"a card sale", [](Register& t, int s) { t.Doc(s, 72, t.Receipt(5, 3), 0, 0, true); }, 0},
      {"the cash part of a mixed sale",
       [](Register& t, int s) {
         // The receipt comes to 8 * 10.00 = 80 and its rows split it into 30 in cash and 50 by
         // card. Only the 30 may reach the register.
         const qint64 c = t.Receipt(8, 5);
         Exec(
             "insert into m_money (pay_summ, pay_form, pay_type, incoming, commited, doc_type, "
             "doc_id) "
             "values (30, 1, 3, 1, 1, 3, :C)",
             {{"C", c}});
         Exec(
             "insert into m_money (pay_summ, pay_form, pay_type, incoming, commited, doc_type, "
             "doc_id) "
             "values (50, 3, 1, 1, 1, 3, :C)",
             {{"C", c}});
         t.Doc(s, 72, c, 0, 0, true);
       },
       30},
      {"a cash return", [](Register& t, int s) { t.Doc(s, 72, t.Receipt(-2, 1), 1, -20, true); },
       -20},
      {"service cash in and out",
       [](Register& t, int s) {
         // Both sums are stored as positive numbers; the subtype decides the sign, so 500 - 200
         // leaves 300.
         t.Doc(s, 72, 0, 2, 500, true);
         t.Doc(s, 72, 0, 4, 200, true);
       },
       300},
      {"a cancelled cash sale",
       [](Register& t, int s) {
         const qint64 c = t.Receipt(4, 1);
         t.Doc(s, 72, c, 0, 0, true);
         t.Doc(s, 72, c, 5, 0, true);
       },
       0},
      {"a cancelled cash return gives its cash back",
       [](Register& t, int s) {
         // The return takes 60 out of the register and its cancellation puts 60 back. A rule that
         // simply subtracted a cancelled document's amount without regard to its sign would miss
         // the zero.
         const qint64 c = t.Receipt(-6, 1);
         t.Doc(s, 72, c, 1, -60, true);
         t.Doc(s, 72, c, 5, 0, true);
       },
       0},
      {"a sale not yet registered",
       [](Register& t, int s) { t.Doc(s, 72, t.Receipt(3, 1), 0, 0, false); }, 0},
      {"another register's document",
       [](Register& t, int s) { t.Doc(s, 73, t.Receipt(3, 1), 0, 0, true); }, 0},
  };
  double total = 0;
  // Every case runs twice: in a shift of its own, where its figure stands alone, and in this
  // common shift, where the documents of all the cases lie side by side. The second run catches
  // documents that are right alone but disturb each other.
  const int together = NewShift(72, QDateTime::currentDateTime());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int shift = NewShift(72, QDateTime::currentDateTime());
    c.Make(*this, shift);
    // Both sides are compared as text with two decimals, so binary rounding of the doubles cannot
    // decide the result.
    EXPECT_EQ(RegisterCash(Main->fdbMain(), Main->ftrRead(), shift, 72).ToString(2),
              TDecimal::FromDouble(c.Expected, 2).ToString(2));
    c.Make(*this, together);
    total += c.Expected;
  }
  // The common shift must hold 100 + 30 - 20 + 300 = 410.00; the other cases add nothing.
  EXPECT_EQ(RegisterCash(Main->fdbMain(), Main->ftrRead(), together, 72).ToString(2),
            TDecimal::FromDouble(total, 2).ToString(2));
}

// The cash part of a mixed receipt is one figure: what the sale screen asks in cash, what the
// register holds, the shift's totals and the day's and the period's cash reports.
TEST_F(Register,
       the_cash_part_of_a_mixed_receipt_is_one_figure_on_screen_in_the_register_and_reports) {
  struct TRow {
    double Summ;
    int PayForm;
    int Deleted;
  };
  // The live rows of each receipt add up to 80, the price of its eight items. The withdrawn row of
  // 40 comes first, so code that takes the first cash row it meets, or ignores the deleted mark,
  // shows a wrong figure.
  struct {
    const char* Name;
    std::vector<TRow> Rows;
    double Cash;
  } cases[] = {
      {"one cash row beside a card row", {{30, 1, 0}, {50, 3, 0}}, 30},
      {"the cash part in two rows", {{20, 1, 0}, {10, 1, 0}, {50, 3, 0}}, 30},
      {"a withdrawn cash row before the live one", {{40, 1, 1}, {30, 1, 0}, {50, 3, 0}}, 30},
      {"no cash row", {{50, 3, 0}, {30, 2, 0}}, 0},
  };
  const auto cashOf = [](const char* sql, const TFbParamList& params) {
    return TDecimal::Parse(Scalar(QString::fromLatin1(sql), params).toString()).ToString(2);
  };
  const char* const dayCash = "select sold_cash from cashdesk_day_figures(current_date, 1, 1)";
  const char* const periodCash =
      "select coalesce(sum(rcpt_cash), 0) from get_cashreport_general(current_date, current_date, "
      "1, 1)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString expected = TDecimal::FromDouble(c.Cash, 2).ToString(2);
    const qint64 check = Receipt(8, 5);
    for (const TRow& r : c.Rows)
      Exec(
          "insert into m_money (pay_summ, pay_form, pay_type, incoming, commited, deleted, "
          "doc_type, doc_id, storage, cachedesk) values (:S, :F, :T, 1, 0, :D, 3, :C, 1, 1)",
          {{"S", r.Summ},
           {"F", r.PayForm},
           {"T", r.PayForm == 1 ? 3 : 1},
           {"D", r.Deleted},
           {"C", check}});
    // The sale screen, open receipt: the cash the cashier asks for and the change of 100 typed.
    Sale->fdsHeaders->FullRefresh();
    // The receipt was written behind the screen's back, so the list is reloaded and moved to it
    // before the totals are drawn; otherwise they would describe another receipt.
    ASSERT_TRUE(Sale->fdsHeaders->Locate(QStringLiteral("ID"), check));
    Sale->ShowCheckTotals();
    EXPECT_TRUE(
        Sale->lblCheckSumm->text().endsWith(QStringLiteral("До оплати готівкою:\t") +
                                            UserCurrencyText(TDecimal::FromDouble(c.Cash, 2))))
        << Sale->lblCheckSumm->text().toStdString();
    // Without a cash row a mixed payment has no cash to give change from.
    EXPECT_EQ(PaidFieldChange(Main.get(), int(check), QStringLiteral("100"), false),
              c.Cash > 0 ? QStringLiteral("Решта: ") +
                               UserCurrencyText(TDecimal::FromDouble(100 - c.Cash, 2))
                         : QString());
    // Closed and registered: the register, the shift's totals and the reports.
    const QString dayBefore = cashOf(dayCash, {});
    // The day and period reports cover all receipts of desk 1, including those of earlier cases.
    // Both figures are therefore taken while this receipt is still open, and only the growth after
    // closing it is compared.
    const QString periodBefore = cashOf(periodCash, {});
    Exec("update out_check set commited = 1 where id = :ID", {{"ID", check}});
    const int shift = NewShift(72, QDateTime::currentDateTime());
    Doc(shift, 72, check, 0, 0, true);
    EXPECT_EQ(RegisterCash(Main->fdbMain(), Main->ftrRead(), shift, 72).ToString(2), expected);
    EXPECT_EQ(cashOf("select real_cash from rro_shift_totals(:S)", {{"S", shift}}), expected);
    EXPECT_EQ((TDecimal::Parse(cashOf(dayCash, {})) - TDecimal::Parse(dayBefore)).ToString(2),
              expected);
    EXPECT_EQ((TDecimal::Parse(cashOf(periodCash, {})) - TDecimal::Parse(periodBefore)).ToString(2),
              expected);
  }
}

// A receipt is fiscal once its sale or return document is registered: the receipts' fiscal
// number, the fiscalisation's refusal and the cash report's fiscal cash read that one rule; any
// fiscal document, queued too, keeps the receipt from being reopened.
TEST_F(Register, a_receipt_is_fiscal_by_its_registered_sale_or_return_everywhere) {
  struct {
    const char* Name;
    double Amount;
    std::vector<std::pair<int, bool>> Docs;  // subtype, registered
    bool Fiscal;
    bool Reopens;
  } cases[] = {
      {"no fiscal document", 1, {}, false, true},
      {"a sale waiting in the queue", 1, {{0, false}}, false, false},
      {"a registered sale", 1, {{0, true}}, true, false},
      {"a registered return", -1, {{1, true}}, true, false},
      {"a registered sale and its cancellation", 1, {{0, true}, {5, true}}, true, false},
  };
  const char* const fiscalCash =
      "select coalesce(sum(fiscal_cash), 0) from get_cashreport_general(current_date, "
      "current_date, 1, 1)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const qint64 check = Receipt(c.Amount, 1);
    Exec("update out_check set commited = 1 where id = :ID", {{"ID", check}});
    const TDecimal before = TDecimal::Parse(Scalar(QString::fromLatin1(fiscalCash)).toString());
    const int shift = NewShift(72, QDateTime::currentDateTime());
    // The return's document carries -10, which matches its receipt of -1 item at 10.00.
    for (const auto& [subtype, registered] : c.Docs)
      Doc(shift, 72, check, subtype, subtype == 1 ? -10 : 0, registered);
    const QString number =
        Scalar("select ordertaxnum from vw_out_check where id = :ID", {{"ID", check}}).toString();
    EXPECT_EQ(!number.isEmpty(), c.Fiscal);
    // The receipts view and FiscalNumberOf are two ways to the same number and must agree, also on
    // an empty one when nothing is registered.
    EXPECT_EQ(FiscalNumberOf(Main->fdbMain(), Main->ftrRead(), check), number);
    // A document waiting in the queue counts here although it gives no fiscal number yet. That is
    // why the queued sale is not fiscal and still cannot be reopened.
    EXPECT_EQ(HasFiscalDocument(Main->fdbMain(), Main->ftrRead(), check), !c.Docs.empty());
    const TDecimal after = TDecimal::Parse(Scalar(QString::fromLatin1(fiscalCash)).toString());
    // A cancellation does not take the fiscal mark away: the sale with its cancellation still adds
    // 1 * 10 = 10.00 to the fiscal cash.
    EXPECT_EQ((after - before).ToString(2), c.Fiscal
                                                ? TDecimal::FromDouble(c.Amount * 10, 2).ToString(2)
                                                : QStringLiteral("0.00"));
    // The refusal comes from the database itself, so the update goes through Execute, whose result
    // can be inspected, and the reason is printed if the outcome differs.
    const TFbExecResult reopen = KorvenaTest::LivingContext().Main->fdbMain()->Execute(
        "update out_check set commited = 0 where id = :ID", {{"ID", check}});
    EXPECT_EQ(reopen.Ok(), c.Reopens) << reopen.UserMessage().toStdString();
  }
}

TEST_F(Register,
       shifts_are_classified_by_the_kyiv_day_and_the_previous_shift_is_the_same_registers) {
  const QDate today(2026, 12, 16);
  // The window's idea of today is pinned to a fixed date, so the shifts written below fall before,
  // at or after its midnight whenever the test runs.
  Main->KyivToday = [today] { return today; };
  struct {
    const char* Name;
    QDateTime Start;
    bool Active;
  } cases[] = {
      {"started a moment before midnight", QDateTime(today.addDays(-1), QTime(23, 59, 59)), false},
      {"started at midnight", QDateTime(today, QTime(0, 0)), true},
      {"started after midnight", QDateTime(today, QTime(0, 0, 1)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The shift of the previous round is still open, and so may be those of other cases. They are
    // closed first, so that the new one is the only open shift to be found.
    Exec("update rro_shifts set shift_end = current_timestamp where shift_end is null");
    const int id = NewShift(72, c.Start);
    Main->RefreshActiveShift();
    EXPECT_EQ(Main->RequireFiscalFields().Register.IsActiveShift(), c.Active);
    const QVariant old =
        TFbQuery::SelectValue(Main->fdbMain(), Main->ftrRead(), QString::fromLatin1(kOldShiftSQL),
                              {{"RRO_ID", 72}, {"TODAY", today.startOfDay()}});
    // The two look-ups must divide the shifts between them: an open shift is either the active one
    // or the old one, never both. A shift started exactly at midnight is not old, so the query has
    // to compare strictly.
    EXPECT_EQ(old.isNull() ? 0 : old.toInt(), c.Active ? 0 : id);
  }
  // The previous shift of register 74: not another register's newer shift, not the next id.
  const int earlier = NewShift(74, QDateTime(today.addDays(-2), QTime(9, 0)));
  // This shift of register 73 starts later than the one sought and gets the id between the two of
  // register 74. A look-up that ignored the register, or just took the next lower id, would return
  // it.
  NewShift(73, QDateTime(today.addDays(-1), QTime(9, 0)));
  const int active = NewShift(74, QDateTime(today, QTime(9, 0)));
  EXPECT_EQ(PreviousShiftID(Main->fdbMain(), Main->ftrRead(), 74, active), earlier);
  EXPECT_EQ(PreviousShiftID(Main->fdbMain(), Main->ftrRead(), 74, earlier), 0);
  // The active shift's cash and the previous shift's, for the host's register 72.
  Exec("update rro_shifts set shift_end = current_timestamp where shift_end is null");
  // The loop above left a shift of register 72 that started at 00:00:01 of the same day. Starting
  // at seconds 2 and 3 makes this one the direct predecessor of the active shift, and it is closed
  // before the next is opened, so only one stays open.
  const int before = NewShift(72, QDateTime(today, QTime(0, 0, 2)));
  Exec("update rro_shifts set shift_end = current_timestamp where id = :ID", {{"ID", before}});
  const int now = NewShift(72, QDateTime(today, QTime(0, 0, 3)));
  // Seven items make 70.00 in the previous shift and one makes 10.00 in the active one. With
  // different sums a mix-up of the two shifts shows.
  Doc(before, 72, Receipt(7, 1), 0, 0, true);
  Doc(now, 72, Receipt(1, 1), 0, 0, true);
  Main->RefreshActiveShift();
  EXPECT_EQ(Main->ActiveShiftCash().ToString(2), QStringLiteral("10.00"));
  EXPECT_EQ(Main->PreviousShiftCash().ToString(2), QStringLiteral("70.00"));
}

// The hardware service with its event socket and a scanner, the register enabled but the
// cash desk linked to another register than the host settings name.
class SocketScans : public TSaleCase {
 protected:
  // The service double belongs to the fixture because the host settings need its address before
  // the main window is made.
  KorvenaTest::TPellixDouble Pellix;
  int HostRRO() const override { return 72; }
  QString HostExtra() const override {
    return QStringLiteral(
               "pellix:\n  enabled: true\n  url: %1/\n  scaner:\n    enabled: true\n    name: SC1\n"
               "  rro:\n    enabled: true\n")
        .arg(Pellix.BaseURL());
  }
  static void SetUpTestSuite() {
    SeedOnce();
    // Rows 72 and 73 may already be there from the Register suite, so they are matched by ID
    // instead of inserted again. Linking desk 1 to 73 while HostRRO says 72 makes the mismatch the
    // suite is about.
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE OR INSERT INTO R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) VALUES (72, "
                       "'ПРРО 72', 'Демо', '4000000072') MATCHING (ID);"
                       "UPDATE OR INSERT INTO R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) VALUES (73, "
                       "'ПРРО 73', 'Інша', '4000000073') MATCHING (ID);"
                       "UPDATE R_CACHEDESKS SET RRO_ID = 73 WHERE ID = 1; COMMIT;"));
  }
  static void TearDownTestSuite() {
    // The link is removed again, or later suites on desk 1 would start with the same mismatch.
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE R_CACHEDESKS SET RRO_ID = NULL WHERE ID = 1; COMMIT;"));
  }
};

// The main window, watched: the thread each token look-up ran on.
class TTokenWatchMain : public TfrmVimoMain {
 public:
  TTokenWatchMain() {
    // The hook notes the thread it is called on, whichever that is, so a look-up made directly on
    // a worker thread leaves its trace here.
    Session().SetOnTokenLookUp([this] { Threads << QThread::currentThread(); });
  }
  QList<QThread*> Threads;
};

class TokenThreads : public SocketScans {
 protected:
  std::unique_ptr<TfrmVimoMain> MakeMain() override {
    return CreateMainForm<TTokenWatchMain>(KorvenaTest::DatabaseInputs());
  }
};

TEST_F(TokenThreads, a_request_of_another_thread_looks_its_token_up_on_the_main_thread) {
  // The cast holds because MakeMain of this fixture creates exactly this class.
  auto* main = static_cast<TTokenWatchMain*>(Main.get());
  TPellixClient* client = Sale->Fiscal()->PellixClient();
  ASSERT_NE(client, nullptr);
  // Look-ups made while the window started are dropped, so only those of the request below are
  // judged.
  main->Threads.clear();
  std::atomic<bool> done = false;
  // The exception must be caught inside the thread, since one that leaves a std::thread's function
  // ends the whole program. The flag is set after the catch and so reports the end of a failed
  // request too.
  std::thread sender([&] {
    try {
      client->GetShiftInfo(QStringLiteral("4000000072"));
    } catch (const std::exception&) {
      // the reply does not matter here, only where the token came from
    }
    done = true;
  });
  // The wait keeps the main thread's event loop running. Joining at once would block it, and a
  // look-up handed over to the main thread could not be served.
  const bool served = QTest::qWaitFor([&] { return done.load(); }, 60000);
  // The join comes before the assertions because a failed ASSERT returns from the function, and
  // destroying a thread that is still joinable terminates the program.
  sender.join();
  ASSERT_TRUE(served);
  ASSERT_FALSE(main->Threads.isEmpty()) << "the request asked for no token";
  for (QThread* t : main->Threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST_F(SocketScans, a_desk_linked_to_another_register_works_without_fiscalisation) {
  EXPECT_EQ(Sale->Fiscal()->PRRO(), nullptr);
  EXPECT_EQ(StartTexts, QStringList{"Каса прив'язана до іншого фіскального реєстратора, ніж "
                                    "вказано в налаштуваннях комп'ютера. "
                                    "Касу відкрито без фіскалізації."});
}

TEST_F(SocketScans, thirty_scans_80_ms_apart_while_the_cashier_types_give_thirty_lines) {
  // Scans are sent only after a client has connected to the event socket, since before that there
  // is nobody to receive them.
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return Pellix.ClientCount() >= 1; }, 60000));
  Main->MdiArea()->setActiveSubWindow(Main->MdiArea()->subWindowList().first());
  const char* codes[] = {kBread, kMilk, kShopItem, kWater8};
  Sale->edtPayed->setFocus();
  for (int i = 0; i < 30; ++i) {
    Pellix.SendScan(QString::fromLatin1(codes[i % 4]));
    // The typing goes to the paid field between the scans, and the wait that follows lets the
    // event loop deliver them. The digits must neither swallow a scan nor end up in one.
    QTest::keyClicks(Sale->edtPayed, QString::number(i % 10));
    QTest::qWait(80);
  }
  // A last scan behind the thirty: once it is a line, every scan before it was handled.
  Pellix.SendScan(QString::fromLatin1(kBread));
  // Waiting for at least 31 lines and then asking for exactly 31 exposes duplicated lines as well
  // as lost ones.
  ASSERT_TRUE(
      KorvenaTest::WaitUntil([&] { return Sale->fdsContents->RecordCount() >= 31; }, 120000))
      << Sale->fdsContents->RecordCount();
  EXPECT_EQ(Sale->fdsContents->RecordCount(), 31);
  EXPECT_EQ(
      Scalar("select count(*) from out_checkbody where check_id = :ID", {{"ID", Sale->CheckID()}})
          .toInt(),
      31);
  // As many distinct positions as lines means that no two scans were given the same place on the
  // receipt.
  EXPECT_EQ(Scalar("select count(distinct paper_pos) from out_checkbody where check_id = :ID",
                   {{"ID", Sale->CheckID()}})
                .toInt(),
            31);
  // Thirty scans over four codes give bread and milk 8 lines each and the other two 7 each; the
  // last scan makes the bread 9. That is 220.50 + 319.20 + 168.00 = 707.70.
  EXPECT_DOUBLE_EQ(Header("SLL_SUMM"), 9 * 24.50 + 8 * 39.90 + 7 * (10.00 + 14.00));
}

}  // namespace
}  // namespace SaleTest
