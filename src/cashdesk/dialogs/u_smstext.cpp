#include "u_smstext.h"

#include <QStringList>

QString NormaliseSmsNumber(const QString& phone) {
  QString digits;
  for (const QChar c : phone)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.size() == 10)
    digits.prepend(QStringLiteral("38"));
  else if (digits.size() == 11)
    digits.prepend(QLatin1Char('3'));
  return digits.size() == 12 ? digits : QString();
}

QString SmsTextOfLines(const QString& plainText) {
  QStringList lines = plainText.split(QLatin1Char('\n'));
  // A final line break leaves an empty last line that is no line of the text.
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines.join(QStringLiteral("\r\n"));
}

int SmsPartsOf(const QString& text) { return text.isEmpty() ? 0 : int((text.size() + 69) / 70); }
