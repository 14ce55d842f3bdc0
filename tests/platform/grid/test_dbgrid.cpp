/*
 * Drives a database-style grid widget the way a user would, with clicks, typing and shortcuts, and
 * checks what it shows against the table behind it. Input goes through the fixture's helpers to
 * the grid, whose view model sorts and filters; edits are posted to Table, and footers, layouts
 * and exports are read back from the grid. The fixture tests share five records in a fixed order,
 * rows 0 to 4: Яблука, Груші, Апельсини, Ананас, Виноград, so expected rows and sums depend on
 * that data. Each fixture test calls ShowGrid before sending input. The last test binds a plain
 * standard model instead, with no declared columns.
 */
#include <QAbstractItemModelTester>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>

#include <map>

#include "gridfixture.h"
#include "u_codepage.h"
#include "u_dbgridparts.h"

// Runs under a model tester in fatal mode, so a wrong insert, remove or reset signal while filters
// change aborts the run even if the rows shown at the end are right.
TEST_F(GridFixture, filter_row_filters_locally_as_typed) {
  ShowGrid();
  // The view's model switches between the table and the filtering proxy as filters come and go.
  QAbstractItemModelTester tester(Grid->ViewModel(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  Grid->SetFilterRowVisible(true);
  // One filter typed into one column's editor. The field name is plain Latin and the text is
  // UTF-8, which is why they are converted differently below. The expected names are listed in
  // table order, since no sort is active.
  struct Case {
    const char* name;
    const char* field;
    const char* text;
    QStringList expected;
  } cases[] = {
      {"text contains, any case", "NAME", "ан", {QStringLiteral("Ананас")}},
      {"text starts with", "NAME", "а%", {QStringLiteral("Апельсини"), QStringLiteral("Ананас")}},
      {"number equals", "AMOUNT", "3", {QStringLiteral("Груші")}},
      {"number range",
       "AMOUNT",
       "3..10",
       {QStringLiteral("Яблука"), QStringLiteral("Груші"), QStringLiteral("Апельсини")}},
      {"number greater, NULL left out",
       "PRICE",
       ">12.5",
       {QStringLiteral("Груші"), QStringLiteral("Ананас")}},
      {"decimal comma", "PRICE", "<=12,5", {QStringLiteral("Яблука"), QStringLiteral("Виноград")}},
      {"date range",
       "DOC_DATE",
       "01.01.2024..31.01.2024",
       {QStringLiteral("Яблука"), QStringLiteral("Груші")}},
      {"pick list label", "PTYPE", "тара", {QStringLiteral("Ананас")}},
      {"unparsable number matches nothing", "AMOUNT", ">abc", {}},
  };
  // All cases share one grid, so each must leave it unfiltered for the next; the Escape at the end
  // does that. The amounts are 10, 3, 7, 1 and 20 in row order, so "3..10" takes both ends and
  // keeps the first three rows. ">abc" must give an empty list, not fall back to showing
  // everything.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit* e = Grid->FilterEdit(QString::fromLatin1(c.field));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isVisible());
    QTest::mouseClick(e, Qt::LeftButton);
    TypeText(e, QString::fromUtf8(c.text));
    EXPECT_EQ(ShownNames(), c.expected);
    // Esc in a filter editor clears it and brings every row back.
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_EQ(Grid->VisibleRowCount(), Table.RecordCount());
  }
}

// The filter row's editors come with the row: a filter set while it was hidden shows in its
// editor once shown, and typing there still filters.
TEST_F(GridFixture, a_filter_set_while_the_row_is_hidden_shows_in_its_editor) {
  ShowGrid();
  Grid->SetColumnFilter(QStringLiteral("NAME"), QStringLiteral("ан"));
  EXPECT_EQ(ShownNames(), QStringList{QStringLiteral("Ананас")});
  Grid->SetFilterRowVisible(true);
  QLineEdit* e = Grid->FilterEdit(QStringLiteral("NAME"));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->text(), QStringLiteral("ан"));
  QTest::keyClick(e, Qt::Key_Escape);
  EXPECT_EQ(Grid->VisibleRowCount(), Table.RecordCount());
  // Hiding the row hides the editor object already held in e and does not destroy it, so the
  // pointer can still be asked for its visibility.
  Grid->SetFilterRowVisible(false);
  EXPECT_FALSE(e->isVisible());
}

