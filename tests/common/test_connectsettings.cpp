/*
 * Runs LoadConnectionSettings against real settings files in a temporary folder and checks what it
 * returns, what it writes back and what it logs. A test writes a file, sets environment variables,
 * then calls Load, which captures arguments and environment at that moment, so the variables have
 * to be in place first. The environment and the logger belong to the whole process, so tests clear
 * variables before use and compare only the log text added since a remembered length. Migration
 * cases load twice or reread the file, because the loader may rewrite what it has just read.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "session/u_connectsettings.h"

namespace {

// A variable to set before one load and unset after it. The pointers refer to string literals, so
// nothing has to be freed.
struct TEnv {
  const char* Name;
  const char* Value;
};

// The framework builds a new fixture object for each test, so no settings file passes from one
// test to the next. Cases looped inside one test do share the folder and must overwrite or remove
// their files.
class ConnectionSettings : public ::testing::Test {
 protected:
  // Variables inherited from the developer's shell or left by an earlier test would override the
  // file values under test, so they are dropped first. A fatal failure here keeps the test body
  // from running.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    for (const char* n : {"KORVENA_PROFILE", "KORVENA_DBUSER", "KORVENA_DBPASS", "KORVENA_TOKEN",
                          "KORVENA_SUBSTIP"})
      qunsetenv(n);
  }
  // Ends with a slash because callers append the file name directly.
  QString Folder() const { return FDir.path() + "/"; }
  // Opening truncates an existing file, and the QFile destructor flushes and closes it on return,
  // so a following Load sees the complete text. Returns void because the ASSERT macros require it.
  void Write(const QString& name, const QString& text) {
    QFile f(Folder() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  // A file that cannot be opened gives a null string, which compares equal to an empty one. Use
  // QFile::exists where that difference matters.
  QString Read(const QString& name) {
    QFile f(Folder() + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // The environment is captured again on every call, so two calls in a row act as two program
  // starts. The last value is the password that applies when neither the environment nor the file
  // supplies one.
  TConnectionSettings Load(const QStringList& args, bool usesProfile = true) {
    return LoadConnectionSettings(
        {Folder(), TStartupInputs::FromEnvironment(args), usesProfile, "deploy-default"});
  }
  // The servers text goes in verbatim, so a case controls its YAML form, while both credentials
  // are stored scrambled, as the loader expects them. There is no profile key, which is why the
  // cases without a profile expect "default".
  QString YamlWithServers(const QString& servers) {
    return "database:\n  name: /data/shop.fdb\n  servers: " + servers +
           "\n  username: " + ScrambleCredential("shopuser") +
           "\n  password: " + ScrambleCredential("shoppass") + "\n";
  }

  QTemporaryDir FDir;
};

}  // namespace

// Ranks the three sources: the command line beats the environment, which beats the file. A dbname
// such as db9:/x/y.fdb splits at its colon into server db9 and path /x/y.fdb, and that server
// replaces the whole list. With an explicit dbserver no split takes place, so a:b:c stays a
// database name; an empty server part, as in :/x/y.fdb, keeps the file's list.
TEST_F(ConnectionSettings, precedence_of_file_environment_and_command_line) {
  struct TCase {
    const char* Name;
    const char* Servers;  // as written in the file
    QStringList Args;
    std::vector<TEnv> Env;
    QStringList ExpectServers;
    const char* ExpectDatabase;
    const char* ExpectProfile;
    const char* ExpectUser;
  } cases[] = {
      {"file only",
       "[srv1, ' srv2 ']",
       {},
       {},
       {"srv1", "srv2"},
       "/data/shop.fdb",
       "default",
       "shopuser"},
      {"empty servers list", "[]", {}, {}, {"localhost"}, "/data/shop.fdb", "default", "shopuser"},
      {"dbname without colon keeps the list",
       "[srv1]",
       {"dbname=other.fdb"},
       {},
       {"srv1"},
       "other.fdb",
       "default",
       "shopuser"},
      {"dbname with server replaces the list",
       "[srv1, srv2]",
       {"dbname=db9:/x/y.fdb"},
       {},
       {"db9"},
       "/x/y.fdb",
       "default",
       "shopuser"},
      {"dbname beginning with a colon",
       "[srv1]",
       {"dbname=:/x/y.fdb"},
       {},
       {"srv1"},
       "/x/y.fdb",
       "default",
       "shopuser"},
      {"dbserver and dbname",
       "[srv1]",
       {"dbname=a:b:c", "dbserver=srv7"},
       {},
       {"srv7"},
       "a:b:c",
       "default",
       "shopuser"},
      {"quotes are stripped",
       "[srv1]",
       {"dbname=\"q:/p.fdb\""},
       {},
       {"q"},
       "/p.fdb",
       "default",
       "shopuser"},
      {"profile: argument over environment",
       "[srv1]",
       {"profile=kasa2"},
       {{"KORVENA_PROFILE", "kasa1"}},
       {"srv1"},
       "/data/shop.fdb",
       "kasa2",
       "shopuser"},
      {"profile from environment",
       "[srv1]",
       {},
       {{"KORVENA_PROFILE", "kasa1"}},
       {"srv1"},
       "/data/shop.fdb",
       "kasa1",
       "shopuser"},
      {"environment user over the file",
       "[srv1]",
       {},
       {{"KORVENA_DBUSER", "envuser"}},
       {"srv1"},
       "/data/shop.fdb",
       "default",
       "envuser"},
      {"empty environment user does not override",
       "[srv1]",
       {},
       {{"KORVENA_DBUSER", ""}},
       {"srv1"},
       "/data/shop.fdb",
       "default",
       "shopuser"},
      {"later argument wins",
       "[srv1]",
       {"dbname=a.fdb", "dbname=b.fdb"},
       {},
       {"srv1"},
       "b.fdb",
       "default",
       "shopuser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("settings.yaml", YamlWithServers(c.Servers));
    // Has to come before Load, which captures the environment.
    for (const auto& e : c.Env) qputenv(e.Name, e.Value);
    const TConnectionSettings s = Load(c.Args);
    EXPECT_EQ(s.Servers, c.ExpectServers);
    EXPECT_EQ(s.Database, QString::fromUtf8(c.ExpectDatabase));
    EXPECT_EQ(s.ProfileName, QString::fromUtf8(c.ExpectProfile));
    EXPECT_EQ(s.UserName, QString::fromUtf8(c.ExpectUser));
    // Otherwise the next case would inherit the value: kasa1 would still be the profile where
    // "default" is expected.
    for (const auto& e : c.Env) qunsetenv(e.Name);
  }
}

// No settings file exists here, so the results come from the arguments alone. A bare switch counts
// as true, levels above 2 end at llDebug (7 does), and text that is not a number gives llInfo.
TEST_F(ConnectionSettings, switches_and_log_level) {
  struct TCase {
    QStringList Args;
    bool ShowDBInfo;
    bool GenConfig;
    // Empty when no loglevel argument was given, which differs from an unreadable one: "abc" still
    // yields a level.
    std::optional<TLogLevel> Level;
  } cases[] = {
      {{"showdbinfo"}, true, false, std::nullopt},
      {{"showdbinfo=false"}, false, false, std::nullopt},
      {{"ShowDBInfo=true"}, false, false, std::nullopt},  // names are case-sensitive
      {{"genconfig=true", "loglevel=0"}, false, true, llError},
      {{"loglevel=1"}, false, false, llWarn},
      {{"loglevel=2"}, false, false, llInfo},
      {{"loglevel=7"}, false, false, llDebug},
      {{"loglevel=abc"}, false, false, llInfo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TConnectionSettings s = Load(c.Args);
    EXPECT_EQ(s.ShowDBInfo, c.ShowDBInfo);
    EXPECT_EQ(s.GenDefaultConfig, c.GenConfig);
    EXPECT_EQ(s.LogLevel, c.Level);
  }
}

TEST_F(ConnectionSettings, no_file_gives_the_defaults_and_secrets_leave_the_environment) {
  qputenv("KORVENA_TOKEN", "tok");
  qputenv("KORVENA_DBPASS", "envpass");
  const TConnectionSettings s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"localhost"});
  EXPECT_EQ(s.Database, "korvena");
  EXPECT_EQ(s.UserName, "korvena");
  EXPECT_EQ(s.Password, "envpass");
  EXPECT_EQ(s.AuthToken, "tok");
  // Without a file the profile stays empty; "default" appears once a file has been read.
  EXPECT_TRUE(s.ProfileName.isEmpty());
  EXPECT_FALSE(qEnvironmentVariableIsSet("KORVENA_TOKEN"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("KORVENA_DBPASS"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("KORVENA_DBUSER"));
  // The first load removed KORVENA_DBPASS, so this second start has no password from the
  // environment and falls back to the one passed by Load.
  EXPECT_EQ(Load({}).Password, "deploy-default");
}

// A profile is offered by all three sources, bar in the file, p in the environment and x as an
// argument, and none may be taken when usesProfile is false.
TEST_F(ConnectionSettings, tavlin_and_service_ignore_profiles_and_read_substip) {
  Write("settings.yaml", "profile: bar\n" + YamlWithServers("[srv1]"));
  qputenv("KORVENA_PROFILE", "p");
  qputenv("KORVENA_SUBSTIP", "bar-1");
  const TConnectionSettings s = Load({"profile=x"}, false);
  EXPECT_TRUE(s.ProfileName.isEmpty());
  EXPECT_EQ(s.SubstIP, "bar-1");
}

TEST_F(ConnectionSettings, older_layouts_are_migrated_once) {
  // A legacy credential (bit-inverted) and the server inside `name`.
  const QString legacyPass = QString::fromLatin1(InvertBits("oldpass").toUtf8().toBase64());
  // Checks that the sample really has the legacy form. With all 16 bits inverted, the letter o
  // (0x006F) becomes 0xFF90, whose UTF-8 bytes EF BE 90 encode to 776Q; other ASCII first letters
  // share the 77.
  ASSERT_TRUE(legacyPass.startsWith("77"));
  Write("settings.yaml", "database:\n  name: srvA:/db/old.fdb\n  password: " + legacyPass + "\n");
  TConnectionSettings s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"srvA"});
  EXPECT_EQ(s.Database, "/db/old.fdb");
  EXPECT_EQ(s.Password, "oldpass");
  // Kept from the first start, so the comparison after the second one shows that migration does
  // not repeat.
  const QString rewritten = Read("settings.yaml");
  EXPECT_TRUE(rewritten.contains("servers:")) << rewritten.toStdString();
  EXPECT_FALSE(rewritten.contains(legacyPass));
  EXPECT_EQ(QFile::permissions(Folder() + "settings.yaml") &
                (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
  // The second start reads the new layout and rewrites nothing.
  s = Load({});
  EXPECT_EQ(s.Password, "oldpass");
  EXPECT_EQ(Read("settings.yaml"), rewritten);

  // With the YAML file gone, settings.ini becomes the source. Its values must end up in a new
  // settings.yaml while the ini file stays in place.
  QFile::remove(Folder() + "settings.yaml");
  Write("settings.ini",
        "[database]\nname=srvB:/db/ini.fdb\nusername=" + ScrambleCredential("iniuser") + "\n");
  s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"srvB"});
  EXPECT_EQ(s.UserName, "iniuser");
  EXPECT_TRUE(QFile::exists(Folder() + "settings.yaml"));
  EXPECT_TRUE(QFile::exists(Folder() + "settings.ini"));
}

// What one start left in the log (the process-wide logger, created here for these tests).
QString LogText() {
  // Without a logger the file name is empty, the open fails and the result is an empty string.
  // Lengths count decoded characters, not bytes, so a remembered position is valid only for text
  // from this same function.
  QFile f(Logger ? Logger->FilePath() : QString());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Raw bytes, because decoding would replace invalid UTF-8 and hide a change in such a file.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in the folder: a failed write must leave no temporary file behind.
QStringList Entries(const QString& folder) {
  // Hidden brings in names that begin with a dot, and System brings in FIFOs and broken links,
  // which a plain listing would omit.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

// Adds the logger to the inherited folder and environment clearing. Tests that read the log belong
// to this fixture, since its suite setup is what creates the logger.
class BadSettingsFile : public ConnectionSettings {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder outlives the individual tests that share the logger. It is separate
    // from the settings folder, otherwise the log file would show up in Entries.
    static QTemporaryDir logs;
    InitLogger("test_connectsettings.log", llDebug, {logs.path()});
  }
};

// Without a file the warning names the database and the account the program will use, after
// the command line and the environment have applied.
TEST_F(BadSettingsFile, no_file_warning_names_what_is_used) {
  const struct {
    QStringList Args;
    const char* Expect;
  } cases[] = {
      {{}, "No configuration file found; using built-in defaults (localhost:korvena, till_user)."},
      {{"dbname=db1:/data/x.fdb"},
       "No configuration file found; using the command line's database (db1:/data/x.fdb, "
       "till_user)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expect);
    qputenv("KORVENA_DBUSER", "till_user");  // read and removed by each start
    // The log keeps growing across cases, so only the text after this position belongs to the
    // coming start.
    const qsizetype before = LogText().size();
    Load(c.Args);
    const QString logged = LogText().mid(before);
    EXPECT_TRUE(logged.contains(QString::fromUtf8(c.Expect))) << logged.toStdString();
    // One start must warn once, even though the message depends on values settled from several
    // sources.
    EXPECT_EQ(logged.count(QStringLiteral("No configuration file found")), 1);
  }
}

// Each content must give an error naming its reason, with the file left byte for byte as it was.
TEST_F(BadSettingsFile, is_reported_kept_as_it_is_and_no_database_is_opened) {
  // The settings at the top are valid and the filler is a YAML comment, so size alone can cause
  // the refusal. The filler already equals the limit and the lines before it push the file over.
  const QByteArray tooLarge = "database:\n  name: /db/big.fdb\n  servers: [srv]\n" +
                              QByteArray(int(KMaxSettingsFileBytes), '#') + "\n";
  struct TCase {
    const char* Name;
    QByteArray Content;  // written as it is
    // Only a fragment, matched with contains. For garbage it stops before the line number, so the
    // parser may report any line.
    const char* Reason;  // in the user's message
  } cases[] = {
      {"garbage", "\x01\x02 ::: %%% [[[\n{{{\n", "помилка в рядку "},
      {"a scalar document", "just some words\n", "помилка в рядку 1"},
      {"a list item after an entry", "database:\n  name: x\n- servers\n", "помилка в рядку 3"},
      {"a sequence document", "- localhost\n- korvena\n", "вміст файлу не є набором налаштувань"},
      {"empty", "", "не вказано базу даних"},
      {"comments only", "# servers: [srv]\n\n", "не вказано базу даних"},
      {"database is a scalar", "database: srv:/db/x.fdb\n", "не вказано базу даних"},
      {"database without a name", "database:\n  username: x\n", "не вказано базу даних"},
      {"servers is a scalar", "database:\n  name: /db/x.fdb\n  servers: srv1\n",
       "значення \"database.servers\" має неправильний тип"},
      {"a server is a mapping", "database:\n  name: /db/x.fdb\n  servers:\n    - {host: a}\n",
       "значення \"database.servers\" має неправильний тип"},
      {"name is a list", "database:\n  name: [a, b]\n  servers: [srv1]\n",
       "значення \"database.name\" має неправильний тип"},
      {"password is a mapping",
       "database:\n  name: /db/x.fdb\n  servers: [srv1]\n  password:\n    a: 1\n",
       "значення \"database.password\" має неправильний тип"},
      {"profile is a list", "profile: [a]\ndatabase:\n  name: /db/x.fdb\n  servers: [srv1]\n",
       "значення \"profile\" має неправильний тип"},
      {"not UTF-8", "database:\n  name: /db/\xff\xfe.fdb\n  servers: [srv1]\n",
       "не в кодуванні UTF-8"},
      {"too large", tooLarge, "файл завеликий"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(Folder() + "settings.yaml");
    {
      // Written directly because Write takes a QString and encodes it, which could not produce the
      // invalid bytes of the UTF-8 case. The block closes the file before the load.
      QFile f(Folder() + "settings.yaml");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Content);
    }
    const qsizetype logBefore = LogText().size();
    // Also with a database on the command line: the credentials the file holds are unknown.
    const TConnectionSettings s = Load({"dbname=srv9:/db/other.fdb"});
    EXPECT_TRUE(s.SettingsError.contains(QString::fromUtf8(c.Reason)))
        << s.SettingsError.toStdString();
    EXPECT_TRUE(s.SettingsError.startsWith("Файл налаштувань \"" + Folder() +
                                           "settings.yaml\" не прочитано"));
    // The command line named srv9, yet nothing of it may remain: with empty connection fields the
    // caller has no target to open with unknown credentials.
    EXPECT_TRUE(s.Servers.isEmpty());
    EXPECT_TRUE(s.Database.isEmpty());
    EXPECT_TRUE(s.UserName.isEmpty());
    EXPECT_TRUE(s.Password.isEmpty());
    EXPECT_EQ(Bytes(Folder() + "settings.yaml"), c.Content);
    EXPECT_EQ(Entries(Folder()), QStringList{"settings.yaml"});
    EXPECT_TRUE(
        LogText().mid(logBefore).contains("[ERROR] Error reading " + Folder() + "settings.yaml: "));
  }
}

TEST_F(BadSettingsFile, a_fifo_or_a_folder_is_refused_without_waiting) {
  const QString path = Folder() + "settings.yaml";
  for (const char* kind : {"fifo", "folder"}) {
    SCOPED_TRACE(kind);
    // rmdir takes away an empty folder and remove takes away a FIFO, so the pair clears whichever
    // the previous round left. The call that does not fit fails without effect.
    QDir(Folder()).rmdir("settings.yaml");
    QFile::remove(path);
    if (QByteArray(kind) == "fifo") {
      // Opening a FIFO for reading normally waits for a writer, and there is none here, so the
      // loader has to check the file type first.
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else
      ASSERT_TRUE(QDir(Folder()).mkdir("settings.yaml"));
    const TConnectionSettings s = Load({});  // a FIFO read would block here for ever
    EXPECT_TRUE(s.SettingsError.contains("це не звичайний файл")) << s.SettingsError.toStdString();
    EXPECT_TRUE(s.Servers.isEmpty());
    // The object must still be what it was, not replaced by a freshly written regular file.
    EXPECT_EQ(QFileInfo(path).isDir(), QByteArray(kind) == "folder");
    EXPECT_EQ(QFileInfo(path).isFile(), false);
  }
  // The older settings.ini likewise.
  QDir(Folder()).rmdir("settings.yaml");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Folder() + "settings.ini").constData(), 0600), 0);
  const TConnectionSettings s = Load({});
  EXPECT_TRUE(s.SettingsError.contains("settings.ini\" не прочитано: це не звичайний файл"))
      << s.SettingsError.toStdString();
  EXPECT_TRUE(s.Servers.isEmpty());
  // A refused settings.ini must not be migrated into a new settings.yaml.
  EXPECT_FALSE(QFileInfo::exists(path));
}

// The legacy password makes the loader want to rewrite the file. When that write fails, the values
// already read still count and the start goes on, with the failure only logged.
TEST_F(BadSettingsFile, a_migration_that_cannot_write_keeps_the_file_and_goes_on) {
  const QString legacyPass = QString::fromLatin1(InvertBits("oldpass").toUtf8().toBase64());
  // Longer than the file size allowed below, which leaves the log room for its lines.
  const qint64 limit = QFileInfo(Logger->FilePath()).size() + 64 * 1024;
  // The padding comment is limit characters long, so the whole content exceeds the limit. It also
  // has to stay within KMaxSettingsFileBytes, or the load would be refused before any migration.
  const QByteArray content =
      ("database:\n  name: /db/shop.fdb\n  servers: [srv1]\n  password: " + legacyPass + "\n#" +
       QString(int(limit), u'x') + "\n")
          .toUtf8();
  // A full disk (the write stops after a few bytes) and a folder this user may not write in.
  for (const char* how : {"full disk", "read-only folder"}) {
    SCOPED_TRACE(how);
    // Done before the limit or the permissions change, since this write would fail under either of
    // them.
    Write("settings.yaml", QString::fromUtf8(content));
    const qsizetype logBefore = LogText().size();
    TConnectionSettings s;
    if (QByteArray(how) == "full disk") {
      // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
      // fails with an error that the loader can handle.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit old{};
      ::getrlimit(RLIMIT_FSIZE, &old);
      // Only the soft limit is lowered. The hard one stays, so the old value can be restored
      // without privileges.
      rlimit small = old;
      small.rlim_cur = rlim_t(limit);
      ::setrlimit(RLIMIT_FSIZE, &small);
      s = Load({});
      ::setrlimit(RLIMIT_FSIZE, &old);
    } else {
      // Root writes anywhere: the file-system user of this thread becomes an ordinary one.
      QFile::setPermissions(Folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
      // Readable by others because the load may run as another user, but writable by nobody, so
      // overwriting in place fails just as creating a file in the folder does.
      QFile::setPermissions(Folder() + "settings.yaml",
                            QFileDevice::ReadOwner | QFileDevice::ReadOther);
      const bool root = ::geteuid() == 0;
      // On Linux, moving the file-system user away from 0 also drops the capabilities that bypass
      // permission bits, and moving back restores them. The effective user stays root throughout.
      if (root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
      }
      s = Load({});
      if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
      }
      // Write access has to return before the next Write, and the folder needs it for the
      // temporary directory to be deleted at the end.
      QFile::setPermissions(Folder() + "settings.yaml",
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      QFile::setPermissions(
          Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A failed rewrite is not a settings error; that field is for files that could not be read.
    EXPECT_TRUE(s.SettingsError.isEmpty()) << s.SettingsError.toStdString();
    EXPECT_EQ(s.Servers, QStringList{"srv1"});
    EXPECT_EQ(s.Password, "oldpass");
    EXPECT_EQ(Bytes(Folder() + "settings.yaml"), content);
    EXPECT_EQ(Entries(Folder()), QStringList{"settings.yaml"});
    EXPECT_TRUE(LogText().mid(logBefore).contains(
        "[ERROR] Could not write settings.yaml during migration: "));
  }
}

// Both cases force a rewrite, one through the old credential form and one through the server
// inside the name.
TEST_F(ConnectionSettings, every_write_leaves_the_file_to_its_owner_only) {
  const QString legacyPass = QString::fromLatin1(InvertBits("oldpass").toUtf8().toBase64());
  struct TCase {
    const char* Name;
    QString Content;
  } cases[] = {
      {"legacy credential",
       "database:\n  name: /db/a.fdb\n  servers: [srv1]\n  password: " + legacyPass + "\n"},
      {"older layout", "database:\n  name: srvA:/db/old.fdb\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("settings.yaml", c.Content);
    // Starting wide open shows that the rewrite narrows the permissions instead of copying them
    // from the old file.
    QFile::setPermissions(Folder() + "settings.yaml",
                          QFileDevice::Permissions(0x6666));  // rw for everyone
    Load({});
    // Proves that a write took place; otherwise the permission check would be judging the test's
    // own file.
    EXPECT_NE(Read("settings.yaml"), c.Content);
    // Qt reports the User bits for the current process next to the Owner bits, so both sets appear
    // for a file it owns.
    EXPECT_EQ(QFile::permissions(Folder() + "settings.yaml"),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    EXPECT_EQ(Entries(Folder()), QStringList{"settings.yaml"});
  }
  // The rewritten older layout holds no credential the file did not: the installation's
  // default password stays out of it.
  const QString rewritten = Read("settings.yaml");
  EXPECT_TRUE(rewritten.contains("servers:")) << rewritten.toStdString();
  EXPECT_FALSE(rewritten.contains("password")) << rewritten.toStdString();
  EXPECT_FALSE(rewritten.contains("username")) << rewritten.toStdString();
  // The default password is still applied in memory at each start, even though the file does not
  // hold it.
  EXPECT_EQ(Load({}).Password, "deploy-default");
}

// Calls the loader directly because Load would build its inputs from the environment. The process
// variables hold different values, so any mix-up shows in the results.
TEST_F(ConnectionSettings, inputs_handed_over_stand_for_the_process_command_line_and_environment) {
  Write("settings.yaml", YamlWithServers("[srv1]"));
  qputenv("KORVENA_DBPASS", "from-process");
  qputenv("KORVENA_PROFILE", "from-process");
  TStartupInputs inputs;
  inputs.Arguments = {"dbname=srv9:/db/test.fdb", "showdbinfo"};
  inputs.Profile = "handed";
  inputs.DbUser = "tester";
  inputs.DbPass = "secret";
  inputs.Token = "tok";
  TConnectionSettings s = LoadConnectionSettings({Folder(), inputs, true, "deploy-default"});
  EXPECT_EQ(s.Servers, QStringList{"srv9"});
  EXPECT_EQ(s.Database, "/db/test.fdb");
  EXPECT_EQ(s.UserName, "tester");
  EXPECT_EQ(s.Password, "secret");
  EXPECT_EQ(s.ProfileName, "handed");
  EXPECT_EQ(s.AuthToken, "tok");
  EXPECT_TRUE(s.ShowDBInfo);
  // The process's own variables were neither read nor removed.
  EXPECT_EQ(qEnvironmentVariable("KORVENA_DBPASS"), "from-process");
  EXPECT_EQ(qEnvironmentVariable("KORVENA_PROFILE"), "from-process");
  // Handed without credentials: the stored ones.
  inputs.DbUser.clear();
  // Empty credentials count as not given, so the next load takes the file's pair, while the other
  // handed-over inputs remain set.
  inputs.DbPass.clear();
  s = LoadConnectionSettings({Folder(), inputs, true, "deploy-default"});
  EXPECT_EQ(s.UserName, "shopuser");
  EXPECT_EQ(s.Password, "shoppass");
}
