/*
 * Holds a table in memory as one vector of typed QVariants per field and presents it as a Qt table
 * model. Values written by Append or setData pass through ConvertTo, so a cell has its field's
 * type or is null. Cells are addressed as FData[field][row], and all columns must stay as long as
 * FRowCount says. Row changes therefore touch every column between Qt's begin and end calls, which
 * also keep views and footer sums informed. SetValue and Delete go through setData and removeRows
 * for the same reason.
 */
#include "u_memtable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

TMemTable::TMemTable(QObject* parent) : QAbstractTableModel(parent) {}

// Adding a field drops all rows, because every column is replaced by an empty one; define the
// fields before filling the table.
void TMemTable::AddField(const QString& name, QMetaType::Type type, int size,
                         const QString& label) {
  beginResetModel();
  FFields.push_back({name, type, size, label});
  FData.assign(FFields.size(), {});
  FRowCount = 0;
  endResetModel();
}

void TMemTable::ClearFields() {
  beginResetModel();
  FFields.clear();
  FData.clear();
  FRowCount = 0;
  endResetModel();
}

// The first match wins, ignoring case. The -1 for an unknown name can be passed on: Value returns
// a null for it, and SetValue gets an invalid index and returns false.
int TMemTable::FieldIndex(const QString& name) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

void TMemTable::Clear() {
  // An already empty table sends no reset, so attached views are left alone.
  if (FRowCount == 0) return;
  beginResetModel();
  for (auto& column : FData) column.clear();
  FRowCount = 0;
  endResetModel();
}

int TMemTable::Append(const QVariantList& values) {
  const int at = RecordCount();
  beginInsertRows({}, at, at);
  for (size_t i = 0; i < FFields.size(); ++i) {
    bool ok = true;
    // Each field gets exactly one cell, whatever the list holds: missing values become null and
    // surplus ones are ignored. A value that does not convert is stored as null and does not stop
    // the row.
    const QVariant v =
        i < static_cast<size_t>(values.size()) ? values[static_cast<qsizetype>(i)] : QVariant();
    QVariant c = ConvertTo(v, FFields[i].Type, &ok);
    FData[i].push_back(ok ? std::move(c) : QVariant());
  }
  // The count has to rise before endInsertRows, since listeners may read the new row from within
  // that call.
  ++FRowCount;
  endInsertRows();
  return at;
}

// Searches all keys for each field because a map lookup would be case-sensitive. If two keys
// differ only in case, the later one in key order wins; keys that match no field are ignored.
int TMemTable::AppendMap(const QVariantMap& values) {
  QVariantList list;
  for (const TMemField& f : FFields) {
    QVariant v;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key().compare(f.Name, Qt::CaseInsensitive) == 0) v = it.value();
    list.append(v);
  }
  return Append(list);
}

void TMemTable::Delete(int row) { removeRows(row, 1); }

QVariant TMemTable::Value(int row, int field) const {
  if (row < 0 || row >= RecordCount() || field < 0 || field >= static_cast<int>(FFields.size()))
    return {};
  return FData[static_cast<size_t>(field)][static_cast<size_t>(row)];
}

QVariant TMemTable::Value(int row, const QString& field) const {
  return Value(row, FieldIndex(field));
}

bool TMemTable::SetValue(int row, const QString& field, const QVariant& value) {
  return setData(index(row, FieldIndex(field)), value, Qt::EditRole);
}

// The key is converted first because cells hold typed values: the text "5" finds the integer 5. A
// null key finds the first null cell, and a key that does not convert finds nothing.
int TMemTable::Locate(const QString& field, const QVariant& value) const {
  const int f = FieldIndex(field);
  if (f < 0) return -1;
  bool ok = true;
  const QVariant key = ConvertTo(value, FFields[static_cast<size_t>(f)].Type, &ok);
  if (!ok) return -1;
  const std::vector<QVariant>& column = FData[static_cast<size_t>(f)];
  for (int r = 0; r < RecordCount(); ++r)
    if (column[static_cast<size_t>(r)] == key) return r;
  return -1;
}

