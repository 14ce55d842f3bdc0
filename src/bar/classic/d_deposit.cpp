/*
 * Takes an advance payment for an order and turns the order into one for a later date.
 * DepositCommand reads the order, refuses unsuitable ones, prepares and shows the dialog, and then
 * writes the order update and the money record in one transaction. The dialog holds only the input
 * and its checks and touches no database. Its btnOKClick keeps it open until the amount is usable,
 * and the command reads the fields after it closes.
 */
#include "d_deposit.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {
// The left join still returns an order that has no table, with a null PLACE_NAME, so no row at all
// means that the order does not exist.
const QString kInfoSQL = QStringLiteral(
    "select h.order_number, p.place_name, h.order_state from cbr_order_head h "
    "left join cbr_places p on p.id = h.table_id where h.id = :ID");
const QString kOrderSQL = QStringLiteral(
    "update cbr_order_head set order_forward = 1, shift_date = :SHIFT_DATE, order_time = "
    ":ORDER_TIME, "
    "order_deposit = :ORDER_DEPOSIT, order_note = :ORDER_NOTE where id = :ID");
// DOC_ID receives the order's id and thereby ties the payment to the order.
const QString kMoneySQL = QStringLiteral(
    "insert into m_money (pay_summ, incoming, pay_type, pay_form, operator, destination, commited, "
    "storage, "
    "cachedesk, doc_type, doc_id) values (:PAY_SUMM, 1, 3, 1, :OPERATOR, :DESTINATION, 1, "
    ":STORAGE, :CACHEDESK, 46, "
    ":DOC_ID)");
}  // namespace

