#pragma once
// TdlgGroupList: ticks several goods groups (the tree as an indented check list, read when the
// dialog is made). Created once and reused.

#include <QList>

#include "forms/f_parentdlg.h"

class TCheckListBox;
class TFbDataSet;

class TdlgGroupList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgGroupList(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;

  // The ticked groups in list order; with nothing ticked, the highlighted lines.
  QList<int> GroupList() const;
  // Ticks every line whose group is listed (ticked lines stay ticked).
  void SetGroupList(const QList<int>& ids);

  TCheckListBox* clbGroup = nullptr;
  TFbDataSet* fdsRGroup = nullptr;

 private:
  QList<int> fGroupList;
};

TdlgGroupList* dlgGroupList(const TWindowContext& context);
