#pragma once
// A named data source of a report over a plain item model: one column per field, the field name
// in headerData(section, Horizontal, Qt::UserRole) (else Qt::DisplayRole), typed values in
// Qt::EditRole, a null QVariant for NULL. Lazy models are read to the end (fetchMore) when a
// band starts over them.
//
// A detail band finds its rows either by key fields (masterFields/detailFields in the template)
// or by the source's master callback, which the program sets to re-open the detail for the
// master's current row (the model may reset inside it). The source does not own the model.

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TReportDataSource {
 public:
  using TMasterCallback = std::function<void(const TReportDataSource& master, int masterRow)>;

  TReportDataSource(const QString& name, QAbstractItemModel* model, const QString& userName = {});

  const QString& Name() const { return FName; }
  // The name templates may use instead of Name ("Звіт" for frdAllHeaders).
  const QString& UserName() const { return FUserName; }
  QAbstractItemModel* Model() const { return FModel; }
  void SetMasterCallback(TMasterCallback cb) { FMasterCallback = std::move(cb); }
  const TMasterCallback& MasterCallback() const { return FMasterCallback; }

  // Reads the model to its end and maps the field names; called when a band starts over it.
  void Refresh();
  int RowCount() const { return FRowCount; }
  // -1 when the source has no such field (names compare case-insensitively).
  int FieldIndex(const QString& field) const;
  QStringList FieldNames() const;
  QVariant Value(int row, int column) const;

  // The row the bands currently stand on (-1 before the first).
  int CurrentRow() const { return FCurrentRow; }
  void SetCurrentRow(int row) { FCurrentRow = row; }
  QVariant CurrentValue(int column) const { return Value(FCurrentRow, column); }
  // The row a field shows outside the source's bands (a title's field): the window's current
  // row, so that a document's title names the document being printed; the first row when unset.
  int OutsideRow() const { return FOutsideRow; }
  void SetOutsideRow(int row) { FOutsideRow = row; }
  // Changes with every Refresh, so that cached column numbers can tell they are stale.
  quint64 Epoch() const { return FEpoch; }

 private:
  QString FName;
  QString FUserName;
  QPointer<QAbstractItemModel> FModel;
  TMasterCallback FMasterCallback;
  QHash<QString, int> FFields;  // upper-case name -> column
  QStringList FFieldNames;
  int FRowCount = 0;
  int FCurrentRow = -1;
  int FOutsideRow = 0;
  quint64 FEpoch = 0;
};
