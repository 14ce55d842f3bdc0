// The program's lifecycle as the database drives it, with the real Dorva binary against this
// executable's database: a restart commanded by srv_reconnect_*, and self-update from
// S_BINARIES with builds published by scripts/publish-build.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include "testdatabase.h"
#include "testprocess.h"

namespace {

using KorvenaTest::TestDatabase;

constexpr char kReady[] = "Application initialised successfully.";

// A running Dorva's log: the program writes to the first of its log folders that it can hold,
// so every candidate is read from the size it had before the start. Other test executables may
// run Dorva at the same time (one file per process while it runs): only the runs that connect
// to this executable's database count, a run being the lines from one "Starting program" on.
class TProgramLog {
 public:
  TProgramLog(const QString& programFolder) : FProgramFolder(programFolder) {}

  void Mark() {
    FStarted = QDateTime::currentDateTime();
    FOffsets.clear();
    for (const QString& folder : Folders())
      for (int n = 1; n <= kInstances; ++n) FOffsets << QFileInfo(Name(folder, FStarted, n)).size();
  }

  QString Since() const {
    QString ours;
    const QStringList folders = Folders();
    static const QRegularExpression start(QStringLiteral("(?=^.*\\[INFO \\] Starting program \")"),
                                          QRegularExpression::MultilineOption);
    for (int i = 0; i < folders.size(); ++i) {
      // A run may cross into later minutes, each naming its own file; a program started while
      // another holds the minute's file writes one of its own ("-2", "-3", ...).
      for (int minute = 0; minute <= 3; ++minute) {
        for (int n = 1; n <= kInstances; ++n) {
          QFile f(Name(folders[i], FStarted.addSecs(60 * minute), n));
          if (!f.open(QIODevice::ReadOnly)) continue;
          if (minute == 0) f.seek(FOffsets.value(i * kInstances + n - 1));
          const QString text = QString::fromUtf8(f.readAll());
          for (const QString& run : text.split(start))
            if (run.contains("Connecting to localhost:" + TestDatabase().Path + "\r\n"))
              ours += run;
        }
      }
    }
    return ours;
  }

  int Count(const QString& text) const { return int(Since().count(text)); }

  bool WaitFor(const QString& text, int times = 1, int timeoutMs = 40000) const {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      if (Count(text) >= times) return true;
      QThread::msleep(100);
    }
    return false;
  }

 private:
  QStringList Folders() const {
    return {QStringLiteral("/var/lib/Korvena/Logs"), FProgramFolder + QStringLiteral("/Logs"),
            qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share") +
                "/Korvena/Logs"};
  }
  static constexpr int kInstances = 6;
  static QString Name(const QString& folder, const QDateTime& at, int instance) {
    const QString suffix = instance == 1 ? QString() : QStringLiteral("-%1").arg(instance);
    return folder + "/app_dorva" + at.toString("yyyyMMddHHmm") + suffix + ".log";
  }

  QString FProgramFolder;
  QDateTime FStarted;
  QList<qint64> FOffsets;
};

// The ids of the processes whose program file is `path` (a restarted program is not our
// child, so it is found by its attachment to the database, as the server reports it).
QList<qint64> AttachedPids(const QString& path) {
  const QString out = KorvenaTest::RunIsql(
      QStringLiteral("set list on; select mon$remote_pid as pid from mon$attachments "
                     "where mon$attachment_id <> current_connection and mon$remote_process = '%1';")
          .arg(QString(path).replace('\'', "''")));
  QList<qint64> pids;
  static const QRegularExpression row(QStringLiteral("PID\\s+(\\d+)"));
  for (auto it = row.globalMatch(out); it.hasNext();) pids << it.next().captured(1).toLongLong();
  return pids;
}

qint64 WaitForOtherPid(const QString& path, qint64 notThis, int timeoutMs = 40000) {
  for (int waited = 0; waited < timeoutMs; waited += 200) {
    for (qint64 pid : AttachedPids(path))
      if (pid != notThis) return pid;
    QThread::msleep(200);
  }
  return 0;
}

