#pragma once
// TdlgSelOneGroup: picks one goods group from the tree (GENERATE_GROUPSTREE(0), read when the
// dialog is made). Created once and reused; groups added later appear after a restart.

#include "forms/f_parentdlg.h"

class TDBTreeGrid;
class TFbDataSet;
class TMemTable;

class TdlgSelOneGroup : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelOneGroup(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;

  int GroupID() const;
  // Makes the group current (and loads the layout).
  void SetGroupID(int id);
  QString GroupName() const;
  // The parent of a group in the picker's tree, -1 when it is not there.
  int ParentOf(int id) const;

  TFbDataSet* fdsGroupTree = nullptr;
  TMemTable* mteGroupTree = nullptr;
  TDBTreeGrid* edbGroupTree = nullptr;
};

TdlgSelOneGroup* dlgSelOneGroup(const TWindowContext& context);
