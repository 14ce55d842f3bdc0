/*
 * Joins a table view, its header, footer and search panel to a source model through declared or
 * automatic columns. Header sections are numbered by source column, so reordering changes only
 * their visual places. View rows differ from source rows once rows are sorted or filtered, so
 * ToSource and FromSource translate before a row reaches marks, signals, the model or the data
 * link. Changes to columns, model shape or layout end in ApplyColumns, which sets order,
 * visibility and widths and then calls FitColumns. Flags such as FApplying and FSyncingLink keep
 * the grid's own changes from being taken for the user's.
 */
#include "u_dbgrid.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_datalink.h"
#include "u_dbgridparts.h"
#include "u_gridformat.h"

namespace {

// A column whose width the user or a stored layout set (a bool property of the column).
constexpr const char* kWidthFixed = "WidthFixed";
// Set on the grid while it fits its columns, so that the resizes are not taken for the user's.
constexpr const char* kFitting = "FittingColumns";

// A column is shown at least as wide as its title needs and, until the user or a stored layout
// fixes its width, as wide as its contents need (up to a limit, and within the grid's fitting
// width when one is set: the widest contents give way first); its declared width, what
// layouts store, stays.
void FitColumns(TDBGrid* grid) {
  constexpr int kMaxContentWidth = 400;
  QAbstractItemModel* model = grid->Model();
  // A call made while a fit is running returns at once, so a resize that leads back here cannot
  // recurse.
  if (!model || grid->property(kFitting).toBool()) return;
  grid->setProperty(kFitting, true);
  QHeaderView* h = grid->View()->horizontalHeader();
  // QTableView makes sizeHintForColumn protected, while it is public in QAbstractItemView, hence
  // the cast to the base class.
  const auto* view = static_cast<const QAbstractItemView*>(grid->View());
  // Without rows there are no contents to measure and each column stays at its base width; the
  // first rows to arrive cause another fit.
  const bool rows = grid->ViewModel()->rowCount() > 0;
  // Past the fitting width even by their titles, the titles break onto two lines.
  if (auto* titles = qobject_cast<TDBGridHeader*>(h)) {
    // Wrapping is decided before the base widths are taken, because those use the header's section
    // size hints.
    int needed = 0;
    for (int s = 0; s < model->columnCount(); ++s) {
      TDBGridColumn* c = grid->Column(ModelFieldName(model, s));
      if (c && c->SourceColumn() == s && c->Visible && !h->isSectionHidden(s))
        needed += std::max(c->Width > 0 ? c->Width : h->defaultSectionSize(),
                           titles->TitleSize(s, false).width());
    }
    titles->SetWrapTitles(grid->FitWidth() > 0 && needed > grid->FitWidth());
  }
  // One shown column: Base is the width it never goes below, Wanted is the base widened for its
  // contents and is what gets applied in the end.
  struct TFit {
    int Section, Base, Wanted;
  };
  std::vector<TFit> fits;
  int total = 0;
  for (int s = 0; s < model->columnCount(); ++s) {
    TDBGridColumn* c = grid->Column(ModelFieldName(model, s));
    // Column() finds by name and returns the first match, so a column bound to another section has
    // to be skipped here; otherwise one column would be fitted twice.
    if (!c || c->SourceColumn() != s || !c->Visible || h->isSectionHidden(s)) continue;
    // A set width is kept, but a title is never cut.
    const int base =
        std::max(c->Width > 0 ? c->Width : h->defaultSectionSize(), h->sectionSizeHint(s));
    // For example, a declared width of 80, a title needing 95 and contents needing 500 give a base
    // of 95 and a wanted width of 400, the content limit.
    int wanted = base;
    if (rows && !c->property(kWidthFixed).toBool())
      wanted = std::max(base, std::min(view->sizeHintForColumn(s), kMaxContentWidth));
    fits.push_back({s, base, wanted});
    total += wanted;
  }
  // Over the fitting width: the contents' extra widths are capped alike, so the widest gives
  // way first; never below a column's base.
  if (const int room = grid->FitWidth(); room > 0 && total > room) {
    // The cap is found by going through the extra widths from the smallest up. With room 400,
    // three bases of 100 and extras of 10, 40 and 150, the budget is 100: 10 fits three times,
    // leaving 90, then 40 fits twice, leaving 50, and 150 does not fit, so the cap is 50. The
    // widths become 110, 140 and 150, exactly 400.
    std::vector<int> extras;
    int budget = room;
    for (const TFit& f : fits) {
      budget -= f.Base;
      extras.push_back(f.Wanted - f.Base);
    }
    std::sort(extras.begin(), extras.end());
    int cap = 0;
    // When the bases alone exceed the room, the budget is zero and so is the cap: the columns keep
    // their bases and the grid is wider than asked.
    budget = std::max(budget, 0);
    for (size_t i = 0; i < extras.size(); ++i) {
      const int left = static_cast<int>(extras.size() - i);
      if (extras[i] * left > budget) {
        // The columns not yet served share what is left equally; the division rounds down, so a
        // few pixels may stay unused but the room is not exceeded.
        cap = budget / left;
        break;
      }
      budget -= extras[i];
      cap = extras[i];
    }
    for (TFit& f : fits) f.Wanted = f.Base + std::min(f.Wanted - f.Base, cap);
  }
  for (const TFit& f : fits)
    if (h->sectionSize(f.Section) != f.Wanted) h->resizeSection(f.Section, f.Wanted);
  // Cleared only after the resizes, since sectionResized is delivered during resizeSection and its
  // handler looks at this property.
  grid->setProperty(kFitting, false);
}

}  // namespace

namespace {

// The indicator column: a narrow vertical header marking the current row.
class TDBGridIndicator : public QHeaderView {
 public:
  explicit TDBGridIndicator(QTableView* view) : QHeaderView(Qt::Vertical, view), FView(view) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
  }
  // The width does not depend on the row numbers; 12 pixels hold the triangle, which is drawn
  // between 3 and 8 pixels from the left edge.
  QSize sizeHint() const override { return {12, QHeaderView::sizeHint().height()}; }

