/*
 * Fetches a web page, cuts a rate out of it for each configured currency and inserts the rates
 * into R_CURRENCY_COURSES. ReadCourseImportJob() supplies the rules; RunCourseImport() takes the
 * page through DecodeCoursePage(), CutCourseText() and ParseCourse() and records an outcome per
 * currency, on which Succeeded() and Summary() rest. TUpdateCoursesThread does this off the
 * receiver's thread and posts the status texts back to it. A failed fetch ends the run, while
 * later trouble is kept per currency, so one bad rule doesn't cost the others.
 */
#include "u_currencyimport.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "core/u_logger.h"
#include "link/u_httpclient.h"
#include "u_codepage.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

constexpr int kFetchTimeoutMs = 30000;

// isSpace() also covers the no-break space, which web pages often put around numbers.
bool IsBlankOrControl(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

QString TrimBlanksAndControls(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && IsBlankOrControl(text.at(from))) ++from;
  while (to > from && IsBlankOrControl(text.at(to - 1))) --to;
  return text.mid(from, to - from);
}

}  // namespace

// Reads just the switch, the address and the rules; the database name, the user, the password and
// the login ticket must be set by the caller before the job runs. A missing section gives the job
// as constructed.
TCourseImportJob ReadCourseImportJob(const TSettingsNode& courseImport) {
  TCourseImportJob job;
  if (courseImport.IsNil() || !courseImport.IsMapping()) return job;
  job.Enabled = courseImport.GetBool(QStringLiteral("enabled"), false);
  job.URL = courseImport.GetStr(QStringLiteral("url")).trimmed();
  // The key "currency" may repeat, once per rule, so the entries are walked by index.
  for (int i = 0; i < courseImport.Count(); ++i) {
    if (courseImport.KeyAt(i) != QLatin1String("currency")) continue;
    const TSettingsNode entry = courseImport.ValueAt(i);
    TCurrencyRule rule;
    rule.ID = entry.GetInt(QStringLiteral("id"), 0);
    rule.SearchText = entry.GetStr(QStringLiteral("searchtext"));
    rule.SearchOffset = entry.GetInt(QStringLiteral("searchoffset"), 0);
    rule.SearchLength = entry.GetInt(QStringLiteral("searchlength"), 0);
    job.Currencies << rule;
  }
  return job;
}

// Just a UTF-8 charset in the content type is recognised, in either case and with or without
// quotes; another charset, or none, means windows-1251.
QString DecodeCoursePage(const QByteArray& body, const QByteArray& contentType) {
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray p = part.trimmed().toLower();
    if (!p.startsWith("charset=")) continue;
    QByteArray charset = p.mid(8).trimmed();
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
      charset = charset.mid(1, charset.size() - 2);
    if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(body);
  }
  QByteArray bytes = body;
  // Windows-1251 leaves byte 0x98 undefined. Swapping it one for one keeps the positions that the
  // search offsets count on.
  bytes.replace('\x98', '?');
  return FromCp1251(bytes);
}

// The offset counts from the start of the found text, not its end: in "USD: 41.25 UAH" the text
// "USD" with offset 5 and length 5 gives "41.25". A negative offset reaches in front of it. No
// value means that the rule is unusable or its text absent; an empty string means that the place
// lies outside the page or holds just blanks, and is reported as no number.
std::optional<QString> CutCourseText(const QString& page, const TCurrencyRule& rule) {
  if (rule.SearchText.isEmpty() || rule.SearchLength <= 0) return std::nullopt;
  const qsizetype at = page.indexOf(rule.SearchText, 0, Qt::CaseSensitive);
  if (at < 0) return std::nullopt;
  const qsizetype from = at + rule.SearchOffset;
  if (from < 0 || from >= page.size()) return QString();
  return TrimBlanksAndControls(page.mid(from, rule.SearchLength));
}

std::optional<TDecimal> ParseCourse(const QString& text) {
  TDecimal value;
  if (text.isEmpty() || !TDecimal::TryParse(text, value)) return std::nullopt;
  return value;
}

// A fetched page with no currency rules counts as a success.
bool TCourseImportResult::Succeeded() const {
  if (!Fetched) return false;
  for (const TCourseOutcome& c : Currencies)
    if (!c.Stored) return false;
  return true;
}

QString TCourseImportResult::Summary() const {
  if (!Fetched) return QStringLiteral("Імпорт курсів валют не вдався: ") + FetchError;
  QStringList failures;
  for (const TCourseOutcome& c : Currencies)
    if (!c.Stored) failures << QStringLiteral("валюта %1 — %2").arg(c.CurrencyID).arg(c.Reason);
  if (failures.isEmpty()) return QStringLiteral("Імпорт курсів валют завершено.");
  return QStringLiteral("Імпорт курсів валют завершено з помилками: ") +
         failures.join(QStringLiteral("; "));
}

