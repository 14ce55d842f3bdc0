/*
 * Splits a filter text once into an operator with one or two operands, then tests cell values
 * against them. Comparison operators and ranges go through Compare, which picks number, date or
 * text rules from the type of the cell value; the patterns with % look at the displayed text.
 * Compare reports an operand it cannot parse through ok, and both IsValidFor and Matches depend on
 * that flag. IsValidFor lets a caller check the operand against a sample value before filtering
 * with it.
 */
#include "u_gridfilter.h"

#include "u_gridformat.h"

#include <QDate>
#include <QDateTime>

TGridFilter::TGridFilter(const QString& text) : FText(text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return;
  auto take = [&](TOp op, int skip) {
    FOp = op;
    FOperand = t.mid(skip).trimmed();
  };
  // Two-character operators must be tested first; otherwise "<>5" would be read as less than ">5".
  if (t.startsWith(u"<>"))
    take(TOp::NotEquals, 2);
  else if (t.startsWith(u">="))
    take(TOp::GreaterEq, 2);
  else if (t.startsWith(u"<="))
    take(TOp::LessEq, 2);
  else if (t.startsWith(u'>'))
    take(TOp::Greater, 1);
  else if (t.startsWith(u'<'))
    take(TOp::Less, 1);
  else if (t.startsWith(u'='))
    take(TOp::Equals, 1);
  else if (t.size() > 1 && t.startsWith(u'%') && t.endsWith(u'%')) {
    // FOperand2 stays empty, which tells this pattern from plain text: "%5%" finds 15 by its
    // displayed text even in a number column. A single % is too short for a pattern and is taken
    // as plain text.
    FOp = TOp::Contains;
    FOperand = t.mid(1, t.size() - 2);
  } else if (t.size() > 1 && t.endsWith(u'%')) {
    FOp = TOp::StartsWith;
    FOperand = t.left(t.size() - 1);
  } else if (t.size() > 1 && t.startsWith(u'%')) {
    FOp = TOp::EndsWith;
    FOperand = t.mid(1);
  } else if (const int dots = t.indexOf(u".."); dots > 0 && dots + 2 < t.size()) {
    // Both ends must be present: "1..5" gives 1 and 5, while "..5" and "5.." fall through to plain
    // text.
    FOp = TOp::Range;
    FOperand = t.left(dots).trimmed();
    FOperand2 = t.mid(dots + 2).trimmed();
  } else {
    // Plain text: contains for texts, equals for numbers and dates (decided per value).
    FOp = TOp::Contains;
    FOperand = t;
    // Only a marker that the text was plain; Contains checks that it is not empty and never
    // compares with it.
    FOperand2 = QStringLiteral("plain");
  }
}

