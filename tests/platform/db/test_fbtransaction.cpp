// The transaction scope: the one way to write, against the real server.
#include <gtest/gtest.h>

#include <optional>

#include "fbtestutil.h"
#include "u_assert.h"
#include "u_fbdataset.h"
#include "u_fbtransaction.h"

namespace {

// The suite creates T_SCOPE once through a temporary connection, while each test opens its own
// connection in db and starts from an emptied table. Tests write through db's write transaction
// and check the outcome through a second connection, so a pass shows what was really committed,
// not what the writer can see of its own work.
class FbScope : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto db = FbTest::Connect();
    FbTest::Run(*db, {"CREATE TABLE T_SCOPE (ID INTEGER NOT NULL PRIMARY KEY)"});
  }
  void SetUp() override {
    db = FbTest::Connect();
    FbTest::Run(*db, {"DELETE FROM T_SCOPE"});
  }

  // Runs in the transaction it is given and neither commits nor rolls back, so the caller decides
  // what becomes of the row. ID is the primary key, so inserting the same id twice throws
  // EFbError.
  void Insert(TFbTransaction& transaction, int id) {
    TFbQuery q(db.get(), &transaction);
    q.SetSQL("INSERT INTO T_SCOPE (ID) VALUES (:ID)");
    q.SetParam("ID", id);
    q.ExecQuery();
  }
  // What another connection sees: the committed rows.
  QString Committed() {
    auto other = FbTest::Connect();
    TFbQuery q(other.get(), other->ReadTransaction());
    // LIST yields NULL when there are no rows; COALESCE turns that into an empty string. Qt
    // compares null and empty strings as equal, so the checks against QString() hold too. Expected
    // texts such as "1,2" rely on the ordered subquery.
    q.SetSQL("SELECT COALESCE(LIST(ID, ','), '') FROM (SELECT ID FROM T_SCOPE ORDER BY ID)");
    q.Open();
    return q.Field(0).AsString();
  }

  std::unique_ptr<TFbDatabase> db;
};

