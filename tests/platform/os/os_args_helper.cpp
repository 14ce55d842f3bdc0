// Started by the restart tests: writes the working folder, then one line per argument as
// ProgramArguments() sees it, to the file named by OS_ARGS_OUT. Qt options on its command
// line (-platform offscreen) are consumed by QGuiApplication, which is the point.
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "u_osshell.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QFile out(qEnvironmentVariable("OS_ARGS_OUT"));
  QFile partial(out.fileName() + QStringLiteral(".part"));
  if (!partial.open(QIODevice::WriteOnly)) return 1;
  partial.write(QDir::currentPath().toUtf8() + '\n');
  for (const QString& arg : ProgramArguments()) partial.write("[" + arg.toUtf8() + "]\n");
  partial.close();
  // Renamed when complete, so that the waiting test never reads half a file.
  return partial.rename(out.fileName()) ? 0 : 1;
}
