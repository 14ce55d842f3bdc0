#pragma once
// TfrmRpRestsNow ("Залишки товару на даний момент", document type 28): the rest of every goods
// item per storage on the period's start date, for the group chosen in the groups tree, and
// the actions on stock taken from it: write-off, move and order (from the grid's menu), the
// mass price change, the goods card, deleting the goods item, and its document, price and
// serial-number history. A report declaration (u_reportdecl.h) with these hooks.
//
// Write-offs and moves take the stock from the row's own storage; the mass price change
// writes every price row of the listed rows in one transaction and tells the outcome (nothing
// is written when one row fails). Main thread only.

#include <memory>

#include "u_decimal.h"
#include "u_reportdecl.h"

class QAction;
class QMenu;
class TTagPanelBuilder;

class TfrmRpRestsNow : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpRestsNow(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmRpRestsNow() override;
  static const TReportDecl& Decl();

  void InitializeForm() override;
  void LoadFormSettings() override;
  // The mass price change over the rows as currently filtered; the number of price rows
  // written (0 when the change failed: the user is told why).
  int ChangePrices(int percent, int roundup, const TDecimal& NewPrice, const QString& Reason);

  // The commands (buttons, grid menu, keys).
  void EditTovar();
  void DeleteTovar();
  void TovarHistory();
  void PriceHistory();
  void SerialRests();
  void MassRevaluation();
  void WriteOff();
  void MoveTovar();
  void OrderTovar();
  void ShowAvailableToggled(bool down);
  void ShowSoldOutToggled(bool down);
  void TagFilterSwitched(bool on);
  void TagFilterChanged();

  TFbDataSet* fdsRestsNow = nullptr;
  TDBGrid* edbRestsNow = nullptr;
  QToolButton* btnShowAvailable = nullptr;
  QToolButton* btnShowSoldOut = nullptr;
  QMenu* pmRests = nullptr;
  QAction* mniWriteOff = nullptr;
  QAction* mniMove = nullptr;
  QAction* mniOrder = nullptr;

 protected:
  void OpenDeclared() override;
  void AfterReread() override;
  void ButtonClick(const QString& name) override;
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  void UpdateTotal();
  bool CurrentRowValid() const;
  std::unique_ptr<TTagPanelBuilder> FTagBuilder;
  QWidget* FTagArea = nullptr;
  bool FShowTotal = true;
};
