#include "u_sqlsources.h"

#include <QRegularExpression>

namespace {

bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Reads the escape sequence at s[i] (the character after the backslash) into out; returns the
// index after it.
qsizetype DecodeEscape(const QString& s, qsizetype i, QString& out) {
  const qsizetype n = s.size();
  const QChar c = s[i];
  switch (c.unicode()) {
    case 'n':
      out += QLatin1Char('\n');
      return i + 1;
    case 't':
      out += QLatin1Char('\t');
      return i + 1;
    case 'r':
      out += QLatin1Char('\r');
      return i + 1;
    case 'a':
      out += QChar(7);
      return i + 1;
    case 'b':
      out += QChar(8);
      return i + 1;
    case 'f':
      out += QChar(12);
      return i + 1;
    case 'v':
      out += QChar(11);
      return i + 1;
    case '\n':
      return i + 1;  // a line splice
    case 'x': {
      qsizetype j = i + 1;
      while (j < n && QStringLiteral("0123456789abcdefABCDEF").contains(s[j])) ++j;
      out += QChar(s.mid(i + 1, j - i - 1).toUInt(nullptr, 16));
      return j;
    }
    case 'u':
    case 'U': {
      const int len = c == QLatin1Char('u') ? 4 : 8;
      const char32_t code = s.mid(i + 1, len).toUInt(nullptr, 16);
      out += QString::fromUcs4(&code, 1);
      return i + 1 + len;
    }
    default:
      if (c >= QLatin1Char('0') && c <= QLatin1Char('7')) {
        qsizetype j = i;
        while (j < n && j < i + 3 && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('7')) ++j;
        out += QChar(s.mid(i, j - i).toUInt(nullptr, 8));
        return j;
      }
      out += c;  // \" \' \\ \?
      return i + 1;
  }
}

}  // namespace

namespace {

struct TCppToken {
  enum TKind { Literal, Ident, Punct, Other } Kind;
  QString Text;  // a literal's pieces joined and decoded
  int Line = 0;
};

bool IsPunct(const TCppToken& t, char c) {
  return t.Kind == TCppToken::Punct && t.Text == QLatin1Char(c);
}

// The tokens of a C++ source that matter for its string texts: literals (adjacent ones joined),
// identifiers and single punctuation characters; comments are left out.
QList<TCppToken> CppTokens(const QString& s) {
  QList<TCppToken> out;
  const qsizetype n = s.size();
  qsizetype i = 0;
  int line = 1;
  qsizetype lineCounted = 0;
  auto lineAt = [&](qsizetype pos) {
    for (; lineCounted < pos; ++lineCounted)
      if (s[lineCounted] == QLatin1Char('\n')) ++line;
    return line;
  };
  bool joinable = false;  // only blanks and comments since the last literal ended
  auto add = [&](TCppToken::TKind kind, QString text, qsizetype at) {
    out.append({kind, std::move(text), lineAt(at)});
    joinable = false;
  };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
      const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
      i = end < 0 ? n : end;
      continue;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
      const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    bool raw = false;
    qsizetype quote = -1;  // the opening quote of a string literal starting at i
    if (c == QLatin1Char('"')) {
      quote = i;
    } else if (c.isDigit()) {
      // A number, with its digit separators (1'000) and suffixes.
      const qsizetype from = i++;
      while (i < n && (IsIdentChar(s[i]) || s[i] == QLatin1Char('.') ||
                       (s[i] == QLatin1Char('\'') && i + 1 < n && IsIdentChar(s[i + 1]))))
        ++i;
      add(TCppToken::Other, s.mid(from, i - from), from);
      continue;
    } else if (IsIdentChar(c)) {
      qsizetype j = i;
      while (j < n && IsIdentChar(s[j])) ++j;
      const QString word = s.mid(i, j - i);
      static const QStringList prefixes{QStringLiteral("u8"), QStringLiteral("u"),
                                        QStringLiteral("U"), QStringLiteral("L")};
      const bool isRaw = word.endsWith(QLatin1Char('R')) &&
                         (word.size() == 1 || prefixes.contains(word.chopped(1)));
      if (j < n && s[j] == QLatin1Char('"') && (prefixes.contains(word) || isRaw)) {
        quote = j;
        raw = isRaw;
      } else {
        add(TCppToken::Ident, word, i);  // a character literal after a prefix is read next
        i = j;
        continue;
      }
    } else if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      while (j < n && s[j] != QLatin1Char('\'')) j += s[j] == QLatin1Char('\\') ? 2 : 1;
      add(TCppToken::Other, QString(), i);
      i = j + 1;
      continue;
    } else {
      add(TCppToken::Punct, QString(c), i);
      ++i;
      continue;
    }
    QString text;
    qsizetype j = quote + 1;
    if (raw) {
      const qsizetype open = s.indexOf(QLatin1Char('('), j);
      const QString close = QLatin1Char(')') + s.mid(j, open - j) + QLatin1Char('"');
      const qsizetype end = s.indexOf(close, open + 1);
      text = s.mid(open + 1, (end < 0 ? n : end) - open - 1);
      j = end < 0 ? n : end + close.size();
    } else {
      while (j < n && s[j] != QLatin1Char('"')) {
        if (s[j] == QLatin1Char('\\') && j + 1 < n)
          j = DecodeEscape(s, j + 1, text);
        else
          text += s[j++];
      }
      ++j;
    }
    if (joinable && !out.isEmpty() && out.last().Kind == TCppToken::Literal)
      out.last().Text += text;
    else
      add(TCppToken::Literal, text, i);
    joinable = true;
    i = j;
  }
  return out;
}

