/*
 * Runs the expression calculator over tables of input text and expected outcome, plus one sequence
 * on a kept instance. CreateCalculator takes the text, variables may be filled in next, and
 * Evaluate returns a TDecimal or throws ECalc. Results are compared as exact decimals, so no
 * tolerance is used. The comma is the decimal mark in expressions, while TDecimal::Parse and
 * ToString use the point.
 */
#include <gtest/gtest.h>

#include "core/calculator.h"
#include "core/u_utils.h"

// Equal operators group from the left, powers included: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512. A
// leading minus applies after the power, so -2^2 is -4. Operands of mod are rounded to whole
// numbers first: 3,5 becomes 4, and 4 mod 2 is 0. The result of mod takes the sign of the left
// operand.
TEST(Calculator, evaluates_with_precedence_and_left_grouping) {
  struct Case {
    const char* expr;
    const char* value;
  } cases[] = {
      {"10-2*3+1", "5"},
      {"2^3^2", "64"},
      {"-3*2", "-6"},
      {"12,5*4", "50"},
      {"(7)mod(2)", "1"},
      {"1 000 + 1", "1001"},
      {"(-3)*(+2)", "-6"},
      {"(2,5)mod(1)", "0"},
      {"(-7)mod(2)", "-1"},
      {"(3,5)mod(2)", "0"},
      {"1e3/4", "250"},
      {"((1))", "1"},
      {",5*2", "1"},
      {"5-(-3)", "8"},
      {"2*(-3)", "-6"},
      {"-2^2", "-4"},
      {"-3+5", "2"},
      {"(-(2))", "-2"},
      // Decimal, not binary: these are exact where a double drifts or rounds the wrong way.
      {"1,005*1", "1.005"},
      {"0,1+0,2", "0.3"},
      {"1,15*3", "3.45"},
      {"10/4", "2.5"},
      {"2/3", "0.666666666667"},
      {"2^(0-2)", "0.25"},
      {"1,5e2", "150"},
      {"1000000000*1000000000", "1000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(CreateCalculator(QString::fromUtf8(c.expr))->Evaluate(), TDecimal::Parse(c.value));
  }
  // A cent of a sum keeps its rounding: 1,005 rounds up to 1,01 as the user reads it.
  EXPECT_EQ(CreateCalculator("1,005*1")->Evaluate().ToString(2), "1.01");
}

// Spaces are dropped before parsing, so 7 mod 2 without parentheses reads as the single bad number
// 7mod2. In (5)mod(0,4) the divisor rounds to 0.
TEST(Calculator, every_failure_is_one_error_type) {
  struct Case {
    const char* expr;
    const char* message;
  } cases[] = {
      {"2*-3", "Invalid expression"},
      {"12.5*4", "Invalid symbol in expression: ."},
      {"5%", "Invalid symbol in expression: %"},
      {"7 mod 2", "'7mod2' is not a valid floating point value"},
      {"(1+2", "Invalid expression"},
      {"1+2)", "Closing parenthesis not found"},
      {"", "Invalid expression"},
      {"()", "Invalid expression"},
      {"+", "Invalid expression"},
      {"1/0", "Division by zero"},
      {"(5)mod(0,4)", "Division by zero"},
      {"10^400", "Floating point overflow"},
      {"10000000000*10000000000", "Floating point overflow"},
      {"4^(0,5)", "Only whole exponents are supported"},
      {"(0-8)^(0,5)", "Invalid floating point operation"},
      {"inf*1", "'inf' is not a valid floating point value"},
      {"nan", "'nan' is not a valid floating point value"},
      {"0x1F+1", "'0x1f' is not a valid floating point value"},
      {"1,2,3", "'1,2,3' is not a valid floating point value"},
      {"x*2", "'x' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      CreateCalculator(QString::fromUtf8(c.expr))->Evaluate();
      // Non-fatal on purpose, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const ECalc& e) {
      EXPECT_EQ(e.Message().toStdString(), c.message);
    }
  }
}

TEST(Calculator, variables_are_set_once_and_evaluation_repeats) {
  ICalculatorPtr calc = CreateCalculator("X*2");
  calc->SetVariable("x", 3);
  EXPECT_EQ(calc->Evaluate(), TDecimal(6));
  EXPECT_EQ(calc->Evaluate(), TDecimal(6));
  try {
    // The first SetVariable already replaced the name, ignoring case, so nothing is left to match
    // and it throws. TrySetVariable below accepts an absent name silently.
    calc->SetVariable("X", 4);
    FAIL();
  } catch (const ECalc& e) {
    EXPECT_EQ(e.Message(), "Variable \"X\" not found.");
  }
  EXPECT_NO_THROW(calc->TrySetVariable("y", 1));
  ICalculatorPtr negative = CreateCalculator("a*2");
  negative->SetVariable("a", TDecimal::Parse("-0.000000125"));
  EXPECT_EQ(negative->Evaluate(), TDecimal::Parse("-0.00000025"));
  auto locale = TCalculator::CreateLocale("1+1");
  EXPECT_EQ(locale->Evaluate(), TDecimal(2));
}
