// Exports of prepared pages: PDF, monochrome BMP, CSV and TXT, HTML and RTF; the office
// formats (XLS, ODS, ODT) are in u_reportexport_office.cpp.
#include "u_reportexport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <map>

#include "u_codepage.h"
#include "u_reportgrid.h"
#include "u_reportrender.h"

void ExportReportXls(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o);
void ExportReportOds(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o);
void ExportReportOdt(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o);
// This function and ReportItemPng are declared ahead of the unnamed namespace because the
// exporters inside it call them before their definitions near the end. Staying outside that
// namespace gives them external linkage.
void WriteReportFile(const QString& fileName, const QByteArray& bytes);
QByteArray ReportItemPng(const TPreparedItem& it, double dpi);

namespace {

void ExportPdf(const TPreparedReport& r, const QString& fileName, const TReportExportOptions& o) {
  // Removing an earlier export first gives the isFile() check at the end its meaning: a file found
  // there comes from this run and is not a leftover.
  QFile::remove(fileName);
  {
    // The inner scope destroys the writer, and so closes its file, before the result is checked on
    // disk.
    QPdfWriter writer(fileName);
    writer.setCreator(o.Creator);
    writer.setTitle(r.Name);
    writer.setResolution(o.PdfResolution);
    // The page size is always given upright and the orientation carries the turn: a 297 x 210 mm
    // page becomes 210 x 297 plus Landscape. A square page counts as portrait.
    auto layoutFor = [](const TPreparedPage& p) {
      const bool landscape = p.Size.width() > p.Size.height();
      const QSizeF portrait = landscape ? p.Size.transposed() : p.Size;
      return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    };
    // Painting begins on the first page, so its layout has to be set before begin(). A report
    // without pages keeps the writer's default layout.
    if (!r.Pages.empty()) writer.setPageLayout(layoutFor(r.Pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
      throw EReportError(QStringLiteral("cannot write %1").arg(fileName));
    for (size_t i = 0; i < r.Pages.size(); ++i) {
      if (i > 0) {
        // A layout applies from the next page started, so it must be set before newPage().
        writer.setPageLayout(layoutFor(r.Pages[i]));
        writer.newPage();
      }
      RenderReportPage(painter, r.Pages[i]);
    }
    painter.end();
  }
  if (!QFileInfo(fileName).isFile())
    throw EReportError(QStringLiteral("cannot write %1").arg(fileName));
}

// All pages one under the other in one 1-bit image.
void ExportBmp(const TPreparedReport& r, const QString& fileName, const TReportExportOptions& o) {
  // Works in two passes: the first renders each page and finds the widest width and the summed
  // height, the second copies the pages into one image of that size. With no pages the result is a
  // single white pixel.
  std::vector<QImage> pages;
  int width = 1, height = 0;
  // Index 0 is white and 1 is black. Pages and the combined image share this table, so raw bits
  // can be copied between them and fill(0) means white.
  const QList<QRgb> mono = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
  for (const auto& p : r.Pages) {
    // The page is drawn in colour first and then reduced by threshold, which turns each pixel
    // plainly black or white instead of scattering dots.
    QImage img =
        RenderReportPageImage(p, o.BitmapDpi, QImage::Format_RGB32)
            .convertToFormat(QImage::Format_Mono, mono, Qt::MonoOnly | Qt::ThresholdDither);
    width = std::max(width, img.width());
    height += img.height();
    pages.push_back(std::move(img));
  }
  QImage all(width, std::max(1, height), QImage::Format_Mono);
  all.setColorTable(mono);
  all.fill(0);
  // BMP stores its resolution in dots per metre; adding 0.5 rounds to nearest. 200 dpi gives
  // 7874.02, stored as 7874.
  const int dpm = int(o.BitmapDpi / 25.4 * 1000 + 0.5);
  all.setDotsPerMeterX(dpm);
  all.setDotsPerMeterY(dpm);
  int y = 0;
  for (const auto& img : pages) {
    // Each page starts at x = 0, so its rows copy as whole bytes with no bit shifting. The
    // combined image is at least as wide as any page, so a row always fits, and the area past a
    // narrower row keeps its white fill.
    for (int line = 0; line < img.height(); ++line)
      memcpy(all.scanLine(y + line), img.constScanLine(line), size_t(img.bytesPerLine()));
    y += img.height();
  }
  // Encoding into memory first means that a failed encode never touches the target file.
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  if (!all.save(&buf, "BMP")) throw EReportError(QStringLiteral("cannot encode the bitmap"));
  WriteReportFile(fileName, bytes);
}

// Replaces one unencodable character per pass, at the position reported in bad, until the whole
// text fits the code page. The loop ends because '?' itself is encodable.
QByteArray Cp1251Lossy(const QString& text) {
  QString t = text;
  qsizetype bad = -1;
  while (!CanEncodeCp1251(t, &bad)) {
    // A character stored as a surrogate pair becomes one '?' rather than two. The size test keeps
    // a high surrogate at the very end from claiming a second unit.
    const bool pair = t[bad].isHighSurrogate() && bad + 1 < t.size();
    t.replace(bad, pair ? 2 : 1, QLatin1Char('?'));
  }
  return ToCp1251(t);
}

// Serves both CSV and TXT, which differ only in the separator passed in. An empty separator must
// be replaced by the caller, as ExportReport does, or columns would run together.
void ExportDelimited(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o, const QString& sep) {
  const TReportGrid grid = BuildReportGrid(r, false);
  QString out;
  for (const auto& row : grid.Rows) {
    int col = 0;
    QString line;
    for (const auto& cell : row.Cells) {
      // col counts separators already written, so gaps and spanned columns come out as empty
      // fields: cells at columns 0 and 2 give "a;;b". This relies on cells being ordered by
      // column. Nothing is added after the last cell, so rows can differ in field count.
      for (; col < cell.Column; ++col) line += sep;
      QString text = cell.Item->Text;
      const bool quote = o.QuoteAll || text.contains(sep) || text.contains(QLatin1Char('"')) ||
                         text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
      // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b". Quoting also
      // lets a field hold the separator or a line break without splitting the row.
      if (quote)
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
      line += text;
    }
    out += line + QStringLiteral("\r\n");
  }
  WriteReportFile(fileName, Cp1251Lossy(out));
}

// Escaping has to come first; done after the replacement, it would turn the <br> tags into visible
// text.
QString Html(const QString& s) {
  QString t = s.toHtmlEscaped();
  t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return t;
}

QString MmText(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

void ExportHtml(const TPreparedReport& r, const QString& fileName, const TReportExportOptions& o) {
  // Keyed by the template object's address, so all items printed from one object share a single
  // CSS class.
  std::map<const TReportObject*, int> styles;
  QString css, body;
  // Returns the class number of an object and, on first use, appends its rule to css. The style
  // block is therefore complete only once all pages have been walked, which is why the document is
  // assembled last.
  auto styleOf = [&](const TReportObject& ob) {
    auto it = styles.find(&ob);
    if (it != styles.end()) return it->second;
    // The number is taken before the insertion below enlarges the map, so classes count from 0.
    const int n = int(styles.size());
    styles[&ob] = n;
    // Indexed directly by HAlign and VAlign, so the entries must stay in the order of those
    // values.
    static const char* const kAlign[] = {"left", "center", "right", "justify"};
    static const char* const kVAlign[] = {"flex-start", "center", "flex-end"};
    css += QStringLiteral(
               ".s%1{font-family:'%2';font-size:%3pt;%4%5%6text-align:%7;color:%8;justify-content:%"
               "9;%10}\n")
               .arg(n)
               .arg(ob.Font.Family)
               .arg(ob.Font.Size)
               .arg(ob.Font.Bold ? QStringLiteral("font-weight:bold;") : QString())
               .arg(ob.Font.Italic ? QStringLiteral("font-style:italic;") : QString())
               .arg(ob.Font.Underline ? QStringLiteral("text-decoration:underline;") : QString())
               .arg(QLatin1String(kAlign[ob.HAlign]))
               .arg(ob.Color.name())
               .arg(QLatin1String(kVAlign[ob.VAlign]))
               .arg(ob.WordWrap ? QStringLiteral("white-space:pre-wrap;")
                                : QStringLiteral("white-space:pre;"));
    return n;
  };
  for (const auto& page : r.Pages) {
    body += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                .arg(MmText(page.Size.width()), MmText(page.Size.height()));
    for (const auto& it : page.Items) {
      const TReportObject& ob = *it.Object;
      const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                              .arg(MmText(it.Rect.left()), MmText(it.Rect.top()),
                                   MmText(it.Rect.width()), MmText(it.Rect.height()));
      QString border;
      // Adds one CSS border for a side whose bit is set in Borders. The border-box sizing in the
      // page styles keeps the line inside the item's width and height.
      auto side = [&](int bit, const char* name) {
        if (ob.Borders & bit)
          border += QStringLiteral("border-%1:%2 solid %3;")
                        .arg(QLatin1String(name), MmText(ob.LineWidth), ob.Color.name());
      };
      side(BorderLeft, "left");
      side(BorderTop, "top");
      side(BorderRight, "right");
      side(BorderBottom, "bottom");
      switch (ob.Kind) {
        case TReportObjectKind::Text:
          // The item text goes in through the last, multi-argument arg(), which substitutes
          // everything in one pass. A "%1" inside the text is thus left as it is.
          body += QStringLiteral("<div class=\"t s%1\" style=\"%2%3%4\">%5</div>\n")
                      .arg(styleOf(ob))
                      .arg(box, border,
                           ob.Fill.isValid() ? QStringLiteral("background:%1;").arg(ob.Fill.name())
                                             : QString(),
                           Html(it.Text));
          break;
        case TReportObjectKind::Rect:
          // A rectangle has all four sides drawn, whatever its Borders bits say.
          body += QStringLiteral("<div class=\"o\" style=\"%1border:%2 solid %3;%4\"></div>\n")
                      .arg(box, MmText(ob.LineWidth), ob.Color.name(),
                           ob.Fill.isValid() ? QStringLiteral("background:%1;").arg(ob.Fill.name())
                                             : QString());
          break;
        case TReportObjectKind::Line: {
          // A line's rectangle may have negative width or height, which encodes its direction. The
          // svg box uses the normalized rectangle, while the end points are measured from its
          // corner: top 30 and height -20 give a box from 10 to 30 with y1 = 20 and y2 = 0. The
          // 0.01 minimum keeps horizontal and vertical lines from getting a zero-sized box, which
          // would not be drawn, and visible overflow shows the stroke's full thickness.
          const QRectF n = it.Rect.normalized();
          body +=
              QStringLiteral(
                  "<svg class=\"o\" style=\"left:%1;top:%2;width:%3;height:%4;overflow:visible\">"
                  "<line x1=\"%5\" y1=\"%6\" x2=\"%7\" y2=\"%8\" stroke=\"%9\" "
                  "stroke-width=\"%10\"/></svg>\n")
                  .arg(MmText(n.left()), MmText(n.top()), MmText(std::max(n.width(), 0.01)),
                       MmText(std::max(n.height(), 0.01)), MmText(it.Rect.left() - n.left()),
                       MmText(it.Rect.top() - n.top()), MmText(it.Rect.right() - n.left()),
                       MmText(it.Rect.bottom() - n.top()), ob.Color.name(), MmText(ob.LineWidth));
          break;
        }
        case TReportObjectKind::Picture:
        case TReportObjectKind::Barcode:
          if (!o.Pictures) break;
          // The image is embedded as base64 data, so the page remains a single file.
          body +=
              QStringLiteral("<img class=\"o\" style=\"%1\" src=\"data:image/png;base64,%2\">\n")
                  .arg(box, QString::fromLatin1(ReportItemPng(it, 300).toBase64()));
          break;
      }
    }
    body += QStringLiteral("</div>\n");
  }
  const QString html =
      QStringLiteral(
          "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<meta name=\"generator\" "
          "content=\"%1\">\n"
          "<title>%2</title>\n<style>\nbody{background:#888;margin:0;padding:8px}\n"
          ".page{position:relative;background:#fff;margin:0 auto 8px "
          "auto;overflow:hidden;page-break-after:always}\n"
          ".t{position:absolute;box-sizing:border-box;padding:0.3mm "
          "0.5mm;display:flex;flex-direction:column;overflow:hidden}\n"
          ".o{position:absolute;box-sizing:border-box}\n%3</style></head>\n<body>\n%4</body></"
          "html>\n")
          .arg(o.Creator.toHtmlEscaped(), r.Name.toHtmlEscaped(), css, body);
  WriteReportFile(fileName, html.toUtf8());
}

QByteArray Rtf(const QString& s) {
  QByteArray out;
  for (QChar c : s) {
    const ushort u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u == '\n') {
      out += "\\line ";
    } else if (u < 0x80) {
      if (u >= 0x20) out += char(u);
    } else {
      out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
  }
  return out;
}

// A twip is 1/1440 inch: 210 mm gives 11905.5, rounded to 11906.
int Twips(double mm) { return int(std::lround(mm / 25.4 * 1440)); }

void ExportRtf(const TPreparedReport& r, const QString& fileName, const TReportExportOptions& o) {
  const TReportGrid grid = BuildReportGrid(r, o.Pictures);
  QStringList fonts;
  // Gives a font its number on first use. The font table in the header needs the full list, so the
  // body is built before the head.
  auto fontIndex = [&](const QString& f) {
    qsizetype i = fonts.indexOf(f);
    if (i < 0) {
      fonts << f;
      i = fonts.size() - 1;
    }
    return i;
  };
  QByteArray body;
  // Cell edges are written relative to the first grid edge, and the same distance returns as the
  // left page margin. With a first edge at 20 mm, an edge at 70 mm becomes 2835 twips and the
  // margin 1134.
  const double left = grid.Edges.empty() ? 0 : grid.Edges.front();
  for (const auto& row : grid.Rows) {
    body += "\\trowd\\trgaph40\\trrh" + QByteArray::number(Twips(row.Height));
    // RTF wants all cell definitions of a row ahead of the cell contents, so the two are collected
    // separately and joined at the end of the row.
    QByteArray cells, defs;
    int col = 0;
    // Adds one cell ending at grid edge endCol. A null item makes a blank cell without borders,
    // used to fill gaps.
    auto addCell = [&](int endCol, const TPreparedItem* it) {
      const TReportObject* ob = it ? it->Object : nullptr;
      if (ob && (ob->Borders & BorderLeft)) defs += "\\clbrdrl\\brdrs\\brdrw10";
      if (ob && (ob->Borders & BorderTop)) defs += "\\clbrdrt\\brdrs\\brdrw10";
      if (ob && (ob->Borders & BorderRight)) defs += "\\clbrdrr\\brdrs\\brdrw10";
      if (ob && (ob->Borders & BorderBottom)) defs += "\\clbrdrb\\brdrs\\brdrw10";
      // \cellx closes the definition of a cell, so the border words must already stand before it.
      defs += "\\cellx" + QByteArray::number(Twips(grid.Edges[size_t(endCol)] - left));
      cells += "\\pard\\intbl";
      if (ob) {
        static const char* const kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        cells += kAlign[ob->HAlign];
        // \fs counts half points: 10.5 pt is written as \fs21.
        cells += "\\f" + QByteArray::number(fontIndex(ob->Font.Family)) + "\\fs" +
                 QByteArray::number(int(std::lround(ob->Font.Size * 2)));
        cells += ob->Font.Bold ? "\\b" : "\\b0";
        cells += ob->Font.Italic ? "\\i" : "\\i0";
        // The space ends the last control word; without it, text starting with a digit would be
        // read as part of \b0 or \i0.
        cells += ' ';
        if (ob->Kind == TReportObjectKind::Text) {
          cells += Rtf(it->Text);
        } else {
          const QByteArray png = ReportItemPng(*it, 200);
          // The goal sizes fix the printed size to the item's rectangle, independent of the pixel
          // count of the PNG.
          cells += "{\\pict\\pngblip\\picwgoal" + QByteArray::number(Twips(it->Rect.width())) +
                   "\\pichgoal" + QByteArray::number(Twips(it->Rect.height())) + ' ' + png.toHex() +
                   '}';
        }
      } else {
        cells += ' ';
      }
      cells += "\\cell\n";
    };
    for (const auto& cell : row.Cells) {
      // A cell is placed only by its right edge, so a skipped stretch needs a filler. With col at
      // 0 and a cell at column 2 spanning 1, the filler ends at edge 2, the cell at edge 3, and
      // col becomes 3.
      if (cell.Column > col) addCell(cell.Column, nullptr);
      addCell(cell.Column + cell.Span, cell.Item);
      col = cell.Column + cell.Span;
    }
    body += defs + '\n' + cells + "\\row\n";
  }
  QByteArray head = "{\\rtf1\\ansi\\ansicpg1251\\deff0\n{\\fonttbl";
  // \deff0 names font 0 as the default, so the table needs at least one entry even when no cell
  // used a font.
  if (fonts.isEmpty()) fonts << QStringLiteral("Arial");
  for (qsizetype i = 0; i < fonts.size(); ++i)
    head += "{\\f" + QByteArray::number(i) + "\\fnil " + Rtf(fonts[i]) + ";}";
  head += "}\n{\\info{\\title " + Rtf(r.Name) + "}{\\author " + Rtf(o.Creator) + "}}\n";
  if (!r.Pages.empty()) {
    // The paper size comes from the first page and holds for the whole document. The fixed margins
    // of 567 twips are 10 mm.
    const QSizeF s = r.Pages.front().Size;
    head += "\\paperw" + QByteArray::number(Twips(s.width())) + "\\paperh" +
            QByteArray::number(Twips(s.height())) + "\\margl" + QByteArray::number(Twips(left)) +
            "\\margr567\\margt567\\margb567\n";
  }
  WriteReportFile(fileName, head + body + "}\n");
}

}  // namespace

// QSaveFile writes to a temporary file and replaces the target only in commit(). If any step
// fails, the chain stops, the exception is thrown and an existing file keeps its old content.
void WriteReportFile(const QString& fileName, const QByteArray& bytes) {
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EReportError(QStringLiteral("cannot write %1: %2").arg(fileName, f.errorString()));
}

// A picture or a barcode as PNG bytes (exports that carry images).
QByteArray ReportItemPng(const TPreparedItem& it, double dpi) {
  // A picture keeps its own pixels and ignores dpi. Anything else is rendered at dpi on a
  // temporary page exactly as large as the item.
  QImage img;
  if (it.Object->Kind == TReportObjectKind::Picture) {
    img = it.Image;
  } else {
    TPreparedPage page;
    page.Size = it.Rect.size();
    TPreparedItem copy = it;
    // The item's position refers to its original page, so the copy is moved to the origin to land
    // on the small one; its size is unchanged.
    copy.Rect.moveTopLeft(QPointF(0, 0));
    page.Items.push_back(copy);
    img = RenderReportPageImage(page, dpi);
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// The extension includes its dot. A value outside the enumeration gives an empty string here,
// whereas ExportReport throws for it.
QString ReportExportExtension(TReportExportType type) {
  switch (type) {
    case TReportExportType::RTF:
      return QStringLiteral(".rtf");
    case TReportExportType::PDF:
      return QStringLiteral(".pdf");
    case TReportExportType::XLS:
      return QStringLiteral(".xls");
    case TReportExportType::HTML:
      return QStringLiteral(".htm");
    case TReportExportType::ODS:
      return QStringLiteral(".ods");
    case TReportExportType::ODT:
      return QStringLiteral(".odt");
    case TReportExportType::CSV:
      return QStringLiteral(".csv");
    case TReportExportType::TXT:
      return QStringLiteral(".txt");
    case TReportExportType::BMP:
      return QStringLiteral(".bmp");
  }
  return {};
}

// Entry point that hands the report to the writer for the type. Each case returns, so the throw at
// the end is reached only by a value outside the enumeration.
void ExportReport(const TPreparedReport& r, TReportExportType type, const QString& fileName,
                  const TReportExportOptions& o) {
  switch (type) {
    case TReportExportType::PDF:
      return ExportPdf(r, fileName, o);
    case TReportExportType::BMP:
      return ExportBmp(r, fileName, o);
    case TReportExportType::CSV:
      return ExportDelimited(r, fileName, o,
                             o.Separator.isEmpty() ? QStringLiteral(";") : o.Separator);
    case TReportExportType::TXT:
      return ExportDelimited(r, fileName, o,
                             o.Separator.isEmpty() ? QStringLiteral("\t") : o.Separator);
    case TReportExportType::HTML:
      return ExportHtml(r, fileName, o);
    case TReportExportType::RTF:
      return ExportRtf(r, fileName, o);
    case TReportExportType::XLS:
      return ExportReportXls(r, fileName, o);
    case TReportExportType::ODS:
      return ExportReportOds(r, fileName, o);
    case TReportExportType::ODT:
      return ExportReportOdt(r, fileName, o);
  }
  throw EReportError(QStringLiteral("unknown export type %1").arg(int(type)));
}
