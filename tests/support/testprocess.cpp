/*
 * Starts programs and scripts as child processes and blocks until they end, handing back their
 * output or turning a failure into a GoogleTest failure. RunProgram reports the outcome in its
 * result and leaves judging it to the caller, while the script helpers check the exit code
 * themselves. The database helpers all point the child at the connection TestDatabase() gives.
 */
#include "testprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "testdatabase.h"

#include <gtest/gtest.h>

namespace KorvenaTest {

TProgramRun RunProgram(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, int timeoutMs) {
  TProgramRun run;
  QProcess process;
  process.setProcessEnvironment(environment);
  const QString path = program.contains('/') ? program : BinaryDir() + "/bin/" + program;
  process.start(path, arguments);
  // A program that cannot start keeps ExitCode at -1 with both flags false; only StdErr tells why.
  if (!process.waitForStarted(10000)) {
    run.StdErr = process.errorString();
    return run;
  }
  if (!process.waitForFinished(timeoutMs)) {
    run.TimedOut = true;
    process.kill();
    process.waitForFinished(5000);
  }
  // The kill above also ends the process as a CrashExit, so a time-out is excluded here.
  run.Crashed = !run.TimedOut && process.exitStatus() == QProcess::CrashExit;
  run.ExitCode = process.exitCode();
  run.StdOut = QString::fromUtf8(process.readAllStandardOutput());
  run.StdErr = QString::fromUtf8(process.readAllStandardError());
  return run;
}

QString NewestLogFile(const QString& folder, const QString& appCode) {
  // The twelve wildcards match the fixed-width time stamp, so name order is time order and the
  // last entry is the newest.
  const QStringList files =
      QDir(folder).entryList({appCode + "????????????.log"}, QDir::Files, QDir::Name);
  return files.isEmpty() ? QString() : folder + "/" + files.last();
}

QString ReadTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void SetWorkerPassword(const QString& login, const QString& password) {
  QProcess p;
  p.start(SourceDir() + "/scripts/set-password", {TestDatabase().ConnectString, login});
  ASSERT_TRUE(p.waitForStarted());
  p.write((password + "\n").toUtf8());
  // Closing the channel gives the script end of input after the one password line.
  p.closeWriteChannel();
  // No margin of its own: a loaded machine may take long, and CTest bounds a hang.
  ASSERT_TRUE(p.waitForFinished(-1));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QString IssueWorkerToken(const QString& login, int hours) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVENA_DATABASE", TestDatabase().ConnectString);
  p.setProcessEnvironment(env);
  p.start(SourceDir() + "/scripts/issue-token", {login, QString::number(hours)});
  // ASSERT_* needs a void function, hence ADD_FAILURE and an explicit empty return.
  if (!p.waitForFinished(-1) || p.exitCode() != 0) {
    ADD_FAILURE() << "issue-token failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void GenerateDefaultLayers(const QString& program) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVENA_DBUSER", TestDatabase().User);
  env.insert("KORVENA_DBPASS", TestDatabase().Password);
  const TProgramRun run =
      RunProgram(program, {"dbname=" + TestDatabase().ConnectString, "genconfig=true"}, env, 60000);
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
}

}  // namespace KorvenaTest
