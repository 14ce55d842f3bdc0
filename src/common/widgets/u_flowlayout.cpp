/*
 * Places items left to right and starts a new row when the next one does not fit. Arrange serves
 * two callers: heightForWidth runs it only to measure, and setGeometry runs it to move the items,
 * so both follow the same wrapping rules. FItems owns the layout items in display order, while
 * FStretched holds second pointers to some of them.
 */
#include "widgets/u_flowlayout.h"

#include <QSpacerItem>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(spacing);
}

TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TFlowLayout::insertWidget(int index, QWidget* widget) {
  addChildWidget(widget);
  auto* item = new QWidgetItem(widget);
  if (index < 0 || index > count()) index = count();
  FItems.insert(index, item);
  invalidate();
}

void TFlowLayout::addWidget(QWidget* widget, int stretch) {
  insertWidget(count(), widget);
  // insertWidget has just put the new item at the end, so last() is that item.
  if (stretch > 0) FStretched.append(FItems.last());
}

void TFlowLayout::addStretch(int) { addItem(new QSpacerItem(0, 0)); }

void TFlowLayout::addItem(QLayoutItem* item) { FItems.append(item); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? FItems.at(index) : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = FItems.takeAt(index);
  // Both lists must let go together, or FStretched would keep a pointer to an item the caller may
  // delete.
  FStretched.removeOne(item);
  return item;
}

int TFlowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
  // As narrow as the widest control: the rest wraps.
  QSize size;
  for (const QLayoutItem* item : FItems)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // One row when there is room for it.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : FItems) {
    if (item->isEmpty()) continue;
    if (width > 0) width += spacing();
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int TFlowLayout::Arrange(const QRect& rect, bool place) const {
  const QRect room = rect.marginsRemoved(contentsMargins());
  int x = room.x();
  int y = room.y();
  int rowHeight = 0;
  for (QLayoutItem* item : FItems) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // The first item of a row never wraps, however wide, so no row stays empty. right() is x +
    // width - 1, hence the + 1. With 100 of room, spacing 4 and items 40 wide, two go at 0 and 44;
    // the third would end at 128 and wraps.
    if (x > room.x() && x + hint.width() > room.right() + 1) {
      x = room.x();
      y += rowHeight + spacing();
      rowHeight = 0;
    }
    const int width = FStretched.contains(item) ? std::max(hint.width(), room.right() + 1 - x)
                                                : std::min(hint.width(), room.width());
    if (place) item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
    x += hint.width() + spacing();
    rowHeight = std::max(rowHeight, hint.height());
  }
  const QMargins m = contentsMargins();
  // y began below the top margin, so the difference already includes it. Three such items 20 high,
  // without margins, give 24 + 20 = 44.
  return y + rowHeight - rect.y() + m.bottom();
}
