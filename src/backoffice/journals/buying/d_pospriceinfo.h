#pragma once
// TdlgPosPriceInfo ("Інформація про рух позиції"): the prices one goods item had in the
// suppliers' price lists, newest first (GET_POSPRICEINFO). Read only; opened by the price-list
// and the supplier-order journals. Takes 80 percent of the monitor the main window is
// configured for. Main thread only.

#include "forms/f_parentdlg.h"

class QLabel;
class QScreen;
class TDBGrid;
class TFbDataSet;

class TdlgPosPriceInfo : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPosPriceInfo(const TWindowContext& context, QWidget* parent = nullptr);

  // Opens the goods item's price history.
  void SetTovarID(int id);
  int TovarID() const { return FTovarID; }
  // The panel above the grid: five blanks and the name.
  void SetTovarName(const QString& name);

  int ShowModal() override;

  QLabel* pnlTovarName = nullptr;
  TDBGrid* edbPriceInfo = nullptr;
  TFbDataSet* fdsPriceInfo = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  int FTovarID = 0;
};

// Shows the dialog for one goods item, modal.
void ShowPosPriceInfo(const TWindowContext& context, QWidget* parent, int tovarId,
                      const QString& tovarName);
