/*
 * Converts column values between the raw bytes of a Firebird message buffer and QVariant, in both
 * directions. Reading goes from the buffer through ReadValue, which picks the decoding by SQL
 * type, to the As... accessors, which then convert the variant to the type asked for. Writing goes
 * through WriteValue, where integer and scaled columns share one path over TDecimal. Blob content
 * travels beside the message: ReadValue is handed the bytes, and ToBlobContent prepares those to
 * store. Values that cannot be converted end in EFbConversion, with the column or parameter named
 * in its text.
 */
#include "u_fbfield.h"

#include <firebird/Interface.h>

#include <bzlib.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "u_codepage.h"
#include "u_fbdataset.h"
#include "u_fberror.h"

namespace {

// Character set id of columns holding raw bytes. They skip the WIN1251 conversion, the trimming of
// trailing spaces and the padding with spaces.
constexpr unsigned KCharSetOctets = 1;
// Days between the Julian day number and the server's day 0 (17 November 1858).
constexpr qint64 KJulianOffset = 2400001;
constexpr int KTimeUnitsPerMs = 10;  // ISC_TIME counts 1/10000 s

// Being [[noreturn]], it can stand as the last statement of the converters below without a return
// value after it.
[[noreturn]] void Refuse(const QString& what, const QString& text) {
  throw EFbConversion(text + QStringLiteral(": ") + what);
}

QString TypeName(const TFbColumn& col) {
  switch (col.FieldType()) {
    case TFbFieldType::SmallInt:
      return QStringLiteral("SMALLINT");
    case TFbFieldType::Integer:
      return QStringLiteral("INTEGER");
    case TFbFieldType::BigInt:
      return QStringLiteral("BIGINT");
    case TFbFieldType::Decimal:
      return QStringLiteral("NUMERIC(%1)").arg(col.DecimalScale());
    case TFbFieldType::Double:
      return QStringLiteral("DOUBLE PRECISION");
    case TFbFieldType::Text:
      return QStringLiteral("VARCHAR(%1)").arg(col.Length);
    case TFbFieldType::Binary:
      return QStringLiteral("binary text");
    case TFbFieldType::Boolean:
      return QStringLiteral("BOOLEAN");
    case TFbFieldType::Date:
      return QStringLiteral("DATE");
    case TFbFieldType::Time:
      return QStringLiteral("TIME");
    case TFbFieldType::TimeStamp:
      return QStringLiteral("TIMESTAMP");
    case TFbFieldType::TextBlob:
      return QStringLiteral("BLOB text");
    case TFbFieldType::BinaryBlob:
      return QStringLiteral("BLOB");
    case TFbFieldType::Unknown:
      break;
  }
  return QStringLiteral("type %1").arg(col.SqlType);
}

// For error texts only: the variant's type name and its text, cut to 40 characters so that a long
// value does not flood the message.
QString Describe(const QVariant& value) {
  QString text = value.toString();
  if (text.size() > 40) text = text.left(40) + QStringLiteral("...");
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(value.typeName()), text);
}

// Inverse of EncodeDate: 40587 + 2400001 = 2440588, the Julian day of 1 January 1970.
QDate DecodeDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + KJulianOffset); }
// QTime holds whole milliseconds, so the integer division drops the last digit: 123456789 units
// become 12345678 ms, which is 03:25:45.678.
QTime DecodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / KTimeUnitsPerMs)); }

QString DecodeText(const char* data, unsigned length, const TFbColumn& col, const QString& owner) {
  try {
    // fromRawData makes no copy; the array points into the caller's buffer and is valid only for
    // the duration of this call.
    return FromCp1251(QByteArray::fromRawData(data, length));
  } catch (const ECodePageError& e) {
    throw EFbConversion(QStringLiteral("%1: %2").arg(owner + QLatin1Char('.') + col.Name,
                                                     QString::fromUtf8(e.what())));
  }
}

