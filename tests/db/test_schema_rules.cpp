// Rules the schema holds whatever writes: group deletion is refused while live goods belong to
// the group; settings and settings blocks have one row per key; indexes and checks are named by
// one rule.
#include <gtest/gtest.h>

#include <QRegularExpression>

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

TEST(SchemaRules, a_settings_key_or_a_settings_block_is_stored_once) {
  auto db = FbTest::Connect();
  const struct {
    const char* Name;
    const char* First;
    const char* Second;
    bool Refused;
  } cases[] = {
      {"the same value of a list twice",
       "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('TEST_REASONS', 'Оренда')",
       "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('test_reasons', 'Оренда')", true},
      {"two values of a list",
       "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('TEST_LIST', 'Оренда')",
       "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('TEST_LIST', 'Ремонт')", false},
      {"one mark-up for two columns",
       "insert into S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) values ('TEST_ADDIT', '10', '1')",
       "insert into S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) values ('TEST_ADDIT', '10', '2')",
       false},
      {"a block twice, its parameter empty once and null once",
       "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM) values "
       "(gen_id(GEN_S_BLOCKYAML_ID, 1), 'app_test', 'default', null)",
       "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM) values "
       "(gen_id(GEN_S_BLOCKYAML_ID, 1), 'app_test', 'default', '')",
       true},
      {"a user's block beside the default",
       "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM) values "
       "(gen_id(GEN_S_BLOCKYAML_ID, 1), 'app_test2', 'default', null)",
       "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM) values "
       "(gen_id(GEN_S_BLOCKYAML_ID, 1), 'app_test2', 'user', '1')",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FbTest::Run(*db, {QString::fromUtf8(c.First)});
    const QString error = ErrorOf(*db, QString::fromUtf8(c.Second));
    EXPECT_EQ(error.contains(QLatin1String("UX_S_")), c.Refused) << error.toStdString();
  }
}

// Indexes are IX_<table>_... (UX_ when unique), and every key and check has a name of its own,
// PK_, UQ_, FK_ or CK_ of its table, which its index carries too: a name tells what it guards and
// the server's refusal names it, where the server's own (INTEG_nn, RDB$PRIMARYnn) would differ
// from one database to the next. A column's NOT NULL is no key and keeps the server's name.
TEST(SchemaRules, indexes_and_constraints_are_named_after_their_table) {
  auto db = FbTest::Connect();
  TFbQuery q(db.get());
  q.SetSQL(QStringLiteral(
      "select trim(c.RDB$CONSTRAINT_NAME) NAME, trim(c.RDB$RELATION_NAME) TAB, 0 UNIQ, "
      "trim(c.RDB$CONSTRAINT_TYPE) KIND, trim(c.RDB$INDEX_NAME) IDX "
      "from RDB$RELATION_CONSTRAINTS c where c.RDB$CONSTRAINT_TYPE <> 'NOT NULL' "
      "union all select trim(i.RDB$INDEX_NAME), trim(i.RDB$RELATION_NAME), "
      "coalesce(i.RDB$UNIQUE_FLAG, 0), 'INDEX', null from RDB$INDICES i "
      "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 and not exists (select 1 from "
      "RDB$RELATION_CONSTRAINTS c where c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)"));
  QStringList wrong;
  int constraints = 0;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const QString name = q.Value(QStringLiteral("NAME")).toString();
    const QString table = q.Value(QStringLiteral("TAB")).toString();
    const QString kind = q.Value(QStringLiteral("KIND")).toString();
    const QString index = q.Value(QStringLiteral("IDX")).toString();
    if (table.startsWith(QLatin1String("RDB$")) || table.startsWith(QLatin1String("MON$")) ||
        table.startsWith(QLatin1String("SEC$")))
      continue;
    QString prefix =
        q.Value(QStringLiteral("UNIQ")).toInt() ? QStringLiteral("UX_") : QStringLiteral("IX_");
    if (kind == QLatin1String("PRIMARY KEY")) prefix = QStringLiteral("PK_");
    if (kind == QLatin1String("UNIQUE")) prefix = QStringLiteral("UQ_");
    if (kind == QLatin1String("FOREIGN KEY")) prefix = QStringLiteral("FK_");
    if (kind == QLatin1String("CHECK")) prefix = QStringLiteral("CK_");
    if (kind != QLatin1String("INDEX")) ++constraints;
    // The table's whole name where it fits the server's 31 characters, else its start.
    const QString full = prefix + table;
    const bool fits = full.size() < 31;
    const bool ok = name.startsWith(prefix) &&
                    (fits ? name == full || name.startsWith(full + QLatin1Char('_')) : true);
    if (!ok) wrong << table + QStringLiteral(": ") + name + QStringLiteral(" (") + kind + ')';
    if (!index.isEmpty() && index != name)
      wrong << table + QStringLiteral(": ") + name + QStringLiteral(" kept by index ") + index;
  }
  q.Close();
  // Every table has its primary key: none found means the catalogue was not read.
  EXPECT_GT(constraints, 100);
  EXPECT_TRUE(wrong.isEmpty()) << "named against the rule:\n"
                               << wrong.join(QLatin1Char('\n')).toStdString();
}

