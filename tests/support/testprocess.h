#pragma once
// Running a built program the way a user would, and reading what it logged.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace KorvenaTest {

struct TProgramRun {
  int ExitCode = -1;
  bool Crashed = false;
  bool TimedOut = false;
  QString StdOut;
  QString StdErr;
};

// Runs `program` from the build's bin folder (or a path) with arguments and environment;
// kills it after timeoutMs.
TProgramRun RunProgram(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    int timeoutMs = 30000);

// The newest log file of `appCode` in `folder` (named appCode + "yyyymmddhhnn.log"), or empty.
QString NewestLogFile(const QString& folder, const QString& appCode);
// The whole text of a UTF-8 file; empty when it cannot be read.
QString ReadTextFile(const QString& path);

// The installation's own tools on this executable's test database, as an administrator uses
// them: scripts/set-password (a failure fails the test) and scripts/issue-token (the token it
// prints; empty, with a test failure, when it fails).
void SetWorkerPassword(const QString& login, const QString& password);
QString IssueWorkerToken(const QString& login, int hours);

// The default layers of `program` in this executable's test database, written as scripts/run
// writes them (a failure fails the test).
void GenerateDefaultLayers(const QString& program);

}  // namespace KorvenaTest
