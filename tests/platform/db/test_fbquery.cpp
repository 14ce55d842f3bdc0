/*
 * Tests TFbQuery, transactions, generators and the one-call Execute of TFbDatabase against a live
 * Firebird server. A table with a column per tested type and a few procedures are created once;
 * each test gets its own connection, and TearDown clears the table. Query writes stay open on
 * their transaction until the test commits or rolls back, whereas Execute ends its transaction
 * itself and returns errors in its result where a query throws them.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fbtestutil.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

class FbQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto db = FbTest::Connect();
    // Needs a database without these names, as nothing is dropped. P_FAIL puts its argument on a
    // line between a marker and a tail, so the caller's text has to be picked out of the middle.
    // BODY's subtype -15 is the one the tests find compressed on the server.
    FbTest::Run(
        *db,
        {
            "CREATE TABLE T_TYPES (ID INTEGER NOT NULL PRIMARY KEY, I16 SMALLINT, I32 INTEGER, I64 "
            "BIGINT, "
            "DBL DOUBLE PRECISION, M2 NUMERIC(15,2), M4 NUMERIC(15,4), N92 NUMERIC(9,2), TXT "
            "VARCHAR(20), "
            "CH CHAR(5), D DATE, T TIME, TS TIMESTAMP, B BOOLEAN, MEMO BLOB SUB_TYPE 1, "
            "BODY BLOB SUB_TYPE -15, RAW BLOB SUB_TYPE 0)",
            "CREATE GENERATOR GEN_T_TYPES_ID",
            "CREATE EXCEPTION E_TEST 'ERROR_'",
            "CREATE PROCEDURE P_FAIL (TXT VARCHAR(100)) AS BEGIN "
            "EXCEPTION E_TEST 'ERROR_' || ASCII_CHAR(10) || :TXT || ASCII_CHAR(10) || 'tail'; END",
            "CREATE PROCEDURE P_SUM (A INTEGER, B NUMERIC(15,2)) RETURNS (S NUMERIC(15,2), TXT "
            "VARCHAR(20)) AS "
            "BEGIN S = A + B; TXT = 'сума'; END",
            "CREATE PROCEDURE P_ROWS (N INTEGER) RETURNS (I INTEGER) AS BEGIN I = 1; "
            "WHILE (I <= N) DO BEGIN SUSPEND; I = I + 1; END END",
        });
  }

  void SetUp() override { db = FbTest::Connect(); }
  void TearDown() override {
    // A test may end with its attachment killed. Nothing can run on it then, and an exception here
    // would fail a test that has passed.
    if (!db->Connected() || db->ConnectionLost()) return;
    // Comes first because Run commits on this same write transaction.
    db->WriteTransaction()->RollbackNoThrow();  // what a test left uncommitted
    FbTest::Run(*db, {"DELETE FROM T_TYPES"});
  }

  std::unique_ptr<TFbDatabase> db;
};

TEST_F(FbQuery, round_trips_every_type_and_null) {
  const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
  // The first case sits at the limits of storage: M2 and M4 hold the largest and smallest 64-bit
  // integers at two and four decimals, N92 the largest 32-bit one at two. BODY states its length
  // because it contains a zero byte, where a plain literal would stop. The third case passes text
  // and other types that must be converted to the column's own.
  struct Case {
    const char* name;
    TFbParamList values;
  } cases[] = {
      {"values",
       {{"I16", -32768},
        {"I32", 2147483647},
        {"I64", Q_INT64_C(-9223372036854775807)},
        {"DBL", 1.5e-300},
        {"M2", QVariant::fromValue(TDecimal::Parse("92233720368547758.07"))},
        {"M4", QVariant::fromValue(TDecimal::Parse("-922337203685477.5808"))},
        {"N92", QVariant::fromValue(TDecimal::Parse("21474836.47"))},
        {"TXT", QStringLiteral("Їжак і ґудзик є")},
        {"CH", QStringLiteral("ab")},
        {"D", QDate(1858, 11, 17)},
        {"T", QTime(0, 0, 0, 1)},
        {"TS", stamp},
        {"B", true},
        {"MEMO", QStringLiteral("Довгий текст: і, ї, є, ґ")},
        {"BODY", QByteArray("packed body\0with zero", 21)},
        {"RAW", QByteArray("\x01\x02\xff", 3)}}},
      {"nulls",
       {{"I16", {}},
        {"I32", {}},
        {"I64", {}},
        {"DBL", {}},
        {"M2", {}},
        {"M4", {}},
        {"N92", {}},
        {"TXT", {}},
        {"CH", {}},
        {"D", {}},
        {"T", {}},
        {"TS", {}},
        {"B", {}},
        {"MEMO", {}},
        {"BODY", {}},
        {"RAW", {}}}},
      {"text forms",
       {{"I16", QStringLiteral("12")},
        {"I32", QStringLiteral("-7")},
        {"I64", 5},
        {"DBL", QStringLiteral("2,5")},
        {"M2", QStringLiteral("1,005")},
        {"M4", 0.1},
        {"N92", QStringLiteral("-0.01")},
        {"TXT", QString()},
        {"CH", QStringLiteral("")},
        {"D", QStringLiteral("2024-01-31")},
        {"T", QStringLiteral("12:30")},
        {"TS", QStringLiteral("2024-01-31 10:00:00")},
        {"B", 0},
        {"MEMO", QString()},
        {"BODY", QByteArray()},
        {"RAW", QByteArray()}}},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    TFbQuery insert(db.get());
    insert.SetSQL(
        "INSERT INTO T_TYPES (ID, I16, I32, I64, DBL, M2, M4, N92, TXT, CH, D, T, TS, B, MEMO, "
        "BODY, RAW) "
        "VALUES (:ID, :I16, :I32, :I64, :DBL, :M2, :M4, :N92, :TXT, :CH, :D, :T, :TS, :B, :MEMO, "
        ":BODY, :RAW)");
    insert.SetParam("ID", id);
    insert.SetParams(c.values);
    insert.ExecQuery();
    db->WriteTransaction()->Commit();

    auto other = FbTest::Connect();
    TFbQuery select(other.get(), other->ReadTransaction());
    select.SetSQL("SELECT * FROM T_TYPES WHERE ID = :ID");
    select.SetParam("ID", id);
    select.Open();
    ASSERT_FALSE(select.Eof());
    // The checks are chosen by the case's name. Any name but these two falls into the text forms
    // branch, so renaming a case gives it the wrong checks.
    if (QLatin1String(c.name) == QLatin1String("values")) {
      for (const auto& [name, value] : c.values) {
        SCOPED_TRACE(name.toStdString());
        const QVariant got = select.Value(name);
        // The server pads CHAR(5) with blanks; the query must hand the value back without them.
        if (name == "CH") {
          EXPECT_EQ(got.toString(), QStringLiteral("ab"));
        } else if (name == "N92" || name == "M2" || name == "M4") {
          EXPECT_EQ(got.value<TDecimal>(), value.value<TDecimal>());
        } else
          EXPECT_EQ(got, value) << got.toString().toStdString();
      }
      // SMALLINT and INTEGER both arrive as int, BIGINT as a 64-bit integer, and NUMERIC as
      // TDecimal with the column's scale.
      EXPECT_EQ(select.Value("I32").metaType().id(), QMetaType::Int);
      EXPECT_EQ(select.Value("I16").metaType().id(), QMetaType::Int);
      EXPECT_EQ(select.Value("I64").metaType().id(), QMetaType::LongLong);
      EXPECT_EQ(select.Value("M2").metaType(), QMetaType::fromType<TDecimal>());
      EXPECT_EQ(select.Value("M4").value<TDecimal>().Scale(), 4);
      EXPECT_EQ(select.Value("MEMO").metaType().id(), QMetaType::QString);
      EXPECT_EQ(select.FieldByName("TS").AsDateTime(), stamp);
    } else if (QLatin1String(c.name) == QLatin1String("nulls")) {
      // Starts at 1 to pass over ID, the one column that has a value here.
      for (int i = 1; i < select.FieldCount(); ++i) {
        SCOPED_TRACE(select.Field(i).Name().toStdString());
        EXPECT_TRUE(select.Field(i).IsNull());
        // NULL comes back as an invalid QVariant, which tells it from empty text.
        EXPECT_FALSE(select.Field(i).Value().isValid());
      }
    } else {
      EXPECT_EQ(select.FieldByName("I16").AsInteger(), 12);
      EXPECT_EQ(select.FieldByName("DBL").AsDouble(), 2.5);
      EXPECT_EQ(select.FieldByName("M2").AsDecimal(), TDecimal::Parse("1.01"));  // rounded half up
      EXPECT_EQ(select.FieldByName("M4").AsString(), QStringLiteral("0.1000"));
      EXPECT_EQ(select.FieldByName("TXT").Value(), QVariant(QString()));  // empty, not NULL
      EXPECT_FALSE(select.FieldByName("TXT").IsNull());
      EXPECT_EQ(select.FieldByName("D").AsDate(), QDate(2024, 1, 31));
      EXPECT_EQ(select.FieldByName("T").AsTime(), QTime(12, 30));
      EXPECT_FALSE(select.FieldByName("B").AsBoolean());
    }
  }
}

TEST_F(FbQuery, refuses_values_that_do_not_fit_and_writes_nothing) {
  // Each value lies past a limit or cannot be read as the type: 21 characters for 20, 40000 above
  // 32767, and N92 and M2 one hundredth above the greatest value that the round trip test stores.
  // The needle is the part of the message that gives the reason.
  struct Case {
    const char* name;
    const char* param;
    QVariant value;
    const char* needle;
  } cases[] = {
      {"text too long", "TXT", QString(21, QLatin1Char('x')), "does not fit"},
      {"not in 1251", "TXT", QStringLiteral("日本"), "WIN1251"},
      {"smallint range", "I16", 40000, "out of range"},
      {"integer range", "I32", Q_INT64_C(3000000000), "out of range"},
      {"numeric(9,2) range", "N92", QVariant::fromValue(TDecimal::Parse("21474836.48")),
       "out of range"},
      {"numeric(15,2) overflow", "M2", QStringLiteral("92233720368547758.08"), "overflow"},
      {"not a number", "I32", QStringLiteral("abc"), "not a number"},
      {"not a date", "D", QStringLiteral("30.02.2024"), "not a date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFbQuery insert(db.get());
    insert.setObjectName("fbqInsert");
    insert.SetSQL(
        "INSERT INTO T_TYPES (ID, I16, I32, N92, M2, TXT, D) VALUES (1, :I16, :I32, :N92, :M2, "
        ":TXT, :D)");
    // Stands outside the try block, so the value must be accepted here and refused only by
    // ExecQuery, with a message that names the parameter as well as the reason.
    insert.SetParam(c.param, c.value);
    try {
      insert.ExecQuery();
      FAIL() << "no error";
    } catch (const EFbConversion& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.needle))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.param))) << e.Message().toStdString();
    }
    db->WriteTransaction()->Rollback();
  }
  TFbQuery count(db.get());
  count.SetSQL("SELECT COUNT(*) FROM T_TYPES");
  count.Open();
  EXPECT_EQ(count.Field(0).AsInteger(), 0);
}

TEST_F(FbQuery, named_parameters_repeat_and_unknown_names_raise) {
  TFbQuery q(db.get());
  // Names match without regard to case, so :A and :a are one parameter and 20 + 20 gives 40. Both
  // : and ? mark a name, but not inside a string literal or a comment; :C is therefore unknown,
  // and setting it raises.
  q.SetSQL(
      "SELECT CAST(:A AS INTEGER) + CAST(:a AS INTEGER) AS S, CAST(?B AS VARCHAR(10)) AS B, "
      "':A is not a parameter' AS LIT FROM RDB$DATABASE -- :C neither\n");
  EXPECT_EQ(q.ParamNames(), QStringList({"A", "B"}));
  q.SetParam("a", 20);
  q.SetParam("B", QStringLiteral("ґ"));
  q.Open();
  EXPECT_EQ(q.FieldByName("S").AsInteger(), 40);
  EXPECT_EQ(q.FieldByName("b").AsString(), QStringLiteral("ґ"));
  EXPECT_EQ(q.FieldByName("LIT").AsString(), QStringLiteral(":A is not a parameter"));
  EXPECT_THROW(q.SetParam("C", 1), EFbError);
  EXPECT_THROW(q.FieldByName("NOPE"), EFbError);
}

TEST_F(FbQuery, macros_take_their_text_or_default) {
  TFbQuery q(db.get());
  // The macro is COND, and the text after % up to the closing @ is its default. Unset, the
  // condition is 1 = 1 and counts RDB$DATABASE's single row; set to 1 = 0, it counts none. Opening
  // again must use the new text, not the statement already run.
  q.SetSQL("SELECT COUNT(*) FROM RDB$DATABASE WHERE @@COND%1 = 1@");
  q.Open();
  EXPECT_EQ(q.Field(0).AsInteger(), 1);
  q.SetMacro("COND", "1 = 0");
  q.Open();
  EXPECT_EQ(q.Field(0).AsInteger(), 0);
}

TEST_F(FbQuery, procedures_executable_and_selectable) {
  TFbQuery exec(db.get());
  exec.SetSQL("EXECUTE PROCEDURE P_SUM (:A, :B)");
  exec.SetParam("A", 2);
  exec.SetParam("B", QVariant::fromValue(TDecimal::Parse("0.25")));
  // An executable procedure's one row of results can be read straight after ExecQuery, without
  // Open.
  exec.ExecQuery();
  EXPECT_EQ(exec.FieldByName("S").AsDecimal(), TDecimal::Parse("2.25"));
  EXPECT_EQ(exec.FieldByName("TXT").AsString(), QStringLiteral("сума"));

  TFbQuery rows(db.get());
  // A selectable procedure is read row by row like a table: N = 3 gives 1, 2 and 3, hence the sum
  // of 6.
  rows.SetSQL("SELECT I FROM P_ROWS(:N)");
  rows.SetParam("N", 3);
  int sum = 0, count = 0;
  for (rows.Open(); !rows.Eof(); rows.Next()) {
    sum += rows.FieldByName("I").AsInteger();
    ++count;
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(sum, 6);
}

TEST_F(FbQuery, user_exception_text_reaches_the_caller) {
  TFbQuery q(db.get());
  q.setObjectName("fspFail");
  q.SetSQL("EXECUTE PROCEDURE P_FAIL (:TXT)");
  // The blanks around the text must go, and so must the marker and tail lines that P_FAIL adds.
  q.SetParam("TXT", QStringLiteral("  Товар не знайдено  "));
  try {
    q.ExecQuery();
    FAIL() << "no error";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.UserText(), QStringLiteral("Товар не знайдено"));
    EXPECT_EQ(e.ErrorCode(), 335544517);  // isc_except
    EXPECT_EQ(e.SqlCode(), -836);
    EXPECT_EQ(e.RaiserName(), QStringLiteral("fspFail"));
    for (const QString& line : e.ServerLines())
      EXPECT_FALSE(line.startsWith('-')) << line.toStdString();
  }
  db->WriteTransaction()->Rollback();

  // Execute reports the same failure in its result and does not throw, so it also has to end the
  // transaction itself.
  const TFbExecResult result =
      db->Execute("EXECUTE PROCEDURE P_FAIL (:TXT)", {{"TXT", QStringLiteral("Відмова")}});
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.UserMessage(), QStringLiteral("Відмова"));
  EXPECT_FALSE(db->WriteTransaction()->Active());
}

TEST_F(FbQuery, single_statement_reports_success_and_failure) {
  const TFbExecResult ok =
      db->Execute("INSERT INTO T_TYPES (ID, TXT) VALUES (:ID, :TXT)", {{"ID", 7}, {"TXT", "x"}});
  EXPECT_TRUE(ok.Ok());
  EXPECT_EQ(ok.RowsAffected(), 1);
  const TFbExecResult duplicate = db->Execute("INSERT INTO T_TYPES (ID) VALUES (:ID)", {{"ID", 7}});
  ASSERT_FALSE(duplicate.Ok());
  EXPECT_TRUE(duplicate.Error()->HasGdsCode(335544665));  // unique key violation
  const TFbExecResult badName = db->Execute("DELETE FROM T_TYPES WHERE ID = :ID", {{"IDX", 7}});
  EXPECT_FALSE(badName.Ok());
  // WIN1251 has the euro sign but not the Chinese character, so the whole text is refused; the
  // read below still finds x.
  const TFbExecResult badText =
      db->Execute("UPDATE T_TYPES SET TXT = :T", {{"T", QStringLiteral("€ ok, but 中 not")}});
  EXPECT_FALSE(badText.Ok());
  TFbQuery q(db.get(), db->ReadTransaction());
  q.SetSQL("SELECT TXT FROM T_TYPES WHERE ID = 7");
  q.Open();
  EXPECT_EQ(q.Field(0).AsString(), QStringLiteral("x"));
}

TEST_F(FbQuery, constraint_and_lock_conflicts_have_their_classes) {
  FbTest::Run(*db, {"INSERT INTO T_TYPES (ID) VALUES (1)"});
  TFbQuery dup(db.get());
  dup.SetSQL("INSERT INTO T_TYPES (ID) VALUES (1)");
  EXPECT_THROW(dup.ExecQuery(), EFbConstraint);
  db->WriteTransaction()->Rollback();

  auto other = FbTest::Connect();
  TFbQuery hold(other.get());
  hold.SetSQL("UPDATE T_TYPES SET I32 = 1 WHERE ID = 1");
  hold.ExecQuery();  // uncommitted in the other connection
  TFbQuery clash(db.get());
  clash.SetSQL("UPDATE T_TYPES SET I32 = 2 WHERE ID = 1");
  // The holder is rolled back only further down in this same thread, so the statement must give up
  // with an error; waiting for the lock without limit would hang the test.
  EXPECT_THROW(clash.ExecQuery(), EFbLockConflict);
  db->WriteTransaction()->Rollback();
  other->WriteTransaction()->Rollback();
}

TEST_F(FbQuery, generators_next_and_peek) {
  // The suite does not reset the generator, so later values are measured from this one.
  const qint64 first = db->GenId("GEN_T_TYPES_ID");
  EXPECT_EQ(db->PeekGenerator("GEN_T_TYPES_ID"), first);
  EXPECT_EQ(db->GenId("GEN_T_TYPES_ID"), first + 1);
  // A name that carries SQL of its own must be refused, not run as part of the statement.
  EXPECT_THROW(db->GenId("GEN_T_TYPES_ID, 0) FROM RDB$DATABASE; --"), EFbError);
  EXPECT_FALSE(db->ServerVersion().isEmpty());
  // An unknown generator fails and leaves the next call working.
  EXPECT_THROW(db->GenId("GEN_NO_SUCH_GENERATOR"), EFbError);
  // Two above first: neither the peek nor the refused calls used up a value.
  EXPECT_EQ(db->GenId("GEN_T_TYPES_ID"), first + 2);
  // A key taken while the write transaction holds work neither commits nor ends that work.
  TFbQuery pending(db.get());
  pending.SetSQL("UPDATE T_TYPES SET I32 = 77 WHERE ID = 1");
  pending.ExecQuery();
  EXPECT_EQ(db->GenId("GEN_T_TYPES_ID"), first + 3);
  EXPECT_TRUE(db->WriteTransaction()->Active());
  db->WriteTransaction()->Rollback();
  TFbQuery check(db.get(), db->ReadTransaction());
  check.SetSQL("SELECT COUNT(*) FROM T_TYPES WHERE I32 = 77");
  check.ExecQuery();
  EXPECT_EQ(check.Field(0).AsInteger(), 0);
  check.Close();
}

TEST_F(FbQuery, write_hook_sees_statement_and_parameters) {
  QStringList seen;
  // The hook gets the SQL as written and each parameter once, so ID is listed a single time though
  // the statement uses it twice.
  db->WriteTransaction()->SetBeforeStatement([&](const QString& sql, const TFbParamList& params) {
    QString line = sql + " |";
    for (const auto& [name, value] : params)
      line += " " + name + "=" + (value.isNull() ? "NULL" : value.toString());
    seen.push_back(line);
  });
  TFbQuery q(db.get());
  q.SetSQL("INSERT INTO T_TYPES (ID, TXT, I32) VALUES (:ID, :TXT, :ID)");
  q.SetParam("ID", 3);
  q.SetParam("TXT", QStringLiteral("ї"));
  q.ExecQuery();
  db->WriteTransaction()->Commit();
  TFbQuery read(db.get(), db->ReadTransaction());
  read.SetSQL("SELECT I32 FROM T_TYPES WHERE ID = 3");
  read.Open();
  EXPECT_EQ(read.Field(0).AsInteger(), 3);
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(
      seen[0],
      QStringLiteral("INSERT INTO T_TYPES (ID, TXT, I32) VALUES (:ID, :TXT, :ID) | ID=3 TXT=ї"));
  // The hook writes to a local list. The connection outlives this function and TearDown runs a
  // delete on the same write transaction, so a hook left in place would touch a dead variable.
  db->WriteTransaction()->SetBeforeStatement({});
}

// Unpacks with the external bzip2 program, which must be installed, so the stream is judged by a
// tool independent of the query code.
QByteArray Bunzip(const QByteArray& packed) {
  QProcess bzip;
  bzip.start("bzip2", {"-d", "-c"});
  bzip.waitForStarted();
  bzip.write(packed);
  // bzip2 reads until its input ends; without this it would wait for more and not finish.
  bzip.closeWriteChannel();
  bzip.waitForFinished();
  EXPECT_EQ(bzip.exitCode(), 0) << bzip.readAllStandardError().toStdString();
  return bzip.readAllStandardOutput();
}

TEST_F(FbQuery, compressed_blob_is_a_bzip2_stream_on_the_server) {
  QByteArray body;
  // A repeating run of 251 byte values, zero included. It compresses well, which the size
  // comparison below relies on.
  for (int i = 0; i < 100000; ++i) body += char(i % 251);
  TFbQuery insert(db.get());
  insert.SetSQL("INSERT INTO T_TYPES (ID, BODY) VALUES (1, :BODY)");
  insert.SetParam("BODY", body);
  insert.ExecQuery();
  db->WriteTransaction()->Commit();

  // A plain read: the raw bytes, which only the filter expands.
  TFbQuery raw(db.get(), db->ReadTransaction());
  // The cast takes away the subtype, so PLAIN comes back as stored. For BODY, AsRawBytes gives
  // those same bytes and AsBytes the expanded ones.
  raw.SetSQL("SELECT CAST(BODY AS BLOB SUB_TYPE 0) AS PLAIN, BODY FROM T_TYPES WHERE ID = 1");
  raw.Open();
  const QByteArray stored = raw.FieldByName("PLAIN").AsBytes();
  EXPECT_TRUE(stored.startsWith("BZh9"));
  EXPECT_LT(stored.size(), body.size());
  EXPECT_EQ(Bunzip(stored), body);
  EXPECT_EQ(raw.FieldByName("BODY").AsRawBytes(), stored);
  EXPECT_EQ(raw.FieldByName("BODY").AsBytes(), body);
}

TEST_F(FbQuery, malformed_compressed_blob_raises_for_that_field) {
  // Written around the filter: a subtype 0 value cast into the -15 column.
  FbTest::Run(
      *db,
      {"INSERT INTO T_TYPES (ID, BODY) VALUES (1, CAST('not bzip2 at all' AS BLOB SUB_TYPE 0))"});
  TFbQuery q(db.get(), db->ReadTransaction());
  q.setObjectName("fdsStuff");
  q.SetSQL("SELECT ID, BODY FROM T_TYPES WHERE ID = 1");
  // Opening the query and reading ID must work: the broken contents raise only when BODY itself is
  // asked for, and the message names the query and field.
  q.Open();
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
  try {
    q.FieldByName("BODY").AsBytes();
    FAIL() << "no error";
  } catch (const EFbConversion& e) {
    EXPECT_TRUE(e.Message().contains("fdsStuff.BODY")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("bzip2")) << e.Message().toStdString();
  }
}

TEST_F(FbQuery, lost_connection_is_signalled_once_and_raises) {
  int lostSignals = 0;
  QObject::connect(db.get(), &TFbDatabase::LostConnection, [&] { ++lostSignals; });
  qint64 id = 0;
  {
    TFbQuery me(db.get(), db->ReadTransaction());
    me.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    me.Open();
    id = me.Field(0).AsInt64();
  }

  auto killer = FbTest::Connect();
  // Deleting its row from MON$ATTACHMENTS makes the server end that attachment. The client learns
  // of it from the next statement it sends.
  const TFbExecResult killed =
      killer->Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID", {{"ID", id}});
  ASSERT_TRUE(killed.Ok()) << killed.UserMessage().toStdString();

  TFbQuery probe(db.get());
  probe.SetSQL("UPDATE T_TYPES SET I32 = 1");
  EXPECT_THROW(probe.ExecQuery(), EFbConnectionLost);
  EXPECT_EQ(lostSignals, 1);
  EXPECT_TRUE(db->ConnectionLost());
  TFbQuery again(db.get());
  again.SetSQL("SELECT 1 FROM RDB$DATABASE");
  // Later calls fail too, by exception or by a failed result, but the signal has gone out already
  // and its count stays at one.
  EXPECT_THROW(again.Open(), EFbConnectionLost);
  const TFbExecResult result = db->Execute("SELECT 1 FROM RDB$DATABASE");
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(lostSignals, 1);
}

}  // namespace

namespace {

TEST_F(FbQuery, transaction_scope_rolls_back_unless_committed) {
  // A transaction apart from the connection's own write transaction, so the queries have to name
  // it. It can start again after the first scope has rolled it back.
  TFbTransaction transaction(db.get(), TFbTransactionKind::Write);
  {
    TFbTransactionScope scope(transaction);
    TFbQuery q(db.get(), &transaction);
    q.SetSQL("INSERT INTO T_TYPES (ID) VALUES (1)");
    q.ExecQuery();
  }
  EXPECT_FALSE(transaction.Active());
  {
    TFbTransactionScope scope(transaction);
    TFbQuery q(db.get(), &transaction);
    q.SetSQL("INSERT INTO T_TYPES (ID) VALUES (2)");
    q.ExecQuery();
    scope.Commit();
  }
  TFbQuery count(db.get(), db->ReadTransaction());
  count.SetSQL("SELECT LIST(ID) FROM T_TYPES");
  count.Open();
  // Row 1 went with the scope that ended without Commit.
  EXPECT_EQ(count.Field(0).AsString(), QStringLiteral("2"));

  TFbTransaction reader(db.get(), TFbTransactionKind::Read);
  TFbQuery write(db.get(), &reader);
  write.SetSQL("DELETE FROM T_TYPES");
  EXPECT_THROW(write.ExecQuery(), EFbError);  // a read transaction is read only
}

}  // namespace
