/*
 * Splits a line of YAML into tokens and gives them colours. highlightBlock takes the tokens from
 * Tokenize and their formats from Attribute. Tokenize first asks KeyColonPos where the key ends,
 * because a bare key and a bare value can start with the same character and only their place
 * relative to that colon tells them apart. The tokens follow one another without gaps, and no
 * state passes between lines.
 */
#include "synhighlighteryaml.h"

namespace {

// The end of the line has the same meaning as these characters, but callers must test for it
// themselves before they read the next character.
bool IsBreak(QChar c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

}  // namespace

TSynYAMLSyn::TSynYAMLSyn(QTextDocument* document) : QSyntaxHighlighter(document) {}

int TSynYAMLSyn::KeyColonPos(const QString& line) {
  bool single = false, dbl = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (single) {
      if (c == u'\'') {
        // A doubled quote is content: the extra step skips the second one and the string stays
        // open.
        if (i + 1 < line.size() && line[i + 1] == u'\'')
          ++i;
        else
          single = false;
      }
      continue;
    }
    if (dbl) {
      // If the backslash ends the line, i passes the end and the loop condition stops the scan.
      if (c == u'\\')
        ++i;
      else if (c == u'"')
        dbl = false;
      continue;
    }
    if (c == u'\'')
      single = true;
    else if (c == u'"')
      dbl = true;
    else if (c == u'#')
      return -1;
    else if (c == u':' && (i + 1 == line.size() || IsBreak(line[i + 1])))
      return i;
  }
  return -1;
}

QList<TYamlToken> TSynYAMLSyn::Tokenize(const QString& line) {
  QList<TYamlToken> tokens;
  const int colon = KeyColonPos(line);
  const int n = static_cast<int>(line.size());
  int i = 0;
  // Moves i to the end of the token. The main loop advances only through this call, so each path
  // must push a token whose end lies beyond its start.
  auto push = [&](int start, int end, TtkTokenKind kind) {
    tokens.append({start, end - start, kind});
    i = end;
  };
  auto word = [&](int start) {
    // Left of the colon, everything up to it is one key, inner blanks included: in "- my key: 1"
    // the key starts at 2 and ends before the colon at 8.
    if (colon >= 0 && start < colon) {
      push(start, colon, TtkTokenKind::tkKey);
      return;
    }
    static const char* const words[] = {"true",  "True", "TRUE", "false", "False",
                                        "FALSE", "null", "Null", "NULL",  "yes",
                                        "Yes",   "YES",  "no",   "No",    "NO"};
    for (const char* w : words) {
      const QString ws = QString::fromLatin1(w);
      if (QStringView(line).mid(start).startsWith(ws)) {
        const int end = start + static_cast<int>(ws.size());
        // The word must not run on: in north the entry no matches, but an r follows, so the search
        // continues and the text becomes a value.
        if (end >= n || !(line[end].isLetterOrNumber() || line[end] == u'_')) {
          int e = end;
          while (e < n && line[e].isLetter()) ++e;
          push(start, e, TtkTokenKind::tkBoolNull);
          return;
        }
      }
    }
    // A value ends at a blank or #, so a phrase gives several value tokens with space tokens
    // between them.
    int e = start + 1;
    while (e < n && line[e].unicode() > 32 && line[e] != u'#') ++e;
    push(start, e, TtkTokenKind::tkValue);
  };
  while (i < n) {
    const QChar c = line[i];
    const int start = i;
    if (c == u'\n' || c == u'\r') {
      push(start, start + 1, TtkTokenKind::tkSpace);
    } else if (c.unicode() >= 1 && c.unicode() <= 32) {
      int e = start + 1;
      while (e < n && line[e].unicode() <= 32 && line[e] != u'\n' && line[e] != u'\r') ++e;
      push(start, e, TtkTokenKind::tkSpace);
    } else if (c == u'"') {
      int e = start + 1;
      while (e < n && line[e] != u'"') e += line[e] == u'\\' ? 2 : 1;
      push(start, qMin(n, e + 1), TtkTokenKind::tkString);
    } else if (c == u'\'') {
      int e = start + 1;
      while (e < n) {
        if (line[e] == u'\'') {
          if (e + 1 < n && line[e + 1] == u'\'')
            e += 2;
          else
            break;
        } else {
          ++e;
        }
      }
      push(start, qMin(n, e + 1), TtkTokenKind::tkString);
    } else if (c == u'#') {
      push(start, n, TtkTokenKind::tkComment);
    } else if (c == u'&' || c == u'*') {
      // An anchor can stand before a key: in "&a b: 1" it takes the first two characters, and the
      // key then starts at b.
      int e = start + 1;
      while (e < n &&
             (line[e].isLetterOrNumber() || line[e] == u'-' || line[e] == u'.' || line[e] == u'_'))
        ++e;
      push(start, e, TtkTokenKind::tkAnchor);
    } else if (QStringView(u",>[]{|}:").contains(c)) {
      push(start, start + 1, TtkTokenKind::tkSymbol);
    } else if (c == u'-') {
      // The order matters: the three-dash marker first, then the dash of a list item, then a dash
      // that begins a key, as in -x: 1. Any other dash is a symbol by itself, so the value -5
      // gives a symbol and the number 5.
      if (QStringView(line).mid(start).startsWith(u"---") &&
          (start + 3 == n || IsBreak(line[start + 3])))
        push(start, start + 3, TtkTokenKind::tkDirective);
      else if (start + 1 == n || IsBreak(line[start + 1]))
        push(start, start + 1, TtkTokenKind::tkSymbol);
      else if (colon >= 0 && start < colon)
        word(start);
      else
        push(start, start + 1, TtkTokenKind::tkSymbol);
    } else if (c == u'.') {
      if (QStringView(line).mid(start).startsWith(u"..."))
        push(start, start + 3, TtkTokenKind::tkDirective);
      else
        push(start, start + 1, TtkTokenKind::tkSymbol);
    } else if (c.isDigit()) {
      // A key may begin with a digit, as in 8080: web, so this is tested before the number scan.
      if (colon >= 0 && start < colon) {
        word(start);
        continue;
      }
      int e = start;
      bool number = true;
      while (e < n && line[e] != u' ' && line[e] != u'#') {
        const QChar d = line[e];
        if (!(d.isDigit() || QStringView(u"+-.Ee_").contains(d))) number = false;
        ++e;
      }
      if (number) {
        int t = start;
        while (t < n && (line[t].isDigit() || QStringView(u"+-.Ee_").contains(line[t]))) ++t;
        push(start, t, TtkTokenKind::tkNumber);
      } else {
        word(start);
      }
    } else {
      word(start);
    }
  }
  return tokens;
}

