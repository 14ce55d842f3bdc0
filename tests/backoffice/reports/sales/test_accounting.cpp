// The balance sheet and the account entries opened from Dorva's menu: regeneration of the
// period's entries (No changes nothing), the sheet against the money rows by hand, synthetic
// accounts in bold, and an account's entries with the running total and a view-only entry.
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "d_editentry.h"
#include "f_dapayments.h"
#include "f_repbalancesheet.h"
#include "f_repbuhacc.h"
#include "salesreports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

using namespace SalesReportsTest;

namespace {

// Synthetic 30 with sub-account 301 (cash), 63 suppliers; cash 100 in (Dt 301 Kt 63) on
// 10 March and 30 out on 20 March (Dt 63 Kt 301, paid to the sugar supplier), 5 in before the
// period and an uncommitted row.
void SeedAccountsOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5901, 0, '30', 'Готівка'); "
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5902, 5901, '301', 'Каса'); "
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5903, 0, '63', "
        "'Постачальники'); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "COMMITED, DELETED) "
        "  VALUES (5911, '2026-02-20', 5, 1, 3, 1, 5902, 5903, 1, 0); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "COMMITED, DELETED) "
        "  VALUES (5912, '2026-03-10', 100, 1, 3, 1, 5902, 5903, 1, 0); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "INT_CONTRAGENT, EXT_CONTRAGENT, COMMITED, DELETED) "
        "  VALUES (5913, '2026-03-20', 30, 1, 2, 0, 5903, 5902, 951, 952, 1, 0); "
        "INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, DT_ID, KT_ID, "
        "COMMITED, DELETED) "
        "  VALUES (5914, '2026-03-21', 999, 1, 3, 1, 5902, 5903, 0, 0); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

using Accounting = TReportCase;

TEST_F(Accounting,
       the_sheet_shows_the_regenerated_entries_of_the_money_rows_with_synthetic_accounts_in_bold) {
  SeedAccountsOnce();
  auto* w = OpenByMenu<TfrmRepBalanceSheet>("mniRepBalanceSheet");
  ASSERT_NE(w, nullptr);
  w->SetStartDate(QDate(2026, 3, 1));
  w->SetStopDate(QDate(2026, 3, 31));
  // Entries before the period are there already.
  Exec("execute procedure RESET_ACC_ENTRIES('2026-01-01', '2026-02-28')");

  Messages()->Queue({TMsgAnswer::No});
  EXPECT_FALSE(w->RegenerateEntries());
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  const QLocale locale;
  EXPECT_EQ(Messages()->Shown()[0].Text,
            QStringLiteral("Ви справді хочете перегенерувати проводки\r\nза період з ") +
                locale.toString(QDate(2026, 3, 1), QLocale::ShortFormat) + " по " +
                locale.toString(QDate(2026, 3, 31), QLocale::ShortFormat) + "?");
  EXPECT_EQ(Scalar("select count(*) from M_ACC_ENTRIES where DATE_OP >= '2026-03-01'").toInt(), 0);

  ASSERT_TRUE(w->RegenerateEntries());
  EXPECT_EQ(Scalar("select count(*) from M_ACC_ENTRIES where DATE_OP >= '2026-03-01'").toInt(), 2);
  const struct {
    int Account;
    const char* StartDt;
    const char* StartKt;
    const char* PeriodDt;
    const char* PeriodKt;
    const char* FinDt;
    const char* FinKt;
    bool Bold;
  } rows[] = {
      {5901, "5", "0", "100", "30", "75", "0", true},  // the synthetic account sums its sub-account
      {5902, "5", "0", "100", "30", "75", "0", false},
      {5903, "0", "5", "30", "100", "0", "75", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Account);
    ASSERT_TRUE(w->fdsBalanceSheet->Locate("ACC_ID", r.Account));
    auto field = [w](const char* f) {
      return DecimalOf(w->fdsBalanceSheet->FieldValue(QLatin1String(f)));
    };
    EXPECT_EQ(field("STARTDT"), TDecimal::Parse(r.StartDt));
    EXPECT_EQ(field("STARTKT"), TDecimal::Parse(r.StartKt));
    EXPECT_EQ(field("PERIODDT"), TDecimal::Parse(r.PeriodDt));
    EXPECT_EQ(field("PERIODKT"), TDecimal::Parse(r.PeriodKt));
    EXPECT_EQ(field("FINDT"), TDecimal::Parse(r.FinDt));
    EXPECT_EQ(field("FINKT"), TDecimal::Parse(r.FinKt));
    TCellStyle style;
    w->edbBalanceSheet->CellStyleHandler()(w->fdsBalanceSheet->RecNo(), QStringLiteral("ACC_NAME"),
                                           style);
    EXPECT_EQ(style.Bold, r.Bold);
  }
  // The period's debit turnover of the cash account, by hand from the money rows.
  ASSERT_TRUE(w->fdsBalanceSheet->Locate("ACC_ID", 5902));
  EXPECT_EQ(
      DecimalOf(w->fdsBalanceSheet->FieldValue("PERIODDT")),
      Money("select sum(PAY_SUMM) from M_MONEY where DT_ID = 5902 and COMMITED = 1 and DELETED = 0 "
            "and PAY_DATE between '2026-03-01' and '2026-03-31'"));

  // The account's entries open for the same period with the running total.
  w->Button("btnDetailedAccInfo")->click();
  auto* entries = qobject_cast<TfrmRpBuhAccState*>(Main()->ActiveMDIChild());
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->AccID(), 5902);
  EXPECT_EQ(entries->StartDate(), QDate(2026, 3, 1));
  EXPECT_EQ(entries->cmbAccount->currentText(), QStringLiteral("301        Каса"));
  entries->fdsAccEntries->FetchAll();
  ASSERT_EQ(entries->fdsAccEntries->RecordCount(), 2);
  entries->fdsAccEntries->Last();
  EXPECT_EQ(DecimalOf(entries->fdsAccEntries->FieldValue("R_SUMM")), TDecimal::FromInt64(70));

  // The entry dialog shows the entry and offers no way to change it.
  bool checked = false;
  KorvenaTest::OnNextDialog<TdlgEditEntry>({[&](TdlgEditEntry* dlg) {
    checked = true;
    EXPECT_EQ(dlg->DtID(), 5903);
    EXPECT_EQ(dlg->KtID(), 5902);
    EXPECT_EQ(dlg->AccSumm(), TDecimal::FromInt64(30));
    EXPECT_FALSE(dlg->btnOK->isVisible());
    EXPECT_FALSE(dlg->cmbDebit->isEnabled());
    EXPECT_TRUE(dlg->edtSumm->isReadOnly());
    dlg->btnCancel->click();
  }});
  entries->Button("btnEditEntry")->click();
  EXPECT_TRUE(checked);

  // Choosing another account in the box shows its entries.
  entries->cmbAccount->setCurrentIndex(entries->cmbAccount->findData(5903));
  EXPECT_EQ(entries->AccID(), 5903);
  entries->fdsAccEntries->FetchAll();
  entries->fdsAccEntries->Last();
  EXPECT_EQ(DecimalOf(entries->fdsAccEntries->FieldValue("R_SUMM")), TDecimal::FromInt64(-70));

  // "Перейти до обраного документу" opens the payment of the entry.
  entries->Button("btnGotoDoc")->click();
  auto* payments = qobject_cast<TfrmDAPayments*>(Main()->ActiveMDIChild());
  ASSERT_NE(payments, nullptr);
  EXPECT_EQ(payments->DocumentID(), 5913);
}

}  // namespace
