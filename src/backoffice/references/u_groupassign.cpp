/*
 * Shows the tree of groups with check boxes telling which groups are assigned to one owner, and
 * writes clicks on them to the configured table. BuildTree loads the groups into an in-memory
 * table, and RefreshMarks then reads the owner's assignments and derives each row's state: 0 not
 * assigned, 1 assigned itself, 2 inherited from a group above. A click goes through CellClicked to
 * ToggleGroup or ToggleFlag, which change the database and re-read the marks, so the screen
 * follows what is stored. The tree must be built before marks can appear; an owner set earlier is
 * only remembered.
 */
#include "u_groupassign.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "session/u_refcache.h"
#include "u_dbtreegrid.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_memtable.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Upper bound for the walks towards the root. If the data holds a loop, such as 3 under 5 and 5
// under 3, the walk ends after this many steps with false instead of hanging.
constexpr int kMaxSteps = 1000;

// A 14 x 14 check box centred in the cell: ticked for 1 and 2, greyed for 2 (inherited).
class TStateDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style first draws the item with its text removed, which keeps the selection and row
  // background but hides the raw number; the box goes on top. The flag columns use the same
  // drawing with values 0 and 1.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter,
                                       option.widget);
    const int state = index.data(Qt::EditRole).toInt();
    QStyleOptionButton box;
    box.rect = QRect(option.rect.center() - QPoint(7, 7), QSize(14, 14));
    // State 2 is drawn ticked but without State_Enabled, which is what makes the style grey it.
    box.state = (state == 0 ? QStyle::State_Off : QStyle::State_On) |
                (state == 2 ? QStyle::State_None : QStyle::State_Enabled);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter,
                                         option.widget);
  }
};

}  // namespace

// Looks only above the group; its own assignment doesn't count. With 5 under 2, 2 under 0, 0 its
// own parent and 2 assigned, group 5 gives true, while group 2 climbs to 0 and stops there with
// false. A group that is missing from parents or is its own parent ends the walk.
bool HasAssignedAncestor(int groupId, const QHash<int, int>& parents, const QSet<int>& assigned) {
  int id = groupId;
  for (int step = 0; step < kMaxSteps; ++step) {
    const auto it = parents.constFind(id);
    if (it == parents.constEnd() || *it == id) return false;
    if (assigned.contains(*it)) return true;
    id = *it;
  }
  return false;
}

// The same climb, looking for one given group. A group isn't its own ancestor, so equal ids give
// false unless the data loops.
bool IsAncestorOf(int groupId, int ancestorId, const QHash<int, int>& parents) {
  int id = groupId;
  for (int step = 0; step < kMaxSteps; ++step) {
    const auto it = parents.constFind(id);
    if (it == parents.constEnd() || *it == id) return false;
    if (*it == ancestorId) return true;
    id = *it;
  }
  return false;
}

// A group's own assignment wins over an inherited one. In a chain 0, 2, 5 with only 2 assigned,
// the result is 0 for group 0, 1 for group 2 and 2 for group 5; with 5 assigned as well, it
// becomes 1.
QHash<int, int> GroupStates(const QHash<int, int>& parents, const QSet<int>& assigned) {
  QHash<int, int> states;
  for (auto it = parents.cbegin(); it != parents.cend(); ++it)
    states.insert(it.key(), assigned.contains(it.key())                        ? 1
                            : HasAssignedAncestor(it.key(), parents, assigned) ? 2
                                                                               : 0);
  return states;
}

