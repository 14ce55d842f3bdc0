#pragma once
// What the bar's windows reach of each other without knowing their classes.
//
// The bar dialogs of other units (order state, close order, discount, the calculator keypad,
// the daily report, deposits and containers) are slots that the dialog's own unit fills at
// program start, from TfrmTavlinMain::RegisterWindows; an empty slot means the program has no
// such dialog and the caller says so (TSharedDialogs::NotAvailable).
//
// The order windows (the classic list and the touch screen) offer the main window's commands
// as Q_INVOKABLE members, called by name (InvokeOrderWindow):
//   void NewOrder(); void DelOrder(); void ChangeOrderState(int state); void SaveDocToHistory();
//   void ReloadUserSettings();
//   int CurrentOrderID();        // the current order, 0 without one
//   int CurrentOrderWaiterID();  // its waiter, 0 without one
//   int CurrentOrderState();     // its state 0..5, -1 without an order
// A window without a member simply does not take that command. Main thread only.

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

#include "u_decimal.h"

class QObject;
struct TWindowContext;

// The worker who confirmed a dialog that logs in (its base is the login dialog).
struct TBarLogin {
  int UserID = -1;
  int UserRights = -1;
};

struct TBarDiscount {
  TBarLogin Login;
  TDecimal DiscountSumm;
  QString DiscountCode;  // a scanned card; empty for a manual discount
};

struct TBarSlots {
  // TdlgOrderState: the chosen state 0..5, nothing on Cancel (or OK without a choice).
  std::function<std::optional<int>(const TWindowContext&)> ChooseOrderState;
  // TdlgCloseOrder with the order's sum and the paid sum: the login on OK, nothing on Cancel.
  std::function<std::optional<TBarLogin>(const TWindowContext&, const TDecimal& orderSumm,
                                         const TDecimal& payedSumm)>
      CloseOrder;
  // TdlgMakeDiscount with the document's sum and the discount so far.
  std::function<std::optional<TBarDiscount>(const TWindowContext&, const TDecimal& docSumm,
                                            const TDecimal& discountSumm)>
      MakeDiscount;
  // TdlgCalc popped up at a global position with a start value: the result on OK.
  std::function<std::optional<TDecimal>(const TWindowContext&, const QPoint& at,
                                        const TDecimal& value)>
      Calc;
  // TdlgBarDailyReport, modal.
  std::function<void(const TWindowContext&)> DailyReport;
  // Advance payment of an order (its id), and the container take-in.
  std::function<void(int orderId)> Deposit;
  std::function<void()> TakeContainer;
};

TBarSlots& BarSlots();

class QWidget;
// The keypad at a global position, or a typed number where the program has no keypad; nothing
// when cancelled or not a number.
std::optional<TDecimal> AskBarNumber(const TWindowContext& context, const QPoint& at,
                                     const TDecimal& value, QWidget* parent);

// Calls a member of an order window by name; false when the window lacks it.
bool InvokeOrderWindow(QObject* window, const char* member);
bool InvokeOrderWindow(QObject* window, const char* member, int argument);
// An int-returning member (CurrentOrderID...), fallback when the window lacks it.
int OrderWindowValue(QObject* window, const char* member, int fallback);
