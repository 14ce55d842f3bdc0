/*
 * Holds the code page 1251 converter against the system's iconv, byte by byte when decoding and
 * character by character when encoding. Where iconv refuses an input, the converter must throw
 * ECodePageError. Separate tests cover a round trip of Ukrainian text and the position and
 * character named in an error.
 */
#include <QString>

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>

#include "u_codepage.h"

namespace {

// One iconv conversion of a short buffer; nullopt when iconv refuses it.
std::optional<QByteArray> Iconv(const char* to, const char* from, const QByteArray& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  // Sixteen bytes are ample, as the callers convert a single character at a time.
  QByteArray out(16, '\0');
  char* src = const_cast<char*>(in.constData());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // Input left over counts as a refusal too, so a partial conversion is not taken for a result.
  if (rc == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
  out.truncate(out.size() - static_cast<qsizetype>(dstLeft));
  return out;
}

// Copies the bytes as they lie in memory, which is UTF-16LE on a little-endian host.
QByteArray Utf16Le(char16_t c) { return QByteArray(reinterpret_cast<const char*>(&c), 2); }

}  // namespace

TEST(CodePage1251, decodes_every_byte_as_iconv_does) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const QByteArray byte(1, static_cast<char>(b));
    const auto expected = Iconv("UTF-16LE", "CP1251", byte);
    // Byte 0x98 is such a case: the code page assigns it no character.
    if (!expected) {
      EXPECT_THROW(FromCp1251(byte), ECodePageError);
      continue;
    }
    ASSERT_EQ(expected->size(), 2);
    const QString ours = FromCp1251(byte);
    ASSERT_EQ(ours.size(), 1);
    EXPECT_EQ(ours.at(0).unicode(), *reinterpret_cast<const char16_t*>(expected->constData()));
  }
}

TEST(CodePage1251, encodes_every_bmp_character_as_iconv_does) {
  // The counter is wider than 16 bits because a char16_t would wrap to 0 and never reach the end.
  for (char32_t c = 0; c < 0x10000; ++c) {
    // Surrogate halves are not characters by themselves.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t u = static_cast<char16_t>(c);
    const auto expected = Iconv("CP1251", "UTF-16LE", Utf16Le(u));
    const QString text{QChar(u)};
    if (!expected) {
      // ASSERT stops at the first mismatch, so a broken table does not print tens of thousands of
      // failures.
      ASSERT_THROW(ToCp1251(text), ECodePageError) << std::hex << unsigned(c);
      ASSERT_FALSE(CanEncodeCp1251(text));
    } else {
      ASSERT_EQ(ToCp1251(text), *expected) << std::hex << unsigned(c);
      ASSERT_TRUE(CanEncodeCp1251(text));
    }
  }
}

TEST(CodePage1251, ukrainian_text_round_trips) {
  const QString text = QString::fromUtf8("Ґанок, їжак, єнот, і «лапки» — №5 €");
  EXPECT_EQ(FromCp1251(ToCp1251(text)), text);
}

TEST(CodePage1251, unwritable_characters_are_errors_naming_them) {
  // Position counts UTF-16 units from 0, so the emoji after "ok " is at 3. It takes two units, yet
  // the message must name the whole code point, U+1F600.
  struct TCase {
    const char* Name;
    QString Text;
    qsizetype Position;
    const char* Named;
  } cases[] = {
      {"latin a macron", QString::fromUtf8("abā"), 2, "U+0101"},
      {"emoji beyond the BMP", QString::fromUtf8("ok 😀"), 3, "U+1F600"},
      {"chinese", QString::fromUtf8("Ціна 价"), 5, "U+4EF7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ToCp1251(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const ECodePageError& e) {
      EXPECT_EQ(e.Position(), c.Position);
      EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
    }
    qsizetype bad = -1;
    EXPECT_FALSE(CanEncodeCp1251(c.Text, &bad));
    EXPECT_EQ(bad, c.Position);
  }
}
