// Sale-screen rules at their bounds, each from both sides: a money discount spread over the
// lines keeps every cent whichever way the shares round, and a closed receipt is not closed a
// second time by the worker card that closes an open one.
#include <QLabel>

#include "salefixture.h"

namespace SaleTest {
namespace {

using SaleRules = TSaleCase;

// Bread 24.50, milk 39.90 and water 14.00 (78.40): the shares of a money discount round to
// cents, and the last line takes what the others left.
TEST_F(SaleRules, a_money_discount_spread_over_the_lines_keeps_every_cent) {
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->ScanInput(QString::fromLatin1(kMilk));
  Sale->ScanInput(QString::fromLatin1(kWater8));
  const auto totals = [&] {
    return Scalar(
               "select cast(out_summ as numeric(15, 2)) || '-' || cast(rdc_summ as "
               "numeric(15, 2)) || '=' || cast(sll_summ as numeric(15, 2)) from out_check "
               "where id = :ID",
               {{"ID", Sale->CheckID()}})
        .toString();
  };
  ASSERT_EQ(totals(), QStringLiteral("78.40-0.00=78.40"));
  const struct {
    const char* Typed;
    const char* Lines;   // the lines' discounts in line order
    const char* Totals;  // the receipt's list sum, discount and sum to pay
  } cases[] = {
      // Shares 3.13 + 5.09 + 1.79 would give 10.01: the water takes 1.78.
      {"10,00", "3.13/5.09/1.78", "78.40-10.00=68.40"},
      // Shares 1.56 + 2.54 + 0.89 would give 4.99: the water takes 0.90.
      {"5,00", "1.56/2.54/0.90", "78.40-5.00=73.40"},
      // Shares that add up exactly stay as they are.
      {"7,84", "2.45/3.99/1.40", "78.40-7.84=70.56"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    Sale->edtReduce->setText(QString::fromLatin1(c.Typed));
    Sale->edtReduceChange();
    EXPECT_EQ(totals(), QString::fromLatin1(c.Totals));
    EXPECT_EQ(Scalar("select cast(list(cast(rdc_summ as numeric(15, 2)), '/') as varchar(100)) "
                     "from (select rdc_summ from out_checkbody where check_id = :ID and "
                     "coalesce(deleted, 0) = 0 order by id)",
                     {{"ID", Sale->CheckID()}})
                  .toString(),
              QString::fromLatin1(c.Lines));
  }
}

// The worker card closes the open receipt for its worker; scanned again on the closed receipt
// (with a paid sum typed) it closes nothing: the cashier, the payment and the status stay.
TEST_F(SaleRules, a_worker_card_closes_an_open_receipt_and_leaves_a_closed_one_as_it_was) {
  auto* status = Main->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
  ASSERT_NE(status, nullptr);
  const QString senior = Main->Session().DatabaseUUID8() + QStringLiteral("13502");
  const QString cashier = Main->Session().DatabaseUUID8() + QStringLiteral("13501");
  Sale->ScanInput(QString::fromLatin1(kBread));
  Sale->edtPayed->setText(QStringLiteral("30"));
  Sale->ScanInput(senior);
  const qint64 id = Sale->CheckID();
  const auto receipt = [&] {
    return Scalar(
               "select commited || '/' || operator || '/' || cast(pay_summ as numeric(15, 2)) "
               "from out_check where id = :ID",
               {{"ID", id}})
        .toString();
  };
  const auto money = [&] {
    return Scalar("select count(*) from m_money where doc_type = 3 and doc_id = :ID", {{"ID", id}})
        .toInt();
  };
  ASSERT_EQ(receipt(), QStringLiteral("1/502/30.00"));
  EXPECT_TRUE(status->text().endsWith(QStringLiteral(" закрито"))) << status->text().toStdString();
  const int booked = money();
  EXPECT_EQ(booked, 1);

  status->clear();
  Messages.Clear();
  Sale->edtPayed->setText(QStringLiteral("50"));
  EXPECT_FALSE(Aborted([&] { Sale->ScanInput(cashier); }));
  EXPECT_EQ(Sale->CheckID(), id);
  EXPECT_EQ(receipt(), QStringLiteral("1/502/30.00"));
  EXPECT_EQ(money(), booked);
  EXPECT_EQ(Messages.Texts(), QStringList());
  EXPECT_EQ(status->text(), QString());
}

}  // namespace
}  // namespace SaleTest
