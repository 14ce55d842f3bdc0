#pragma once
// What the database benchmarks share: the server started by scripts/db, a fresh database made
// from the template and seeded by isql, the start-up inputs of a main window on it, and one
// scoped statement on the main window's write transaction. Header-only; a benchmark defines
// KORVENA_SOURCE_DIR. Failures end the process with a message (a benchmark has no caller).
#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "f_parentmain.h"
#include "u_fbquery.h"

namespace KorvenaBench {

inline QString Script(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(KORVENA_SOURCE_DIR "/scripts/db"), args);
  if (!p.waitForFinished(300000) || p.exitCode() != 0) {
    std::fprintf(stderr, "scripts/db %s failed: %s\n", qPrintable(args.join(' ')), p.readAllStandardError().constData());
    std::exit(1);
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A fresh database /tmp/korvena-bench-<name>-<pid>.fdb with `seed` run on it; its path.
inline QString CreateDatabase(const QString& name, const QString& seed) {
  Script({"start"});
  const QString path = QStringLiteral("/tmp/korvena-bench-%1-%2.fdb").arg(name).arg(QCoreApplication::applicationPid());
  Script({"template", path});
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"), {"-q", "-b", "-user", qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"), "-password",
                                         Script({"password"}), "localhost:" + path});
  isql.write(seed.toUtf8());
  isql.closeWriteChannel();
  if (!isql.waitForFinished(120000) || isql.exitCode() != 0) {
    std::fprintf(stderr, "seeding failed: %s\n", isql.readAllStandardError().constData());
    std::exit(1);
  }
  return path;
}

inline TStartupInputs Inputs(const QString& path) {
  TStartupInputs inputs;
  inputs.Arguments = {QStringLiteral("dbname=localhost:") + path};
  inputs.DbUser = qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA");
  inputs.DbPass = Script({"password"});
  return inputs;
}

inline void Exec(TfrmParentMain* main, const QString& sql, const TFbParamList& params = {}) {
  TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(), sql, params);
}

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace KorvenaBench
