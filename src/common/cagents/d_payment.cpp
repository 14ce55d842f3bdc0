/*
 * Builds the payment dialog, keeps the edited values in fields beside the widgets, and writes them
 * to M_MONEY. A call starts with SetPaymentID, which fills fields and widgets through the same
 * setters; after that, typing and clicking update the fields through signal handlers, and the
 * pickers go back through the setters. The two account lists are the exception: their current item
 * is itself the state, read by DtID and KtID. Choosing a counterparty also chooses its bank, so a
 * specific bank has to be set after its side. OK runs Save, which does its writes in one
 * transaction, and the dialog closes only once that has committed.
 */
#include "cagents/d_payment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "cagents/d_selaccount.h"
#include "cagents/d_selcagent.h"
#include "core/u_logger.h"
#include "money/u_moneyinput.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {
const QString kSaveFailed = QStringLiteral("Не вдалось змінити платіж.");

// Qt selects the first item when items are added to an empty list, so a filled list starts at code
// 1, matching the initial value of the code fields. The constructor connects the change handlers
// only after this fill.
QComboBox* PayCodeList(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->addItems(items);
  return c;
}

// A code k is list position k - 1; a code without an item leaves no selection.
void SelectPayCode(QComboBox* list, int code) {
  // The index handlers store index + 1 in the code field. Without the block, a stored code 5 in a
  // two-item list would select -1 and the handler would overwrite the field with 0; blocked, the
  // field keeps 5 and Save writes 5 back.
  const QSignalBlocker block(list);
  list->setCurrentIndex(code >= 1 && code <= list->count() ? code - 1 : -1);
}

// findData gives -1 for an id that is not in the list, which clears the selection. The list must
// therefore be filled before an account is set.
void SelectPayAccount(QComboBox* list, int id) {
  const QSignalBlocker block(list);
  list->setCurrentIndex(list->findData(id));
}

// One statement of the save; its failure is logged with the statement and rethrown.
void RunPayStatement(TFbQuery& q, const QString& sql,
                     const QList<QPair<QString, QVariant>>& params) {
  // The parameter list has to match the markers in the statement. One query object is reused for
  // consecutive statements, so it is closed after each success.
  q.SetSQL(sql);
  for (const auto& p : params) q.SetParam(p.first, p.second);
  try {
    q.ExecQuery();
  } catch (const EFbError&) {
    // Logged here because only this place knows which statement failed; btnOKClick later logs the
    // payment id and the database's message for the same failure.
    LogLine(llError, QStringLiteral("Error executing ") + sql);
    throw;
  }
  q.Close();
}

// Amounts are rounded to the column's scale only on their way to the database; the dialog's own
// field keeps the digits it was given.
QVariant PayMoney(const TDecimal& v, int scale) { return QVariant::fromValue(v.Round(scale)); }
// The dialog uses -1 for "no counterparty", while the database gets null for it.
QVariant PayIdOrNull(int id) { return id < 0 ? QVariant() : QVariant(id); }
}  // namespace