// Reads a concatenation of fixed texts at tokens[i]: literals, constants known by name and the
// wrappers that only make a string of a literal, joined by "+". Returns the index after it, or
// i when nothing fixed starts there.
class TConcatReader {
 public:
  TConcatReader(const QList<TCppToken>& tokens, const TSourceConstants& constants)
      : FTokens(tokens), FConstants(constants) {}

  qsizetype Concat(qsizetype i, QString& text) const {
    qsizetype at = Piece(i, text);
    if (at == i) return i;
    while (at + 1 < FTokens.size() && IsPunct(FTokens[at], '+')) {
      QString more;
      const qsizetype next = Piece(at + 1, more);
      if (next == at + 1) break;
      text += more;
      at = next;
    }
    return at;
  }

  // The end of the operand at tokens[i] that is no fixed text (a name, a call, a member's
  // value): up to the next "+" or the end of the expression.
  qsizetype SkipOperand(qsizetype i) const {
    int depth = 0;
    for (; i < FTokens.size(); ++i) {
      const TCppToken& t = FTokens[i];
      if (t.Kind != TCppToken::Punct) continue;
      const QChar c = t.Text[0];
      if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
        ++depth;
      } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
        if (depth-- == 0) return i;
      } else if (depth == 0) {
        const bool scope =
            c == QLatin1Char(':') && ((i + 1 < FTokens.size() && IsPunct(FTokens[i + 1], ':')) ||
                                      (i > 0 && IsPunct(FTokens[i - 1], ':')));
        if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('>') || scope)
          continue;
        return i;
      }
    }
    return i;
  }

  // After a fixed text: the end of its .arg(...) calls (each %N stands for a run-time value).
  qsizetype SkipArgs(qsizetype i, bool& any) const {
    while (i + 2 < FTokens.size() && IsPunct(FTokens[i], '.') &&
           FTokens[i + 1].Text == QLatin1String("arg") && IsPunct(FTokens[i + 2], '(')) {
      int depth = 0;
      for (i += 2; i < FTokens.size(); ++i) {
        if (IsPunct(FTokens[i], '(')) ++depth;
        if (IsPunct(FTokens[i], ')') && --depth == 0) break;
      }
      ++i;
      any = true;
    }
    return i;
  }

 private:
  qsizetype Piece(qsizetype i, QString& text) const {
    if (i >= FTokens.size()) return i;
    const TCppToken& t = FTokens[i];
    if (t.Kind == TCppToken::Literal) {
      text = t.Text;
      return i + 1;
    }
    if (t.Kind != TCppToken::Ident) return i;
    qsizetype at = i;
    // QString::fromLatin1(...) and the like: the class name is no part of the text.
    if (at + 3 < FTokens.size() && IsPunct(FTokens[at + 1], ':') && IsPunct(FTokens[at + 2], ':'))
      at += 3;
    static const QStringList wrappers{
        QStringLiteral("QStringLiteral"),    QStringLiteral("QLatin1String"),
        QStringLiteral("QLatin1StringView"), QStringLiteral("QString"),
        QStringLiteral("QStringView"),       QStringLiteral("fromLatin1"),
        QStringLiteral("fromUtf8")};
    if (at + 1 < FTokens.size() && IsPunct(FTokens[at + 1], '(') &&
        wrappers.contains(FTokens[at].Text)) {
      const qsizetype end = Concat(at + 2, text);
      if (end == at + 2 || end >= FTokens.size() || !IsPunct(FTokens[end], ')')) return i;
      return end + 1;
    }
    if (at == i && FConstants.contains(t.Text) &&
        !(i + 1 < FTokens.size() &&
          (IsPunct(FTokens[i + 1], '(') || IsPunct(FTokens[i + 1], '.')))) {
      text = FConstants[t.Text];
      return i + 1;
    }
    return i;
  }

  const QList<TCppToken>& FTokens;
  const TSourceConstants& FConstants;
};