 protected:
  // The base class is not called, so no row numbers are drawn. Sections are view rows, which is
  // why the section index can be compared directly with the current index's row.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (FView->currentIndex().isValid() && FView->currentIndex().row() == logicalIndex) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(palette().text());
      const int cy = rect.center().y();
      const QPoint tri[3] = {
          {rect.left() + 3, cy - 4}, {rect.left() + 8, cy}, {rect.left() + 3, cy + 4}};
      painter->drawPolygon(tri, 3);
    }
  }

 private:
  QTableView* FView;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TDBGridView::TDBGridView(TDBGrid* grid) : QTableView(grid), FGrid(grid) {
  // The view takes ownership of the header. It has to be installed before the next line, which
  // sets the row height on whichever vertical header the view has.
  setVerticalHeader(new TDBGridIndicator(this));
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setWordWrap(false);
}

// While a cell editor is open every key goes to the base class. Otherwise the grid's own keys come
// first, and an event left ignored travels on to the parent widget, so that a surrounding dialog
// can react to Enter or Escape.
void TDBGridView::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool editing = state() == QAbstractItemView::EditingState;
  if (!editing) {
    switch (event->key()) {
      case Qt::Key_F:
        if (ctrl) {
          FGrid->FSearchPanel->show();
          FGrid->FSearchEdit->setFocus();
          FGrid->FSearchEdit->selectAll();
          return;
        }
        break;
      case Qt::Key_Insert:
        // The key counts as handled even when InsertRow returns false.
        if (!event->modifiers() && !FGrid->ReadOnly()) {
          FGrid->InsertRow();
          return;
        }
        break;
      case Qt::Key_Delete:
        // Only Ctrl+Delete removes a row; a plain Delete goes on to the base class.
        if (ctrl && !FGrid->ReadOnly()) {
          FGrid->DeleteRow();
          return;
        }
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (ctrl) {
          const TDBGridColumn* c = currentIndex().isValid()
                                       ? FGrid->Proxy()->ColumnAt(currentIndex().column())
                                       : nullptr;
          // Ctrl+Enter is the keyboard's way to press the cell's ellipsis button; in other columns
          // it is passed on to the parent.
          if (c && c->ButtonStyle == TColumnButton::Ellipsis) {
            FGrid->PressCellButton(currentIndex());
            return;
          }
          event->ignore();
          return;
        }
        // Calling edit() opens the editor whatever the view's edit triggers are, so the read-only
        // state has to be tested here as well.
        if (!event->modifiers() && currentIndex().isValid() &&
            (model()->flags(currentIndex()) & Qt::ItemIsEditable) && !FGrid->ReadOnly()) {
          edit(currentIndex());
          return;
        }
        event->ignore();
        return;
      case Qt::Key_Escape:
        event->ignore();
        return;
      default:
        break;
    }
  }
  QTableView::keyPressEvent(event);
}

// Announces a change of row, not of column, so moving sideways within a row emits nothing. The row
// sent is the source row, or -1 when there is no current cell.
void TDBGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.row() != previous.row()) {
    // The indicator draws its triangle from the view's current index and would go on showing the
    // old row without a repaint.
    verticalHeader()->viewport()->update();
    viewport()->update();
    const int src = current.isValid() ? FGrid->ViewModel()->ToSource(current).row() : -1;
    emit FGrid->CurrentRowChanged(src);
  }
}

void TDBGridView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  // The footer is a separate widget that does not scroll with the view, so a sideways scroll has
  // to redraw it to keep it under the columns.
  if (dx != 0) FGrid->FFooter->update();
}

