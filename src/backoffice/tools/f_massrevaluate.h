#pragma once
// TfrmMassRevaluate ("Масова переоцінка товару", document type 66): a list of goods
// (S_MASSREVALUATE) filled by picking, scanning, whole groups or a supplier's deliveries, whose
// prices are then raised by a percent with a chosen rounding or set to the prices typed into
// the list (REVALUATE_BY_HANDS). Each goods item is listed and repriced once; both runs ask
// first and report how many goods got a new price, or why none did. Main thread only.

#include "forms/f_parentchild.h"
#include "u_fbdatabase.h"

class QSpinBox;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmMassRevaluate : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmMassRevaluate(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void ScanBarcode(const QString& code) override;

  void btnAddTovarClick();
  void btnAddGroupClick();
  void btnAddSupplierClick();
  void btnDeleteClick();
  void btnClearClick();
  void btnToPrintQueueClick();
  void btnRevaluatePercentClick();
  void btnRevaluatePricesClick();

  TFbDataSet* fdsRevaluateQueue = nullptr;
  TDBGrid* edbRevaluateQueue = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnAddGroup = nullptr;
  QToolButton* btnAddSupplier = nullptr;
  QToolButton* btnAddTovar = nullptr;
  QToolButton* btnClear = nullptr;
  QToolButton* btnToPrintQueue = nullptr;
  QToolButton* btnRevaluatePrices = nullptr;
  QSpinBox* edtPercent = nullptr;
  QToolButton* btnRevaluatePercent = nullptr;

 private:
  // One list row per goods code: a code already listed is made current instead.
  bool AddRow(int tovarId, const QString& code);
  // Runs REVALUATE_BY_HANDS; reports the outcome and shows the new prices.
  void Revaluate(const QVariant& percent, const QVariant& rounding);
  // An insert-from-select into the list, skipping goods already listed; false when refused.
  bool InsertMissing(const QString& select, const TFbParamList& params, QString* error);
};
