#pragma once
// TdlgRestSerial: the serial numbers of one goods item that are in stock; the user picks one
// (TovarSerial) or opens its movement history. Created once and reused. Main thread only.

#include "forms/f_parentdlg.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgRestSerial : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgRestSerial(const TWindowContext& context, QWidget* parent = nullptr);

  int TovarID() const { return FTovarID; }
  void SetTovarID(int id);
  QString TovarName() const { return FTovarName; }
  void SetTovarName(const QString& name) { FTovarName = name; }
  // The current row's serial number; empty when the list is closed or the value is null.
  QString TovarSerial() const;
  void btnDocHistoryClick();

  TDBGrid* edbRestSerial = nullptr;
  TFbDataSet* fdsRestSerial = nullptr;
  QToolButton* btnDocHistory = nullptr;

 private:
  int FTovarID = 0;
  QString FTovarName;
};

TdlgRestSerial* dlgRestSerial(const TWindowContext& context);
