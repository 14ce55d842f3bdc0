// The suppliers' price analysis opened from Dorva's menu: suppliers chosen with its own button,
// the prices against the price lists by hand, and the lowest and highest price of a row marked
// by value, also where the two-decimal text hides the difference.
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "d_selproviders.h"
#include "f_priceanalyze.h"
#include "reports_fixture.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using PriceAnalysis = TReportCase;

// A committed price list of a supplier: sugar and flour at their first prices (null: not listed).
void PriceList(int id, int supplier, const char* sugar, const char* flour) {
  // The header goes in with COMMITED 0 and becomes 1 only in the last statement, once its lines
  // exist, so the list is complete at the moment it is committed.
  Exec(
      "insert into INC_PRICE (ID, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, COMMITED, DELETED) "
      "values (:ID, :S, 'ПР', '2026-03-01', 0, 0)",
      {{"ID", id}, {"S", supplier}});
  // Line ids are built from the list's id: list 5701 gets 57011 and 57012. The increment sits
  // inside the insert, so an unlisted goods item uses up no number, and list 5703 has only 57031.
  // Ten or more lines would run into the next list's range.
  int line = id * 10;
  for (const auto& [goods, price] :
       {std::pair<int, const char*>{5001, sugar}, std::pair<int, const char*>{5002, flour}})
    if (price)
      Exec(
          "insert into INC_PRICEBODY (ID, PRICE_ID, TOVAR_ID, PRICE_1, DELETED) values (:L, :ID, "
          ":T, :P, 0)",
          {{"L", ++line}, {"ID", id}, {"T", goods}, {"P", QString::fromLatin1(price)}});
  Exec("update INC_PRICE set COMMITED = 1 where ID = :ID", {{"ID", id}});
}

// The static's initialiser runs once per process, so a second caller does not insert the same
// fixed ids again. Supplier 952 is not created here and has to exist already.
void SeedPrices() {
  static const bool seeded = [] {
    Exec(
        "insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (954, 'Борошномел', 'Млин', 2)");
    Exec(
        "insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (955, 'Оптовий склад', 'Опт', "
        "2)");
    // Sugar at 20.004 and 20.001 reads 20.00 in both columns, yet 954 is the cheaper one. Flour
    // ties at 10, and 955 does not list flour at all.
    PriceList(5701, 952, "20.004", "10");
    PriceList(5702, 954, "20.001", "10");
    PriceList(5703, 955, "21", nullptr);
    return true;
  }();
  (void)seeded;
}

// Finds the row by goods id in the data set and uses the same row number and the field's index in
// the grid's view model. This holds only while the grid shows the rows in the data set's order,
// without sorting or filtering.
QColor TextColor(TfrmPriceAnalyze* w, int goods, const char* field) {
  const int row = [&] {
    for (int r = 0; r < w->fdsPriceAnalyze->RecordCount(); ++r)
      if (w->fdsPriceAnalyze->Value(r, w->fdsPriceAnalyze->FieldIndex("TOVAR_ID")).toInt() == goods)
        return r;
    return -1;
  }();
  // Goods that are not listed leave row at -1. Without this check the lookup could return a
  // colourless value and pass for a cell that keeps the normal colour.
  EXPECT_GE(row, 0) << goods;
  return w->edbPriceAnalyze->ViewModel()
      ->index(row, w->fdsPriceAnalyze->FieldIndex(QLatin1String(field)))
      .data(Qt::ForegroundRole)
      .value<QColor>();
}

