#pragma once
// TdlgTovarHistory: every booked movement of one goods item, optionally of one serial number,
// with the running rest; opens the highlighted document. Created once and reused.
//
// The serial filter is part of each request: ShowTovarHistory sets it for every opening, so a
// filter one caller chose never narrows the next caller's history. Main thread only.

#include "forms/f_parentdlg.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgTovarHistory : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarHistory(const TWindowContext& context, QWidget* parent = nullptr);

  int TovarID() const { return FTovarID; }
  // Reopens the history for the goods item with the current serial filter.
  void SetTovarID(int id);
  QString TovarName() const { return FTovarName; }
  void SetTovarName(const QString& name);
  QString TovarSerial() const { return FTovarSerial; }
  void SetTovarSerial(const QString& serial) { FTovarSerial = serial; }

  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;

  void btnGotoDocClick();
  void btnSelectTovarClick();
  void btnResetSerialClick();
  void btnShowRestSerialClick();

  TDBGrid* edbTovarHistory = nullptr;
  TFbDataSet* fdsTovarHistory = nullptr;
  QToolButton* btnGotoDoc = nullptr;
  QToolButton* btnSelectTovar = nullptr;
  QToolButton* btnResetSerial = nullptr;
  QToolButton* btnShowRestSerial = nullptr;

 private:
  void Reopen();
  int FTovarID = 0;
  QString FTovarName;
  QString FTovarSerial;
};

TdlgTovarHistory* dlgTovarHistory(const TWindowContext& context);
// The shared GoodsHistory slot: the history of a goods item, filtered to serial when given.
void ShowTovarHistory(const TWindowContext& context, int tovarId, const QString& name,
                      const QString& serial);
