/*
 * Tracks one current row of a model and holds unposted field values in a buffer that reads consult
 * before the model. Moves and inserts post that buffer first; Post writes it out field by field,
 * and Cancel drops it. Handlers on the model's signals keep the row number on the same record as
 * rows come and go, and finish the work of Delete and Cancel after a removal. Listeners learn of
 * all this through RowChanged, FieldChanged and StateChanged.
 */
#include "u_datalink.h"

#include "u_dbgridcolumn.h"

TDataLink::TDataLink(QObject* parent) : QObject(parent) {}

void TDataLink::SetModel(QAbstractItemModel* model) {
  // The old model's handlers must go first, or its later signals would still move the row of the
  // new one.
  for (const auto& c : FConnections) disconnect(c);
  FConnections.clear();
  FModel = model;
  FBuffer.clear();
  FInsertedRow = false;
  FRow = -1;
  if (model) {
    // Row numbers mean nothing after a reset, so unposted values are dropped and the first row
    // becomes current.
    FConnections << connect(model, &QAbstractItemModel::modelReset, this, [this] {
      FBuffer.clear();
      FInsertedRow = false;
      FRow = RowCount() > 0 ? 0 : -1;
      SetState(TState::Browse);
      emit RowChanged(FRow);
      emit FieldChanged({});
    });
    FConnections << connect(model, &QAbstractItemModel::dataChanged, this,
                            [this](const QModelIndex& tl, const QModelIndex& br) {
                              // Post calls setData, which comes back here; it announces the
                              // accepted fields itself once the buffer is settled.
                              if (FPosting || FRow < tl.row() || FRow > br.row()) return;
                              for (int c = tl.column(); c <= br.column(); ++c)
                                emit FieldChanged(ModelFieldName(FModel, c));
                            });
    FConnections << connect(model, &QAbstractItemModel::rowsInserted, this,
                            [this](const QModelIndex& p, int first, int last) {
                              if (p.isValid()) return;
                              // Rows inserted at or above the current one push it down: with FRow
                              // 5 and rows 2 to 3 inserted, FRow becomes 7. The record is the
                              // same, so RowChanged is not emitted.
                              if (FRow >= first)
                                FRow += last - first + 1;
                              else if (FRow < 0) {
                                FRow = first;
                                emit RowChanged(FRow);
                                emit FieldChanged({});
                              }
                            });
    FConnections << connect(model, &QAbstractItemModel::rowsRemoved, this,
                            [this](const QModelIndex& p, int first, int last) {
                              if (p.isValid()) return;
                              // The reverse shift: with FRow 7 and rows 2 to 3 removed, FRow
                              // becomes 5.
                              if (FRow > last) {
                                FRow -= last - first + 1;
                                return;
                              }
                              if (FRow < first) return;
                              // The current row itself is gone, and its buffer with it. FRow keeps
                              // its number, which now belongs to a later row, or is clamped to the
                              // new last row or -1.
                              FBuffer.clear();
                              FInsertedRow = false;
                              if (FState != TState::Browse) SetState(TState::Browse);
                              ClampRow();
                              emit RowChanged(FRow);
                              emit FieldChanged({});
                            });
    FRow = RowCount() > 0 ? 0 : -1;
  }
  SetState(model ? TState::Browse : TState::Inactive);
  emit RowChanged(FRow);
  emit FieldChanged({});
}

void TDataLink::SetState(TState state) {
  if (FState == state) return;
  FState = state;
  emit StateChanged(state);
}

void TDataLink::ClampRow() {
  const int n = RowCount();
  if (n == 0)
    FRow = -1;
  else if (FRow >= n)
    FRow = n - 1;
  else if (FRow < 0)
    FRow = 0;
}

int TDataLink::RowCount() const { return FModel ? FModel->rowCount() : 0; }

bool TDataLink::SetRow(int row) {
  if (!FModel) return false;
  if (row == FRow) return true;
  // Pending values belong to the row being left, so they are posted before the target is even
  // range-checked; a refused value keeps the link on the old row.
  if (Modified() || FState == TState::Insert) {
    if (!Post()) return false;
  }
  if (row < 0 || row >= RowCount()) return false;
  FRow = row;
  emit RowChanged(FRow);
  emit FieldChanged({});
  return true;
}

int TDataLink::FieldColumn(const QString& field) const { return ModelFieldColumn(FModel, field); }

QVariant TDataLink::FieldValue(const QString& field) const {
  // Buffer keys are upper-cased, so each lookup must upper-case the name too.
  const auto it = FBuffer.constFind(field.toUpper());
  if (it != FBuffer.constEnd()) return it.value();
  const int c = FieldColumn(field);
  if (!FModel || FRow < 0 || c < 0) return {};
  return FModel->index(FRow, c).data(Qt::EditRole);
}

static QString FieldTextOf(const QAbstractItemModel* model, int row, int column) {
  return model->index(row, column).data(Qt::DisplayRole).toString();
}

