/*
 * Draws and runs the parts of a grid that surround its cells, and edits the cells themselves. Text
 * typed in the filter row goes from its line edit straight to the proxy's SetColumnFilter, while
 * the footer reads section positions from the view's header, so its sums stay under their columns.
 * The delegate takes an edit through createEditor, setEditorData, a conversion in EditorValue and
 * the write in setModelData. Its event filter holds the editor open while the text cannot be
 * converted, using the index saved by createEditor and the editor's "gridError" property as shared
 * state.
 */
#include "u_dbgridparts.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include "u_dbgrid.h"
#include "u_gridformat.h"

// ---------------------------------------------------------------------------------------------
// Title row and filter row

TDBGridHeader::TDBGridHeader(TDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false);
  // Resizing and moving sections change only where the editors stand, so PlaceEditors is enough. A
  // change in the number of sections has to go through SyncEditors, which makes or deletes editors
  // before placing them.
  connect(this, &QHeaderView::sectionResized, this, [this] { PlaceEditors(); });
  connect(this, &QHeaderView::sectionMoved, this, [this] { PlaceEditors(); });
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { SyncEditors(); });
  connect(this, &QHeaderView::geometriesChanged, this, [this] { PlaceEditors(); });
}

// Zero while the row is hidden, so the geometry code below can add or subtract it without a
// separate case. With a font 16 pixels high the visible row takes 24.
int TDBGridHeader::FilterHeight() const { return FFilterVisible ? fontMetrics().height() + 8 : 0; }

// The first y below the titles: a header 44 pixels high with a filter row of 24 has its titles at
// y 0 to 19.
int TDBGridHeader::TitleHeight() const { return height() - FilterHeight(); }

QSize TDBGridHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(s.height() + FilterHeight());
  return s;
}

void TDBGridHeader::SetFilterVisible(bool visible) {
  if (FFilterVisible == visible) return;
  FFilterVisible = visible;
  // The flag has to be set before this call, since SyncEditors and PlaceEditors read it. Hiding
  // the row hides the editors but keeps them, and the proxy's filters stay in force.
  SyncEditors();
  updateGeometry();
  // updateGeometries is a protected slot of the view, hence the call by name. It makes the view
  // reserve the header's new height.
  if (QAbstractItemView* v = qobject_cast<QAbstractItemView*>(parentWidget()))
    QMetaObject::invokeMethod(v, "updateGeometries");
  viewport()->update();
}

void TDBGridHeader::SetWrapTitles(bool wrap) {
  if (FWrapTitles == wrap) return;
  FWrapTitles = wrap;
  // The wrap flag makes the base class break the title when painting; the room for the second line
  // comes from TitleSize through sectionSizeFromContents.
  setDefaultAlignment(wrap ? Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap)
                           : Qt::Alignment(Qt::AlignCenter));
  updateGeometry();
  if (QAbstractItemView* v = qobject_cast<QAbstractItemView*>(parentWidget()))
    QMetaObject::invokeMethod(v, "updateGeometries");
  viewport()->update();
}

// The base header asks this when it works out its size hint and when it fits sections to their
// contents, so both follow the current wrapping.
QSize TDBGridHeader::sectionSizeFromContents(int logicalIndex) const {
  return TitleSize(logicalIndex, FWrapTitles);
}

