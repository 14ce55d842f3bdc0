// The sale screen's fiscal operations: the day's fiscal shift, fiscal receipts and returns,
// their cancellation, service cash through the register, receipts left open on earlier days
// and the fiscal queue. Every document goes through the queue service (FPRRO): it registers a
// document exactly once, whether the outcome arrives within the wait or later through the
// drain thread.

#include <QDateTime>
#include <QPushButton>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "d_fiscalqueue.h"
#include "dialogs/d_login.h"
#include "dialogs/d_seloptions.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_cashdeskslots.h"
#include "u_cashsql.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_prro.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

namespace {

QVariant Read1(TfrmParentMain* main, const QString& sql, const TFbParamList& params) {
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(), sql, params);
}

QDate KyivDay(TfrmParentMain* main) {
  auto* vimo = dynamic_cast<TfrmVimoMain*>(main);
  return vimo && vimo->KyivToday ? vimo->KyivToday() : GetUkrNow().date();
}

}  // namespace

void TfrmCashdesk::ConnectFiscalButtons() {
  connect(btnPrintFiscalCheck, &QPushButton::clicked, this, [this] { btnPrintFiscalCheckClick(); });
  connect(btnFiscalQueue, &QPushButton::clicked, this, [] {
    if (CashdeskSlots().FiscalQueue) CashdeskSlots().FiscalQueue();
  });
  btnFiscalQueue->setToolTip(QStringLiteral("Черга фіскалізації"));
  const TPellixSettings* pellix = RequireHost().MainForm()->Pellix();
  btnPrintFiscalCheck->setVisible(pellix && pellix->Enabled() && pellix->RROEnabled());
}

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
    if (TfrmCashdesk* s = sale("Закриття фіскальної зміни")) s->CloseRROShift(shiftId);
  };
  seam.PrintCheckToPellix = [sale](qint64 checkId) {
    if (TfrmCashdesk* s = sale("Друк чеку")) s->PrintCheckToPellix(static_cast<int>(checkId));
  };
  seam.PrintDayreportToPellix = [sale](const QDate& reportDate, const TDecimal& restSumm,
                                       const TDecimal& passSumm) {
    if (TfrmCashdesk* s = sale("Друк денного звіту"))
      s->PrintDayreportToPellix(reportDate, restSumm, passSumm);
  };
  seam.FiscalQueue = [sale] {
    if (TfrmCashdesk* s = sale("Черга фіскалізації")) s->btnFiscalQueueClick();
  };
}

void TfrmCashdesk::RequirePRRO() const {
  // The fiscal module could not be set up (or is switched off): nothing may reach it.
  if (!FPRRO)
    ShowMessageAndAbort(QStringLiteral("Фіскальний модуль на цьому робочому місці недоступний."));
}

bool TfrmCashdesk::GetRROShiftInfo(TPellixJson& Info) {
  if (!FPRRO) return false;
  try {
    Info = FPRRO->GetShiftInfo();
    return true;
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    LogLine(llWarn, QStringLiteral("Failed to get RRO shift info: ") + message);
    RequireHost().DrawStatusMessage(QStringLiteral("ПРРО: сервер ПДА недоступний: ") + message);
    return false;
  }
}

void TfrmCashdesk::ApplyLocalShift(int ShiftID, const QString& Cashier, const QDateTime& Start) {
  TPRROStatus& status = RequireHost().MainForm()->RequireFiscalFields().Register;
  status.SetActiveShiftID(ShiftID);
  status.SetActiveShiftCachier(Cashier);
  status.SetActiveShiftStarted(Start);
  status.SetIsActiveShift(true);
  status.SetActiveShiftStatus(1);
  RefreshShiftInfo();
}