// ---------------------------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent) : QFrame(parent) {
  FProxy = new TDBGridProxy(this);
  FViewModel = new TDBGridViewModel(FProxy, this);
  FSums = new TGridSums(this);

  FSearchPanel = new QWidget(this);
  FSearchPanel->setObjectName(QStringLiteral("searchPanel"));
  auto* sl = new QHBoxLayout(FSearchPanel);
  sl->setContentsMargins(2, 2, 2, 2);
  sl->addWidget(new QLabel(QStringLiteral("Пошук:"), FSearchPanel));
  FSearchEdit = new QLineEdit(FSearchPanel);
  FSearchEdit->setObjectName(QStringLiteral("searchEdit"));
  FSearchEdit->setClearButtonEnabled(true);
  // The grid's eventFilter handles Enter, F3, Escape and the up and down keys pressed in this
  // edit.
  FSearchEdit->installEventFilter(this);
  sl->addWidget(FSearchEdit, 1);
  auto* close = new QToolButton(FSearchPanel);
  close->setText(QStringLiteral("×"));
  close->setAutoRaise(true);
  sl->addWidget(close);
  connect(close, &QToolButton::clicked, this, [this] {
    // A panel shown permanently stays open and only loses its text. The clear that follows also
    // removes the highlight, through the textChanged handler.
    if (!FSearchAlways) FSearchPanel->hide();
    FSearchEdit->clear();
    FView->setFocus();
  });
  connect(FSearchEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
    FProxy->SetSearchHighlight(text);
    FView->viewport()->update();
    if (!text.isEmpty()) Search(text);
  });
  // textEdited is not emitted when code changes the text, so the clears made by the close button
  // and by Escape are caught here to drop the highlight.
  connect(FSearchEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) {
      FProxy->SetSearchHighlight({});
      FView->viewport()->update();
    }
  });
  FSearchPanel->hide();

  FView = new TDBGridView(this);
  FView->setObjectName(QStringLiteral("gridView"));
  FHeader = new TDBGridHeader(this);
  FHeader->installEventFilter(this);
  FView->setHorizontalHeader(FHeader);
  FDelegate = new TDBGridDelegate(this);
  FView->setItemDelegate(FDelegate);
  FView->setModel(FViewModel);
  // This must come after setModel, because the view creates its selection model there.
  connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // Marks are kept as source row numbers. A selected row delivers one index per column,
            // so a row of five columns gives five indexes, and the contains test keeps it to a
            // single mark.
            if (!FRowMarks) return;
            for (const QModelIndex& i : deselected.indexes())
              FMarks.removeAll(FViewModel->ToSource(i).row());
            for (const QModelIndex& i : selected.indexes()) {
              const int row = FViewModel->ToSource(i).row();
              if (row >= 0 && !FMarks.contains(row)) FMarks.append(row);
            }
          });
  // On a model reset the selection model empties itself without emitting selectionChanged, so the
  // marks would otherwise keep row numbers of the old contents.
  connect(FViewModel, &QAbstractItemModel::modelReset, this, [this] { FMarks.clear(); });
  FFooter = new TDBGridFooter(this);
  FFooter->hide();
  // Fitting reads this many rows of a column, so that a long list opens at once.
  FHeader->setResizeContentsPrecision(100);
  // Only rows inserted at the top cause a fit. Batches appended to a filled list do not, so widths
  // stay steady while it grows.
  connect(FViewModel, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first) {
            if (first == 0) FitColumns(this);
          });
  connect(FViewModel, &QAbstractItemModel::modelReset, this, [this] { FitColumns(this); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FSearchPanel);
  layout->addWidget(FView, 1);
  layout->addWidget(FFooter);
  setFocusProxy(FView);

  connect(FHeader, &QHeaderView::sectionClicked, this, &TDBGrid::OnSectionClicked);
  connect(FHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    FFooter->update();
    // Past this test the resize is the user's. The width is remembered and marked as fixed, so
    // later fits no longer widen the column for its contents.
    if (FApplying || property(kFitting).toBool()) return;
    // Hiding a section reports a size of zero, which must not replace the remembered width.
    if (TDBGridColumn* c = FProxy->ColumnAt(logical); c && size > 0) {
      c->Width = size;
      c->setProperty(kWidthFixed, true);
    }
  });
  connect(FHeader, &QHeaderView::sectionMoved, this, [this] {
    FFooter->update();
    if (FApplying) return;
    // The user dragged a title: the declared order follows the shown order.
    std::stable_sort(FColumns.begin(), FColumns.end(), [this](TDBGridColumn* a, TDBGridColumn* b) {
      // Columns whose field the model lacks have no visual place; they sort to the end and, the
      // sort being stable, keep their order among themselves.
      const int va = a->SourceColumn() < 0 ? INT_MAX : FHeader->visualIndex(a->SourceColumn());
      const int vb = b->SourceColumn() < 0 ? INT_MAX : FHeader->visualIndex(b->SourceColumn());
      return va < vb;
    });
    emit LayoutChanged();
  });
  connect(FSums, &TGridSums::SumsChanged, FFooter, qOverload<>(&QWidget::update));
  // Filtering or sorting starts or ends: the view switches between the source and the proxy
  // and keeps its current cell.
  connect(FProxy, &TDBGridProxy::ActiveChanged, this, [this] {
    // The current cell is taken in source terms before Follow switches models, as a view index may
    // mean another cell afterwards. If the row no longer passes the filter, FromSource finds
    // nothing and no cell is restored.
    const QModelIndex current = FViewModel->ToSource(FView->currentIndex());
    FViewModel->Follow();
    if (current.isValid()) {
      const QModelIndex v = FViewModel->FromSource(current);
      if (v.isValid()) FView->setCurrentIndex(v);
    }
  });
  connect(FProxy, &TDBGridProxy::FiltersChanged, this, [this] {
    // Without filters every row counts and no predicate runs per row.
    if (FProxy->HasFilters())
      FSums->SetAcceptRow([this](int row) { return FProxy->AcceptsSourceRow(row); });
    else
      FSums->SetAcceptRow({});
    // The row predicate has to be replaced before this call, as the sums are recounted with it.
    FSums->Refilter();
    // When the filter has removed the current row, the first remaining one becomes current, so
    // whoever follows CurrentRowChanged gets a row again.
    if (!FView->currentIndex().isValid() && FViewModel->rowCount() > 0)
      FView->setCurrentIndex(FViewModel->index(0, 0));
  });
  connect(FView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    emit DoubleClicked(FViewModel->ToSource(index).row());
  });
  connect(this, &TDBGrid::CurrentRowChanged, this, [this](int row) {
    // The slot is called by name, so the model needs no particular base class. FSyncingModelRow is
    // set while the grid follows the model, and keeps the row from being sent straight back.
    if (FModelHasRow && !FSyncingModelRow && row >= 0)
      QMetaObject::invokeMethod(FModel.data(), "SetCurrentRow", Qt::DirectConnection,
                                Q_ARG(int, row));
    if (FLink && !FSyncingLink && row >= 0) {
      FSyncingLink = true;
      // A link that refuses the move keeps its own row, and the view goes back to it. That sends
      // CurrentRowChanged again, inside this call, but with FSyncingLink set the link is not asked
      // a second time.
      if (!FLink->SetRow(row)) SetCurrentSourceRow(FLink->Row());
      FSyncingLink = false;
    }
  });
  // The corner button opens the grid menu instead of selecting everything.
  if (auto* corner = FView->findChild<QAbstractButton*>()) {
    // QTableView offers no accessor for its corner button, so it is found by type. Its connection
    // to the view, which selects everything, has to go before the menu takes the click.
    disconnect(corner, nullptr, FView, nullptr);
    connect(corner, &QAbstractButton::clicked, this, &TDBGrid::ShowIndicatorMenu);
    corner->setToolTip(QStringLiteral("Меню"));
  }
}

TDBGrid::~TDBGrid() = default;

// The proxy, the view model and the sums get the new model before the columns are applied, since
// ApplyColumns works through them. The old model is only disconnected, not deleted. A null model
// is allowed and leaves the grid without fields.
void TDBGrid::SetModel(QAbstractItemModel* model) {
  if (FModel) disconnect(FModel, nullptr, this, nullptr);
  FModel = model;
  FFieldTypes.clear();
  FProxy->setSourceModel(model);
  FViewModel->Follow();
  FSums->SetModel(model);
  if (model) {
    connect(model, &QAbstractItemModel::modelReset, this, &TDBGrid::OnModelShapeChanged);
    connect(model, &QAbstractItemModel::columnsInserted, this, &TDBGrid::OnModelShapeChanged);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &TDBGrid::OnModelShapeChanged);
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
      // Titles may come from the model's header, so a change of horizontal header data reapplies
      // the columns; vertical header changes do not matter here.
      if (o == Qt::Horizontal) OnModelShapeChanged();
    });
  }
  const QMetaObject* mo = model ? model->metaObject() : nullptr;
  // A model takes part in keeping the current row only if it has both the signal and the method,
  // looked up by these exact signatures. With just one of them the grid leaves the model's row
  // alone.
  const int rowSignal = mo ? mo->indexOfSignal("CurrentRowChanged(int)") : -1;
  FModelHasRow = rowSignal >= 0 && mo->indexOfMethod("SetCurrentRow(int)") >= 0;
  if (FModelHasRow)
    connect(model, mo->method(rowSignal), this,
            metaObject()->method(metaObject()->indexOfSlot("FollowModelRow(int)")));
  OnModelShapeChanged();
  if (FViewModel->rowCount() > 0)
    FView->setCurrentIndex(FViewModel->index(0, FView->horizontalHeader()->logicalIndex(0)));
}

