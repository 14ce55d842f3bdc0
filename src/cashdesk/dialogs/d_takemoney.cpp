/*
 * Takes cash into the desk or hands it out: a dialog collects kind, reason, date, amount and
 * operator, and free functions turn an accepted dialog into a payment row and a printed order.
 * TakeMoneyCommand runs the whole path: show, RecordTakeMoney, remember the payment,
 * AutoPrintMoneyOrder. The dialog itself writes no payment; it only makes sure that reason, amount
 * and operator are valid before it accepts. Its fields are read after it closes and are reset on
 * the next showing, so recording must come between the two.
 */
#include "d_takemoney.h"

#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "cagents/d_selcagent.h"
#include "cash/u_cashday.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "dialogs/d_login.h"
#include "dialogs/d_valueslist.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_cashdeskslots.h"
#include "u_cashsql.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_osfolders.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

TDecimal NotBelowZero(const TDecimal& v) { return v.IsNegative() ? TDecimal() : v; }

}  // namespace

TdlgTakeMoney::TdlgTakeMoney(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTakeMoney"));
  setWindowTitle(QStringLiteral("Прийом і видача готівки"));
  auto* outer = new QVBoxLayout(ClientArea());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* group = new QGroupBox(QStringLiteral("Вид операції"), ClientArea());
  group->setObjectName(QStringLiteral("rgPayType"));
  auto* groupLayout = new QVBoxLayout(group);
  rbCashIn = new QRadioButton(QStringLiteral("Внесення готівки в касу"), group);
  rbCashIn->setObjectName(QStringLiteral("rbCashIn"));
  rbCashOut = new QRadioButton(QStringLiteral("Видача готівки з каси"), group);
  rbCashOut->setObjectName(QStringLiteral("rbCashOut"));
  rbCashIn->setChecked(true);
  groupLayout->addWidget(rbCashIn);
  groupLayout->addWidget(rbCashOut);
  outer->addWidget(group);

  auto* form = new QFormLayout;
  auto* reasonRow = new QHBoxLayout;
  edeReason = new QLineEdit(ClientArea());
  edeReason->setObjectName(QStringLiteral("edeReason"));
  edeReason->setPlaceholderText(QStringLiteral("Вкажіть причину операції"));
  reasonRow->addWidget(edeReason, 1);
  static const TCommand<TdlgTakeMoney> kReasonCommands[] = {
      {.Name = "btnReason",
       .Caption = "…",
       .Hint = "Вибрати причину для видачі готівки",
       .Click = &TdlgTakeMoney::btnReasonClick,
       .Button = &TdlgTakeMoney::btnReason},
      {.Name = "btnContragent",
       .Caption = "👤",
       .Hint = "Вказати людину що отримує готівку",
       .Click = &TdlgTakeMoney::btnContragentClick,
       .Button = &TdlgTakeMoney::btnContragent},
  };
  // Creates the buttons described in the table and stores each in the member named by its Button
  // entry.
  AddCommandButtons<TdlgTakeMoney>(this, ClientArea(), reasonRow, kReasonCommands);
  form->addRow(QStringLiteral("Причина:"), reasonRow);
  dtpPayDate = new QDateEdit(ClientArea());
  dtpPayDate->setObjectName(QStringLiteral("dtpPayDate"));
  dtpPayDate->setCalendarPopup(true);
  form->addRow(QStringLiteral("Дата операції"), dtpPayDate);
  edtSumm = new QLineEdit(ClientArea());
  edtSumm->setObjectName(QStringLiteral("edtSumm"));
  edtSumm->setAlignment(Qt::AlignRight);
  form->addRow(QStringLiteral("Сума в гривнях"), edtSumm);
  edtUser = new QLineEdit(ClientArea());
  edtUser->setObjectName(QStringLiteral("edtUser"));
  form->addRow(QStringLiteral("Ім'я користувача"), edtUser);
  edtPassword = new QLineEdit(ClientArea());
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Пароль"), edtPassword);
  outer->addLayout(form);
  // The tab chain names the input fields only, leading from the kind of operation to the password
  // in the order a user fills them.
  setTabOrder(rbCashIn, edeReason);
  setTabOrder(edeReason, dtpPayDate);
  setTabOrder(dtpPayDate, edtSumm);
  setTabOrder(edtSumm, edtUser);
  setTabOrder(edtUser, edtPassword);

  // One slot serves both fields, since the OK button depends on the two together.
  connect(edtUser, &QLineEdit::textChanged, this, &TdlgTakeMoney::edtUserChange);
  connect(edtPassword, &QLineEdit::textChanged, this, &TdlgTakeMoney::edtUserChange);
}

