#pragma once
// The expression calculator of amount and quantity cells: "12,5*4+3". The expression is
// tokenised once at creation and evaluated with an operator stack and a value stack.
// Operators + - (1), * / mod (2), ^ (3), all grouping from the left; unary + and - at the
// start or after "(". Every failure, including division by zero, overflow, a non-finite
// result and a token that is not a number, throws ECalc; callers catch that one type.
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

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
  virtual void SetVariable(const QString& name, double value) = 0;
  virtual void TrySetVariable(const QString& name, double value) = 0;
  virtual double Evaluate() = 0;
};
using ICalculatorPtr = std::shared_ptr<ICalculator>;

class TDoublesStack {
 public:
  explicit TDoublesStack(QChar decimalSeparator) : FDecimalSeparator(decimalSeparator) {}
  double Pop();  // ECalc "Invalid expression" when empty
  double Push(double value);
  double PushString(const QString& text);  // ECalc when the text is not a number
  int Count() const { return static_cast<int>(FValues.size()); }
  void Clear() { FValues.clear(); }

 private:
  QChar FDecimalSeparator;
  std::vector<double> FValues;
};

class TCalculator : public ICalculator {
 public:
  // "," as the decimal separator.
  explicit TCalculator(const QString& expression);
  // The decimal separator of the user's locale.
  static std::shared_ptr<TCalculator> CreateLocale(const QString& expression);

  void SetVariable(const QString& name, double value) override;
  void TrySetVariable(const QString& name, double value) override;
  double Evaluate() override;
  const QStringList& Tokens() const { return FTokens; }

 private:
  TCalculator(const QString& expression, QChar decimalSeparator);
  void Tokenise();
  void Apply(const QString& op);

  QString FExpression;
  QStringList FTokens;
  std::vector<QString> Operators;  // top at the back
  TDoublesStack Results;
  QChar FDecimalSeparator;
};

// Throws ECalc for an invalid symbol.
ICalculatorPtr CreateCalculator(const QString& expression);

// Parses a number as the calculator writes and reads them: digits with at most one decimal
// separator and an optional exponent; no "inf", "nan" or hexadecimal.
bool ParseCalcNumber(const QString& text, QChar decimalSeparator, double& value);
