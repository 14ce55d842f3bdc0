/*
 * Reads whole files under a size limit, decodes them strictly as UTF-8 and replaces them through a
 * temporary file and a rename. Reading checks the opened descriptor and counts the bytes as they
 * arrive, so the limit holds even for a file that grows meanwhile. Writing keeps to a fixed order:
 * rights, content, flush, close, rename, folder flush. System call failures before and at the
 * rename become EFileRefused, and TFd closes the descriptors on every way out.
 */
#include "core/u_files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Owns one descriptor and closes it on leaving the scope, also when an exception passes. Copying
// is disabled because two owners would close the same number twice.
class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Hands the descriptor to the caller, who must close it; the destructor then sees -1 and does
  // nothing.
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

}  // namespace

QByteArray ReadRegularFile(const QString& fileName, qint64 maxBytes) {
  const QByteArray native = QFile::encodeName(fileName);
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer forever.
  TFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    // Saved at once, since building the message may change errno.
    const int err = errno;
    throw EFileRefused(err == ENOENT ? EFileRefused::frMissing : EFileRefused::frIO,
                       QStringLiteral("cannot open %1: %2").arg(fileName, ErrnoText(err)));
  }
  // The open descriptor is examined, not the path, so the checks and the reads concern the same
  // file even if the name is replaced in between.
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0)
    throw EFileRefused(EFileRefused::frIO,
                       QStringLiteral("cannot stat %1: %2").arg(fileName, ErrnoText(errno)));
  if (!S_ISREG(st.st_mode))
    throw EFileRefused(EFileRefused::frNotRegular,
                       QStringLiteral("%1 is not a regular file").arg(fileName));
  if (st.st_size > maxBytes)
    throw EFileRefused(EFileRefused::frTooLarge,
                       QStringLiteral("%1 is too large (%2 bytes; at most %3)")
                           .arg(fileName)
                           .arg(static_cast<qint64>(st.st_size))
                           .arg(maxBytes));
  QByteArray data;
  data.resize(static_cast<qsizetype>(st.st_size));
  qsizetype done = 0;
  for (;;) {
    if (done == data.size()) {
      // The file may have grown since fstat: read on, but never past the cap.
      if (data.size() > maxBytes) break;
      // The one byte above the limit tells a full file from one too long. With maxBytes 100 and a
      // file of 100 bytes the buffer grows to 101, read returns 0 and the file is accepted; if a
      // 101st byte arrives, the check after the loop refuses it.
      data.resize(std::min<qsizetype>(data.size() + 4096, maxBytes + 1));
      if (done == data.size()) break;
    }
    const ssize_t n = ::read(fd.Get(), data.data() + done, static_cast<size_t>(data.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileRefused(EFileRefused::frIO,
                         QStringLiteral("cannot read %1: %2").arg(fileName, ErrnoText(errno)));
    }
    if (n == 0) break;
    done += n;
  }
  // Cuts the unread rest of the buffer, also when the file became shorter after fstat.
  data.truncate(done);
  if (data.size() > maxBytes)
    throw EFileRefused(
        EFileRefused::frTooLarge,
        QStringLiteral("%1 is too large (more than %2 bytes)").arg(fileName).arg(maxBytes));
  return data;
}

QString DecodeUtf8Strict(const QByteArray& bytes, const QString& fileName) {
  QByteArrayView view(bytes);
  if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
  // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
  // would keep it, waiting for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(view);
  if (decoder.hasError())
    throw EFileRefused(EFileRefused::frNotUtf8,
                       QStringLiteral("%1 is not UTF-8 text").arg(fileName));
  return text;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& data, mode_t mode) {
  const QByteArray native = QFile::encodeName(fileName);
  // Zeroed, so that for a missing file, where lstat fails, both type tests are false and a new
  // file is created.
  struct stat st {};
  if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    throw EFileRefused(EFileRefused::frNotRegular,
                       QStringLiteral("%1 is not a regular file").arg(fileName));
  // A symbolic link is replaced where it points, so that a linked settings file stays linked.
  QString target = fileName;
  if (S_ISLNK(st.st_mode)) {
    const QString resolved = QFileInfo(fileName).canonicalFilePath();
    // A link whose target does not exist resolves to an empty path; the rename then replaces the
    // link itself.
    if (!resolved.isEmpty()) target = resolved;
  }
  const QFileInfo info(target);
  // The temporary file lies in the target's folder because rename works only within one file
  // system. mkostemp replaces the X characters in this buffer, which from then on holds the real
  // name for unlink and rename.
  QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                         info.fileName() + QStringLiteral(".XXXXXX"));
  TFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  // Takes errno before unlink can change it, and removes the temporary file only while fd still
  // owns it.
  auto fail = [&](const QString& what) {
    const int err = errno;
    if (fd.Get() >= 0) ::unlink(pattern.constData());
    throw EFileRefused(
        EFileRefused::frIO,
        QStringLiteral("cannot write %1: %2: %3").arg(fileName, what, ErrnoText(err)));
  };
  if (fd.Get() < 0) fail(QStringLiteral("cannot create a temporary file"));
  // The rights are set before any byte is written: the content is never readable by others.
  if (::fchmod(fd.Get(), mode) != 0) fail(QStringLiteral("cannot set the file's rights"));
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.Get(), p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(QStringLiteral("write failed"));
    }
    p += n;
    left -= n;
  }
  // Without this flush before the rename, a crash could leave the new name on incomplete content.
  if (::fsync(fd.Get()) != 0) fail(QStringLiteral("flush failed"));
  // Released first, so that the destructor does not close the number again. fail then no longer
  // removes the file, hence the unlink here, with errno restored for the message.
  if (::close(fd.Release()) != 0) {
    const int err = errno;
    ::unlink(pattern.constData());
    errno = err;
    fail(QStringLiteral("close failed"));
  }
  if (::rename(pattern.constData(), QFile::encodeName(target).constData()) != 0) {
    const int err = errno;
    ::unlink(pattern.constData());
    throw EFileRefused(
        EFileRefused::frIO,
        QStringLiteral("cannot write %1: rename failed: %2").arg(fileName, ErrnoText(err)));
  }
  // The rename is durable once the folder is flushed too.
  TFd dir(::open(QFile::encodeName(info.absolutePath()).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}