TEST_F(GridFixture, search_panel_finds_rows_incrementally) {
  ShowGrid();
  // The search starts at the current row, so the test pins it to row 0 first. Neither Яблука nor
  // Груші contains "ин", which makes row 2 the first hit.
  ClickCell(0, QStringLiteral("NAME"));
  QTest::keyClick(View(), Qt::Key_F, Qt::ControlModifier);
  QLineEdit* search = Grid->SearchEdit();
  ASSERT_TRUE(search->isVisible());
  TypeText(search, QStringLiteral("ин"));
  EXPECT_EQ(Grid->CurrentSourceRow(), 2);  // Апельсини: the first match from the current row on
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(Grid->CurrentSourceRow(), 4);  // Виноград
  QTest::keyClick(search, Qt::Key_F3);
  EXPECT_EQ(Grid->CurrentSourceRow(), 2);  // wrapped round
  // Only rows 2 and 4 match, so stepping back from row 2 finds nothing above it and wraps to the
  // last match.
  QTest::keyClick(search, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Grid->CurrentSourceRow(), 4);  // backwards
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_FALSE(Grid->SearchEdit()->isVisible());
  EXPECT_TRUE(View()->hasFocus());
  EXPECT_EQ(Grid->VisibleRowCount(), Table.RecordCount());  // searching never filters
}

// Covers the three sorting moves: a plain click sorts by that column alone, a repeated click turns
// the direction round, and a Ctrl+click adds a further key.
TEST_F(GridFixture, title_clicks_sort_by_one_or_more_columns) {
  ShowGrid();
  ClickCell(1, QStringLiteral("AMOUNT"));
  ClickTitle(QStringLiteral("NAME"));
  EXPECT_EQ(Grid->CurrentSourceRow(), 1);  // the current cell stays on its row
  EXPECT_EQ(Grid->CurrentField(), QStringLiteral("AMOUNT"));
  EXPECT_EQ(ShownNames(), (QStringList{QStringLiteral("Ананас"), QStringLiteral("Апельсини"),
                                       QStringLiteral("Виноград"), QStringLiteral("Груші"),
                                       QStringLiteral("Яблука")}));
  ClickTitle(QStringLiteral("NAME"));
  EXPECT_EQ(ShownNames().first(), QStringLiteral("Яблука"));
  // NULL sorts first; a second key orders rows equal on the first.
  ClickTitle(QStringLiteral("PRICE"));
  EXPECT_EQ(ShownNames().first(), QStringLiteral("Апельсини"));
  // The plain click drops the PRICE sort, leaving PTYPE as the only first key. The first
  // Ctrl+click then adds AMOUNT ascending and the next flips that same key, so two keys remain and
  // not three. Яблука (10) and Апельсини (7) share a label, and the descending amount puts Яблука
  // first.
  ClickTitle(QStringLiteral("PTYPE"));
  ClickTitle(QStringLiteral("AMOUNT"), Qt::ControlModifier);
  ClickTitle(QStringLiteral("AMOUNT"), Qt::ControlModifier);  // second key descending
  // Pick lists sort by label: Віртуальна, Реальна, Стандартна (20 then... by amount desc), Тара.
  EXPECT_EQ(ShownNames(), (QStringList{QStringLiteral("Груші"), QStringLiteral("Виноград"),
                                       QStringLiteral("Яблука"), QStringLiteral("Апельсини"),
                                       QStringLiteral("Ананас")}));
  EXPECT_EQ(Grid->Sort().size(), 2);
}

