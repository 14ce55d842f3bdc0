#pragma once
// Columns of a statement's messages and the typed view of one field value.
//
// A message is the client library's buffer for one row or one parameter set; a TFbColumn says
// where a value lies in it and what it is. Values convert lazily: a fetched row stays in its
// message buffer and becomes a QVariant only when read. Types as QVariant:
//   SMALLINT, INTEGER           qint32          BIGINT                 qint64
//   NUMERIC/DECIMAL (scale > 0) TDecimal        FLOAT, DOUBLE          double
//   CHAR, VARCHAR, BLOB text    QString (WIN1251 on the wire; CHAR loses its trailing blanks)
//   OCTETS text, other BLOBs    QByteArray      BOOLEAN                bool
//   DATE, TIME, TIMESTAMP       QDate, QTime, QDateTime (local time)
//   SQL NULL                    a null QVariant
// BLOB subtype -15 holds bzip2; it is expanded on read and compressed on write.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>

#include "u_decimal.h"

class TFbDataSet;

enum class TFbFieldType {
  Unknown,
  SmallInt,
  Integer,
  BigInt,
  Decimal,
  Double,
  Text,
  Binary,
  Boolean,
  Date,
  Time,
  TimeStamp,
  TextBlob,
  BinaryBlob
};

struct TFbColumn {
  QString Name;          // output alias or parameter name, upper case as the server gives it
  QString Relation;      // source table of an output column, when there is one
  unsigned SqlType = 0;  // SQL_* code without the nullable bit
  int SubType = 0;
  int Scale = 0;        // negative digits after the point, as the server gives it
  unsigned Length = 0;  // bytes in the message (text: the column's byte length)
  unsigned CharSet = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
  int BlobIndex = -1;  // index among the BLOB columns of its message, -1 for other columns

  TFbFieldType FieldType() const;
  bool IsBlob() const { return BlobIndex >= 0; }
  bool IsCompressedBlob() const { return IsBlob() && SubType == -15; }
  // Digits after the point of a NUMERIC/DECIMAL column, 0 for others.
  int DecimalScale() const { return Scale < 0 ? -Scale : 0; }
};

namespace FbDetail {
// The value of col in message; blob is the stored (not yet expanded) content of a BLOB column.
// Throws EFbConversion naming owner.field for text 1251 cannot decode or a broken bzip2 BLOB.
QVariant ReadValue(const TFbColumn& col, const char* message, const QByteArray* blob,
                   const QString& owner);
bool IsNullValue(const TFbColumn& col, const char* message);
void SetNullValue(const TFbColumn& col, char* message);
// Writes value into message as col's type (BLOB columns excluded: see ToBlobContent). Throws
// EFbConversion naming what when the value does not fit: too long, out of range, not
// representable in WIN1251, not convertible.
void WriteValue(const TFbColumn& col, char* message, const QVariant& value, const QString& what);
// The bytes to store for a BLOB column: text in WIN1251, bzip2 for subtype -15.
QByteArray ToBlobContent(const TFbColumn& col, const QVariant& value, const QString& what);
// bzip2 (block size 9) and back; Decompress throws EFbConversion naming what on a broken stream.
QByteArray Compress(const QByteArray& data);
QByteArray Decompress(const QByteArray& data, const QString& what);
}  // namespace FbDetail

// One field of the current row of a query or dataset: a view, valid until the row changes.
class TFbField {
 public:
  TFbField() = default;
  TFbField(const TFbColumn* column, const char* message, const QByteArray* blob, QString owner,
           TFbDataSet* dataSet = nullptr, int index = -1)
      : FColumn(column),
        FMessage(message),
        FBlob(blob),
        FOwner(std::move(owner)),
        FDataSet(dataSet),
        FIndex(index) {}

  bool IsValid() const { return FColumn != nullptr && FMessage != nullptr; }
  QString Name() const { return FColumn ? FColumn->Name : QString(); }
  const TFbColumn& Column() const { return *FColumn; }
  TFbFieldType FieldType() const { return FColumn ? FColumn->FieldType() : TFbFieldType::Unknown; }

  bool IsNull() const;
  QVariant Value() const;
  qint32 AsInteger() const;
  qint64 AsInt64() const;
  double AsDouble() const;
  TDecimal AsDecimal() const;
  bool AsBoolean() const;
  // Text: numbers with '.', dates "dd.MM.yyyy", times "hh:mm:ss", timestamps both; "" for NULL.
  QString AsString() const;
  QDate AsDate() const;
  QTime AsTime() const;
  QDateTime AsDateTime() const;
  QByteArray AsBytes() const;
  // A BLOB as stored, without the bzip2 filter.
  QByteArray AsRawBytes() const { return FBlob ? *FBlob : QByteArray(); }

  // Setters of a dataset field in edit or insert state (a query's fields are read only).
  void SetValue(const QVariant& value) const;
  void SetNull() const { SetValue(QVariant()); }

 private:
  const TFbColumn* FColumn = nullptr;
  const char* FMessage = nullptr;
  const QByteArray* FBlob = nullptr;
  QString FOwner;
  TFbDataSet* FDataSet = nullptr;
  int FIndex = -1;
};

// Text of a value as the windows show it (AsString's rules).
QString FbValueText(const QVariant& value);
