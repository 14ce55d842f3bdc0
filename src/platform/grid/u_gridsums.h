#pragma once
// Footer sums of a grid, kept up to date incrementally.
//
// Sums are exact: every value is held as a fixed-point count of 1/10000 (the database's
// NUMERIC(15,4) scale) and added in 128-bit integers, never in double. Each summed column
// keeps one cached value per source row, so a changed, inserted or removed row adjusts the
// total by its own difference; only a reset of the model, a moved row or a new filter
// rescans. Rows the accept predicate refuses (the grid's local filter) are not counted.

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

// 128-bit sums: 200,000 rows of NUMERIC(15,4) cannot overflow them.
__extension__ typedef __int128 TSumUnits;
__extension__ typedef unsigned __int128 TSumUnitsU;

// An exact sum at scale 4.
struct TGridSum {
  TSumUnits Units = 0;            // sum × 10000
  qint64 Count = 0;               // non-NULL values counted
  int Scale = -1;                 // the largest scale of the fixed-point values summed; -1 for none
  QString ToDecimalText() const;  // "-1234.5" (trailing zeros dropped)
  double ToDouble() const;
  // The sum at Scale (at 4 when no fixed-point value was summed); rounds half away from zero.
  QString ToScaledText() const;
};

// A model that can hand out its stored cells directly (TMemTable) lets the sums scan a column
// without a virtual call and a QVariant copy per row.
class TCellStore {
 public:
  virtual ~TCellStore() = default;
  // The stored typed values (Qt::EditRole) of a column, one per row, contiguous.
  virtual const QVariant* ColumnValues(int column) const = 0;
};

class TGridSums : public QObject {
  Q_OBJECT
 public:
  explicit TGridSums(QObject* parent = nullptr);

  void SetModel(QAbstractItemModel* model);
  // Source columns to sum; rescans.
  void SetColumns(const QList<int>& columns);
  const QList<int>& Columns() const { return FColumns; }
  // Rows refused by the predicate are left out (none without one); call Refilter after the
  // predicate changes.
  void SetAcceptRow(std::function<bool(int sourceRow)> accept);
  void Refilter();
  bool HasColumn(int column) const { return FColumns.contains(column); }
  TGridSum Sum(int column) const;

  // Fixed-point units of one value; false for NULL or a value that is not a number.
  static bool ToUnits(const QVariant& value, qint64* units);

 signals:
  void SumsChanged();

 private:
  struct TColumnCache {
    int Column = -1;
    std::vector<qint64> Values;   // per source row
    std::vector<quint8> Present;  // 1 when the row's value is a number
    TGridSum Sum;
  };
  void Rescan();
  void ReadRow(TColumnCache& c, int row);
  void AddRow(TColumnCache& c, int row, int sign);
  static void NoteScale(TColumnCache& c, const QVariant& value);
  void OnDataChanged(const QModelIndex& tl, const QModelIndex& br);
  void OnRowsInserted(const QModelIndex& parent, int first, int last);
  void OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);

  QPointer<QAbstractItemModel> FModel;
  QList<int> FColumns;
  std::vector<TColumnCache> FCaches;
  std::vector<quint8> FAccepted;  // per source row
  std::function<bool(int)> FAccept;
  const TCellStore* FStore = nullptr;
  QList<QMetaObject::Connection> FConnections;
};
