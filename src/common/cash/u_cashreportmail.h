#pragma once
// The daily cash report mail of the cash handover: the text of the active stored block
// "CASHREPORT_MAIL" (S_BLOCKEXECS) is run as a query with REPORT_DATE; the first column of
// every row, each followed by CR LF, is the mail's HTML body, sent with the subject "Денний
// касовий звіт" through the report sender account (the installation's mail settings). The
// handover is stored before: a report that cannot be made or sent is told and logged, and
// never undoes it. Main thread; the mail itself goes on the mail thread.

#include <QDate>
#include <QString>

#include <optional>

#include "session/u_connectsettings.h"

class TFbDatabase;
class TFbTransaction;
class TWindowHost;

// The report's HTML body for date; nullopt with the reason (for the user) when there is no
// active block or its query fails.
std::optional<QString> CashReportMailBody(TFbDatabase* database, TFbTransaction* read,
                                          const QDate& date, QString* error);

// Builds and sends the report to receiver; false with a message shown when nothing was sent
// (no receiver, no account, no report). The sending's own result reaches the main window.
bool SendCashReportMail(TWindowHost& main, const QDate& date, const QString& receiver,
                        const TInstallationMailSettings& account);
