/*
 * Computes on 64-bit mantissas by widening them to 128 bits and bringing the result back through
 * Narrow, which throws instead of wrapping. Widen lifts operands to a common scale, and DivRound
 * does the rounding where digits are dropped. Doubles enter as text through Parse, so they round
 * the way their printed digits do. The private three-argument constructor checks nothing, so range
 * and scale must be settled before it is called.
 */
#include "u_decimal.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

__extension__ typedef __int128 TInt128;

constexpr std::int64_t KMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t KMin = std::numeric_limits<std::int64_t>::min();

// Powers of ten up to 10^38, the range of the 128-bit intermediates.
TInt128 Pow10(int n) {
  // Filled on the first call. The index is not checked and must be 0..38; 10^39 would not fit a
  // signed 128-bit integer.
  static const auto table = [] {
    struct T {
      TInt128 v[39];
    } t{};
    t.v[0] = 1;
    for (int i = 1; i < 39; ++i) t.v[i] = t.v[i - 1] * 10;
    return t;
  }();
  return table.v[n];
}

void CheckScale(int scale) {
  if (scale < 0 || scale > TDecimal::MaxScale)
    throw EDecimalError("decimal scale " + std::to_string(scale) + " is outside 0..18");
}

bool Fits(TInt128 v) { return v >= KMin && v <= KMax; }

std::int64_t Narrow(TInt128 v, const char* what) {
  if (!Fits(v)) throw EDecimalError(std::string("decimal overflow in ") + what);
  return static_cast<std::int64_t>(v);
}

// num / den rounded half away from zero; den != 0.
TInt128 DivRound(TInt128 num, TInt128 den) {
  // The sign is set aside so that the magnitudes round the same way on both sides of zero: 5/2
  // gives 3 and -5/2 gives -3.
  const bool negative = (num < 0) != (den < 0);
  if (num < 0) num = -num;
  if (den < 0) den = -den;
  TInt128 q = num / den;
  const TInt128 r = num % den;
  // Same as 2 * r >= den, but without a doubling that could overflow.
  if (r >= den - r) ++q;
  return negative ? -q : q;
}

// The 128-bit mantissa of value at a scale not below its own.
TInt128 Widen(const TDecimal& value, int scale) {
  // At most 2^63 * 10^18, about 9.2 * 10^36, so even the sum of two such values stays inside 128
  // bits.
  return static_cast<TInt128>(value.Mantissa()) * Pow10(scale - value.Scale());
}

// Runs at program start for its side effect: it lets a QVariant holding a decimal convert to text
// or double.
[[maybe_unused]] const bool KRegistered = [] {
  qRegisterMetaType<TDecimal>();
  QMetaType::registerConverter<TDecimal, QString>([](const TDecimal& d) { return d.ToString(); });
  QMetaType::registerConverter<TDecimal, double>(&TDecimal::ToDouble);
  return true;
}();

}  // namespace

TDecimal TDecimal::FromMantissa(std::int64_t mantissa, int scale) {
  CheckScale(scale);
  return TDecimal(mantissa, scale, 0);
}

TDecimal TDecimal::FromDouble(double value, int scale) {
  CheckScale(scale);
  if (!std::isfinite(value)) throw EDecimalError("decimal from a value that is not finite");
  // The shortest text that reads back as the same double is what a user sees; rounding that
  // text makes 1.005 become 1.01 rather than 1.00 of its binary neighbour.
  const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  return Parse(text, scale);
}

