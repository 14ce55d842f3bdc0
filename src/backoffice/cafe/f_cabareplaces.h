#pragma once
// TfrmCabarePlaces: the cafe's structure (document type 39): the cafes, their halls, kitchens
// and bars, the tables of those, and the products each second-level place makes. Every grid
// edits its rows in place; a posted row is committed at once. Main thread only.

#include "forms/f_parentchild.h"

class TDBGrid;
class TFbDataSet;

class TfrmCabarePlaces : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmCabarePlaces(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  void InitializeForm() override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* HeaderDS() const override;

  // The goods picker of "Назва товару": a new production place for the chosen goods item.
  void AddProductClick();

  TFbDataSet* fdsCaffee = nullptr;
  TFbDataSet* fdsHalls = nullptr;
  TFbDataSet* fdsTables = nullptr;
  TFbDataSet* fdsReceipts = nullptr;
  TDBGrid* edbCaffee = nullptr;
  TDBGrid* edbHalls = nullptr;
  TDBGrid* edbTables = nullptr;
  TDBGrid* edbReceipts = nullptr;
};
