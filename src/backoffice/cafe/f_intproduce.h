#pragma once
// TfrmDIProduce: the production sheets (document type 24). A sheet names a product with
// exactly one recipe and a quantity; the database builds its lines from the recipe and books
// a committed sheet. Both roads of choosing the product check the recipe, and a committed
// sheet stays as booked (a new sheet is started instead). Main thread only.

#include <optional>

#include "registry/u_shareddialogs.h"
#include "u_journaldecl.h"

class QToolButton;

class TfrmDIProduce : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIProduce(const TWindowContext& context, QWidget* parent = nullptr);

  static const TJournalDecl& Decl();
  static const TListWindowDecl& RegistryDecl();
  void InitializeForm() override;
  void FillHeaderPickLists() override;

  // "Вибрати товар зі списку" and the picker button of "Назва товару".
  void btnAddProduceClick();
  void TovarNameButtonClick();
  // "Переглянути рецепт".
  void btnMakeListClick();

  QToolButton* btnAddProduce = nullptr;
  QToolButton* btnMakeList = nullptr;

 protected:
  void fdsHeadersBeforePost() override;

 private:
  // The picked goods item when it has exactly one recipe; else the message and nothing.
  std::optional<TGoodsPick> PickProduct();
  // Puts the product on the current sheet, or on a new one when the current sheet has
  // another product or is committed, and posts it with quantity 1.
  void SetProduct(const TGoodsPick& product);
  bool FEditOfCommitted = false;
};
