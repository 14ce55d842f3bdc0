#pragma once
// The cash day of the counter programs: the day that began at the shift change. Before the
// shift time (S_SETTINGS CASH_SHIFT_TIME, a time of day; 06:00 when it is not set) the cash day
// is yesterday, from the shift time on it is today. One rule and one clock (the local clock of
// Clock()) for every dialog that proposes or reports a cash day. Main thread only.

#include <QDate>
#include <QDateTime>
#include <QTime>

// The default shift time when the setting is missing.
inline const QTime kDefaultShiftTime{6, 0};

// The cash day at `now` for the shift time `shift` (invalid: the default).
QDate CashDayAt(const QDateTime& now, const QTime& shift);
// CASH_SHIFT_TIME read from the database ("H:mm" or "H:mm:ss"); invalid when missing or bad.
QTime CashShiftTime();
// The cash day now, by the setting.
QDate CurrentCashDay();
