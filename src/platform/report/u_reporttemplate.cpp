/*
 * Turns report templates from XML into the model and back. FromXml checks the size and runs a
 * TReader, a recursive descent over one QXmlStreamReader in which pages, bands, groups and objects
 * have their own methods, and expressions and texts are parsed on the way. The faults it finds go
 * through Fail, which throws with the current line number. ToXml runs a TWriter over the model; it
 * leaves out many attributes that equal the reader's defaults, so the defaults in the two classes
 * must stay the same. The border and alignment names are tables shared by both directions.
 */
#include "u_reporttemplate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

constexpr qsizetype kMaxTemplateBytes = 32 * 1024 * 1024;
// Bounds the recursion of ReadBand and ReadGroup, and so the stack. MasterData is level 1, its
// Header 2, a Group 2 and the bands in that group 3. A DetailData at level 15 may therefore have a
// Header (16), but a group band in it would be level 17 and fails.
constexpr int kMaxBandDepth = 16;
// Counted over the whole template, not for each band or page.
constexpr int kMaxObjects = 200000;

// The reader accepts the names in any order; the writer joins them in this one. "left,right" is 1
// | 4 = 5.
const struct {
  const char* Name;
  int Bit;
} kBorderNames[] = {
    {"left", BorderLeft}, {"top", BorderTop}, {"right", BorderRight}, {"bottom", BorderBottom}};

// The index is the number stored in HAlign, so the order must follow the model: "right" is 2. The
// first entry is also what a missing attribute gives. kVAlign works the same way for VAlign.
const char* const kHAlign[] = {"left", "center", "right", "justify"};
const char* const kVAlign[] = {"top", "center", "bottom"};

// Holds one cursor, R, for the whole read. A method that reads an element starts with the cursor
// on its start tag and leaves it on its end tag, so that the caller's next Next() finds the
// sibling. ReadObject moves nothing when it returns false.
class TReader {
 public:
  TReader(const QByteArray& xml, TReportTemplate& t) : R(xml), T(t) {}

  // Reads the root and then its children. The root's attributes come first because FDefaultFont,
  // set from them, is copied into each object as it is read.
  void Read() {
    // The prolog: a DTD could declare entities, which templates never need.
    while (!R.atEnd()) {
      const auto tok = R.readNext();
      if (tok == QXmlStreamReader::DTD) Fail(QStringLiteral("a DTD is not allowed in a template"));
      if (tok == QXmlStreamReader::EntityReference)
        Fail(QStringLiteral("entities are not allowed"));
      if (tok == QXmlStreamReader::StartElement) break;
    }
    // Empty or broken input also leaves the loop, without a start element. The parser's own
    // message says more than the one about the root, so it is tested first.
    if (R.hasError()) Fail(R.errorString());
    if (R.tokenType() != QXmlStreamReader::StartElement || R.name() != QLatin1String("Report"))
      Fail(QStringLiteral("the root element must be <Report>"));
    // The reader gives attributes for the current start tag, so they are taken before Next() moves
    // on.
    const auto a = R.attributes();
    T.Name = a.value(QLatin1String("name")).toString();
    T.Description = a.value(QLatin1String("description")).toString();
    // hasAttribute keeps the model's default for an absent separator. One that is present but
    // empty fails in Char.
    if (a.hasAttribute(QLatin1String("decimalSeparator")))
      T.FormatSettings.DecimalSeparator = Char(a, "decimalSeparator");
    if (a.hasAttribute(QLatin1String("thousandSeparator")))
      T.FormatSettings.ThousandSeparator = Char(a, "thousandSeparator");
    if (a.hasAttribute(QLatin1String("dateFormat")))
      T.FormatSettings.DateFormat = a.value(QLatin1String("dateFormat")).toString();
    if (a.hasAttribute(QLatin1String("timeFormat")))
      T.FormatSettings.TimeFormat = a.value(QLatin1String("timeFormat")).toString();
    if (a.hasAttribute(QLatin1String("font")))
      FDefaultFont.Family = a.value(QLatin1String("font")).toString();
    if (a.hasAttribute(QLatin1String("fontSize")))
      FDefaultFont.Size = Num(a, "fontSize", 10, 1, 500);
    while (Next()) {
      if (R.name() == QLatin1String("Variable")) {
        TReportVariable v;
        v.Name = R.attributes().value(QLatin1String("name")).toString();
        v.Expression = R.attributes().value(QLatin1String("value")).toString();
        if (v.Name.isEmpty()) Fail(QStringLiteral("a variable needs a name"));
        // An empty value is evaluated as NULL, while Expression stays empty, so that the template
        // is written back as it was read.
        v.Expr = Expr(v.Expression.isEmpty() ? QStringLiteral("NULL") : v.Expression);
        // Moves to the variable's end tag. Without this the next Next() would meet that end tag,
        // return false and end the loop before the remaining elements.
        R.skipCurrentElement();
        T.Variables.push_back(std::move(v));
      } else if (R.name() == QLatin1String("Page")) {
        T.Pages.push_back(ReadPage());
      } else {
        Unexpected();
      }
    }
    while (!R.atEnd()) R.readNext();
    // Text or a second root after </Report> shows as an error only once the rest has been read.
    if (R.hasError()) Fail(R.errorString());
    // A report without pages gets one with the model's default paper, so Pages is not empty after
    // a successful read.
    if (T.Pages.empty()) T.Pages.emplace_back();
  }

