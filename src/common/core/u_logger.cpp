/*
 * Writes log lines to a file that one running program holds alone, and formats messages with
 * Delphi-style placeholders. InitLogger creates the shared Logger once; its constructor tries the
 * folders in order and keeps the first in which TryOpen can create, lock and prepare a file. Both
 * Log methods end in the same writer, which builds the line first and takes the lock only to write
 * it. A message that does not fit its arguments is logged raw rather than dropped.
 */
#include "core/u_logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Null until the first InitLogger call.
TThreadSafeLogger* Logger = nullptr;

namespace {

std::mutex GInitLock;

// Works before the application object exists as well: Qt knows the program's folder only through
// that object, so until then the path comes from /proc. readlink adds no terminating zero, hence
// the explicit length n.
QString ExecutableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return QFileInfo(QString::fromLocal8Bit(buf, n)).absolutePath();
}

// write may take only part of the data or be interrupted by a signal, so the loop goes on until
// the rest is out. False leaves a part possibly written.
bool WriteAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

// Each word has five characters, so that the messages line up in the file.
const char* LogLevelWord(TLogLevel level) {
  switch (level) {
    case llDebug:
      return "DEBUG";
    case llInfo:
      return "INFO ";
    case llWarn:
      return "WARN ";
    case llError:
      return "ERROR";
  }
  return "?????";
}

// The order is the order of preference. A folder whose base is unknown is left out.
QStringList TThreadSafeLogger::DefaultLogFolders() {
  QStringList folders;
  folders << QStringLiteral("/var/lib/Korvena/Logs");
  const QString exeDir = ExecutableFolder();
  if (!exeDir.isEmpty()) folders << exeDir + QStringLiteral("/Logs");
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (dataHome.isEmpty()) {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) dataHome = home + QStringLiteral("/.local/share");
  }
  // An unset base must never turn into a folder at the filesystem root.
  if (!dataHome.isEmpty()) folders << dataHome + QStringLiteral("/Korvena/Logs");
  return folders;
}

TThreadSafeLogger::TThreadSafeLogger(const QString& fileName, TLogLevel minLevel)
    : TThreadSafeLogger(fileName, minLevel, DefaultLogFolders()) {}

TThreadSafeLogger::TThreadSafeLogger(const QString& fileName, TLogLevel minLevel,
                                     const QStringList& folders)
    : FMinLevel(static_cast<int>(minLevel)) {
  for (const QString& folder : folders) {
    if (!folder.isEmpty() && TryOpen(folder, fileName)) {
      FEnabled = true;
      return;
    }
  }
  std::fputs(
      "logger: disabled \xE2\x80\x94 cannot create log file in any of the attempted paths.\n",
      stderr);
}

TThreadSafeLogger::~TThreadSafeLogger() {
  if (FStream >= 0) ::close(FStream);
}

