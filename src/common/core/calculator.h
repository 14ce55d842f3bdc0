#pragma once
// The expression calculator of amount and quantity cells: "12,5*4+3". The expression is
// tokenised once at creation and evaluated with an operator stack and a value stack.
// Operators + - (1), * / mod (2), ^ (3), all grouping from the left; unary + and - at the
// start or after "(". Values are decimals (never binary floating point), so that "1,005*1"
// is 1,005 and a sum of prices keeps its cents; a quotient keeps 12 digits after the point
// (fewer when its integer part needs the room). Powers take whole exponents only. Every
// failure, including division by zero, overflow and a token that is not a number, throws
// ECalc; callers catch that one type.
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

#include "u_decimal.h"

class ECalc : public std::runtime_error {
 public:
  explicit ECalc(const QString& message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

class ICalculator {
 public:
  virtual ~ICalculator() = default;
  // Replaces the first token equal to the lower-cased name by the value; ECalc
  // "Variable "x" not found." when there is none (a variable can be set once).
  virtual void SetVariable(const QString& name, const TDecimal& value) = 0;
  virtual void TrySetVariable(const QString& name, const TDecimal& value) = 0;
  virtual TDecimal Evaluate() = 0;
};
using ICalculatorPtr = std::shared_ptr<ICalculator>;

class TDecimalsStack {
 public:
  explicit TDecimalsStack(QChar decimalSeparator) : FDecimalSeparator(decimalSeparator) {}
  TDecimal Pop();  // ECalc "Invalid expression" when empty
  TDecimal Push(const TDecimal& value);
  TDecimal PushString(const QString& text);  // ECalc when the text is not a number
  int Count() const { return static_cast<int>(FValues.size()); }
  void Clear() { FValues.clear(); }

 private:
  QChar FDecimalSeparator;
  std::vector<TDecimal> FValues;
};

class TCalculator : public ICalculator {
 public:
  // "," as the decimal separator.
  explicit TCalculator(const QString& expression);
  // The decimal separator of the user's locale.
  static std::shared_ptr<TCalculator> CreateLocale(const QString& expression);

  void SetVariable(const QString& name, const TDecimal& value) override;
  void TrySetVariable(const QString& name, const TDecimal& value) override;
  TDecimal Evaluate() override;
  const QStringList& Tokens() const { return FTokens; }

 private:
  TCalculator(const QString& expression, QChar decimalSeparator);
  void Tokenise();
  void Apply(const QString& op);

  QString FExpression;
  QStringList FTokens;
  std::vector<QString> Operators;  // top at the back
  TDecimalsStack Results;
  QChar FDecimalSeparator;
};

// Throws ECalc for an invalid symbol.
ICalculatorPtr CreateCalculator(const QString& expression);

// Parses a number as the calculator writes and reads them: digits with at most one decimal
// separator and an optional exponent; no "inf", "nan" or hexadecimal. False as well when the
// value does not fit a decimal.
bool ParseCalcNumber(const QString& text, QChar decimalSeparator, TDecimal& value);
