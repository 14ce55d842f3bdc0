#pragma once
// The one-value reads and the statements the cash-desk units run on the main connection.
// Values are always bound parameters. Errors raise EFbError. Main thread only.

#include <QVariant>

#include "u_decimal.h"
#include "u_fbdatabase.h"
#include "u_workercard.h"

class TFbTransaction;

// The first column of the first row, null when there is no row; on transaction, else the
// main window's read transaction.
QVariant CashScalar(const QString& sql, const TFbParamList& params = {},
                    TFbTransaction* transaction = nullptr);
// Runs one statement on transaction (the caller's scope commits it); returns the rows affected.
qint64 CashExec(TFbTransaction* transaction, const QString& sql, const TFbParamList& params = {});
// A decimal of a database value (null and text that is no number read as 0).
TDecimal CashDecimal(const QVariant& value);
// The cash part of a mixed-payment receipt: its undeleted cash rows (OUT_CHECK_CASH_PART, the
// rule every report and the register's cash read too); 0 when it has none.
TDecimal MixedCashPart(qint64 checkId);

// A plain decimal number as the system writes it: "," as the separator, no trailing zeros
// ("150", "12,5").
QString PlainNumberText(const TDecimal& value);

// Who authorised an operation: by a worker card through the session procedure, or by login
// and password through the login procedure (the password leaves only as its derived digest).
using TCashIdentity = TWorkerIdentity;
TCashIdentity WorkerCardSession(qint64 card);
TCashIdentity PasswordLogin(const QString& login, const QString& password);
