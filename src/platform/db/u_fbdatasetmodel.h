#pragma once
// A Qt item model over a TFbDataSet for the grids and the report engine.
//
// One column per dataset field (calculated fields included). headerData(Horizontal) gives the
// field name for DisplayRole and UserRole (grids set their captions themselves). data():
// EditRole the typed value (u_fbfield.h; a null QVariant for SQL NULL), DisplayRole the text
// in the field's display format. setData(EditRole) moves the dataset to the row, edits, sets
// the field and posts (through the write transaction); a failed post cancels the edit, emits
// PostFailed with the error and returns false. Rows come lazily: canFetchMore/fetchMore fetch
// a page of the dataset. The model follows the dataset's own changes (open, close, fetch,
// insert, post, delete, refresh). It does not own the dataset.
//
// No exception leaves data, setData or fetchMore (they run inside Qt's view code): a failed
// post or fetch, or any other error, is handed to the application's handler by a queued call
// (DeferException, u_deferredexception.h); a silent refusal (EAbort) only cancels the edit.
//
// The model carries the dataset's current row, so that a grid over it and the dataset move
// together (TDBGrid binds to CurrentRowChanged and SetCurrentRow by name): the windows read
// their results, and masters drive their details, from the dataset's current row.

#include <QAbstractTableModel>
#include <QPointer>

#include <exception>

#include "u_fbdataset.h"

class TFbDataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TFbDataSetModel(TFbDataSet* dataSet, QObject* parent = nullptr);

  TFbDataSet* DataSet() const { return FDataSet; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Moves the dataset to row while it browses (an edit keeps its row); false when it did not
  // move. A refusal (EAbort) is silent; other errors are deferred.
  Q_INVOKABLE bool SetCurrentRow(int row);

 signals:
  void PostFailed(const QString& message, std::exception_ptr error);
  void CurrentRowChanged(int row);

 private:
  QPointer<TFbDataSet> FDataSet;
  int FColumns = 0;
  bool FRemoving = false;
  bool FInserting = false;
  bool FResetting = false;
  bool FEndingReset = false;
};
