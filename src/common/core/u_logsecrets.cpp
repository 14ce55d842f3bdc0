// What never reaches the log as written: values of secret-looking keys, and line breaks that
// would let a value forge log lines of its own.
#include <QDateTime>
#include <QRegularExpression>
#include <QVariant>

#include "core/u_logger.h"
#include "core/u_utils.h"

namespace {

// The words of a name: split at every non-alphanumeric character and where a lower-case
// letter is followed by an upper-case one ("smtpPass" -> smtp, Pass).
template <class F>
bool AnyWord(const QString& name, F test) {
  QString word;
  for (qsizetype i = 0; i <= name.size(); ++i) {
    const bool end = i == name.size();
    const QChar c = end ? QChar() : name[i];
    const bool boundary =
        end || !c.isLetterOrNumber() || (c.isUpper() && !word.isEmpty() && word.back().isLower());
    if (boundary) {
      if (!word.isEmpty() && test(word.toLower())) return true;
      word.clear();
    }
    if (!end && c.isLetterOrNumber()) word += c;
  }
  return false;
}

QString QuoteLike(const QString& value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return value.front() + QStringLiteral("***") + value.back();
  return QStringLiteral("***");
}

}  // namespace

bool IsSecretKey(const QString& keyOrPath) {
  const QString key = keyOrPath.mid(keyOrPath.lastIndexOf(u'.') + 1);
  const QString lower = key.toLower();
  // "cloudid": a client's cloud account as the repair desk records it opens the client's data.
  for (const char16_t* part :
       {u"pass", u"token", u"secret", u"pwd", u"apikey", u"credential", u"bearer", u"cloudid"})
    if (lower.contains(QStringView(part))) return true;
  // Short names only as a word of their own: api_key, ApiKey, auth_header, pin_code; not
  // hotkey, author, shipping.
  return AnyWord(key, [](const QString& w) {
    return w == u"key" || w == u"auth" || w == u"oauth" || w == u"authorization" || w == u"pin" ||
           w == u"pincode";
  });
}

QString MaskSecretValue(const QString& keyOrPath, const QString& value) {
  return IsSecretKey(keyOrPath) ? QStringLiteral("***") : value;
}

QString MaskSecretsInText(const QString& text) {
  if (!text.contains(u':') && !text.contains(u'=') && !text.contains(u"earer", Qt::CaseInsensitive))
    return text;
  QString out = text;
  // Block lines ("  smtp_pass: x", "- password: x", "PIN=1234"): the value runs to the end of
  // the line.
  static const QRegularExpression blockLine(
      QStringLiteral(
          R"(^([ \t]*(?:-[ \t]+)?)(["']?)([^\s:="'#,{}\[\]]+)\2([ \t]*[:=][ \t]*)(\S[^\r\n]*?)[ \t]*(?=\r?$))"),
      QRegularExpression::MultilineOption);
  // Entries inside a line (flow mappings, JSON, "a=1;b=2"): the value is one quoted text or runs
  // to the next separator.
  static const QRegularExpression inlineEntry(QStringLiteral(
      R"re((["']?)([A-Za-z_][\w.-]*)\1([ \t]*[:=][ \t]*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\r\n]|'')*'|[^\s,;&{}\[\]]+))re"));
  static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer|Basic)[ \t]+[^\s"',;}]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  auto replaceAll = [&](const QRegularExpression& re, int keyGroup, int valueGroup) {
    QString result;
    qsizetype last = 0;
    for (auto it = re.globalMatch(out); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const QString value = m.captured(valueGroup);
      if (!IsSecretKey(m.captured(keyGroup)) || QuoteLike(value) == value) continue;
      result += QStringView(out).mid(last, m.capturedStart(valueGroup) - last);
      result += QuoteLike(m.captured(valueGroup));
      last = m.capturedEnd(valueGroup);
    }
    if (last == 0) return;
    result += QStringView(out).mid(last);
    out = result;
  };
  replaceAll(blockLine, 3, 5);
  replaceAll(inlineEntry, 2, 4);
  out.replace(bearer, QStringLiteral("\\1 ***"));
  return out;
}

QString EscapeLogLine(const QString& text) {
  auto special = [](char16_t c) {
    return (c < 0x20 && c != u'\t') || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029;
  };
  qsizetype first = 0;
  while (first < text.size() && !special(text[first].unicode())) ++first;
  if (first == text.size()) return text;
  QString out = text.left(first);
  out.reserve(text.size() + 16);
  for (qsizetype i = first; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!special(c)) {
      out += QChar(c);
    } else if (c == u'\n') {
      out += QLatin1String("\\n");
    } else if (c == u'\r') {
      out += QLatin1String("\\r");
    } else {
      out += QLatin1String("\\u") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
    }
  }
  return out;
}

namespace {

// Statements that pass a password or an access token: every parameter is masked.
bool IsSecretStatement(const QString& sql) {
  static const QRegularExpression secret(
      QStringLiteral(
          R"(\b(S_TOKENS|LOGIN_USER_BY_CREDS|GET_WORKER_SESSION|GET_LOGIN_SALT|SESSION_LOGIN|CHECK_WORKER_LOGIN|CONFIRM_WORKER|ISSUE_LOGIN_TICKET|REDEEM_LOGIN_TICKET)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  return secret.match(sql).hasMatch();
}

QString ParamText(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QDateTime)
    return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  if (value.metaType().id() == QMetaType::QDate)
    return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  if (value.metaType().id() == QMetaType::QByteArray)
    return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
  return MaskSecretsInText(value.toString());
}

}  // namespace

QString StatementLogText(const QString& sql, const QList<QPair<QString, QVariant>>& params) {
  const bool secretStatement = IsSecretStatement(sql);
  QString list;
  for (const auto& [name, value] : params) {
    if (value.isNull()) {
      list += name + QStringLiteral(" IS NULL;");
    } else {
      const bool masked = secretStatement || IsSecretKey(name);
      list += name + QLatin1Char('=') + (masked ? QStringLiteral("***") : ParamText(value)) +
              QLatin1Char(';');
    }
  }
  QString text = sql;
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text = CollapseWhitespace(text);
  // A multi-line value (a settings block) stays on the statement's one line.
  return EscapeLogLine(QStringLiteral("EXECUTING SQL: %1. PARAMS: %2").arg(text, list));
}
