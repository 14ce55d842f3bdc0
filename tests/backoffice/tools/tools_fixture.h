#pragma once
// The tool windows run in one Dorva main window on this executable's database with an
// administrator as its user. Seeded once: groups 701 Напої (goods 701..710), 702 Снеки
// (711..720) and 703 Заборонені (721, whose print-queue rows the database refuses), each goods
// item with a valid EAN-13 internal code and a sell price; counterparties 801 (supplier) and
// 802, 803 (clients). Include once per test executable: it registers the environment.
#include "dorvamainenv.h"

namespace ToolsTest {

using namespace DorvaTest;

inline QString SeedSql() {
  QString sql = QStringLiteral(
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Напої', 0); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (702, 0, 'Снеки', 0); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (703, 0, 'Заборонені', 0); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (801, 'ТОВ "
      "Постач', 'Постач', 2, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (802, 'Іван "
      "Клієнт', 'Іван', 9, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (803, 'Оля "
      "Клієнт', 'Оля', 4, 0) MATCHING (ID); ");
  for (int id = 701; id <= 721; ++id)
    sql += GoodsItemSql(id, id <= 710   ? 701
                            : id <= 720 ? 702
                                        : 703) +
           GoodsCardSql(id, QStringLiteral("%1.00").arg(id - 690),
                        QStringLiteral("%1.50").arg(id - 680));
  sql += QStringLiteral(
      "COMMIT; "
      // Made before any statement runs: the server's compiled statements then know it.
      "SET TERM ^ ; CREATE TRIGGER T_REFUSE_PRINT_721 FOR S_PRINTING BEFORE INSERT POSITION 20 AS "
      "BEGIN "
      "IF (NEW.TOVAR_ID = 721) THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || "
      "'Друк цього товару заборонено.'; END^ SET TERM ; ^ ");
  return sql;
}

// Its attachment logs in the fixture worker, so the server's rights checks let the cases' own
// writes through.
class TEnvironment : public TMainEnvironment {
 public:
  TEnvironment() : TMainEnvironment({.FixtureWorker = true}) {}

 protected:
  QString Seed() const override { return SeedSql(); }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

}  // namespace ToolsTest
