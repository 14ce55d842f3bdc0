// The bar's tool bar: login, the order commands (on the order window opened last), preview and
// print, client choice, conversion into goods credit, cash, deposits, containers, the daily
// report, the cash handover with the day closing and the inventory.
#include <QAction>
#include <QApplication>
#include <QToolBar>

#include "cagents/d_selcagent.h"
#include "cash/d_passcash.h"
#include "core/u_logger.h"
#include "d_takemoney.h"
#include "f_tavlinmain.h"
#include "forms/f_parentchild.h"
#include "link/u_pellix.h"
#include "main/u_commandbar.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "u_barslots.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

// Describes the bar's tool bar as a table and carries out its commands. BuildToolBar turns each
// row into a button whose click runs the handler named in that row. The order commands act on
// FOrderWindow, which stays null until a login opens an order window and becomes null again when
// that window is destroyed. Preview and client choice go to the active window instead. Commands
// that depend on a slot or a registered window check for it first and tell the user when it is
// absent.
const TCommand<TfrmTavlinMain> kButtons[] = {
    {.Name = "tbtLogin",
     .Hint = "Зареєструватись",
     .Click = &TfrmTavlinMain::tbtLoginClick,
     .Settings = "ButtonLogin",
     .SeparatorAfter = true},
    {.Name = "tbtNewOrder",
     .Hint = "Нове замовлення",
     .Click = &TfrmTavlinMain::tbtNewOrderClick,
     .Settings = "ButtonNewOrder"},
    {.Name = "tbtApplyOrder",
     .Hint = "Змінити стан замовлення",
     .Click = &TfrmTavlinMain::tbtApplyOrderClick,
     .Settings = "ButtonApplyOrder"},
    {.Name = "tbtCancelOrder",
     .Hint = "Відхилити замовлення",
     .Click = &TfrmTavlinMain::tbtCancelOrderClick,
     .Settings = "ButtonCancelOrder",
     .SeparatorAfter = true},
    {.Name = "tbtPreview",
     .Hint = "Переглянути чек",
     .Click = &TfrmTavlinMain::tbtPreviewClick,
     .Settings = "ButtonPreview"},
    {.Name = "tbtPrint",
     .Hint = "Роздрукувати чек",
     .Click = &TfrmTavlinMain::tbtPrintClick,
     .Settings = "ButtonPrint",
     .SeparatorAfter = true},
    {.Name = "tbtSelectClient",
     .Hint = "Вибрати клієнта",
     .Click = &TfrmTavlinMain::tbtSelectClientClick,
     .Settings = "ButtonSelectClient"},
    {.Name = "tbtConvert",
     .Hint = "Перетворити у товарний кредит",
     .Click = &TfrmTavlinMain::tbtConvertClick,
     .Settings = "ButtonConvert",
     .SeparatorAfter = true},
    {.Name = "tbtCash",
     .Hint = "Прийом і видача готівки",
     .Click = &TfrmTavlinMain::tbtCashClick,
     .Settings = "ButtonCash"},
    {.Name = "tbtDeposit",
     .Hint = "Завдатки",
     .Click = &TfrmTavlinMain::tbtDepositClick,
     .Settings = "ButtonDeposit"},
    {.Name = "tbtTakeContainer",
     .Hint = "Прийняти контейнер",
     .Click = &TfrmTavlinMain::tbtTakeContainerClick,
     .Settings = "ButtonTakeContainer",
     .SeparatorAfter = true},
    {.Name = "tbtShowReport",
     .Hint = "Денний звіт",
     .Click = &TfrmTavlinMain::tbtShowReportClick,
     .Settings = "ButtonShowReport"},
    {.Name = "tbtPassCash",
     .Hint = "Здати касу",
     .Click = &TfrmTavlinMain::tbtPassCashClick,
     .Settings = "ButtonPassCash"},
    {.Name = "tbtInventory",
     .Hint = "Інвентаризація",
     .Click = &TfrmTavlinMain::tbtInventoryClick,
     .Rights = TCommandRights::Opener,
     .Settings = "ButtonInventory"},
};

}  // namespace