// Widgets are created first and connected last, so the initial texts, items and check marks set
// here do not run the handlers. Those initial values agree with the field defaults in the class:
// number 0, outgoing, codes 1, rate 1.
TdlgPayment::TdlgPayment(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgPayment"));
  setWindowTitle(QStringLiteral("Оплата"));
  QWidget* area = ClientArea();
  auto* form = new QFormLayout(area);
  form->setContentsMargins(0, 0, 0, 0);
  // Each side's row: its counterparty, the button that picks it and the one that picks its bank.
  using TSideCommands = TCommand<TdlgPayment>[2];
  // Each entry names both the click handler and the dialog field that holds the button. The bank
  // buttons' fields must be set before SetSenderBank or SetReceiverBank is called, since those put
  // a tooltip on the button.
  static const TSideCommands kSender = {{.Name = "btnSender",
                                         .Caption = "…",
                                         .Click = &TdlgPayment::btnSenderClick,
                                         .Button = &TdlgPayment::btnSender},
                                        {.Name = "btnSendBank",
                                         .Caption = "Банк",
                                         .Click = &TdlgPayment::btnSendBankClick,
                                         .Button = &TdlgPayment::btnSendBank}};
  static const TSideCommands kReceiver = {{.Name = "btnReceiver",
                                           .Caption = "…",
                                           .Click = &TdlgPayment::btnReceiverClick,
                                           .Button = &TdlgPayment::btnReceiver},
                                          {.Name = "btnRecvBank",
                                           .Caption = "Банк",
                                           .Click = &TdlgPayment::btnRecvBankClick,
                                           .Button = &TdlgPayment::btnRecvBank}};
  // The editor is taken by reference to the member pointer so that the new widget lands in the
  // dialog's own field. It is read-only because the text is just the alias of an id; a side
  // changes through its picker or setter, which keeps the two in step.
  const auto sideRow = [&](QLineEdit*& editor, const char* name, const TSideCommands& commands) {
    auto* row = new QHBoxLayout;
    editor = new QLineEdit(area);
    editor->setObjectName(QLatin1String(name));
    editor->setReadOnly(true);
    row->addWidget(editor, 1);
    AddCommandButtons<TdlgPayment>(this, area, row, commands);
    return row;
  };
  form->addRow(QStringLiteral("Відправник"), sideRow(edeSender, "edeSender", kSender));
  form->addRow(QStringLiteral("Одержувач"), sideRow(edeReceiver, "edeReceiver", kReceiver));
  edtSumm = new QLineEdit(area);
  edtSumm->setObjectName(QStringLiteral("edtSumm"));
  form->addRow(QStringLiteral("Сума"), edtSumm);
  edtReason = new QLineEdit(area);
  edtReason->setObjectName(QStringLiteral("edtReason"));
  form->addRow(QStringLiteral("Причина"), edtReason);
  edtNumber = new QLineEdit(QStringLiteral("0"), area);
  edtNumber->setObjectName(QStringLiteral("edtNumber"));
  form->addRow(QStringLiteral("Номер"), edtNumber);
  auto* direction = new QGroupBox(QStringLiteral("Напрям"), area);
  direction->setObjectName(QStringLiteral("grbDirection"));
  auto* dirRow = new QHBoxLayout(direction);
  chbIncoming = new QCheckBox(QStringLiteral("Прихід"), direction);
  chbIncoming->setObjectName(QStringLiteral("chbIncoming"));
  chbOutcoming = new QCheckBox(QStringLiteral("Розхід"), direction);
  chbOutcoming->setObjectName(QStringLiteral("chbOutcoming"));
  chbOutcoming->setChecked(true);
  dirRow->addWidget(chbIncoming);
  dirRow->addWidget(chbOutcoming);
  form->addRow(direction);
  cmbPayform =
      PayCodeList(area, "cmbPayform", {QStringLiteral("Готівка"), QStringLiteral("Перерахунок")});
  form->addRow(QStringLiteral("Форма оплати"), cmbPayform);
  cmbPayType =
      PayCodeList(area, "cmbPayType",
                  {QStringLiteral("Платіжне доручення"),
                   QStringLiteral("Поточні готівкові витрати"), QStringLiteral("Прихід готівки")});
  form->addRow(QStringLiteral("Тип оплати"), cmbPayType);
  cmbCurrency =
      PayCodeList(area, "cmbCurrency",
                  {QStringLiteral("Гривня"), QStringLiteral("Долар США"), QStringLiteral("Євро")});
  form->addRow(QStringLiteral("Валюта"), cmbCurrency);
  edtCource = new QLineEdit(QStringLiteral("1,00"), area);
  edtCource->setObjectName(QStringLiteral("edtCource"));
  form->addRow(QStringLiteral("Курс"), edtCource);
  dtpPayDate = new QDateEdit(area);
  dtpPayDate->setObjectName(QStringLiteral("dtpPayDate"));
  dtpPayDate->setCalendarPopup(true);
  form->addRow(QStringLiteral("Дата оплати"), dtpPayDate);
  cmbDt = PayCodeList(area, "cmbDt", {});
  form->addRow(QStringLiteral("Дебет"), cmbDt);
  cmbKt = PayCodeList(area, "cmbKt", {});
  form->addRow(QStringLiteral("Кредит"), cmbKt);
  chbZeroCalcs =
      new QCheckBox(QStringLiteral("Взаєморозрахунки звірено і вирівняно до нуля"), area);
  chbZeroCalcs->setObjectName(QStringLiteral("chbZeroCalcs"));
  form->addRow(chbZeroCalcs);

  // The choice of signal matters. textEdited and clicked fire for the user's actions but not for
  // setText or setChecked, so setters can fill those widgets freely. dateChanged and
  // currentIndexChanged also fire on changes made by code, which is why the date and code setters
  // block signals.
  connect(edtSumm, &QLineEdit::textEdited, this, &TdlgPayment::edtSummChange);
  connect(edtCource, &QLineEdit::textEdited, this, &TdlgPayment::edtCourceChange);
  connect(edtReason, &QLineEdit::textEdited, this, [this](const QString& t) { FReason = t; });
  connect(edtNumber, &QLineEdit::textEdited, this, [this](const QString& t) { FPayNumber = t; });
  connect(dtpPayDate, &QDateEdit::dateChanged, this, [this](const QDate& d) { FPayDate = d; });
  connect(cmbPayform, &QComboBox::currentIndexChanged, this, [this](int i) { FPayForm = i + 1; });
  connect(cmbPayType, &QComboBox::currentIndexChanged, this, [this](int i) { FPayType = i + 1; });
  connect(cmbCurrency, &QComboBox::currentIndexChanged, this, [this](int i) { FCurrency = i + 1; });
  connect(chbIncoming, &QCheckBox::clicked, this, &TdlgPayment::chbIncomingClick);
  connect(chbOutcoming, &QCheckBox::clicked, this, &TdlgPayment::chbOutcomingClick);
  connect(chbZeroCalcs, &QCheckBox::toggled, this, [this](bool on) { FZeroCalcs = on; });
}

