// The client orders journal over the document window base: its list and what filters it, new
// orders from the goods button, the defaults its lines and headers take, and its conversions.
#include "doc_fixture.h"
#include "documents/f_incorders.h"
#include "testpicker.h"
#include "u_dbgridcolumn.h"

using namespace DocTest;

namespace {

using ClientOrders = TDocTest;

void SeedOrdersOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (921, "
                       "'Client', 'Клієнт', 4, 0); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (922, "
                       "'Vendor', 'Лише постачальник', 2, 0); "
                       "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// An order of client cagent on day with one line of goods; its id.
int MakeOrder(int cagent, const QString& day, bool committed = false, bool deleted = false) {
  const int id =
      Scalar(QStringLiteral("select gen_id(GEN_INC_ORDER_ID, 1) from rdb$database")).toInt();
  Exec(QStringLiteral("insert into VW_INC_ORDER (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, "
                      "SURNAME, STORAGE, DELETED) "
                      "values (:ID, 901, :C, :D, 'Коваленко', 1, :DEL)"),
       {{"ID", id},
        {"C", cagent},
        {"D", QDate::fromString(day, Qt::ISODate)},
        {"DEL", deleted ? 1 : 0}});
  Exec(QStringLiteral("insert into VW_INC_ORDERBODY (ORDER_ID, TOVAR_ID, AMOUNT, PRICE) values "
                      "(:O, 1001, 2, 12.5)"),
       {{"O", id}});
  if (committed)
    Exec(QStringLiteral("update INC_ORDER set COMMITED = 1 where ID = :O"), {{"O", id}});
  return id;
}

QList<qint64> HeaderIds(TfrmDIOrders* w) {
  w->fdsHeaders->FetchAll();
  QList<qint64> ids;
  const int f = w->fdsHeaders->FieldIndex(QStringLiteral("ID"));
  for (int r = 0; r < w->fdsHeaders->RecordCount(); ++r)
    ids << w->fdsHeaders->Value(r, f).toLongLong();
  return ids;
}

TfrmDIOrders* OpenOrders(int cagent) {
  TfrmDIOrders* w = OpenChild<TfrmDIOrders>();
  EXPECT_TRUE(w->fdsContragents->Locate(QStringLiteral("ID"), cagent));
  w->fdsHeaders->SyncWithMaster();
  return w;
}

TEST_F(ClientOrders, the_list_shows_the_clients_orders_with_their_totals_and_hides_deleted_ones) {
  SeedOrdersOnce();
  for (const char* table : {"inc_orderbody", "inc_order"})
    Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
  const int mine = MakeOrder(921, "2026-03-02");
  const int gone = MakeOrder(921, "2026-03-02", false, true);
  const int other = MakeOrder(902, "2026-03-02");
  TfrmDIOrders* w = OpenOrders(921);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Клієнтські замовлення"));
  // Buyers and clients are listed, a pure supplier is not.
  EXPECT_GE(FindRowOf(w->fdsContragents, 921), 0);
  EXPECT_EQ(FindRowOf(w->fdsContragents, 922), -1);
  EXPECT_EQ(HeaderIds(w), QList<qint64>{mine});
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), mine));
  EXPECT_EQ(w->fdsHeaders->FieldValue(QStringLiteral("TOVAR_NAME")).toString(),
            QStringLiteral("Молоко"));
  EXPECT_EQ(w->fdsHeaders->FieldByName(QStringLiteral("PRICE")).AsDecimal(), TDecimal(25));
  w->btnShowDelClick();
  const QList<qint64> withDeleted = HeaderIds(w);
  EXPECT_TRUE(withDeleted.contains(gone));
  EXPECT_FALSE(withDeleted.contains(other));
  // The header columns keep their stored captions; the lines' states are a pick list.
  EXPECT_EQ(w->edbHeaders->Column(QStringLiteral("STORAGE"))->Title, QStringLiteral("Слад"));
  const TDBGridColumn* process = w->edbContents->Column(QStringLiteral("PROCESS"));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->PickList.size(), 5);
  EXPECT_EQ(process->PickList.value(4), QStringLiteral("Виконано з заміною товару"));
  EXPECT_EQ(w->ConvertDocs(), (QList<int>{2, 3}));
  EXPECT_FALSE(w->btnOK->isVisible());  // the apply button is the cash desk's
}

TEST_F(ClientOrders, goods_on_a_committed_order_start_a_new_order_with_the_desks_defaults) {
  SeedOrdersOnce();
  for (const char* table : {"inc_orderbody", "inc_order"})
    Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
  const int committed = MakeOrder(921, "2026-03-02", true);
  // The goods come from the selection list, not from the picker.
  const KorvenaTest::TGoodsPickerStandIn noPicker(nullptr);
  const KorvenaTest::TGoodsSelectionStandIn selection(
      [](const TWindowContext&, int) -> std::optional<int> { return 1002; });
  TfrmDIOrders* w = OpenOrders(921);
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), committed));
  QTest::mouseClick(w->btnSelectTovar, Qt::LeftButton);
  const qint64 fresh = w->fdsHeaders->FieldValue(QStringLiteral("ID")).toLongLong();
  ASSERT_NE(fresh, committed);
  const QList<QPair<QString, QVariant>> o = {{"O", fresh}};
  EXPECT_EQ(Scalar("select count(*) from INC_ORDERBODY where ORDER_ID = :O and TOVAR_ID = 1002", o)
                .toInt(),
            1);
  EXPECT_EQ(
      Scalar("select count(*) from INC_ORDERBODY where ORDER_ID = :O", {{"O", committed}}).toInt(),
      1);
  EXPECT_EQ(Scalar("select STORAGE from INC_ORDER where ID = :O", o).toInt(),
            Main()->Session().StorageID());
  EXPECT_EQ(Scalar("select CASHDESK from INC_ORDER where ID = :O", o).toInt(),
            Main()->Session().CachedeskID());
  EXPECT_EQ(Scalar("select EXT_CONTRAGENT from INC_ORDER where ID = :O", o).toInt(), 921);
  // The line's worker is the order's operator, the logged-in user by the base's rule.
  const QVariant op = Scalar("select OPERATOR from INC_ORDER where ID = :O", o);
  EXPECT_EQ(op.toInt(), 71);
  EXPECT_EQ(Scalar("select WORKER_ID from INC_ORDERBODY where ORDER_ID = :O", o), op);
  // A second pick adds to the open order.
  QTest::mouseClick(w->btnSelectTovar, Qt::LeftButton);
  EXPECT_EQ(w->fdsHeaders->FieldValue(QStringLiteral("ID")).toLongLong(), fresh);
  EXPECT_EQ(Scalar("select count(*) from INC_ORDERBODY where ORDER_ID = :O", o).toInt(), 2);
}

}  // namespace
