// The four programs ended by the system's signals as a user's close ends them, and a database
// removed under a running program: the real programs against this executable's database.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <signal.h>

#include "freezingproxy.h"
#include "pellixdouble.h"
#include "testdatabase.h"
#include "testprocess.h"

namespace {

using KorvenaTest::TestDatabase;

constexpr char kReady[] = "Application initialised successfully.";

// The log file a running program holds open, as the kernel reports it: whatever the file's name
// and folder, it is the one this process writes.
QString OpenLogFile(qint64 pid, const QString& appCode) {
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
    const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
    if (target.endsWith(QLatin1String(".log")) && QFileInfo(target).fileName().startsWith(appCode))
      return target;
  }
  return {};
}

// One run of a program: the lines from its own "Starting program" line on (the file may hold
// earlier runs of the same minute).
QString RunText(const QString& logFile) {
  const QString text = KorvenaTest::ReadTextFile(logFile);
  const qsizetype start = text.lastIndexOf(QLatin1String("] Starting program \""));
  return start < 0 ? text : text.mid(text.lastIndexOf(QLatin1Char('\n'), start) + 1);
}

struct TProgram {
  const char* Program;
  const char* AppCode;
  const char* Window;
  int UserID;  // the worker logged in before the signal (Vimo saves for its computer: -1)
};

constexpr TProgram kVimo = {"vimo", "app_vimo", "frmVimoMain", -1};
const TProgram kPrograms[] = {{"dorva", "app_dorva", "frmDorvaMain", 23},
                              kVimo,
                              {"tavlin", "app_tavlin", "frmTavlinMain", 21},
                              {"service", "app_service", "frmServiceMain", 23}};

