/*
 * Measures and paints prepared report items with Qt, and draws barcodes from the vector output of
 * zint. Measuring and painting share the same font builder, alignment flags and text padding, so a
 * height computed during layout matches what is painted later. Page painting converts millimetres
 * to device units from the painter's logical DPI and draws items in list order, later ones over
 * earlier ones. Rendering to an image creates a bitmap with the wanted DPI and runs the same page
 * painter on it.
 */
#include "u_reportrender.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextOption>

#include <zint.h>

#include <memory>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMeasureDpi = 1200;

// The device text is measured on: a DPI close to the PDF writer's, so that breaks agree.
QPaintDevice* MeasureDevice() {
  // Created on first use and kept for the life of the process. One pixel is enough, because font
  // metrics take only the resolution from it.
  static QImage* image = [] {
    auto* img = new QImage(1, 1, QImage::Format_RGB32);
    img->setDotsPerMeterX(int(kMeasureDpi / kMmPerInch * 1000));
    img->setDotsPerMeterY(int(kMeasureDpi / kMmPerInch * 1000));
    return img;
  }();
  return image;
}

// Owns the zint symbol, so it is released on early returns and when an error is thrown. A copy
// would delete the same symbol twice.
struct TZint {
  zint_symbol* S = ZBarcode_Create();
  ~TZint() { ZBarcode_Delete(S); }
};

}  // namespace

