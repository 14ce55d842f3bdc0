// The import configuration editor driven by keys offscreen: the key of the caret's line, the
// escapes of the service's proposal, value completion, the colour picker and the field notes.
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QCompleter>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/d_importsettings.h"
#include "docfiles/u_documentimport.h"
#include "testmainwindow.h"
#include "u_codeeditor.h"

namespace {

// Tests the import configuration dialog at two levels. The caret-key lookup and the escape decoder
// are called directly with tables of text. The other cases build a TEditorRig, load text with
// SetConfigString, place the caret and send key presses, then read the result back from the
// editor's lines, its completer or the dialog. The rig owns the dialog, and its constructor shows
// it, focuses the editor and activates the window before a case sends a key. Every case or table
// row that needs a rig makes its own, so no text or popup carries over.
struct TEditorRig {
  // Built by the member initializer, so the dialog already exists when the constructor body shows
  // it.
  std::unique_ptr<TdlgImportSettings> Dlg =
      std::make_unique<TdlgImportSettings>(KorvenaTest::LivingContext());
  TEditorRig() {
    Dlg->show();
    Dlg->edtConfig->setFocus();
    // Keyboard focus works only inside the active window, and offscreen there is no user to
    // activate it.
    QApplication::setActiveWindow(Dlg.get());
  }
  TCodeEditor* Editor() const { return Dlg->edtConfig; }
  // The caret at the end of a line (0-based).
  void CaretAtEndOf(int line) {
    // The line must exist: a number past the last block gives an invalid block and no usable
    // cursor.
    QTextCursor c(Editor()->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::EndOfBlock);
    // The cursor above is a copy; moving it leaves the editor's caret alone until it is set back.
    Editor()->setTextCursor(c);
  }
  QString Line(int line) const { return Editor()->document()->findBlockByNumber(line).text(); }
};

}  // namespace

