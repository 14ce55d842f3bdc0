#pragma once
// The keypad rule of every program: keys of the numeric keypad that arrive as navigation
// keys because Num Lock is off become the keypad's digits and decimal point. Installed on
// the application (QCoreApplication::installEventFilter), so it acts before any window sees
// the key. Main thread.

#include <QObject>

class TKeypadFilter : public QObject {
  Q_OBJECT
 public:
  explicit TKeypadFilter(QObject* parent = nullptr);

  // The keypad digit or decimal point for a navigation key, or 0 when `key` is none of them.
  static int KeypadDigitFor(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
