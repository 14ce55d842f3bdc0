// The repair rules the database keeps whichever desk writes, each from both sides: what is to be
// paid stays between nothing and the repair's price, and finishing or refusing a repair takes a
// worker of rights above 0, the one logged in or the one whose card or password confirmed it.
#include <gtest/gtest.h>

#include <memory>

#include "testdatabase.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

using KorvenaTest::RunIsql;

constexpr int kRepair = 9601;
constexpr int kNovice = 9611, kMaster = 9612;  // rights 0 and 1
constexpr qint64 kNoviceCard = 96110, kMasterCard = 96120;
const char* const kDigest = "5eed0f";
const char* const kNoRights = "Недостатньо прав для завершення ремонту.";

// A repair taken in with one part line: price and sum to pay 900.
void SeedOnce() {
  static const bool seeded = [] {
    RunIsql(QStringLiteral(
        "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH, CARD_NO) values (9611, "
        "'Учень', 0, 'r_novice', '5eed0f', 96110);\n"
        "insert into R_WORKERS (ID, NAME, RIGHTS, LOGIN, PASS_HASH, CARD_NO) values (9612, "
        "'Майстер', 1, 'r_master', '5eed0f', 96120);\n"
        "insert into R_TOVAR (ID, NAME) values (9601, 'Телефон');\n"
        "insert into R_TOVAR (ID, NAME) values (9602, 'Екран');\n"
        "insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values (9602, 9602, "
        "'2000000009602');\n"
        "insert into INT_REPAIR (ID, STORAGE, TOVAR_ID, CLIENT_NAME) values (9601, 1, 9601, "
        "'Клієнт');\n"
        "insert into VW_INT_REPAIRBODY (REPAIR_ID, TOVAR_ID, TOVAR_CODE, TOVAR_AMOUNT, "
        "TOVAR_INC, TOVAR_OUT) values (9601, 9602, '2000000009602', 1, 600, 900);\n"
        "commit;\n"));
    return true;
  }();
  (void)seeded;
}

// A connection as a program makes it: the programs' database user, with the worker logged in
// (none for a null login).
std::unique_ptr<TFbDatabase> Desk(const char* login) {
  const KorvenaTest::TTestDatabase& test = KorvenaTest::TestDatabase();
  auto db = std::make_unique<TFbDatabase>();
  db->Connect(test.ConnectString, test.User, test.Password);
  if (login) {
    TFbQuery q(db.get(), db->ReadTransaction());
    q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS(:U, :P)"));
    q.SetParam(QStringLiteral("U"), QString::fromUtf8(login));
    q.SetParam(QStringLiteral("P"), QString::fromUtf8(kDigest));
    q.ExecQuery();
    EXPECT_EQ(q.Value(QStringLiteral("STATUS")).toInt(), 0) << login;
    q.Close();
  }
  return db;
}

// A worker card scanned in the finishing dialog: it confirms the next operation.
void Confirm(TFbDatabase& db, qint64 card) {
  TFbQuery q(&db, db.ReadTransaction());
  q.SetSQL(QStringLiteral("select STATUS from CONFIRM_WORKER(null, null, :CARD)"));
  q.SetParam(QStringLiteral("CARD"), card);
  q.ExecQuery();
  EXPECT_EQ(q.Field(0).Value().toInt(), 0);
  q.Close();
}

// The user's text of the refusal, empty when the statement went through (and was committed).
QString Try(TFbDatabase& db, const QString& sql, const TFbParamList& params) {
  try {
    TFbTransactionScope scope(*db.WriteTransaction());
    TFbQuery q(&db, db.WriteTransaction());
    q.SetSQL(sql);
    q.SetParams(params);
    q.ExecQuery();
    q.Close();
    scope.Commit();
  } catch (const EFbError& e) {
    return e.ForUser().isEmpty() ? QString::fromUtf8(e.what()) : e.ForUser();
  }
  return {};
}

