#pragma once
// TfrmRefReceipts: the recipe book (document type 23). The upper grid lists the recipes, the
// lower one the current recipe's components with the recipes of components expanded below
// them (read only: they belong to those recipes); a label between them shows the cost and
// price of the recipe's goods item and of its own components. The database refuses a recipe
// that would contain itself. Main thread only.

#include "forms/f_parentchild.h"

class QLabel;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmRefReceipts : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRefReceipts(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  void InitializeForm() override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* HeaderDS() const override;

  // The recipe's goods item; writing it moves to the recipe of that goods item.
  qint64 DocumentID() const override;
  void SetDocumentID(qint64 tovarId);

  void btnaddReceiptClick();
  void btnChangeReceiptClick();
  void btnCloneReceiptClick();
  void btnDelReceiptClick();
  void btnAddComponentClick();
  void btnDelComponentClick();
  // "Історія зміни цін" of the recipe's goods item, of the current component; a price set
  // there re-reads that row.
  void btnHeadPriceHistoryClick();
  void btnComponentPriceHistoryClick();
  // Rebuilds the cost label from the current recipe.
  void UpdateCostLabel();

  // The type an untyped line gets: the last type posted, 1 ("Рецепт") until then, as the
  // table takes only the types 1..5 and an untyped line must still post.
  int PrevComponentType = 1;

  TFbDataSet* fdsHeaders = nullptr;
  TFbDataSet* fdsComponents = nullptr;
  TDBGrid* edbHeaders = nullptr;
  TDBGrid* edbComponents = nullptr;
  QLabel* lblCakePrice = nullptr;
  QToolButton* btnaddReceipt = nullptr;
  QToolButton* btnChangeReceipt = nullptr;
  QToolButton* btnCloneReceipt = nullptr;
  QToolButton* btnDelReceipt = nullptr;
  QToolButton* btnAddComponent = nullptr;
  QToolButton* btnDelComponent = nullptr;
  QToolButton* btnHeadPriceHistory = nullptr;
  QToolButton* btnComponentPriceHistory = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  bool CurrentLineExpanded() const;
  void ShowPriceHistory(TFbDataSet* rows, const char* nameField, const char* idField);
  // Shows a database refusal's user text; false when something failed.
  bool Try(const std::function<void()>& work);
};
