// The goods selection list on a small catalogue: the subtree with goods once and the highest
// linked group, only goods, services and price-list goods; two tag conditions together, and a
// cleared filter that shows the whole list again; offers, description and a broken picture.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "goods/d_tovarselection.h"
#include "tags/u_tagui.h"
#include "test_forms_fixture.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

// Fills the catalogue once per process. Goods 801 sit in two sibling groups, 702 and 703, to test
// for duplicates; 801 to 809 cover types 1 to 8. Tag 901 hangs on the root and 902 on group 701. A
// description is an ordinary tag row with the id -101. SET TERM changes the script's terminator
// because the block's body contains semicolons, and the procedure is made through EXECUTE
// STATEMENT because PSQL does not accept DDL directly.
void SeedCatalogue() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Одяг', 0); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (702, 701, 'Футболки', 0); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (703, 701, 'Светри', 0); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (801, 'Футболка А', 1); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (802, 'Футболка Б', 1); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (803, 'Светр В', 4); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (804, 'Прасування', 2); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (805, 'Архівна', 3); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (806, 'Тара', 5); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (807, 'Долар', 6); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (808, 'Комплект', 7); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (809, 'Сертифікат', 8); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (702, 801); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (703, 801); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (702, 802); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (703, 803); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 804); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) SELECT 701, ID FROM R_TOVAR WHERE ID "
        "BETWEEN 805 AND 809; "
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (901, 'Колір', 1); "
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (902, 'Розмір', 1); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 901); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (701, 902); "
        "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (911, 901, 'червоний'); "
        "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (912, 901, 'зелений'); "
        "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (921, 902, 'S'); "
        "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (922, 902, 'M'); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (801, 901, 911); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (801, 902, 921); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (802, 901, 911); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (802, 902, 922); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (803, 901, 912); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (803, 902, 921); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_BLOBSTR) VALUES (802, -101, 'Бавовна, "
        "180 г/кв.м'); "
        "INSERT INTO CR_TOVAR_IMAGES (ID, TOVAR_ID, IMAGE, SORT_ORDER) VALUES (1, 802, "
        "x'FFD8FFE000104A46', 0); "
        "COMMIT; "
        // The supplier offers come from the price lists; a stand-in where they are not built.
        "SET TERM ^ ; EXECUTE BLOCK AS BEGIN "
        "IF (NOT EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
        "'GET_POSPRICEINFO')) THEN "
        "EXECUTE STATEMENT 'CREATE PROCEDURE GET_POSPRICEINFO (TOVAR_ID INTEGER) RETURNS "
        "(CAGENT_ID INTEGER, "
        "CAGENT_NAME VARCHAR(256), POS_DATE DATE, POS_PRICE1 NUMERIC(15, 4), POS_PRICE2 "
        "NUMERIC(15, 4), "
        "POS_PRICE3 NUMERIC(15, 4), POS_NOTE VARCHAR(256)) AS BEGIN SUSPEND; END'; END^ SET TERM ; "
        "^ COMMIT;"));
    return true;
  }();
  (void)seeded;
}

class GoodsSelection : public TFormsTest {
 protected:
  void SetUp() override {
    SeedCatalogue();
    TFormsTest::SetUp();
    Dlg = dlgTovarSelection(KorvenaTest::LivingContext());
  }
  // Reads the goods ids from the first column of the whole list. Sorting makes the checks
  // independent of the list's order, while duplicates are kept, so goods listed once per group
  // would show up as 801, 801.
  QList<int> Listed() {
    QList<int> ids;
    for (int row = 0; row < Dlg->fdsSelectTovar->RecordCount(); ++row)
      ids << Dlg->fdsSelectTovar->Value(row, 0).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Searches at any depth under pnlTags, so a combo box inside a nested panel is found too. Null
  // means the tag is not offered as a list.
  QComboBox* TagCombo(int tagId) {
    for (QComboBox* c : Dlg->pnlTags->findChildren<QComboBox*>())
      if (c->property("Tag").toInt() == tagId) return c;
    return nullptr;
  }
  TdlgTovarSelection* Dlg = nullptr;
};

}  // namespace