int TdlgTakeMoney::PayType() const { return rbCashOut->isChecked() ? 1 : 0; }
// Any value other than 1 selects cash in. The radio buttons share a parent and exclude each other,
// so checking one is enough to clear the other.
void TdlgTakeMoney::SetPayType(int type) { (type == 1 ? rbCashOut : rbCashIn)->setChecked(true); }
// Text that cannot be read as a number counts as zero. The result is rounded to 2 decimals, as the
// amount is checked in btnOKClick, so what was checked is what gets recorded.
TDecimal TdlgTakeMoney::PaySumm() const {
  TDecimal v;
  return TryReadUserNumber(edtSumm->text(), v) ? v.Round(2) : TDecimal();
}
QDate TdlgTakeMoney::PayDate() const { return dtpPayDate->date(); }
QString TdlgTakeMoney::PayReason() const { return edeReason->text(); }

// The dialog object is reused, so each showing clears what the last one left. OperatorID 0 makes
// btnOKClick identify the operator again, and -1 stands for "no counterparty chosen".
void TdlgTakeMoney::FormShow() {
  TfrmParentDlg::FormShow();
  btnOK->setEnabled(false);
  dtpPayDate->setDate(CurrentCashDay(RequireHost()));
  ContragentID = -1;
  ContragentType = -1;
  OperatorID = 0;
  edtSumm->setText(QStringLiteral("0.00"));
  edeReason->clear();
  ForgetOthersCredentials(Context(), edtUser, edtPassword);
  // Called directly because textChanged does not fire when the fields keep their text, and the OK
  // button was just disabled above.
  edtUserChange();
}

// Tests only that both fields are filled. The password itself is verified in Identify, and a card
// scan reaches btnOKClick without this button.
void TdlgTakeMoney::edtUserChange() {
  btnOK->setEnabled(!edtUser->text().isEmpty() && !edtPassword->text().isEmpty());
}

void TdlgTakeMoney::btnReasonClick() {
  TdlgValuesList* list = dlgValuesList(Context());
  list->SetValueType(QStringLiteral("TAKEMONEY_REASONS"));
  if (list->ShowModal() == mrOk && list->HasCurrentValue())
    edeReason->setText(list->CurrentValue());
}

// Cancelling the picker leaves reason, amount and counterparty as they were. Without settings the
// picker gets an empty type.
void TdlgTakeMoney::btnContragentClick() {
  TdlgSelCAgent* picker = dlgSelCAgent(Context());
  TAppSettings* settings = Context().Settings();
  picker->SetCType(settings
                       ? settings->BehaviourNode().GetStrByPath(QStringLiteral("takemoney.ctype"))
                       : QString());
  if (picker->ShowModal() != mrOk) return;
  ApplyContragent(picker->CID(), picker->CType().toInt(), picker->CAlias());
}

