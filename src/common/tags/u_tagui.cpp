/*
 * Turns rows of tag queries into inputs, labels and buttons on a panel, and the user's changes in
 * them into callbacks or SQL conditions. A build clears the panel, lays rows out by a running row
 * counter and notes each input's tag id and type in dynamic properties. The change handlers and
 * the filter reader work from those properties and the tag-type dictionary, not from a list of
 * controls. Defaults and stored values are set while building, so handlers are connected
 * afterwards; otherwise loading would look like editing.
 */
#include "tags/u_tagui.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "core/u_logger.h"
#include "u_checklistbox.h"
#include "u_decimal.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Marks a widget as a tag input: handler hooking and filter reading skip children of the panel
// without this property, such as the labels.
const char* const kTag = "Tag";
const char* const kLinked = "LinkedControl";
const char* const kTagType = "TagType";
const char* const kHooked = "TagHandlersSet";
const char* const kDefault = "TagDefaultValue";
// In filter mode the caption is also the state: "-" means the tag takes part in the filter, "+"
// that it is switched off.
const char* const kExclude = "-";
const char* const kInclude = "+";
const char* const kExcludeHint = "Виключити тег з фільтру";
const char* const kIncludeHint = "Включити тег до фільтру";
const char* const kValuesHint = "Редагувати можливі значення параметра";
const char* const kRemoveHint = "Видалити параметр разом з усіма значеннями";
// The tree-edit button's caption: one symbol, as on the other buttons of a row.
const char* const kTreeCaption = "≡";

using TTagRowCommand = TRowCommand<TTagPanelBuilder, TTagRow>;

// A predefined list tag (a negative id) keeps its row.
bool Removable(const TTagRow& row) { return row.TagId > 0; }

int TagOf(const QObject* o) { return o->property(kTag).toInt(); }

// The key filter of a number edit: the characters it may hold (pasted text included).
QValidator* KeyFilter(int tagType, bool filter, QObject* parent) {
  QString chars = tagType == 2 ? QStringLiteral("0-9\\-") : QStringLiteral("0-9,.\\-");
  // The star lands inside the character class, so it is a literal character there. The class only
  // limits characters: "1-2" can still be typed, and TagValueValid decides later whether it is a
  // number.
  if (filter) chars += QStringLiteral("*");
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[%1]*").arg(chars)),
                                         parent);
}

// Shows a decimal without padding zeros: "12.5000" becomes "12.5". Zeros are cut only after a
// point is found, so "100" stays as it is.
QString NumberText(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<TDecimal>()) {
    QString text = v.value<TDecimal>().ToString();
    if (text.contains(QLatin1Char('.'))) {
      while (text.endsWith(QLatin1Char('0'))) text.chop(1);
      // For "3.0000" the loop stops at "3.", and the point goes too, leaving "3".
      if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
  }
  return v.toString();
}

}  // namespace

// The result is put into the SQL text of a filter condition, so it comes from these fixed names
// and not from outside data.
QString TagValueColumn(int tagType) {
  switch (tagType) {
    case 2:
      return QStringLiteral("val_int");
    case 5:
      return QStringLiteral("val_str");
    case 6:
      return QStringLiteral("val_num");
    default:
      return QStringLiteral("val_ref");
  }
}

// The recursion climbs from the group to its parents and stops at group 0 or after 1000 steps, so
// a loop in PARENT cannot run forever. The left join keeps a tag without values as one row with a
// null VALUE_ID. Ordering by tag id is required: the builders start a new combo box when the id
// changes.
QString TagPanelSql::GroupTags() {
  return QStringLiteral(
      "with recursive up_groups (ID, PARENT, STEPS) as ("
      " select ID, PARENT, 0 from R_GROUPS where ID = :GID"
      " union all"
      " select g.ID, g.PARENT, u.STEPS + 1 from R_GROUPS g join up_groups u on g.ID = u.PARENT"
      " where u.ID <> 0 and u.STEPS < 1000) "
      "select t.ID, t.NAME, t.TTYPE, v.ID as VALUE_ID, v.TAG_VALUE, v.IS_DEFAULT "
      "from TAG_NAMES t left join TAG_VALUES v on v.TAG_ID = t.ID "
      "where t.ID in (select l.TAG_ID from CR_GROUP_TAGS l where l.GROUP_ID = 0 or l.GROUP_ID in "
      "(select ID from up_groups)) "
      "order by t.ID, v.ID");
}

