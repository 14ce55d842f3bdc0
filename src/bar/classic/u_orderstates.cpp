/*
 * Maps an order state number to its words and colours for lists and legend. Texts come from two
 * tables indexed by the state, colours from a switch that the legend overrides for two states.
 */
#include "u_orderstates.h"

namespace {
const char* const kPicker[kOrderStateCount] = {"Замовлення відстунє",  "Прийнято до опрацювання",
                                               "Відправлено на кухню", "Підготовлено до видачі",
                                               "Подано клієнтові",     "Оплачено клієнтом"};
const char* const kLegend[kOrderStateCount] = {"Невизначений стан",    "Прийнято офіціантом",
                                               "Відправлено на кухню", "Підготовлено до видачі",
                                               "Подано клієнтові",     "Оплачено"};
// Guards the table lookups: 0 to 5 pass, while -1 or 6 gives an empty text.
bool Known(int state) { return state >= 0 && state < kOrderStateCount; }
}  // namespace

QString OrderStatePickerText(int state) {
  return Known(state) ? QString::fromUtf8(kPicker[state]) : QString();
}
QString OrderStateLegendText(int state) {
  return Known(state) ? QString::fromUtf8(kLegend[state]) : QString();
}

QColor OrderStateColor(int state) {
  switch (state) {
    case 1:
      return QColor(0, 0, 0);
    case 2:
      return QColor(0, 0, 255);
    case 3:
    case 4:
      return QColor(0, 128, 0);
    case 5:
      return QColor(0, 255, 0);
    // State 0 lands here too, along with unknown numbers.
    default:
      return QColor(128, 128, 128);
  }
}

// States 3 and 4 share a green in lists; the override makes them differ in the legend.
QColor OrderStateLegendColor(int state) {
  if (state == 4) return QColor(128, 128, 0);
  if (state == 5) return QColor(192, 220, 192);
  return OrderStateColor(state);
}