void TdlgPayment::btnSenderClick() { PickCounterparty(true); }
void TdlgPayment::btnReceiverClick() { PickCounterparty(false); }
void TdlgPayment::btnSendBankClick() { PickBank(true); }
void TdlgPayment::btnRecvBankClick() { PickBank(false); }

// Accounts are loaded after the base class has done its part of the creation. SetPaymentID calls
// FillAccounts too, and whichever comes first does the work.
void TdlgPayment::FormCreate() {
  TfrmParentDlg::FormCreate();
  FillAccounts();
}

// Runs its query once in the dialog's life; later calls return at the flag. Both lists get the
// same accounts, with the account id as item data, which DtID and KtID return.
void TdlgPayment::FillAccounts() {
  if (FAccountsFilled) return;
  TWindowHost* main = &RequireHost();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select ID, PARENT_ID, CODE, NAME from SELECT_ACCOUNT_TREE"));
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    // The negative width pads the code on the right to six characters, so code 311 is followed by
    // three spaces of padding and then the separating space before the name.
    const QString text =
        QStringLiteral("%1 %2").arg(q.Value("CODE").toString(), -6).arg(q.Value("NAME").toString());
    cmbDt->addItem(text, q.Value("ID").toInt());
    cmbKt->addItem(text, q.Value("ID").toInt());
  }
  q.Close();
  // Adding the first item made it current. Without this reset, an account nobody chose would count
  // as selected and be saved.
  cmbDt->setCurrentIndex(-1);
  cmbKt->setCurrentIndex(-1);
  FAccountsFilled = true;
}