// The size is in points, so text scales with the DPI of the target device. Hinting is off because
// fitting glyphs to the pixel grid changes their widths with resolution, and lines would then
// break differently on screen and on paper.
QFont ReportQFont(const TReportFont& f) {
  QFont font(f.Family);
  font.setPointSizeF(f.Size);
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

// Alignment codes not listed fall back to left and top. Without WordWrap, lines break only at line
// breaks in the text itself.
int ReportTextFlags(const TReportObject& o) {
  int flags = 0;
  switch (o.HAlign) {
    case 1:
      flags |= Qt::AlignHCenter;
      break;
    case 2:
      flags |= Qt::AlignRight;
      break;
    case 3:
      flags |= Qt::AlignJustify;
      break;
    default:
      flags |= Qt::AlignLeft;
      break;
  }
  switch (o.VAlign) {
    case 1:
      flags |= Qt::AlignVCenter;
      break;
    case 2:
      flags |= Qt::AlignBottom;
      break;
    default:
      flags |= Qt::AlignTop;
      break;
  }
  if (o.WordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

// Returns millimetres, with padding above and below; empty text gives 0, without padding. The text
// is laid out in the width left between the side paddings, at least one pixel, and in a
// practically unlimited height. Vertical alignment is masked out, as it would only move the box
// inside that height.
double MeasureReportTextHeight(const TReportObject& o, const QString& text, double widthMm) {
  if (text.isEmpty()) return 0;
  const QFontMetricsF fm(ReportQFont(o.Font), MeasureDevice());
  const double px = kMeasureDpi / kMmPerInch;
  const double w = std::max(1.0, (widthMm - 2 * kReportTextPadX) * px);
  const QRectF r =
      fm.boundingRect(QRectF(0, 0, w, 1e7), ReportTextFlags(o) & ~Qt::AlignVertical_Mask, text);
  return r.height() / px + 2 * kReportTextPadY;
}

// Fits the symbol into r, given in device units. Empty data draws nothing; data that cannot be
// encoded throws EReportError before the painter is touched. A type that is not one of the EAN or
// Code 128 names is drawn as a QR code.
void PaintReportBarcode(QPainter& p, const QRectF& r, const QString& type, const QString& data,
                        bool showText, const QFont& font) {
  if (data.isEmpty()) return;
  TZint z;
  if (type == QLatin1String("ean13") || type == QLatin1String("ean8"))
    z.S->symbology = BARCODE_EANX;
  else if (type == QLatin1String("code128"))
    z.S->symbology = BARCODE_CODE128;
  else
    z.S->symbology = BARCODE_QRCODE;
  z.S->input_mode = UNICODE_MODE;
  z.S->show_hrt = showText && z.S->symbology != BARCODE_QRCODE ? 1 : 0;
  if (z.S->symbology == BARCODE_QRCODE) z.S->option_1 = 2;  // error correction M
  const QByteArray utf8 = data.toUtf8();
  // Both EAN types use the same zint symbology, which picks the symbol from the number of digits,
  // so the length has to be checked against the requested type here.
  if (type == QLatin1String("ean8") && utf8.size() > 8)
    throw EReportError(QStringLiteral("EAN-8 takes 7 or 8 digits, not \"%1\"").arg(data));
  if (type == QLatin1String("ean13") && utf8.size() < 12)
    throw EReportError(QStringLiteral("EAN-13 takes 12 or 13 digits, not \"%1\"").arg(data));
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      z.S, reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
  // Codes below ZINT_ERROR are warnings, and the symbol is still drawn.
  if (rc >= ZINT_ERROR || !z.S->vector)
    throw EReportError(
        QStringLiteral("barcode %1 \"%2\": %3").arg(type, data, QString::fromLatin1(z.S->errtxt)));
  const zint_vector* v = z.S->vector;
  if (v->width <= 0 || v->height <= 0) return;
  // Linear codes stretch independently in both directions to fill the rectangle.
  double sx = r.width() / v->width, sy = r.height() / v->height;
  QPointF o = r.topLeft();
  if (z.S->symbology == BARCODE_QRCODE) {
    // QR modules must stay square, so the smaller scale is used and the symbol centred. A 50 by 50
    // symbol in a 200 by 100 rectangle gets scale 2 and moves 50 to the right.
    const double s = std::min(sx, sy);
    o += QPointF((r.width() - v->width * s) / 2, (r.height() - v->height * s) / 2);
    sx = sy = s;
  }
  p.save();
  // An outline would widen the bars and narrow the gaps between them.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (const zint_vector_rect* rc2 = v->rectangles; rc2; rc2 = rc2->next) {
    if (rc2->colour > 0 && rc2->colour == 8) continue;  // white
    p.drawRect(QRectF(o.x() + rc2->x * sx, o.y() + rc2->y * sy, rc2->width * sx, rc2->height * sy));
  }
  if (v->strings) {
    p.setPen(Qt::black);
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
      QFont f = font;
      f.setPixelSize(std::max(1, int(s->fsize * sy * 0.8)));
      p.setFont(f);
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
      const double x = o.x() + s->x * sx, y = o.y() + s->y * sy;
      // The box grows to the real text width when the font is wider than zint assumed, so the
      // digits are not squeezed.
      const double w =
          std::max<double>(s->width * sx, QFontMetricsF(f, p.device()).horizontalAdvance(text));
      int flags = Qt::AlignBottom | Qt::AlignHCenter;
      QRectF box(x - w / 2, y - s->fsize * sy * 1.2, w, s->fsize * sy * 1.2);
      // x is the centre by default, the left end for 1 and the right end for 2. With x 50 and w 20
      // the box covers 40 to 60, 50 to 70 or 30 to 50.
      if (s->halign == 1) {
        box.moveLeft(x);
        flags = Qt::AlignBottom | Qt::AlignLeft;
      } else if (s->halign == 2) {
        box.moveRight(x);
        flags = Qt::AlignBottom | Qt::AlignRight;
      }
      p.drawText(box, flags, text);
    }
  }
  p.restore();
}

// origin is in device units, while item rectangles are in millimetres. At 254 DPI the scale is 10,
// so an item 20 mm from the left with origin 5 starts at 205. A barcode error passes through to
// the caller.
void RenderReportPage(QPainter& p, const TPreparedPage& page, QPointF origin) {
  const double sx = p.device()->logicalDpiX() / kMmPerInch;
  const double sy = p.device()->logicalDpiY() / kMmPerInch;
  auto px = [&](const QRectF& mm) {
    return QRectF(origin.x() + mm.left() * sx, origin.y() + mm.top() * sy, mm.width() * sx,
                  mm.height() * sy);
  };
  // The objects whose font and colour the painter currently has, or null when they must be set
  // again. Values are compared, not pointers, so different objects of the same style share one
  // setting.
  const TReportObject* lastFontOf = nullptr;
  const TReportObject* lastPenOf = nullptr;
  for (const TPreparedItem& it : page.Items) {
    const TReportObject& o = *it.Object;
    const QRectF r = px(it.Rect);
    switch (o.Kind) {
      case TReportObjectKind::Text: {
        if (o.Fill.isValid()) p.fillRect(r, o.Fill);
        if (!it.Text.isEmpty()) {
          if (lastFontOf == nullptr || lastFontOf->Font.Family != o.Font.Family ||
              lastFontOf->Font.Size != o.Font.Size || lastFontOf->Font.Bold != o.Font.Bold ||
              lastFontOf->Font.Italic != o.Font.Italic ||
              lastFontOf->Font.Underline != o.Font.Underline) {
            p.setFont(ReportQFont(o.Font));
            lastFontOf = &o;
          }
          if (lastPenOf == nullptr || lastPenOf->Color != o.Color) {
            p.setPen(o.Color);
            lastPenOf = &o;
          }
          p.drawText(r.adjusted(kReportTextPadX * sx, kReportTextPadY * sy, -kReportTextPadX * sx,
                                -kReportTextPadY * sy),
                     ReportTextFlags(o), it.Text);
        }
        if (o.Borders) {
          p.save();
          // Thin lines stay visible: 0.1 mm at 96 DPI is about 0.4 pixel and is raised to 1.
          // Square caps extend the ends by half the width, which closes the corners where two
          // borders meet.
          QPen pen(o.Color, std::max(1.0, o.LineWidth * sx));
          pen.setCapStyle(Qt::SquareCap);
          p.setPen(pen);
          if (o.Borders & BorderLeft) p.drawLine(r.topLeft(), r.bottomLeft());
          if (o.Borders & BorderTop) p.drawLine(r.topLeft(), r.topRight());
          if (o.Borders & BorderRight) p.drawLine(r.topRight(), r.bottomRight());
          if (o.Borders & BorderBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
          p.restore();
          lastPenOf = nullptr;
        }
        break;
      }
      case TReportObjectKind::Line: {
        p.save();
        p.setPen(QPen(o.Color, std::max(1.0, o.LineWidth * sx)));
        // The line is the diagonal of the rectangle; zero height makes it horizontal, zero width
        // vertical.
        p.drawLine(r.topLeft(), r.bottomRight());
        p.restore();
        lastPenOf = nullptr;
        break;
      }
      case TReportObjectKind::Rect: {
        p.save();
        // Here a zero width means no outline, unlike the line above, which is drawn at least one
        // pixel wide.
        p.setPen(o.LineWidth > 0 ? QPen(o.Color, std::max(1.0, o.LineWidth * sx))
                                 : QPen(Qt::NoPen));
        p.setBrush(o.Fill.isValid() ? QBrush(o.Fill) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        p.restore();
        lastPenOf = nullptr;
        break;
      }
      case TReportObjectKind::Picture: {
        if (it.Image.isNull()) break;
        QRectF target = r;
        if (o.KeepAspect) {
          QSizeF s = QSizeF(it.Image.size()).scaled(r.size(), Qt::KeepAspectRatio);
          // Centres the scaled picture: a 200 by 100 image in a 100 by 100 rectangle becomes 100
          // by 50, placed 25 from the top.
          target = QRectF(r.left() + (r.width() - s.width()) / 2,
                          r.top() + (r.height() - s.height()) / 2, s.width(), s.height());
        }
        p.drawImage(target, it.Image);
        break;
      }
      case TReportObjectKind::Barcode:
        PaintReportBarcode(p, r, o.BarcodeType, it.Text, o.ShowText, ReportQFont(o.Font));
        lastPenOf = nullptr;
        lastFontOf = nullptr;
        break;
    }
  }
}

QImage RenderReportPageImage(const TPreparedPage& page, double dpi, QImage::Format format) {
  // Rounded to the nearest pixel, at least 1: 210 mm at 96 DPI is 793.7, so 794.
  const int w = std::max(1, int(page.Size.width() / kMmPerInch * dpi + 0.5));
  const int h = std::max(1, int(page.Size.height() / kMmPerInch * dpi + 0.5));
  QImage img(w, h, format);
  // Must be set before the painter is used, since RenderReportPage takes its scale from the
  // image's resolution.
  img.setDotsPerMeterX(int(dpi / kMmPerInch * 1000 + 0.5));
  img.setDotsPerMeterY(int(dpi / kMmPerInch * 1000 + 0.5));
  // A new QImage has undefined contents.
  img.fill(Qt::white);
  QPainter p(&img);
  // Shapes keep hard edges, which keeps bars and thin lines crisp; only text is smoothed.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  RenderReportPage(p, page);
  p.end();
  return img;
}
