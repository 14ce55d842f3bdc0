/*
 * Checks the YAML tokenizer, the code editor's search, replace and completion, and the SQL
 * colouring. The tokenizer is called directly on single lines, whereas the editor tests drive a
 * real widget and read colours from the layouts of its text blocks instead of from pixels.
 * KeyColonPos links the two halves: it is tested alone first, and the completion test's provider
 * then uses it to split the caret line into key and value.
 */
#include <QAbstractItemView>
#include <QCompleter>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "synhighlighters.h"
#include "synhighlighteryaml.h"
#include "u_codeeditor.h"

namespace {

using K = TtkTokenKind;

// The line's tokens as "kind:text" pieces, spaces left out.
QStringList Tokens(const QString& line) {
  // Indexed by the numeric value of the token kind, so the order must follow the enum; a kind
  // inserted in the middle would shift every label after it.
  static const char* const names[] = {"comment", "key",   "value",  "string",
                                      "number",  "bool",  "anchor", "directive",
                                      "symbol",  "space", "null",   "unknown"};
  QStringList out;
  for (const TYamlToken& t : TSynYAMLSyn::Tokenize(line))
    if (t.Kind != K::tkSpace)
      out << QString::fromLatin1(names[static_cast<int>(t.Kind)]) + u':' +
                 line.mid(t.Start, t.Length);
  return out;
}

}  // namespace

TEST(YamlHighlighter, takes_tokens_by_their_first_character) {
  struct Case {
    const char* line;
    QStringList expected;
  } cases[] = {
      {"key: value # note", {"key:key", "symbol::", "value:value", "comment:# note"}},
      {"  - group_field: name", {"symbol:-", "key:group_field", "symbol::", "value:name"}},
      {"count: 12", {"key:count", "symbol::", "number:12"}},
      {"count: 12abc", {"key:count", "symbol::", "value:12abc"}},
      {"on: true", {"key:on", "symbol::", "bool:true"}},
      {"on: trueish", {"key:on", "symbol::", "value:trueish"}},
      {"---", {"directive:---"}},
      {"...", {"directive:..."}},
      {"base: &anchor", {"key:base", "symbol::", "anchor:&anchor"}},
      {"s: 'it''s' # x", {"key:s", "symbol::", "string:'it''s'", "comment:# x"}},
      {"d: \"a\\\"b\"", {"key:d", "symbol::", "string:\"a\\\"b\""}},
      {"url: http://x:80/a", {"key:url", "symbol::", "value:http://x:80/a"}},
      {"list: [1, 2]", {"key:list", "symbol::", "symbol:[", "value:1,", "value:2]"}},
      {"2024: year", {"key:2024", "symbol::", "value:year"}},
      {"bg_color: 92D050", {"key:bg_color", "symbol::", "value:92D050"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Tokens(QString::fromUtf8(c.line)), c.expected);
  }
  // The result is the zero-based index of the colon that ends the key, or -1 if there is none
  // outside a comment. In 'x: y': z the colon at 2 is quoted, so the answer is 6; a colon at the
  // end of the line counts too.
  EXPECT_EQ(TSynYAMLSyn::KeyColonPos(QStringLiteral("# a: b")), -1);
  EXPECT_EQ(TSynYAMLSyn::KeyColonPos(QStringLiteral("a: b # c: d")), 1);
  EXPECT_EQ(TSynYAMLSyn::KeyColonPos(QStringLiteral("'x: y': z")), 6);
  EXPECT_EQ(TSynYAMLSyn::KeyColonPos(QStringLiteral("key:")), 3);
  EXPECT_EQ(TSynYAMLSyn::Attribute(K::tkKey).foreground().color(), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(TSynYAMLSyn::Attribute(K::tkComment).fontItalic(), true);
}

TEST(CodeEditor, finds_and_replaces_as_the_search_dialog_asks) {
  TCodeEditor editor;
  editor.setPlainText(QStringLiteral("select id from goods\nwhere Id = 1 or id_group = 2\n"));
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  TSearchOptions o;
  o.FromCaret = false;
  ASSERT_TRUE(editor.Find(QStringLiteral("id"), o));
  // "select " takes 7 characters. The second line starts at 21, so "Id" covers 27 to 29, which
  // explains the caret position expected after the failed search.
  EXPECT_EQ(editor.textCursor().selectionStart(), 7);
  o.FromCaret = true;
  ASSERT_TRUE(editor.Find(QStringLiteral("id"), o));  // "Id", any case
  EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("Id"));
  o.MatchCase = true;
  o.WholeWord = true;
  ASSERT_FALSE(editor.Find(QStringLiteral("id"), o));  // only "id_group" is left: not a whole word
  EXPECT_FALSE(editor.textCursor().hasSelection());    // collapsed to the end of the last match
  EXPECT_EQ(editor.textCursor().position(), 29);
  o.Backwards = true;
  // Searching back from 29 with case and whole word still set passes over "Id" and lands on the
  // "id" at 7.
  ASSERT_TRUE(editor.Find(QStringLiteral("id"), o));
  EXPECT_EQ(editor.textCursor().selectionStart(), 7);

  TSearchOptions all;
  all.FromCaret = false;
  // Default options ignore case and accept parts of words, so "id", "Id" and the start of
  // "id_group" all count.
  EXPECT_EQ(editor.ReplaceAll(QStringLiteral("id"), QStringLiteral("ID"), all), 3);
  EXPECT_EQ(editor.toPlainText(),
            QStringLiteral("select ID from goods\nwhere ID = 1 or ID_group = 2\n"));
  editor.undo();  // one step
  EXPECT_TRUE(editor.toPlainText().startsWith(QStringLiteral("select id from")));
  // Each line gets its own CRLF, including the empty third line after the final newline, so the
  // text ends with two.
  EXPECT_EQ(editor.LinesText(),
            QStringLiteral("select id from goods\r\nwhere Id = 1 or id_group = 2\r\n\r\n"));
}

TEST(CodeEditor, offers_completion_for_the_key_of_the_caret_line) {
  TCodeEditor editor;
  editor.SetSyntax(TCodeSyntax::Yaml);
  editor.CompletionProvider = [](const QString& line, int column, QString* prefix) -> QStringList {
    const int colon = TSynYAMLSyn::KeyColonPos(line);
    // The value starts two places after the colon, past the space. For "detect_method: " the colon
    // is at 13, so column 15 is the first that gets offers, with an empty prefix and all four
    // entries.
    if (colon < 0 || column < colon + 2) return {};
    *prefix = line.mid(colon + 2, column - colon - 2).trimmed();
    if (line.left(colon).trimmed() == u"detect_method")
      return {QStringLiteral("merged_cells"), QStringLiteral("background_color"),
              QStringLiteral("first_column"), QStringLiteral("row_number")};
    return {};
  };
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  editor.setFocus();
  QTest::keyClicks(&editor, QStringLiteral("detect_method: "));
  QTest::keyClick(&editor, Qt::Key_J, Qt::ControlModifier);
  ASSERT_TRUE(editor.Completer()->popup()->isVisible());
  EXPECT_EQ(editor.Completer()->completionCount(), 4);
  // The prefix becomes "b", which only background_color matches. Return then accepts the entry:
  // the typed letter is not doubled and no line break is added.
  QTest::keyClick(&editor, Qt::Key_B);
  EXPECT_EQ(editor.Completer()->completionCount(), 1);
  QTest::keyClick(&editor, Qt::Key_Return);
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("detect_method: background_color"));

  // Colours reach the document: the key is bold navy.
  const QTextBlock b = editor.document()->firstBlock();
  bool keyBold = false;
  // The range must cover exactly the 13 characters of detect_method, without the colon.
  for (const QTextLayout::FormatRange& r : b.layout()->formats())
    if (r.start == 0 && r.length == 13) keyBold = r.format.fontWeight() == QFont::Bold;
  EXPECT_TRUE(keyBold);
  EXPECT_GT(editor.LineNumberAreaWidth(), 0);

  // The line painter sees every visible line with the end of its text.
  int painted = 0;
  editor.LinePainter = [&painted](QPainter&, const QTextBlock&, const QRectF& line, qreal end) {
    EXPECT_GT(end, line.left());
    ++painted;
  };
  // repaint() paints before it returns, so the counter can be read straight away; the document has
  // one line, hence one call.
  editor.viewport()->repaint();
  EXPECT_EQ(painted, 1);
}

