/*
 * Checks a ZIP reader against archives built in memory by MakeZip. An archive is opened first,
 * which fills its entry list, and entries from that list are then passed to Read. The tests go
 * from intact archives through input that is no archive and entries with one altered field to cut
 * and scrambled bytes, where the reader may refuse but must return.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "qstring_print.h"
#include "ui/u_ziparchive.h"
#include "zip_writer.h"

namespace {

// Repeats the letters a to m in a cycle of 13: i = 0 gives a, i = 1 gives h, and i = 2 gives 14 %
// 13 = 1, so b. The same size gives the same bytes, so a test can rebuild the expected data.
QByteArray Sample(int size) {
  QByteArray data;
  for (int i = 0; i < size; ++i) data.append(char((i * 7) % 13 + 'a'));
  return data;
}

TEST(ZipArchive, reads_stored_and_deflated_entries_in_archive_order) {
  const QByteArray zip = MakeZip({{"theme/Save.png", Sample(1000), true},
                                  {"theme/", {}, false},
                                  {"Звіт.png", Sample(10), false},
                                  {"empty.png", {}, true}});
  TZipArchive archive;
  ASSERT_TRUE(archive.OpenData(zip)) << archive.ErrorString().toStdString();
  ASSERT_EQ(archive.Entries().size(), 4u);
  EXPECT_EQ(archive.Entries()[0].Name, "theme/Save.png");
  EXPECT_TRUE(archive.Entries()[1].IsFolder());
  EXPECT_EQ(archive.Entries()[2].Name, "Звіт.png");
  QByteArray data;
  QString error;
  ASSERT_TRUE(archive.Read(archive.Entries()[0], &data, &error)) << error.toStdString();
  EXPECT_EQ(data, Sample(1000));
  ASSERT_TRUE(archive.Read(archive.Entries()[2], &data, &error));
  EXPECT_EQ(data, Sample(10));
  ASSERT_TRUE(archive.Read(archive.Entries()[3], &data, &error));
  EXPECT_TRUE(data.isEmpty());
}

TEST(ZipArchive, opens_a_file_and_reports_what_is_not_an_archive) {
  QTemporaryDir dir;
  TZipArchive archive;
  EXPECT_FALSE(archive.Open(dir.filePath("missing.zip")));
  EXPECT_FALSE(archive.ErrorString().isEmpty());
  // Starts like a local header, but its 15 bytes are fewer than the 22 of an end record.
  EXPECT_FALSE(archive.OpenData("PK\x03\x04 not really"));
  EXPECT_EQ(archive.ErrorString(), "not a ZIP archive (too short)");
  EXPECT_FALSE(archive.OpenData(QByteArray(100, 'x')));
  EXPECT_EQ(archive.ErrorString(), "not a ZIP archive (no end of central directory)");
  EXPECT_TRUE(archive.Entries().empty());
}

TEST(ZipArchive, damaged_entries_fail_to_read_with_a_reason) {
  const QByteArray good = MakeZip({{"a.png", Sample(500), true}, {"b.png", Sample(50), false}});
  TZipArchive archive;
  ASSERT_TRUE(archive.OpenData(good));
  // Read takes the entry from its caller, so altered copies can be tried while the archive itself
  // stays intact.
  TZipEntry wrongCrc = archive.Entries()[0];
  wrongCrc.Crc32 ^= 1;
  TZipEntry shorter = archive.Entries()[0];
  shorter.UncompressedSize -= 1;
  TZipEntry longer = archive.Entries()[0];
  longer.UncompressedSize += 1;
  TZipEntry outside = archive.Entries()[1];
  outside.LocalHeaderOffset = 0x7FFFFFF0u;
  TZipEntry huge = archive.Entries()[0];
  // The announced size alone is over the limit of 67108864 bytes, so the entry is refused for its
  // size.
  huge.UncompressedSize = 0xFFFFFFF0u;
  TZipEntry method = archive.Entries()[1];
  method.Method = 12;
  TZipEntry encrypted = archive.Entries()[1];
  // Bit 0 of the flags marks an encrypted entry in the ZIP format.
  encrypted.Flags |= 1;
  struct Case {
    const char* name;
    TZipEntry entry;
    const char* error;
  };
  const Case cases[] = {
      {"crc", wrongCrc, "CRC mismatch"},
      {"more data than announced", shorter, "damaged deflated data"},
      {"less data than announced", longer, "damaged deflated data"},
      {"header outside", outside, "bad local header"},
      {"announced too large", huge, "entry larger than 67108864 bytes"},
      {"method", method, "unsupported compression method 12"},
      {"encrypted", encrypted, "encrypted entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Old contents show that a failed Read empties the buffer and does not leave earlier bytes in
    // it.
    QByteArray data = "stale";
    QString error;
    EXPECT_FALSE(archive.Read(c.entry, &data, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(data.isEmpty());
  }
}

TEST(ZipArchive, truncated_and_scrambled_archives_never_crash) {
  const QByteArray good =
      MakeZip({{"theme/a.png", Sample(3000), true}, {"b.png", Sample(300), false}});
  // Damaged input may fail at either step without failing the test; only a successful read is
  // checked, against the size limit.
  auto readAll = [](const QByteArray& zip) {
    TZipArchive archive;
    if (!archive.OpenData(zip)) return;
    for (const TZipEntry& entry : archive.Entries()) {
      QByteArray data;
      QString error;
      if (archive.Read(entry, &data, &error)) {
        EXPECT_LE(data.size(), qsizetype(TZipArchive::MaxEntrySize));
      }
    }
  };
  // Cuts at every length from 0 to one byte short of the whole archive.
  for (qsizetype length = 0; length < good.size(); ++length) readAll(good.left(length));
  // A fixed seed repeats the same 2000 rounds in each run, so a failure can be reproduced.
  QRandomGenerator random(20261215);
  for (int round = 0; round < 2000; ++round) {
    QByteArray bad = good;
    for (int flips = 0; flips < 4; ++flips)
      bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
    readAll(bad);
  }
}

}  // namespace
