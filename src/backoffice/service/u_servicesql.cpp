/*
 * Runs the service windows' SQL through TFbQuery, writes and reads apart; a read is copied whole
 * into memory and its query closed, so callers hold no open cursor.
 */
#include "u_servicesql.h"

#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

qint64 ExecCommitted(const TWindowContext& context, const QString& sql,
                     const TFbParamList& params) {
  return TFbQuery::ExecScoped(context.Database, context.Write, sql, params);
}

QList<QVariantMap> ReadRows(const TWindowContext& context, const QString& sql,
                            const TFbParamList& params) {
  QList<QVariantMap> rows;
  TFbQuery q(context.Database, context.Read);
  q.SetSQL(sql);
  q.SetParams(params);
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    QVariantMap row;
    // Fields that share a name leave one entry, holding the later value.
    for (int i = 0; i < q.FieldCount(); ++i)
      row.insert(q.Field(i).Name().toUpper(), q.Field(i).Value());
    rows << row;
  }
  q.Close();
  return rows;
}
