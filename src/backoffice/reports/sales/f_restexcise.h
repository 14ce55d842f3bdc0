#pragma once
// TfrmRpRestExcise ("Залишки акцизного товару", document type 76, menu only): the current rests
// of excise goods for one storage or all, with their movement history and price history.
// The list is re-read when the groups tree settles on another group (it is not filtered by
// it) and when another storage is chosen. Goods are changed in the goods card, never deleted
// from this report. A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpRestExcise : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpRestExcise(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();
  void InitializeForm() override;

  void DocHistory();
  void PriceHistory();
  void DeleteGoods();
  void EditGoods();

  TFbDataSet* fdsRestExcise = nullptr;
  TDBGrid* edbRestExcise = nullptr;

 protected:
  void ButtonClick(const QString& name) override;
  void GroupChanged() override { Reread(); }
  void AfterReread() override;
};
