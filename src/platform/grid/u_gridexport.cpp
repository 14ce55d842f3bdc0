// Export of what a grid shows: visible columns in shown order with their titles, then every
// row the filters let through, in shown order, as displayed.
#include <QFile>
#include <QSaveFile>

#include "u_codepage.h"
#include "u_dbgrid.h"

namespace {

// Quotes a field only when a separator, quote, line break or outer blank would otherwise be lost
// or misread. Inner quotes are doubled first, then the whole is wrapped: a;"b" becomes "a;""b""".
QString CsvField(const QString& text) {
  if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r') ||
      text != text.trimmed()) {
    QString q = text;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
  }
  return text;
}

QString CellText(const TDBGrid& grid, int sourceRow, int sourceColumn) {
  const TDBGridColumn* c = grid.Proxy()->ColumnAt(sourceColumn);
  // Check box columns take the source model's own display text, bypassing the proxy's formatting.
  if (c && c->CheckBox)
    return grid.Model()->index(sourceRow, sourceColumn).data(Qt::DisplayRole).toString();
  return grid.Proxy()->SourceDisplayText(sourceRow, sourceColumn);
}

QString Title(const TDBGrid& grid, int sourceColumn) {
  return grid.ViewModel()->headerData(sourceColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

}  // namespace

// Remaining rows are fetched before the loop, so a model that loads in portions is exported whole;
// this advances the grid's model although the method is const.
QByteArray TDBGrid::ExportCsv() const {
  const QList<int> columns = VisualSourceColumns();
  QString out;
  QStringList line;
  for (int s : columns) line << CsvField(Title(*this, s));
  out += line.join(u';') + QStringLiteral("\r\n");
  while (FViewModel->canFetchMore({})) FViewModel->fetchMore({});
  for (int r = 0; r < FViewModel->rowCount(); ++r) {
    // r counts rows as shown, while cell texts are read by source row, so each row is mapped back
    // first. Columns need no mapping.
    const int src = FViewModel->ToSource(FViewModel->index(r, 0)).row();
    line.clear();
    for (int s : columns) line << CsvField(CellText(*this, src, s));
    out += line.join(u';') + QStringLiteral("\r\n");
  }
  return ToCp1251(out);
}

QByteArray TDBGrid::ExportHtml() const {
  const QList<int> columns = VisualSourceColumns();
  QString out =
      QStringLiteral(
          "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>%1</title>\r\n"
          "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 4px}"
          "th{background:#e8e8e8}.n{text-align:right}</style>\r\n</"
          "head>\r\n<body>\r\n<table>\r\n<tr>")
          .arg(objectName().toHtmlEscaped());
  for (int s : columns) out += QStringLiteral("<th>%1</th>").arg(Title(*this, s).toHtmlEscaped());
  out += QStringLiteral("</tr>\r\n");
  while (FViewModel->canFetchMore({})) FViewModel->fetchMore({});
  for (int r = 0; r < FViewModel->rowCount(); ++r) {
    const int src = FViewModel->ToSource(FViewModel->index(r, 0)).row();
    out += QStringLiteral("<tr>");
    for (int s : columns) {
      // Alignment is asked of the view index, hence r here and src for the text below. Only right
      // alignment gets a class; the rest use the default.
      const Qt::Alignment a =
          FViewModel->index(r, s).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
      out += (a & Qt::AlignRight) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
      out += CellText(*this, src, s).toHtmlEscaped() + QStringLiteral("</td>");
    }
    out += QStringLiteral("</tr>\r\n");
  }
  out += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
  return out.toUtf8();
}

// Returns false and fills error on failure, so error must not be null; on success it is left
// alone.
bool TDBGrid::ExportToFile(const QString& path, bool html, QString* error) const {
  QByteArray bytes;
  // The bytes are complete before the file is opened, so a text that cannot be encoded leaves an
  // existing file untouched.
  try {
    bytes = html ? ExportHtml() : ExportCsv();
  } catch (const ECodePageError& e) {
    *error = QString::fromStdString(e.what());
    return false;
  }
  QSaveFile f(path);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
  // short write keeps the old content.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}