// The steps build on each other: the edit changes the price sum, the filter is set and cleared,
// then a row is deleted and an empty one inserted. Each expected total assumes the steps before
// it.
TEST_F(GridFixture, footer_sums_leave_nulls_out_and_follow_edits_filters_and_deletes) {
  ShowGrid();
  Grid->SetFooterVisible(true);
  EXPECT_EQ(Grid->FooterText(QStringLiteral("PRICE")),
            QStringLiteral("142.70"));  // 12.5+30.1+99.9+0.2
  EXPECT_EQ(Grid->FooterText(QStringLiteral("AMOUNT")), QStringLiteral("41"));
  // Typing into the NULL price of Апельсини posts it and the sum follows.
  ClickCell(2, QStringLiteral("PRICE"));
  // Typing on the view itself, with no editor open, must open one that holds the typed text.
  // Return then posts the value to the table.
  TypeText(View(), QStringLiteral("0.1"));
  ASSERT_NE(OpenEditor(), nullptr);
  QTest::keyClick(OpenEditor(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Table.Value(2, QStringLiteral("PRICE")).toDouble(), 0.1);
  EXPECT_EQ(Grid->FooterText(QStringLiteral("PRICE")), QStringLiteral("142.80"));
  // The sum itself is 142.8; the second decimal in the footer comes from the column's display
  // formatting. Comparing text shows that no binary rounding tail has crept in from adding values
  // such as 0.1 and 30.1.
  EXPECT_EQ(Grid->Sum(QStringLiteral("PRICE")).ToDecimalText(), QStringLiteral("142.8"));
  // Filtered rows leave the sums.
  Grid->SetColumnFilter(QStringLiteral("AMOUNT"), QStringLiteral("<10"));
  // Amounts 3, 7 and 1 pass the filter, giving 11; 10 and 20 are left out.
  EXPECT_EQ(Grid->FooterText(QStringLiteral("AMOUNT")), QStringLiteral("11"));
  // The filter has to go before the delete: with it on, row 0 would be hidden, the view's rows
  // would no longer line up with the table's, and the later totals would miss records.
  Grid->SetColumnFilter(QStringLiteral("AMOUNT"), {});
  // Ctrl+Delete removes the current row (after the confirmation) and its values.
  int asked = -1;
  // The handler's return value decides whether the row is deleted. It also records the row it was
  // given, and the initial -1 would reveal that it was never called.
  Grid->OnConfirmDelete = [&asked](int row) {
    asked = row;
    return true;
  };
  ClickCell(3, QStringLiteral("NAME"));
  QTest::keyClick(View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(Table.RecordCount(), 4);
  // 142.80 less the 99.90 of the deleted Ананас. The 0.1 typed earlier is still counted.
  EXPECT_EQ(Grid->FooterText(QStringLiteral("PRICE")), QStringLiteral("42.90"));
  // Insert adds an empty row: NULLs change nothing.
  QTest::keyClick(View(), Qt::Key_Insert);
  EXPECT_EQ(Table.RecordCount(), 5);
  EXPECT_EQ(Grid->FooterText(QStringLiteral("AMOUNT")), QStringLiteral("40"));
}

// The cell displays the label while the table holds an integer key, so the test reads the cell for
// one and Table.Value for the other.
TEST_F(GridFixture, pick_list_shows_labels_and_stores_keys) {
  ShowGrid();
  EXPECT_EQ(Cell(0, QStringLiteral("PTYPE")).data().toString(),
            QStringLiteral("Стандартна позиція"));
  EXPECT_EQ(Cell(3, QStringLiteral("PTYPE")).data().toString(), QStringLiteral("Тара"));
  ClickCell(1, QStringLiteral("PTYPE"));
  QTest::keyClick(View(), Qt::Key_F2);
  auto* combo = qobject_cast<QComboBox*>(OpenEditor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), QStringLiteral("Віртуальна позиція"));
  // Two steps down the list from Віртуальна позиція reach Недоотримана позиція, whose key is 4.
  // The order of the list therefore matters to this test as well as its contents.
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(Table.Value(1, QStringLiteral("PTYPE")).toInt(), 4);
  EXPECT_EQ(Cell(1, QStringLiteral("PTYPE")).data().toString(),
            QStringLiteral("Недоотримана позиція"));
}

TEST_F(GridFixture, cell_button_calls_its_handler_with_the_row) {
  ShowGrid();
  TDBGridColumn* name = Grid->Column(QStringLiteral("NAME"));
  QList<int> rows;
  name->ButtonStyle = TColumnButton::Ellipsis;
  name->OnEditButtonClick = [&rows](TDBGridColumn& column, int row) {
    EXPECT_EQ(column.FieldName, QStringLiteral("NAME"));
    rows << row;
  };
  ClickCell(1, QStringLiteral("NAME"));
  const QRect cell = View()->visualRect(Cell(1, QStringLiteral("NAME")));
  // The button is painted by the delegate and is not a widget of its own, so the click is aimed at
  // the rectangle the delegate computes inside the cell. Ctrl+Return is the keyboard way to the
  // same handler, which gives the second 1 in rows.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TDBGridDelegate::ButtonRect(cell).center());
  QTest::keyClick(View(), Qt::Key_Return, Qt::ControlModifier);
  // A click on the text part only selects.
  ClickCell(2, QStringLiteral("NAME"));
  EXPECT_EQ(rows, (QList<int>{1, 1}));

  // The column fits the longest name beside the button, which never covers the text.
  Table.Append(
      {6, QStringLiteral("Сік яблучний освітлений пастеризований"), 1.0, 1, QDate(2024, 3, 1), 1});
  // The width is set far too small for the long name on purpose, so that passing the checks below
  // depends on the grid widening the column when the columns are applied.
  name->Width = 40;
  Grid->ApplyColumns();
  // Qt's styles inset item text by the focus frame margin plus one pixel on each side, so this is
  // the space a cell loses to the left and right of its text.
  const int margins =
      2 * (View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View()) + 1);
  const QFontMetrics metrics(View()->font());
  const int column = Table.FieldIndex(QStringLiteral("NAME"));
  for (int r = 0; r < Grid->ViewModel()->rowCount(); ++r) {
    const QString text = Cell(r, QStringLiteral("NAME")).data().toString();
    EXPECT_LE(metrics.horizontalAdvance(text) + margins + TDBGridDelegate::kCellButtonWidth,
              View()->horizontalHeader()->sectionSize(column))
        << text.toStdString();
  }
}

