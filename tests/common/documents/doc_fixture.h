#pragma once
// The cases of the document window base: each runs in a fresh main window (the forms
// fixture) with the sample delivery journal open, a few goods with catalogue and supplier
// codes, workers with cards, and scripted answers to every message.

#include <QLineEdit>
#include <QTest>

#include "registry/u_shareddialogs.h"
#include "sampledelivery.h"
#include "test_forms_fixture.h"
#include "testgrid.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

#include "core/u_utils.h"

// Readable texts in the failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace DocTest {

using namespace FormsTest;

// Goods 1001 "Молоко" (catalogue code 2000000001001), 1002 "Хліб" (4820000000011), 1003
// "Сир" in group 7001; workers: 71 rights 3 (card 5550001), 72 rights 6 (card 5550002), 73 of
// type 4 (card 5550003); storage 1.
inline void SeedGoodsOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Основний склад') MATCHING (ID); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (1001, 'Молоко'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (1002, 'Хліб'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (1003, 'Сир ''Голландський'''); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1001, 1001, '2000000001001'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1002, 1002, '4820000000011'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1003, 1003, '2000000001003'); "
        "INSERT INTO CR_TOVAR_ARTICLES (ARTICLE, TOVAR_ID) VALUES ('ART-77', 1002); "
        "INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES (71, 0, 'Олена', "
        "'Коваль', 3, 5550001); "
        "INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES (72, 0, 'Петро', "
        "'Шевчук', 6, 5550002); "
        "INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES (73, 4, 'Іван', "
        "'Гнатюк', 5, 5550003); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// The row of the dataset whose ID is id (all rows fetched), -1 when none.
inline int FindRowOf(TFbDataSet* ds, qint64 id) {
  ds->FetchAll();
  const int field = ds->FieldIndex(QStringLiteral("ID"));
  for (int row = 0; row < ds->RecordCount(); ++row)
    if (ds->Value(row, field).toLongLong() == id) return row;
  return -1;
}

class TDocTest : public TFormsTest {
 protected:
  void SetUp() override {
    ApplyProgramLocale();  // the programs' Ukrainian number forms
    TFormsTest::SetUp();
    SeedGoodsOnce();
    Main()->Session().SetUser(71, 5);
    // Every case starts from a journal without documents and a store without stock.
    for (const char* table : {"inc_deliverybody", "inc_delivery", "m_tovar", "m_tovar_agg"})
      Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    FSavedDialogs = SharedDialogs();
  }
  void TearDown() override {
    SharedDialogs() = FSavedDialogs;
    CloseAll();
    TFormsTest::TearDown();
  }
  TfrmSampleDelivery* Open() {
    TfrmSampleDelivery* w = OpenChild<TfrmSampleDelivery>();
    w->fdsContragents->Locate(QStringLiteral("ID"), 902);
    w->fdsHeaders->SyncWithMaster();
    return w;
  }
  // A new delivery of supplier 902 with lines of (goods, amount, price); its id.
  static int MakeDelivery(const QList<std::tuple<int, double, double>>& lines,
                          const QString& number = QStringLiteral("N-1")) {
    const int id =
        Scalar(QStringLiteral("select gen_id(GEN_INC_DELIVERY_ID, 1) from rdb$database")).toInt();
    Exec(QStringLiteral("insert into VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, "
                        "DOC_NUMBER, DOC_DATE, STORAGE) "
                        "values (:ID, 901, 902, :N, '2026-03-02', 1)"),
         {{"ID", id}, {"N", number}});
    for (const auto& [tovar, amount, price] : lines)
      Exec(QStringLiteral("insert into VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) "
                          "values (:D, :T, :A, :P)"),
           {{"D", id}, {"T", tovar}, {"A", amount}, {"P", price}});
    return id;
  }
  static double Stock(const QString& code) {
    return Scalar(
               QStringLiteral(
                   "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = :C"),
               {{"C", code}})
        .toDouble();
  }
  static int LineCount(qint64 doc) {
    return Scalar(
               QStringLiteral(
                   "select count(*) from inc_deliverybody where delivery_id = :D and deleted = 0"),
               {{"D", doc}})
        .toInt();
  }
  // Types text into a cell of a grid as a user does: click, F2, the text, Enter.
  static void TypeIntoCell(TDBGrid* grid, int row, const QString& field, const QString& text) {
    KorvenaTest::TypeIntoCell(grid, row, field, text);
  }
  // Runs a handler that may end with a refusal (EAbort), as the application handler would.
  template <class F>
  static void Act(F&& f) {
    try {
      f();
    } catch (const EAbort&) {
    }
  }

 private:
  TSharedDialogs FSavedDialogs;
};

}  // namespace DocTest
