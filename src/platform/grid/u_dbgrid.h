#pragma once
// TDBGrid: the data grid of every list, journal, report and dialog.
//
// It shows any item model that follows the dataset model's contract (u_memtable.h): declared
// columns by field name, a filter row and a search panel that work locally, footer sums kept
// incrementally, sorting by one or more columns (click a title; Ctrl+click adds a column),
// alternating rows, colours per row and cell from a handler, a menu on the indicator corner,
// column layouts for the window's settings node, and export of what is shown.
//
// Keyboard: typing or F2 starts an edit, Enter starts or ends one, Esc drops it, Insert adds a
// row, Ctrl+Delete deletes the current row (after OnConfirmDelete), Ctrl+Enter presses the
// cell's button, Ctrl+F opens the search panel (Enter or F3 finds the next match, Esc closes
// it). A typed value that does not convert keeps the editor open with the error shown in
// place; the row is not changed. Main thread only.

#include <QAbstractItemModel>
#include <QFrame>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>

#include "u_dbgridcolumn.h"
#include "u_dbgridproxy.h"
#include "u_gridsums.h"

class QLineEdit;
#include <QMenu>
#include "u_datalink.h"
class TDBGridHeader;
class TDBGridFooter;
class TDBGridDelegate;
class TDBGrid;

// The table view inside the grid; tests send their key and mouse events to it and to its
// viewport.
class TDBGridView : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGridView(TDBGrid* grid);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  TDBGrid* FGrid;
};

class TDBGrid : public QFrame {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetModel(QAbstractItemModel* model);
  QAbstractItemModel* Model() const { return FModel; }
  // Filters, sorting and the cell logic.
  TDBGridProxy* Proxy() const { return FProxy; }
  // The model the view shows (rows in shown order, columns as the source's).
  TDBGridViewModel* ViewModel() const { return FViewModel; }
  TDBGridView* View() const { return FView; }
  QLineEdit* SearchEdit() const { return FSearchEdit; }
  QLineEdit* FilterEdit(const QString& field) const;