// Runs in the constructor, before the windows are registered, so the table can hold only handlers
// that look up their window or slot at the click.
void TfrmTavlinMain::BuildToolBar() {
  tlbMain = BuildCommandBar<TfrmTavlinMain>(this, kButtons, QSize(31, 31));
}

QList<QToolBar*> TfrmTavlinMain::ProgramToolBars() const { return {tlbMain}; }

// Searches by object name below the tool bar, so the name must match the table's exactly. The
// result is null for an unknown name or before BuildToolBar has run.
QAction* TfrmTavlinMain::Action(const char* name) const {
  return tlbMain ? tlbMain->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// The order commands go to the order window opened last; a window that lacks a command (the
// touch screen has no list commands) leaves it, and the user learns why.
namespace {
// The member is named by a string, so the compiler does not check it: a misspelt name ends in the
// message below.
void OrderCommand(QObject* window, const char* member, const QString& caption) {
  // With no order window the click does nothing and shows no message.
  if (!window) return;
  if (!InvokeOrderWindow(window, member))
    ShowInformation(
        QStringLiteral("Команда «%1» діє у списку замовлень, а не на сенсорному екрані.")
            .arg(caption));
}
}  // namespace

void TfrmTavlinMain::tbtNewOrderClick() {
  OrderCommand(FOrderWindow, "NewOrder", QStringLiteral("Нове замовлення"));
}

void TfrmTavlinMain::tbtApplyOrderClick() {
  // Tested before the state dialog opens, so nobody picks a state that has no order window to go
  // to.
  if (!FOrderWindow) return;
  if (!BarSlots().ChooseOrderState)
    return TSharedDialogs::NotAvailable(QStringLiteral("Статус замовлення"));
  const std::optional<int> state = BarSlots().ChooseOrderState(TWindowContext::Of(this));
  // An empty result means no state was chosen. Only 0 to 5 are passed on: 5 reaches the window,
  // while 6 or -1 is dropped without a message.
  if (!state || *state < 0 || *state > 5) return;
  if (!InvokeOrderWindow(FOrderWindow, "ChangeOrderState", *state))
    ShowInformation(QStringLiteral(
        "Команда «Змінити стан замовлення» діє у списку замовлень, а не на сенсорному екрані."));
}

void TfrmTavlinMain::tbtCancelOrderClick() {
  OrderCommand(FOrderWindow, "DelOrder", QStringLiteral("Відхилити замовлення"));
}

void TfrmTavlinMain::tbtPreviewClick() {
  // Uses the active list window, which need not be the order window: its document type decides
  // which template is previewed or designed.
  TfrmParentChild* child = ActiveListWindow();
  if (!child) return;
  // Ctrl held at the release opens the designer of the window's templates.
  if (QApplication::keyboardModifiers() & Qt::ControlModifier)
    Reports().DesignDocument(child->DocumentType());
  else
    Reports().PreviewDocument(child->DocumentType());
}

void TfrmTavlinMain::tbtPrintClick() {
  OrderCommand(FOrderWindow, "SaveDocToHistory", QStringLiteral("Роздрукувати чек"));
}

void TfrmTavlinMain::tbtSelectClientClick() {
  TdlgSelCAgent* picker = dlgSelCAgent(TWindowContext::Of(this));
  // Set at each click, before showing, because the dialog is shared and another caller may have
  // left a different client type in it.
  picker->SetCType(QStringLiteral("0,4"));
  if (picker->ShowModal() != mrOk) return;
  // The card code as a scanned code, sorted by the active window like any scan.
  auto* child = qobject_cast<TfrmParentBase*>(ActiveMDIChild());
  // The leading 0 is part of the code handed over: 12345678 arrives as 012345678. Without an
  // active child window the choice is dropped.
  if (child) child->ScanInput(QStringLiteral("0") + picker->CEAN8());
}

void TfrmTavlinMain::tbtConvertClick() {
  // Read once, before the question: the waiter lookup, the conversion and the log all use this
  // order even if the window's current order changes meanwhile.
  const int order = CurrentOrderID();
  if (order <= 0) {
    // CurrentOrderID gives 0 both without a window and without a selected order. Only the second
    // case gets the hint.
    if (FOrderWindow)
      ShowInformation(QStringLiteral("Виберіть замовлення, яке потрібно перетворити."));
    return;
  }
  if (!AskYesNo(QStringLiteral("Занести замовлення в товарний кредит?"), this)) return;
  // The goods credit is the waiter's, whoever converts it.
  const QVariant waiter = TFbQuery::SelectValue(fdbMain(), ftrRead(), kOrderWaiterSQL,
                                                {{QStringLiteral("DOC_ID"), order}});
  const TFbExecResult r =
      fdbMain()->Execute(kConvertOrderSQL, {{QStringLiteral("DOC_ID"), order},
                                            {QStringLiteral("INC_TYPE"), 39},
                                            {QStringLiteral("OUT_TYPE"), 19},
                                            {QStringLiteral("USER_ID"), waiter}});
  if (r.Ok()) {
    ShowInformation(QStringLiteral("Перетворення завершено успішно"), this);
    return;
  }
  // The database's refusal (paid, already converted, no client...) tells the waiter what to fix.
  LogLine(llError, QStringLiteral("Order %1 was not converted into goods credit: %2")
                       .arg(order)
                       .arg(r.UserMessage()));
  ShowError(QStringLiteral("Не вдалось перетворити чек у товарний кредит.\n") + r.UserMessage(),
            this);
}

void TfrmTavlinMain::tbtCashClick() { TakeMoneyCommand(this); }

// Needs both the slot and a current order; with an order id of 0 the click ends silently.
void TfrmTavlinMain::tbtDepositClick() {
  if (!BarSlots().Deposit)
    return TSharedDialogs::NotAvailable(QStringLiteral("Замовлення наперед"));
  const int order = CurrentOrderID();
  if (order > 0) BarSlots().Deposit(order);
}

void TfrmTavlinMain::tbtTakeContainerClick() {
  if (!BarSlots().TakeContainer)
    return TSharedDialogs::NotAvailable(QStringLiteral("Виберіть контейнер"));
  BarSlots().TakeContainer();
}

void TfrmTavlinMain::tbtShowReportClick() {
  if (!BarSlots().DailyReport) return TSharedDialogs::NotAvailable(QStringLiteral("Денний звіт"));
  BarSlots().DailyReport(TWindowContext::Of(this));
}

void TfrmTavlinMain::tbtPassCashClick() {
  TdlgPassCash* pass = dlgPassCash(TWindowContext::Of(this));
  // The day is closed only after an accepted handover by a worker with rights above 0; otherwise
  // the database is not touched here.
  if (pass->ShowModal() != mrOk || pass->UserRights <= 0) return;
  const TFbExecResult r =
      fdbMain()->Execute(kCloseDaySQL, {{QStringLiteral("CAFFEE_ID"), Session().StorageID()}});
  // Success is silent. On failure the message separates the two steps, so the user knows the cash
  // is already handed over and only the day is still open.
  if (r.Ok()) return;
  LogLine(llError, QStringLiteral("The day of cafe %1 was not closed: %2")
                       .arg(Session().StorageID())
                       .arg(r.UserMessage()));
  ShowError(QStringLiteral("Касу здано, але день не закрито:\n") + r.UserMessage(), this);
}

void TfrmTavlinMain::tbtInventoryClick() {
  const TWindowEntry* entry = WindowRegistry().ByClass(QStringLiteral("TfrmInventory"));
  if (!entry) return TSharedDialogs::NotAvailable(QStringLiteral("Інвентаризація"));
  // Passes its own button along with the Button way of opening, so the name here must stay equal
  // to the one in kButtons.
  OpenRegisteredWindow(*entry, TOpenVia::Button, Action("tbtInventory"));
}
