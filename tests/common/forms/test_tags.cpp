// The tag panels (filter and edit) on a small goods set, and the tag dialogs: creation as one
// piece of work, the picker behind the group editor's add-tag button, the values editor.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "dialogs/u_commondialogs.h"
#include "groups/d_addgroup.h"
#include "session/u_refcache.h"
#include "tags/d_addtag.h"
#include "tags/d_seltag.h"
#include "tags/d_tagvalues.h"
#include "tags/u_tagui.h"
#include "test_forms_fixture.h"
#include "u_checklistbox.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

using TagPanels = TFormsTest;
using TagDialogs = TFormsTest;

// These ids repeat the literals in World's SQL and must change with them. Each tag has its own
// TTYPE there: colour 1, length 2, material 5, weight 6, the tree tag 3 and the unnamed one 4.
constexpr int kColour = 9101, kLength = 9102, kMaterial = 9103, kWeight = 9104, kFits = 9105,
              kUnnamed = 9106;
// The allowed values of the colour tag; 9202 is the one marked as default.
constexpr int kRed = 9201, kBlue = 9202, kGreen = 9203;
// The cable is blue with length 5, the case red with length 5, the glass blue with length 7.
// Colour and length together therefore single out one item where either alone gives two.
constexpr int kCable = 9001, kCase = 9002, kGlass = 9003;
// Tree nodes, each below the one before it in its path; the cable is attached to the middle one.
constexpr int kPhones = 9401, kSmart = 9402, kDeep = 9403;

// Ids given out while the groups are inserted. Group is linked to all the tags, while Other sees
// just the colour, which is linked to group 0.
struct TTagWorld {
  int Group;
  int Other;
};

// Three goods with their tags: a list tag for every group, the others for one group.
const TTagWorld& World() {
  // Built on the first call and kept for the process, since the fixed ids can be inserted once.
  // Cases that need these rows call World() first, even if they ignore its result.
  static const TTagWorld world = [] {
    TTagWorld w;
    w.Group = InsertGroup("Аксесуари для тегів", 0);
    w.Other = InsertGroup("Інша група тегів", 0);
    // The group's id is known only at run time, so it replaces each %1; the other ids are fixed.
    // Node 9404 is marked deleted and exists to prove that the edit panel leaves it out.
    KorvenaTest::RunIsql(
        QStringLiteral(
            "INSERT INTO R_TOVAR (ID, NAME) VALUES (9001, 'Кабель'); "
            "INSERT INTO R_TOVAR (ID, NAME) VALUES (9002, 'Чохол'); "
            "INSERT INTO R_TOVAR (ID, NAME) VALUES (9003, 'Скло'); "
            "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (9101, 'Колір', 1); "
            "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (9102, 'Довжина', 2); "
            "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (9103, 'Матеріал', 5); "
            "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (9104, 'Вага', 6); "
            "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (9105, 'Сумісність', 3); "
            "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (9106, 'Службовий', 4); "
            "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 9101); "
            "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (%1, 9102); "
            "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (%1, 9103); "
            "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (%1, 9104); "
            "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (%1, 9105); "
            "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (%1, 9106); "
            "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT) VALUES (9201, 9101, "
            "'Червоний', 0); "
            "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT) VALUES (9202, 9101, "
            "'Синій', 1); "
            "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT) VALUES (9203, 9101, "
            "'Зелений', 0); "
            "INSERT INTO R_TAG_TREES (ID, TAG_ID, NAME) VALUES (9301, 9105, 'Сумісність'); "
            "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH) VALUES (9401, 9301, 'Телефони', "
            "'/9401/'); "
            "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH) VALUES (9402, 9301, 'Смартфони', "
            "'/9401/9402/'); "
            "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH) VALUES (9403, 9301, 'Глибокий', "
            "'/9401/9402/3/4/5/6/7/9403/'); "
            "INSERT INTO R_TAG_NODES (ID, TREE_ID, NAME, PATH, DELETED) VALUES (9404, 9301, "
            "'Стертий', '/9404/', 1); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (9001, 9101, 9202); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_INT) VALUES (9001, 9102, 5); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_STR) VALUES (9001, 9103, 'мідь'); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_NUM) VALUES (9001, 9104, 1.5); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (9002, 9101, 9201); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_INT) VALUES (9002, 9102, 5); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_REF) VALUES (9003, 9101, 9202); "
            "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_INT) VALUES (9003, 9102, 7); "
            "INSERT INTO CR_TOVAR_NODES (TOVAR_ID, NODE_ID) VALUES (9001, 9402); "
            "COMMIT;")
            .arg(w.Group));
    // The cached groups are read again so that the two new ones can be found by id, for example
    // for the group name shown in the new-tag dialog.
    Main()->RefCache()->ReloadGroups();
    return w;
  }();
  return world;
}