// The argument list of a running process, as the kernel keeps it (without the program).
QStringList CommandLine(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray raw = f.readAll();
  if (raw.endsWith('\0')) raw.chop(1);
  QStringList args;
  for (const QByteArray& part : raw.split('\0')) args << QString::fromLocal8Bit(part);
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

bool Alive(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray stat = f.readAll();
  const qsizetype close = stat.lastIndexOf(')');
  return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// Ends a restarted program as the server would: srv_disconnect_app_dorva; killed when it stays.
void EndDetached(qint64 pid) {
  if (pid <= 0) return;
  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_disconnect_app_dorva'); commit;");
  for (int waited = 0; waited < 20000 && Alive(pid); waited += 100) QThread::msleep(100);
  if (Alive(pid)) ::kill(pid_t(pid), SIGKILL);
}

// A restarted program that the test must end whatever happens.
struct TDetached {
  qint64 Pid = 0;
  ~TDetached() { EndDetached(Pid); }
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes, bool executable) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
  f.close();
  if (executable)
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::ExeOther);
  return true;
}

// The program file with its build number rewritten in place: every digit of the build becomes
// `digit` ('0': an older build than any, '9': a newer one), so the file keeps its length and
// its version record stays well-formed. Returns the new build, -1 when the record is missing.
int RewriteBuild(QByteArray& program, char digit) {
  int build = -1;
  const QByteArray marker = QByteArray("KORVENA-FILE") + "-VERSION:";
  static const QRegularExpression version(
      QStringLiteral("^\\d{1,9}\\.\\d{1,9}\\.\\d{1,9}\\.(\\d{1,9})$"));
  for (qsizetype at = program.indexOf(marker); at >= 0; at = program.indexOf(marker, at + 1)) {
    const qsizetype from = at + marker.size();
    const qsizetype end = program.indexOf('\0', from);
    if (end < 0 || end - from > 48) continue;
    const auto m = version.match(QString::fromLatin1(program.mid(from, end - from)));
    if (!m.hasMatch()) continue;
    const qsizetype digits = m.capturedLength(1);
    for (qsizetype i = end - digits; i < end; ++i) program[i] = digit;
    build = QByteArray(int(digits), digit).toInt();
  }
  return build;
}

// The program's output goes to files: a restarted program inherits them from the first one and
// outlives the pipes of its QProcess.
void KeepOutput(QProcess& p, const QString& folder) {
  p.setStandardOutputFile(folder + "/stdout.txt", QIODevice::Append);
  p.setStandardErrorFile(folder + "/stderr.txt", QIODevice::Append);
}

struct TKeyPair {
  QString Private, Public;
};

TKeyPair MakeKeyPair(const QString& folder, const QString& name) {
  TKeyPair keys{folder + "/" + name + "-private.pem", folder + "/" + name + "-public.pem"};
  QProcess gen;
  gen.start("openssl", {"genpkey", "-algorithm", "ed25519", "-out", keys.Private});
  gen.waitForFinished(20000);
  QProcess pub;
  pub.start("openssl", {"pkey", "-in", keys.Private, "-pubout", "-out", keys.Public});
  pub.waitForFinished(20000);
  return keys;
}

