/*
 * Turns YAML text into a document tree by recursive descent over indentation, keeping comments,
 * blank lines and quoting styles beside the values. The text is first cut into line records; a
 * single cursor, FCur, then moves down them, and the block methods call each other with the column
 * their entries start at. Text after a key or a dash is read within its own line, as a scalar or a
 * bracketed flow collection, while a key or dash with no text looks to the following lines. Nodes
 * are allocated in the document and hold copies of their text, so the tree outlives the parser and
 * its views. Malformed input ends the parse with EYamlParseError, and no document is returned.
 */
#include "core/u_yamlparser.h"

#include <QFile>

#include "core/u_files.h"

namespace {

// Bounds the recursion and with it the use of the stack. Block and flow levels count together.
constexpr int KMaxDepth = 1000;

inline bool IsBlankOrControl(char16_t c) { return c <= 0x20; }

QStringView TrimBlanks(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}
QStringView TrimLeftBlanks(QStringView s) {
  qsizetype b = 0;
  while (b < s.size() && s[b] == u' ') ++b;
  return s.mid(b);
}
QStringView TrimRightBlanks(QStringView s) {
  qsizetype e = s.size();
  while (e > 0 && s[e - 1] == u' ') --e;
  return s.left(e);
}
// Unlike the three functions above, this also strips tabs and other characters up to U+0020.
QStringView TrimControl(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b].unicode())) ++b;
  while (e > b && IsBlankOrControl(s[e - 1].unicode())) --e;
  return s.mid(b, e - b);
}

// Returns -1 for anything but a hex digit, so that the caller can tell a bad digit from a zero.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The text between double quotes with its escapes resolved.
QString UnescapeDouble(QStringView s) {
  if (!s.contains(u'\\')) return s.toString();
  QString out;
  out.reserve(s.size());
  // Start of the stretch not yet copied; plain text is appended in whole runs between escapes. For
  // a\tb, "a" is copied at the backslash, a tab is added, run becomes 3 and the last step adds
  // "b".
  qsizetype run = 0;
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (s[i] != u'\\') continue;
    out += s.mid(run, i - run);
    if (i + 1 >= n) {  // a final lone backslash is dropped
      run = n;
      break;
    }
    const char16_t c = s[i + 1].unicode();
    i += 1;
    run = i + 1;
    switch (c) {
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'u':
      case u'U': {
        const int digits = c == u'u' ? 4 : 8;
        if (n - (i + 1) < digits) break;  // too few left: only the letter goes
        uint value = 0;
        bool ok = true;
        // Goes through all the digits even after a bad one, so that the whole escape is skipped
        // and none of it shows up in the text. Eight digits just fill the 32 bits of value.
        for (int k = 0; k < digits; ++k) {
          const int h = HexValue(s[i + 1 + k].unicode());
          if (h < 0) ok = false;
          value = value * 16 + static_cast<uint>(h < 0 ? 0 : h);
        }
        i += digits;
        run = i + 1;
        if (!ok) break;  // digits that do not parse give nothing
        if (digits == 4) {
          out += QChar(static_cast<char16_t>(value));
        } else if (value <= 0x10FFFF) {
          const char32_t cp = value;
          out += QString::fromUcs4(&cp, 1);
        }
        break;
      }
      default:  // \" \/ \\ and any other: the character itself
        out += QChar(c);
    }
  }
  if (run < n) out += s.mid(run);
  return out;
}

// From a double quote at pos: the end of the quoted text (index of the closing quote, or
// the length when there is none).
qsizetype FindDoubleClose(QStringView s, qsizetype pos) {
  for (qsizetype i = pos + 1; i < s.size(); ++i) {
    if (s[i] == u'\\')
      ++i;
    else if (s[i] == u'"')
      return i;
  }
  return s.size();
}

