// The programs started as a user starts them, against a fresh database on the local server.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "programrun.h"
#include "testdatabase.h"
#include "testprocess.h"

namespace {

using KorvenaTest::LogFolders;
using KorvenaTest::LogName;
using KorvenaTest::LogSince;
using KorvenaTest::ReadUntil;
using KorvenaTest::Scripted;
using KorvenaTest::TestDatabase;

// Runs the built programs as separate processes and judges them by exit code, standard error, log
// files and rows left in the database. The fixture prepares workers and passwords once, and all
// the tests share that database, so rows written by one test remain for the next. A typical test
// starts a program, feeds it script commands on standard input, reads the replies, ends it with
// the server's disconnect event and then checks what it logged. Logs are read from offsets taken
// at the start, so lines of earlier runs do not count.
class ProgramStartup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The ids are fixed because later tests name them: 21 and 23 are expected in the "Saved
    // settings for user id" lines, and 23 owns the tokens of master. The worker former has a
    // work_to of yesterday, which makes a token issued to him one the login must refuse. The
    // commit is needed because other connections, the programs among them, see only committed
    // rows.
    KorvenaTest::RunIsql(
        "insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(gen_id(gen_s_blockyaml_id, 1), 'host', '127.0.0.1', 'location:\n  storage: 1\n'); "
        "insert into r_workers (id, name, surname, rights, login) values (21, 'Бармен', 'Перший', "
        "2, 'barman'); "
        "insert into r_workers (id, name, surname, rights, login) values (22, 'Аналітик', "
        "'Звітний', 5, 'analyst'); "
        "insert into r_workers (id, name, surname, rights, login) values (23, 'Майстер', "
        "'Старший', 3, 'master'); "
        "insert into r_workers (id, name, surname, rights, login, work_to) "
        "values (24, 'Колишній', 'Працівник', 3, 'former', dateadd(-1 day to current_date)); "
        "commit;");
    // Runs after the insert is committed, since the passwords belong to workers that must already
    // exist.
    for (const char* login : {"barman", "analyst", "master", "former"})
      KorvenaTest::SetWorkerPassword(login, Password(login));
  }

  // Derives the password from the login, so a test needs no table of passwords: barman gets
  // "barman-пароль-1". The Cyrillic part makes every password login also exercise text beyond
  // ASCII on its way from the dialog to the database.
  static QString Password(const QString& login) { return login + QStringLiteral("-пароль-1"); }

  // A copy of dorva in dir with its own settings file beside it (the program folder's file).
  static void DorvaWithSettings(const QTemporaryDir& dir, const QByteArray& settingsYaml) {
    // A failed ASSERT leaves only this helper, not the test that called it, so each caller has to
    // check HasFatalFailure() before going on. QFile::copy does not overwrite, so dir must not
    // hold a dorva yet.
    ASSERT_TRUE(QFile::copy(KorvenaTest::BinaryDir() + "/bin/dorva", dir.path() + "/dorva"));
    // Sets exactly these three owner rights: execution to start the copy, and writing so that the
    // temporary folder's file stays an ordinary one to its owner.
    QFile::setPermissions(dir.path() + "/dorva",
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    // The QFile is closed by its destructor when the helper returns, so the text is on disk before
    // the caller starts the program.
    QFile settings(dir.path() + "/settings.yaml");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(settingsYaml);
  }
};

}  // namespace

