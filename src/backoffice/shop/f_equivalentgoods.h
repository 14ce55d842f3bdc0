#pragma once
// TfrmEquivalentGoods: groups of interchangeable goods (document type 54) and their goods with
// the goods card's newest prices. Goods without a card are listed too (without prices), so
// that every member can be seen and removed. Main thread only.

#include "forms/f_parentchild.h"

class QPushButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;

class TfrmEquivalentGoods : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmEquivalentGoods(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  // "Додати нову групу товарів": a group named after the chosen goods item, filled by the
  // database (a failure is told; the group stays, empty).
  void btnAddGroupClick();
  void btnAddTovarClick();
  void btnDelTovarClick();

  TFbDataSet* fdsEquivalents = nullptr;
  TFbDataSet* fdsEquiTovar = nullptr;
  TDBGrid* edbEquivalents = nullptr;
  TDBGrid* edbEquiTovar = nullptr;
  TDBNavigator* navEquivalents = nullptr;
  QPushButton* btnAddGroup = nullptr;
  QPushButton* btnAddTovar = nullptr;
  QPushButton* btnDelTovar = nullptr;
};
