#pragma once
// TfrmOnlCockpit: the online shop's working screen (document type 73). The period's orders
// (several may be marked; an order without a shipment is drawn light yellow) with their client
// and delivery data and lines; the order's shipments one at a time with a pager, their editable
// tracking data, lines and status history; and the shipments made for the marked orders.
//
// GENERATE_ONL_SHIPMENT makes one shipment per order and refuses a second: the orders it
// refused are told with the reason, and the status bar counts only the shipments made. Main
// thread only.

#include "forms/f_parentchild.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDBGrid;
class TFbDataSet;

class TfrmOnlCockpit : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmOnlCockpit(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void PeriodChanged() override;

  // "%d / %d" of the current shipment among the order's, "0 / 0" without one.
  QString PagerText() const;
  void SetPager();
  void btnPriorClick();
  void btnNextClick();
  // "Сформувати відправлення" for the marked orders, or the current one when none is marked.
  void btnGenerateClick();
  void btnPostShipmentClick();
  void btnDelShipmentClick();

  TFbDataSet* fdsOrders = nullptr;
  TFbDataSet* fdsOrderBody = nullptr;
  TFbDataSet* fdsShipments = nullptr;
  TFbDataSet* fdsShipmentBody = nullptr;
  TFbDataSet* fdsHistory = nullptr;
  TDBGrid* edbOrders = nullptr;
  TDBGrid* edbOrderBody = nullptr;
  TDBGrid* edbShipmentBody = nullptr;
  TDBGrid* edbHistory = nullptr;
  QPlainTextEdit* memClient = nullptr;
  QPlainTextEdit* memShipping = nullptr;
  QLabel* lblPager = nullptr;
  QLineEdit* edtTracking = nullptr;
  QLineEdit* edtCarrier = nullptr;
  QDateEdit* edtShipDate = nullptr;
  QLineEdit* edtStatus = nullptr;
  QPushButton* btnPrior = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnGenerate = nullptr;
  QPushButton* btnPostShipment = nullptr;
  QPushButton* btnDelShipment = nullptr;

 private:
  void BuildLayout();
  void ShowOrderTexts();
  void PostShipment();
};