QSize TDBGridHeader::TitleSize(int logicalIndex, bool wrapped) const {
  const QAbstractItemModel* m = model();
  if (!m) return QHeaderView::sectionSizeFromContents(logicalIndex);
  ensurePolished();  // the style may set the font
  // Every move, resize or reset of the sections measures all titles again, and measuring lays
  // each text out: a plain title's size is kept by its text, the font and the style. A title
  // with a size, font or icon of its own is measured each time.
  const auto role = [&](Qt::ItemDataRole r) {
    return m->headerData(logicalIndex, orientation(), r);
  };
  const bool plain = !role(Qt::SizeHintRole).isValid() && !role(Qt::FontRole).isValid() &&
                     !role(Qt::DecorationRole).isValid();
  const QString text = role(Qt::DisplayRole).toString();
  // Bit 0 is the wrapping and bit 1 the sort indicator, which takes room of its own: a wrapped
  // title with the indicator shown uses table 1 | 1 << 1 = 3.
  QHash<QString, QSize>& sizes = FTitleSizes[int(wrapped) | int(isSortIndicatorShown()) << 1];
  if (plain) {
    // All four tables are emptied, not just the one in use, because FTitleFont is the font of them
    // all.
    if (FTitleFont != font()) {
      for (auto& s : FTitleSizes) s.clear();
      FTitleFont = font();
    }
    // The text alone is the key, so columns with the same title share one measurement.
    if (const auto it = sizes.constFind(text); it != sizes.cend()) return *it;
  }
  QSize size = MeasureTitle(logicalIndex, text, wrapped);
  if (plain) sizes.insert(text, size);
  return size;
}

// The tables are emptied before the base class handles the change, so that nothing it measures
// meanwhile comes from the old font or style.
void TDBGridHeader::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
    for (auto& s : FTitleSizes) s.clear();
  QHeaderView::changeEvent(event);
}

QSize TDBGridHeader::MeasureTitle(int logicalIndex, const QString& text, bool wrapped) const {
  QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
  if (!wrapped) return size;
  const QFontMetrics metrics(font());
  // The break between words that leaves the longer line shortest.
  const int whole = metrics.horizontalAdvance(text);
  // Starting from the whole width means that a single word keeps its one-line width. If "Unit
  // price net" is 90 wide, "Unit" | "price net" gives max(25, 60) = 60 and "Unit price" | "net"
  // gives max(62, 22) = 62, so best ends as 60.
  int best = whole;
  for (int at = text.indexOf(QLatin1Char(' ')); at > 0; at = text.indexOf(QLatin1Char(' '), at + 1))
    best = std::min(best, std::max(metrics.horizontalAdvance(text.left(at)),
                                   metrics.horizontalAdvance(text.mid(at + 1))));
  // Two lines for every title, so that the row of titles keeps one height.
  size.setHeight(size.height() + metrics.lineSpacing());
  // Only the text's share of the width is exchanged, so the margins and the sort indicator's room
  // from the base size remain: 102 - 90 + 60 = 72.
  size.setWidth(size.width() - whole + best);
  return size;
}

// Gives null for a column out of range and for every column until the filter row is first shown,
// so callers have to check the result.
QLineEdit* TDBGridHeader::Editor(int logical) const {
  return logical >= 0 && logical < static_cast<int>(FEditors.size())
             ? FEditors[static_cast<size_t>(logical)]
             : nullptr;
}

// Keeps FEditors[i] as the editor of logical section i. Editors are added and removed at the end
// only, so the remaining ones keep their column and text: going from 5 columns to 3 deletes
// editors 4 and 3.
void TDBGridHeader::SyncEditors() {
  // The editors are made when the filter row is first shown: most grids never show it, and a
  // window's start would make one editor for every column of every grid.
  const int n = FFilterVisible || !FEditors.empty() ? count() : 0;
  while (static_cast<int>(FEditors.size()) > n) {
    delete FEditors.back();
    FEditors.pop_back();
  }
  while (static_cast<int>(FEditors.size()) < n) {
    const int logical = static_cast<int>(FEditors.size());
    // The viewport is the parent because PlaceEditors positions the editors in viewport
    // coordinates.
    auto* e = new QLineEdit(viewport());
    e->setFrame(false);
    e->setObjectName(QStringLiteral("filter_%1").arg(logical));
    e->setPlaceholderText(QStringLiteral("…"));
    // A filter set while the row was hidden shows in its editor.
    e->setText(FGrid->Proxy()->ColumnFilter(logical));
    // Connected after the text is set, so that filling a new editor does not send its filter back
    // to the proxy. The column is looked up from the editor's place in FEditors at the time of
    // typing, and an editor that is not in the list changes nothing.
    connect(e, &QLineEdit::textChanged, this, [this, e] {
      const auto it = std::find(FEditors.begin(), FEditors.end(), e);
      if (it != FEditors.end())
        FGrid->Proxy()->SetColumnFilter(static_cast<int>(it - FEditors.begin()), e->text());
    });
    e->installEventFilter(FGrid);
    FEditors.push_back(e);
  }
  PlaceEditors();
}

