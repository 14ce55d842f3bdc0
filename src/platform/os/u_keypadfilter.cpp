#include "u_keypadfilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

TKeypadFilter::TKeypadFilter(QObject* parent) : QObject(parent) {}

int TKeypadFilter::KeypadDigitFor(int key) {
  switch (key) {
    case Qt::Key_Clear:
      return Qt::Key_5;
    case Qt::Key_PageUp:
      return Qt::Key_9;
    case Qt::Key_PageDown:
      return Qt::Key_3;
    case Qt::Key_End:
      return Qt::Key_1;
    case Qt::Key_Home:
      return Qt::Key_7;
    case Qt::Key_Left:
      return Qt::Key_4;
    case Qt::Key_Up:
      return Qt::Key_8;
    case Qt::Key_Right:
      return Qt::Key_6;
    case Qt::Key_Down:
      return Qt::Key_2;
    case Qt::Key_Insert:
      return Qt::Key_0;
    case Qt::Key_Delete:
      return Qt::Key_Period;
    default:
      return 0;
  }
}

bool TKeypadFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The navigation keys of the main block carry no keypad modifier: they pass unchanged.
  if (!key->modifiers().testFlag(Qt::KeypadModifier)) return false;
  const int digit = KeypadDigitFor(key->key());
  if (digit == 0) return false;
  if (type == QEvent::ShortcutOverride) {
    // Shortcuts are matched before the key press is delivered: claiming the key keeps a
    // navigation shortcut (Insert, Delete...) from firing for what is going to be a digit.
    event->accept();
    return true;
  }
  const QString text = digit == Qt::Key_Period ? QStringLiteral(".") : QString(QChar(digit));
  // Sent at once rather than posted, so that the key keeps its place among its neighbours.
  // The replacement carries a digit, so it passes this filter unchanged.
  QKeyEvent replacement(type, digit, key->modifiers(), key->nativeScanCode(),
                        key->nativeVirtualKey(), key->nativeModifiers(), text, key->isAutoRepeat(),
                        static_cast<quint16>(key->count()), key->device());
  QCoreApplication::sendEvent(watched, &replacement);
  // A widget's replacement has already gone up the parent chain; accepting the original
  // keeps it from going up a second time. A window (QWindow) learns the real outcome.
  event->setAccepted(watched->isWidgetType() || replacement.isAccepted());
  return true;
}
