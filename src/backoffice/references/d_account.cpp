#include "d_account.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "u_messages.h"

TdlgEditAccount::TdlgEditAccount(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgEditAccount"));
  setWindowTitle(QStringLiteral("Редагування рахунку"));
  auto* form = new QFormLayout(ClientArea());
  lblParentAcc = new QLabel(ClientArea());
  lblParentAcc->setObjectName(QStringLiteral("lblParentAcc"));
  form->addRow(lblParentAcc);
  auto line = [&](const char* name, const QString& label, int length) {
    auto* e = new QLineEdit(ClientArea());
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    form->addRow(label, e);
    return e;
  };
  edtCode = line("edtCode", QStringLiteral("Код рахунку"), 32);
  edtName = line("edtName", QStringLiteral("Назва рахунку"), 256);
  edtNote = line("edtNote", QStringLiteral("Примітка"), 256);
  chbSubAccounts =
      new QCheckBox(QStringLiteral("Створити окремі субрахунки для всіх відділів"), ClientArea());
  chbSubAccounts->setObjectName(QStringLiteral("chbSubAccounts"));
  form->addRow(chbSubAccounts);
}

void TdlgEditAccount::SetAccParent(const QString& text) { lblParentAcc->setText(text); }
QString TdlgEditAccount::AccCode() const { return edtCode->text().trimmed(); }
QString TdlgEditAccount::AccName() const { return edtName->text().trimmed(); }
QString TdlgEditAccount::AccNote() const { return edtNote->text().trimmed(); }
void TdlgEditAccount::SetAccCode(const QString& text) { edtCode->setText(text); }
void TdlgEditAccount::SetAccName(const QString& text) { edtName->setText(text); }
void TdlgEditAccount::SetAccNote(const QString& text) { edtNote->setText(text); }
bool TdlgEditAccount::MakeSubAccounts() const { return chbSubAccounts->isChecked(); }

void TdlgEditAccount::FormShow() {
  TfrmParentDlg::FormShow();
  chbSubAccounts->setChecked(false);
  edtCode->setFocus();
}

void TdlgEditAccount::btnOKClick() {
  // An account without a code has no place in the tree's order.
  if (AccCode().isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть код рахунку."), this);
    edtCode->setFocus();
    return;
  }
  TfrmParentDlg::btnOKClick();
}
