#pragma once
// TfrmDODelivery: the outgoing deliveries to buyers ("Видаткові накладні", document type 2).
// Besides the document base it remembers the price a buyer got (switch REMEMBER_CLIENT_PRICE:
// a changed selling price becomes the buyer's discount rule once the line is saved), reprices
// the lines when the header's mark-up changes, shows the official and the real total by
// position type above the lines, and tells the stock and newest price of the goods of a saved
// line on the status line. Converts into incoming deliveries (1), payments (8), bills (9) and
// goods credits (19). Main thread only.

#include "u_journaldecl.h"

class TfrmDODelivery : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDODelivery(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  void ContentsFieldChange(TFbDataSet& dataSet, int field) override;

  bool RememberClientPrice() const { return FRememberClientPrice; }
  // The totals label of the current delivery (empty without one).
  void UpdateTotals();
  // The status text after a line of goodsCode named goodsName was saved.
  QString StockMessage(const QString& goodsCode, const QString& goodsName);

 protected:
  void fdsHeadersBeforePost() override;

 private:
  void HeaderFieldChanged(int field);
  void LineSaved();
  void RememberPrice();

  bool FRememberClientPrice = false;
  bool FSellPriceEdited = false;
  bool FInMarkup = false;
};
