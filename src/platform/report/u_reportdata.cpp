/*
 * Records a model's row count and field columns in Refresh, and afterwards reads cell values live
 * from the model. Before the first Refresh, FieldIndex answers -1 and Value answers null.
 */
#include "u_reportdata.h"

#include "u_reportvalue.h"

#include <atomic>

TReportDataSource::TReportDataSource(const QString& name, QAbstractItemModel* model,
                                     const QString& userName)
    : FName(name), FUserName(userName), FModel(model) {}

void TReportDataSource::Refresh() {
  // One counter serves all sources and its first value is 1, so 0 means never refreshed and no two
  // refreshes share an epoch.
  static std::atomic<quint64> epochs{0};
  FEpoch = ++epochs;
  FFields.clear();
  FFieldNames.clear();
  FRowCount = 0;
  FCurrentRow = -1;
  if (!FModel) return;
  while (FModel->canFetchMore(QModelIndex())) {
    const int before = FModel->rowCount();
    FModel->fetchMore(QModelIndex());
    if (FModel->rowCount() == before && FModel->canFetchMore(QModelIndex()))
      break;  // a model that never ends
  }
  FRowCount = FModel->rowCount();
  const int columns = FModel->columnCount();
  for (int c = 0; c < columns; ++c) {
    QString name = FModel->headerData(c, Qt::Horizontal, Qt::UserRole).toString();
    if (name.isEmpty()) name = FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    FFieldNames << name;
    // When two columns carry the same name, the later one wins the lookup, while FFieldNames keeps
    // both.
    FFields.insert(name.toUpper(), c);
  }
}

int TReportDataSource::FieldIndex(const QString& field) const {
  return FFields.value(field.toUpper(), -1);
}

QStringList TReportDataSource::FieldNames() const { return FFieldNames; }

QVariant TReportDataSource::Value(int row, int column) const {
  // The model may have been deleted, which clears the QPointer; the value is then null.
  if (!FModel || row < 0 || row >= FRowCount || column < 0) return {};
  return NormalizeReportValue(FModel->data(FModel->index(row, column), Qt::EditRole));
}
