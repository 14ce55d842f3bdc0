// Every refusal the schema raises has the two-line form the programs read: a key line, then the
// user's text ('ERROR_KEY' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'text'), or a text the schema
// keeps once and raises by name (REFUSAL_TEXT('ERROR_KEY.VARIANT')). A raise of another shape
// shows the user the server's whole message instead of the text. The sources are read
// from the database itself, so triggers that the schema's scripts generate are held to it too.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "fbtestutil.h"
#include "u_fberror.h"

namespace {

// The source with comments blanked and string literals kept, and which of its characters stand
// inside a literal (so that a raise written inside dynamic SQL text is not taken for one).
struct TCode {
  QString Text;
  QList<bool> Quoted;
};

TCode StripComments(const QString& source) {
  TCode code;
  code.Text.reserve(source.size());
  bool inString = false;
  for (qsizetype i = 0; i < source.size(); ++i) {
    const QChar c = source[i];
    const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
    if (inString) {
      code.Text += c;
      code.Quoted << true;
      if (c == u'\'') {
        if (next == u'\'') {
          code.Text += next;
          code.Quoted << true;
          ++i;
        } else {
          inString = false;
        }
      }
      continue;
    }
    if (c == u'-' && next == u'-') {
      while (i < source.size() && source[i] != u'\n') ++i;
      code.Text += u'\n';
      code.Quoted << false;
      continue;
    }
    if (c == u'/' && next == u'*') {
      const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? source.size() : end + 1;
      code.Text += u' ';
      code.Quoted << false;
      continue;
    }
    if (c == u'\'') inString = true;
    code.Text += c;
    code.Quoted << inString;
  }
  return code;
}

// The message expressions of the EXCEPTION E_USER raises in a PSQL source (up to the ";"),
// handlers ("WHEN EXCEPTION E_USER DO") left out.
QStringList RaisedMessages(const QString& source, QString* code) {
  const TCode stripped = StripComments(source);
  *code = stripped.Text;
  static const QRegularExpression raise(QStringLiteral("\\bEXCEPTION\\s+E_USER\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression handler(QStringLiteral("(\\bWHEN|,)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList messages;
  for (auto it = raise.globalMatch(stripped.Text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (stripped.Quoted[m.capturedStart()]) continue;
    if (handler.match(stripped.Text.left(m.capturedStart())).hasMatch()) continue;
    qsizetype end = m.capturedEnd();
    while (end < stripped.Text.size() && (stripped.Text[end] != u';' || stripped.Quoted[end]))
      ++end;
    messages << stripped.Text.mid(m.capturedEnd(), end - m.capturedEnd()).trimmed();
  }
  return messages;
}

// True when a raise's message is 'ERROR_KEY' || CR LF || text: the line break written as
// ASCII_CHAR(13) || ASCII_CHAR(10), or as a local variable the source sets to exactly that; or
// a named text whose value (`named`, null for a name the schema does not know) has that form.
bool HasTwoLineForm(const QString& message, const QString& code,
                    const std::function<QString(const QString&)>& named) {
  static const QRegularExpression byName(
      QStringLiteral("^REFUSAL_TEXT\\s*\\(\\s*'(?<name>[A-Z0-9_.]+)'\\s*\\)$"),
      QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch n = byName.match(message); n.hasMatch()) {
    static const QRegularExpression text(QStringLiteral("^ERROR_[A-Z0-9_]+\\r\\n\\S.*$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return text.match(named(n.captured(QStringLiteral("name")))).hasMatch();
  }
  static const QRegularExpression form(
      QStringLiteral("^'ERROR_[A-Z0-9_]+'\\s*\\|\\|\\s*"
                     "(?:ASCII_CHAR\\s*\\(\\s*13\\s*\\)\\s*\\|\\|\\s*ASCII_CHAR\\s*\\(\\s*10\\s*\\)"
                     "|(?<var>[A-Za-z_][A-Za-z0-9_$]*))"
                     "\\s*\\|\\|\\s*(?<text>.+)$"),
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = form.match(message);
  if (!m.hasMatch()) return false;
  if (m.captured(QStringLiteral("text")).trimmed().startsWith(QLatin1String("''")))
    return false;  // no user text
  const QString var = m.captured(QStringLiteral("var"));
  if (var.isEmpty()) return true;
  const QRegularExpression set(
      QStringLiteral("\\b") + QRegularExpression::escape(var) +
          QStringLiteral("\\s*=\\s*ASCII_CHAR\\s*\\(\\s*13\\s*\\)\\s*\\|\\|\\s*"
                         "ASCII_CHAR\\s*\\(\\s*10\\s*\\)\\s*;"),
      QRegularExpression::CaseInsensitiveOption);
  return set.match(code).hasMatch();
}

TEST(SchemaRefusals, the_form_check_tells_two_line_raises_from_others) {
  const struct {
    const char* Name;
    const char* Source;
    bool Ok;
  } cases[] = {
      {"key, CR LF, text",
       "EXCEPTION E_USER 'ERROR_X' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Текст.';", true},
      {"text built of values",
       "EXCEPTION E_USER 'ERROR_X' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Код ' || :C || '.';",
       true},
      {"a CRLF variable",
       "CRLF = ASCII_CHAR(13) || ASCII_CHAR(10); EXCEPTION E_USER 'ERROR_X' || CRLF || 'Текст.';",
       true},
      {"a handler is no raise", "WHEN EXCEPTION E_USER DO EXCEPTION;", true},
      {"a raise inside dynamic SQL text", "EXECUTE STATEMENT 'EXCEPTION E_USER ''x''';", true},
      {"a raise in a comment", "-- EXCEPTION E_USER 'ERROR_ x';\n/* EXCEPTION E_USER 'y'; */",
       true},
      {"one line", "EXCEPTION E_USER 'ERROR_ Текст';", false},
      {"no key", "EXCEPTION E_USER 'ERROR_' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Текст';",
       false},
      {"LF only inside the literal", "EXCEPTION E_USER 'ERROR_X\nТекст';", false},
      {"LF only", "EXCEPTION E_USER 'ERROR_X' || ASCII_CHAR(10) || 'Текст';", false},
      {"no user text", "EXCEPTION E_USER 'ERROR_X' || ASCII_CHAR(13) || ASCII_CHAR(10) || '';",
       false},
      {"the bare exception", "EXCEPTION E_USER;", false},
      {"an unset variable", "EXCEPTION E_USER 'ERROR_X' || NL || 'Текст.';", false},
      {"a named text", "EXCEPTION E_USER REFUSAL_TEXT('ERROR_X.A');", true},
      {"a name with no text", "EXCEPTION E_USER REFUSAL_TEXT('ERROR_Y');", false},
      {"a named text without its key", "EXCEPTION E_USER REFUSAL_TEXT('ERROR_Z');", false},
  };
  const auto named = [](const QString& name) {
    if (name == QLatin1String("ERROR_X.A")) return QStringLiteral("ERROR_X\r\nТекст.");
    if (name == QLatin1String("ERROR_Z")) return QStringLiteral("\r\nТекст.");
    return QString();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString code;
    bool ok = true;
    for (const QString& message : RaisedMessages(QString::fromUtf8(c.Source), &code))
      ok = ok && HasTwoLineForm(message, code, named);
    EXPECT_EQ(ok, c.Ok);
  }
}

TEST(SchemaRefusals, every_raise_of_E_USER_in_the_database_has_a_key_line_and_a_text_line) {
  auto db = FbTest::Connect();
  TFbQuery q(db.get(), db->ReadTransaction());
  q.SetSQL(QStringLiteral(
      "select 'procedure' KIND, trim(RDB$PROCEDURE_NAME) NAME, RDB$PROCEDURE_SOURCE SRC from "
      "RDB$PROCEDURES "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
      "union all select 'trigger', trim(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE from RDB$TRIGGERS "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
      "union all select 'function', trim(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE from "
      "RDB$FUNCTIONS "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
      "union all select 'package', trim(RDB$PACKAGE_NAME), RDB$PACKAGE_BODY_SOURCE from "
      "RDB$PACKAGES "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
  // A named text as the server gives it; null where the name is unknown.
  TFbQuery text(db.get(), db->ReadTransaction());
  text.SetSQL(QStringLiteral("select REFUSAL_TEXT(:NAME) T from RDB$DATABASE"));
  const auto named = [&text](const QString& name) {
    text.SetParam(QStringLiteral("NAME"), name);
    text.ExecQuery();
    const QString value = text.Value(QStringLiteral("T")).toString();
    text.Close();
    return value;
  };
  int raises = 0;
  QStringList wrong;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    QString code;
    const QString object = q.Value(QStringLiteral("KIND")).toString().trimmed() + QLatin1Char(' ') +
                           q.Value(QStringLiteral("NAME")).toString();
    for (const QString& message :
         RaisedMessages(q.Value(QStringLiteral("SRC")).toString(), &code)) {
      ++raises;
      if (!HasTwoLineForm(message, code, named))
        wrong << object + QStringLiteral(": ") + message.simplified();
    }
  }
  q.Close();
  // The schema refuses in many places; none found means the sources were not read.
  EXPECT_GT(raises, 0);
  EXPECT_TRUE(wrong.isEmpty()) << "E_USER raised without the 'ERROR_KEY' || CR LF || text form:\n"
                               << wrong.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
