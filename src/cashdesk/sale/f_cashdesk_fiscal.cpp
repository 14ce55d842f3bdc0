// The sale screen's side of the fiscal unit: the cash-desk slots it serves and the receipts
// left open on earlier days.

#include "core/u_logger.h"
#include "dialogs/d_seloptions.h"
#include "f_cashdesk.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_cashdeskslots.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_salefiscal.h"
#include "widgets/u_messages.h"

// Connects the program's cash-desk commands to the running sale screen and settles receipts left
// from earlier days. Each slot looks the screen up at the moment of the call, so the table can be
// filled before the screen exists. Most of the work then passes to the screen's fiscal object,
// while CheckPrevChecks runs on the screen itself.
void RegisterSaleScreenSlots() {
  // The sale screen is made once at start and lives until exit; before it exists (or after)
  // the command says it is not available.
  auto sale = [](const char* caption) -> TfrmCashdesk* {
    TfrmCashdesk* s = frmCashdesk();
    if (!s) TSharedDialogs::NotAvailable(QString::fromUtf8(caption));
    return s;
  };
  TCashdeskSlots& seam = CashdeskSlots();
  seam.CheckPrevChecks = [sale] {
    if (TfrmCashdesk* s = sale("Чеки попередніх днів")) s->CheckPrevChecks();
  };
  seam.CloseRROShift = [sale](int shiftId) {
    if (TfrmCashdesk* s = sale("Закриття фіскальної зміни")) s->Fiscal()->CloseRROShift(shiftId);
  };
  seam.PrintCheckToPellix = [sale](qint64 checkId) {
    if (TfrmCashdesk* s = sale("Друк чеку"))
      s->Fiscal()->PrintCheckToPellix(static_cast<int>(checkId));
  };
  seam.PrintDayreportToPellix = [sale](const QDate& reportDate, const TDecimal& restSumm,
                                       const TDecimal& passSumm) {
    if (TfrmCashdesk* s = sale("Друк денного звіту"))
      s->Fiscal()->PrintDayreportToPellix(reportDate, restSumm, passSumm);
  };
  seam.FiscalQueue = [sale] {
    if (TfrmCashdesk* s = sale("Черга фіскалізації")) s->Fiscal()->btnFiscalQueueClick();
  };
}

// Asks only when the receipts list is empty or not open; one receipt already in it skips the
// question.
void TfrmCashdesk::CheckPrevChecks() {
  if (fdsHeaders->Active() && fdsHeaders->RecordCount() > 0) return;
  TfrmParentMain* main = RequireHost().MainForm();
  const TFbParamList desk = {{QStringLiteral("P1"), main->Session().CachedeskID()}};
  // Only the first column, the count, is read; no row gives 0 as well.
  if (Value1(QStringLiteral("select checks_count, checks_summ from select_prevchecks(:P1)"), desk)
          .toInt() == 0)
    return;
  TdlgSelOptions* dlg = dlgSelOptions(Context());
  dlg->SetOptionsTitle(QStringLiteral("Що робити з вчорашніми чеками?"));
  dlg->SetOptionsItems(
      QStringList{QStringLiteral("Перемістити чеки на сьогодні"),
                  QStringLiteral("Не переміщувати чеки і здати касу заднім числом")});
  dlg->SetSelectedOption(0);
  // Closing the dialog without OK counts as leaving the receipts where they are, so it ends at the
  // reminder below.
  if (dlg->ShowModal() == mrOk && dlg->SelectedOption() == 0) {
    TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                         QStringLiteral("execute procedure move_checks(:P1)"), desk);
    fdsHeaders->FullRefresh();
    // Forced, because SyncLines otherwise keeps lines that are already open.
    SyncLines(true);
    return;
  }
  ShowInformation(QStringLiteral("Не забудьте здати вчорашню касу"), this);
}