class ProgramLifecycle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    KorvenaTest::RunIsql(
        "update or insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(800, 'host', '127.0.0.1', 'location:\n  storage: 1\n') matching (id); commit;");
  }

  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FKeys = MakeKeyPair(FDir.path(), "publisher");
    ASSERT_TRUE(QFile::exists(FKeys.Public)) << "openssl could not make an Ed25519 key";
    KorvenaTest::RunIsql("delete from s_binaries; commit;");
  }

  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVENA_DBUSER", TestDatabase().User);
    env.insert("KORVENA_DBPASS", TestDatabase().Password);
    env.insert("KORVENA_AUTO_ANSWER", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVENA_UPDATE_PUBLIC_KEY", FKeys.Public);
    return env;
  }

  // scripts/publish-build FILE DATABASE with the private key of `keys`.
  KorvenaTest::TProgramRun Publish(const QString& file, const TKeyPair& keys) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVENA_UPDATE_PRIVATE_KEY", keys.Private);
    env.insert("KORVENA_UPDATE_PUBLIC_KEY", keys.Public);
    env.insert("KORVENA_BUILD_DIR", KorvenaTest::BinaryDir());
    env.insert("KORVENA_DBUSER", TestDatabase().User);
    env.insert("KORVENA_DBPASS", TestDatabase().Password);
    return KorvenaTest::RunProgram(KorvenaTest::SourceDir() + "/scripts/publish-build",
                                   {file, TestDatabase().ConnectString}, env, 120000);
  }

  // Stores a row as it is, for rows that no publisher would make.
  void PutRow(const QString& name, const QString& build, const QString& file,
              const QString& signature) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVENA_DBUSER", TestDatabase().User);
    env.insert("KORVENA_DBPASS", TestDatabase().Password);
    const auto run = KorvenaTest::RunProgram(
        "putbinary", {TestDatabase().ConnectString, name, build, file, signature}, env, 60000);
    ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
  }

  // An older and a newer copy of Dorva, each named "dorva" in a folder of its own.
  void MakeBuilds() {
    // Without debug sections the copies are a few megabytes: quicker to sign, store and fetch.
    const QString stripped = FDir.path() + "/dorva-stripped";
    QProcess strip;
    strip.start("strip", {"--strip-all", "-o", stripped, KorvenaTest::BinaryDir() + "/bin/dorva"});
    strip.waitForFinished(60000);
    QByteArray program = ReadAll(stripped);
    if (program.isEmpty()) program = ReadAll(KorvenaTest::BinaryDir() + "/bin/dorva");
    ASSERT_FALSE(program.isEmpty());
    QByteArray older = program, newer = program;
    FOldBuild = RewriteBuild(older, '0');
    FNewBuild = RewriteBuild(newer, '9');
    ASSERT_GE(FOldBuild, 0) << "the program has no version record";
    ASSERT_GT(FNewBuild, FOldBuild);
    ASSERT_TRUE(QDir().mkpath(FDir.path() + "/install"));
    ASSERT_TRUE(QDir().mkpath(FDir.path() + "/release"));
    FInstalled = FDir.path() + "/install/dorva";
    FRelease = FDir.path() + "/release/dorva";
    ASSERT_TRUE(WriteAll(FInstalled, older, true));
    ASSERT_TRUE(WriteAll(FRelease, newer, true));
    FOlder = older;
    FNewer = newer;
  }

  QTemporaryDir FDir;
  TKeyPair FKeys;
  int FOldBuild = -1, FNewBuild = -1;
  QString FInstalled, FRelease;
  QByteArray FOlder, FNewer;
};

}  // namespace

TEST_F(ProgramLifecycle, srv_reconnect_restarts_the_program_with_its_arguments_unchanged) {
  const QString program = KorvenaTest::BinaryDir() + "/bin/dorva";
  // An argument with blanks and Cyrillic letters must reach the new process as one argument.
  const QStringList args{"dbname=" + TestDatabase().ConnectString,
                         QString::fromUtf8("note=два слова"), "loglevel=debug"};
  TProgramLog log(KorvenaTest::BinaryDir() + "/bin");
  log.Mark();
  QProcess p;
  KeepOutput(p, FDir.path());
  p.setProcessEnvironment(Env());
  p.start(program, args);
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(log.WaitFor(kReady)) << log.Since().toStdString();
  const qint64 first = p.processId();

  // Another program's command is ignored.
  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_reconnect_app_vimo'); commit;");
  EXPECT_FALSE(p.waitForFinished(2000));

  KorvenaTest::RunIsql("execute procedure srv_post_event('srv_reconnect_app_dorva'); commit;");
  ASSERT_TRUE(p.waitForFinished(20000)) << "Dorva did not restart on srv_reconnect_app_dorva";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);

  const qint64 second = WaitForOtherPid(program, first);
  TDetached guard{second};
  ASSERT_GT(second, 0) << "no new Dorva attached to the database: " << log.Since().toStdString();
  EXPECT_EQ(CommandLine(second), args);
  EXPECT_TRUE(log.WaitFor(kReady, 2)) << log.Since().toStdString();
  // A restart does not save the user's settings (nobody logged in) and does not ask anything.
  EXPECT_EQ(log.Count("Saved settings for user id"), 0);
  EndDetached(second);
  guard.Pid = 0;
  EXPECT_FALSE(Alive(second));
}

