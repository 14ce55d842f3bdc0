#pragma once
// TfrmRTags: the tags reference (document type 79): tags with their type, the list values of
// list tags, the goods that carry the current tag with their values, and the goods groups the
// tag applies to (the shared TGroupAssignTree; the root, all goods, is allowed and then stands
// alone), and for a tree tag its nodes, those of the current goods item drawn bold. Main thread
// only.
//
// A goods link's value is shown and written at the width of the column it lives in (never cut
// to a shorter text); a list tag's value is one of the tag's list values, chosen by its text.

#include "forms/f_parentchild.h"

#include <vector>

class QPushButton;
class QTabWidget;
class TDBGrid;
class TDBTreeGrid;
class TFbDataSet;
class TGroupAssignTree;
class TMemTable;

// The goods-link statements of a tag type: select (parameter TAG_ID), write-back by TOVAR_ID
// (empty: read only).
struct TTagItemStatements {
  QString Select;
  QString Update;
};
TTagItemStatements TagItemStatements(int tagType);

class TfrmRTags : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRTags(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void ProcessEvent(const QString& eventName, int eventCount) override;
  QAbstractItemModel* HeaderDS() const override;

  int CurrentTagID() const;
  int CurrentTagType() const;
  void RefreshTagDetails();
  void OpenTagItems();
  // A list tag's values offered in the goods links' value column (none for other types).
  void FillItemValuePickList();
  void btnNewTagClick();
  void btnDeleteTagClick();
  void btnAddValueClick();
  void btnDeleteValueClick();
  // "Додати товар" after the picker: links the goods item to the current tag.
  void AddTovar(int tovarId);
  void btnAddTovarClick();
  // The goods card of the current link's goods item; on OK the links are read again.
  void btnEditTovarClick();
  void btnRemoveTovarClick();
  // The tree tag's nodes into mteNodes, fully expanded.
  void BuildNodesTree();
  // The current goods item's nodes of the current tree tag (sorted), or none.
  void LoadItemNodes();
  bool IsItemNode(int nodeId) const;
  const std::vector<int>& ItemNodes() const { return FItemNodes; }

  TFbDataSet* fdsTags = nullptr;
  TFbDataSet* fdsValues = nullptr;
  TFbDataSet* fdsItems = nullptr;
  TFbDataSet* fdsNodes = nullptr;
  TMemTable* mteNodes = nullptr;
  TDBTreeGrid* edbNodes = nullptr;
  TDBGrid* edbTags = nullptr;
  TDBGrid* edbValues = nullptr;
  TDBGrid* edbItems = nullptr;
  QTabWidget* pgcDetails = nullptr;
  TGroupAssignTree* trTagGroups = nullptr;
  QPushButton* btnNewTag = nullptr;
  QPushButton* btnDeleteTag = nullptr;
  QPushButton* btnAddValue = nullptr;
  QPushButton* btnDeleteValue = nullptr;
  QPushButton* btnAddTovar = nullptr;
  QPushButton* btnEditTovar = nullptr;
  QPushButton* btnRemoveTovar = nullptr;
  QPushButton* btnExpandNodes = nullptr;
  QPushButton* btnCollapseNodes = nullptr;

 private:
  void BuildLayout();
  void BindHooks();
  void Refuse(const QString& text);
  void PostTag();
  int FItemsType = 0;
  std::vector<int> FItemNodes;
};