// A null result has two meanings, told apart only by *ok: true for a null or blank input, false
// for a failed conversion. Callers must test *ok before storing the result.
QVariant TMemTable::ConvertTo(const QVariant& value, QMetaType::Type type, bool* ok) {
  *ok = true;
  if (!value.isValid() || value.isNull()) return {};
  if (value.metaType().id() == type) return value;
  const bool text = value.metaType().id() == QMetaType::QString;
  const QString s = text ? value.toString().trimmed() : QString();
  // Clearing a number or date therefore empties the cell. Text for a text field has already been
  // returned unchanged, blanks included.
  if (text && s.isEmpty() && type != QMetaType::QString) return {};
  switch (type) {
    case QMetaType::QString:
      return value.toString();
    case QMetaType::Int: {
      const qint32 v = text ? s.toInt(ok) : value.toInt(ok);
      return *ok ? QVariant(v) : QVariant();
    }
    case QMetaType::LongLong: {
      const qint64 v = text ? s.toLongLong(ok) : value.toLongLong(ok);
      return *ok ? QVariant(v) : QVariant();
    }
    case QMetaType::Double: {
      // Accepts a decimal comma, so "12,5" reads as 12.5.
      QString t = s;
      t.replace(QLatin1Char(','), QLatin1Char('.'));
      const double v = text ? t.toDouble(ok) : value.toDouble(ok);
      return *ok ? QVariant(v) : QVariant();
    }
    case QMetaType::Bool:
      // Only these four words are accepted as text, whereas other types follow QVariant's toBool.
      if (text) {
        const QString l = s.toLower();
        if (l == u"1" || l == u"true") return true;
        if (l == u"0" || l == u"false") return false;
        *ok = false;
        return {};
      }
      return value.toBool();
    case QMetaType::QDate: {
      const QDate d = text ? QDate::fromString(s, QStringLiteral("dd.MM.yyyy")) : value.toDate();
      *ok = d.isValid();
      return *ok ? QVariant(d) : QVariant();
    }
    case QMetaType::QTime: {
      QTime t = text ? QTime::fromString(s, QStringLiteral("HH:mm:ss")) : value.toTime();
      if (text && !t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm"));
      *ok = t.isValid();
      return *ok ? QVariant(t) : QVariant();
    }
    case QMetaType::QDateTime: {
      QDateTime d = text ? QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                         : value.toDateTime();
      if (text && !d.isValid()) d = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy HH:mm"));
      // The forms are tried from the longest to the shortest, and a bare date means midnight. If
      // the date does not parse either, the combined value is invalid and *ok becomes false.
      if (text && !d.isValid())
        d = QDateTime(QDate::fromString(s, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
      *ok = d.isValid();
      return *ok ? QVariant(d) : QVariant();
    }
    default: {
      // Converts a copy in place, since convert changes the variant it is called on.
      QVariant v = value;
      *ok = v.convert(QMetaType(type));
      return *ok ? v : QVariant();
    }
  }
}

QString TMemTable::FormatValue(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.metaType().id()) {
    case QMetaType::Double:
      // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3; values from 1e15
      // up appear with an exponent.
      return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return value.toString();
  }
}

// The table is flat: a valid parent is a cell, and cells have no child rows.
int TMemTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RecordCount();
}

int TMemTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TMemTable::data(const QModelIndex& index, int role) const {
  // Bounds only: this runs for every painted cell and every summed row.
  if (index.model() != this || index.row() < 0 || index.row() >= RecordCount() ||
      index.column() < 0 || index.column() >= static_cast<int>(FFields.size()))
    return {};
  // Bound by reference, so the display path formats the cell without copying it first.
  const QVariant& v = FData[static_cast<size_t>(index.column())][static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::EditRole:
      return v;
    case Qt::DisplayRole:
      return FormatValue(v);
    default:
      return {};
  }
}

bool TMemTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole ||
      !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return false;
  const TMemField& f = FFields[static_cast<size_t>(index.column())];
  bool ok = true;
  QVariant v = ConvertTo(value, f.Type, &ok);
  // A refused value leaves the cell as it was and sends no signal.
  if (!ok) return false;
  // Too long a text is refused, not cut. A size of 0 means no limit, and other types are not
  // measured.
  if (f.Size > 0 && v.metaType().id() == QMetaType::QString && v.toString().size() > f.Size)
    return false;
  QVariant& cell = FData[static_cast<size_t>(index.column())][static_cast<size_t>(index.row())];
  // An unchanged value counts as success but sends no dataChanged, which spares listeners such as
  // the footer sums. The null states are compared too, so a null is not mistaken for an equal
  // value.
  if (cell == v && cell.isNull() == v.isNull()) return true;
  cell = std::move(v);
  // The display text is derived from the typed value, so both roles change together.
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant TMemTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  if (section < 0 || section >= static_cast<int>(FFields.size())) return {};
  const TMemField& f = FFields[static_cast<size_t>(section)];
  // Gives the field name even when a label is set; the display role prefers the label.
  if (role == Qt::UserRole) return f.Name;
  if (role == Qt::UserRole + 1) return static_cast<int>(f.Type);  // FieldTypeRole
  if (role == Qt::DisplayRole) return f.DisplayLabel.isEmpty() ? f.Name : f.DisplayLabel;
  return {};
}

Qt::ItemFlags TMemTable::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool TMemTable::insertRows(int row, int count, const QModelIndex& parent) {
  // A row equal to the record count is allowed and appends. Bad arguments must be refused before
  // beginInsertRows, which needs a matching end call.
  if (parent.isValid() || row < 0 || row > RecordCount() || count <= 0) return false;
  beginInsertRows({}, row, row + count - 1);
  for (auto& column : FData)
    column.insert(column.begin() + row, static_cast<size_t>(count), QVariant());
  FRowCount += count;
  endInsertRows();
  return true;
}

bool TMemTable::removeRows(int row, int count, const QModelIndex& parent) {
  // With five rows, removing two from row 3 passes, while removing three is refused as a whole.
  if (parent.isValid() || row < 0 || count <= 0 || row + count > RecordCount()) return false;
  // Listeners are told here while the cells still exist; the erase must come after it.
  beginRemoveRows({}, row, row + count - 1);
  for (auto& column : FData) column.erase(column.begin() + row, column.begin() + row + count);
  FRowCount -= count;
  endRemoveRows();
  return true;
}
