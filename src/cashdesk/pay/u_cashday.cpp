/*
 * Derives the cash day from a moment and the shift time, reading the setting again for each
 * CurrentCashDay call.
 */
#include "u_cashday.h"

#include "u_cashsql.h"
#include "u_clock.h"

QDate CashDayAt(const QDateTime& now, const QTime& shift) {
  const QTime boundary = shift.isValid() ? shift : kDefaultShiftTime;
  // With a 06:00 boundary, 05:59 on the 2nd belongs to the 1st, and 06:00 exactly starts the 2nd.
  return now.time() < boundary ? now.date().addDays(-1) : now.date();
}

QTime CashShiftTime() {
  const QString text =
      CashScalar(QStringLiteral(
                     "select first 1 KEY_VALUE from S_SETTINGS where KEY_NAME = 'CASH_SHIFT_TIME'"))
          .toString()
          .trimmed();
  if (text.isEmpty()) return {};
  // The whole text must fit a format: "6:30" fails the first and is read by the second.
  for (const char* format : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
    const QTime t = QTime::fromString(text, QLatin1String(format));
    if (t.isValid()) return t;
  }
  return {};
}

QDate CurrentCashDay() { return CashDayAt(Clock().Now(), CashShiftTime()); }
