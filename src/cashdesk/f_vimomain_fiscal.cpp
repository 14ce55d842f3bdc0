// The main window's fiscal commands: X, Z and tax reports, service cash through the register
// and the cancellation of the current receipt. The work is the sale screen's; these check
// the register's state first and print the reports.

#include <QAction>
#include <QMenu>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "d_ecrcash.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_seloptions.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "u_prrodocs.h"
#include "u_salefiscal.h"
#include "widgets/u_messages.h"

namespace {

// The option dialog; true when OK came with the first item.
bool FirstOption(const TWindowContext& context, const QString& title, const QStringList& items) {
  TdlgSelOptions* dlg = dlgSelOptions(context);
  dlg->SetOptionsTitle(title);
  dlg->SetOptionsItems(items);
  // The first item is preselected, so pressing OK without touching the list counts as agreeing to
  // it.
  dlg->SetSelectedOption(0);
  return dlg->ShowModal() == mrOk && dlg->SelectedOption() == 0;
}

// The service's shift information. Without it there is nothing to compare and no report.
TPellixJson ShiftInfoOrAbort(TfrmCashdesk* sale) {
  TPellixJson info;
  // There are two ways to fail: the call itself returns false, or the reply is an object whose
  // "result" is "Error". An object without "result" reads as "NONE" and is accepted. The type is
  // tested first because value() needs an object.
  if (!sale->Fiscal()->GetRROShiftInfo(info) ||
      (info.is_object() && info.value("result", std::string("NONE")) == "Error"))
    ShowMessageAndAbort(QStringLiteral("Не вдається звязатися з сервером ПСУ."));
  return info;
}

}  // namespace

// With the Pellix printer on, the report is built from the service's shift information together
// with the shift's figures from the database. Otherwise a template is previewed, and shift and
// info are not used. Pellix() must exist when this is called.
void TfrmVimoMain::PrintShiftReport(TfrmCashdesk* sale, int shift, const TPellixJson& info,
                                    bool zReport) {
  if (Pellix()->PrinterEnabled())
    sale->Fiscal()->PrintXReportToPellix(shift, info, zReport,
                                         PrintDocs::ReadShiftDBInfo(*fdbMain(), shift));
  else
    Reports().PreviewDocument(
        3, zReport ? Pellix()->RROZReportTemplate() : Pellix()->RROXReportTemplate());
}

// Call once, after BuildToolBar(): a second call would connect the handlers again and run each
// command twice per click. The toolbar button and the first menu entry share the X report handler.
void TfrmVimoMain::ConnectFiscalCommands() {
  const struct {
    const char* Name;
    void (TfrmVimoMain::*Click)();
  } commands[] = {{"mniECRXReport", &TfrmVimoMain::tbtXReportClick},
                  {"mniECRZReport", &TfrmVimoMain::mniECRZReportClick},
                  {"mniRROTaxReport", &TfrmVimoMain::mniRROTaxReportClick},
                  {"mniECRMoveCash", &TfrmVimoMain::mniECRMoveCashClick},
                  {"mniRROCancelCheck", &TfrmVimoMain::mniRROCancelCheckClick}};
  // The member pointer is copied into the lambda because the commands array is gone by the time an
  // entry is clicked.
  for (const auto& c : commands)
    if (QAction* a =
            ppmMainbar ? ppmMainbar->findChild<QAction*>(QString::fromLatin1(c.Name)) : nullptr)
      connect(a, &QAction::triggered, this, [this, click = c.Click] { (this->*click)(); });
  if (QAction* x = Action("tbtXReport"))
    connect(x, &QAction::triggered, this, [this] { tbtXReportClick(); });
}

// The checks rely on ShowMessageAndAbort() not returning. The shift information is fetched only
// after the user agrees, and the shift stays open afterwards.
void TfrmVimoMain::tbtXReportClick() {
  const TPRROStatus& status = PRROStatus();
  if (!status.Available())
    ShowMessageAndAbort(QStringLiteral("Для цього робочого місця не налаштовано ПРРО"));
  if (!status.IsActiveShift())
    ShowMessageAndAbort(QStringLiteral("У вас немає активної фіскальної зміни"));
  TfrmCashdesk* sale = Cashdesk();
  if (!sale || !AskYesNo(QStringLiteral("Ви справді хочете роздрукувати Х-звіт?"), this)) return;
  const int shift = status.ActiveShiftID();
  PrintShiftReport(sale, shift, ShiftInfoOrAbort(sale), false);
}

