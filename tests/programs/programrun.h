#pragma once
// A real program started as a user starts it against this executable's database, driven by its
// input script, and what it appended to its log files since its start.

#include <QDateTime>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace KorvenaTest {

// The folder of the program under test when it is not the build's bin folder (a copy).
QString& ProgramFolderOverride();

// The folders a program may log to, in its order: another process holding the same-named file
// (a test main window of the same program code) makes the program write a file of its own
// beside it, named with "-2", "-3", ...
QStringList LogFolders();
QString LogName(const QString& folder, const QString& appCode, const QDateTime& at,
                int instance = 1);
// The sizes of the candidate log files before a start.
QList<qint64> LogSizes(const QString& appCode, const QDateTime& at);
// What a program appended to its log since the sizes taken before its start.
QByteArray LogSince(const QString& appCode, const QDateTime& started, const QList<qint64>& offsets);

// What the program wrote to standard output until `marker` appeared (or, on a failure, two
// minutes passed: a loaded machine is slow, never that slow).
QString ReadUntil(QProcess& p, const QString& marker, QString* all);

// The database login, the automatic answers of message boxes and the offscreen platform.
QProcessEnvironment ProgramEnv();
// The input script on standard input, and the worker's token when given.
QProcessEnvironment Scripted(const QString& token = {});

// Starts a program and waits until its start-up is logged as done (a fatal test failure when
// it is not).
void StartProgram(QProcess& p, const QString& program, const QStringList& args, QDateTime& started,
                  QList<qint64>& offset, const QString& appCode = QStringLiteral("app_dorva"),
                  const QProcessEnvironment& extra = {});

// Ends a running program by the server's command and returns its log since its start.
QString DisconnectProgram(QProcess& p, const QString& appCode, const QDateTime& started,
                          const QList<qint64>& offset);

}  // namespace KorvenaTest
