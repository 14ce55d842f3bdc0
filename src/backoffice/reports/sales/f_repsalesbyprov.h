#pragma once
// TfrmRpSalesByProvider ("Статистика продаж по постачальниках", document type 58): the
// suppliers and, for the chosen one, its goods with their rests, weekly sales and the
// quantity on the supplier's open order. Typing a quantity into "Замовлення" and leaving the
// row sets that quantity on the order (ADDITEM_TO_ORDER sets, never adds, so posting a row
// twice orders it once). A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class QDateEdit;

class TfrmRpSalesByProvider : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpSalesByProvider(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  int GetStorage() override;
  void SetStorage(int id) override;
  void UpdateTotals();
  void GotoOrder();

  TFbDataSet* fdsSuppliers = nullptr;
  TFbDataSet* fdsSalesByProv = nullptr;
  TDBGrid* edbSalesByProv = nullptr;
  QComboBox* cmbStorage = nullptr;
  QDateEdit* edtDateFrom = nullptr;
  QLabel* lblTotals = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;

 private:
  void InputChanged();
};