// Switches the reused dialog to another payment. The save hook is dropped first so that one set
// for an earlier payment cannot run with this one, and the accounts are loaded before SetDtID and
// SetKtID search them. From there a negative id gives defaults, a stored id gives the row, and an
// id without a row gives an empty form with OK disabled.
void TdlgPayment::SetPaymentID(int id) {
  WithSave = {};
  FillAccounts();
  const auto clear = [this] {
    // Clearing a side also clears its bank, because SetSide passes -1 on to the bank setter.
    SetSenderID(-1);
    SetReceiverID(-1);
    SetSumm(0);
    SetReason(QString());
    SetPayNumber(QStringLiteral("0"));
    SetIncoming(false);
    SetPayForm(1);
    SetPayType(1);
    SetCurrency(1);
    SetCource(1);
    SetPayDate(QDate::currentDate());
    SetDtID(-1);
    SetKtID(-1);
    SetZeroCalcs(false);
  };
  if (id < 0) {
    // A new call starts from the defaults: nothing of the previous payment carries over.
    FNew = true;
    // The id is drawn before anything is inserted, so PaymentID is known while the dialog is open.
    // Generators work outside transactions, so a cancelled dialog simply leaves a gap in the ids.
    FPaymentID = int(RequireHost().fdbMain()->GenId(QStringLiteral("GEN_M_MONEY_ID")));
    clear();
    FUserID = RequireHost().Session().UserID();
    // An earlier call for a payment that was not found may have left the button disabled.
    btnOK->setEnabled(true);
    return;
  }
  FNew = false;
  FPaymentID = id;
  TWindowHost* main = &RequireHost();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(
      QStringLiteral("select DESTINATION, INT_CONTRAGENT, EXT_CONTRAGENT, PAY_SUMM, BANK_ID, "
                     "EXT_BANK_ID, PAY_FORM, PAY_TYPE, "
                     "CURRENCY, COURCE, INCOMING, PAY_NUMBER, OPERATOR, PAY_DATE, DT_ID, KT_ID "
                     "from M_MONEY where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  if (q.Eof()) {
    q.Close();
    // Nothing of an earlier payment stays on screen, and nothing is there to save.
    clear();
    FUserID = -1;
    btnOK->setEnabled(false);
    ShowWarning(QStringLiteral("Платіж не знайдено: можливо, його вже видалили."), this);
    return;
  }
  // Null columns become -1 for ids and 0 for codes. Code 0 matches no list position, so the list
  // shows no selection instead of a value the row does not have.
  const auto intOr = [&](const char* f, int def) {
    const QVariant v = q.Value(QLatin1String(f));
    return v.isNull() ? def : v.toInt();
  };
  SetReason(q.Value("DESTINATION").toString());
  // The sides come before the banks, because setting a side also sets its default bank. With
  // sender 12, default bank 3 and stored bank 7, the field becomes 3 and then 7; in the opposite
  // order 3 would remain and be saved. The setters run their own query objects while this one is
  // still open on the row.
  SetSenderID(intOr("INT_CONTRAGENT", -1));
  SetReceiverID(intOr("EXT_CONTRAGENT", -1));
  SetSumm(q.FieldByName(QStringLiteral("PAY_SUMM")).AsDecimal());
  SetSenderBank(intOr("BANK_ID", -1));
  SetReceiverBank(intOr("EXT_BANK_ID", -1));
  SetPayForm(intOr("PAY_FORM", 0));
  SetPayType(intOr("PAY_TYPE", 0));
  SetCurrency(intOr("CURRENCY", 0));
  // A row without a rate is shown with rate 1.
  SetCource(q.Value("COURCE").isNull() ? TDecimal(1)
                                       : q.FieldByName(QStringLiteral("COURCE")).AsDecimal());
  SetIncoming(intOr("INCOMING", 0) == 1);
  SetPayNumber(q.Value("PAY_NUMBER").toString());
  // The operator recorded in the row is kept, so saving an edit writes the same operator back
  // unless the caller sets another with SetUserID. A new payment takes the session's user.
  FUserID = intOr("OPERATOR", -1);
  // What is edited is what is stored: the date and accounts come from the row as well.
  SetPayDate(q.Value("PAY_DATE").toDate());
  SetDtID(intOr("DT_ID", -1));
  SetKtID(intOr("KT_ID", -1));
  q.Close();
  // Settlement is an action of one save and is not read from the row, so it starts unticked for
  // each payment.
  SetZeroCalcs(false);
  btnOK->setEnabled(true);
}

// Common part of both sides: stores the id in the given field, shows the alias and selects the
// counterparty's default bank. With a negative id, or when the lookups find nothing, the alias is
// empty and the bank is -1. Whatever bank was set for this side before is replaced.
void TdlgPayment::SetSide(int id, int& field, QLineEdit* editor, bool sender) {
  field = id;
  TWindowHost* main = &RequireHost();
  QString alias;
  int bank = -1;
  if (id >= 0) {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral("select ALIAS from R_CONTRAGENTS where ID = :ID"));
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
    if (!q.Eof()) alias = q.Value("ALIAS").toString();
    q.Close();
    // Takes one bank: the highest IS_DEFAULT first, nulls last, and the lowest ID among equals.
    // With banks 4 (null), 6 (1) and 9 (1) the result is 6.
    q.SetSQL(
        QStringLiteral("select first 1 ID from R_BANKS where CAGENT = :ID order by IS_DEFAULT desc "
                       "nulls last, ID"));
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
    if (!q.Eof()) bank = q.Value("ID").toInt();
    q.Close();
  }
  editor->setText(alias);
  if (sender)
    SetSenderBank(bank);
  else
    SetReceiverBank(bank);
}