TEST_F(ProgramStartup, dorva_starts_logs_and_closes_on_the_servers_disconnect_command) {
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started,
                            offset);
  // A fatal failure inside StartProgram returns only from that function. Without this check the
  // test would go on with a program that may not be running.
  if (HasFatalFailure()) return;

  // Two events go out, each in its own isql run: first one carrying another program's code, then
  // the one for dorva that the wait below depends on. Firebird delivers events when the posting
  // transaction commits, so the commit is part of the command.
  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_disconnect_app_vimo'); commit;");
  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_disconnect_app_dorva'); commit;");
  // Waits up to 20 seconds for the program to end by itself. The exit status is checked before the
  // code because QProcess gives a meaningful exit code only after a normal exit.
  ASSERT_TRUE(p.waitForFinished(20000)) << "Dorva did not end on srv_disconnect_app_dorva";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);

  const QByteArray log = LogSince("app_dorva", started, offset);
  const QString text = QString::fromUtf8(log);
  // The byte order mark stands at the very start of a log file, so it is looked for only when this
  // run began the file, that is when its offset was 0. The offsets go by log folder, and index 0
  // here belongs to LogFolders()[0].
  if (offset.value(0) == 0 &&
      QFileInfo(LogName(LogFolders()[0], "app_dorva", started)).size() > 0) {
    QFile first(LogName(LogFolders()[0], "app_dorva", started));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.read(3) == "\xEF\xBB\xBF");
  }
  // Fixes the shape of a log line: date, time with milliseconds, and the level padded to five
  // characters inside the brackets, hence the blank in "[INFO ]". The slash after "localhost:"
  // asks for an absolute database path.
  EXPECT_TRUE(text.contains(QRegularExpression(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[INFO \] Connected to localhost:/)")))
      << text.toStdString();
  // The match includes the carriage return, so the log must keep CRLF line ends on every platform.
  EXPECT_TRUE(text.contains("[INFO ] Settings applied.\r\n"));
  EXPECT_TRUE(
      text.contains(QString::fromUtf8("Отримано команду srv_disconnect; завершуємо роботу.")));
  EXPECT_FALSE(text.contains("Event \"srv_disconnect_app_vimo\"") &&
               !text.contains("Event \"srv_disconnect_app_dorva\""));
  // The password never reaches the log.
  EXPECT_FALSE(text.contains(TestDatabase().Password));
}

TEST_F(ProgramStartup, no_server_answering_shows_the_message_and_ends) {
  const auto run = KorvenaTest::RunProgram("dorva", {"dbname=localhost:/nonexistent/korvena.fdb"},
                                           KorvenaTest::ProgramEnv(), 60000);
  // Asserted first because the exit code and the output of a run that was cut off at 60 seconds
  // would say nothing about how the program ends by itself.
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.StdErr.contains(QString::fromUtf8("MESSAGE error: База даних недоступна.")))
      << run.StdErr.toStdString();
}

