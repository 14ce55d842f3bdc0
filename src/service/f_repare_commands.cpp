// The repair list's commands: intake, edit, undo, hand-back, scans, part lines, discount,
// completion and refusal, and its reaction to the database's repair events.
#include <QLineEdit>
#include <QTimer>

#include "core/calculator.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "d_cancelrepair.h"
#include "d_increpair.h"
#include "d_searchrepared.h"
#include "d_submitrepair.h"
#include "dialogs/d_login.h"
#include "f_repare.h"
#include "f_servicemain.h"
#include "goods/d_seltovar.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "session/u_workercard.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbfield.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_repairsms.h"
#include "widgets/u_messages.h"

namespace {

// A login for an undo or a delete: its rights must be above 0.
bool LoginWithRights(const TWindowContext& context) {
  TdlgLogin* login = ProgramLoginDialog(context);
  login->SetMessageInfo({});
  return login->ShowModal() == mrOk && login->UserRights > 0;
}

QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

bool TfrmRepair::CellExpression(const QString& text, const QVariant& current, QVariant* value) {
  // The calculator reads "," as the decimal separator; "." is accepted as typed.
  QString t = text.trimmed();
  t.replace(QLatin1Char('.'), QLatin1Char(','));
  if (t.isEmpty()) return false;
  if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
    t = DecimalValue(current).ToString(QLatin1Char(',')) + t;
  try {
    *value = QVariant::fromValue(CreateCalculator(t)->Evaluate());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- intake --------------------------------------------------------------------------------

bool TfrmRepair::FillIntake(bool clone) {
  (void)clone;
  return SingleDialog<TdlgIncRepair>(Context())->ShowModal() == mrOk;
}

void TfrmRepair::WriteIntake(bool keepIntakeOperator) {
  TdlgIncRepair* d = SingleDialog<TdlgIncRepair>(Context());
  auto set = [&](const char* f, const QVariant& v) {
    fdsHeaders->SetFieldValue(QString::fromLatin1(f), v);
  };
  // An edit keeps who took the item in.
  if (!keepIntakeOperator) set("INC_OPERATOR_ID", Context().Main->Session().UserID());
  set("TOVAR_ID", d->TovarID());
  set("TOVAR_CODE", d->TovarCode());
  set("TOVAR_SERIAL", d->TovarSerial());
  set("REPEAT", d->TovarRepeat() ? 1 : 0);
  set("TOVAR_STATE", d->TovarState());
  set("REPAIR_DEFECT", d->Defect());
  set("REPAIR_NOTE", d->TovarNote());
  set("REPAIR_NOTE2", d->TovarNoteNote());
  set("CLIENT_NAME", d->TovarOwner());
  set("CLIENT_ADDRESS", d->TovarOwnerCoords());
  set("CLIENT_PASSWORD", d->TovarOwnerPassword());
  set("CLIENT_CLOUDID", d->TovarOwnerCloudID());
  set("CLIENT_PHONE", d->TovarOwnerPhone());
  set("COMPLECTATION", d->Complect());
  set("REPAIR_BEFORE", d->RepairBefore());
  set("PRIORITY", d->Priority());
  set("PREORDER_STATUS", d->Preorder());
}

void TfrmRepair::NewRepair() {
  TdlgIncRepair* d = SingleDialog<TdlgIncRepair>(Context());
  d->SetTovarSerial({});
  d->SetTovarState({});
  d->SetDefect({});
  d->SetTovarNote({});
  d->SetTovarNoteNote({});
  d->SetTovarOwner({});
  d->SetTovarOwnerCoords({});
  d->SetTovarOwnerPassword({});
  d->SetTovarOwnerCloudID({});
  d->SetTovarOwnerPhone({});
  d->SetComplect({});
  d->SetTovarRepeat(false);
  d->SetRepairBefore(QDateTime::currentDateTime().addDays(14));
  d->SetPreorder(0);
  if (!FillIntake(false)) return;
  fdsHeaders->Append();
  WriteIntake(false);
  fdsHeaders->Post();
  AfterHeaderScroll();
}

void TfrmRepair::NewCloneRepair(const QVariantList& Repair) {
  TdlgIncRepair* d = SingleDialog<TdlgIncRepair>(Context());
  d->SetTovarOwnerCoords({});
  d->SetTovarOwnerPassword({});
  d->SetTovarOwnerCloudID({});
  d->SetPreorder(0);
  if (!Repair.value(0).isNull()) d->SetTovarID(Repair.value(0).toInt());
  d->SetTovarSerial(Text(Repair.value(1)));
  d->SetTovarRepeat(true);
  d->SetTovarState(Text(Repair.value(2)));
  d->SetDefect(Text(Repair.value(3)));
  d->SetTovarNote(Text(Repair.value(4)));
  d->SetTovarNoteNote(Text(Repair.value(5)));
  d->SetTovarOwner(Text(Repair.value(6)));
  d->SetTovarOwnerPhone(Text(Repair.value(7)));
  d->SetComplect({});
  d->SetRepairBefore(QDateTime::currentDateTime().addDays(14));
  if (!FillIntake(true)) return;
  fdsHeaders->Append();
  WriteIntake(false);
  fdsHeaders->Post();
  AfterHeaderScroll();
}

void TfrmRepair::EditRepair() {
  if (!HasRepair()) return;
  TdlgIncRepair* d = SingleDialog<TdlgIncRepair>(Context());
  auto v = [&](const char* f) { return fdsHeaders->FieldValue(QString::fromLatin1(f)); };
  d->SetTovarID(v("TOVAR_ID").toInt());
  d->SetTovarSerial(Text(v("TOVAR_SERIAL")));
  d->SetTovarRepeat(v("REPEAT").toInt() == 1);
  d->SetTovarState(Text(v("TOVAR_STATE")));
  d->SetDefect(Text(v("REPAIR_DEFECT")));
  d->SetTovarNote(Text(v("REPAIR_NOTE")));
  d->SetTovarNoteNote(Text(v("REPAIR_NOTE2")));
  d->SetTovarOwner(Text(v("CLIENT_NAME")));
  d->SetTovarOwnerPhone(Text(v("CLIENT_PHONE")));
  d->SetTovarOwnerCoords(Text(v("CLIENT_ADDRESS")));
  d->SetTovarOwnerPassword(Text(v("CLIENT_PASSWORD")));
  d->SetTovarOwnerCloudID(Text(v("CLIENT_CLOUDID")));
  d->SetComplect(Text(v("COMPLECTATION")));
  d->SetRepairBefore(v("REPAIR_BEFORE").toDateTime());
  d->SetPriority(v("PRIORITY").toInt());
  d->SetPreorder(v("PREORDER_STATUS").toInt());
  if (!FillIntake(false)) return;
  fdsHeaders->Edit();
  WriteIntake(true);
  fdsHeaders->Post();
  AfterHeaderScroll();
}

// Each step back asks first and needs a login with rights: a hand-back undone by a slip
// would put a paid item back into the workshop.
void TfrmRepair::DelRepair() {
  if (!HasRepair()) return;
  SettlePendingLine();
  if (fdsHeaders->FieldValue(QStringLiteral("COMMITED")).toInt() == 1) {
    if (!AskYesNo(QStringLiteral("Відмінити видачу виробу клієнтові?")) ||
        !LoginWithRights(Context()))
      return;
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 0);
    fdsHeaders->Post();
  } else if (fdsHeaders->FieldValue(QStringLiteral("FINISHED")).toInt() == 1) {
    if (!AskYesNo(QStringLiteral("Відмінити завершення ремонту?")) || !LoginWithRights(Context()))
      return;
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("FINISHED"), 0);
    fdsHeaders->SetFieldValue(QStringLiteral("SUCCESS"), 0);
    fdsHeaders->Post();
  } else {
    if (!AskYesNo(QStringLiteral("Видалити прийом виробу на ремонт?")) ||
        !LoginWithRights(Context()))
      return;
    fdsHeaders->Delete();
  }
  AfterHeaderScroll();
}

// ---- hand-back and scans -------------------------------------------------------------------

void TfrmRepair::SettlePendingLine() {
  const TFbDataSetState st = fdsContents->State();
  if (st != TFbDataSetState::Edit && st != TFbDataSetState::Insert) return;
  if (!fdsContents->FieldValue(QStringLiteral("TOVAR_AMOUNT")).isNull() &&
      !Text(fdsContents->FieldValue(QStringLiteral("TOVAR_CODE"))).isEmpty())
    fdsContents->Post();
  else
    fdsContents->Cancel();
}

void TfrmRepair::ReturnRepair(int WorkerID, int WorkerRights) {
  SettlePendingLine();
  if (!HasRepair() || fdsHeaders->FieldValue(QStringLiteral("COMMITED")).toInt() == 1) return;
  if (WorkerRights >= 0) Context().Main->Session().SetUser(WorkerID, WorkerRights);
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("OUT_OPERATOR_ID"), WorkerID);
  fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 1);
  fdsHeaders->Post();
  SyncContents();
  AfterHeaderScroll();
  edtPayed->setFocus();
  edtPayed->selectAll();
}