 private:
  // noreturn lets functions such as Bool and Enum end in a call to Fail without a return value.
  [[noreturn]] void Fail(const QString& what) {
    // The line number goes in first and the message last, so a "%1" quoted from the template is
    // not taken for a place marker.
    throw EReportError(QStringLiteral("template line %1: %2").arg(R.lineNumber()).arg(what));
  }
  [[noreturn]] void Unexpected() {
    Fail(QStringLiteral("unexpected element <%1>").arg(R.name().toString()));
  }

  // The next child element of the current one; false at its end.
  bool Next() {
    // readNextStartElement returns false both at the parent's end tag and on an error. Without the
    // test a file cut off in the middle would pass for a shorter one.
    const bool found = R.readNextStartElement();
    if (R.hasError()) Fail(R.errorString());
    return found;
  }

  // An absent or empty attribute gives def, which is not checked against the range. A comma counts
  // as a decimal point: "12,5" is 12.5. A number below lo or above hi fails; it is not clamped.
  double Num(const QXmlStreamAttributes& a, const char* name, double def, double lo = -10000,
             double hi = 10000) {
    const auto v = a.value(QLatin1String(name));
    if (v.isEmpty()) return def;
    bool ok = false;
    const double d = v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || d < lo || d > hi)
      Fail(QStringLiteral("bad number %1=\"%2\"").arg(QLatin1String(name), v.toString()));
    return d;
  }
  // The fraction is cut off, so "2.7" gives 2. The range is tested before the cast.
  int Int(const QXmlStreamAttributes& a, const char* name, int def, int lo, int hi) {
    return int(Num(a, name, def, lo, hi));
  }
  // Case matters: "True" is an error, not a true flag.
  bool Bool(const QXmlStreamAttributes& a, const char* name, bool def) {
    const auto v = a.value(QLatin1String(name));
    if (v.isEmpty()) return def;
    if (v == QLatin1String("true") || v == QLatin1String("1")) return true;
    if (v == QLatin1String("false") || v == QLatin1String("0")) return false;
    Fail(QStringLiteral("bad flag %1=\"%2\"").arg(QLatin1String(name), v.toString()));
  }
  // Callers test hasAttribute first, since an absent attribute would read as empty text and fail
  // here.
  QChar Char(const QXmlStreamAttributes& a, const char* name) {
    const QString v = a.value(QLatin1String(name)).toString();
    if (v.size() != 1) Fail(QStringLiteral("%1 must be one character").arg(QLatin1String(name)));
    return v[0];
  }
  // The default may be an invalid colour, which is how "no fill" comes through; a given text must
  // be one that QColor understands.
  QColor Color(const QXmlStreamAttributes& a, const char* name, QColor def) {
    const auto v = a.value(QLatin1String(name));
    if (v.isEmpty()) return def;
    QColor c(v.toString());
    if (!c.isValid())
      Fail(QStringLiteral("bad colour %1=\"%2\"").arg(QLatin1String(name), v.toString()));
    return c;
  }
  // Parse errors know nothing of the XML, so they are thrown again through Fail, which adds the
  // line.
  std::unique_ptr<TReportExpr> Expr(const QString& text) {
    try {
      return ParseReportExpr(text);
    } catch (const EReportError& e) {
      Fail(e.Message());
    }
  }

  // The child elements may come in any order. Several MasterData bands are kept in document order;
  // the other four may appear once each. The defaults here are repeated in WritePage.
  TReportPage ReadPage() {
    TReportPage p;
    const auto a = R.attributes();
    p.Width = Num(a, "width", 210, 10, 5000);
    p.Height = Num(a, "height", 297, 10, 5000);
    p.Landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
    p.MarginLeft = Num(a, "left", 10, 0, 1000);
    p.MarginTop = Num(a, "top", 10, 0, 1000);
    p.MarginRight = Num(a, "right", 10, 0, 1000);
    p.MarginBottom = Num(a, "bottom", 10, 0, 1000);
    p.Columns = Int(a, "columns", 1, 1, 50);
    p.ColumnGap = Num(a, "columnGap", 0, 0, 1000);
    while (Next()) {
      const auto n = R.name();
      if (n == QLatin1String("ReportTitle"))
        Single(p.Title, TReportBandKind::ReportTitle);
      else if (n == QLatin1String("ReportSummary"))
        Single(p.Summary, TReportBandKind::ReportSummary);
      else if (n == QLatin1String("PageHeader"))
        Single(p.PageHeader, TReportBandKind::PageHeader);
      else if (n == QLatin1String("PageFooter"))
        Single(p.PageFooter, TReportBandKind::PageFooter);
      else if (n == QLatin1String("MasterData"))
        p.Data.push_back(ReadBand(TReportBandKind::MasterData, 1));
      else
        Unexpected();
    }
    return p;
  }

  // Refuses a second band for the same slot, where an assignment would silently replace the first
  // one.
  void Single(std::unique_ptr<TReportBand>& slot, TReportBandKind kind, int depth = 1) {
    if (slot) Fail(QStringLiteral("<%1> given twice").arg(R.name().toString()));
    slot = ReadBand(kind, depth);
  }

  // Reads a band with everything nested in it. Objects are allowed in every kind of band; headers,
  // footers, details and groups only in data bands, so the recursion goes deeper through
  // DetailData alone.
  std::unique_ptr<TReportBand> ReadBand(TReportBandKind kind, int depth) {
    if (depth > kMaxBandDepth) Fail(QStringLiteral("bands nested too deep"));
    auto b = std::make_unique<TReportBand>();
    b->Kind = kind;
    b->SourceLine = int(R.lineNumber());
    const auto a = R.attributes();
    b->Name = a.value(QLatin1String("name")).toString();
    b->Height = Num(a, "height", 0, 0, 5000);
    b->StartNewPage = Bool(a, "startNewPage", false);
    b->PrintOnFirstPage = Bool(a, "onFirstPage", true);
    b->Reprint = Bool(a, "reprint", false);
    b->PrintIf = a.value(QLatin1String("printIf")).toString();
    if (!b->PrintIf.isEmpty()) b->PrintIfExpr = Expr(b->PrintIf);
    if (b->IsData()) {
      b->Source = a.value(QLatin1String("source")).toString();
      // Data bands without a name go by their source. TWriter::Band leaves out a name equal to the
      // source to match.
      if (b->Name.isEmpty()) b->Name = b->Source;
      b->MasterFields = a.value(QLatin1String("masterFields")).toString();
      b->DetailFields = a.value(QLatin1String("detailFields")).toString();
      // The two lists are paired by position. Splitting an empty string gives one empty part, so
      // two absent lists agree at 1 and 1, while "a;b" against "x" fails at 2 and 1.
      if (b->MasterFields.split(QLatin1Char(';')).size() !=
          b->DetailFields.split(QLatin1Char(';')).size())
        Fail(QStringLiteral("masterFields and detailFields differ in count"));
      b->Filter = a.value(QLatin1String("filter")).toString();
      if (!b->Filter.isEmpty()) b->FilterExpr = Expr(b->Filter);
      b->RowCount = Int(a, "rowCount", 0, 0, 1000000);
      b->Columns = Int(a, "columns", 1, 1, 50);
      b->ColumnWidth = Num(a, "columnWidth", 0, 0, 5000);
      b->ColumnGap = Num(a, "columnGap", 0, 0, 5000);
      b->PrintIfEmpty = Bool(a, "printIfEmpty", false);
    }
    while (Next()) {
      const auto n = R.name();
      // When ReadObject returns true it has consumed the element and n is out of date, hence the
      // continue. When it returns false the cursor has not moved, and n still names the element
      // tested below.
      if (ReadObject(*b)) continue;
      if (!b->IsData()) Unexpected();
      if (n == QLatin1String("Header"))
        Single(b->Header, TReportBandKind::DataHeader, depth + 1);
      else if (n == QLatin1String("Footer"))
        Single(b->Footer, TReportBandKind::DataFooter, depth + 1);
      else if (n == QLatin1String("DetailData"))
        b->Details.push_back(ReadBand(TReportBandKind::DetailData, depth + 1));
      else if (n == QLatin1String("Group"))
        b->Groups.push_back(ReadGroup(depth + 1));
      else
        Unexpected();
    }
    return b;
  }

  // Takes its level from the caller but does not test it; the bands inside are one level deeper
  // and are tested by ReadBand. Header and Footer may both be missing, the condition may not.
  TReportGroup ReadGroup(int depth) {
    TReportGroup g;
    g.Condition = R.attributes().value(QLatin1String("condition")).toString();
    if (g.Condition.isEmpty()) Fail(QStringLiteral("a group needs a condition"));
    g.Expr = Expr(g.Condition);
    while (Next()) {
      if (R.name() == QLatin1String("Header"))
        Single(g.Header, TReportBandKind::GroupHeader, depth + 1);
      else if (R.name() == QLatin1String("Footer"))
        Single(g.Footer, TReportBandKind::GroupFooter, depth + 1);
      else
        Unexpected();
    }
    return g;
  }

  // Returns false for an element that is not an object, leaving the cursor on it so that ReadBand
  // can try it as a nested band.
  bool ReadObject(TReportBand& band) {
    static const std::pair<const char*, TReportObjectKind> kKinds[] = {
        {"Text", TReportObjectKind::Text},
        {"Line", TReportObjectKind::Line},
        {"Rect", TReportObjectKind::Rect},
        {"Picture", TReportObjectKind::Picture},
        {"Barcode", TReportObjectKind::Barcode}};
    const TReportObjectKind* kind = nullptr;
    for (const auto& k : kKinds)
      if (R.name() == QLatin1String(k.first)) kind = &k.second;
    if (!kind) return false;
    if (++FObjects > kMaxObjects) Fail(QStringLiteral("too many objects"));
    TReportObject o;
    o.Kind = *kind;
    o.SourceLine = int(R.lineNumber());
    const auto a = R.attributes();
    o.Name = a.value(QLatin1String("name")).toString();
    // Width and height may be negative, within 5000 mm either way; left and top use the wider
    // default range of Num.
    o.Rect = QRectF(Num(a, "left", 0), Num(a, "top", 0), Num(a, "width", 0, -5000, 5000),
                    Num(a, "height", 0, -5000, 5000));
    // Starts from the report's font; the object's own attributes then replace family and size.
    // Bold, italic and underline have no report-wide default.
    o.Font = FDefaultFont;
    if (a.hasAttribute(QLatin1String("font")))
      o.Font.Family = a.value(QLatin1String("font")).toString();
    o.Font.Size = Num(a, "size", o.Font.Size, 1, 500);
    o.Font.Bold = Bool(a, "bold", false);
    o.Font.Italic = Bool(a, "italic", false);
    o.Font.Underline = Bool(a, "underline", false);
    o.HAlign = Enum(a, "align", kHAlign, 4);
    o.VAlign = Enum(a, "valign", kVAlign, 3);
    o.WordWrap = Bool(a, "wordWrap", true);
    o.Stretch = Bool(a, "stretch", false);
    o.StretchToBand = Bool(a, "stretchToBand", false);
    o.HideZeros = Bool(a, "hideZeros", false);
    o.LineWidth = Num(a, "lineWidth", 0.2, 0, 100);
    o.Color = Color(a, "color", Qt::black);
    o.Fill = Color(a, "fill", QColor());
    o.Format = a.value(QLatin1String("format")).toString();
    o.DateFormat = a.value(QLatin1String("dateFormat")).toString();
    o.ShowText = Bool(a, "showText", true);
    o.KeepAspect = Bool(a, "keepAspect", true);
    // A comma-separated list; empty parts and spaces around names are ignored, so "left, top,"
    // gives 1 | 2 = 3. "all" may stand beside other names, which then add nothing.
    const QString borders = a.value(QLatin1String("borders")).toString();
    for (const QString& part : borders.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QString p = part.trimmed();
      if (p == QLatin1String("all")) {
        o.Borders = BorderAll;
        continue;
      }
      bool found = false;
      for (const auto& bn : kBorderNames)
        if (p == QLatin1String(bn.Name)) {
          o.Borders |= bn.Bit;
          found = true;
        }
      if (!found) Fail(QStringLiteral("bad border \"%1\"").arg(p));
    }
    if (o.Kind == TReportObjectKind::Barcode) {
      // Stored in lower case, so "EAN13" is accepted and written back as "ean13".
      o.BarcodeType = a.value(QLatin1String("type")).toString().toLower();
      static const QStringList kTypes = {QStringLiteral("ean13"), QStringLiteral("ean8"),
                                         QStringLiteral("code128"), QStringLiteral("qr")};
      if (!kTypes.contains(o.BarcodeType))
        Fail(QStringLiteral("barcode type must be ean13, ean8, code128 or qr, not \"%1\"")
                 .arg(o.BarcodeType));
    }
    // Reads up to the object's end tag, and fails on a child element, as objects hold only text.
    // Attributes must all have been taken before this call.
    o.Content = R.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (R.hasError()) Fail(R.errorString());
    try {
      o.Text = ParseReportText(o.Content);
    } catch (const EReportError& e) {
      // Names the object as well as the line, because the cursor is now at the end tag, which for
      // a long text may be far below its start.
      Fail(QStringLiteral("%1: %2").arg(o.Name.isEmpty() ? QStringLiteral("object") : o.Name,
                                        e.Message()));
    }
    band.Objects.push_back(std::move(o));
    return true;
  }

  // Returns the index of the name in the table, 0 when the attribute is absent or empty. The loop
  // stops at the smaller of count and N, so a wrong count cannot run past the table.
  template <size_t N>
  int Enum(const QXmlStreamAttributes& a, const char* name, const char* const (&names)[N],
           size_t count) {
    const auto v = a.value(QLatin1String(name));
    if (v.isEmpty()) return 0;
    for (size_t i = 0; i < count && i < N; ++i)
      if (v == QLatin1String(names[i])) return int(i);
    Fail(QStringLiteral("bad value %1=\"%2\"").arg(QLatin1String(name), v.toString()));
  }

  QXmlStreamReader R;
  TReportTemplate& T;
  TReportFont FDefaultFont;
  int FObjects = 0;
};