TEST_F(GridFixture, layout_round_trips_through_a_settings_node) {
  ShowGrid();
  // The node as the form framework keeps it: VisibleFilter, VisibleSearch, one map per field.
  const QVariantMap node{
      {QStringLiteral("VisibleFilter"), true},
      {QStringLiteral("VisibleSearch"), QStringLiteral("true")},
      {QStringLiteral("NAME"), QVariantMap{{QStringLiteral("Title"), QStringLiteral("Товар")},
                                           {QStringLiteral("Width"), 200},
                                           {QStringLiteral("Order"), 0}}},
      {QStringLiteral("ID"),
       QVariantMap{{QStringLiteral("Visible"), false}, {QStringLiteral("Order"), 5}}},
      {QStringLiteral("PRICE"), QVariantMap{{QStringLiteral("Width"), 55}}},
  };
  Grid->SetLayout(TGridLayout::FromVariantMap(node));
  EXPECT_TRUE(Grid->FilterRowVisible());
  EXPECT_TRUE(Grid->SearchPanelVisible());
  QHeaderView* h = View()->horizontalHeader();
  // Sections keep the table's field index as their logical index, and only the visual position
  // changes. Order 0 therefore shows up as NAME's logical index at visual position 0.
  EXPECT_EQ(h->logicalIndex(0), Table.FieldIndex(QStringLiteral("NAME")));
  EXPECT_EQ(h->sectionSize(Table.FieldIndex(QStringLiteral("NAME"))), 200);
  EXPECT_TRUE(h->isSectionHidden(Table.FieldIndex(QStringLiteral("ID"))));
  EXPECT_EQ(Grid->ViewModel()
                ->headerData(Table.FieldIndex(QStringLiteral("NAME")), Qt::Horizontal)
                .toString(),
            QStringLiteral("Товар"));
  // Absent keys keep the declared values.
  EXPECT_EQ(Grid->Column(QStringLiteral("DOC_DATE"))->Width, 90);
  EXPECT_EQ(Grid->Column(QStringLiteral("PRICE"))->Caption(), QStringLiteral("Ціна"));

  // The user widens a column by dragging its right edge.
  const int amount = Table.FieldIndex(QStringLiteral("AMOUNT"));
  const int before = h->sectionSize(amount);
  // The last pixel inside the section, where the resize handle can be grabbed: a column starting
  // at 300 with width 70 gives 369.
  const int edge = h->sectionViewportPosition(amount) + before - 1;
  QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, 6));
  // The move is built by hand so that it reports the left button as held; a header gives up a
  // resize when a move arrives with no button down.
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + 30, 6),
                   h->viewport()->mapToGlobal(QPointF(edge + 30, 6)), Qt::LeftButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(h->viewport(), &move);
  QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, 6));
  EXPECT_EQ(Grid->Column(QStringLiteral("AMOUNT"))->Width, before + 30);

  const QVariantMap saved = Grid->GetLayout().ToVariantMap();
  EXPECT_EQ(saved.value(QStringLiteral("VisibleFilter")).toBool(), true);
  EXPECT_EQ(saved.value(QStringLiteral("AMOUNT")).toMap().value(QStringLiteral("Width")).toInt(),
            before + 30);
  EXPECT_EQ(saved.value(QStringLiteral("NAME")).toMap().value(QStringLiteral("Order")).toInt(), 0);
  EXPECT_EQ(saved.value(QStringLiteral("ID")).toMap().value(QStringLiteral("Visible")).toBool(),
            false);

  // A second grid declared the same way takes the saved node and shows the same layout.
  TDBGrid second;
  // The placeholder title and width differ from the saved ones, so the comparison below can hold
  // only if the saved node really replaces them. The columns are added before the model is set,
  // and the layout is applied last.
  for (const TDBGridColumn* c : Grid->Columns())
    second.AddColumn(c->FieldName, QStringLiteral("x"), 10);
  second.SetModel(&Table);
  second.SetLayout(TGridLayout::FromVariantMap(saved));
  EXPECT_EQ(second.GetLayout().ToVariantMap(), saved);
}