// Ticks in the order of ids, not of the list, because that order decides which supplier gets
// PRICE1, PRICE2 and so on. Boxes are never unticked, so an empty ids just confirms what the
// dialog already shows.
void ChooseSuppliers(TfrmPriceAnalyze* w, const QList<int>& ids) {
  KorvenaTest::OnNextDialog<TdlgSelProviders>({[ids](TdlgSelProviders* d) {
    for (int id : ids)
      for (int i = 0; i < d->lstProviders->count(); ++i)
        if (d->lstProviders->item(i)->data(Qt::UserRole).toInt() == id)
          d->lstProviders->item(i)->setCheckState(Qt::Checked);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  // The click opens the dialog, so the handler above has to be registered first.
  w->Button("btnSelectProviders")->click();
}

TEST_F(PriceAnalysis,
       suppliers_chosen_by_the_button_give_the_columns_and_the_colours_compare_values) {
  SeedPrices();
  auto* w = OpenByMenu<TfrmPriceAnalyze>("mniExtPriceAnalyze");
  ASSERT_NE(w, nullptr);
  // 954 is ticked first and becomes PRICE1, 952 becomes PRICE2 and 955 becomes PRICE3. The
  // captions, prices and colours below all follow from this order.
  ChooseSuppliers(w, {954, 952, 955});
  EXPECT_EQ(w->Providers(), (QList<int>{954, 952, 955}));
  EXPECT_EQ(w->edbPriceAnalyze->Column("PRICE1")->Caption(), QStringLiteral("Млин"));
  EXPECT_EQ(w->edbPriceAnalyze->Column("PRICE3")->Caption(), QStringLiteral("Опт"));
  // No fourth supplier was chosen, so the column keeps its field name as caption.
  EXPECT_EQ(w->edbPriceAnalyze->Column("PRICE4")->Caption(), QStringLiteral("PRICE4"));

  // The groceries group chosen in the tree.
  for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == 5100) w->edbGroupTree->setCurrentItem(*it);
  // Waits until the group's rows are in. Locate also makes sugar the current row, which the
  // FieldValue reads below depend on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->fdsPriceAnalyze->Locate("TOVAR_ID", 5001); }));
  EXPECT_EQ(DecimalOf(w->fdsPriceAnalyze->FieldValue("PRICE2")),
            DecimalOf(Scalar(
                "select PRICE_1 from INC_PRICEBODY where PRICE_ID = 5701 and TOVAR_ID = 5001")));
  // The amount is the stock of both storages together, not of the program's own storage alone.
  EXPECT_EQ(DecimalOf(w->fdsPriceAnalyze->FieldValue("TOVAR_AMOUNT")),
            DecimalOf(RegisterRest("2000000005001", 1) + RegisterRest("2000000005001", 2)));
  EXPECT_TRUE(w->fdsPriceAnalyze->FieldValue("PRICE4").isNull());

  // A default QColor is invalid, and that is also what an empty foreground value converts to, so
  // it stands for "no colour of its own".
  const QColor none;
  // By column, sugar costs 20.001, 20.004 and 21, and flour 10, 10 and nothing. Flour's 10 is the
  // lowest and the highest price at once, and the expected green shows that the lowest takes
  // precedence.
  const struct {
    const char* name;
    int goods;
    const char* field;
    QColor color;
  } cases[] = {
      {"lowest by value though shown as 20.00 like its neighbour", 5001, "PRICE1", Qt::green},
      {"neither lowest nor highest", 5001, "PRICE2", none},
      {"highest", 5001, "PRICE3", Qt::red},
      {"an empty cell keeps the normal colour", 5001, "PRICE4", none},
      {"a tie for the lowest: both green", 5002, "PRICE1", Qt::green},
      {"the other of the tie", 5002, "PRICE2", Qt::green},
      {"a supplier without the goods", 5002, "PRICE3", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextColor(w, c.goods, c.field), c.color);
  }

  // One supplier: its single price is the lowest.
  ChooseSuppliers(w, {});
  // The handler ticked nothing this time, so both the set and its order have to come from the
  // dialog's own memory of the earlier choice.
  EXPECT_EQ(w->Providers(), (QList<int>{954, 952, 955}))
      << "the dialog shows the chosen suppliers ticked";
  // Set directly, without the dialog, 955 moves from PRICE3 to PRICE1. Its sugar price of 21 was
  // red as the highest of three and is green now that it stands alone.
  w->SetProviders({955});
  ASSERT_TRUE(w->fdsPriceAnalyze->Locate("TOVAR_ID", 5001));
  EXPECT_EQ(TextColor(w, 5001, "PRICE1"), QColor(Qt::green));
  EXPECT_TRUE(w->fdsPriceAnalyze->FieldValue("PRICE2").isNull());
}

// Opened on "Усі групи" the analysis lists every live goods item; a parent group lists the
// goods of its subgroups too.
TEST_F(PriceAnalysis, all_groups_and_a_parent_group_list_the_goods_below_them) {
  auto* w = OpenByMenu<TfrmPriceAnalyze>("mniExtPriceAnalyze");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->fdsPriceAnalyze->Active(); }));
  // RecordCount counts only the rows fetched so far, so every row is read before the comparison.
  w->fdsPriceAnalyze->FetchAll();
  // TTYPE 3 marks deleted goods; coalesce keeps the items whose TTYPE is null, which a plain <> 3
  // would drop.
  EXPECT_EQ(w->fdsPriceAnalyze->RecordCount(),
            Scalar("select count(*) from R_TOVAR where coalesce(TTYPE, 0) <> 3").toInt());
  EXPECT_TRUE(w->fdsPriceAnalyze->Locate("TOVAR_ID", 5001));
  EXPECT_TRUE(w->fdsPriceAnalyze->Locate("TOVAR_ID", 5002));

  // Group 5180 gets no goods of its own. The item hangs only on its subgroup 5181, so finding it
  // through 5180 proves the descent. Item and subgroup share the number 5181 but live in different
  // tables.
  Exec("insert into R_GROUPS (ID, PARENT, NAME) values (5180, 0, 'Продукти')");
  Exec("insert into R_GROUPS (ID, PARENT, NAME) values (5181, 5180, 'Спеції')");
  Exec("insert into R_TOVAR (ID, NAME) values (5181, 'Перець')");
  Exec("insert into C_GROUPTOVAR (GROUP_ID, TOVAR_ID) values (5181, 5181)");
  // The procedure is asked directly, without the window. list() joins the ids with commas, so an
  // item returned twice would read "5181,5181" and fail.
  EXPECT_EQ(Scalar("select list(TOVAR_ID) from GET_PRICEANALYZE(5180, null, null, null, null, "
                   "null, null, null, null, null)")
                .toString(),
            QStringLiteral("5181"));
}

