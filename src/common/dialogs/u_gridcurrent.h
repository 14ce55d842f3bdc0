#pragma once
// Keeps a dataset's current row and its grid's current row together, both ways: the dialogs
// read their results (and masters drive their details) from the dataset's current row.
#include "u_dbgrid.h"
#include "u_fbdataset.h"

inline void FollowCurrentRow(TDBGrid* grid, TFbDataSet* dataSet) {
  QObject::connect(grid, &TDBGrid::CurrentRowChanged, dataSet, [dataSet](int row) {
    if (row >= 0 && row < dataSet->RecordCount() && row != dataSet->RecNo() && dataSet->State() == TFbDataSetState::Browse)
      dataSet->SetRecNo(row);
  });
  QObject::connect(dataSet, &TFbDataSet::CurrentChanged, grid, [grid](int row) {
    if (row >= 0 && grid->CurrentSourceRow() != row) grid->SetCurrentSourceRow(row);
  });
}