TEST(ImportSettings, finds_the_key_of_the_caret_line) {
  struct {
    const char* Name;
    QString Line;
    int Column;  // -1: the end of the line
    // Empty when the caret's place gives no key. A quoted key is expected with its quotes and
    // escapes untouched.
    QString Key;
  } cases[] = {
      {"sequence item", QStringLiteral("  - group_field: br"), -1, QStringLiteral("group_field")},
      {"colon in a comment", QStringLiteral("detect_method: x # a: b"), -1,
       QStringLiteral("detect_method")},
      {"only a comment", QStringLiteral("# only: comment"), -1, {}},
      {"right after the colon", QStringLiteral("bg_color:"), -1, {}},
      {"after colon and blank", QStringLiteral("bg_color: "), -1, QStringLiteral("bg_color")},
      {"caret on the blank", QStringLiteral("bg_color: FF"), 9, {}},
      {"quoted key with a colon", QStringLiteral("'a: b': v"), -1, QStringLiteral("'a: b'")},
      {"double quotes escape", QStringLiteral("\"x\\\": y\": v"), -1,
       QStringLiteral("\"x\\\": y\"")},
      {"a lone dash", QStringLiteral("-: v"), -1, QStringLiteral("-")},
      {"url value", QStringLiteral("url: http://h:80"), -1, QStringLiteral("url")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A column counts the characters left of the caret. In "bg_color: FF" the colon is character
    // 8, so column 9 lies between colon and blank and gives no key; at the end of "bg_color: " the
    // column is 10, the blank is behind the caret and the key is found.
    const int column = c.Column < 0 ? int(c.Line.size()) : c.Column;
    EXPECT_EQ(TdlgImportSettings::CaretLineKey(c.Line, column), c.Key);
  }
}

// One pass matters for a doubled backslash before n: the pair becomes one backslash and the n
// stays a letter. Decoding in successive replacements could read the new backslash with that n as
// a line feed.
TEST(ImportSettings, decodes_escapes_of_the_proposal_in_one_pass) {
  struct {
    const char* Name;
    QString In;
    QString Out;
  } cases[] = {
      {"quote and backslash", QStringLiteral(R"(a \"b\" \\n)"), QStringLiteral("a \"b\" \\n")},
      {"controls", QStringLiteral(R"(1\n2\r3\t4)"), QStringLiteral("1\n2\r3\t4")},
      {"utf-16 unit", QStringLiteral(R"(\u041a\u043E)"), QStringLiteral("Ко")},
      {"code point above FFFF", QStringLiteral(R"(\U0001F600)"),
       QString::fromUcs4(U"\U0001F600", 1)},
      {"short \\u stays", QStringLiteral(R"(\u12 x)"), QStringLiteral(R"(\u12 x)")},
      {"short \\U stays", QStringLiteral(R"(\U0001F6)"), QStringLiteral(R"(\U0001F6)")},
      {"unknown escape stays", QStringLiteral(R"(C:\data\x)"), QStringLiteral(R"(C:\data\x)")},
      {"trailing backslash", QStringLiteral("end\\"), QStringLiteral("end\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DecodeConfigEscapes(c.In), c.Out);
  }
}

TEST(ImportSettings, a_stored_text_survives_any_number_of_edit_and_save_rounds) {
  TEditorRig rig;
  // The text holds a doubled backslash and a backslash followed by n as plain characters. Setting
  // the text must not decode them: a single decoding would already turn \\d into \d.
  const QString stored =
      QStringLiteral("fields:\r\n  NOTE:\r\n    pattern: \"\\\\d+\\n\"\r\n    path: C:\\\\in\r\n");
  QString text = stored;
  // Feeding each result into the next round shows up small changes that add up, such as an extra
  // line at the end or a lost backslash.
  for (int round = 0; round < 3; ++round) {
    rig.Dlg->SetConfigString(text);
    text = rig.Dlg->ConfigString();
  }
  EXPECT_EQ(text, stored);
  // Lines typed after the text was set are marked as changed.
  EXPECT_TRUE(rig.Editor()->ChangedLines().isEmpty());
  rig.CaretAtEndOf(1);
  QTest::keyClicks(rig.Editor(), QStringLiteral("x"));
  EXPECT_EQ(rig.Editor()->ChangedLines(), QList<int>{1});
  // Any line break form becomes CR LF after each line.
  rig.Dlg->SetConfigString(QStringLiteral("a: 1\rb: 2\nc: 3"));
  EXPECT_EQ(rig.Dlg->ConfigString(), QStringLiteral("a: 1\r\nb: 2\r\nc: 3\r\n"));
}

TEST(ImportSettings, completes_values_of_the_keys_with_a_fixed_list) {
  TEditorRig rig;
  rig.Dlg->SetConfigString(
      QStringLiteral("hierarchy_rules:\n  - group_field: \n    detect_method:\n"));
  rig.CaretAtEndOf(1);
  QTest::keyClick(rig.Editor(), Qt::Key_J, Qt::ControlModifier);
  // This pointer is used again after the list has closed and reopened, so the case relies on the
  // completer keeping the same popup.
  QAbstractItemView* popup = rig.Editor()->Completer()->popup();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(rig.Editor()->Completer()->completionCount(), 4);
  // Keys reach the list while it is open, as they do for the user.
  QTest::keyClicks(popup, QStringLiteral("su"));
  EXPECT_EQ(rig.Editor()->Completer()->completionCount(), 2);  // subcategory, supplier
  // The first match is already current after filtering, so one Down moves from subcategory to
  // supplier.
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(rig.Line(1), QStringLiteral("  - group_field: supplier"));

  // A blank typed after the colon opens the list of detect_method.
  rig.CaretAtEndOf(2);
  // The typed blank does two jobs: it separates key and value, and it opens the list. It stays in
  // the line before the chosen value.
  QTest::keyClick(rig.Editor(), Qt::Key_Space);
  // The list need not be open when the key call returns, hence the wait instead of a direct check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
  EXPECT_EQ(rig.Editor()->Completer()->completionCount(), 4);
  // Tab takes the current entry, here the first one, with no arrow key needed.
  QTest::keyClick(popup, Qt::Key_Tab);
  EXPECT_EQ(rig.Line(2), QStringLiteral("    detect_method: merged_cells"));

  // Right after "key:" and for other keys nothing is offered.
  rig.Dlg->SetConfigString(QStringLiteral("group_field:\nmax_rows: "));
  for (int line : {0, 1}) {
    rig.CaretAtEndOf(line);
    QTest::keyClick(rig.Editor(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(popup->isVisible()) << line;
  }
}

TEST(ImportSettings, the_colour_picker_presets_exact_colours_and_writes_the_pick) {
  struct {
    const char* Name;
    QString Line;
    // True when the picker must open on the line's own colour. That takes exactly six hex digits,
    // in either case, with nothing but blanks around them.
    bool Preset;
    QColor Pick;
    // Everything after the key is replaced, including a trailing blank or comment, while the
    // indent and dash stay. The colour is written as six upper-case digits with leading zeros, so
    // blue 0x80 gives 000080.
    QString After;
  } cases[] = {
      {"six hex digits", QStringLiteral("    bg_color: 92d050 "), true, QColor(0x12, 0xAB, 0xEF),
       QStringLiteral("    bg_color: 12ABEF")},
      {"a comment is dropped", QStringLiteral("bg_color: 92D050 # green"), false,
       QColor(0x12, 0xAB, 0xEF), QStringLiteral("bg_color: 12ABEF")},
      {"a name", QStringLiteral("    bg_color: red"), false, QColor(0, 0, 0x80),
       QStringLiteral("    bg_color: 000080")},
      {"five digits", QStringLiteral("  - bg_color: 12345"), false, QColor(0xFF, 0xFF, 0),
       QStringLiteral("  - bg_color: FFFF00")},
  };
  // Taken from a fresh dialog, so the test does not depend on which colour Qt starts with.
  const QColor unset = QColorDialog().currentColor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditorRig rig;
    rig.Dlg->SetConfigString(c.Line);
    rig.CaretAtEndOf(0);
    QColor shown;
    // Armed before the key press, so it fires from the event loop even if the key call does not
    // return until the picker closes. It holds references to locals of this pass, so the wait
    // below must outlast its 50 ms.
    QTimer::singleShot(50, [&] {
      QColorDialog* picker = rig.Dlg->ColorDialog();
      // A failure here leaves the lambda only; the case then goes on and also fails on the
      // unchanged line.
      ASSERT_NE(picker, nullptr);
      // Read before the pick is set, which would overwrite the preset being checked.
      shown = picker->currentColor();
      picker->setCurrentColor(c.Pick);
      picker->accept();
    });
    QTest::keyClick(rig.Editor(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.Line(0) == c.After; }, 5000))
        << rig.Line(0).toStdString();
    EXPECT_EQ(shown, c.Preset ? QColor(0x92, 0xD0, 0x50) : unset);
  }
}

TEST(ImportSettings, notes_name_the_column_each_field_entry_fills) {
  TEditorRig rig;
  rig.Dlg->SetConfigString(
      QStringLiteral("enabled: true\n"
                     "fields:\n"
                     "  ext_ean13:\n"
                     "    column: A\n"
                     "  # a comment: inside\n"
                     "\n"
                     "  BONUS:\n"
                     "    column: F\n"
                     "hierarchy_rules:\n"
                     "  - group_field: brand\n"
                     "  AMOUNT:\n"));
  EXPECT_TRUE(rig.Dlg->FieldNotes().isEmpty());  // no titles: no notes
  // The title's key is upper case and the entry in the text is lower case, so the match must
  // ignore case.
  rig.Dlg->SetFieldTitles({{QStringLiteral("EXT_EAN13"), QStringLiteral("Код постачальника")}});
  const QMap<int, QString> expected{{3, QStringLiteral("Код постачальника")},
                                    {7, QStringLiteral("Віртуальне поле")}};
  EXPECT_EQ(rig.Dlg->FieldNotes(), expected);
  // The editor paints them (a picture of it is taken without a failure).
  EXPECT_FALSE(rig.Editor()->viewport()->grab().isNull());
}
