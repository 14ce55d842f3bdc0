// The goods movement report opened from Dorva's tool bar: its figures against the movement
// register, and the supplier orders built from it with the rows that cannot be ordered left out.
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "d_extorderinfo.h"
#include "f_doorders.h"
#include "f_rpresttovar.h"
#include "registry/u_shareddialogs.h"
#include "reports_fixture.h"
#include "testpicker.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

class MovesReport : public TReportCase {
 protected:
  void SetUp() override {
    TReportCase::SetUp();
    FSaved = SharedDialogs();
  }
  void TearDown() override {
    SharedDialogs() = FSaved;
    Exec("update R_TOVAR set MIN_AMOUNT = 5, OPT_AMOUNT = null where ID = 5001");
    Exec("update R_TOVAR set MIN_AMOUNT = null, OPT_AMOUNT = null where ID = 5002");
    TReportCase::TearDown();
  }
  TfrmRpRestTovar* OpenByToolBar() {
    QAction* action = Main()->Command(QStringLiteral("tbtMoveRest"));
    EXPECT_NE(action, nullptr);
    if (!action) return nullptr;
    QTest::mouseClick(Main()->tlbMain->widgetForAction(action), Qt::LeftButton);
    auto* w = qobject_cast<TfrmRpRestTovar*>(Main()->ActiveMDIChild());
    EXPECT_NE(w, nullptr);
    return w;
  }
  static QString Row(TFbDataSet* ds, int tovar) {
    if (!ds->Locate(QStringLiteral("T_ID"), tovar)) return QStringLiteral("none");
    auto n = [ds](const char* f) { return DecimalOf(ds->FieldValue(QLatin1String(f))).ToDouble(); };
    return QStringLiteral("%1+%2-%3=%4")
        .arg(n("START_AMOUNT"))
        .arg(n("INC_AMOUNT"))
        .arg(n("OUT_AMOUNT"))
        .arg(n("FIN_AMOUNT"));
  }
  // In, out and end of a goods item in a storage by hand from the register (the period holds it
  // all).
  static QString Hand(int tovar, int storage) {
    const double in =
        Scalar(
            "select coalesce(sum(AMOUNT), 0) from M_TOVAR where TOVAR_ID = :T and RCV_STORAGE = :S",
            {{"T", tovar}, {"S", storage}})
            .toDouble();
    const double out =
        Scalar(
            "select coalesce(sum(AMOUNT), 0) from M_TOVAR where TOVAR_ID = :T and SND_STORAGE = :S",
            {{"T", tovar}, {"S", storage}})
            .toDouble();
    return QStringLiteral("0+%1-%2=%3").arg(in).arg(out).arg(in - out);
  }

 private:
  TSharedDialogs FSaved;
};

TEST_F(MovesReport, opens_from_the_tool_bar_with_the_movement_of_the_chosen_storage) {
  TfrmRpRestTovar* w = OpenByToolBar();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Рух і залишок товару"));
  EXPECT_EQ(w->GetStorage(), 1);
  EXPECT_TRUE(w->Button("btnShowExist")->isChecked());
  EXPECT_EQ(Row(w->fdsTovarMove, 5001), Hand(5001, 1));
  EXPECT_EQ(Row(w->fdsTovarMove, 5002), Hand(5002, 1));
  EXPECT_EQ(w->edbTovarMove->Column("INC_AMOUNT")->Caption(), QStringLiteral("Прихід\nКількість"));
  // All storages: the move between them is neither in nor out.
  w->cmbStorages->setCurrentIndex(0);
  const double in =
      Scalar("select sum(AMOUNT) from M_TOVAR where TOVAR_ID = 5002 and SND_STORAGE is null")
          .toDouble();
  EXPECT_EQ(Row(w->fdsTovarMove, 5002), QStringLiteral("0+%1-0=%1").arg(in));
}