// Creates the table, the grid and the buttons but loads no groups. The order of the fields
// matters: BuildTree appends values by position, and RefreshMarks and ToggleGroup read OID and
// OPARENT as columns 0 and 1.
TGroupAssignTree::TGroupAssignTree(const TGroupAssignConfig& config, const TWindowContext& context,
                                   QWidget* parent)
    : QWidget(parent), FConfig(config), FContext(context) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  static const TCommand<TGroupAssignTree> kCommands[] = {
      {.Name = "btnExpandAll",
       .Hint = "Розгорнути все",
       .Click = &TGroupAssignTree::btnExpandAllClick,
       .Button = &TGroupAssignTree::btnExpandAll},
      {.Name = "btnCollapseAll",
       .Hint = "Згорнути все",
       .Click = &TGroupAssignTree::btnCollapseAllClick,
       .Button = &TGroupAssignTree::btnCollapseAll},
      {.Name = "btnRefresh",
       .Hint = "Оновити",
       .Click = &TGroupAssignTree::btnRefreshClick,
       .Button = &TGroupAssignTree::btnRefresh},
  };
  AddCommandButtons<TGroupAssignTree>(this, this, bar, kCommands,
                                      {.Style = Qt::ToolButtonTextOnly});
  bar->addStretch();
  layout->addLayout(bar);

  mteTree = new TMemTable(this);
  mteTree->setObjectName(QStringLiteral("mteTree"));
  mteTree->AddField(QStringLiteral("OID"), QMetaType::Int);
  mteTree->AddField(QStringLiteral("OPARENT"), QMetaType::Int);
  mteTree->AddField(QStringLiteral("ONAME"), QMetaType::QString, 256);
  mteTree->AddField(QStringLiteral("STATE"), QMetaType::Int);
  mteTree->AddField(QStringLiteral("IS_REQUIRED"), QMetaType::Int);
  mteTree->AddField(QStringLiteral("IS_DETACHABLE"), QMetaType::Int);
  edbTree = new TDBTreeGrid(this);
  edbTree->setObjectName(QStringLiteral("edbTree"));
  edbTree->SetTable(mteTree, QStringLiteral("OID"), QStringLiteral("OPARENT"));
  // CellClicked uses the clicked column as an index into this list, so it must stay in the order
  // of the grid's columns. The flag columns exist only when the configuration asks for them.
  FColumns = {QStringLiteral("ONAME"), QStringLiteral("STATE")};
  QStringList titles{config.NameTitle, config.StateTitle};
  if (config.Flags) {
    FColumns << QStringLiteral("IS_REQUIRED") << QStringLiteral("IS_DETACHABLE");
    titles << QStringLiteral("Обов'язковий") << QStringLiteral("Знімний");
  }
  edbTree->SetColumns(FColumns, titles);
  // Starts at 1 because column 0 is the group's name, which keeps the normal text drawing.
  for (int c = 1; c < FColumns.size(); ++c)
    edbTree->setItemDelegateForColumn(c, new TStateDelegate(edbTree));
  edbTree->SetRowColor([this](int row) {
    const int state = mteTree->Value(row, QStringLiteral("STATE")).toInt();
    return state == 1   ? palette().color(QPalette::Highlight)
           : state == 2 ? palette().color(QPalette::Disabled, QPalette::Text)
                        : QColor();
  });
  layout->addWidget(edbTree, 1);
  connect(edbTree, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { CellClicked(index); });
  // Expanding a branch re-reads the assignments from the database, so marks changed elsewhere show
  // up then.
  connect(edbTree, &QTreeView::expanded, this, [this](const QModelIndex&) { RefreshMarks(); });
}

void TGroupAssignTree::btnExpandAllClick() { edbTree->expandAll(); }

void TGroupAssignTree::btnCollapseAllClick() { edbTree->collapseAll(); }

// BuildTree leaves every row with state 0, so the marks have to be read again right after it.
void TGroupAssignTree::btnRefreshClick() {
  BuildTree();
  RefreshMarks();
}

// Refills the table from the main window's cache of groups. Without a main window or cache the
// tree stays empty but still counts as ready.
void TGroupAssignTree::BuildTree() {
  // Expanding the root below would emit expanded and run RefreshMarks in the middle of the
  // rebuild; blocking the grid's signals prevents that.
  const QSignalBlocker block(edbTree);
  mteTree->Clear();
  if (FContext.Main && FContext.Main->RefCache())
    FContext.Main->RefCache()->EnumGroups([this](const TGroupInfo& g) {
      // Values in field order: id, parent, name, STATE 0, IS_REQUIRED 0, IS_DETACHABLE 1.
      mteTree->Append({g.ID, g.ParentID, g.Name, 0, 0, 1});
    });
  edbTree->Locate(0);
  const QModelIndex root = edbTree->currentIndex();
  // A tree view hangs child rows on the index in column 0, so that sibling is expanded, whatever
  // column is current.
  if (root.isValid()) edbTree->expand(root.sibling(root.row(), 0));
  FGroupsReady = true;
}

// An id of 0 or less means no owner: RefreshMarks then skips the query and clears the marks.
void TGroupAssignTree::SetOwner(int ownerId) {
  FOwner = ownerId;
  RefreshMarks();
}

