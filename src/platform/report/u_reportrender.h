#pragma once
// Painting prepared pages with QPainter on any device (PDF writer, printer, image), and the
// text measuring that stretching bands use, on the same unhinted metrics.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "u_reportprepared.h"

// Inner padding of text objects, millimetres.
inline constexpr double kReportTextPadX = 0.5;
inline constexpr double kReportTextPadY = 0.3;

QFont ReportQFont(const TReportFont& f);
int ReportTextFlags(const TReportObject& o);
// Height in millimetres that text needs in an object widthMm wide (padding included).
double MeasureReportTextHeight(const TReportObject& o, const QString& text, double widthMm);

// Paints one page; the device's logical DPI maps millimetres to its pixels. origin is the
// device position of the paper's top left corner.
void RenderReportPage(QPainter& painter, const TPreparedPage& page, QPointF origin = {});
// The page as an image at dpi (white paper).
QImage RenderReportPageImage(const TPreparedPage& page, double dpi,
                             QImage::Format format = QImage::Format_RGB32);

// A barcode or QR code as vector rectangles in a box of size (millimetres); throws
// EReportError for data the symbology cannot hold (an EAN-13 with letters).
void PaintReportBarcode(QPainter& painter, const QRectF& rectPx, const QString& type,
                        const QString& data, bool showText, const QFont& font);
