/*
 * Puts the classic bar windows and dialogs into the window registry and fills the bar slots,
 * through which other windows open these dialogs without knowing their classes.
 * RegisterBarClassicWindows needs no main window, since the slots it fills get their context at
 * each call. The deposit and container commands are bound to a main window, so
 * FillBarClassicCommands sets them separately once there is one.
 */
#include "u_barclassicreg.h"

#include "d_bardreport.h"
#include "d_calc.h"
#include "d_closeorder.h"
#include "d_containers.h"
#include "d_deposit.h"
#include "d_makediscount.h"
#include "d_orderstatus.h"
#include "f_bar.h"
#include "f_inventory.h"
#include "main/f_parentmain.h"
#include "registry/u_windowregistry.h"
#include "u_barslots.h"

namespace {

// The registry name is taken from the meta-object, so T needs its own Q_OBJECT; without it the
// entry would carry the base class's name.
template <class T>
TWindowEntry DialogEntry(const TListWindowDecl* declaration) {
  return {.ClassName = QString::fromLatin1(T::staticMetaObject.className()),
          .Make = [](const TWindowContext& context) -> TfrmParentBase* { return new T(context); },
          .Declaration = declaration};
}

// Always holds a value, so MakeDiscount may dereference it untested; callers ask for the login
// only after mrOk.
std::optional<TBarLogin> LoginOf(TdlgLogin* dlg) { return TBarLogin{dlg->UserID, dlg->UserRights}; }

void FillSlots() {
  TBarSlots& s = BarSlots();
  s.ChooseOrderState = [](const TWindowContext& context) -> std::optional<int> {
    TdlgOrderState* dlg = dlgOrderState(context);
    if (dlg->ShowModal() != mrOk || dlg->OrderState() < 0) return std::nullopt;
    return dlg->OrderState();
  };
  // Both sums are set before the dialog is shown, and a result other than mrOk gives nothing.
  s.CloseOrder = [](const TWindowContext& context, const TDecimal& orderSumm,
                    const TDecimal& payedSumm) -> std::optional<TBarLogin> {
    TdlgCloseOrder* dlg = dlgCloseOrder(context);
    dlg->SetOrderSumm(orderSumm);
    dlg->SetPayedSumm(payedSumm);
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    return LoginOf(dlg);
  };
  s.MakeDiscount = [](const TWindowContext& context, const TDecimal& docSumm,
                      const TDecimal& discountSumm) -> std::optional<TBarDiscount> {
    TdlgMakeDiscount* dlg = dlgMakeDiscount(context);
    dlg->SetDocSumm(docSumm);
    dlg->SetDiscountSumm(discountSumm);
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    return TBarDiscount{*LoginOf(dlg), dlg->DiscountSumm(), dlg->DiscountCode()};
  };
  s.Calc = [](const TWindowContext& context, const QPoint& at,
              const TDecimal&) -> std::optional<TDecimal> {
    TdlgCalc* dlg = dlgCalc(context);
    if (dlg->Popup(at.x(), at.y()) != mrOk || !dlg->HasResult()) return std::nullopt;
    // The result is cut to four decimals by rounding: 2.34567 comes back as 2.3457.
    return dlg->ExpResult().value<TDecimal>().Round(4);
  };
  s.DailyReport = [](const TWindowContext& context) { dlgBarDailyReport(context)->ShowModal(); };
}

}  // namespace

void RegisterBarClassicWindows(TWindowRegistry& registry) {
  registry.Register(
      WindowEntry<TfrmBar>(0, {}, {}, QStringLiteral("Чек-замовлення"), &TfrmBar::Declaration()));
  registry.Register(WindowEntry<TfrmInventory>(0, QStringLiteral("tbtInventory"), {},
                                               QStringLiteral("Інвентаризація"),
                                               &TfrmInventory::Declaration()));
  registry.Register(DialogEntry<TdlgContainers>(&TdlgContainers::Declaration()));
  registry.Register(DialogEntry<TdlgBarDailyReport>(&TdlgBarDailyReport::Declaration()));
  registry.Register(DialogEntry<TdlgDeposit>(&DepositStatements()));
  FillSlots();
}

// The commands keep the pointer to main, so it must outlive their use; a second call replaces them
// with ones for the new window.
void FillBarClassicCommands(TfrmParentMain* main) {
  TBarSlots& s = BarSlots();
  s.Deposit = [main](int orderId) { DepositCommand(main, orderId); };
  s.TakeContainer = [main] { TakeContainerCommand(main); };
}
