#pragma once
// The states of cafe orders and their lines (0 to 5, 5 paid): the words of the state picker and
// of the classic list's legend, and the colours of lists, legend and table squares.

#include <QColor>
#include <QString>

inline constexpr int kOrderStatePaid = 5;
inline constexpr int kOrderStateCount = 6;

// The words of the state picker ("Замовлення відстунє" ... "Оплачено клієнтом").
QString OrderStatePickerText(int state);
// The words of the classic list's legend ("Невизначений стан" ... "Оплачено").
QString OrderStateLegendText(int state);
// The text colour of an order or line in a list, and of a table square (grey for an unknown
// state).
QColor OrderStateColor(int state);
// The colour of the state's legend label (olive for 4, money green for 5).
QColor OrderStateLegendColor(int state);