void TfrmCashdesk::CheckOpenRROShift() {
  RequirePRRO();
  TfrmParentMain* main = RequireHost().MainForm();
  int shift = 0, opening = 0, openingStatus = 0;
  QString cashier;
  QDateTime start;
  {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral(
        "select first 1 s.id, d.id, d.doc_status, s.cashier, s.shift_start from rro_shifts s "
        "join rro_docs d on d.shift_id = s.id and d.doc_type = 100 where s.rro_id = :RRO_ID "
        "and s.shift_start >= :TODAY and s.shift_end is null order by s.id desc"));
    q.SetParam(QStringLiteral("RRO_ID"), TillRegisterID(*main));
    q.SetParam(QStringLiteral("TODAY"), KyivDay(RequireHost().MainForm()).startOfDay());
    q.ExecQuery();
    if (!q.Eof()) {
      shift = q.Field(0).AsInteger();
      opening = q.Field(1).AsInteger();
      openingStatus = q.Field(2).AsInteger();
      cashier = q.Field(3).IsNull() ? QString() : q.Field(3).AsString();
      start = q.Field(4).AsDateTime();
    }
    q.Close();
  }
  if (shift > 0) {
    TPellixJson info;
    if (!GetRROShiftInfo(info)) {
      LogLine(llWarn, QStringLiteral("Server unreachable; accepting shift from local DB."));
      ApplyLocalShift(shift, cashier, start);
      return;
    }
    if (PellixJsonInt(info, "ShiftState") != 1 || PellixJsonBool(info, "Closed")) {
      LogLine(llInfo, QStringLiteral("Previous attempt to open shift failed; retrying."));
      ApplyLocalShift(shift, cashier, start);
      const TPRROSubmitResult r = FPRRO->SubmitAndWait(opening);
      if (r.Outcome == poRetryable) {
        LogLine(
            llWarn,
            QStringLiteral("Shift-open retry queued (server not responding): %1").arg(r.Message));
      } else if (!r.Succeeded()) {
        RefreshShiftInfo();
        main->DrawStatusMessage(QStringLiteral("ПРРО: не вдалося відкрити зміну: ") + r.Message);
        ShowMessageAndAbort(QStringLiteral("Повторна спроба відкрити зміну не вдалася: ") +
                            r.Message);
      }
      return;
    }
    LogLine(llInfo, QStringLiteral("Shift already open on server; recovering fiscal number."));
    // An opening already registered here needs no recovery.
    if (openingStatus != 1 && !FPRRO->TryRecoverFromServer(opening, shift))
      ShowMessageAndAbort(QStringLiteral("Не вдалося відновити номер документу відкриття зміни."));
    ApplyLocalShift(shift, cashier, start);
    return;
  }
  if (CashPassed()) {
    ShowInformation(
        QStringLiteral("Не можна відкривати фіскальну зміну після того як ви здали касу."), this);
    return;
  }
  TdlgLogin* login = ProgramLoginDialog(Context());
  login->SetMessageInfo(QStringLiteral("Вкажіть касира що відкриває фіскальну зміну"));
  login->UserID = -1;
  login->UserRights = -1;
  const bool ok = login->ShowModal() == mrOk;
  login->SetMessageInfo(QString());
  if (!ok || login->UserRights <= 0) return;
  LogLine(llInfo, QStringLiteral("Відкриваємо фіскальну зміну."));
  cashier = Read1(RequireHost().MainForm(),
                  QStringLiteral("select trim(coalesce(name, '') || ' ' || coalesce(surname, '')) "
                                 "from r_workers where id = :ID"),
                  {{QStringLiteral("ID"), login->UserID}})
                .toString();
  start = GetUkrNow();
  // The shift, its opening document and the opening's number in one transaction.
  shift = FPRRO->OpenShift(cashier, start, opening);
  ApplyLocalShift(shift, cashier, start);
  const TPRROSubmitResult r = FPRRO->SubmitAndWait(opening);
  if (r.Outcome == poRetryable) {
    LogLine(llWarn, QStringLiteral("Shift open queued (server not responding within %1 ms): %2")
                        .arg(2000)
                        .arg(r.Message));
  } else if (!r.Succeeded()) {
    RefreshShiftInfo();
    main->DrawStatusMessage(QStringLiteral("ПРРО: не вдалося відкрити зміну: ") + r.Message);
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити зміну на сервері ПДА: ") + r.Message);
  }
}