TEST_F(ProgramLifecycle, a_signed_newer_build_replaces_the_program_and_restarts_it) {
  MakeBuilds();
  if (HasFatalFailure()) return;
  const auto published = Publish(FRelease, FKeys);
  ASSERT_EQ(published.ExitCode, 0)
      << published.StdErr.toStdString() << published.StdOut.toStdString();
  const QString rows = KorvenaTest::RunIsql(
      "set list on; select binary_name, binary_build, octet_length(binary_body) as body_size, "
      "char_length(binary_signature) as sig_size from s_binaries;");
  EXPECT_TRUE(
      rows.contains(QRegularExpression(QStringLiteral("BINARY_BUILD\\s+%1\\b").arg(FNewBuild))))
      << rows.toStdString();
  // Ed25519 signatures are 64 bytes: 88 characters of base64.
  EXPECT_TRUE(rows.contains(QRegularExpression("SIG_SIZE\\s+88\\b"))) << rows.toStdString();

  TProgramLog log(FDir.path() + "/install");
  log.Mark();
  QProcess p;
  KeepOutput(p, FDir.path());
  p.setProcessEnvironment(Env());
  const QStringList args{"dbname=" + TestDatabase().ConnectString};
  p.start(FInstalled, args);
  ASSERT_TRUE(p.waitForStarted(10000));
  const qint64 first = p.processId();
  ASSERT_TRUE(p.waitForFinished(40000)) << "the updated program did not restart";
  EXPECT_EQ(p.exitCode(), 0);

  const qint64 restarted = WaitForOtherPid(FInstalled, first);
  TDetached guard{restarted};
  ASSERT_GT(restarted, 0) << log.Since().toStdString();
  EXPECT_TRUE(log.WaitFor(kReady)) << log.Since().toStdString();
  EXPECT_EQ(CommandLine(restarted), args);
  EXPECT_EQ(ReadAll(FInstalled), FNewer) << "the program file is not the published build";
  EXPECT_EQ(ReadAll(FInstalled + ".prev"), FOlder) << "the previous file is not kept";
  EXPECT_TRUE(QFileInfo(FInstalled).isExecutable());
  EXPECT_FALSE(QFile::exists(FInstalled + ".new"));
  const QString text = log.Since();
  EXPECT_TRUE(text.contains(QStringLiteral("[INFO ] Updating dorva from build %1").arg(FOldBuild)))
      << text.toStdString();
  EXPECT_TRUE(
      text.contains(QStringLiteral("[INFO ] Downloaded update for dorva build %1").arg(FNewBuild)));
  // The new build is up to date: it updates nothing and starts once.
  EXPECT_EQ(log.Count("Downloaded update for"), 1);
  EXPECT_EQ(log.Count(kReady), 1);
}

