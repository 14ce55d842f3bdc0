#pragma once
// What a printed PDF holds as its reader sees it: the barcodes zbarimg reads off its pages
// (rendered at 300 dpi by pdftoppm), sorted, and its text as pdftotext lays it out.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace KorvenaTest {

// The standard output of a tool run to its end (empty when it could not run).
inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

struct TPdfRead {
  QStringList Codes;  // every barcode's data, sorted
  QString Text;
};

inline TPdfRead ReadPdf(const QString& pdf) {
  TPdfRead out;
  QTemporaryDir pages;
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                       QStringLiteral("-png"), pdf, pages.filePath("page")});
  for (const QString& png :
       QDir(pages.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
    for (const QString& line :
         RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), pages.filePath(png)})
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      out.Codes << line.section(QLatin1Char(':'), 1);
  std::sort(out.Codes.begin(), out.Codes.end());
  out.Text =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  return out;
}

}  // namespace KorvenaTest