QString TDataLink::FieldText(const QString& field) const {
  // A buffered value is shown by plain conversion to text; the model's display formatting applies
  // only to stored values.
  if (FBuffer.contains(field.toUpper())) return FBuffer.value(field.toUpper()).toString();
  const int c = FieldColumn(field);
  if (!FModel || FRow < 0 || c < 0) return {};
  return FieldTextOf(FModel, FRow, c);
}

bool TDataLink::SetFieldValue(const QString& field, const QVariant& value) {
  if (!FModel || FRow < 0 || FieldColumn(field) < 0) return false;
  if (FWriter) return FWriter(field, value);
  FBuffer.insert(field.toUpper(), value);
  // A row in state Insert stays in Insert; only Browse turns into Edit.
  if (FState == TState::Browse) SetState(TState::Edit);
  emit FieldChanged(field);
  return true;
}

void TDataLink::FollowRow(int row) {
  FRow = FModel && row >= 0 && row < RowCount() ? row : -1;
  emit RowChanged(FRow);
  emit FieldChanged({});
}

bool TDataLink::First() { return SetRow(0); }
bool TDataLink::Prior() { return FRow > 0 && SetRow(FRow - 1); }
bool TDataLink::Next() {
  // On the last loaded row of a lazy model, asks for one more batch before deciding that there is
  // no next row.
  if (FModel && FRow + 1 >= RowCount() && FModel->canFetchMore({})) FModel->fetchMore({});
  return FRow + 1 < RowCount() && SetRow(FRow + 1);
}
bool TDataLink::Last() {
  if (!FModel) return false;
  while (FModel->canFetchMore({})) FModel->fetchMore({});
  return RowCount() > 0 && SetRow(RowCount() - 1);
}

bool TDataLink::Insert() {
  if (!FModel) return false;
  if ((Modified() || FState == TState::Insert) && !Post()) return false;
  // With FRow 3 the new row goes to 4; without a current row it goes to the end.
  const int at = FRow < 0 ? RowCount() : FRow + 1;
  if (!FModel->insertRows(at, 1)) {
    FLastError = QStringLiteral("Неможливо додати запис.");
    emit Error(FLastError);
    return false;
  }
  // The rowsInserted handler leaves FRow alone when the insertion is below it, so the new row is
  // made current here.
  FRow = at;
  FInsertedRow = true;
  SetState(TState::Insert);
  emit RowChanged(FRow);
  emit FieldChanged({});
  return true;
}

bool TDataLink::Delete() {
  if (!FModel || FRow < 0) return false;
  // A row never posted is simply undone, without asking for confirmation.
  if (FState == TState::Insert) {
    Cancel();
    return true;
  }
  if (OnConfirmDelete && !OnConfirmDelete()) return false;
  FBuffer.clear();
  SetState(TState::Browse);
  // FRow is not touched here: the rowsRemoved handler picks the next current row and emits the
  // signals.
  if (!FModel->removeRows(FRow, 1)) {
    FLastError = QStringLiteral("Неможливо видалити запис.");
    emit Error(FLastError);
    return false;
  }
  return true;
}

bool TDataLink::Post() {
  if (!FModel || FRow < 0) return false;
  FPosting = true;
  QVariantMap failed;
  QString failedField;
  for (auto it = FBuffer.cbegin(); it != FBuffer.cend(); ++it) {
    const int c = FieldColumn(it.key());
    // A refusal does not stop the loop. If A, B and C are buffered and B is refused, A and C are
    // already in the model, only B stays buffered, and the error names B.
    if (c < 0 || !FModel->setData(FModel->index(FRow, c), it.value(), Qt::EditRole)) {
      failed.insert(it.key(), it.value());
      if (failedField.isEmpty()) failedField = it.key();
    }
  }
  FPosting = false;
  const QStringList posted = FBuffer.keys();
  FBuffer = failed;
  // Runs after the buffer is replaced, so listeners that read the field now get the model's value.
  for (const QString& f : posted)
    if (!failed.contains(f)) emit FieldChanged(f);
  if (!failed.isEmpty()) {
    FLastError = QStringLiteral("Значення поля %1 не прийнято.").arg(failedField);
    emit Error(FLastError);
    return false;
  }
  // From here on Cancel no longer removes the row; after a failed Post the flag survives and it
  // still does.
  FInsertedRow = false;
  SetState(TState::Browse);
  return true;
}

void TDataLink::Cancel() {
  FBuffer.clear();
  if (FInsertedRow && FModel && FRow >= 0) {
    FInsertedRow = false;
    // The row number is saved before SetState, whose listeners run ahead of the removal; the
    // rowsRemoved handler then clamps the row and informs the editors.
    const int row = FRow;
    SetState(TState::Browse);
    FModel->removeRows(row, 1);
    return;
  }
  FInsertedRow = false;
  SetState(FModel ? TState::Browse : TState::Inactive);
  emit FieldChanged({});
}

void TDataLink::Refresh() {
  Cancel();
  if (OnRefresh) OnRefresh();
  emit FieldChanged({});
}
