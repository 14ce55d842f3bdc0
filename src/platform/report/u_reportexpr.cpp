/*
 * Parses report expressions into trees and evaluates the trees against a scope. TParser reads one
 * token ahead and descends by precedence, with limits on length and nesting; names are recorded,
 * not resolved. EvaluateReportExpr walks the tree, asks the IReportScope for fields, identifiers,
 * aggregates and function calls, and computes the operators itself, widening integers to decimals
 * or doubles as needed. ParseReportText splits a text with bracketed expressions into literal and
 * expression segments and parses each expression on the way.
 */
#include "u_reportexpr.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace {

// Counts nested calls of ParseOr, ParseNot and ParseUnary, and each pair of parentheses passes
// through all three. With 3 taken by the outermost level, 20 nested pairs reach 63 and pass; the
// 21st exceeds 64 and fails.
constexpr int kMaxDepth = 64;
constexpr qsizetype kMaxLength = 64 * 1024;

// Single quotes make a String, double quotes a Quoted name. Keywords such as "and" or "div" are
// plain Ident tokens.
enum class TTok { End, Number, String, Ident, Quoted, Op };

struct TToken {
  TTok Kind = TTok::End;
  QString Text;
  qsizetype Pos = 0;
};

// Recursive descent from the loosest binding to the tightest: or, and, not, comparison, plus and
// minus, times and divide, sign, primary. FTok holds the first token not yet used: each parsing
// method starts on it and leaves it on the token after its own part.
class TParser {
 public:
  explicit TParser(const QString& text) : FText(text) {
    if (text.size() > kMaxLength) throw EReportError(QStringLiteral("expression too long"));
    Next();
  }

  // Leftover tokens are an error, so "1 2" fails at the 2 instead of yielding 1.
  std::unique_ptr<TReportExpr> Parse() {
    auto e = ParseOr();
    if (FTok.Kind != TTok::End) Fail(QStringLiteral("unexpected '%1'").arg(FTok.Text));
    return e;
  }

 private:
  using P = std::unique_ptr<TReportExpr>;
  using Op = TReportExpr::TOp;

  [[noreturn]] void Fail(const QString& what) const {
    // FTok.Pos counts from 0, the message from 1. The two strings go into one arg call, so a "%1"
    // inside them is not taken for a placeholder.
    throw EReportError(QStringLiteral("at %1: %2 in \"%3\"").arg(FTok.Pos + 1).arg(what, FText));
  }