// Ten significant digits hide binary noise: 0.1 + 0.2 is written as 0.3. Whole numbers up to the
// reader's largest row count, 1000000, come out without an exponent.
QString Mm(double v) { return QString::number(v, 'g', 10); }

// Writes the source strings (Expression, Condition, Content and the like), not the parsed forms,
// so a change to the model must keep those strings current to reach the XML.
class TWriter {
 public:
  explicit TWriter(QByteArray* out) : W(out) {
    W.setAutoFormatting(true);
    W.setAutoFormattingIndent(2);
  }

  void Write(const TReportTemplate& t) {
    W.writeStartDocument();
    W.writeStartElement(QStringLiteral("Report"));
    // TReader does not look at this attribute.
    W.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    if (!t.Name.isEmpty()) W.writeAttribute(QStringLiteral("name"), t.Name);
    if (!t.Description.isEmpty()) W.writeAttribute(QStringLiteral("description"), t.Description);
    // A default-constructed settings object is the reference, since the reader leaves the same
    // defaults in place for absent attributes.
    const TReportFormatSettings def;
    const auto& fs = t.FormatSettings;
    if (fs.DecimalSeparator != def.DecimalSeparator)
      W.writeAttribute(QStringLiteral("decimalSeparator"), QString(fs.DecimalSeparator));
    if (fs.ThousandSeparator != def.ThousandSeparator)
      W.writeAttribute(QStringLiteral("thousandSeparator"), QString(fs.ThousandSeparator));
    if (fs.DateFormat != def.DateFormat)
      W.writeAttribute(QStringLiteral("dateFormat"), fs.DateFormat);
    if (fs.TimeFormat != def.TimeFormat)
      W.writeAttribute(QStringLiteral("timeFormat"), fs.TimeFormat);
    for (const auto& v : t.Variables) {
      W.writeStartElement(QStringLiteral("Variable"));
      W.writeAttribute(QStringLiteral("name"), v.Name);
      W.writeAttribute(QStringLiteral("value"), v.Expression);
      W.writeEndElement();
    }
    for (const auto& p : t.Pages) WritePage(p);
    W.writeEndElement();
    W.writeEndDocument();
  }

