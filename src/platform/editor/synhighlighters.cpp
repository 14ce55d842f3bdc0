/*
 * Colours JSON-like text and SQL for Qt, which calls highlightBlock for a line when it needs
 * colouring. Both scans move an index from left to right, pick a token by its first characters,
 * colour it and jump past its end; text without a setFormat call keeps the editor's default look.
 * The JSON scan judges each line alone, while the SQL scan hands one fact to the next line through
 * the block state: whether a comment is still open. It also depends on a set of upper-case table
 * names, and replacing that set recolours the whole document.
 */
#include "synhighlighters.h"

namespace {

QTextCharFormat Format(QColor color, bool bold = false, bool italic = false) {
  QTextCharFormat f;
  f.setForeground(color);
  // Without bold the weight stays unset, so the weight of the editor's own font shows through.
  if (bold) f.setFontWeight(QFont::Bold);
  f.setFontItalic(italic);
  return f;
}

}  // namespace

TSynJSONSyn::TSynJSONSyn(QTextDocument* document) : QSyntaxHighlighter(document) {
  FKey = Format(QColor(0x00, 0x00, 0x80), true);
  FString = Format(QColor(0x00, 0x80, 0x00));
  FNumber = Format(QColor(0x00, 0x00, 0xFF));
  FLiteral = Format(QColor(0x80, 0x00, 0x80), true);
  FSymbol = Format(QColor(0x80, 0x80, 0x80));
  FComment = Format(QColor(0x80, 0x80, 0x80), false, true);
}

// Accepts single quotes, # comments and bare words besides strict JSON. Each branch moves i
// forward by at least one or leaves the loop; a new branch must do the same or the scan would not
// end.
void TSynJSONSyn::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == u'"' || c == u'\'') {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // When the backslash is the last character, e steps past n and qMin brings it back.
      int e = i + 1;
      while (e < n && text[e] != c) e += text[e] == u'\\' ? 2 : 1;
      e = qMin(n, e + 1);
      // A string is a key when the next character after optional blanks is a colon. In "a": 1 the
      // string covers 0 to 2, e and after are both 3, and text[3] is the colon, so FKey applies.
      int after = e;
      while (after < n && text[after].isSpace()) ++after;
      setFormat(i, e - i, after < n && text[after] == u':' ? FKey : FString);
      i = e;
    } else if (c == u'#') {
      setFormat(i, n - i, FComment);
      break;
    } else if (c.isDigit() || (c == u'-' && i + 1 < n && text[i + 1].isDigit())) {
      // Takes a loose run of number characters and does not check number syntax: -1.5e+3 is one
      // run, and so is 1-2.
      int e = i + 1;
      while (e < n && (text[e].isDigit() || QStringView(u".eE+-").contains(text[e]))) ++e;
      setFormat(i, e - i, FNumber);
      i = e;
    } else if (c.isLetter() || c == u'_') {
      // Hyphen and dot count as part of a word, so a bare key such as log-level.max is coloured as
      // a whole.
      int e = i + 1;
      while (e < n &&
             (text[e].isLetterOrNumber() || text[e] == u'_' || text[e] == u'-' || text[e] == u'.'))
        ++e;
      const QString w = text.mid(i, e - i);
      int after = e;
      while (after < n && text[after] == u' ') ++after;
      // The colon is tested before the literals, so true: is a key while a lone true is a literal.
      // Other words stay uncoloured.
      if (after < n && text[after] == u':')
        setFormat(i, e - i, FKey);
      else if (w == u"true" || w == u"false" || w == u"null")
        setFormat(i, e - i, FLiteral);
      i = e;
    } else {
      if (QStringView(u"{}[],:").contains(c)) setFormat(i, 1, FSymbol);
      ++i;
    }
  }
}

// ---------------------------------------------------------------------------------------------