TEST_F(GoodsSelection,
       lists_goods_services_and_price_list_goods_of_the_subtree_once_with_their_highest_group) {
  EXPECT_EQ(Dlg->windowTitle(), QStringLiteral("Підбір товару"));
  Dlg->SetGroupID(701);
  // 804 is linked to 701 itself and the others to its subgroups, so both the node and its subtree
  // count. 805 to 809 are linked to 701 as well and are missing because of their type alone.
  EXPECT_EQ(Listed(), (QList<int>{801, 802, 803, 804}));
  ASSERT_TRUE(Dlg->fdsSelectTovar->Locate("ID", 801));
  // "Highest" means the largest group id, not the one nearest the root: 801 is in 702 and 703, and
  // 703 is shown. Locate comes first because FieldValue reads the current record.
  EXPECT_EQ(Dlg->fdsSelectTovar->FieldValue("GROUP_ID").toInt(), 703);
  EXPECT_EQ(Dlg->fdsSelectTovar->FieldValue("GROUP_NAME").toString(), QStringLiteral("Светри"));
  Dlg->SetGroupID(702);
  EXPECT_EQ(Listed(), (QList<int>{801, 802}));
  // The root takes in the whole catalogue, where goods from other tests may appear too, so this
  // checks that certain goods are absent and does not compare the full list.
  Dlg->SetGroupID(0);
  for (int never : {805, 806, 807, 808, 809}) EXPECT_FALSE(Listed().contains(never)) << never;
  Dlg->SetTovarID(803);
  EXPECT_EQ(Dlg->TovarID(), 803);
}

TEST_F(GoodsSelection,
       two_tag_conditions_narrow_the_list_and_clearing_the_filter_shows_it_all_again) {
  Dlg->SetGroupID(701);
  Dlg->chbFilterTags->click();
  ASSERT_NE(Dlg->TagPanel(), nullptr);
  QComboBox* colour = TagCombo(901);
  QComboBox* size = TagCombo(902);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(size, nullptr) << "the tags of the node's own group are offered";
  // Colour alone leaves 801 and 802, both red; size S then drops 802, which is M. 803 is S but
  // green, so joining the conditions with OR would bring it back. A text not found gives index -1,
  // which selects nothing, and the list checks would fail.
  colour->setCurrentIndex(colour->findText(QStringLiteral("червоний")));
  EXPECT_EQ(Listed(), (QList<int>{801, 802}));
  size->setCurrentIndex(size->findText(QStringLiteral("S")));
  EXPECT_EQ(Listed(), QList<int>{801});
  EXPECT_FALSE(Dlg->TagFilter().contains(QStringLiteral("червоний")))
      << "values are bound, never in the text";

  Dlg->chbFilterTags->click();
  EXPECT_EQ(Dlg->TagPanel(), nullptr);
  // Without conditions the filter is a test that is true for every row, so it can stand in the
  // query's WHERE as it is.
  EXPECT_EQ(Dlg->TagFilter(), QStringLiteral("1 = 1"));
  EXPECT_EQ(Listed(), (QList<int>{801, 802, 803, 804}));
}

TEST_F(GoodsSelection, another_group_takes_a_panel_of_its_own_and_none_of_the_old_conditions) {
  Dlg->SetGroupID(701);
  Dlg->chbFilterTags->click();
  QComboBox* size = TagCombo(902);
  ASSERT_NE(size, nullptr);
  size->setCurrentIndex(size->findText(QStringLiteral("S")));
  // 801 and 803 are size S. This proves that the condition works before the group changes.
  ASSERT_EQ(Listed(), (QList<int>{801, 803}));
  // The new panel shows no size chosen: the list is not narrowed by it either.
  Dlg->SetGroupID(702);
  ASSERT_NE(Dlg->TagPanel(), nullptr);
  EXPECT_EQ(Dlg->TagFilter(), QStringLiteral("1 = 1"));
  // 802 is size M, so a condition left over from group 701 would leave 801 alone here.
  EXPECT_EQ(Listed(), (QList<int>{801, 802}));
  // Unticks the box again, which is the state the test found it in.
  Dlg->chbFilterTags->click();
}

TEST_F(GoodsSelection, details_show_the_description_and_a_picture_that_cannot_be_decoded_says_so) {
  Dlg->SetGroupID(702);
  Dlg->ShowGoodsDetails(802);
  EXPECT_EQ(Dlg->memDescription->toPlainText(), QStringLiteral("Бавовна, 180 г/кв.м"));
  // A pixmap is set even for the broken picture, so its presence alone proves nothing; the
  // PictureError property is what marks the failure.
  EXPECT_FALSE(Dlg->imgPhoto->pixmap().isNull());
  EXPECT_FALSE(Dlg->imgPhoto->property("PictureError").toString().isEmpty());
  // 801 has neither a picture nor a description and is shown second on purpose: whatever 802 left
  // in the two controls must be cleared.
  Dlg->ShowGoodsDetails(801);
  EXPECT_TRUE(Dlg->imgPhoto->pixmap().isNull()) << "no picture, an empty area";
  EXPECT_TRUE(Dlg->memDescription->toPlainText().isEmpty());
  Dlg->fdsSelectTovar->Locate("ID", 801);
  // The offers follow the current record of the goods list, so the record is located first. The
  // checks stop at the set being open and having the price field, because the rows depend on which
  // GET_POSPRICEINFO the database has.
  Dlg->fdsPosPriceInfo->SyncWithMaster();
  EXPECT_TRUE(Dlg->fdsPosPriceInfo->Active());
  EXPECT_TRUE(Dlg->fdsPosPriceInfo->HasField("POS_PRICE1"));
}