 private:
  // The third argument must equal the default that TReader uses for the same attribute. Otherwise
  // a value left out here would come back as a different one.
  void Attr(const char* name, double v, double def) {
    if (v != def) W.writeAttribute(QLatin1String(name), Mm(v));
  }
  void Attr(const char* name, bool v, bool def) {
    if (v != def)
      W.writeAttribute(QLatin1String(name), v ? QStringLiteral("true") : QStringLiteral("false"));
  }
  void Attr(const char* name, const QString& v) {
    if (!v.isEmpty()) W.writeAttribute(QLatin1String(name), v);
  }

  void WritePage(const TReportPage& p) {
    W.writeStartElement(QStringLiteral("Page"));
    Attr("width", p.Width, 210);
    Attr("height", p.Height, 297);
    if (p.Landscape) W.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
    Attr("left", p.MarginLeft, 10);
    Attr("top", p.MarginTop, 10);
    Attr("right", p.MarginRight, 10);
    Attr("bottom", p.MarginBottom, 10);
    // The cast picks the overload: an int would convert equally well to double and to bool, and
    // the call would be ambiguous.
    Attr("columns", double(p.Columns), 1);
    Attr("columnGap", p.ColumnGap, 0);
    // This order is for the human reader and matches ForEachBand; TReader depends only on the
    // order of the MasterData elements among themselves.
    Band("ReportTitle", p.Title.get());
    Band("PageHeader", p.PageHeader.get());
    for (const auto& d : p.Data) Band("MasterData", d.get());
    Band("ReportSummary", p.Summary.get());
    Band("PageFooter", p.PageFooter.get());
    W.writeEndElement();
  }

