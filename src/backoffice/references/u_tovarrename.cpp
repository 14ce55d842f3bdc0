/*
 * Builds the texts of a bulk rename and writes its undo script. The free functions keep no state:
 * they make the new name, the question, the two undo lines and the folder. TUndoScript takes such
 * lines in Append, which makes the file through Create on first use and keeps it open, so the open
 * file itself marks a started script.
 */
#include "u_tovarrename.h"

#include <QDir>
#include <QFileInfo>

#include "u_codepage.h"
#include "u_osfolders.h"

namespace TovarRename {

QString Replace(const QString& name, const QString& find, const QString& replace, bool ignoreCase) {
  // QString::replace with an empty search text would insert the replacement around every
  // character.
  if (find.isEmpty()) return name;
  QString result = name;
  return result.replace(find, replace, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString Quoted(const QString& text) {
  QString inner = text;
  // The inner quotes are doubled before the outer pair is added: д'Арк becomes 'д''Арк'.
  inner.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString Question(int count, const QString& find, const QString& replace) {
  // One arg call with all the texts fills the markers in a single pass, so a "%2" inside the
  // user's text stays as typed.
  if (!replace.isEmpty())
    return QStringLiteral("У %1 товар(ах) буде замінено %2 на %3. Продовжити?")
        .arg(QString::number(count), Quoted(find), Quoted(replace));
  return QStringLiteral("Із %1 товар(ів) буде видалено текст %2. Продовжити?")
      .arg(QString::number(count), Quoted(find));
}

QStringList UndoLines(qint64 id, const QString& oldName, const QString& newName) {
  return {QStringLiteral("-- ") + newName, QStringLiteral("update r_tovar set name = ") +
                                               Quoted(oldName) + QStringLiteral(" where id = ") +
                                               QString::number(id) + QLatin1Char(';')};
}

QString ScriptFolder() {
  const QString program = ProgramFolder();
  if (!program.isEmpty() && QFileInfo(program).isWritable()) return program;
  const QString local = LocalAppDataFolder();
  const QString folder = (local.isEmpty() ? QDir::tempPath() : local) + QStringLiteral("/Korvena/");
  QDir().mkpath(folder);
  return folder;
}

}  // namespace TovarRename

bool TUndoScript::Create(QString* error) {
  const QString stem =
      QStringLiteral("undorename_") + FMoment.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  QDir dir(FFolder);
  // NewOnly: two passes in one second (or two programs) never share or overwrite a script.
  for (int n = 1; n < 1000; ++n) {
    const QString name =
        stem + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".sql");
    FFile.setFileName(dir.filePath(name));
    if (FFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
    // A failed open with no such file means the name was not taken, so further numbers would not
    // help.
    if (!FFile.exists()) break;
  }
  if (error)
    *error =
        QStringLiteral("cannot create an undo script in %1: %2").arg(FFolder, FFile.errorString());
  return false;
}

bool TUndoScript::Append(const QStringList& lines, QString* error) {
  if (!FFile.isOpen() && !Create(error)) return false;
  QByteArray bytes;
  try {
    // All lines are encoded before the first write, so an encoding failure leaves no half of a
    // pair in the file.
    for (const QString& line : lines) bytes += ToCp1251(line) + "\r\n";
  } catch (const std::exception& e) {
    if (error)
      *error = QStringLiteral("cannot encode an undo line: %1").arg(QString::fromUtf8(e.what()));
    return false;
  }
  if (FFile.write(bytes) != bytes.size() || !FFile.flush()) {
    if (error)
      *error = QStringLiteral("cannot write %1: %2").arg(FFile.fileName(), FFile.errorString());
    return false;
  }
  return true;
}

QString TUndoScript::FileName() const {
  return FFile.isOpen() ? QFileInfo(FFile.fileName()).fileName() : QString();
}
