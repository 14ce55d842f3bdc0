#pragma once
// The exchange with the document-import service: request paths and content types, the
// stored import configurations (S_BLOCKYAML rows "import" per document type and counterparty,
// with the type's and the global defaults as fallbacks), the editor's field titles, and
// TDocumentImport, one import run: analysis, import request and the polling of the job.
//
// The HTTP calls run on a worker thread while the main thread keeps processing events, so the
// window is repainted and the polling can be cancelled; each call keeps its own time-out and
// the polling has an overall one. Main thread only (the worker touches nothing but its call).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

#include "core/u_yaml.h"
#include "link/u_httpclient.h"

class TFbDatabase;
class TFbTransaction;
class TProgressPanel;
class TSettingsNode;

// Backslash escapes of a text as the service's analysis writes them (\" \\ \n \r \t \uXXXX
// \UXXXXXXXX) decoded in one pass; any other backslash stays as it is. Applied to the
// service's proposal only: stored configurations are shown as stored.
QString DecodeConfigEscapes(const QString& text);

// "text/csv", "application/vnd.ms-excel", ... by the extension in lower case.
QString ImportContentType(const QString& fileName);

// The service's request paths for a document type (1 invoices, 18 price lists); nullopt for
// the types that cannot be imported. The base URL gets a "/" when it lacks one.
struct TNimbrelPaths {
  QString Analyse;
  QString Import;
  QString Status(const QString& jobId, int after) const;
};
std::optional<TNimbrelPaths> NimbrelPaths(int documentType, const QString& baseURL);

// A stored configuration as loaded: the row it came from (0: none), the counterparty's own
// row (0: none; it may be empty while a default was loaded), the text and its parse.
struct TImportConfig {
  qint64 LoadedRowID = 0;
  qint64 OwnRowID = 0;
  QString Raw;
  IYamlDocumentPtr Parsed;  // null when Raw is not YAML
  QString ParseError;       // the parser's message and line; empty when Raw parsed
};

// The counterparty's own row id (0 when none).
qint64 FindImportConfigID(TFbDatabase* db, TFbTransaction* read, int documentType, int cagentId);
// The configuration in effect: the counterparty's row, else the type's default (-1), else the
// default of all types (-1, -1); a row counts when its text parses to a non-empty root. A
// text that is not YAML ends the search with that text and ParseError set.
TImportConfig LoadImportConfig(TFbDatabase* db, TFbTransaction* read, int documentType,
                               int cagentId);
// Stores text as the counterparty's own row: updates ownRowId when there is one, else inserts
// a row (a default stays as it is). Returns the row's id, 0 when the database refused (logged).
qint64 StoreImportConfig(TFbDatabase* db, int documentType, int cagentId, const QString& text,
                         qint64 ownRowId);
// The line grid's column titles from a window's settings node ("edbContents"): column name in
// upper case to its title.
QHash<QString, QString> ImportFieldTitles(const TSettingsNode& formNode);

// What the import request carries besides the file.
struct TImportRequest {
  int DocumentType = 0;
  QString BaseURL;
  QString Token;
  QString FileName;  // with its folder
  QByteArray FileData;
  qint64 BlockID = 0;
  int ExtCagent = 0;
  int Operator = 0;
  int IntCagent = 0;
  int Storage = 0;
};

enum class TImportOutcome { Finished, FinishedWithError, Failed, Cancelled, TimedOut, Aborted };

class TDocumentImport : public QObject {
  Q_OBJECT
 public:
  explicit TDocumentImport(QObject* parent = nullptr);
  ~TDocumentImport() override;

  // ---- what the window provides
  // The status-bar text.
  std::function<void(const QString&)> OnStatus;
  // The proposed configuration in the editor; true on OK with the edited text in place.
  std::function<bool(QString& text)> EditConfig;
  // Stores the edited text; returns the new row's id (0: not stored).
  std::function<qint64(const QString& text)> StoreConfig;
  // Shows the window's progress panel with a title (Cancel and the list shown).
  std::function<TProgressPanel*(const QString& title)> ShowProgress;
  // The job wrote its first rows: the window re-reads its headers.
  std::function<void()> OnFirstProgress;
  // The polling ended with a summary: the window's RefreshFormData.
  std::function<void()> OnFinished;

  int PollIntervalMs = 500;
  int StatusTimeoutMs = 10000;
  qint64 OverallTimeoutMs = 30 * 60 * 1000;

  // Analysis (when request.BlockID is 0), import request and polling.
  TImportOutcome Run(TImportRequest request);
  // Ends a running poll as cancelled (the service's job is not stopped).
  void Cancel();
  bool Running() const { return FRunning; }

  // The counts of the last status reply.
  int Imported() const { return FImported; }
  int Skipped() const { return FSkipped; }

 private:
  THttpResponse Call(const std::function<THttpResponse(const std::atomic<bool>*)>& call,
                     bool allowInput);
  bool Analyse(TImportRequest& request, const TNimbrelPaths& paths, const QStringList& headers);
  std::optional<QString> StartJob(const TImportRequest& request, const TNimbrelPaths& paths,
                                  const QStringList& headers);
  TImportOutcome Poll(const TImportRequest& request, const TNimbrelPaths& paths,
                      const QStringList& headers, const QString& jobId);
  void Status(const QString& text);
  bool Wait(int ms);

  std::atomic<bool> FCancel{false};
  bool FRunning = false;
  int FImported = 0;
  int FSkipped = 0;
  QPointer<TProgressPanel> FPanel;
};