class ProgramShutdown : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    KorvenaTest::RunIsql(
        "update or insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(800, 'host', '127.0.0.1', 'location:\n  storage: 1\n') matching (id); "
        "update or insert into r_workers (id, name, surname, rights, login) values "
        "(21, 'Бармен', 'Перший', 2, 'barman') matching (id); "
        "update or insert into r_workers (id, name, surname, rights, login) values "
        "(23, 'Майстер', 'Старший', 3, 'master') matching (id); commit;");
    for (const char* login : {"barman", "master"})
      KorvenaTest::SetWorkerPassword(login, Password(login));
  }

  static QString Password(const QString& login) { return login + QStringLiteral("-пароль-1"); }

  static QProcessEnvironment Env(bool autoAnswer) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVENA_DBUSER", TestDatabase().User);
    env.insert("KORVENA_DBPASS", TestDatabase().Password);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVENA_INPUT_SCRIPT", "1");
    if (autoAnswer) env.insert("KORVENA_AUTO_ANSWER", "1");
    return env;
  }

  // Starts a program and waits until its start-up is logged as done; returns its log file, or
  // nothing (a test failure, the program ended) when it does not get there.
  static QString Start(QProcess& p, const QString& program, const QString& appCode,
                       const QProcessEnvironment& env,
                       const QString& database = TestDatabase().ConnectString) {
    p.setProcessEnvironment(env);
    p.start(KorvenaTest::BinaryDir() + "/bin/" + program, {"dbname=" + database});
    if (!p.waitForStarted(10000)) {
      ADD_FAILURE() << program.toStdString() << " did not start";
      return {};
    }
    QString log;
    for (int waited = 0; waited < 40000 && p.state() == QProcess::Running; waited += 100) {
      if (log.isEmpty()) log = OpenLogFile(p.processId(), appCode);
      if (!log.isEmpty() && RunText(log).contains(kReady)) return log;
      QThread::msleep(100);
    }
    ADD_FAILURE() << program.toStdString()
                  << ": start-up not finished: " << p.readAllStandardError().toStdString()
                  << (log.isEmpty() ? std::string("(no log file)") : RunText(log).toStdString());
    Stop(p);
    return {};
  }

  // Starts a program as the signal cases find it: logged in (Dorva by the token in env, the bar
  // and the repair desk through their login dialog) or, for Vimo, past the after-load step.
  static QString StartLoggedIn(QProcess& p, const TProgram& program,
                               const QProcessEnvironment& env) {
    const QString log = Start(p, program.Program, program.AppCode, env);
    if (log.isEmpty()) return {};
    QString command;
    QString answer = QStringLiteral("TEXT ");
    const QLatin1String app(program.AppCode);
    if (app == QLatin1String("app_tavlin") || app == QLatin1String("app_service")) {
      const QString login =
          program.UserID == 21 ? QStringLiteral("barman") : QStringLiteral("master");
      command = QStringLiteral(
                    "type dlgLogin/edtUsername %1\ntype dlgLogin/edtPassword %2\n"
                    "key dlgLogin/edtPassword Return\ngone dlgLogin\n")
                    .arg(login, Password(login));
      answer = QStringLiteral("GONE dlgLogin");
    } else if (program.UserID == 23) {
      command =
          QString::fromUtf8("expect %1/StatusPanel0 Зареєстровано по токену\n").arg(program.Window);
    } else {
      command = QStringLiteral("text %1/StatusPanel0\n").arg(program.Window);
    }
    p.write(command.toUtf8());
    if (ReadUntil(p, answer).contains(answer)) return log;
    ADD_FAILURE() << program.Program << ": no " << answer.toStdString() << " after "
                  << command.toStdString();
    Stop(p);
    return {};
  }

  // Sends the signal; true when the program then ends within 5 s with exit code 0. A program
  // still running then is killed.
  static bool EndsBySignal(QProcess& p, int signal, const char* name) {
    EXPECT_EQ(::kill(pid_t(p.processId()), signal), 0);
    if (!p.waitForFinished(5000)) {
      ADD_FAILURE() << "still running 5 s after " << name;
      Stop(p);
      return false;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return true;
  }

  static void Stop(QProcess& p) {
    p.kill();
    p.waitForFinished(5000);
  }

  // What the program wrote to standard output until `marker` appeared (or timeoutMs passed).
  static QString ReadUntil(QProcess& p, const QString& marker, int timeoutMs = 30000) {
    QString all;
    for (int i = 0; i < timeoutMs / 100 && !all.contains(marker) && p.state() == QProcess::Running;
         ++i) {
      p.waitForReadyRead(100);
      all += QString::fromUtf8(p.readAllStandardOutput());
    }
    return all;
  }

  // The program ends within timeoutMs because its connection was lost: exit code 3 and the
  // user's message; the text of its log run, for the reason's line.
  static QString EndsWithLostConnection(QProcess& p, int timeoutMs, const char* why,
                                        const QString& log) {
    const bool ended = p.waitForFinished(timeoutMs);
    EXPECT_TRUE(ended) << why;
    if (!ended) Stop(p);
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(
        QString::fromUtf8(p.readAllStandardError())
            .contains(QString::fromUtf8(
                "MESSAGE error: Втрачено зв'язок з базою даних. Програму буде завершено.")));
    return RunText(log);
  }
};

}  // namespace

