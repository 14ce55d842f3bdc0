// The goods card's tag and storefront tabs: values written at once and refused when their kind
// cannot hold them, an empty value clearing the stored one, a new card that neither shows nor
// writes the previous card's tags, goods without a group that take the root group's tags, the tab's
// commands (a list's values, removing a tag, a new tag, a tree's ticks) and the names' translation
// buttons.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "dialogs/d_translations.h"
#include "goods/d_addtovar.h"
#include "tags/d_addtag.h"
#include "tags/d_tagvalues.h"
#include "tags/u_tagui.h"
#include "test_forms_fixture.h"
#include "testmainwindow.h"
#include "u_checklistbox.h"
#include "u_memtable.h"

using namespace FormsTest;

namespace {

// Runs the seed script once per process: the first call initialises the static, later calls do
// nothing, so plain INSERTs never meet their own keys again. The types used below are 1 list, 2
// integer, 5 text and 6 decimal. Group 751 holds tags 951 to 953 and the root group 0 holds 954.
// Goods 852 get no group row on purpose, and storefront 983 is marked deleted so that a list of
// live ones must leave it out.
void SeedTags() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (751, 0, 'Кабелі', 0); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (851, 'Кабель', 1); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (852, 'Без групи', 1); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (751, 851); "
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (951, 'Колір кабелю', 1); "
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (952, 'Довжина', 2); "
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (953, 'Вага', 6); "
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (954, 'Матеріал', 5); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (751, 951); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (751, 952); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (751, 953); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 954); "
        "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (961, 951, 'синій'); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_INT) VALUES (851, 952, 5); "
        "INSERT INTO R_INET_STOREFRONTS (ID, NAME, DELETED) VALUES (981, 'Сайт', 0); "
        "INSERT INTO R_INET_STOREFRONTS (ID, NAME, DELETED) VALUES (982, 'Маркетплейс', 0); "
        "INSERT INTO R_INET_STOREFRONTS (ID, NAME, DELETED) VALUES (983, 'Закрита', 1); "
        "INSERT INTO CR_TOVAR_STOREFRONTS (TOVAR_ID, STOREFRONT_ID, BASE_PRICE) VALUES (851, 981, "
        "100); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Gives each test the goods card together with two views to compare: what the panel shows, through
// TagsShown, and what the database holds, through Stored. A value written at once must appear in
// Stored right after the edit, with no save of the card in between.
class GoodsCardTags : public TFormsTest {
 protected:
  void SetUp() override {
    SeedTags();
    TFormsTest::SetUp();
    Card = dlgAddTovar(KorvenaTest::LivingContext());
  }
  // Reads one column of the goods' tag row. The column goes into the SQL text because a name
  // cannot be bound, which also lets a caller pass an expression such as a cast; the ids are
  // bound. A null result does not tell a missing row from a row whose column is empty.
  QVariant Stored(int tovar, int tag, const char* column) {
    return Scalar(QStringLiteral("select %1 from CR_TOVAR_TAGS where TOVAR_ID = :T and TAG_ID = :G")
                      .arg(QLatin1String(column)),
                  {{"T", tovar}, {"G", tag}});
  }
  // The tags of this file's catalogue the panel shows (other files add tags to group 0 too).
  QList<int> TagsShown() {
    QList<int> ids;
    for (QWidget* w : Card->pnlTags->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->property("Tag").toInt() >= 951 &&
          (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)))
        ids << w->property("Tag").toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  TdlgAddTovar* Card = nullptr;
};

}  // namespace