bool TfrmCashdesk::SendShiftDocument(int ShiftID, int DocType) {
  // One Z report and one close per shift: a repeated close waits on the document it queued
  // before instead of queueing another.
  TfrmParentMain* main = RequireHost().MainForm();
  const bool z = DocType == 32768;
  int existing = 0, existingStatus = 0;
  {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(
        QStringLiteral("select first 1 id, doc_status from rro_docs where shift_id = :S and rro_id "
                       "= :R and doc_type = :T "
                       "order by doc_status desc, id"));
    q.SetParams({{QStringLiteral("S"), ShiftID},
                 {QStringLiteral("R"), TillRegisterID(*main)},
                 {QStringLiteral("T"), DocType}});
    q.ExecQuery();
    if (!q.Eof()) {
      existing = q.Field(0).AsInteger();
      existingStatus = q.Field(1).AsInteger();
    }
    q.Close();
  }
  if (existingStatus == 1) return true;
  const TPRROSubmitResult r =
      existing > 0 ? FPRRO->SubmitAndWait(existing)
                   : (z ? FPRRO->SendZReport(ShiftID) : FPRRO->SendShiftClose(ShiftID));
  RefreshShiftInfo();
  if (r.Succeeded()) return true;
  if (r.Outcome == poRetryable) {
    main->DrawStatusMessage(z ? QStringLiteral("ПРРО: Z-звіт у черзі, сервер недоступний")
                              : QStringLiteral("ПРРО: закриття зміни у черзі, сервер недоступний"));
    ShowMessageAndAbort(r.Message);
  }
  main->DrawStatusMessage((z ? QStringLiteral("ПРРО: помилка Z-звіту: ")
                             : QStringLiteral("ПРРО: помилка закриття зміни: ")) +
                          r.Message);
  ShowMessageAndAbort((z ? QStringLiteral("Помилка при відправленні Z-звіту: ")
                         : QStringLiteral("Помилка при закритті зміни: ")) +
                      r.Message);
}

void TfrmCashdesk::CloseRROShift(int ShiftID) {
  RequirePRRO();
  TPellixJson info;
  const bool known = GetRROShiftInfo(info);
  if (!(known && PellixJsonBool(info, "ZRepPresent"))) {
    LogLine(llInfo, QStringLiteral("Sending Z-report to server."));
    SendShiftDocument(ShiftID, 32768);
  }
  LogLine(llInfo, QStringLiteral("Sending shift-close command."));
  SendShiftDocument(ShiftID, 101);
  LogLine(llDebug, QStringLiteral("Shift closed successfully. Updating local state."));
  // Only the closed shift's flag: closing yesterday's shift leaves today's active.
  TPRROStatus& status = RequireHost().MainForm()->RequireFiscalFields().Register;
  if (status.IsOldShift() && status.OldShiftID() == ShiftID) status.SetIsOldShift(false);
  if (status.IsActiveShift() && status.ActiveShiftID() == ShiftID) {
    status.SetIsActiveShift(false);
    status.SetActiveShiftStatus(0);
  }
  RefreshShiftInfo();
}

bool TfrmCashdesk::EnsureActiveShift() {
  const TPRROStatus& status = RequireHost().MainForm()->RequireFiscalFields().Register;
  if (!status.IsActiveShift() || status.ActiveShiftStatus() == 0) CheckOpenRROShift();
  return status.IsActiveShift() && status.ActiveShiftStatus() != 0;
}

