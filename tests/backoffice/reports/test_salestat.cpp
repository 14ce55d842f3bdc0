// The sales statistics opened from Dorva's menu: the goods and group sums against the
// receipts by hand, for every internal counterparty until one is chosen, per point of sale.
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "f_rpsalestat.h"
#include "reports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using SalesStatistics = TReportCase;

// A committed receipt of sugar: amount at a list and a sold price.
void SellSugar(int id, int storage, const QVariant& cagent, const char* amount, const char* list,
               const char* sold) {
  Exec(
      "insert into OUT_CHECK (ID, STORAGE, INT_CONTRAGENT, DOC_DATE) values (:ID, :S, :C, "
      "'2026-03-05')",
      {{"ID", id}, {"S", storage}, {"C", cagent}});
  Exec(
      "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT) "
      "values (:ID, 5001, '2000000005001', :L, :P, :A)",
      {{"ID", id},
       {"L", QString::fromLatin1(list)},
       {"P", QString::fromLatin1(sold)},
       {"A", QString::fromLatin1(amount)}});
  Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
}

TDecimal Sold(const QString& where, const TFbParamList& params = {}) {
  return DecimalOf(Scalar("select sum(B.AMOUNT * B.SLL_PRICE) from OUT_CHECKBODY B join OUT_CHECK "
                          "C on C.ID = B.CHECK_ID "
                          "where C.COMMITED = 1 and B.TOVAR_ID = 5001 and " +
                              where,
                          params))
      .Round(2);
}

TEST_F(SalesStatistics,
       sums_the_receipts_for_every_counterparty_until_one_is_chosen_and_per_point_of_sale) {
  static const bool sold = [] {
    SellSugar(5401, 1, 951, "2", "26", "25");
    SellSugar(5402, 2, QVariant(), "1", "26", "26");
    return true;
  }();
  (void)sold;
  Exec("update R_STORAGES set ALIAS = 'Другий' where ID = 2");
  auto* w = OpenByMenu<TfrmRpSaleStat>("mniRepSaleStat");
  Exec("update R_STORAGES set ALIAS = null where ID = 2");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetStorage(), 0);  // "Всі точки продажу", whatever the program's storage
  ASSERT_TRUE(w->fdsGroupStat->Locate("TOVAR_ID", 5001));
  EXPECT_EQ(DecimalOf(w->fdsGroupStat->FieldValue("SALE_SPRICE")), Sold("1 = 1"));
  EXPECT_EQ(DecimalOf(w->fdsGroupStat->FieldValue("SALE_DISC")),
            DecimalOf(Scalar("select sum(B.AMOUNT * (B.OUT_PRICE - B.SLL_PRICE)) from "
                             "OUT_CHECKBODY B join OUT_CHECK C "
                             "on C.ID = B.CHECK_ID where C.COMMITED = 1 and B.TOVAR_ID = 5001"))
                .Round(2));
  // "Усі групи" is no group: the label names none.
  ASSERT_LE(w->SelectedGroupID(), 0);
  EXPECT_TRUE(w->lblTotal->text().startsWith(QStringLiteral("Загальна виручка: ")))
      << w->lblTotal->text().toStdString();
  EXPECT_TRUE(w->lblTotal->text().contains(QStringLiteral("Загальна виручка: ") +
                                           w->edbGroupStat->FooterText("SALE_SPRICE")));
  ASSERT_TRUE(w->fdsTotalStat->Locate("GROUP_ID", 5100));
  EXPECT_EQ(DecimalOf(w->fdsTotalStat->FieldValue("OUT_SUMM")), Sold("1 = 1"));

  // The internal counterparty chosen: only its receipts; the groups do not depend on it.
  w->elcIntCagent->setCurrentIndex(w->elcIntCagent->findData(953));
  w->elcIntCagent->setCurrentIndex(w->elcIntCagent->findData(951));
  ASSERT_TRUE(w->fdsGroupStat->Locate("TOVAR_ID", 5001));
  EXPECT_EQ(DecimalOf(w->fdsGroupStat->FieldValue("SALE_SPRICE")), Sold("C.INT_CONTRAGENT = 951"));
  ASSERT_TRUE(w->fdsTotalStat->Locate("GROUP_ID", 5100));
  EXPECT_EQ(DecimalOf(w->fdsTotalStat->FieldValue("OUT_SUMM")), Sold("1 = 1"));

  // A point of sale narrows both lists.
  w->cmbStorages->setCurrentIndex(w->cmbStorages->findData(2));
  EXPECT_FALSE(w->fdsGroupStat->Locate("TOVAR_ID", 5001));  // 951 sold nothing there
  ASSERT_TRUE(w->fdsTotalStat->Locate("GROUP_ID", 5100));
  EXPECT_EQ(DecimalOf(w->fdsTotalStat->FieldValue("OUT_SUMM")), Sold("C.STORAGE = 2"));
  // Storages are listed by their alias.
  EXPECT_EQ(w->cmbStorages->itemText(w->cmbStorages->findData(2)), QStringLiteral("Другий"));

  // A group chosen in the tree is named.
  for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == 5100) w->edbGroupTree->setCurrentItem(*it);
  ASSERT_TRUE(QTest::qWaitFor([w] {
    return w->lblTotal->text().startsWith(
        QStringLiteral("Група товару Бакалія. Загальна виручка: "));
  })) << w->lblTotal->text().toStdString();
}

}  // namespace
