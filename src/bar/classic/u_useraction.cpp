/*
 * Appends time-stamped user actions to a text file. LogUserAction asks for the path on each call,
 * so the file follows the program's log folder if that changes. When the file cannot be opened, a
 * warning is logged and the line is dropped.
 */
#include "u_useraction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/u_logger.h"
#include "u_codepage.h"

QString UserActionLogPath() {
  QString folder;
  if (Logger && !Logger->FilePath().isEmpty())
    folder = QFileInfo(Logger->FilePath()).absolutePath();
  if (folder.isEmpty()) {
    // The first default folder that can be made and written wins; the temp folder is the last
    // resort.
    for (const QString& candidate : TThreadSafeLogger::DefaultLogFolders())
      if (QDir().mkpath(candidate) && QFileInfo(candidate).isWritable()) {
        folder = candidate;
        break;
      }
  }
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("useraction.log"));
}

void LogUserAction(const QString& message) {
  const QString line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
      QStringLiteral("   ") + message;
  QFile file(UserActionLogPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    LogLine(llWarn, QStringLiteral("useraction.log cannot be written: %1").arg(file.errorString()));
    return;
  }
  QByteArray bytes;
  try {
    bytes = ToCp1251(line);
  } catch (const ECodePageError&) {
    // A line the code page cannot hold is written whole in UTF-8, so the file can contain both
    // encodings.
    bytes = line.toUtf8();
  }
  file.write(bytes + "\r\n");
}