void TfrmCashdesk::FiscalizeCheck(int CheckID, bool Return) {
  RequirePRRO();
  TfrmParentMain* main = RequireHost().MainForm();
  if (Return) {
    const QString note =
        Read1(RequireHost().MainForm(),
              QStringLiteral("select trim(coalesce(note, '')) from out_check where id = :ID"),
              {{QStringLiteral("ID"), CheckID}})
            .toString();
    if (note.isEmpty())
      ShowMessageAndAbort(
          QStringLiteral("Потрібно вказати номер чеку, для якого робиться повернення"));
    // The number must be a registered sale's.
    if (Read1(RequireHost().MainForm(),
              QStringLiteral("select first 1 1 from rro_docs where ordertaxnum = :N and doc_type = "
                             "0 and doc_subtype = 0 "
                             "and doc_status = 1"),
              {{QStringLiteral("N"), note}})
            .isNull())
      ShowMessageAndAbort(
          QStringLiteral("Потрібно вказати ПРАВИЛЬНИЙ номер чеку, для якого робиться повернення"));
  } else {
    LogLine(llInfo, QStringLiteral("Спроба фіскалізації чеку %1").arg(CheckID));
  }
  if (!EnsureActiveShift())
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  if (Return)
    LogLine(llInfo,
            QStringLiteral("Відправляємо запит на фіскалізацію чеку повернення %1").arg(CheckID));
  const int shift = main->RequireFiscalFields().Register.ActiveShiftID();
  const TPRROSubmitResult r =
      Return ? FPRRO->FiscalizeReturn(CheckID, shift) : FPRRO->FiscalizeReceipt(CheckID, shift);
  RefreshShiftInfo();
  switch (r.Outcome) {
    case poRegistered:
      return;
    case poRetryable:
      LogLine(llWarn, (Return ? QStringLiteral("PRRO: return queued (server unreachable): ")
                              : QStringLiteral("PRRO: receipt queued (server unreachable): ")) +
                          r.Message);
      main->DrawStatusMessage(
          Return ? QStringLiteral("ПРРО: сервер недоступний — повернення у черзі фіскалізації")
                 : QStringLiteral("ПРРО: сервер недоступний — чек у черзі фіскалізації"));
      return;
    case poRejected:
      main->DrawStatusMessage(QStringLiteral("ПРРО: відхилено сервером: ") + r.Message);
      ShowMessageAndAbort(QStringLiteral("Сервер ПДА відхилив операцію: ") + r.Message);
    default:
      main->DrawStatusMessage(QStringLiteral("ПРРО: помилка фіскалізації: ") + r.Message);
      ShowMessageAndAbort(QStringLiteral("Помилка під час фіскалізації: ") + r.Message);
  }
}

void TfrmCashdesk::PrintRROCheck(int CheckID) { FiscalizeCheck(CheckID, false); }
void TfrmCashdesk::PrintRROReturnCheck(int CheckID) { FiscalizeCheck(CheckID, true); }