void TdlgPayment::SetSenderID(int id) { SetSide(id, FSenderID, edeSender, true); }
void TdlgPayment::SetReceiverID(int id) { SetSide(id, FReceiverID, edeReceiver, false); }

// The tooltip is where this dialog shows the chosen bank. An id that is negative or has no row
// gives the "not set" text.
void TdlgPayment::ShowBankHint(QToolButton* button, int bank) {
  QString hint = QStringLiteral("Банк не задано");
  if (bank >= 0) {
    TWindowHost* main = &RequireHost();
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral("select NAME, MFO, ACCOUNT from R_BANKS where ID = :ID"));
    q.SetParam(QStringLiteral("ID"), bank);
    q.ExecQuery();
    if (!q.Eof())
      hint = q.Value("NAME").toString() + QStringLiteral(" (МФО ") + q.Value("MFO").toString() +
             QStringLiteral("), рах.") + q.Value("ACCOUNT").toString();
    q.Close();
  }
  button->setToolTip(hint);
}

// Call this after SetSenderID, which overwrites the bank with the counterparty's default.
void TdlgPayment::SetSenderBank(int id) {
  FSenderBank = id;
  ShowBankHint(btnSendBank, id);
}
void TdlgPayment::SetReceiverBank(int id) {
  FReceiverBank = id;
  ShowBankHint(btnRecvBank, id);
}