// Columns added one by one show unless hidden by either flag; the declared layout is caught
// once and comes back over a stored layout, whatever was changed after it.
TEST_F(GridFixture,
       the_declared_layout_comes_back_over_a_stored_one_and_hides_what_either_flag_hides) {
  ShowGrid();
  // Each column has a different flag cleared, and clearing either one must hide it. Both changes
  // are made before the first restore, so they count as part of the declared layout.
  Grid->Column(QStringLiteral("ID"))->Visible = false;
  Grid->Column(QStringLiteral("PTYPE"))->DefaultVisible = false;
  Grid->RestoreDeclaredLayout();
  QHeaderView* h = View()->horizontalHeader();
  auto shown = [&](const char* field) {
    return !h->isSectionHidden(Table.FieldIndex(QString::fromLatin1(field)));
  };
  EXPECT_FALSE(shown("ID"));
  EXPECT_FALSE(shown("PTYPE"));
  EXPECT_TRUE(shown("NAME"));
  EXPECT_TRUE(shown("DOC_DATE"));
  EXPECT_FALSE(Grid->Column(QStringLiteral("ID"))->DefaultVisible);  // not "typical" either

  // The orders lie outside the range 0 to 5 on purpose: they only rank columns, so -1 puts PTYPE
  // first without being a valid position.
  Grid->SetLayout(TGridLayout::FromVariantMap(
      {{QStringLiteral("NAME"), QVariantMap{{QStringLiteral("Visible"), false},
                                            {QStringLiteral("Order"), 9},
                                            {QStringLiteral("Title"), QStringLiteral("Товар")}}},
       {QStringLiteral("PTYPE"), QVariantMap{{QStringLiteral("Visible"), true},
                                             {QStringLiteral("Width"), 222},
                                             {QStringLiteral("Order"), -1}}}}));
  EXPECT_FALSE(shown("NAME"));
  EXPECT_TRUE(shown("PTYPE"));
  EXPECT_EQ(h->logicalIndex(0), Table.FieldIndex(QStringLiteral("PTYPE")));

  Grid->RestoreDeclaredLayout();
  EXPECT_TRUE(shown("NAME"));
  EXPECT_FALSE(shown("PTYPE"));
  EXPECT_EQ(Grid->Column(QStringLiteral("NAME"))->Caption(), QStringLiteral("Назва"));
  EXPECT_EQ(Grid->Column(QStringLiteral("PTYPE"))->Width, 150);
  QStringList order;
  for (const TDBGridColumn* c : Grid->Columns()) order << c->FieldName;
  EXPECT_EQ(order, QStringList({"ID", "NAME", "PRICE", "AMOUNT", "DOC_DATE", "PTYPE"}));
  const TGridLayout declared = Grid->DeclaredLayout();
  ASSERT_EQ(declared.Columns.size(), 6);
  EXPECT_EQ(declared.Columns[1].Title, QStringLiteral("Назва"));
  // Only DefaultVisible was cleared for PTYPE, yet the declared layout reports it as not visible:
  // the two flags are merged when it is caught.
  EXPECT_EQ(declared.Columns[5].Visible, false);
}