// A name declared at tokens[i] as a text (kName = ..., QString name = ..., a QString
// parameter): its fixed text, or a null string when run time gives it; false for no declaration.
bool TextDeclaration(const QList<TCppToken>& tokens, qsizetype i, const TConcatReader& reader,
                     QString& text) {
  if (tokens[i].Kind != TCppToken::Ident) return false;
  const QString& name = tokens[i].Text;
  const bool constant = name.size() > 1 && name[0] == QLatin1Char('k') && name[1].isUpper();
  qsizetype type = i - 1;
  if (type >= 0 && IsPunct(tokens[type], '&')) --type;
  const bool typed = type >= 0 && tokens[type].Text == QLatin1String("QString");
  if (!constant && !typed) return false;
  qsizetype at = i + 1;
  if (at + 1 < tokens.size() && IsPunct(tokens[at], '[') && IsPunct(tokens[at + 1], ']')) at += 2;
  text = QString();
  if (at < tokens.size() && IsPunct(tokens[at], '=')) {
    // A text that is not const may be changed after it is declared.
    const bool isConst = constant || (type > 0 && tokens[type - 1].Text == QLatin1String("const"));
    QString fixed;
    const qsizetype end = reader.Concat(at + 1, fixed);
    if (isConst && end != at + 1 && end < tokens.size() && IsPunct(tokens[end], ';')) text = fixed;
    return true;
  }
  // A parameter or a declaration without a fixed value hides a text of that name.
  return typed && at < tokens.size() &&
         (IsPunct(tokens[at], ',') || IsPunct(tokens[at], ')') || IsPunct(tokens[at], ';') ||
          IsPunct(tokens[at], '{') || IsPunct(tokens[at], '('));
}

// Reads in order: a later declaration of a local name holds for the code after it.
void Declare(TSourceConstants& known, const QString& name, const QString& text) {
  if (text.isNull())
    known.remove(name);
  else
    known[name] = text;
}

}  // namespace

TSourceConstants SourceConstants(const QString& source, const TSourceConstants& known) {
  const QList<TCppToken> tokens = CppTokens(source);
  TSourceConstants constants = known;
  TSourceConstants own;
  const TConcatReader reader(tokens, constants);
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    QString text;
    if (!TextDeclaration(tokens, i, reader, text)) continue;
    Declare(constants, tokens[i].Text, text);
    if (!text.isNull()) own[tokens[i].Text] = text;
  }
  return own;
}

