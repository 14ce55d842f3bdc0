#pragma once
// A fiscal register on the test database and a hardware-service client on the double, with
// the client's time-outs and pauses cut down so that fault cases stay fast.
#include "pellixdouble.h"
#include "testdatabase.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_pellix_client.h"
#include "u_prro.h"
#include "u_yamlparser.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace FiscalTest {

inline TPellixSettings Settings(const QString& url, int rroId, const QString& rroName, const QString& printer = "P1") {
  static std::vector<IYamlDocumentPtr> keep;  // the node handles point into their document
  keep.push_back(TYamlDocument::Parse(QStringLiteral("pellix:\n  enabled: true\n  url: %1/\n  rro:\n    enabled: true\n"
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
  TFbQuery q(&db, db.WriteTransaction());
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  QVariant v = q.Eof() ? QVariant() : q.Field(0).Value();
  q.Close();
  db.WriteTransaction()->Commit();
  return v;
}

inline void Exec(TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
  auto r = db.Execute(sql, params);
  ASSERT_TRUE(r.Ok()) << sql.toStdString() << ": " << r.UserMessage().toStdString();
}

// A new register with its own fiscal number; returns its id.
inline int NewRegister(TFbDatabase& db, const QString& regnum) {
  return Scalar(db, QStringLiteral("insert into r_rro (orgnm, tin, pointnm, pointaddr, cashregisternum, cashdesknum) "
                                   "values ('ФОП Коваль', '3012345678', 'Кав''ярня \"Ранок\"', 'Київ, вул. Січова, 5', :N, '1') "
                                   "returning id"),
                {{"N", regnum}})
      .toInt();
}

// A committed receipt with one line per (price, amount); returns its id.
inline int NewReceipt(TFbDatabase& db, const QList<QPair<QString, QString>>& lines, int payForm = 1,
                      const QString& paid = QStringLiteral("0")) {
  const int id = Scalar(db, QStringLiteral("insert into out_check (pay_form, pay_summ, commited) values (:F, :P, 1) returning id"),
                        {{"F", payForm}, {"P", paid}})
                     .toInt();
  int goods = Scalar(db, QStringLiteral("select id from r_tovar where id = 1")).toInt();
  if (goods == 0) Exec(db, QStringLiteral("insert into r_tovar (id, name) values (1, 'Кава <еспресо> & молоко')"));
  for (const auto& l : lines)
    Exec(db, QStringLiteral("insert into out_checkbody (check_id, tovar_id, tovar_code, out_price, sll_price, amount) "
                            "values (:C, 1, '2000000000015', :P, :P, :A)"),
         {{"C", id}, {"P", l.first}, {"A", l.second}});
  Exec(db, QStringLiteral("update out_check set sll_summ = (select coalesce(sum(sll_price * amount), 0) from "
                          "out_checkbody where check_id = :C), out_summ = (select coalesce(sum(out_price * amount), 0) "
                          "from out_checkbody where check_id = :C) where id = :C"),
       {{"C", id}});
  return id;
}

}  // namespace FiscalTest
