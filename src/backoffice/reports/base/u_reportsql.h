#pragma once
// What the report windows and their dialogs share: the credentials check of a manager's name
// and password, decimal input read from a box, and price rounding. Main thread only.

#include <QString>

#include "registry/u_windowcontext.h"
#include "u_decimal.h"

class QVariant;
class EFbError;

// The text a user is shown for a database failure: EFbError::ForUser().
QString FbUserMessage(const EFbError& error);

struct TCredentials {
  bool Passed = false;  // status 0
  int UserID = 0;
  int Rights = 0;
};
// A confirmation by name and password (ConfirmWorkerByPassword): the connection's worker stays
// the window's user; empty name or password never pass.
TCredentials CheckCredentials(const TWindowContext& context, const QString& user,
                              const QString& password);

// The text of a box as a decimal ("," or "." as separator); false when it is not a number.
bool ReadDecimal(const QString& text, TDecimal* value);
// A field value as a decimal (0 for null).
TDecimal DecimalOf(const QVariant& value);

// Price rounding of a mass price change: 0 none, 1 up to a multiple of 0.10, 2 up to a whole
// hryvnia; a price on such a step stays.
TDecimal RoundPriceUp(const TDecimal& price, int roundUp);
// The new price of a row: newPrice when above zero (unrounded), else purchase + purchase *
// percent / 100 to four decimals, rounded by roundUp.
TDecimal NewSalePrice(const TDecimal& purchase, int percent, int roundUp, const TDecimal& newPrice);

// The statements of the rests report's actions (the window declares them, so the window SQL
// test prepares them).
namespace RestsSql {
QString AddItemToOut();
QString AddItemToMove();
QString DeliveryCodes();      // :ID -> INT_EAN13
QString InternalCagents();    // ID, ALIAS of the internal counterparties
QString Storages();           // ID, NAME
QString InsertPrice();        // a price row of the mass price change
QString OpenSupplierOrder();  // :EXT -> the newest uncommitted order of a supplier
QString NewSupplierOrder();   // :EXT -> ID
QString InsertOrderLine();    // :ORDER_ID, :TOVAR_ID, :AMOUNT
}  // namespace RestsSql