TDecimal TDecimal::Parse(const QString& text) {
  const QString s = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    ++i;
  }
  TInt128 integer = 0;
  std::int64_t fraction = 0;
  int fractionDigits = 0;
  // The 19th fraction digit, or -1 when there is none. It alone decides the rounding; later digits
  // are checked for being digits and otherwise ignored.
  int firstDropped = -1;
  bool anyDigit = false;
  bool inFraction = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    // Point and comma both separate the fraction, and a second one is an error, so "1,234.56" is
    // rejected.
    if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      if (inFraction) throw EDecimalError("not a number: \"" + text.toStdString() + "\"");
      inFraction = true;
      continue;
    }
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      throw EDecimalError("not a number: \"" + text.toStdString() + "\"");
    const int digit = c.unicode() - '0';
    anyDigit = true;
    if (!inFraction) {
      integer = integer * 10 + digit;
      // Checked at each digit so that long input cannot overflow 128 bits. The limit is one above
      // KMax to let -9223372036854775808 through; the final Fits rejects the same number without
      // the minus.
      if (integer > static_cast<TInt128>(KMax) + 1)
        throw EDecimalError("decimal overflow: \"" + text.toStdString() + "\"");
    } else if (fractionDigits < MaxScale) {
      fraction = fraction * 10 + digit;
      ++fractionDigits;
    } else if (firstDropped < 0) {
      firstDropped = digit;
    }
  }
  if (!anyDigit) throw EDecimalError("not a number: \"" + text.toStdString() + "\"");
  // "-12.5" has integer 12, fraction 5 and one fraction digit: 12 * 10 + 5 = 125, stored as -125
  // at scale 1. The round-up comes before the sign, which makes it go away from zero.
  TInt128 m = integer * Pow10(fractionDigits) + fraction;
  if (firstDropped >= 5) ++m;
  if (negative) m = -m;
  if (!Fits(m)) throw EDecimalError("decimal overflow: \"" + text.toStdString() + "\"");
  return TDecimal(static_cast<std::int64_t>(m), fractionDigits, 0);
}

TDecimal TDecimal::Parse(const QString& text, int scale) {
  CheckScale(scale);
  // Rounding follows a full parse, so all the digits given have to fit 64 bits first, even those
  // the smaller scale drops.
  return Parse(text).Rescaled(scale);
}

bool TDecimal::TryParse(const QString& text, TDecimal& result) {
  try {
    // Parse throws before the assignment, so on failure result keeps its old value.
    result = Parse(text);
    return true;
  } catch (const EDecimalError&) {
    return false;
  }
}

TDecimal TDecimal::Rescaled(int scale) const {
  CheckScale(scale);
  if (scale == FScale) return *this;
  if (scale > FScale) return TDecimal(Narrow(Widen(*this, scale), "rescale"), scale, 0);
  // Dividing only shrinks the mantissa, so no range check is needed. 1.005 at scale 2: 1005 / 10
  // rounds to 101, which is 1.01.
  return TDecimal(static_cast<std::int64_t>(DivRound(FMantissa, Pow10(FScale - scale))), scale, 0);
}

std::int64_t TDecimal::ToInt64Truncated() const {
  // Integer division cuts toward zero: -1.99 gives -199 / 100 = -1.
  return static_cast<std::int64_t>(FMantissa / static_cast<std::int64_t>(Pow10(FScale)));
}

double TDecimal::ToDouble() const {
  return static_cast<double>(FMantissa) /
         static_cast<double>(static_cast<std::int64_t>(Pow10(FScale)));
}

QString TDecimal::ToString(QChar decimalSeparator) const {
  // Through the unsigned magnitude so that the most negative mantissa prints too.
  const std::uint64_t magnitude = FMantissa < 0 ? 0 - static_cast<std::uint64_t>(FMantissa)
                                                : static_cast<std::uint64_t>(FMantissa);
  QString digits = QString::number(magnitude);
  if (FScale > 0) {
    // Pads with zeros until one digit stands before the separator: mantissa 5 at scale 2 becomes
    // "005", then "0.05".
    if (digits.size() <= FScale)
      digits = QString(FScale + 1 - digits.size(), QLatin1Char('0')) + digits;
    digits.insert(digits.size() - FScale, decimalSeparator);
  }
  if (FMantissa < 0) digits.prepend(QLatin1Char('-'));
  return digits;
}

TDecimal TDecimal::operator-() const {
  // The lowest 64-bit value has no positive counterpart; Abs throws for it too, since it negates
  // through here.
  if (FMantissa == KMin) throw EDecimalError("decimal overflow in negation");
  return TDecimal(-FMantissa, FScale, 0);
}