  // Columns. Without declared columns every field of the model is shown.
  TDBGridColumn* AddColumn(const QString& field, const QString& title = {}, int width = 80);
  TDBGridColumn* Column(const QString& field) const;
  const QList<TDBGridColumn*>& Columns() const { return FColumns; }
  void ClearColumns();
  // Replaces the columns by the declared ones, in order, applied once. Throws
  // std::invalid_argument for a pick list whose keys and labels differ in number.
  void SetColumns(const QList<TColumnDecl>& columns);
  // Re-applies the columns' declarations (after changing their members).
  void ApplyColumns();
  // The width the shown columns fit their contents within (0: none): past it a column's
  // contents are cut before a title or a set width is.
  void SetFitWidth(int width);
  int FitWidth() const { return FFitWidth; }
  // The width that shows every shown column whole, beside the indicator and a vertical
  // scroll bar: a panel this wide never scrolls the grid sideways.
  int ColumnsWidth() const;

  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FReadOnly; }

  // Filter row.
  void SetFilterRowVisible(bool visible);
  bool FilterRowVisible() const;
  void SetColumnFilter(const QString& field, const QString& text);
  QString ColumnFilter(const QString& field) const;
  void ClearColumnFilters();

  // Search panel: permanently shown, or shown by Ctrl+F until Esc.
  void SetSearchPanelVisible(bool visible);
  bool SearchPanelVisible() const { return FSearchAlways; }
  // Moves to the next row (from the current one) showing text in a visible column.
  bool Search(const QString& text, bool fromNext = false, bool backwards = false);

  // Footer sums: columns whose Footer is Sum or Count.
  void SetFooterVisible(bool visible);
  bool FooterVisible() const { return FFooterVisible; }
  // Sums every numeric column but the named ones (the grid menu's sums row).
  void SumNumericColumns(const QStringList& except);
  TGridSum Sum(const QString& field) const;
  QString FooterText(const QString& field) const;
  TGridSums* Sums() const { return FSums; }
  // While rows are still due (fetched later by the owner) the footer paints no sums, and Sum and
  // FooterText call complete first, so that no partial sum passes for the total. Empty: none due.
  void SetRowsPending(std::function<void()> complete);
  bool RowsPending() const { return bool(FCompleteRows); }

  // Sorting.
  void SetSort(const QList<QPair<QString, Qt::SortOrder>>& fields);
  QList<QPair<QString, Qt::SortOrder>> Sort() const;

  void SetAlternatingRows(bool on);
  void SetCellStyleHandler(TCellStyleHandler handler);
  // The handler in place (empty when none), so that a layer can paint after the one below.
  TCellStyleHandler CellStyleHandler() const;
  void SetTitleColor(const QString& field, const QColor& color);  // invalid colour: the default

  // The indicator corner: shows menu when set and emits IndicatorMenuRequested.
  void SetIndicatorMenu(QMenu* menu) { FIndicatorMenu = menu; }
  QMenu* IndicatorMenu() const { return FIndicatorMenu; }

  // Layouts.
  TGridLayout GetLayout() const;
  // A stored layout over the current one: what it leaves out keeps its present state.
  void SetLayout(const TGridLayout& layout);
  // The layout the window declared: each column's caption, width and place as declared, shown
  // when it is both Visible and DefaultVisible. Caught per column the first time it is asked
  // for (a window's columns are all declared by its first layout load), so that later changes
  // by the user or a stored layout never become the defaults.
  TGridLayout DeclaredLayout();
  // Every column back to DeclaredLayout: what a grid shows with no stored layout of its own,
  // and what a stored layout is laid over.
  void RestoreDeclaredLayout();

  // Current cell.
  int CurrentSourceRow() const;
  bool SetCurrentSourceRow(int sourceRow);
  QString CurrentField() const;
  void SetCurrentField(const QString& field);
  bool Locate(const QString& field, const QVariant& value);
  int VisibleRowCount() const;  // rows after filtering

  // Keeps the link's row and the grid's current row together.
  void SetDataLink(TDataLink* link);

  // Row marks: while on, a click or Space marks or unmarks a whole row, several rows at once.
  // MarkedRows gives the marked source rows in the order they were marked; a reset of the
  // model or turning the marks off clears them.
  void SetRowMarks(bool on);
  bool RowMarks() const { return FRowMarks; }
  QList<int> MarkedRows() const { return FMarks; }
  void SetRowMarked(int sourceRow, bool marked);
  void ClearMarks();

  // Export of the visible columns (in shown order, titles first) and the filtered rows in
  // shown order. CSV: ";"-separated, CRLF, code page 1251 (throws ECodePageError naming a
  // character 1251 lacks). HTML: UTF-8 table.
  QByteArray ExportCsv() const;
  QByteArray ExportHtml() const;
  // Writes to a file; false with an English error text.
  bool ExportToFile(const QString& path, bool html, QString* error) const;

  bool InsertRow();
  bool DeleteRow();

  std::function<bool(int sourceRow)> OnConfirmDelete;

  // Model type of a field when its current value is NULL (first non-NULL value seen).
  int FieldType(int sourceColumn) const;
  void ShowIndicatorMenu();
  void PressCellButton(const QModelIndex& proxyIndex);

 signals:
  void CurrentRowChanged(int sourceRow);
  void DoubleClicked(int sourceRow);
  void IndicatorMenuRequested();
  // A typed value was refused: field name and the message shown in place.
  void CellError(const QString& field, const QString& message);
  void LayoutChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  // A model that carries a current row (CurrentRowChanged(int), SetCurrentRow(int)) and the
  // grid move together.
  void FollowModelRow(int sourceRow);

 private:
  void CatchDeclared();
  friend class TDBGridView;
  friend class TDBGridHeader;
  friend class TDBGridFooter;
  friend class TDBGridDelegate;
  void OnModelShapeChanged();
  void UpdateSumColumns();
  void OnSectionClicked(int logical);
  QList<int> VisualSourceColumns() const;  // visible source columns in shown order
  void RebuildFieldNames();

  QPointer<QAbstractItemModel> FModel;
  TDBGridProxy* FProxy;
  TDBGridViewModel* FViewModel;
  TDBGridView* FView;
  TDBGridHeader* FHeader;
  TDBGridFooter* FFooter;
  TDBGridDelegate* FDelegate;
  TGridSums* FSums;
  QWidget* FSearchPanel;
  QLineEdit* FSearchEdit;
  QList<TDBGridColumn*> FColumns;
  QList<TDBGridColumn*> FAutoColumns;
  QPointer<QMenu> FIndicatorMenu;
  QPointer<TDataLink> FLink;
  bool FReadOnly = false;
  int FFitWidth = 0;
  bool FFooterVisible = false;
  std::function<void()> FCompleteRows;
  bool FSearchAlways = false;
  bool FApplying = false;
  bool FSyncingLink = false;
  bool FRowMarks = false;
  QList<int> FMarks;
  bool FModelHasRow = false;
  bool FSyncingModelRow = false;
  QHash<QString, QColor> FTitleColors;
  mutable QHash<int, int> FFieldTypes;
};
