/*
 * Joins a dataset and a data link in both directions: hooks and signals push the current row
 * number into the link, and the link's writer pushes an edited value back into the dataset's
 * field.
 */
#include "forms/u_dataseteditors.h"

#include <QPointer>

#include "u_abort.h"
#include "u_datalink.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

TDataLink* DataSetEditorsLink(TFbDataSet* dataSet, QObject* owner) {
  auto* link = new TDataLink(owner);
  link->SetModel(new TFbDataSetModel(dataSet, link));
  // The hooks added below are held by the dataset and are not tied to the link's lifetime, so the
  // guard turns them into no-ops once the link is gone.
  QPointer<TDataLink> guard(link);
  const auto follow = [dataSet, guard] {
    if (guard) guard->FollowRow(dataSet->Active() ? dataSet->RecNo() : -1);
  };
  link->SetWriter([dataSet](const QString& field, const QVariant& value) {
    if (!dataSet->Active() || dataSet->RecNo() < 0) return false;
    const bool blank = value.typeId() == QMetaType::QString && value.toString().isEmpty();
    try {
      // Edit is called from Browse only, so a row already being edited or inserted keeps its
      // pending changes.
      if (dataSet->State() == TFbDataSetState::Browse) dataSet->Edit();
      dataSet->SetFieldValue(field, blank ? QVariant() : value);
    } catch (const EAbort&) {
      return false;  // the hook that refused said why
    }
    return true;
  });
  for (auto* hook :
       {&dataSet->AfterOpen, &dataSet->AfterScroll, &dataSet->AfterPost, &dataSet->AfterCancel,
        &dataSet->AfterRefresh, &dataSet->AfterInsert, &dataSet->AfterDelete})
    hook->Add([follow](TFbDataSet&) { follow(); });
  QObject::connect(dataSet, &TFbDataSet::CurrentChanged, link, follow);
  QObject::connect(dataSet, &TFbDataSet::ResetDone, link, follow);
  follow();
  return link;
}
