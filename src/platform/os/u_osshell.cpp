/*
 * Hands work to the desktop, to the lp command and to new processes, and reads this process's own
 * path, arguments and environment. A restart is put together from ProgramFilePath, ProgramFolder
 * and ProgramArguments, so it uses the path remembered by the first ProgramFilePath call.
 * Environment entries go through MaskEnvironmentEntry one by one before the list is returned.
 */
#include "u_osshell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "u_osfolders.h"

extern char** environ;

bool OpenDocument(const QString& fileOrUrl) {
  if (fileOrUrl.isEmpty()) return false;
  // An existing file wins over a name that merely looks like "scheme:rest"; a one-letter
  // scheme would be a Windows drive.
  if (!QFileInfo::exists(fileOrUrl)) {
    const QUrl asUrl(fileOrUrl, QUrl::TolerantMode);
    if (asUrl.isValid() && asUrl.scheme().size() > 1) return QDesktopServices::openUrl(asUrl);
  }
  // A text that is neither an existing file nor a URL also ends here, as an absolute file path, so
  // the result is then whatever the desktop answers for it.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath()));
}

bool PrintPdfFile(const QString& fileName, const QString& printerName, QString* error,
                  int timeoutMs) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!QFileInfo(fileName).isFile())
    return fail(QStringLiteral("file not found: %1").arg(fileName));
  QStringList args;
  if (!printerName.isEmpty()) args << QStringLiteral("-d") << printerName;
  // "--" so that a file name beginning with "-" is never read as an option.
  args << QStringLiteral("--") << fileName;
  QProcess lp;
  // Merged so that lp's own error text lands in output and can be added to the failure message.
  lp.setProcessChannelMode(QProcess::MergedChannels);
  lp.start(QStringLiteral("lp"), args);
  // The timeout applies to the start and to the finish separately: with 30000 ms the call can
  // block for about 61 seconds, counting the last second after the kill.
  if (!lp.waitForStarted(timeoutMs))
    return fail(QStringLiteral("cannot run lp: %1").arg(lp.errorString()));
  if (!lp.waitForFinished(timeoutMs)) {
    lp.kill();
    lp.waitForFinished(1000);
    return fail(QStringLiteral("lp did not finish"));
  }
  const QString output = QString::fromLocal8Bit(lp.readAll()).trimmed();
  if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
    return fail(QStringLiteral("lp failed with exit code %1%2")
                    .arg(lp.exitCode())
                    .arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output));
  }
  if (error) error->clear();
  return true;
}

QString ProgramFilePath() {
  // The first call fixes the value for the life of the process; before an application object
  // exists, the kernel's link to the executable is resolved instead.
  static const QString path = [] {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  }();
  return path;
}

QStringList ProgramArguments() {
  // The kernel's copy of argv; QApplication removes the options it consumed from its own.
  QFile cmdline(QStringLiteral("/proc/self/cmdline"));
  if (cmdline.open(QIODevice::ReadOnly)) {
    QByteArray raw = cmdline.readAll();
    if (!raw.isEmpty()) {
      // The kernel ends each argument with a zero byte, so "prog\0-x\0" would otherwise split into
      // a third, empty argument. Only one byte is cut, which keeps a genuine empty last argument.
      if (raw.endsWith('\0')) raw.chop(1);
      QStringList args;
      for (const QByteArray& part : raw.split('\0')) args << QFile::decodeName(part);
      args.removeFirst();
      return args;
    }
  }
  return QCoreApplication::arguments().mid(1);
}

bool RestartProgram(const QString& program, const QStringList& arguments, const QString& workDir) {
  return QProcess::startDetached(program, arguments, workDir);
}

bool RestartSelf() {
  QString workDir = ProgramFolder();
  return RestartProgram(ProgramFilePath(), ProgramArguments(), workDir);
}

static QStringList ProcessEnvironmentList() {
  QStringList list;
  for (char** entry = environ; entry && *entry; ++entry) list << QString::fromLocal8Bit(*entry);
  return list;
}

bool IsSecretVariableName(const QString& name) {
  static const char* const marks[] = {"PASS", "PWD", "TOKEN", "KEY", "SECRET"};
  for (const char* mark : marks)
    if (name.contains(QLatin1String(mark), Qt::CaseInsensitive)) return true;
  return false;
}

QString MaskEnvironmentEntry(const QString& entry) {
  const qsizetype eq = entry.indexOf(QLatin1Char('='));
  // An entry without "=" counts as a bare name. "DB_PASS=abc" becomes "DB_PASS=***", and the
  // shell's PWD is masked too, because its name matches a mark.
  const QString name = eq < 0 ? entry : entry.left(eq);
  if (!IsSecretVariableName(name)) return entry;
  return name + QStringLiteral("=***");
}

QStringList GetMaskedEnvironmentList() {
  QStringList list = ProcessEnvironmentList();
  for (QString& entry : list) entry = MaskEnvironmentEntry(entry);
  return list;
}
