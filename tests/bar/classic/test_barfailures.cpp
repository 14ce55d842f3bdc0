// What the classic list and its inventory do when the database refuses a step: the user is told,
// nothing is half written, and the step can be repeated; and the tables found on the cash day
// the orders belong to, whatever the computer's date.
#include <QPointer>
#include <QPushButton>

#include "barclassicenv.h"
#include "f_inventory.h"
#include "testlogin.h"
#include "testwait.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"

using namespace BarTest;

namespace {

// Another desk holding an order line: its uncommitted update keeps every other writer of the
// line waiting, until it is let go (destroyed).
class THeldLine {
 public:
  explicit THeldLine(qint64 lineId) {
    const auto& test = KorvenaTest::TestDatabase();
    FDb.Connect(test.ConnectString, test.User, test.Password);
    KorvenaTest::LogInFixtureWorker(&FDb);  // another desk, logged in as desks are
    FTx = std::make_unique<TFbTransaction>(&FDb, TFbTransactionKind::Write);
    FScope = std::make_unique<TFbTransactionScope>(*FTx);
    TFbQuery q(&FDb, FTx.get());
    q.SetSQL(QStringLiteral("update cbr_order_body set pos_state = pos_state where id = :ID"));
    q.SetParam(QStringLiteral("ID"), lineId);
    q.ExecQuery();
  }
  ~THeldLine() {
    FScope.reset();
    FTx.reset();
    FDb.Disconnect();
  }

 private:
  TFbDatabase FDb;
  std::unique_ptr<TFbTransaction> FTx;
  std::unique_ptr<TFbTransactionScope> FScope;
};

class BarFailures : public TBarCase {
 protected:
  int LoginLevel() const override { return 3; }
  static int Count(const QString& sql, int id) { return Scalar(sql, {{"ID", id}}).toInt(); }
  bool ShownStartingWith(const QString& text) const {
    for (const QString& shown : Messages->Texts())
      if (shown.startsWith(text)) return true;
    return false;
  }
  // A real click on the tick of a line of the current order.
  void TickLine(int row) {
    Bar->edbContents->SetCurrentSourceRow(row);
    Bar->edbContents->SetCurrentField(QStringLiteral("MULTICHECK"));
    QAbstractItemView* view = Bar->edbContents->View();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->currentIndex()).center());
  }
};

// "Оплачено" refused by the database (another desk holds a line): the user is told, no line
// is marked (not even the free one), and once the other desk lets go the same button works.
TEST_F(BarFailures, APaidMarkTheDatabaseRefusesIsShownAndMarksNoLine) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  Bar->ScanInput(QStringLiteral("2000000007001"));
  const int held = Scalar(QStringLiteral("select max(id) from cbr_order_body where head_id = :ID"),
                          {{"ID", order}})
                       .toInt();
  auto other = std::make_unique<THeldLine>(held);
  const QString paidLines = QStringLiteral(
      "select count(*) from cbr_order_body where head_id = :ID and deleted = 0 and pos_state = 5");
  Messages->Clear();
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(Bar->btnPaid, Qt::LeftButton);
  EXPECT_TRUE(ShownStartingWith(QStringLiteral("Не вдалось позначити замовлення оплаченим.\n")))
      << Messages->Texts().join(" | ").toStdString();
  EXPECT_EQ(Count(paidLines, order), 0);
  other.reset();
  Messages->Clear();
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(Bar->btnPaid, Qt::LeftButton);
  EXPECT_EQ(Messages->Texts(), QStringList{QStringLiteral("Підветрджуєте оплату замовлення?")});
  EXPECT_EQ(Count(paidLines, order), 2);
}

