/*
 * Builds the daily cash report from a query stored in the database and hands it to the report
 * service as a mail. SendCashReportMail first checks the receiver and the sender account, so a
 * missing setting costs no database work, then lets CashReportMailBody find and run the query. A
 * refusal at any of these steps is logged and shown through one lambda.
 */
#include "cash/u_cashreportmail.h"

#include "core/u_logger.h"
#include "link/u_sendmail.h"
#include "registry/u_reportservice.h"
#include "registry/u_windowhost.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {
const QString kSubject = QStringLiteral("Денний касовий звіт");
const QString kNotSent = QStringLiteral("Денний касовий звіт не надіслано: ");
}  // namespace

// Sets error only together with nullopt. A query that yields no rows is no failure: it gives an
// empty body, which the caller still sends.
std::optional<QString> CashReportMailBody(TFbDatabase* database, TFbTransaction* read,
                                          const QDate& date, QString* error) {
  try {
    // Both queries run in the caller's read transaction, which is neither started nor ended here.
    TFbQuery block(database, read);
    block.SetSQL(QStringLiteral(
        "select first 1 BLOCK_SQL from S_BLOCKEXECS where BLOCK_NAME = 'CASHREPORT_MAIL' and "
        "BLOCK_ACTIVE = 1 order by ID"));
    block.ExecQuery();
    // Taken before Close; a block holding only blanks counts as no block.
    const QString sql = block.Eof() ? QString() : block.Field(0).Value().toString().trimmed();
    block.Close();
    if (sql.isEmpty()) {
      *error = QStringLiteral("у базі даних немає активного запиту звіту (CASHREPORT_MAIL).");
      return std::nullopt;
    }
    TFbQuery report(database, read);
    report.SetSQL(sql);
    report.SetParam(QStringLiteral("REPORT_DATE"), date);
    QString body;
    for (report.ExecQuery(); !report.Eof(); report.Next())
      body += report.Field(0).Value().toString() + QStringLiteral("\r\n");
    report.Close();
    return body;
  } catch (const EFbError& e) {
    *error = QStringLiteral("запит звіту не виконано.\n") + e.Message();
    return std::nullopt;
  }
}

bool SendCashReportMail(TWindowHost& main, const QDate& date, const QString& receiver,
                        const TInstallationMailSettings& account) {
  // reason is shown to the user after the kNotSent prefix, logged goes to the log; the false
  // result lets a check refuse and return in one statement.
  auto refuse = [](const QString& reason, const QString& logged) {
    LogLine(llError, QStringLiteral("Cash report mail not sent: ") + logged);
    ShowWarning(kNotSent + reason);
    return false;
  };
  if (receiver.trimmed().isEmpty())
    return refuse(QStringLiteral("не вказано одержувача (mailinfo.receiver)."),
                  QStringLiteral("no receiver"));
  if (account.ReportServer.isEmpty() || account.ReportSender.isEmpty())
    return refuse(QStringLiteral("не налаштовано обліковий запис відправника звітів."),
                  QStringLiteral("no report sender account"));
  QString error;
  const std::optional<QString> body =
      CashReportMailBody(main.fdbMain(), main.ftrRead(), date, &error);
  if (!body) return refuse(error, error);
  QString server = account.ReportServer;
  // A server without a port gets the standard mail submission port: "mailhost" becomes
  // "mailhost:587", while "mailhost:25" stays.
  if (!server.contains(QLatin1Char(':'))) server += QStringLiteral(":587");
  const QString login =
      account.ReportLogin.isEmpty() ? MailSenderLogin(account.ReportSender) : account.ReportLogin;
  main.Reports().SendMail(server, kSubject, receiver, QString(), account.ReportSender, QString(),
                          *body, login, account.ReportPassword, QString());
  // True means handed to the report service, not delivered.
  return true;
}