// Shows at least two decimals and more if the value has them: 5 appears with two, a value of scale
// 4 with all four. Nothing the field holds is hidden from the user, and setText does not trigger
// edtSummChange.
void TdlgPayment::SetSumm(const TDecimal& value) {
  FSumm = value;
  edtSumm->setText(UserNumberText(value, std::max(2, value.Scale())));
}
void TdlgPayment::SetCource(const TDecimal& value) {
  FCource = value;
  edtCource->setText(UserNumberText(value, std::max(2, value.Scale())));
}
void TdlgPayment::SetReason(const QString& value) {
  FReason = value;
  edtReason->setText(value);
}
void TdlgPayment::SetPayNumber(const QString& value) {
  FPayNumber = value;
  edtNumber->setText(value);
}
void TdlgPayment::SetIncoming(bool value) {
  FIncoming = value;
  chbIncoming->setChecked(value);
  chbOutcoming->setChecked(!value);
}
void TdlgPayment::SetPayForm(int value) {
  FPayForm = value;
  SelectPayCode(cmbPayform, value);
}
void TdlgPayment::SetPayType(int value) {
  FPayType = value;
  SelectPayCode(cmbPayType, value);
}
void TdlgPayment::SetCurrency(int value) {
  FCurrency = value;
  SelectPayCode(cmbCurrency, value);
}
// The field is assigned directly and the editor's signal is blocked, so what the editor reports
// while being updated cannot replace the given date.
void TdlgPayment::SetPayDate(const QDate& value) {
  FPayDate = value;
  const QSignalBlocker block(dtpPayDate);
  dtpPayDate->setDate(value);
}
void TdlgPayment::SetZeroCalcs(bool value) {
  FZeroCalcs = value;
  chbZeroCalcs->setChecked(value);
}
// The index is tested first because currentData without a selection converts to 0, and Save would
// take 0 for a chosen account.
int TdlgPayment::DtID() const {
  return cmbDt->currentIndex() < 0 ? -1 : cmbDt->currentData().toInt();
}
int TdlgPayment::KtID() const {
  return cmbKt->currentIndex() < 0 ? -1 : cmbKt->currentData().toInt();
}
void TdlgPayment::SetDtID(int id) { SelectPayAccount(cmbDt, id); }
void TdlgPayment::SetKtID(int id) { SelectPayAccount(cmbKt, id); }

// Runs on each edit of an amount. Typing "12.5" turns the text into "12,5" and target becomes
// 12.5; the halfway text "12," is read as 12. An empty text leaves target as it was.
void TdlgPayment::ReadAmount(QLineEdit* editor, TDecimal& target) {
  QString text = editor->text();
  if (text.contains(QLatin1Char('.'))) {
    // setText moves the cursor to the end, so its position is put back; the replacement does not
    // change the length, so the old position still fits. setText does not emit textEdited, so this
    // does not call itself again.
    const int cursor = editor->cursorPosition();
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    editor->setText(text);
    editor->setCursorPosition(cursor);
  }
  if (text.isEmpty()) return;
  if (text.endsWith(QLatin1Char(','))) text.chop(1);
  TDecimal value;
  if (TryReadUserNumber(text, value)) target = value;  // a text that is no number changes nothing
}

void TdlgPayment::edtSummChange() { ReadAmount(edtSumm, FSumm); }
void TdlgPayment::edtCourceChange() { ReadAmount(edtCource, FCource); }

// The two boxes are opposites. Unticking one ticks the other, so a direction is always chosen, and
// setChecked emits no clicked signal, so the handlers do not call each other.
void TdlgPayment::chbIncomingClick() {
  chbOutcoming->setChecked(!chbIncoming->isChecked());
  FIncoming = chbIncoming->isChecked();
}
void TdlgPayment::chbOutcomingClick() {
  chbIncoming->setChecked(!chbOutcoming->isChecked());
  FIncoming = chbIncoming->isChecked();
}

// The picker gets type 1 for the sender and types 2 to 7 for the receiver. Cancelling changes
// nothing; a choice goes through the side's setter and so replaces the bank as well.
void TdlgPayment::PickCounterparty(bool sender) {
  TdlgSelCAgent* picker = dlgSelCAgent(Context());
  picker->SetCType(sender ? QStringLiteral("1") : QStringLiteral("2,3,4,5,6,7"));
  if (picker->ShowModal() != mrOk) return;
  if (sender)
    SetSenderID(picker->CID());
  else
    SetReceiverID(picker->CID());
}

// Without a counterparty there is no owner whose accounts could be offered, so the click does
// nothing. A cancelled picker, or one returning an id of 0 or less, keeps the current bank.
void TdlgPayment::PickBank(bool sender) {
  const int owner = sender ? FSenderID : FReceiverID;
  if (owner < 0) return;
  TdlgSelAccount* picker = dlgSelAccount(Context());
  picker->SetCAgentID(owner);
  if (picker->ShowModal() != mrOk || picker->AccountID() <= 0) return;
  if (sender)
    SetSenderBank(picker->AccountID());
  else
    SetReceiverBank(picker->AccountID());
}