void TfrmRepair::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType == 13) {
    const TWorkerIdentity who = WorkerCardSession(Context().Database, Context().Read, id);
    if (!who.Accepted) return ShowWarning(QStringLiteral("Картку працівника не розпізнано."));
    return ReturnRepair(who.UserID, who.Rights);
  }
  if (codeType == 32) {
    if (fdsHeaders->Locate(QStringLiteral("ID"), id)) return AfterHeaderScroll();
    SingleDialog<TdlgSearchRepared>(Context())->DoSearch(QString::number(id));
  }
}

void TfrmRepair::ScanBarcode(const QString& code) {
  if (!HasRepair()) return;
  SettlePendingLine();
  fdsContents->Append();
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_AMOUNT"), 1);
  try {
    fdsContents->Post();
  } catch (...) {
    fdsContents->Cancel();
    throw;
  }
  edbContents->SetCurrentField(QStringLiteral("TOVAR_AMOUNT"));
  DrawRestCode(code);
}

void TfrmRepair::ScanOtherCode(const QString& code) {
  if (fdsContents->Active() && fdsContents->Locate(QStringLiteral("TOVAR_SERIAL"), code)) return;
  // Either serial of a repair in the list.
  if (fdsHeaders->Locate(QStringLiteral("TOVAR_SERIAL"), code) ||
      fdsHeaders->Locate(QStringLiteral("TOVAR_SERIAL_NEW"), code))
    return AfterHeaderScroll();
  SingleDialog<TdlgSearchRepared>(Context())->DoSearch(code);
}

