#pragma once
// TdlgCorPeriod: a work period set on two calendars or by one of ten standard periods counted
// from today. The buttons only fill the calendars; OK returns them (a stop before the start is
// accepted). Created once and reused.

#include <QDate>
#include <QPair>

#include "forms/f_parentdlg.h"

class QCalendarWidget;
class QPushButton;

enum class TStandardPeriod {
  CurrentWeek,
  PreviousWeek,
  CurrentDecade,
  PreviousDecade,
  CurrentMonth,
  PreviousMonth,
  CurrentQuarter,
  PreviousQuarter,
  CurrentYear,
  PreviousYear
};

// Start and stop of a standard period for a day (weeks start on Monday; decades are the 1st to
// the 10th, the 11th to the 20th and the 21st to the month's last day).
QPair<QDate, QDate> StandardPeriod(TStandardPeriod period, const QDate& today);

class TdlgCorPeriod : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCorPeriod(const TWindowContext& context, QWidget* parent = nullptr);

  QDate StartPeriod() const;
  QDate StopPeriod() const;
  void SetStartPeriod(const QDate& date);
  void SetStopPeriod(const QDate& date);
  // What a period button does (today given for the button's click).
  void SetStandardPeriod(TStandardPeriod period, const QDate& today = QDate::currentDate());

  QCalendarWidget* clnStart = nullptr;
  QCalendarWidget* clnStop = nullptr;
  QList<QPushButton*> PeriodButtons;  // in the order of TStandardPeriod
};

TdlgCorPeriod* dlgCorPeriod(const TWindowContext& context);
