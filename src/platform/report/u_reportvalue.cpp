/*
 * Brings QVariant values to the few kinds that reports calculate with, and converts, formats and
 * compares them. NormalizeReportValue folds the many Qt types into those kinds, and
 * ReportValueKind names the kind, on which nearly all the other functions switch. A plain int is
 * not yet a number here, so values should be normalized before they reach the rest. Decimals stay
 * exact where possible, and doubles take a path of their own. The formatting functions fall back
 * to plain text for values their masks do not fit.
 */
#include "u_reportvalue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

// Drops trailing zeros of the fraction: "12.500" gives "12.5" and "12.00" gives "12". The test of
// the scale protects whole numbers, where the zeros of "100" count.
QString ReportDecimalText(const TDecimal& d, QChar decimalSeparator) {
  QString s = d.ToString(decimalSeparator);
  if (d.Scale() > 0) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(decimalSeparator)) s.chop(1);
  }
  // Cutting the zeros can leave a bare sign, as from "-0.00".
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

bool ParseReportDecimal(const QString& text, TDecimal& out) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 40) return false;
  return TDecimal::TryParse(t, out);
}

// Knows only the normalized types: a variant holding qint64 is Int, one holding int is Other, and
// IsReportNumber refuses it.
TReportValueKind ReportValueKind(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return TReportValueKind::Null;
  switch (v.typeId()) {
    case QMetaType::Bool:
      return TReportValueKind::Bool;
    case QMetaType::LongLong:
      return TReportValueKind::Int;
    case QMetaType::Double:
      return TReportValueKind::Double;
    case QMetaType::QString:
      return TReportValueKind::String;
    case QMetaType::QDate:
      return TReportValueKind::Date;
    case QMetaType::QTime:
      return TReportValueKind::Time;
    case QMetaType::QDateTime:
      return TReportValueKind::DateTime;
    case QMetaType::QByteArray:
      return TReportValueKind::Bytes;
    default:
      break;
  }
  // Outside the switch because the id of a registered type is not a compile-time constant and
  // cannot be a case label.
  if (v.typeId() == qMetaTypeId<TDecimal>()) return TReportValueKind::Decimal;
  return TReportValueKind::Other;
}

bool IsReportNumber(const QVariant& v) {
  const auto k = ReportValueKind(v);
  return k == TReportValueKind::Int || k == TReportValueKind::Decimal ||
         k == TReportValueKind::Double;
}

// Integers become qint64 and float becomes double. A QString stays a string even when it looks
// like a number, so a code such as "007" keeps its zeros.
QVariant NormalizeReportValue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return QVariant::fromValue<qint64>(v.toLongLong());
    case QMetaType::Float:
      return QVariant(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
      return v;
    default:
      break;
  }
  if (v.typeId() == qMetaTypeId<TDecimal>()) return v;
  // Another fixed-point type: through its text, which keeps every digit.
  if (v.canConvert<QString>()) {
    const QString text = v.toString();
    TDecimal d;
    if (ParseReportDecimal(text, d)) return QVariant::fromValue(d);
    // Types whose text is not a number go on as that text.
    return text;
  }
  if (v.canConvert<double>()) return QVariant(v.toDouble());
  return v;
}

// Null counts as 0. Text is tried as a decimal first and then by QString's own parser, which gives
// 0 for what it cannot read.
double ReportToDouble(const QVariant& v) {
  switch (ReportValueKind(v)) {
    case TReportValueKind::Null:
      return 0;
    case TReportValueKind::Decimal:
      return v.value<TDecimal>().ToDouble();
    case TReportValueKind::String: {
      TDecimal d;
      if (ParseReportDecimal(v.toString(), d)) return d.ToDouble();
      return v.toString().toDouble();
    }
    default:
      return v.toDouble();
  }
}

qint64 ReportToInt(const QVariant& v) {
  switch (ReportValueKind(v)) {
    case TReportValueKind::Null:
      return 0;
    case TReportValueKind::Decimal:
      return v.value<TDecimal>().ToInt64Truncated();
    case TReportValueKind::Double:
      // Cuts towards zero, as the decimal branch does: 2.9 gives 2 and -2.9 gives -2.
      return qint64(std::trunc(v.toDouble()));
    default:
      return v.toLongLong();
  }
}

TDecimal ReportToDecimal(const QVariant& v) {
  switch (ReportValueKind(v)) {
    case TReportValueKind::Null:
      return {};
    case TReportValueKind::Decimal:
      return v.value<TDecimal>();
    case TReportValueKind::Int:
    case TReportValueKind::Bool:
      return TDecimal::FromInt64(v.toLongLong());
    case TReportValueKind::String: {
      TDecimal d;
      ParseReportDecimal(v.toString(), d);
      return d;
    }
    case TReportValueKind::Double:
      // Doubles are taken to six places; one that a decimal cannot hold gives zero instead of an
      // exception.
      try {
        return TDecimal::FromDouble(v.toDouble(), 6);
      } catch (const EDecimalError&) {
        return {};
      }
    default:
      return {};
  }
}