// The history copy from "Роздрукувати чек" refused for its lines: the user is told and no
// header row is left without its lines; the next print stores both.
TEST_F(BarFailures, AHistoryCopyTheDatabaseRefusesIsShownAndLeavesNoHalfCopy) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  Bar->ScanInput(QStringLiteral("2000000007001"));
  const QString headers =
      QStringLiteral("select count(*) from h_docum where doc_id = :ID and doc_type = 46");
  const QString lines =
      QStringLiteral("select count(*) from h_tovar where doc_id = :ID and doc_type = 46");
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ; CREATE TRIGGER TEST_NO_HISTORY FOR H_TOVAR BEFORE INSERT POSITION 10 AS "
      "BEGIN IF (NEW.DOC_TYPE = 46) THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || 'Історія документів недоступна.'; END^ SET TERM ; ^ COMMIT;"));
  Messages->Clear();
  Trigger("tbtPrint");
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_NO_HISTORY; COMMIT;"));
  EXPECT_EQ(Messages->Texts(),
            QStringList{QStringLiteral("Не вдалось зберегти замовлення в історії документів.\n"
                                       "Історія документів недоступна.")});
  EXPECT_EQ(Count(headers, order), 0);
  EXPECT_EQ(Count(lines, order), 0);
  Messages->Clear();
  Trigger("tbtPrint");
  EXPECT_EQ(Messages->Texts(), QStringList{});
  EXPECT_EQ(Count(headers, order), 1);
  EXPECT_EQ(Count(lines, order), 2);
  EXPECT_EQ(Scalar(QStringLiteral("select cast(doc_sllprice as numeric(15,2)) from h_docum where "
                                  "doc_id = :ID and doc_type = 46"),
                   {{"ID", order}})
                .value<TDecimal>(),
            TDecimal(70));
}

// A cancel whose log row the database refuses deletes nothing: the log row and the delete are
// one step, and the refusal reaches the program's error handler.
TEST_F(BarFailures, ACancelWhoseLogRowIsRefusedLeavesTheOrder) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ; CREATE TRIGGER TEST_NO_LOG FOR S_LOG BEFORE INSERT POSITION 10 AS BEGIN "
      "IF (NEW.LOG_MESSAGE STARTING WITH 'Працівник видалив документ') THEN EXCEPTION E_USER "
      "'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Журнал подій недоступний.'; END^ "
      "SET TERM ; ^ COMMIT;"));
  QString refused;
  {
    TAnswerNext<TdlgLogin> login(TypeLogin(3));
    try {
      Trigger("tbtCancelOrder");
    } catch (const EFbError& e) {
      refused = e.ForUser();
    }
    EXPECT_TRUE(login.Shown);
  }
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_NO_LOG; COMMIT;"));
  EXPECT_EQ(refused, QStringLiteral("Журнал подій недоступний."));
  EXPECT_EQ(Count(QStringLiteral("select deleted from cbr_order_head where id = :ID"), order), 0);
  EXPECT_EQ(Count(QStringLiteral("select count(*) from cbr_order_body where head_id = :ID and "
                                 "deleted = 0"),
                  order),
            1);
  EXPECT_EQ(Bar->CurrentOrderID(), order) << "the order stays in the list";
}

// Ticked lines move all or none: a line another desk holds keeps the others in their order
// too, and the same move succeeds once it is free.
TEST_F(BarFailures, TickedLinesMoveAllOrNone) {
  const int target = NewOrderWithLine();
  ASSERT_GT(target, 0) << Messages->Texts().join(" | ").toStdString();
  Bar->fdsHeaders->Edit();
  Bar->fdsHeaders->SetFieldValue(QStringLiteral("TABLE_ID"), 21);
  Bar->fdsHeaders->Post();
  const int from = NewOrderWithLine();
  Bar->ScanInput(QStringLiteral("2000000007001"));
  KT_TRY_COMPARE(Bar->fdsContents->RecordCount(), 2);
  TickLine(0);
  TickLine(1);
  ASSERT_EQ(Bar->GlobalCheckList.size(), 2);
  const qint64 held = Bar->GlobalCheckList.last();
  auto other = std::make_unique<THeldLine>(held);
  const QString live =
      QStringLiteral("select count(*) from cbr_order_body where head_id = :ID and deleted = 0");
  Messages->Clear();
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(Bar->TableSquare(21), Qt::RightButton);
  EXPECT_EQ(Messages->Texts(),
            (QStringList{QStringLiteral("Поміняти столик для вибраних позицій?"),
                         QStringLiteral("Не вдалось змінити столик для вибраних позицій. \r\n"
                                        "Можливо ви вказали столик, на якому немає замовлення.")}));
  EXPECT_EQ(Count(live, from), 2);
  EXPECT_EQ(Count(live, target), 1);
  other.reset();
  ASSERT_EQ(Bar->GlobalCheckList.size(), 2) << "the ticks stay for another try";
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(Bar->TableSquare(21), Qt::RightButton);
  EXPECT_EQ(Count(live, from), 0);
  EXPECT_EQ(Count(live, target), 3);
}

