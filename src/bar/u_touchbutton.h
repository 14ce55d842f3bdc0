#pragma once
// A large button for a finger: its caption wraps onto as many lines as the button needs
// (table names with their sums, dish names, the waiters' commands); text() stays the caption.
// Its size hint is at least the square touch target and as large as the wrapped caption
// needs, so that a layout never cuts a word or a line off.

#include <QPushButton>

class TTouchButton : public QPushButton {
  Q_OBJECT

 public:
  // The smallest side a finger hits reliably.
  static constexpr int kTouchSide = 64;

  explicit TTouchButton(const QString& caption, QWidget* parent = nullptr)
      : QPushButton(caption, parent) {}

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