  // A missing band writes nothing, so callers pass their pointers untested. It calls itself for
  // the nested bands, as ReadBand does when reading.
  void Band(const char* element, const TReportBand* b) {
    if (!b) return;
    W.writeStartElement(QLatin1String(element));
    if (!(b->IsData() && b->Name == b->Source)) Attr("name", b->Name);
    if (b->IsData()) Attr("source", b->Source);
    Attr("height", b->Height, 0);
    Attr("startNewPage", b->StartNewPage, false);
    Attr("onFirstPage", b->PrintOnFirstPage, true);
    Attr("reprint", b->Reprint, false);
    Attr("printIf", b->PrintIf);
    if (b->IsData()) {
      Attr("masterFields", b->MasterFields);
      Attr("detailFields", b->DetailFields);
      Attr("filter", b->Filter);
      Attr("rowCount", double(b->RowCount), 0);
      Attr("columns", double(b->Columns), 1);
      Attr("columnWidth", b->ColumnWidth, 0);
      Attr("columnGap", b->ColumnGap, 0);
      Attr("printIfEmpty", b->PrintIfEmpty, false);
    }
    for (const auto& o : b->Objects) Object(o);
    Band("Header", b->Header.get());
    // Groups are stored outermost first, and their order in the XML is the only record of that
    // nesting.
    for (const auto& g : b->Groups) {
      W.writeStartElement(QStringLiteral("Group"));
      W.writeAttribute(QStringLiteral("condition"), g.Condition);
      Band("Header", g.Header.get());
      Band("Footer", g.Footer.get());
      W.writeEndElement();
    }
    for (const auto& d : b->Details) Band("DetailData", d.get());
    Band("Footer", b->Footer.get());
    W.writeEndElement();
  }