namespace {

// Creates the folder and its missing parents with rights for the owner and the group only;
// the log folder itself is narrowed to that when this user owns it.
bool MakeLogFolder(const QString& folder) {
  // cleanPath resolves "." and ".." and doubled slashes before the path is split, so each part is
  // a real folder name.
  const QString clean = QDir::cleanPath(folder);
  const QStringList parts = clean.split(u'/');
  QString path = clean.startsWith(u'/') ? QStringLiteral("/") : QString();
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    if (!path.isEmpty() && !path.endsWith(u'/')) path += u'/';
    path += part;
    const QByteArray native = QFile::encodeName(path);
    // A part that exists already is accepted here, whatever it is; the stat below makes sure that
    // the last one is a folder.
    if (::mkdir(native.constData(), 0750) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  const QByteArray native = QFile::encodeName(clean);
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // 0027 covers writing by the group and everything for others. A folder with 0775 becomes 0750,
  // one with 0700 stays, and the mask's leading 7 keeps the set-id and sticky bits.
  if (st.st_uid == ::geteuid() && (st.st_mode & 0027) != 0)
    ::chmod(native.constData(), st.st_mode & 07750);
  return true;
}

// The name of the n-th instance's file: the given name for the first, "name-2.log" and so on
// for the instances started in the same minute while the earlier ones still run.
QString InstanceFileName(const QString& fileName, int n) {
  if (n == 1) return fileName;
  // The number goes before the last dot: "till.log" becomes "till-2.log". A name without a dot, or
  // with its only dot in front, gets it at the end: ".log" becomes ".log-2".
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString suffix = QStringLiteral("-%1").arg(n);
  return dot <= 0 ? fileName + suffix : fileName.left(dot) + suffix + fileName.mid(dot);
}

}  // namespace

// False sends the constructor on to the next folder. FStream and FFilePath are set only after
// every check has passed.
bool TThreadSafeLogger::TryOpen(const QString& folder, const QString& fileName) {
  if (!MakeLogFolder(folder)) return false;
  constexpr int KMaxInstances = 64;
  for (int n = 1; n <= KMaxInstances; ++n) {
    const QString path = QDir(folder).filePath(InstanceFileName(fileName, n));
    const QByteArray native = QFile::encodeName(path);
    // Logs hold statement parameters: the owner and the group read them, nobody else.
    const int fd =
        ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
    // Only a locked file leads to the next number; a file that cannot be opened, a symbolic link
    // included because of O_NOFOLLOW, gives up the whole folder.
    if (fd < 0) return false;
    // Readers may share the file, a second writer may not: a program started again within the
    // same minute, while the first runs, writes a file of its own beside it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    // The mode given to open counts only for a new file. An existing one is narrowed here and
    // never widened: 0644 becomes 0640, 0600 stays.
    if (st.st_uid == ::geteuid() && (st.st_mode & 0137) != 0) ::fchmod(fd, st.st_mode & 0640);
    // The byte order mark goes only into an empty file; one continued from an earlier run has its
    // own start.
    if (st.st_size == 0 && !WriteAll(fd, "\xEF\xBB\xBF", 3)) {
      ::close(fd);
      return false;
    }
    FStream = fd;
    FFilePath = path;
    return true;
  }
  return false;
}

void TThreadSafeLogger::Log(TLogLevel level, const QString& msg) {
  if (!Accepts(level)) return;
  QByteArray line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
  // A UTF-16 unit takes at most three bytes in UTF-8; the 12 covers the brackets, the level word
  // and the line end.
  line.reserve(line.size() + msg.size() * 3 + 12);
  line += " [";
  line += LogLevelWord(level);
  line += "] ";
  line += EscapeLogLine(msg).toUtf8();  // one call, one line: a value cannot forge lines
  line += "\r\n";
  // WriteAll may need several writes for one line; the lock keeps lines of other threads from
  // landing between them.
  std::lock_guard<std::mutex> guard(FLock);
  WriteAll(FStream, line.constData(), line.size());  // a full disk loses the line
}

void TThreadSafeLogger::Log(TLogLevel level, const QString& fmt, const QVariantList& args) {
  if (!Accepts(level)) return;
  QString text;
  // When the format fails, the values are kept behind the raw text: "%d rows" with the text abc is
  // logged as "%d rows [abc]".
  if (!TryFormatMessage(fmt, args, text)) {
    text = fmt;
    if (!args.isEmpty()) {
      QStringList parts;
      for (const QVariant& a : args) parts << a.toString();
      text += QStringLiteral(" [") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
  }
  Log(level, text);
}

void InitLogger(const QString& fileName, TLogLevel minLevel) {
  InitLogger(fileName, minLevel, TThreadSafeLogger::DefaultLogFolders());
}

void InitLogger(const QString& fileName, TLogLevel minLevel, const QStringList& folders) {
  std::lock_guard<std::mutex> guard(GInitLock);
  // The first call decides; later ones change neither the file nor the level. The lock keeps two
  // threads starting at once from creating two loggers.
  if (!Logger) Logger = new TThreadSafeLogger(fileName, minLevel, folders);
}

// ---- Format ---------------------------------------------------------------------------

namespace {

bool IsIntegerVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Integers count too, so "%f" with 3 gives "3.00".
bool IsFloatVariant(const QVariant& v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || IsIntegerVariant(v);
}

// Reads a decimal number or "*" (taken from the arguments) at pos.
bool ReadNumber(const QString& fmt, qsizetype& pos, const QVariantList& args, int& argIndex,
                int& value) {
  // The star consumes an argument: "%*d" with 5 and 42 takes 5 as the width and prints 42 padded
  // to five characters.
  if (pos < fmt.size() && fmt[pos] == u'*') {
    ++pos;
    if (argIndex >= args.size() || !IsIntegerVariant(args[argIndex])) return false;
    value = args[argIndex++].toInt();
    return true;
  }
  // -1 means that no number stood here, which is no error; the caller then uses its default.
  value = -1;
  qsizetype start = pos;
  while (pos < fmt.size() && fmt[pos].isDigit() && fmt[pos].unicode() < 128) ++pos;
  if (pos > start) {
    // At most six digits, so the conversion cannot overflow and the padding stays bounded.
    if (pos - start > 6) return false;
    value = fmt.mid(start, pos - start).toInt();
  }
  return true;
}

QString GroupThousands(const QString& digits) {
  // digits: optional sign, integer part, optional fraction.
  qsizetype intStart = (digits.startsWith(u'-')) ? 1 : 0;
  qsizetype intEnd = digits.indexOf(u'.');
  if (intEnd < 0) intEnd = digits.size();
  QString out = digits.left(intStart);
  const qsizetype len = intEnd - intStart;
  for (qsizetype i = 0; i < len; ++i) {
    // A comma goes where the number of digits still to come is a multiple of three: 1234567.50 has
    // seven, so commas fall before the second and the fifth, giving 1,234,567.50.
    if (i > 0 && (len - i) % 3 == 0) out += u',';
    out += digits[intStart + i];
  }
  out += digits.mid(intEnd);
  return out;
}

}  // namespace

// Sets out only on success; on false the caller's text is untouched. Arguments left over are no
// error, a missing one or one of the wrong kind is.
bool TryFormatMessage(const QString& fmt, const QVariantList& args, QString& out) {
  QString result;
  result.reserve(fmt.size() + 16 * args.size());
  int argIndex = 0;
  qsizetype pos = 0;
  const qsizetype n = fmt.size();
  while (pos < n) {
    const qsizetype pct = fmt.indexOf(u'%', pos);
    if (pct < 0) {
      result += QStringView(fmt).mid(pos);
      break;
    }
    result += QStringView(fmt).mid(pos, pct - pos);
    pos = pct + 1;
    // A single percent sign at the end is a broken placeholder.
    if (pos >= n) return false;
    if (fmt[pos] == u'%') {
      result += u'%';
      ++pos;
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    int number = -1;
    if (!ReadNumber(fmt, pos, args, argIndex, number)) return false;
    if (pos < n && fmt[pos] == u':') {
      // The number was an index, counted from 0, and the following placeholders go on from it:
      // "%1:s %s" takes arguments 1 and 2. A colon without a number means argument 0.
      if (number < 0) number = 0;
      argIndex = number;
      ++pos;
      number = -1;
    }
    bool left = false;
    if (number < 0 && pos < n && fmt[pos] == u'-') {
      left = true;
      ++pos;
    }
    // A number not followed by a colon was already the width, as in "%5d". Otherwise the width is
    // read now: "%-8.3f" with 3.14159 gives left alignment, width 8 and precision 3, so "3.142"
    // and three blanks.
    int width = number;
    if (width < 0 && !ReadNumber(fmt, pos, args, argIndex, width)) return false;
    int prec = -1;
    if (pos < n && fmt[pos] == u'.') {
      ++pos;
      if (!ReadNumber(fmt, pos, args, argIndex, prec)) return false;
      if (prec < 0) prec = 0;
    }
    if (pos >= n) return false;
    const char16_t type = QChar::toLower(fmt[pos].unicode());
    ++pos;
    if (argIndex < 0 || argIndex >= args.size()) return false;
    const QVariant& arg = args[argIndex++];
    QString piece;
    switch (type) {
      case u'd':
      case u'u': {
        if (!IsIntegerVariant(arg)) return false;
        const qlonglong v = arg.toLongLong();
        piece = QString::number(v < 0 ? -v : v);
        // For integers the precision is the least number of digits. Zeros are added before the
        // sign, so "%.3d" with -5 gives "-005".
        if (prec > 0 && piece.size() < prec) piece = QString(prec - piece.size(), u'0') + piece;
        if (v < 0) piece.prepend(u'-');
        break;
      }
      case u'x': {
        if (!IsIntegerVariant(arg)) return false;
        piece = QString::number(arg.toULongLong(), 16).toUpper();
        if (prec > 0 && piece.size() < prec) piece = QString(prec - piece.size(), u'0') + piece;
        break;
      }
      case u'f':
      case u'n':
      case u'm': {
        if (!IsFloatVariant(arg)) return false;
        piece = QString::number(arg.toDouble(), 'f', prec < 0 ? 2 : qMin(prec, 18));
        if (type != u'f') piece = GroupThousands(piece);
        break;
      }
      case u'e':
        if (!IsFloatVariant(arg)) return false;
        // The precision counts all significant digits, while Qt counts those after the point,
        // hence the minus one: "%.3e" with 1234.5 gives "1.23E+03". For the g form below Qt counts
        // significant digits too.
        piece = QString::number(arg.toDouble(), 'E', (prec < 1 ? 15 : qMin(prec, 18)) - 1);
        break;
      case u'g':
        if (!IsFloatVariant(arg)) return false;
        piece = QString::number(arg.toDouble(), 'g', prec < 1 ? 15 : qMin(prec, 18));
        break;
      case u's':
        if (!arg.canConvert<QString>()) return false;
        piece = arg.toString();
        // For text the precision is the greatest length: "%.3s" with "abcdef" gives "abc".
        if (prec >= 0 && piece.size() > prec) piece.truncate(prec);
        break;
      default:
        return false;
    }
    // The width only pads; a longer piece is never cut.
    if (width > piece.size()) {
      const QString pad(width - piece.size(), u' ');
      piece = left ? piece + pad : pad + piece;
    }
    result += piece;
  }
  out = result;
  return true;
}
