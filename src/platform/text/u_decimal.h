#pragma once
// Fixed-point decimal for money and quantities: a signed 64-bit mantissa with an explicit scale
// (digits after the point, 0..18). The database's NUMERIC(15,2) and NUMERIC(15,4) read as this.
//
// Every operation either gives the exact result or raises EDecimalError (overflow, division by
// zero, bad text, bad scale); nothing wraps silently. Rounding is half away from zero. Doubles
// come in and out only through the explicitly named FromDouble/ToDouble (display, statistics).

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <stdexcept>

class EDecimalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDecimal {
 public:
  static constexpr int MaxScale = 18;

  constexpr TDecimal() = default;
  // An integer value at scale 0.
  constexpr TDecimal(int value) : FMantissa(value), FScale(0) {}  // NOLINT: integers are decimals
  // The value mantissa * 10^-scale; throws EDecimalError for a scale outside 0..18.
  static TDecimal FromMantissa(std::int64_t mantissa, int scale);
  static TDecimal FromInt64(std::int64_t value) { return FromMantissa(value, 0); }
  // Rounds value half away from zero to scale; throws when it does not fit or is not finite.
  static TDecimal FromDouble(double value, int scale);
  // Parses "-1234.56", "1234,56", "+7", ".5"; surrounding blanks allowed, no thousands separators,
  // no exponent. The result keeps the digits given (scale = their count). Throws EDecimalError.
  static TDecimal Parse(const QString& text);
  // As Parse, then rounded to scale.
  static TDecimal Parse(const QString& text, int scale);
  // Parse without throwing; false on bad text.
  static bool TryParse(const QString& text, TDecimal& result);

  std::int64_t Mantissa() const { return FMantissa; }
  int Scale() const { return FScale; }
  bool IsZero() const { return FMantissa == 0; }
  bool IsNegative() const { return FMantissa < 0; }
  int Sign() const { return FMantissa < 0 ? -1 : (FMantissa > 0 ? 1 : 0); }

  // The same value at another scale; rounds half away from zero when the scale shrinks and
  // throws when a larger scale overflows.
  TDecimal Rescaled(int scale) const;
  TDecimal Round(int scale) const { return Rescaled(scale); }
  // Mantissa at the given scale (rounded), as stored in a NUMERIC column of that scale.
  std::int64_t MantissaAt(int scale) const { return Rescaled(scale).FMantissa; }
  // The integer part rounded half away from zero; ToInt64Truncated drops the fraction.
  std::int64_t ToInt64() const { return Rescaled(0).FMantissa; }
  std::int64_t ToInt64Truncated() const;
  double ToDouble() const;

  // "-1234.56" with exactly Scale() digits after the point ('.' unless decimalSeparator says).
  QString ToString(QChar decimalSeparator = QLatin1Char('.')) const;
  // Formatted at a fixed scale (rounded).
  QString ToString(int scale, QChar decimalSeparator = QLatin1Char('.')) const {
    return Rescaled(scale).ToString(decimalSeparator);
  }

  // + and - give the larger scale of the two; * gives the sum of scales reduced to at most
  // MaxScale (rounded); all throw on overflow.
  TDecimal operator-() const;
  TDecimal operator+(const TDecimal& other) const;
  TDecimal operator-(const TDecimal& other) const;
  TDecimal operator*(const TDecimal& other) const;
  TDecimal& operator+=(const TDecimal& other) { return *this = *this + other; }
  TDecimal& operator-=(const TDecimal& other) { return *this = *this - other; }
  TDecimal& operator*=(const TDecimal& other) { return *this = *this * other; }
  // Product rounded to scale.
  TDecimal Multiply(const TDecimal& other, int scale) const;
  // Quotient rounded half away from zero to scale; throws on division by zero and overflow.
  TDecimal Divide(const TDecimal& other, int scale) const;
  TDecimal Abs() const { return FMantissa < 0 ? -*this : *this; }

  // Comparison by value: 1.50 == 1.5.
  int Compare(const TDecimal& other) const;
  bool operator==(const TDecimal& other) const { return Compare(other) == 0; }
  bool operator!=(const TDecimal& other) const { return Compare(other) != 0; }
  bool operator<(const TDecimal& other) const { return Compare(other) < 0; }
  bool operator<=(const TDecimal& other) const { return Compare(other) <= 0; }
  bool operator>(const TDecimal& other) const { return Compare(other) > 0; }
  bool operator>=(const TDecimal& other) const { return Compare(other) >= 0; }

 private:
  constexpr TDecimal(std::int64_t mantissa, int scale, int) : FMantissa(mantissa), FScale(scale) {}

  std::int64_t FMantissa = 0;
  int FScale = 0;
};

Q_DECLARE_METATYPE(TDecimal)
