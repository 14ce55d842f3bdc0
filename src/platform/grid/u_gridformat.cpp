/*
 * Turns cell values into display text and typed text back into values. FormatValue picks the path
 * by type: dates and times go through QtDateMask into Qt's toString, numbers become plain decimal
 * text in DecimalText and are then rounded and grouped as a string by FormatNumberText, and other
 * types use their QVariant text. The two parsers know no masks; they normalise the text or try a
 * fixed list of forms. No state is kept between calls, but masked numbers take their separators
 * from the default QLocale, while unmasked ones keep a plain point.
 */
#include "u_gridformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include "u_decimal.h"

#include <cmath>

namespace GridFormat {

namespace {

// Built-in types have ids below QMetaType::User, so a QString that could convert to double is not
// taken for a number here.
bool IsUserNumber(const QVariant& v) {
  const int id = v.metaType().id();
  if (id == qMetaTypeId<TDecimal>()) return true;
  // Any other registered number type that converts to text and to double.
  return id >= QMetaType::User && v.canConvert<QString>() && v.canConvert<double>();
}

// Reads the mask in runs of one letter, in either case, and writes the Qt letters for each run.
// For example "dd.mm.yyyy hh:nn" becomes "dd.MM.yyyy HH:mm", and "hh:mm" becomes "HH:mm" because
// afterHour is set by the hour run.
QString QtDateMask(const QString& mask) {
  QString out;
  bool afterHour = false;
  for (int i = 0; i < mask.size();) {
    const QChar c = mask[i];
    int n = 1;
    while (i + n < mask.size() && mask[i + n].toLower() == c.toLower()) ++n;
    const QChar l = c.toLower();
    if (l == u'y') {
      out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
    } else if (l == u'm') {
      out += afterHour ? QString(n, u'm') : QString(n, u'M');
    } else if (l == u'n') {
      out += QString(n, u'm');
    } else if (l == u'h') {
      out += QString(n, u'H');
      afterHour = true;
    } else if (l == u'd' || l == u's' || l == u'z') {
      out += QString(n, l);
      if (l != u'd') afterHour = false;
    } else if (c == u'"' || c == u'\'') {
      // Qt takes literals in single quotes, so both quote kinds end up as that. Without a closing
      // quote the rest of the mask is literal. The index is set past the literal here, so the step
      // at the loop's end must be skipped.
      const int end = mask.indexOf(c, i + 1);
      const QString lit = mask.mid(i + 1, end < 0 ? -1 : end - i - 1);
      out += u'\'' + lit + u'\'';
      i = end < 0 ? mask.size() : end + 1;
      continue;
    } else {
      out += QString(n, c);
      // A colon or blank keeps the hour context and other separators end it: in "hh:mm dd.mm" the
      // first mm is minutes, and the dot makes the second one months.
      if (c != u':') afterHour = afterHour && c.isSpace();
    }
    i += n;
  }
  return out;
}

}  // namespace

bool IsNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return IsUserNumber(v);
  }
}

bool IsDateOrTime(const QVariant& v) {
  const int id = v.metaType().id();
  return id == QMetaType::QDate || id == QMetaType::QTime || id == QMetaType::QDateTime;
}

QString DecimalText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) return {};
      // Fixed notation avoids an exponent and always writes a point, so chopping zeros cannot eat
      // into the integer part: 100 goes from "100.0000000000" to "100." and then "100".
      QString s = QString::number(d, 'f', 10);
      while (s.endsWith(u'0')) s.chop(1);
      if (s.endsWith(u'.')) s.chop(1);
      // A tiny negative such as -1e-12 is reduced to "-0" by now and must lose its sign.
      return s == u"-0" ? QStringLiteral("0") : s;
    }
    default:
      if (v.metaType() == QMetaType::fromType<TDecimal>()) return v.value<TDecimal>().ToString();
      return IsNumber(v) ? v.toString() : QString();
  }
}

