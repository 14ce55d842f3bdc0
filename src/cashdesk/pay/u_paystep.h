#pragma once
// The sale screen's payment step and its helpers, apart from the sale screen's class: they take
// the program's main window and the receipt's id and work on the main window's connection.
// Main thread only.
//
//   btnPayWithBonusClick:  const TPayStepResult r = RunPaymentStep(main, receiptId);
//                          then refresh the header and, when r.HasPaid, show r.Paid in edtPayed;
//   edtPayedKeyPress:      PaidFieldText(text, key), then PaidFieldChange(...) for lblRest;
//   printed receipt:       BuildPaymentsArray(main, receiptId) as "payments".

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

#include "u_decimal.h"
#include "u_receiptpay.h"

class TfrmParentMain;

struct TPayStepResult {
  int PayForm = 0;
  bool HasPaid = false;
  TDecimal Paid;
  TDecimal Change;
};

// What the cashier chose in the dialog.
struct TPayStepChoice {
  TPaymentParts Parts;
  TPaymentLimits Limits;
};

// Fills and shows TdlgBonusCalcs for the receipt and writes the payment as one transaction.
// Throws EAbort (silent) when the cashier cancels or enters nothing, or when the payment is
// refused at writing (the reason shown); EFbError for a database error (nothing written).
TPayStepResult RunPaymentStep(TfrmParentMain* main, int checkId);
// The two halves of RunPaymentStep, for a caller that writes the payment together with other
// work: AskPayment fills and shows the dialog (EAbort when cancelled or nothing was entered);
// ExpectedPayment is what writing the choice gives by the dialog's balances; WritePayment
// writes it, inside the caller's scope of the main write transaction when there is one (then
// the caller commits), and throws EAbort after showing the reason when it is refused.
TPayStepChoice AskPayment(TfrmParentMain* main, int checkId);
TPaymentPlan ExpectedPayment(TfrmParentMain* main, int checkId, const TPayStepChoice& choice);
TPayStepResult WritePayment(TfrmParentMain* main, int checkId, const TPayStepChoice& choice);

// The receipt's payment forms as the printed receipt lists them: objects with "name", "value"
// and, when not null, "provided" and "remains".
nlohmann::ordered_json BuildPaymentsArray(TfrmParentMain* main, int checkId);

// The paid field's text after key, or nothing when the key is discarded: digits, "," and "."
// (typed as ",") are kept, backspace removes the last character.
std::optional<QString> PaidFieldText(const QString& text, QChar key);

// The change label for the paid field's text: "Решта: " and the change in the currency format,
// or empty when nothing is due back or the text is no number. A mixed payment (form 5) counts
// against its cash row; any other against the receipt's sum, and, when store, the typed
// amount is stored as the receipt's PAY_SUMM.
QString PaidFieldChange(TfrmParentMain* main, int checkId, const QString& text, bool store = true);