// Lays each editor over the strip that paintSection draws for its section. It has to run again
// after anything that shifts, resizes or hides a section, because the editors are plain child
// widgets that do not follow the sections by themselves.
void TDBGridHeader::PlaceEditors() {
  const int fh = FilterHeight();
  const int top = height() - fh;
  for (int i = 0; i < static_cast<int>(FEditors.size()); ++i) {
    QLineEdit* e = FEditors[static_cast<size_t>(i)];
    if (!FFilterVisible || isSectionHidden(i)) {
      e->hide();
      continue;
    }
    // One pixel is left free on each side so that the strip's border shows. With top 20, a filter
    // row of 24 and a section at x 100 that is 80 wide, the editor gets x 101, y 21, width 78 and
    // height 22.
    e->setGeometry(sectionViewportPosition(i) + 1, top + 1, sectionSize(i) - 2, fh - 2);
    e->show();
  }
}

void TDBGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const int fh = FilterHeight();
  // The base class gets the rectangle without the strip; otherwise it would centre the title over
  // both rows.
  QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -fh), logicalIndex);
  if (fh > 0) {
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: for a height of 44 and
    // a strip of 24, 43 - 24 + 1 = 20, the same top that PlaceEditors uses.
    const QRect strip(rect.left(), rect.bottom() - fh + 1, rect.width(), fh);
    painter->fillRect(strip, palette().base());
    painter->setPen(palette().mid().color());
    painter->drawRect(strip.adjusted(0, 0, -1, -1));
  }
}

void TDBGridHeader::mousePressEvent(QMouseEvent* event) {
  // Clicks on the filter strip are dropped here, and in the two handlers below, so that they do
  // not reach the base class and sort, move or resize a section.
  if (event->position().y() >= TitleHeight()) return;
  QHeaderView::mousePressEvent(event);
}

void TDBGridHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (event->position().y() >= TitleHeight()) return;
  QHeaderView::mouseReleaseEvent(event);
}

void TDBGridHeader::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->position().y() >= TitleHeight()) return;
  QHeaderView::mouseDoubleClickEvent(event);
}

void TDBGridHeader::resizeEvent(QResizeEvent* event) {
  // The base class goes first, since a resize can change the section positions that PlaceEditors
  // reads.
  QHeaderView::resizeEvent(event);
  PlaceEditors();
}

bool TDBGridHeader::viewportEvent(QEvent* event) {
  const bool r = QHeaderView::viewportEvent(event);
  if (event->type() == QEvent::Resize) PlaceEditors();
  return r;
}

// ---------------------------------------------------------------------------------------------
// Footer

TDBGridFooter::TDBGridFooter(TDBGrid* grid) : QWidget(grid), FGrid(grid) {
  // The fixed vertical policy holds the footer at the height of its size hint, whatever room the
  // layout has left.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setObjectName(QStringLiteral("footer"));
}

QSize TDBGridFooter::sizeHint() const { return {100, fontMetrics().height() + 8}; }

