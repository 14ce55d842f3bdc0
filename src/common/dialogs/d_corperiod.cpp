/*
 * Works out the first and last day of a standard period and lets the user set a period on two
 * calendars. A click on a period button hands its index, cast to TStandardPeriod, to
 * SetStandardPeriod, which asks StandardPeriod for the two dates and writes them to the calendars.
 * The calendars hold the only copy of the period: the getters read their selected dates and the
 * setters change them, and nothing here compares start with stop.
 */
#include "dialogs/d_corperiod.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDate LastOfMonth(const QDate& day) { return QDate(day.year(), day.month(), day.daysInMonth()); }

// The integer division rounds the month down to the first of its quarter: May gives (5 - 1) / 3 *
// 3 + 1 = 4, so the pair runs from 1 April to 30 June.
QPair<QDate, QDate> QuarterOf(const QDate& day) {
  const int first = (day.month() - 1) / 3 * 3 + 1;
  const QDate start(day.year(), first, 1);
  return {start, LastOfMonth(start.addMonths(2))};
}

// Entry i here and in kButtonNames belongs to the enumerator with value i, for example 3 to
// PreviousDecade. A new period goes to the same place in all three lists, and the loop in the
// constructor counts to ten by a literal.
const char* const kButtonCaptions[] = {
    "Поточний тиждень", "Попередній тиждень", "Поточна декада",   "Попередня декада",
    "Поточний місяць",  "Попередній місяць",  "Поточний квартал", "Попередній квартал",
    "Поточний рік",     "Попередній рік"};
const char* const kButtonNames[] = {
    "btnCurWeek",   "btnPrevWeek",   "btnCurDecade",   "btnPrevDecade", "btnCurMonth",
    "btnPrevMonth", "btnCurQuarter", "btnPrevQuarter", "btnCurYear",    "btnPrevYear"};

}  // namespace

QPair<QDate, QDate> StandardPeriod(TStandardPeriod period, const QDate& t) {
  switch (period) {
    case TStandardPeriod::CurrentWeek: {
      // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday the 15th goes back two
      // days to the 13th, and a Sunday goes back six and stays in the week it ends.
      const QDate monday = t.addDays(1 - t.dayOfWeek());
      return {monday, monday.addDays(6)};
    }
    case TStandardPeriod::PreviousWeek: {
      const QDate monday = t.addDays(1 - t.dayOfWeek() - 7);
      return {monday, monday.addDays(6)};
    }
    case TStandardPeriod::CurrentDecade: {
      const int first = t.day() <= 10 ? 1 : t.day() <= 20 ? 11 : 21;
      const QDate start(t.year(), t.month(), first);
      // Only the third decade has a varying length: 8 to 11 days, depending on the month.
      return {start, first == 21 ? LastOfMonth(t) : start.addDays(9)};
    }
    case TStandardPeriod::PreviousDecade: {
      if (t.day() <= 10) {
        // In the first ten days the previous decade lies in the month before, and in January also
        // in the year before, hence the year is taken from the shifted date.
        const QDate previous = QDate(t.year(), t.month(), 1).addMonths(-1);
        return {QDate(previous.year(), previous.month(), 21), LastOfMonth(previous)};
      }
      if (t.day() <= 20) return {QDate(t.year(), t.month(), 1), QDate(t.year(), t.month(), 10)};
      return {QDate(t.year(), t.month(), 11), QDate(t.year(), t.month(), 20)};
    }
    case TStandardPeriod::CurrentMonth:
      return {QDate(t.year(), t.month(), 1), LastOfMonth(t)};
    case TStandardPeriod::PreviousMonth: {
      // The shift starts from the 1st because this date is itself returned as the period's start.
      const QDate previous = QDate(t.year(), t.month(), 1).addMonths(-1);
      return {previous, LastOfMonth(previous)};
    }
    case TStandardPeriod::CurrentQuarter:
      return QuarterOf(t);
    case TStandardPeriod::PreviousQuarter: {
      // The quarter of the last day of the month three months back, in that day's year.
      const QDate back = QDate(t.year(), t.month(), 1).addMonths(-3);
      // For a day in February the date three months back is 1 November, which yields October to
      // December of the year before.
      return QuarterOf(LastOfMonth(back));
    }
    case TStandardPeriod::CurrentYear:
      return {QDate(t.year(), 1, 1), QDate(t.year(), 12, 31)};
    case TStandardPeriod::PreviousYear:
      return {QDate(t.year() - 1, 1, 1), QDate(t.year() - 1, 12, 31)};
  }
  // Reached only with a value outside the enumeration; the period is then the single day given.
  return {t, t};
}

TdlgCorPeriod::TdlgCorPeriod(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCorPeriod"));
  setWindowTitle(QStringLiteral("Задайте період"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* calendars = new QHBoxLayout;
  // Both calendars come from this one helper, so they differ only in object name and caption. It
  // returns the calendar, not the group box around it.
  auto makeCalendar = [this, calendars](const char* name, const QString& caption) {
    auto* box = new QGroupBox(caption, ClientArea());
    auto* boxLayout = new QVBoxLayout(box);
    auto* calendar = new QCalendarWidget(box);
    calendar->setObjectName(QString::fromLatin1(name));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    boxLayout->addWidget(calendar);
    calendars->addWidget(box);
    return calendar;
  };
  clnStart = makeCalendar("clnStart", QStringLiteral("Початок періоду"));
  clnStop = makeCalendar("clnStop", QStringLiteral("Кінець періоду"));
  layout->addLayout(calendars);
  auto* buttons = new QGridLayout;
  for (int i = 0; i < 10; ++i) {
    // Captions break into lines at every blank.
    auto* b = new QPushButton(
        QString::fromUtf8(kButtonCaptions[i]).replace(QLatin1Char(' '), QLatin1Char('\n')),
        ClientArea());
    b->setObjectName(QString::fromLatin1(kButtonNames[i]));
    b->setMinimumHeight(44);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // a period button.
    b->setAutoDefault(false);
    // Five buttons to a row: index 7, the previous quarter, lands in row 1, column 2.
    buttons->addWidget(b, i / 5, i % 5);
    PeriodButtons << b;
    // The day is left to the default argument, which is evaluated at each click, so a dialog that
    // is kept across midnight still counts from the current day.
    connect(b, &QPushButton::clicked, this,
            [this, i] { SetStandardPeriod(static_cast<TStandardPeriod>(i)); });
  }
  layout->addLayout(buttons);
}

QDate TdlgCorPeriod::StartPeriod() const { return clnStart->selectedDate(); }
QDate TdlgCorPeriod::StopPeriod() const { return clnStop->selectedDate(); }
void TdlgCorPeriod::SetStartPeriod(const QDate& date) { clnStart->setSelectedDate(date); }
void TdlgCorPeriod::SetStopPeriod(const QDate& date) { clnStop->setSelectedDate(date); }

void TdlgCorPeriod::SetStandardPeriod(TStandardPeriod period, const QDate& today) {
  const auto [start, stop] = StandardPeriod(period, today);
  SetStartPeriod(start);
  SetStopPeriod(stop);
}

TdlgCorPeriod* dlgCorPeriod(const TWindowContext& context) {
  return SingleDialog<TdlgCorPeriod>(context);
}