// Reads the owner's assignments, works out the state of every group and writes the differences
// into the table. It does nothing until BuildTree has run once.
void TGroupAssignTree::RefreshMarks() {
  if (!FGroupsReady) return;
  QSet<int> assigned;
  QHash<int, std::pair<int, int>> flags;
  if (FOwner > 0 && FContext.Database) {
    // Without flags, constants take the place of the two columns, so fields 1 and 2 can be read
    // the same way in both cases. A NULL in the database reads as not required and detachable.
    const QString flagColumns =
        FConfig.Flags ? QStringLiteral(", coalesce(IS_REQUIRED, 0), coalesce(IS_DETACHABLE, 1)")
                      : QStringLiteral(", 0, 1");
    TFbQuery q(FContext.Database, FContext.Read);
    // Table, owner column and extra condition are pasted in from the configuration as SQL text;
    // only the owner's id is a parameter.
    q.SetSQL("select GROUP_ID" + flagColumns + " from " + FConfig.Table + " where " +
             FConfig.OwnerField + " = :OWNER_ID" +
             (FConfig.Condition.isEmpty() ? QString() : " and " + FConfig.Condition));
    q.SetParam(QStringLiteral("OWNER_ID"), FOwner);
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
      const int group = q.Field(0).Value().toInt();
      assigned.insert(group);
      flags.insert(group, {q.Field(1).Value().toInt(), q.Field(2).Value().toInt()});
    }
    q.Close();
  }
  QHash<int, int> parents;
  for (int row = 0; row < mteTree->RecordCount(); ++row)
    parents.insert(mteTree->Value(row, 0).toInt(), mteTree->Value(row, 1).toInt());
  const QHash<int, int> states = GroupStates(parents, assigned);
  // Only the rows that change are written, so a large tree is not redrawn as a whole.
  for (int row = 0; row < mteTree->RecordCount(); ++row) {
    const int id = mteTree->Value(row, 0).toInt();
    const int state = states.value(id);
    // Flags belong to an assignment row, so only a group with state 1 shows them. Inherited and
    // unassigned groups get 0 in both.
    const auto [required, detachable] = state == 1 ? flags.value(id) : std::pair<int, int>{0, 0};
    const std::pair<const char*, int> values[] = {
        {"STATE", state}, {"IS_REQUIRED", required}, {"IS_DETACHABLE", detachable}};
    // A null also converts to 0, so comparing numbers alone would leave an empty field unwritten
    // when 0 is due; hence the separate isNull test.
    for (const auto& [field, value] : values)
      if (mteTree->Value(row, QLatin1String(field)).toInt() != value ||
          mteTree->Value(row, QLatin1String(field)).isNull())
        mteTree->SetValue(row, QLatin1String(field), value);
  }
}

// Values are matched by position: the first is GROUP_ID, the second OWNER_ID, further ones are
// ignored. A failure is shown but not returned, so the caller has to re-read the marks to learn
// what is stored.
void TGroupAssignTree::Run(const QString& sql, const QVariantList& values) {
  TFbParamList params;
  const QStringList names{QStringLiteral("GROUP_ID"), QStringLiteral("OWNER_ID")};
  for (int i = 0; i < values.size() && i < names.size(); ++i) params.append({names[i], values[i]});
  const TFbExecResult result = FContext.Database->Execute(sql, params);
  if (!result.Ok()) ShowError(result.UserMessage(), this);
}

