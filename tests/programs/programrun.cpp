/*
 * Starts a real program as a child process, exchanges script lines with it over its standard
 * streams, and finds what it logged since its start. StartProgram notes the time and the candidate
 * logs' sizes, launches the process and learns from its open descriptors which log it holds.
 * LogSince looks that record up by program code and start time, so callers must hand back the very
 * values StartProgram filled in. TScriptedProgram keeps them for one process and matches answers
 * to commands by prefix, reading the output only forward.
 */
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

#include "testdatabase.h"

namespace KorvenaTest {

namespace {
// Programs started in the same minute while another holds the file write files of their own
// beside it ("-2", "-3", ...).
constexpr int kInstances = 6;

// The log file each started program holds, by its start: programs of other test executables
// log to the same folders in the same minute, and their lines are not this program's.
struct TOwnLog {
  QString Path;
  // The file's size before the start. It stays 0 for a file outside the candidate names, for
  // example one named by the next minute, which is then read from its beginning.
  qint64 Offset = 0;
};

// Records outlive their processes, so a log can still be read after the program has ended and its
// descriptors are gone.
QHash<QString, TOwnLog>& OwnLogs() {
  static QHash<QString, TOwnLog> logs;
  return logs;
}

// The milliseconds keep apart starts within one minute, which share the minute in their log names.
QString StartKey(const QString& appCode, const QDateTime& started) {
  return appCode + started.toString(Qt::ISODateWithMs);
}

// The running program's own log file, as its open descriptors name it.
QString HeldLogFile(qint64 pid, const QString& appCode) {
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd :
       QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    // A descriptor closed since the listing gives an empty target, which fails the name test
    // below.
    const QString target = QFile::symLinkTarget(fds + "/" + fd);
    const QString name = QFileInfo(target).fileName();
    if (name.startsWith(appCode) && name.endsWith(QStringLiteral(".log"))) return target;
  }
  return {};
}
}  // namespace

// Callers assign through the reference. LogFolders reads it anew on each call, so it should not
// change between a start and the reading of its log.
QString& ProgramFolderOverride() {
  static QString folder;
  return folder;
}