TEST_F(PriceAnalysis, a_tenth_supplier_is_refused_with_a_warning) {
  auto* w = OpenByMenu<TfrmPriceAnalyze>("mniExtPriceAnalyze");
  ASSERT_NE(w, nullptr);
  // The window's own dialog is used without being shown, as the limit is applied when a box is
  // ticked and not on OK.
  TdlgSelProviders* d = w->dlgSelProviders;
  QList<QPair<int, QString>> suppliers;
  for (int i = 1; i <= 10; ++i) suppliers << qMakePair(i, QStringLiteral("П%1").arg(i));
  // The ten suppliers exist only in this list; the database is not involved.
  d->SetProviders(suppliers, {});
  // Boxes 1 to 9 stay ticked. Ticking the tenth takes it back at once and raises the warning.
  for (int i = 0; i < 10; ++i) d->lstProviders->item(i)->setCheckState(Qt::Checked);
  EXPECT_EQ(d->Chosen().size(), TdlgSelProviders::MaxProviders);
  EXPECT_EQ(d->lstProviders->item(9)->checkState(), Qt::Unchecked);
  // Stops here when no message came, since back() on an empty container is undefined.
  ASSERT_FALSE(Messages()->Shown().empty());
  EXPECT_EQ(Messages()->Shown().back().Text,
            QStringLiteral("Можна вибрати не більше 9 постачальників."));
}

}  // namespace