TEST_F(MovesReport, the_all_missing_order_walks_every_row_and_lists_what_it_cannot_order) {
  // Flour: 2.5 left at storage 1, minimum 5, optimum 12: 9.5 to order. Sugar: below its
  // minimum of 10 but no optimum: nothing to order, so it is listed, not written.
  Exec("update R_TOVAR set MIN_AMOUNT = 5, OPT_AMOUNT = 12 where ID = 5002");
  Exec("update R_TOVAR set MIN_AMOUNT = 10, OPT_AMOUNT = null where ID = 5001");
  TfrmRpRestTovar* w = OpenByToolBar();
  ASSERT_NE(w, nullptr);
  const double flour = RegisterRest("2000000005002", 1);
  const int order = w->OrderAllMissing();
  ASSERT_GT(order, 0);
  EXPECT_EQ(
      Scalar("select count(*) from OUT_ORDERBODY where ORDER_ID = :O", {{"O", order}}).toInt(), 1);
  EXPECT_EQ(
      DecimalOf(Scalar("select AMOUNT from OUT_ORDERBODY where ORDER_ID = :O and TOVAR_ID = 5002",
                       {{"O", order}})),
      TDecimal::Parse(QString::number(12 - flour)).Round(2));
  EXPECT_EQ(Scalar("select NOTE from OUT_ORDERBODY where ORDER_ID = :O", {{"O", order}}).toString(),
            QStringLiteral("Залишилось %1 од.").arg(flour));
  EXPECT_TRUE(
      Scalar("select EXT_CONTRAGENT from OUT_ORDER where ID = :O", {{"O", order}}).isNull());
  EXPECT_TRUE(Messages()->Texts().contains(
      QStringLiteral("Не замовлено (немає товару або нічого замовляти):\r\nЦукор")))
      << Messages()->Texts().join(" | ").toStdString();
  // The new order, which has no supplier, is the one the orders journal opens on and lists.
  auto* journal = qobject_cast<TfrmDOOrders*>(Main()->ActiveMDIChild());
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->DocumentID(), order);
}

TEST_F(MovesReport, the_suppliers_goods_need_a_chosen_supplier_and_its_order_gets_a_button) {
  Exec("update R_TOVAR set MIN_AMOUNT = 5, OPT_AMOUNT = 12 where ID = 5002");
  Exec("update R_TOVAR set MIN_AMOUNT = 10, OPT_AMOUNT = 20 where ID = 5001");
  TfrmRpRestTovar* w = OpenByToolBar();
  ASSERT_NE(w, nullptr);
  w->Button("btnOrderSupplier")->click();
  EXPECT_EQ(
      Messages()->Texts(),
      QStringList{QStringLiteral("Спершу виберіть постачальника (\"Вибрати постачальника\").")});
  // The counterparty picker stands in with the supplier.
  const KorvenaTest::TCagentPickerStandIn picker([](const TWindowContext&, int) {
    return std::optional<TCagentPick>(TCagentPick{952, 2});
  });
  w->Button("btnSelectSupplier")->click();
  EXPECT_EQ(w->lblSupplier->text(), QStringLiteral("Постачальник: Цукровий"));
  const int order = w->OrderSupplierGoods();
  ASSERT_GT(order, 0);
  EXPECT_EQ(Scalar("select EXT_CONTRAGENT from OUT_ORDER where ID = :O", {{"O", order}}).toInt(),
            952);
  // Both goods, the first row (flour, by name) included.
  EXPECT_EQ(
      Scalar("select count(*) from OUT_ORDERBODY where ORDER_ID = :O", {{"O", order}}).toInt(), 2);
  QAbstractButton* button = w->grpOrders->checkedButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Цукровий"));
  EXPECT_EQ(button->property("OrderID").toInt(), order);

  // Its lines have a navigator: the last line deleted through it leaves the order.
  TdlgExtOrderInfo* info = dlgExtOrderInfo(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(
      info, {[info] {
        ASSERT_NE(info->dbnLines, nullptr);
        for (auto b : {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbDelete})
          EXPECT_FALSE(info->dbnLines->Button(b)->isHidden());
        info->dbnLines->Button(TDBNavigator::nbLast)->click();
        EXPECT_TRUE(info->dbnLines->Button(TDBNavigator::nbDelete)->isEnabled());
        EXPECT_EQ(info->fdsLines->RecNo(), 1);
        info->dbnLines->Button(TDBNavigator::nbDelete)->click();
        info->CancelDialog();
      }});
  button->click();
  EXPECT_EQ(Scalar("select count(*) from OUT_ORDERBODY where ORDER_ID = :O and DELETED = 0",
                   {{"O", order}})
                .toInt(),
            1);

  // Finishing it from its button removes the button (the order is no longer open).
  Messages()->Queue({TMsgAnswer::Yes});
  TdlgExtOrderInfo* dlg = dlgExtOrderInfo(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(dlg, {[dlg] { dlg->btnFinish->click(); }});
  button->click();
  EXPECT_EQ(Scalar("select FINISHED from OUT_ORDER where ID = :O", {{"O", order}}).toInt(), 1);
  for (QAbstractButton* b : w->grpOrders->buttons())
    EXPECT_NE(b->property("OrderID").toInt(), order);
}

}  // namespace