QList<TSourceLiteral> SourceLiterals(const QString& source, const TSourceConstants& constants) {
  const QList<TCppToken> tokens = CppTokens(source);
  // Local names are read in order, as SourceConstants defines them.
  TSourceConstants known = constants;
  const TConcatReader reader(tokens, known);
  QList<TSourceLiteral> out;
  for (qsizetype i = 0; i < tokens.size();) {
    QString declared;
    if (TextDeclaration(tokens, i, reader, declared)) Declare(known, tokens[i].Text, declared);
    QString text;
    qsizetype end = reader.Concat(i, text);
    // A name alone is read where it is defined.
    if (end == i || (end == i + 1 && tokens[i].Kind == TCppToken::Ident)) {
      ++i;
      continue;
    }
    TSourceLiteral literal{tokens[i].Line, text, true, {}};
    QString pattern;
    auto addFixed = [&](const QString& fixed, bool args) {
      static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
      QStringList parts =
          args ? fixed.simplified().split(placeholder) : QStringList{fixed.simplified()};
      for (QString& part : parts) part = QRegularExpression::escape(part);
      pattern += parts.join(QStringLiteral(".*"));
    };
    const bool gapBefore = i > 0 && IsPunct(tokens[i - 1], '+');
    if (gapBefore) pattern += QStringLiteral(".*");
    bool args = false;
    end = reader.SkipArgs(end, args);
    addFixed(text, args);
    bool whole = !gapBefore && !args;
    // The rest of the expression: fixed texts and run-time operands joined by "+".
    while (end + 1 < tokens.size() && IsPunct(tokens[end], '+')) {
      whole = false;
      QString more;
      const qsizetype next = reader.Concat(end + 1, more);
      if (next != end + 1) {
        bool moreArgs = false;
        end = reader.SkipArgs(next, moreArgs);
        addFixed(QLatin1Char(' ') + more, moreArgs);
        literal.Text += more;
      } else {
        const qsizetype skipped = reader.SkipOperand(end + 1);
        if (skipped == end + 1) break;
        pattern += QStringLiteral(".*");
        end = skipped;
      }
    }
    if (end < tokens.size() && IsPunct(tokens[end], '.')) {
      whole = false;  // a member's value of the text (toUpper(), ...)
      pattern += QStringLiteral(".*");
    }
    // A named text may be only the head of the statements built where the name is used.
    if (!whole && i > 1 && IsPunct(tokens[i - 1], '=') && tokens[i - 2].Kind == TCppToken::Ident)
      pattern += QStringLiteral(".*");
    literal.Whole = whole;
    if (!whole)
      literal.Pattern = QStringLiteral("^") +
                        pattern.replace(QStringLiteral("\\ "), QStringLiteral("\\s*")) +
                        QStringLiteral("$");
    out.append(literal);
    i = end > i ? end : i + 1;
  }
  return out;
}

bool LooksLikeStatement(const QString& text) {
  static const QRegularExpression statement(
      QStringLiteral(R"(^\s*(select\s.*\bfrom\b|insert\s+into\s|update\s+or\s+insert\s+into\s|)"
                     R"(update\s+[\w$"]+(\s+\w+)?\s+set\s|delete\s+from\s|)"
                     R"(execute\s+(procedure|block)\b|merge\s+into\s|)"
                     R"(with\s+(recursive\s+)?[\w"]+\s*(\([^)]*\))?\s*as\s*\())"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return statement.match(text).hasMatch();
}

bool StartsLikeStatement(const QString& text) {
  static const QRegularExpression keyword(
      QStringLiteral(R"(^\s*(select|insert|update|delete|execute|merge|with)(\s|$))"),
      QRegularExpression::CaseInsensitiveOption);
  return keyword.match(text).hasMatch();
}

namespace {

struct TSqlToken {
  enum TKind { Word, Param, Punct, Other } Kind;
  QString Text;  // a word upper-cased unless quoted; a parameter's name
};

// The tokens of a statement, with its comments and string literals left out.
QList<TSqlToken> SqlTokens(const QString& s) {
  QList<TSqlToken> out;
  const qsizetype n = s.size();
  qsizetype i = 0;
  auto word = [&](qsizetype from) {
    qsizetype j = from;
    while (j < n && (IsIdentChar(s[j]) || s[j] == QLatin1Char('$'))) ++j;
    return j;
  };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
    } else if (s.mid(i, 2) == QLatin1String("--")) {
      const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
      i = end < 0 ? n : end;
    } else if (s.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      for (; j < n; ++j)
        if (s[j] == QLatin1Char('\'')) {
          if (j + 1 < n && s[j + 1] == QLatin1Char('\''))
            ++j;
          else
            break;
        }
      out.append({TSqlToken::Other, QString()});
      i = j + 1;
    } else if (c == QLatin1Char('"')) {
      const qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
      out.append({TSqlToken::Word, s.mid(i + 1, (end < 0 ? n : end) - i - 1)});
      i = end < 0 ? n : end + 1;
    } else if ((c == QLatin1Char(':') || c == QLatin1Char('?')) && i + 1 < n &&
               (IsIdentChar(s[i + 1]) || s[i + 1] == QLatin1Char('"'))) {
      if (s[i + 1] == QLatin1Char('"')) {
        const qsizetype end = s.indexOf(QLatin1Char('"'), i + 2);
        out.append({TSqlToken::Param, s.mid(i + 2, (end < 0 ? n : end) - i - 2)});
        i = end < 0 ? n : end + 1;
      } else {
        const qsizetype j = word(i + 1);
        out.append({TSqlToken::Param, s.mid(i + 1, j - i - 1).toUpper()});
        i = j;
      }
    } else if (c.isDigit()) {
      i = word(i);
      out.append({TSqlToken::Other, QString()});
    } else if (IsIdentChar(c)) {
      const qsizetype j = word(i);
      out.append({TSqlToken::Word, s.mid(i, j - i).toUpper()});
      i = j;
    } else {
      out.append({TSqlToken::Punct, QString(c)});
      ++i;
    }
  }
  return out;
}