void TDBGridFooter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  const QHeaderView* header = FGrid->View()->horizontalHeader();
  // The left edge of the view's viewport in footer coordinates. With the view and the footer both
  // at x 1 and the viewport 30 pixels inside the view, it is 1 + 30 - 1 = 30.
  const int x0 = FGrid->View()->geometry().x() + FGrid->View()->viewport()->geometry().x() - x();
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  for (int logical = 0; logical < header->count(); ++logical) {
    if (header->isSectionHidden(logical)) continue;
    const int left = x0 + header->sectionViewportPosition(logical);
    const QRect cell(left, 0, header->sectionSize(logical), height());
    // Skips sections scrolled out to the left: a section at viewport position -100 that is 80 wide
    // ends at 30 - 100 + 79 = 9, before x0.
    if (cell.right() < x0) continue;
    p.setPen(palette().mid().color());
    p.drawLine(cell.topRight(), cell.bottomRight());
    const TDBGridColumn* c = FGrid->Proxy()->ColumnAt(logical);
    // Tested after the separator is drawn, so columns without a sum still get their line. While
    // the grid's rows are pending no sum is drawn.
    if (!c || c->Footer == TColumnFooter::None || FGrid->RowsPending()) continue;
    p.setPen(palette().buttonText().color());
    p.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
               FGrid->FooterText(c->FieldName));
  }
  p.setPen(palette().mid().color());
  p.drawLine(rect().topLeft(), rect().topRight());
}

// ---------------------------------------------------------------------------------------------
// Delegate

namespace {

QIcon EllipsisIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  // A one-pixel outline of width and height 1 covers 2 by 2 pixels, which gives dots at x 3, 7 and
  // 11.
  for (int i = 0; i < 3; ++i) p.drawRect(3 + i * 4, 11, 1, 1);
  return QIcon(pm);
}

}  // namespace

TDBGridDelegate::TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

// The index's column serves directly as the source column, because the grid's models remap rows
// and leave columns in place. The result is null for an invalid index or a column without a
// descriptor, and the callers below handle that.
TDBGridColumn* TDBGridDelegate::ColumnOf(const QModelIndex& index) const {
  return index.isValid() ? FGrid->Proxy()->ColumnAt(index.column()) : nullptr;
}

// Shared by paint and editorEvent, so the area that reacts to a click is the one painted. A cell
// at x 100 that is 80 wide gets a button from x 162 to 178; in a cell 20 wide the button's share
// is cut to 10, which leaves half for the contents.
QRect TDBGridDelegate::ButtonRect(const QRect& cell) {
  const int w = qMin(kCellButtonWidth, cell.width() / 2);
  return {cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2};
}

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  TDBGridColumn* c = ColumnOf(index);
  // Remembered for eventFilter, which is handed only the editor widget. Being persistent, it
  // follows its row when rows move and turns invalid when the row is removed.
  FEditIndex = index;
  if (c && (c->HasPickList() || c->HasLookup())) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("gridCombo"));
    // The blank entry comes first because setEditorData falls back to entry 0 when the cell's text
    // is not in the list. It also lets the user choose an empty text.
    combo->addItem(QString());
    if (c->HasPickList()) {
      combo->addItems(c->PickList);
    } else {
      QAbstractItemModel* m = c->LookupModel();
      const int r = ModelFieldColumn(m, c->LookupResultField());
      // A negative r skips the loop before m is touched, and the combo then offers just the blank
      // entry.
      for (int i = 0; r >= 0 && i < m->rowCount(); ++i)
        combo->addItem(m->index(i, r).data(Qt::DisplayRole).toString());
    }
    combo->installEventFilter(const_cast<TDBGridDelegate*>(this));
    return combo;
  }
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("gridEdit"));
  edit->setFrame(false);
  if (c && c->ButtonStyle == TColumnButton::Ellipsis) {
    QAction* a = edit->addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
    a->setObjectName(QStringLiteral("cellButton"));
    // The editor can stay open while rows move, so the button keeps a persistent index and still
    // presses the cell it was made for.
    const QPersistentModelIndex pi(index);
    connect(a, &QAction::triggered, FGrid, [grid = FGrid, pi] { grid->PressCellButton(pi); });
  }
  (void)option;
  return edit;
}

void TDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const TDBGridColumn* c = ColumnOf(index);
  const QVariant v = index.data(Qt::EditRole);
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // The entries are labels, not stored keys, so the value is turned into its display text before
    // the search.
    const int i = combo->findText(c ? c->DisplayText(v) : v.toString());
    combo->setCurrentIndex(i < 0 ? 0 : i);
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    // An edit started by typing keeps the typed text (the view sends the key after this).
    edit->setText(c ? c->EditText(v) : GridFormat::FormatValue(v, {}));
    edit->selectAll();
  }
}

// Turns the editor's text into a value of the field's type, by the column's own rules if it has a
// descriptor and by GridConvertText if not. The cell's current value is passed along to the
// conversion. Nothing is written to the model here, so eventFilter can use it as a mere check.
bool TDBGridDelegate::EditorValue(QWidget* editor, const QModelIndex& index,
                                  QVariant* value) const {
  const TDBGridColumn* c = ColumnOf(index);
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    text = combo->currentText();
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    text = edit->text();
  const QVariant current = index.data(Qt::EditRole);
  const int sourceColumn = index.column();
  const int type = FGrid->FieldType(sourceColumn);
  QString error;
  bool ok;
  if (c)
    ok = c->TextToValue(text, current, type, value, &error);
  else
    ok = GridConvertText(text, current, type, value, &error);
  if (!ok) {
    MarkError(editor, ModelFieldName(FGrid->Model(), sourceColumn), error);
    return false;
  }
  return true;
}

void TDBGridDelegate::MarkError(QWidget* editor, const QString& field,
                                const QString& message) const {
  // Besides the visible marking, the message is kept as a property that eventFilter reads after a
  // commit to decide whether the editor may close.
  editor->setProperty("gridError", message);
  editor->setStyleSheet(QStringLiteral("border: 2px solid #d00000; background: #ffe8e8;"));
  editor->setToolTip(message);
  if (editor->isVisible())
    QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), message, editor);
  emit FGrid->CellError(field, message);
}

namespace {
// Whether an editor's value is what its cell holds. A pick list gives its key as text for a
// number field: its "1" is the stored 1, and writing it again would edit the row for nothing
// (a row that takes no edits, such as a committed document's, would refuse it).
bool SameCellValue(const QVariant& value, const QVariant& current) {
  if (value.isNull() != current.isNull()) return false;
  if (value.metaType() == current.metaType()) return value == current;
  // Equal text is required before converting: "1" against a stored 1 passes and then converts to
  // 1, while "01" differs as text and counts as a change.
  if (value.isNull() || value.toString() != current.toString()) return false;
  // convert() changes its object in place, so it works on a copy.
  QVariant converted = value;
  return converted.convert(current.metaType()) && converted == current;
}
}  // namespace

// Converts, compares and only then writes. A text that cannot be converted leaves the model
// untouched and the editor marked by EditorValue; a write refused by the model is marked here.
void TDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
  QVariant value;
  if (!EditorValue(editor, index, &value)) return;
  if (SameCellValue(value, index.data(Qt::EditRole))) return;
  if (!model->setData(index, value, Qt::EditRole)) {
    MarkError(editor, ModelFieldName(FGrid->Model(), index.column()),
              QStringLiteral("Значення не прийнято."));
    return;
  }
  editor->setProperty("gridError", QVariant());
}