// <0, 0, >0 as value compares to operand; ok false when the operand does not parse.
int TGridFilter::Compare(const QVariant& value, const QString& operand, bool* ok) {
  *ok = true;
  if (GridFormat::IsNumber(value)) {
    double b = 0;
    if (!GridFormat::ParseNumber(operand, &b)) {
      *ok = false;
      return 0;
    }
    // Rounding makes 1.00004 equal to 1 (both 10000), while 1.00006 becomes 10001 and is greater.
    const double a = value.toDouble();
    // Compare at the database's four decimals so 0.1 + 0.2 equals 0.3.
    const qint64 ua = qRound64(a * 10000.0), ub = qRound64(b * 10000.0);
    return ua < ub ? -1 : ua > ub ? 1 : 0;
  }
  if (GridFormat::IsDateOrTime(value)) {
    const int type = value.metaType().id();
    const QVariant b = GridFormat::ParseDateTime(operand, type);
    if (!b.isValid()) {
      *ok = false;
      return 0;
    }
    if (type == QMetaType::QDate)
      return value.toDate() < b.toDate() ? -1 : value.toDate() > b.toDate() ? 1 : 0;
    if (type == QMetaType::QTime)
      return value.toTime() < b.toTime() ? -1 : value.toTime() > b.toTime() ? 1 : 0;
    const QDateTime x = value.toDateTime(), y = b.toDateTime();
    // A date alone compares against the whole day.
    if (y.time() == QTime(0, 0) && !operand.contains(u':')) {
      // A value at 14:30 thus equals its day, so <= includes it and > leaves it out. An operand
      // typed with a time of 00:00 contains a colon and means that exact moment.
      return x.date() < y.date() ? -1 : x.date() > y.date() ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return value.toString().compare(operand, Qt::CaseInsensitive);
}

bool TGridFilter::IsValidFor(const QVariant& sample) const {
  // Without an operator or a sample value there is nothing to judge, so the filter counts as
  // valid; text values below accept any operand.
  if (FOp == TOp::None || !sample.isValid() || sample.isNull()) return true;
  const bool typed = GridFormat::IsNumber(sample) || GridFormat::IsDateOrTime(sample);
  if (!typed) return true;
  bool ok = true;
  switch (FOp) {
    case TOp::StartsWith:
    case TOp::EndsWith:
      return true;
    case TOp::Contains:
      if (FOperand2.isEmpty()) return true;
      // Only ok matters here; the comparison result is dropped.
      Compare(sample, FOperand, &ok);
      return ok;
    case TOp::Range:
      Compare(sample, FOperand, &ok);
      if (ok) Compare(sample, FOperand2, &ok);
      return ok;
    default:
      Compare(sample, FOperand, &ok);
      return ok;
  }
}

bool TGridFilter::Matches(const QVariant& value, const QString& displayText) const {
  if (FOp == TOp::None) return true;
  const bool null = !value.isValid() || value.isNull();
  bool ok = true;
  switch (FOp) {
    case TOp::Contains:
      if (!FOperand2.isEmpty() && !null &&
          (GridFormat::IsNumber(value) || GridFormat::IsDateOrTime(value))) {
        // Plain "5" in a number column matches 5 but not 15; in a text column it is searched for
        // inside the text.
        const int c = Compare(value, FOperand, &ok);
        return ok && c == 0;
      }
      return !null && displayText.contains(FOperand, Qt::CaseInsensitive);
    case TOp::StartsWith:
      return !null && displayText.startsWith(FOperand, Qt::CaseInsensitive);
    case TOp::EndsWith:
      return !null && displayText.endsWith(FOperand, Qt::CaseInsensitive);
    case TOp::Equals:
      // Null cells match "=" with nothing after it, and "<>" followed by something. The other
      // operators reject them.
      if (null) return FOperand.isEmpty();
      return Compare(value, FOperand, &ok) == 0 && ok;
    case TOp::NotEquals:
      if (null) return !FOperand.isEmpty();
      // An operand that does not parse lets non-null values through here, whereas the other
      // comparisons reject them.
      return !(Compare(value, FOperand, &ok) == 0 && ok);
    case TOp::Less:
      // Compare returns 0 on a parse failure, so ok has to be read after the call; without it "<="
      // with an unreadable number would match each number.
      return !null && Compare(value, FOperand, &ok) < 0 && ok;
    case TOp::LessEq:
      return !null && Compare(value, FOperand, &ok) <= 0 && ok;
    case TOp::Greater:
      return !null && Compare(value, FOperand, &ok) > 0 && ok;
    case TOp::GreaterEq:
      return !null && Compare(value, FOperand, &ok) >= 0 && ok;
    case TOp::Range: {
      if (null) return false;
      bool ok2 = true;
      // Both ends belong to the range, and reversed ends such as 5..1 match nothing.
      const int lo = Compare(value, FOperand, &ok);
      const int hi = Compare(value, FOperand2, &ok2);
      return ok && ok2 && lo >= 0 && hi <= 0;
    }
    case TOp::None:
      break;
  }
  return true;
}
