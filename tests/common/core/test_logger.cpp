/*
 * Exercises the file logger against real temporary folders, then the message formatter, the
 * process-wide logger and the masking of secrets in log text. A TThreadSafeLogger gets a file
 * name, a minimum level and a list of folders in order of preference; the tests write through it
 * and read the bytes back from disk. Several tests close a logger by ending its scope before
 * opening the same name again, because a file still in use leads to a numbered sibling. The
 * masking tests call their functions directly and need no file.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/u_logger.h"

namespace {

// A file that can't be opened gives the same empty bytes as an empty one. A check that some text
// is absent therefore passes on a missing file too, so pair it with a check that something is
// present.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Neither folder exists at the start; the logger has to create the whole path. Declare this before
// any logger in a test: locals are destroyed in reverse order, so the logger closes its file
// before the temporary folder is removed.
struct LoggerFolders {
  QTemporaryDir dir;
  QString A() const { return dir.path() + "/a/Korvena/Logs"; }
  QString B() const { return dir.path() + "/b/Logs"; }
};

}  // namespace

TEST(Logger, new_file_has_bom_and_crlf_lines_append_adds_no_second_bom) {
  LoggerFolders f;
  {
    TThreadSafeLogger log("app_test.log", llDebug, {f.A(), f.B()});
    ASSERT_TRUE(log.Enabled());
    EXPECT_EQ(log.FilePath(), f.A() + "/app_test.log");
    log.Log(llInfo, QString::fromUtf8("Привіт"));
    log.Log(llError, "second");
  }
  {
    TThreadSafeLogger log("app_test.log", llDebug, {f.A(), f.B()});
    log.Log(llWarn, "third");
  }
  const QByteArray data = ReadAll(f.A() + "/app_test.log");
  ASSERT_TRUE(data.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(data.count("\xEF\xBB\xBF"), 1);
  // The first three bytes are the byte order mark. Splitting at LF leaves the CR at the end of
  // each line, which the patterns below rely on.
  const QList<QByteArray> lines = data.mid(3).split('\n');
  ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest after the last LF
  EXPECT_TRUE(lines[3].isEmpty());
  // Level names are padded to five characters, hence the space inside [INFO ] and [WARN ].
  const QRegularExpression re(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(DEBUG|INFO |WARN |ERROR)\] .*\r$)");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(re.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].constData();
  EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8("[INFO ] Привіт\r").toUtf8()));
  EXPECT_TRUE(lines[1].endsWith("[ERROR] second\r"));
  EXPECT_TRUE(lines[2].endsWith("[WARN ] third\r"));
}

// A name in use gets a number before the extension, starting at 2, and the logger stays in the
// first folder instead of moving on to the second.
TEST(Logger, instances_of_the_same_minute_write_files_of_their_own_in_the_first_folder) {
  LoggerFolders f;
  auto first = std::make_unique<TThreadSafeLogger>("same.log", llDebug, QStringList{f.A(), f.B()});
  TThreadSafeLogger second("same.log", llDebug, {f.A(), f.B()});
  TThreadSafeLogger third("same.log", llDebug, {f.A(), f.B()});
  EXPECT_EQ(first->FilePath(), f.A() + "/same.log");
  EXPECT_EQ(second.FilePath(), f.A() + "/same-2.log");
  EXPECT_EQ(third.FilePath(), f.A() + "/same-3.log");
  second.Log(llInfo, "from second");
  EXPECT_TRUE(ReadAll(f.A() + "/same-2.log").contains("from second"));
  EXPECT_FALSE(ReadAll(f.A() + "/same.log").contains("from second"));
  // Once the first has ended, a later start appends to its file.
  first.reset();
  TThreadSafeLogger fourth("same.log", llDebug, {f.A(), f.B()});
  EXPECT_EQ(fourth.FilePath(), f.A() + "/same.log");
  EXPECT_FALSE(QFile::exists(f.B() + "/same.log"));
}

TEST(Logger, a_second_process_of_the_same_minute_gets_its_own_file) {
  LoggerFolders f;
  TThreadSafeLogger first("proc.log", llDebug, {f.A()});
  // The child reports through its exit code, since a failed expectation recorded there would not
  // reach the parent's results. It leaves by _exit, which skips destructors and exit handlers;
  // otherwise its copy of the folder object could delete the directory while the parent still
  // needs it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TThreadSafeLogger second("proc.log", llDebug, {f.A()});
    second.Log(llInfo, "from the child");
    ::_exit(second.FilePath() == f.A() + "/proc-2.log" ? 0 : 1);
  }
  int status = 0;
  // Waiting comes before reading, so the child's line is in the file by then.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ReadAll(f.A() + "/proc-2.log").contains("from the child"));
}

TEST(Logger, files_and_folders_are_for_the_owner_and_the_group_only) {
  // With a umask of 0022, ordinary creation would give 0644 for a file and 0755 for a folder. The
  // tighter modes expected below must thus come from the logger itself.
  LoggerFolders f;
  ::umask(0022);
  {
    TThreadSafeLogger log("modes.log", llDebug, {f.A()});
    ASSERT_TRUE(log.Enabled());
  }
  // Masking with 07777 drops the file type bits and keeps the permissions. A failed stat gives -1,
  // which equals no real mode, so a missing path fails the comparison.
  auto mode = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode(f.A() + "/modes.log"), 0640);
  EXPECT_EQ(mode(f.A()), 0750);
  EXPECT_EQ(mode(f.dir.path() + "/a/Korvena"), 0750);
  // Files and the folder left wider by an older version are narrowed when opened.
  ::chmod(QFile::encodeName(f.A() + "/modes.log").constData(), 0644);
  ::chmod(QFile::encodeName(f.A()).constData(), 0755);
  {
    TThreadSafeLogger log("modes.log", llDebug, {f.A()});
    ASSERT_TRUE(log.Enabled());
  }
  EXPECT_EQ(mode(f.A() + "/modes.log"), 0640);
  EXPECT_EQ(mode(f.A()), 0750);
}

TEST(Logger, a_message_with_line_breaks_stays_one_line) {
  LoggerFolders f;
  {
    TThreadSafeLogger log("lines.log", llDebug, {f.A()});
    log.Log(llInfo,
            QString::fromUtf8(
                "value: a\r\n2026-01-01 00:00:00.000 [ERROR] forged\nend\x01\u2028tab\there"));
  }
  const QByteArray data = ReadAll(f.A() + "/lines.log").mid(3);
  // The one LF and one CR left are the logger's own line ending.
  EXPECT_EQ(data.count('\n'), 1);
  EXPECT_EQ(data.count('\r'), 1);
  EXPECT_TRUE(
      data.endsWith("[INFO ] value: a\\r\\n2026-01-01 00:00:00.000 [ERROR] "
                    "forged\\nend\\u0001\\u2028tab\there\r\n"))
      << data.constData();
}

// Level 7 lies above the threshold, so it passes the filter but has no name; five question marks
// keep the column width.
TEST(Logger, min_level_filters_and_unknown_level_is_question_marks) {
  LoggerFolders f;
  TThreadSafeLogger log("lvl.log", llDebug, {f.A()});
  log.SetMinLevel(llWarn);
  EXPECT_EQ(log.MinLevel(), llWarn);
  log.Log(llDebug, "hidden debug");
  log.Log(llInfo, "hidden info");
  log.Log(llError, "shown error");
  log.Log(static_cast<TLogLevel>(7), "odd level");
  // The logger is still open here, so a line has to be readable from the file once Log returns.
  const QByteArray data = ReadAll(log.FilePath());
  EXPECT_FALSE(data.contains("hidden"));
  EXPECT_TRUE(data.contains("[ERROR] shown error\r\n"));
  EXPECT_TRUE(data.contains("[?????] odd level\r\n"));
}

namespace {
int GConversions = 0;
// Counts its conversions to QVariant, which shows whether Log turned an argument into a value
// before or after testing the level.
struct Counted {
  operator QVariant() const {
    ++GConversions;
    return QVariant(42);
  }
};
}  // namespace

TEST(Logger, a_line_below_min_level_costs_no_argument_conversion) {
  LoggerFolders f;
  TThreadSafeLogger log("cost.log", llInfo, {f.A()});
  GConversions = 0;
  log.Log(llDebug, "value %d", Counted{});
  EXPECT_EQ(GConversions, 0);
  log.Log(llInfo, "value %d", Counted{});
  EXPECT_EQ(GConversions, 1);
  EXPECT_TRUE(ReadAll(log.FilePath()).contains("[INFO ] value 42\r\n"));
}

// Both entries are unusable: one can't be created, the other is empty. Logging must then do
// nothing, even with a format that doesn't fit its argument.
TEST(Logger, with_no_usable_folder_it_is_disabled_and_silent) {
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A folder below a regular file cannot be created, not even by root.
  TThreadSafeLogger log("x.log", llDebug, {dir.path() + "/file/Logs", QString()});
  EXPECT_FALSE(log.Enabled());
  EXPECT_TRUE(log.FilePath().isEmpty());
  log.Log(llError, "nothing");
  log.Log(llError, "bad %d", QString("x"));
}

// Each message carries fifty two-byte characters, so a line torn by another thread would break the
// pattern or the line count. The pattern expects a one-digit thread number, which holds for 8
// threads; raising the count above 10 needs a wider pattern.
TEST(Logger, lines_of_many_threads_never_interleave) {
  LoggerFolders f;
  TThreadSafeLogger log("threads.log", llDebug, {f.A()});
  const int threads = 8, perThread = 400;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&log, t] {
      for (int i = 0; i < perThread; ++i)
        log.Log(llInfo, "thread %d line %d %s", t, i, QString(50, QChar(u'Ж')));
    });
  // Joining first guarantees that no thread is still writing when the file is read.
  for (auto& th : pool) th.join();
  const QList<QByteArray> lines = ReadAll(log.FilePath()).mid(3).split('\n');
  // 8 threads times 400 lines is 3200, plus the empty rest after the last LF: 3201.
  ASSERT_EQ(lines.size(), threads * perThread + 1);
  const QRegularExpression re(R"(\[INFO \] thread \d line \d+ Ж{50}\r$)");
  for (int i = 0; i < threads * perThread; ++i)
    ASSERT_TRUE(re.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].constData();
}

TEST(Logger, default_folders_skip_an_unset_base) {
  const QByteArray oldXdg = qgetenv("XDG_DATA_HOME"), oldHome = qgetenv("HOME");
  // Puts the environment back even when an ASSERT leaves the test early. Null bytes mean the
  // variable was unset, so it is removed again instead of being set to an empty string.
  struct Restore {
    QByteArray xdg, home;
    ~Restore() {
      if (xdg.isNull())
        qunsetenv("XDG_DATA_HOME");
      else
        qputenv("XDG_DATA_HOME", xdg);
      if (home.isNull())
        qunsetenv("HOME");
      else
        qputenv("HOME", home);
    }
  } restore{qEnvironmentVariableIsSet("XDG_DATA_HOME") ? oldXdg : QByteArray(),
            qEnvironmentVariableIsSet("HOME") ? oldHome : QByteArray()};

  qputenv("XDG_DATA_HOME", "/data/home");
  QStringList folders = TThreadSafeLogger::DefaultLogFolders();
  ASSERT_EQ(folders.size(), 3);
  EXPECT_EQ(folders[0], "/var/lib/Korvena/Logs");
  EXPECT_TRUE(folders[1].endsWith("/tests/Logs")) << folders[1].toStdString();
  EXPECT_EQ(folders[2], "/data/home/Korvena/Logs");

  // Without XDG_DATA_HOME the third folder falls back to .local/share under HOME.
  qunsetenv("XDG_DATA_HOME");
  qputenv("HOME", "/home/u");
  folders = TThreadSafeLogger::DefaultLogFolders();
  ASSERT_EQ(folders.size(), 3);
  EXPECT_EQ(folders[2], "/home/u/.local/share/Korvena/Logs");

  // With both bases gone the entry is left out. Joining an empty base would have produced a path
  // at the file system root.
  qunsetenv("HOME");
  folders = TThreadSafeLogger::DefaultLogFolders();
  ASSERT_EQ(folders.size(), 2);
  for (const QString& folder : folders) EXPECT_FALSE(folder.startsWith("/Korvena"));
}

// Some results differ from C's printf: %f defaults to two decimals, %x gives capitals, %n groups
// thousands, and %1:s picks an argument by its zero-based index. Precision on an integer counts
// digits without the sign, so %.4d of -7 is -0007.
TEST(Logger, format_follows_printf_rules_and_a_bad_format_logs_the_raw_text) {
  struct Case {
    const char* name;
    const char* fmt;
    QVariantList args;
    bool ok;
    const char* expected;
  };
  const Case cases[] = {
      {"string and int", "At %s got %d", {QString("a.b"), 5}, true, "At a.b got 5"},
      {"two decimals", "%.2f UAH", {12.5}, true, "12.50 UAH"},
      {"default f precision", "%f", {1.0}, true, "1.00"},
      {"int as float", "%.1f", {3}, true, "3.0"},
      {"width and left", "[%5d][%-4s]", {42, QString("ab")}, true, "[   42][ab  ]"},
      {"zero precision int", "%.4d", {-7}, true, "-0007"},
      {"hex upper", "%x", {255}, true, "FF"},
      {"index", "%1:s %0:s", {QString("x"), QString("y")}, true, "y x"},
      {"percent", "100%%", {}, true, "100%"},
      {"thousands", "%n", {1234567.5}, true, "1,234,567.50"},
      {"string precision", "%.3s", {QString("abcdef")}, true, "abc"},
      {"missing argument", "%s and %s", {QString("one")}, false, nullptr},
      {"int spec with text", "%d", {QString("x")}, false, nullptr},
      {"unknown type", "%q", {1}, false, nullptr},
      {"lone percent at end", "50%", {}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed call must leave the output alone, and this marker makes a partial write visible.
    QString out = "untouched";
    EXPECT_EQ(TryFormatMessage(c.fmt, c.args, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out.toStdString(), c.expected);
    } else
      EXPECT_EQ(out, "untouched");
  }

  LoggerFolders f;
  TThreadSafeLogger log("fmt.log", llDebug, {f.A()});
  // One argument for two placeholders, and text where %d wants a number: the message is still
  // logged, as the raw format with the arguments in brackets.
  log.Log(llWarn, "count %d of %s", QString("x"));
  EXPECT_TRUE(ReadAll(log.FilePath()).contains("[WARN ] count %d of %s [x]\r\n"));
  const QStringList rows{"a", "b"};
  // Covers argument types beyond int and QString. 1.25 is exact in binary, so 1.3 shows that a tie
  // rounds away from zero.
  log.Log(llInfo, QString("%d rows, %u bytes, %.1f s, %s"), rows.size(), size_t(7), 1.25f, "ok");
  EXPECT_TRUE(ReadAll(log.FilePath()).contains("[INFO ] 2 rows, 7 bytes, 1.3 s, ok\r\n"));
}

// Needs a process in which nothing has called InitLogger yet, because the global pointer is
// expected to start as null.
TEST(Logger, init_logger_creates_once) {
  EXPECT_EQ(Logger, nullptr);
  static QTemporaryDir dir;  // the process-wide logger outlives the test
  InitLogger("init_once_test.log", llInfo, {dir.path()});
  ASSERT_NE(Logger, nullptr);
  TThreadSafeLogger* first = Logger;
  // The second call is ignored as a whole: the pointer and the info level from the first one stay.
  InitLogger("other.log", llDebug, {dir.path()});
  EXPECT_EQ(Logger, first);
  EXPECT_EQ(Logger->MinLevel(), llInfo);
}

// Keys are judged by their words, not by bare substrings: license.key is secret while monkey and
// hotkey are not, and shipping isn't caught by the pin inside it. Capitals also separate words, so
// AuthHeader matches but author doesn't. In Behaviour.pass.width the last part names the value,
// and the pass before it doesn't count.
TEST(SecretMask, keys_that_look_like_credentials_are_masked) {
  struct Case {
    const char* key;
    bool secret;
  };
  const Case cases[] = {
      {"Password", true},
      {"db.user_pass", true},
      {"smtp.Passwd", true},
      {"api.AccessToken", true},
      {"client_secret", true},
      {"license.key", true},
      {"Shop.ApiKey", true},
      {"api_key", true},
      {"Behaviour.hotkey", false},
      {"keyboard_layout", false},
      {"grid.width", false},
      {"monkey", false},
      {"Behaviour.pass.width", false},
      {"pellix.apikey", true},
      {"mail.smtp_auth", true},
      {"AuthHeader", true},
      {"Authorization", true},
      {"service.credentials", true},
      {"cashier.pin", true},
      {"PinCode", true},
      {"bearer", true},
      {"author", false},
      {"shipping", false},
      {"spinner_width", false},
      // The repair desk's client: the device's access code and cloud account, not the phone.
      {"CLIENT_PASSWORD", true},
      {"CLIENT_CLOUDID", true},
      {"CLIENT_PHONE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(IsSecretKey(c.key), c.secret);
    EXPECT_EQ(MaskSecretValue(c.key, "v"), c.secret ? "***" : "v");
  }
}

// Only values change; layout, line endings and quotes survive, so 'a b c' becomes '***'. A secret
// key that opens a nested block has no value of its own, and its children are judged by their own
// names: login stays, apikey is masked. Bearer in running text hides just the word after it.
TEST(SecretMask, secret_entries_inside_texts_are_masked) {
  struct Case {
    const char* name;
    const char* text;
    const char* masked;
  } cases[] = {
      {"yaml block",
       "database:\n  name: /db/x.fdb\n  password: s3cr3t\nmail:\n  smtp_pass: 'a b c'\n  "
       "smtp_user: shop\n",
       "database:\n  name: /db/x.fdb\n  password: ***\nmail:\n  smtp_pass: '***'\n  smtp_user: "
       "shop\n"},
      {"crlf block and list item", "users:\r\n  - pin: 1234\r\n    name: Ivan\r\n",
       "users:\r\n  - pin: ***\r\n    name: Ivan\r\n"},
      {"nested secret mapping stays a key", "credentials:\n  login: x\n  apikey: k-1\n",
       "credentials:\n  login: x\n  apikey: ***\n"},
      {"flow mapping", "db: {user: a, password: b, port: 3050}",
       "db: {user: a, password: ***, port: 3050}"},
      {"json", R"({"login":"a","auth":"x y","n":1})", R"({"login":"a","auth":"***","n":1})"},
      {"name=value list", "user=a;pwd=b;Bearer=c", "user=a;pwd=***;Bearer=***"},
      {"bearer header", "Authorization: Bearer abc.def", "Authorization: ***"},
      {"bearer inside a line", "sent with Bearer abc.def to x", "sent with Bearer *** to x"},
      {"nothing secret", "grid:\n  width: 5\n  author: me\n", "grid:\n  width: 5\n  author: me\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskSecretsInText(QString::fromUtf8(c.text)).toStdString(), c.masked);
  }
}

TEST(SecretMask, the_statement_log_line_is_one_line_without_secrets) {
  // A block of settings passed as a parameter under a harmless name. Its secrets have to be found
  // inside the text, and its line breaks must not split the log entry.
  const QString block =
      "Behaviour:\r\n  mail:\r\n    smtp_pass: 'p@ss'\r\n    password: x\r\n"
      "note: \"a\\nb\"\r\nx: 1\r\n2026-01-01 00:00:00.000 [INFO ] forged\r\n";
  // Line breaks and indentation in the SQL collapse to single spaces, whereas those in a value are
  // kept in escaped form. A null parameter is written as IS NULL.
  const QString line = StatementLogText(
      "update s_blockyaml\r\n   set block_content = :BLOCK_CONTENT\n where id = :ID",
      {{"BLOCK_CONTENT", block}, {"ID", 7}, {"USER_PASSWORD", "plain"}, {"NOTE", QVariant()}});
  EXPECT_EQ(
      line.toStdString(),
      "EXECUTING SQL: update s_blockyaml set block_content = :BLOCK_CONTENT where id = :ID. "
      "PARAMS: "
      "BLOCK_CONTENT=Behaviour:\\r\\n  mail:\\r\\n    smtp_pass: '***'\\r\\n    password: ***\\r\\n"
      "note: \"a\\nb\"\\r\\nx: 1\\r\\n2026-01-01 00:00:00.000 [INFO ] "
      "forged\\r\\n;ID=7;USER_PASSWORD=***;"
      "NOTE IS NULL;");
  // Every parameter of a statement that passes credentials.
  EXPECT_EQ(
      StatementLogText("select * from LOGIN_USER_BY_CREDS(:L, :P)", {{"L", "ivan"}, {"P", "x"}}),
      "EXECUTING SQL: select * from LOGIN_USER_BY_CREDS(:L, :P). PARAMS: L=***;P=***;");
}
