#pragma once
// TfrmServClients ("Загальний стан виконання замовлень", document type 61): the clients'
// service orders of the period (with "Показати всі невиконані замовлення" every order not yet
// done as well), written in the colour of their state. A report declaration (u_reportdecl.h).
// Main thread only.

#include "u_reportdecl.h"

class QCheckBox;

class TfrmServClients : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmServClients(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();
  // The text colour of a state; invalid for a value outside 0..4 (the grid's own).
  QColor StateColor(const QVariant& state) const;

  TFbDataSet* fdsServClients = nullptr;
  TDBGrid* edbServClients = nullptr;
  QCheckBox* chbShowAll = nullptr;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;
};