// Writes the payment and, when ticked, the settlement in one transaction. A database error leaves
// through the exception before Commit; btnOKClick catches it and keeps the dialog open.
void TdlgPayment::Save() {
  TWindowHost* main = &RequireHost();
  // The accounts are written only as a pair. If either is unselected, neither column appears in
  // the statements, so an edited row keeps the accounts it had.
  const bool accounts = DtID() >= 0 && KtID() >= 0;
  const QList<QPair<QString, QVariant>> values = {
      {QStringLiteral("INT_CONTRAGENT"), PayIdOrNull(FSenderID)},
      {QStringLiteral("EXT_CONTRAGENT"), PayIdOrNull(FReceiverID)},
      {QStringLiteral("PAY_SUMM"), PayMoney(FSumm, 2)},
      {QStringLiteral("PAY_FORM"), FPayForm},
      {QStringLiteral("PAY_TYPE"), FPayType},
      {QStringLiteral("PAY_DATE"), FPayDate},
      {QStringLiteral("DESTINATION"), FReason},
      {QStringLiteral("INCOMING"), FIncoming ? 1 : 0},
      {QStringLiteral("OPERATOR"), FUserID},
      {QStringLiteral("CURRENCY"), FCurrency},
      // The rate keeps the column's four decimals.
      {QStringLiteral("COURCE"), PayMoney(FCource, 4)},
      {QStringLiteral("BANK_ID"), FSenderBank},
      {QStringLiteral("EXT_BANK_ID"), FReceiverBank},
  };
  const QList<QPair<QString, QVariant>> accountValues = {{QStringLiteral("DT_ID"), DtID()},
                                                         {QStringLiteral("KT_ID"), KtID()}};
  TFbTransactionScope scope(*main->ftrWrite());
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  const QList<QPair<QString, QVariant>> id = {{QStringLiteral("ID"), FPaymentID}};
  if (FNew) {
    QList<QPair<QString, QVariant>> insert = values + id;
    // Cash desk and storage come from the session and are written only on insert; editing a
    // payment from another desk does not move it.
    insert << qMakePair(QStringLiteral("CACHEDESK"), QVariant(main->Session().CachedeskID()))
           << qMakePair(QStringLiteral("STORAGE"), QVariant(main->Session().StorageID()));
    RunPayStatement(q,
                    QStringLiteral("insert into M_MONEY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, "
                                   "PAY_SUMM, PAY_FORM, PAY_TYPE, PAY_DATE, "
                                   "DESTINATION, INCOMING, OPERATOR, CURRENCY, COURCE, BANK_ID, "
                                   "EXT_BANK_ID, CACHEDESK, STORAGE) "
                                   "values (:ID, :INT_CONTRAGENT, :EXT_CONTRAGENT, :PAY_SUMM, "
                                   ":PAY_FORM, :PAY_TYPE, :PAY_DATE, "
                                   ":DESTINATION, :INCOMING, :OPERATOR, :CURRENCY, :COURCE, "
                                   ":BANK_ID, :EXT_BANK_ID, :CACHEDESK, "
                                   ":STORAGE)"),
                    insert);
    // Before the booking: the database refuses links to a booked payment.
    if (WithSave) WithSave(q, FPaymentID);
    // The accounts are set by the same statement that books the row, so they are in place when the
    // booking happens.
    if (accounts)
      RunPayStatement(
          q,
          QStringLiteral(
              "update M_MONEY set DT_ID = :DT_ID, KT_ID = :KT_ID, COMMITED = 1 where ID = :ID"),
          accountValues + id);
    else
      RunPayStatement(q, QStringLiteral("update M_MONEY set COMMITED = 1 where ID = :ID"), id);
  } else {
    // Un-booking and booking again are one unit: a failure leaves the old booking in place.
    RunPayStatement(q, QStringLiteral("update M_MONEY set COMMITED = 0 where ID = :ID"), id);
    // The hook runs while the row is un-booked, since links to a booked payment are refused. The
    // next statement books it again.
    if (WithSave) WithSave(q, FPaymentID);
    // The marker directly follows the flag's value, so the text becomes either "COMMITED = 1" or
    // "COMMITED = 1, DT_ID = :DT_ID, KT_ID = :KT_ID". The parameter list below is chosen by the
    // same condition and must stay in step with it.
    RunPayStatement(
        q,
        QStringLiteral("update M_MONEY set INT_CONTRAGENT = :INT_CONTRAGENT, EXT_CONTRAGENT = "
                       ":EXT_CONTRAGENT, "
                       "PAY_SUMM = :PAY_SUMM, PAY_FORM = :PAY_FORM, PAY_TYPE = :PAY_TYPE, PAY_DATE "
                       "= :PAY_DATE, "
                       "DESTINATION = :DESTINATION, INCOMING = :INCOMING, OPERATOR = :OPERATOR, "
                       "CURRENCY = :CURRENCY, "
                       "COURCE = :COURCE, BANK_ID = :BANK_ID, EXT_BANK_ID = :EXT_BANK_ID, COMMITED "
                       "= 1%1 where ID = :ID")
            .arg(accounts ? QStringLiteral(", DT_ID = :DT_ID, KT_ID = :KT_ID") : QString()),
        accounts ? values + accountValues + id : values + id);
  }
  int converted = 0;
  // Settlement follows the booking inside the same transaction, and it concerns the receiver's
  // side, whatever the payment's direction.
  if (FZeroCalcs) {
    const QList<QPair<QString, QVariant>> calcs = {
        {QStringLiteral("CAGENT"), PayIdOrNull(FReceiverID)},
        {QStringLiteral("USER_ID"), main->Session().UserID()},
        {QStringLiteral("STORAGE"), main->Session().StorageID()},
        {QStringLiteral("CACHEDESK"), main->Session().CachedeskID()}};
    // The counterparty's queued goods credit becomes a closed outgoing delivery (document type
    // and id left to the database); the count tells the user what the settlement did.
    q.SetSQL(
        QStringLiteral("execute procedure CONVERT_TOVCREDYT(:CAGENT, :USER_ID, null, null, "
                       ":STORAGE, :CACHEDESK, 1)"));
    // RunPayStatement is not used here because it closes the query, and CONVERTED has to be read
    // before that.
    for (const auto& p : calcs) q.SetParam(p.first, p.second);
    try {
      q.ExecQuery();
    } catch (const EFbError&) {
      LogLine(llError, QStringLiteral("Error executing CONVERT_TOVCREDYT"));
      throw;
    }
    converted = q.Value(QStringLiteral("CONVERTED")).toInt();
    q.Close();
    // Takes the first two entries of calcs, CAGENT and USER_ID, so their order in that list
    // matters.
    RunPayStatement(q, QStringLiteral("execute procedure SETCALCS_CAGENT(:CAGENT, :USER_ID)"),
                    calcs.mid(0, 2));
  }
  scope.Commit();
  // Reported after the commit, so the user is not told of a conversion that was rolled back.
  if (converted > 0)
    main->DrawStatusMessage(
        QStringLiteral("Товарний кредит у документ: перетворено позицій %1").arg(converted));
}

// Form settings are stored even if the payment then fails to save. Only database errors are
// handled here; other exceptions pass through to the caller.
void TdlgPayment::btnOKClick() {
  SaveFormSettings();
  try {
    Save();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Payment %1 not saved: %2").arg(FPaymentID).arg(e.Message()));
    ShowError(kSaveFailed + QLatin1Char('\n') + e.ForUser(), this);
    return;  // nothing stored; the dialog stays open
  }
  // Stored: the next save of this payment edits it.
  FNew = false;
  // Reached only after a successful commit, so an OK result means the payment is stored.
  Accept();
}

// The same dialog is reused and still holds the previous payment's values, so call SetPaymentID
// before showing it, and set WithSave after that.
TdlgPayment* dlgPayment(const TWindowContext& context) {
  return SingleDialog<TdlgPayment>(context);
}