// Text is false when it is empty, "0" or "false", whatever the case and outer spaces; other text,
// even "no", is true. So are dates, times and bytes.
bool ReportToBool(const QVariant& v) {
  switch (ReportValueKind(v)) {
    case TReportValueKind::Null:
      return false;
    case TReportValueKind::Bool:
      return v.toBool();
    case TReportValueKind::Int:
      return v.toLongLong() != 0;
    case TReportValueKind::Decimal:
      return !v.value<TDecimal>().IsZero();
    case TReportValueKind::Double:
      return v.toDouble() != 0;
    case TReportValueKind::String: {
      const QString s = v.toString().trimmed().toLower();
      return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("false"));
    }
    default:
      return true;
  }
}

// The text of a value printed without a mask. Null gives empty text.
QString ReportToString(const QVariant& v, const TReportFormatSettings& fs) {
  switch (ReportValueKind(v)) {
    case TReportValueKind::Null:
      return {};
    case TReportValueKind::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TReportValueKind::Int:
      return QString::number(v.toLongLong());
    case TReportValueKind::Decimal:
      return ReportDecimalText(v.value<TDecimal>(), fs.DecimalSeparator);
    case TReportValueKind::Double: {
      // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. QString::number
      // writes a point in any locale, which is why the separator is put in afterwards.
      QString s = QString::number(v.toDouble(), 'g', 15);
      s.replace(QLatin1Char('.'), fs.DecimalSeparator);
      return s;
    }
    case TReportValueKind::Date:
      return FormatReportDateTime(fs.DateFormat, v);
    case TReportValueKind::Time:
      return FormatReportDateTime(fs.TimeFormat, v);
    case TReportValueKind::DateTime: {
      const QDateTime dt = v.toDateTime();
      // Midnight is taken to mean a date without a time, so the time part is left out.
      if (dt.time() == QTime(0, 0)) return FormatReportDateTime(fs.DateFormat, v);
      return FormatReportDateTime(fs.DateFormat + QLatin1Char(' ') + fs.TimeFormat, v);
    }
    case TReportValueKind::Bytes:
      return QString::fromUtf8(v.toByteArray());
    default:
      return v.toString();
  }
}

namespace {

// Digits of |value| rounded to `decimals`, as integer and fraction texts.
void SplitNumber(const QVariant& v, int decimals, QString& whole, QString& frac, bool& negative) {
  // Doubles are rounded straight from their own value, as the way through ReportToDecimal would
  // first cut them to six places. The sign is kept apart in both branches so that the caller
  // decides how to show it.
  if (ReportValueKind(v) == TReportValueKind::Double) {
    const double d = v.toDouble();
    negative = d < 0;
    QString s = QString::number(std::fabs(d), 'f', decimals);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    whole = dot < 0 ? s : s.left(dot);
    frac = dot < 0 ? QString() : s.mid(dot + 1);
  } else {
    TDecimal d = ReportToDecimal(v);
    const int shown = std::min(decimals, TDecimal::MaxScale);
    try {
      d = d.Rescaled(shown);
    } catch (const EDecimalError&) {
      // More places than 64 bits hold: as many as fit, zeros after them.
      d = d.Rescaled(std::min(shown, d.Scale()));
    }
    negative = d.IsNegative();
    QString s = d.Abs().ToString();
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    whole = dot < 0 ? s : s.left(dot);
    frac = dot < 0 ? QString() : s.mid(dot + 1);
    while (frac.size() < decimals) frac += QLatin1Char('0');
  }
  // A value that rounds to zero loses its sign: -0.004 as a double with two places gives "0.00",
  // not "-0.00".
  if (whole == QLatin1String("0") && !frac.isEmpty() && frac.count(QLatin1Char('0')) == frac.size())
    negative = false;
  if (whole == QLatin1String("0") && frac.isEmpty()) negative = false;
}

}  // namespace