// ---- part lines ----------------------------------------------------------------------------

void TfrmRepair::btnAddClick() {
  TdlgSelTovar* picker = dlgSelTovar(Context());
  picker->SetAllowEdits(false);
  if (picker->ShowModal() == mrOk) ScanBarcode(picker->TovarCode());
}

void TfrmRepair::btnDeleteClick() {
  if (!fdsContents->Active() || fdsContents->IsEmpty()) return;
  fdsContents->Delete();
  RefreshRepair();
}

void TfrmRepair::btnUndeleteClick() {
  if (!HasRepair()) return;
  TFbQuery::ExecScoped(Context().Database, Context().Write, Sql("qryUndelete"),
                       {{QStringLiteral("ID"), RepairID()}});
  RefreshRepair();
}

void TfrmRepair::RefreshRepair() {
  if (!HasRepair()) return;
  if (fdsHeaders->State() == TFbDataSetState::Browse) fdsHeaders->Refresh();
  const TFbDataSetState st = fdsContents->State();
  if (st != TFbDataSetState::Edit && st != TFbDataSetState::Insert) fdsContents->FullRefresh();
  ShowRepairInfo();
  ShowReduce();
  UpdateRepairButtons();
}

// ---- discount ------------------------------------------------------------------------------

void TfrmRepair::SetDiscount(const TDecimal& sll) {
  TFbQuery::ExecScoped(Context().Database, Context().Write, Sql("spDiscount"),
                       {{QStringLiteral("REPAIR_ID"), RepairID()},
                        {QStringLiteral("SLL_PRICE"), QVariant::fromValue(sll)}});
  RefreshRepair();
}

void TfrmRepair::edtReduceChange() {
  if (FReduceChanging || !HasRepair()) return;
  const TDecimal out = fdsHeaders->FieldByName(QStringLiteral("OUT_PRICE")).AsDecimal();
  TDecimal discount;
  if (!TryReadUserNumber(edtReduce->text(), discount)) {
    ShowWarning(QStringLiteral("Знижка має бути числом."));
    return ShowReduce();
  }
  if (discount.IsNegative() || discount.Compare(out) > 0) {
    ShowWarning(QStringLiteral("Знижка має бути від нуля до вартості ремонту."));
    return ShowReduce();
  }
  SetDiscount((out - discount).Round(2));
}

