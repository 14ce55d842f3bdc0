// The supplier statistics opened from Dorva's menu: an order typed into the report sets the
// quantity on the supplier's open order (twice is once), the totals follow it, the red and ABC
// colours, and the jump to the supplier's recent order.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "f_doorders.h"
#include "f_repsalesbyprov.h"
#include "salesreports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

using namespace SalesReportsTest;

namespace {

// Supplier 5850 delivered 0.005 of salt and 5 of pepper (both good for one day, so long
// expired) to storage 1.
void SeedSupplierOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (5850, 'Постачальник спецій', "
        "'Спеції', 5); "
        "INSERT INTO R_TOVAR (ID, NAME, TERM_GOOD) VALUES (5851, 'Сіль', 1); "
        "INSERT INTO R_TOVAR (ID, NAME, TERM_GOOD) VALUES (5852, 'Перець', 1); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5851, 5851, '2000000005851'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5852, 5852, '2000000005852'); "
        "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
        "STORAGE) "
        "  VALUES (5853, 951, 5850, 'С-1', '2026-03-02', 1); "
        "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5853, "
        "5851, 0.005, 4); "
        "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5853, "
        "5852, 5, 12.5); "
        "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5853; "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

class SupplierStatistics : public TReportCase {
 protected:
  TfrmRpSalesByProvider* Open() {
    SeedSupplierOnce();
    auto* w = OpenByMenu<TfrmRpSalesByProvider>("mniRepSalesByProvider");
    if (!w) return nullptr;
    w->cmbStorage->setCurrentIndex(w->cmbStorage->findData(1));
    w->edtDateFrom->setDate(QDate(2026, 1, 1));
    EXPECT_TRUE(w->fdsSuppliers->Locate("ID", 5850));
    w->fdsSalesByProv->SyncWithMaster();
    w->UpdateTotals();
    return w;
  }
  // Stores a quantity in the order cell of a goods row, as its editor does.
  static void TypeOrder(TfrmRpSalesByProvider* w, int tovar, const QString& amount) {
    ASSERT_TRUE(w->fdsSalesByProv->Locate("TOVAR_ID", tovar));
    QAbstractItemModel* model = w->edbSalesByProv->Model();
    const QModelIndex cell =
        model->index(w->fdsSalesByProv->RecNo(), w->fdsSalesByProv->FieldIndex("ORDER_AMOUNT"));
    ASSERT_TRUE(model->setData(cell, amount, Qt::EditRole))
        << Messages()->Texts().join(" | ").toStdString();
  }
  static TDecimal Ordered(int tovar) {
    return DecimalOf(Scalar(
        "select sum(B.AMOUNT) from OUT_ORDER O join OUT_ORDERBODY B on B.ORDER_ID = O.ID "
        "where O.EXT_CONTRAGENT = 5850 and O.COMMITED = 0 and O.DELETED = 0 and B.DELETED = 0 "
        "and B.TOVAR_ID = :T",
        {{"T", tovar}}));
  }
};

TEST_F(SupplierStatistics, an_order_typed_twice_is_set_not_added_and_the_totals_include_it) {
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DocumentType(), 58);
  TypeOrder(w, 5852, "3");
  ASSERT_TRUE(QTest::qWaitFor([] { return Ordered(5852) == TDecimal::FromInt64(3); }));
  TypeOrder(w, 5852, "4");
  ASSERT_TRUE(QTest::qWaitFor([] { return Ordered(5852) == TDecimal::FromInt64(4); }))
      << Ordered(5852).ToString().toStdString();
  EXPECT_EQ(
      Scalar("select count(*) from OUT_ORDER where EXT_CONTRAGENT = 5850 and DELETED = 0").toInt(),
      1);
  ASSERT_TRUE(w->fdsSalesByProv->Locate("TOVAR_ID", 5852));
  EXPECT_EQ(DecimalOf(w->fdsSalesByProv->FieldValue("SUMM_ORDER")),
            TDecimal::Parse("50"));  // 4 x 12.50
  EXPECT_TRUE(w->lblTotals->text().endsWith(QStringLiteral("Сума поточного замовлення: 50.00.")))
      << w->lblTotals->text().toStdString();
  EXPECT_TRUE(w->lblTotals->text().startsWith(
      QStringLiteral("Сума товарного залишку від постачальника: прихідна 62.52, ")))
      << w->lblTotals->text().toStdString();

  // The order the report made is the one "Перейти до замовлення" opens in the orders journal.
  const int order = Scalar("select max(ID) from OUT_ORDER where EXT_CONTRAGENT = 5850").toInt();
  w->Button("btnGotoOrder")->click();
  auto* orders = qobject_cast<TfrmDOOrders*>(Main()->ActiveMDIChild());
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->DocumentID(), order);
  orders->close();
  // 31 days old, it is no longer asked for: the journal is asked for no document (a probe in
  // its place shows what it was asked, which the real journal cannot tell apart).
  Main()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  RegisterProbe("TfrmDOOrders");
  Exec("update OUT_ORDER set DOC_DATE = current_date - 31 where ID = :ID", {{"ID", order}});
  w->Button("btnGotoOrder")->click();
  auto* journal = qobject_cast<TfrmProbeJournal*>(Main()->ActiveMDIChild());
  ASSERT_NE(journal, nullptr);
  EXPECT_TRUE(journal->Events.contains(QStringLiteral("id 0")))
      << journal->Events.join(",").toStdString();
}

TEST_F(SupplierStatistics, expired_goods_are_red_only_with_a_rest_above_a_hundredth) {
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  const struct {
    const char* Name;
    int Tovar;
    bool Red;
  } rows[] = {{"a rest of 0.005", 5851, false}, {"a rest of 5", 5852, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ASSERT_TRUE(w->fdsSalesByProv->Locate("TOVAR_ID", r.Tovar));
    TCellStyle style;
    w->edbSalesByProv->CellStyleHandler()(w->fdsSalesByProv->RecNo(), QStringLiteral("TOVAR_NAME"),
                                          style);
    EXPECT_EQ(style.Foreground == QColor(Qt::red), r.Red);
    // Nothing sold in four weeks: both are of class 3.
    EXPECT_EQ(style.Background, QColor(255, 228, 181));
  }
}

}  // namespace
