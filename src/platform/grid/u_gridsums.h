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
  TSumUnits Units = 0;   // sum × 10000
  qint64 Count = 0;     // non-NULL values counted
  QString ToDecimalText() const;  // "-1234.5" (trailing zeros dropped)
  double ToDouble() const;
};

class TGridSums : public QObject {
  Q_OBJECT
public:
  explicit TGridSums(QObject* parent = nullptr);

  void SetModel(QAbstractItemModel* model);
  // Source columns to sum; rescans.
  void SetColumns(const QList<int>& columns);
  const QList<int>& Columns() const { return FColumns; }
  // Rows refused by the predicate are left out; call Refilter after the predicate changes.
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
    std::vector<qint64> Values;  // per source row
    std::vector<quint8> Present; // 1 when the row's value is a number
    TGridSum Sum;
  };
  void Rescan();
  void ReadRow(TColumnCache& c, int row);
  void AddRow(TColumnCache& c, int row, int sign);
  void OnDataChanged(const QModelIndex& tl, const QModelIndex& br);
  void OnRowsInserted(const QModelIndex& parent, int first, int last);
  void OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);

  QPointer<QAbstractItemModel> FModel;
  QList<int> FColumns;
  std::vector<TColumnCache> FCaches;
  std::vector<quint8> FAccepted;  // per source row
  std::function<bool(int)> FAccept;
  QList<QMetaObject::Connection> FConnections;
};