void TfrmRepair::edePercReduceChange() {
  if (FReduceChanging || !HasRepair()) return;
  const int percent = edePercReduce->value();
  if (percent < 0 || percent > 100) {
    ShowWarning(QStringLiteral("Знижка має бути від 0 до 100 відсотків."));
    return ShowReduce();
  }
  const TDecimal out = fdsHeaders->FieldByName(QStringLiteral("OUT_PRICE")).AsDecimal();
  SetDiscount((out - out.Multiply(TDecimal(percent), 4).Divide(TDecimal(100), 2)).Round(2));
}

// ---- completion and refusal ----------------------------------------------------------------

void TfrmRepair::QueueStatusSMS(bool success) {
  const QString text = RepairSmsText(
      Behaviour(), success, fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal());
  const int queued =
      QueueRepairSms(Context().Main, int(RepairID()),
                     Text(fdsHeaders->FieldValue(QStringLiteral("CLIENT_PHONE"))), text);
  if (queued > 0) ShowInformation(QStringLiteral("Повідомлення поставлено в чергу."));
}

void TfrmRepair::btnSuccessClick() {
  TdlgSubmitRepair* dlg = SingleDialog<TdlgSubmitRepair>(Context());
  dlg->SetMessageInfo({});
  if (dlg->ShowModal() != mrOk || dlg->UserRights <= 0 || !HasRepair()) return;
  SettlePendingLine();
  // One statement: the lines, the outcome and its history commit together or not at all.
  TFbQuery::ExecScoped(
      Context().Database, Context().Write, Sql("spFinish"),
      {{QStringLiteral("REPAIR_ID"), RepairID()}, {QStringLiteral("OPERATOR_ID"), dlg->UserID}});
  RefreshRepair();
  if (dlg->SendSMS()) QueueStatusSMS(true);
}

void TfrmRepair::btnNonSuccessClick() {
  TdlgCancelRepair* dlg = SingleDialog<TdlgCancelRepair>(Context());
  dlg->SetMessageInfo({});
  dlg->SetCancelReason(0);
  if (dlg->ShowModal() != mrOk || dlg->UserRights <= 0 || !HasRepair()) return;
  SettlePendingLine();
  int added = 0;
  {
    // The scope first: preparing the statement starts the transaction.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(Sql("spRefuse"));
    q.SetParam(QStringLiteral("REPAIR_ID"), RepairID());
    q.SetParam(QStringLiteral("OPERATOR_ID"), dlg->UserID);
    q.SetParam(QStringLiteral("REASON"), dlg->CancelReason());
    q.ExecQuery();
    added = q.Field(0).Value().toInt();
    q.Close();
    scope.Commit();
  }
  RefreshRepair();
  if (added < 0)
    ShowWarning(
        QStringLiteral("Послугу відмови від ремонту не налаштовано (REPAIR_CANCEL_CODE): рядок "
                       "послуги не додано."));
  if (dlg->SendSMS()) QueueStatusSMS(false);
}

// ---- events and reload ---------------------------------------------------------------------

void TfrmRepair::ReloadRepairs() {
  auto editing = [](TFbDataSet* ds) {
    return ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert;
  };
  // Never under an edit: the re-read waits until the row is settled.
  if (editing(fdsHeaders) || editing(fdsContents)) {
    QTimer::singleShot(200, this, [this] { ReloadRepairs(); });
    return;
  }
  setUpdatesEnabled(false);
  fdsHeaders->FullRefresh();
  SyncContents();
  AfterHeaderScroll();
  setUpdatesEnabled(true);
}

void TfrmRepair::ReloadForm() {
  TfrmParentChild::ReloadForm();
  ReloadRepairs();
}

void TfrmRepair::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentChild::ProcessEvent(eventName, eventCount);
  if (eventName == QLatin1String("sms_system_error")) {
    lblAddInfo->setStyleSheet(QStringLiteral("color: red"));
    lblAddInfo->setText(
        QStringLiteral("Увага! Систематичні помилки при відправці СМС.\r\n"
                       "Перевірте роботоздатність телефона, з’єднання з комп’ютером\r\n"
                       "і наявність коштів на рахунку."));
  } else if (eventName == QLatin1String("int_repair_updated") ||
             eventName == QLatin1String("int_repair_created")) {
    // Events of several posts arrive as one: every one is re-read, ours included.
    ReloadRepairs();
  }
}
