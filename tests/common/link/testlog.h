#pragma once
// The process logger pointed at a temporary folder, so that tests can read what was logged.
#include "core/u_logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace KorvenaTest {

inline QString TestLogText() {
  static QTemporaryDir dir;
  if (!Logger)
    Logger = new TThreadSafeLogger(QStringLiteral("link-test.log"), llDebug, {dir.path()});
  QFile f(Logger->FilePath());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void EnsureTestLogger() { (void)TestLogText(); }

}  // namespace KorvenaTest