TEST_F(ProgramLifecycle, a_row_without_a_valid_signature_is_skipped_and_the_program_goes_on) {
  MakeBuilds();
  if (HasFatalFailure()) return;
  const TKeyPair stranger = MakeKeyPair(FDir.path(), "stranger");
  QByteArray tampered = FNewer;
  tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x5a);
  const QString tamperedFile = FDir.path() + "/tampered";
  ASSERT_TRUE(WriteAll(tamperedFile, tampered, false));
  // The signature of the genuine build, to go with the tampered body.
  const auto genuine = Publish(FRelease, FKeys);
  ASSERT_EQ(genuine.ExitCode, 0) << genuine.StdErr.toStdString();
  const QString goodSignature =
      KorvenaTest::RunIsql("set list on; select binary_signature from s_binaries;")
          .section(QRegularExpression("BINARY_SIGNATURE\\s+"), 1)
          .trimmed();
  ASSERT_EQ(goodSignature.size(), 88);

  struct TCase {
    const char* Name;
    std::function<void()> Store;
  };
  const std::vector<TCase> cases = {
      {"unsigned", [&] { PutRow("dorva", QString::number(FNewBuild), FRelease, QString()); }},
      {"signed by another key",
       [&] {
         const auto run = Publish(FRelease, stranger);
         ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
       }},
      {"body changed after signing",
       [&] { PutRow("dorva", QString::number(FNewBuild), tamperedFile, goodSignature); }},
      {"signature of another build number",
       [&] { PutRow("dorva", QString::number(FNewBuild - 1), FRelease, goodSignature); }},
      {"not base64",
       [&] { PutRow("dorva", QString::number(FNewBuild), FRelease, "***not a signature***"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    KorvenaTest::RunIsql("delete from s_binaries; commit;");
    c.Store();
    if (HasFatalFailure()) return;
    TProgramLog log(FDir.path() + "/install");
    log.Mark();
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(FInstalled, {"dbname=" + TestDatabase().ConnectString});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool ready = log.WaitFor(kReady);
    const QString text = log.Since();
    EXPECT_TRUE(ready) << text.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.state(), QProcess::Running) << "the program did not go on";
    EXPECT_TRUE(text.contains("[ERROR] Error updating dorva to build ")) << text.toStdString();
    EXPECT_TRUE(text.contains("the stored file has no valid signature; skipped"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Downloaded update for"));
    EXPECT_EQ(ReadAll(FInstalled), FOlder) << "the program file was replaced";
    EXPECT_FALSE(QFile::exists(FInstalled + ".prev"));
    p.kill();
    p.waitForFinished(10000);
  }
}

TEST_F(ProgramLifecycle, publish_build_refuses_what_no_program_would_take) {
  MakeBuilds();
  if (HasFatalFailure()) return;
  // A key that is not the installation's: refused before anything is stored.
  const TKeyPair stranger = MakeKeyPair(FDir.path(), "stranger");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVENA_UPDATE_PRIVATE_KEY", stranger.Private);
  env.insert("KORVENA_UPDATE_PUBLIC_KEY", FKeys.Public);
  env.insert("KORVENA_BUILD_DIR", KorvenaTest::BinaryDir());
  env.insert("KORVENA_DBUSER", TestDatabase().User);
  env.insert("KORVENA_DBPASS", TestDatabase().Password);
  const QString script = KorvenaTest::SourceDir() + "/scripts/publish-build";
  auto run = KorvenaTest::RunProgram(script, {FRelease, TestDatabase().ConnectString}, env, 60000);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.StdErr.contains("does not verify with the public key"))
      << run.StdErr.toStdString();
  // No key at all.
  env.remove("KORVENA_UPDATE_PRIVATE_KEY");
  run = KorvenaTest::RunProgram(script, {FRelease, TestDatabase().ConnectString}, env, 60000);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.StdErr.contains("KORVENA_UPDATE_PRIVATE_KEY")) << run.StdErr.toStdString();
  // A file without a version record is not a program.
  const QString notes = FDir.path() + "/notes.txt";
  ASSERT_TRUE(WriteAll(notes, "just text\n", false));
  env.insert("KORVENA_UPDATE_PRIVATE_KEY", FKeys.Private);
  run = KorvenaTest::RunProgram(script, {notes, TestDatabase().ConnectString}, env, 60000);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.StdErr.contains("has no version record")) << run.StdErr.toStdString();
  const QString count = KorvenaTest::RunIsql("set list on; select count(*) as n from s_binaries;");
  EXPECT_TRUE(count.contains(QRegularExpression("N\\s+0\\b"))) << count.toStdString();
}