// Typed key by key (QTest's own typing knows only Latin-1 keys).
void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    // ASCII characters use QTest's own key click. For others the key code is the upper-case letter
    // and the event's text carries the letter as typed: "ч" is sent as the key "Ч" with the text
    // "ч".
    if (ch.unicode() < 128)
      QTest::keyClick(widget, ch.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(ch.toUpper().unicode()),
                          QString(ch), {});
  }
}
// Lets the cases pass UTF-8 literals directly.
void Type(QWidget* widget, const char* text) { Type(widget, QString::fromUtf8(text)); }

// Finds a tag's input by the Tag property the builder puts on it, or returns null. Only direct
// children are searched, so the line edit inside an editable combo box is not taken for an input
// of its own.
template <class T>
T* Input(QWidget& panel, int tagId) {
  for (T* w : panel.findChildren<T*>(Qt::FindDirectChildrenOnly))
    if (w->property("Tag").toInt() == tagId) return w;
  return nullptr;
}

// Buttons are tied to their input by the LinkedControl property. The input must not be null, as a
// button without that property would then match too. Cases rely on the order of the result, which
// is the order of the panel's children.
QList<QToolButton*> ButtonsOf(QWidget& panel, QWidget* input) {
  QList<QToolButton*> out;
  for (QToolButton* b : panel.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->property("LinkedControl").value<QObject*>() == input) out << b;
  return out;
}

QStringList Items(QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// The goods the panel's active filters select.
QList<int> FilteredGoods(const TTagPanelBuilder& builder) {
  // Runs the builder's own conditions against the database, so the filter is judged by the goods
  // it finds and not by its SQL text. With no active filter the range alone applies and all three
  // goods come back.
  QStringList conditions, ids, values;
  builder.GetActiveFilters(conditions, ids, values);
  QString where = QStringLiteral("ID between 9001 and 9003");
  // Taken by value because replace() changes the string. The conditions speak of tovar_id, while
  // R_TOVAR calls the same column ID.
  for (QString c : conditions)
    where +=
        QStringLiteral(" and ") + c.replace(QStringLiteral("tovar_id in"), QStringLiteral("ID in"));
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select ID from R_TOVAR where ") + where +
           QStringLiteral(" order by ID"));
  // Bound after SetSQL, because the parameters named in the conditions, such as :TAG_ID0, belong
  // to that statement.
  TTagPanelBuilder::BindActiveFilters(q, ids, values);
  QList<int> out;
  for (q.ExecQuery(); !q.Eof(); q.Next()) out << q.Value("ID").toInt();
  q.Close();
  return out;
}

// The arguments of one OnFilterChanged call, kept so that the newest can be compared as a whole.
struct TFilterEvent {
  int TagID, ValueID;
  QString Text;
  bool Wildcard;
  bool operator==(const TFilterEvent&) const = default;
};

class TPanel : public QWidget {
 public:
  TPanel() {
    // The size is fixed because expected positions are worked out from it, and the panel is shown
    // so that its inputs can take focus and keys.
    resize(420, 400);
    show();
  }
};

}  // namespace

