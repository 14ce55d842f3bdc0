/*
 * Fills two buffers side by side: local headers with their data, and the central directory, which
 * follows the last entry and is closed by the end record. Sizes, offsets and counts go into plain
 * 32-bit and 16-bit fields, so the archives must stay small.
 */
#pragma once
// A small ZIP writer for the tests: stored or deflated entries, in the order given.
#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <cstring>
#include <vector>

struct TTestZipEntry {
  QString Name;
  QByteArray Data;
  bool Deflate = true;
};

// ZIP numbers are little-endian: 0x0800 goes out as 00 08. Bits above the lowest 16 are dropped.
inline void PutU16(QByteArray& out, quint32 v) {
  out.append(char(v & 0xFF));
  out.append(char((v >> 8) & 0xFF));
}
// Low half first, so 0x04034b50 becomes 50 4b 03 04, which begins with the letters PK.
inline void PutU32(QByteArray& out, quint32 v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

inline QByteArray RawDeflate(const QByteArray& data) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Negative window bits give raw deflate data without the zlib header and checksum, as ZIP
  // entries require.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest possible size, so a single deflate call with Z_FINISH has room
  // for everything.
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return out;
}

inline QByteArray MakeZip(const std::vector<TTestZipEntry>& entries) {
  QByteArray file, directory;
  for (const TTestZipEntry& e : entries) {
    const QByteArray name = e.Name.toUtf8();
    const QByteArray body = e.Deflate ? RawDeflate(e.Data) : e.Data;
    // The checksum covers the original data, also when the body is deflated.
    const quint32 crc = crc32(0L, reinterpret_cast<const Bytef*>(e.Data.constData()),
                              static_cast<uInt>(e.Data.size()));
    // Taken before the header is written, so the directory entry points to the start of this local
    // header.
    const quint32 offset = static_cast<quint32>(file.size());
    const quint16 method = e.Deflate ? 8 : 0;
    PutU32(file, 0x04034b50);
    PutU16(file, 20);
    // This flag declares the name to be UTF-8, which names such as Звіт.png need.
    PutU16(file, 0x0800);
    PutU16(file, method);
    PutU32(file, 0);  // time, date
    PutU32(file, crc);
    PutU32(file, static_cast<quint32>(body.size()));
    PutU32(file, static_cast<quint32>(e.Data.size()));
    PutU16(file, static_cast<quint32>(name.size()));
    PutU16(file, 0);
    file += name + body;
    PutU32(directory, 0x02014b50);
    PutU16(directory, 20);
    PutU16(directory, 20);
    PutU16(directory, 0x0800);
    PutU16(directory, method);
    PutU32(directory, 0);
    PutU32(directory, crc);
    PutU32(directory, static_cast<quint32>(body.size()));
    PutU32(directory, static_cast<quint32>(e.Data.size()));
    PutU16(directory, static_cast<quint32>(name.size()));
    PutU16(directory, 0);  // extra
    PutU16(directory, 0);  // comment
    PutU16(directory, 0);  // disk
    PutU16(directory, 0);  // internal attributes
    PutU32(directory, 0);  // external attributes
    PutU32(directory, offset);
    directory += name;
  }
  // Must be read before the directory is appended, since the end record stores where the directory
  // begins.
  const quint32 dirOffset = static_cast<quint32>(file.size());
  file += directory;
  PutU32(file, 0x06054b50);
  PutU16(file, 0);
  PutU16(file, 0);
  PutU16(file, static_cast<quint32>(entries.size()));
  PutU16(file, static_cast<quint32>(entries.size()));
  PutU32(file, static_cast<quint32>(directory.size()));
  PutU32(file, dirOffset);
  PutU16(file, 0);
  return file;
}
