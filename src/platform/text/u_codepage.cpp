#include "u_codepage.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// Unicode code points of the bytes 0x80..0xFF; 0 marks the one undefined byte (0x98).
constexpr std::array<char16_t, 128> HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Reverse of HighHalf for the code points above 0x7F, built once.
struct TEncodeTable {
  std::array<unsigned char, 0x10000> Bytes{};
  TEncodeTable() {
    for (int i = 0; i < 128; ++i)
      if (HighHalf[i] != 0) Bytes[HighHalf[i]] = static_cast<unsigned char>(0x80 + i);
  }
};

const TEncodeTable& EncodeTable() {
  static const TEncodeTable table;
  return table;
}

std::string DescribeCharacter(const QString& text, qsizetype i) {
  char32_t code = text.at(i).unicode();
  if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
    code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  QString shown = text.mid(i, code > 0xFFFF ? 2 : 1);
  return std::string(buffer) + " '" + shown.toStdString() + "'";
}

}  // namespace

bool CanEncodeCp1251(const QString& text, qsizetype* badPosition) {
  const auto& table = EncodeTable();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80 || table.Bytes[c] != 0) continue;
    if (badPosition) *badPosition = i;
    return false;
  }
  return true;
}

QByteArray ToCp1251(const QString& text) {
  const auto& table = EncodeTable();
  QByteArray out(text.size(), Qt::Uninitialized);
  char* dst = out.data();
  const QChar* src = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = src[i].unicode();
    if (c < 0x80) {
      dst[i] = static_cast<char>(c);
    } else if (const unsigned char b = table.Bytes[c]; b != 0) {
      dst[i] = static_cast<char>(b);
    } else {
      throw ECodePageError("Character " + DescribeCharacter(text, i) + " at position " +
                               std::to_string(i) + " cannot be written in code page 1251",
                           i);
    }
  }
  return out;
}

QString FromCp1251(const QByteArray& bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* dst = out.data();
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char b = src[i];
    if (b < 0x80) {
      dst[i] = QChar(b);
      continue;
    }
    const char16_t c = HighHalf[b - 0x80];
    if (c == 0) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "0x%02X", b);
      throw ECodePageError(std::string("Byte ") + buffer + " at position " + std::to_string(i) +
                               " is not defined in code page 1251",
                           i);
    }
    dst[i] = QChar(c);
  }
  return out;
}