void TfrmCashdesk::btnPrintFiscalCheckClick() {
  if (!HasCheck()) return;
  TfrmParentMain* main = RequireHost().MainForm();
  const TPellixSettings* pellix = main->Pellix();
  if (!CheckClosed())
    ShowMessageAndAbort(QStringLiteral("Не можна фіскалізовувати незакриті чеки."));
  if (!pellix || !pellix->Enabled() || !pellix->RROEnabled())
    ShowMessageAndAbort(QStringLiteral("Це робоче місце не може друкувати фіскальні чеки."));
  if (main->RequireFiscalFields().Register.IsOldShift())
    ShowMessageAndAbort(
        QStringLiteral("У вас є незакрита попередня зміна котру ви збирались аналізувати вручну."));
  RequirePRRO();
  const int id = int(CheckID());
  if (!AskYesNo(QStringLiteral("Ви справді хочете роздрукувати фіскальний чек?"), this)) return;
  const TFbParamList check = {{QStringLiteral("ID"), id}};
  // Excise goods: the register needs the licence, and the entrepreneur must have bought each
  // of them (a committed delivery to the receipt's internal counterparty).
  const QString exciseLines = QStringLiteral(
      "from out_checkbody b where b.check_id = :ID and coalesce(b.deleted, 0) = 0 and "
      "exists(select 1 from "
      "out_checkbody_taxes t join r_taxes x on x.id = t.tax_id join r_tax_categories c on c.id = "
      "x.category_id "
      "where t.checkbody_id = b.id and c.code in ('RETAIL_EXCISE', 'UNIT_EXCISE'))");
  if (Read1(RequireHost().MainForm(), QStringLiteral("select count(distinct b.id) ") + exciseLines,
            check)
          .toInt() > 0) {
    if (!pellix->RROExciseEnabled())
      ShowMessageAndAbort(QStringLiteral("Це робоче місце не може продавати фіскальні товари."));
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(
        QStringLiteral(
            "select first 1 coalesce(g.name, b.tovar_code) from out_checkbody b join out_check h "
            "on h.id = "
            "b.check_id left join r_tovar g on g.id = b.tovar_id where b.id in (select b.id ") +
        exciseLines +
        QStringLiteral(
            ") and not exists(select 1 from inc_deliverybody l join inc_delivery d on d.id = "
            "l.delivery_id "
            "where l.tovar_id = b.tovar_id and coalesce(l.deleted, 0) = 0 and d.commited = 1 and "
            "d.int_contragent = h.int_contragent)"));
    q.SetParams(check);
    q.ExecQuery();
    const QString never = q.Eof() ? QString() : q.Field(0).AsString();
    const bool missing = !q.Eof();
    q.Close();
    if (missing)
      ShowMessageAndAbort(QStringLiteral("Підприємець ніколи не купував товар \"%1\"").arg(never));
  }
  if (!FiscalNumberOf(main->fdbMain(), main->ftrRead(), id).isEmpty())
    ShowMessageAndAbort(QStringLiteral("Чек уже фіскалізовано."));
  // A receipt whose document waits in the queue is registered by the queue, never a second time.
  if (!Read1(RequireHost().MainForm(),
             QStringLiteral("select first 1 1 from rro_docs where check_id = :ID and doc_type = 0 "
                            "and doc_subtype in (0, 1) "
                            "and doc_status = 0"),
             check)
           .isNull()) {
    DrainRROQueue();
    ShowMessageAndAbort(QStringLiteral(
        "Чек уже стоїть у черзі фіскалізації; його буде фіскалізовано автоматично."));
  }
  TFbQuery amounts(main->fdbMain(), main->ftrRead());
  amounts.SetSQL(
      QStringLiteral("select min(amount), max(amount) from out_checkbody where check_id = :ID and "
                     "coalesce(deleted, 0) = 0"));
  amounts.SetParams(check);
  amounts.ExecQuery();
  const TDecimal lo =
      amounts.Field(0).IsNull() ? TDecimal() : amounts.Field(0).AsDecimal().Round(3);
  const TDecimal hi =
      amounts.Field(1).IsNull() ? TDecimal() : amounts.Field(1).AsDecimal().Round(3);
  amounts.Close();
  if (lo > TDecimal() && hi > TDecimal())
    PrintRROCheck(id);
  else if (lo <= TDecimal() && hi <= TDecimal())
    PrintRROReturnCheck(id);
  else
    ShowMessageAndAbort(
        QStringLiteral("Не можна фіскалізовувати чек де є одночасно продажі і повернення."));
  fdsHeaders->FullRefresh();
  fdsHeaders->Locate(QStringLiteral("ID"), id);
  if (fdsHeaders->FieldValue(QStringLiteral("ORDERTAXNUM")).toString().isEmpty()) {
    if (Read1(RequireHost().MainForm(),
              QStringLiteral(
                  "select first 1 1 from rro_docs where check_id = :ID and doc_status = 0"),
              check)
            .isNull())
      ShowMessageAndAbort(QStringLiteral("Не вдалося фіскалізувати чек."));
    RefreshShiftInfo();
    return;
  }
  UpdateFiscalReceiptParams();
  if (pellix->PrinterEnabled())
    PrintRROCheckToPellix(id);
  else
    main->Reports().PrintDocument(3, pellix->RROReceiptTemplate());
}

