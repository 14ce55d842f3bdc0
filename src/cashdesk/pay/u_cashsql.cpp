/*
 * Small helpers that run SQL in a given transaction or the main window's read transaction, and
 * convert database values to amounts and amounts to text.
 */
#include "u_cashsql.h"

#include "dialogs/d_login.h"
#include "main/f_parentmain.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

QVariant CashScalar(TFbTransaction* transaction, const QString& sql, const TFbParamList& params) {
  return TFbQuery::SelectValue(transaction->Database(), transaction, sql, params);
}

// The row count is taken before the query closes. Nothing is committed here; that stays with the
// transaction's owner.
qint64 CashExec(TFbTransaction* transaction, const QString& sql, const TFbParamList& params) {
  TFbQuery q(transaction->Database(), transaction);
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  const qint64 rows = q.RowsAffected();
  q.Close();
  return rows;
}

// Null and unreadable values become zero, so a caller cannot tell them from a real zero. A stored
// TDecimal is returned directly, without a detour through text.
TDecimal CashDecimal(const QVariant& value) {
  if (value.isNull()) return {};
  if (value.metaType() == QMetaType::fromType<TDecimal>()) return value.value<TDecimal>();
  TDecimal d;
  return TDecimal::TryParse(value.toString(), d) ? d : TDecimal();
}

TDecimal MixedCashPart(TfrmParentMain* main, qint64 checkId) {
  return CashDecimal(CashScalar(
      main->ftrRead(), QStringLiteral("select out_check_cash_part(:ID, 5, 0) from rdb$database"),
      {{QStringLiteral("ID"), checkId}}));
}

QString PlainNumberText(const TDecimal& value) {
  QString t = value.ToString(QLatin1Char(','));
  // Zeros are cut only after a comma, so "100" stays whole while "10,50" becomes "10,5" and
  // "10,00" becomes "10".
  if (t.contains(QLatin1Char(','))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char(','))) t.chop(1);
  }
  // Trimming "-0,00" leaves "-0", which is shown as a plain zero.
  return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

TCashIdentity CardConfirmation(TfrmParentMain* main, qint64 card) {
  return ConfirmWorkerByCard(main->fdbMain(), main->ftrRead(), card);
}

TCashIdentity PasswordConfirmation(TfrmParentMain* main, const QString& login,
                                   const QString& password) {
  return ConfirmWorkerByPassword(main->fdbMain(), main->ftrRead(), login, password);
}