// Walks one filter panel through its states in sequence. Each step starts from what the last one
// left, so clearing a field between steps is part of the test and a new step has to keep that up.
TEST_F(TagPanels, FilterPanelFiltersGoodsBySeveralTags) {
  const TTagWorld& w = World();
  TPanel panel;
  TTagPanelBuilder builder(&panel, tpmFilter);
  TfrmParentMain* main = Main();
  TFbQuery tags(main->fdbMain(), main->ftrRead());
  // The query is given its text but not run; the builder gets the group id along with it and does
  // the rest.
  tags.SetSQL(TagPanelSql::GroupTags());
  builder.BuildFilterControls(tags, w.Group);
  std::vector<TFilterEvent> events;
  builder.OnFilterChanged = [&](QObject*, int tag, int value, const QString& text, bool wildcard) {
    events.push_back({tag, value, text, wildcard});
  };
  // Called after the build, when there are controls to attach to.
  builder.SetOnChangeHandlers();

  // One row per list, integer, string and decimal tag; the tree and the unnamed type get none.
  EXPECT_EQ(builder.ControlCount(), 4);
  auto* colour = Input<QComboBox>(panel, kColour);
  auto* length = Input<QLineEdit>(panel, kLength);
  auto* material = Input<QLineEdit>(panel, kMaterial);
  // Stops here if one is missing, because the pointers are used without further checks.
  ASSERT_TRUE(colour && length && material && Input<QLineEdit>(panel, kWeight));
  EXPECT_EQ(Input<QWidget>(panel, kFits), nullptr);
  EXPECT_EQ(Input<QWidget>(panel, kUnnamed), nullptr);
  // Sorted by name and not by id: by id the red one, 9201, would come first.
  EXPECT_EQ(Items(colour), (QStringList{"Зелений", "Синій", "Червоний"}));
  EXPECT_EQ(colour->currentText(), QStringLiteral("Синій"));
  // Rows are 25 high and follow one another, 50 then 75. The toggle starts where the input ends,
  // at 120 + 160 = 280.
  EXPECT_EQ(colour->geometry(), QRect(120, 50, 160, 25));
  EXPECT_EQ(length->geometry(), QRect(120, 75, 160, 25));
  const QList<QToolButton*> toggle = ButtonsOf(panel, colour);
  ASSERT_EQ(toggle.size(), 1);
  EXPECT_EQ(toggle[0]->geometry(), QRect(280, 50, 22, 22));
  EXPECT_EQ(toggle[0]->text(), QStringLiteral("-"));
  EXPECT_EQ(toggle[0]->toolTip(), QStringLiteral("Виключити тег з фільтру"));

  // The default colour filters from the start; a typed length narrows it.
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCable, kGlass}));
  Type(length, "5");
  EXPECT_EQ(events.back(), (TFilterEvent{kLength, 0, "5", false}));
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCable}));

  // Keys and pasted text outside the number's characters never reach the edit.
  Type(length, "x");
  // The pasted text begins with digits but has letters too. It is refused as a whole, so not even
  // "12" gets in.
  QApplication::clipboard()->setText(QStringLiteral("12кг"));
  length->setFocus();
  QTest::keyClick(length, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(length->text(), QStringLiteral("5"));

  // "*" means any value; a value that is not a number filters nothing instead of failing.
  length->clear();
  Type(length, "*");
  EXPECT_EQ(events.back(), (TFilterEvent{kLength, 0, "*", true}));
  Type(material, "*");
  // Three conditions hold together: blue, any length, any material. Of the two blue items only the
  // cable has a material.
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCable}));
  material->clear();
  length->clear();
  // Both characters are allowed by the key filter, yet "5-" is no integer. The length condition
  // drops out and the colour alone decides.
  Type(length, "5-");
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCable, kGlass}));
  length->clear();

  // Excluding the colour: its list is disabled and gives no condition; including restores it.
  QTest::mouseClick(toggle[0], Qt::LeftButton);
  EXPECT_EQ(toggle[0]->text(), QStringLiteral("+"));
  EXPECT_EQ(toggle[0]->toolTip(), QStringLiteral("Включити тег до фільтру"));
  EXPECT_FALSE(colour->isEnabled());
  // Excluding a tag is reported with tag id 0, so a listener learns that the filters changed but
  // not which one.
  EXPECT_EQ(events.back(), (TFilterEvent{0, 0, "", false}));
  // With the colour excluded and the other fields empty nothing is left to filter by.
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCable, kCase, kGlass}));
  QTest::mouseClick(toggle[0], Qt::LeftButton);
  EXPECT_TRUE(colour->isEnabled());

  // A colour chosen by keys; "*" typed for any colour; other typed text gives no condition.
  colour->setFocus();
  // From the default in the middle of the sorted list one Down reaches the red value, and only the
  // case is red.
  QTest::keyClick(colour, Qt::Key_Down);  // Синій -> Червоний
  EXPECT_EQ(events.back(), (TFilterEvent{kColour, kRed, "", false}));
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCase}));
  colour->lineEdit()->clear();
  Type(colour->lineEdit(), "*");
  EXPECT_EQ(events.back(), (TFilterEvent{kColour, 0, "*", true}));
  QStringList conditions, ids, values;
  builder.GetActiveFilters(conditions, ids, values);
  // "Any value" asks only that the item has the tag, so the condition has a parameter for the tag
  // id and none for a value.
  ASSERT_EQ(conditions.size(), 1);
  EXPECT_EQ(
      conditions[0],
      QStringLiteral("tovar_id in (select tovar_id from cr_tovar_tags where tag_id = :TAG_ID0)"));
  EXPECT_EQ(ids, QStringList{QString::number(kColour)});
  colour->lineEdit()->clear();
  // A name that is not in the list is reported with value 0 and an empty text, and the colour
  // stops filtering.
  Type(colour->lineEdit(), "Жовтий");
  EXPECT_EQ(events.back(), (TFilterEvent{kColour, 0, "", false}));
  EXPECT_EQ(FilteredGoods(builder), (QList<int>{kCable, kCase, kGlass}));

  // Controls that outlive their builder raise nothing.
  {
    // This panel is declared outside the inner block, so its widgets are still alive when the
    // builder is destroyed at the block's end.
    TPanel kept;
    int raised = 0;
    {
      TTagPanelBuilder gone(&kept, tpmFilter);
      TFbQuery q(main->fdbMain(), main->ftrRead());
      q.SetSQL(TagPanelSql::GroupTags());
      gone.BuildFilterControls(q, w.Group);
      gone.OnFilterChanged = [&](QObject*, int, int, const QString&, bool) { ++raised; };
      gone.SetOnChangeHandlers();
    }
    // The click and the typing reach live widgets; the counter shows that neither gets through to
    // the callback of the destroyed builder.
    QTest::mouseClick(ButtonsOf(kept, Input<QComboBox>(kept, kColour)).value(0), Qt::LeftButton);
    Type(Input<QLineEdit>(kept, kLength), "7");
    EXPECT_EQ(raised, 0);
  }

  // Rebuilding replaces every control of the panel.
  TFbQuery again(main->fdbMain(), main->ftrRead());
  again.SetSQL(TagPanelSql::GroupTags());
  // The other group has just the colour, so one control is left and no line edit may remain from
  // the first build.
  builder.BuildFilterControls(again, w.Other);
  EXPECT_EQ(builder.ControlCount(), 1);
  EXPECT_EQ(panel.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).size(), 0);
}

