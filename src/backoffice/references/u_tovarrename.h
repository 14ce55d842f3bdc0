#pragma once
// The bulk rename of goods names: the replacement, the texts of its question and its undo
// script. The script is written as the rename pass goes, one renamed row at a time, so that
// every rename that was committed can be undone even when the pass stops half-way.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

namespace TovarRename {

// Every occurrence of find replaced; case ignored when asked.
QString Replace(const QString& name, const QString& find, const QString& replace, bool ignoreCase);
// An SQL string literal: single quotes, inner single quotes doubled.
QString Quoted(const QString& text);
// The confirmation question for count names.
QString Question(int count, const QString& find, const QString& replace);
// The two script lines that undo one rename.
QStringList UndoLines(qint64 id, const QString& oldName, const QString& newName);
// Where the script goes: the program folder when it is writable, else the user's data folder
// (its Korvena subfolder, made when missing).
QString ScriptFolder();

}  // namespace TovarRename

// One undo script, created when the first line is written under a name no other script has
// ("undorename_yyyyMMdd_HHmmss.sql", then "_2", "_3" ... within the same second); lines in code
// page 1251 ended by CR LF, flushed one by one.
class TUndoScript {
 public:
  TUndoScript(QString folder, QDateTime moment)
      : FFolder(std::move(folder)), FMoment(std::move(moment)) {}
  // False with an English reason when the file cannot be made or written.
  bool Append(const QStringList& lines, QString* error);
  QString FileName() const;  // without the folder; empty before the first line
  QString FilePath() const { return FFile.fileName(); }
  bool Started() const { return FFile.isOpen(); }

 private:
  bool Create(QString* error);
  QString FFolder;
  QDateTime FMoment;
  QFile FFile;
};