TCourseImportResult RunCourseImport(const TCourseImportJob& job,
                                    const std::function<void(const QString&)>& status,
                                    const std::atomic<bool>* cancel) {
  TCourseImportResult result;
  // A disabled job returns without a status text or a request.
  if (!job.Enabled) return result;
  status(QStringLiteral("Імпорт курсів валют з ") + job.URL);
  // The cancel flag goes to the fetch alone; once the page is here, the run goes through to its
  // end.
  const THttpResponse answer = HttpGet(job.URL, {}, kFetchTimeoutMs, cancel);
  if (!answer.Success) {
    result.FetchError =
        answer.StatusCode == 0
            ? QStringLiteral("сторінка %1 не відповіла (%2)").arg(job.URL, answer.ErrorString)
            : QStringLiteral("сторінка %1 відповіла помилкою %2")
                  .arg(job.URL)
                  .arg(answer.StatusCode);
    LogLine(llWarn, QStringLiteral("Currency import: fetching %1 failed: status %2, %3")
                        .arg(job.URL)
                        .arg(answer.StatusCode)
                        .arg(answer.ErrorString));
    status(result.Summary());
    return result;
  }
  result.Fetched = true;
  const QString page = DecodeCoursePage(answer.RawBody, answer.ContentType);

  // The run opens a connection of its own instead of sharing one with the caller's thread.
  TFbDatabase db;
  QString connectError;
  try {
    db.Connect(job.DatabaseName, job.UserName, job.Password);
    // The rates are a logged-in worker's to write: the connection logs in by the ticket.
    TFbTransactionScope scope(*db.WriteTransaction());
    TFbQuery login(&db, db.WriteTransaction());
    login.SetSQL(QStringLiteral("execute procedure REDEEM_LOGIN_TICKET(:T)"));
    login.SetParam(QStringLiteral("T"), job.LoginTicket);
    login.ExecQuery();
    // No row in the answer counts as a refusal, like a non-zero status. A refusal is logged but
    // doesn't set connectError, so the inserts are still tried and report their own results.
    const int status = login.Eof() ? 1 : login.Value(QStringLiteral("STATUS")).toInt();
    login.Close();
    scope.Commit();
    if (status != 0)
      LogLine(
          llWarn,
          QStringLiteral("Currency import: the login ticket was refused (status %1)").arg(status));
  } catch (const EFbError& e) {
    // Kept instead of ending the run: the loop still checks each rule against the page and gives
    // each currency its own reason.
    connectError = e.Message();
    LogLine(llError, QStringLiteral("Currency import: no connection: %1").arg(e.Message()));
  }
  for (const TCurrencyRule& rule : job.Currencies) {
    TCourseOutcome outcome;
    outcome.CurrencyID = rule.ID;
    const std::optional<QString> cut = CutCourseText(page, rule);
    const std::optional<TDecimal> value = cut ? ParseCourse(*cut) : std::nullopt;
    // Page trouble is tested before the connection, so a wrong rule shows up even when the
    // database is away.
    if (!cut) {
      outcome.Reason = QStringLiteral("на сторінці немає тексту \"%1\"").arg(rule.SearchText);
    } else if (!value) {
      outcome.Reason = QStringLiteral("\"%1\" не є числом").arg(*cut);
    } else if (!connectError.isEmpty()) {
      outcome.Reason = QStringLiteral("немає з'єднання з базою даних");
    } else {
      // The rate travels as the decimal's own text, which avoids rounding through a binary
      // floating-point value.
      outcome.Value = value->ToString();
      const TFbExecResult stored = db.Execute(
          QStringLiteral(
              "insert into R_CURRENCY_COURSES (CURRENCY_ID, COURSE_CHANGE, COURSE_VALUE) "
              "values (:CURRENCY_ID, current_timestamp, :COURSE_VALUE)"),
          {{QStringLiteral("CURRENCY_ID"), rule.ID},
           {QStringLiteral("COURSE_VALUE"), outcome.Value}});
      outcome.Stored = stored.Ok();
      if (!stored.Ok())
        outcome.Reason = QStringLiteral("база даних не прийняла курс: ") + stored.UserMessage();
    }
    if (!outcome.Stored)
      LogLine(llWarn, QStringLiteral("Currency import: currency %1 not imported: %2")
                          .arg(rule.ID)
                          .arg(outcome.Reason));
    result.Currencies << outcome;
  }
  db.Disconnect();
  status(result.Summary());
  return result;
}

// The receiver is the parent, so its destruction ends the thread too. The object also deletes
// itself after finishing, so a caller must not keep a plain pointer to it beyond that.
TUpdateCoursesThread::TUpdateCoursesThread(TCourseImportJob job, QObject* receiver,
                                           std::function<void(const QString&)> onStatus)
    : QThread(receiver), FJob(std::move(job)), FOnStatus(std::move(onStatus)) {
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TUpdateCoursesThread::~TUpdateCoursesThread() {
  // The flag goes first, so the wait needn't last for the whole fetch timeout. The wait is needed
  // because run() uses the members, and a QThread must not be destroyed while running.
  FCancel = true;
  wait();
}

QString TUpdateCoursesThread::UpdateMessage() const {
  QMutexLocker lock(&FMutex);
  return FUpdateMessage;
}

void TUpdateCoursesThread::run() {
  // FResult is written without the mutex, so it may be read once the thread has finished, not
  // before.
  FResult = RunCourseImport(
      FJob,
      [this](const QString& text) {
        {
          QMutexLocker lock(&FMutex);
          FUpdateMessage = text;
        }
        // Posted to this object, which lives on the receiver's thread: a call still queued when
        // the owner goes (it destroys this thread first) is dropped with it.
        auto onStatus = FOnStatus;
        // The lambda carries copies of the callback and the text, so it doesn't depend on members
        // that the next status changes.
        QMetaObject::invokeMethod(
            this, [onStatus, text] { onStatus(text); }, Qt::QueuedConnection);
      },
      &FCancel);
}