QString TagPanelSql::TovarTags() {
  return QStringLiteral(
      "select TAG_ID, VAL_REF, VAL_INT, VAL_STR, VAL_NUM from CR_TOVAR_TAGS where TOVAR_ID = :TID");
}

// DEPTH is the number of slashes in PATH less two: "/4/" gives 0 and "/4/9/" gives 1. A null
// DELETED counts as not deleted.
QString TagPanelSql::TreeNodes() {
  return QStringLiteral(
      "select n.ID, n.NAME, char_length(n.PATH) - char_length(replace(n.PATH, '/', '')) - 2 as "
      "DEPTH "
      "from R_TAG_NODES n join R_TAG_TREES t on t.ID = n.TREE_ID "
      "where t.TAG_ID = :P1 and coalesce(n.DELETED, 0) = 0 order by n.PATH");
}

QString TagPanelSql::TovarNodes() {
  return QStringLiteral("select NODE_ID from CR_TOVAR_NODES where TOVAR_ID = :TID");
}

const QList<TTagTypeName>& TagTypeNames() {
  static const QList<TTagTypeName> names{{1, QStringLiteral("Перелік значень")},
                                         {2, QStringLiteral("Цілочисельне значення")},
                                         {3, QStringLiteral("Дерево значень")},
                                         {5, QStringLiteral("Рядок")},
                                         {6, QStringLiteral("Десяткове число")}};
  return names;
}

// Only number types are trimmed and checked; other text is passed on unchanged, spaces included.
// The normalized output is written only on success, so a caller's string keeps its old content
// after a refusal.
bool TagValueValid(int tagType, const QString& text, QString* normalized) {
  static const QRegularExpression integer(QStringLiteral("^-?\\d{1,10}$"));
  // The column is NUMERIC(15, 4): 11 digits before the separator, 4 after.
  static const QRegularExpression decimal(QStringLiteral("^-?\\d{1,11}([.,]\\d{1,4})?$"));
  QString value = text.trimmed();
  bool ok = true;
  if (tagType == 2) {
    ok = integer.match(value).hasMatch();
    // Ten digits can still exceed an int: "3000000000" passes the pattern and is refused here.
    if (ok) value.toInt(&ok);
  } else if (tagType == 6) {
    ok = decimal.match(value).hasMatch();
    value.replace(QLatin1Char(','), QLatin1Char('.'));
  } else {
    value = text;
  }
  if (ok && normalized) *normalized = value;
  return ok;
}

// The mode is fixed for the builder's life and decides the layout. Row buttons start where the
// input ends, at x = 360 in editing and 280 in filters.
TTagPanelBuilder::TTagPanelBuilder(QWidget* AParent, TTagPanelMode AMode)
    : FParent(AParent), FMode(AMode), FGuard(std::make_unique<QObject>()) {
  if (FMode == tpmEdit) {
    FItemLeft = 150, FItemWidth = 210, FItemHeight = 25, FBaseTop = 8;
  } else {
    FItemLeft = 120, FItemWidth = 160, FItemHeight = 25, FBaseTop = 50;
  }
}

TTagPanelBuilder::~TTagPanelBuilder() = default;

