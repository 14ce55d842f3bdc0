#pragma once
// The online shop windows run in one Dorva main window on this executable's database with an
// administrator as its user. Seeded once: goods 701..706 with a card (code, purchase price
// id-690, sell price id-680) and 707 without one; counterparties 801 (supplier, type 2), 802
// (type 9) and 803 (wholesale buyer, type 3). Include once per test executable: it registers
// the environment.
#include "dorvamainenv.h"
#include "registry/u_shareddialogs.h"
#include "testpicker.h"

namespace ShopTest {

using namespace DorvaTest;

inline QString SeedSql() {
  QString sql = QStringLiteral(
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Товари', 0); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (801, 'ТОВ "
      "Постач', 'Постач', 2, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (802, 'Іван "
      "Клієнт', 'Іван', 9, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (803, 'Оля "
      "Оптова', 'Оля', 3, 0) MATCHING (ID); ");
  // Goods 701..706 with a card, a code and prices; 707 without a card.
  for (int id = 701; id <= 707; ++id) {
    sql += GoodsItemSql(id, 701);
    if (id != 707)
      sql += GoodsCardSql(id, QStringLiteral("%1.00").arg(id - 690),
                          QStringLiteral("%1.00").arg(id - 680));
  }
  sql += QStringLiteral(
      "COMMIT; "
      // Made before any statement runs: the server's compiled statements then know it.
      "SET TERM ^ ; CREATE TRIGGER T_REFUSE_SHOP_706 FOR CR_TOVAR_STOREFRONTS BEFORE INSERT "
      "POSITION 20 AS BEGIN "
      "IF (NEW.TOVAR_ID = 706) THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || "
      "'Цей товар не продається в інтернеті.'; END^ SET TERM ; ^ ");
  return sql;
}

// The back office logs its worker in at start; the server refuses a token or a document to a
// connection without a login.
class TEnvironment : public TMainEnvironment {
 public:
  TEnvironment() : TMainEnvironment(TMainStart{true, true}) {}

 protected:
  QString Seed() const override { return SeedSql(); }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

// Stands in for the goods picker and the goods selection list (each answers with the next id
// queued, then cancels) and the counterparty picker, for the life of the object.
class TPickers {
 public:
  QList<int> Goods;
  QList<int> Cagents;

 private:
  KorvenaTest::TGoodsPickerStandIn FGoods{
      [this](const TWindowContext&, const TGoodsPickRequest&) -> std::optional<TGoodsPick> {
        if (Goods.isEmpty()) return std::nullopt;
        const int id = Goods.takeFirst();
        return TGoodsPick{id, CodeOf(id), QStringLiteral("Товар %1").arg(id), {}};
      }};
  KorvenaTest::TGoodsSelectionStandIn FSelect{
      [this](const TWindowContext&, int) -> std::optional<int> {
        if (Goods.isEmpty()) return std::nullopt;
        return Goods.takeFirst();
      }};
  KorvenaTest::TCagentPickerStandIn FCagent{
      [this](const TWindowContext&, int) -> std::optional<TCagentPick> {
        if (Cagents.isEmpty()) return std::nullopt;
        return TCagentPick{Cagents.takeFirst(), -1};
      }};
};

}  // namespace ShopTest
