#include "d_addbonus.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "u_moneyinput.h"

TdlgAddBonus::TdlgAddBonus(QWidget* parent) : TfrmParentDlg(parent) {
  setObjectName(QStringLiteral("dlgAddBonus"));
  setWindowTitle(QStringLiteral("Додати бонус"));
  auto* layout = new QFormLayout(ClientArea());
  lblCagentAlias = new QLabel(ClientArea());
  lblCagentAlias->setObjectName(QStringLiteral("lblCagentAlias"));
  edtSumm = new QLineEdit(ClientArea());
  edtSumm->setObjectName(QStringLiteral("edtSumm"));
  edtReason = new QLineEdit(ClientArea());
  edtReason->setObjectName(QStringLiteral("edtReason"));
  edtReason->setMaxLength(256);
  layout->addRow(lblCagentAlias);
  layout->addRow(QStringLiteral("Сума"), edtSumm);
  layout->addRow(QStringLiteral("Причина/примітка"), edtReason);
  resize(380, 140);
}

void TdlgAddBonus::FormShow() {
  TfrmParentDlg::FormShow();
  edtSumm->setFocus();
  edtSumm->selectAll();
}

void TdlgAddBonus::SetCagentAlias(const QString& alias) { lblCagentAlias->setText(alias); }

TDecimal TdlgAddBonus::BonusSumm() const {
  TDecimal value;
  return TryReadUserNumber(edtSumm->text(), value) ? value : TDecimal();
}

void TdlgAddBonus::SetBonusSumm(const TDecimal& summ) { edtSumm->setText(summ.ToString()); }

QString TdlgAddBonus::BonusReason() const { return edtReason->text(); }

TdlgAddBonus* dlgAddBonus() { return SingleDialog<TdlgAddBonus>(); }
