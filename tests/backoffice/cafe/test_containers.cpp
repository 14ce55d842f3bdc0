// The containers and goods categories: rows edited in place, goods and groups picked into
// them, names read back from the catalogue.
#include "cafe_fixture.h"
#include "f_cabarecontainers.h"
#include "groups/d_grouplist.h"
#include "u_dbgrid.h"

using namespace CafeTest;

namespace {

using CafeContainers = TCafeCase;

TEST_F(CafeContainers,
       a_container_takes_its_goods_from_the_picker_and_a_cancelled_pick_leaves_the_row_open) {
  auto* w = OpenFromMenu<TfrmCabareContainers>("mniExtCabareContainers");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Кав’ярня: контейнери"));
  EXPECT_FALSE(w->btnContainerPlace->isVisible());
  {
    TPickerStandIn picker({801, 802});
    w->btnAdd->click();
    w->btnChangeContent->click();
    EXPECT_EQ(picker.AllowEdits, (QList<bool>{true, true}));
  }
  // The ID is kept because the next add moves the window to another row, and this one has to be
  // found again for the deletion.
  const int id = w->fdsContainers->FieldValue(QStringLiteral("ID")).toInt();
  EXPECT_EQ(w->fdsContainers->FieldValue(QStringLiteral("CONTAINER_NAME")).toString(),
            QStringLiteral("Кава"));
  EXPECT_EQ(w->fdsContainers->FieldValue(QStringLiteral("CONTENT_NAME")).toString(),
            QStringLiteral("Молоко"));
  // The test has called no Post so far, so finding both picks in the table shows that the window
  // stored them itself.
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select T_CONTAINER || '/' || T_CONTENT from CBR_CONTAINERS where ID = :ID"),
                   {{QStringLiteral("ID"), id}})
                .toString(),
            QStringLiteral("801/802"));
  {
    // Here -1 stands for a cancelled pick. The new row stays in Insert without goods, and the Post
    // below shows that the table accepts it with a null T_CONTAINER.
    TPickerStandIn picker({-1});
    w->btnAdd->click();
  }
  EXPECT_EQ(w->fdsContainers->State(), TFbDataSetState::Insert);
  w->fdsContainers->Post();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_CONTAINERS where T_CONTAINER is null")),
            1);
  Messages()->Clear();
  // The row without goods is current after its Post, so the first one must be located or the
  // button would delete the wrong row.
  ASSERT_TRUE(w->fdsContainers->Locate(QStringLiteral("ID"), id));
  w->btnDel->click();
  EXPECT_TRUE(Messages()->Texts().isEmpty());
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CBR_CONTAINERS where ID = :ID"),
                   {{QStringLiteral("ID"), id}}),
            0);
}

TEST_F(
    CafeContainers,
    a_category_names_its_goods_or_group_and_an_untyped_row_picked_from_the_groups_becomes_a_group_row) {
  auto* w = OpenFromMenu<TfrmTovCatogeires>("mniExtTovCategories");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Категорії товару"));
  w->btnNewTovar->click();
  w->fdsSelections->SetFieldValue(QStringLiteral("SELECTION_TYPE"), 1);  // posts
  {
    TPickerStandIn picker({805});
    TDBGridColumn* name = w->edbSelections->Column(QStringLiteral("SELECTION_NAME"));
    // The handler is called directly with the current record number, as a click on the cell's
    // button would do. With type 1 set, the pick is taken as goods, so 805 reads back as Торт.
    name->OnEditButtonClick(*name, w->fdsSelections->RecNo());
  }
  EXPECT_EQ(w->fdsSelections->FieldValue(QStringLiteral("SELECTION_NAME")).toString(),
            QStringLiteral("Торт"));
  // The same id read as a group.
  Sql(QStringLiteral(
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (805, 0, 'Група 805', 0);"));
  // Only the type changes here, while the stored id stays 805. The name must therefore move from
  // the goods to the group with that id. The Browse state below shows that setting the type has
  // posted the row without an explicit Post.
  w->fdsSelections->Edit();
  w->fdsSelections->SetFieldValue(QStringLiteral("SELECTION_TYPE"), 2);
  EXPECT_EQ(w->fdsSelections->State(), TFbDataSetState::Browse);
  EXPECT_EQ(w->fdsSelections->FieldValue(QStringLiteral("SELECTION_NAME")).toString(),
            QStringLiteral("Група 805"));

  // This row gets no type, and its name button is expected to open the group list instead of the
  // goods picker.
  w->btnNewTovar->click();
  TdlgGroupList* dialog = dlgGroupList(KorvenaTest::LivingContext());
  // The steps are prepared before the button is pressed, since they act inside the modal dialog:
  // group 702 is selected and Ctrl+Return accepts it.
  KorvenaTest::WhileModal(dialog, {[dialog] {
                            dialog->SetGroupList({702});
                            QTest::keyClick(dialog, Qt::Key_Return, Qt::ControlModifier);
                          }});
  TDBGridColumn* name = w->edbSelections->Column(QStringLiteral("SELECTION_NAME"));
  name->OnEditButtonClick(*name, w->fdsSelections->RecNo());
  const int id = w->fdsSelections->FieldValue(QStringLiteral("ID")).toInt();
  // The test never set a type on this row, so the 2 in "2/702" must come from the pick itself.
  EXPECT_EQ(
      Scalar(QStringLiteral(
                 "select SELECTION_TYPE || '/' || SELECTION_ID from S_SELECTIONS where ID = :ID"),
             {{QStringLiteral("ID"), id}})
          .toString(),
      QStringLiteral("2/702"));
  EXPECT_EQ(w->fdsSelections->FieldValue(QStringLiteral("SELECTION_NAME")).toString(),
            QStringLiteral("Десерти"));
}

}  // namespace
