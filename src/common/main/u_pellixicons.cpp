/*
 * Paints status icons in code: a coloured shape with a white mark on top, sharp at the requested
 * pixel ratio. One index selects the name, the colours, the outline and the mark, so the table's
 * order must match the cases in DrawMark and the triangle test in PellixStatusPicture.
 */
#include "main/u_pellixicons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct TPicture {
  const char* Name;
  QRgb Fill;
  QRgb Edge;
};

// Green, grey, red, amber: the colours users read as good, unknown, broken and attention.
constexpr TPicture Pictures[PellixStatusIconCount] = {
    {"OK", qRgb(0x2e, 0xa0, 0x43), qRgb(0x1b, 0x6b, 0x2b)},
    {"Undefined", qRgb(0x9a, 0xa0, 0xa6), qRgb(0x5f, 0x63, 0x68)},
    {"Error", qRgb(0xd9, 0x30, 0x25), qRgb(0x8c, 0x1d, 0x18)},
    {"Warning", qRgb(0xf2, 0xa6, 0x00), qRgb(0x9a, 0x6a, 0x00)},
};

// Coordinates are fractions of r, so the mark scales with the icon: for a 16-unit icon r is 14
// wide and the pen 1.96.
void DrawMark(QPainter& p, int index, const QRectF& r) {
  QPen pen(Qt::white, r.width() * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  // Without this the shape's fill brush would still be set and would fill the open paths.
  p.setBrush(Qt::NoBrush);
  const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
  switch (index) {
    case 0: {  // a tick
      QPainterPath tick;
      tick.moveTo(x + w * 0.28, y + h * 0.52);
      tick.lineTo(x + w * 0.44, y + h * 0.68);
      tick.lineTo(x + w * 0.74, y + h * 0.36);
      p.drawPath(tick);
      break;
    }
    case 1: {  // a question mark
      QPainterPath hook;
      hook.moveTo(x + w * 0.36, y + h * 0.38);
      hook.cubicTo(x + w * 0.36, y + h * 0.20, x + w * 0.66, y + h * 0.20, x + w * 0.64,
                   y + h * 0.38);
      hook.cubicTo(x + w * 0.63, y + h * 0.50, x + w * 0.50, y + h * 0.48, x + w * 0.50,
                   y + h * 0.60);
      p.drawPath(hook);
      // The round cap turns the point into a dot as wide as the pen.
      p.drawPoint(QPointF(x + w * 0.50, y + h * 0.76));
      break;
    }
    case 2:  // a cross
      p.drawLine(QPointF(x + w * 0.34, y + h * 0.34), QPointF(x + w * 0.66, y + h * 0.66));
      p.drawLine(QPointF(x + w * 0.66, y + h * 0.34), QPointF(x + w * 0.34, y + h * 0.66));
      break;
    case 3:  // an exclamation mark, lower in the triangle
      p.drawLine(QPointF(x + w * 0.50, y + h * 0.40), QPointF(x + w * 0.50, y + h * 0.62));
      p.drawPoint(QPointF(x + w * 0.50, y + h * 0.78));
      break;
  }
}

}  // namespace

QString PellixStatusName(int index) {
  return index >= 0 && index < PellixStatusIconCount ? QString::fromLatin1(Pictures[index].Name)
                                                     : QString();
}

// A bad index or size gives a null pixmap; a ratio of zero or less counts as 1.
QPixmap PellixStatusPicture(int index, int size, qreal devicePixelRatio) {
  if (index < 0 || index >= PellixStatusIconCount || size <= 0) return {};
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Size 16 at ratio 1.5 allocates 24 by 24 pixels, while the painter below still works in 16
  // units.
  QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's content is undefined, so the corners must be cleared.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const TPicture& picture = Pictures[index];
  // The one-unit margin keeps the outline, half of which falls outside r, from being cut off.
  const QRectF r(1, 1, size - 2, size - 2);
  p.setPen(QPen(QColor(picture.Edge), 1.0));
  p.setBrush(QColor(picture.Fill));
  if (index == 3) {
    // Warning is a triangle, so it differs from the others by shape too, not only by colour.
    QPainterPath triangle;
    triangle.moveTo(r.center().x(), r.top());
    triangle.lineTo(r.right(), r.bottom() - 1);
    triangle.lineTo(r.left(), r.bottom() - 1);
    triangle.closeSubpath();
    p.drawPath(triangle);
  } else {
    p.drawEllipse(r);
  }
  DrawMark(p, index, r);
  return pixmap;
}