TEST_F(ProgramStartup, the_second_server_is_used_when_the_first_is_down) {
  QTemporaryDir dir;
  // The order of the servers list is what is tested: the entry with port 3059 must fail before
  // plain localhost is tried. Nothing may listen on that port of the test machine, or the first
  // entry could answer and the expected error line would be missing.
  DorvaWithSettings(dir, ("database:\n  name: " + TestDatabase().Path +
                          "\n  servers:\n    - 127.0.0.1/3059\n    - localhost\n")
                             .toUtf8());
  if (HasFatalFailure()) return;
  // The file names the profile "default"; the test database has only the host block.
  KorvenaTest::RunIsql(
      "update or insert into s_blockyaml (id, block_type, block_name, block_content) values "
      "(900, 'profile', 'default', 'location:\n  storage: 1\n') matching (id); commit;");
  // Declared after dir, so the process object is destroyed first and the temporary folder is
  // removed only when the program in it is gone.
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  // The override is shared state that outlives this test. It is set just around StartProgram and
  // cleared before the failure check, so an early return cannot leave later tests pointing at a
  // folder that no longer exists.
  KorvenaTest::ProgramFolderOverride() = dir.path();
  KorvenaTest::StartProgram(p, dir.path() + "/dorva", {}, started, offset);
  KorvenaTest::ProgramFolderOverride().clear();
  if (HasFatalFailure()) return;
  // Set again because the copy keeps its logs by its own folder, and LogSince has to look with the
  // same override that was in force when the offsets were taken.
  KorvenaTest::ProgramFolderOverride() = dir.path();
  const QString text = QString::fromUtf8(LogSince("app_dorva", started, offset));
  KorvenaTest::ProgramFolderOverride().clear();
  // Both lines are needed: the error proves that the first server was really tried, the next check
  // that the start went on to the second one instead of giving up.
  EXPECT_TRUE(
      text.contains("[ERROR] Connection to 127.0.0.1/3059:" + TestDatabase().Path + " failed"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("[INFO ] Connected to localhost:" + TestDatabase().Path));
  // The closing of the program is not under test here, so it is killed. The wait lets the process
  // really end before its folder is removed.
  p.kill();
  p.waitForFinished(5000);
}

// A settings file that cannot be used is reported before any server is tried, although a
// program's start reads it while its window is still being made.
TEST_F(ProgramStartup, an_unusable_settings_file_is_shown_and_no_server_is_tried) {
  QTemporaryDir dir;
  // The flow sequence is opened and never closed, which no YAML parser accepts, so the file exists
  // and can be read but cannot be parsed.
  DorvaWithSettings(dir, "database: [unclosed\n");
  if (HasFatalFailure()) return;
  KorvenaTest::ProgramFolderOverride() = dir.path();
  // RunProgram returns only when the program has ended and hands back no start time or offsets, so
  // both are taken by hand, before the run and with the override already set.
  const QDateTime started = QDateTime::currentDateTime();
  const QList<qint64> offsets = KorvenaTest::LogSizes("app_dorva", started);
  const auto run =
      KorvenaTest::RunProgram(dir.path() + "/dorva", {}, KorvenaTest::ProgramEnv(), 60000);
  const QString log = QString::fromUtf8(LogSince("app_dorva", started, offsets));
  // Cleared before the first ASSERT below, which would otherwise return from the test with the
  // override still set.
  KorvenaTest::ProgramFolderOverride().clear();
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.StdErr.contains(QString::fromUtf8("MESSAGE error: Файл налаштувань \"") +
                                  dir.path() + "/settings.yaml\" не прочитано"))
      << run.StdErr.toStdString();
  // This line shows that the log was found and written by this run. Without it the next check,
  // that no connection was attempted, would also pass on an empty log.
  EXPECT_TRUE(log.contains("[INFO ] Starting program")) << log.toStdString();
  EXPECT_FALSE(log.contains("Connecting to")) << log.toStdString();
}

// Generating attaches without a login: it adds the program's missing default layer (and leaves
// an identical one alone), but replacing the layer every worker stands on is the
// administrator's script's step (scripts/run removes the old one first).
TEST_F(ProgramStartup, genconfig_writes_a_missing_default_layer_but_never_replaces_one) {
  // Returns the exit code of one generating run. The check inside is an EXPECT because ASSERT
  // macros return without a value and cannot be used in a lambda that returns one.
  const auto generate = [] {
    const auto run = KorvenaTest::RunProgram(
        "dorva", {"dbname=" + TestDatabase().ConnectString, "genconfig=true"},
        KorvenaTest::ProgramEnv(), 60000);
    EXPECT_FALSE(run.TimedOut) << run.StdErr.toStdString();
    return run.ExitCode;
  };
  // Describes the stored layer in one value: "generated" when the text contains 'Menu', otherwise
  // the text itself, up to 64 characters. With no such row the list is empty, which is how a
  // removed layer is told from one with other content.
  const auto stored = [] {
    return KorvenaTest::IsqlValues(
        "select iif(block_content containing 'Menu', 'generated', cast(block_content as "
        "varchar(64))) from "
        "s_blockyaml where block_type = 'app_dorva' and block_name = 'default' and block_param "
        "is null");
  };
  const QStringList generated{QStringLiteral("generated")};
  EXPECT_EQ(generate(), 0);
  EXPECT_EQ(stored(), generated);
  EXPECT_EQ(generate(), 0) << "the same layer again is no change";

  // Puts a different layer in place of the generated one. '--- {}' is an empty YAML mapping
  // without the word 'Menu', so stored() returns it literally and any overwriting by the next run
  // would show.
  KorvenaTest::RunIsql(
      "update s_blockyaml set block_content = '--- {}' where block_type = 'app_dorva' and "
      "block_name = 'default'; commit;");
  // The exit code and the stored text are checked together: the run has to report the failure with
  // 1, and the differing layer has to be left as it was.
  EXPECT_EQ(generate(), 1) << "a layer that could not be stored is a failure";
  EXPECT_EQ(stored(), QStringList{QStringLiteral("--- {}")});

  // Once the script has removed the layer, the same command succeeds again, so it was the existing
  // row that stopped it and not a lasting effect of the failed run.
  KorvenaTest::RunDbScript({"clear-default", TestDatabase().ConnectString, "app_dorva"});
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_EQ(generate(), 0);
  EXPECT_EQ(stored(), generated);
}

