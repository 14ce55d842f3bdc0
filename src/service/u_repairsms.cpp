/*
 * Words a repair's outcome as an SMS, queues it and words the confirmation. The text from
 * RepairSmsText goes to QueueRepairSms, which turns down an empty one; after a positive row count
 * the caller passes the balance to SmsQueuedText.
 */
#include "u_repairsms.h"

#include <QLocale>

#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "widgets/u_messages.h"

QString RepairSmsText(const TSettingsNode& behaviour, bool success, const TDecimal& sllPrice) {
  if (!success) return behaviour.GetStrByPath(QStringLiteral("repare.smsfailure"));
  QString text = behaviour.GetStrByPath(QStringLiteral("repare.smssuccess"));
  text.replace(QStringLiteral("%SUMM%"), UserNumberText(sllPrice, 2));
  return text;
}

int QueueRepairSms(TfrmParentMain* main, int repairId, const QString& phone, const QString& text) {
  if (text.trimmed().isEmpty()) {
    ShowWarning(QStringLiteral("Шаблон повідомлення не задано: СМС не поставлено в чергу."));
    return 0;
  }
  const int queued = main->Reports().LogSMS(2, repairId, text, phone);
  if (queued == 0)
    ShowWarning(QStringLiteral("Номер телефону клієнта некоректний: СМС не поставлено в чергу."));
  return queued;
}

QString SmsQueuedText(const QString& balance) {
  TDecimal value;
  const QString plain = QStringLiteral("Повідомлення поставлено в чергу.");
  // FromMantissa(1, 2) is 0.01: a balance of 0.01 gives the plain sentence, 0.02 is shown. Text
  // that is no number gives the plain sentence too.
  if (!TryReadUserNumber(balance, value) || value.Compare(TDecimal::FromMantissa(1, 2)) <= 0)
    return plain;
  return plain + QStringLiteral("\r\nНа вашому рахунку зараз ") + UserNumberText(value, 2) +
         QStringLiteral(" грн.");
}
