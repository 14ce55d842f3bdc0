/*
 * Turns the flat rows of a TMemTable into a tree and shows it in a QTreeView. The model keeps one
 * node per table row under the same number and stores that number as the internal id of its
 * indexes, so moving between an index and its table row needs no search. Structural changes in the
 * table lead to Rebuild, which recomputes all parents and sibling positions inside a model reset.
 * The view listens to the signals around that reset to save its expanded and current keys and put
 * them back. Cell values are not copied; they are read from the table when asked for.
 */
#include "u_dbtreegrid.h"

#include <QHeaderView>

TMemTreeModel::TMemTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TMemTreeModel::SetTable(TMemTable* table, const QString& keyField,
                             const QString& parentField) {
  // The stored handles cut exactly the links to the previous table, so it can no longer trigger a
  // rebuild here.
  for (const auto& c : FConnections) disconnect(c);
  FConnections.clear();
  FTable = table;
  FKeyField = keyField;
  FParentField = parentField;
  if (table) {
    FConnections << connect(table, &QAbstractItemModel::modelReset, this, &TMemTreeModel::Rebuild)
                 << connect(table, &QAbstractItemModel::rowsInserted, this, &TMemTreeModel::Rebuild)
                 << connect(table, &QAbstractItemModel::rowsRemoved, this, &TMemTreeModel::Rebuild)
                 << connect(table, &QAbstractItemModel::dataChanged, this,
                            &TMemTreeModel::OnDataChanged);
  }
  Rebuild();
}

void TMemTreeModel::SetColumns(const QStringList& fields, const QStringList& titles) {
  beginResetModel();
  FFields = fields;
  FTitles = titles;
  endResetModel();
}

void TMemTreeModel::Rebuild() {
  // Must come before the reset: the view forgets its expanded nodes and current index during it,
  // so listeners have to read them now.
  emit AboutToRebuild();
  beginResetModel();
  FNodes.clear();
  FRoots.clear();
  const int rows = FTable ? FTable->RecordCount() : 0;
  const int k = FTable ? FTable->FieldIndex(FKeyField) : -1;
  const int p = FTable ? FTable->FieldIndex(FParentField) : -1;
  FNodes.resize(static_cast<size_t>(rows));
  QHash<QString, int> byKey;
  for (int r = 0; r < rows; ++r) {
    FNodes[static_cast<size_t>(r)].TableRow = r;
    if (k >= 0) {
      const QString key = FTable->Value(r, k).toString();
      // With duplicate keys the first row wins, and children of that key all hang under it. Keys
      // are matched as text, so a number 5 and a text "5" are the same key.
      if (!byKey.contains(key)) byKey.insert(key, r);
    }
  }
  for (int r = 0; r < rows; ++r) {
    int parent = -1;
    if (k >= 0 && p >= 0) {
      const QVariant pv = FTable->Value(r, p);
      // A null parent is not looked up at all, since its text form could match a row with an empty
      // key.
      const auto it = pv.isNull() ? byKey.constEnd() : byKey.constFind(pv.toString());
      if (it != byKey.constEnd() && it.value() != r) {
        // Refuse a parent whose own chain leads back here.
        int walk = it.value();
        // Rows not handled yet still have Parent -1, so the walk covers only links already
        // accepted. Example: row 0 has key A and parent B, row 1 has key B and parent A. Row 0
        // gets parent 1; for row 1 the walk goes 0, then 1, meets itself, and row 1 stays a root.
        bool loops = false;
        for (int steps = 0; walk >= 0 && steps <= rows; ++steps) {
          if (walk == r) {
            loops = true;
            break;
          }
          walk = FNodes[static_cast<size_t>(walk)].Parent;
        }
        if (!loops) parent = it.value();
      }
    }
    FNodes[static_cast<size_t>(r)].Parent = parent;
  }
  for (int r = 0; r < rows; ++r) {
    TNode& n = FNodes[static_cast<size_t>(r)];
    // FNodes has its final size here, so references into it stay valid. Position is the list's
    // size before the push: with rows 0 and 2 as roots and row 1 under row 0, row 2 gets position
    // 1.
    std::vector<int>& siblings =
        n.Parent < 0 ? FRoots : FNodes[static_cast<size_t>(n.Parent)].Children;
    n.Position = static_cast<int>(siblings.size());
    siblings.push_back(r);
  }
  endResetModel();
  emit Rebuilt();
}

