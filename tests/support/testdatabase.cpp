/*
 * Gives a test executable its private database and the means to run SQL on it. TestDatabase starts
 * the server through the database script, copies the template and keeps the result in a static for
 * later calls. RunIsql goes through TestDatabase, so the first SQL a test runs also creates the
 * database, and IsqlValues builds on RunIsql. Failures in the helper processes surface as
 * exceptions.
 */
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <unistd.h>
#include <cstdlib>
#include <stdexcept>

namespace KorvenaTest {

namespace {

QString EnvOr(const char* name, const char* fallback) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromLocal8Bit(value);
}

// Builds the template when no fixture did (an executable run by hand), under a lock so that
// executables started together build it once.
QString TemplatePath() {
  const QString dir = EnvOr("KORVENA_TEST_DB_DIR", KORVENA_TEST_DB_DIR);
  QDir().mkpath(dir);
  const QString path = dir + "/template.fdb";
  const QByteArray lockName = QFile::encodeName(dir + "/template.lock");
  const int lock = ::open(lockName.constData(), O_CREAT | O_RDWR, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  // Checked only once the lock is held: a process that waited for it finds the template already
  // built and skips the script. Closing the descriptor releases the lock.
  if (!QFileInfo::exists(path)) RunDbScript({"template", path});
  if (lock >= 0) ::close(lock);
  return path;
}

class TDatabaseCleanup : public ::testing::Environment {
 public:
  explicit TDatabaseCleanup(QString path) : FPath(std::move(path)) {}
  void TearDown() override { QFile::remove(FPath); }

 private:
  QString FPath;
};

TTestDatabase CreateTestDatabase() {
  TTestDatabase db;
  RunDbScript({"start"});
  const QString source = TemplatePath();
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // Executable foo_test in process 4711 gets foo_test-4711.fdb beside the template, so runs in
  // parallel do not share a file.
  db.Path = QFileInfo(source).absolutePath() + "/" + name + "-" +
            QString::number(QCoreApplication::applicationPid()) + ".fdb";
  // QFile::copy refuses to overwrite, so a file left by an earlier process with the same id has to
  // go first.
  QFile::remove(db.Path);
  if (!QFile::copy(source, db.Path))
    throw std::runtime_error("cannot copy the template database to " + db.Path.toStdString());
  // The server opens the file as its own user.
  QFile::setPermissions(db.Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                     QFileDevice::ReadOther | QFileDevice::WriteOther);
  db.ConnectString = "localhost:" + db.Path;
  // The programs' own database user: every connection that stands for a program uses it;
  // RunIsql (fixture set-up that no program would do) attaches as the server administrator.
  db.User = RunDbScript({"user"}).trimmed();
  db.Password = RunDbScript({"user-password"}).trimmed();
  ::testing::AddGlobalTestEnvironment(new TDatabaseCleanup(db.Path));
  return db;
}

}  // namespace

// Waits without a time limit. A script that cannot be started makes waitForFinished return false,
// which throws just as a non-zero exit code does.
QString RunDbScript(const QStringList& arguments) {
  QProcess process;
  process.start(SourceDir() + "/scripts/db", arguments);
  if (!process.waitForFinished(-1) || process.exitCode() != 0)
    throw std::runtime_error("scripts/db " + arguments.join(' ').toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString SourceDir() { return EnvOr("KORVENA_SOURCE_DIR", KORVENA_SOURCE_DIR); }
QString BinaryDir() { return EnvOr("KORVENA_BINARY_DIR", KORVENA_BINARY_DIR); }

QString ServerPassword() {
  const QByteArray fromEnv = qgetenv("KORVENA_FB_PASSWORD");
  if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
  QFile file("/etc/firebird/3.0/SYSDBA.password");
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read the server's SYSDBA.password (set KORVENA_FB_PASSWORD)");
  // Multiline mode lets ^ and $ match at each line, and only white space may precede the name, so
  // a line commented out with # is passed over. ISC_PASSWORD="abc" yields abc, with or without the
  // quotes.
  static const QRegularExpression line(R"re(^\s*ISC_PASSWORD\s*=\s*"?([^"\n]*)"?\s*$)re",
                                       QRegularExpression::MultilineOption);
  const auto match = line.match(QString::fromUtf8(file.readAll()));
  if (!match.hasMatch()) throw std::runtime_error("SYSDBA.password holds no ISC_PASSWORD");
  return match.captured(1);
}

const TTestDatabase& TestDatabase() {
  // The initialiser runs once, even with concurrent first callers. An exception leaving it would
  // make the next call try again, so it is caught here and the process exits.
  static const TTestDatabase db = [] {
    try {
      return CreateTestDatabase();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "test database: " << e.what();
      std::fprintf(stderr, "test database: %s\n", e.what());
      std::exit(1);
    }
  }();
  return db;
}

QString RunIsql(const QString& sql, const QString& connectString) {
  const TTestDatabase& db = TestDatabase();
  QProcess process;
  // With -b isql stops at the first failing statement and reports it in its exit code, which the
  // check below relies on.
  process.start("isql-fb", {"-q", "-b", "-ch", "UTF8", "-user", EnvOr("KORVENA_FB_USER", "SYSDBA"),
                            "-password", ServerPassword(),
                            connectString.isEmpty() ? db.ConnectString : connectString});
  process.write(sql.toUtf8());
  // isql reads statements until its input ends; with the channel left open, the unlimited wait
  // below could never return.
  process.closeWriteChannel();
  if (!process.waitForFinished(-1) || process.exitCode() != 0)
    throw std::runtime_error("isql failed: " + process.readAllStandardError().toStdString() +
                             process.readAllStandardOutput().toStdString());
  return QString::fromUtf8(process.readAllStandardOutput());
}

// With headings off, each value stands on its own line. Blank lines are dropped, so an empty or
// all-blank value leaves no entry and the list can be shorter than the row count.
QStringList IsqlValues(const QString& select) {
  const QString out =
      RunIsql("set heading off;\n" + select + (select.endsWith(';') ? "" : ";") + "\n");
  QStringList values;
  for (const QString& line : out.split('\n'))
    if (!line.trimmed().isEmpty()) values << line.trimmed();
  return values;
}

}  // namespace KorvenaTest