// Follows one rule through its cases: a column still at its declared width grows to fit title and
// contents, while a width chosen later is held and gives way only to the title.
TEST_F(GridFixture, columns_fit_title_and_contents_until_a_stored_layout_or_the_user_sets_a_width) {
  Table.Append({6, QStringLiteral("Сік яблучний освітлений пастеризований 1 л"), 123456.75, 1,
                QDate(2024, 3, 1), 1});
  ShowGrid();
  Grid->Column(QStringLiteral("ID"))->Title = QStringLiteral("Ідентифікатор товару");
  Grid->ApplyColumns();
  QHeaderView* h = View()->horizontalHeader();
  auto size = [&](const char* field) {
    return h->sectionSize(Table.FieldIndex(QString::fromLatin1(field)));
  };
  auto title = [&](const char* field) {
    return h->sectionSizeHint(Table.FieldIndex(QString::fromLatin1(field)));
  };
  // The cast is needed because QTableView makes its override of sizeHintForColumn protected, while
  // the base class has it public. The call is virtual, so the table view's own measurement still
  // runs.
  auto content = [&](const char* field) {
    return static_cast<const QAbstractItemView*>(View())->sizeHintForColumn(
        Table.FieldIndex(QString::fromLatin1(field)));
  };
  for (const char* field : {"ID", "NAME", "PRICE", "AMOUNT", "DOC_DATE", "PTYPE"}) {
    SCOPED_TRACE(field);
    EXPECT_GE(size(field), title(field)) << "the title is clipped";
    // Contents are only guaranteed up to 400 pixels: a column whose text needs 520 may stop at
    // 400, but one needing 300 must get all of it.
    EXPECT_GE(size(field), std::min(content(field), 400)) << "the contents are clipped";
  }
  // A grid as wide as its columns need shows them all without scrolling sideways.
  Grid->resize(Grid->ColumnsWidth(), Grid->height());
  // The child view follows the grid's new size only once layout events are handled, so the scroll
  // bar check has to wait for the widths to agree.
  ASSERT_TRUE(QTest::qWaitFor([&] { return View()->width() == Grid->width(); }));
  EXPECT_FALSE(View()->horizontalScrollBar()->isVisible());
  EXPECT_LE(h->length(), Viewport()->width());
  // A declared width that is wide enough stays.
  EXPECT_EQ(size("PTYPE"), 150);
  EXPECT_EQ(Grid->Column(QStringLiteral("NAME"))->Width, 140)
      << "the declared width is what a layout stores";

  // A stored width other than the declared one is someone's choice and is kept, but never
  // cuts the title.
  Grid->SetLayout(TGridLayout::FromVariantMap(
      {{QStringLiteral("NAME"), QVariantMap{{QStringLiteral("Width"), 60}}}}));
  EXPECT_EQ(size("NAME"), std::max(60, title("NAME")));
  Grid->SetLayout(TGridLayout::FromVariantMap(
      {{QStringLiteral("AMOUNT"), QVariantMap{{QStringLiteral("Width"), 5}}}}));
  EXPECT_EQ(size("AMOUNT"), title("AMOUNT"));
  Table.Append({7, QStringLiteral("Ще одна дуже довга назва товару для перевірки"), 1.0, 1,
                QDate(2024, 3, 2), 1});
  Grid->ApplyColumns();
  // A longer name has arrived and the columns were applied again, but the stored 60 still rules.
  // The layout set in between named only AMOUNT, so it did not undo NAME's choice.
  EXPECT_EQ(size("NAME"), std::max(60, title("NAME")));
}

TEST_F(GridFixture, within_a_fitting_width_the_widest_contents_give_way_and_titles_wrap_last) {
  Table.Append({6, QStringLiteral("Сік яблучний освітлений пастеризований 1 л"), 123456.75, 1,
                QDate(2024, 3, 1), 1});
  ShowGrid();
  QHeaderView* h = View()->horizontalHeader();
  auto size = [&](const char* field) {
    return h->sectionSize(Table.FieldIndex(QString::fromLatin1(field)));
  };
  // Widths with no limit set, kept to compare with the limited ones below and with those after the
  // limit is lifted.
  std::map<std::string, int> free;
  for (const char* field : {"ID", "NAME", "PRICE", "AMOUNT", "DOC_DATE", "PTYPE"})
    free[field] = size(field);
  const int total = h->length();
  // A little less room: only the name, the widest contents, gives way; no title is cut.
  Grid->SetFitWidth(total - 20);
  EXPECT_EQ(h->length(), total - 20);
  // The whole 20 pixels come out of NAME, so the shortfall is not shared out among the columns.
  EXPECT_EQ(size("NAME"), free["NAME"] - 20);
  EXPECT_EQ(size("PRICE"), free["PRICE"]);
  // No room even for the titles on one line: they break onto two, each still whole.
  Grid->SetFitWidth(50);
  for (const char* field : {"ID", "NAME", "PRICE", "AMOUNT", "DOC_DATE", "PTYPE"}) {
    SCOPED_TRACE(field);
    // The hint is read after the limit is set, so it already measures the titles as wrapped. The
    // limit of 50 is not reached: whole titles win over the requested width.
    EXPECT_GE(size(field), h->sectionSizeHint(Table.FieldIndex(QString::fromLatin1(field))));
  }
  auto* titles = qobject_cast<TDBGridHeader*>(h);
  ASSERT_NE(titles, nullptr);
  EXPECT_TRUE(titles->WrapTitles());
  // Room again: one line of titles and the contents whole.
  Grid->SetFitWidth(0);
  EXPECT_FALSE(titles->WrapTitles());
  EXPECT_EQ(size("NAME"), free["NAME"]);
}

