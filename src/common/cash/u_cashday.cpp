/*
 * Works out the date that cash belongs to from the clock and the stored shift time.
 */
#include "cash/u_cashday.h"

#include "registry/u_windowhost.h"
#include "u_clock.h"
#include "u_fbquery.h"

// With a shift at 06:00, 05:59 on the 10th gives the 9th and 06:00 the 10th; an invalid shift
// gives the calendar date.
QDate CashDayAt(const QDateTime& now, const QTime& shift) {
  return shift.isValid() && now.time() < shift ? now.date().addDays(-1) : now.date();
}

// Text fitting no format gives an invalid time, which means no shift.
QTime ParseCashShiftTime(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  for (const char* format : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
    const QTime time = QTime::fromString(t, QLatin1String(format));
    if (time.isValid()) return time;
  }
  return {};
}

QTime CashShiftTime(const TWindowHost& main) {
  return ParseCashShiftTime(
      TFbQuery::SelectValue(
          main.fdbMain(), main.ftrRead(),
          QStringLiteral(
              "select first 1 KEY_VALUE from S_SETTINGS where KEY_NAME = 'CASH_SHIFT_TIME'"))
          .toString());
}

QDate CurrentCashDay(const TWindowHost& main) {
  return CashDayAt(Clock().Now(), CashShiftTime(main));
}