// The scale is used for floating values alone; integers, text and TDecimal ignore it. An
// EDecimalError is not caught here: WriteValue, AsInt64 and AsDecimal turn it into EFbConversion,
// so a new caller has to do the same.
TDecimal ToDecimal(const QVariant& value, int scale, const QString& what) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Bool:
      return TDecimal::FromInt64(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
      const qulonglong u = value.toULongLong();
      // Without this check the cast below would turn values above 9223372036854775807 into
      // negative numbers.
      if (u > qulonglong(std::numeric_limits<qint64>::max()))
        Refuse(what, QStringLiteral("value out of range"));
      return TDecimal::FromInt64(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return TDecimal::FromDouble(value.toDouble(), scale);
    case QMetaType::QString:
      return TDecimal::Parse(value.toString());
    default:
      break;
  }
  // TDecimal is a registered type whose id is known only at run time, so it cannot be a case label
  // above.
  if (value.metaType() == QMetaType::fromType<TDecimal>()) return value.value<TDecimal>();
  Refuse(what, QStringLiteral("not a number: ") + Describe(value));
}

// A timestamp loses its time part. Text is tried as ISO first, then day first, so "05.03.2024" is
// 5 March; empty or other text is refused.
QDate ToDate(const QVariant& value, const QString& what) {
  if (value.metaType().id() == QMetaType::QDate) return value.toDate();
  if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime().date();
  if (value.metaType().id() == QMetaType::QString) {
    const QString s = value.toString().trimmed();
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    if (d.isValid()) return d;
  }
  Refuse(what, QStringLiteral("not a date: ") + Describe(value));
}