bool IsSqlPunct(const TSqlToken& t, char c) {
  return t.Kind == TSqlToken::Punct && t.Text == QLatin1Char(c);
}

// The arguments from tokens[from] up to the closing parenthesis (inParens) or the end of the
// call; each argument as its tokens.
QList<QList<TSqlToken>> CallArguments(const QList<TSqlToken>& tokens, qsizetype from,
                                      bool inParens) {
  QList<QList<TSqlToken>> args;
  QList<TSqlToken> current;
  int depth = 0;
  bool any = false;
  for (qsizetype i = from; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (depth == 0 && inParens && IsSqlPunct(t, ')')) break;
    if (depth == 0 && !inParens &&
        (IsSqlPunct(t, ';') ||
         (t.Kind == TSqlToken::Word && t.Text == QLatin1String("RETURNING_VALUES"))))
      break;
    if (depth == 0 && IsSqlPunct(t, ',')) {
      args.append(current);
      current.clear();
      continue;
    }
    if (IsSqlPunct(t, '(')) ++depth;
    if (IsSqlPunct(t, ')')) --depth;
    current.append(t);
    any = true;
  }
  if (any || !args.isEmpty()) args.append(current);
  return args;
}

}  // namespace

QStringList ProcedureCallFaults(const QString& sql, const TProcedureInputs& procedures) {
  QStringList faults;
  const QList<TSqlToken> tokens = SqlTokens(sql);
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (t.Kind != TSqlToken::Word || !procedures.contains(t.Text)) continue;
    if (i > 0 && IsSqlPunct(tokens[i - 1], '.')) continue;  // a column of that name
    const bool executed = i >= 2 && tokens[i - 1].Text == QLatin1String("PROCEDURE") &&
                          tokens[i - 2].Text == QLatin1String("EXECUTE");
    const bool parens = i + 1 < tokens.size() && IsSqlPunct(tokens[i + 1], '(');
    if (!parens && !executed) continue;  // a table, column or alias of that name
    const QList<QList<TSqlToken>> args = CallArguments(tokens, i + (parens ? 2 : 1), parens);
    const QList<TProcInput>& inputs = procedures[t.Text];
    if (args.size() > inputs.size())
      faults << QStringLiteral("%1: %2 arguments for %3 input parameters")
                    .arg(t.Text)
                    .arg(args.size())
                    .arg(inputs.size());
    for (qsizetype k = args.size(); k < inputs.size(); ++k)
      if (!inputs[k].HasDefault)
        faults << QStringLiteral("%1: no argument for input %2, which has no default")
                      .arg(t.Text, inputs[k].Name);
    for (qsizetype k = 0; k < args.size(); ++k) {
      if (args[k].size() != 1 || args[k][0].Kind != TSqlToken::Param) continue;
      const QString& bound = args[k][0].Text;
      for (qsizetype p = 0; p < inputs.size(); ++p)
        if (p != k && inputs[p].Name.compare(bound, Qt::CaseInsensitive) == 0)
          faults << QStringLiteral("%1: :%2 given as input %3 (%4), but it is input %5")
                        .arg(t.Text, bound)
                        .arg(k + 1)
                        .arg(k < inputs.size() ? inputs[k].Name : QStringLiteral("none"))
                        .arg(p + 1);
    }
  }
  return faults;
}
