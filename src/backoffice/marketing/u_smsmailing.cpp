/*
 * Pure functions that turn phone texts, message lengths and dates into the values the mass SMS
 * works with.
 */
#include "u_smsmailing.h"

#include <algorithm>

QString SmsNumberOf(const QString& phone) {
  QString digits;
  // The explicit range leaves out digits of other scripts, which QChar::isDigit would accept.
  for (QChar c : phone)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.size() == 10)
    digits.prepend(QStringLiteral("38"));
  else if (digits.size() == 11)
    digits.prepend(QLatin1Char('3'));
  return digits.size() == 12 ? digits : QString();
}

// Clamping first keeps the result at 1 or more; a length of -140 would otherwise give -1.
int SmsPartCount(int length) { return std::max(length, 0) / 70 + 1; }

int MemDayKey(const QDate& date, bool spanEnd) {
  // As a span's end, 28.02.2023 gives 229, while 28.02.2024 stays 228.
  if (spanEnd && date.month() == 2 && date.day() == 28 && !QDate::isLeapYear(date.year()))
    return 229;
  return date.month() * 100 + date.day();
}
