#pragma once
// TFiscalFields: what report templates print about the fiscal register, the last fiscal
// receipt and the last payment. Only the programs that print them carry one (the cash desk
// fills it from its register, the back office from the receipt or payment a journal shows);
// the main window hands it out, and the report functions give placeholders without it.

#include "link/u_pellix.h"

struct TFiscalFields {
  TPRROStatus Register;
  TFiscalReceiptParams Receipt;
  TPaymentParams LastPayment;

  // As start-up leaves them: the receipt check's address on checkHost, no payment (the
  // register's state is its owner's).
  void Reset(const QString& checkHost) {
    Receipt = TFiscalReceiptParams{};
    Receipt.CheckURL = checkHost + QString::fromLatin1(RROQRCodeURLPathAndQuery);
    LastPayment = TPaymentParams{};
  }
};
