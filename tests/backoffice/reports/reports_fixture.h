#pragma once
// The report cases: Dorva's main window as the program starts it, logged in as an
// administrator, over a seeded stock of two goods on two storages (committed deliveries, a
// sale and a move booked in the movement register), an internal counterparty and a supplier.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "dorvatestenv.h"
#include "teststock.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace ReportsTest {

using namespace DorvaTest;

inline void Exec(const QString& sql, const TFbParamList& params = {}) {
  TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  Main()->ftrWrite()->Commit();
}

inline QVariant Scalar(const QString& sql, const TFbParamList& params = {}) {
  Main()->ftrRead()->Commit();
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql, params);
}

// The shared stock (teststock.h) and a second internal counterparty 953.
inline void SeedStockOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(KorvenaTest::StockSeedSql() +
                         QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES "
                                        "(953, 'Кав''ярня', 'Кав''ярня', 1); COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// The rest of a code in a storage as the movement register gives it, by hand.
inline double RegisterRest(const QString& code, int storage) {
  return Scalar(QStringLiteral("select coalesce(sum(iif(RCV_STORAGE = :S, AMOUNT, 0)) - "
                               "sum(iif(SND_STORAGE = :S, AMOUNT, 0)), 0) "
                               "from M_TOVAR where TOVAR_CODE = :C"),
                {{QStringLiteral("S"), storage}, {QStringLiteral("C"), code}})
      .toDouble();
}

class TReportCase : public TDorvaCase {
 protected:
  void SetUp() override {
    TDorvaCase::SetUp();
    if (HasFatalFailure()) return;
    SeedStockOnce();
    LoginAs(4);
    Messages()->Clear();
  }
  // Opens a window through Dorva's own menu item; the active child of class T.
  template <class T>
  T* OpenByMenu(const char* item) {
    QAction* action = Main()->Command(QLatin1String(item));
    EXPECT_NE(action, nullptr) << item;
    if (!action) return nullptr;
    action->trigger();
    auto* w = qobject_cast<T*>(Main()->ActiveMDIChild());
    EXPECT_NE(w, nullptr) << "the menu item " << item << " opened no window of its class";
    return w;
  }
};

}  // namespace ReportsTest
