/*
 * Filters, sorts and formats a grid's rows between the source model and the view. TDBGridProxy
 * holds the column descriptors, filters, sort keys and cell styling, and its CellData,
 * SetCellData, CellFlags and TitleData take source positions. TDBGridViewModel is what the view
 * reads: it sits on the proxy while that is active and directly on the source model otherwise, and
 * sends formatting to the same proxy methods in both cases. Follow chooses between the two, so it
 * has to be called after the proxy's activity or source model changes.
 */
#include "u_dbgridproxy.h"

#include <QDate>
#include <QDateTime>
#include <QFont>

#include "u_dbgridcolumn.h"
#include "u_decimal.h"
#include "u_deferredexception.h"
#include "u_gridformat.h"

TDBGridProxy::TDBGridProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  // Rows are filtered and sorted again when the source data changes, not just when a filter or key
  // is set.
  setDynamicSortFilter(true);
}

void TDBGridProxy::SetColumns(std::vector<TDBGridColumn*> columns) {
  // Only texts, flags and titles change: no reset, so the row mapping survives.
  // The grid repaints through its view model; asking rowCount here would build the row
  // mapping of an idle proxy.
  FColumns = std::move(columns);
}

// Position i of FColumns describes source column i. Null means that the column has no descriptor,
// and callers then fall back to the source model's own data.
TDBGridColumn* TDBGridProxy::ColumnAt(int sourceColumn) const {
  return sourceColumn >= 0 && sourceColumn < static_cast<int>(FColumns.size())
             ? FColumns[static_cast<size_t>(sourceColumn)]
             : nullptr;
}

// Setting a filter that is already in place, or clearing one that is not there, returns early, so
// the rows are not filtered again and no signal goes out.
void TDBGridProxy::SetColumnFilter(int sourceColumn, const QString& text) {
  TGridFilter f(text);
  const auto it = FFilters.find(sourceColumn);
  if (f.IsEmpty()) {
    if (it == FFilters.end()) return;
    FFilters.erase(it);
  } else {
    if (it != FFilters.end() && it->second.Text() == text) return;
    FFilters[sourceColumn] = f;
  }
  // The rows are filtered before the signals, so that a slot asking for rows sees the new result.
  // ActiveChanged is sent on each change of a filter, even when another filter was already active.
  invalidateRowsFilter();
  emit ActiveChanged();
  emit FiltersChanged();
}

QString TDBGridProxy::ColumnFilter(int sourceColumn) const {
  const auto it = FFilters.find(sourceColumn);
  return it == FFilters.end() ? QString() : it->second.Text();
}

void TDBGridProxy::ClearFilters() {
  // With nothing to clear, the costly refilter and both signals are left out.
  if (FFilters.empty()) return;
  FFilters.clear();
  invalidateRowsFilter();
  emit ActiveChanged();
  emit FiltersChanged();
}

// Follows the same rule as the display role in CellDataOf, so that filtering, sorting by label and
// search highlighting work on the text the user sees.
QString TDBGridProxy::SourceDisplayText(int sourceRow, int sourceColumn) const {
  const QModelIndex src = sourceModel()->index(sourceRow, sourceColumn);
  const TDBGridColumn* c = ColumnAt(sourceColumn);
  if (c && (c->CheckBox || c->HasPickList() || c->HasLookup() || !c->DisplayFormat.isEmpty()))
    return c->DisplayText(src.data(Qt::EditRole));
  return src.data(Qt::DisplayRole).toString();
}

bool TDBGridProxy::AcceptsSourceRow(int sourceRow) const {
  if (!sourceModel()) return false;
  // A row has to pass every filter, and the first one that fails ends the check.
  for (const auto& [column, filter] : FFilters) {
    const TDBGridColumn* c = ColumnAt(column);
    const QString text = SourceDisplayText(sourceRow, column);
    // Pick lists and lookups filter by the label shown, not by the stored key.
    const QVariant v = c && (c->HasPickList() || c->HasLookup())
                           ? (text.isEmpty() ? QVariant() : QVariant(text))
                           : sourceModel()->index(sourceRow, column).data(Qt::EditRole);
    // The filter gets both the value and the shown text. For a pick list or lookup the value is
    // the label as well, and an empty label is passed as a null value rather than an empty string.
    if (!filter.Matches(v, text)) return false;
  }
  return true;
}

