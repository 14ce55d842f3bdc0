#pragma once
// A fiscal register on the test database and a hardware-service client on the double, with
// the client's time-outs and pauses cut down so that fault cases stay fast.
#include "core/u_yamlparser.h"
#include "link/u_pellix_client.h"
#include "pellixdouble.h"
#include "testdatabase.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_prro.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace FiscalTest {

inline TPellixSettings Settings(const QString& url, int rroId, const QString& rroName,
                                const QString& printer = "P1") {
  static std::vector<IYamlDocumentPtr> keep;  // the node handles point into their document
  keep.push_back(TYamlDocument::Parse(
      QStringLiteral("pellix:\n  enabled: true\n  url: %1/\n  rro:\n    enabled: true\n"
                     "    id: %2\n    name: '%3'\n  printer:\n    enabled: true\n"
                     "    name: '%4'\n")
          .arg(url)
          .arg(rroId)
          .arg(rroName, printer)));
  return TPellixSettings::LoadFromNode(keep.back()->RootNode().GetChild(QStringLiteral("pellix")));
}

inline TPellixTiming FastTiming(int timeoutMs = 400) {
  TPellixTiming t;
  t.RequestTimeoutMs = timeoutMs;
  t.ListTimeoutMs = timeoutMs;
  t.RetryPausesMs = {5, 10};
  return t;
}

inline std::unique_ptr<TFbDatabase> Connect() {
  const auto& tdb = KorvenaTest::TestDatabase();
  auto db = std::make_unique<TFbDatabase>();
  db->Connect(tdb.ConnectString, tdb.User, tdb.Password);
  return db;
}

inline QVariant Scalar(TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
  QVariant v = TFbQuery::SelectValue(&db, db.WriteTransaction(), sql, params);
  db.WriteTransaction()->Commit();
  return v;
}

inline void Exec(TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
  auto r = db.Execute(sql, params);
  ASSERT_TRUE(r.Ok()) << sql.toStdString() << ": " << r.UserMessage().toStdString();
}

// A new register with its own fiscal number; returns its id.
inline int NewRegister(TFbDatabase& db, const QString& regnum) {
  return Scalar(
             db,
             QStringLiteral(
                 "insert into r_rro (orgnm, tin, pointnm, pointaddr, cashregisternum, cashdesknum) "
                 "values ('ФОП Коваль', '3012345678', 'Кав''ярня \"Ранок\"', 'Київ, вул. Січова, "
                 "5', :N, '1') "
                 "returning id"),
             {{"N", regnum}})
      .toInt();
}

// A closed receipt with one line per (price, amount); returns its id.
inline int NewReceipt(TFbDatabase& db, const QList<QPair<QString, QString>>& lines, int payForm = 1,
                      const QString& paid = QStringLiteral("0")) {
  const int id = Scalar(db,
                        QStringLiteral("insert into out_check (pay_form, pay_summ, commited) "
                                       "values (:F, :P, 0) returning id"),
                        {{"F", payForm}, {"P", paid}})
                     .toInt();
  int goods = Scalar(db, QStringLiteral("select id from r_tovar where id = 1")).toInt();
  if (goods == 0)
    Exec(db,
         QStringLiteral("insert into r_tovar (id, name) values (1, 'Кава <еспресо> & молоко')"));
  for (const auto& l : lines)
    Exec(db,
         QStringLiteral("insert into out_checkbody (check_id, tovar_id, tovar_code, out_price, "
                        "sll_price, amount) "
                        "values (:C, 1, '2000000000015', :P, :P, :A)"),
         {{"C", id}, {"P", l.first}, {"A", l.second}});
  Exec(db,
       QStringLiteral(
           "update out_check set sll_summ = (select coalesce(sum(sll_price * amount), 0) from "
           "out_checkbody where check_id = :C), out_summ = (select coalesce(sum(out_price * "
           "amount), 0) "
           "from out_checkbody where check_id = :C) where id = :C"),
       {{"C", id}});
  // Closed once its lines are in: a closed receipt takes no more lines.
  Exec(db, QStringLiteral("update out_check set commited = 1 where id = :C"), {{"C", id}});
  return id;
}

// A fresh register on the double with a fiscal queue whose clock stands at `now`.
class FiscalServiceTest : public ::testing::Test {
 protected:
  // `prefix` starts the register's random fiscal number; `tag` its name in the settings.
  void StartService(const QString& prefix, const QString& tag, const QDateTime& now) {
    FDb = Connect();
    FRegNum = prefix + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
    FRRO = NewRegister(*FDb, FRegNum);
    FSettings = Settings(FDouble.BaseURL(), FRRO, tag + QString::number(FRRO));
    FClient = std::make_unique<TPellixClient>(&FSettings);
    FClient->SetTiming(FastTiming());
    FService = std::make_unique<TPRROService>(FClient.get(), FDb.get(), FRRO, FRegNum, false,
                                              [now] { return now; });
    FService->SetWaitMs(0);
  }
  int OpenShift(const QString& cashier) {
    int opening = 0;
    FShift = FService->OpenShift(cashier, QDateTime(QDate(2026, 12, 16), QTime(9, 0)), opening);
    return FShift;
  }

  KorvenaTest::TPellixDouble FDouble;
  TPRROMainCalls FCalls;  // before the service, which may hold it
  std::unique_ptr<TFbDatabase> FDb;
  QString FRegNum;
  int FRRO = 0, FShift = 0;
  TPellixSettings FSettings;
  std::unique_ptr<TPellixClient> FClient;
  std::unique_ptr<TPRROService> FService;
};

}  // namespace FiscalTest
