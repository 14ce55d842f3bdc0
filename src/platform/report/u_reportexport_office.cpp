// Spreadsheet and text-document exports: XLS as an Excel 2003 XML spreadsheet (what the
// ".xls" files of the programs are; spreadsheet programs open it), and OpenDocument packages.
#include <QFile>
#include <QXmlStreamWriter>

#include <cstring>

#include <zip.h>

#include <cmath>
#include <map>

#include "u_reportexport.h"
#include "u_reportgrid.h"

// Turns a prepared report into an Excel 2003 XML workbook or an OpenDocument package. All exports
// start from the grid of BuildReportGrid: a first pass over its cells numbers each distinct look
// through TStyles, the styles are written, and a second pass writes cells that refer to those
// numbers. The XML is built completely in memory. The workbook then goes to WriteReportFile, while
// the OpenDocument exports hand content, styles and metadata to WriteOdfPackage, which zips them
// under a temporary name and renames the result. ODS and ODT share one content writer, told apart
// by a flag.
void WriteReportFile(const QString& fileName, const QByteArray& bytes);

namespace {

// Millimetres to points by way of inches: 50 mm gives 141.7. The workbook wants points; the
// OpenDocument parts write millimetres directly.
double Pt(double mm) { return mm / 25.4 * 72; }

// Gives the number as a file needs it, not as the report shows it. QString::number ignores the
// locale, so the separator is a point. Doubles get 15 significant digits, which hides binary
// noise: 0.1 + 0.2 becomes 0.3. Callers check IsReportNumber first, because any other kind would
// fall to the double branch.
QString NumberText(const QVariant& v) {
  switch (ReportValueKind(v)) {
    case TReportValueKind::Int:
      return QString::number(v.toLongLong());
    case TReportValueKind::Decimal:
      return ReportDecimalText(v.value<TDecimal>());
    default:
      return QString::number(v.toDouble(), 'g', 15);
  }
}

// Cell styles: one per distinct look of the objects.
struct TStyleKey {
  QString Family;
  double Size;
  bool Bold, Italic, Underline;
  int HAlign, Borders;
  QString Color, Fill, Format;
  // Comparing two ties compares the looks field by field. A field added to the struct must be
  // added here too, or two different looks would share one style.
  auto Tie() const {
    return std::tie(Family, Size, Bold, Italic, Underline, HAlign, Borders, Color, Fill, Format);
  }
  bool operator<(const TStyleKey& o) const { return Tie() < o.Tie(); }
};

// Fills the key by position, so the values must follow the field order of TStyleKey. An empty Fill
// means no background.
TStyleKey KeyOf(const TReportObject& o) {
  return {o.Font.Family, o.Font.Size,      o.Font.Bold,
          o.Font.Italic, o.Font.Underline, o.HAlign,
          o.Borders,     o.Color.name(),   o.Fill.isValid() ? o.Fill.name() : QString(),
          QString()};
}

// Numbers the looks from 0 in order of first use. The map leads from key to number and the vector
// from number to key, so both must grow together: FKeys[FIndex[k]] is k.
class TStyles {
 public:
  // Cells with looks A, B, A get 0, 1, 0 and leave two keys. After the writers' first pass over
  // the same cells it only looks up, so no cell can refer to a style that was not written.
  int Of(const TReportObject& o) {
    const TStyleKey k = KeyOf(o);
    auto it = FIndex.find(k);
    if (it != FIndex.end()) return it->second;
    const int n = int(FKeys.size());
    FIndex[k] = n;
    FKeys.push_back(k);
    return n;
  }
  const std::vector<TStyleKey>& Keys() const { return FKeys; }

 private:
  std::map<TStyleKey, int> FIndex;
  std::vector<TStyleKey> FKeys;
};

}  // namespace