bool TDBGridProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (FFilters.empty()) return true;
  // Filters apply to top-level rows; rows under a parent are accepted as they are.
  if (sourceParent.isValid()) return true;
  return AcceptsSourceRow(sourceRow);
}

void TDBGridProxy::SetSortKeys(const QList<TSortKey>& keys) {
  // Stored before sorting, since lessThan reads the keys from here.
  FSortKeys = keys;
  if (keys.isEmpty()) {
    // Sorting by column -1 brings back the order of the source model.
    sort(-1);
    emit ActiveChanged();
    return;
  }
  // lessThan applies every key with its own direction; sort(0) only triggers it.
  sort(-1);
  // Going through -1 first is necessary: with dynamic sorting on, a repeated sort(0) in the same
  // order returns at once, and new keys would not take effect.
  sort(0, Qt::AscendingOrder);
  emit ActiveChanged();
}

namespace {

// NULL sorts first; numbers, dates and texts by their own order.
int CompareValues(const QVariant& a, const QVariant& b) {
  // Two nulls are equal, so the next sort key decides between them.
  const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
  if (na || nb) return na == nb ? 0 : na ? -1 : 1;
  if (GridFormat::IsNumber(a) && GridFormat::IsNumber(b)) {
    const int ia = a.metaType().id(), ib = b.metaType().id();
    if ((ia == QMetaType::Int || ia == QMetaType::LongLong) &&
        (ib == QMetaType::Int || ib == QMetaType::LongLong)) {
      // Whole numbers are compared as 64-bit integers because a double is exact only up to 2^53:
      // 9007199254740992 and 9007199254740993 would come out equal.
      const qint64 x = a.toLongLong(), y = b.toLongLong();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ia == qMetaTypeId<TDecimal>() && ib == qMetaTypeId<TDecimal>())
      return a.value<TDecimal>().Compare(b.value<TDecimal>());
    // Numbers of differing types meet as doubles, so an Int 2 sorts before a Double 2.5.
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const int t = a.metaType().id();
  if (t == b.metaType().id()) {
    if (t == QMetaType::QDate)
      return a.toDate() < b.toDate() ? -1 : a.toDate() > b.toDate() ? 1 : 0;
    if (t == QMetaType::QDateTime)
      return a.toDateTime() < b.toDateTime() ? -1 : a.toDateTime() > b.toDateTime() ? 1 : 0;
    if (t == QMetaType::QTime)
      return a.toTime() < b.toTime() ? -1 : a.toTime() > b.toTime() ? 1 : 0;
    // False sorts before true, as 0 - 1 = -1.
    if (t == QMetaType::Bool) return static_cast<int>(a.toBool()) - static_cast<int>(b.toBool());
  }
  // Texts, and values whose types do not match, are compared as strings by the rules of the user's
  // locale.
  return a.toString().localeAwareCompare(b.toString());
}

}  // namespace

// Compares whole rows by the keys in their order and ignores the column of the two indexes, which
// is merely the one given to sort().
bool TDBGridProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  for (const TSortKey& k : FSortKeys) {
    const TDBGridColumn* c = ColumnAt(k.SourceColumn);
    int r;
    if (c && (c->HasPickList() || c->HasLookup()))
      r = SourceDisplayText(left.row(), k.SourceColumn)
              .localeAwareCompare(SourceDisplayText(right.row(), k.SourceColumn));
    else
      r = CompareValues(sourceModel()->index(left.row(), k.SourceColumn).data(Qt::EditRole),
                        sourceModel()->index(right.row(), k.SourceColumn).data(Qt::EditRole));
    // The first key with a difference decides, in its own direction: with r = -1 the left row
    // comes first under an ascending key and second under a descending one.
    if (r != 0) return k.Order == Qt::AscendingOrder ? r < 0 : r > 0;
  }
  // Rows equal in every key stay in source order, even when the keys are descending.
  return left.row() < right.row();
}

// Stores the text without any signal, so the highlight appears when the cells are next painted,
// for example after the view model's Refresh.
void TDBGridProxy::SetSearchHighlight(const QString& text) {
  if (text == FSearch) return;
  FSearch = text;
}

