#pragma once
// Connections and tables shared by the db layer's tests.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>

#include "testdatabase.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace FbTest {

// The db layer's tests make scratch tables and procedures of their own, which no program
// does: they attach as the server administrator.
inline std::unique_ptr<TFbDatabase> Connect() {
  const auto& test = KorvenaTest::TestDatabase();
  auto db = std::make_unique<TFbDatabase>();
  db->setObjectName(QStringLiteral("fdbTest"));
  db->Connect(test.ConnectString, qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"),
              KorvenaTest::ServerPassword());
  return db;
}

// Runs statements on db's write transaction, each committed by its own scope.
inline void Run(TFbDatabase& db, const QStringList& statements) {
  for (const QString& sql : statements) {
    TFbTransactionScope scope(*db.WriteTransaction());
    TFbQuery q(&db);
    q.SetSQL(sql);
    q.ExecQuery();
    scope.Commit();
  }
}

// Processes events until done() holds or 20 s pass (a wait, not a timing check).
inline bool WaitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace FbTest
