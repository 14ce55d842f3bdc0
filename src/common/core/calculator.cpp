#include "core/calculator.h"

#include <QLocale>

namespace {
const QString KInvalid = QStringLiteral("Invalid expression");

// Signs at the start or after "(" (the only places where they may stand) are unary.
const QString KNeg = QStringLiteral("neg"), KPos = QStringLiteral("pos");

// Digits after the point kept by a quotient (fewer when its integer part needs the room).
constexpr int KQuotientScale = 12;

int Precedence(const QString& op) {
  if (op == u"+" || op == u"-" || op == KNeg || op == KPos) return 1;
  if (op == u"*" || op == u"/" || op == u"mod") return 2;
  if (op == u"^") return 3;
  throw ECalc(QStringLiteral("Unknown operator '") + op + u'\'');
}

bool IsOperator(const QString& t) {
  return t == u"+" || t == u"-" || t == u"*" || t == u"/" || t == u"mod" || t == u"^";
}

[[noreturn]] void Overflow() { throw ECalc(QStringLiteral("Floating point overflow")); }

// Drops trailing zeros after the point, so that a chain of products keeps room for its digits.
TDecimal Trimmed(TDecimal v) {
  while (v.Scale() > 0 && v.Mantissa() % 10 == 0)
    v = TDecimal::FromMantissa(v.Mantissa() / 10, v.Scale() - 1);
  return v;
}

TDecimal Quotient(const TDecimal& left, const TDecimal& right) {
  if (right.IsZero()) throw ECalc(QStringLiteral("Division by zero"));
  for (int scale = KQuotientScale; scale >= 0; --scale) {
    try {
      return Trimmed(left.Divide(right, scale));
    } catch (const EDecimalError&) {
    }
  }
  Overflow();
}

// A whole power by squaring; a negative exponent divides. A fractional exponent has no exact
// decimal result, so it is refused rather than approximated.
TDecimal Power(const TDecimal& base, const TDecimal& exponent) {
  if (exponent.Rescaled(0) != exponent) {
    if (base.IsNegative()) throw ECalc(QStringLiteral("Invalid floating point operation"));
    throw ECalc(QStringLiteral("Only whole exponents are supported"));
  }
  if (exponent.Abs() > TDecimal(4096)) {
    if (base.Abs() == TDecimal(1) || base.IsZero()) {
      // 1, -1 and 0 stay in range whatever the exponent; the loop below handles them fast.
    } else if (!exponent.IsNegative()) {
      Overflow();
    }
  }
  std::int64_t n = exponent.ToInt64();
  const bool invert = n < 0;
  if (invert) n = -n;
  TDecimal result(1), factor = base;
  try {
    while (n > 0) {
      if (n & 1) result = Trimmed(result * factor);
      n >>= 1;
      if (n > 0) factor = Trimmed(factor * factor);
    }
  } catch (const EDecimalError&) {
    if (!invert) Overflow();
    return TDecimal();  // 1 / a number too large to hold: nothing left at the kept scale
  }
  if (!invert) return result;
  return Quotient(TDecimal(1), result);
}

// The integer nearest to v, halves to even.
std::int64_t NearestEven(const TDecimal& v) {
  const std::int64_t truncated = v.ToInt64Truncated();
  const TDecimal fraction = (v - TDecimal::FromInt64(truncated)).Abs();
  const TDecimal half = TDecimal::FromMantissa(5, 1);
  if (fraction < half) return truncated;
  const std::int64_t away = truncated + (v.IsNegative() ? -1 : 1);
  if (fraction > half) return away;
  return truncated % 2 == 0 ? truncated : away;
}
}  // namespace

bool ParseCalcNumber(const QString& text, QChar sep, TDecimal& value) {
  // Rewritten into the plain form first, so that the strict shape check is the only judge.
  QString plain;
  plain.reserve(text.size() + 1);
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (i < n && (text[i] == u'-' || text[i] == u'+')) plain += text[i++];
  int digits = 0;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') plain += text[i++], ++digits;
  if (i < n && text[i] == sep) {
    if (digits == 0) plain += u'0';
    plain += u'.';
    ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') plain += text[i++], ++digits;
  }
  if (digits == 0) return false;
  int exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int expDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
      if (exponent < 10000) exponent = exponent * 10 + (text[i].unicode() - u'0');
      ++i, ++expDigits;
    }
    if (expDigits == 0) return false;
    if (negative) exponent = -exponent;
  }
  if (i != n) return false;
  if (plain.endsWith(u'.')) plain.chop(1);
  try {
    TDecimal v = Trimmed(TDecimal::Parse(plain));
    if (v.IsZero()) {
      value = TDecimal();
      return true;
    }
    for (; exponent > 0; --exponent) {
      if (v.Scale() > 0)
        v = TDecimal::FromMantissa(v.Mantissa(), v.Scale() - 1);
      else
        v = v * TDecimal(10);
    }
    for (; exponent < 0; ++exponent) {
      if (v.Scale() >= TDecimal::MaxScale) return false;
      v = TDecimal::FromMantissa(v.Mantissa(), v.Scale() + 1);
    }
    value = v;
    return true;
  } catch (const EDecimalError&) {
    return false;
  }
}