QVariant TDBGridProxy::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::CheckStateRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
      return CellData(mapToSource(index), role);
    default:
      return QSortFilterProxyModel::data(index, role);
  }
}

QVariant TDBGridProxy::CellData(const QModelIndex& src, int role) const {
  // Called from the view's paint: a failing row-style callback or format goes to the
  // application's handler later, never through Qt's frames.
  try {
    return CellDataOf(src, role);
  } catch (...) {
    // Painting repeats often, and so would the same failure, hence the variant that defers once.
    // The cell is then drawn as if it had no data for this role.
    DeferExceptionOnce(const_cast<TDBGridProxy*>(this), std::current_exception());
    return {};
  }
}

// A write that throws reports false just like a refused one, so the delegate's setModelData marks
// the editor in both cases.
bool TDBGridProxy::SetCellData(const QModelIndex& src, const QVariant& value, int role) {
  try {
    return SetCellDataOf(src, value, role);
  } catch (...) {
    DeferException(this, std::current_exception());
    return false;
  }
}

QVariant TDBGridProxy::CellDataOf(const QModelIndex& src, int role) const {
  if (!src.isValid()) return {};
  const TDBGridColumn* c = ColumnAt(src.column());
  switch (role) {
    case Qt::DisplayRole:
      if (c && (c->CheckBox || c->HasPickList() || c->HasLookup() || !c->DisplayFormat.isEmpty()))
        return c->DisplayText(src.data(Qt::EditRole));
      return src.data(Qt::DisplayRole);
    case Qt::TextAlignmentRole: {
      // The column's own alignment wins. Then labels go left even when the stored key is a number,
      // check boxes are centred, and the remaining cells follow the type of their value.
      if (c && c->Alignment) return QVariant::fromValue(c->Alignment | Qt::AlignVCenter);
      if (c && (c->HasPickList() || c->HasLookup()))
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      if (c && c->CheckBox) return QVariant::fromValue(Qt::AlignCenter);
      const QVariant v = src.data(Qt::EditRole);
      return QVariant::fromValue((GridFormat::IsNumber(v) ? Qt::AlignRight : Qt::AlignLeft) |
                                 Qt::AlignVCenter);
    }
    case Qt::CheckStateRole:
      if (c && c->CheckBox) {
        const QVariant v = src.data(Qt::EditRole);
        // Compared as text, so that a stored number 1 matches a CheckedValue of "1". A null value
        // shows as unchecked.
        return v.isValid() && !v.isNull() && v.toString() == c->CheckedValue.toString()
                   ? Qt::Checked
                   : Qt::Unchecked;
      }
      return {};
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
      TCellStyle style;
      // The callback runs once for each of the three roles, so painting a single cell can call it
      // three times; it should be quick and have no side effects.
      if (FStyle) FStyle(src.row(), FFieldNames.value(src.column()), style);
      if (role == Qt::BackgroundRole) {
        // The search highlight is tested first and so covers a background set by the style
        // callback.
        if (!FSearch.isEmpty() &&
            SourceDisplayText(src.row(), src.column()).contains(FSearch, Qt::CaseInsensitive))
          return QColor(255, 255, 150);
        return style.Background.isValid() ? QVariant(style.Background) : src.data(role);
      }
      if (role == Qt::ForegroundRole)
        return style.Foreground.isValid() ? QVariant(style.Foreground) : src.data(role);
      if (style.Bold) {
        // Only the bold weight is set on this font, so the item delegate takes the family and size
        // from the view's font when it resolves the two.
        QFont f;
        f.setBold(true);
        return f;
      }
      return src.data(role);
    }
    default:
      return src.data(role);
  }
}

bool TDBGridProxy::SetCellDataOf(const QModelIndex& src, const QVariant& value, int role) {
  const TDBGridColumn* c = ColumnAt(src.column());
  if (role == Qt::CheckStateRole && c && c->CheckBox) {
    // A check arrives as a state, not as a value, and is stored as one of the column's two values
    // under the edit role. A partly checked state counts as unchecked.
    const bool on = value.toInt() == Qt::Checked;
    return sourceModel()->setData(src, on ? c->CheckedValue : c->UncheckedValue, Qt::EditRole);
  }
  return sourceModel()->setData(src, value, role);
}

