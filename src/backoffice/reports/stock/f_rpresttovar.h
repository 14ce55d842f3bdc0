#pragma once
// TfrmRpRestTovar ("Рух і залишок товару", document type 37): per goods item of the group
// chosen in the groups tree, the quantity and value at the start of the period, what came in
// and went out, and the end; goods below their minimum drawn red. From it the user orders from
// suppliers: every missing item at once, the goods one supplier brings, or the current item
// into an open order (the open orders of the period stand as buttons, each opening
// TdlgExtOrderInfo). A report declaration (u_reportdecl.h) with these hooks.
//
// Order building walks every row; rows that cannot be ordered (no goods id, nothing to order)
// are skipped and listed to the user; an order and its lines are stored in one transaction.
// The supplier of "Замовити товари, що привозить обраний постачальник" is the one chosen in
// the picker, shown beside the buttons, and its own filter is used. Main thread only.

#include "u_decimal.h"
#include "u_reportdecl.h"

class QAction;
class QButtonGroup;
class QMenu;
class QPushButton;

class TfrmRpRestTovar : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpRestTovar(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  // The order buttons: the open supplier orders of the period, rebuilt.
  void BuildOrderButtons();
  void OrderButtonClick(int orderId);
  void SelectSupplier();
  // The new order's id (0 when nothing was stored: the user was told why).
  int OrderAllMissing();
  int OrderSupplierGoods();
  void OrderSelected();
  void WriteOff();
  void MoveTovar();
  void PriceHistory();
  void SetShowAll(int mode);

  TFbDataSet* fdsTovarMove = nullptr;
  TDBGrid* edbTovarMove = nullptr;
  QWidget* pnlOrders = nullptr;
  QButtonGroup* grpOrders = nullptr;
  QButtonGroup* grpShow = nullptr;
  QLabel* lblSupplier = nullptr;
  QMenu* pmMoves = nullptr;
  QAction* mniWriteOff = nullptr;
  QAction* mniMove = nullptr;
  QAction* mniOrder = nullptr;
  int LeftBorder = 3;
  int ShowAll = 2;
  QVariant SupplierFilter;  // EXTCAGENT: null, or the supplier whose goods are listed
  int SupplierID = 0;       // the counterparty last chosen in the picker

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  QPushButton* AddOrderButton(int orderId, const QString& caption);
  // Stores an order with the lines of every row below its minimum; skipped rows are listed.
  int StoreOrder(const QVariant& supplier, bool withNote);
};