// Returning true swallows the event, which is how the editor is kept open. What is not handled
// here goes to the base class, which commits and closes in its own way.
bool TDBGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (!editor) return QStyledItemDelegate::eventFilter(object, event);
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    // While the combo's list is open, keys such as Enter belong to choosing an entry and must not
    // commit the cell.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
      return QStyledItemDelegate::eventFilter(object, event);
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
      // With Ctrl held, these keys press the cell's button and leave the edit uncommitted.
      if (ke->modifiers() & Qt::ControlModifier) {
        if (FEditIndex.isValid()) FGrid->PressCellButton(FEditIndex);
        return true;
      }
      // The conversion is tried first because the base class would close the editor without regard
      // to its result.
      QVariant value;
      if (!FEditIndex.isValid() || !EditorValue(editor, FEditIndex, &value))
        return true;  // stays open
      // The view answers this signal by calling setModelData before emit returns, so a write
      // refused by the model can already be read from the property on the next line.
      emit commitData(editor);
      if (!editor->property("gridError").toString().isEmpty()) return true;
      emit closeEditor(editor, key == Qt::Key_Tab       ? EditNextItem
                               : key == Qt::Key_Backtab ? EditPreviousItem
                                                        : NoHint);
      return true;
    }
    if ((key == Qt::Key_Period || key == Qt::Key_Comma) && qobject_cast<QLineEdit*>(editor) &&
        FEditIndex.isValid()) {
      // Either key types the decimal separator of a number column.
      const int type = FGrid->FieldType(FEditIndex.column());
      // Ids from QMetaType::User up belong to types registered by the application. In a locale
      // with a decimal comma both keys insert ",", while an integer column falls through and gets
      // the key as typed.
      if (type == QMetaType::Double || type >= QMetaType::User) {
        static_cast<QLineEdit*>(editor)->insert(QLocale().decimalPoint());
        return true;
      }
    }
  }
  if (event->type() == QEvent::FocusOut && FEditIndex.isValid()) {
    QVariant value;
    // Stopping the event keeps the base class from committing and closing the editor when the
    // focus leaves it.
    if (!EditorValue(editor, FEditIndex, &value)) return true;  // keeps the text and the error
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

QSize TDBGridDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The current row's cell button takes the cell's right end: the contents fit beside it.
  const TDBGridColumn* c = ColumnOf(index);
  // Added for each row, not just the current one, so that a column fitted to its contents does not
  // depend on which row is current.
  if (c && c->ButtonStyle == TColumnButton::Ellipsis) size.rwidth() += kCellButtonWidth;
  return size;
}

void TDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const TDBGridColumn* c = ColumnOf(index);
  // The test is by row, so the current row shows the button in all its ellipsis columns, not only
  // in the current cell.
  const QModelIndex current = FGrid->View()->currentIndex();
  if (!c || c->ButtonStyle != TColumnButton::Ellipsis || !current.isValid() ||
      current.row() != index.row())
    return QStyledItemDelegate::paint(painter, option, index);
  // The contents end where the button begins, so that the button never hides them.
  const QRect button = ButtonRect(option.rect);
  QStyleOptionViewItem beside(option);
  beside.rect.setRight(button.left() - 1);
  QStyleOptionViewItem whole(option);
  // The cell is first drawn at full width with neither text nor icon, so that its background and
  // selection also reach under the button. The contents follow in the narrower rectangle, and the
  // button comes last, on top.
  initStyleOption(&whole, index);
  whole.text.clear();
  whole.icon = QIcon();
  const QWidget* view = option.widget;
  (view ? view->style() : QApplication::style())
      ->drawControl(QStyle::CE_ItemViewItem, &whole, painter, view);
  QStyledItemDelegate::paint(painter, beside, index);
  QStyleOptionButton b;
  b.rect = button;
  b.text = QStringLiteral("…");
  b.state = QStyle::State_Enabled | QStyle::State_Raised;
  QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
}

bool TDBGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
  const TDBGridColumn* c = ColumnOf(index);
  if (c && c->ButtonStyle == TColumnButton::Ellipsis &&
      (event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick)) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton &&
        ButtonRect(option.rect).contains(me->position().toPoint())) {
      // The button acts on release. A double click is consumed without acting, so it does not open
      // an editor, and the release that follows it presses the button.
      if (event->type() == QEvent::MouseButtonRelease) FGrid->PressCellButton(index);
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}
