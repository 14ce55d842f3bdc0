#pragma once
// TfrmCabareContainers: the cafe's containers (document type 41), each a goods item holding
// another in a capacity, kept at one storage and received at another. TfrmTovCatogeires: the
// goods categories (document type 63) that mark a goods item or a goods group. Both edit their
// rows in place. Main thread only.

#include "forms/f_parentchild.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmCabareContainers : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmCabareContainers(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  QAbstractItemModel* PrintingDS() const override;

  void btnAddClick();
  void btnDelClick();
  void btnChangeContainerClick();
  void btnChangeContentClick();

  TFbDataSet* fdsContainers = nullptr;
  TDBGrid* edbContainers = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnDel = nullptr;
  QToolButton* btnChangeContainer = nullptr;
  QToolButton* btnChangeContent = nullptr;
  QToolButton* btnContainerPlace = nullptr;

 private:
  // The goods picker into field of the current row, posted; false when cancelled.
  bool PickInto(const QString& field);
};

class TfrmTovCatogeires : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmTovCatogeires(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  QAbstractItemModel* PrintingDS() const override;

  void btnNewTovarClick();
  void btnDeleteTovarClick();
  void btnOKClick();
  // The picker of "Назва": a goods item for a goods row, a group otherwise.
  void NameButtonClick();

  TFbDataSet* fdsSelections = nullptr;
  TDBGrid* edbSelections = nullptr;
  QToolButton* btnNewTovar = nullptr;
  QToolButton* btnDeleteTovar = nullptr;
  QToolButton* btnOK = nullptr;
};
