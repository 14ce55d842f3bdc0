#pragma once
// TdlgOrderTovar ("Замовлення товару"): orders a quantity of one goods item from the supplier
// of one of its deliveries, into that supplier's open (uncommitted) order or a new one. Made
// once and reused; callers set TovarID. The quantity is checked before anything is written,
// and the order and its line are stored in one transaction, so a refused quantity never
// leaves an empty order behind. Main thread only.

#include "forms/f_parentdlg.h"

class QLabel;
class QLineEdit;
class TDBGrid;
class TFbDataSet;
struct TDataSetDecl;

class TdlgOrderTovar : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgOrderTovar(const TWindowContext& context, QWidget* parent = nullptr);

  void FormCreate() override;
  int TovarID() const { return FTovarID; }
  void SetTovarID(int id);
  // The order the last OK wrote into (0 when none).
  int OrderID = 0;

  QLabel* lblTovarName = nullptr;
  TDBGrid* edbDeliveries = nullptr;
  TFbDataSet* fdsDeliveries = nullptr;
  QLineEdit* edtAmount = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  int FTovarID = -1;
};

// The deliveries list's dataset (the rests report declares it for the window SQL test).
const TDataSetDecl& Tovar4OrderDataSetDecl();

TdlgOrderTovar* dlgOrderTovar(const TWindowContext& context);
