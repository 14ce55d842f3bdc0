/*
 * Checks how a build number is read out of a program file by searching its bytes for a marker,
 * digits and a semicolon. One test reads the running test program itself; the other writes small
 * files with good, broken and missing markers.
 */
#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "u_buildinfo.h"
#include "u_filebuild.h"

namespace {

// The literal's bytes, embedded zeros included.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
  // The length is passed because the constructor would otherwise stop at the first zero byte; N -
  // 1 leaves out the literal's own terminator.
  return QByteArray(text, N - 1);
}

TEST(FileBuild, reads_the_build_marker_of_a_built_program) {
  // This executable links the build info, as every program does.
  EXPECT_EQ(GetFileBuild(QCoreApplication::applicationFilePath()), KorvenaBuildNumber);
}

TEST(FileBuild, takes_the_first_well_formed_marker_and_gives_minus_one_without_one) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    QByteArray content;
    int expected;
  };
  // Built at run time: a literal marker here would be found in this executable itself.
  const QByteArray M = QByteArray("KORVENA_") + "BUILD=";
  // The literal is split after \x7f because the hex escape would otherwise swallow the E of ELF.
  const QByteArray binaryNoise = Bytes(
      "\x7f"
      "ELF\0\0\x01\xff");
  const Case cases[] = {
      {"plain", M + "4711;", 4711},
      {"inside binary data", binaryNoise + M + "12;" + binaryNoise, 12},
      {"search text without digits first", M + Bytes("\0") + M + "x;" + M + "7;", 7},
      {"two markers", M + "3;" + M + "4;", 3},
      {"no semicolon at the end", M + "99", -1},
      {"digits then other", M + "99x", -1},
      {"absurdly long number", M + "12345678901234567890;", -1},
      {"no marker", binaryNoise + "KORVENA_BUIL=1;", -1},
      {"empty file", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(dir.filePath("program"));
    // Each case reuses the same file, so Truncate keeps the tail of a longer earlier content from
    // staying behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.content);
    file.close();
    EXPECT_EQ(GetFileBuild(file.fileName()), c.expected);
  }
  EXPECT_EQ(GetFileBuild(dir.filePath("missing")), -1);
}

}  // namespace
