#pragma once
// Reading and writing the small files the programs keep beside them (settings.yaml, the
// installation's settings): only regular files are read, never more than a stated size, and
// a file is replaced only as a whole (a temporary file beside it, then a rename), so that a
// full disk or a crash leaves the old file as it was. Any thread; no state.
#include <QByteArray>
#include <QString>

#include <stdexcept>

#include <sys/types.h>

// Why a file was not read or written. The message (what()) is English, for the log.
class EFileRefused : public std::runtime_error {
 public:
  enum TReason { frMissing, frNotRegular, frTooLarge, frNotUtf8, frIO };
  EFileRefused(TReason reason, const QString& message)
      : std::runtime_error(message.toStdString()), FReason(reason) {}
  TReason Reason() const { return FReason; }

 private:
  TReason FReason;
};

// The whole content of a regular file of at most maxBytes bytes. A FIFO, a device or a
// folder is refused without blocking; so is a longer file, before it is read. Throws
// EFileRefused.
QByteArray ReadRegularFile(const QString& fileName, qint64 maxBytes);

// Text of a UTF-8 file: a byte order mark is skipped; invalid UTF-8 is refused (a lossy
// decoding written back later would destroy the bytes it replaced). Throws EFileRefused.
QString DecodeUtf8Strict(const QByteArray& bytes, const QString& fileName);

// Replaces fileName by data: written to a new temporary file in the same folder with the
// given mode, flushed to the disk, then renamed over the old file. On any failure the old file
// stays untouched and the temporary file is removed. Throws EFileRefused (frIO, or
// frNotRegular when fileName exists and is not a regular file).
void WriteFileAtomically(const QString& fileName, const QByteArray& data, mode_t mode);