void TMemTreeModel::OnDataChanged(const QModelIndex& tl, const QModelIndex& br) {
  const int k = FTable->FieldIndex(FKeyField), p = FTable->FieldIndex(FParentField);
  // The range is in table columns. A field that is not found gives -1 and cannot fall inside it,
  // so such a change only repaints.
  if ((k >= tl.column() && k <= br.column()) || (p >= tl.column() && p <= br.column())) {
    Rebuild();
    return;
  }
  // One signal per row, because neighbouring table rows may have different parents and dataChanged
  // requires both corners to share one. The whole tree row is reported since tree columns are
  // numbered differently from table columns.
  for (int r = tl.row(); r <= br.row(); ++r) {
    const QModelIndex a = IndexOfTableRow(r, 0), b = IndexOfTableRow(r, qMax(0, columnCount() - 1));
    if (a.isValid()) emit dataChanged(a, b);
  }
}

const std::vector<int>& TMemTreeModel::Siblings(int parentNode) const {
  return parentNode < 0 ? FRoots : FNodes[static_cast<size_t>(parentNode)].Children;
}

int TMemTreeModel::TableRow(const QModelIndex& index) const {
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex TMemTreeModel::IndexOfTableRow(int tableRow, int column) const {
  if (tableRow < 0 || tableRow >= static_cast<int>(FNodes.size()) || column < 0 ||
      column >= columnCount())
    return {};
  // The row within an index is the place among siblings; the table row travels in the internal id,
  // where TableRow reads it back.
  return createIndex(FNodes[static_cast<size_t>(tableRow)].Position, column,
                     static_cast<quintptr>(tableRow));
}

QVariant TMemTreeModel::Key(int tableRow) const {
  return FTable ? FTable->Value(tableRow, FKeyField) : QVariant();
}

QModelIndex TMemTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= columnCount() || row < 0) return {};
  const std::vector<int>& siblings = Siblings(parent.isValid() ? TableRow(parent) : -1);
  if (row >= static_cast<int>(siblings.size())) return {};
  return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<size_t>(row)]));
}

QModelIndex TMemTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const int p = FNodes[static_cast<size_t>(TableRow(child))].Parent;
  return p < 0 ? QModelIndex() : IndexOfTableRow(p, 0);
}

int TMemTreeModel::rowCount(const QModelIndex& parent) const {
  // Following Qt's convention, only column 0 has children.
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(Siblings(parent.isValid() ? TableRow(parent) : -1).size());
}

int TMemTreeModel::columnCount(const QModelIndex&) const {
  return static_cast<int>(FFields.size());
}

QVariant TMemTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !FTable) return {};
  const int row = TableRow(index);
  const QString& field = FFields[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      // Goes through the table's own index so its display formatting applies; EditRole below gives
      // the raw value instead.
      return FTable->index(row, FTable->FieldIndex(field)).data(Qt::DisplayRole);
    case Qt::EditRole:
      return FTable->Value(row, field);
    case Qt::ForegroundRole:
      if (RowColor) {
        const QColor c = RowColor(row);
        if (c.isValid()) return c;
      }
      return {};
    default:
      return {};
  }
}

QVariant TMemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= FFields.size()) return {};
  if (role == Qt::UserRole) return FFields[section];
  // value() yields an empty text past the end of the list, so a short or omitted title list falls
  // back to field names.
  if (role == Qt::DisplayRole)
    return FTitles.value(section).isEmpty() ? FFields[section] : FTitles[section];
  return {};
}

Qt::ItemFlags TMemTreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------------------------