// Guards against a title size being kept after something it depends on has changed. Each step
// alters one input, the text, then the font, then the style, and compares with the size from the
// step before.
TEST_F(GridFixture, a_title_is_measured_again_when_its_text_the_font_or_the_style_changes) {
  ShowGrid();
  auto* titles = qobject_cast<TDBGridHeader*>(View()->horizontalHeader());
  ASSERT_NE(titles, nullptr);
  const int name = Table.FieldIndex(QStringLiteral("NAME"));
  const QSize first = titles->TitleSize(name, false);
  Grid->Column(QStringLiteral("NAME"))->Title = QStringLiteral("Назва товару в чеку покупця");
  Grid->ApplyColumns();
  const QSize longer = titles->TitleSize(name, false);
  EXPECT_GT(longer.width(), first.width());
  EXPECT_LT(titles->TitleSize(name, true).width(), longer.width()) << "two lines are narrower";
  QFont font = titles->font();
  // Doubling works on the point size, so the header's font must be one set in points; Qt returns
  // -1 here for a font sized in pixels.
  font.setPointSize(font.pointSize() * 2);
  titles->setFont(font);
  const QSize larger = titles->TitleSize(name, false);
  EXPECT_GT(larger.width(), longer.width());
  EXPECT_GT(larger.height(), longer.height());
  // A style with wider section margins: the size follows it.
  titles->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0 40px; }"));
  // The padding adds 40 pixels on each side, 80 in all. Asking for 60 leaves room for the margins
  // of the style it replaces.
  EXPECT_GE(titles->TitleSize(name, false).width(), larger.width() + 60);
}

TEST_F(GridFixture, csv_export_writes_what_is_shown_in_code_page_1251) {
  ShowGrid();
  Grid->Column(QStringLiteral("DOC_DATE"))->Visible = false;
  Grid->Column(QStringLiteral("PTYPE"))->Visible = false;
  Grid->Column(QStringLiteral("ID"))->Visible = false;
  Grid->ApplyColumns();
  Table.SetValue(1, QStringLiteral("NAME"), QStringLiteral("Груші; \"Конференс\""));
  Grid->SetColumnFilter(QStringLiteral("AMOUNT"), QStringLiteral("<=7"));
  // The three hidden columns are left out, and the filter keeps the rows with amounts 3, 7 and 1.
  // Fields are parted by semicolons and lines end in CR LF. The first name holds a semicolon and
  // quotes, so it is quoted with its inner quotes doubled, and a NULL price becomes an empty
  // field.
  const QByteArray csv = Grid->ExportCsv();
  const QByteArray expected =
      QByteArray("\xcd\xe0\xe7\xe2\xe0;\xd6\xb3\xed\xe0;\xca\xb3\xeb\xfc\xea\xb3\xf1\xf2\xfc\r\n") +
      "\"\xc3\xf0\xf3\xf8\xb3; \"\"\xca\xee\xed\xf4\xe5\xf0\xe5\xed\xf1\"\"\";30.10;3\r\n" +
      "\xc0\xef\xe5\xeb\xfc\xf1\xe8\xed\xe8;;7\r\n" + "\xc0\xed\xe0\xed\xe0\xf1;99.90;1\r\n";
  EXPECT_EQ(csv, expected);
  // A character 1251 lacks fails the export with its name instead of writing something else.
  Table.SetValue(2, QStringLiteral("NAME"), QStringLiteral("Ключ \u20B4\u2603"));
  // Row 2 has amount 7 and so passes the filter, which is what brings its name into the export.
  // The direct call throws, while the file export below turns the same failure into false and a
  // message.
  EXPECT_THROW(Grid->ExportCsv(), ECodePageError);
  QString error;
  EXPECT_FALSE(
      Grid->ExportToFile(QDir::temp().filePath(QStringLiteral("grid-export.csv")), false, &error));
  EXPECT_FALSE(error.isEmpty());
  // HTML is written as UTF-8, so the name that stopped the CSV export is no obstacle here. Quotes
  // in a cell come out as entities.
  const QByteArray html = Grid->ExportHtml();
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Назва</th>").toUtf8()));
  EXPECT_TRUE(html.contains(QStringLiteral("Груші; &quot;Конференс&quot;").toUtf8()));
}

