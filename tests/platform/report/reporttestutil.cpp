/*
 * Builds in-memory models and one-page templates for the report tests, and reads back what a
 * prepared report, a program or a file gives. A test typically hands MakeModel's result and
 * Template's XML to a TReport, prepares it and compares PageTexts with the expected lines.
 */
#include "reporttestutil.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace ReportTest {

std::unique_ptr<QStandardItemModel> MakeModel(const QStringList& fields,
                                              const std::vector<QVariantList>& rows) {
  auto m = std::make_unique<QStandardItemModel>(int(rows.size()), int(fields.size()));
  for (int c = 0; c < fields.size(); ++c) {
    m->setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole);
    m->setHeaderData(c, Qt::Horizontal, fields[c].toLower(), Qt::DisplayRole);
  }
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < fields.size(); ++c) {
      auto* item = new QStandardItem;
      // A row shorter than the field list gives an invalid QVariant for its missing cells.
      item->setData(rows[size_t(r)].value(c), Qt::EditRole);
      m->setItem(r, c, item);
    }
  return m;
}

QStringList PageTexts(const TReport& report, int page) {
  QStringList out;
  // Empty texts are dropped, so positions in the result need not match positions in Items.
  for (const auto& it : report.Prepared().Pages.at(size_t(page)).Items)
    if (it.Object->Kind == TReportObjectKind::Text && !it.Text.isEmpty()) out << it.Text;
  return out;
}

QString AllText(const TReport& report) {
  QStringList out;
  for (int p = 0; p < report.PageCount(); ++p) out << PageTexts(report, p);
  return out.join(QLatin1Char('\n'));
}

QString RunTool(const QString& program, const QStringList& args, int* exitCode) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    ADD_FAILURE() << "cannot start " << program.toStdString();
    return {};
  }
  p.waitForFinished(60000);
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The parts go in as they are, so callers escape their own text; reportBody lands inside Report,
// ahead of the page.
QByteArray Template(const QString& pageBody, const QString& pageAttrs, const QString& reportBody) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report name=\"Test\">") +
          reportBody + QStringLiteral("<Page ") + pageAttrs + QStringLiteral(">") + pageBody +
          QStringLiteral("</Page></Report>"))
      .toUtf8();
}

}  // namespace ReportTest
