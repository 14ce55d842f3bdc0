/*
 * Turns typed text and field values into decimals, derives sale prices from them and supplies the
 * SQL texts of the rests report's actions. Price rounding works on the integer mantissa at four
 * decimals, so it needs no floating point. The statements carry named parameters, which the caller
 * must bind under exactly those names.
 */
#include "u_reportsql.h"

#include <QVariant>

#include "dialogs/d_login.h"
#include "u_fberror.h"
#include "u_fbquery.h"

QString FbUserMessage(const EFbError& error) { return error.ForUser(); }

TCredentials CheckCredentials(const TWindowContext& context, const QString& user,
                              const QString& password) {
  const TWorkerIdentity who =
      ConfirmWorkerByPassword(context.Database, context.Read, user, password);
  return {who.Accepted, who.UserID, who.Rights};
}

// "1 234,50" is parsed as "1234.50". Blank text returns false before the parse and leaves value
// untouched.
bool ReadDecimal(const QString& text, TDecimal* value) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  t.remove(QLatin1Char(' '));
  return !t.isEmpty() && TDecimal::TryParse(t, *value);
}

TDecimal DecimalOf(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return TDecimal();
  if (value.canConvert<TDecimal>() && value.userType() == qMetaTypeId<TDecimal>())
    return value.value<TDecimal>();
  TDecimal d;
  // Text that does not parse gives 0, just as null does, so a caller cannot tell the two apart.
  return TDecimal::TryParse(value.toString(), d) ? d : TDecimal();
}

TDecimal RoundPriceUp(const TDecimal& price, int roundUp) {
  if (roundUp != 1 && roundUp != 2) return price;
  const std::int64_t step = roundUp == 1 ? 1000 : 10000;  // at four decimals
  std::int64_t m = price.MantissaAt(4);
  // For 12.34 m is 123400: roundUp 1 finds rest 400 and gives 124000 (12.40), roundUp 2 finds rest
  // 3400 and gives 130000 (13.00). The remainder takes the sign of m, so with roundUp 1 -12.34
  // also moves up, to -12.30.
  const std::int64_t rest = m % step;
  if (rest > 0)
    m += step - rest;
  else if (rest < 0)
    m -= rest;
  return TDecimal::FromMantissa(m, 4);
}

TDecimal NewSalePrice(const TDecimal& purchase, int percent, int roundUp,
                      const TDecimal& newPrice) {
  if (newPrice > TDecimal()) return newPrice;
  // Purchase 10.05 at 25 percent gives 10.05 + 2.5125 = 12.5625, which roundUp 1 then lifts to
  // 12.60.
  const TDecimal raised =
      (purchase + purchase.Multiply(TDecimal(percent), 6).Divide(TDecimal(100), 6)).Round(4);
  return RoundPriceUp(raised, roundUp);
}

namespace RestsSql {
QString AddItemToOut() {
  return QStringLiteral(
      "execute procedure ADDITEM_TO_OUT(:TOVAR_CODE, :AMOUNT, :REASON, :INT_CAGENT, :USER_ID, "
      ":STORAGE)");
}
QString AddItemToMove() {
  return QStringLiteral(
      "execute procedure ADDITEM_TO_MOVE(:SND_CAGENT, :SND_STORAGE, :RCV_CAGENT, :RCV_STORAGE, "
      ":TOVAR_CODE, :AMOUNT, :USER_ID)");
}
QString DeliveryCodes() {
  return QStringLiteral(
      "select distinct INT_EAN13 from INC_DELIVERYBODY where TOVAR_ID = :ID and INT_EAN13 is not "
      "null");
}
QString InternalCagents() {
  return QStringLiteral("select ID, ALIAS from R_CONTRAGENTS where CTYPE = 1");
}
QString Storages() { return QStringLiteral("select ID, coalesce(ALIAS, NAME) from R_STORAGES"); }
QString InsertPrice() {
  return QStringLiteral(
      "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, OPERATOR, REASON, "
      "CURRENT_STORAGE, CURRENT_SAMOUNT) values (:TOVAR_ID, :TOVAR_CODE, :TOVAR_PRICE, "
      ":SELL_PRICE, "
      ":OPERATOR, :REASON, :CURRENT_STORAGE, :CURRENT_SAMOUNT)");
}
// max returns one row even when no order matches, so a null value, not an empty result, means the
// supplier has no open order.
QString OpenSupplierOrder() {
  return QStringLiteral(
      "select max(ID) from OUT_ORDER where EXT_CONTRAGENT = :EXT and COMMITED = 0");
}
QString NewSupplierOrder() {
  return QStringLiteral("insert into OUT_ORDER (EXT_CONTRAGENT) values (:EXT) returning ID");
}
QString InsertOrderLine() {
  return QStringLiteral(
      "insert into OUT_ORDERBODY (ORDER_ID, TOVAR_ID, AMOUNT) values (:ORDER_ID, :TOVAR_ID, "
      ":AMOUNT)");
}
}  // namespace RestsSql