TEST_F(GoodsCardTags, values_are_stored_at_once_refused_when_invalid_and_cleared_when_empty) {
  TScriptedMessages messages;
  Card->SetTovarID(851);
  EXPECT_EQ(TagsShown(), (QList<int>{951, 952, 953, 954})) << "the group's tags and group 0's";
  // The cases run in order and build on each other. "12" is stored first, so the refused "12a"
  // must leave 12 in place, and the empty text then clears it. In the same way "1,25" is stored as
  // 1.2500 and the refused "x1" must not change it. For the list, ValueId carries the choice: 961
  // picks the value and -1 picks none.
  const struct {
    const char* Case;
    int Tag;
    int Type;
    int ValueId;
    const char* Text;
    bool Stored;
    const char* Column;
    QVariant Expected;
  } cases[] = {
      {"integer", 952, 2, 0, "12", true, "VAL_INT", 12},
      {"integer that is not one", 952, 2, 0, "12a", false, "VAL_INT", 12},
      {"integer cleared", 952, 2, 0, "", true, "VAL_INT", QVariant()},
      {"decimal with a comma", 953, 6, 0, "1,25", true, "cast(VAL_NUM as varchar(20))",
       QStringLiteral("1.2500")},
      {"decimal that is not one", 953, 6, 0, "x1", false, "cast(VAL_NUM as varchar(20))",
       QStringLiteral("1.2500")},
      {"list value", 951, 1, 961, "синій", true, "VAL_REF", 961},
      {"list cleared", 951, 1, -1, "", true, "VAL_REF", QVariant()},
      {"text", 954, 5, 0, "мідь", true, "VAL_STR", QStringLiteral("мідь")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    messages.Clear();
    EXPECT_EQ(Card->TagEdited(c.Tag, c.Type, c.ValueId, QString::fromUtf8(c.Text)), c.Stored);
    // Ties the message to the outcome in both directions: a refusal must tell the user something,
    // and an accepted value must stay silent.
    EXPECT_EQ(messages.Texts().isEmpty(), c.Stored) << messages.Texts().join('|').toStdString();
    const QVariant stored = Stored(851, c.Tag, c.Column);
    // Null is compared apart from the text, because a null QVariant and an empty string both turn
    // into "". The remaining values are compared as text, so the integer 12 matches whatever
    // numeric type the driver returns.
    EXPECT_EQ(stored.isNull(), c.Expected.isNull());
    if (!c.Expected.isNull()) {
      EXPECT_EQ(stored.toString(), c.Expected.toString());
    }
  }
}

TEST_F(GoodsCardTags, a_new_card_shows_and_writes_none_of_the_previous_cards_tags) {
  TScriptedMessages messages;
  Card->SetTovarID(851);
  ASSERT_FALSE(TagsShown().isEmpty());
  Card->SetTovarID(0);
  // Group 751 would offer its tags for stored goods, so an empty panel here comes from the card
  // being new and not from a lack of tags.
  Card->SetGroups({751});
  EXPECT_TRUE(TagsShown().isEmpty());
  EXPECT_EQ(Card->TagEditor(), nullptr);
  const int newId = Card->TovarID();
  // "7" is a valid integer for tag 952, so the refusal can only come from the goods not being
  // saved yet.
  EXPECT_FALSE(Card->TagEdited(952, 2, 0, QStringLiteral("7")));
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Спершу збережіть товар.")});
  // Looks under both ids, so a value written to the new card or to the previous goods is caught.
  // Goods 851 have a seeded row for this tag, so zero needs that row to be gone already, not
  // merely emptied.
  EXPECT_EQ(Scalar("select count(*) from CR_TOVAR_TAGS where TOVAR_ID in (:A, :B) and TAG_ID = 952",
                   {{"A", newId}, {"B", 851}})
                .toInt(),
            0);
}

TEST_F(GoodsCardTags, goods_without_a_group_take_the_root_groups_tags) {
  Card->SetTovarID(852);
  // The other tags of this catalogue hang on group 751, so seeing 954 alone shows that the root
  // group's tags are used and no other group's leak in.
  EXPECT_EQ(TagsShown(), QList<int>{954});
  EXPECT_TRUE(Card->TagEdited(954, 5, 0, QStringLiteral("папір")));
  EXPECT_EQ(Stored(852, 954, "VAL_STR").toString(), QStringLiteral("папір"));
}

TEST_F(GoodsCardTags, storefronts_are_toggled_and_priced_at_once_and_a_new_card_shows_none) {
  TScriptedMessages messages;
  Card->SetTovarID(851);
  TMemTable* t = Card->mteStorefronts;
  // Storefront 983 is deleted, which leaves two rows. They come in name order, so row 0 is 982,
  // not sold there yet, and row 1 is 981, linked by the seed at a price of 100.
  ASSERT_EQ(t->RecordCount(), 2) << "live storefronts only";
  EXPECT_EQ(t->Value(0, "SFNAME").toString(), QStringLiteral("Маркетплейс"));
  EXPECT_EQ(t->Value(0, "PRESENT").toInt(), 0);
  EXPECT_EQ(t->Value(1, "PRESENT").toInt(), 1);
  EXPECT_EQ(t->Value(1, "PRICE").toDouble(), 100.0);
  // Tells three states apart: a null QVariant means there is no link row, the text 'null' means a
  // link without a price, and anything else is the price with two decimals.
  const auto link = [](int storefront) {
    return Scalar(
        "select coalesce(cast(BASE_PRICE as varchar(20)), 'null') from CR_TOVAR_STOREFRONTS "
        "where TOVAR_ID = 851 and STOREFRONT_ID = :S",
        {{"S", storefront}});
  };
  // A price typed for a storefront that does not sell it is not stored.
  t->setData(t->index(0, t->FieldIndex("PRICE")), 55.5);
  EXPECT_TRUE(link(982).isNull());
  ASSERT_TRUE(Card->ToggleStorefront(0));
  // The new link starts without a price: the 55.5 typed before the storefront was ticked is not
  // carried over.
  EXPECT_EQ(link(982).toString(), QStringLiteral("null"));
  t->setData(t->index(0, t->FieldIndex("PRICE")), 56.5);
  EXPECT_EQ(link(982).toString(), QStringLiteral("56.50"));
  // Unticking deletes the link row itself, and the price shown in the table must be emptied along
  // with it.
  ASSERT_TRUE(Card->ToggleStorefront(1));
  EXPECT_TRUE(link(981).isNull());
  EXPECT_TRUE(t->Value(1, "PRICE").isNull());

  Card->SetTovarID(0);
  EXPECT_EQ(Card->mteStorefronts->RecordCount(), 0) << "the previous card's storefronts are gone";
  EXPECT_FALSE(Card->ToggleStorefront(0));
  // The messages are not cleared in this test, so taking the first one also shows that the earlier
  // toggles and the ignored price raised none. value(0) gives an empty string if there is no
  // message, where an index would go out of range.
  EXPECT_EQ(messages.Texts().value(0), QStringLiteral("Спершу збережіть товар."));
}

namespace {

// The tool button with caption text beside the control of tag tagId on the panel.
QToolButton* TagButton(QWidget* panel, int tagId, const QString& text) {
  // Several tags have buttons with the same caption, so the tag is taken from the control each
  // button is linked to. A button without a LinkedControl gives a null pointer and is passed over.
  for (QToolButton* b : panel->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    auto* linked = qobject_cast<QWidget*>(b->property("LinkedControl").value<QObject*>());
    if (b->text() == text && linked && linked->property("Tag").toInt() == tagId) return b;
  }
  return nullptr;
}

QComboBox* TagCombo(QWidget* panel, int tagId) {
  for (QComboBox* c : panel->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
    if (c->property("Tag").toInt() == tagId) return c;
  return nullptr;
}

}  // namespace

TEST_F(GoodsCardTags, the_tab_commands_edit_a_lists_values_remove_a_tag_and_add_one) {
  TScriptedMessages messages;
  // Tag 955 is created here and not in the seed, because this test deletes it and the first test
  // expects exactly 951 to 954. "Update or insert" keeps the setup from failing on rows that
  // already exist.
  Exec(
      "update or insert into TAG_NAMES (ID, NAME, TTYPE) values (955, 'Тимчасовий', 5) matching "
      "(ID)");
  Exec(
      "update or insert into CR_GROUP_TAGS (GROUP_ID, TAG_ID) values (751, 955) matching "
      "(GROUP_ID, TAG_ID)");
  Card->SetTovarID(851);
  Card->SetGroups({751});

  // "*": the list's values dialog; on OK the list holds what the tag has now, nothing written.
  QToolButton* values = TagButton(Card->pnlTags, 951, QStringLiteral("*"));
  ASSERT_TRUE(values);
  int asked = 0;
  // The handler has to be registered before the click, since it acts on the dialog that the click
  // opens. It adds value 962 straight to the database, so the combo box can show it only if the
  // list is read again after OK.
  KorvenaTest::OnNextDialog<TdlgTagValues>({[&](TdlgTagValues* d) {
    asked = d->TagID();
    Exec(
        "update or insert into TAG_VALUES (ID, TAG_ID, TAG_VALUE) values (962, 951, 'червоний') "
        "matching (ID)");
    d->btnOKClick();
  }});
  QTest::mouseClick(values, Qt::LeftButton);
  EXPECT_EQ(asked, 951);
  QComboBox* list = TagCombo(Card->pnlTags, 951);
  ASSERT_TRUE(list);
  // Searches by item data, which holds the value's id; -1 would mean that the list was not
  // refreshed. Refilling the list must also not select and store a value for the goods.
  EXPECT_NE(list->findData(962), -1);
  EXPECT_TRUE(Stored(851, 951, "VAL_REF").isNull());

  // "-": asked with a warning; Yes removes the tag and the tab is built again without it.
  QToolButton* remove = TagButton(Card->pnlTags, 955, QStringLiteral("-"));
  ASSERT_TRUE(remove);
  messages.Clear();
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(
      messages.Texts(),
      QStringList{QStringLiteral("Ви справді хочете видалити параметр разом з усіма значеннями\r\n"
                                 "(в тому числі всі значення параметру з вже внесених товарів)?")});
  EXPECT_EQ(Scalar("select count(*) from TAG_NAMES where ID = 955").toInt(), 0);
  // The rebuilt tab may come after the click has returned, so events are processed until it does.
  // Asking for 951 as well keeps a panel that is merely emptied from passing.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !TagsShown().contains(955) && TagsShown().contains(951); }));

  // "Новий параметр": the add-tag dialog for the card's group.
  auto* added = Card->pnlTags->findChild<QToolButton*>(QStringLiteral("btnNewTag"));
  ASSERT_TRUE(added);
  // Starts at -1 because 0 is a real group, the root; if the dialog never opens, the comparison
  // with 751 fails.
  int group = -1;
  KorvenaTest::OnNextDialog<TdlgAddTag>({[&](TdlgAddTag* d) {
    group = d->GroupID();
    d->CancelDialog();
  }});
  QTest::mouseClick(added, Qt::LeftButton);
  EXPECT_EQ(group, 751);
}

TEST_F(GoodsCardTags, the_names_translation_buttons_open_the_stored_goods_translations) {
  TScriptedMessages messages;
  Card->SetTovarID(851);
  for (const char* field : {"NAME", "SEC_NAME"}) {
    SCOPED_TRACE(field);
    QLineEdit* edit =
        QString::fromLatin1(field) == QLatin1String("NAME") ? Card->edeName : Card->edeSecName;
    // The button is a QAction owned by the line edit and is found by the edit's object name plus a
    // suffix, so renaming the edit or changing the suffix breaks this lookup.
    auto* button = edit->findChild<QAction*>(edit->objectName() + QStringLiteral("_translations"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Переклади"));
    int entity = 0;
    QString asked;
    KorvenaTest::OnNextDialog<TdlgTranslations>({[&](TdlgTranslations* d) {
      entity = d->EntityID();
      asked = d->FieldName();
      d->CancelDialog();
    }});
    button->trigger();
    EXPECT_EQ(entity, 851);
    EXPECT_EQ(asked, QString::fromLatin1(field));
  }
}

TEST_F(GoodsCardTags, a_tree_tags_ticks_are_stored_at_once_and_its_edit_button_is_not_available) {
  TScriptedMessages messages;
  // Builds a tree of two nodes in which 9563 lies under 9562; PATH lists the ids from the top down
  // to the node itself. The statements go from the tag to the tree to its nodes, so that each row
  // finds what it refers to.
  for (const char* sql :
       {"update or insert into TAG_NAMES (ID, NAME, TTYPE) values (956, 'Сумісність', 3) "
        "matching (ID)",
        "update or insert into R_TAG_TREES (ID, TAG_ID, NAME) values (9561, 956, 'Сумісність') "
        "matching (ID)",
        "update or insert into R_TAG_NODES (ID, TREE_ID, NAME, PATH) values (9562, 9561, "
        "'Телефони', '/9562/') matching (ID)",
        "update or insert into R_TAG_NODES (ID, TREE_ID, NAME, PATH) values (9563, 9561, "
        "'Смартфони', '/9562/9563/') matching (ID)",
        "update or insert into CR_GROUP_TAGS (GROUP_ID, TAG_ID) values (751, 956) matching "
        "(GROUP_ID, TAG_ID)"})
    Exec(QString::fromUtf8(sql));
  Card->SetTovarID(851);
  Card->SetGroups({751});
  TCheckListBox* tree = nullptr;
  for (TCheckListBox* l : Card->pnlTags->findChildren<TCheckListBox*>(Qt::FindDirectChildrenOnly))
    if (l->property("Tag").toInt() == 956) tree = l;
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->Count(), 2);
  // LIST gives null when there are no rows, so coalesce turns "nothing ticked" into an empty text.
  const auto nodes = [] {
    return Scalar("select coalesce(list(NODE_ID), '') from CR_TOVAR_NODES where TOVAR_ID = 851")
        .toString();
  };
  // Space ticks the current line and the link is written at once; again unticks it.
  tree->setFocus();
  tree->setCurrentRow(1);
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_TRUE(tree->Checked(1));
  EXPECT_EQ(nodes(), QStringLiteral("9563"));
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(nodes(), QString());

  // The tree's edit button: the nodes are edited elsewhere.
  QToolButton* edit = TagButton(Card->pnlTags, 956, QStringLiteral("≡"));
  ASSERT_TRUE(edit);
  messages.Clear();
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Наразі недоступно.")});

  // Removes the tag with its tree, dependent rows first. The second Space has already removed the
  // goods' link, so nothing from this test still refers to node 9563. A failed ASSERT above skips
  // this step, which the "update or insert" setup tolerates on the next run.
  for (const char* sql :
       {"delete from CR_GROUP_TAGS where TAG_ID = 956",
        "delete from R_TAG_NODES where TREE_ID = 9561", "delete from R_TAG_TREES where ID = 9561",
        "delete from TAG_NAMES where ID = 956"})
    Exec(QString::fromUtf8(sql));
}