TEST_F(ProgramStartup, a_lost_connection_ends_the_program_with_the_message) {
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started,
                            offset);
  if (HasFatalFailure()) return;
  // Deleting a row of mon$attachments makes Firebird end that connection. The isql session
  // excludes itself through current_connection, and the filter on the client's process name keeps
  // other connections to the test database alive.
  KorvenaTest::RunIsql(
      "delete from mon$attachments where mon$attachment_id <> current_connection and "
      "mon$remote_process containing 'dorva'; commit;");
  // The next statement of the program notices; the message poll or an event gives one soon.
  KorvenaTest::RunIsql("insert into s_messages (text) values ('ping'); commit;");
  // The text after << is evaluated only when the assertion fails. On success standard error is
  // therefore still unread, and the check for the message below gets all of it.
  ASSERT_TRUE(p.waitForFinished(30000)) << "Dorva kept running after losing its connection: "
                                        << p.readAllStandardError().toStdString();
  // A connection lost while running has its own exit code, 3, apart from the 1 that a start
  // without a database gives.
  EXPECT_EQ(p.exitCode(), 3);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                  .contains(QString::fromUtf8("Втрачено зв'язок з базою даних.")));
}

// Tavlin and Service show their login after start; a wrong password is refused with its
// message and the dialog stays; the right one logs the worker in (the close then saves that
// worker's settings).
TEST_F(ProgramStartup, tavlin_and_service_log_a_worker_in_through_the_login_dialog) {
  // Each program gets a different worker, and UserID repeats the id given in SetUpTestSuite. The
  // log line is matched with that id, so a login as the wrong worker would fail the test.
  const struct {
    const char* Program;
    const char* AppCode;
    const char* Login;
    int UserID;
  } cases[] = {{"tavlin", "app_tavlin", "barman", 21}, {"service", "app_service", "master", 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    QProcess p;
    QDateTime started;
    QList<qint64> offset;
    // Scripted() is called without a token here, so the login dialog has to appear and the script
    // can type into it.
    KorvenaTest::StartProgram(p, c.Program, {"dbname=" + TestDatabase().ConnectString}, started,
                              offset, c.AppCode, Scripted());
    if (HasFatalFailure()) return;
    // The whole script is written at once and worked through in order. The wrong password goes in
    // by the button and the right one by Return, so both ways of confirming are covered. Ctrl+A
    // and Backspace empty the field in between; otherwise the second password would be added to
    // "wrong". The gone command replies only about a closed dialog, which makes it the sign of a
    // successful login.
    p.write(QStringLiteral("type dlgLogin/edtUsername %1\n"
                           "type dlgLogin/edtPassword wrong\n"
                           "click dlgLogin/btnOK\n"
                           "key dlgLogin/edtPassword Ctrl+A\n"
                           "key dlgLogin/edtPassword Backspace\n"
                           "type dlgLogin/edtPassword %2\n"
                           "key dlgLogin/edtPassword Return\n"
                           "gone dlgLogin\n")
                .arg(c.Login, Password(c.Login))
                .toUtf8());
    QString out;
    EXPECT_TRUE(ReadUntil(p, "GONE dlgLogin", &out).contains("GONE dlgLogin"))
        << out.toStdString() << p.readAllStandardError().toStdString();
    // The program is ended first, because the settings line is written during the close and
    // standard error is complete only afterwards.
    const QString log = KorvenaTest::DisconnectProgram(p, c.AppCode, started, offset);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8("MESSAGE error: Невірний пароль")))
        << err.toStdString();
    // A script command that could not be carried out is reported on standard error, so this check
    // tells a broken script from a broken login.
    EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Saved settings for user id %1").arg(c.UserID)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(Password(c.Login)));
  }
}