// State 1 removes the assignment and state 0 adds one. State 2 matches neither branch, so clicking
// an inherited group changes no assignment; it must be removed at the group above that carries it.
void TGroupAssignTree::ToggleGroup(int groupId, int state) {
  // The hook runs before the owner is tested, so an owner it sets through SetOwner is already in
  // place for the checks and statements below.
  if (BeforeChange) BeforeChange();
  if (FOwner <= 0) return;
  // Group 0 is the root. When the configuration has a refusal text, the root can't be toggled and
  // the text is shown instead.
  if (groupId == 0 && !FConfig.RootRefusal.isEmpty()) {
    ShowWarning(FConfig.RootRefusal, this);
    return;
  }
  // The delete is limited by the configured condition as well as by group and owner, so it touches
  // the same set of rows that RefreshMarks reads.
  const QString owned = " where GROUP_ID = :GROUP_ID and " + FConfig.OwnerField + " = :OWNER_ID" +
                        (FConfig.Condition.isEmpty() ? QString() : " and " + FConfig.Condition);
  if (state == 1) {
    Run("delete from " + FConfig.Table + owned, {groupId, FOwner});
  } else if (state == 0) {
    // The group's assignment and the removal of its subgroups' own ones are one change: a
    // refused insert keeps the subgroups as they were.
    QHash<int, int> parents;
    for (int row = 0; row < mteTree->RecordCount(); ++row)
      parents.insert(mteTree->Value(row, 0).toInt(), mteTree->Value(row, 1).toInt());
    TFbTransaction transaction(FContext.Database, TFbTransactionKind::Write);
    try {
      TFbTransactionScope scope(transaction);
      TFbQuery q(FContext.Database, &transaction);
      // The configured insert must use the parameters GROUP_ID and OWNER_ID, the two bound here.
      q.SetSQL(FConfig.InsertSQL);
      q.SetParams({{QStringLiteral("GROUP_ID"), groupId}, {QStringLiteral("OWNER_ID"), FOwner}});
      q.ExecQuery();
      q.Close();
      q.SetSQL("delete from " + FConfig.Table + owned);
      for (int row = 0; row < mteTree->RecordCount(); ++row) {
        const int id = mteTree->Value(row, 0).toInt();
        // Picks the groups below the clicked one that have their own assignment. With 5 under 2
        // and both 5 and an unrelated 7 assigned, clicking 2 inserts 2 and deletes 5; 7 stays, and
        // 5 then shows as inherited. STATE still holds the marks from before the insert, since the
        // table is refreshed only at the end.
        if (id == groupId || mteTree->Value(row, QStringLiteral("STATE")).toInt() != 1 ||
            !IsAncestorOf(id, groupId, parents))
          continue;
        q.SetParams({{QStringLiteral("GROUP_ID"), id}, {QStringLiteral("OWNER_ID"), FOwner}});
        q.ExecQuery();
        q.Close();
      }
      scope.Commit();
    } catch (const EFbError& e) {
      // The log gets the database's own message together with the ids, while the user sees the
      // wording meant for them.
      LogLine(llError, QStringLiteral("Assigning group %1 to %2 %3 failed: %4")
                           .arg(groupId)
                           .arg(FConfig.OwnerField)
                           .arg(FOwner)
                           .arg(e.Message()));
      ShowError(e.ForUser(), this);
    }
  }
  // Runs after success and failure alike, so after a refused change the boxes go back to what is
  // stored.
  RefreshMarks();
}

void TGroupAssignTree::ToggleFlag(int groupId, const QString& field) {
  // The field name is concatenated into the update, so only these two column names are let
  // through.
  if (!FConfig.Flags ||
      (field != QLatin1String("IS_REQUIRED") && field != QLatin1String("IS_DETACHABLE")))
    return;
  // Only a group with its own assignment has a row to update; for inherited, unassigned and
  // unknown groups the click is ignored and BeforeChange isn't called.
  if (State(groupId) != 1 || FOwner <= 0) return;
  if (BeforeChange) BeforeChange();
  // Turns 0 into 1 and 1 into 0, starting from the value last shown in the table.
  const int flipped = 1 - Value(groupId, field).toInt();
  TFbParamList params{{QStringLiteral("V"), flipped},
                      {QStringLiteral("GROUP_ID"), groupId},
                      {QStringLiteral("OWNER_ID"), FOwner}};
  const TFbExecResult result = FContext.Database->Execute(
      "update " + FConfig.Table + " set " + field + " = :V where GROUP_ID = :GROUP_ID and " +
          FConfig.OwnerField + " = :OWNER_ID" +
          (FConfig.Condition.isEmpty() ? QString() : " and " + FConfig.Condition),
      params);
  if (!result.Ok()) ShowError(result.UserMessage(), this);
  RefreshMarks();
}

// Returns -1 for a group that isn't in the tree, which keeps it apart from 0, not assigned.
int TGroupAssignTree::State(int groupId) const {
  const int row = mteTree->Locate(QStringLiteral("OID"), groupId);
  return row < 0 ? -1 : mteTree->Value(row, QStringLiteral("STATE")).toInt();
}

// An unknown group gives an invalid QVariant, which reads as 0 through toInt.
QVariant TGroupAssignTree::Value(int groupId, const QString& field) const {
  const int row = mteTree->Locate(QStringLiteral("OID"), groupId);
  return row < 0 ? QVariant() : mteTree->Value(row, field);
}

// Translates the clicked tree index into a row of the table and picks the action by column: STATE
// toggles the assignment, a flag column toggles that flag, and the name column changes nothing. An
// index without a table row is ignored.
void TGroupAssignTree::CellClicked(const QModelIndex& index) {
  const int row = edbTree->TreeModel()->TableRow(index);
  if (row < 0 || index.column() < 0 || index.column() >= FColumns.size()) return;
  const int id = mteTree->Value(row, QStringLiteral("OID")).toInt();
  const QString field = FColumns[index.column()];
  if (field == QLatin1String("STATE"))
    ToggleGroup(id, mteTree->Value(row, QStringLiteral("STATE")).toInt());
  else if (field != QLatin1String("ONAME"))
    ToggleFlag(id, field);
}
