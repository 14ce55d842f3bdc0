// The cafe's structure: four linked grids with the defaults filled before a post, the type a
// table gets from the place it stands in, products added through the goods picker, and the
// database's refusal to drop a place that still holds others.
#include "cafe_fixture.h"
#include "f_cabareplaces.h"
#include "u_dbgrid.h"

using namespace CafeTest;

namespace {

using CafePlaces = TCafeCase;

int AddRow(TFbDataSet* ds, const QVariantMap& values) {
  ds->Append();
  for (auto it = values.begin(); it != values.end(); ++it) ds->SetFieldValue(it.key(), it.value());
  ds->Post();
  return ds->FieldValue(QStringLiteral("ID")).toInt();
}

TEST_F(CafePlaces, the_tree_is_built_in_its_grids_with_the_defaults_and_the_types_of_its_levels) {
  auto* w = OpenFromMenu<TfrmCabarePlaces>("mniExtCabarePlaces");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Кав’ярня: структруа"));
  EXPECT_EQ(w->DocumentType(), 39);
  EXPECT_EQ(w->edbHalls->Column(QStringLiteral("PLACE_TYPE"))->PickList,
            (QStringList{QStringLiteral("Зал"), QStringLiteral("Кухня"), QStringLiteral("Бар")}));

  // A cafe posted without type and parent is a cafe at the top.
  const int cafe =
      AddRow(w->fdsCaffee, {{QStringLiteral("PLACE_NAME"), QStringLiteral("Кафе тест")}});
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select PLACE_TYPE || '/' || PLACE_PARENT from CBR_PLACES where ID = :ID"),
                   {{QStringLiteral("ID"), cafe}})
                .toString(),
            QStringLiteral("1/0"));
  ASSERT_TRUE(DetailFollows(w->fdsHalls, cafe));
  const int hall = AddRow(w->fdsHalls, {{QStringLiteral("PLACE_TYPE"), 2},
                                        {QStringLiteral("PLACE_NAME"), QStringLiteral("Зал")}});
  const int kitchen = AddRow(
      w->fdsHalls,
      {{QStringLiteral("PLACE_TYPE"), 4}, {QStringLiteral("PLACE_NAME"), QStringLiteral("Кухня")}});
  const int bar = AddRow(w->fdsHalls, {{QStringLiteral("PLACE_TYPE"), 6},
                                       {QStringLiteral("PLACE_NAME"), QStringLiteral("Бар")}});
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_PLACES where PLACE_PARENT = :ID"),
                   {{QStringLiteral("ID"), cafe}}),
            3);

  const struct {
    int Place;
    int Picked;
    int Stored;
  } tables[] = {{hall, 5, 3}, {hall, 3, 3}, {kitchen, 3, 5}, {bar, 5, 5}, {bar, 3, 3}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.Place);
    ASSERT_TRUE(w->fdsHalls->Locate(QStringLiteral("ID"), t.Place));
    ASSERT_TRUE(DetailFollows(w->fdsTables, t.Place));
    const int table =
        AddRow(w->fdsTables, {{QStringLiteral("PLACE_TYPE"), t.Picked},
                              {QStringLiteral("PLACE_NAME"), QStringLiteral("Стіл")}});
    EXPECT_EQ(Scalar(QStringLiteral(
                         "select PLACE_TYPE || '/' || PLACE_PARENT from CBR_PLACES where ID = :ID"),
                     {{QStringLiteral("ID"), table}})
                  .toString(),
              QStringLiteral("%1/%2").arg(t.Stored).arg(t.Place));
  }

  // The bar program selects by the bar serving a place: the bar, made after the hall and the
  // kitchen, serves them and every table of the cafe.
  EXPECT_EQ(
      Scalar(QStringLiteral(
                 "select count(*) || '/' || sum(iif(PLACE_CASH is distinct from :BAR, 1, 0)) from "
                 "CBR_PLACES "
                 "where PLACE_PARENT = :CAFE or PLACE_PARENT in (select ID from CBR_PLACES "
                 "where PLACE_PARENT = :CAFE)"),
             {{QStringLiteral("CAFE"), cafe}, {QStringLiteral("BAR"), bar}})
          .toString(),
      QStringLiteral("8/0"));

  // Empty texts are stored as null.
  ASSERT_TRUE(w->fdsHalls->Locate(QStringLiteral("ID"), hall));
  w->fdsHalls->Edit();
  w->fdsHalls->SetFieldValue(QStringLiteral("PLACE_DESC"), QStringLiteral("  "));
  w->fdsHalls->Post();
  EXPECT_TRUE(Scalar(QStringLiteral("select PLACE_DESC from CBR_PLACES where ID = :ID"),
                     {{QStringLiteral("ID"), hall}})
                  .isNull());

  // A place that still holds tables stays; the database says why.
  EXPECT_THROW(w->fdsHalls->Delete(), EFbError);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_PLACES where ID = :ID"),
                   {{QStringLiteral("ID"), hall}}),
            1);
}

TEST_F(CafePlaces, a_product_picked_for_a_place_is_listed_with_its_name_and_a_cancel_adds_nothing) {
  Sql(
      QStringLiteral("INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME) VALUES "
                     "(9001, 1, 0, 'Кафе П'); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME) VALUES "
                     "(9002, 4, 9001, 'Кухня П');"));
  auto* w = OpenFromMenu<TfrmCabarePlaces>("mniExtCabarePlaces");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsCaffee->Locate(QStringLiteral("ID"), 9001));
  ASSERT_TRUE(DetailFollows(w->fdsHalls, 9001));
  ASSERT_TRUE(DetailFollows(w->fdsReceipts, 9002));
  TPickerStandIn picker({805, -1});
  TDBGridColumn* name = w->edbReceipts->Column(QStringLiteral("NAME"));
  ASSERT_EQ(name->ButtonStyle, TColumnButton::Ellipsis);
  name->OnEditButtonClick(*name, 0);
  name->OnEditButtonClick(*name, 0);
  EXPECT_EQ(picker.AllowEdits, (QList<bool>{false, false}));
  ASSERT_EQ(w->fdsReceipts->RecordCount(), 1);
  EXPECT_EQ(w->fdsReceipts->FieldValue(QStringLiteral("NAME")).toString(), QStringLiteral("Торт"));
  EXPECT_EQ(
      Scalar(QStringLiteral("select PRODUCT_ID from CBR_PRODUCTION_PLACES where PLACE_ID = 9002")),
      805);
}

}  // namespace
