// The workers window's debts page: the worker's goods credit and advances in the window's
// period, and the commands that pay an advance, settle the goods credit and add goods to it.
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cagents/d_payment.h"
#include "d_paycredyt.h"
#include "f_workers.h"
#include "forms/u_gridnavigator.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Document type that btnGotoCreditsClick hands to ShowDocument.
const int kGoodsCreditType = 19;

// Runs work in one transaction of the write connection; a refusal is shown, nothing of the
// work stays, and false comes back.
template <class F>
bool InOneTransaction(const TWindowContext& context, QWidget* owner, const QString& failure,
                      F work) {
  // The scope lives inside the try block, so unwinding destroys it before the handler runs: the
  // error box never waits for the user with this transaction still open. Only EFbError is turned
  // into a message and false; other exceptions leave through the caller.
  try {
    TFbTransactionScope scope(*context.Write);
    work();
    scope.Commit();
    return true;
  } catch (const EFbError& e) {
    ShowError(failure + QLatin1Char('\n') + e.ForUser(), owner);
    return false;
  }
}

}  // namespace

// GridPanel supplies the page with its grid and navigator, and the command bar goes below them.
// Each entry of the table pairs a click method with the member that receives its button; it holds
// member pointers, not objects, so one static table serves every window.
QWidget* TfrmRWorkers::BuildDebtsPage(QWidget* parent) {
  QWidget* page = GridPanel(parent, "tsCredits", edbCredits, &navCredits, "navCredits",
                            {TDBNavigator::nbFirst, TDBNavigator::nbLast});
  auto* bar = new QHBoxLayout;
  static const TCommand<TfrmRWorkers> kCommands[] = {
      {.Name = "btnAvans",
       .Caption = "Аванс",
       .Hint = "Аванс",
       .Click = &TfrmRWorkers::btnAvansClick,
       .Button = &TfrmRWorkers::btnAvans},
      {.Name = "btnClearAll",
       .Caption = "Розрахувати",
       .Hint = "Розрахувати",
       .Click = &TfrmRWorkers::btnClearAllClick,
       .Button = &TfrmRWorkers::btnClearAll},
      {.Name = "btnSelectTovar",
       .Caption = "Товар у кредит",
       .Hint = "Вибрати товар зі списку",
       .Click = &TfrmRWorkers::btnSelectTovarClick,
       .Button = &TfrmRWorkers::btnSelectTovar},
      {.Name = "btnGotoCredits",
       .Caption = "Товарний кредит",
       .Hint = "Дивитись товарний кредит",
       .Click = &TfrmRWorkers::btnGotoCreditsClick,
       .Button = &TfrmRWorkers::btnGotoCredits},
  };
  AddCommandButtons<TfrmRWorkers>(this, page, bar, kCommands, {.Style = Qt::ToolButtonTextOnly});
  bar->addStretch();
  // The cast relies on GridPanel giving the page a QVBoxLayout; another layout type there would
  // make it undefined behaviour.
  static_cast<QVBoxLayout*>(page->layout())->addLayout(bar);
  return page;
}

QAbstractItemModel* TfrmRWorkers::PrintingDS() const { return edbCredits->Model(); }

// Sets the parameters only. The rows on screen stay those of the old period until the caller syncs
// fdsCredits, as PeriodChanged does.
void TfrmRWorkers::BindPeriod() {
  fdsCredits->SetParam(QStringLiteral("START_DATE"), StartDate());
  fdsCredits->SetParam(QStringLiteral("STOP_DATE"), StopDate());
}

void TfrmRWorkers::PeriodChanged() {
  // Only the debts depend on the period: the workers list keeps its current row.
  BindPeriod();
  // With the workers list closed there is no master row to sync to, but the new dates are already
  // bound for a later opening.
  if (!fdsWorkers->Active()) return;
  // While the window is opening, the debts are synced without saving or reloading the form
  // settings.
  if (FOpening) {
    fdsCredits->SyncWithMaster();
    return;
  }
  // The settings are saved before the sync and reloaded after it, so what the user had set up is
  // captured before the rows are replaced.
  SaveFormSettings();
  fdsCredits->SyncWithMaster();
  ReloadFormSettings();
}

