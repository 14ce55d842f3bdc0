/*
 * Builds folder paths from environment variables and the executable's location, and picks the
 * newest matching file in a folder. The path functions only compose text and never create a
 * folder, so a returned path may not exist yet.
 */
#include "u_osfolders.h"

#include "u_osshell.h"

#include <QDir>
#include <QFileInfo>

QString CommonAppDataFolder() { return QStringLiteral("/var/lib"); }

QString LocalAppDataFolder() {
  // The XDG rules ignore a relative XDG_DATA_HOME; so do we.
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
  return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

QString ProgramFolder() {
  const QString exe = ProgramFilePath();
  if (exe.isEmpty()) return {};
  const QString dir = QFileInfo(exe).absolutePath();
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QFileInfo NewestFileSince(const QString& folder, const QStringList& suffixes,
                          const QDateTime& since) {
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Time);
  for (const QFileInfo& file : files) {  // newest first
    // The list runs newest first, so the first file at or before since ends the search; a file
    // stamped exactly since does not count as new.
    if (file.lastModified() <= since) break;
    if (suffixes.contains(file.suffix(), Qt::CaseInsensitive)) return file;
  }
  return {};
}