bool TSynSQLSyn::IsKeyword(const QString& word) {
  // Built on the first call and kept for later ones. Entries must be upper case, because the word
  // is raised to upper case before the lookup.
  static const QSet<QString> words = [] {
    QSet<QString> s;
    for (const char* w : {"ADD",          "ALL",          "ALTER",
                          "AND",          "ANY",          "AS",
                          "ASC",          "AVG",          "BEGIN",
                          "BETWEEN",      "BLOB",         "BY",
                          "CASE",         "CAST",         "CHAR",
                          "CHARACTER",    "CHECK",        "COALESCE",
                          "COLUMN",       "COMMIT",       "COMPUTED",
                          "CONSTRAINT",   "CONTAINING",   "COUNT",
                          "CREATE",       "CURRENT_DATE", "CURRENT_TIMESTAMP",
                          "CURRENT_USER", "DATE",         "DECIMAL",
                          "DECLARE",      "DEFAULT",      "DELETE",
                          "DESC",         "DISTINCT",     "DO",
                          "DOMAIN",       "DOUBLE",       "DROP",
                          "ELSE",         "END",          "ENTRY_POINT",
                          "EXCEPTION",    "EXECUTE",      "EXISTS",
                          "EXIT",         "EXTERNAL",     "EXTRACT",
                          "FIRST",        "FLOAT",        "FOR",
                          "FOREIGN",      "FROM",         "FULL",
                          "FUNCTION",     "GEN_ID",       "GENERATOR",
                          "GRANT",        "GROUP",        "HAVING",
                          "IF",           "IN",           "INDEX",
                          "INNER",        "INSERT",       "INTEGER",
                          "INTO",         "IS",           "JOIN",
                          "KEY",          "LEFT",         "LIKE",
                          "MATCHING",     "MAX",          "MIN",
                          "NOT",          "NULL",         "NUMERIC",
                          "OF",           "ON",           "OR",
                          "ORDER",        "OUTER",        "POSITION",
                          "POST_EVENT",   "PRECISION",    "PRIMARY",
                          "PROCEDURE",    "REFERENCES",   "RETURNING",
                          "RETURNS",      "RIGHT",        "ROLLBACK",
                          "ROWS",         "SELECT",       "SEQUENCE",
                          "SET",          "SKIP",         "SMALLINT",
                          "SOME",         "STARTING",     "SUM",
                          "SUSPEND",      "TABLE",        "THEN",
                          "TIME",         "TIMESTAMP",    "TO",
                          "TRIGGER",      "UNION",        "UNIQUE",
                          "UPDATE",       "UPPER",        "USING",
                          "VALUES",       "VARCHAR",      "VARIABLE",
                          "VIEW",         "WHEN",         "WHERE",
                          "WHILE",        "WITH",         "BIGINT",
                          "BOOLEAN",      "RECURSIVE",    "RETURN",
                          "LIST",         "NEXT",         "VALUE",
                          "ITERATE",      "LEAVE",        "BREAK",
                          "OVER",         "PARTITION",    "ROW_NUMBER"})
      s.insert(QString::fromLatin1(w));
    return s;
  }();
  return words.contains(word.toUpper());
}

TSynSQLSyn::TSynSQLSyn(QTextDocument* document) : QSyntaxHighlighter(document) {
  FKeyword = Format(QColor(0x00, 0x00, 0x80), true);
  FTable = Format(QColor(0x80, 0x00, 0x80));
  FString = Format(QColor(0x00, 0x80, 0x00));
  FNumber = Format(QColor(0x00, 0x00, 0xFF));
  FComment = Format(QColor(0x80, 0x80, 0x80), false, true);
  FParam = Format(QColor(0x00, 0x80, 0x80));
}

void TSynSQLSyn::SetTableNames(const QStringList& names) {
  FTables.clear();
  // Stored trimmed and in upper case, the form in which highlightBlock looks words up.
  for (const QString& n : names) FTables.insert(n.trimmed().toUpper());
  rehighlight();
}

// Block state 1: inside a /* */ comment that began on an earlier line.
void TSynSQLSyn::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  // Reset first, so that a return leaves 0 unless the line ends inside a comment. Qt goes on to
  // the next block when this state changes, so opening or closing a comment also recolours the
  // lines below.
  setCurrentBlockState(0);
  if (previousBlockState() == 1) {
    const int end = static_cast<int>(text.indexOf(QStringLiteral("*/")));
    if (end < 0) {
      setFormat(0, n, FComment);
      setCurrentBlockState(1);
      return;
    }
    // The index found is that of the star, so end + 2 covers both closing characters: with the
    // star at 4, the comment takes 0 to 5 and the scan resumes at 6.
    setFormat(0, end + 2, FComment);
    i = end + 2;
  }
  while (i < n) {
    const QChar c = text[i];
    if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
      setFormat(i, n - i, FComment);
      return;
    }
    if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      const int end = static_cast<int>(text.indexOf(QStringLiteral("*/"), i + 2));
      if (end < 0) {
        setFormat(i, n - i, FComment);
        setCurrentBlockState(1);
        return;
      }
      setFormat(i, end + 2 - i, FComment);
      i = end + 2;
    } else if (c == u'\'') {
      // A doubled quote is content and is stepped over as a pair. In 'it''s' e goes 1, 2, 3, then
      // 5 and 6, where the closing quote stops it, and 7 characters are coloured. With no closing
      // quote the colour runs to the end of the line.
      int e = i + 1;
      while (e < n) {
        if (text[e] == u'\'') {
          if (e + 1 < n && text[e + 1] == u'\'')
            e += 2;
          else
            break;
        } else {
          ++e;
        }
      }
      e = qMin(n, e + 1);
      setFormat(i, e - i, FString);
      i = e;
    } else if (c == u':' && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == u'_')) {
      // The letter or underscore required after the colon keeps a lone colon, or one before a
      // digit, from being coloured as a parameter.
      int e = i + 1;
      while (e < n && (text[e].isLetterOrNumber() || text[e] == u'_')) ++e;
      setFormat(i, e - i, FParam);
      i = e;
    } else if (c.isDigit()) {
      int e = i + 1;
      while (e < n && (text[e].isDigit() || text[e] == u'.')) ++e;
      setFormat(i, e - i, FNumber);
      i = e;
    } else if (c.isLetter() || c == u'_' || c == u'$') {
      int e = i + 1;
      while (e < n && (text[e].isLetterOrNumber() || text[e] == u'_' || text[e] == u'$')) ++e;
      const QString w = text.mid(i, e - i);
      // Keywords win over table names, so a table called DATE is shown as a keyword.
      if (IsKeyword(w))
        setFormat(i, e - i, FKeyword);
      else if (FTables.contains(w.toUpper()))
        setFormat(i, e - i, FTable);
      i = e;
    } else {
      ++i;
    }
  }
}
