#pragma once
// TdlgCorBarcode ("Уточнення штрих-коду"): the internal and external codes of one incoming
// delivery line. Setting the goods (SetTovarID, after SetDeliveryID) proposes both codes from
// the goods' earlier deliveries and the price method of the settings; scans while open go to
// the edits by the main window's accounting method. Created once and reused.

#include "forms/f_parentdlg.h"

class QLineEdit;

class TdlgCorBarcode : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCorBarcode(const TWindowContext& context, QWidget* parent = nullptr);

  void SetDeliveryID(qint64 id) { FDeliveryID = id; }
  // posId names the line when the caller knows it (the goods may be on two lines); 0 looks
  // the line up by delivery and goods.
  void SetTovarID(qint64 tovarId, qint64 posId = 0);
  qint64 PosID() const { return FPosID; }
  QString ExtCode() const;
  QString IntCode() const;

  void ScanBarcode(const QString& code) override;

  QLineEdit* edtExtCode = nullptr;
  QLineEdit* edtIntCode = nullptr;

 private:
  qint64 FDeliveryID = 0;
  qint64 FTovarID = 0;
  qint64 FPosID = 0;
};

// True when code is 13 digits whose last is the check digit of the twelve before it.
bool IsValidEAN13(const QString& code);

TdlgCorBarcode* dlgCorBarcode(const TWindowContext& context);
