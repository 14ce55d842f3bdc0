#pragma once
// TdlgShowCheck ("Перегляд чеку"): one receipt with its fiscal number, read only: a past
// receipt (perhaps registered with the tax service) is changed only through a return, which
// btnReturn asks for (modal result mrReturn). Created once. Main thread only.

#include "forms/f_parentdlg.h"

class QLabel;
class QPushButton;
class TDBGrid;
class TFbDataSet;

// The modal result that asks the sale screen for a return of the receipt.
inline constexpr int mrReturn = 12;

class TdlgShowCheck : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgShowCheck(const TWindowContext& context, QWidget* parent = nullptr);

  int CheckID() const { return FCheckID; }
  // Reads the receipt's lines and its header line.
  void SetCheckID(int id);

  TDBGrid* edbLines = nullptr;
  TFbDataSet* fdsLines = nullptr;
  QLabel* pnlHeaderinfo = nullptr;
  QPushButton* btnReturn = nullptr;

 protected:
  void FormShow() override;

 private:
  int FCheckID = 0;
};

TdlgShowCheck* dlgShowCheck(const TWindowContext& context);
