#pragma once
// TfrmDIPrices: the suppliers' price lists ("Прайси", document type 18): one header per
// supplier and date, one line per goods item with the supplier's article and name and up to
// three prices. Lines can be ticked ("Вибрано": kept in the check list while the price list
// stays chosen, never written); deleted price lists of a supplier can be cleaned away; the
// optimal price list is generated from the price lists or from the deliveries' purchase
// prices. The price history and the supplier articles of a line open from the buttons under
// the lines. Main thread only.

#include "u_journaldecl.h"

class QToolButton;

class TfrmDIPrices : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIPrices(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  void LoadFormSettings() override;

  const QStringList& CheckList() const { return GlobalCheckList; }
  // "Група <group>. <n> позицій." above the lines.
  void UpdateLinesLabel();

  // Clean-up of the selected supplier's deleted price lists, after the user's Yes.
  void btnCleanPricesClick();
  void btnPosInfoClick();
  void btnArticlesClick();
  // The optimal price list: the generation dialog, then GENERATE_PRICE; false when it was
  // cancelled or failed (the failure is shown).
  bool GenerateOptimalPrice();
  void btnGenPriceClick() { GenerateOptimalPrice(); }

  QToolButton* btnCleanPrices = nullptr;
  QToolButton* btnPosInfo = nullptr;
  QToolButton* btnArticles = nullptr;
  QToolButton* btnGenPrice = nullptr;

 private:
  void TickChanged();
  qint64 FChosenPriceList = -1;
};
