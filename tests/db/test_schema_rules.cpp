// Group deletion is refused while live goods belong to the group; archived goods do not keep it.
#include <gtest/gtest.h>

#include "fbtestutil.h"
#include "u_fberror.h"

namespace {

QString ErrorOf(TFbDatabase& db, const QString& sql) {
  try {
    FbTest::Run(db, {sql});
  } catch (const EFbError& e) {
    db.WriteTransaction()->Rollback();
    return QString::fromUtf8(e.what());
  }
  return {};
}

TEST(SchemaRules, GroupWithLiveGoodsCannotBeDeleted) {
  auto db = FbTest::Connect();
  FbTest::Run(*db, {"insert into R_GROUPS (ID, PARENT, NAME) values (9001, 0, 'Напої')",
                    "insert into R_TOVAR (ID, NAME) values (9001, 'Сік')",
                    "insert into C_GROUPTOVAR (GROUP_ID, TOVAR_ID) values (9001, 9001)"});

  const QString mark = "update R_GROUPS set DELETED = 1 where ID = 9001";
  EXPECT_TRUE(ErrorOf(*db, mark).contains("ERROR_GROUP_HAS_GOODS"));
  // Renaming a group that holds goods stays allowed.
  EXPECT_TRUE(ErrorOf(*db, "update R_GROUPS set NAME = 'Соки' where ID = 9001").isEmpty());

  FbTest::Run(*db, {"update R_TOVAR set TTYPE = 3 where ID = 9001"});  // archived
  EXPECT_TRUE(ErrorOf(*db, mark).isEmpty());
}

}  // namespace