void TfrmCashdesk::CancelRROCheck(int CheckID) {
  RequirePRRO();
  TfrmParentMain* main = RequireHost().MainForm();
  if (!AskYesNo(
          QStringLiteral("Ви справді хочете сторнувати (скасувати фіскалізацію) поточний чек?"),
          this))
    return;
  if (this->CheckID() != CheckID && !fdsHeaders->Locate(QStringLiteral("ID"), CheckID))
    ShowMessageAndAbort(QStringLiteral("Не можу знайти чек ") + QString::number(CheckID));
  if (fdsHeaders->FieldValue(QStringLiteral("ORDERTAXNUM")).toString().trimmed().isEmpty())
    ShowMessageAndAbort(QStringLiteral("Ви не можете сторнувати нефіскалізований чек."));
  // One cancellation per receipt, and it goes into a shift that is open.
  const QVariant storno =
      Read1(RequireHost().MainForm(),
            QStringLiteral(
                "select first 1 doc_status from rro_docs where check_id = :ID and doc_type = 0 "
                "and doc_subtype = 5 order by doc_status desc"),
            {{QStringLiteral("ID"), CheckID}});
  if (!storno.isNull())
    ShowMessageAndAbort(storno.toInt() == 1
                            ? QStringLiteral("Чек уже сторновано.")
                            : QStringLiteral("Сторно цього чека вже стоїть у черзі фіскалізації."));
  if (!EnsureActiveShift())
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  const TPRROSubmitResult r =
      FPRRO->StornoReceipt(CheckID, main->RequireFiscalFields().Register.ActiveShiftID());
  RefreshShiftInfo();
  const TPellixSettings* pellix = main->Pellix();
  switch (r.Outcome) {
    case poRegistered:
      if (pellix->PrinterEnabled())
        PrintRROStCheckToPellix(r.OrderTaxNum, CheckID);
      else
        main->Reports().PrintDocument(3, pellix->RROStReceiptTemplate());
      return;
    case poRetryable:
      ShowInformation(r.Message, this);
      return;
    case poRejected:
      ShowWarning(QStringLiteral("Сервер ПДА відхилив сторно: ") + r.Message, this);
      return;
    default:
      ShowMessageAndAbort(QStringLiteral("Не вдалося сторнувати чек: ") + r.Message);
  }
}

void TfrmCashdesk::DoRROCashinout(int Subtype, const TDecimal& Summ) {
  RequirePRRO();
  TfrmParentMain* main = RequireHost().MainForm();
  if (!EnsureActiveShift())
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  const int shift = main->RequireFiscalFields().Register.ActiveShiftID();
  if (Subtype == 4) {
    // Only cash can leave the register: the limit is its cash from the registered documents,
    // not the shift's revenue of every payment form.
    const TDecimal cash =
        RegisterCash(main->fdbMain(), main->ftrRead(), shift, TillRegisterID(*main));
    if (Summ > cash)
      ShowMessageAndAbort(
          QStringLiteral("Ви намагаєтесь вилучити %1 в той час як сумарний виторг становить %2")
              .arg(UserCurrencyText(Summ), UserCurrencyText(cash)));
  }
  const TPRROSubmitResult r = FPRRO->ServiceCashinout(shift, Subtype, Summ);
  RefreshShiftInfo();
  switch (r.Outcome) {
    case poRegistered: {
      TPaymentParams p;
      p.Incoming = Subtype == 2;
      p.PaySumm = Summ;
      p.PayDate = QDate::currentDate();
      p.RRODocumentID = r.OrderTaxNum;
      main->RequireFiscalFields().LastPayment = p;
      if (main->Pellix()->PrinterEnabled())
        PrintRROPaymentToPellix(p);
      else
        main->Reports().PreviewDocument(3, main->Pellix()->RROPaymentTemplate());
      return;
    }
    case poRetryable:
      ShowInformation(r.Message, this);
      return;
    case poRejected:
      ShowWarning(QStringLiteral("Сервер ПДА відхилив операцію: ") + r.Message, this);
      return;
    default:
      ShowError(QStringLiteral("Не вдалося завершити операцію: ") + r.Message, this);
      return;
  }
}