TEST_F(GridFixture, indicator_corner_opens_the_grid_menu) {
  ShowGrid();
  QMenu menu;
  menu.addAction(QStringLiteral("Редагувати видимість стовпчиків"));
  Grid->SetIndicatorMenu(&menu);
  QSignalSpy requested(Grid.get(), &TDBGrid::IndicatorMenuRequested);
  // The corner button is a private class in Qt, so it can only be reached as the view's
  // QAbstractButton child.
  auto* corner = View()->findChild<QAbstractButton*>();
  ASSERT_NE(corner, nullptr);
  QTest::mouseClick(corner, Qt::LeftButton);
  EXPECT_EQ(requested.count(), 1);
  // The menu is already visible when the click returns, so it must be opened without blocking; a
  // modal call would hold the test here until the menu closed.
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
  // A table view's corner button normally selects all cells. At most the current cell may be
  // selected, which shows that this default has been switched off.
  EXPECT_TRUE(View()->selectionModel()->selectedIndexes().size() <=
              1);  // nothing selected wholesale
}

TEST_F(GridFixture, screenshot_with_filter_row_sums_and_coloured_rows) {
  ShowGrid();
  Grid->SetFilterRowVisible(true);
  Grid->SetFooterVisible(true);
  Grid->SetAlternatingRows(true);
  Grid->Column(QStringLiteral("DOC_DATE"))->DisplayFormat = QStringLiteral("dd.mm.yyyy");
  // The handler is asked cell by cell with the table's row number. The first two rules ignore the
  // field, so they colour the whole row; bold is limited to PRICE, where only 99.9 exceeds 50 and
  // a NULL reads as 0.
  Grid->SetCellStyleHandler([this](int row, const QString& field, TCellStyle& style) {
    if (Table.Value(row, QStringLiteral("PTYPE")).toInt() == 5)
      style.Background = QColor(0xFF, 0x70, 0x70);
    if (Table.Value(row, QStringLiteral("PRICE")).isNull()) style.Foreground = Qt::red;
    if (field == u"PRICE" && Table.Value(row, QStringLiteral("PRICE")).toDouble() > 50)
      style.Bold = true;
  });
  // The smallest amount is 1, so this fills a filter editor for the picture without hiding a row,
  // and rows 2 and 3 stay in place for the colour checks at the end.
  Grid->SetColumnFilter(QStringLiteral("AMOUNT"), QStringLiteral(">=1"));
  Grid->SetTitleColor(QStringLiteral("AMOUNT"), QApplication::palette().highlight().color());
  // The layout the new rows ask for, done before the picture is taken.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  // The picture goes under the build directory when the environment names one, otherwise under the
  // system's temporary directory.
  const QString dir =
      qEnvironmentVariable("KORVENA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/grid.png");
  ASSERT_TRUE(Grid->grab().save(path));
  EXPECT_TRUE(QFile::exists(path));
  // The styles reach the painted roles.
  EXPECT_EQ(Cell(3, QStringLiteral("NAME")).data(Qt::BackgroundRole).value<QColor>(),
            QColor(0xFF, 0x70, 0x70));
  EXPECT_EQ(Cell(2, QStringLiteral("NAME")).data(Qt::ForegroundRole).value<QColor>(),
            QColor(Qt::red));
}

// With nothing declared, the model's header labels serve as field names. The model is created
// before the grid, so it outlives the grid that points to it.
TEST(GridOverStandardModel, shows_every_field_when_no_column_is_declared) {
  QStandardItemModel model(3, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("CODE"), QStringLiteral("VALUE")});
  for (int r = 0; r < 3; ++r) {
    model.setData(model.index(r, 0), QStringLiteral("c%1").arg(r));
    model.setData(model.index(r, 1), r * 10);
  }
  TDBGrid grid;
  grid.SetModel(&model);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.Columns().size(), 0);
  EXPECT_FALSE(grid.View()->horizontalHeader()->isSectionHidden(1));
  // The list of declared columns stays empty, yet looking a field up by name gives a column, and
  // the layout below counts both fields.
  ASSERT_NE(grid.Column(QStringLiteral("VALUE")), nullptr);
  grid.SetColumnFilter(QStringLiteral("VALUE"), QStringLiteral(">5"));
  // The values are 0, 10 and 20, so two rows pass. This shows that local filtering needs only a
  // standard item model.
  EXPECT_EQ(grid.VisibleRowCount(), 2);
  EXPECT_EQ(grid.GetLayout().Columns.size(), 2);
}
