#pragma once
// TdlgSerials ("Серійні номери"): the serial numbers recorded for one document line
// (C_EANSERIAL rows of DocID, DocType and PosID). A scanned code that is no goods code is
// recorded at once; the delete button removes the current row. Created once and reused.

#include "forms/f_parentdlg.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgSerials : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSerials(const TWindowContext& context, QWidget* parent = nullptr);

  void SetDocID(qint64 id) { FDocID = id; }
  void SetDocType(int type) { FDocType = type; }
  // Re-reads the line's serials (the layout saved before and loaded after).
  void SetPosID(qint64 id);
  void SetTovarCode(const QString& code) { FTovarCode = code; }
  qint64 DocID() const { return FDocID; }
  int DocType() const { return FDocType; }
  qint64 PosID() const { return FPosID; }

  void ScanOtherCode(const QString& code) override;
  void btnDeleteClick();

  TFbDataSet* fdsSerials = nullptr;
  TDBGrid* edbSerials = nullptr;
  QToolButton* btnDelete = nullptr;

 private:
  qint64 FDocID = 0;
  int FDocType = 0;
  qint64 FPosID = 0;
  QString FTovarCode;
};

TdlgSerials* dlgSerials(const TWindowContext& context);
