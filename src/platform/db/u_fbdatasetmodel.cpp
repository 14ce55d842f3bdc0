/*
 * Turns the dataset's signals into the begin and end calls that Qt requires of an item model, and
 * the view's reads and writes into dataset calls. A write goes through move, Edit, SetFieldValue
 * and Post, and its result returns to the view as dataChanged through RowChanged. Four flags
 * record which change is being announced, so that each end call has its begin and no page is
 * fetched in the middle of one. FColumns is cached and renewed at the end of a reset.
 */
#include "u_fbdatasetmodel.h"

#include "u_abort.h"
#include "u_deferredexception.h"

TFbDataSetModel::TFbDataSetModel(TFbDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), FDataSet(dataSet) {
  // A dataset that is already open sends no reset now, so its columns are taken here.
  FColumns = dataSet->Active() ? dataSet->FieldCount() : 0;
  connect(dataSet, &TFbDataSet::CurrentChanged, this, &TFbDataSetModel::CurrentRowChanged);
  connect(dataSet, &TFbDataSet::AboutToReset, this, [this] {
    // A second announcement before ResetDone must not begin a nested reset.
    if (FResetting) return;
    FResetting = true;
    beginResetModel();
  });
  connect(dataSet, &TFbDataSet::ResetDone, this, [this] {
    FColumns = FDataSet->Active() ? FDataSet->FieldCount() : 0;
    // Rows come through RowsInserted during the first fetch of Open; the reset covers them.
    if (!FResetting) return;
    // Cleared before endResetModel, because views ask for rowCount inside that call and it returns
    // 0 while FResetting is set. FEndingReset takes over and holds back fetching meanwhile.
    FResetting = false;
    FEndingReset = true;
    endResetModel();
    FEndingReset = false;
  });
  connect(dataSet, &TFbDataSet::RowsAboutToBeInserted, this, [this](int first, int last) {
    if (FResetting) return;
    FInserting = true;
    beginInsertRows({}, first, last);
  });
  connect(dataSet, &TFbDataSet::RowsInserted, this, [this] {
    // The flag is down when the insertion fell inside a reset and was never begun, so there is
    // nothing to end.
    if (!FInserting) return;
    FInserting = false;
    FEndingReset = true;
    endInsertRows();
    FEndingReset = false;
  });
  connect(dataSet, &TFbDataSet::RowsAboutToBeRemoved, this, [this](int first, int last) {
    if (FResetting) return;
    FRemoving = true;
    beginRemoveRows({}, first, last);
  });
  connect(dataSet, &TFbDataSet::RowsRemoved, this, [this] {
    if (!FRemoving) return;
    FRemoving = false;
    FEndingReset = true;
    endRemoveRows();
    FEndingReset = false;
  });
  connect(dataSet, &TFbDataSet::RowChanged, this, [this](int row) {
    // An empty dataset can report row -1, and without columns there is no last index to build.
    if (FResetting || row < 0 || row >= rowCount() || FColumns == 0) return;
    emit dataChanged(index(row, 0), index(row, FColumns - 1));
  });
}

int TFbDataSetModel::rowCount(const QModelIndex& parent) const {
  // A table cell has no children, hence 0 for a valid parent. FDataSet turns null when the dataset
  // is destroyed.
  if (parent.isValid() || !FDataSet || FResetting || !FDataSet->Active()) return 0;
  return FDataSet->RecordCount();
}

int TFbDataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return FColumns;
}

QVariant TFbDataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !FDataSet || index.row() >= rowCount() || index.column() >= FColumns)
    return {};
  try {
    if (role == Qt::EditRole) return FDataSet->Value(index.row(), index.column());
    if (role == Qt::DisplayRole) return FDataSet->DisplayText(index.row(), index.column());
  } catch (const EFbError& e) {
    // A value that cannot be shown (a broken compressed BLOB) shows its error, not garbage.
    if (role == Qt::DisplayRole) return QStringLiteral("#") + e.Message();
  } catch (...) {
    // Views call data at every repaint, so the same failure can come up many times.
    DeferExceptionOnce(const_cast<TFbDataSetModel*>(this), std::current_exception());
  }
  return {};
}

bool TFbDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !FDataSet || index.row() >= rowCount() ||
      FDataSet->IsCalculated(index.column()))
    return false;
  // Cancel runs event handlers and can throw as well. It is called from the catch blocks below, so
  // its own exception is caught here to keep it from leaving setData.
  auto cancel = [this] {
    try {
      FDataSet->Cancel();
    } catch (...) {
      DeferExceptionOnce(const_cast<TFbDataSetModel*>(this), std::current_exception());
    }
  };
  try {
    if (FDataSet->RecNo() != index.row()) FDataSet->SetRecNo(index.row());
    FDataSet->Edit();
    FDataSet->SetFieldValue(index.column(), value);
    FDataSet->Post();
    return true;
  } catch (const EFbError& e) {
    // The edit is undone before PostFailed, so that listeners find the old values in the row.
    cancel();
    emit PostFailed(e.ForUser(), std::current_exception());
    DeferException(this, std::current_exception());
    return false;
  } catch (const EAbort&) {
    cancel();
    return false;
  } catch (...) {
    cancel();
    DeferException(this, std::current_exception());
    return false;
  }
}

QVariant TFbDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= FColumns || !FDataSet) return {};
    if (role == Qt::DisplayRole || role == Qt::UserRole) return FDataSet->FieldName(section);
    return {};
  }
  // Rows are numbered from 1 in the vertical header.
  if (role == Qt::DisplayRole) return section + 1;
  return {};
}

Qt::ItemFlags TFbDataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Matches the test in setData, which refuses calculated fields.
  if (FDataSet && !FDataSet->IsCalculated(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

// Views and testers may ask for more rows while a change is being announced; a fetch then
// would nest one change in another, so they get the rows at their next request.
bool TFbDataSetModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !FEndingReset && !FInserting && !FRemoving && !FResetting &&
         FDataSet && FDataSet->Active() && !FDataSet->AllFetched();
}

void TFbDataSetModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  try {
    FDataSet->FetchMore(FDataSet->PageSize());
  } catch (...) {
    // The dataset stops fetching after a failed fetch, so this is reported once.
    DeferException(this, std::current_exception());
  }
}

// A row that is already current returns false without a move, which also ends the echo when a grid
// answers CurrentRowChanged with the same row.
bool TFbDataSetModel::SetCurrentRow(int row) {
  if (!FDataSet || FDataSet->State() != TFbDataSetState::Browse) return false;
  if (row < 0 || row >= FDataSet->RecordCount() || row == FDataSet->RecNo()) return false;
  try {
    FDataSet->SetRecNo(row);
    return true;
  } catch (const EAbort&) {
  } catch (...) {
    DeferException(this, std::current_exception());
  }
  return false;
}