void TfrmCashdesk::CheckPrevChecks() {
  if (fdsHeaders->Active() && fdsHeaders->RecordCount() > 0) return;
  TfrmParentMain* main = RequireHost().MainForm();
  const TFbParamList desk = {{QStringLiteral("P1"), main->Session().CachedeskID()}};
  if (Read1(RequireHost().MainForm(),
            QStringLiteral("select checks_count, checks_summ from select_prevchecks(:P1)"), desk)
          .toInt() == 0)
    return;
  TdlgSelOptions* dlg = dlgSelOptions(Context());
  dlg->SetOptionsTitle(QStringLiteral("Що робити з вчорашніми чеками?"));
  dlg->SetOptionsItems(
      QStringList{QStringLiteral("Перемістити чеки на сьогодні"),
                  QStringLiteral("Не переміщувати чеки і здати касу заднім числом")});
  dlg->SetSelectedOption(0);
  if (dlg->ShowModal() == mrOk && dlg->SelectedOption() == 0) {
    TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                         QStringLiteral("execute procedure move_checks(:P1)"), desk);
    fdsHeaders->FullRefresh();
    SyncLines(true);
    return;
  }
  ShowInformation(QStringLiteral("Не забудьте здати вчорашню касу"), this);
}

bool TfrmCashdesk::DiscardQueueDocument(int RRODocID, int LocalNum) {
  if (!FPRRO) return false;
  // Dropping a fiscal document is an administrator's decision, and its reason is kept.
  TdlgLogin* login = ProgramLoginDialog(Context());
  login->SetMessageInfo(
      QStringLiteral("Вкажіть адміністратора, що видаляє документ з черги фіскалізації"));
  login->UserID = -1;
  login->UserRights = -1;
  const bool ok = login->ShowModal() == mrOk;
  login->SetMessageInfo(QString());
  if (!ok) return false;
  const std::optional<QString> reason =
      InputText(QStringLiteral("Черга фіскалізації"),
                QStringLiteral("Причина видалення документа №%1:").arg(LocalNum));
  if (!reason) return false;
  if (reason->trimmed().isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть причину видалення документа з черги."), this);
    return false;
  }
  if (!FPRRO->DiscardPending(RRODocID, {login->UserID, login->UserRights, reason->trimmed()})) {
    ShowWarning(QStringLiteral("Документ №%1 не видалено з черги: це може зробити лише "
                               "адміністратор, і лише з документом, "
                               "який не потрапив на сервер ПДА.")
                    .arg(LocalNum),
                this);
    return false;
  }
  return true;
}

void TfrmCashdesk::btnFiscalQueueClick() {
  TfrmParentMain* main = RequireHost().MainForm();
  const TPRROStatus& status = main->RequireFiscalFields().Register;
  if (!FPRRO || !status.Available() || !status.IsActiveShift()) return;
  TdlgFiscalQueue* dlg = dlgFiscalQueue(Context());
  auto cleanup = [this, dlg] {
    dlg->OnRetry = nullptr;
    dlg->OnDiscard = nullptr;
    dlg->CloseQueue();
    RefreshShiftInfo();
  };
  try {
    dlg->OpenQueue(status.ActiveShiftID(), TillRegisterID(*main));
    dlg->OnRetry = [this] { DrainRROQueue(); };
    dlg->OnDiscard = [this](int doc, int localNum) { return DiscardQueueDocument(doc, localNum); };
    dlg->ShowModal();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}
