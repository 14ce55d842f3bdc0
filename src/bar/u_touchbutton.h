#pragma once
// A large button for a finger: its caption wraps onto as many lines as the button needs
// (table names with their sums, dish names, the waiters' commands); text() stays the caption.

#include <QPushButton>

class TTouchButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TTouchButton(const QString& caption, QWidget* parent = nullptr)
      : QPushButton(caption, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};
