// The cafe's order journal shows the orders another connection (a bar terminal) writes, and
// the alarming-orders dialog lists the recorded states of the orders whose sum went down.
#include "cafe_fixture.h"
#include "d_warnchecks.h"
#include "f_outcheckorder.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"

using namespace CafeTest;

namespace {

using CafeOrders = TCafeCase;

QList<int> Ids(TFbDataSet* ds, const QString& field) {
  QList<int> ids;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row)
    ids << ds->Value(row, ds->FieldIndex(field)).toInt();
  return ids;
}

TEST_F(
    CafeOrders,
    orders_of_a_second_connection_appear_and_an_order_reduced_after_a_recorded_state_is_alarming) {
  // The cafe of storage 1: a bar (9104) serving a hall (9102) with a table (9103).
  Sql(
      QStringLiteral("INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_STORAGE) VALUES (9101, 1, 0, 'Кафе З', 1); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_CASH) VALUES (9102, 2, 9101, 'Зал З', 9104); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_CASH) VALUES (9103, 3, 9102, 'Стіл З', 9104); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_CASH) VALUES (9104, 6, 9101, 'Бар З', 9104);"));
  auto* w = OpenFromMenu<TfrmDOCheckOrder>("mniDocOutCheckOrder");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Чек-замовлення"));
  const int before = w->fdsHeaders->RecordCount();

  // A terminal takes two orders; the first is sent to the kitchen (its state is recorded)
  // and then loses a dish, the second is sent untouched.
  Sql(
      QStringLiteral("INSERT INTO VW_CBR_ORDER_HEAD (ID, TABLE_ID, HALL_ID, WAITER_ID) VALUES "
                     "(9201, 9103, 9102, 43); "
                     "INSERT INTO VW_CBR_ORDER_BODY (ID, HEAD_ID, TOVAR_ID, TOVAR_AMOUNT) VALUES "
                     "(92011, 9201, 801, 1); "
                     "INSERT INTO VW_CBR_ORDER_BODY (ID, HEAD_ID, TOVAR_ID, TOVAR_AMOUNT) VALUES "
                     "(92012, 9201, 802, 2); "
                     "INSERT INTO VW_CBR_ORDER_HEAD (ID, TABLE_ID, HALL_ID, WAITER_ID) VALUES "
                     "(9202, 9103, 9102, 43); "
                     "INSERT INTO VW_CBR_ORDER_BODY (ID, HEAD_ID, TOVAR_ID, TOVAR_AMOUNT) VALUES "
                     "(92021, 9202, 803, 1); "
                     "COMMIT; "
                     "UPDATE CBR_ORDER_HEAD SET ORDER_STATE = 2 WHERE ID IN (9201, 9202); COMMIT; "
                     "UPDATE CBR_ORDER_BODY SET DELETED = 1 WHERE ID = 92012;"));
  w->ReloadForm();
  ASSERT_EQ(w->fdsHeaders->RecordCount(), before + 2);
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), 9201));
  EXPECT_EQ(w->fdsHeaders->FieldValue(QStringLiteral("TABLE_NAME")).toString(),
            QStringLiteral("Стіл З"));
  ASSERT_TRUE(DetailFollows(w->fdsContents, 9201));
  EXPECT_EQ(Ids(w->fdsContents, QStringLiteral("ID")), QList<int>{92011});

  TdlgWarnChecks* dialog = dlgWarnChecks(KorvenaTest::LivingContext());
  dialog->SetCheckDate(QDate::currentDate());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Тривожні чеки"));
  // The recorded state of the reduced order, once, with the lines recorded with it.
  EXPECT_EQ(Ids(dialog->fdsDocHistory, QStringLiteral("DOC_ID")), QList<int>{9201});
  dialog->fdsLineHistory->SyncWithMaster();
  QList<int> goods = Ids(dialog->fdsLineHistory, QStringLiteral("TOVAR_ID"));
  std::sort(goods.begin(), goods.end());
  EXPECT_EQ(goods, (QList<int>{801, 802}));
  // A shift without alarming orders lists nothing.
  dialog->SetCheckDate(QDate::currentDate().addDays(-3));
  EXPECT_EQ(dialog->fdsDocHistory->RecordCount(), 0);
  EXPECT_EQ(dialog->edbLineHistory->Column(QStringLiteral("DOC_ID"))->Caption(),
            QStringLiteral("ІД документу"));

  // An order moved out of the journal's period leaves the list when its row is re-read.
  Sql(QStringLiteral("UPDATE CBR_ORDER_HEAD SET ORDER_TIME = '2001-01-01 10:00' WHERE ID = 9202;"));
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), 9202));
  w->fdsHeaders->Refresh();
  EXPECT_FALSE(w->fdsHeaders->Locate(QStringLiteral("ID"), 9202));
}

}  // namespace
