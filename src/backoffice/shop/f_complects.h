#pragma once
// TfrmComplects: goods sets (document type 71): the sets, each a goods item of its own, and
// their parts with amounts and prices. A set whose parts' sum differs from its price by more
// than 0.01 is written in red. Deleting a set takes its parts with it; deletes ask first. For
// printing the parts are the detail data and the sets the master data. Main thread only.

#include "forms/f_parentchild.h"

class QPushButton;
class TDBGrid;
class TFbDataSet;

class TfrmComplects : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmComplects(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* HeaderDS() const override;

  // True when the parts' sum and the price differ by more than 0.01 (exact decimals).
  static bool SumDiffers(const QVariant& calcSumm, const QVariant& price);

  void btnAddHeadClick();
  void btnDelHeadClick();
  void btnAddItemClick();
  void btnDelItemClick();

  TFbDataSet* fdsHeads = nullptr;
  TFbDataSet* fdsItems = nullptr;
  TDBGrid* edbHeads = nullptr;
  TDBGrid* edbItems = nullptr;
  QPushButton* btnAddHead = nullptr;
  QPushButton* btnDelHead = nullptr;
  QPushButton* btnAddItem = nullptr;
  QPushButton* btnDelItem = nullptr;

 private:
  bool FRereading = false;
};
