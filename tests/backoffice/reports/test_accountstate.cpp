// The bank account report opened from Dorva's menu: an account's payments with the running
// balance by hand.
#include <QComboBox>

#include "f_rpaccountstate.h"
#include "reports_fixture.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using AccountState = TReportCase;

TEST_F(AccountState, opens_from_the_menu_with_the_accounts_payments_and_running_balance) {
  static const bool seeded = [] {
    // The account belongs to contragent 951; the label checked below joins the owner's name, the
    // bank's name and the account number.
    Exec("insert into R_BANKS (ID, CAGENT, NAME, ACCOUNT) values (5501, 951, 'Банк', 'UA01')");
    // The id comes from the generator, so it cannot repeat a number the generator has already
    // given out.
    Exec(
        "insert into M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, "
        "INT_CONTRAGENT, EXT_CONTRAGENT, BANK_ID, "
        "COMMITED, DELETED) values (gen_id(GEN_M_MONEY_ID, 1), '2026-03-10', 100, 2, 1, 1, 951, "
        "952, 5501, 1, 0)");
    // INCOMING 0 makes this a payment out, to be subtracted from the balance.
    Exec(
        "insert into M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, "
        "INT_CONTRAGENT, EXT_CONTRAGENT, BANK_ID, "
        "COMMITED, DELETED) values (gen_id(GEN_M_MONEY_ID, 1), '2026-03-11', 30, 2, 1, 0, 951, "
        "952, 5501, 1, 0)");
    return true;
  }();
  (void)seeded;
  auto* w = OpenByMenu<TfrmRpAccountState>("mniRepAccountState");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cmbAccount->currentText(), QStringLiteral("Магазин. Банк, рах. UA01"));
  // All rows are fetched before the count and the move to the last one.
  w->fdsAccountInfo->FetchAll();
  ASSERT_EQ(w->fdsAccountInfo->RecordCount(), 2);
  w->fdsAccountInfo->Last();
  // The balance on the last row covers all payments: 100 - 30 = 70.
  EXPECT_EQ(
      DecimalOf(w->fdsAccountInfo->FieldValue("PAY_REST")),
      DecimalOf(Scalar(
          "select sum(iif(INCOMING = 1, PAY_SUMM, -PAY_SUMM)) from M_MONEY where BANK_ID = 5501 "
          "and COMMITED = 1")));
  // The outgoing label shows that the later payment, of 11 March, comes last.
  EXPECT_EQ(w->fdsAccountInfo->FieldValue("PAY_INC").toString(), QStringLiteral("Розхід"));
}

}  // namespace
