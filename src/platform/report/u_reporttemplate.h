#pragma once
// The template model and its XML form (docs/report-templates.md). Sizes are millimetres.
//
// A template is read once and is read-only while reports run from it; texts and conditions are
// parsed at load time, so that a fault shows when the template is opened, not when it prints.
// Reading is safe against hostile input: no DTD or entities, bounded nesting and size.

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

#include "u_reportexpr.h"

enum class TReportObjectKind { Text, Line, Rect, Picture, Barcode };

enum class TReportBandKind {
  ReportTitle,
  ReportSummary,
  PageHeader,
  PageFooter,
  MasterData,
  DetailData,
  DataHeader,
  DataFooter,
  GroupHeader,
  GroupFooter
};

enum TReportBorder {
  BorderLeft = 1,
  BorderTop = 2,
  BorderRight = 4,
  BorderBottom = 8,
  BorderAll = 15
};

struct TReportFont {
  QString Family = QStringLiteral("Arial");
  double Size = 10;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

struct TReportObject {
  TReportObjectKind Kind = TReportObjectKind::Text;
  QString Name;
  QRectF Rect;       // within the band
  QString Content;   // as written: text with brackets (Text, Barcode, Picture)
  TReportText Text;  // Content parsed
  TReportFont Font;
  int HAlign = 0;  // 0 left, 1 centre, 2 right, 3 justify
  int VAlign = 0;  // 0 top, 1 centre, 2 bottom
  bool WordWrap = true;
  bool Stretch = false;        // grows to fit its text
  bool StretchToBand = false;  // as tall as its band's printed height
  bool HideZeros = false;
  int Borders = 0;
  double LineWidth = 0.2;
  QColor Color = Qt::black;
  QColor Fill;          // invalid: none
  QString Format;       // number mask for numeric results
  QString DateFormat;   // date mask for date results
  QString BarcodeType;  // ean13, ean8, code128, qr
  bool ShowText = true;
  bool KeepAspect = true;
  int SourceLine = 0;  // the line of its element in the template text (the designer's link)
};

struct TReportBand;

struct TReportGroup {
  QString Condition;
  std::unique_ptr<TReportExpr> Expr;
  std::unique_ptr<TReportBand> Header;
  std::unique_ptr<TReportBand> Footer;
};

struct TReportBand {
  TReportBandKind Kind = TReportBandKind::MasterData;
  QString Name;
  double Height = 0;
  bool StartNewPage = false;
  bool PrintOnFirstPage = true;  // page header and footer
  bool Reprint = false;          // data header: again at the top of each new page
  QString PrintIf;
  std::unique_ptr<TReportExpr> PrintIfExpr;
  std::vector<TReportObject> Objects;
  int SourceLine = 0;

  // Data bands.
  QString Source;
  QString MasterFields;  // ";"-separated, fields of the master
  QString DetailFields;  // the matching fields of this source
  QString Filter;
  std::unique_ptr<TReportExpr> FilterExpr;
  int RowCount = 0;  // without a source: print this many times
  int Columns = 1;   // records side by side (labels)
  double ColumnWidth = 0;
  double ColumnGap = 0;
  bool PrintIfEmpty = false;  // header and footer even without rows
  std::unique_ptr<TReportBand> Header;
  std::unique_ptr<TReportBand> Footer;
  std::vector<TReportGroup> Groups;  // outermost first
  std::vector<std::unique_ptr<TReportBand>> Details;

  bool IsData() const {
    return Kind == TReportBandKind::MasterData || Kind == TReportBandKind::DetailData;
  }
  bool HasStretch() const;
};

struct TReportPage {
  double Width = 210;
  double Height = 297;
  bool Landscape = false;
  double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
  int Columns = 1;
  double ColumnGap = 0;
  std::unique_ptr<TReportBand> Title, Summary, PageHeader, PageFooter;
  std::vector<std::unique_ptr<TReportBand>> Data;

  double PaperWidth() const { return Landscape ? std::max(Width, Height) : Width; }
  double PaperHeight() const { return Landscape ? std::min(Width, Height) : Height; }
};

struct TReportVariable {
  QString Name;
  QString Expression;
  std::unique_ptr<TReportExpr> Expr;
};

struct TReportTemplate {
  QString Name;
  QString Description;
  TReportFormatSettings FormatSettings;
  std::vector<TReportVariable> Variables;
  std::vector<TReportPage> Pages;

  // Throws EReportError ("line 4: ...") for anything it cannot read.
  static std::shared_ptr<TReportTemplate> FromXml(const QByteArray& xml);
  // A blank A4 portrait page with margins of 10 mm.
  static std::shared_ptr<TReportTemplate> Blank();
  QByteArray ToXml() const;

  // Every band, depth first, in document order.
  template <class F>
  void ForEachBand(F&& f) const;
};

namespace ReportBandDetail {
template <class F>
void Walk(const TReportBand* b, F& f) {
  if (!b) return;
  f(*b);
  Walk(b->Header.get(), f);
  for (const auto& g : b->Groups) {
    Walk(g.Header.get(), f);
    Walk(g.Footer.get(), f);
  }
  for (const auto& d : b->Details) Walk(d.get(), f);
  Walk(b->Footer.get(), f);
}
}  // namespace ReportBandDetail

template <class F>
void TReportTemplate::ForEachBand(F&& f) const {
  for (const auto& p : Pages) {
    ReportBandDetail::Walk(p.Title.get(), f);
    ReportBandDetail::Walk(p.PageHeader.get(), f);
    for (const auto& d : p.Data) ReportBandDetail::Walk(d.get(), f);
    ReportBandDetail::Walk(p.Summary.get(), f);
    ReportBandDetail::Walk(p.PageFooter.get(), f);
  }
}