TEST_F(FbScope, commits_as_its_last_step_and_rolls_back_otherwise) {
  struct Case {
    const char* name;
    bool commit;
    bool fail;  // the work throws before the commit
    const char* committed;
  } cases[] = {
      {"committed", true, false, "1"},
      {"left without commit", false, false, ""},
      {"work failed", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FbTest::Run(*db, {"DELETE FROM T_SCOPE"});
    TFbTransaction* write = db->WriteTransaction();
    // The scope lives inside the try block, so its destructor has already run when the checks
    // below look at the transaction. In the failing case the second insert throws past Commit, and
    // the first row must disappear as well.
    try {
      TFbTransactionScope scope(*write);
      Insert(*write, 1);
      if (c.fail) Insert(*write, 1);  // duplicate key
      if (c.commit) scope.Commit();
    } catch (const EFbError&) {
      EXPECT_TRUE(c.fail);
    }
    EXPECT_FALSE(write->Active());
    EXPECT_FALSE(write->InScope());
    EXPECT_EQ(Committed(), QString::fromLatin1(c.committed));
  }
}

TEST_F(FbScope, refuses_a_transaction_it_did_not_start) {
  TFbTransaction* write = db->WriteTransaction();
  // This insert starts the transaction by itself, so both kinds of scope find it already active
  // without an owning scope and must refuse it.
  Insert(*write, 7);  // work outside any scope
  EXPECT_THROW(TFbTransactionScope scope(*write), EAssertion);
  EXPECT_THROW(TFbTransactionScope scope(*write, TFbJoin::Savepoint), EAssertion);
  // The foreign work was neither committed nor undone by the refusal.
  EXPECT_TRUE(write->Active());
  EXPECT_EQ(Committed(), QString());
  // Ends the foreign work; without this the outer scope below would be refused as well.
  write->Rollback();

  TFbTransactionScope outer(*write);
  EXPECT_THROW(TFbTransactionScope inner(*write), EAssertion);
  EXPECT_THROW(write->Commit(), EAssertion);  // only the scope commits what it holds
  // The refused inner scope and the refused direct commit must leave the outer scope usable: row 8
  // still goes in and is committed.
  Insert(*write, 8);
  outer.Commit();
  EXPECT_EQ(Committed(), QStringLiteral("8"));
}

TEST_F(FbScope, a_joined_scope_is_a_savepoint_of_the_outer_work) {
  struct Case {
    const char* name;
    bool innerCommit;
    bool outerCommit;
    const char* committed;
  } cases[] = {
      {"both commit", true, true, "1,2"},
      {"inner left: only its work is undone", false, true, "1"},
      {"outer left: all is undone", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FbTest::Run(*db, {"DELETE FROM T_SCOPE"});
    TFbTransaction* write = db->WriteTransaction();
    {
      TFbTransactionScope outer(*write);
      Insert(*write, 1);
      {
        // Leaving this scope without Commit undoes row 2 only, giving "1" if the outer scope
        // commits. Committing it is not final: if the outer scope is left, both rows go.
        TFbTransactionScope inner(*write, TFbJoin::Savepoint);
        EXPECT_TRUE(inner.Joined());
        Insert(*write, 2);
        if (c.innerCommit) inner.Commit();
      }
      EXPECT_TRUE(write->Active());
      EXPECT_EQ(Committed(), QString());  // nothing is visible before the outer commit
      if (c.outerCommit) outer.Commit();
    }
    EXPECT_FALSE(write->Active());
    EXPECT_EQ(Committed(), QString::fromLatin1(c.committed));
  }
}

TEST_F(FbScope, a_transaction_ended_under_the_scope_is_not_committed_by_it) {
  TFbTransaction* write = db->WriteTransaction();
  TFbTransactionScope scope(*write);
  Insert(*write, 1);
  write->Rollback();  // the lost-connection path ends both transactions
  Insert(*write, 2);  // would start a new transaction on demand
  // The transaction is active again here, but it is the one begun by the second insert, not the
  // one the scope started. Commit must tell them apart, or row 2 would be saved without row 1.
  EXPECT_THROW(scope.Commit(), EAssertion);
  write->RollbackNoThrow();
  EXPECT_EQ(Committed(), QString());
}

TEST_F(FbScope, posts_and_single_statements_join_a_running_scope) {
  TFbDataSet ds(db.get());
  ds.setObjectName("fdsScope");
  ds.SetSelectSQL("SELECT ID FROM T_SCOPE ORDER BY ID");
  ds.SetInsertSQL("INSERT INTO T_SCOPE (ID) VALUES (:ID)");
  ds.SetRefreshSQL("SELECT ID FROM T_SCOPE WHERE ID = :ID");
  ds.Open();
  auto post = [&](int id) {
    ds.Append();
    ds.SetFieldValue("ID", id);
    ds.Post();
  };
  post(1);  // alone: committed at once
  EXPECT_EQ(Committed(), QStringLiteral("1"));

  TFbTransaction* write = db->WriteTransaction();
  {
    TFbTransactionScope scope(*write);
    post(2);
    EXPECT_EQ(ds.FieldValue("ID").toInt(), 2);  // re-read through the scope's transaction
    ASSERT_TRUE(db->Execute("INSERT INTO T_SCOPE (ID) VALUES (3)").Ok());
    EXPECT_FALSE(db->Execute("INSERT INTO T_SCOPE (ID) VALUES (3)").Ok());  // only this is undone
    EXPECT_EQ(Committed(), QStringLiteral("1"));
  }  // left without commit
  EXPECT_EQ(Committed(), QStringLiteral("1"));
  {
    TFbTransactionScope scope(*write);
    // The failed duplicate undoes itself alone, so the first insert of 4 survives to the commit.
    // Rows 2 and 3 went with the previous scope, which leaves "1,4".
    ASSERT_TRUE(db->Execute("INSERT INTO T_SCOPE (ID) VALUES (4)").Ok());
    EXPECT_FALSE(db->Execute("INSERT INTO T_SCOPE (ID) VALUES (4)").Ok());
    scope.Commit();
  }
  EXPECT_EQ(Committed(), QStringLiteral("1,4"));
}

TEST_F(FbScope, without_auto_commit_a_post_needs_the_callers_scope) {
  TFbDataSet ds(db.get());
  ds.setObjectName("fdsScope");
  ds.SetSelectSQL("SELECT ID FROM T_SCOPE ORDER BY ID");
  ds.SetInsertSQL("INSERT INTO T_SCOPE (ID) VALUES (:ID)");
  ds.SetAutoCommit(false);
  ds.Open();
  ds.Append();
  ds.SetFieldValue("ID", 5);
  // The refused post leaves the appended row pending in the dataset, so the second Post writes the
  // same 5 without another Append.
  EXPECT_THROW(ds.Post(), EAssertion);
  TFbTransactionScope scope(*db->WriteTransaction());
  ds.Post();
  scope.Commit();
  EXPECT_EQ(Committed(), QStringLiteral("5"));
}

}  // namespace
