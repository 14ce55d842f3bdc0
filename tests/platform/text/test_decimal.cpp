/*
 * Pins down a decimal type that keeps a signed 64-bit mantissa and a scale from 0 to 18, the value
 * being the mantissa divided by ten to the power of the scale. The tests go from parsing and
 * formatting through rounding, arithmetic and comparison to conversions and use in a QVariant. Two
 * rules run through them: dropped digits round half away from zero, and a result that does not fit
 * raises EDecimalError instead of wrapping.
 */
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "u_decimal.h"

namespace {

TDecimal D(const char* text) { return TDecimal::Parse(QString::fromLatin1(text)); }

// The limits of the mantissa; many cases sit right on them or one step beyond.
constexpr std::int64_t KMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t KMin = std::numeric_limits<std::int64_t>::min();

}  // namespace

// The scale is the number of digits written after the separator, trailing zeros included: "-12.50"
// gives -1250 with scale 2. Checking mantissa and scale separately catches a lost zero that a
// comparison by value would let through.
TEST(Decimal, parses_text_with_either_separator) {
  struct Case {
    const char* text;
    std::int64_t mantissa;
    int scale;
  } cases[] = {
      {"0", 0, 0},
      {"12", 12, 0},
      {"-12.50", -1250, 2},
      {"12,5", 125, 1},
      {"+7", 7, 0},
      {" .5 ", 5, 1},
      {"5.", 5, 0},
      {"-0.0001", -1, 4},
      {"9223372036854775807", KMax, 0},
      {"-9223372036854775808", KMin, 0},
      {"922337203685477.5807", KMax, 4},
      {"0.123456789012345678", 123456789012345678, 18},
      // Digits past the 18th round half away from zero.
      {"0.0000000000000000015", 2, 18},
      {"-0.0000000000000000014", -1, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TDecimal d = D(c.text);
    EXPECT_EQ(d.Mantissa(), c.mantissa);
    EXPECT_EQ(d.Scale(), c.scale);
  }
}

TEST(Decimal, rejects_bad_text_and_overflow) {
  // A mix of both separators, digit grouping and exponents are refused. 922337203685477.5808 has a
  // harmless looking size, but its mantissa is one above the 64-bit maximum.
  for (const char* text :
       {"", " ", "-", ".", "1.2.3", "1,2.3", "12a", "1e5", "1 000", "--1", "9223372036854775808",
        "-9223372036854775809", "922337203685477.5808", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(D(text), EDecimalError);
    TDecimal out;
    // TryParse must refuse the same texts by returning false instead of throwing.
    EXPECT_FALSE(TDecimal::TryParse(QString::fromLatin1(text), out));
  }
}

// The smallest mantissa is among the cases because its positive counterpart does not fit into 64
// bits, so its digits cannot be had by simply changing the sign.
TEST(Decimal, formats_with_its_scale) {
  struct Case {
    std::int64_t mantissa;
    int scale;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {0, 2, "0.00"},
      {5, 2, "0.05"},
      {-5, 2, "-0.05"},
      {123456, 4, "12.3456"},
      {-1000, 3, "-1.000"},
      {KMin, 4, "-922337203685477.5808"},
      {KMax, 18, "9.223372036854775807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TDecimal d = TDecimal::FromMantissa(c.mantissa, c.scale);
    EXPECT_EQ(d.ToString(), QString::fromLatin1(c.text));
    EXPECT_EQ(D(c.text), d);
  }
  EXPECT_EQ(D("-1.5").ToString(QLatin1Char(',')), QStringLiteral("-1,5"));
  // An int argument gives the number of decimals and rounds to it, whereas a character argument,
  // as in the line above, replaces the separator.
  EXPECT_EQ(D("2.345").ToString(2), QStringLiteral("2.35"));
}

// Rounding to a larger scale pads with zeros, so 1.25 becomes 1.2500. A carry may add a digit in
// front: 9.995 has mantissa 9995, which becomes 1000 at scale 2, or 10.00.
TEST(Decimal, rounds_half_away_from_zero) {
  struct Case {
    const char* value;
    int scale;
    const char* expected;
  } cases[] = {
      {"2.345", 2, "2.35"},    {"-2.345", 2, "-2.35"}, {"2.3449", 2, "2.34"},
      {"-2.3449", 2, "-2.34"}, {"0.5", 0, "1"},        {"-0.5", 0, "-1"},
      {"0.4999", 0, "0"},      {"1.25", 4, "1.2500"},  {"9.995", 2, "10.00"},
      {"-9.995", 2, "-10.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(D(c.value).Round(c.scale).ToString(), QString::fromLatin1(c.expected));
  }
  EXPECT_EQ(D("2.5").ToInt64(), 3);
  EXPECT_EQ(D("-2.5").ToInt64(), -3);
  // Truncation drops the fraction toward zero, while ToInt64 above rounds it.
  EXPECT_EQ(D("-2.7").ToInt64Truncated(), -2);
  // One more decimal would multiply the largest mantissa by ten.
  EXPECT_THROW(TDecimal::FromMantissa(KMax, 0).Rescaled(1), EDecimalError);
  EXPECT_THROW(D("1").Rescaled(19), EDecimalError);
  EXPECT_THROW(TDecimal::FromMantissa(1, -1), EDecimalError);
}

TEST(Decimal, arithmetic) {
  // Results are worked out while the table is built, so an exception there ends the test before
  // the first comparison. A product that is too large gives up decimals: 1000000.0000 squared is
  // 10 to the 20th at scale 8, and two digits have to go before it fits, which leaves scale 6.
  struct Case {
    const char* name;
    TDecimal result;
    const char* expected;
  } cases[] = {
      {"add keeps the larger scale", D("1.5") + D("2.25"), "3.75"},
      {"add integers", D("1") + TDecimal(2), "3"},
      {"subtract to negative", D("1.00") - D("2.5"), "-1.50"},
      {"multiply sums scales", D("1.25") * D("0.2"), "0.250"},
      {"multiply price by quantity", D("19.99") * D("3.000"), "59.97000"},
      {"multiply negative", D("-1.5") * D("1.5"), "-2.25"},
      {"multiply rescales to fit", D("1000000.0000") * D("1000000.0000"), "1000000000000.000000"},
      {"multiply limits scale to 18", D("0.0000000001") * D("0.0000000005"),
       "0.000000000000000000"},
      // Digits dropped past scale 18 or to fit 64 bits round half away from zero.
      {"multiply past 18 rounds a 5 up", D("0.0000000001") * D("0.000000005"),
       "0.000000000000000001"},
      {"multiply past 18 rounds a negative 5 down", D("-0.0000000001") * D("0.000000005"),
       "-0.000000000000000001"},
      {"multiply past 18 rounds", D("1.23456789") * D("0.0000000000015"), "0.000000000001851852"},
      {"multiply past 18 rounds negative", D("-1.23456789") * D("0.0000000000015"),
       "-0.000000000001851852"},
      {"multiply past 18 keeps below 5", D("1.23456789") * D("0.0000000000014"),
       "0.000000000001728395"},
      {"multiply to fit rounds", D("4.0000000005") * D("3.00000001"), "12.00000004150000001"},
      {"multiply to fit rounds negative", D("4.0000000005") * D("-3.00000001"),
       "-12.00000004150000001"},
      {"multiply to scale rounds negative", D("-1.5").Multiply(D("0.333"), 2), "-0.50"},
      {"multiply to scale", D("10.00").Multiply(D("0.333"), 2), "3.33"},
      {"multiply to a wider scale", D("2").Multiply(D("3"), 4), "6.0000"},
      {"divide rounds", D("10").Divide(D("3"), 2), "3.33"},
      {"divide rounds up", D("20").Divide(D("3"), 2), "6.67"},
      {"divide negative rounds away", D("-20").Divide(D("3"), 2), "-6.67"},
      {"divide by negative", D("1").Divide(D("-8"), 2), "-0.13"},
      {"divide by a fraction", D("1.00").Divide(D("0.25"), 0), "4"},
      {"divide to a small scale", D("1.123456789012345678").Divide(D("1"), 0), "1"},
      {"divide to scale 18", D("5").Divide(D("9.000000000000000000"), 18), "0.555555555555555556"},
      {"negate", -D("1.50"), "-1.50"},
      {"abs", D("-0.01").Abs(), "0.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares text, not values, because equal values may differ in scale: 3.75 and 3.750 would
    // pass as equal decimals.
    EXPECT_EQ(c.result.ToString().toStdString(), c.expected);
  }
}

TEST(Decimal, arithmetic_overflow_raises) {
  const TDecimal max = TDecimal::FromMantissa(KMax, 0);
  const TDecimal min = TDecimal::FromMantissa(KMin, 0);
  EXPECT_THROW(max + TDecimal(1), EDecimalError);
  EXPECT_THROW(min - TDecimal(1), EDecimalError);
  // The negated minimum is one above the maximum.
  EXPECT_THROW(-min, EDecimalError);
  EXPECT_THROW(max * TDecimal(2), EDecimalError);
  EXPECT_THROW(D("0.01") + max, EDecimalError);  // widening max to scale 2 overflows
  // Dividing by a half doubles the value, so division can overflow too.
  EXPECT_THROW(max.Divide(D("0.5"), 0), EDecimalError);
  // A zero divisor is an error whatever its scale.
  EXPECT_THROW(D("1").Divide(D("0.00"), 2), EDecimalError);
  EXPECT_THROW(max.Multiply(max, 4), EDecimalError);
}

// The scale plays no part in comparing, so 1.50 equals 1.5.
TEST(Decimal, compares_by_value) {
  EXPECT_EQ(D("1.50"), D("1.5"));
  EXPECT_LT(D("-1"), D("0.0001"));
  EXPECT_GT(D("922337203685477.5807"), D("922337203685477.5806"));
  EXPECT_LT(TDecimal::FromMantissa(KMax, 18), D("10"));
  // The right side is about -9.22. Bringing both to scale 18 would overflow 64 bits, and the
  // comparison must still give the right order instead of throwing.
  EXPECT_LT(TDecimal::FromMantissa(KMin, 0), TDecimal::FromMantissa(KMin, 18));
  EXPECT_TRUE(D("0.000").IsZero());
  EXPECT_EQ(D("-3").Sign(), -1);
}

TEST(Decimal, converts_to_and_from_double_and_int) {
  // The double nearest to 1.005 lies slightly below it, so rounding its exact binary value would
  // give 1.00. The conversion has to go by the decimal digits the number stands for.
  EXPECT_EQ(TDecimal::FromDouble(1.005, 2).ToString(), QStringLiteral("1.01"));
  EXPECT_EQ(TDecimal::FromDouble(-2.5, 0).ToString(), QStringLiteral("-3"));
  EXPECT_EQ(TDecimal::FromDouble(0.1 + 0.2, 4).ToString(), QStringLiteral("0.3000"));
  EXPECT_DOUBLE_EQ(D("-12.25").ToDouble(), -12.25);
  // Too large for 64 bits; NaN, tested next, has no decimal value at all.
  EXPECT_THROW(TDecimal::FromDouble(1e20, 0), EDecimalError);
  EXPECT_THROW(TDecimal::FromDouble(std::numeric_limits<double>::quiet_NaN(), 2), EDecimalError);
  EXPECT_EQ(TDecimal::FromInt64(KMin).Mantissa(), KMin);
}

TEST(Decimal, travels_in_a_qvariant) {
  const QVariant v = QVariant::fromValue(D("12.30"));
  EXPECT_EQ(v.metaType(), QMetaType::fromType<TDecimal>());
  EXPECT_EQ(v.value<TDecimal>(), D("12.3"));
  EXPECT_EQ(v, QVariant::fromValue(D("12.30")));
  // QVariant can turn a custom type into text or a double only through a registered conversion.
  // The text keeps the trailing zero, so the scale survives the trip.
  EXPECT_EQ(v.toString(), QStringLiteral("12.30"));
  EXPECT_DOUBLE_EQ(v.toDouble(), 12.3);
}
