#pragma once
// What the database benchmarks share: the server started by scripts/db, a fresh database made
// from the template and seeded by isql, a large database kept between runs, the start-up inputs
// of a main window on it, and one scoped statement on the main window's write transaction.
// Header-only; a benchmark defines KORVENA_SOURCE_DIR. Failures end the process with a message
// (a benchmark has no caller).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "benchsmall.h"
#include "main/f_parentmain.h"
#include "u_fbquery.h"

namespace KorvenaBench {

inline QString Script(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(KORVENA_SOURCE_DIR "/scripts/db"), args);
  // Making a kept database of a million goods takes minutes on a loaded machine.
  if (!p.waitForFinished(1800000) || p.exitCode() != 0) {
    std::fprintf(stderr, "scripts/db %s failed: %s\n", qPrintable(args.join(' ')),
                 p.readAllStandardError().constData());
    std::exit(1);
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs `seed` by isql on the database at path. A batch of a large database takes minutes on a
// loaded machine; a failure names the database, what isql said on both channels, and whether
// it ended, crashed or ran out of time.
inline void RunSeed(const QString& path, const QString& seed) {
  constexpr int kSeconds = 1800;
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"),
             {"-q", "-b", "-user", qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"), "-password",
              Script({"password"}), "localhost:" + path});
  isql.write(seed.toUtf8());
  isql.closeWriteChannel();
  const bool finished = isql.waitForFinished(kSeconds * 1000);
  if (finished && isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0) return;
  QString how;
  if (isql.error() == QProcess::FailedToStart)
    how = QStringLiteral("isql-fb did not start: ") + isql.errorString();
  else if (!finished)
    how = QStringLiteral("isql-fb did not finish in %1 s").arg(kSeconds);
  else if (isql.exitStatus() != QProcess::NormalExit)
    how = QStringLiteral("isql-fb crashed");
  else
    how = QStringLiteral("isql-fb exit code %1").arg(isql.exitCode());
  if (!finished) {
    isql.kill();
    isql.waitForFinished(10000);
  }
  const QByteArray said = (isql.readAllStandardError() + isql.readAllStandardOutput()).trimmed();
  std::fprintf(stderr, "seeding %s failed (%s): %s\n", qPrintable(path), qPrintable(how),
               said.isEmpty() ? "isql-fb said nothing" : said.constData());
  std::exit(1);
}

// A database at path made from db/ for this run alone (removed when it ends): a copy of the
// tests' template when CTest gives one, else made by scripts/db.
inline void MakeFromTemplate(const QString& path) {
  RemoveAtExit(path);
  if (!CopyTemplate(path)) Script({"template", path});
}

// A fresh database /tmp/korvena-bench-<name>-<pid>.fdb with `seed` run on it, removed when the
// run ends; its path.
inline QString CreateDatabase(const QString& name, const QString& seed) {
  Script({"start"});
  const QString path = QStringLiteral("/tmp/korvena-bench-%1-%2.fdb")
                           .arg(name)
                           .arg(QCoreApplication::applicationPid());
  MakeFromTemplate(path);
  RunSeed(path, seed);
  return path;
}

inline TStartupInputs Inputs(const QString& path) {
  TStartupInputs inputs;
  inputs.Arguments = {QStringLiteral("dbname=localhost:") + path};
  inputs.DbUser = qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA");
  inputs.DbPass = Script({"password"});
  return inputs;
}

// The back office's main window as a benchmark opens it.
class TBackOfficeMain : public TfrmParentMain {
 public:
  TBackOfficeMain() : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Дорва")) {}
};

// A main window on path, logged in as the administrator and shown.
template <class TMain = TBackOfficeMain>
std::unique_ptr<TMain> OpenMain(const QString& path) {
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(Inputs(path));
  main->Session().SetUser(1, 3);
  main->show();
  return main;
}

// The folder of the databases kept between runs (KORVENA_BENCH_DIR, /var/tmp/korvena-bench).
// A small run keeps nothing: its databases go to /tmp under the run's pid (KeptPath).
inline QString KeptFolder() {
  const QString folder =
      qEnvironmentVariable("KORVENA_BENCH_DIR", QStringLiteral("/var/tmp/korvena-bench"));
  QDir().mkpath(folder);
  return folder;
}

// Where the kept database `name` ("goods-1m.fdb") lives: in the kept folder, or for a small run
// /tmp/korvena-bench-small-<pid>-<name>, which the run removes.
inline QString KeptPath(const QString& name) {
  if (GSmall)
    return QStringLiteral("/tmp/korvena-bench-small-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(name);
  return KeptFolder() + QLatin1Char('/') + name;
}

// A large database kept at path between runs: made once (scripts/db create, `seed` by isql, then
// `fill` through a main window) and marked ready only when complete, so that an interrupted
// making starts over. A small run makes it anew from the template and marks nothing.
inline void MakeKeptDatabase(const QString& path, const char* what, const QString& seed,
                             const std::function<void(TfrmParentMain*)>& fill) {
  if (GSmall) {
    MakeFromTemplate(path);
    RunSeed(path, seed);
    std::unique_ptr<TBackOfficeMain> main = OpenMain(path);
    fill(main.get());
    return;
  }
  const QString ready = path + QStringLiteral(".ready");
  if (QFile::exists(path) && QFile::exists(ready)) return;
  QFile::remove(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  std::fprintf(stderr, "making %s in %s (once) ...\n", what, qPrintable(path));
  Script({"create", path});
  RunSeed(path, seed);
  {
    std::unique_ptr<TBackOfficeMain> main = OpenMain(path);
    fill(main.get());
  }
  QFile f(ready);
  f.open(QIODevice::WriteOnly);
}

inline void Exec(TfrmParentMain* main, const QString& sql, const TFbParamList& params = {}) {
  TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(), sql, params);
}

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace KorvenaBench