TEST_F(ProgramStartup, dorva_logs_in_by_token_without_the_dialog_and_never_shows_the_token) {
  const QString token = KorvenaTest::IssueWorkerToken("master", 2);
  // Every string contains the empty string, so with an empty token the checks that it appears
  // nowhere would fail for the wrong reason.
  ASSERT_FALSE(token.isEmpty());
  // The database keeps only the token's hash.
  const QString stored = KorvenaTest::RunIsql(
      "set list on; select token_hash from s_worker_tokens where worker_id = 23;");
  EXPECT_FALSE(stored.contains(token));
  // The stored form is the SHA-256 of the token's UTF-8 bytes as 64 lower-case hex digits. The
  // refused-token test inserts its own row in the same form.
  EXPECT_TRUE(stored.contains(
      QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex()));

  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started, offset,
                            "app_dorva", Scripted(token));
  if (HasFatalFailure()) return;
  // The expect command waits for the panel to show the text and replies with a TEXT line, as the
  // text command does. Panel 2 is asked for last, so reading up to its reply collects both.
  p.write(QString::fromUtf8("expect frmDorvaMain/StatusPanel0 Зареєстровано по токену\n"
                            "text frmDorvaMain/StatusPanel2\n")
              .toUtf8());
  QString out;
  ReadUntil(p, "TEXT frmDorvaMain/StatusPanel2", &out);
  EXPECT_TRUE(
      out.contains(QString::fromUtf8("TEXT frmDorvaMain/StatusPanel0: Зареєстровано по токену")))
      << out.toStdString();
  // The name and surname are those of worker 23, which proves that the token led to its owner and
  // not just to some worker.
  EXPECT_TRUE(out.contains(QString::fromUtf8("TEXT frmDorvaMain/StatusPanel2: Майстер Старший")))
      << out.toStdString();
  // Ending the program before the searches below means that the lines written while closing are
  // covered too, in the log as well as on standard error.
  const QString log = KorvenaTest::DisconnectProgram(p, "app_dorva", started, offset);
  EXPECT_TRUE(log.contains("Saved settings for user id 23")) << log.toStdString();
  EXPECT_FALSE(log.contains(token));
  EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains(token));
}

// A token the database refuses leads to the login dialog, with no message of its own.
TEST_F(ProgramStartup, dorva_shows_the_login_dialog_for_a_refused_token) {
  // This token is inserted by hand because its expiry has to lie in the past already. Only its
  // hash goes into the row, while the plain text is what the program is given.
  const QString expired = QStringLiteral("an-expired-token");
  KorvenaTest::RunIsql(
      QStringLiteral("insert into s_worker_tokens (worker_id, token_hash, expires_at) values "
                     "(23, '%1', dateadd(-1 minute to current_timestamp)); commit;")
          .arg(QString::fromLatin1(
              QCryptographicHash::hash(expired.toUtf8(), QCryptographicHash::Sha256).toHex())));
  // Three different grounds for refusal: the first token has no row, the second has one that ran
  // out a minute ago, and the third is in date but belongs to former, whose work_to was yesterday.
  const struct {
    const char* Name;
    QString Token;
  } cases[] = {{"unknown", QStringLiteral("no-such-token")},
               {"expired", expired},
               {"worker left", KorvenaTest::IssueWorkerToken("former", 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QProcess p;
    QDateTime started;
    QList<qint64> offset;
    KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started,
                              offset, "app_dorva", Scripted(c.Token));
    if (HasFatalFailure()) return;
    // The dialog's own heading is expected, so the test passes only when the login dialog is
    // really on the screen.
    p.write(QString::fromUtf8("expect dlgLogin/lblInfo Реєстрація в програмі \"Korvena: Склад\"\n")
                .toUtf8());
    QString out;
    ReadUntil(p, "TEXT dlgLogin/lblInfo", &out);
    EXPECT_TRUE(out.contains("TEXT dlgLogin/lblInfo")) << out.toStdString();
    // Ends the program first, so that the search for "MESSAGE" covers its whole standard error and
    // not only what had arrived so far.
    KorvenaTest::DisconnectProgram(p, "app_dorva", started, offset);
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains("MESSAGE"))
        << "a refused token shows no message";
  }
}