// The order matters: LogSizes and LogSince pair sizes with files by the folder's position in this
// list.
QStringList LogFolders() {
  const QString programFolder =
      ProgramFolderOverride().isEmpty() ? BinaryDir() + "/bin" : ProgramFolderOverride();
  return {
      QStringLiteral("/var/lib/Korvena/Logs"), programFolder + QStringLiteral("/Logs"),
      qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share") + "/Korvena/Logs"};
}

// Instance 2 of app_dorva at 12:30 on 1 January 2026 gives app_dorva202601011230-2.log; instance 1
// has no suffix.
QString LogName(const QString& folder, const QString& appCode, const QDateTime& at, int instance) {
  const QString suffix = instance == 1 ? QString() : QStringLiteral("-%1").arg(instance);
  return folder + "/" + appCode + at.toString("yyyyMMddHHmm") + suffix + ".log";
}

// A flat list, folder by folder: instance n of folder i is at i * kInstances + n - 1, so instance
// 3 of folder 1 is at 8. A missing file counts as 0, so a log created later is read whole.
QList<qint64> LogSizes(const QString& appCode, const QDateTime& at) {
  QList<qint64> sizes;
  for (const QString& folder : LogFolders())
    for (int n = 1; n <= kInstances; ++n)
      sizes << QFileInfo(LogName(folder, appCode, at, n)).size();
  return sizes;
}

QByteArray LogSince(const QString& appCode, const QDateTime& started,
                    const QList<qint64>& offsets) {
  const auto own = OwnLogs().constFind(StartKey(appCode, started));
  if (own != OwnLogs().constEnd()) {
    QFile f(own->Path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    f.seek(own->Offset);
    return f.readAll();
  }
  // Without a record all candidates are joined, and lines of other programs may be among them.
  // StartProgram therefore asks for the record before it trusts the start-up line.
  QByteArray all;
  const QStringList folders = LogFolders();
  for (int i = 0; i < folders.size(); ++i) {
    for (int n = 1; n <= kInstances; ++n) {
      QFile f(LogName(folders[i], appCode, started, n));
      if (f.open(QIODevice::ReadOnly)) {
        f.seek(offsets.value(i * kInstances + n - 1));
        all += f.readAll();
      }
      // A start that crosses into the next minute names its file by that minute.
      QFile next(LogName(folders[i], appCode, started.addSecs(60), n));
      if (next.open(QIODevice::ReadOnly)) all += next.readAll();
    }
  }
  return all;
}

QString ReadUntil(QProcess& p, const QString& marker, QString* all) {
  // Text already in `all` counts: a marker read by an earlier call ends the loop before any
  // waiting.
  for (int i = 0; i < 1200 && !all->contains(marker); ++i) {
    p.waitForReadyRead(100);
    *all += QString::fromUtf8(p.readAllStandardOutput());
    // Tested after the read, so that the last output of an ended program is still collected.
    if (p.state() == QProcess::NotRunning) break;
  }
  return *all;
}

QProcessEnvironment ProgramEnv() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVENA_DBUSER", TestDatabase().User);
  env.insert("KORVENA_DBPASS", TestDatabase().Password);
  env.insert("KORVENA_AUTO_ANSWER", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

QProcessEnvironment Scripted(const QString& token) {
  QProcessEnvironment extra;
  extra.insert("KORVENA_INPUT_SCRIPT", "1");
  // Only a null token is left out; an empty one would be passed on. TScriptedProgram turns an
  // empty token into a null one before calling this.
  if (!token.isNull()) extra.insert("KORVENA_TOKEN", token);
  return extra;
}

void StartProgram(QProcess& p, const QString& program, const QStringList& args, QDateTime& started,
                  QList<qint64>& offset, const QString& appCode, const QProcessEnvironment& extra) {
  started = QDateTime::currentDateTime();
  // Must come before the start, or the program's first lines would count as old and be skipped.
  offset = LogSizes(appCode, started);
  QProcessEnvironment env = ProgramEnv();
  // Inserted last, so a caller's value wins: KORVENA_AUTO_ANSWER=yes replaces the "1" of
  // ProgramEnv.
  for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
  p.setProcessEnvironment(env);
  p.start(program.contains('/') ? program : BinaryDir() + "/bin/" + program, args);
  // A fatal assertion leaves only this function, so the caller has to check for the failure
  // itself, as the TScriptedProgram constructor does.
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString key = StartKey(appCode, started);
  OwnLogs().remove(key);
  const QStringList folders = LogFolders();
  for (int i = 0; i < 1200; ++i) {
    // The program may open its log some time after it starts, so the search is repeated each turn
    // until a file is found.
    if (!OwnLogs().contains(key)) {
      const QString path = HeldLogFile(p.processId(), appCode);
      if (!path.isEmpty()) {
        TOwnLog own{path, 0};
        // The held file is looked up among the candidates to find the size it had before the
        // start, at the same index LogSizes used.
        for (int f = 0; f < folders.size(); ++f)
          for (int n = 1; n <= kInstances; ++n)
            if (QFileInfo(LogName(folders[f], appCode, started, n)).absoluteFilePath() ==
                QFileInfo(path).absoluteFilePath())
              own.Offset = offset.value(f * kInstances + n - 1);
        OwnLogs().insert(key, own);
      }
    }
    // Only the program's own file counts: another program's start-up line proves nothing.
    if (OwnLogs().contains(key) &&
        LogSince(appCode, started, offset).contains("Application initialised successfully."))
      return;
    if (p.state() == QProcess::NotRunning) break;
    QThread::msleep(100);
  }
  FAIL() << "start-up not finished: " << p.readAllStandardError().toStdString()
         << LogSince(appCode, started, offset).toStdString();
}

QString DisconnectProgram(QProcess& p, const QString& appCode, const QDateTime& started,
                          const QList<qint64>& offset) {
  RunIsql("execute procedure srv_post_event('srv_disconnect_" + appCode + "'); commit;");
  // Not a fatal check: when the program does not end in time, the test is marked failed but the
  // log is still returned.
  EXPECT_TRUE(p.waitForFinished(20000))
      << appCode.toStdString() << " did not end on srv_disconnect";
  return QString::fromUtf8(LogSince(appCode, started, offset));
}

TScriptedProgram::TScriptedProgram(const QString& program, const QString& appCode,
                                   const QString& token, const QStringList& args,
                                   const QProcessEnvironment& env)
    : FAppCode(appCode) {
  QStringList all = args;
  // A dbname= argument of the caller is kept; otherwise the program gets this executable's
  // database.
  if (!std::any_of(all.begin(), all.end(),
                   [](const QString& a) { return a.startsWith("dbname="); }))
    all << "dbname=" + TestDatabase().ConnectString;
  QProcessEnvironment extra = Scripted(token.isEmpty() ? QString() : token);
  for (const QString& name : env.keys()) extra.insert(name, env.value(name));
  StartProgram(FProcess, program, all, FStartedAt, FOffset, appCode, extra);
  // StartProgram reports failure only through the test framework, so it is read from there. A
  // fatal failure earlier in the same test counts too.
  FStarted = !::testing::Test::HasFatalFailure();
}

TScriptedProgram::~TScriptedProgram() {
  // After Finish nothing is left to do here; QProcess itself kills a process that still runs when
  // it is destroyed.
  if (FFinished) return;
  if (FStarted && FProcess.state() != QProcess::NotRunning) {
    Finish();
    return;
  }
  FProcess.kill();
  FProcess.waitForFinished(5000);
}

void TScriptedProgram::Send(const QString& lines) {
  FProcess.write((lines.endsWith('\n') ? lines : lines + '\n').toUtf8());
  // Delivered now: a test that next waits on the database, not on an answer, runs no event
  // loop that would write the buffered lines.
  while (FProcess.bytesToWrite() > 0 && FProcess.waitForBytesWritten(10000)) {
  }
}

std::optional<QString> TScriptedProgram::Await(const QString& prefix) {
  for (;;) {
    // Whole lines only: the answer's text may still be arriving.
    for (qsizetype end = FOut.indexOf('\n', FRead); end >= 0; end = FOut.indexOf('\n', FRead)) {
      // Lines that do not match are passed over for good, so answers must be awaited in the order
      // of their commands.
      const QString line = FOut.mid(FRead, end - FRead);
      FRead = end + 1;
      if (line.startsWith(prefix)) return line.mid(prefix.size());
    }
    // Any growth of the output, even part of a line, ends the wait below and starts a new scan
    // with a fresh time limit.
    const qsizetype before = FOut.size();
    // Two minutes without output: a loaded machine is slow, never that slow.
    for (int i = 0; i < 1200 && FOut.size() == before; ++i) {
      FProcess.waitForReadyRead(100);
      FOut += QString::fromUtf8(FProcess.readAllStandardOutput());
      FErr += QString::fromUtf8(FProcess.readAllStandardError());
      if (FProcess.state() == QProcess::NotRunning) break;
    }
    // Output that came just before the program ended is scanned first; only a further turn with
    // nothing new gives up.
    if (FOut.size() == before) return std::nullopt;
  }
}

std::optional<QString> TScriptedProgram::Text(const QString& path) {
  Send("text " + path);
  return Await("TEXT " + path + ": ");
}

// The answer is not compared with `text` here: the caller gets the text the program reports.
std::optional<QString> TScriptedProgram::Expect(const QString& path, const QString& text) {
  Send("expect " + path + " " + text);
  return Await("TEXT " + path + ": ");
}

std::optional<int> TScriptedProgram::Rows(const QString& path) {
  Send("rows " + path);
  const std::optional<QString> answer = Await("ROWS " + path + ": ");
  if (!answer) return std::nullopt;
  return answer->toInt();
}

std::optional<QString> TScriptedProgram::Cell(const QString& path, int row, const QString& field) {
  // The whole request is repeated in the awaited prefix, so an answer for row 12 cannot pass for
  // one for row 1.
  const QString what = path + " " + QString::number(row) + " " + field;
  Send("read " + what);
  return Await("CELL " + what + ": ");
}

std::optional<QString> TScriptedProgram::Footer(const QString& path, const QString& field) {
  Send("footer " + path + " " + field);
  return Await("FOOTER " + path + " " + field + ": ");
}

bool TScriptedProgram::Gone(const QString& path) {
  Send("gone " + path);
  return Await("GONE " + path).has_value();
}

QString TScriptedProgram::Errors() {
  // Await drains the same stream, so both append to FErr and nothing read earlier is lost.
  FErr += QString::fromUtf8(FProcess.readAllStandardError());
  return FErr;
}

QString TScriptedProgram::Finish() {
  // Set first, so that the destructor does not send the command a second time.
  FFinished = true;
  const QString log = DisconnectProgram(FProcess, FAppCode, FStartedAt, FOffset);
  // Collects what the program wrote to standard error while it was ending.
  Errors();
  return log;
}

}  // namespace KorvenaTest