// Every table's id trigger follows one convention: a null or 0 id takes the generator's next
// value, any other id is kept (the catalogue's root group 0 is the one exception, made once).
TEST(SchemaRules, id_triggers_take_the_next_value_for_a_null_or_zero_id) {
  auto db = FbTest::Connect();
  TFbQuery q(db.get());
  q.SetSQL(
      QStringLiteral("select trim(RDB$TRIGGER_NAME) NAME, RDB$TRIGGER_SOURCE SRC from RDB$TRIGGERS "
                     "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$TRIGGER_SOURCE containing "
                     "'NEW.ID = GEN_ID'"));
  static const QRegularExpression assignment(
      QStringLiteral("IF\\s*\\((.*?)\\)\\s*THEN\\s+NEW\\.ID\\s*=\\s*GEN_ID"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression convention(
      QStringLiteral("^(INSERTING\\s+AND\\s+\\()?NEW\\.ID IS NULL OR NEW\\.ID = 0\\)?$"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList wrong;
  int triggers = 0;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const QString name = q.Value(QStringLiteral("NAME")).toString();
    if (name == QLatin1String("R_GROUPS_BI")) continue;
    ++triggers;
    const QString source = q.Value(QStringLiteral("SRC")).toString();
    for (auto it = assignment.globalMatch(source); it.hasNext();) {
      QString condition = it.next().captured(1).simplified();
      // The match starts at the first IF of the body: keep the last condition before THEN.
      condition = condition.mid(condition.lastIndexOf(QLatin1String("IF (")) + 1);
      if (condition.startsWith(QLatin1String("F ("))) condition = condition.mid(3);
      if (!convention.match(condition).hasMatch()) wrong << name + QStringLiteral(": ") + condition;
    }
  }
  q.Close();
  EXPECT_GT(triggers, 50);
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

// A routine's switch is on in the transaction that set it and in no later one, also on the same
// connection and when that transaction ended without switching it off (the switches' rows outlive
// a commit).
TEST(SchemaRules, a_routine_switch_holds_only_in_the_transaction_that_set_it) {
  auto db = FbTest::Connect();
  auto flagIn = [&](TFbTransaction& tr) {
    return TFbQuery::SelectValue(db.get(), &tr,
                                 QStringLiteral("select ROUTINE_FLAG('KORVENA_RECALC') "
                                                "from RDB$DATABASE"))
        .toInt();
  };
  TFbTransaction first(db.get(), TFbTransactionKind::Write);
  TFbQuery set(db.get(), &first);
  set.SetSQL(QStringLiteral("insert into S_ROUTINE_FLAGS (NAME) values ('KORVENA_RECALC')"));
  set.ExecQuery();
  EXPECT_EQ(flagIn(first), 1);
  first.Commit();
  TFbTransaction later(db.get(), TFbTransactionKind::Write);
  EXPECT_EQ(flagIn(later), 0);
  // A closed receipt's line is still guarded in the later transaction.
  TFbQuery receipt(db.get(), &later);
  receipt.SetSQL(
      QStringLiteral("insert into OUT_CHECK (ID, STORAGE, CACHEDESK, OPERATOR, COMMITED, DELETED) "
                     "values (9301, 1, 1, 1, 0, 0)"));
  receipt.ExecQuery();
  receipt.SetSQL(QStringLiteral(
      "insert into OUT_CHECKBODY (ID, CHECK_ID, AMOUNT, DELETED) values (9301, 9301, 1, 0)"));
  receipt.ExecQuery();
  receipt.SetSQL(QStringLiteral("update OUT_CHECK set COMMITED = 1 where ID = 9301"));
  receipt.ExecQuery();
  receipt.SetSQL(QStringLiteral("update OUT_CHECKBODY set AMOUNT = 2 where ID = 9301"));
  EXPECT_THROW(receipt.ExecQuery(), EFbError);
  later.Rollback();
}

// One change set per transaction, also for transactions one after another and side by side on
// one connection (its rows outlive a commit); the connection keeps no row per transaction.
TEST(SchemaRules, each_transaction_of_a_connection_draws_its_own_change_set) {
  auto db = FbTest::Connect();
  auto draw = [&](TFbTransaction& tr) {
    return TFbQuery::SelectValue(
               db.get(), &tr,
               QStringLiteral("execute block returns (C bigint) as begin "
                              "execute procedure H_CHANGESET returning_values :C; "
                              "suspend; end"))
        .toLongLong();
  };
  TFbTransaction earlier(db.get(), TFbTransactionKind::Write);
  const qint64 first = draw(earlier);
  EXPECT_EQ(draw(earlier), first);
  earlier.Commit();
  // The second removes the first's row; the third, open beside it, finds that row taken.
  TFbTransaction second(db.get(), TFbTransactionKind::Write),
      third(db.get(), TFbTransactionKind::Write);
  const qint64 two = draw(second);
  const qint64 three = draw(third);
  EXPECT_EQ(draw(second), two);
  EXPECT_NE(two, first);
  EXPECT_NE(three, first);
  EXPECT_NE(three, two);
  second.Commit();
  third.Commit();
  TFbTransaction last(db.get(), TFbTransactionKind::Write);
  const qint64 four = draw(last);
  EXPECT_NE(four, three);
  EXPECT_EQ(
      TFbQuery::SelectValue(db.get(), &last, QStringLiteral("select count(*) from S_CHANGESET"))
          .toInt(),
      1);
  last.Rollback();
}

// A delivery's booking moves the stock by one move per code and storage, however many lines
// carry the code, and its unbooking takes exactly that back; a direct write to the register
// still moves the stock row by row.
TEST(SchemaRules, a_booking_moves_the_stock_once_per_code_and_a_direct_write_row_by_row) {
  auto db = FbTest::Connect();
  FbTest::Run(*db,
              {"update or insert into R_STORAGES (ID, NAME) values (1, 'Склад') matching (ID)",
               "insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (9401, 'S', 'S', 2)",
               "insert into R_TOVAR (ID, NAME) values (9401, 'A')",
               "insert into R_TOVAR (ID, NAME) values (9402, 'B')",
               "insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values (9401, 9401, 'C9401')",
               "insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values (9402, 9402, 'C9402')",
               "insert into INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, STORAGE) "
               "values (9401, 9401, 9401, current_date, 1)",
               "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) "
               "values (9401, 9401, 2, 1)",
               "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) "
               "values (9401, 9401, 3, 1)",
               "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) "
               "values (9401, 9402, 4, 1)"});
  auto value = [&](const char* sql) {
    TFbTransaction tr(db.get(), TFbTransactionKind::Read);
    return TFbQuery::SelectValue(db.get(), &tr, QString::fromUtf8(sql)).toString();
  };
  const char* rests =
      "select list(TOVAR_CODE || '=' || cast(TOVAR_AMOUNT as integer), ' ') from "
      "(select TOVAR_CODE, TOVAR_AMOUNT from M_TOVAR_AGG where TOVAR_CODE starting with 'C94' "
      "and STORAGE_ID = 1 order by TOVAR_CODE)";
  const char* moves = "select count(*) from M_TOVAR_AGG_MOVES where TOVAR_CODE starting with 'C94'";
  FbTest::Run(*db, {"update VW_INC_DELIVERY set COMMITED = 1 where ID = 9401"});
  EXPECT_EQ(value(rests), "C9401=5 C9402=4");
  EXPECT_EQ(value(moves), "2");
  FbTest::Run(*db, {"update VW_INC_DELIVERY set COMMITED = 0 where ID = 9401"});
  EXPECT_EQ(value(rests), "C9401=0 C9402=0");
  EXPECT_EQ(value(moves), "4");
  FbTest::Run(*db, {"insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, POS_ID, TOVAR_ID, TOVAR_CODE, "
                    "AMOUNT, PRICE, RCV_STORAGE) values (gen_id(GEN_M_TOVAR_ID, 1), 99, 9401, 1, "
                    "9401, 'C9401', 7, 1, 1)"});
  EXPECT_EQ(value(rests), "C9401=7 C9402=0");
  EXPECT_EQ(value(moves), "5");
}

}  // namespace
