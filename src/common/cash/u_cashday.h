#pragma once
// The cash day of the counter programs: the day that began at the shift change. Before the
// shift time (S_SETTINGS CASH_SHIFT_TIME, a time of day) the cash day is yesterday, from the
// shift time on it is today; without the setting the day changes at midnight. One rule, one
// reading of the setting and one clock (Clock()) for the sale screen's receipt list, the cash
// in and out dialog, the cash handover and the daily cash report. Main thread only.

#include <QDate>
#include <QDateTime>
#include <QTime>

class TWindowHost;

// The cash day at `now` for the shift time `shift` (invalid: no shift time set).
QDate CashDayAt(const QDateTime& now, const QTime& shift);
// A CASH_SHIFT_TIME value ("H:mm", "H:mm:ss" or "H:mm:ss.zzz"); invalid when empty or bad.
QTime ParseCashShiftTime(const QString& text);
// CASH_SHIFT_TIME read from the database on the main window's read transaction.
QTime CashShiftTime(const TWindowHost& main);
// The cash day now, by the setting.
QDate CurrentCashDay(const TWindowHost& main);
