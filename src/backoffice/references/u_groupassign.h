#pragma once
// TGroupAssignTree: the goods-groups tree that shows and changes to which groups one record (a
// tax, a tag) is assigned. A direct assignment covers the group and every group below it, so a
// group is 0 (not assigned), 1 (assigned directly) or 2 (inherited from an assigned group
// above). The taxes and the tags reference share it; they differ only in TGroupAssignConfig.
// Main thread only.
//
// Assignment statements run through the connection's single-statement call; a failure is shown
// to the user and the marks are read back from the database either way, so the tree always
// shows what is stored.

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

#include "registry/u_windowcontext.h"

class QToolButton;
class TDBTreeGrid;
class TMemTable;
class TRefCache;

// Walks over a group -> parent map, at most 1000 steps, so a broken tree (a cycle, a missing
// parent) cannot hang: true as soon as a parent is assigned / is ancestorId.
bool HasAssignedAncestor(int groupId, const QHash<int, int>& parents, const QSet<int>& assigned);
bool IsAncestorOf(int groupId, int ancestorId, const QHash<int, int>& parents);
// The state of every group of parents.
QHash<int, int> GroupStates(const QHash<int, int>& parents, const QSet<int>& assigned);

struct TGroupAssignConfig {
  QString Table;        // the link table: GROUP_ID and OwnerField
  QString OwnerField;   // "TAX_ID", "TAG_ID"
  QString Condition;    // what else makes a row a direct assignment ("ACTION = 1"), or empty
  QString InsertSQL;    // a new direct assignment from :GROUP_ID and :OWNER_ID
  bool Flags = false;   // the IS_REQUIRED and IS_DETACHABLE flags of a direct assignment
  QString RootRefusal;  // group 0 (all goods) refused with this text; empty: allowed
  QString StateTitle;   // the caption of the STATE column
  QString NameTitle;    // the caption of the ONAME column
};

class TGroupAssignTree : public QWidget {
  Q_OBJECT

 public:
  TGroupAssignTree(const TGroupAssignConfig& config, const TWindowContext& context,
                   QWidget* parent = nullptr);

  // Refills the tree from the reference cache's groups (all state 0) and expands the root.
  void BuildTree();
  bool GroupsReady() const { return FGroupsReady; }
  // The record whose assignments are shown (0: none), then RefreshMarks.
  void SetOwner(int ownerId);
  int Owner() const { return FOwner; }
  // Reads the owner's direct assignments and recomputes every row's state and flags.
  void RefreshMarks();
  // A click on the state of a group: 0 assigns (assignments below it are dropped), 1 removes,
  // 2 does nothing.
  void ToggleGroup(int groupId, int state);
  // A click on a flag of a directly assigned group flips it.
  void ToggleFlag(int groupId, const QString& field);
  // The state and a field of a group as shown (-1 / null when it is not in the tree).
  int State(int groupId) const;
  QVariant Value(int groupId, const QString& field) const;

  // Runs before any change (the window posts the owner record being edited).
  std::function<void()> BeforeChange;

  TDBTreeGrid* edbTree = nullptr;
  TMemTable* mteTree = nullptr;
  QToolButton* btnExpandAll = nullptr;
  QToolButton* btnCollapseAll = nullptr;
  QToolButton* btnRefresh = nullptr;

 private:
  void Run(const QString& sql, const QVariantList& values);
  void btnExpandAllClick();
  void btnCollapseAllClick();
  void btnRefreshClick();
  void CellClicked(const QModelIndex& index);
  TGroupAssignConfig FConfig;
  TWindowContext FContext;
  int FOwner = 0;
  bool FGroupsReady = false;
  QStringList FColumns;
};