// From a single quote at pos: text with "''" resolved; end is the closing quote or length.
QString ReadSingle(QStringView s, qsizetype pos, qsizetype& end) {
  QString out;
  qsizetype run = pos + 1;
  qsizetype i = pos + 1;
  for (; i < s.size(); ++i) {
    if (s[i] != u'\'') continue;
    if (i + 1 < s.size() && s[i + 1] == u'\'') {
      // Copies up to and including the first quote of the pair, then skips the second. For 'it''s'
      // this adds "it'" and sets run to 5, and the copy after the loop adds "s".
      out += s.mid(run, i + 1 - run);
      ++i;
      run = i + 1;
      continue;
    }
    break;
  }
  out += s.mid(run, i - run);
  end = i;
  return out;
}

// Splits "value # comment" at the last "#" that follows a blank.
void SplitTrailingComment(QStringView text, QStringView& value, QString& comment) {
  // Runs backwards, so "a # b # c" gives the value "a # b" and the comment "# c". A "#" without a
  // blank before it, as in "a#b", stays in the value. When nothing is found, comment is left as
  // the caller set it.
  for (qsizetype i = text.size() - 1; i > 0; --i) {
    if (text[i] == u'#' && text[i - 1] == u' ') {
      comment = TrimRightBlanks(text.mid(i)).toString();
      value = TrimRightBlanks(text.left(i - 1));
      return;
    }
  }
  value = text;
}

// A scalar as read from the rest of a line. Comment keeps its "#" and is empty when there is none.
struct TScalarParts {
  QString Text;
  TScalarStyle Style = ssPlain;
  QString Comment;
};

// Reads the text after a key or a dash. A leading "!" mark is dropped, and empty text gives an
// empty plain scalar. For quoted text the comment is searched for only behind the closing quote,
// so a "#" inside the quotes stays in the value.
TScalarParts ParseScalarText(QStringView text) {
  TScalarParts r;
  text = TrimBlanks(text);
  if (text.startsWith(u"! "))
    text = TrimLeftBlanks(text.mid(2));
  else if (text == u"!")
    text = {};
  if (text.isEmpty()) return r;
  QStringView after;
  if (text[0] == u'"') {
    r.Style = ssDouble;
    const qsizetype close = FindDoubleClose(text, 0);
    // close - 1 is the length between the quotes. Without a closing quote, close equals the length
    // and everything after the opening quote is taken: for "abc without its end, close is 4 and
    // three characters are read.
    r.Text = UnescapeDouble(text.mid(1, close - 1));
    after = close < text.size() ? text.mid(close + 1) : QStringView();
  } else if (text[0] == u'\'') {
    r.Style = ssSingle;
    qsizetype close = 0;
    r.Text = ReadSingle(text, 0, close);
    after = close < text.size() ? text.mid(close + 1) : QStringView();
  } else {
    QStringView value;
    SplitTrailingComment(text, value, r.Comment);
    r.Text = value.toString();
    return r;
  }
  after = TrimLeftBlanks(after);
  if (after.startsWith(u'#')) {
    r.Comment = TrimRightBlanks(after).toString();
  } else if (!after.isEmpty()) {
    // Other text between the closing quote and a comment is dropped; only the comment is kept.
    QStringView ignored;
    SplitTrailingComment(after, ignored, r.Comment);
  }
  return r;
}

bool SplitKeyValue(QStringView text, QStringView& key, QStringView& rest) {
  if (text.isEmpty()) return false;
  // Text that starts with one of these is no plain key. This is what keeps a list item such as "a:
  // b" in quotes a single scalar.
  switch (text[0].unicode()) {
    case u'"':
    case u'#':
    case u'&':
    case u'\'':
    case u'*':
    case u'>':
    case u'[':
    case u'{':
    case u'|':
      return false;
    default:
      break;
  }
  if (text.startsWith(u"! ")) return false;
  const qsizetype n = text.size();
  const QChar* p = text.data();
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] != u':' || (i + 1 < n && p[i + 1] != u' ')) continue;
    key = TrimBlanks(text.left(i));
    if (key.isEmpty()) return false;
    rest = i + 1 < n ? TrimLeftBlanks(text.mid(i + 2)) : QStringView();
    return true;
  }
  return false;
}

