#pragma once
// TFlowLayout: a row of controls that wraps onto further rows when the window is too narrow for
// it, as a docked tool bar does, so that every command stays shown at its full caption.

#include <QLayout>
#include <QList>

class QWidget;

class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* parent, int spacing = 4);
  ~TFlowLayout() override;

  using QLayout::addWidget;
  // A widget with a stretch takes the rest of its row.
  void addWidget(QWidget* widget, int stretch);
  // The widget goes in before the item at index (at the end when index is out of range).
  void insertWidget(int index, QWidget* widget);
  // A place holder, as in a box layout: the rows start at the left and need no filler.
  void addStretch(int stretch = 0);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(FItems.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in rect (only measures when place is false); the height used.
  int Arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> FItems;
  QList<QLayoutItem*> FStretched;
};
