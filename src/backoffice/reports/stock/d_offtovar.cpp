/*
 * Writes off a quantity of one goods item under a name and password entered in the dialog.
 * SetTovarID loads the item's delivery codes into the code box, and btnOKClick checks the
 * credentials and then runs the write-off with the chosen code. IntCagent and Storage are plain
 * fields read at that moment, so they must be set before OK is pressed.
 */
#include "d_offtovar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "dialogs/d_login.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

TdlgOffTovar::TdlgOffTovar(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgOffTovar"));
  setWindowTitle(QStringLiteral("Списання товару"));
  auto* layout = new QFormLayout(ClientArea());
  cmbCode = new QComboBox(ClientArea());
  cmbCode->setObjectName(QStringLiteral("cmbCode"));
  cmbCode->setEditable(true);
  edtAmount = new QLineEdit(QStringLiteral("0"), ClientArea());
  edtAmount->setObjectName(QStringLiteral("edtAmount"));
  edtReason = new QLineEdit(ClientArea());
  edtReason->setObjectName(QStringLiteral("edtReason"));
  edtUser = new QLineEdit(ClientArea());
  edtUser->setObjectName(QStringLiteral("edtUser"));
  edtPassword = new QLineEdit(ClientArea());
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  layout->addRow(QStringLiteral("Код товару"), cmbCode);
  layout->addRow(QStringLiteral("Кількість"), edtAmount);
  layout->addRow(QStringLiteral("Причина списання"), edtReason);
  layout->addRow(QStringLiteral("Ім'я користувача"), edtUser);
  layout->addRow(QStringLiteral("Пароль доступу"), edtPassword);
  resize(420, 220);
}

// Replaces the codes of the previous item and selects the first one. With no codes the box is
// emptied and disabled, so nothing can be typed and currentText gives an empty code. With at least
// one code it stays editable, and a code outside the list can be entered.
void TdlgOffTovar::SetTovarID(int id) {
  FTovarID = id;
  cmbCode->clear();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(RestsSql::DeliveryCodes());
  q.SetParam(QStringLiteral("ID"), id);
  for (q.ExecQuery(); !q.Eof(); q.Next()) cmbCode->addItem(q.Field(0).Value().toString());
  q.Close();
  cmbCode->setEnabled(cmbCode->count() > 0);
  if (cmbCode->count() > 0)
    cmbCode->setCurrentIndex(0);
  else
    cmbCode->setEditText(QString());
}

// A text that is not a number counts as 0.
TDecimal TdlgOffTovar::Amount() const {
  TDecimal d;
  return ReadDecimal(edtAmount->text(), &d) ? d : TDecimal();
}

void TdlgOffTovar::SetAmount(const TDecimal& amount) { edtAmount->setText(amount.ToString()); }

void TdlgOffTovar::FormShow() {
  TfrmParentDlg::FormShow();
  // The dialog object is reused, so both credential boxes are dealt with at each showing and not
  // just when it is made.
  ForgetOthersCredentials(Context(), edtUser, edtPassword);
}

void TdlgOffTovar::btnOKClick() {
  const TCredentials creds = CheckCredentials(Context(), edtUser->text(), edtPassword->text());
  // A correct password is not enough: the user must also have rights above 0. Both cases give the
  // same message and leave the dialog open with its input.
  if (!creds.Passed || creds.Rights <= 0) {
    ShowWarning(QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."), this);
    return;
  }
  // USER_ID is the user whose credentials were just entered, so the write-off is booked to that
  // person even when someone else is logged in to the program. The code is taken from the box's
  // text, not from the selected entry, so a typed code counts too.
  const TFbParamList params{{QStringLiteral("TOVAR_CODE"), cmbCode->currentText()},
                            {QStringLiteral("AMOUNT"), QVariant::fromValue(Amount())},
                            {QStringLiteral("REASON"), edtReason->text()},
                            {QStringLiteral("INT_CAGENT"), IntCagent},
                            {QStringLiteral("USER_ID"), creds.UserID},
                            {QStringLiteral("STORAGE"), Storage}};
  const TFbExecResult result = Context().Database->Execute(RestsSql::AddItemToOut(), params);
  // A failed statement returns before the base class accepts the dialog, so the input stays for
  // another try.
  if (!result) {
    ShowError(QStringLiteral("Товар не списано.\r\n") + result.UserMessage(), this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgOffTovar* dlgOffTovar(const TWindowContext& context) {
  return SingleDialog<TdlgOffTovar>(context);
}