TEST(SqlHighlighter, marks_keywords_tables_strings_and_comments) {
  TCodeEditor editor;
  // The name is given in capitals and found in lower-case text, so table names match without
  // regard to case.
  editor.SetTableNames({QStringLiteral("R_GROUPS")});
  editor.SetSyntax(TCodeSyntax::Sql);
  editor.setPlainText(
      QStringLiteral("select name from r_groups where id = :ID /* a\nb */ and x = 'q'"));
  // Returns the format of the range covering a position in a block, or a default format if none
  // does. The line break inside the comment makes two blocks, so block 1 must start in the comment
  // state carried over from block 0.
  auto formatAt = [&editor](int block, int pos) {
    const QTextBlock b = editor.document()->findBlockByNumber(block);
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
      if (pos >= r.start && pos < r.start + r.length) return r.format;
    return QTextCharFormat();
  };
  EXPECT_EQ(formatAt(0, 0).fontWeight(), QFont::Bold);                        // select
  EXPECT_EQ(formatAt(0, 17).foreground().color(), QColor(0x80, 0x00, 0x80));  // r_groups
  EXPECT_EQ(formatAt(0, 38).foreground().color(), QColor(0x00, 0x80, 0x80));  // :ID
  EXPECT_TRUE(formatAt(1, 0).fontItalic());  // b, inside the comment
  EXPECT_EQ(formatAt(1, 14).foreground().color(), QColor(0x00, 0x80, 0x00));  // 'q'
  EXPECT_TRUE(TSynSQLSyn::IsKeyword(QStringLiteral("suspend")));
}
