/*
 * Fills a read-only dialog with an accounting entry's two accounts and its sum. FormCreate loads
 * the account tree into both combo boxes, and the setters then select accounts by id, so they find
 * nothing until it has run. The dialog is shared through SingleDialog, so values from the previous
 * caller stay until they are set again.
 */
#include "d_editentry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include "money/u_moneyinput.h"
#include "u_fbquery.h"

QString AccountTreeSQL() {
  return QStringLiteral("select ID, PARENT_ID, CODE, NAME from SELECT_ACCOUNT_TREE");
}

// The code is padded to ten characters: 361 is followed by seven spaces, then the separating one.
// A longer code is not cut, it only pushes the name to the right.
QString AccountText(const QString& code, const QString& name) {
  return code.leftJustified(10, QLatin1Char(' ')) + QLatin1Char(' ') + name;
}

TdlgEditEntry::TdlgEditEntry(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgEditEntry"));
  setWindowTitle(QStringLiteral("Редагування проводки"));
  auto* form = new QFormLayout(ClientArea());
  cmbDebit = new QComboBox(ClientArea());
  cmbDebit->setObjectName(QStringLiteral("cmbDebit"));
  cmbCredit = new QComboBox(ClientArea());
  cmbCredit->setObjectName(QStringLiteral("cmbCredit"));
  edtSumm = new QLineEdit(ClientArea());
  edtSumm->setObjectName(QStringLiteral("edtSumm"));
  lblReason = new QLabel(ClientArea());
  lblReason->setObjectName(QStringLiteral("lblReason"));
  form->addRow(QStringLiteral("Дебет"), cmbDebit);
  form->addRow(QStringLiteral("Кредит"), cmbCredit);
  form->addRow(QStringLiteral("Сума"), edtSumm);
  form->addRow(QStringLiteral("Причина"), lblReason);
  for (QComboBox* box : {cmbDebit, cmbCredit}) box->setEnabled(false);
  edtSumm->setReadOnly(true);
  btnOK->setVisible(false);
  btnCancel->setText(QStringLiteral("Закрити"));
}

void TdlgEditEntry::FormCreate() {
  TfrmParentDlg::FormCreate();
  cmbDebit->clear();
  cmbCredit->clear();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(AccountTreeSQL());
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const QString text = AccountText(q.Value(QStringLiteral("CODE")).toString(),
                                     q.Value(QStringLiteral("NAME")).toString());
    const int id = q.Value(QStringLiteral("ID")).toInt();
    cmbDebit->addItem(text, id);
    cmbCredit->addItem(text, id);
  }
  q.Close();
}

int TdlgEditEntry::DtID() const { return cmbDebit->currentData().toInt(); }
// An id missing from the tree makes findData return -1, which leaves the box without a selection,
// and DtID then returns 0.
void TdlgEditEntry::SetDtID(int id) { cmbDebit->setCurrentIndex(cmbDebit->findData(id)); }
int TdlgEditEntry::KtID() const { return cmbCredit->currentData().toInt(); }
void TdlgEditEntry::SetKtID(int id) { cmbCredit->setCurrentIndex(cmbCredit->findData(id)); }

// The exact value is kept apart from the text, so AccSumm does not depend on how the sum is
// formatted.
void TdlgEditEntry::SetAccSumm(const TDecimal& summ) {
  FAccSumm = summ;
  edtSumm->setText(UserMoneyText(summ));
}

TdlgEditEntry* dlgEditEntry(const TWindowContext& context) {
  return SingleDialog<TdlgEditEntry>(context);
}
