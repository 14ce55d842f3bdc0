#pragma once
// A small reader of ZIP archives: the central directory and the entries stored or deflated,
// all read into memory at once. Bad archives give errors, never crashes: every offset and
// size is checked against the file, and archive and entry sizes are bounded. No ZIP64, no
// encryption (such entries fail to read).

#include <QByteArray>
#include <QString>

#include <vector>

struct TZipEntry {
  QString Name;  // as stored, with "/" separators
  quint16 Flags = 0;
  quint16 Method = 0;  // 0 stored, 8 deflated
  quint32 Crc32 = 0;
  quint32 CompressedSize = 0;
  quint32 UncompressedSize = 0;
  quint32 LocalHeaderOffset = 0;
  bool IsFolder() const {
    return Name.endsWith(QLatin1Char('/')) || Name.endsWith(QLatin1Char('\\'));
  }
};

class TZipArchive {
 public:
  static constexpr qint64 MaxArchiveSize = 256 * 1024 * 1024;
  static constexpr quint32 MaxEntrySize = 64 * 1024 * 1024;

  // Reads the file and its central directory; false with ErrorString() on failure.
  bool Open(const QString& path);
  // Reads the directory of an archive held in memory.
  bool OpenData(const QByteArray& data);
  QString ErrorString() const { return FError; }
  // In archive (central directory) order.
  const std::vector<TZipEntry>& Entries() const { return FEntries; }
  // The entry's uncompressed bytes; false with *error on a damaged or unsupported entry.
  bool Read(const TZipEntry& entry, QByteArray* out, QString* error) const;

 private:
  bool Fail(const QString& text);
  QByteArray FData;
  std::vector<TZipEntry> FEntries;
  QString FError;
};
