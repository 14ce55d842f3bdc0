// The programs started as a user starts them, against a fresh database on the local server.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "testdatabase.h"
#include "testprocess.h"

namespace {

using KorvenaTest::TestDatabase;

// The folders a program may log to, in its order: another process holding the same-named file
// (a test main window of the same program code) moves the program on to the next folder.
QString GProgramFolder;  // of the program under test, when not the build's bin folder

QStringList LogFolders() {
  const QString programFolder = GProgramFolder.isEmpty() ? KorvenaTest::BinaryDir() + "/bin" : GProgramFolder;
  return {QStringLiteral("/var/lib/Korvena/Logs"), programFolder + QStringLiteral("/Logs"),
          qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share") + "/Korvena/Logs"};
}

QString LogName(const QString& folder, const QString& appCode, const QDateTime& at) {
  return folder + "/" + appCode + at.toString("yyyyMMddHHmm") + ".log";
}

// The sizes of the candidate log files before a start.
QList<qint64> LogSizes(const QString& appCode, const QDateTime& at) {
  QList<qint64> sizes;
  for (const QString& folder : LogFolders()) sizes << QFileInfo(LogName(folder, appCode, at)).size();
  return sizes;
}

// What a program appended to its log since the sizes taken before its start.
QByteArray LogSince(const QString& appCode, const QDateTime& started, const QList<qint64>& offsets) {
  QByteArray all;
  const QStringList folders = LogFolders();
  for (int i = 0; i < folders.size(); ++i) {
    QFile f(LogName(folders[i], appCode, started));
    if (f.open(QIODevice::ReadOnly)) {
      f.seek(offsets.value(i));
      all += f.readAll();
    }
    // A start that crosses into the next minute names its file by that minute.
    QFile next(LogName(folders[i], appCode, started.addSecs(60)));
    if (next.open(QIODevice::ReadOnly)) all += next.readAll();
  }
  return all;
}

class ProgramStartup : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    KorvenaTest::RunIsql(
        "insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(gen_id(gen_s_blockyaml_id, 1), 'host', '127.0.0.1', 'location:\n  storage: 1\n'); commit;");
  }

  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVENA_DBUSER", TestDatabase().User);
    env.insert("KORVENA_DBPASS", TestDatabase().Password);
    env.insert("KORVENA_AUTO_ANSWER", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

  // Starts a program and waits until its start-up is logged as done.
  void Start(QProcess& p, const QString& program, const QStringList& args, QDateTime& started, QList<qint64>& offset) {
    started = QDateTime::currentDateTime();
    offset = LogSizes("app_dorva", started);
    p.setProcessEnvironment(Env());
    p.start(program.contains('/') ? program : KorvenaTest::BinaryDir() + "/bin/" + program, args);
    ASSERT_TRUE(p.waitForStarted(10000));
    for (int i = 0; i < 300; ++i) {
      if (LogSince("app_dorva", started, offset).contains("Application initialised successfully.")) return;
      if (p.state() == QProcess::NotRunning) break;
      QThread::msleep(100);
    }
    FAIL() << "start-up not finished: " << p.readAllStandardError().toStdString()
           << LogSince("app_dorva", started, offset).toStdString();
  }
};

}  // namespace

TEST_F(ProgramStartup, dorva_starts_logs_and_closes_on_the_servers_disconnect_command) {
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  Start(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started, offset);
  if (HasFatalFailure()) return;

  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_disconnect_app_vimo'); commit;");
  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_disconnect_app_dorva'); commit;");
  ASSERT_TRUE(p.waitForFinished(20000)) << "Dorva did not end on srv_disconnect_app_dorva";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);

  const QByteArray log = LogSince("app_dorva", started, offset);
  const QString text = QString::fromUtf8(log);
  if (offset.value(0) == 0 && QFileInfo(LogName(LogFolders()[0], "app_dorva", started)).size() > 0) {
    QFile first(LogName(LogFolders()[0], "app_dorva", started));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.read(3) == "\xEF\xBB\xBF");
  }
  EXPECT_TRUE(text.contains(QRegularExpression(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[INFO \] Connected to localhost:/)")))
      << text.toStdString();
  EXPECT_TRUE(text.contains("[INFO ] Settings applied.\r\n"));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Отримано команду srv_disconnect; завершуємо роботу.")));
  EXPECT_FALSE(text.contains("Event \"srv_disconnect_app_vimo\"") && !text.contains("Event \"srv_disconnect_app_dorva\""));
  // The password never reaches the log.
  EXPECT_FALSE(text.contains(TestDatabase().Password));
}

TEST_F(ProgramStartup, no_server_answering_shows_the_message_and_ends) {
  const auto run = KorvenaTest::RunProgram("dorva", {"dbname=localhost:/nonexistent/korvena.fdb"}, Env(), 60000);
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.StdErr.contains(QString::fromUtf8("MESSAGE error: База даних недоступна.")))
      << run.StdErr.toStdString();
}

TEST_F(ProgramStartup, the_second_server_is_used_when_the_first_is_down) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::copy(KorvenaTest::BinaryDir() + "/bin/dorva", dir.path() + "/dorva"));
  QFile::setPermissions(dir.path() + "/dorva", QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
  QFile settings(dir.path() + "/settings.yaml");
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(("database:\n  name: " + TestDatabase().Path + "\n  servers:\n    - 127.0.0.1/3059\n    - localhost\n").toUtf8());
  settings.close();
  // The file names the profile "default"; the test database has only the host block.
  KorvenaTest::RunIsql(
      "update or insert into s_blockyaml (id, block_type, block_name, block_content) values "
      "(900, 'profile', 'default', 'location:\n  storage: 1\n') matching (id); commit;");
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  GProgramFolder = dir.path();
  Start(p, dir.path() + "/dorva", {}, started, offset);
  GProgramFolder.clear();
  if (HasFatalFailure()) return;
  GProgramFolder = dir.path();
  const QString text = QString::fromUtf8(LogSince("app_dorva", started, offset));
  GProgramFolder.clear();
  EXPECT_TRUE(text.contains("[ERROR] Connection to 127.0.0.1/3059:" + TestDatabase().Path + " failed")) << text.toStdString();
  EXPECT_TRUE(text.contains("[INFO ] Connected to localhost:" + TestDatabase().Path));
  p.kill();
  p.waitForFinished(5000);
}

TEST_F(ProgramStartup, genconfig_writes_the_default_layer_and_ends) {
  const auto run = KorvenaTest::RunProgram("dorva", {"dbname=" + TestDatabase().ConnectString, "genconfig=true"},
                                           Env(), 60000);
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
  const QString out = KorvenaTest::RunIsql(
      "set list on; select count(*) as n from s_blockyaml where block_type = 'app_dorva' and "
      "block_name = 'default' and block_param is null and block_content containing 'Menu';");
  EXPECT_TRUE(out.contains(QRegularExpression("N\\s+1"))) << out.toStdString();
}

TEST_F(ProgramStartup, a_lost_connection_ends_the_program_with_the_message) {
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  Start(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started, offset);
  if (HasFatalFailure()) return;
  KorvenaTest::RunIsql(
      "delete from mon$attachments where mon$attachment_id <> current_connection and "
      "mon$remote_process containing 'dorva'; commit;");
  // The next statement of the program notices; the message poll or an event gives one soon.
  KorvenaTest::RunIsql("insert into s_messages (text) values ('ping'); commit;");
  ASSERT_TRUE(p.waitForFinished(30000)) << "Dorva kept running after losing its connection: "
                                         << p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 3);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8("Втрачено зв'язок з базою даних.")));
}