TDecimal TDecimalsStack::Pop() {
  if (FValues.empty()) throw ECalc(KInvalid);
  const TDecimal v = FValues.back();
  FValues.pop_back();
  return v;
}

TDecimal TDecimalsStack::Push(const TDecimal& value) {
  FValues.push_back(value);
  return value;
}

TDecimal TDecimalsStack::PushString(const QString& text) {
  TDecimal v;
  if (!ParseCalcNumber(text, FDecimalSeparator, v))
    throw ECalc(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
  return Push(v);
}

TCalculator::TCalculator(const QString& expression) : TCalculator(expression, u',') {}

TCalculator::TCalculator(const QString& expression, QChar decimalSeparator)
    : FExpression(expression), Results(decimalSeparator), FDecimalSeparator(decimalSeparator) {
  Tokenise();
}

std::shared_ptr<TCalculator> TCalculator::CreateLocale(const QString& expression) {
  const QString point = QLocale::system().decimalPoint();
  return std::shared_ptr<TCalculator>(
      new TCalculator(expression, point.isEmpty() ? QChar(u',') : point[0]));
}

void TCalculator::Tokenise() {
  QString current;
  auto flush = [&] {
    if (!current.isEmpty()) FTokens << current.toLower();
    current.clear();
  };
  for (QChar ch : FExpression) {
    const char16_t c = ch.unicode();
    const bool asciiAlnum =
        (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (asciiAlnum || ch == FDecimalSeparator) {
      current += ch;
    } else if (c == u'(' || c == u')' || c == u'*' || c == u'+' || c == u'-' || c == u'/' ||
               c == u'^') {
      flush();
      FTokens << QString(ch);
    } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      // skipped without ending the token: "1 000" is 1000
    } else {
      throw ECalc(QStringLiteral("Invalid symbol in expression: ") + ch);
    }
  }
  flush();
}

void TCalculator::SetVariable(const QString& name, const TDecimal& value) {
  const QString lower = name.toLower();
  for (QString& t : FTokens) {
    if (t != lower) continue;
    // A negative value would be read as an operator and a number; brackets are not tokens of
    // a value, so the sign stays with the digits and the stack reads the whole text.
    t = value.ToString(FDecimalSeparator);
    return;
  }
  throw ECalc(QStringLiteral("Variable \"") + name + QStringLiteral("\" not found."));
}

void TCalculator::TrySetVariable(const QString& name, const TDecimal& value) {
  try {
    SetVariable(name, value);
  } catch (...) {
  }
}

void TCalculator::Apply(const QString& op) {
  if (op == KNeg || op == KPos) {
    const TDecimal v = Results.Pop();
    Results.Push(op == KNeg ? -v : v);
    return;
  }
  const TDecimal right = Results.Pop();
  TDecimal left;
  if (Results.Count() > 0)
    left = Results.Pop();
  else if (op != u"+" && op != u"-")
    throw ECalc(KInvalid);
  if (!IsOperator(op)) return;  // a "(" left open: pushes nothing, ends in "Invalid expression"
  TDecimal r;
  try {
    if (op == u"+")
      r = left + right;
    else if (op == u"-")
      r = left - right;
    else if (op == u"*")
      r = Trimmed(left * right);
    else if (op == u"/")
      r = Quotient(left, right);
    else if (op == u"mod") {
      const std::int64_t l = NearestEven(left), rr = NearestEven(right);
      if (rr == 0) throw ECalc(QStringLiteral("Division by zero"));
      r = TDecimal::FromInt64(l % rr);  // the sign of the dividend, as fmod gives
    } else {
      r = Power(left, right);
    }
  } catch (const EDecimalError&) {
    Overflow();
  }
  Results.Push(r);
}

TDecimal TCalculator::Evaluate() {
  Operators.clear();
  Results.Clear();
  for (qsizetype i = 0; i < FTokens.size(); ++i) {
    const QString& t = FTokens[i];
    if ((t == u"-" || t == u"+") && (i == 0 || FTokens[i - 1] == u"(")) {
      // Unary: applied after what follows it up to the next operator of its level, as a
      // binary sign with a zero in front would be, but never taking a value from outside
      // its bracket.
      Operators.push_back(t == u"-" ? KNeg : KPos);
    } else if (IsOperator(t)) {
      const int p = Precedence(t);
      while (!Operators.empty() && Operators.back() != u"(" && Precedence(Operators.back()) >= p) {
        Apply(Operators.back());
        Operators.pop_back();
      }
      Operators.push_back(t);
    } else if (t == u"(") {
      Operators.push_back(t);
    } else if (t == u")") {
      while (!Operators.empty() && Operators.back() != u"(") {
        Apply(Operators.back());
        Operators.pop_back();
      }
      if (Operators.empty()) throw ECalc(QStringLiteral("Closing parenthesis not found"));
      Operators.pop_back();
    } else {
      Results.PushString(t);
    }
  }
  while (!Operators.empty()) {
    Apply(Operators.back());
    Operators.pop_back();
  }
  if (Results.Count() != 1) throw ECalc(KInvalid);
  return Results.Pop();
}

ICalculatorPtr CreateCalculator(const QString& expression) {
  return std::make_shared<TCalculator>(expression);
}
