#pragma once
// The cafe windows' tests: the real Dorva main window with its generated default layer, an
// administrator logged in through the login dialog, and a small cafe catalogue. Windows open
// through Dorva's own menu. Include once per test executable: it registers the environment.
#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "dorvatestenv.h"
#include "registry/u_shareddialogs.h"
#include "testdatabase.h"
#include "testpicker.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.toString().toStdString(); }

namespace CafeTest {

using DorvaTest::Main;
using DorvaTest::Messages;
using DorvaTest::Sql;

// Groups 701 Кава > 702 Десерти; goods 801 Кава (price 100 / 150), 802 Молоко (20 / 30),
// 803 Цукор (10 / 12), 804 Крем (no price: made from a recipe), 805 Торт (sold, 50 / 90),
// 806 Вода (no recipe); storages 1 and 2.
inline const char* SeedSql() {
  return "INSERT INTO R_STORAGES (ID, NAME, ALIAS) VALUES (1, 'Склад', 'Склад'); "
         "INSERT INTO R_STORAGES (ID, NAME, ALIAS) VALUES (2, 'Кухня', 'Кухня'); "
         "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Кава', 0); "
         "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (702, 0, 'Десерти', 0); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (801, 'Кава', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (802, 'Молоко', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (803, 'Цукор', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (804, 'Крем', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (805, 'Торт', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (806, 'Вода', 1); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 801); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 802); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 803); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (702, 804); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (702, 805); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 806); "
         "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (801, 801, '2000801'); "
         "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (802, 802, '2000802'); "
         "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (803, 803, '2000803'); "
         "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (804, 804, '2000804'); "
         "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (805, 805, '2000805'); "
         "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (806, 806, '2000806'); "
         "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (801, "
         "801, '2000801', 100, 150); "
         "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (802, "
         "802, '2000802', 20, 30); "
         "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (803, "
         "803, '2000803', 10, 12); "
         "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (805, "
         "805, '2000805', 50, 90); "
         "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (806, "
         "806, '2000806', 5, 8); "
         "COMMIT;";
}

class TEnvironment : public DorvaTest::TEnvironment {
 public:
  void SetUp() override {
    DorvaTest::TEnvironment::SetUp();
    KorvenaTest::RunIsql(QString::fromUtf8(SeedSql()));
  }
};

inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

// The first column of the first row (null when there is none), read as the main window reads.
inline QVariant Scalar(const QString& sql, const TFbParamList& params = {}) {
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql, params);
}

// The goods picker's stand-in: answers each request with the next goods id (a negative id
// cancels), records the requests' AllowEdits, and gives the program's picker back afterwards.
class TPickerStandIn {
 public:
  explicit TPickerStandIn(QList<int> answers)
      : FAnswers(std::move(answers)),
        FStandIn([this](const TWindowContext&,
                        const TGoodsPickRequest& request) -> std::optional<TGoodsPick> {
          AllowEdits << request.AllowEdits;
          if (FAnswers.isEmpty()) return std::nullopt;
          const int id = FAnswers.takeFirst();
          if (id < 0) return std::nullopt;
          return TGoodsPick{
              id,
              Scalar(
                  QStringLiteral("select first 1 TOVAR_CODE from C_AGGRTOVAR where TOVAR_ID = :ID"),
                  {{QStringLiteral("ID"), id}})
                  .toString(),
              Scalar(QStringLiteral("select NAME from R_TOVAR where ID = :ID"),
                     {{QStringLiteral("ID"), id}})
                  .toString(),
              {}};
        }) {}
  QList<bool> AllowEdits;

 private:
  QList<int> FAnswers;
  KorvenaTest::TGoodsPickerStandIn FStandIn;
};

// Each case: the real main window, an administrator logged in through the dialog.
class TCafeCase : public DorvaTest::TDorvaCase {
 protected:
  void SetUp() override {
    DorvaTest::TDorvaCase::SetUp();
    if (HasFatalFailure()) return;
    DorvaTest::LoginAs(3);
  }
};

// Opens the window of Dorva's menu item and returns it (null when something else opened).
template <class T>
T* OpenFromMenu(const char* action) {
  QAction* item = Main()->Command(QLatin1String(action));
  if (!item) return nullptr;
  item->trigger();
  QCoreApplication::processEvents();
  return qobject_cast<T*>(Main()->ActiveMDIChild());
}

// A detail list re-read for its master's current row at once (a user waits for the list to
// follow after the scrolling stopped); false when it cannot open.
inline bool DetailFollows(TFbDataSet* detail, const QVariant& masterId) {
  if (!detail->Master() || detail->Master()->FieldValue(QStringLiteral("ID")) != masterId)
    return false;
  detail->SyncWithMaster();
  return detail->Active();
}

}  // namespace CafeTest
