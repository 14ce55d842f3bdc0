#pragma once
// The database's side of a stand-in login: an attachment of the programs' user logs in,
// through the real login procedure, a fixture worker of the developer's level, so that the
// server's rights checks let a case's own writes through. Cases that test those checks log
// in workers of their own.
//
// Header-only: the including target links korvena_db.
#include <gtest/gtest.h>

#include "testdatabase.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"

namespace KorvenaTest {

inline void LogInFixtureWorker(TFbDatabase* db) {
  static const bool made = [] {
    RunIsql(QStringLiteral(
        "UPDATE OR INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_HASH) "
        "VALUES (9999, 'Тест', 'Розробник', 4, 'fixture_dev', 'f1c7') MATCHING (ID); COMMIT;"));
    return true;
  }();
  (void)made;
  TFbQuery q(db, db->ReadTransaction());
  q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS('fixture_dev', 'f1c7')"));
  q.ExecQuery();
  EXPECT_EQ(q.Value(QStringLiteral("STATUS")).toInt(), 0) << "the fixture worker's login";
  q.Close();
}

}  // namespace KorvenaTest
