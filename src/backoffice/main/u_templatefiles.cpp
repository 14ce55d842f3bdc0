/*
 * Turns the names of stored templates into file names for export and, for the way back, a file
 * name into a template name and that into the live template to replace. Export keeps the files of
 * one batch apart.
 */
#include "u_templatefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

QString TemplateFileBase(const QString& name) {
  static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
  QString out;
  out.reserve(name.size());
  for (const QChar c : name)
    out += (c.category() == QChar::Other_Control || forbidden.contains(c)) ? QChar('_') : c;
  // A leading dot makes a hidden file, or "." and ".." the folders themselves.
  qsizetype start = 0;
  while (start < out.size() && (out[start] == QLatin1Char('.') || out[start].isSpace())) ++start;
  out = out.mid(start).trimmed();
  return out.isEmpty() ? QStringLiteral("звіт") : out;
}

// Names are compared in lower case, so Bill and bill count as a clash. Three templates named Bill
// with types 3, 5 and 5 give "Bill", "Bill (тип 5)" and "Bill (тип 5) (2)".
QStringList TemplateExportFiles(const QList<TStoredTemplate>& chosen, const QString& folder) {
  QSet<QString> taken;
  QStringList files;
  const QString ext = QString::fromLatin1(kTemplateFileExtension);
  for (const TStoredTemplate& t : chosen) {
    const QString base = TemplateFileBase(t.Name);
    QString candidate = base;
    if (taken.contains(candidate.toLower()))
      candidate = QStringLiteral("%1 (тип %2)").arg(base).arg(t.DocType);
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
      candidate = QStringLiteral("%1 (тип %2) (%3)").arg(base).arg(t.DocType).arg(n);
    taken.insert(candidate.toLower());
    files << QDir(folder).filePath(candidate + ext);
  }
  return files;
}

QString TemplateNameOfFile(const QString& path) {
  const QString name = QFileInfo(path).completeBaseName().trimmed();
  return name.size() > 256 ? QString() : name;
}

// A namesake of the active type wins, then one of type 0. Without an active type a single namesake
// will do; several set ambiguous. The pointer leads into live.
const TStoredTemplate* TemplateToReplace(const QList<TStoredTemplate>& live, const QString& name,
                                         int activeType, bool* ambiguous) {
  *ambiguous = false;
  QList<const TStoredTemplate*> named;
  for (const TStoredTemplate& t : live)
    if (t.Name == name) named << &t;
  if (activeType > 0)
    for (const TStoredTemplate* t : named)
      if (t->DocType == activeType) return t;
  for (const TStoredTemplate* t : named)
    if (t->DocType == 0) return t;
  if (activeType > 0 || named.isEmpty()) return nullptr;
  if (named.size() == 1) return named.first();
  *ambiguous = true;
  return nullptr;
}
