#pragma once
// TSaleScreenSide: what the sale screen's own objects (the fiscal module, the paid field) need
// of the screen that owns them: its receipts and the state of its lines and cash day. They
// get it at creation and reach nothing else of the screen. Main thread only.

class TFbDataSet;

class TSaleScreenSide {
 public:
  // The receipts of the screen; the current row is the current receipt.
  virtual TFbDataSet& Receipts() const = 0;
  // Today's cash has been handed over (no fiscal shift opens after it).
  virtual bool CashPassed() const = 0;
  // Posts the current receipt line in edit or insert when it is complete, else cancels it.
  virtual void SettleLines() = 0;

 protected:
  ~TSaleScreenSide() = default;
};
