/*
 * Opens a ZIP archive as one block of bytes in memory and unpacks single entries from it. Open
 * loads the file and hands it to OpenData, which finds the end record and walks the central
 * directory into FEntries. Read takes one of those entries, finds its data in FData through the
 * local header, copies or inflates it, and accepts the result only if the CRC matches. An entry is
 * therefore meaningful only with the archive that listed it, and a new Open or OpenData makes it
 * stale.
 */
#include "ui/u_ziparchive.h"

#include <QFile>

#include <zlib.h>

#include <cstring>

namespace {

constexpr quint32 EndOfDirectorySig = 0x06054b50;
constexpr quint32 DirectoryEntrySig = 0x02014b50;
constexpr quint32 LocalHeaderSig = 0x04034b50;
constexpr int EndOfDirectorySize = 22;
constexpr int DirectoryEntrySize = 46;
constexpr int LocalHeaderSize = 30;

// Little-endian: the bytes 34 12 give 0x1234. The step through uchar stops a signed char such as
// 0x80 from filling the high byte with ones. The caller must have checked that the bytes exist.
quint16 U16(const char* p) {
  return static_cast<quint16>(static_cast<uchar>(p[0]) | static_cast<uchar>(p[1]) << 8);
}
quint32 U32(const char* p) {
  return static_cast<quint32>(U16(p)) | static_cast<quint32>(U16(p + 2)) << 16;
}

}  // namespace

// Drops entries and data as it sets the error, so a failed open leaves an empty archive, not a
// half-read one.
bool TZipArchive::Fail(const QString& text) {
  FError = text;
  FEntries.clear();
  FData.clear();
  return false;
}

bool TZipArchive::Open(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Fail(file.errorString());
  // Checked before readAll, so an oversized file is refused without being loaded.
  if (file.size() > MaxArchiveSize)
    return Fail(QStringLiteral("archive is larger than %1 bytes").arg(MaxArchiveSize));
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return Fail(file.errorString());
  return OpenData(data);
}

bool TZipArchive::OpenData(const QByteArray& data) {
  FData = data;
  FEntries.clear();
  FError.clear();
  const qsizetype size = FData.size();
  const char* base = FData.constData();
  if (size < EndOfDirectorySize) return Fail(QStringLiteral("not a ZIP archive (too short)"));
  // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
  qsizetype eocd = -1;
  // The search runs backwards from where a record without a comment would sit: position 78 in a
  // 100-byte file. Starting 22 bytes from the end also keeps the fixed fields of a found record
  // inside the data.
  for (qsizetype pos = size - EndOfDirectorySize;
       pos >= 0 && pos >= size - EndOfDirectorySize - 0xFFFF; --pos) {
    if (U32(base + pos) == EndOfDirectorySig) {
      eocd = pos;
      break;
    }
  }
  if (eocd < 0) return Fail(QStringLiteral("not a ZIP archive (no end of central directory)"));
  const quint16 count = U16(base + eocd + 10);
  const quint32 dirSize = U32(base + eocd + 12);
  const quint32 dirOffset = U32(base + eocd + 16);
  // ZIP64 puts these all-ones values here and the real ones elsewhere.
  if (dirOffset == 0xFFFFFFFFu || count == 0xFFFF)
    return Fail(QStringLiteral("ZIP64 archives are not supported"));
  // Summed in 64 bits, so two large 32-bit values cannot wrap round and pass.
  if (static_cast<qint64>(dirOffset) + dirSize > eocd)
    return Fail(QStringLiteral("damaged ZIP archive (central directory outside the file)"));
  qsizetype pos = dirOffset;
  const qsizetype dirEnd = static_cast<qsizetype>(dirOffset) + dirSize;
  FEntries.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (pos + DirectoryEntrySize > dirEnd || U32(base + pos) != DirectoryEntrySig)
      return Fail(QStringLiteral("damaged ZIP archive (bad central directory entry %1)").arg(i));
    const char* h = base + pos;
    TZipEntry entry;
    entry.Flags = U16(h + 8);
    entry.Method = U16(h + 10);
    entry.Crc32 = U32(h + 16);
    entry.CompressedSize = U32(h + 20);
    entry.UncompressedSize = U32(h + 24);
    const quint16 nameLen = U16(h + 28), extraLen = U16(h + 30), commentLen = U16(h + 32);
    entry.LocalHeaderOffset = U32(h + 42);
    if (pos + DirectoryEntrySize + nameLen + extraLen + commentLen > dirEnd)
      return Fail(
          QStringLiteral("damaged ZIP archive (central directory entry %1 too long)").arg(i));
    const QByteArray rawName(h + DirectoryEntrySize, nameLen);
    // Bit 11: the name is UTF-8; otherwise the bytes are taken one by one.
    entry.Name = (entry.Flags & 0x0800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
    FEntries.push_back(std::move(entry));
    pos += DirectoryEntrySize + nameLen + extraLen + commentLen;
  }
  return true;
}

bool TZipArchive::Read(const TZipEntry& entry, QByteArray* out, QString* error) const {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  out->clear();
  if (entry.Flags & 0x0001) return fail(QStringLiteral("encrypted entry"));
  if (entry.UncompressedSize > MaxEntrySize)
    return fail(QStringLiteral("entry larger than %1 bytes").arg(MaxEntrySize));
  const qsizetype size = FData.size();
  const qsizetype local = entry.LocalHeaderOffset;
  if (local + LocalHeaderSize > size || U32(FData.constData() + local) != LocalHeaderSig)
    return fail(QStringLiteral("bad local header"));
  const char* h = FData.constData() + local;
  // The lengths come from the local header because its extra field may differ from the
  // directory's. With a header at 100, an 8-byte name and 4 extra bytes, the data starts at 142.
  // The sizes still come from the directory, since a local header may hold zeros there.
  const qsizetype dataStart = local + LocalHeaderSize + U16(h + 26) + U16(h + 28);
  if (dataStart + static_cast<qint64>(entry.CompressedSize) > size)
    return fail(QStringLiteral("entry data outside the file"));
  const char* src = FData.constData() + dataStart;
  if (entry.Method == 0) {
    if (entry.CompressedSize != entry.UncompressedSize)
      return fail(QStringLiteral("stored entry with two sizes"));
    *out = QByteArray(src, entry.CompressedSize);
  } else if (entry.Method == 8) {
    out->resize(entry.UncompressedSize);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate, as ZIP entries have no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
      return fail(QStringLiteral("inflate failed to start"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src));
    z.avail_in = entry.CompressedSize;
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = entry.UncompressedSize;
    // One call is enough: all the input and the full output buffer are at hand.
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    // More output than the directory announced leaves Z_BUF_ERROR: a damaged entry too.
    if (rc != Z_STREAM_END || produced != entry.UncompressedSize) {
      out->clear();
      return fail(QStringLiteral("damaged deflated data"));
    }
  } else {
    return fail(QStringLiteral("unsupported compression method %1").arg(entry.Method));
  }
  // The checksum covers the uncompressed bytes, so stored and deflated entries share this test.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out->constData()),
                          static_cast<uInt>(out->size()));
  if (crc != entry.Crc32) {
    out->clear();
    return fail(QStringLiteral("CRC mismatch"));
  }
  return true;
}
