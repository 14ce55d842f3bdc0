#pragma once
// An in-memory table with typed fields, shown by the same grids as the dataset model.
//
// It follows the dataset model's contract: one column per field, the field name under
// Qt::UserRole of the horizontal header, the typed value under Qt::EditRole (an invalid
// QVariant is NULL), formatted text under Qt::DisplayRole. setData converts the value to the
// field's type and refuses (returns false, the row unchanged) a value that does not convert.
// Main thread only, like every model behind a widget.

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <vector>

#include "u_gridsums.h"

struct TMemField {
  QString Name;
  QMetaType::Type Type = QMetaType::QString;
  int Size = 0;          // text length limit; 0 is unlimited
  QString DisplayLabel;  // header caption; the name when empty
};

class TMemTable : public QAbstractTableModel, public TCellStore {
  Q_OBJECT
 public:
  explicit TMemTable(QObject* parent = nullptr);

  // Field definitions; changing them empties the table.
  void AddField(const QString& name, QMetaType::Type type, int size = 0, const QString& label = {});
  void ClearFields();
  const std::vector<TMemField>& Fields() const { return FFields; }
  int FieldIndex(const QString& name) const;  // -1 when absent (case-insensitive)

  // Rows.
  void Clear();
  // Appends one row; values are given in field order or by field name. Returns the row.
  int Append(const QVariantList& values);
  int AppendMap(const QVariantMap& values);
  void Delete(int row);
  int RecordCount() const { return FRowCount; }

  QVariant Value(int row, const QString& field) const;
  QVariant Value(int row, int field) const;
  // Converts and stores; false when the value does not convert to the field's type.
  bool SetValue(int row, const QString& field, const QVariant& value);
  // First row whose field equals value (typed comparison), -1 when none.
  int Locate(const QString& field, const QVariant& value) const;

  // Converts value to type: an invalid QVariant (NULL) stays NULL, an empty text becomes NULL
  // for non-text types; ok is false when the conversion fails.
  static QVariant ConvertTo(const QVariant& value, QMetaType::Type type, bool* ok);
  static QString FormatValue(const QVariant& value);

  const QVariant* ColumnValues(int column) const override {
    return FData[static_cast<size_t>(column)].data();
  }

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
  bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

 private:
  std::vector<TMemField> FFields;
  // Column-major: a scan of one field (footer sums, filters, locate) reads memory in order.
  std::vector<std::vector<QVariant>> FData;
  int FRowCount = 0;
};