// Returns what is still to be paid between the desk and a counterparty, reading the same two
// balances in opposite directions. With SALDO_INCFIN 500 and SALDO_OUTFIN 200 a supplier is owed
// 300.00; for a client the difference is -300, so the proposal is zero. No balance row also gives
// zero.
TDecimal TdlgTakeMoney::Owed(int id, bool supplier) const {
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral(
      "select SALDO_INCFIN, SALDO_OUTFIN from GETCALCS_CAGENT1(null, :ID, null, null)"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  TDecimal owed;
  if (!q.Eof()) {
    const TDecimal in = q.FieldByName(QStringLiteral("SALDO_INCFIN")).AsDecimal();
    const TDecimal out = q.FieldByName(QStringLiteral("SALDO_OUTFIN")).AsDecimal();
    owed = supplier ? in - out : out - in;
  }
  q.Close();
  // Nobody is owed a negative amount: an overpaid balance proposes nothing.
  return NotBelowZero(owed).Round(2);
}

// Earnings less payouts, never below zero: 1200 earned and 450 paid out propose 750.00, and 1500
// paid out propose nothing. INCOMING = 0 is the value RecordTakeMoney writes for cash handed out.
TDecimal TdlgTakeMoney::DistributorOwed(int id) const {
  const TFbParamList p = {{QStringLiteral("ID"), id}};
  TFbTransaction* read = RequireHost().ftrRead();
  const TDecimal earned = CashDecimal(CashScalar(
      read,
      QStringLiteral(
          "select coalesce(sum(MARKETER_SUMM), 0) from S_NETMARKET where MARKETER_ID = :ID"),
      p));
  // Only what was really paid out counts: booked rows that were not deleted.
  const TDecimal paid =
      CashDecimal(CashScalar(read,
                             QStringLiteral("select coalesce(sum(PAY_SUMM), 0) from M_MONEY where "
                                            "EXT_CONTRAGENT = :ID and INCOMING = 0 and "
                                            "COMMITED = 1 and DELETED = 0"),
                             p));
  return NotBelowZero(earned - paid).Round(2);
}

// Fills in kind, reason and amount from the counterparty's type. These are proposals the user can
// still edit. A type not listed changes only the stored id and type, then moves the focus to the
// amount.
void TdlgTakeMoney::ApplyContragent(int id, int ctype, const QString& alias) {
  ContragentID = id;
  ContragentType = ctype;
  // Writes the amount in the user's number format, the one TryReadUserNumber later reads back.
  const auto amount = [this](const TDecimal& v) { edtSumm->setText(UserNumberText(v, 2)); };
  switch (ctype) {
    case 2:
    case 5:
      SetPayType(1);
      // Only for these types are the user's own entries respected: a reason already typed stays,
      // and so does an amount of 0.01 or more. The 0.00 set by FormShow is below that limit and is
      // replaced by the balance owed.
      if (edeReason->text().isEmpty())
        edeReason->setText(QStringLiteral("Розрахунки з постачальником ") + alias);
      if (PaySumm() < TDecimal::FromMantissa(1, 2)) amount(Owed(id, true));
      break;
    case 3:
    case 4:
    case 9:
      // Cash in: the proposal is what the client still owes, and both reason and amount are
      // overwritten.
      SetPayType(0);
      edeReason->setText(QStringLiteral("Розрахунки з клієнтом ") + alias);
      amount(Owed(id, false));
      break;
    case 6:
    case 7:
      SetPayType(1);
      edeReason->setText(QStringLiteral("Аванс для працівника ") + alias);
      // An advance has no balance to derive it from, so the amount goes back to zero and must be
      // typed: btnOKClick refuses zero.
      amount({});
      break;
    case 8:
      SetPayType(1);
      edeReason->setText(QStringLiteral("Розрахунки з дистриб'ютором ") + alias);
      amount(DistributorOwed(id));
      break;
    default:
      break;
  }
  edtSumm->setFocus();
}

// Lets an operator confirm with a card (code type 13) in place of name and password. A refused
// card, or one without a user, changes nothing; an accepted one sets OperatorID, and btnOKClick
// then skips Identify.
void TdlgTakeMoney::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType != 13) return;
  const TCashIdentity who = CardConfirmation(RequireHost().MainForm(), id);
  if (!who.Accepted || who.UserID <= 0) return;
  OperatorID = who.UserID;
  // The reason field shows its hint while empty, so a card confirms as soon as there is an
  // amount and the check of the reason speaks for itself.
  if (!edtSumm->text().isEmpty()) btnOKClick();
}