// Holds the state of one parse. The line records and views refer to FText, which must not change
// once SplitLines has run.
class TParser {
 public:
  std::shared_ptr<TYamlDocImpl> ParseDocument(const QString& data);

 private:
  // Start and Len locate the line in FText without its line break. Indent counts spaces only, not
  // tabs. Blank and Comment are never both set.
  struct TLine {
    qsizetype Start;
    qsizetype Len;
    int Indent;
    bool Blank;
    bool Comment;
  };

  QStringView Content(int i) const {
    const TLine& l = FLines[i];
    return QStringView(FText).mid(l.Start + l.Indent, l.Len - l.Indent);
  }
  QStringView Whole(int i) const { return QStringView(FText).mid(FLines[i].Start, FLines[i].Len); }
  bool BlankOrComment(int i) const { return FLines[i].Blank || FLines[i].Comment; }
  // The dash must stand at exactly column c and be followed by a blank or nothing, so "-5" and
  // "---" are not items.
  bool IsSeqItem(int i, int c) const {
    if (FLines[i].Indent != c) return false;
    const QStringView s = Content(i);
    return !s.isEmpty() && s[0] == u'-' && (s.size() == 1 || s[1] == u' ');
  }
  bool IsMarker(int i) const {
    const QStringView s = Content(i);
    return s == u"---" || s == u"...";
  }
  // Index of the first line at or after i that is neither blank nor a comment, or FCount.
  int NextContent(int i) const { return i >= FCount ? FCount : FNextContent[i]; }

  void SplitLines();
  int CollectComments(int minIndent);
  QStringList Comments(int from, int to) const;
  // Lines are counted from 0 inside the parser and from 1 in the error; the column is passed on as
  // it is.
  [[noreturn]] void Fail(const QString& msg, int line, int col) const {
    throw EYamlParseError(msg, line + 1, col);
  }
  // Each call needs a matching --FDepth on the normal way out. A throw skips it, which does no
  // harm because the parser is discarded with it.
  void Enter(int line, int col) {
    if (++FDepth > KMaxDepth)
      Fail(QStringLiteral("Nesting deeper than %1 levels").arg(KMaxDepth), line, col);
  }

  // In the block methods c is the column of the structure's own entries or items. On return FCur
  // stands at the first line they did not take.
  TYamlNodeData* ParseBlock(int c);
  TYamlNodeData* ParseMapping(int c);
  TYamlNodeData* ParseSequence(int c);
  TYamlNodeData* EmptyRestValue(int c);
  void ParseMapValue(TYamlNodeData* map, QStringView key, int c, QStringList comments,
                     QStringView rest, int line);
  // pos is an index into s and is moved past what was read. lineOffset is where s begins in its
  // line and serves only the columns in error messages.
  TYamlNodeData* ParseFlow(QStringView s, qsizetype& pos, int line, qsizetype lineOffset);
  TYamlNodeData* ParseFlowScalar(QStringView s, qsizetype& pos);
  void FlowTrailing(QStringView after, QString& comment);

  // Not owned: ParseDocument holds the document while this is in use.
  TYamlDocImpl* FDoc = nullptr;
  QString FText;
  std::vector<TLine> FLines;
  std::vector<int> FNextContent;
  int FCount = 0;
  // The next line to be read. It moves back only to hand over comments that a mapping collected
  // but does not own.
  int FCur = 0;
  int FDepth = 0;
  // CollectComments memo: re-collecting from the same start with a lower limit resumes where
  // the last collection stopped, so nested structures never rescan a run of comment lines.
  int FMemoStart = -1, FMemoMin = 0, FMemoStop = 0;
};