// Field types are cached by column number, and after a change of shape the same number may stand
// for another field.
void TDBGrid::OnModelShapeChanged() {
  FFieldTypes.clear();
  ApplyColumns();
}

void TDBGrid::RebuildFieldNames() {
  QStringList names;
  const int n = FModel ? FModel->columnCount() : 0;
  for (int c = 0; c < n; ++c) names << ModelFieldName(FModel, c);
  FProxy->SetFieldNames(names);
}

// The grid owns the returned column. It is applied before the caller can set anything more on it,
// so settings such as Visible need another ApplyColumns to take effect. The first declared column
// also deletes all automatic ones, so pointers to those must not be kept.
TDBGridColumn* TDBGrid::AddColumn(const QString& field, const QString& title, int width) {
  auto* c = new TDBGridColumn(field, this);
  c->Title = title;
  c->Width = width;
  FColumns.append(c);
  ApplyColumns();
  return c;
}

// Compares names without regard to case and returns the first match, declared columns before
// automatic ones, or null when there is none.
TDBGridColumn* TDBGrid::Column(const QString& field) const {
  for (TDBGridColumn* c : FColumns)
    if (c->FieldName.compare(field, Qt::CaseInsensitive) == 0) return c;
  for (TDBGridColumn* c : FAutoColumns)
    if (c->FieldName.compare(field, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TDBGrid::ClearColumns() {
  qDeleteAll(FColumns);
  FColumns.clear();
  ApplyColumns();
}

void TDBGrid::SetColumns(const QList<TColumnDecl>& columns) {
  // All declarations are checked before anything is deleted, so a throw leaves the present columns
  // untouched.
  for (const TColumnDecl& d : columns)
    if (d.Keys.size() != d.Picks.size())
      throw std::invalid_argument(
          ("pick list of column " + d.Field + " has keys and labels of different counts")
              .toStdString());
  qDeleteAll(FColumns);
  FColumns.clear();
  for (const TColumnDecl& d : columns) {
    auto* c = new TDBGridColumn(d.Field, this);
    c->Title = d.Caption;
    c->Width = d.Width;
    c->DefaultVisible = d.DefaultVisible;
    c->Visible = d.Visible;
    c->DisplayFormat = d.Format;
    c->KeyList = d.Keys;
    c->PickList = d.Picks;
    if (d.LookupModel) c->SetLookup(d.LookupModel, d.LookupKey, d.LookupResult);
    c->Footer = d.Footer;
    c->CheckBox = d.CheckBox;
    c->ReadOnly = d.ReadOnly;
    FColumns.append(c);
  }
  ApplyColumns();
}

// Brings the header into line with the columns: binds each column to its field, then sets order,
// visibility and width, and puts the current cell back. Calls made while it runs return at once,
// and FApplying also tells the header's handlers that these moves and resizes are not the user's.
void TDBGrid::ApplyColumns() {
  if (FApplying) return;
  FApplying = true;
  RebuildFieldNames();
  const int n = FModel ? FModel->columnCount() : 0;
  // Without declared columns every field gets an automatic one.
  QList<TDBGridColumn*> columns = FColumns;
  if (FColumns.isEmpty()) {
    QList<TDBGridColumn*> autos;
    for (int s = 0; s < n; ++s) {
      const QString name = ModelFieldName(FModel, s);
      TDBGridColumn* c = nullptr;
      // An automatic column is reused when its field is still there, so its width, title and
      // footer survive a model reset; those whose field has gone are deleted below.
      for (TDBGridColumn* a : FAutoColumns)
        if (a->FieldName == name) c = a;
      if (!c) c = new TDBGridColumn(name, this);
      autos.append(c);
    }
    for (TDBGridColumn* a : FAutoColumns)
      if (!autos.contains(a)) delete a;
    FAutoColumns = autos;
    columns = autos;
  } else {
    qDeleteAll(FAutoColumns);
    FAutoColumns.clear();
  }
  // One slot per model column. A slot stays null for a field without a column, and that section is
  // hidden further down; when two columns name the same field, the later one holds the slot.
  std::vector<TDBGridColumn*> bySource(static_cast<size_t>(n), nullptr);
  for (TDBGridColumn* c : columns) {
    c->FSourceColumn = ModelFieldColumn(FModel, c->FieldName);
    if (c->FSourceColumn >= 0) {
      bySource[static_cast<size_t>(c->FSourceColumn)] = c;
      c->FModelTitle =
          FModel->headerData(c->FSourceColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    }
  }
  // The current cell is remembered as source row and column before the view model is refreshed,
  // since view positions may not hold afterwards.
  const QModelIndex current = FView->currentIndex();
  const int currentRow = current.isValid() ? FViewModel->ToSource(current).row() : -1;
  const int currentCol = current.isValid() ? FViewModel->ToSource(current).column() : -1;
  FProxy->SetColumns(bySource);
  FViewModel->Refresh();
  QHeaderView* h = FView->horizontalHeader();
  int visual = 0;
  for (TDBGridColumn* c : columns) {
    const int s = c->SourceColumn();
    if (s < 0) continue;
    // Each column bound to a field moves to the next visual place. With fields A, B, C and
    // declared columns C, A, moving C to 0 gives C, A, B, and A already stands at 1; B is pushed
    // to the end and then hidden.
    h->moveSection(h->visualIndex(s), visual++);
    h->setSectionHidden(s, !c->Visible);
    if (c->Visible) h->resizeSection(s, c->Width > 0 ? c->Width : h->defaultSectionSize());
  }
  for (int s = 0; s < n; ++s)
    if (!bySource[static_cast<size_t>(s)]) h->setSectionHidden(s, true);
  // The fit starts from the widths just set and still runs under FApplying.
  FitColumns(this);
  FHeader->SyncEditors();
  FApplying = false;
  // Comes after the binding above, because the sums are chosen by each column's fresh source
  // column.
  UpdateSumColumns();
  // The model may have fewer rows than before, so the remembered row is checked before an index is
  // made from it.
  if (currentRow >= 0 && currentRow < (FModel ? FModel->rowCount() : 0)) {
    const QModelIndex p = FViewModel->FromSource(FModel->index(currentRow, currentCol));
    if (p.isValid()) FView->setCurrentIndex(p);
  }
  FFooter->update();
}

// A hidden footer leaves the list of summed columns empty, so no totals are kept for it. An
// unchanged list is not handed over again.
void TDBGrid::UpdateSumColumns() {
  QList<int> sums;
  for (const TDBGridColumn* c : FColumns)
    if (c->Footer != TColumnFooter::None && c->SourceColumn() >= 0) sums << c->SourceColumn();
  for (const TDBGridColumn* c : FAutoColumns)
    if (c->Footer != TColumnFooter::None && c->SourceColumn() >= 0) sums << c->SourceColumn();
  if (!FFooterVisible) sums.clear();
  if (sums != FSums->Columns()) FSums->SetColumns(sums);
}

// The triggers stop editing started by typing or double-click; InsertRow, DeleteRow and the view's
// key handling test the flag themselves.
void TDBGrid::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  FView->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::DoubleClicked |
                                        QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed);
}

QLineEdit* TDBGrid::FilterEdit(const QString& field) const {
  return FHeader->Editor(ModelFieldColumn(FModel, field));
}

void TDBGrid::SetFilterRowVisible(bool visible) {
  FHeader->SetFilterVisible(visible);
  emit LayoutChanged();
}

bool TDBGrid::FilterRowVisible() const { return FHeader->FilterVisible(); }

void TDBGrid::SetColumnFilter(const QString& field, const QString& text) {
  const int s = ModelFieldColumn(FModel, field);
  if (s < 0) return;
  if (QLineEdit* e = FHeader->Editor(s)) {
    // With the edit's signals blocked, the text reaches the proxy only through the call below,
    // once.
    const QSignalBlocker block(e);
    e->setText(text);
  }
  FProxy->SetColumnFilter(s, text);
}

QString TDBGrid::ColumnFilter(const QString& field) const {
  return FProxy->ColumnFilter(ModelFieldColumn(FModel, field));
}

// The edits are emptied silently and the filters dropped in one call, so the rows are not filtered
// anew for every column.
void TDBGrid::ClearColumnFilters() {
  for (int s = 0; s < FHeader->count(); ++s)
    if (QLineEdit* e = FHeader->Editor(s)) {
      const QSignalBlocker block(e);
      e->clear();
    }
  FProxy->ClearFilters();
}

// Sets the lasting choice that GetLayout reports. Ctrl+F shows the panel without changing it, so a
// panel opened that way is hidden again by Escape or the close button.
void TDBGrid::SetSearchPanelVisible(bool visible) {
  FSearchAlways = visible;
  FSearchPanel->setVisible(visible);
  emit LayoutChanged();
}

// Source column numbers of the shown sections from left to right; Search relies on this order to
// find the leftmost match in a row.
QList<int> TDBGrid::VisualSourceColumns() const {
  QList<int> out;
  const QHeaderView* h = FView->horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int s = h->logicalIndex(v);
    if (!h->isSectionHidden(s)) out << s;
  }
  return out;
}

// Looks at the shown rows one after another from the current one, wraps round at the end and stops
// at the first row with a match. Each row yields only its leftmost match, so searching on skips
// further matches in the same row. Beeps when nothing is found, but not for an empty text or an
// empty grid.
bool TDBGrid::Search(const QString& text, bool fromNext, bool backwards) {
  const int rows = FViewModel->rowCount();
  if (text.isEmpty() || rows == 0) return false;
  const QList<int> columns = VisualSourceColumns();
  const int start = FView->currentIndex().isValid() ? FView->currentIndex().row() : 0;
  for (int i = 0; i < rows; ++i) {
    const int step = fromNext ? i + 1 : i;
    // Adding rows keeps the remainder from going negative: with 5 rows, start 1 and a backward
    // step of 2, -1 becomes 4, the last row. With fromNext the steps run from 1 to the row count,
    // so the starting row is tried last.
    const int r = backwards ? ((start - step) % rows + rows) % rows : (start + step) % rows;
    const int src = FViewModel->ToSource(FViewModel->index(r, 0)).row();
    for (int s : columns) {
      if (FProxy->SourceDisplayText(src, s).contains(text, Qt::CaseInsensitive)) {
        FView->setCurrentIndex(FViewModel->index(r, s));
        FView->scrollTo(FViewModel->index(r, s));
        return true;
      }
    }
  }
  QApplication::beep();
  return false;
}

// Returns true for keys it has dealt with, which then do not reach the edit. A filter runs before
// the header gets its event, so the refit is queued to run once the header has processed it.
bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
  // A new font (the settings' grid font size) or the first show changes what the titles need.
  if (watched == FHeader && (event->type() == QEvent::FontChange || event->type() == QEvent::Show))
    QMetaObject::invokeMethod(
        this, [this] { FitColumns(this); }, Qt::QueuedConnection);
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (watched == FSearchEdit) {
      switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          Search(FSearchEdit->text(), true, ke->modifiers() & Qt::ShiftModifier);
          return true;
        case Qt::Key_F3:
          Search(FSearchEdit->text(), true, ke->modifiers() & Qt::ShiftModifier);
          return true;
        case Qt::Key_Escape:
          FSearchEdit->clear();
          if (!FSearchAlways) FSearchPanel->hide();
          FView->setFocus();
          return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
          // The key is passed on after the focus moves, so the same press already moves the
          // current row.
          FView->setFocus();
          QApplication::sendEvent(FView, event);
          return true;
        default:
          break;
      }
    } else if (qobject_cast<QLineEdit*>(watched) && watched->parent() == FHeader->viewport()) {
      // Here the key only moves the focus to the view and is used up, unlike the search edit's
      // arrow keys; Escape below empties the filter and leaves the focus in it.
      if (ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
        FView->setFocus();
        return true;
      }
      if (ke->key() == Qt::Key_Escape) {
        static_cast<QLineEdit*>(watched)->clear();
        return true;
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TDBGrid::SetFooterVisible(bool visible) {
  FFooterVisible = visible;
  FFooter->setVisible(visible);
  UpdateSumColumns();
}

// Gives a sum footer to columns holding doubles or number-like custom types; plain integer columns
// are left out. It never removes a footer that is already set, and the totals show only while the
// footer is visible.
void TDBGrid::SumNumericColumns(const QStringList& except) {
  const int rows = FModel ? qMin(FModel->rowCount(), 50) : 0;
  const QList<TDBGridColumn*> all = FColumns.isEmpty() ? FAutoColumns : FColumns;
  for (TDBGridColumn* c : all) {
    if (c->SourceColumn() < 0 || except.contains(c->FieldName, Qt::CaseInsensitive)) continue;
    const int type = FieldType(c->SourceColumn());
    bool number = type == QMetaType::Double || (type >= QMetaType::User && rows > 0);
    // A custom type does not tell whether it is numeric, so up to 50 rows are tried until one
    // holds a number. Without rows such a column gets no sum, so the data should be loaded before
    // this call.
    if (type >= QMetaType::User) {
      number = false;
      for (int r = 0; r < rows && !number; ++r)
        number = GridFormat::IsNumber(FModel->index(r, c->SourceColumn()).data(Qt::EditRole));
    }
    // Columns with a pick list or lookup hold keys that stand for labels, and adding up keys would
    // mean nothing.
    if (number && !c->HasPickList() && !c->HasLookup()) c->Footer = TColumnFooter::Sum;
  }
  UpdateSumColumns();
  FFooter->update();
}

// Keeps a handler that brings in the remaining rows. Sum and FooterText run it before they read a
// total; an empty function means that nothing is pending.
void TDBGrid::SetRowsPending(std::function<void()> complete) {
  FCompleteRows = std::move(complete);
  FFooter->update();
}

namespace {
// The argument refers to the grid's own member, so the copy keeps the callable alive if that
// member is cleared while it runs.
void CompletePendingRows(const std::function<void()>& pending) {
  if (!pending) return;
  const std::function<void()> complete = pending;  // completing clears the grid's handler
  complete();
}
}  // namespace

// Although const, this may first run the pending-rows handler, so it can take a while and the
// model may have grown when it returns.
TGridSum TDBGrid::Sum(const QString& field) const {
  CompletePendingRows(FCompleteRows);
  return FSums->Sum(ModelFieldColumn(FModel, field));
}

// Gives an empty text for an unknown column, one without a footer, or one not being summed, which
// includes every column while the footer is hidden.
QString TDBGrid::FooterText(const QString& field) const {
  CompletePendingRows(FCompleteRows);
  const TDBGridColumn* c = Column(field);
  if (!c || c->Footer == TColumnFooter::None || !FSums->HasColumn(c->SourceColumn())) return {};
  // Without a display format the sum's text has a dot, which is replaced by the locale's
  // separator: 12.50 reads 12,50 where the locale uses a comma.
  const TGridSum s = FSums->Sum(c->SourceColumn());
  if (c->Footer == TColumnFooter::Count) return QString::number(s.Count);
  // Fixed-point sums keep the scale of their column unless a format says otherwise.
  if (c->DisplayFormat.isEmpty())
    return (s.Scale >= 0 ? s.ToScaledText() : s.ToDecimalText())
        .replace(u'.', QLocale().decimalPoint());
  return GridFormat::FormatNumberText(s.ToDecimalText(), c->DisplayFormat);
}

// Fields the model does not have are dropped. The header can mark only one section, so the
// indicator shows the first key even when several are in force; an empty list ends sorting and
// hides it.
void TDBGrid::SetSort(const QList<QPair<QString, Qt::SortOrder>>& fields) {
  QList<TSortKey> keys;
  for (const auto& [field, order] : fields) {
    const int s = ModelFieldColumn(FModel, field);
    if (s >= 0) keys.append({s, order});
  }
  FProxy->SetSortKeys(keys);
  QHeaderView* h = FView->horizontalHeader();
  h->setSortIndicatorShown(!keys.isEmpty());
  if (!keys.isEmpty()) h->setSortIndicator(keys.first().SourceColumn, keys.first().Order);
}

QList<QPair<QString, Qt::SortOrder>> TDBGrid::Sort() const {
  QList<QPair<QString, Qt::SortOrder>> out;
  for (const TSortKey& k : FProxy->SortKeys())
    out.append({ModelFieldName(FModel, k.SourceColumn), k.Order});
  return out;
}

// A plain click sorts by that column alone, and Ctrl adds a column or reverses it in place. From A
// ascending, a click on A gives A descending, Ctrl and a click on B give A descending, B
// ascending, and a plain click on C leaves C ascending. Clicks never return to the unsorted state.
void TDBGrid::OnSectionClicked(int logical) {
  const QString field = ModelFieldName(FModel, logical);
  QList<QPair<QString, Qt::SortOrder>> keys = Sort();
  const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
  int found = -1;
  for (int i = 0; i < keys.size(); ++i)
    if (keys[i].first.compare(field, Qt::CaseInsensitive) == 0) found = i;
  if (add) {
    if (found >= 0)
      keys[found].second =
          keys[found].second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
      keys.append({field, Qt::AscendingOrder});
  } else {
    const Qt::SortOrder order = found >= 0 && keys[found].second == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    keys = {{field, order}};
  }
  SetSort(keys);
}

void TDBGrid::SetAlternatingRows(bool on) { FView->setAlternatingRowColors(on); }

void TDBGrid::SetCellStyleHandler(TCellStyleHandler handler) {
  FProxy->SetCellStyleHandler(std::move(handler));
  FView->viewport()->update();
}

TCellStyleHandler TDBGrid::CellStyleHandler() const { return FProxy->CellStyleHandler(); }

// An invalid colour removes the setting and returns the title to its normal look; the colour is
// stored under the source column number.
void TDBGrid::SetTitleColor(const QString& field, const QColor& color) {
  const int s = ModelFieldColumn(FModel, field);
  if (s < 0) return;
  if (color.isValid())
    FProxy->TitleColors.insert(s, color);
  else
    FProxy->TitleColors.remove(s);
  FHeader->viewport()->update();
}

void TDBGrid::ShowIndicatorMenu() {
  // The signal goes out before the menu is tested and opened, so a directly connected receiver can
  // still set or fill it.
  emit IndicatorMenuRequested();
  if (FIndicatorMenu) {
    const QPoint at = FView->mapToGlobal(QPoint(0, FView->horizontalHeader()->height()));
    FIndicatorMenu->popup(at);
  }
}

// Orders are positions in the column list, which follows the shown order as far as declared
// columns are dragged. The search panel is reported by its lasting setting, not by whether it
// happens to be open.
TGridLayout TDBGrid::GetLayout() const {
  TGridLayout layout;
  layout.VisibleFilter = FilterRowVisible();
  layout.VisibleSearch = FSearchAlways;
  const QList<TDBGridColumn*> all = FColumns.isEmpty() ? FAutoColumns : FColumns;
  for (int i = 0; i < all.size(); ++i) {
    const TDBGridColumn* c = all[i];
    TGridColumnLayout l;
    l.FieldName = c->FieldName;
    l.Title = c->Caption();
    l.Width = c->Width;
    l.Order = i;
    l.Visible = c->Visible;
    layout.Columns.append(l);
  }
  return layout;
}

// Settings missing from the layout stay as they are, and columns it names that the grid lacks are
// skipped. Without declared columns it works on the automatic ones, which exist only once a model
// is set.
void TDBGrid::SetLayout(const TGridLayout& layout) {
  if (layout.VisibleFilter) FHeader->SetFilterVisible(*layout.VisibleFilter);
  // This call emits LayoutChanged itself, so listeners may hear the signal before the columns have
  // changed, and once more at the end.
  if (layout.VisibleSearch) SetSearchPanelVisible(*layout.VisibleSearch);
  QList<TDBGridColumn*>& all = FColumns.isEmpty() ? FAutoColumns : FColumns;
  // Each column starts with its present place, and stored orders replace it. With A, B, C at 0, 1,
  // 2 and only C stored, at 0, the sort gives A, C, B, because A and C tie.
  QHash<TDBGridColumn*, int> order;
  for (int i = 0; i < all.size(); ++i) order.insert(all[i], i);
  for (const TGridColumnLayout& l : layout.Columns) {
    TDBGridColumn* c = Column(l.FieldName);
    if (!c) continue;
    if (l.Title) c->Title = *l.Title;
    if (l.Width) {
      // The default layer stores the declared widths: only another width is someone's choice.
      if (*l.Width != c->Width) c->setProperty(kWidthFixed, true);
      c->Width = *l.Width;
    }
    if (l.Visible) c->Visible = *l.Visible;
    if (l.Order) order[c] = *l.Order;
  }
  // A column with a stored order goes to that place; ties keep the declared order.
  std::stable_sort(all.begin(), all.end(),
                   [&order](TDBGridColumn* a, TDBGridColumn* b) { return order[a] < order[b]; });
  ApplyColumns();
  emit LayoutChanged();
}

// Records each column's title, width, place and visibility once; later calls leave recorded
// columns alone. The first call therefore has to come before a stored layout or the user changes a
// column, or the changed values count as the declared ones.
void TDBGrid::CatchDeclared() {
  const QList<TDBGridColumn*>& all = FColumns.isEmpty() ? FAutoColumns : FColumns;
  for (int i = 0; i < all.size(); ++i) {
    TDBGridColumn* c = all[i];
    if (!c->FDeclared) {
      c->FDeclared = true;
      c->FDeclaredTitle = c->Title;
      c->FDeclaredWidth = c->Width;
      c->FDeclaredOrder = i;
      // Hidden by either flag is hidden by default, in the column manager's "typical" too.
      c->DefaultVisible = c->Visible && c->DefaultVisible;
      c->FDeclaredVisible = c->DefaultVisible;
    }
  }
}

TGridLayout TDBGrid::DeclaredLayout() {
  CatchDeclared();
  TGridLayout layout;
  for (const TDBGridColumn* c : FColumns.isEmpty() ? FAutoColumns : FColumns) {
    TGridColumnLayout l;
    l.FieldName = c->FieldName;
    l.Title = c->FDeclaredTitle;
    l.Width = c->FDeclaredWidth;
    l.Order = c->FDeclaredOrder;
    l.Visible = c->FDeclaredVisible;
    layout.Columns.append(l);
  }
  // The column list may have been reordered since the declared places were recorded, so they are
  // sorted here. Order is set for every entry above and can be dereferenced.
  std::stable_sort(
      layout.Columns.begin(), layout.Columns.end(),
      [](const TGridColumnLayout& a, const TGridColumnLayout& b) { return *a.Order < *b.Order; });
  return layout;
}

// Restores the columns only; filters, sorting and the search panel stay as they are.
void TDBGrid::RestoreDeclaredLayout() {
  CatchDeclared();
  QList<TDBGridColumn*>& all = FColumns.isEmpty() ? FAutoColumns : FColumns;
  for (TDBGridColumn* c : all) {
    c->Title = c->FDeclaredTitle;
    c->Width = c->FDeclaredWidth;
    c->Visible = c->FDeclaredVisible;
    // With the mark gone, the fit in ApplyColumns may widen the column for its contents again.
    c->setProperty(kWidthFixed, false);
  }
  std::stable_sort(all.begin(), all.end(), [](TDBGridColumn* a, TDBGridColumn* b) {
    return a->FDeclaredOrder < b->FDeclaredOrder;
  });
  ApplyColumns();
  emit LayoutChanged();
}

// Marking is the view's own row selection: in this mode each click switches one row on or off. The
// old selection and marks are dropped first, since they belong to the other mode.
void TDBGrid::SetRowMarks(bool on) {
  FView->clearSelection();
  FMarks.clear();
  FRowMarks = on;
  FView->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  FView->setSelectionMode(on ? QAbstractItemView::MultiSelection
                             : QAbstractItemView::SingleSelection);
}

// Changes the selection and leaves the mark list to the selectionChanged handler, so the two stay
// in step. A row hidden by a filter has no view index, so the call does nothing for it.
void TDBGrid::SetRowMarked(int sourceRow, bool marked) {
  if (!FRowMarks || !FModel || sourceRow < 0 || sourceRow >= FModel->rowCount()) return;
  const QModelIndex p = FViewModel->FromSource(FModel->index(sourceRow, 0));
  if (!p.isValid()) return;
  FView->selectionModel()->select(
      p, (marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
             QItemSelectionModel::Rows);
}

void TDBGrid::ClearMarks() {
  FView->clearSelection();
  FMarks.clear();
}

int TDBGrid::CurrentSourceRow() const {
  const QModelIndex i = FView->currentIndex();
  return i.isValid() ? FViewModel->ToSource(i).row() : -1;
}

// Keeps the current column, or takes the first section when there is no current cell. Returns
// false for a row out of range or hidden by a filter, and the current cell then stays.
bool TDBGrid::SetCurrentSourceRow(int sourceRow) {
  if (!FModel || sourceRow < 0 || sourceRow >= FModel->rowCount()) return false;
  const int column = FView->currentIndex().isValid()
                         ? FViewModel->ToSource(FView->currentIndex()).column()
                         : FView->horizontalHeader()->logicalIndex(0);
  // logicalIndex gives -1 when the header has no sections, so the column is held at zero or above.
  const QModelIndex p = FViewModel->FromSource(FModel->index(sourceRow, qMax(0, column)));
  if (!p.isValid()) return false;
  // Moving never marks a row: marks are the user's clicks.
  if (FRowMarks)
    FView->selectionModel()->setCurrentIndex(p, QItemSelectionModel::NoUpdate);
  else
    FView->setCurrentIndex(p);
  FView->scrollTo(p);
  return true;
}

// SetModel looks this slot up by name and signature, so renaming it breaks the connection without
// a compile error. The flag keeps the resulting CurrentRowChanged from going back to the model.
void TDBGrid::FollowModelRow(int sourceRow) {
  if (sourceRow < 0 || sourceRow == CurrentSourceRow()) return;
  FSyncingModelRow = true;
  SetCurrentSourceRow(sourceRow);
  FSyncingModelRow = false;
}

QString TDBGrid::CurrentField() const {
  const QModelIndex i = FView->currentIndex();
  return i.isValid() ? ModelFieldName(FModel, FViewModel->ToSource(i).column()) : QString();
}

void TDBGrid::SetCurrentField(const QString& field) {
  const int s = ModelFieldColumn(FModel, field);
  if (s < 0) return;
  const int row = FView->currentIndex().isValid() ? FView->currentIndex().row() : 0;
  if (row < FViewModel->rowCount()) FView->setCurrentIndex(FViewModel->index(row, s));
}

// Searches the shown rows from the top, so rows hidden by a filter are not found, and keeps the
// current column when it moves.
bool TDBGrid::Locate(const QString& field, const QVariant& value) {
  const int s = ModelFieldColumn(FModel, field);
  if (s < 0) return false;
  for (int r = 0; r < FViewModel->rowCount(); ++r) {
    const QVariant v = FViewModel->index(r, s).data(Qt::EditRole);
    // Values of different types can still match: numbers by their decimal text, others by their
    // string form. The null test keeps the string comparison from taking a null cell for an empty
    // text.
    if (v == value ||
        (GridFormat::IsNumber(v) && GridFormat::IsNumber(value) &&
         GridFormat::DecimalText(v) == GridFormat::DecimalText(value)) ||
        (!v.isNull() && v.toString() == value.toString())) {
      FView->setCurrentIndex(FViewModel->index(
          r, FView->currentIndex().isValid() ? FView->currentIndex().column() : s));
      FView->scrollTo(FView->currentIndex());
      return true;
    }
  }
  return false;
}

int TDBGrid::VisibleRowCount() const { return FViewModel->rowCount(); }

// Keeps the grid and the link on the same row in both directions, with FSyncingLink stopping each
// side from echoing the other. On attaching, the link's row wins if it has one. The previous link
// is only disconnected.
void TDBGrid::SetDataLink(TDataLink* link) {
  if (FLink) disconnect(FLink, nullptr, this, nullptr);
  FLink = link;
  if (!link) return;
  connect(link, &TDataLink::RowChanged, this, [this](int row) {
    if (FSyncingLink || row < 0) return;
    FSyncingLink = true;
    SetCurrentSourceRow(row);
    FSyncingLink = false;
  });
  if (link->Row() >= 0) SetCurrentSourceRow(link->Row());
}

// A link on the same model does the insertion itself. Otherwise the row goes in before the current
// one, or at the end when there is none. The result stays true even if a filter hides the new row
// and it cannot become current.
bool TDBGrid::InsertRow() {
  if (!FModel || FReadOnly) return false;
  if (FLink && FLink->Model() == FModel) return FLink->Insert();
  const int at = CurrentSourceRow() < 0 ? FModel->rowCount() : CurrentSourceRow();
  if (!FModel->insertRows(at, 1)) return false;
  SetCurrentSourceRow(at);
  return true;
}

bool TDBGrid::DeleteRow() {
  const int row = CurrentSourceRow();
  if (!FModel || FReadOnly || row < 0) return false;
  // The handler gets the source row and can veto the deletion; when none is set, the row is
  // removed without a question.
  if (OnConfirmDelete && !OnConfirmDelete(row)) return false;
  return FModel->removeRows(row, 1);
}

// Takes the type from the cache, then from the model's header, and last from the first non-null
// value in up to 200 rows. An unknown type is not cached, so a column that is still empty is
// looked at again once it has data.
int TDBGrid::FieldType(int sourceColumn) const {
  if (!FModel || sourceColumn < 0) return QMetaType::UnknownType;
  const auto it = FFieldTypes.constFind(sourceColumn);
  if (it != FFieldTypes.constEnd()) return it.value();
  bool declared = false;
  const int t = FModel->headerData(sourceColumn, Qt::Horizontal, FieldTypeRole).toInt(&declared);
  if (declared && t > 0) {
    FFieldTypes.insert(sourceColumn, t);
    return t;
  }
  const int rows = qMin(FModel->rowCount(), 200);
  for (int r = 0; r < rows; ++r) {
    const QVariant v = FModel->index(r, sourceColumn).data(Qt::EditRole);
    if (v.isValid() && !v.isNull()) {
      FFieldTypes.insert(sourceColumn, v.metaType().id());
      return v.metaType().id();
    }
  }
  return QMetaType::UnknownType;
}

// Passes the handler the source row, so it can address the model directly whatever the sorting or
// filter.
void TDBGrid::PressCellButton(const QModelIndex& proxyIndex) {
  if (!proxyIndex.isValid()) return;
  const QModelIndex src = FViewModel->ToSource(proxyIndex);
  TDBGridColumn* c = FProxy->ColumnAt(src.column());
  if (c && c->OnEditButtonClick) c->OnEditButtonClick(*c, src.row());
}

// Zero or a negative width means no limit, because FitColumns narrows columns only for a positive
// one.
void TDBGrid::SetFitWidth(int width) {
  if (width == FFitWidth) return;
  FFitWidth = width;
  FitColumns(this);
}

// The width at which all columns show without sideways scrolling. Room for the vertical scroll bar
// is counted whether or not it is shown, so its appearance does not cover the last column.
int TDBGrid::ColumnsWidth() const {
  int width = FView->horizontalHeader()->length() + 2 * FView->frameWidth() +
              FView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FView);
  if (!FView->verticalHeader()->isHidden()) width += FView->verticalHeader()->sizeHint().width();
  return width;
}
