#pragma once
// TdlgSelCustomers ("Вкажіть параметри відбору клієнтів"): the criteria the mass SMS selects
// clients by: memorable date in a span (over the new year when the start lies after the end),
// memorable year in a span, a purchase after a date, total purchases not below a sum. Each
// criterion is a check box enabling its inputs; OK is enabled while one is ticked and refuses
// a sum that is not a number. Made once and kept between uses. Main thread only.
#include <QDate>

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QCalendarWidget;
class QCheckBox;
class QLineEdit;
class QSpinBox;

class TdlgSelCustomers : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelCustomers(const TWindowContext& context, QWidget* parent = nullptr);

  bool MemDateUsed() const;
  QDate MemDateFrom() const;
  QDate MemDateTo() const;
  bool MemYearUsed() const;
  int MemYearFrom() const;
  int MemYearTo() const;
  bool PurchaseDateUsed() const;
  QDate PurchaseDate() const;
  bool PurchaseSummUsed() const;
  // Valid after OK.
  TDecimal PurchaseSumm() const { return FPurchaseSumm; }

  void btnOKClick() override;

  QCheckBox* chbMemDate = nullptr;
  QCalendarWidget* calMemDateFrom = nullptr;
  QCalendarWidget* calMemDateTo = nullptr;
  QCheckBox* chbMemYear = nullptr;
  QSpinBox* edtMemYearFrom = nullptr;
  QSpinBox* edtMemYearTo = nullptr;
  QCheckBox* chbPurchaseDate = nullptr;
  QCalendarWidget* calPurchaseDate = nullptr;
  QCheckBox* chbPurchaseSumm = nullptr;
  QLineEdit* edtPurchaseSumm = nullptr;

 private:
  void UpdateControls();
  TDecimal FPurchaseSumm;
};