// Each format must match the whole text, hence the three attempts: "10:15" fails the first two and
// is accepted by the last, with zero seconds.
QTime ToTime(const QVariant& value, const QString& what) {
  if (value.metaType().id() == QMetaType::QTime) return value.toTime();
  if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime().time();
  if (value.metaType().id() == QMetaType::QString) {
    const QString s = value.toString().trimmed();
    QTime t = QTime::fromString(s, QStringLiteral("hh:mm:ss.zzz"));
    if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("hh:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("hh:mm"));
    if (t.isValid()) return t;
  }
  Refuse(what, QStringLiteral("not a time: ") + Describe(value));
}

// A bare date, as QDate or as text, becomes midnight of that day. A QTime alone is refused, since
// it has no day to attach to.
QDateTime ToDateTime(const QVariant& value, const QString& what) {
  if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime();
  if (value.metaType().id() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
  if (value.metaType().id() == QMetaType::QString) {
    const QString s = value.toString().trimmed();
    for (const char* format :
         {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss",
          "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "yyyy-MM-dd", "dd.MM.yyyy"}) {
      const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
      if (dt.isValid()) return dt;
    }
  }
  Refuse(what, QStringLiteral("not a timestamp: ") + Describe(value));
}

ISC_DATE EncodeDate(const QDate& d, const QString& what) {
  // An invalid QDate has no usable Julian day; subtracting the offset from it would store a
  // meaningless number.
  if (!d.isValid()) Refuse(what, QStringLiteral("invalid date"));
  return ISC_DATE(d.toJulianDay() - KJulianOffset);
}

ISC_TIME EncodeTime(const QTime& t) { return ISC_TIME(t.msecsSinceStartOfDay()) * KTimeUnitsPerMs; }

// Bytes pass through unchanged, with no check that they are WIN1251. Other types are first
// rendered by FbValueText, so a date written to a text column is stored as dd.MM.yyyy.
QByteArray ToText(const QVariant& value, const QString& what) {
  const int id = value.metaType().id();
  if (id == QMetaType::QByteArray) return value.toByteArray();
  QString text;
  if (id == QMetaType::QString)
    text = value.toString();
  else
    text = FbValueText(value);
  try {
    return ToCp1251(text);
  } catch (const ECodePageError& e) {
    // Position() indexes the text that was being encoded, so the message can quote the offending
    // character itself.
    Refuse(what, QStringLiteral("text not representable in WIN1251 (character %1 at %2)")
                     .arg(QString(text.at(e.Position())))
                     .arg(e.Position()));
  }
}

}  // namespace

// The server keeps NUMERIC and DECIMAL as integers with a negative scale: a SQL_LONG with scale -2
// holding 12345 means 123.45 and is reported as Decimal, while scale 0 makes it Integer.
TFbFieldType TFbColumn::FieldType() const {
  switch (SqlType) {
    case SQL_SHORT:
      return Scale < 0 ? TFbFieldType::Decimal : TFbFieldType::SmallInt;
    case SQL_LONG:
      return Scale < 0 ? TFbFieldType::Decimal : TFbFieldType::Integer;
    case SQL_INT64:
      return Scale < 0 ? TFbFieldType::Decimal : TFbFieldType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TFbFieldType::Double;
    case SQL_TEXT:
    case SQL_VARYING:
      return CharSet == KCharSetOctets ? TFbFieldType::Binary : TFbFieldType::Text;
    case SQL_BOOLEAN:
      return TFbFieldType::Boolean;
    case SQL_TYPE_DATE:
      return TFbFieldType::Date;
    case SQL_TYPE_TIME:
      return TFbFieldType::Time;
    case SQL_TIMESTAMP:
      return TFbFieldType::TimeStamp;
    case SQL_BLOB:
      return SubType == 1 ? TFbFieldType::TextBlob : TFbFieldType::BinaryBlob;
    default:
      return TFbFieldType::Unknown;
  }
}

namespace FbDetail {

// The null indicator is a short of its own, apart from the value bytes; any nonzero content counts
// as null.
bool IsNullValue(const TFbColumn& col, const char* message) {
  return *reinterpret_cast<const short*>(message + col.NullOffset) != 0;
}

// Sets the indicator alone and leaves the old value bytes in place, so readers must test it before
// looking at the value, as ReadValue does.
void SetNullValue(const TFbColumn& col, char* message) {
  *reinterpret_cast<short*>(message + col.NullOffset) = -1;
}

// The message does not contain blob content, so the caller passes it in blob; with a null pointer
// a blob column that is not null reads as empty. A null column gives an invalid QVariant whatever
// its type.
QVariant ReadValue(const TFbColumn& col, const char* message, const QByteArray* blob,
                   const QString& owner) {
  if (IsNullValue(col, message)) return {};
  const char* p = message + col.Offset;
  switch (col.SqlType) {
    case SQL_SHORT: {
      const qint16 v = *reinterpret_cast<const qint16*>(p);
      if (col.Scale < 0) return QVariant::fromValue(TDecimal::FromMantissa(v, -col.Scale));
      // Widened to a 32-bit integer so that SMALLINT and INTEGER columns give the same variant
      // type, which AsInt64 takes without going through TDecimal.
      return QVariant(qint32(v));
    }
    case SQL_LONG: {
      const qint32 v = *reinterpret_cast<const qint32*>(p);
      if (col.Scale < 0) return QVariant::fromValue(TDecimal::FromMantissa(v, -col.Scale));
      return QVariant(v);
    }
    case SQL_INT64: {
      const qint64 v = *reinterpret_cast<const qint64*>(p);
      if (col.Scale < 0) return QVariant::fromValue(TDecimal::FromMantissa(v, -col.Scale));
      return QVariant(v);
    }
    case SQL_FLOAT:
      return QVariant(double(*reinterpret_cast<const float*>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return QVariant(*reinterpret_cast<const double*>(p));
    case SQL_BOOLEAN:
      return QVariant(*reinterpret_cast<const unsigned char*>(p) != 0);
    case SQL_TYPE_DATE:
      return QVariant(DecodeDate(*reinterpret_cast<const ISC_DATE*>(p)));
    case SQL_TYPE_TIME:
      return QVariant(DecodeTime(*reinterpret_cast<const ISC_TIME*>(p)));
    case SQL_TIMESTAMP: {
      const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
      return QVariant(QDateTime(DecodeDate(ts->timestamp_date), DecodeTime(ts->timestamp_time)));
    }
    case SQL_TEXT: {
      unsigned length = col.Length;
      // Returned at full declared length before the trimming below, because a trailing 0x20 may be
      // data here. For text the server pads CHAR with spaces, so "ab" in CHAR(5) arrives as "ab"
      // and three spaces and reads as "ab".
      if (col.CharSet == KCharSetOctets) return QVariant(QByteArray(p, int(length)));
      while (length > 0 && p[length - 1] == ' ') --length;
      return QVariant(DecodeText(p, length, col, owner));
    }
    case SQL_VARYING: {
      // A varying value starts with a two-byte length, and the data follows at p + 2. Nothing is
      // trimmed, as its trailing spaces belong to the value.
      const unsigned length = *reinterpret_cast<const unsigned short*>(p);
      if (col.CharSet == KCharSetOctets) return QVariant(QByteArray(p + 2, int(length)));
      return QVariant(DecodeText(p + 2, length, col, owner));
    }
    case SQL_BLOB: {
      const QByteArray stored = blob ? *blob : QByteArray();
      // Blobs of subtype -15 are stored as bzip2 streams, and readers get the unpacked bytes.
      // ToBlobContent does the reverse, so the two must agree on this subtype.
      QByteArray data =
          col.SubType == -15 ? Decompress(stored, owner + QLatin1Char('.') + col.Name) : stored;
      if (col.SubType == 1)
        return QVariant(DecodeText(data.constData(), unsigned(data.size()), col, owner));
      return QVariant(data);
    }
    default:
      throw EFbConversion(QStringLiteral("%1.%2: unsupported column type %3")
                              .arg(owner, col.Name)
                              .arg(col.SqlType));
  }
}

// The indicator is cleared only after the value has been written, so a refused value leaves it as
// it was. A null or invalid variant sets it and leaves the value bytes alone.
void WriteValue(const TFbColumn& col, char* message, const QVariant& value, const QString& what) {
  auto* nullFlag = reinterpret_cast<short*>(message + col.NullOffset);
  if (!value.isValid() || value.isNull()) {
    *nullFlag = -1;
    return;
  }
  char* p = message + col.Offset;
  try {
    switch (col.SqlType) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64: {
        const int scale = col.DecimalScale();
        // The column stores the number as an integer at its own scale: 123.45 for scale 2 becomes
        // 12345.
        const qint64 m = ToDecimal(value, scale, what).MantissaAt(scale);
        if (col.SqlType == SQL_SHORT) {
          // The limit applies to the scaled integer, not to the number itself: with scale 2 a
          // SMALLINT column takes 327.67 (32767) and refuses 327.68 (32768).
          if (m < std::numeric_limits<qint16>::min() || m > std::numeric_limits<qint16>::max())
            Refuse(what, QStringLiteral("value out of range for ") + TypeName(col));
          *reinterpret_cast<qint16*>(p) = qint16(m);
        } else if (col.SqlType == SQL_LONG) {
          if (m < std::numeric_limits<qint32>::min() || m > std::numeric_limits<qint32>::max())
            Refuse(what, QStringLiteral("value out of range for ") + TypeName(col));
          *reinterpret_cast<qint32*>(p) = qint32(m);
        } else {
          *reinterpret_cast<qint64*>(p) = m;
        }
        break;
      }
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_D_FLOAT: {
        double d;
        if (value.metaType() == QMetaType::fromType<TDecimal>())
          d = value.value<TDecimal>().ToDouble();
        else if (value.metaType().id() == QMetaType::QString)
          d = TDecimal::Parse(value.toString()).ToDouble();
        else {
          bool ok = false;
          d = value.toDouble(&ok);
          if (!ok) Refuse(what, QStringLiteral("not a number: ") + Describe(value));
        }
        if (col.SqlType == SQL_FLOAT)
          *reinterpret_cast<float*>(p) = float(d);
        else
          *reinterpret_cast<double*>(p) = d;
        break;
      }
      // Other types than bool go through ToDecimal, and any nonzero number, negative ones
      // included, is stored as true.
      case SQL_BOOLEAN: {
        bool b;
        if (value.metaType().id() == QMetaType::Bool)
          b = value.toBool();
        else
          b = ToDecimal(value, 0, what).Sign() != 0;
        *reinterpret_cast<unsigned char*>(p) = b ? 1 : 0;
        break;
      }
      case SQL_TYPE_DATE:
        *reinterpret_cast<ISC_DATE*>(p) = EncodeDate(ToDate(value, what), what);
        break;
      case SQL_TYPE_TIME:
        *reinterpret_cast<ISC_TIME*>(p) = EncodeTime(ToTime(value, what));
        break;
      case SQL_TIMESTAMP: {
        const QDateTime dt = ToDateTime(value, what);
        auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(p);
        ts->timestamp_date = EncodeDate(dt.date(), what);
        ts->timestamp_time = EncodeTime(dt.time());
        break;
      }
      case SQL_TEXT:
      case SQL_VARYING: {
        const QByteArray bytes = ToText(value, what);
        // Must come before the copies below, which rely on it to stay inside the column's part of
        // the message. Sizes are in bytes, and WIN1251 uses one byte per character.
        if (unsigned(bytes.size()) > col.Length)
          Refuse(what, QStringLiteral("text of %1 characters does not fit %2")
                           .arg(bytes.size())
                           .arg(TypeName(col)));
        if (col.SqlType == SQL_VARYING) {
          *reinterpret_cast<unsigned short*>(p) = static_cast<unsigned short>(bytes.size());
          std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
        } else {
          std::memcpy(p, bytes.constData(), size_t(bytes.size()));
          // A fixed column must be filled to its full length. Spaces are trimmed again on reading
          // text; the zeros of a raw column are not, so 3 bytes written to a 16-byte column read
          // back as 16.
          std::memset(p + bytes.size(), col.CharSet == KCharSetOctets ? 0 : ' ',
                      col.Length - unsigned(bytes.size()));
        }
        break;
      }
      // A parameter of this type has no data, as in "? IS NULL"; the null indicator is all the
      // server looks at.
      case SQL_NULL:
        break;
      // A blob that is not null also ends here: its content comes from ToBlobContent and is not
      // written by this function.
      default:
        Refuse(what, QStringLiteral("unsupported parameter type %1").arg(col.SqlType));
    }
  } catch (const EDecimalError& e) {
    Refuse(what, QString::fromUtf8(e.what()));
  }
  *nullFlag = 0;
}

// Raw bytes are kept as given; any other value is turned into WIN1251 text even for a binary blob.
// Compression comes last, mirroring ReadValue, which unpacks before it decodes.
QByteArray ToBlobContent(const TFbColumn& col, const QVariant& value, const QString& what) {
  QByteArray bytes;
  if (col.SubType == 1 || value.metaType().id() != QMetaType::QByteArray)
    bytes = ToText(value, what);
  else
    bytes = value.toByteArray();
  return col.SubType == -15 ? Compress(bytes) : bytes;
}

QByteArray Compress(const QByteArray& data) {
  // The worst case of bzip2 is 1% and 600 bytes over the input.
  unsigned int size = unsigned(data.size() + data.size() / 100 + 601);
  // The size is the capacity on input and the real length on output. For 10000 bytes the buffer is
  // 10000 + 100 + 601 = 10701; the odd byte makes up for the fraction lost in the division.
  QByteArray out(int(size), Qt::Uninitialized);
  const int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.constData()),
                                          unsigned(data.size()), 9, 0, 0);
  if (rc != BZ_OK) throw EFbConversion(QStringLiteral("bzip2 compression failed (%1)").arg(rc));
  out.truncate(int(size));
  return out;
}

// The unpacked size is not known beforehand, so the output buffer doubles whenever it fills up.
// Empty input means empty content, not a damaged stream.
QByteArray Decompress(const QByteArray& data, const QString& what) {
  if (data.isEmpty()) return {};
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
    throw EFbConversion(QStringLiteral("%1: bzip2 initialisation failed").arg(what));
  QByteArray out;
  // Starts at four times the input but at least 4096: 1000 bytes give 4096, 5000 give 20000.
  out.resize(std::max<qsizetype>(data.size() * 4, 4096));
  stream.next_in = const_cast<char*>(data.constData());
  stream.avail_in = unsigned(data.size());
  qsizetype produced = 0;
  int rc = BZ_OK;
  while (true) {
    // Set anew on each pass, because resize may have moved the buffer; produced marks where the
    // output goes on.
    stream.next_out = out.data() + produced;
    stream.avail_out = unsigned(out.size() - produced);
    rc = BZ2_bzDecompress(&stream);
    produced = out.size() - stream.avail_out;
    if (rc == BZ_STREAM_END) break;
    if (rc != BZ_OK) break;
    // The input is used up, there is still room for output, and the end mark has not come: the
    // stream is cut short. Without this test the loop would spin forever on BZ_OK.
    if (stream.avail_in == 0 && stream.avail_out != 0) {
      rc = BZ_UNEXPECTED_EOF;
      break;
    }
    // The library may still hold unpacked data when the buffer is full, even with no input left,
    // so the loop goes on with more room.
    if (stream.avail_out == 0) out.resize(out.size() * 2);
  }
  // Runs before the check below so that the library's memory is freed on failure too.
  BZ2_bzDecompressEnd(&stream);
  if (rc != BZ_STREAM_END)
    throw EFbConversion(
        QStringLiteral("%1: the stored value is not a valid bzip2 stream (%2)").arg(what).arg(rc));
  out.truncate(produced);
  return out;
}

}  // namespace FbDetail

// The validity test comes first, so FColumn is not dereferenced for a field that is not valid.
bool TFbField::IsNull() const { return !IsValid() || FbDetail::IsNullValue(*FColumn, FMessage); }

// Decoded from the message on each call, with nothing cached; for a compressed blob each call
// unpacks it again, so keep the result when it is needed more than once.
QVariant TFbField::Value() const {
  if (!IsValid()) return {};
  return FbDetail::ReadValue(*FColumn, FMessage, FBlob, FOwner);
}

// Refuses a value outside 32 bits instead of cutting it off; 3000000000 in a BIGINT column throws.
// Null reads as 0, as in AsInt64.
qint32 TFbField::AsInteger() const {
  const qint64 v = AsInt64();
  if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
    throw EFbConversion(
        QStringLiteral("%1.%2: value %3 does not fit an integer").arg(FOwner, Name()).arg(v));
  return qint32(v);
}

// Null reads as 0, so callers that must tell the two apart ask IsNull first. Plain integers return
// directly; scaled, floating and text values go through TDecimal.
qint64 TFbField::AsInt64() const {
  const QVariant v = Value();
  if (!v.isValid()) return 0;
  if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
    return v.toLongLong();
  try {
    return ToDecimal(v, 0, Name()).ToInt64();
  } catch (const EDecimalError& e) {
    throw EFbConversion(
        QStringLiteral("%1.%2: %3").arg(FOwner, Name(), QString::fromUtf8(e.what())));
  }
}

double TFbField::AsDouble() const {
  const QVariant v = Value();
  if (!v.isValid()) return 0.0;
  if (v.metaType() == QMetaType::fromType<TDecimal>()) return v.value<TDecimal>().ToDouble();
  // Text takes the decimal route so that it follows the same parsing rules as AsDecimal and bad
  // text is reported as EFbConversion.
  if (v.metaType().id() == QMetaType::QString) return AsDecimal().ToDouble();
  return v.toDouble();
}

TDecimal TFbField::AsDecimal() const {
  const QVariant v = Value();
  if (!v.isValid()) return {};
  try {
    // The scale of 4 matters for floating columns alone; a NUMERIC column keeps the scale it was
    // read with.
    return ToDecimal(v, 4, Name());
  } catch (const EDecimalError& e) {
    throw EFbConversion(
        QStringLiteral("%1.%2: %3").arg(FOwner, Name(), QString::fromUtf8(e.what())));
  }
}

// The rules differ by type: for text just "1" and "true" in any case count as true and the rest is
// false without an error, while for numbers any nonzero value is true. Null is false.
bool TFbField::AsBoolean() const {
  const QVariant v = Value();
  if (!v.isValid()) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  if (v.metaType().id() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  }
  return AsDecimal().Sign() != 0;
}

QString TFbField::AsString() const { return FbValueText(Value()); }

// Null gives an invalid QDate; a text column is parsed by ToDate and throws when it does not hold
// a date.
QDate TFbField::AsDate() const {
  const QVariant v = Value();
  if (!v.isValid()) return {};
  return ToDate(v, FOwner + QLatin1Char('.') + Name());
}

QTime TFbField::AsTime() const {
  const QVariant v = Value();
  if (!v.isValid()) return {};
  return ToTime(v, FOwner + QLatin1Char('.') + Name());
}

QDateTime TFbField::AsDateTime() const {
  const QVariant v = Value();
  if (!v.isValid()) return {};
  return ToDateTime(v, FOwner + QLatin1Char('.') + Name());
}

// Binary columns give their bytes as read. Text is encoded back to WIN1251, without the padding of
// a CHAR column, and other types give the bytes of their display text.
QByteArray TFbField::AsBytes() const {
  const QVariant v = Value();
  if (!v.isValid()) return {};
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return ToText(v, FOwner + QLatin1Char('.') + Name());
}

// Const because the field itself holds no value: the change goes to the dataset under the field's
// index. A field with no dataset behind it refuses.
void TFbField::SetValue(const QVariant& value) const {
  if (!FDataSet) throw EFbError(QStringLiteral("field %1 is read only").arg(Name()), FOwner);
  FDataSet->SetFieldValue(FIndex, value);
}

// Gives both AsString and the text written to text columns by ToText, so a change of format here
// also changes what is stored. The formats do not depend on the locale, and times lose their
// milliseconds.
QString FbValueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.metaType().id()) {
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Double:
      // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The text may
      // therefore not restore the exact double.
      return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
      // Latin-1 maps each byte to the character of the same code, so this cannot fail on binary
      // data, but WIN1251 letters in it do not come out as Cyrillic.
      return QString::fromLatin1(value.toByteArray());
    default:
      break;
  }
  if (value.metaType() == QMetaType::fromType<TDecimal>())
    return value.value<TDecimal>().ToString();
  return value.toString();
}
