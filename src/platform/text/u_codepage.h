#pragma once
// Code page 1251, the text encoding of the database connection and of JSON document files.
//
// Conversions are strict: a character that 1251 cannot hold, or a byte that 1251 leaves
// undefined (0x98), raises ECodePageError naming it. A silent replacement would store a
// different text than the user typed.

#include <QByteArray>
#include <QString>

#include <stdexcept>

class ECodePageError : public std::runtime_error {
 public:
  ECodePageError(const std::string& message, qsizetype position)
      : std::runtime_error(message), FPosition(position) {}
  // Index of the offending character (in UTF-16 units) or byte.
  qsizetype Position() const { return FPosition; }

 private:
  qsizetype FPosition;
};

// Unicode text to 1251 bytes; throws ECodePageError at the first character 1251 lacks.
QByteArray ToCp1251(const QString& text);
// 1251 bytes to Unicode text; throws ECodePageError at an undefined byte.
QString FromCp1251(const QByteArray& bytes);
// True when every character of text can be written in 1251; otherwise the index of the
// first one that cannot goes to badPosition (when given).
bool CanEncodeCp1251(const QString& text, qsizetype* badPosition = nullptr);
