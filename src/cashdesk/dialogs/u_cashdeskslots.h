#pragma once
// Cash-desk dialogs that the main window and the sale screen open without knowing their
// classes (the same seam as the shared dialogs). The program's one registration function
// (TfrmVimoMain::RegisterProgram) fills every slot at start, and a test runs it and fails on
// an empty one; a caller still says "not available" rather than fail (TSharedDialogs::
// NotAvailable). Main thread only.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TDecimal;
struct TPaymentParams;
struct TWindowContext;

struct TCashdeskSlots {
  // The sale screen's fiscal unit as the main window reaches it: receipts left open on earlier
  // days (run once after start), closing a fiscal shift, and the hardware-service printer's
  // receipt and daily cash report.
  std::function<void()> CheckPrevChecks;
  std::function<void(int shiftId)> CloseRROShift;
  std::function<void(qint64 checkId)> PrintCheckToPellix;
  std::function<void(const QDate& reportDate, const TDecimal& restSumm, const TDecimal& passSumm)>
      PrintDayreportToPellix;
  // The purchases and bonus grants of a regular customer.
  std::function<void(const TWindowContext&, int clientId)> ChecksHistory;
  // Which of a goods item's codes a receipt line carries: the chosen code, or nothing.
  std::function<std::optional<QString>(const TWindowContext&, int tovarId)> CorrectBarcode;
  // The fiscal document queue of this register.
  std::function<void()> FiscalQueue;
  // The money order of a recorded payment on the hardware-service printer.
  std::function<void(const TPaymentParams&)> PrintPaymentToPellix;

  // Every slot by name, so that the wiring test sees each one; a slot added above without a
  // line here fails to compile.
  template <class F>
  void ForEachSlot(F&& f) const {
    f("CheckPrevChecks", bool(CheckPrevChecks));
    f("CloseRROShift", bool(CloseRROShift));
    f("PrintCheckToPellix", bool(PrintCheckToPellix));
    f("PrintDayreportToPellix", bool(PrintDayreportToPellix));
    f("ChecksHistory", bool(ChecksHistory));
    f("CorrectBarcode", bool(CorrectBarcode));
    f("FiscalQueue", bool(FiscalQueue));
    f("PrintPaymentToPellix", bool(PrintPaymentToPellix));
  }
};
static_assert(sizeof(TCashdeskSlots) == 8 * sizeof(std::function<void()>),
              "list the new slot in ForEachSlot");

inline TCashdeskSlots& CashdeskSlots() {
  static TCashdeskSlots instance;
  return instance;
}
