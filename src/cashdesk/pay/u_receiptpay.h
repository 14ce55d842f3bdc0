#pragma once
// Payment of a sales receipt: how the five parts the cashier entered (cash, card terminal,
// gift certificate, bonus account, bank transfer) become the receipt's payment form and its
// money rows, and writing them.
//
// PlanPayment is the pure decision. Its contract: the money booked equals the receipt's sum;
// cash beyond what the other parts leave is change and is not booked; the non-cash parts
// together never exceed the sum; bonus and certificate parts never exceed their balances.
// A single form that covers the sum gives that form; anything else is mixed (5) with one row
// per non-zero part. Amounts are rounded to kopecks first.
//
// PayReceipt writes one payment as one transaction on the main window's write transaction (or
// as a savepoint of a caller's scope of it, which then commits):
// the earlier rows of the receipt are withdrawn, the balances are read after that withdrawal
// (so re-paying a receipt may spend what its earlier payment held), the plan is made, its rows
// inserted and the header's form set. A refusal or a database error rolls everything back.
// Main thread only.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

#include "u_decimal.h"

class TfrmParentMain;

enum TPayForm {
  pfNone = 0,
  pfCash = 1,
  pfTransfer = 2,
  pfTerminal = 3,
  pfMixed = 5,
  pfCertificate = 6,
  pfBonus = 7
};

struct TPaymentParts {
  TDecimal Cash, Term, Cert, Bonus, Transfer;
};

// What the parts may use: the buyer's bonus balance and the scanned certificate's.
struct TPaymentLimits {
  TDecimal BonusTotal;
  TDecimal CertTotal;
  int CertificateAcc = 0;  // 0: no certificate scanned
};

struct TPaymentRow {
  int PayForm = 0;
  int PayType = 1;  // 3 for the cash part of a mixed payment
  TDecimal Summ;
  QString Destination;
};

struct TPaymentPlan {
  int PayForm = pfNone;  // pfNone: nothing was entered (the step ends silently)
  QList<TPaymentRow> Rows;
  // The amount the paid field shows; not set for a mixed payment.
  bool HasPaid = false;
  TDecimal Paid;
  TDecimal Change;  // cash handed back
  QString Error;    // the user's text of a refusal (then nothing is written)
  bool Refused() const { return !Error.isEmpty(); }
};

TPaymentPlan PlanPayment(const TPaymentParts& parts, const TDecimal& sum, const QString& number,
                         const TPaymentLimits& limits);

// A refused payment: the user's text (the dialog shows it and stays open).
class EPaymentRefused : public std::runtime_error {
 public:
  explicit EPaymentRefused(const QString& text)
      : std::runtime_error(text.toStdString()), FText(text) {}
  QString Text() const { return FText; }

 private:
  QString FText;
};

// The receipt's header as the payment reads it.
struct TReceiptHeader {
  int ID = 0;
  QString Number;
  QDate DocDate;
  int Buyer = 0;  // 0: none
  int Operator = 0;
  TDecimal Summ;
  int PayForm = 0;
};

// The receipt's header (read transaction); throws std::runtime_error for an unknown id.
TReceiptHeader ReadReceiptHeader(TfrmParentMain* main, int checkId);
// Balances over committed, undeleted money rows (read transaction).
TDecimal BonusBalance(TfrmParentMain* main, int buyer);
TDecimal CertificateBalance(TfrmParentMain* main, int account);

// Writes the payment (see the header comment) and returns the plan written. Throws
// EPaymentRefused for a refusal and EFbError for a database error; nothing stays written
// then. A plan with pfNone (nothing entered) writes nothing.
TPaymentPlan PayReceipt(TfrmParentMain* main, int checkId, const TPaymentParts& parts,
                        int certificateAcc);
