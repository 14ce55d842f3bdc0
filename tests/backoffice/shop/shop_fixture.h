#pragma once
// The online shop windows run in one Dorva main window on this executable's database with an
// administrator as its user. Seeded once: goods 701..706 with a card (code, purchase price
// id-690, sell price id-680) and 707 without one; counterparties 801 (supplier, type 2), 802
// (type 9) and 803 (wholesale buyer, type 3). Include once per test executable: it registers
// the environment.
#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include "d_login.h"
#include "f_dorvamain.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_messages.h"
#include "u_refcache.h"
#include "u_shareddialogs.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace ShopTest {

inline std::unique_ptr<TfrmDorvaMain>& Main() {
  static std::unique_ptr<TfrmDorvaMain> main;
  return main;
}
inline std::unique_ptr<TScriptedMessages>& Messages() {
  static std::unique_ptr<TScriptedMessages> messages;
  return messages;
}

// Runs sql and commits, outside any login.
inline void Sql(const QString& sql) { KorvenaTest::RunIsql(sql + QStringLiteral(" COMMIT;")); }

// The first column of the first row (null when there is none), read in a fresh transaction.
inline QVariant Stored(const QString& sql, const TFbParamList& params = {}) {
  Main()->ftrRead()->Commit();
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql, params);
}

// The EAN-13 code of goods item id: "2", zeros, the id and the check digit.
inline QString CodeOf(int id) {
  const QString twelve = QStringLiteral("2") + QString::number(id).rightJustified(11, QLatin1Char('0'));
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelve[i].digitValue()) * (i % 2 == 0 ? 1 : 3);
  return twelve + QString::number((10 - sum % 10) % 10);
}

inline QString SeedSql() {
  QString sql = QStringLiteral(
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Товари', 0); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (801, 'ТОВ Постач', 'Постач', 2, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (802, 'Іван Клієнт', 'Іван', 9, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (803, 'Оля Оптова', 'Оля', 3, 0) MATCHING (ID); ");
  // Goods 701..706 with a card, a code and prices; 707 without a card.
  for (int id = 701; id <= 707; ++id) {
    sql += QStringLiteral("INSERT INTO R_TOVAR (ID, NAME, SEC_NAME, TTYPE) VALUES (%1, 'Товар %1', 'Опис %1', 1); "
                          "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, %1); ")
               .arg(id);
    if (id == 707) continue;
    sql += QStringLiteral("INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (%1, %1, '%2'); "
                          "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
                          "VALUES (%1, %1, '%2', %3.00, %4.00, '2026-01-01 10:00'); ")
               .arg(id)
               .arg(CodeOf(id))
               .arg(id - 690)
               .arg(id - 680);
  }
  sql += QStringLiteral(
      "COMMIT; "
      // Made before any statement runs: the server's compiled statements then know it.
      "SET TERM ^ ; CREATE TRIGGER T_REFUSE_SHOP_706 FOR CR_TOVAR_STOREFRONTS BEFORE INSERT POSITION 20 AS BEGIN "
      "IF (NEW.TOVAR_ID = 706) THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
      "'Цей товар не продається в інтернеті.'; END^ SET TERM ; ^ ");
  return sql;
}

// The default and unregistered layers as the program generates them: dorva genconfig=true.
inline void GenerateDefaults() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVENA_DBUSER"), KorvenaTest::TestDatabase().User);
  env.insert(QStringLiteral("KORVENA_DBPASS"), KorvenaTest::TestDatabase().Password);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const KorvenaTest::TProgramRun run = KorvenaTest::RunProgram(
      QStringLiteral("dorva"), {QStringLiteral("dbname=") + KorvenaTest::TestDatabase().ConnectString,
                                QStringLiteral("genconfig=true")},
      env, 60000);
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
}

class TEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    KorvenaTest::InsertHostBlock();
    GenerateDefaults();
    Sql(QStringLiteral(
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); ") +
        SeedSql());
    Messages() = std::make_unique<TScriptedMessages>();
    Main() = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    Main()->SetUser(1, 3);
    Main()->RefCache()->ReloadGroups();
    Main()->show();
  }
  void TearDown() override {
    KorvenaTest::EndMainWindow(Main());
    delete dlgLogin;
    dlgLogin = nullptr;
    Messages().reset();
  }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

// Triggers the main window's own command (menu item or tool button) and returns the window it
// made active, as T.
template <class T>
T* OpenByCommand(const char* command) {
  QAction* action = Main()->Command(QLatin1String(command));
  EXPECT_NE(action, nullptr) << command;
  if (!action) return nullptr;
  action->trigger();
  QCoreApplication::processEvents();
  return qobject_cast<T*>(Main()->ActiveMDIChild());
}

// Stands in for the goods picker and the goods selection list (each answers with the next id
// queued, then cancels) and the counterparty picker, for the life of the object.
class TPickers {
public:
  TPickers() : FGoods(SharedDialogs().PickGoods), FSelect(SharedDialogs().SelectGoods), FCagent(SharedDialogs().PickCagent) {
    SharedDialogs().PickGoods = [this](const TGoodsPickRequest&) -> std::optional<TGoodsPick> {
      if (Goods.isEmpty()) return std::nullopt;
      const int id = Goods.takeFirst();
      return TGoodsPick{id, CodeOf(id), QStringLiteral("Товар %1").arg(id), {}};
    };
    SharedDialogs().SelectGoods = [this](int) -> std::optional<int> {
      if (Goods.isEmpty()) return std::nullopt;
      return Goods.takeFirst();
    };
    SharedDialogs().PickCagent = [this](int) -> std::optional<TCagentPick> {
      if (Cagents.isEmpty()) return std::nullopt;
      return TCagentPick{Cagents.takeFirst(), -1};
    };
  }
  ~TPickers() {
    SharedDialogs().PickGoods = FGoods;
    SharedDialogs().SelectGoods = FSelect;
    SharedDialogs().PickCagent = FCagent;
  }
  QList<int> Goods;
  QList<int> Cagents;

private:
  decltype(TSharedDialogs::PickGoods) FGoods;
  decltype(TSharedDialogs::SelectGoods) FSelect;
  decltype(TSharedDialogs::PickCagent) FCagent;
};

inline void CloseAll() {
  KorvenaTest::CloseChildWindows(Main().get());
  QCoreApplication::processEvents();
}

// The values of a field over every row of a dataset, as texts.
inline QStringList Column(TFbDataSet* ds, const char* field) {
  QStringList out;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row)
    out << ds->Value(row, ds->FieldIndex(QLatin1String(field))).toString();
  return out;
}

}  // namespace ShopTest