TEST_F(ProgramLifecycle, a_signed_companion_file_is_written_beside_the_program) {
  MakeBuilds();
  if (HasFatalFailure()) return;
  // The program row is the running build, so only the companion is new.
  const QString current = FDir.path() + "/current";
  ASSERT_TRUE(QDir().mkpath(current));
  ASSERT_TRUE(WriteAll(current + "/dorva", FOlder, true));
  auto run = Publish(current + "/dorva", FKeys);
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
  const QString companion = FDir.path() + "/release/readme.txt";
  const QByteArray text = QString::fromUtf8("Нова версія\n").toUtf8();
  ASSERT_TRUE(WriteAll(companion, text, false));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVENA_UPDATE_PRIVATE_KEY", FKeys.Private);
  env.insert("KORVENA_UPDATE_PUBLIC_KEY", FKeys.Public);
  env.insert("KORVENA_BUILD_DIR", KorvenaTest::BinaryDir());
  env.insert("KORVENA_DBUSER", TestDatabase().User);
  env.insert("KORVENA_DBPASS", TestDatabase().Password);
  run = KorvenaTest::RunProgram(
      KorvenaTest::SourceDir() + "/scripts/publish-build",
      {"--companion-of", "dorva", companion, TestDatabase().ConnectString}, env, 60000);
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();

  TProgramLog log(FDir.path() + "/install");
  log.Mark();
  QProcess p;
  p.setProcessEnvironment(Env());
  p.start(FInstalled, {"dbname=" + TestDatabase().ConnectString});
  ASSERT_TRUE(p.waitForStarted(10000));
  EXPECT_TRUE(log.WaitFor(kReady)) << log.Since().toStdString();
  EXPECT_EQ(p.state(), QProcess::Running);
  EXPECT_EQ(ReadAll(FDir.path() + "/install/readme.txt"), text) << log.Since().toStdString();
  EXPECT_EQ(ReadAll(FInstalled), FOlder);
  p.kill();
  p.waitForFinished(10000);
}

TEST_F(ProgramLifecycle, a_signed_body_of_another_build_is_rolled_back_and_no_restart_follows) {
  MakeBuilds();
  if (HasFatalFailure()) return;
  // A publisher's mistake: the row says the newer build, the body is another one. The
  // signature is valid, so only the build check after writing can stop a restart loop.
  QByteArray other = FOlder;
  const int otherBuild = RewriteBuild(other, '1');
  const QString message = FDir.path() + "/message";
  ASSERT_TRUE(WriteAll(message, "dorva\n" + QByteArray::number(FNewBuild) + "\n" + other, false));
  QProcess sign;
  sign.start("openssl", {"pkeyutl", "-sign", "-inkey", FKeys.Private, "-rawin", "-in", message});
  ASSERT_TRUE(sign.waitForFinished(30000));
  const QString signature = QString::fromLatin1(sign.readAllStandardOutput().toBase64());
  ASSERT_EQ(signature.size(), 88) << sign.readAllStandardError().toStdString();
  const QString body = FDir.path() + "/other-body";
  ASSERT_TRUE(WriteAll(body, other, false));
  PutRow("dorva", QString::number(FNewBuild), body, signature);
  if (HasFatalFailure()) return;

  TProgramLog log(FDir.path() + "/install");
  log.Mark();
  QProcess p;
  p.setProcessEnvironment(Env());
  p.start(FInstalled, {"dbname=" + TestDatabase().ConnectString});
  ASSERT_TRUE(p.waitForStarted(10000));
  EXPECT_TRUE(log.WaitFor(kReady)) << log.Since().toStdString();
  EXPECT_EQ(p.state(), QProcess::Running) << "the program restarted or ended";
  EXPECT_TRUE(log.Since().contains(
      QStringLiteral("[ERROR] Error updating dorva to build %1: the stored file is build %2; "
                     "the previous file is kept")
          .arg(FNewBuild)
          .arg(otherBuild)))
      << log.Since().toStdString();
  EXPECT_EQ(ReadAll(FInstalled), FOlder);
  EXPECT_TRUE(QFileInfo(FInstalled).isExecutable());
  EXPECT_FALSE(QFile::exists(FInstalled + ".prev"));
  EXPECT_EQ(log.Count(kReady), 1);
  p.kill();
  p.waitForFinished(10000);
}