// Today's count could not be opened (here its reopening is refused): the user is told, the
// window holds no count, and no second count of the day is made in its place.
TEST_F(BarFailures, AnInventoryThatCannotBeOpenedIsShownAndMakesNoSecondCount) {
  const qint64 count = TfrmInventory::OpenTodaysCount(Main()->fdbMain(), 1, WorkerOf(3));
  ASSERT_GT(count, 0);
  KorvenaTest::RunIsql(
      QStringLiteral("UPDATE INT_REVISION SET COMMITED = 1 WHERE ID = %1; "
                     "SET TERM ^ ; CREATE TRIGGER TEST_NO_REOPEN FOR INT_REVISION BEFORE UPDATE "
                     "POSITION 10 AS BEGIN IF (NEW.COMMITED = 0 AND OLD.COMMITED = 1) THEN "
                     "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                     "'Інвентаризацію зараз змінює інший користувач.'; END^ SET TERM ; ^ COMMIT;")
          .arg(count));
  const QString counts = QStringLiteral("select count(*) from int_revision where storage = :ID");
  const int before = Count(counts, 1);
  Messages->Clear();
  Trigger("tbtInventory");
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_NO_REOPEN; COMMIT;"));
  EXPECT_TRUE(
      ShownStartingWith(QStringLiteral("Не вдалось відкрити інвентаризацію.\nІнвентаризацію "
                                       "зараз змінює інший користувач.")))
      << Messages->Texts().join(" | ").toStdString();
  auto* inventory = qobject_cast<TfrmInventory*>(Main()->ActiveMDIChild());
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(inventory->CountID(), 0);
  EXPECT_FALSE(inventory->fdsInventory->Active());
  EXPECT_EQ(Count(counts, 1), before);
  EXPECT_EQ(Count(QStringLiteral("select commited from int_revision where id = :ID"), count), 1);
  inventory->close();
}

// "Закрити" with a finishing the database refuses: the user is told, the count stays open and
// the window closes as it always does.
TEST_F(BarFailures, AnInventoryThatCannotBeFinishedIsShownAndStaysOpen) {
  Trigger("tbtInventory");
  auto* inventory = qobject_cast<TfrmInventory*>(Main()->ActiveMDIChild());
  ASSERT_NE(inventory, nullptr) << Messages->Texts().join(" | ").toStdString();
  const qint64 count = inventory->CountID();
  ASSERT_GT(count, 0) << Messages->Texts().join(" | ").toStdString();
  KorvenaTest::RunIsql(
      QStringLiteral("SET TERM ^ ; CREATE TRIGGER TEST_NO_FINISH FOR INT_REVISION BEFORE UPDATE "
                     "POSITION 10 AS BEGIN IF (NEW.COMMITED = 1 AND OLD.COMMITED = 0) THEN "
                     "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                     "'Склад зараз закрито.'; END^ SET TERM ; ^ COMMIT;"));
  QPointer<TfrmInventory> window(inventory);
  Messages->Clear();
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(inventory->btnOK, Qt::LeftButton);
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_NO_FINISH; COMMIT;"));
  EXPECT_EQ(Messages->Texts(),
            (QStringList{QStringLiteral("Ви закінчили проведення інвентаризації?"),
                         QStringLiteral("Не вдалось завершити інвентаризацію.\nСклад зараз "
                                        "закрито.")}));
  EXPECT_EQ(Count(QStringLiteral("select commited from int_revision where id = :ID"), count), 0);
  KT_TRY_VERIFY(!window || !window->isVisible());
}

// Restores the day row of today when the case ends.
struct TTodaysDayRow {
  ~TTodaysDayRow() {
    KorvenaTest::RunIsql(
        QStringLiteral("DELETE FROM S_CASH WHERE P_CACHEDESK = 1 AND P_DATE >= CURRENT_DATE - 1; "
                       "INSERT INTO S_CASH (ID, P_DATE, P_STORAGE, P_CACHEDESK, P_WORKER) VALUES "
                       "(GEN_ID(GEN_S_CASH_ID, 1), CURRENT_DATE, 1, 1, 63); COMMIT;"));
  }
};

// After midnight, before the new day's row, the orders still belong to yesterday's cash day:
// a table's open order is found there, whether an order or its ticked lines move.
TEST_F(BarFailures, TablesAreLookedUpOnTheCashDayOfTheOrdersNotTheComputersDate) {
  TTodaysDayRow restore;
  KorvenaTest::RunIsql(
      QStringLiteral("DELETE FROM S_CASH WHERE P_CACHEDESK = 1 AND P_DATE >= CURRENT_DATE - 1; "
                     "INSERT INTO S_CASH (ID, P_DATE, P_STORAGE, P_CACHEDESK, P_WORKER) VALUES "
                     "(GEN_ID(GEN_S_CASH_ID, 1), CURRENT_DATE - 1, 1, 1, 63); COMMIT;"));
  Bar->ReloadForm();
  const int target = NewOrderWithLine();
  ASSERT_GT(target, 0) << Messages->Texts().join(" | ").toStdString();
  Bar->fdsHeaders->Edit();
  Bar->fdsHeaders->SetFieldValue(QStringLiteral("TABLE_ID"), 21);
  Bar->fdsHeaders->Post();
  ASSERT_EQ(Scalar(QStringLiteral("select shift_date from cbr_order_head where id = :ID"),
                   {{"ID", target}})
                .toDate(),
            QDate::currentDate().addDays(-1));
  const int from = NewOrderWithLine();
  ASSERT_EQ(Bar->CurrentOrderID(), from);
  // The table holds an open order of the cash day: the whole order may not go there.
  Messages->Clear();
  {
    TAnswerNext<TdlgLogin> noLogin([](TdlgLogin* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    QTest::mouseClick(Bar->TableSquare(21), Qt::RightButton);
    EXPECT_FALSE(noLogin.Shown);
  }
  EXPECT_EQ(Messages->Texts(), QStringList{QStringLiteral("Цей столик зайнятий.")});
  EXPECT_EQ(Count(QStringLiteral("select table_id from cbr_order_head where id = :ID"), from),
            Main()->Session().CachedeskID());
  // Its ticked line joins that order.
  KT_TRY_COMPARE(Bar->fdsContents->RecordCount(), 1);
  TickLine(0);
  ASSERT_EQ(Bar->GlobalCheckList.size(), 1);
  Messages->Clear();
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(Bar->TableSquare(21), Qt::RightButton);
  EXPECT_EQ(Messages->Texts(),
            QStringList{QStringLiteral("Поміняти столик для вибраних позицій?")});
  const QString live =
      QStringLiteral("select count(*) from cbr_order_body where head_id = :ID and deleted = 0");
  EXPECT_EQ(Count(live, target), 2);
  EXPECT_EQ(Count(live, from), 0);
}

}  // namespace
