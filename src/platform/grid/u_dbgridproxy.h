#pragma once
// The grid's local view of its model: column filters of the filter row, sorting by one or
// more columns, and the texts, alignments, colours and check states of declared columns.
// Filtering never leaves the process: the filter text is matched against the cells here.

#include <QColor>
#include <QHash>
#include <QIdentityProxyModel>
#include <QSortFilterProxyModel>

#include <functional>
#include <map>
#include <vector>

#include "u_gridfilter.h"

class TDBGridColumn;

struct TCellStyle {
  QColor Background;  // invalid: the grid's own
  QColor Foreground;
  bool Bold = false;
};
// Called for every painted cell: source row, field name, style to adjust.
using TCellStyleHandler =
    std::function<void(int sourceRow, const QString& fieldName, TCellStyle& style)>;

struct TSortKey {
  int SourceColumn = -1;
  Qt::SortOrder Order = Qt::AscendingOrder;
};

class TDBGridProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit TDBGridProxy(QObject* parent = nullptr);

  // Declared column per source column (nullptr where none); owned by the grid.
  void SetColumns(std::vector<TDBGridColumn*> columns);
  TDBGridColumn* ColumnAt(int sourceColumn) const;

  void SetColumnFilter(int sourceColumn, const QString& text);
  QString ColumnFilter(int sourceColumn) const;
  void ClearFilters();
  bool HasFilters() const { return !FFilters.empty(); }
  // True when the source row passes every column filter (also used by the footer sums).
  bool AcceptsSourceRow(int sourceRow) const;

  void SetSortKeys(const QList<TSortKey>& keys);
  const QList<TSortKey>& SortKeys() const { return FSortKeys; }

  void SetCellStyleHandler(TCellStyleHandler handler) { FStyle = std::move(handler); }
  const TCellStyleHandler& CellStyleHandler() const { return FStyle; }
  void SetSearchHighlight(const QString& text);
  void SetFieldNames(const QStringList& names) { FFieldNames = names; }
  // Title colours per source column (the quick filter marks its column).
  QHash<int, QColor> TitleColors;

  // The text shown for a source cell (declared column's format, pick list, lookup).
  QString SourceDisplayText(int sourceRow, int sourceColumn) const;

  // Cell logic over a source index, shared with TDBGridViewModel. They throw nothing: an
  // exception is handed to the application's handler by a queued call (u_deferredexception.h).
  QVariant CellData(const QModelIndex& source, int role) const;
  bool SetCellData(const QModelIndex& source, const QVariant& value, int role);
  Qt::ItemFlags CellFlags(const QModelIndex& source, Qt::ItemFlags base) const;
  QVariant TitleData(int section, Qt::Orientation orientation, int role,
                     const QVariant& base) const;
  // True while a filter or a sort needs the row mapping.
  bool Active() const { return !FFilters.empty() || !FSortKeys.isEmpty(); }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  void FiltersChanged();
  void ActiveChanged();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  QVariant CellDataOf(const QModelIndex& source, int role) const;
  bool SetCellDataOf(const QModelIndex& source, const QVariant& value, int role);
  std::vector<TDBGridColumn*> FColumns;
  std::map<int, TGridFilter> FFilters;
  QList<TSortKey> FSortKeys;
  TCellStyleHandler FStyle;
  QString FSearch;
  QStringList FFieldNames;
};

// The model the grid's view shows: the cell logic of TDBGridProxy over either the source model
// itself (no filter and no sort: no row mapping is built, so a large model opens at once) or
// the proxy while it filters or sorts.
class TDBGridViewModel : public QIdentityProxyModel {
  Q_OBJECT
 public:
  explicit TDBGridViewModel(TDBGridProxy* logic, QObject* parent = nullptr);
  // Shows the source directly or through the proxy, as the proxy's state asks.
  void Follow();
  // Index of the source model for a view index, and back.
  QModelIndex ToSource(const QModelIndex& viewIndex) const;
  QModelIndex FromSource(const QModelIndex& sourceIndex) const;
  // Repaints every cell and title (declarations changed).
  void Refresh();

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  TDBGridProxy* FLogic;
};
