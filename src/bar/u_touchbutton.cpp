/*
 * Measures and paints a push button with a wrapping caption; sizeHint and paintEvent share
 * Caption, kFlags and kPadding, so the text is drawn by the same rules it was measured with.
 */
#include "u_touchbutton.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// Room between the button's edge and its caption.
constexpr int kPadding = 3;
constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap;

QString Caption(const QPushButton& b) {
  QString caption = b.text();
  caption.remove(QLatin1Char('\r'));
  return caption;
}

}  // namespace

QSize TTouchButton::sizeHint() const {
  const QFontMetrics metrics(font());
  const QString caption = Caption(*this);
  // Lines break between words only: the widest word sets the least width.
  int widest = 0;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  for (const QString& word : caption.split(blanks, Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(word));
  // A widest word of 100 pixels gives 100 + 6 + 2 = 108; one of 40 gives 48, which is raised to
  // 64.
  const int width = std::max(kTouchSide, widest + 2 * kPadding + 2);
  // The huge height leaves the width as the only limit, so the full wrapped height comes back.
  const QRect text =
      metrics.boundingRect(QRect(0, 0, width - 2 * kPadding, 100000), kFlags, caption);
  return {width, std::max(kTouchSide, text.height() + 2 * kPadding + 2)};
}

void TTouchButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style then draws no caption of its own under the wrapped one.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding), kFlags,
                   Caption(*this));
}
