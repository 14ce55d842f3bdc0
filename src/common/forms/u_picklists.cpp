/*
 * Collects both columns in local lists and assigns them to the grid column only after the whole
 * read succeeds, so key i always belongs to caption i.
 */
#include "forms/u_picklists.h"

#include "core/u_logger.h"
#include "u_dbgrid.h"
#include "u_fberror.h"

bool FillPickList(TFbDatabase* db, TFbTransaction* read, TDBGrid* grid, const QString& field,
                  const QString& sql, const TFbParamList& params) {
  // A null grid ends as false here too, before a query is run.
  TDBGridColumn* column = grid ? grid->Column(field) : nullptr;
  if (!column) return false;
  QStringList keys, captions;
  try {
    TFbQuery q(db, read);
    q.SetSQL(sql);
    q.SetParams(params);
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
      keys << q.Field(0).Value().toString();
      captions << q.Field(1).Value().toString();
    }
    q.Close();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Pick list of %1 not read: %2").arg(field, e.Message()));
    return false;
  }
  column->KeyList = keys;
  column->PickList = captions;
  return true;
}