TDecimal TDecimal::operator+(const TDecimal& other) const {
  const int scale = std::max(FScale, other.FScale);
  return TDecimal(Narrow(Widen(*this, scale) + Widen(other, scale), "addition"), scale, 0);
}

TDecimal TDecimal::operator-(const TDecimal& other) const {
  const int scale = std::max(FScale, other.FScale);
  return TDecimal(Narrow(Widen(*this, scale) - Widen(other, scale), "subtraction"), scale, 0);
}

TDecimal TDecimal::operator*(const TDecimal& other) const {
  // The exact product has the sum of the scales; drop (rounded) as many trailing digits as the
  // scale limit and the 64-bit mantissa need, but never below the larger operand scale.
  TInt128 m = static_cast<TInt128>(FMantissa) * other.FMantissa;
  int scale = FScale + other.FScale;
  const int floor = std::max(FScale, other.FScale);
  if (scale > MaxScale) {
    m = DivRound(m, Pow10(scale - MaxScale));
    scale = MaxScale;
  }
  // Stops at the larger operand scale even if the product is still too big; Narrow then throws.
  while (!Fits(m) && scale > floor) {
    m = DivRound(m, 10);
    --scale;
  }
  return TDecimal(Narrow(m, "multiplication"), scale, 0);
}

TDecimal TDecimal::Multiply(const TDecimal& other, int scale) const {
  CheckScale(scale);
  const TInt128 m = static_cast<TInt128>(FMantissa) * other.FMantissa;
  const int exact = FScale + other.FScale;
  // Rounds once, from the exact product: 1.25 * 0.15 is 1875 at scale 4, and at scale 2 becomes
  // 19, or 0.19.
  if (exact >= scale)
    return TDecimal(Narrow(DivRound(m, Pow10(exact - scale)), "multiplication"), scale, 0);
  // Widening a product that already fills 128 bits is an overflow, whatever the scale.
  const TInt128 factor = Pow10(scale - exact);
  // Tested before multiplying, because signed overflow is undefined and could not be detected
  // afterwards.
  const TInt128 limit = std::numeric_limits<TInt128>::max() / factor;
  if (m > limit || m < -limit) throw EDecimalError("decimal overflow in multiplication");
  return TDecimal(Narrow(m * factor, "multiplication"), scale, 0);
}

TDecimal TDecimal::Divide(const TDecimal& other, int scale) const {
  CheckScale(scale);
  if (other.FMantissa == 0) throw EDecimalError("decimal division by zero");
  // quotient mantissa = a * 10^(scale + b.scale - a.scale) / b
  const int exponent = scale + other.FScale - FScale;
  const bool negative = (FMantissa < 0) != (other.FMantissa < 0);
  TInt128 num = FMantissa;
  TInt128 den = other.FMantissa;
  if (num < 0) num = -num;
  if (den < 0) den = -den;
  TInt128 q;
  // The dividend has more digits than the result needs, so the divisor is enlarged instead.
  if (exponent < 0) {
    q = DivRound(num, den * Pow10(-exponent));
  } else {
    // Long division one digit at a time keeps every intermediate inside 128 bits.
    q = num / den;
    TInt128 r = num % den;
    // 2 / 3 at scale 2 starts with q = 0, r = 2; two steps give 6 and 66 with remainder 2, and the
    // final rounding makes it 67, or 0.67.
    for (int i = 0; i < exponent; ++i) {
      r *= 10;
      q = q * 10 + r / den;
      r %= den;
      if (q > KMax) throw EDecimalError("decimal overflow in division");
    }
    if (r >= den - r) ++q;
  }
  if (negative) q = -q;
  return TDecimal(Narrow(q, "division"), scale, 0);
}

int TDecimal::Compare(const TDecimal& other) const {
  const int scale = std::max(FScale, other.FScale);
  // Widening is exact and cannot overflow, so comparing does not throw whatever the two scales
  // are.
  const TInt128 a = Widen(*this, scale);
  const TInt128 b = Widen(other, scale);
  return a < b ? -1 : (a > b ? 1 : 0);
}