// Works on characters only, so no binary rounding creeps in. "1234.565" with "#,##0.00" is cut to
// 56 decimals, rounded up to 57 by the dropped 5, and grouped as 1, 234. Mask characters other
// than "0", "#", "," and the first "." do not reach the output.
QString FormatNumberText(const QString& decimalText, const QString& mask) {
  if (mask.isEmpty() || decimalText.isEmpty()) return decimalText;
  const QLocale locale;
  const int point = mask.indexOf(u'.');
  const QString intMask = point < 0 ? mask : mask.left(point);
  const QString fracMask = point < 0 ? QString() : mask.mid(point + 1);
  const int required = static_cast<int>(fracMask.count(u'0'));
  const int optional = static_cast<int>(fracMask.count(u'#'));
  const int decimals = required + optional;
  const bool group = intMask.contains(u',');
  const int minInt = static_cast<int>(intMask.count(u'0'));

  bool negative = decimalText.startsWith(u'-');
  QString digits = negative ? decimalText.mid(1) : decimalText;
  const int dot = digits.indexOf(u'.');
  QString ip = dot < 0 ? digits : digits.left(dot);
  QString fp = dot < 0 ? QString() : digits.mid(dot + 1);
  // Round half away from zero on the decimal text itself.
  if (fp.size() > decimals) {
    const bool up = fp[decimals] >= u'5';
    fp.truncate(decimals);
    if (up) {
      // Both parts are joined so that a carry can cross the point: 9.995 at two decimals gives
      // "999", turns into "1000" and splits into 10 and 00.
      QString all = ip + fp;
      int i = static_cast<int>(all.size()) - 1;
      while (i >= 0 && all[i] == u'9') all[i--] = u'0';
      if (i < 0)
        all.prepend(u'1');
      else
        all[i] = QChar(all[i].unicode() + 1);
      ip = all.left(all.size() - decimals);
      fp = all.right(decimals);
    }
  }
  while (fp.size() > required && fp.endsWith(u'0')) fp.chop(1);
  while (fp.size() < required) fp += u'0';
  while (ip.size() > 1 && ip.startsWith(u'0')) ip.remove(0, 1);
  // Without a "0" in the integer mask a zero integer part vanishes: 0 with "#" gives an empty
  // text.
  if (ip == u"0" && minInt == 0) ip.clear();
  while (ip.size() < minInt) ip.prepend(u'0');
  if (group && ip.size() > 3) {
    const QString sep = locale.groupSeparator();
    // Inserting from the right keeps the positions still to come valid.
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(i, sep);
  }
  QString out = ip;
  if (!fp.isEmpty()) out += locale.decimalPoint() + fp;
  // The sign returns only if a nonzero digit survived rounding, so -0.001 with "0.00" shows no
  // minus.
  if (negative && out.contains(QRegularExpression(QStringLiteral("[1-9]")))) out.prepend(u'-');
  return out;
}

QString FormatDateTime(const QVariant& v, const QString& mask) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.metaType().id()) {
    case QMetaType::QDate:
      return v.toDate().toString(mask.isEmpty() ? QStringLiteral("dd.MM.yyyy") : QtDateMask(mask));
    case QMetaType::QTime:
      return v.toTime().toString(mask.isEmpty() ? QStringLiteral("HH:mm:ss") : QtDateMask(mask));
    case QMetaType::QDateTime:
      return v.toDateTime().toString(mask.isEmpty() ? QStringLiteral("dd.MM.yyyy HH:mm:ss")
                                                    : QtDateMask(mask));
    default:
      return v.toString();
  }
}

QString FormatValue(const QVariant& v, const QString& mask) {
  if (!v.isValid() || v.isNull()) return {};
  if (IsDateOrTime(v)) return FormatDateTime(v, mask);
  if (IsNumber(v)) {
    const QString text = DecimalText(v);
    return mask.isEmpty() ? text : FormatNumberText(text, mask);
  }
  return v.toString();
}

// "1 234,5" reads as 1234.5, while "1,234.5" ends up with two points and fails. Blank text leaves
// *value untouched; a failed conversion still writes to it.
bool ParseNumber(const QString& text, double* value) {
  QString t = text.trimmed();
  t.remove(u' ');
  t.remove(QChar(0x00A0));
  t.replace(u',', u'.');
  if (t.isEmpty()) return false;
  bool ok = false;
  *value = t.toDouble(&ok);
  return ok;
}

QVariant ParseDateTime(const QString& text, int metaType) {
  const QString t = text.trimmed();
  if (metaType == QMetaType::QTime) {
    for (const char* f : {"HH:mm:ss", "HH:mm", "H:mm"}) {
      const QTime tm = QTime::fromString(t, QLatin1String(f));
      if (tm.isValid()) return tm;
    }
    return {};
  }
  QDateTime dt;
  for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "d.M.yyyy H:mm",
                        "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
    dt = QDateTime::fromString(t, QLatin1String(f));
    if (dt.isValid()) break;
  }
  // Only when no form with a time fits is the text tried as a bare date, which then stands for
  // midnight.
  if (!dt.isValid()) {
    QDate d;
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "yyyy-MM-dd"}) {
      d = QDate::fromString(t, QLatin1String(f));
      if (d.isValid()) break;
    }
    if (!d.isValid()) return {};
    dt = QDateTime(d, QTime(0, 0));
  }
  if (metaType == QMetaType::QDate) return dt.date();
  return dt;
}

}  // namespace GridFormat