// Whatever handlers the database client installed at its first connection, the program ends
// within the grace period with 0, the closing lines in its log and the user's settings saved.
TEST_F(ProgramShutdown, term_int_and_hup_end_each_program_as_a_users_close_does) {
  const QString token = KorvenaTest::IssueWorkerToken("master", 2);
  ASSERT_FALSE(token.isEmpty());
  const struct {
    int Signal;
    const char* Name;
  } signals_[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const TProgram& program : kPrograms) {
    for (const auto& sig : signals_) {
      SCOPED_TRACE(std::string(program.Program) + " " + sig.Name);
      QProcessEnvironment env = Env(true);
      if (program.UserID == 23 && QLatin1String(program.AppCode) == QLatin1String("app_dorva"))
        env.insert("KORVENA_TOKEN", token);
      QProcess p;
      const QString log = StartLoggedIn(p, program, env);
      if (log.isEmpty() || !EndsBySignal(p, sig.Signal, sig.Name)) continue;
      const QString text = RunText(log);
      EXPECT_TRUE(
          text.contains(QStringLiteral("[INFO ] Received %1; closing the program.").arg(sig.Name)))
          << text.toStdString();
      EXPECT_TRUE(
          text.contains(QStringLiteral("Saved settings for user id %1").arg(program.UserID)))
          << text.toStdString();
      EXPECT_TRUE(text.contains("[INFO ] Program closed with exit code 0.")) << text.toStdString();
      EXPECT_FALSE(text.contains("Lost the connection")) << text.toStdString();
    }
  }
}

