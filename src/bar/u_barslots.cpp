/*
 * Holds the one shared set of bar slots and the calls by name into order windows. The invoke
 * helpers run the member directly, in the caller's thread, and report a null window like a missing
 * member. AskBarNumber prefers the Calc slot and falls back to typed input.
 */
#include "u_barslots.h"

#include <QMetaObject>
#include <QObject>

#include "money/u_moneyinput.h"
#include "widgets/u_messages.h"

TBarSlots& BarSlots() {
  static TBarSlots instance;
  return instance;
}

bool InvokeOrderWindow(QObject* window, const char* member) {
  return window && QMetaObject::invokeMethod(window, member, Qt::DirectConnection);
}

bool InvokeOrderWindow(QObject* window, const char* member, int argument) {
  return window &&
         QMetaObject::invokeMethod(window, member, Qt::DirectConnection, Q_ARG(int, argument));
}

int OrderWindowValue(QObject* window, const char* member, int fallback) {
  int value = fallback;
  if (!window ||
      !QMetaObject::invokeMethod(window, member, Qt::DirectConnection, Q_RETURN_ARG(int, value)))
    return fallback;
  return value;
}

std::optional<TDecimal> AskBarNumber(const TWindowContext& context, const QPoint& at,
                                     const TDecimal& value, QWidget* parent) {
  if (BarSlots().Calc) return BarSlots().Calc(context, at, value);
  QString shown = UserNumberText(value, 3);
  // Strips zeros only while a comma remains: "12,500" becomes "12,5" and "12,000" becomes "12",
  // but "100" keeps its zeros.
  while (shown.contains(QLatin1Char(',')) &&
         (shown.endsWith(QLatin1Char('0')) || shown.endsWith(QLatin1Char(','))))
    shown.chop(1);
  const std::optional<QString> typed =
      InputText(QStringLiteral("Калькулятор"), QStringLiteral("Вкажіть число"), shown, parent);
  TDecimal result;
  if (!typed || !TryReadUserNumber(*typed, result)) return std::nullopt;
  return result;
}