// The panel reports edits through callbacks and the case stores them as the goods card would. The
// database then shows whether each report carried the right tag, type and value, and a second
// build shows whether they read back the same.
TEST_F(TagPanels, EditPanelShowsAssignsAndClearsTheValuesOfAGoodsItem) {
  const TTagWorld& w = World();
  TScriptedMessages messages;
  TPanel panel;
  TfrmParentMain* main = Main();
  // Four separate queries for tags, values, tree nodes and the item's nodes. They are declared
  // outside the build lambda because the second build uses them again.
  TFbQuery tags(main->fdbMain(), main->ftrRead()), values(main->fdbMain(), main->ftrRead()),
      tree(main->fdbMain(), main->ftrRead()), nodes(main->fdbMain(), main->ftrRead());
  tags.SetSQL(TagPanelSql::GroupTags());
  values.SetSQL(TagPanelSql::TovarTags());
  tree.SetSQL(TagPanelSql::TreeNodes());
  nodes.SetSQL(TagPanelSql::TovarNodes());
  TTagPanelBuilder builder(&panel, tpmEdit);
  // The goods card's part: store what the panel reports.
  builder.OnTagEdited = [&](QObject*, int tag, int type, int valueId, const QString& text) {
    // The tag's type decides which column holds the value: 1 a reference to an allowed value, 2 an
    // integer, 6 a decimal, and the rest text.
    const QString column = type == 1   ? "VAL_REF"
                           : type == 2 ? "VAL_INT"
                           : type == 6 ? "VAL_NUM"
                                       : "VAL_STR";
    // A column name cannot be a parameter, so it is put into the text. "matching" on item and tag
    // changes the existing row or adds the first one.
    Exec(QStringLiteral("update or insert into CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, %1) values (:T, "
                        ":G, :V) matching (TOVAR_ID, TAG_ID)")
             .arg(column),
         {{"T", kCable}, {"G", tag}, {"V", type == 1 ? QVariant(valueId) : QVariant(text)}});
  };
  builder.OnRemoveTag = [&](QObject*, int tag) {
    Exec("delete from CR_TOVAR_TAGS where TOVAR_ID = :T and TAG_ID = :G",
         {{"T", kCable}, {"G", tag}});
  };
  std::vector<std::pair<int, bool>> toggled;
  builder.OnTreeToggled = [&](QObject*, int tag, int node, bool on) {
    EXPECT_EQ(tag, kFits);
    toggled.push_back({node, on});
  };
  int addNew = 0;
  builder.OnAddNew = [&](QObject*) { ++addNew; };
  // The handlers are attached after every build, since each build makes new controls.
  auto build = [&] {
    builder.BuildEditControls(tags, values, tree, nodes, w.Group, kCable);
    builder.SetOnChangeHandlers();
  };
  build();

  // One more than on the filter panel: here the tree tag gets a control too, while the unnamed
  // type still gets none.
  EXPECT_EQ(builder.ControlCount(), 5);
  auto* colour = Input<QComboBox>(panel, kColour);
  auto* length = Input<QLineEdit>(panel, kLength);
  auto* material = Input<QLineEdit>(panel, kMaterial);
  auto* weight = Input<QLineEdit>(panel, kWeight);
  auto* fits = Input<TCheckListBox>(panel, kFits);
  ASSERT_TRUE(colour && length && material && weight && fits);
  EXPECT_EQ(colour->currentText(), QStringLiteral("Синій"));
  EXPECT_EQ(length->text(), QStringLiteral("5"));
  EXPECT_EQ(material->text(), QStringLiteral("мідь"));
  EXPECT_EQ(weight->text(), QStringLiteral("1.5"));
  EXPECT_EQ(colour->geometry(), QRect(150, 8, 210, 25));
  // A list tag has two buttons side by side, at 150 + 210 = 360 and at 360 + 22 = 382; the second
  // removes the tag from the item.
  const QList<QToolButton*> colourButtons = ButtonsOf(panel, colour);
  ASSERT_EQ(colourButtons.size(), 2);
  EXPECT_EQ(colourButtons[0]->text(), QStringLiteral("*"));
  EXPECT_EQ(colourButtons[0]->geometry(), QRect(360, 8, 22, 22));
  EXPECT_EQ(colourButtons[1]->geometry(), QRect(382, 8, 22, 22));
  EXPECT_EQ(colourButtons[1]->toolTip(),
            QStringLiteral("Видалити параметр разом з усіма значеннями"));
  // The tree: live nodes in path order, indented by depth up to five levels, the item's node
  // ticked.
  ASSERT_EQ(fits->Count(), 3);
  EXPECT_EQ(fits->Text(0), QStringLiteral("Телефони"));
  // Three spaces for each level below the top: the second node is one level down.
  EXPECT_EQ(fits->Text(1), QStringLiteral("   Смартфони"));
  // This path has eight parts, so the node lies seven levels down, but the indent stops at five: 5
  // × 3 = 15 spaces.
  EXPECT_EQ(fits->Text(2), QString(15, ' ') + QStringLiteral("Глибокий"));
  EXPECT_TRUE(fits->Checked(1));
  EXPECT_FALSE(fits->Checked(0));
  // The tree stands below four rows, at 8 + 4 × 25 = 108, and takes the height that is left above
  // the new-tag button: 262.
  EXPECT_EQ(fits->geometry(), QRect(150, 108, 210, 400 - 108 - 25 - 5));
  auto* newTag = panel.findChild<QToolButton*>("btnNewTag", Qt::FindDirectChildrenOnly);
  ASSERT_NE(newTag, nullptr);
  EXPECT_EQ(newTag->geometry(), QRect(10, 400 - 25 - 5 + 5, 120, 25));
  QTest::mouseClick(newTag, Qt::LeftButton);
  EXPECT_EQ(addNew, 1);

  // Assign: a colour by keys, a length and a weight typed and confirmed.
  colour->setFocus();
  // Choosing from the list is reported at once, while the typed fields below are reported when
  // Return is pressed.
  QTest::keyClick(colour, Qt::Key_Down);  // Синій -> Червоний
  EXPECT_EQ(
      Scalar("select VAL_REF from CR_TOVAR_TAGS where TOVAR_ID = 9001 and TAG_ID = 9101").toInt(),
      kRed);
  length->setFocus();
  // Selects the old value so that typing replaces it; otherwise "12" would be added to the "5".
  length->selectAll();
  Type(length, "12");
  QTest::keyClick(length, Qt::Key_Return);
  EXPECT_EQ(
      Scalar("select VAL_INT from CR_TOVAR_TAGS where TOVAR_ID = 9001 and TAG_ID = 9102").toInt(),
      12);
  weight->setFocus();
  weight->selectAll();
  // A comma is accepted as the decimal sign. The stored number is multiplied by 100 and read as an
  // integer, 275, so no fraction has to be compared.
  Type(weight, "2,75");
  QTest::keyClick(weight, Qt::Key_Return);
  EXPECT_EQ(Scalar("select cast(VAL_NUM * 100 as integer) from CR_TOVAR_TAGS where TOVAR_ID = 9001 "
                   "and TAG_ID = 9104")
                .toInt(),
            275);
  // A value that is no number is refused with a message and stored nowhere; "*" is no key here.
  length->selectAll();
  // The star is dropped while typing, although the filter panel accepts it. "1-2" consists of
  // allowed characters, so it is refused only when Return is pressed.
  Type(length, "1-2*");
  EXPECT_EQ(length->text(), QStringLiteral("1-2"));
  QTest::keyClick(length, Qt::Key_Return);
  // Guards the index below, and shows that the valid entries before it raised no message.
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].Text, QStringLiteral("Значення \"1-2\" не є цілим числом."));
  EXPECT_EQ(
      Scalar("select VAL_INT from CR_TOVAR_TAGS where TOVAR_ID = 9001 and TAG_ID = 9102").toInt(),
      12);

  // Clear: the material's "-" button; a tree line ticked by the space bar.
  const QList<QToolButton*> materialButtons = ButtonsOf(panel, material);
  ASSERT_EQ(materialButtons.size(), 1);
  // The removal goes through OnRemoveTag, so the row itself is deleted and not just emptied.
  QTest::mouseClick(materialButtons[0], Qt::LeftButton);
  EXPECT_TRUE(Scalar("select count(*) from CR_TOVAR_TAGS where TOVAR_ID = 9001 and TAG_ID = 9103")
                  .toInt() == 0);
  fits->setFocus();
  fits->setCurrentRow(0);
  // The space bar is sent to the viewport and then to the list itself. How many toggles result is
  // left open, so only the first is checked: the unticked first line must be reported as ticked.
  QTest::keyClick(fits->viewport(), Qt::Key_Space);
  QTest::keyClick(fits, Qt::Key_Space);
  ASSERT_FALSE(toggled.empty());
  EXPECT_EQ(toggled.front(), (std::pair<int, bool>{kPhones, true}));

  // Rebuilt from the database, the panel shows what was stored; without OnAddNew no button.
  builder.OnAddNew = nullptr;
  build();
  // The inputs are looked up again, since the rebuild has replaced the ones the earlier pointers
  // refer to.
  EXPECT_EQ(Input<QComboBox>(panel, kColour)->currentText(), QStringLiteral("Червоний"));
  EXPECT_EQ(Input<QLineEdit>(panel, kLength)->text(), QStringLiteral("12"));
  EXPECT_EQ(Input<QLineEdit>(panel, kWeight)->text(), QStringLiteral("2.75"));
  // The tag still belongs to the group, so its field is there but empty once the item's row has
  // been deleted.
  EXPECT_TRUE(Input<QLineEdit>(panel, kMaterial)->text().isEmpty());
  EXPECT_EQ(panel.findChild<QToolButton*>("btnNewTag", Qt::FindDirectChildrenOnly), nullptr);
  (void)kGreen;
  (void)kSmart;
  (void)kDeep;
}

