// The cash desk's commands that open dialogs and windows: warranty, client orders, time
// accounting, vet service, birthdays, cash in and out, the day's cash report, a client's
// purchases and the cash handover.
#include <QAction>

#include "cash/d_passcash.h"
#include "core/u_logger.h"
#include "d_birthdays.h"
#include "d_cashreport.h"
#include "d_takemoney.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "goods/d_guaranty.h"
#include "link/u_pellix.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "u_cashdeskslots.h"
#include "u_clock.h"

TfrmParentBase* TfrmVimoMain::OpenButtonWindow(const char* className, const char* button,
                                               const QString& caption) {
  const TWindowEntry* entry = WindowRegistry().ByClass(QString::fromLatin1(className));
  if (!entry) {
    TSharedDialogs::NotAvailable(caption);
    return nullptr;
  }
  TfrmParentBase* form = OpenRegisteredWindow(*entry, TOpenVia::Button, Action(button));
  // The commands know the window by the class it was registered under.
  if (form) form->setProperty(kRegisteredClass, QString::fromLatin1(className));
  return form;
}

void TfrmVimoMain::tbtGuarantyClick() {
  TfrmCashdesk* sale = Cashdesk();
  if (!sale) return;
  TdlgGuaranty* card = dlgGuaranty(TWindowContext::Of(this));
  // Every issue is a new card, never the last one edited.
  card->SetGuarantyID(-1);
  card->SetTovarName(sale->TovarName());
  card->SetTovarID(sale->TovarID());
  card->SetCheckID(static_cast<int>(sale->CheckID()));
  card->ShowModal();
}

void TfrmVimoMain::tbtOrderClick() {
  OpenButtonWindow("TfrmDIOrders", "tbtOrder", QStringLiteral("Клієнтські замовлення"));
}

void TfrmVimoMain::tbtTimeAccClick() {
  OpenButtonWindow("TfrmTimeAcc", "tbtTimeAcc", QStringLiteral("Облік часу"));
}

void TfrmVimoMain::tbtVetServiceClick() {
  // Read before the form opens: the new window becomes the active child.
  const int client = Cashdesk() ? Cashdesk()->ClientID() : 0;
  TfrmParentBase* vet =
      OpenButtonWindow("TfrmVetService", "tbtVetService", QStringLiteral("Ветслужба"));
  // Ids 1 and 2 are the system's own counterparties, never a client to carry over.
  if (vet && client > 2 && !InvokeChild(vet, "SetClientID", client))
    LogLine(llWarn, QStringLiteral("The vet-service form took no client (%1)").arg(client));
}

void TfrmVimoMain::tbtBirthdayClick() { dlgBirthdays(TWindowContext::Of(this))->ShowModal(); }

void TfrmVimoMain::tbsTakeMoneyClick() { TakeMoneyCommand(this); }

void TfrmVimoMain::tbtBalanceClick() { dlgCashReport(TWindowContext::Of(this))->ShowModal(); }

void TfrmVimoMain::tbtCheckHistoryClick() {
  if (!CashdeskSlots().ChecksHistory)
    return TSharedDialogs::NotAvailable(QStringLiteral("Список покупок постійного клієнта"));
  CashdeskSlots().ChecksHistory(TWindowContext::Of(this), Cashdesk() ? Cashdesk()->ClientID() : 0);
}

void TfrmVimoMain::tbtPassCashClick() {
  TdlgPassCash* pass = dlgPassCash(TWindowContext::Of(this));
  if (pass->ShowModal() != mrOk || pass->UserRights <= 0) return;
  // Today's handover ends today's receipts list; an earlier day's leaves it as it is.
  if (pass->ReportDate() == Clock().Now().date() && Cashdesk()) Cashdesk()->SetCashPassed(true);
  if (!pass->PrintReport()) return;
  if (!CashdeskSlots().PrintDayreportToPellix)
    return TSharedDialogs::NotAvailable(QStringLiteral("Друк денного звіту"));
  CashdeskSlots().PrintDayreportToPellix(pass->ReportDate(), pass->RestSumm(), pass->PassSumm());
}