// The input script drives the real program through its modal loops: a click that opens a modal
// dialog does not hold up the later commands, a real message box (no auto answer) is found by
// its name with its buttons in Ukrainian, and typing into a grid opens the cell's editor.
TEST_F(ProgramStartup,
       the_input_script_runs_inside_modal_dialogs_answers_a_message_box_and_edits_a_grid_cell) {
  // The statements can be repeated on the shared database: the worker is matched by id, and each
  // work date setting is added only where its key is missing, so existing values stay.
  KorvenaTest::RunIsql(
      "update or insert into r_workers (id, name, surname, rights, login) values "
      "(25, 'Адміністратор', 'Скриптовий', 4, 'scripted') matching (id); "
      "insert into s_settings (key_name, key_value) select 'STARTWORKDATE', '2026-01-01' from "
      "rdb$database "
      "where not exists (select 1 from s_settings where key_name = 'STARTWORKDATE'); "
      "insert into s_settings (key_name, key_value) select 'STOPWORKDATE', '2026-12-31' from "
      "rdb$database "
      "where not exists (select 1 from s_settings where key_name = 'STOPWORKDATE'); commit;");
  const QString token = KorvenaTest::IssueWorkerToken("scripted", 2);
  ASSERT_FALSE(token.isEmpty());
  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  QProcessEnvironment extra = Scripted(token);
  extra.insert("KORVENA_AUTO_ANSWER", "0");  // the real message boxes
  KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started, offset,
                            "app_dorva", extra);
  if (HasFatalFailure()) return;
  // The commands after each click on a menu item or button have to run inside the modal loop that
  // the click started. If a click blocked the script, dlgAbout would never get its Esc and the
  // test would stop there. The tag is added, deletion is requested and the question is answered
  // No, so the row must survive.
  p.write(QString::fromUtf8("expect frmDorvaMain/StatusPanel0 Зареєстровано по токену\n"
                            "click frmDorvaMain/mniServAbout\n"
                            "text dlgAbout\n"
                            "key dlgAbout Esc\n"
                            "gone dlgAbout\n"
                            "click frmDorvaMain/mniRefTags\n"
                            "click frmDorvaMain/frmRTags/btnNewTag\n"
                            "type frmDorvaMain/frmRTags/edbTags Скриптовий\n"
                            "key frmDorvaMain/frmRTags/edbTags Return\n"
                            "click frmDorvaMain/frmRTags/btnDeleteTag\n"
                            "text msgQuestion/btnYes\n"
                            "text msgQuestion/btnNo\n"
                            "click msgQuestion/btnNo\n"
                            "gone msgQuestion\n")
              .toUtf8());
  QString out;
  // Reads up to the reply of the last command, so out holds the replies of all the earlier ones
  // for the checks below.
  ReadUntil(p, "GONE msgQuestion", &out);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(out.contains("TEXT dlgAbout")) << out.toStdString() << err.toStdString();
  EXPECT_TRUE(out.contains("GONE dlgAbout")) << out.toStdString();
  EXPECT_TRUE(out.contains(QString::fromUtf8("TEXT msgQuestion/btnYes: Так")))
      << out.toStdString() << err.toStdString();
  EXPECT_TRUE(out.contains(QString::fromUtf8("TEXT msgQuestion/btnNo: Ні"))) << out.toStdString();
  EXPECT_TRUE(out.contains("GONE msgQuestion")) << out.toStdString();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  KorvenaTest::DisconnectProgram(p, "app_dorva", started, offset);
  // Typed into the new row's cell, posted by Return, and kept: the question was answered No.
  const QString rows = KorvenaTest::RunIsql(QString::fromUtf8(
      "set list on; select count(*) as N from TAG_NAMES where NAME = 'Скриптовий';"));
  // In list mode isql prints the column name and its value on one line, padded with blanks.
  // simplified() folds them, so one row reads "N 1".
  EXPECT_TRUE(rows.simplified().contains("N 1"))
      << rows.toStdString()
      << KorvenaTest::RunIsql("select id, name from TAG_NAMES;").toStdString();
}