// Asks the procedure WORKER_CAGENT for the counterparty and for how many match. A closed list, no
// current row or a row still being inserted gives -1 without a message, even with refuse set.
// Without refuse the procedure's id comes back as it is, and a NULL reads as 0, so callers must
// test for an id above 0 rather than compare with -1.
int TfrmRWorkers::WorkerCagent(bool byAlias, bool refuse) {
  if (!fdsWorkers->Active() || fdsWorkers->RecNo() < 0 ||
      fdsWorkers->State() == TFbDataSetState::Insert)
    return -1;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select CAGENT_ID, MATCHES from WORKER_CAGENT(:ID, :BY_ALIAS)"));
  q.SetParam(QStringLiteral("ID"), fdsWorkers->FieldValue(QStringLiteral("ID")));
  q.SetParam(QStringLiteral("BY_ALIAS"), byAlias ? 1 : 0);
  q.ExecQuery();
  // An empty result counts as no id and no matches, which leads to the "not found" text below.
  const int id = q.Eof() ? -1 : q.Value(QStringLiteral("CAGENT_ID")).toInt();
  const int matches = q.Eof() ? 0 : q.Value(QStringLiteral("MATCHES")).toInt();
  q.Close();
  if (id > 0 || !refuse) return id;
  // The warning quotes the name that was searched for: FNAME for the short name, otherwise NAME
  // and SURNAME joined by a space. With 0 matches it says none was found; with, say, 3 it gives
  // the count and asks to leave one.
  const QString name = byAlias ? fdsWorkers->FieldValue(QStringLiteral("FNAME")).toString()
                               : fdsWorkers->FieldValue(QStringLiteral("NAME")).toString() +
                                     QLatin1Char(' ') +
                                     fdsWorkers->FieldValue(QStringLiteral("SURNAME")).toString();
  const QString field =
      byAlias ? QStringLiteral("зі скороченою назвою") : QStringLiteral("з назвою");
  ShowWarning(
      matches == 0
          ? QStringLiteral(
                "Не знайдено контрагента %1 \"%2\": борги працівника записуються на нього.")
                .arg(field, name)
          : QStringLiteral("Контрагентів %1 \"%2\" кілька (%3): залиште одного, щоб записати "
                           "борги працівника.")
                .arg(field, name)
                .arg(matches),
      this);
  return -1;
}

// Opens the payment dialog prefilled as an outgoing payment from our own counterparty to the
// worker's, with a zero sum for the user to fill in. The debts are re-read only after OK.
void TfrmRWorkers::btnAvansClick() {
  const int cagent = WorkerCagent(false, true);
  if (cagent <= 0) return;
  TdlgPayment* d = dlgPayment(Context());
  d->SetPaymentID(-1);
  d->SetSenderID(IntCagent());
  d->SetReceiverID(cagent);
  d->SetIncoming(false);
  d->SetPayForm(2);
  d->SetSumm(TDecimal());
  d->SetReason(QStringLiteral("Аванс"));
  d->SetCource(1);
  d->SetCurrency(1);
  d->SetUserID(UserID());
  // The payment dialog stores and books in one transaction and shows its own failures.
  if (d->ShowModal() == mrOk) fdsCredits->FullRefresh();
}

