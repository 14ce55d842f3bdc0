/*
 * Asks for the data of a new account on top of the generic row editor. Decl describes the fields,
 * the base class builds an editor for each, and the constructor fetches those editors by field
 * name for direct use. The dialog stores nothing itself: its caller fills it through the setters
 * and reads the accessors afterwards. Confirming goes through btnOKClick, which holds the dialog
 * back while the code is empty.
 */
#include "d_account.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "widgets/u_messages.h"

// Built at the first call and shared by all later ones. It is static because the constructor needs
// it before the object exists.
const TRowEditDecl& TdlgEditAccount::Decl() {
  static const TRowEditDecl decl{
      .Name = QStringLiteral("dlgEditAccount"),
      .Title = QStringLiteral("Редагування рахунку"),
      .Fields = {{.Field = "CODE", .Caption = "Код рахунку", .Name = "edtCode", .MaxLength = 32},
                 {.Field = "NAME", .Caption = "Назва рахунку", .Name = "edtName", .MaxLength = 256},
                 {.Field = "NOTE", .Caption = "Примітка", .Name = "edtNote", .MaxLength = 256},
                 {.Field = "SUBACCOUNTS",
                  .Caption = "Створити окремі субрахунки для всіх відділів",
                  .Editor = TFieldEditor::Check,
                  .Name = "chbSubAccounts"}}};
  return decl;
}

TdlgEditAccount::TdlgEditAccount(const TWindowContext& context, QWidget* parent)
    : TdlgRowEdit(Decl(), context, parent) {
  lblParentAcc = new QLabel(ClientArea());
  lblParentAcc->setObjectName(QStringLiteral("lblParentAcc"));
  // Row 0 puts the parent account's label above the declared fields.
  Form()->insertRow(0, lblParentAcc);
  edtCode = qobject_cast<QLineEdit*>(Editor(QStringLiteral("CODE")));
  edtName = qobject_cast<QLineEdit*>(Editor(QStringLiteral("NAME")));
  edtNote = qobject_cast<QLineEdit*>(Editor(QStringLiteral("NOTE")));
  // The cast gives a null pointer if SUBACCOUNTS is no longer declared as a Check editor, and
  // MakeSubAccounts uses the pointer without a test.
  chbSubAccounts = qobject_cast<QCheckBox*>(Editor(QStringLiteral("SUBACCOUNTS")));
  EditValues();
}

void TdlgEditAccount::SetAccParent(const QString& text) { lblParentAcc->setText(text); }
// Trimmed, so a code of spaces alone counts as empty in btnOKClick.
QString TdlgEditAccount::AccCode() const { return EditorText(QStringLiteral("CODE")).trimmed(); }
QString TdlgEditAccount::AccName() const { return EditorText(QStringLiteral("NAME")).trimmed(); }
QString TdlgEditAccount::AccNote() const { return EditorText(QStringLiteral("NOTE")).trimmed(); }
void TdlgEditAccount::SetAccCode(const QString& text) { SetValue(QStringLiteral("CODE"), text); }
void TdlgEditAccount::SetAccName(const QString& text) { SetValue(QStringLiteral("NAME"), text); }
void TdlgEditAccount::SetAccNote(const QString& text) { SetValue(QStringLiteral("NOTE"), text); }
bool TdlgEditAccount::MakeSubAccounts() const { return chbSubAccounts->isChecked(); }

void TdlgEditAccount::FormShow() {
  TdlgRowEdit::FormShow();
  // Sub-accounts are an opt-in for each showing: the tick is cleared here, so a caller cannot
  // preset it before the dialog is shown.
  SetValue(QStringLiteral("SUBACCOUNTS"), 0);
  edtCode->setFocus();
}

void TdlgEditAccount::btnOKClick() {
  // An account without a code has no place in the tree's order.
  if (AccCode().isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть код рахунку."), this);
    edtCode->setFocus();
    return;
  }
  TdlgRowEdit::btnOKClick();
}