// Applies masks such as "#,##0.00;(#,##0.00)": the part after the semicolon is for negative
// numbers. "0" is a digit that is shown even when zero, "#" one shown when needed, and a comma in
// the integer part turns on grouping. Values that are not numbers ignore the mask.
QString FormatReportNumber(const QString& fullMask, const QVariant& v,
                           const TReportFormatSettings& fs) {
  if (!IsReportNumber(v)) return ReportToString(v, fs);
  QString mask = fullMask;
  const qsizetype semi = fullMask.indexOf(QLatin1Char(';'));
  bool negMask = false;
  if (semi >= 0) {
    // A double is tested directly, since the decimal's six places would lose the sign of
    // -0.0000001.
    const bool neg = (ReportValueKind(v) == TReportValueKind::Double)
                         ? v.toDouble() < 0
                         : ReportToDecimal(v).IsNegative();
    if (neg) {
      mask = fullMask.mid(semi + 1);
      // The negative part brings its own marking, so no minus is added later: -5 with
      // "0.00;(0.00)" gives "(5.00)".
      negMask = true;
    } else {
      mask = fullMask.left(semi);
    }
  }
  // Literal text before and after the digit part stays as written.
  qsizetype first = -1, last = -1;
  // Finds the span from the first to the last mask character. In "#,##0.00 kg" it is 0 to 7, which
  // leaves " kg" as the suffix.
  for (qsizetype i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') ||
        c == QLatin1Char(',')) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // A mask without digit places prints as it stands. With "0;" a negative number has an empty mask
  // and prints nothing.
  if (first < 0) return mask;
  const QString prefix = mask.left(first);
  const QString suffix = mask.mid(last + 1);
  const QString digits = mask.mid(first, last - first + 1);
  const qsizetype dot = digits.indexOf(QLatin1Char('.'));
  const QString intPart = dot < 0 ? digits : digits.left(dot);
  const QString fracPart = dot < 0 ? QString() : digits.mid(dot + 1);
  const bool thousands = intPart.contains(QLatin1Char(','));
  const int minInt = int(intPart.count(QLatin1Char('0')));
  // The value is rounded to maxFrac places, then zeros are dropped down to minFrac. With
  // "#,##0.0#", 1234.5 gives the fraction "50", cut to "5", and the result is "1,234.5" when the
  // separators are comma and point.
  const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
  const int minFrac = int(fracPart.count(QLatin1Char('0')));
  QString whole, frac;
  bool negative = false;
  SplitNumber(v, maxFrac, whole, frac, negative);
  while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
  // "#.##" shows 0.5 as ".5". When the fraction is empty too, the "0" is put back below.
  if (whole == QLatin1String("0") && minInt == 0) whole.clear();
  while (whole.size() < minInt) whole.prepend(QLatin1Char('0'));
  if (thousands && whole.size() > 3) {
    QString grouped;
    const qsizetype n = whole.size();
    for (qsizetype i = 0; i < n; ++i) {
      // A separator goes before a digit when the number of digits left, this one included, is a
      // multiple of three: 1234567 gets them at i = 1 and i = 4.
      if (i > 0 && (n - i) % 3 == 0) grouped += fs.ThousandSeparator;
      grouped += whole[i];
    }
    whole = grouped;
  }
  QString out = whole;
  if (!frac.isEmpty()) out += fs.DecimalSeparator + frac;
  if (out.isEmpty()) out = QStringLiteral("0");
  // The minus stands next to the digits, after the literal prefix: "sum 0" with -5 gives "sum -5".
  if (negative && !negMask) out.prepend(QLatin1Char('-'));
  return prefix + out + suffix;
}