// Styles stand before the worksheet, but the XML writer only moves forward, so the grid is walked
// once to collect the looks and once to write the cells.
void ExportReportXls(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o) {
  const TReportGrid grid = BuildReportGrid(r, false);
  TStyles styles;
  for (const auto& row : grid.Rows)
    for (const auto& c : row.Cells) styles.Of(*c.Item->Object);
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument();
  w.writeProcessingInstruction(QStringLiteral("mso-application"),
                               QStringLiteral("progid=\"Excel.Sheet\""));
  const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
  // The same URI is bound twice: the default binding serves the elements, while attributes need
  // the ss prefix, since a default namespace does not apply to attributes in XML.
  w.writeNamespace(ss, QStringLiteral("ss"));
  w.writeDefaultNamespace(ss);
  w.writeStartElement(ss, QStringLiteral("Workbook"));
  w.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:office:office"), QStringLiteral("o"));
  w.writeStartElement(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                      QStringLiteral("DocumentProperties"));
  w.writeTextElement(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                     QStringLiteral("Author"), o.Creator);
  w.writeTextElement(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                     QStringLiteral("Title"), r.Name);
  w.writeEndElement();
  w.writeStartElement(ss, QStringLiteral("Styles"));
  // Indexed directly by HAlign, so that value must lie in 0 to 3. The order must agree with kAlign
  // in OdfContent.
  static const char* const kAlign[] = {"Left", "Center", "Right", "Justify"};
  for (size_t i = 0; i < styles.Keys().size(); ++i) {
    const auto& k = styles.Keys()[i];
    w.writeStartElement(ss, QStringLiteral("Style"));
    // The cells below build the same text for StyleID; change both together.
    w.writeAttribute(ss, QStringLiteral("ID"), QStringLiteral("s%1").arg(i));
    w.writeStartElement(ss, QStringLiteral("Alignment"));
    w.writeAttribute(ss, QStringLiteral("Horizontal"), QLatin1String(kAlign[k.HAlign]));
    w.writeAttribute(ss, QStringLiteral("Vertical"), QStringLiteral("Top"));
    w.writeAttribute(ss, QStringLiteral("WrapText"), QStringLiteral("1"));
    w.writeEndElement();
    if (k.Borders) {
      w.writeStartElement(ss, QStringLiteral("Borders"));
      // Borders is a bit mask: with BorderLeft and BorderBottom set, two Border elements are
      // written.
      const std::pair<int, const char*> sides[] = {{BorderLeft, "Left"},
                                                   {BorderTop, "Top"},
                                                   {BorderRight, "Right"},
                                                   {BorderBottom, "Bottom"}};
      for (const auto& [bit, name] : sides) {
        if (!(k.Borders & bit)) continue;
        w.writeStartElement(ss, QStringLiteral("Border"));
        w.writeAttribute(ss, QStringLiteral("Position"), QLatin1String(name));
        w.writeAttribute(ss, QStringLiteral("LineStyle"), QStringLiteral("Continuous"));
        w.writeAttribute(ss, QStringLiteral("Weight"), QStringLiteral("1"));
        w.writeEndElement();
      }
      w.writeEndElement();
    }
    w.writeStartElement(ss, QStringLiteral("Font"));
    w.writeAttribute(ss, QStringLiteral("FontName"), k.Family);
    w.writeAttribute(ss, QStringLiteral("Size"), QString::number(k.Size));
    w.writeAttribute(ss, QStringLiteral("Color"), k.Color);
    if (k.Bold) w.writeAttribute(ss, QStringLiteral("Bold"), QStringLiteral("1"));
    if (k.Italic) w.writeAttribute(ss, QStringLiteral("Italic"), QStringLiteral("1"));
    if (k.Underline) w.writeAttribute(ss, QStringLiteral("Underline"), QStringLiteral("Single"));
    w.writeEndElement();
    if (!k.Fill.isEmpty()) {
      w.writeStartElement(ss, QStringLiteral("Interior"));
      w.writeAttribute(ss, QStringLiteral("Color"), k.Fill);
      w.writeAttribute(ss, QStringLiteral("Pattern"), QStringLiteral("Solid"));
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeStartElement(ss, QStringLiteral("Worksheet"));
  // Excel refuses sheet names that are empty, longer than 31 characters or contain one of the
  // characters listed below. An unnamed report gets a fallback name, and "Sales 01/02" becomes
  // "Sales 01_02".
  QString sheet = r.Name.isEmpty() ? QStringLiteral("Звіт") : r.Name;
  for (QChar bad : QStringLiteral("[]:*?/\\")) sheet.replace(bad, QLatin1Char('_'));
  w.writeAttribute(ss, QStringLiteral("Name"), sheet.left(31));
  w.writeStartElement(ss, QStringLiteral("Table"));
  for (int c = 0; c < grid.ColumnCount(); ++c) {
    w.writeStartElement(ss, QStringLiteral("Column"));
    w.writeAttribute(ss, QStringLiteral("Width"), QString::number(Pt(grid.ColumnWidth(c)), 'f', 1));
    w.writeEndElement();
  }
  for (const auto& row : grid.Rows) {
    w.writeStartElement(ss, QStringLiteral("Row"));
    w.writeAttribute(ss, QStringLiteral("Height"), QString::number(Pt(row.Height), 'f', 1));
    int next = 0;
    for (const auto& c : row.Cells) {
      w.writeStartElement(ss, QStringLiteral("Cell"));
      // Cells follow each other without gaps unless Index says otherwise, and Index counts from 1.
      // After a cell at column 0 with span 2, next is 2; a following cell at column 3 is written
      // with Index 4. This relies on cells coming in rising column order.
      if (c.Column != next)
        w.writeAttribute(ss, QStringLiteral("Index"), QString::number(c.Column + 1));
      w.writeAttribute(ss, QStringLiteral("StyleID"),
                       QStringLiteral("s%1").arg(styles.Of(*c.Item->Object)));
      // MergeAcross counts the extra columns only: a span of 3 gives 2.
      if (c.Span > 1)
        w.writeAttribute(ss, QStringLiteral("MergeAcross"), QString::number(c.Span - 1));
      w.writeStartElement(ss, QStringLiteral("Data"));
      // A number is written from Value, so that the spreadsheet can calculate with it; everything
      // else is written as the report's own text.
      const bool number = IsReportNumber(c.Item->Value);
      w.writeAttribute(ss, QStringLiteral("Type"),
                       number ? QStringLiteral("Number") : QStringLiteral("String"));
      w.writeCharacters(number ? NumberText(c.Item->Value) : c.Item->Text);
      w.writeEndElement();
      w.writeEndElement();
      next = c.Column + c.Span;
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  WriteReportFile(fileName, out);
}

namespace {

// Readers recognise elements by these URIs and not by the prefixes, so the strings must stay
// exactly as they are.
const char* const kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char* const kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
const char* const kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const char* const kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const char* const kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
const char* const kMeta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";

// An OpenDocument package: "mimetype" first and stored, then the XML parts, deflated.
void WriteOdfPackage(const QString& fileName, const QByteArray& mimetype, const QByteArray& content,
                     const QByteArray& styles, const QByteArray& meta) {
  // The root entry "/" repeats the document type, which must agree with the mimetype entry of the
  // package; both come from the same argument. A new part needs an entry here as well as in parts
  // below.
  const QByteArray manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.2\">\n"
      " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
      "manifest:media-type=\"" +
      mimetype +
      "\"/>\n"
      " <manifest:file-entry manifest:full-path=\"content.xml\" "
      "manifest:media-type=\"text/xml\"/>\n"
      " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
      " <manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
      "</manifest:manifest>\n";
  // Packing happens beside the target, so an error up to and including zip_close leaves an
  // existing report file as it was. A .part left by an earlier run is removed first.
  const QString tmp = fileName + QStringLiteral(".part");
  QFile::remove(tmp);
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw EReportError(QStringLiteral("cannot write %1").arg(fileName));
  // The order counts: with mimetype as the first entry, a reader can tell the document type from
  // the first bytes without unpacking.
  const std::pair<const char*, const QByteArray*> parts[] = {{"mimetype", &mimetype},
                                                             {"META-INF/manifest.xml", &manifest},
                                                             {"content.xml", &content},
                                                             {"styles.xml", &styles},
                                                             {"meta.xml", &meta}};
  bool ok = true;
  for (const auto& [name, bytes] : parts) {
    // The last argument 0 leaves the bytes with the caller, and libzip reads them only in
    // zip_close. The arrays must stay alive and unchanged until then, which holds for the
    // parameters and the local manifest.
    zip_source_t* src = zip_source_buffer(z, bytes->constData(), zip_uint64_t(bytes->size()), 0);
    const zip_int64_t idx =
        src ? zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    // On success the archive takes over src; on failure it still belongs here and has to be freed.
    if (idx < 0) {
      if (src) zip_source_free(src);
      ok = false;
      break;
    }
    zip_set_file_compression(z, zip_uint64_t(idx),
                             std::strcmp(name, "mimetype") == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  // zip_close does the real writing, so a full disk shows up here and not in the loop. It is
  // skipped when adding a part has failed. A failed close leaves the archive open, so it must be
  // discarded before the temporary file is removed.
  if (!ok || zip_close(z) != 0) {
    if (ok)
      zip_discard(z);
    else
      zip_discard(z);
    QFile::remove(tmp);
    throw EReportError(QStringLiteral("cannot write %1").arg(fileName));
  }
  // QFile::rename does not overwrite an existing file, so the old report has to go first.
  QFile::remove(fileName);
  if (!QFile::rename(tmp, fileName)) {
    QFile::remove(tmp);
    throw EReportError(QStringLiteral("cannot write %1").arg(fileName));
  }
}

// Builds meta.xml. The namespaces are declared before the first element, so they land on the root
// and hold for the whole part.
QByteArray OdfMeta(const TPreparedReport& r, const TReportExportOptions& o) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument();
  w.writeNamespace(QLatin1String(kOffice), QStringLiteral("office"));
  w.writeNamespace(QLatin1String(kMeta), QStringLiteral("meta"));
  w.writeNamespace(QStringLiteral("http://purl.org/dc/elements/1.1/"), QStringLiteral("dc"));
  w.writeStartElement(QLatin1String(kOffice), QStringLiteral("document-meta"));
  w.writeAttribute(QLatin1String(kOffice), QStringLiteral("version"), QStringLiteral("1.2"));
  w.writeStartElement(QLatin1String(kOffice), QStringLiteral("meta"));
  w.writeTextElement(QLatin1String(kMeta), QStringLiteral("generator"), o.Creator);
  w.writeTextElement(QStringLiteral("http://purl.org/dc/elements/1.1/"), QStringLiteral("title"),
                     r.Name);
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// Builds styles.xml, which carries only the page geometry; the looks of the cells are in
// content.xml. The master page finds its layout by the name pm1, so both places must use the same
// name.
QByteArray OdfStyles(const TPreparedReport& r) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument();
  w.writeNamespace(QLatin1String(kOffice), QStringLiteral("office"));
  w.writeNamespace(QLatin1String(kStyle), QStringLiteral("style"));
  w.writeNamespace(QLatin1String(kFo), QStringLiteral("fo"));
  w.writeStartElement(QLatin1String(kOffice), QStringLiteral("document-styles"));
  w.writeAttribute(QLatin1String(kOffice), QStringLiteral("version"), QStringLiteral("1.2"));
  w.writeStartElement(QLatin1String(kOffice), QStringLiteral("automatic-styles"));
  w.writeStartElement(QLatin1String(kStyle), QStringLiteral("page-layout"));
  w.writeAttribute(QLatin1String(kStyle), QStringLiteral("name"), QStringLiteral("pm1"));
  w.writeStartElement(QLatin1String(kStyle), QStringLiteral("page-layout-properties"));
  // One layout serves the whole document, so the first page sets the size; a report without pages
  // gets A4 portrait.
  const QSizeF s = r.Pages.empty() ? QSizeF(210, 297) : r.Pages.front().Size;
  w.writeAttribute(QLatin1String(kFo), QStringLiteral("page-width"),
                   QString::number(s.width()) + QStringLiteral("mm"));
  w.writeAttribute(QLatin1String(kFo), QStringLiteral("page-height"),
                   QString::number(s.height()) + QStringLiteral("mm"));
  for (const char* m : {"margin-left", "margin-right", "margin-top", "margin-bottom"})
    w.writeAttribute(QLatin1String(kFo), QLatin1String(m), QStringLiteral("5mm"));
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndElement();
  w.writeStartElement(QLatin1String(kOffice), QStringLiteral("master-styles"));
  w.writeStartElement(QLatin1String(kStyle), QStringLiteral("master-page"));
  w.writeAttribute(QLatin1String(kStyle), QStringLiteral("name"), QStringLiteral("Default"));
  w.writeAttribute(QLatin1String(kStyle), QStringLiteral("page-layout-name"),
                   QStringLiteral("pm1"));
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// content.xml of both: one table (ODS: one sheet; ODT: a table per page).
QByteArray OdfContent(const TPreparedReport& r, bool spreadsheet) {
  // The looks are collected before writing, because automatic-styles comes before the body.
  // Columns refer to styles co0, co1 and so on by grid position, cells to ce0, ce1 by style
  // number.
  const TReportGrid grid = BuildReportGrid(r, false);
  TStyles styles;
  for (const auto& row : grid.Rows)
    for (const auto& c : row.Cells) styles.Of(*c.Item->Object);
  QByteArray out;
  QXmlStreamWriter w(&out);
  const QString office = QLatin1String(kOffice), style = QLatin1String(kStyle),
                text = QLatin1String(kText), table = QLatin1String(kTable), fo = QLatin1String(kFo);
  w.writeStartDocument();
  w.writeNamespace(office, QStringLiteral("office"));
  w.writeNamespace(style, QStringLiteral("style"));
  w.writeNamespace(text, QStringLiteral("text"));
  w.writeNamespace(table, QStringLiteral("table"));
  w.writeNamespace(fo, QStringLiteral("fo"));
  w.writeStartElement(office, QStringLiteral("document-content"));
  w.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
  w.writeStartElement(office, QStringLiteral("automatic-styles"));
  for (int c = 0; c < grid.ColumnCount(); ++c) {
    w.writeStartElement(style, QStringLiteral("style"));
    w.writeAttribute(style, QStringLiteral("name"), QStringLiteral("co%1").arg(c));
    w.writeAttribute(style, QStringLiteral("family"), QStringLiteral("table-column"));
    w.writeStartElement(style, QStringLiteral("table-column-properties"));
    w.writeAttribute(style, QStringLiteral("column-width"),
                     QString::number(grid.ColumnWidth(c), 'f', 2) + QStringLiteral("mm"));
    w.writeEndElement();
    w.writeEndElement();
  }
  // OpenDocument names for the same HAlign values: 2 is "end" here and "Right" in the workbook.
  static const char* const kAlign[] = {"start", "center", "end", "justify"};
  for (size_t i = 0; i < styles.Keys().size(); ++i) {
    const auto& k = styles.Keys()[i];
    w.writeStartElement(style, QStringLiteral("style"));
    w.writeAttribute(style, QStringLiteral("name"), QStringLiteral("ce%1").arg(i));
    w.writeAttribute(style, QStringLiteral("family"), QStringLiteral("table-cell"));
    w.writeStartElement(style, QStringLiteral("table-cell-properties"));
    w.writeAttribute(style, QStringLiteral("vertical-align"), QStringLiteral("top"));
    if (!k.Fill.isEmpty()) w.writeAttribute(fo, QStringLiteral("background-color"), k.Fill);
    const std::pair<int, const char*> sides[] = {{BorderLeft, "border-left"},
                                                 {BorderTop, "border-top"},
                                                 {BorderRight, "border-right"},
                                                 {BorderBottom, "border-bottom"}};
    // Each side is written: with only BorderTop set, the top gets a 0.2 mm line and the other
    // three get "none".
    for (const auto& [bit, name] : sides)
      w.writeAttribute(
          fo, QLatin1String(name),
          (k.Borders & bit) ? QStringLiteral("0.2mm solid #000000") : QStringLiteral("none"));
    w.writeEndElement();
    w.writeStartElement(style, QStringLiteral("paragraph-properties"));
    w.writeAttribute(fo, QStringLiteral("text-align"), QLatin1String(kAlign[k.HAlign]));
    w.writeEndElement();
    w.writeStartElement(style, QStringLiteral("text-properties"));
    w.writeAttribute(style, QStringLiteral("font-name"), k.Family);
    w.writeAttribute(fo, QStringLiteral("font-family"), k.Family);
    w.writeAttribute(fo, QStringLiteral("font-size"),
                     QString::number(k.Size) + QStringLiteral("pt"));
    w.writeAttribute(fo, QStringLiteral("color"), k.Color);
    if (k.Bold) w.writeAttribute(fo, QStringLiteral("font-weight"), QStringLiteral("bold"));
    if (k.Italic) w.writeAttribute(fo, QStringLiteral("font-style"), QStringLiteral("italic"));
    if (k.Underline) {
      w.writeAttribute(style, QStringLiteral("text-underline-style"), QStringLiteral("solid"));
      w.writeAttribute(style, QStringLiteral("text-underline-width"), QStringLiteral("auto"));
      w.writeAttribute(style, QStringLiteral("text-underline-color"), QStringLiteral("font-color"));
    }
    w.writeEndElement();
    w.writeEndElement();
  }
  if (!spreadsheet) {
    w.writeStartElement(style, QStringLiteral("style"));
    w.writeAttribute(style, QStringLiteral("name"), QStringLiteral("Break"));
    w.writeAttribute(style, QStringLiteral("family"), QStringLiteral("paragraph"));
    w.writeStartElement(style, QStringLiteral("paragraph-properties"));
    w.writeAttribute(fo, QStringLiteral("break-before"), QStringLiteral("page"));
    w.writeEndElement();
    w.writeEndElement();
  }
  w.writeEndElement();  // automatic-styles
  w.writeStartElement(office, QStringLiteral("body"));
  w.writeStartElement(office, spreadsheet ? QStringLiteral("spreadsheet") : QStringLiteral("text"));
  // Opens a table and leaves it open for the rows; the caller has to end it. Pages count from 0,
  // so page 0 is named Page1. In a spreadsheet n has no effect.
  auto startTable = [&](int n) {
    w.writeStartElement(table, QStringLiteral("table"));
    w.writeAttribute(table, QStringLiteral("name"),
                     spreadsheet ? (r.Name.isEmpty() ? QStringLiteral("Звіт") : r.Name)
                                 : QStringLiteral("Page%1").arg(n + 1));
    for (int c = 0; c < grid.ColumnCount(); ++c) {
      w.writeStartElement(table, QStringLiteral("table-column"));
      w.writeAttribute(table, QStringLiteral("style-name"), QStringLiteral("co%1").arg(c));
      w.writeEndElement();
    }
  };
  // A count of zero or less writes nothing, so callers need not check. Covered cells are the
  // places hidden under a spanning cell.
  auto emptyCells = [&](int n, bool covered) {
    for (int i = 0; i < n; ++i) {
      w.writeEmptyElement(
          table, covered ? QStringLiteral("covered-table-cell") : QStringLiteral("table-cell"));
    }
  };
  // -1 means that no table is open; after the loop it also tells whether one has to be closed.
  int page = -1;
  if (grid.ColumnCount() > 0) {
    for (const auto& row : grid.Rows) {
      // The first row opens a table in both formats. Later page changes matter only to the text
      // document: rows of pages 0, 0, 1 give tables Page1 and Page2 there, but a single sheet in
      // the spreadsheet.
      if (row.Page != page && (page < 0 || !spreadsheet)) {
        if (page >= 0) {
          w.writeEndElement();
          // An empty paragraph in the Break style moves the next table to a new page.
          w.writeStartElement(text, QStringLiteral("p"));
          w.writeAttribute(text, QStringLiteral("style-name"), QStringLiteral("Break"));
          w.writeEndElement();
        }
        startTable(row.Page);
      }
      page = row.Page;
      w.writeStartElement(table, QStringLiteral("table-row"));
      int col = 0;
      for (const auto& c : row.Cells) {
        // Cells carry no column index here, so each gap must be filled. In a grid of 5 columns, a
        // cell at column 1 with span 2 gives one empty cell, the cell itself, one covered cell
        // and, after the loop, two empty ones: 5 in all.
        emptyCells(c.Column - col, false);
        w.writeStartElement(table, QStringLiteral("table-cell"));
        w.writeAttribute(table, QStringLiteral("style-name"),
                         QStringLiteral("ce%1").arg(styles.Of(*c.Item->Object)));
        if (c.Span > 1)
          w.writeAttribute(table, QStringLiteral("number-columns-spanned"),
                           QString::number(c.Span));
        // A spreadsheet calculates with office:value, while the paragraphs below hold the text as
        // the report shows it. A text document gets the paragraphs alone.
        if (spreadsheet && IsReportNumber(c.Item->Value)) {
          w.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("float"));
          w.writeAttribute(office, QStringLiteral("value"), NumberText(c.Item->Value));
        } else if (spreadsheet) {
          w.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("string"));
        }
        // A line break inside a paragraph would be read as a space, so each line becomes its own
        // paragraph. Empty text still gives one empty paragraph.
        for (const QString& line : c.Item->Text.split(QLatin1Char('\n')))
          w.writeTextElement(text, QStringLiteral("p"), line);
        w.writeEndElement();
        emptyCells(c.Span - 1, true);
        col = c.Column + c.Span;
      }
      emptyCells(grid.ColumnCount() - col, false);
      w.writeEndElement();
    }
  }
  // Closes the last table. Without rows or columns nothing was opened: a spreadsheet then gets a
  // sheet with one empty cell, since it needs at least one table, while a text document stays
  // empty.
  if (page >= 0)
    w.writeEndElement();
  else if (spreadsheet) {
    startTable(0);
    w.writeStartElement(table, QStringLiteral("table-row"));
    emptyCells(1, false);
    w.writeEndElement();
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

}  // namespace

// The mimetype and the flag must name the same kind of document. All parts are built before
// WriteOdfPackage starts, so an exception while building them leaves no temporary file.
void ExportReportOds(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o) {
  WriteOdfPackage(fileName, "application/vnd.oasis.opendocument.spreadsheet", OdfContent(r, true),
                  OdfStyles(r), OdfMeta(r, o));
}

// The flag false gives a table for each report page, with page breaks between them and no typed
// values.
void ExportReportOdt(const TPreparedReport& r, const QString& fileName,
                     const TReportExportOptions& o) {
  WriteOdfPackage(fileName, "application/vnd.oasis.opendocument.text", OdfContent(r, false),
                  OdfStyles(r), OdfMeta(r, o));
}
