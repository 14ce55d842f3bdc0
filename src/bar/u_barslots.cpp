#include "u_barslots.h"

#include <QMetaObject>
#include <QObject>

TBarSlots& BarSlots() {
  static TBarSlots instance;
  return instance;
}

bool InvokeOrderWindow(QObject* window, const char* member) {
  return window && QMetaObject::invokeMethod(window, member, Qt::DirectConnection);
}

bool InvokeOrderWindow(QObject* window, const char* member, int argument) {
  return window && QMetaObject::invokeMethod(window, member, Qt::DirectConnection, Q_ARG(int, argument));
}

int OrderWindowValue(QObject* window, const char* member, int fallback) {
  int value = fallback;
  if (!window || !QMetaObject::invokeMethod(window, member, Qt::DirectConnection, Q_RETURN_ARG(int, value)))
    return fallback;
  return value;
}
