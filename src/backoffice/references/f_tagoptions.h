#pragma once
// TfrmTagOptions: tag correspondences (document type 67): which list value of a second tag
// stands for each list value of a first one. A new pair comes from TdlgSubstTags; the
// database makes the value rows (REFRESH_TAGSUBSTITEMS); the second value of a row is chosen in
// the tag values dialog. Main thread only.

#include "forms/f_parentchild.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmTagOptions : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmTagOptions(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  void InitializeForm() override;

  // The pair dialog, then the pair and the value rows; failures are shown.
  void btnAddClick();
  // Stores valueId as the current row's second value.
  void SetSecondValue(int valueId);

  TFbDataSet* fdsCompare = nullptr;
  TDBGrid* edbCompare = nullptr;
  QToolButton* btnAdd = nullptr;
};