void TParser::SplitLines() {
  const QChar* p = FText.constData();
  const qsizetype n = FText.size();
  qsizetype start = 0;
  FLines.reserve(static_cast<size_t>(n / 24 + 16));
  while (start <= n) {
    qsizetype i = start;
    while (i < n && p[i] != u'\n' && p[i] != u'\r') ++i;
    TLine line{start, i - start, 0, true, false};
    int indent = 0;
    while (indent < line.Len && p[start + indent] == u' ') ++indent;
    line.Indent = indent;
    qsizetype k = start;
    while (k < i && IsBlankOrControl(p[k].unicode())) ++k;
    // The first character above U+0020 decides, so a "#" behind tabs still makes a comment line.
    if (k < i) {
      line.Blank = false;
      line.Comment = p[k] == u'#';
    }
    if (i >= n) {
      if (line.Len > 0) FLines.push_back(line);  // a final line break ends no further line
      break;
    }
    FLines.push_back(line);
    // CR LF counts as one line break, and a lone CR or LF also ends a line.
    start = (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') ? i + 2 : i + 1;
    if (start == n) break;
  }
  while (!FLines.empty() && FLines.back().Blank) FLines.pop_back();
  // Blank lines at the end are gone by now, so they never reach the footer comments.
  FCount = static_cast<int>(FLines.size());
  FNextContent.assign(FLines.size(), FCount);
  int next = FCount;
  // Filled from the end so that each line takes its own index or that of the line after it. For an
  // entry, a blank line, a comment and an entry the result is 0, 3, 3, 3.
  for (int i = FCount - 1; i >= 0; --i) {
    if (!BlankOrComment(i)) next = i;
    FNextContent[i] = next;
  }
}

// Moves FCur over blank and comment lines and returns where it stopped. A comment indented less
// than minIndent stops it, since it belongs to an outer level; blank lines never do. Callers
// therefore test whether FCur still stands on a comment, which means that their structure has
// ended.
int TParser::CollectComments(int minIndent) {
  const int start = FCur;
  int i = start;
  // A lower limit accepts all the lines a higher one accepted, so the old stop can be used as a
  // start. With a higher limit the scan has to begin again, as it may have to stop earlier.
  if (start == FMemoStart && minIndent <= FMemoMin) i = FMemoStop;
  while (i < FCount) {
    const TLine& l = FLines[i];
    if (l.Blank) {
      ++i;
    } else if (l.Comment) {
      if (minIndent > 0 && l.Indent < minIndent) break;
      ++i;
    } else {
      break;
    }
  }
  FMemoStart = start;
  FMemoMin = minIndent;
  FMemoStop = i;
  FCur = i;
  return i;
}

// Indentation is dropped here, whereas the header and footer lists keep it.
QStringList TParser::Comments(int from, int to) const {
  QStringList list;
  if (to <= from) return list;
  list.reserve(to - from);
  for (int i = from; i < to; ++i) {
    if (FLines[i].Blank)
      list.append(QString());
    else
      list.append(TrimBlanks(TrimControl(Whole(i))).toString());
  }
  return list;
}

// Expects c to be the indent of the next content line. It only looks ahead and leaves FCur alone,
// so comments before that line are still collected by the structure it starts.
TYamlNodeData* TParser::ParseBlock(int c) {
  const int j = NextContent(FCur);
  if (j < FCount && IsSeqItem(j, c)) return ParseSequence(c);
  return ParseMapping(c);
}

TYamlNodeData* TParser::ParseMapping(int c) {
  Enter(FCur, c);
  TYamlNodeData* map = FDoc->AllocNode(ynkMapping);
  for (;;) {
    const int remembered = FCur;
    const int stop = CollectComments(c);
    if (FCur >= FCount || BlankOrComment(FCur) || FLines[FCur].Indent < c || IsMarker(FCur)) {
      FCur = remembered;  // those comments belong to what follows
      break;
    }
    if (FLines[FCur].Indent > c) break;
    // Steps past the line before its value is read, because EmptyRestValue looks for a nested
    // block from FCur on.
    const int line = FCur++;
    QStringView key, rest;
    // A list item after entries at the same column is no entry (its key would read back as
    // a list item).
    if (IsSeqItem(line, c) || !SplitKeyValue(Content(line), key, rest))
      Fail(QStringLiteral("Expected \"key: value\" at indent %1").arg(c), line, c);
    ParseMapValue(map, key, c, Comments(remembered, stop), rest, line);
  }
  --FDepth;
  return map;
}

// Finds the value of a key with nothing after its colon. Deeper lines form a nested block, and a
// list may also start at the key's own column: "k:" followed by "- a", both at column 0, makes the
// list the value of k. Otherwise the value is an empty plain scalar.
TYamlNodeData* TParser::EmptyRestValue(int c) {
  const int j = NextContent(FCur);
  if (j < FCount) {
    const int n = FLines[j].Indent;
    if (n > c || (n == c && IsSeqItem(j, c))) return ParseBlock(n);
  }
  return FDoc->AllocScalar(QString(), ssPlain);
}

void TParser::FlowTrailing(QStringView after, QString& comment) {
  after = TrimLeftBlanks(after);
  // Any other text leaves the caller's comment unchanged.
  if (after.startsWith(u'#')) comment = TrimRightBlanks(after).toString();
}

void TParser::ParseMapValue(TYamlNodeData* map, QStringView key, int c, QStringList comments,
                            QStringView rest, int line) {
  TYamlNodeData* value = nullptr;
  QString trailing;
  if (rest.isEmpty()) {
    value = EmptyRestValue(c);
  } else if (rest[0] == u'#') {
    // The comment goes to this entry, and the value is still looked for on the lines below.
    trailing = TrimRightBlanks(rest).toString();
    value = EmptyRestValue(c);
  } else if (rest[0] == u'[' || rest[0] == u'{') {
    qsizetype pos = 0;
    // Both views point into FText, so the difference is the column where the value starts: 4 for
    // "ab: [x]".
    const qsizetype offset = rest.data() - Whole(line).data();
    value = ParseFlow(rest, pos, line, offset);
    FlowTrailing(rest.mid(pos), trailing);
  } else {
    TScalarParts parts = ParseScalarText(rest);
    value = FDoc->AllocScalar(parts.Text, parts.Style);
    trailing = std::move(parts.Comment);
  }
  const QString keyStr = key.toString();
  // Filled in at once: the entries live in a vector, so a later append may move them and end this
  // reference.
  TYamlMapEntry& e = map->AddMapEntry(keyStr, FDoc->AllocScalar(keyStr, ssPlain), value);
  e.TrailingComment = std::move(trailing);
  e.LeadingComments = std::move(comments);
}

TYamlNodeData* TParser::ParseSequence(int c) {
  Enter(FCur, c);
  TYamlNodeData* seq = FDoc->AllocNode(ynkSequence);
  for (;;) {
    const int start = FCur;
    CollectComments(c);
    // Comments collected in a pass that ends the sequence are not given back.
    if (FCur >= FCount || BlankOrComment(FCur)) break;
    if (FLines[FCur].Indent < c || IsMarker(FCur) || !IsSeqItem(FCur, c)) break;
    const QStringList comments = Comments(start, FCur);
    const int line = FCur++;
    const QStringView content = Content(line);
    const QStringView rest = content.size() > 2 ? TrimLeftBlanks(content.mid(2)) : QStringView();
    // The column where the item's text starts, and the one later entries of an inline mapping must
    // match. With c at 0, "- a: 1" gives 6 - 4 = 2, and "-   a: 1" gives 8 - 4 = 4.
    const int k = rest.isEmpty() ? c + 2 : c + static_cast<int>(content.size() - rest.size());
    TYamlNodeData* item = nullptr;
    QString trailing;
    QStringView key, entryRest;
    if (rest.isEmpty()) {
      // The item must be indented deeper than the dash; a line at the same column is left for the
      // loop, and this item becomes an empty scalar.
      const int j = NextContent(FCur);
      item = (j < FCount && FLines[j].Indent > c) ? ParseBlock(FLines[j].Indent)
                                                  : FDoc->AllocScalar(QString(), ssPlain);
    } else if (rest[0] == u'[' || rest[0] == u'{') {
      qsizetype pos = 0;
      item = ParseFlow(rest, pos, line, rest.data() - Whole(line).data());
    } else if (SplitKeyValue(rest, key, entryRest)) {
      Enter(line, k);
      item = FDoc->AllocNode(ynkMapping);
      // The first entry gets no leading comments, because those above the dash belong to the item
      // itself.
      ParseMapValue(item, key, k, {}, entryRest, line);
      for (;;) {
        const int remembered = FCur;
        const int stop = CollectComments(k);
        if (FCur >= FCount || BlankOrComment(FCur) || FLines[FCur].Indent != k ||
            IsSeqItem(FCur, c)) {
          FCur = remembered;  // left for the sequence: they precede its next item
          break;
        }
        const int entryLine = FCur++;
        if (IsSeqItem(entryLine, k) || !SplitKeyValue(Content(entryLine), key, entryRest)) break;
        ParseMapValue(item, key, k, Comments(remembered, stop), entryRest, entryLine);
      }
      --FDepth;
    } else {
      TScalarParts parts = ParseScalarText(rest);
      item = FDoc->AllocScalar(parts.Text, parts.Style);
      trailing = std::move(parts.Comment);
    }
    TYamlSeqItem& added = seq->AddSeqItem(item);
    added.LeadingComments = comments;
    added.TrailingComment = std::move(trailing);
  }
  --FDepth;
  return seq;
}

// Reads a quoted scalar, or a plain one up to a character that ends it, and leaves pos on that
// character. It may return an empty scalar without moving, so ParseFlow has to check what comes
// next.
TYamlNodeData* TParser::ParseFlowScalar(QStringView s, qsizetype& pos) {
  const qsizetype n = s.size();
  while (pos < n && s[pos] == u' ') ++pos;
  if (pos < n && s[pos] == u'"') {
    const qsizetype close = FindDoubleClose(s, pos);
    TYamlNodeData* node =
        FDoc->AllocScalar(UnescapeDouble(s.mid(pos + 1, close - pos - 1)), ssDouble);
    pos = close < n ? close + 1 : n;
    return node;
  }
  if (pos < n && s[pos] == u'\'') {
    qsizetype close = 0;
    TYamlNodeData* node = FDoc->AllocScalar(ReadSingle(s, pos, close), ssSingle);
    pos = close < n ? close + 1 : n;
    return node;
  }
  const qsizetype start = pos;
  while (pos < n) {
    const char16_t c = s[pos].unicode();
    if (c == u'#' || c == u',' || c == u']' || c == u'}') break;
    if (c == u':') {
      const char16_t next = pos + 1 < n ? s[pos + 1].unicode() : u' ';
      if (next == u' ' || next == u',' || next == u']' || next == u'}') break;
    }
    ++pos;
  }
  return FDoc->AllocScalar(TrimBlanks(s.mid(start, pos - start)).toString(), ssPlain);
}

// A flow collection from the bracket at pos; pos ends after its closing bracket. Anything
// but a separator or the closing bracket after an item is an error, so that every step
// moves on.
TYamlNodeData* TParser::ParseFlow(QStringView s, qsizetype& pos, int line, qsizetype lineOffset) {
  // The caller guarantees that pos stands on an opening bracket.
  const bool isMap = s[pos] == u'{';
  const char16_t close = isMap ? u'}' : u']';
  Enter(line, static_cast<int>(lineOffset + pos));
  TYamlNodeData* node = FDoc->AllocNode(isMap ? ynkMapping : ynkSequence);
  const qsizetype n = s.size();
  ++pos;
  auto skipBlanks = [&] {
    while (pos < n && s[pos] == u' ') ++pos;
  };
  auto value = [&]() -> TYamlNodeData* {
    skipBlanks();
    if (pos < n && (s[pos] == u'[' || s[pos] == u'{')) return ParseFlow(s, pos, line, lineOffset);
    return ParseFlowScalar(s, pos);
  };
  for (;;) {
    skipBlanks();
    // Tested before each item, so a comma before the closing bracket adds none: "[a, ]" has one
    // item.
    if (pos >= n || s[pos] == close) break;
    if (isMap) {
      const qsizetype keyPos = pos;
      TYamlNodeData* key = ParseFlowScalar(s, pos);
      key->Style = ssPlain;
      // Keys are written unquoted in block form: one that could not be read back is refused.
      if (!IsWritableKey(key->ScalarValue))
        Fail(QStringLiteral("Key cannot be written in flow mapping at column %1")
                 .arg(lineOffset + keyPos),
             line, static_cast<int>(lineOffset + keyPos));
      skipBlanks();
      // The colon may be missing. In "{a, b: 1}" the value of a is read at the comma and becomes
      // an empty scalar.
      if (pos < n && s[pos] == u':') ++pos;
      TYamlNodeData* v = value();
      node->AddMapEntry(key->ScalarValue, key, v);
    } else {
      node->AddSeqItem(value());
    }
    skipBlanks();
    if (pos < n && s[pos] == u',') {
      ++pos;
    } else if (pos < n && s[pos] != close) {
      Fail(QStringLiteral("Malformed flow collection: unexpected \"%1\" at column %2")
               .arg(s[pos])
               .arg(lineOffset + pos),
           line, static_cast<int>(lineOffset + pos));
    }
  }
  if (pos < n) ++pos;  // the closing bracket
  --FDepth;
  return node;
}

std::shared_ptr<TYamlDocImpl> TParser::ParseDocument(const QString& data) {
  auto doc = std::make_shared<TYamlDocImpl>();
  FDoc = doc.get();
  FText = data;
  SplitLines();
  // Runs before and after a "---" line; both stretches go into the same header list.
  auto headLines = [&] {
    while (FCur < FCount && BlankOrComment(FCur)) {
      doc->FHeaderComments.append(FLines[FCur].Blank ? QString()
                                                     : TrimRightBlanks(Whole(FCur)).toString());
      ++FCur;
    }
  };
  headLines();
  if (FCur < FCount && TrimControl(Whole(FCur)) == u"---") {
    doc->FHasDocStart = true;
    ++FCur;
    headLines();
  }
  const int j = NextContent(FCur);
  if (j >= FCount) {
    // Text without content still gets a root, an empty mapping, so Root() is not null after a
    // parse.
    doc->SetRoot(doc->AllocNode(ynkMapping));
  } else if (Content(j).startsWith(u'[') || Content(j).startsWith(u'{')) {
    // A root written as one flow line ("[]" is how an empty root sequence is written).
    const QStringView content = Content(j);
    qsizetype pos = 0;
    doc->SetRoot(ParseFlow(content, pos, j, FLines[j].Indent));
    FCur = j + 1;
  } else {
    // The first content line sets the column of the root, which need not be 0.
    doc->SetRoot(ParseBlock(FLines[j].Indent));
  }
  // Comments that the root mapping gave back at its end arrive here as footer comments.
  for (; FCur < FCount; ++FCur) {
    if (FLines[FCur].Blank)
      doc->FFooterComments.append(QString());
    else if (FLines[FCur].Comment)
      doc->FFooterComments.append(TrimRightBlanks(Whole(FCur)).toString());
    else if (TrimControl(Whole(FCur)) == u"...")
      doc->FHasDocEnd = true;
  }
  return doc;
}

}  // namespace

IYamlDocumentPtr TYamlDocument::CreateMapping() {
  auto doc = std::make_shared<TYamlDocImpl>();
  doc->SetRoot(doc->AllocNode(ynkMapping));
  return doc;
}

IYamlDocumentPtr TYamlDocument::CreateSequence() {
  auto doc = std::make_shared<TYamlDocImpl>();
  doc->SetRoot(doc->AllocNode(ynkSequence));
  return doc;
}

IYamlDocumentPtr TYamlDocument::Parse(const QString& data) {
  // A new parser for each call, since the cursor, depth and comment memo are not reset between
  // parses.
  TParser parser;
  return parser.ParseDocument(data);
}

// Parse sees only the text, so its errors carry a line and a column but not the file name.
IYamlDocumentPtr TYamlDocument::Load(const QString& fileName) {
  return Parse(DecodeUtf8Strict(ReadRegularFile(fileName, KMaxYamlFileBytes), fileName));
}