// Nobody answers: the login dialog, then a message box over it, wait for a person when the
// signal comes. Each is answered with its default button (the login's Cancel, the box's OK) and
// the program ends.
TEST_F(ProgramShutdown, a_signal_closes_the_dialogs_and_message_boxes_that_wait_for_a_person) {
  const struct {
    const char* Name;
    const char* Input;
    const char* Shown;  // the widget that waits when the signal comes
  } cases[] = {{"login dialog open", "", "dlgLogin/edtUsername"},
               {"message box over the login dialog",
                "type dlgLogin/edtUsername barman\ntype dlgLogin/edtPassword wrong\nkey "
                "dlgLogin/edtPassword Return\n",
                "msgError/btnOk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QProcess p;
    const QString log = Start(p, "tavlin", "app_tavlin", Env(false));
    if (log.isEmpty()) continue;
    // The wrong password's message box opens as the script's last key is handled; the script's
    // next command runs inside its loop once it is shown.
    const QString shown = QStringLiteral("TEXT %1").arg(QLatin1String(c.Shown));
    p.write(QByteArray(c.Input) + "text " + c.Shown + "\n");
    EXPECT_TRUE(ReadUntil(p, shown).contains(shown));
    if (!EndsBySignal(p, SIGTERM, "SIGTERM")) continue;
    const QString text = RunText(log);
    EXPECT_TRUE(text.contains("[INFO ] Received SIGTERM; closing the program."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[INFO ] Program closed with exit code 0.")) << text.toStdString();
    // Nobody logged in: nothing to save.
    EXPECT_FALSE(text.contains("Saved settings for user id")) << text.toStdString();
  }
}

// With today's fiscal shift open, Vimo's close asks "Ви не закінчили фіскальну зміну!". A signal
// answers it with its default, which closes: the settings are saved, the code is 0, and the
// shift stays open (nothing goes to the fiscal service) for the next start to go on with.
TEST_F(ProgramShutdown, a_signal_answers_vimos_open_fiscal_shift_question_with_its_default) {
  KorvenaTest::TPellixDouble pellix;
  constexpr int kShift = 9401;
  // The shift's start in the register's own time, as the program writes it.
  const QString now = QDateTime::currentDateTime()
                          .toTimeZone(QTimeZone(QByteArrayLiteral("Europe/Kyiv")))
                          .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  KorvenaTest::RunIsql(
      QStringLiteral(
          "update or insert into r_rro (id, name, orgnm, cashregisternum) values (74, 'ПРРО 74', "
          "'Демо', '4000000074') matching (id); "
          "update or insert into r_cachedesks (id, name) values (1, 'Каса 1') matching (id); "
          "update s_blockyaml set block_content = 'location:\n  storage: 1\n  cashdesk: 1\n  "
          "rro: 74\npellix:\n  enabled: true\n  url: %1/\n' where id = 800; "
          "update or insert into rro_shifts (id, rro_id, shift_start, shift_end) values (%2, 74, "
          "'%3', null) matching (id); commit;")
          .arg(pellix.BaseURL())
          .arg(kShift)
          .arg(now));
  struct TRestore {
    ~TRestore() {
      KorvenaTest::RunIsql(
          "update s_blockyaml set block_content = 'location:\n  storage: 1\n' where id = 800; "
          "update rro_shifts set shift_end = current_timestamp where id = 9401; commit;");
    }
  } restore;
  QProcess p;
  const QString log = StartLoggedIn(p, kVimo, Env(true));
  if (log.isEmpty() || !EndsBySignal(p, SIGTERM, "SIGTERM")) return;
  const QString text = RunText(log);
  EXPECT_TRUE(text.contains(QString::fromUtf8(
      "\"Ви не закінчили фіскальну зміну!\" answered with its default \"Все одно закрити "
      "програму\"")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(
      QStringLiteral("Closing by a signal with the fiscal shift %1 still open").arg(kShift)))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Saved settings for user id -1")) << text.toStdString();
  EXPECT_TRUE(text.contains("[INFO ] Program closed with exit code 0.")) << text.toStdString();
  EXPECT_EQ(
      KorvenaTest::IsqlValues(
          QStringLiteral("select count(*) from rro_shifts where id = %1 and shift_end is null")
              .arg(kShift)),
      QStringList{QStringLiteral("1")});
  EXPECT_TRUE(pellix.FiscalDocs().isEmpty()) << "the shift was closed on the service";
}

// A database file removed under the running server goes on being served from the open file,
// and what is written to it is lost: the program notices, tells the user and ends.
TEST_F(ProgramShutdown,
       a_database_file_removed_under_the_server_ends_the_program_with_the_message) {
  const QString path = QFileInfo(TestDatabase().Path).absolutePath() + "/removed-" +
                       QString::number(QCoreApplication::applicationPid()) + ".fdb";
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(TestDatabase().Path, path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther);
  QProcess p;
  const QString log = Start(p, "dorva", "app_dorva", Env(true), "localhost:" + path);
  if (log.isEmpty()) {
    QFile::remove(path);
    return;
  }
  ASSERT_TRUE(QFile::remove(path));
  // One round of the check (5 s) and its calls.
  const QString text =
      EndsWithLostConnection(p, 15000, "Dorva went on after its database file was removed", log);
  EXPECT_TRUE(text.contains(QRegularExpression(
      "\\[ERROR\\] Lost the connection to the database localhost:" +
      QRegularExpression::escape(path) + ": the server can no longer open the database file")))
      << text.toStdString();
}

// The path between the program and the server freezes: the program goes on answering its user,
// reports the lost connection within 10 s, in its log too, and ends.
TEST_F(ProgramShutdown, a_frozen_network_path_is_reported_in_time_while_the_program_answers) {
  KorvenaTest::TFreezingProxy proxy;
  ASSERT_TRUE(proxy.Listening());
  QProcess p;
  const QString log =
      Start(p, "tavlin", "app_tavlin", Env(true),
            QStringLiteral("127.0.0.1/%1:%2").arg(proxy.Port()).arg(TestDatabase().Path));
  if (log.isEmpty()) return;
  p.write("text dlgLogin/edtUsername\n");
  ASSERT_TRUE(ReadUntil(p, "TEXT dlgLogin/edtUsername").contains("TEXT dlgLogin/edtUsername"));
  proxy.Freeze();
  // Its window answers at once while the path is frozen (a blocked thread answers nothing).
  p.write("type dlgLogin/edtUsername barman\ntext dlgLogin/edtUsername\n");
  EXPECT_TRUE(ReadUntil(p, "TEXT dlgLogin/edtUsername: barman", 3000)
                  .contains("TEXT dlgLogin/edtUsername: barman"));
  const QString text =
      EndsWithLostConnection(p, 10000, "the frozen path was not reported within 10 s", log);
  EXPECT_TRUE(text.contains("[ERROR] Lost the connection to the database 127.0.0.1/"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("the server did not answer within 3500 ms")) << text.toStdString();
}
