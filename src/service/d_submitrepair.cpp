/*
 * Extends the login dialog into two confirmations of a repair's outcome: one for a finished
 * repair, one for a refused repair that also needs a reason. Both append their controls to the
 * layout the login has already built and report the SMS choice afterwards. For a refusal,
 * SetCancelReason has to fill the list before the dialog is confirmed, because OK is held back
 * while no reason is selected.
 */
#include "d_submitrepair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/u_settings.h"
#include "d_cancelrepair.h"
#include "main/f_parentmain.h"
#include "widgets/u_messages.h"

TdlgSubmitRepair::TdlgSubmitRepair(const TWindowContext& context, QWidget* parent)
    : TdlgLogin(context, parent) {
  setObjectName(QStringLiteral("dlgSubmitRepair"));
  setWindowTitle(QStringLiteral("Ремонт завершено"));
  chbSendSMS = new QCheckBox(QStringLiteral("Відправити СМС клієнтові"), ClientArea());
  chbSendSMS->setObjectName(QStringLiteral("chbSendSMS"));
  // Relies on the login dialog having installed a QVBoxLayout on ClientArea(); for another layout
  // class the cast would give null.
  qobject_cast<QVBoxLayout*>(ClientArea()->layout())->addWidget(chbSendSMS);
  resize(width(), height() + 30);
}

bool TdlgSubmitRepair::SendSMS() const { return chbSendSMS->isChecked(); }

TdlgCancelRepair::TdlgCancelRepair(const TWindowContext& context, QWidget* parent)
    : TdlgLogin(context, parent) {
  setObjectName(QStringLiteral("dlgCancelRepair"));
  setWindowTitle(QStringLiteral("Ремонт відхилено"));
  auto* layout = qobject_cast<QVBoxLayout*>(ClientArea()->layout());
  layout->addWidget(new QLabel(QStringLiteral("Вкажіть причину відхилення ремонту"), ClientArea()));
  cmbReason = new QComboBox(ClientArea());
  cmbReason->setObjectName(QStringLiteral("cmbReason"));
  cmbReason->setEditable(false);
  layout->addWidget(cmbReason);
  chbSendSMS = new QCheckBox(QStringLiteral("Відправити СМС клієнтові"), ClientArea());
  chbSendSMS->setObjectName(QStringLiteral("chbSendSMS"));
  // A refusal starts with the SMS ticked, while the finished-repair dialog leaves its box
  // unticked.
  chbSendSMS->setChecked(true);
  layout->addWidget(chbSendSMS);
  resize(width(), height() + 80);
}

bool TdlgCancelRepair::SendSMS() const { return chbSendSMS->isChecked(); }

// The list is read from the settings once, while it is still empty; later calls just move the
// selection back to the first entry. The code travels as the item's data, so CancelReason returns
// the entry's Index and not its position.
void TdlgCancelRepair::SetCancelReason(int) {
  if (cmbReason->count() == 0) {
    TAppSettings* s = Context().Settings();
    const TSettingsNode codes =
        s ? s->BehaviourNode().Node(QStringLiteral("CancelCodes")) : TSettingsNode();
    for (int n = 0; n < codes.Count(); ++n) {
      const TSettingsNode e = codes.NodeAt(n);
      // An entry without a description would show as a blank line, so it is left out.
      if (!e.Contains(QStringLiteral("Description"))) continue;
      cmbReason->addItem(e.GetStr(QStringLiteral("Description")),
                         e.GetInt(QStringLiteral("Index"), 0));
    }
  }
  cmbReason->setCurrentIndex(cmbReason->count() > 0 ? 0 : -1);
}

// With nothing selected the data is invalid and toInt gives 0; btnOKClick keeps that case from
// being confirmed.
int TdlgCancelRepair::CancelReason() const { return cmbReason->currentData().toInt(); }

QString TdlgCancelRepair::GetCancelReasonStr(int ReasonCode) const {
  const int i = cmbReason->findData(ReasonCode);
  return i >= 0 ? cmbReason->itemText(i) : QString();
}

// Returning before the base call leaves the login unprocessed, so a refusal cannot go through
// without a reason.
void TdlgCancelRepair::btnOKClick() {
  if (cmbReason->currentIndex() < 0) {
    ShowWarning(
        QStringLiteral("Не задано жодної причини відмови у ремонті (Behaviour.CancelCodes)."));
    return;
  }
  TdlgLogin::btnOKClick();
}
