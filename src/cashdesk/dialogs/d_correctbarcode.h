#pragma once
// TdlgCorrectBarcode ("Уточнення коду товару"): which of a goods item's codes (its deliveries'
// internal codes and its catalogue codes, with the newest delivery's date and prices and the
// stock held under each) a receipt line carries. The caller sets TovarID, shows the dialog and
// reads TovarCode after OK (the button, Ctrl+Enter or a double click on the list). Created
// once. Main thread only.

#include "forms/f_parentdlg.h"

class TDBGrid;
class TFbDataSet;

class TdlgCorrectBarcode : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCorrectBarcode(const TWindowContext& context, QWidget* parent = nullptr);

  int TovarID() const { return FTovarID; }
  // Reopens the list for the goods item.
  void SetTovarID(int id);
  // INT_EAN13 of the selected row; empty without one.
  QString TovarCode() const;

  TDBGrid* edbCodes = nullptr;
  TFbDataSet* fdsCodes = nullptr;

 private:
  int FTovarID = 0;
};

TdlgCorrectBarcode* dlgCorrectBarcode(const TWindowContext& context);