// Works in three steps: mark the worker's open goods credit rows with MOVEOUT = 1, let the dialog
// settle them, and take the marks back unless it ended with OK. The marks are committed before the
// dialog opens, so no transaction of this method is held while the user decides.
void TfrmRWorkers::btnClearAllClick() {
  const int cagent = WorkerCagent(false, true);
  if (cagent <= 0) return;
  // Only the rows marked here are unmarked again on Cancel: rows queued before stay queued.
  QList<int> marked;
  const TFbParamList byCagent{{QStringLiteral("CAGENT"), cagent}};
  if (!InOneTransaction(
          Context(), this, QStringLiteral("Не вдалося позначити товарний кредит до розрахунку."),
          [&] {
            TFbQuery q(Context().Database, Context().Write);
            q.SetSQL(
                QStringLiteral("select ID from S_TOVARCREDYT where CAGENT_ID = :CAGENT and "
                               "coalesce(MOVEOUT, 0) = 0 order by ID"));
            q.SetParams(byCagent);
            // All ids are collected before the query is closed and reused for the updates. With
            // rows 5 and 8 open and 7 already at MOVEOUT = 1, marked holds 5 and 8, and Cancel
            // resets just those two.
            for (q.ExecQuery(); !q.Eof(); q.Next()) marked << q.Value(QStringLiteral("ID")).toInt();
            q.Close();
            q.SetSQL(QStringLiteral("update S_TOVARCREDYT set MOVEOUT = 1 where ID = :ID"));
            for (int id : marked) {
              q.SetParam(QStringLiteral("ID"), id);
              q.ExecQuery();
            }
          }))
    return;
  TdlgPayCredyt* d = dlgPayCredyt(Context());
  d->SetExtContragent(cagent);
  if (d->ShowModal() == mrOk) {
    fdsCredits->FullRefresh();
    return;
  }
  InOneTransaction(
      Context(), this, QStringLiteral("Не вдалося зняти позначку розрахунку з товарного кредиту."),
      [&] {
        TFbQuery q(Context().Database, Context().Write);
        q.SetSQL(QStringLiteral("update S_TOVARCREDYT set MOVEOUT = 0 where ID = :ID"));
        for (int id : marked) {
          q.SetParam(QStringLiteral("ID"), id);
          q.ExecQuery();
        }
      });
}

void TfrmRWorkers::btnSelectTovarClick() {
  const int cagent = WorkerCagent(true, true);
  if (cagent <= 0) return;
  // The goods picker is a hook that may be unset; it is tested first and the user is told that it
  // is unavailable.
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
  if (!pick || pick->TovarID <= 0) return;
  // Adds one row with an amount of 1 for the picked goods, recorded under the logged-in user. An
  // empty goods code is stored as NULL, not as an empty string.
  InOneTransaction(Context(), this, QStringLiteral("Товар не додано до товарного кредиту."), [&] {
    TFbQuery::ExecScoped(
        Context().Database, Context().Write,
        QStringLiteral("insert into S_TOVARCREDYT (CAGENT_ID, TOVAR_ID, TOVAR_CODE, TOVAR_AMOUNT, "
                       "OPERATOR) values (:CAGENT_ID, :TOVAR_ID, :TOVAR_CODE, 1, :OPERATOR)"),
        {{QStringLiteral("CAGENT_ID"), cagent},
         {QStringLiteral("TOVAR_ID"), pick->TovarID},
         {QStringLiteral("TOVAR_CODE"),
          pick->TovarCode.isEmpty() ? QVariant() : QVariant(pick->TovarCode)},
         {QStringLiteral("OPERATOR"), UserID()}},
        TFbJoin::Savepoint);
  });
  fdsCredits->FullRefresh();
}

void TfrmRWorkers::btnGotoCreditsClick() {
  // Needs a current worker and a main window. The lookup runs with refuse off, so a missing
  // counterparty raises no warning here.
  if (!fdsWorkers->Active() || fdsWorkers->RecNo() < 0 || !Context().Main) return;
  // No counterparty opens the window on its first client, as the window does for any
  // unknown id.
  Context().Main->ShowDocument(WorkerCagent(true, false), kGoodsCreditType, QDate(), QDate(), -1);
}
