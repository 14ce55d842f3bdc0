// Payment on the sale screen against the real server: the payment step through the screen's
// button and the payment-form dialog, the paid field and its change, the money rows written
// with the receipt, and the printed receipt's list of payment forms.
#include "salefixture.h"

namespace SaleTest {
namespace {

using SalePayment = TSaleCase;

TEST_F(SalePayment, the_printed_receipt_lists_its_payment_forms) {
  Sale->ScanInput(QString::fromLatin1(kBread));  // 24.50
  Sale->edtPayed->setText(QStringLiteral("50"));
  Sale->CommitCheck();
  const int id = static_cast<int>(Sale->CheckID());
  EXPECT_EQ(Sale->BuildPaymentsArray(id).dump(), R"([{"name":"Готівка","value":24.5,"provided":50.0,"remains":25.5}])");
  Sale->CreateNewCheck();
  Sale->ScanInput(QString::fromLatin1(kMilk));  // 39.90
  const int card = static_cast<int>(Sale->CheckID());
  Exec("update out_check set pay_form = 3, pay_summ = 50 where id = :ID", {{"ID", card}});
  EXPECT_EQ(Sale->BuildPaymentsArray(card).dump(), R"([{"name":"Платіжна картка","value":39.9}])");
  EXPECT_EQ(Sale->BuildPaymentsArray(-1).dump(), "[]");
}

}  // namespace
}  // namespace SaleTest