// Walks the mask run by run, letters in either case, and lets the length of a run choose the form:
// "d" gives 5, "dd" gives 05. Null gives empty text, and other values that are not dates or times
// give their own text.
QString FormatReportDateTime(const QString& mask, const QVariant& v) {
  QDate date;
  QTime time;
  switch (ReportValueKind(v)) {
    case TReportValueKind::Date:
      date = v.toDate();
      break;
    case TReportValueKind::Time:
      time = v.toTime();
      break;
    case TReportValueKind::DateTime:
      date = v.toDateTime().date();
      time = v.toDateTime().time();
      break;
    case TReportValueKind::Null:
      return {};
    default:
      return v.toString();
  }
  // A plain date has no time; midnight makes its hours and minutes print as zeros.
  if (!time.isValid()) time = QTime(0, 0);
  // Ukrainian month names in the genitive, as they stand after a day: "d mmmm" gives "5 березня".
  static const char* const kMonths[] = {"січня",   "лютого", "березня",   "квітня",
                                        "травня",  "червня", "липня",     "серпня",
                                        "вересня", "жовтня", "листопада", "грудня"};
  static const char* const kShort[] = {"січ", "лют", "бер", "кві", "тра", "чер",
                                       "лип", "сер", "вер", "жов", "лис", "гру"};
  QString out;
  // Tells whether "m" means minutes or months: set by an hour, cleared once the minutes are
  // written. "hh:mm dd.mm" thus gives minutes first and the month second.
  bool afterHour = false;
  const QString m = mask;
  qsizetype i = 0;
  auto run = [&](QChar c) {
    qsizetype n = 0;
    while (i + n < m.size() && m[i + n].toLower() == c) ++n;
    return n;
  };
  while (i < m.size()) {
    const QChar c = m[i].toLower();
    if (m[i] == QLatin1Char('\'') || m[i] == QLatin1Char('"')) {
      const QChar q = m[i];
      qsizetype j = m.indexOf(q, i + 1);
      // A quote that is not closed takes the rest of the mask as literal text; i then passes the
      // end and the loop stops.
      if (j < 0) j = m.size();
      out += m.mid(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    qsizetype n = run(c);
    if (c == QLatin1Char('y')) {
      out += n <= 2 ? QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'))
                    : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    } else if (c == QLatin1Char('m') && afterHour && n <= 2) {
      out += n == 2 ? QString::number(time.minute()).rightJustified(2, QLatin1Char('0'))
                    : QString::number(time.minute());
      afterHour = false;
    } else if (c == QLatin1Char('m')) {
      const int mo = date.month();
      if (n >= 4)
        out += QString::fromUtf8(kMonths[mo - 1]);
      else if (n == 3)
        out += QString::fromUtf8(kShort[mo - 1]);
      else
        out +=
            n == 2 ? QString::number(mo).rightJustified(2, QLatin1Char('0')) : QString::number(mo);
    } else if (c == QLatin1Char('d')) {
      const int d = date.day();
      out += n >= 2 ? QString::number(d).rightJustified(2, QLatin1Char('0')) : QString::number(d);
    } else if (c == QLatin1Char('h')) {
      out += n >= 2 ? QString::number(time.hour()).rightJustified(2, QLatin1Char('0'))
                    : QString::number(time.hour());
      afterHour = true;
      // Skips the reset at the end of the loop, which would otherwise clear afterHour before the
      // minutes are reached.
      i += n;
      continue;
    } else if (c == QLatin1Char('n')) {
      out += n >= 2 ? QString::number(time.minute()).rightJustified(2, QLatin1Char('0'))
                    : QString::number(time.minute());
    } else if (c == QLatin1Char('s')) {
      out += n >= 2 ? QString::number(time.second()).rightJustified(2, QLatin1Char('0'))
                    : QString::number(time.second());
    } else if (c == QLatin1Char('z')) {
      // Three digits whatever the length of the run.
      out += QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
    } else {
      // Copied from the mask and not from c, which is in lower case.
      out += m.mid(i, n);
    }
    // Spaces and colons keep the hour in mind, other characters end it. Quoted text does not come
    // this far, so in "h 'x' mm" the "mm" is still minutes.
    if (c != QLatin1Char(' ') && c != QLatin1Char(':'))
      afterHour = afterHour && c == QLatin1Char('h');
    i += n;
  }
  return out;
}

// Returns -1, 0 or 1. Nulls are equal to each other and come before everything else.
int CompareReportValues(const QVariant& a, const QVariant& b) {
  const auto ka = ReportValueKind(a), kb = ReportValueKind(b);
  if (ka == TReportValueKind::Null || kb == TReportValueKind::Null)
    return ka == kb ? 0 : (ka == TReportValueKind::Null ? -1 : 1);
  if (IsReportNumber(a) && IsReportNumber(b)) {
    // One double is enough to compare both as doubles. Integers and decimals are compared as
    // decimals, so large values are not rounded to a double first.
    if (ka == TReportValueKind::Double || kb == TReportValueKind::Double) {
      const double x = ReportToDouble(a), y = ReportToDouble(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = ReportToDecimal(a).Compare(ReportToDecimal(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (ka == TReportValueKind::Bool && kb == TReportValueKind::Bool)
    return int(a.toBool()) - int(b.toBool());
  auto isTime = [](TReportValueKind k) {
    return k == TReportValueKind::Date || k == TReportValueKind::DateTime;
  };
  if (isTime(ka) && isTime(kb)) {
    // A date counts as the start of its day, so it equals a date and time at that midnight and
    // comes before any later hour.
    const QDateTime x = ka == TReportValueKind::Date ? a.toDate().startOfDay() : a.toDateTime();
    const QDateTime y = kb == TReportValueKind::Date ? b.toDate().startOfDay() : b.toDateTime();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (ka == TReportValueKind::Time && kb == TReportValueKind::Time) {
    const QTime x = a.toTime(), y = b.toTime();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Strings and mixed kinds are compared as text, case-sensitively. The number 10 against the text
  // "9" gives -1, because "1" sorts before "9".
  const int c = QString::compare(a.toString(), b.toString());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
