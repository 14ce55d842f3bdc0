#pragma once
// The start-up reads the connection from the kernel's argv, as a user gives it: a test
// executable that builds a real main window runs itself again once with "dbname=..." added.
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "testdatabase.h"
#include "u_osshell.h"

namespace KorvenaTest {

inline void ReexecWithDatabase() {
  const QStringList args = ProgramArguments();
  for (const QString& a : args)
    if (a.startsWith(QLatin1String("dbname="))) return;
  std::vector<QByteArray> storage{QFile::encodeName(QCoreApplication::applicationFilePath())};
  for (const QString& a : args) storage.push_back(a.toLocal8Bit());
  storage.push_back(("dbname=" + TestDatabase().ConnectString).toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  FAIL() << "re-exec failed";
}

}  // namespace KorvenaTest
