#pragma once
// Cash-desk dialogs that the main window and the sale screen open without knowing their
// classes (the same seam as the shared dialogs). The dialog's own unit fills its slot at
// program start; an empty slot means the program has no such dialog, and the caller tells
// the user so (TSharedDialogs::NotAvailable). Main thread only.

#include <QString>

#include <functional>
#include <optional>

struct TPaymentParams;

struct TCashdeskSlots {
  // The purchases and bonus grants of a regular customer.
  std::function<void(int clientId)> ChecksHistory;
  // Which of a goods item's codes a receipt line carries: the chosen code, or nothing.
  std::function<std::optional<QString>(int tovarId)> CorrectBarcode;
  // The fiscal document queue of this register.
  std::function<void()> FiscalQueue;
  // The money order of a recorded payment on the hardware-service printer.
  std::function<void(const TPaymentParams&)> PrintPaymentToPellix;
};

inline TCashdeskSlots& CashdeskSlots() {
  static TCashdeskSlots instance;
  return instance;
}