TdlgDeposit::TdlgDeposit(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgDeposit"));
  setWindowTitle(QStringLiteral("Замовлення наперед"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  lblInfo = new QLabel(ClientArea());
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  layout->addWidget(lblInfo);
  clnDate = new QCalendarWidget(ClientArea());
  clnDate->setObjectName(QStringLiteral("clnDate"));
  clnDate->setFirstDayOfWeek(Qt::Monday);
  layout->addWidget(clnDate);
  auto* form = new QFormLayout;
  auto* time = new QHBoxLayout;
  edeHour = new QSpinBox(ClientArea());
  edeHour->setObjectName(QStringLiteral("edeHour"));
  edeHour->setRange(0, 23);
  edeMin = new QSpinBox(ClientArea());
  edeMin->setObjectName(QStringLiteral("edeMin"));
  // Stepping gives 0, 10 and so on up to 50, which is also the highest value. A spin box clamps
  // what it is given, so SetOrderTime with 18:55 would show 18:50.
  edeMin->setRange(0, 50);
  edeMin->setSingleStep(10);
  time->addWidget(edeHour);
  time->addWidget(edeMin);
  time->addStretch(1);
  form->addRow(QStringLiteral("Час"), time);
  edtDeposit = new QLineEdit(ClientArea());
  edtDeposit->setObjectName(QStringLiteral("edtDeposit"));
  // Whole amounts: digits only; the editing keys still work.
  edtDeposit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,9}")), edtDeposit));
  form->addRow(QStringLiteral("Завдаток"), edtDeposit);
  edtNote = new QLineEdit(ClientArea());
  edtNote->setObjectName(QStringLiteral("edtNote"));
  // Keeps the text that goes to ORDER_NOTE within 256 characters.
  edtNote->setMaxLength(256);
  form->addRow(QStringLiteral("Примітка"), edtNote);
  layout->addLayout(form);
}

void TdlgDeposit::SetOrderNumberInfo(const QString& text) { lblInfo->setText(text); }
QDate TdlgDeposit::OrderDate() const { return clnDate->selectedDate(); }
void TdlgDeposit::SetOrderDate(const QDate& date) { clnDate->setSelectedDate(date); }
QTime TdlgDeposit::OrderTime() const { return QTime(edeHour->value(), edeMin->value(), 0); }
void TdlgDeposit::SetOrderTime(const QTime& time) {
  edeHour->setValue(time.hour());
  edeMin->setValue(time.minute());
}

// Returns false for an empty or unreadable field. Zero counts as readable here; refusing it is
// left to btnOKClick.
bool TdlgDeposit::OrderDeposit(TDecimal& value) const {
  const QString text = edtDeposit->text().trimmed();
  return !text.isEmpty() && TDecimal::TryParse(text, value);
}

QString TdlgDeposit::OrderNote() const { return edtNote->text(); }

// Refuses a missing or zero amount by returning before the inherited handler runs, so the dialog
// stays open for a correction. The validator admits digits only, so a negative amount cannot be
// typed.
void TdlgDeposit::btnOKClick() {
  TDecimal deposit;
  if (!OrderDeposit(deposit) || deposit.IsZero()) {
    ShowError(QStringLiteral("Вкажіть суму завдатку."), this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgDeposit* dlgDeposit(const TWindowContext& context) {
  return SingleDialog<TdlgDeposit>(context);
}

// Lists the same three SQL constants that DepositCommand runs, so a change to a statement shows in
// both places.
const TListWindowDecl& DepositStatements() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("dlgDeposit"),
      .DataSets = {{.Name = QStringLiteral("qryDepositInfo"), .SelectSQL = kInfoSQL},
                   {.Name = QStringLiteral("qryDepositOrder"), .SelectSQL = kOrderSQL},
                   {.Name = QStringLiteral("qryDepositMoney"), .SelectSQL = kMoneySQL}}};
  return decl;
}

// True means that both writes were committed. False covers a bad id, an unknown order, a refused
// state, a cancelled dialog and a database error; of these, the refused state and the database
// error show a message.
bool DepositCommand(TfrmParentMain* main, qint64 orderId) {
  if (orderId <= 0) return false;
  TFbQuery info(main->fdbMain(), main->ftrRead());
  info.SetSQL(kInfoSQL);
  info.SetParam(QStringLiteral("ID"), orderId);
  info.ExecQuery();
  if (info.Eof()) return false;
  // The values are copied out before Close, since the dialog that follows may stay open for a long
  // time and the query should not.
  const QString number = info.Value(QStringLiteral("ORDER_NUMBER")).toString();
  const QVariant table = info.Value(QStringLiteral("PLACE_NAME"));
  const int state = info.Value(QStringLiteral("ORDER_STATE")).toInt();
  info.Close();
  // States up to 2 pass; an order in state 3, for example, gets the message and the dialog is not
  // shown.
  if (state > 2) {
    ShowInformation(QStringLiteral("Завдаток можна вносити лише для необслужених замовлень."));
    return false;
  }
  TdlgDeposit* dlg = dlgDeposit(TWindowContext::Of(main));
  // The dialog is reused, so the date and time are set anew for each order: tomorrow at 18:00.
  dlg->SetOrderTime(QTime(18, 0));
  dlg->SetOrderDate(QDate::currentDate().addDays(1));
  // For order 12 at table 5 the label ends in "12. Столик 5"; without a table it is emptied, which
  // also removes the text of the previous order.
  dlg->SetOrderNumberInfo(table.isNull() ? QString()
                                         : QStringLiteral("Замовлення ") + number +
                                               QStringLiteral(". Столик ") + table.toString());
  if (dlg->ShowModal() != mrOk) return false;
  TDecimal deposit;
  if (!dlg->OrderDeposit(deposit)) return false;
  // Read once and used for both SHIFT_DATE and ORDER_TIME, so the two cannot name different days.
  const QDate date = dlg->OrderDate();
  try {
    // Both statements use ftrWrite inside this scope, and Commit comes after the second. The order
    // is therefore not committed as prepaid without its money record, nor the reverse.
    TFbTransactionScope scope(*main->ftrWrite());
    TFbQuery order(main->fdbMain(), main->ftrWrite());
    order.SetSQL(kOrderSQL);
    order.SetParam(QStringLiteral("SHIFT_DATE"), date);
    // The column gets a full date and time, for example the chosen day at 18:00, and not the time
    // alone.
    order.SetParam(QStringLiteral("ORDER_TIME"), QDateTime(date, dlg->OrderTime()));
    order.SetParam(QStringLiteral("ORDER_DEPOSIT"), QVariant::fromValue(deposit));
    order.SetParam(QStringLiteral("ORDER_NOTE"), dlg->OrderNote());
    order.SetParam(QStringLiteral("ID"), orderId);
    order.ExecQuery();
    // The order may have disappeared while the dialog was open, and an update that matches no row
    // is not an error by itself. Throwing here skips the money insert and the Commit and leads to
    // the common error message.
    if (order.RowsAffected() != 1)
      throw EFbError(QStringLiteral("the order %1 was not found").arg(orderId));
    TFbQuery money(main->fdbMain(), main->ftrWrite());
    money.SetSQL(kMoneySQL);
    // The same decimal that went into ORDER_DEPOSIT, so the order and the payment agree.
    money.SetParam(QStringLiteral("PAY_SUMM"), QVariant::fromValue(deposit));
    money.SetParam(QStringLiteral("OPERATOR"), main->Session().UserID());
    money.SetParam(QStringLiteral("DESTINATION"), QStringLiteral("Завдаток з замовлення."));
    money.SetParam(QStringLiteral("STORAGE"), main->Session().StorageID());
    money.SetParam(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
    money.SetParam(QStringLiteral("DOC_ID"), orderId);
    money.ExecQuery();
    // Inside the try, so that an EFbError raised by the commit is reported like one from the
    // statements.
    scope.Commit();
  } catch (const EFbError& e) {
    // The log gets the technical message with the order id, while the user sees the wording from
    // ForUser().
    LogLine(llError, QStringLiteral("Error processing the deposit of order %1: %2")
                         .arg(orderId)
                         .arg(e.Message()));
    ShowError(QStringLiteral("Не вдалось занести завдаток.\n") + e.ForUser());
    return false;
  }
  LogLine(llInfo, QStringLiteral("Deposit booked for order %1").arg(orderId));
  return true;
}
