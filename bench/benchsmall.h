#pragma once
// A benchmark's small mode: `--small` on the command line (or KORVENA_BENCH_SMALL=1) runs it on a
// few thousand rows for one round, with no timing goal, so that the tests run every benchmark's
// statements, schema names and last lines on each change; the full runs stay in scripts/bench.
// A small run makes its databases anew and removes them. Header-only, Qt Core.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace KorvenaBench {

// Set once by TakeSmall, before anything is made.
inline bool GSmall = false;

// The databases of this run, removed when it ends: by returning from main, by std::exit (a
// failed step) or by an exception nobody caught, the last two of which unwind no scopes. Never
// freed: the exit handlers use it last.
inline std::vector<QByteArray>& ThrowAwayFiles() {
  static auto* files = new std::vector<QByteArray>;
  return *files;
}

inline void RemoveThrowAwayFiles() {
  for (const QByteArray& f : ThrowAwayFiles()) ::unlink(f.constData());
  ThrowAwayFiles().clear();
}

inline std::terminate_handler GTerminate = nullptr;

// Reads and takes `--small` out of argv (Google Benchmark and Qt refuse flags they do not know);
// sets up the removal of the run's databases on every way out.
inline bool TakeSmall(int& argc, char** argv) {
  std::atexit(RemoveThrowAwayFiles);
  GTerminate = std::set_terminate([] {
    RemoveThrowAwayFiles();
    if (GTerminate) GTerminate();
    std::abort();
  });
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0)
      GSmall = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  if (qEnvironmentVariableIntValue("KORVENA_BENCH_SMALL") > 0) GSmall = true;
  return GSmall;
}

// `full` in a full run, `small` in a small one.
inline int Size(int full, int small) { return GSmall ? small : full; }

// A copy of the tests' template database at path when KORVENA_BENCH_TEMPLATE names one (CTest
// passes it, so that a small run needs no schema build of its own); false when there is none.
inline bool CopyTemplate(const QString& path) {
  const QString source = qEnvironmentVariable("KORVENA_BENCH_TEMPLATE");
  if (source.isEmpty() || !QFileInfo::exists(source)) return false;
  QFile::remove(path);
  if (!QFile::copy(source, path)) return false;
  // The server opens the file as its own user.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther);
  return true;
}

// The database at path is this run's own: it goes when the run ends, however it ends.
inline void RemoveAtExit(const QString& path) {
  ThrowAwayFiles().push_back(QFile::encodeName(path));
}

}  // namespace KorvenaBench