// Creates four tags through one dialog. Each row gives what is entered and what must then be in
// the database: the tag, its link to the group, and either a first allowed value, a tree, or
// neither.
TEST_F(TagDialogs, NewTagIsStoredWithItsLinkAndFirstValueOrTree) {
  const TTagWorld& w = World();
  struct TCase {
    const char* Name;
    int TypeDowns;  // Down presses in the type list from the first type
    const char* Default;
    // The TTYPE expected in the database. It is not simply the place in the list: two Downs give
    // type 3, but three give type 5.
    int Type;
    const char* Value;  // the allowed value stored, or null
    bool Tree;
  } cases[] = {
      {"Гарантія", 0, "", 1, "Не вказано", false},
      {"Сезон", 0, "Літо", 1, "Літо", false},
      {"Розміри", 2, "", 3, nullptr, true},
      {"Примітка виробника", 3, "", 5, nullptr, false},
  };
  TdlgAddTag* dlg = dlgAddTag(KorvenaTest::LivingContext());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set again before each showing, so that every tag is linked to the same group.
    dlg->SetGroupID(w.Group);
    EXPECT_EQ(dlg->lblTovarGroup->text(), QStringLiteral("Група товарів: Аксесуари для тегів"));
    bool defaultEnabled = false;
    WhileModal(dlg, {[&] {
                 // The dialog object is used again for each row, so both text fields are emptied
                 // before typing.
                 dlg->edeTagName->clear();
                 Type(dlg->edeTagName, QString::fromUtf8(c.Name));
                 dlg->edtDefaultValue->clear();
                 Type(dlg->edtDefaultValue, QString::fromUtf8(c.Default));
                 dlg->cmbTagType->setFocus();
                 // Home goes to the first type whatever the last round chose; the Downs are
                 // counted from there.
                 QTest::keyClick(dlg->cmbTagType, Qt::Key_Home);
                 for (int i = 0; i < c.TypeDowns; ++i)
                   QTest::keyClick(dlg->cmbTagType, Qt::Key_Down);
                 // Read while the dialog is open. A default value makes sense for a list tag
                 // alone, so the field must be disabled for the other types.
                 defaultEnabled = dlg->edtDefaultValue->isEnabled();
                 QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
               }});
    // Stops the case if the dialog was not accepted, because the id read next would not be that of
    // a new tag.
    ASSERT_EQ(RunModal(dlg), mrOk);
    EXPECT_EQ(defaultEnabled, c.Type == 1);
    const int id = dlg->TagID();
    // Asks for the id and the name together, so a tag stored under another name gives no row and
    // the type reads as 0.
    EXPECT_EQ(Scalar("select TTYPE from TAG_NAMES where ID = :I and NAME = :N",
                     {{"I", id}, {"N", QString::fromUtf8(c.Name)}})
                  .toInt(),
              c.Type);
    EXPECT_EQ(Scalar("select GROUP_ID from CR_GROUP_TAGS where TAG_ID = :I", {{"I", id}}).toInt(),
              w.Group);
    // A list tag gets a default value even when the field is left empty, namely "Не вказано"; the
    // other types must have no values at all.
    if (c.Value) {
      EXPECT_EQ(Scalar("select TAG_VALUE from TAG_VALUES where TAG_ID = :I and IS_DEFAULT = 1",
                       {{"I", id}})
                    .toString(),
                QString::fromUtf8(c.Value));
    } else
      EXPECT_EQ(Scalar("select count(*) from TAG_VALUES where TAG_ID = :I", {{"I", id}}).toInt(),
                0);
    // The tree bears the tag's name, and a tag of another type must not have one.
    EXPECT_EQ(Scalar("select count(*) from R_TAG_TREES where TAG_ID = :I and NAME = :N",
                     {{"I", id}, {"N", QString::fromUtf8(c.Name)}})
                  .toInt(),
              c.Tree ? 1 : 0);
  }
}

