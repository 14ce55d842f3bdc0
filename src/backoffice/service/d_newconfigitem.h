#pragma once
// TdlgNewConfigItem: the program, layer name and parameter of a new configuration block.

#include "forms/f_parentdlg.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TdlgNewConfigItem : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgNewConfigItem(const TWindowContext& context, QWidget* parent = nullptr);

  // Empty when the control is disabled.
  QString ConfType() const;
  QString ConfName() const;
  QString ConfParam() const;
  void cmbTypeChange();

  QComboBox* cmbType = nullptr;
  QComboBox* cmbName = nullptr;
  QLineEdit* edtParam = nullptr;
  QLabel* lblHint = nullptr;
};
