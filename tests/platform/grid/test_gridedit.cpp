/*
 * Drives cell editing with simulated clicks and keys, then checks both the editor and the table
 * behind the grid. Each test shows the grid, makes a cell current by a click and goes on from the
 * keyboard or the mouse; Enter hands the editor's text to the table and Escape drops it. The rows
 * are read from the table itself, so a value counts as posted only once it has got there. Refused
 * text, check boxes and the read-only flags are covered the same way.
 */
#include <QSignalSpy>

#include "gridfixture.h"

TEST_F(GridFixture, typing_starts_an_edit_enter_posts_and_escape_drops_it) {
  ShowGrid();
  ClickCell(0, QStringLiteral("AMOUNT"));
  TypeText(View(), QStringLiteral("15"));
  ASSERT_NE(OpenEditor(), nullptr);
  QTest::keyClick(OpenEditor(), Qt::Key_Return);
  EXPECT_EQ(Table.Value(0, QStringLiteral("AMOUNT")).toInt(), 15);
  EXPECT_EQ(OpenEditor(), nullptr);

  // Down, Enter opens the edit with the value, Esc leaves the row as it was.
  QTest::keyClick(View(), Qt::Key_Down);
  // The key that posts an open edit opens one here, because no editor is open at this point.
  QTest::keyClick(View(), Qt::Key_Return);
  auto* edit = qobject_cast<QLineEdit*>(OpenEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("3"));
  TypeText(edit, QStringLiteral("99"));
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(Table.Value(1, QStringLiteral("AMOUNT")).toInt(), 3);

  // A decimal typed with either separator lands as the number.
  ClickCell(1, QStringLiteral("PRICE"));
  QTest::keyClick(View(), Qt::Key_F2);
  edit = qobject_cast<QLineEdit*>(OpenEditor());
  ASSERT_NE(edit, nullptr);
  // F2 opens the editor on the stored value, so it is emptied first; otherwise the old digits
  // could mix with 7,25.
  edit->clear();
  TypeText(edit, QStringLiteral("7,25"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Table.Value(1, QStringLiteral("PRICE")).toDouble(), 7.25);
  EXPECT_EQ(Cell(1, QStringLiteral("PRICE")).data().toString(), QStringLiteral("7.25"));
}

TEST_F(GridFixture, a_value_that_does_not_convert_stays_in_the_editor_with_its_error) {
  ShowGrid();
  QSignalSpy errors(Grid.get(), &TDBGrid::CellError);
  struct Case {
    const char* field;
    const char* text;
    const char* error;
  } cases[] = {
      {"AMOUNT", "12a", "Значення \"12a\" не є цілим числом."},
      {"PRICE", "дорого", "Значення \"дорого\" не є числом."},
      {"DOC_DATE", "32.01.2024", "Значення \"32.01.2024\" не є датою."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const QString field = QString::fromLatin1(c.field);
    const QVariant before = Table.Value(0, field);
    ClickCell(0, field);
    // The text goes through fromUtf8 because дорого has no Latin-1 form, unlike the field names.
    TypeText(View(), QString::fromUtf8(c.text));
    QWidget* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // Still editing, the text kept, the error shown on the editor, the row unchanged.
    ASSERT_EQ(OpenEditor(), editor);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(editor->property("gridError").toString(), QString::fromUtf8(c.error));
    EXPECT_EQ(editor->toolTip(), QString::fromUtf8(c.error));
    EXPECT_EQ(Table.Value(0, field), before);
    EXPECT_EQ(errors.last().at(0).toString(), field);
    // Escape closes the refused edit, so that the next case starts from its click with no editor
    // left open.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Table.Value(0, field), before);
  }
}

TEST_F(GridFixture, check_box_column_toggles_by_click_and_space) {
  Table.AddField(QStringLiteral("X"), QMetaType::Int);  // resets the table
  Table.Append({1, QStringLiteral("a")});
  Table.SetValue(0, QStringLiteral("X"), 0);
  ShowGrid();
  TDBGridColumn* x = Grid->AddColumn(QStringLiteral("X"), QStringLiteral("Прапор"), 60);
  x->CheckBox = true;
  Grid->ApplyColumns();
  const QModelIndex cell = Cell(0, QStringLiteral("X"));
  EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // This click must not toggle the value: if it did, the click in the box below would take 1 back
  // to 0 and the check for 1 would fail.
  ClickCell(0, QStringLiteral("X"));
  QStyleOptionViewItem option;
  option.initFrom(View());
  option.rect = View()->visualRect(cell);
  // The style lays out a check box only for an item with this feature; without it there would be
  // no rectangle to click.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box =
      View()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, View());
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(Table.Value(0, QStringLiteral("X")).toInt(), 1);
  QTest::keyClick(View(), Qt::Key_Space);
  EXPECT_EQ(Table.Value(0, QStringLiteral("X")).toInt(), 0);
  // X is 0 here, so a Space that still toggled would show up as 1.
  x->ReadOnly = true;
  Grid->ApplyColumns();
  QTest::keyClick(View(), Qt::Key_Space);
  EXPECT_EQ(Table.Value(0, QStringLiteral("X")).toInt(), 0);
}

TEST_F(GridFixture, read_only_columns_and_grids_do_not_edit) {
  ShowGrid();
  Grid->Column(QStringLiteral("NAME"))->ReadOnly = true;
  Grid->ApplyColumns();
  ClickCell(0, QStringLiteral("NAME"));
  TypeText(View(), QStringLiteral("zz"));
  EXPECT_EQ(OpenEditor(), nullptr);
  Grid->SetReadOnly(true);
  ClickCell(0, QStringLiteral("AMOUNT"));
  TypeText(View(), QStringLiteral("5"));
  // In a read-only grid the row keys are dead too: Insert adds nothing and Ctrl+Delete removes
  // nothing, so the count stays at 5.
  QTest::keyClick(View(), Qt::Key_Insert);
  QTest::keyClick(View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(Table.RecordCount(), 5);
  EXPECT_EQ(Table.Value(0, QStringLiteral("AMOUNT")).toInt(), 10);
}