// The tag, its link and its first value have to be stored together or not at all. A trigger
// refuses the link, and the case checks that nothing stored around it stays behind.
TEST_F(TagDialogs, AFailedLinkLeavesNoTagBehind) {
  World();
  // SET TERM is needed because the trigger's body contains semicolons. The exception text is a
  // code, a line break and then the message; the dialog must show just the message. Only group 777
  // is refused, so other links still work.
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ;\n"
      "CREATE TRIGGER TEST_GROUP_TAGS_REFUSE FOR CR_GROUP_TAGS BEFORE INSERT AS BEGIN "
      "IF (NEW.GROUP_ID = 777) THEN EXCEPTION E_USER 'ERROR_TEST_LINK' || ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || "
      "'Зв''язок з цією групою заборонено.'; END^\n"
      "SET TERM ; ^\nCOMMIT;"));
  TScriptedMessages messages;
  // Counted before the attempt and compared afterwards, so the check holds whatever tags other
  // cases have added.
  const int tagsBefore = Scalar("select count(*) from TAG_NAMES").toInt();
  const int valuesBefore = Scalar("select count(*) from TAG_VALUES").toInt();
  TdlgAddTag* dlg = dlgAddTag(KorvenaTest::LivingContext());
  dlg->SetGroupID(777);
  bool stillOpen = false;
  WhileModal(dlg, {[&] {
                     dlg->edeTagName->clear();
                     Type(dlg->edeTagName, "Сирота");
                     dlg->edtDefaultValue->clear();
                     // The first type is the one that also stores a value, so the failed save puts
                     // a row of TAG_VALUES at stake as well as the tag.
                     dlg->cmbTagType->setCurrentIndex(0);
                     QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                   },
                   [&] {
                     // A second step, run after the click has been dealt with and the error shown;
                     // the dialog must still be open so that the user can correct the entry.
                     stillOpen = dlg->IsModalRunning();
                     dlg->CancelDialog();
                   }});
  EXPECT_EQ(RunModal(dlg), mrCancel);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Error);
  EXPECT_EQ(messages.Shown()[0].Text,
            QStringLiteral("Параметр не збережено: Зв'язок з цією групою заборонено."));
  EXPECT_EQ(Scalar("select count(*) from TAG_NAMES").toInt(), tagsBefore);
  EXPECT_EQ(Scalar("select count(*) from TAG_VALUES").toInt(), valuesBefore);
  EXPECT_EQ(Scalar("select count(*) from TAG_NAMES where NAME = 'Сирота'").toInt(), 0);
  // A refused save must also end its transaction, or its locks would remain and the next write
  // would start inside it.
  EXPECT_FALSE(KorvenaTest::LivingContext().Main->ftrWrite()->Active());
  // The trigger is part of the shared database, so it is dropped for the cases that follow.
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_GROUP_TAGS_REFUSE; COMMIT;"));
}

