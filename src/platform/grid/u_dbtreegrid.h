#pragma once
// The tree grid: a TMemTable in tree mode (a key field and a parent field) shown as a tree,
// with its expand state as a list of keys, locate by key and a text colour per row.
//
// A row whose parent key is not a key of the table, or is its own key, is a root; a chain of
// parents that loops is cut where it would close. Children keep the table's order. The tree
// follows the table: a change of a key or parent rebuilds it and keeps the expanded nodes.

#include <QAbstractItemModel>
#include <QColor>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <vector>

#include "u_memtable.h"

class TMemTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TMemTreeModel(QObject* parent = nullptr);
  void SetTable(TMemTable* table, const QString& keyField, const QString& parentField);
  TMemTable* Table() const { return FTable; }
  void SetColumns(const QStringList& fields, const QStringList& titles);
  std::function<QColor(int tableRow)> RowColor;

  int TableRow(const QModelIndex& index) const;
  QModelIndex IndexOfTableRow(int tableRow, int column = 0) const;
  QVariant Key(int tableRow) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void AboutToRebuild();
  void Rebuilt();

 private:
  struct TNode {
    int TableRow = -1;
    int Parent = -1;   // node index, -1 for a root
    int Position = 0;  // index among its siblings
    std::vector<int> Children;
  };
  void Rebuild();
  void OnDataChanged(const QModelIndex& tl, const QModelIndex& br);
  const std::vector<int>& Siblings(int parentNode) const;

  QPointer<TMemTable> FTable;
  QString FKeyField, FParentField;
  QStringList FFields, FTitles;
  std::vector<TNode> FNodes;  // one per table row, same index
  std::vector<int> FRoots;
  QList<QMetaObject::Connection> FConnections;
};

class TDBTreeGrid : public QTreeView {
  Q_OBJECT
 public:
  explicit TDBTreeGrid(QWidget* parent = nullptr);

  // Tree mode over table; the columns shown are fields with their titles.
  void SetTable(TMemTable* table, const QString& keyField, const QString& parentField);
  void SetColumns(const QStringList& fields, const QStringList& titles = {});
  void SetRowColor(std::function<QColor(int tableRow)> color);
  TMemTreeModel* TreeModel() const { return FModel; }

  int CurrentTableRow() const;
  QVariant CurrentKey() const;
  QVariant CurrentValue(const QString& field) const;
  // Expands the ancestors, makes the row current; false when no row has the key.
  bool Locate(const QVariant& key);
  // Keys of the expanded nodes in table order, and as text joined by "," (no blanks).
  QVariantList ExpandedKeys() const;
  QString ExpandedIDs() const;
  // Collapses everything, then expands the nodes of the keys found.
  void SetExpandedKeys(const QVariantList& keys);
  void SetExpandedIDs(const QString& ids);

 signals:
  void CurrentRowChanged(int tableRow);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  TMemTreeModel* FModel;
  QVariantList FSavedExpanded;
  QVariant FSavedCurrent;
};