  void Object(const TReportObject& o) {
    // Indexed by the enum value, so a new kind must take the same place here as in
    // TReportObjectKind.
    static const char* const kNames[] = {"Text", "Line", "Rect", "Picture", "Barcode"};
    W.writeStartElement(QLatin1String(kNames[int(o.Kind)]));
    Attr("name", o.Name);
    if (o.Kind == TReportObjectKind::Barcode)
      W.writeAttribute(QStringLiteral("type"), o.BarcodeType);
    W.writeAttribute(QStringLiteral("left"), Mm(o.Rect.left()));
    W.writeAttribute(QStringLiteral("top"), Mm(o.Rect.top()));
    W.writeAttribute(QStringLiteral("width"), Mm(o.Rect.width()));
    W.writeAttribute(QStringLiteral("height"), Mm(o.Rect.height()));
    // Compared with the built-in font, not the report's: the root's font attributes are not
    // written. An object that took "Times" from the root therefore gets its own font="Times" and
    // reads back the same.
    const TReportFont df;
    if (o.Kind == TReportObjectKind::Text || o.Kind == TReportObjectKind::Barcode) {
      if (o.Font.Family != df.Family) W.writeAttribute(QStringLiteral("font"), o.Font.Family);
      Attr("size", o.Font.Size, df.Size);
      Attr("bold", o.Font.Bold, false);
      Attr("italic", o.Font.Italic, false);
      Attr("underline", o.Font.Underline, false);
    }
    // 0 is what Enum returns for an absent attribute, so left and top need no text.
    if (o.HAlign) W.writeAttribute(QStringLiteral("align"), QLatin1String(kHAlign[o.HAlign]));
    if (o.VAlign) W.writeAttribute(QStringLiteral("valign"), QLatin1String(kVAlign[o.VAlign]));
    Attr("wordWrap", o.WordWrap, true);
    Attr("stretch", o.Stretch, false);
    Attr("stretchToBand", o.StretchToBand, false);
    Attr("hideZeros", o.HideZeros, false);
    if (o.Borders == BorderAll) {
      W.writeAttribute(QStringLiteral("borders"), QStringLiteral("all"));
    } else if (o.Borders) {
      QStringList parts;
      for (const auto& bn : kBorderNames)
        if (o.Borders & bn.Bit) parts << QLatin1String(bn.Name);
      W.writeAttribute(QStringLiteral("borders"), parts.join(QLatin1Char(',')));
    }
    Attr("lineWidth", o.LineWidth, 0.2);
    if (o.Color != QColor(Qt::black)) W.writeAttribute(QStringLiteral("color"), o.Color.name());
    // An invalid colour stands for no fill and is left out; TReader then restores it as invalid.
    if (o.Fill.isValid()) W.writeAttribute(QStringLiteral("fill"), o.Fill.name());
    Attr("format", o.Format);
    Attr("dateFormat", o.DateFormat);
    Attr("showText", o.ShowText, true);
    Attr("keepAspect", o.KeepAspect, true);
    // writeCharacters escapes "<" and "&", so expressions such as [a < b] survive the round trip.
    if (!o.Content.isEmpty()) W.writeCharacters(o.Content);
    W.writeEndElement();
  }

  QXmlStreamWriter W;
};

}  // namespace

// Looks at the band's own objects, not at those of its header, footer, groups or details.
bool TReportBand::HasStretch() const {
  for (const auto& o : Objects)
    if (o.Stretch) return true;
  return false;
}

// The size is tested before any parsing. When the reader throws, the half-filled template is
// released and the caller gets no part of it.
std::shared_ptr<TReportTemplate> TReportTemplate::FromXml(const QByteArray& xml) {
  if (xml.size() > kMaxTemplateBytes)
    throw EReportError(QStringLiteral("template larger than 32 MiB"));
  auto t = std::make_shared<TReportTemplate>();
  TReader(xml, *t).Read();
  return t;
}

// The page's size and margins come from the member defaults of TReportPage.
std::shared_ptr<TReportTemplate> TReportTemplate::Blank() {
  auto t = std::make_shared<TReportTemplate>();
  t->Pages.emplace_back();
  return t;
}

QByteArray TReportTemplate::ToXml() const {
  QByteArray out;
  TWriter(&out).Write(*this);
  return out;
}