bool TDBGridProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
  return SetCellData(mapToSource(index), value, role);
}

Qt::ItemFlags TDBGridProxy::flags(const QModelIndex& index) const {
  return CellFlags(mapToSource(index), QSortFilterProxyModel::flags(index));
}

// Narrows the flags f that the calling model got from its own base. Running it again on its own
// result changes nothing, which matters because the view model applies it on top of flags that the
// active proxy has already treated.
Qt::ItemFlags TDBGridProxy::CellFlags(const QModelIndex& src, Qt::ItemFlags f) const {
  if (!src.isValid()) return f;
  const TDBGridColumn* c = ColumnAt(src.column());
  if (c && c->ReadOnly) f &= ~(Qt::ItemIsEditable);
  if (c && c->CheckBox) {
    // The box can be toggled only if the cell was editable, so this has to be read before the
    // editable flag is dropped. Dropping it keeps a text editor from opening over the box.
    if (!c->ReadOnly && (f & Qt::ItemIsEditable)) f |= Qt::ItemIsUserCheckable;
    f &= ~Qt::ItemIsEditable;
  }
  return f;
}

QVariant TDBGridProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  return TitleData(section, orientation, role,
                   QSortFilterProxyModel::headerData(section, orientation, role));
}

// The base value is the caller's own answer, used when no rule here applies, so both models share
// one set of title rules.
QVariant TDBGridProxy::TitleData(int section, Qt::Orientation orientation, int role,
                                 const QVariant& base) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (const TDBGridColumn* c = ColumnAt(section)) return c->Caption();
  }
  if (orientation == Qt::Horizontal && role == Qt::ForegroundRole && TitleColors.contains(section))
    return TitleColors.value(section);
  // Row headers get no text, which suppresses the row numbers that Qt's models give by default.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
  return base;
}

// ---------------------------------------------------------------------------------------------

TDBGridViewModel::TDBGridViewModel(TDBGridProxy* logic, QObject* parent)
    : QIdentityProxyModel(parent), FLogic(logic) {}

void TDBGridViewModel::Follow() {
  QAbstractItemModel* wanted =
      FLogic->Active() ? static_cast<QAbstractItemModel*>(FLogic) : FLogic->sourceModel();
  // Setting a source model resets the view model, and the view loses its selection and current
  // cell, so it is done only when the model really changes.
  if (sourceModel() != wanted) setSourceModel(wanted);
}

// Takes the second step through the proxy only while the proxy is in the chain. If a filter leaves
// source rows 4 and 7, view row 1 is proxy row 1 and then source row 7.
QModelIndex TDBGridViewModel::ToSource(const QModelIndex& viewIndex) const {
  const QModelIndex i = mapToSource(viewIndex);
  return sourceModel() == FLogic ? FLogic->mapToSource(i) : i;
}

// A source row that the filters hide gives an invalid index.
QModelIndex TDBGridViewModel::FromSource(const QModelIndex& sourceIndex) const {
  return mapFromSource(sourceModel() == FLogic ? FLogic->mapFromSource(sourceIndex) : sourceIndex);
}

// Announces changed titles and cells without a reset, so the selection and the scroll position
// survive. The tests on the counts avoid building ranges that end at -1 when the model is empty.
void TDBGridViewModel::Refresh() {
  const int rows = rowCount(), cols = columnCount();
  if (cols > 0) emit headerDataChanged(Qt::Horizontal, 0, cols - 1);
  if (rows > 0 && cols > 0) emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
}

QVariant TDBGridViewModel::data(const QModelIndex& index, int role) const {
  switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::CheckStateRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
      // Asked of the proxy's logic directly, even when the proxy is not the source model, so
      // formats, check boxes and styles work on an unfiltered grid too.
      return FLogic->CellData(ToSource(index), role);
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

bool TDBGridViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  return FLogic->SetCellData(ToSource(index), value, role);
}

Qt::ItemFlags TDBGridViewModel::flags(const QModelIndex& index) const {
  return FLogic->CellFlags(ToSource(index), QIdentityProxyModel::flags(index));
}

QVariant TDBGridViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return FLogic->TitleData(section, orientation, role,
                           QIdentityProxyModel::headerData(section, orientation, role));
}