TDBTreeGrid::TDBTreeGrid(QWidget* parent) : QTreeView(parent), FModel(new TMemTreeModel(this)) {
  setModel(FModel);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(FModel, &TMemTreeModel::AboutToRebuild, this, [this] {
    FSavedExpanded = ExpandedKeys();
    FSavedCurrent = CurrentKey();
  });
  // Rebuilt follows endResetModel, so the view already works with the new indexes here. An invalid
  // saved key means no row was current, and a key that is gone selects nothing.
  connect(FModel, &TMemTreeModel::Rebuilt, this, [this] {
    SetExpandedKeys(FSavedExpanded);
    if (FSavedCurrent.isValid()) {
      const QModelIndex i = [this] {
        TMemTable* t = FModel->Table();
        if (!t) return QModelIndex();
        for (int r = 0; r < t->RecordCount(); ++r)
          if (FModel->Key(r) == FSavedCurrent) return FModel->IndexOfTableRow(r);
        return QModelIndex();
      }();
      if (i.isValid()) setCurrentIndex(i);
    }
  });
}

void TDBTreeGrid::SetTable(TMemTable* table, const QString& keyField, const QString& parentField) {
  FModel->SetTable(table, keyField, parentField);
}

void TDBTreeGrid::SetColumns(const QStringList& fields, const QStringList& titles) {
  FModel->SetColumns(fields, titles);
}

void TDBTreeGrid::SetRowColor(std::function<QColor(int)> color) {
  FModel->RowColor = std::move(color);
  // Colours are fetched through ForegroundRole while painting, so a repaint is enough and no model
  // signal is needed.
  viewport()->update();
}

int TDBTreeGrid::CurrentTableRow() const { return FModel->TableRow(currentIndex()); }

QVariant TDBTreeGrid::CurrentKey() const {
  const int row = CurrentTableRow();
  return row < 0 ? QVariant() : FModel->Key(row);
}

QVariant TDBTreeGrid::CurrentValue(const QString& field) const {
  const int row = CurrentTableRow();
  return row < 0 || !FModel->Table() ? QVariant() : FModel->Table()->Value(row, field);
}

bool TDBTreeGrid::Locate(const QVariant& key) {
  TMemTable* t = FModel->Table();
  if (!t) return false;
  for (int r = 0; r < t->RecordCount(); ++r) {
    // Compared as text, so a key held as a string finds a numeric one; the first matching row is
    // taken.
    if (FModel->Key(r).toString() != key.toString()) continue;
    const QModelIndex i = FModel->IndexOfTableRow(r);
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
    setCurrentIndex(i);
    scrollTo(i);
    return true;
  }
  return false;
}

QVariantList TDBTreeGrid::ExpandedKeys() const {
  QVariantList keys;
  TMemTable* t = FModel->Table();
  if (!t) return keys;
  for (int r = 0; r < t->RecordCount(); ++r) {
    const QModelIndex i = FModel->IndexOfTableRow(r);
    // Each node is asked for itself, so one left expanded under a collapsed parent is listed too.
    if (i.isValid() && isExpanded(i)) keys << FModel->Key(r);
  }
  return keys;
}

QString TDBTreeGrid::ExpandedIDs() const {
  QStringList parts;
  for (const QVariant& k : ExpandedKeys()) parts << k.toString();
  return parts.join(u',');
}

void TDBTreeGrid::SetExpandedKeys(const QVariantList& keys) {
  // Starting from a collapsed tree makes the result depend on the keys alone; keys without a row
  // are ignored.
  collapseAll();
  TMemTable* t = FModel->Table();
  if (!t) return;
  QSet<QString> wanted;
  for (const QVariant& k : keys) wanted.insert(k.toString());
  for (int r = 0; r < t->RecordCount(); ++r)
    if (wanted.contains(FModel->Key(r).toString())) expand(FModel->IndexOfTableRow(r));
}

void TDBTreeGrid::SetExpandedIDs(const QString& ids) {
  QVariantList keys;
  // Blanks around a key are dropped, so "3, 17," gives 3 and 17. A key that itself contains a
  // comma cannot be carried in this form.
  for (const QString& part : ids.split(u',', Qt::SkipEmptyParts)) keys << part.trimmed();
  SetExpandedKeys(keys);
}

void TDBTreeGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // Sends -1 when no row is current any more.
  emit CurrentRowChanged(FModel->TableRow(current));
}