QString Value(const QString& select) {
  const QStringList rows = KorvenaTest::IsqlValues(select);
  return rows.isEmpty() ? QString() : rows.first();
}

TEST(RepairRules, the_sum_to_pay_is_set_between_nothing_and_the_repairs_price) {
  SeedOnce();
  ASSERT_EQ(Value(QStringLiteral("select cast(OUT_PRICE as numeric(15,2)) from INT_REPAIR where "
                                 "ID = 9601")),
            QStringLiteral("900.00"));
  auto db = Desk("r_master");
  const struct {
    const char* ToPay;
    bool Refused;
    const char* After;
  } cases[] = {
      {"450.50", false, "450.50"}, {"900.01", true, "450.50"}, {"900", false, "900.00"},
      {"-0.01", true, "900.00"},   {"0", false, "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ToPay);
    EXPECT_EQ(
        Try(*db, QStringLiteral("execute procedure REPAIR_SET_SLL_PRICE (:ID, :S)"),
            {{QStringLiteral("ID"), kRepair},
             {QStringLiteral("S"),
              QVariant::fromValue(TDecimal::Parse(QString::fromLatin1(c.ToPay)))}}),
        c.Refused ? QStringLiteral("Знижка має бути від нуля до вартості ремонту.") : QString());
    EXPECT_EQ(Value(QStringLiteral("select cast(SLL_PRICE as numeric(15,2)) from INT_REPAIR "
                                   "where ID = 9601")),
              QString::fromLatin1(c.After));
  }
}

TEST(RepairRules, finishing_or_refusing_takes_a_worker_with_rights_above_nought) {
  SeedOnce();
  const struct {
    const char* Name;
    const char* Login;  // nullptr: nobody logged in
    qint64 Card;        // 0: no card confirmed the step
    int Actor;          // 0: refused
  } cases[] = {
      {"nobody logged in", nullptr, 0, 0},
      {"a login of rights 0", "r_novice", 0, 0},
      {"a login of rights 1", "r_master", 0, kMaster},
      {"a card of rights 0 at a desk of rights 1", "r_master", kNoviceCard, 0},
      {"a card of rights 1 at a desk of rights 0", "r_novice", kMasterCard, kMaster},
  };
  const struct {
    const char* Name;
    const char* Sql;
    const char* Outcome;  // FINISHED, SUCCESS
  } steps[] = {
      {"finish", "execute procedure REPAIR_FINISH (:ID, :OP)", "1 1"},
      {"refuse", "execute procedure REPAIR_REFUSE (:ID, :OP, 1)", "1 0"},
  };
  for (const auto& s : steps) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(s.Name) + ", " + c.Name);
      RunIsql(
          QStringLiteral("update INT_REPAIR set FINISHED = 0, SUCCESS = 0, CANCEL_REASON = "
                         "null where ID = 9601;\n"
                         "update INT_REPAIRBODY set OPERATOR_ID = null where REPAIR_ID = "
                         "9601;\ncommit;\n"));
      auto db = Desk(c.Login);
      if (c.Card) Confirm(*db, c.Card);
      // The operator the window passes is the desk's own user: never the one who acts here.
      EXPECT_EQ(Try(*db, QString::fromLatin1(s.Sql),
                    {{QStringLiteral("ID"), kRepair}, {QStringLiteral("OP"), kNovice}}),
                c.Actor ? QString() : QString::fromUtf8(kNoRights));
      EXPECT_EQ(Value(QStringLiteral("select FINISHED || ' ' || SUCCESS from INT_REPAIR where ID "
                                     "= 9601")),
                c.Actor ? QString::fromLatin1(s.Outcome) : QStringLiteral("0 0"));
      EXPECT_EQ(Value(QStringLiteral("select coalesce(max(OPERATOR_ID), 0) from INT_REPAIRBODY "
                                     "where REPAIR_ID = 9601 and DELETED = 0")),
                QString::number(c.Actor));
    }
  }
}

}  // namespace