  void Next() {
    const QString& s = FText;
    while (FPos < s.size() && s[FPos].isSpace()) ++FPos;
    FTok = TToken{};
    // Set before the token is read, so that Fail can point at a bad character.
    FTok.Pos = FPos;
    if (FPos >= s.size()) return;
    const QChar c = s[FPos];
    if (c.isDigit()) {
      qsizetype b = FPos;
      while (FPos < s.size() && s[FPos].isDigit()) ++FPos;
      // The point belongs to the number only when a digit follows: "1.5" is one token, "1." is a
      // number and an operator. Signs are left to ParseUnary.
      if (FPos + 1 < s.size() && s[FPos] == QLatin1Char('.') && s[FPos + 1].isDigit()) {
        ++FPos;
        while (FPos < s.size() && s[FPos].isDigit()) ++FPos;
      }
      FTok = {TTok::Number, s.mid(b, FPos - b), b};
      return;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const QChar q = c;
      QString out;
      qsizetype b = FPos++;
      for (;;) {
        if (FPos >= s.size()) {
          FTok.Pos = b;
          Fail(QStringLiteral("unterminated quote"));
        }
        if (s[FPos] == q) {
          // A doubled quote stands for one quote character: 'it''s' gives it's.
          if (FPos + 1 < s.size() && s[FPos + 1] == q) {
            out += q;
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        out += s[FPos++];
      }
      FTok = {q == QLatin1Char('\'') ? TTok::String : TTok::Quoted, out, b};
      return;
    }
    if (c.isLetter() || c == QLatin1Char('_')) {
      qsizetype b = FPos;
      while (FPos < s.size() && (s[FPos].isLetterOrNumber() || s[FPos] == QLatin1Char('_'))) ++FPos;
      FTok = {TTok::Ident, s.mid(b, FPos - b), b};
      return;
    }
    // Tried before the single characters, or "<=" would split into "<" and "=".
    static const char* const kTwo[] = {"<>", "<=", ">="};
    for (const char* two : kTwo) {
      if (s.mid(FPos, 2) == QLatin1String(two)) {
        FTok = {TTok::Op, QLatin1String(two), FPos};
        FPos += 2;
        return;
      }
    }
    if (QStringLiteral("+-*/=<>(),.").contains(c)) {
      FTok = {TTok::Op, QString(c), FPos++};
      return;
    }
    Fail(QStringLiteral("unexpected character '%1'").arg(c));
  }

  bool IsOp(const char* op) const {
    return FTok.Kind == TTok::Op && FTok.Text == QLatin1String(op);
  }
  bool IsWord(const char* w) const {
    return FTok.Kind == TTok::Ident &&
           FTok.Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  void Expect(const char* op) {
    if (!IsOp(op)) Fail(QStringLiteral("'%1' expected").arg(QLatin1String(op)));
    Next();
  }

  // Null arguments are left out. The evaluator indexes Args without checking and relies on one
  // entry for Not and Neg and two for the binary operators.
  static P Make(Op op, P a = nullptr, P b = nullptr) {
    auto n = std::make_unique<TReportExpr>();
    n->Op = op;
    if (a) n->Args.push_back(std::move(a));
    if (b) n->Args.push_back(std::move(b));
    return n;
  }

  // Guards the points where the grammar re-enters itself: parentheses and arguments, repeated
  // "not", repeated signs.
  struct TDepth {
    explicit TDepth(TParser& p) : FP(p) {
      if (++FP.FDepth > kMaxDepth) FP.Fail(QStringLiteral("expression nested too deep"));
    }
    ~TDepth() { --FP.FDepth; }
    TParser& FP;
  };

  // The loop groups to the left: a or b or c becomes (a or b) or c. ParseAnd, ParseAdd and
  // ParseMul do the same, which matters for minus: 10 - 3 - 2 is 5.
  P ParseOr() {
    TDepth d(*this);
    P l = ParseAnd();
    while (IsWord("or")) {
      Next();
      l = Make(Op::Or, std::move(l), ParseAnd());
    }
    return l;
  }
  P ParseAnd() {
    P l = ParseNot();
    while (IsWord("and")) {
      Next();
      l = Make(Op::And, std::move(l), ParseNot());
    }
    return l;
  }
  // Binds looser than comparison, so not a = b means not (a = b).
  P ParseNot() {
    TDepth d(*this);
    if (IsWord("not")) {
      Next();
      return Make(Op::Not, ParseNot());
    }
    return ParseCompare();
  }
  // Takes at most one comparison: in a < b < c the second sign is left over and ends in an error.
  P ParseCompare() {
    P l = ParseAdd();
    static const std::pair<const char*, Op> kOps[] = {{"=", Op::Eq}, {"<>", Op::Ne},
                                                      {"<", Op::Lt}, {"<=", Op::Le},
                                                      {">", Op::Gt}, {">=", Op::Ge}};
    for (const auto& [t, op] : kOps) {
      if (IsOp(t)) {
        Next();
        return Make(op, std::move(l), ParseAdd());
      }
    }
    return l;
  }
  P ParseAdd() {
    P l = ParseMul();
    for (;;) {
      if (IsOp("+")) {
        Next();
        l = Make(Op::Add, std::move(l), ParseMul());
      } else if (IsOp("-")) {
        Next();
        l = Make(Op::Sub, std::move(l), ParseMul());
      } else {
        return l;
      }
    }
  }
  P ParseMul() {
    P l = ParseUnary();
    for (;;) {
      Op op;
      if (IsOp("*"))
        op = Op::Mul;
      else if (IsOp("/"))
        op = Op::Div;
      else if (IsWord("div"))
        op = Op::IntDiv;
      else if (IsWord("mod"))
        op = Op::Mod;
      else
        return l;
      Next();
      l = Make(op, std::move(l), ParseUnary());
    }
  }
  // The sign binds tighter than multiplication: -2 * 3 is (-2) * 3. A plus leaves no node.
  P ParseUnary() {
    TDepth d(*this);
    if (IsOp("-")) {
      Next();
      return Make(Op::Neg, ParseUnary());
    }
    if (IsOp("+")) {
      Next();
      return ParseUnary();
    }
    return ParsePrimary();
  }

  P Const(QVariant v) {
    auto n = Make(Op::Const);
    n->Value = std::move(v);
    return n;
  }

  P ParsePrimary() {
    if (FTok.Kind == TTok::Number) {
      // Copied because Next overwrites FTok. Without a point the literal is a 64-bit integer, or a
      // double when it does not fit, as with 9223372036854775808. With a point it is a decimal,
      // and a double only if the decimal parser refuses it.
      const QString t = FTok.Text;
      Next();
      if (!t.contains(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok) return Const(QVariant::fromValue<qint64>(v));
        return Const(t.toDouble());
      }
      TDecimal d;
      if (ParseReportDecimal(t, d)) return Const(QVariant::fromValue(d));
      return Const(t.toDouble());
    }
    if (FTok.Kind == TTok::String) {
      QString t = FTok.Text;
      Next();
      return Const(t);
    }
    if (IsOp("(")) {
      Next();
      P e = ParseOr();
      Expect(")");
      return e;
    }
    if (FTok.Kind == TTok::Quoted || FTok.Kind == TTok::Ident) {
      // A point after the name makes a field, tested before constants and calls, so null.x is a
      // field. Field parts keep their case, while standalone names and functions are upper-cased.
      // A double-quoted name is valid only as part of a field.
      const bool quoted = FTok.Kind == TTok::Quoted;
      const QString name = FTok.Text;
      Next();
      if (IsOp(".")) {
        Next();
        if (FTok.Kind != TTok::Quoted && FTok.Kind != TTok::Ident)
          Fail(QStringLiteral("field name expected"));
        auto n = Make(Op::Field);
        n->Name = name;
        n->Field = FTok.Text;
        Next();
        return n;
      }
      if (quoted) Fail(QStringLiteral("'.' expected after a quoted name"));
      const QString upper = name.toUpper();
      if (upper == QLatin1String("TRUE")) return Const(true);
      if (upper == QLatin1String("FALSE")) return Const(false);
      if (upper == QLatin1String("NULL")) return Const(QVariant());
      if (!IsOp("(")) {
        auto n = Make(Op::Ident);
        n->Name = upper;
        return n;
      }
      Next();
      std::vector<P> args;
      if (!IsOp(")")) {
        for (;;) {
          args.push_back(ParseOr());
          if (IsOp(",")) {
            Next();
            continue;
          }
          break;
        }
      }
      Expect(")");
      return MakeCall(upper, std::move(args));
    }
    if (FTok.Kind == TTok::End) Fail(QStringLiteral("unexpected end"));
    Fail(QStringLiteral("unexpected '%1'").arg(FTok.Text));
  }

  // Checks the argument counts of IIF and the aggregates, so that the evaluator can index the IIF
  // branches; other functions reach the scope with whatever arguments they have. SUM(T.Price,
  // Rows) gives Name SUM, the field as the only argument and ROWS in Field. A left-out band leaves
  // Field empty.
  P MakeCall(const QString& upper, std::vector<P> args) {
    static const QStringList kAggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                            QStringLiteral("AVG"), QStringLiteral("MIN"),
                                            QStringLiteral("MAX")};
    if (upper == QLatin1String("IIF")) {
      if (args.size() != 3) Fail(QStringLiteral("IIF takes three arguments"));
      auto n = Make(Op::Iif);
      n->Name = upper;
      n->Args = std::move(args);
      return n;
    }
    if (kAggregates.contains(upper)) {
      auto n = Make(Op::Aggregate);
      n->Name = upper;
      // A band is a bare word, already upper-cased, or a string in single quotes, which keeps its
      // case. It is read as a name and not evaluated.
      auto bandName = [&](const P& a) -> QString {
        if (a->Op == Op::Ident) return a->Name;
        if (a->Op == Op::Const && a->Value.typeId() == QMetaType::QString)
          return a->Value.toString();
        Fail(QStringLiteral("%1: band name expected").arg(upper));
      };
      if (upper == QLatin1String("COUNT")) {
        if (args.size() > 1) Fail(QStringLiteral("COUNT takes a band name"));
        if (args.size() == 1) n->Field = bandName(args[0]);
        return n;
      }
      if (args.empty() || args.size() > 2)
        Fail(QStringLiteral("%1 takes a value and a band name").arg(upper));
      if (args.size() == 2) n->Field = bandName(args[1]);
      n->Args.push_back(std::move(args[0]));
      return n;
    }
    auto n = Make(Op::Call);
    n->Name = upper;
    n->Args = std::move(args);
    return n;
  }

  QString FText;
  qsizetype FPos = 0;
  TToken FTok;
  int FDepth = 0;
};

using Kind = TReportValueKind;

// Int < Decimal < Double: the wider kind of two numbers.
int NumRank(const QVariant& v) {
  // Text counts as a decimal if it reads as one and as a double otherwise. Kinds not listed rank
  // as integers.
  switch (ReportValueKind(v)) {
    case Kind::Double:
      return 2;
    case Kind::Decimal:
      return 1;
    case Kind::String: {
      TDecimal d;
      return ParseReportDecimal(v.toString(), d) ? 1 : 2;
    }
    default:
      return 0;
  }
}

// Converts both operands to the wider kind, and the result keeps that kind. Only Add, Sub, Mul and
// Div may come in, since the default branches take whatever remains.
QVariant Arith(TReportExpr::TOp op, const QVariant& a, const QVariant& b) {
  using Op = TReportExpr::TOp;
  int rank = std::max(NumRank(a), NumRank(b));
  // Two integers divide as doubles, so 7 / 2 is 3.5; whole division is IntDiv.
  if (op == Op::Div && rank == 0) rank = 2;
  if (rank == 2) {
    const double x = ReportToDouble(a), y = ReportToDouble(b);
    switch (op) {
      case Op::Add:
        return x + y;
      case Op::Sub:
        return x - y;
      case Op::Mul:
        return x * y;
      default:
        if (y == 0) throw EReportError(QStringLiteral("division by zero"));
        return x / y;
    }
  }
  if (rank == 1) {
    const TDecimal x = ReportToDecimal(a), y = ReportToDecimal(b);
    try {
      switch (op) {
        case Op::Add:
          return QVariant::fromValue(x + y);
        case Op::Sub:
          return QVariant::fromValue(x - y);
        case Op::Mul:
          try {
            return QVariant::fromValue(x * y);
          } catch (const EDecimalError&) {
            // The exact product has more places than 64 bits hold: keep those of the operands.
            return QVariant::fromValue(x.Multiply(y, std::max(x.Scale(), y.Scale())));
          }
        default: {
          if (y.IsZero()) throw EReportError(QStringLiteral("division by zero"));
          // Six places, or more if an operand has more: 1.00 / 3 gives 0.333333.
          return QVariant::fromValue(x.Divide(y, std::max({x.Scale(), y.Scale(), 6})));
        }
      }
    } catch (const EDecimalError& e) {
      throw EReportError(
          QStringLiteral("number out of range: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  const qint64 x = ReportToInt(a), y = ReportToInt(b);
  switch (op) {
    case Op::Add:
      return QVariant::fromValue<qint64>(x + y);
    case Op::Sub:
      return QVariant::fromValue<qint64>(x - y);
    default:
      return QVariant::fromValue<qint64>(x * y);
  }
}

bool IsText(const QVariant& v) { return ReportValueKind(v) == Kind::String; }
bool IsDate(const QVariant& v) {
  const auto k = ReportValueKind(v);
  return k == Kind::Date || k == Kind::DateTime;
}

}  // namespace

std::unique_ptr<TReportExpr> ParseReportExpr(const QString& text) { return TParser(text).Parse(); }

// The first switch handles leaves, calls and operators that may skip an operand. What remains is
// binary, so both operands are computed before the second switch.
QVariant EvaluateReportExpr(const TReportExpr& n, IReportScope& scope) {
  using Op = TReportExpr::TOp;
  switch (n.Op) {
    case Op::Const:
      return n.Value;
    case Op::Field:
      return scope.FieldValue(n);
    case Op::Ident:
      return scope.IdentValue(n);
    case Op::Aggregate:
      return scope.AggregateValue(n);
    case Op::Iif:
      // Only the chosen branch is evaluated, so IIF(n = 0, 0, 10 / n) raises no division by zero.
      return ReportToBool(EvaluateReportExpr(*n.Args[0], scope))
                 ? EvaluateReportExpr(*n.Args[1], scope)
                 : EvaluateReportExpr(*n.Args[2], scope);
    case Op::Call: {
      QVariantList args;
      args.reserve(qsizetype(n.Args.size()));
      for (const auto& a : n.Args) args.push_back(EvaluateReportExpr(*a, scope));
      return scope.CallFunction(n, args);
    }
    case Op::Neg: {
      const QVariant v = EvaluateReportExpr(*n.Args[0], scope);
      return Arith(Op::Sub, QVariant::fromValue<qint64>(0), v);
    }
    case Op::Not:
      return !ReportToBool(EvaluateReportExpr(*n.Args[0], scope));
    case Op::And:
      // The right side is skipped when the left is already false; Or skips it when the left is
      // true.
      return ReportToBool(EvaluateReportExpr(*n.Args[0], scope)) &&
             ReportToBool(EvaluateReportExpr(*n.Args[1], scope));
    case Op::Or:
      return ReportToBool(EvaluateReportExpr(*n.Args[0], scope)) ||
             ReportToBool(EvaluateReportExpr(*n.Args[1], scope));
    default:
      break;
  }
  const QVariant a = EvaluateReportExpr(*n.Args[0], scope);
  const QVariant b = EvaluateReportExpr(*n.Args[1], scope);
  switch (n.Op) {
    case Op::Add:
      // Text wins over numbers: '1' + 2 joins, while '1' - 2 goes to Arith and calculates.
      if (IsText(a) || IsText(b))
        return ReportToString(a, scope.FormatSettings()) +
               ReportToString(b, scope.FormatSettings());
      // The number counts days. A plain date moves by whole days; a date with time also takes
      // fractions, so 1.5 adds 129600 seconds.
      if (IsDate(a) && IsReportNumber(b)) {
        if (ReportValueKind(a) == Kind::Date) return a.toDate().addDays(ReportToInt(b));
        return a.toDateTime().addSecs(qint64(std::llround(ReportToDouble(b) * 86400)));
      }
      return Arith(n.Op, a, b);
    case Op::Sub:
      // Counts calendar days and drops the time of day: from 23:00 to 01:00 the next day is 1. The
      // result is negative when the left date is earlier.
      if (IsDate(a) && IsDate(b)) {
        const QDate x = ReportValueKind(a) == Kind::Date ? a.toDate() : a.toDateTime().date();
        const QDate y = ReportValueKind(b) == Kind::Date ? b.toDate() : b.toDateTime().date();
        return QVariant::fromValue<qint64>(y.daysTo(x));
      }
      if (IsDate(a) && IsReportNumber(b) && ReportValueKind(a) == Kind::Date)
        return a.toDate().addDays(-ReportToInt(b));
      return Arith(n.Op, a, b);
    case Op::Mul:
    case Op::Div:
      return Arith(n.Op, a, b);
    case Op::IntDiv:
    case Op::Mod: {
      // The zero check follows the conversion, so it also covers a value that becomes 0 by it. C++
      // truncates towards zero: -7 div 2 is -3 and -7 mod 2 is -1.
      const qint64 x = ReportToInt(a), y = ReportToInt(b);
      if (y == 0) throw EReportError(QStringLiteral("division by zero"));
      return QVariant::fromValue<qint64>(n.Op == Op::IntDiv ? x / y : x % y);
    }
    case Op::Eq:
      return CompareReportValues(a, b) == 0;
    case Op::Ne:
      return CompareReportValues(a, b) != 0;
    case Op::Lt:
      return CompareReportValues(a, b) < 0;
    case Op::Le:
      return CompareReportValues(a, b) <= 0;
    case Op::Gt:
      return CompareReportValues(a, b) > 0;
    case Op::Ge:
      return CompareReportValues(a, b) >= 0;
    default:
      break;
  }
  throw EReportError(QStringLiteral("bad expression node"));
}

// Segments keep the order of the text, each with either a literal or an expression: "Sum [A.B]
// pcs" gives three. Empty text gives none.
TReportText ParseReportText(const QString& text) {
  TReportText out;
  QString literal;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto flush = [&] {
    if (!literal.isEmpty()) {
      out.Segments.push_back({literal, nullptr});
      literal.clear();
    }
  };
  while (i < n) {
    const QChar c = text[i];
    if (c != QLatin1Char('[')) {
      literal += c;
      ++i;
      continue;
    }
    // A doubled opening bracket stands for one: "[[a]" gives "[a]". A closing bracket outside an
    // expression is ordinary text.
    if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
      literal += c;
      i += 2;
      continue;
    }
    // The closing bracket outside quotes.
    qsizetype j = i + 1;
    // Null means outside quotes. A "]" inside quotes does not end the expression, and a doubled
    // quote closes and reopens at once, so it needs no special case.
    QChar quote;
    for (; j < n; ++j) {
      const QChar d = text[j];
      if (!quote.isNull()) {
        if (d == quote) quote = QChar();
      } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
        quote = d;
      } else if (d == QLatin1Char(']')) {
        break;
      }
    }
    if (j >= n)
      throw EReportError(QStringLiteral("unclosed '[' at %1 in \"%2\"").arg(i + 1).arg(text));
    flush();
    // Positions in errors from the expression parser count from the start of this body, not of the
    // whole text. Empty brackets fail as an unexpected end.
    const QString body = text.mid(i + 1, j - i - 1);
    auto expr = ParseReportExpr(body);
    // The parser has upper-cased bare names, so an exact comparison finds the word in any mix of
    // case.
    VisitReportExpr(*expr, [&](const TReportExpr& e) {
      if (e.Op == TReportExpr::TOp::Ident && e.Name == QLatin1String("TOTALPAGES"))
        out.UsesTotalPages = true;
    });
    out.Segments.push_back({QString(), std::move(expr)});
    i = j + 1;
  }
  flush();
  return out;
}
