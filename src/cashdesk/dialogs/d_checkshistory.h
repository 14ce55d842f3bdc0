#pragma once
// TdlgChecksHistory ("Список покупок постійного клієнта"): a regular customer's committed
// receipts and bonus grants (each at its own date and time), the lines of the selected receipt
// and the discount rules that apply to the customer. The paid total and the discounts given
// count the receipts only: a bonus grant is not money the customer paid. A client card scan
// changes the customer; a receipt code or a goods barcode finds the receipt in the history.
// Created once. Main thread only.

#include "forms/f_parentdlg.h"

class QLabel;
class TDBGrid;
class TFbDataSet;

class TdlgChecksHistory : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgChecksHistory(const TWindowContext& context, QWidget* parent = nullptr);

  int ClientID() const { return FClientID; }
  // Loads the customer's history, rules and sums (a customer of type 0 is no regular one).
  void SetClientID(int id);

  // Client card (code type 7) and receipt code (type 3).
  void ScanDocumentCode(int codeType, qint64 id) override;
  // The newest of the customer's receipts with a line of that goods code.
  void ScanBarcode(const QString& code) override;

  TFbDataSet* fdsHistory = nullptr;
  TFbDataSet* fdsLines = nullptr;
  TFbDataSet* fdsReduce = nullptr;
  TDBGrid* edbHistory = nullptr;
  TDBGrid* edbLines = nullptr;
  TDBGrid* edbReduce = nullptr;
  QLabel* lblClientInfo = nullptr;
  QLabel* lblSumm = nullptr;

 private:
  void ShowSums();
  int FClientID = 0;
};

TdlgChecksHistory* dlgChecksHistory(const TWindowContext& context);
