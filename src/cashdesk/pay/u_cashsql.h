#pragma once
// The one-value reads and the statements the cash-desk units run on their program's connection.
// Values are always bound parameters. Errors raise EFbError. Main thread only.

#include <QVariant>

#include "session/u_workercard.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"

class TFbTransaction;
class TfrmParentMain;

// The first column of the first row, null when there is no row, read on transaction.
QVariant CashScalar(TFbTransaction* transaction, const QString& sql,
                    const TFbParamList& params = {});
// Runs one statement on transaction (the caller's scope commits it); returns the rows affected.
qint64 CashExec(TFbTransaction* transaction, const QString& sql, const TFbParamList& params = {});
// A decimal of a database value (null and text that is no number read as 0).
TDecimal CashDecimal(const QVariant& value);
// The cash part of a mixed-payment receipt: its undeleted cash rows (OUT_CHECK_CASH_PART, the
// rule every report and the register's cash read too); 0 when it has none.
TDecimal MixedCashPart(TfrmParentMain* main, qint64 checkId);

// A plain decimal number as the system writes it: "," as the separator, no trailing zeros
// ("150", "12,5").
QString PlainNumberText(const TDecimal& value);

// Who authorised an operation: by a worker card or by login and password (the password leaves
// only as its derived digest), as a confirmation: the till's logged-in worker stays.
using TCashIdentity = TWorkerIdentity;
TCashIdentity CardConfirmation(TfrmParentMain* main, qint64 card);
TCashIdentity PasswordConfirmation(TfrmParentMain* main, const QString& login,
                                   const QString& password);
