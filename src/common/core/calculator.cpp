#include "calculator.h"

#include <QLocale>

#include <cmath>

namespace {
const QString KInvalid = QStringLiteral("Invalid expression");

// Signs at the start or after "(" (the only places where they may stand) are unary.
const QString KNeg = QStringLiteral("neg"), KPos = QStringLiteral("pos");

int Precedence(const QString& op) {
  if (op == u"+" || op == u"-" || op == KNeg || op == KPos) return 1;
  if (op == u"*" || op == u"/" || op == u"mod") return 2;
  if (op == u"^") return 3;
  throw ECalc(QStringLiteral("Unknown operator '") + op + u'\'');
}

bool IsOperator(const QString& t) {
  return t == u"+" || t == u"-" || t == u"*" || t == u"/" || t == u"mod" || t == u"^";
}
}  // namespace

bool ParseCalcNumber(const QString& text, QChar sep, double& value) {
  // Rewritten into the C form first, so that the strict shape check is the only judge.
  QByteArray c;
  c.reserve(text.size());
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (i < n && (text[i] == u'-' || text[i] == u'+')) c += static_cast<char>(text[i++].unicode());
  int digits = 0;
  while (i < n && text[i] >= u'0' && text[i] <= u'9')
    c += static_cast<char>(text[i++].unicode()), ++digits;
  if (i < n && text[i] == sep) {
    c += '.';
    ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
      c += static_cast<char>(text[i++].unicode()), ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    c += 'e';
    ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) c += static_cast<char>(text[i++].unicode());
    int expDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
      c += static_cast<char>(text[i++].unicode()), ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  bool ok = false;
  const double v = c.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double TDoublesStack::Pop() {
  if (FValues.empty()) throw ECalc(KInvalid);
  const double v = FValues.back();
  FValues.pop_back();
  return v;
}

double TDoublesStack::Push(double value) {
  FValues.push_back(value);
  return value;
}

double TDoublesStack::PushString(const QString& text) {
  double v = 0;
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

void TCalculator::SetVariable(const QString& name, double value) {
  const QString lower = name.toLower();
  for (QString& t : FTokens) {
    if (t != lower) continue;
    QString text = QString::number(value, 'g', 17);
    text.replace(u'.', FDecimalSeparator);
    t = text;
    return;
  }
  throw ECalc(QStringLiteral("Variable \"") + name + QStringLiteral("\" not found."));
}

void TCalculator::TrySetVariable(const QString& name, double value) {
  try {
    SetVariable(name, value);
  } catch (...) {
  }
}

void TCalculator::Apply(const QString& op) {
  if (op == KNeg || op == KPos) {
    const double v = Results.Pop();
    Results.Push(op == KNeg ? -v : v);
    return;
  }
  const double right = Results.Pop();
  double left = 0;
  if (Results.Count() > 0)
    left = Results.Pop();
  else if (op != u"+" && op != u"-")
    throw ECalc(KInvalid);
  if (!IsOperator(op)) return;  // a "(" left open: pushes nothing, ends in "Invalid expression"
  double r = 0;
  if (op == u"+")
    r = left + right;
  else if (op == u"-")
    r = left - right;
  else if (op == u"*")
    r = left * right;
  else if (op == u"/") {
    if (right == 0) throw ECalc(QStringLiteral("Division by zero"));
    r = left / right;
  } else if (op == u"mod") {
    const double l = std::nearbyint(left), rr = std::nearbyint(right);  // halves to even
    if (rr == 0) throw ECalc(QStringLiteral("Division by zero"));
    r = std::fmod(l, rr);
  } else {
    r = std::pow(left, right);
  }
  if (std::isnan(r)) throw ECalc(QStringLiteral("Invalid floating point operation"));
  if (!std::isfinite(r)) throw ECalc(QStringLiteral("Floating point overflow"));
  Results.Push(r);
}

double TCalculator::Evaluate() {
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
