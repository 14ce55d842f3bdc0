#pragma once
// A real program started as a user starts it against this executable's database, driven by its
// input script, and what it appended to its log files since its start.

#include <QDateTime>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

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

// A real program started as a user starts it and driven through its input script, one
// conversation: commands go in, the answers ("TEXT ...", "CELL ...", "GONE ...") are read back
// in order. Ends the program by the server's command when it goes.
class TScriptedProgram {
 public:
  // `token` logs a worker in by token (Dorva, Vimo); empty: the program shows its login dialog.
  // `env` adds to (or overrides) the program's environment, e.g. KORVENA_AUTO_ANSWER=yes.
  TScriptedProgram(const QString& program, const QString& appCode, const QString& token = {},
                   const QStringList& args = {}, const QProcessEnvironment& env = {});
  ~TScriptedProgram();
  TScriptedProgram(const TScriptedProgram&) = delete;
  TScriptedProgram& operator=(const TScriptedProgram&) = delete;

  // False when the program did not start (the test has failed fatally then).
  bool Started() const { return FStarted; }
  // Script lines, "\n"-separated; a final newline is added when missing.
  void Send(const QString& lines);
  // Waits for the next output line that begins with `prefix` after the last one read and gives
  // what follows the prefix on it; empty optional when the program ended or went quiet for two
  // minutes.
  std::optional<QString> Await(const QString& prefix);
  // Commands with their answers: the widget's text, a grid's shown rows, a cell, a footer sum.
  std::optional<QString> Text(const QString& path);
  std::optional<QString> Expect(const QString& path, const QString& text);
  std::optional<int> Rows(const QString& path);
  std::optional<QString> Cell(const QString& path, int row, const QString& field);
  std::optional<QString> Footer(const QString& path, const QString& field);
  // Waits until the widget is gone.
  bool Gone(const QString& path);
  // What the program wrote to standard error so far (script errors, answered messages).
  QString Errors();
  // Ends the program; its log since the start.
  QString Finish();

 private:
  QProcess FProcess;
  QDateTime FStartedAt;
  QList<qint64> FOffset;
  QString FAppCode;
  QString FOut;
  QString FErr;
  qsizetype FRead = 0;
  bool FStarted = false;
  bool FFinished = false;
};

}  // namespace KorvenaTest