// Unattended runs: KORVENA_AUTO_ANSWER=1 answers a question with its own default button (No:
// the tag stays), "yes" confirms it (the tag goes); both write the question to standard error.
TEST_F(ProgramStartup, an_unattended_run_answers_a_question_with_its_default_or_confirms_it) {
  KorvenaTest::RunIsql(
      "update or insert into r_workers (id, name, surname, rights, login) values "
      "(25, 'Адміністратор', 'Скриптовий', 4, 'scripted') matching (id); commit;");
  const QString token = KorvenaTest::IssueWorkerToken("scripted", 2);
  ASSERT_FALSE(token.isEmpty());
  // Left is the number of rows expected after the question: 1 when the default No keeps the tag, 0
  // when "yes" deletes it. Each case has its own tag, so the row kept by the first cannot disturb
  // the count of the second.
  const struct {
    const char* Answer;
    const char* Tag;
    int Left;
  } cases[] = {{"1", "Без відповіді", 1}, {"yes", "Підтверджений", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    const QString tag = QString::fromUtf8(c.Tag);
    QProcess p;
    QDateTime started;
    QList<qint64> offset;
    QProcessEnvironment extra = Scripted(token);
    // insert replaces a value already set under this name, so the case decides the answer whatever
    // Scripted() put there.
    extra.insert("KORVENA_AUTO_ANSWER", c.Answer);
    KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started,
                              offset, "app_dorva", extra);
    if (HasFatalFailure()) return;
    // The rows command runs once the delete, its question answered, has been handled.
    p.write(QString::fromUtf8("expect frmDorvaMain/StatusPanel0 Зареєстровано по токену\n"
                              "click frmDorvaMain/mniRefTags\n"
                              "click frmDorvaMain/frmRTags/btnNewTag\n"
                              "type frmDorvaMain/frmRTags/edbTags %1\n"
                              "key frmDorvaMain/frmRTags/edbTags Return\n"
                              "click frmDorvaMain/frmRTags/btnDeleteTag\n"
                              "rows frmDorvaMain/frmRTags/edbTags\n")
                .arg(tag)
                .toUtf8());
    QString out;
    ReadUntil(p, "ROWS frmDorvaMain/frmRTags/edbTags", &out);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(out.contains("ROWS frmDorvaMain/frmRTags/edbTags")) << out.toStdString();
    // The message is matched with the tag's name in it, which shows that the question was about
    // the row just typed and not another one in the grid.
    EXPECT_TRUE(err.contains(QStringLiteral("MESSAGE yesno: Видалити тег \"%1\" разом").arg(tag)))
        << err.toStdString();
    EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
    KorvenaTest::DisconnectProgram(p, "app_dorva", started, offset);
    // Counted after the program has ended, so the result is what was committed and not what the
    // grid showed.
    EXPECT_EQ(KorvenaTest::IsqlValues(
                  QStringLiteral("select count(*) from TAG_NAMES where NAME = '%1'").arg(tag)),
              QStringList{QString::number(c.Left)});
  }
}