// Deletes the panel's direct child widgets at once, so pointers to earlier inputs are dead
// afterwards. The counter and dictionary are reset even when the panel itself is gone.
void TTagPanelBuilder::Clear() {
  if (FParent) qDeleteAll(FParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  FControlCount = 0;
  FTagTypes.clear();
}

// The counter must be raised only after a row's parts are placed, or they would land on different
// rows. With two rows built, the next filter row starts at 2 * 25 + 50 = 100.
int TTagPanelBuilder::RowTop() const { return FControlCount * FItemHeight + FBaseTop; }

void TTagPanelBuilder::AddLabel(const QString& text, int top) {
  auto* label = new QLabel(text, FParent);
  label->adjustSize();
  // Centres the text in its row, which needs the size from adjustSize first: a label 15 high in a
  // row of 25 moves down by 5.
  label->move(10, top + (FItemHeight - label->height()) / 2);
  // A child added to a panel that is already visible stays hidden until it is shown explicitly.
  label->show();
}

QComboBox* TTagPanelBuilder::AddCombo(int tagId, int top) {
  auto* combo = new QComboBox(FParent);
  combo->setProperty(kTag, tagId);
  combo->setProperty(kTagType, 1);
  // Filters take "*" typed in for "any value"; in editing only listed values are chosen.
  combo->setEditable(FMode == tpmFilter);
  // Without this, pressing Enter would add the typed text to the list, and it would then be found
  // as if it were an allowed value.
  if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setGeometry(FItemLeft, top, FItemWidth, FItemHeight);
  combo->show();
  return combo;
}

QLineEdit* TTagPanelBuilder::AddEdit(int tagId, int tagType, int top) {
  auto* edit = new QLineEdit(FParent);
  edit->setProperty(kTag, tagId);
  edit->setProperty(kTagType, tagType);
  if (tagType == 2 || tagType == 6)
    edit->setValidator(KeyFilter(tagType, FMode == tpmFilter, edit));
  if (tagType == 5) edit->setMaxLength(256);
  edit->setGeometry(FItemLeft, top, FItemWidth, FItemHeight);
  edit->show();
  return edit;
}

// The arrays are static because the returned span only points at them. In filter mode the tag type
// does not matter: a row gets just the toggle.
std::span<const TTagRowCommand> TTagPanelBuilder::RowCommands(int tagType) const {
  using B = TTagPanelBuilder;
  static const TTagRowCommand kFilter[] = {{kExclude, kExcludeHint, 0, &B::ToggleFilter}};
  static const TTagRowCommand kList[] = {{"*", kValuesHint, 0, &B::EditValues},
                                         {kExclude, kRemoveHint, 1, &B::RemoveTag, &Removable}};
  static const TTagRowCommand kValue[] = {{kExclude, kRemoveHint, 0, &B::RemoveTag}};
  static const TTagRowCommand kTree[] = {{kTreeCaption, kValuesHint, 0, &B::EditTree},
                                         {kExclude, kRemoveHint, 1, &B::RemoveTag}};
  if (FMode == tpmFilter) return kFilter;
  switch (tagType) {
    case 1:
      return kList;
    case 3:
      return kTree;
    default:
      return kValue;
  }
}

// The buttons are squares of 22 pixels, three less than the row height, placed directly right of
// the input.
void TTagPanelBuilder::AddRowButtons(const TTagRow& row, int tagType, int top) {
  const int side = FItemHeight - 3;
  for (QToolButton* b :
       AddRowCommandButtons(this, FGuard.get(), FParent.data(), row, RowCommands(tagType),
                            QRect(FItemLeft + FItemWidth, top, side, side)))
    b->setProperty(kLinked, QVariant::fromValue<QObject*>(row.Input.data()));
}

void TTagPanelBuilder::ToggleFilter(QToolButton* sender, const TTagRow& row) {
  const bool exclude = sender->text() == QLatin1String(kExclude);
  sender->setText(QString::fromUtf8(exclude ? kInclude : kExclude));
  sender->setToolTip(QString::fromUtf8(exclude ? kIncludeHint : kExcludeHint));
  // Disabling the input is what takes the tag out of the filter, since GetActiveFilters skips
  // disabled inputs. The event below names no tag or value, as the change concerns the row's state
  // and not its content.
  if (row.Input) row.Input->setEnabled(!exclude);
  if (OnFilterChanged) OnFilterChanged(sender, 0, 0, QString(), false);
}

// The row holds its input as a guarded pointer to a plain widget; if it is gone or is not a combo
// box, the command does nothing.
void TTagPanelBuilder::EditValues(QToolButton* sender, const TTagRow& row) {
  if (auto* combo = qobject_cast<QComboBox*>(row.Input.data()); combo && OnAddValues)
    OnAddValues(sender, row.TagId, combo);
}

void TTagPanelBuilder::EditTree(QToolButton* sender, const TTagRow& row) {
  if (OnEditTree) OnEditTree(sender, row.TagId);
}

void TTagPanelBuilder::RemoveTag(QToolButton* sender, const TTagRow& row) {
  if (OnRemoveTag) OnRemoveTag(sender, row.TagId);
}

void TTagPanelBuilder::AddNew(QToolButton* sender, const TTagRow&) {
  if (OnAddNew) OnAddNew(sender);
}

void TTagPanelBuilder::AddListValue(QComboBox* combo, TFbQuery& query) {
  const QVariant valueId = query.Value(QStringLiteral("VALUE_ID"));
  // A list tag without values arrives as one row with a null id: its combo box exists but stays
  // empty.
  if (valueId.isNull()) return;
  const QString text = query.Value(QStringLiteral("TAG_VALUE")).toString();
  // Keeps the list in the user's alphabetical order whatever order the rows come in. Adding "c" to
  // "a", "b", "d" stops at index 2; a text equal to an existing one goes after it.
  int at = 0;
  while (at < combo->count() && QString::localeAwareCompare(combo->itemText(at), text) <= 0) ++at;
  combo->insertItem(at, text, valueId.toInt());
  // Only the id is noted, because later insertions may shift the value's index. If several rows
  // are flagged, the last one read wins.
  if (query.Value(QStringLiteral("IS_DEFAULT")).toInt() == 1)
    combo->setProperty(kDefault, valueId.toInt());
}

void TTagPanelBuilder::ChooseDefaults() {
  // Qt chooses the first value added; a list shows its default value, or none.
  for (QComboBox* c : FParent->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
    const QVariant def = c->property(kDefault);
    // Index -1 also clears the text of an editable combo box, so a filter without a default starts
    // inactive, while one with a default starts active.
    c->setCurrentIndex(def.isValid() ? c->findData(def.toInt()) : -1);
  }
}

// A list tag spans several query rows, one per value; its combo box is made at the first and
// filled by the rest.
void TTagPanelBuilder::BuildFilterControls(TFbQuery& AQuery, int AGroupID) {
  Clear();
  if (!FParent) return;
  const QStringList params = AQuery.ParamNames();
  // The group is bound to the first parameter whatever its name, so callers may use their own
  // statement.
  if (!params.isEmpty()) AQuery.SetParam(params.first(), AGroupID);
  int previous = -1;
  QComboBox* combo = nullptr;
  for (AQuery.ExecQuery(); !AQuery.Eof(); AQuery.Next()) {
    const int tagId = AQuery.Value(QStringLiteral("ID")).toInt();
    const int tagType = AQuery.Value(QStringLiteral("TTYPE")).toInt();
    const QString name = AQuery.Value(QStringLiteral("NAME")).toString();
    FTagTypes.insert(tagId, tagType);
    if (tagType == 1) {
      // Tag ids can be negative, so the first could equal the starting -1; testing the combo box
      // as well still gives that tag its row.
      if (tagId != previous || !combo) {
        const int top = RowTop();
        combo = AddCombo(tagId, top);
        AddRowButtons({tagId, combo}, 1, top);
        AddLabel(name, top);
        ++FControlCount;
      }
      AddListValue(combo, AQuery);
    } else {
      combo = nullptr;
      // Tree tags get no filter row and take no space, though their type is still recorded in the
      // dictionary.
      if (tagType == 2 || tagType == 5 || tagType == 6) {
        const int top = RowTop();
        AddRowButtons({tagId, AddEdit(tagId, tagType, top)}, tagType, top);
        AddLabel(name, top);
        ++FControlCount;
      }
    }
    previous = tagId;
  }
  AQuery.Close();
  ChooseDefaults();
}

void TTagPanelBuilder::FillTree(TCheckListBox* list, TFbQuery& treeQuery, int tagId) {
  treeQuery.SetParam(QStringLiteral("P1"), tagId);
  for (treeQuery.ExecQuery(); !treeQuery.Eof(); treeQuery.Next()) {
    // Indents by three spaces a level: depth 2 gives six. Levels below 5 are drawn like level 5,
    // and the lower bound keeps the space count from going negative.
    const int depth = std::clamp(treeQuery.Value(QStringLiteral("DEPTH")).toInt(), 0, 5);
    list->AddItem(
        QString(depth * 3, QLatin1Char(' ')) + treeQuery.Value(QStringLiteral("NAME")).toString(),
        treeQuery.Value(QStringLiteral("ID")).toInt());
  }
  treeQuery.Close();
}

// Works in layers: rows with empty inputs, then tree nodes, then default values, then the item's
// stored values over the defaults. An item id of 0 or less skips the last layer, so only defaults
// are shown.
void TTagPanelBuilder::BuildEditControls(TFbQuery& ATagsQuery, TFbQuery& ATovarTagsQuery,
                                         TFbQuery& ATreeQuery, TFbQuery& ATovarNodesQuery,
                                         int AGroupID, int ATovarID) {
  Clear();
  if (!FParent) return;
  const QStringList params = ATagsQuery.ParamNames();
  if (!params.isEmpty()) ATagsQuery.SetParam(params.first(), AGroupID);
  int previous = -1;
  int listBottom = -1;
  QComboBox* combo = nullptr;
  // The tree query runs inside the tags query's loop: collect the tree tags first.
  QList<std::pair<int, int>> trees;  // tag id, top
  QList<TCheckListBox*> treeLists;
  for (ATagsQuery.ExecQuery(); !ATagsQuery.Eof(); ATagsQuery.Next()) {
    const int tagId = ATagsQuery.Value(QStringLiteral("ID")).toInt();
    const int tagType = ATagsQuery.Value(QStringLiteral("TTYPE")).toInt();
    const QString name = ATagsQuery.Value(QStringLiteral("NAME")).toString();
    FTagTypes.insert(tagId, tagType);
    const int top = RowTop();
    if (tagType == 1) {
      if (tagId != previous || !combo) {
        combo = AddCombo(tagId, top);
        AddRowButtons({tagId, combo}, 1, top);
        AddLabel(name, top);
        ++FControlCount;
      }
      AddListValue(combo, ATagsQuery);
    } else {
      combo = nullptr;
      QWidget* input = nullptr;
      if (tagType == 2 || tagType == 5 || tagType == 6) {
        input = AddEdit(tagId, tagType, top);
      } else if (tagType == 3) {
        auto* list = new TCheckListBox(FParent);
        list->setProperty(kTag, tagId);
        list->setProperty(kTagType, 3);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Fills the panel downwards but leaves room for the button below, and is never lower than
        // one row. With a panel 400 high and top 58, the list is 312 high and ends at 370.
        const int height = std::max(FItemHeight, FParent->height() - top - FItemHeight - 5);
        list->setGeometry(FItemLeft, top, FItemWidth, height);
        list->show();
        listBottom = top + height;
        trees.push_back({tagId, top});
        treeLists.push_back(list);
        input = list;
      }
      if (input) {
        AddRowButtons({tagId, input}, tagType, top);
        AddLabel(name, top);
        ++FControlCount;
      }
    }
    previous = tagId;
  }
  ATagsQuery.Close();
  for (int i = 0; i < trees.size(); ++i) FillTree(treeLists[i], ATreeQuery, trees[i].first);
  ChooseDefaults();

  // The inputs are collected once here, after the rows are complete, and matched to stored values
  // by tag id. A list tag with a null reference keeps its default.
  if (ATovarID > 0) {
    const auto combos = FParent->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly);
    const auto edits = FParent->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    ATovarTagsQuery.SetParam(QStringLiteral("TID"), ATovarID);
    for (ATovarTagsQuery.ExecQuery(); !ATovarTagsQuery.Eof(); ATovarTagsQuery.Next()) {
      const int tagId = ATovarTagsQuery.Value(QStringLiteral("TAG_ID")).toInt();
      const QVariant ref = ATovarTagsQuery.Value(QStringLiteral("VAL_REF"));
      for (QComboBox* c : combos)
        if (TagOf(c) == tagId && !ref.isNull()) c->setCurrentIndex(c->findData(ref.toInt()));
      // setText clears the edit's modified flag, so EditExited does not take a loaded value for
      // one the user typed.
      for (QLineEdit* e : edits) {
        if (TagOf(e) != tagId) continue;
        const int type = e->property(kTagType).toInt();
        const QVariant v = ATovarTagsQuery.Value(type == 2   ? QStringLiteral("VAL_INT")
                                                 : type == 6 ? QStringLiteral("VAL_NUM")
                                                             : QStringLiteral("VAL_STR"));
        if (type == 5)
          e->setText(v.toString());
        else if (!v.isNull())
          e->setText(NumberText(v));
      }
    }
    ATovarTagsQuery.Close();
    ATovarNodesQuery.SetParam(QStringLiteral("TID"), ATovarID);
    for (ATovarNodesQuery.ExecQuery(); !ATovarNodesQuery.Eof(); ATovarNodesQuery.Next()) {
      const int node = ATovarNodesQuery.Value(QStringLiteral("NODE_ID")).toInt();
      // The query gives no tag for a node, so each tree list is asked for it; a negative index
      // means the node is not in that list.
      for (TCheckListBox* list : treeLists)
        if (const int line = list->IndexOfData(node); line >= 0) list->SetChecked(line, true);
    }
    ATovarNodesQuery.Close();
  }

  // Checked while building, so OnAddNew must be assigned before the call or the button is not
  // made. The row callbacks are looked up only when they are needed.
  if (OnAddNew) {
    // The panel's own command, under its rows.
    static const TTagRowCommand kNewTag[] = {
        {"Новий параметр", nullptr, 0, &TTagPanelBuilder::AddNew, nullptr, "btnNewTag"}};
    // Below a tree that ends at 370 the button starts at 375. Without a tree, three rows put it at
    // 3 * 25 + 8 + 10 = 93.
    const int top = listBottom >= 0 ? listBottom + 5 : FControlCount * FItemHeight + FBaseTop + 10;
    AddRowCommandButtons<TTagPanelBuilder, TTagRow>(this, FGuard.get(), FParent.data(), {}, kNewTag,
                                                    QRect(10, top, 120, FItemHeight));
  }
}