// Tests three dialogs inside one another: the group editor opens the picker, and the picker opens
// the new-tag dialog. Steps for the inner ones are registered before the click that opens them,
// because that click does not return until they close.
TEST_F(TagDialogs, GroupEditorLinksATagPickedOrCreatedInThePicker) {
  const TTagWorld& w = World();
  RegisterCommonDialogs();
  TdlgAddGroup* editor = dlgAddGroup(KorvenaTest::LivingContext());
  editor->SetGroupID(w.Other);
  ASSERT_TRUE(editor->btnAddTag->isEnabled());
  // Kept so that its current tag can be read after it has closed.
  TdlgSelTag* picker = dlgSelTag(KorvenaTest::LivingContext());
  TdlgAddTag* adder = dlgAddTag(KorvenaTest::LivingContext());
  // The tag made from the picker is to be linked to group 0, which the last check confirms.
  adder->SetGroupID(0);

  // Pick "Матеріал" with the keys.
  OnNextDialog<TdlgSelTag>({[&](TdlgSelTag* p) {
    QTableView* view = p->edbTags->View();
    view->setFocus();
    // Starts from the first row, since the picker may open on another.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // The record count bounds the loop, so a missing tag ends in a failed check and not in an
    // endless search.
    for (int i = 0; i < p->fdsTags->RecordCount() && p->TagID() != kMaterial; ++i)
      QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(p->TagID(), kMaterial);
    QTest::mouseClick(p->btnOK, Qt::LeftButton);
  }});
  // The editor is cancelled after the pick, yet the link must be there: it is stored when the
  // picker is accepted and does not wait for the editor's OK.
  WhileModal(editor, {[&] { QTest::mouseClick(editor->btnAddTag, Qt::LeftButton); },
                      [&] { editor->CancelDialog(); }});
  RunModal(editor);
  EXPECT_EQ(Scalar("select count(*) from CR_GROUP_TAGS where GROUP_ID = :G and TAG_ID = :T",
                   {{"G", w.Other}, {"T", kMaterial}})
                .toInt(),
            1);

  // A new tag made from the picker is listed, current, and linked on OK.
  OnNextDialog<TdlgAddTag>({[&](TdlgAddTag* a) {
    // Only the name is typed; the type and the default value stay as the dialog offers them.
    Type(a->edeTagName, "Країна");
    QTest::mouseClick(a->btnOK, Qt::LeftButton);
  }});
  // The first step returns when the new-tag dialog has closed. The second accepts the picker
  // without choosing a row, so the new tag must already be the current one.
  OnNextDialog<TdlgSelTag>({[&](TdlgSelTag* p) { QTest::mouseClick(p->btnNewTag, Qt::LeftButton); },
                            [&](TdlgSelTag* p) { QTest::mouseClick(p->btnOK, Qt::LeftButton); }});
  editor->SetGroupID(w.Other);
  WhileModal(editor, {[&] { QTest::mouseClick(editor->btnAddTag, Qt::LeftButton); },
                      [&] { editor->CancelDialog(); }});
  RunModal(editor);
  // Found by name because the id is given out by the database; 0 means that no such tag was
  // stored.
  const int made = Scalar("select ID from TAG_NAMES where NAME = 'Країна'").toInt();
  ASSERT_GT(made, 0);
  EXPECT_EQ(picker->TagID(), made);
  EXPECT_EQ(Scalar("select count(*) from CR_GROUP_TAGS where GROUP_ID = :G and TAG_ID = :T",
                   {{"G", w.Other}, {"T", made}})
                .toInt(),
            1);
  // The new tag has two links: this one to group 0 from the new-tag dialog, and the one above to
  // the edited group from the picker.
  EXPECT_EQ(
      Scalar("select count(*) from CR_GROUP_TAGS where GROUP_ID = 0 and TAG_ID = :T", {{"T", made}})
          .toInt(),
      1);
}