// Sets OperatorID only on success, so after a wrong password it stays 0 and the next attempt asks
// again.
bool TdlgTakeMoney::Identify() {
  const TCashIdentity who =
      PasswordConfirmation(RequireHost().MainForm(), edtUser->text(), edtPassword->text());
  if (who.Accepted) OperatorID = who.UserID;
  return who.Accepted;
}

// Checks in order reason, amount and operator, and stops at the first failure with the dialog
// still open. Accept() is reached only when all three hold.
void TdlgTakeMoney::btnOKClick() {
  SaveFormSettings();
  if (edeReason->text().trimmed().isEmpty()) {
    ShowWarning(QStringLiteral("Не вказано причину проведення операції."), this);
    return;
  }
  TDecimal amount;
  // The amount is compared after rounding: 0.004 is above zero as typed but would be recorded as
  // 0.00, so it is refused.
  if (!TryReadUserNumber(edtSumm->text(), amount) || amount.Round(2) <= TDecimal()) {
    ShowWarning(QStringLiteral("Сума операції має бути більшою за нуль."), this);
    return;
  }
  // OperatorID is already set after a card scan, and the && then keeps Identify from being called.
  if (OperatorID == 0 && !Identify()) {
    ShowWarning(QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."), this);
    return;
  }
  // The picture is taken before Accept(), while the dialog still shows the confirmed values. A
  // failure to write it is only logged, as it must not stop the payment.
  try {
    SaveScreenshotOf(this, objectName(), ProgramScreenshotFolder(RequireHost().MainForm()));
  } catch (const std::exception& e) {
    LogLine(llWarn,
            QStringLiteral("Cash in/out screenshot not written: ") + QString::fromUtf8(e.what()));
  }
  Accept();
}

TdlgTakeMoney* dlgTakeMoney(const TWindowContext& context) {
  return SingleDialog<TdlgTakeMoney>(context);
}

// Builds a path with a trailing slash, separate for each program through AppCodeName(), and does
// not create the folder. The result is empty without a main window or a base folder.
QString ProgramScreenshotFolder(TfrmParentMain* main) {
  const QString base = LocalAppDataFolder();
  if (base.isEmpty() || !main) return {};
  return QDir(base).filePath(QStringLiteral("Korvena/") + main->AppCodeName() +
                             QStringLiteral("/imglogs/"));
}

// Copies the closed dialog's values into p, inserts one committed-flagged M_MONEY row and returns
// p with the new id. It validates nothing itself, so d must have been accepted through btnOKClick.
TPaymentParams RecordTakeMoney(TfrmParentMain* main, const TdlgTakeMoney& d) {
  const bool in = d.PayType() == 0;
  TPaymentParams p;
  p.ContragentID = d.ContragentID;
  p.StorageID = main->Session().StorageID();
  p.CashdeskID = main->Session().CachedeskID();
  p.PaySumm = d.PaySumm();
  p.PayDate = d.PayDate();
  p.PayReason = d.PayReason();
  p.OperatorID = d.OperatorID;
  p.PayType = d.PayType();
  p.Incoming = in;
  TFbTransactionScope scope(*main->ftrWrite());
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(
      QStringLiteral("insert into M_MONEY (PAY_TYPE, INCOMING, EXT_CONTRAGENT, PAY_FORM, STORAGE, "
                     "CACHEDESK, PAY_SUMM, OPERATOR, "
                     "DESTINATION, COMMITED, PAY_DATE, DOC_ID, DOC_TYPE, PAY_NUMBER, "
                     "INT_CONTRAGENT, CURRENCY, COURCE, BANK_ID, "
                     "EXT_BANK_ID, NOTE) values (:PAY_TYPE, :INCOMING, :EXT_CONTRAGENT, 1, "
                     ":STORAGE, :CACHEDESK, :PAY_SUMM, :OPERATOR, "
                     ":DESTINATION, 1, :PAY_DATE, null, null, null, null, null, null, null, null, "
                     "null) returning ID"));
  // The table's codes are not the dialog's: PayType() 0 (cash in) is stored as 3 and 1 (cash out)
  // as 2.
  q.SetParam(QStringLiteral("PAY_TYPE"), in ? 3 : 2);
  q.SetParam(QStringLiteral("INCOMING"), in ? 1 : 0);
  // An id below 1, such as the -1 of "nobody chosen", is stored as null; p.ContragentID keeps the
  // -1.
  q.SetParam(QStringLiteral("EXT_CONTRAGENT"),
             d.ContragentID >= 1 ? QVariant(d.ContragentID) : QVariant());
  q.SetParam(QStringLiteral("STORAGE"), p.StorageID);
  q.SetParam(QStringLiteral("CACHEDESK"), p.CashdeskID);
  q.SetParam(QStringLiteral("PAY_SUMM"), QVariant::fromValue(p.PaySumm));
  q.SetParam(QStringLiteral("OPERATOR"), p.OperatorID);
  q.SetParam(QStringLiteral("DESTINATION"), p.PayReason);
  q.SetParam(QStringLiteral("PAY_DATE"), p.PayDate);
  q.ExecQuery();
  // The id comes from the insert's own "returning" clause and has to be read before the query is
  // closed. The log line and the status message follow the commit, so neither reports a payment
  // that failed to be saved.
  p.PaymentID = q.Value("ID").toInt();
  q.Close();
  scope.Commit();
  LogLine(llInfo, QStringLiteral("Cash %1 recorded: payment %2")
                      .arg(in ? QStringLiteral("in") : QStringLiteral("out"))
                      .arg(p.PaymentID));
  main->DrawStatusMessage(
      (in ? QStringLiteral("Внесено в касу %1 грн") : QStringLiteral("Видано з каси %1 грн"))
          .arg(UserNumberText(p.PaySumm, 2)));
  return p;
}

// Returns no value when the dialog was cancelled, and nothing is written then. Otherwise the
// payment is kept in LastPayment before printing starts, so it is already there if printing fails.
std::optional<TPaymentParams> TakeMoneyCommand(TfrmParentMain* main) {
  TdlgTakeMoney* d = dlgTakeMoney(TWindowContext::Of(main));
  if (d->ShowModal() != mrOk) return std::nullopt;
  TPaymentParams p = RecordTakeMoney(main, *d);
  if (TFiscalFields* fiscal = main->FiscalFields()) fiscal->LastPayment = p;
  // The row is committed: a failed print cannot undo it, and it is printed once.
  AutoPrintMoneyOrder(main, p);
  return p;
}

// Prints only when the setting is switched on; missing settings leave it at its default, off. An
// enabled Pellix printer takes the order and ends the matter: if its print slot is not set, a
// notice is shown and the report below is not used instead.
void AutoPrintMoneyOrder(TfrmParentMain* main, const TPaymentParams& p) {
  const TSettingsNode behaviour =
      main->CurrentSettings() ? main->CurrentSettings()->BehaviourNode() : TSettingsNode();
  if (!behaviour.GetBoolByPath(QStringLiteral("printer.autoprint_money_order.enabled"), false))
    return;
  if (main->Pellix() && main->Pellix()->PrinterEnabled()) {
    if (!CashdeskSlots().PrintPaymentToPellix)
      return TSharedDialogs::NotAvailable(QStringLiteral("Друк через Pellix"));
    CashdeskSlots().PrintPaymentToPellix(p);
    return;
  }
  // Without a configured report the id passed is -1.
  main->Reports().PrintDocument(
      3, behaviour.GetIntByPath(QStringLiteral("printer.autoprint_money_order.report_id"), -1));
}
