#pragma once
// TdlgSelTag: picks a tag from every tag of the database (by name); its new-tag button
// creates one through TdlgAddTag for the group the last caller set and lists it, current.
// Created once and reused.

#include "forms/f_parentdlg.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgSelTag : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelTag(const TWindowContext& context, QWidget* parent = nullptr);

  // The current row's tag; 0 on an empty list.
  int TagID() const;
  void btnNewTagClick();

  TDBGrid* edbTags = nullptr;
  TFbDataSet* fdsTags = nullptr;
  QToolButton* btnNewTag = nullptr;

 protected:
  void FormShow() override;
  void LoadFormSettings() override;
};

TdlgSelTag* dlgSelTag(const TWindowContext& context);
// Shows the picker; the chosen tag, or nothing when cancelled or on an empty list.
std::optional<int> SelectTagModal(const TWindowContext& context);