QTextCharFormat TSynYAMLSyn::Attribute(TtkTokenKind kind) {
  QTextCharFormat f;
  auto set = [&f](QColor color, bool bold, bool italic) {
    f.setForeground(color);
    if (bold) f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
  };
  switch (kind) {
    case TtkTokenKind::tkComment:
      set(QColor(0x80, 0x80, 0x80), false, true);
      break;
    case TtkTokenKind::tkKey:
      set(QColor(0x00, 0x00, 0x80), true, false);
      break;
    case TtkTokenKind::tkString:
      set(QColor(0x00, 0x80, 0x00), false, false);
      break;
    case TtkTokenKind::tkNumber:
      set(QColor(0x00, 0x00, 0xFF), false, false);
      break;
    case TtkTokenKind::tkBoolNull:
      set(QColor(0x80, 0x00, 0x80), true, false);
      break;
    case TtkTokenKind::tkAnchor:
      set(QColor(0x00, 0x80, 0x80), false, false);
      break;
    case TtkTokenKind::tkDirective:
      set(QColor(0x80, 0x80, 0x80), true, false);
      break;
    case TtkTokenKind::tkSymbol:
      set(QColor(0x80, 0x80, 0x80), false, false);
      break;
    default:
      break;  // value, space: the editor's default
  }
  return f;
}

void TSynYAMLSyn::highlightBlock(const QString& text) {
  for (const TYamlToken& t : Tokenize(text)) {
    if (t.Kind == TtkTokenKind::tkValue || t.Kind == TtkTokenKind::tkSpace) continue;
    setFormat(t.Start, t.Length, Attribute(t.Kind));
  }
}
