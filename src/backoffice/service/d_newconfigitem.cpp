/*
 * Asks for the type, name and parameter of a configuration block. The type drives the rest:
 * cmbTypeChange resets the name and the parameter to defaults and picks the hint, both on a change
 * of type and once at the end of the constructor. The caller reads the answers through the three
 * Conf methods.
 */
#include "d_newconfigitem.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TdlgNewConfigItem::TdlgNewConfigItem(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgNewConfigItem"));
  setWindowTitle(QStringLiteral("Новий елемент конфігурації"));
  auto* form = new QFormLayout(ClientArea());
  cmbType = new QComboBox(ClientArea());
  cmbType->setObjectName(QStringLiteral("cmbType"));
  cmbType->addItems({QStringLiteral("app_vimo"), QStringLiteral("app_dorva"),
                     QStringLiteral("app_service"), QStringLiteral("app_tavlin")});
  form->addRow(QStringLiteral("Тип"), cmbType);
  cmbName = new QComboBox(ClientArea());
  cmbName->setObjectName(QStringLiteral("cmbName"));
  // Editable, so a name other than the two offered can be typed.
  cmbName->setEditable(true);
  form->addRow(QStringLiteral("Назва"), cmbName);
  edtParam = new QLineEdit(ClientArea());
  edtParam->setObjectName(QStringLiteral("edtParam"));
  form->addRow(QStringLiteral("Параметр"), edtParam);
  lblHint = new QLabel(ClientArea());
  lblHint->setObjectName(QStringLiteral("lblHint"));
  form->addRow(lblHint);
  // Connected only now because the slot uses all the controls, lblHint included. Filling the empty
  // combo has already made index 0 current, so setCurrentIndex(0) emits nothing and the slot must
  // be called directly.
  connect(cmbType, &QComboBox::currentIndexChanged, this, &TdlgNewConfigItem::cmbTypeChange);
  cmbType->setCurrentIndex(0);
  cmbTypeChange();
}

void TdlgNewConfigItem::cmbTypeChange() {
  // A change of type discards whatever was typed as name or parameter.
  cmbName->clear();
  cmbName->addItems({QStringLiteral("user"), QStringLiteral("company")});
  cmbName->setCurrentIndex(0);
  cmbName->setEnabled(true);
  edtParam->setEnabled(true);
  edtParam->setText(QStringLiteral("1"));
  if (cmbType->currentText() == QLatin1String("app_vimo"))
    lblHint->setText(
        QStringLiteral("Настройки програми \"Каса\".\nПараметр - ІР адреса комп'ютера, що\n"
                       "буде під'єднуватись до бази даних."));
  else
    lblHint->setText(QStringLiteral(
        "Настройки програми. Можливі параметри: \nдля каси - ІР адреса комп'ютера, \n"
        "для інших програм - ІД користувача"));
}

QString TdlgNewConfigItem::ConfType() const { return cmbType->currentText(); }
QString TdlgNewConfigItem::ConfName() const {
  return cmbName->isEnabled() ? cmbName->currentText().trimmed() : QString();
}
// Trimmed, so a parameter of spaces alone comes back empty, just as a disabled field does.
QString TdlgNewConfigItem::ConfParam() const {
  return edtParam->isEnabled() ? edtParam->text().trimmed() : QString();
}
