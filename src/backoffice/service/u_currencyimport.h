#pragma once
// The currency-rate import after a login: a configured page is fetched, each configured
// currency's rate is cut out of its text at a fixed place after a search text, and one rate row
// per currency is stored.
//
// The main thread copies everything the import needs (the courseimport settings and the
// connection parameters) into a TCourseImportJob before the thread starts: a later login may
// replace the settings while the import runs. The thread opens its own connection and shows
// its progress through a callback that the owner routes to the main thread. Only a 2xx answer
// that holds the search text gives a rate, and only a text that is an exact decimal number;
// every other outcome is a failure of that currency, reported and logged, and the others go on.

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

#include "core/u_settings.h"
#include "u_decimal.h"

struct TCurrencyRule {
  int ID = 0;
  QString SearchText;
  int SearchOffset = 0;
  int SearchLength = 0;
};

struct TCourseImportJob {
  bool Enabled = false;
  QString URL;
  QList<TCurrencyRule> Currencies;
  // The thread's own connection.
  QString DatabaseName;
  QString UserName;
  QString Password;
  // The one-time login the main connection issued (ISSUE_LOGIN_TICKET) for the thread's.
  QString LoginTicket;
};

// The job of the node `courseimport` (its `currency` entries in document order); a nil node
// gives a job that is not enabled.
TCourseImportJob ReadCourseImportJob(const TSettingsNode& courseImport);

// The page's text: the bytes in code page 1251, the program's ANSI code page, unless the
// Content-Type names UTF-8. Never throws: the one byte 1251 leaves undefined reads as "?".
QString DecodeCoursePage(const QByteArray& body, const QByteArray& contentType);

// The rate text of rule in page: the SearchLength characters from SearchOffset after the first
// character of the search text, blanks and control characters around it removed; nullopt when
// the page lacks the search text (or the search text is empty).
std::optional<QString> CutCourseText(const QString& page, const TCurrencyRule& rule);
// The rate as an exact decimal ("41.2345" or "41,2345"); nullopt for anything else.
std::optional<TDecimal> ParseCourse(const QString& text);

struct TCourseOutcome {
  int CurrencyID = 0;
  bool Stored = false;
  QString Value;   // the stored rate ("41.2345")
  QString Reason;  // for the user, when not stored
};

struct TCourseImportResult {
  bool Fetched = false;
  QString FetchError;  // for the user, when not fetched
  QList<TCourseOutcome> Currencies;
  bool Succeeded() const;
  // The closing status text.
  QString Summary() const;
};

// The whole import on the calling thread (a disabled job does nothing and reports nothing).
// status gets the texts to show, in order; cancel ends the fetch early.
TCourseImportResult RunCourseImport(const TCourseImportJob& job,
                                    const std::function<void(const QString&)>& status,
                                    const std::atomic<bool>* cancel = nullptr);

// The import on a thread of its own. Status texts go to onStatus on the thread of `receiver`
// (queued), which owns the thread: destroying it cancels the fetch and waits. The thread also
// deletes itself when its run ends.
class TUpdateCoursesThread : public QThread {
  Q_OBJECT
 public:
  TUpdateCoursesThread(TCourseImportJob job, QObject* receiver,
                       std::function<void(const QString&)> onStatus);
  ~TUpdateCoursesThread() override;
  // The last status text (for the log and tests).
  QString UpdateMessage() const;
  const TCourseImportResult& Result() const { return FResult; }

 protected:
  void run() override;

 private:
  TCourseImportJob FJob;
  std::function<void(const QString&)> FOnStatus;
  std::atomic<bool> FCancel{false};
  TCourseImportResult FResult;
  mutable QMutex FMutex;
  QString FUpdateMessage;
};