void TfrmVimoMain::mniECRZReportClick() {
  if (!Pellix() || !Pellix()->Enabled())
    ShowMessageAndAbort(QStringLiteral("Це робоче місце не працює з ПРРО."));
  TfrmCashdesk* sale = Cashdesk();
  if (!sale) return;
  const TPRROStatus& status = PRROStatus();
  // An old shift is closed first, on its own and without a report. The current shift needs another
  // click.
  if (status.IsOldShift()) {
    sale->Fiscal()->CloseRROShift(status.OldShiftID());
    return;
  }
  if (!status.IsActiveShift())
    ShowMessageAndAbort(QStringLiteral("У вас немає активної фіскальної зміни."));
  const int shift = status.ActiveShiftID();
  const TDecimal cash = ActiveShiftCash();
  // The limit is 0.01: a balance of 0.01 passes without a question, while 0.02 is logged and has
  // to be confirmed.
  if (cash > TDecimal::FromMantissa(1, 2)) {
    LogLine(llInfo,
            QStringLiteral("Здача Z-звіту. По зміні %1 для ПРРО %2 залишок готівки становить %3")
                .arg(shift)
                .arg(RROID())
                .arg(cash.ToString(2), 8));
    if (!FirstOption(TWindowContext::Of(this), QStringLiteral("Ви не здали готівку з каси!"),
                     {QStringLiteral("Все одно зробити Z-звіт"),
                      QStringLiteral("Не робити Z-звіт, я спершу здам готівку")}))
      return;
  }
  // Must come before the shift is closed. If the service does not answer, the command aborts here
  // with the shift still open, instead of closing it with no data for its report.
  const TPellixJson info = ShiftInfoOrAbort(sale);
  sale->Fiscal()->CloseRROShift(shift);
  PrintShiftReport(sale, shift, info, true);
}

void TfrmVimoMain::mniRROTaxReportClick() {
  if (!PRROStatus().Available())
    ShowMessageAndAbort(QStringLiteral("Для цього робочого місця не налаштовано ПРРО"));
  // Without the printer the template is previewed straight away; the period is asked for only on
  // the way to the printer.
  if (!Pellix()->PrinterEnabled()) {
    Reports().PreviewDocument(3, Pellix()->RROTaxreportTemplate());
    return;
  }
  TdlgCorPeriod* period = dlgCorPeriod(TWindowContext::Of(this));
  if (period->ShowModal() != mrOk) return;
  if (TfrmCashdesk* sale = Cashdesk())
    sale->Fiscal()->PrintTaxReportToPellix(period->StartPeriod(), period->StopPeriod());
}

void TfrmVimoMain::mniECRMoveCashClick() {
  if (!Pellix() || !Pellix()->Enabled())
    ShowMessageAndAbort(QStringLiteral("Це робоче місце не працює з ПРРО."));
  TfrmCashdesk* sale = Cashdesk();
  if (!sale) return;
  // Held by reference on purpose: the test after CheckOpenRROShift() has to see the new state, not
  // a copy from before it.
  const TPRROStatus& status = PRROStatus();
  // Opening a new shift needs the user's consent. An active shift with status 0 goes through the
  // same call without a question.
  if (!status.IsActiveShift()) {
    if (!FirstOption(TWindowContext::Of(this), QStringLiteral("Немає активної фіскальної зміни"),
                     {QStringLiteral("Створити нову фіскальну зміну"),
                      QStringLiteral("Не створювати фіскальну зміну і скасувати операцію")}))
      return;
    sale->Fiscal()->CheckOpenRROShift();
  } else if (status.ActiveShiftStatus() == 0) {
    sale->Fiscal()->CheckOpenRROShift();
  }
  // Tested again because the opening may have failed; no cash is moved without an open shift.
  if (!status.IsActiveShift() || status.ActiveShiftStatus() == 0)
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  TdlgECRCash* dlg = dlgECRCash(TWindowContext::Of(this));
  dlg->SetCashToday(ActiveShiftCash());
  // The previous shift is the same register's newest earlier one (shift ids are shared by all
  // registers).
  dlg->SetCashYestday(PreviousShiftCash());
  dlg->SetSumm({});
  if (dlg->ShowModal() != mrOk) return;
  const TDecimal summ = dlg->Summ();
  // Zero and negative sums end the command after the message; the dialog is not shown again.
  if (summ <= TDecimal()) {
    ShowInformation(QStringLiteral("Вкажіть правильну суму."), this);
    return;
  }
  // The dialog's choice is translated into the code that the fiscal call takes: 0 becomes 4,
  // another choice becomes 2.
  sale->Fiscal()->DoRROCashinout(dlg->Operation() == 0 ? 4 : 2, summ);
}

// Without an enabled register this does nothing and shows no message, unlike the Z report and the
// cash movement.
void TfrmVimoMain::mniRROCancelCheckClick() {
  if (!Pellix() || !Pellix()->RROEnabled()) return;
  if (TfrmCashdesk* sale = Cashdesk()) sale->Fiscal()->CancelRROCheck(int(sale->CheckID()));
}