// Adds a value by editing a grid cell. The new row is first checked in the database and then in
// the dialog's own list, which has to take it in at its sorted place.
TEST_F(TagDialogs, TagValuesAreEditedInPlaceAndStoredForTheTag) {
  World();
  TdlgTagValues* dlg = dlgTagValues(KorvenaTest::LivingContext());
  dlg->SetTagID(kColour);
  EXPECT_EQ(dlg->lblTagName->text(), QStringLiteral("Колір"));
  ASSERT_EQ(dlg->fdsTagValues->RecordCount(), 3);
  EXPECT_EQ(dlg->ValueStr(), QStringLiteral("Зелений"));  // ordered by value
  WhileModal(dlg, {[&] {
                     QTest::mouseClick(dlg->btnAddValue, Qt::LeftButton);
                     TDBGrid* grid = dlg->edbTagValues;
                     // The row comes from the current record and the column from the field's name,
                     // so the text goes into the row just added whatever the order of the columns.
                     const QModelIndex cell = grid->ViewModel()->index(
                         dlg->fdsTagValues->RecNo(), dlg->fdsTagValues->FieldIndex("TAG_VALUE"));
                     grid->View()->setCurrentIndex(cell);
                     grid->View()->setFocus();
                     // F2 opens the cell's editor; the typing below goes to that editor and not to
                     // the grid.
                     QTest::keyClick(grid->View(), Qt::Key_F2);
                     // The editor takes the focus only once the dialog's window is active, which
                     // a loaded machine may not have made it yet: find the editor itself.
                     QWidget* editor = nullptr;
                     const bool shown = QTest::qWaitFor(
                         [&] {
                           editor = grid->View()->viewport()->findChild<QLineEdit*>();
                           return editor != nullptr && editor->isVisible();
                         },
                         60000);
                     // Records the failure and leaves only this step. The next one still presses
                     // OK, so the dialog closes and RunModal can return.
                     if (!shown || !editor) {
                       ADD_FAILURE() << "no editor";
                       return;
                     }
                     Type(editor, "Білий");
                     // Return closes the editor and hands the text to the row before OK is
                     // pressed.
                     QTest::keyClick(editor, Qt::Key_Return);
                   },
                   [&] { QTest::mouseClick(dlg->btnOK, Qt::LeftButton); }});
  EXPECT_EQ(RunModal(dlg), mrOk);
  // The new value must not become the default, which stays with the blue one.
  EXPECT_EQ(Scalar("select count(*) from TAG_VALUES where TAG_ID = 9101 and TAG_VALUE = 'Білий' "
                   "and IS_DEFAULT = 0")
                .toInt(),
            1);
  // The list may be read again only after the dialog has closed, so the case waits for the fourth
  // row.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->fdsTagValues->RecordCount() == 4; }, 60000));
  dlg->fdsTagValues->First();
  // By name the new value comes before "Зелений", which was first until now.
  EXPECT_EQ(dlg->ValueStr(), QStringLiteral("Білий"));
}
