#pragma once
// Exports of prepared pages. The numbers of the first eight are the export types the programs
// store and pass (1 RTF ... 8 TXT); BMP is the monochrome bitmap of forced bitmap printing.

#include <QString>

struct TPreparedReport;

enum class TReportExportType {
  RTF = 1,
  PDF = 2,
  XLS = 3,
  HTML = 4,
  ODS = 5,
  ODT = 6,
  CSV = 7,
  TXT = 8,
  BMP = 9
};

struct TReportExportOptions {
  QString Creator = QStringLiteral("Korvena");
  QString Separator;         // CSV/TXT: empty for the type's own (";" and TAB)
  bool QuoteAll = false;     // CSV/TXT: quote every field, not only those that need it
  int BitmapDpi = 203;       // BMP
  int PdfResolution = 1200;  // PDF coordinates per inch
  bool Pictures = true;      // RTF, HTML, XLS: include pictures and barcodes
};

// ".rtf", ".pdf", ".xls", ".htm", ".ods", ".odt", ".csv", ".txt", ".bmp"
QString ReportExportExtension(TReportExportType type);
// Throws EReportError when the file cannot be written.
void ExportReport(const TPreparedReport& report, TReportExportType type, const QString& fileName,
                  const TReportExportOptions& options = {});