void TTagPanelBuilder::SetOnChangeHandlers() {
  if (!FParent) return;
  for (QWidget* w : FParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The mark prevents a second connection, so calling this twice on the same controls does not
    // double the events.
    if (w->property(kHooked).toBool() || !w->property(kTag).isValid()) continue;
    w->setProperty(kHooked, true);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // A filter's combo box can be typed into, so its text is watched; in editing only the choice
      // of a listed value counts.
      if (FMode == tpmFilter)
        QObject::connect(combo, &QComboBox::currentTextChanged, FGuard.get(),
                         [this, combo] { ComboChanged(combo); });
      else
        QObject::connect(combo, &QComboBox::currentIndexChanged, FGuard.get(),
                         [this, combo] { ComboChanged(combo); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // Filters follow each change of the text, while editing waits until the user leaves the
      // field or presses Enter, so half-typed values are not stored.
      if (FMode == tpmFilter)
        QObject::connect(edit, &QLineEdit::textChanged, FGuard.get(),
                         [this, edit] { EditChanged(edit); });
      else
        QObject::connect(edit, &QLineEdit::editingFinished, FGuard.get(),
                         [this, edit] { EditExited(edit); });
    } else if (auto* list = qobject_cast<TCheckListBox*>(w)) {
      QObject::connect(list, &TCheckListBox::ClickCheck, FGuard.get(),
                       [this, list](int line, bool checked) {
                         if (line < 0 || line >= list->Count() || !OnTreeToggled) return;
                         OnTreeToggled(list, TagOf(list), list->Data(line), checked);
                       });
    }
  }
}

// The exact match means that half-typed text is not taken for a listed value. In a filter such
// text is reported with no value and no wildcard, as is empty text. In editing, losing the
// selection reports nothing.
void TTagPanelBuilder::ComboChanged(QComboBox* combo) {
  const int tagId = TagOf(combo);
  const int chosen = combo->findText(combo->currentText(), Qt::MatchExactly);
  if (FMode == tpmFilter) {
    if (!OnFilterChanged) return;
    if (chosen >= 0 && !combo->currentText().isEmpty())
      OnFilterChanged(combo, tagId, combo->itemData(chosen).toInt(), QString(), false);
    else if (combo->currentText() == QLatin1String("*"))
      OnFilterChanged(combo, tagId, 0, QStringLiteral("*"), true);
    else
      OnFilterChanged(combo, tagId, 0, QString(), false);
    return;
  }
  if (combo->currentIndex() >= 0 && OnTagEdited)
    OnTagEdited(combo, tagId, 1, combo->currentData().toInt(), QString());
}

// Passes the text as typed, even an unfinished number such as "-"; the check comes in
// GetActiveFilters, which adds no condition for it.
void TTagPanelBuilder::EditChanged(QLineEdit* edit) {
  if (OnFilterChanged)
    OnFilterChanged(edit, TagOf(edit), 0, edit->text(), edit->text() == QLatin1String("*"));
}

void TTagPanelBuilder::EditExited(QLineEdit* edit) {
  // Leaving a field the user did not change stores nothing, and neither does emptying it.
  if (edit->text().isEmpty() || !edit->isModified()) return;
  const int tagType = edit->property(kTagType).toInt();
  QString value;
  // Only number types can fail here, which is why the messages distinguish just whole numbers from
  // other numbers. After a refusal the edit stays marked as modified, so it is checked again the
  // next time it is left.
  if (!TagValueValid(tagType, edit->text(), &value)) {
    LogLine(llWarn, QStringLiteral("Tag %1: value \"%2\" is not a %3; not stored")
                        .arg(TagOf(edit))
                        .arg(edit->text(), tagType == 2 ? QStringLiteral("whole number")
                                                        : QStringLiteral("number")));
    ShowError(tagType == 2 ? QStringLiteral("Значення \"%1\" не є цілим числом.").arg(edit->text())
                           : QStringLiteral("Значення \"%1\" не є числом.").arg(edit->text()),
              edit->window());
    return;  // the text stays for the user to correct
  }
  // Enter and the later loss of focus can each end the editing; clearing the flag first keeps one
  // change from being reported twice.
  edit->setModified(false);
  if (OnTagEdited) OnTagEdited(edit, TagOf(edit), tagType, 0, value);
}

// The three lists grow together, one entry each per condition, so an index means the same
// condition in each.
void TTagPanelBuilder::GetActiveFilters(QStringList& AConditions, QStringList& ATagIDs,
                                        QStringList& ATagValues) const {
  AConditions.clear();
  ATagIDs.clear();
  ATagValues.clear();
  if (!FParent) return;
  auto add = [&](int tagId, const QString& column, const QString& value) {
    // Taken before the append, so it is the new condition's own index. For integer tag 7 with text
    // "5" as the second condition, the placeholders are :TAG_ID1 and :TAG_VALUE1, the column
    // val_int, and "7" and "5" are what is bound.
    const int n = int(AConditions.size());
    QString condition =
        QStringLiteral("tovar_id in (select tovar_id from cr_tovar_tags where tag_id = :TAG_ID%1")
            .arg(n);
    // A wildcard has no column: the condition then only asks that the item has a row for the tag.
    // Its empty value tells BindActiveFilters to bind no :TAG_VALUE.
    if (!column.isEmpty()) condition += QStringLiteral(" and %1 = :TAG_VALUE%2").arg(column).arg(n);
    AConditions << condition + QLatin1Char(')');
    ATagIDs << QString::number(tagId);
    ATagValues << value;
  };
  for (QWidget* w : FParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isEnabled is also false when a parent is disabled, so a disabled panel yields no conditions.
    if (!w->isEnabled() || !w->property(kTag).isValid()) continue;
    const int tagId = TagOf(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      const QString text = combo->currentText();
      // A listed value is looked up before "*" is considered; other typed text matches neither and
      // filters nothing.
      const int chosen = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
      if (chosen >= 0)
        add(tagId, TagValueColumn(1), combo->itemData(chosen).toString());
      else if (text == QLatin1String("*"))
        add(tagId, QString(), QString());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      const QString text = edit->text();
      if (text.isEmpty()) continue;
      if (text == QLatin1String("*")) {
        add(tagId, QString(), QString());
        continue;
      }
      // The type selects both the check and the column. The normalized text is what gets bound, so
      // "12,5" is sent as "12.5"; a text tag must equal the typed text as a whole.
      const int tagType = FTagTypes.value(tagId, 1);
      QString value;
      // A value the column cannot hold filters nothing instead of failing in the database.
      if (TagValueValid(tagType, text, &value)) add(tagId, TagValueColumn(tagType), value);
    }
  }
}
