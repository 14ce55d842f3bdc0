/*
 * Finds, edits and stores the YAML configuration for importing a counterparty's file, then sends
 * the file to an import service over HTTP and follows the job to its end. Configurations are rows
 * of s_blockyaml keyed by document type and counterparty, with shared rows as fallbacks. A run
 * goes through Run in a fixed order: Analyse when the request has no stored configuration, then
 * StartJob, then Poll. Requests run on a worker thread while a local event loop waits, so the
 * members FRunning and FCancel guard against a second run and carry cancellation between the
 * stages.
 */
#include "docfiles/u_documentimport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_yamlparser.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"
#include "widgets/u_progresspanel.h"

namespace {

// Returns -1 for anything but a hexadecimal digit, which HexAt passes on as its own failure value.
int HexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// The number written by `digits` hexadecimal digits at pos, or -1.
qint64 HexAt(const QString& text, qsizetype pos, int digits) {
  // A sequence cut off by the end of the text counts as malformed, so the loop below can index
  // without further checks.
  if (pos + digits > text.size()) return -1;
  qint64 v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = HexValue(text[pos + i]);
    if (d < 0) return -1;
    // Each digit shifts the earlier ones up by four bits: "0041" gives 0, 0, 4, then 4 * 16 + 1 =
    // 65. Eight digits still fit the 64-bit result without turning negative, so -1 stays free to
    // mean failure.
    v = v * 16 + d;
  }
  return v;
}

const QString kCrLf = QStringLiteral("\r\n");

// Decides whether Poll asks again. Any other status, a missing or unknown one included, ends the
// polling loop. The comparison is case sensitive.
bool IsRunningState(const QString& status) {
  return status == QLatin1String("pending") || status == QLatin1String("running") ||
         status == QLatin1String("processing");
}

// Yields nothing for malformed JSON and also for valid JSON whose top level is an array, so
// callers handle both as an unexpected reply.
std::optional<QJsonObject> JsonObject(const QString& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

int JsonInt(const QJsonObject& o, const char* key, int def) {
  const QJsonValue v = o.value(QLatin1String(key));
  // The inner cast serves as the default of toInteger, which is returned when the number is not
  // whole: 2.7 becomes 2 instead of 0.
  if (v.isDouble()) return static_cast<int>(v.toInteger(static_cast<qint64>(v.toDouble())));
  if (v.isString()) {
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    // Numbers sent as text are accepted, so "12" gives 12, while "12 rows" does not convert as a
    // whole and gives the default.
    return ok ? n : def;
  }
  return def;
}

// Lets an identifier arrive as text or as a number: 42 and "42" both give "42". Null, a boolean,
// an object or a missing member gives an empty text, which StartJob reports as a missing job id.
QString JsonText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger(static_cast<qint64>(v.toDouble())));
  return {};
}

QString Quoted(const QString& fileName) {
  return QLatin1Char('"') + QFileInfo(fileName).fileName() + QLatin1Char('"');
}

}  // namespace

// Undoes backslash escapes in one pass from left to right. A consumed escape is not looked at
// again, so two backslashes followed by n become one backslash and an n, not a line break.
QString DecodeConfigEscapes(const QString& text) {
  if (!text.contains(u'\\')) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (c != u'\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const QChar n = text[i + 1];
    switch (n.unicode()) {
      case u'"':
        out += u'"';
        ++i;
        continue;
      case u'\\':
        out += u'\\';
        ++i;
        continue;
      case u'n':
        out += u'\n';
        ++i;
        continue;
      case u'r':
        out += u'\r';
        ++i;
        continue;
      case u't':
        out += u'\t';
        ++i;
        continue;
      case u'u': {
        const qint64 v = HexAt(text, i + 2, 4);
        // Leaves the switch, not the loop, so the backslash is kept below and the u and whatever
        // follows are copied as ordinary text.
        if (v < 0) break;
        // Adds one UTF-16 unit, so a character outside the basic plane may be written as two
        // consecutive escapes whose surrogates meet in the output.
        out += QChar(char16_t(v));
        // Skips the letter and its four digits; the loop's own increment passes the backslash. The
        // eight-digit form skips 9 for the same reason.
        i += 5;
        continue;
      }
      case u'U': {
        const qint64 v = HexAt(text, i + 2, 8);
        // Unicode ends at 0x10FFFF, so a larger value is treated like a malformed escape and stays
        // in the text.
        if (v < 0 || v > 0x10FFFF) break;
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&v), 1);
        i += 9;
        continue;
      }
      default:
        break;
    }
    out += c;  // not an escape: the backslash stays, the next character is read as usual
  }
  return out;
}

// Goes by the last suffix alone, in any letter case, and does not look at the contents. An unknown
// or missing suffix gets the generic binary type.
QString ImportContentType(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext == QLatin1String("csv")) return QStringLiteral("text/csv");
  if (ext == QLatin1String("xls")) return QStringLiteral("application/vnd.ms-excel");
  if (ext == QLatin1String("xlsx"))
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  return QStringLiteral("application/octet-stream");
}

// The after value tells the service how many skipped rows have been received so far; Poll passes
// the skip count of the previous reply, starting from 0.
QString TNimbrelPaths::Status(const QString& jobId, int after) const {
  return Import + QLatin1Char('/') + jobId + QStringLiteral("?after=") + QString::number(after);
}

// Document types 1 and 18 have an import service; any other gives no paths, and Run then fails
// before sending anything. The analysis path is the import path plus a suffix, so both follow the
// same kind.
std::optional<TNimbrelPaths> NimbrelPaths(int documentType, const QString& baseURL) {
  QString kind;
  if (documentType == 1)
    kind = QStringLiteral("invoices");
  else if (documentType == 18)
    kind = QStringLiteral("pricelists");
  else
    return std::nullopt;
  QString base = baseURL;
  // The base address may be configured with or without a trailing slash; adding it here keeps the
  // host or last path part from running into "api".
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  TNimbrelPaths paths;
  paths.Import = base + QStringLiteral("api/documents/") + kind + QStringLiteral("/import");
  paths.Analyse = paths.Import + QStringLiteral("/analyse");
  return paths;
}

// ---- stored configurations ------------------------------------------------------------------

namespace {

// BLOCK_NAME and BLOCK_PARAM are texts: the numbers are bound as texts, so that "1" is found
// whatever the server would make of an integer compared with a varchar.
struct TConfigRow {
  qint64 ID = 0;
  QString Content;
};

// Gives the row with the lowest id when several share the key. No value means there is no row,
// which is different from a row with empty content.
std::optional<TConfigRow> ReadConfigRow(TFbDatabase* db, TFbTransaction* read, int documentType,
                                        int cagentId) {
  TFbQuery q(db, read);
  q.SetSQL(
      QStringLiteral("select id, block_content from s_blockyaml where block_type = 'import' and "
                     "block_name = :P1 and block_param = :P2 order by id"));
  q.SetParam(QStringLiteral("P1"), QString::number(documentType));
  q.SetParam(QStringLiteral("P2"), QString::number(cagentId));
  q.ExecQuery();
  if (q.Eof()) return std::nullopt;
  return TConfigRow{q.Value(QStringLiteral("ID")).toLongLong(),
                    q.Value(QStringLiteral("BLOCK_CONTENT")).toString()};
}

}  // namespace

// Returns the row's id, or 0 when the key has no row. StoreImportConfig takes the same 0 as the
// request to insert.
qint64 FindImportConfigID(TFbDatabase* db, TFbTransaction* read, int documentType, int cagentId) {
  TFbQuery q(db, read);
  q.SetSQL(
      QStringLiteral("select id from s_blockyaml where block_type = 'import' and block_name = :P1 "
                     "and block_param = :P2"));
  q.SetParam(QStringLiteral("P1"), QString::number(documentType));
  q.SetParam(QStringLiteral("P2"), QString::number(cagentId));
  q.ExecQuery();
  return q.Eof() ? 0 : q.Value(QStringLiteral("ID")).toLongLong();
}

// Reads the counterparty's own configuration and falls back to shared ones while the text has no
// entries. OwnRowID tells where an edit must be saved, LoadedRowID where the shown text came from;
// they differ when a fallback was used.
TImportConfig LoadImportConfig(TFbDatabase* db, TFbTransaction* read, int documentType,
                               int cagentId) {
  TImportConfig config;
  const std::optional<TConfigRow> own = ReadConfigRow(db, read, documentType, cagentId);
  // An edit updates the counterparty's own row whenever there is one, even an empty one
  // that the defaults were read past: a second row of the same key would never be read.
  if (own) config.OwnRowID = own->ID;
  // Counterparty -1 marks the default of one document type, and -1 for both marks the default of
  // all types. The more specific one must come first because the first with content wins.
  const QList<QPair<int, int>> fallbacks = {{documentType, -1}, {-1, -1}};
  std::optional<TConfigRow> row = own;
  for (qsizetype i = 0;; ++i) {
    // A missing row is parsed as empty text, so absent and empty configurations take the same path
    // to the next fallback.
    config.Raw = row ? row->Content : QString();
    config.LoadedRowID = row ? row->ID : 0;
    try {
      config.Parsed = TYamlDocument::Parse(config.Raw);
    } catch (const EYamlParseError& e) {
      // The text stays loaded, so that the editor can show it for mending.
      config.Parsed = nullptr;
      // Returning here stops the search: a broken own configuration is reported instead of being
      // silently replaced by a default. Callers must check Parsed for null before using it.
      config.ParseError = QStringLiteral("%1 (рядок %2)").arg(e.Message()).arg(e.Line());
      return config;
    }
    // With nothing filled in, i = 0 tests the own row, i = 1 the type's default and i = 2 the
    // general default. At 2 the list is used up, so that last result is returned even if empty.
    if (config.Parsed->RootNode().Count() > 0 || i == fallbacks.size()) return config;
    row = ReadConfigRow(db, read, fallbacks[i].first, fallbacks[i].second);
  }
}

// Updates the row ownRowId, or inserts a new one when it is not positive. Returns the id under
// which the text is stored, or 0 after logging a database error, so a caller needs to test only
// for a positive number.
qint64 StoreImportConfig(TFbDatabase* db, int documentType, int cagentId, const QString& text,
                         qint64 ownRowId) {
  if (ownRowId > 0) {
    const TFbExecResult r =
        db->Execute(QStringLiteral("update s_blockyaml set block_content = :P1 where id = :P2"),
                    {{QStringLiteral("P1"), text}, {QStringLiteral("P2"), ownRowId}});
    if (!r) {
      LogLine(
          llError,
          QStringLiteral("Storing the import configuration failed: %1").arg(r.Error()->Message()));
      return 0;
    }
    return ownRowId;
  }
  // The id is drawn before the insert, so that it can be returned without reading the row back.
  const qint64 id = db->GenId(QStringLiteral("GEN_S_BLOCKYAML_ID"));
  const TFbExecResult r = db->Execute(
      QStringLiteral(
          "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) "
          "values (:P1, 'import', :P2, :P3, :P4)"),
      {{QStringLiteral("P1"), id},
       {QStringLiteral("P2"), QString::number(documentType)},
       {QStringLiteral("P3"), QString::number(cagentId)},
       {QStringLiteral("P4"), text}});
  if (!r) {
    LogLine(
        llError,
        QStringLiteral("Storing the import configuration failed: %1").arg(r.Error()->Message()));
    return 0;
  }
  return id;
}

// Maps field names to the column titles found under edbContents in the form's settings. Keys are
// stored in upper case, so lookups must use upper case too. An entry without a title is left out.
QHash<QString, QString> ImportFieldTitles(const TSettingsNode& formNode) {
  QHash<QString, QString> titles;
  const TSettingsNode contents = formNode.Node(QStringLiteral("edbContents"));
  for (int i = 0; i < contents.Count(); ++i) {
    const QString key = contents.KeyAt(i);
    // These two keys sit among the column entries but are not columns.
    if (key.compare(QLatin1String("VisibleFilter"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("VisibleSearch"), Qt::CaseInsensitive) == 0)
      continue;
    const QString title = contents.ValueAt(i).GetStr(QStringLiteral("Title"));
    if (!title.isEmpty()) titles.insert(key.toUpper(), title);
  }
  return titles;
}

// ---- one import run -----------------------------------------------------------------------------

TDocumentImport::TDocumentImport(QObject* parent) : QObject(parent) {}

TDocumentImport::~TDocumentImport() { FCancel = true; }

void TDocumentImport::Cancel() { FCancel = true; }

// OnStatus is optional, so a run also works without anyone listening.
void TDocumentImport::Status(const QString& text) {
  if (OnStatus) OnStatus(text);
}

// Runs one blocking request on its own thread and returns when it has ended, while a local loop
// keeps events flowing. Code behind those events can therefore run in the middle of a stage, which
// is why Run guards against re-entry.
THttpResponse TDocumentImport::Call(
    const std::function<THttpResponse(const std::atomic<bool>*)>& call, bool allowInput) {
  THttpResponse result;
  QEventLoop loop;
  // The lambda holds references to this function's locals; they stay valid because the function
  // does not return before the thread has been waited for.
  QThread* worker = QThread::create([&] { result = call(&FCancel); });
  // The signal comes from the worker's thread and the loop lives in this one, so the quit is
  // queued: a request that ends before exec is entered still ends the loop.
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  // The uploads keep the window still as a blocking call would, but it is repainted; during
  // the polling the Cancel button stays usable.
  loop.exec(allowInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  // finished is emitted shortly before the thread really ends. Waiting here makes result complete
  // to read and allows the delete, since destroying a running QThread aborts the program.
  worker->wait();
  delete worker;
  return result;
}

// Pauses without blocking the interface and returns false when the run was cancelled. A click on
// the panel's button ends the pause at once; a call of Cancel from elsewhere is noticed when the
// time is up.
bool TDocumentImport::Wait(int ms) {
  QEventLoop loop;
  // The loop is the timer's context object, so a timer still pending after an early cancel is
  // dropped along with it.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  QMetaObject::Connection cancel;
  if (FPanel) cancel = connect(FPanel->btnCancel, &QPushButton::clicked, &loop, &QEventLoop::quit);
  loop.exec();
  // Without a panel the connection is empty and disconnecting it does nothing.
  disconnect(cancel);
  return !FCancel && !(FPanel && FPanel->Cancelled());
}

// Takes the request by value because Analyse writes the new configuration's id into it. Declining
// the editor counts as Failed here, while a cancel noticed between the stages gives Aborted.
TImportOutcome TDocumentImport::Run(TImportRequest request) {
  // A second call can arrive from an event handled in the first one's nested loops; it is turned
  // away before it can reset the running import's state.
  if (FRunning) return TImportOutcome::Aborted;
  const std::optional<TNimbrelPaths> paths = NimbrelPaths(request.DocumentType, request.BaseURL);
  if (!paths) return TImportOutcome::Failed;
  FRunning = true;
  // Clears a cancel left from an earlier run, which would otherwise end this one after its first
  // stage.
  FCancel = false;
  FImported = FSkipped = 0;
  // Releases the running flag on each way out of the function, so that no early return can block
  // later imports.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FRunning};
  // The key goes only into the request's header: no log line carries it.
  const QStringList headers{QStringLiteral("X-API-KEY:") + request.Token};
  LogLine(llInfo, QStringLiteral("Document import of %1 through %2")
                      .arg(QFileInfo(request.FileName).fileName(), request.BaseURL));
  const QUrl base(request.BaseURL);
  if (base.scheme() == QLatin1String("http") && base.host() != QLatin1String("127.0.0.1") &&
      base.host() != QLatin1String("localhost"))
    LogLine(
        llWarn,
        QStringLiteral(
            "The document-import service is reached over plain http: its key travels unencrypted"));
  // A positive BlockID means a configuration is already stored, so the analysis and the editor are
  // passed over.
  if (request.BlockID <= 0 && !Analyse(request, *paths, headers)) return TImportOutcome::Failed;
  // The uploads do not take the cancel flag, so a cancel set during one has its effect here, after
  // the reply.
  if (FCancel) return TImportOutcome::Aborted;
  const std::optional<QString> job = StartJob(request, *paths, headers);
  if (!job) return TImportOutcome::Failed;
  if (FCancel) return TImportOutcome::Aborted;
  return Poll(request, *paths, headers, *job);
}

// Uploads the file to get a proposed configuration, lets the user edit it and stores the result.
// True means that request.BlockID is positive and StartJob may use it; each failure has already
// been shown to the user.
bool TDocumentImport::Analyse(TImportRequest& request, const TNimbrelPaths& paths,
                              const QStringList& headers) {
  Status(QStringLiteral("Аналіз файлу імпорту..."));
  const QString name = QFileInfo(request.FileName).fileName();
  const QString type = ImportContentType(request.FileName);
  const THttpResponse r = Call(
      [&](const std::atomic<bool>*) {
        return HttpPostMultipart(paths.Analyse, {}, QStringLiteral("file"), headers, type,
                                 request.FileData, name);
      },
      false);
  if (!r.Success) {
    LogLine(llError,
            QStringLiteral("Import analysis failed: %1 (%2)").arg(r.ErrorString).arg(r.StatusCode));
    ShowError(QStringLiteral("Не вдалося визначити конфігурацію імпорту.") + kCrLf + r.ErrorString +
              QStringLiteral(" (") + QString::number(r.StatusCode) + QStringLiteral(")") + kCrLf +
              r.Body);
    return false;
  }
  const std::optional<QJsonObject> reply = JsonObject(r.Body);
  if (!reply) {
    ShowError(QStringLiteral("Неочікувана відповідь сервісу аналізу: ") + r.Body);
    return false;
  }
  const QString yaml = reply->value(QStringLiteral("yaml")).toString();
  if (yaml.isEmpty()) {
    ShowError(QStringLiteral("Сервіс не зміг визначити конфігурацію імпорту для цього файлу.") +
              kCrLf + r.Body);
    return false;
  }
  // Only the service's proposal is unescaped, and only when it came as one escaped line: a
  // text with real line breaks is YAML already, and its "\n" inside quotes is YAML's own.
  // Stored texts are shown as they are.
  const bool escaped = !yaml.contains(u'\n') && yaml.contains(QStringLiteral("\\n"));
  QString text = escaped ? DecodeConfigEscapes(yaml) : yaml;
  // A missing editor callback counts as a refusal, so a proposal is not stored without having been
  // confirmed.
  if (!EditConfig || !EditConfig(text)) {
    Status(QStringLiteral("Аналіз конфігурації імпорту перервано користувачем."));
    return false;
  }
  // Without a storing callback the id is 0, which is handled as a failed save.
  request.BlockID = StoreConfig ? StoreConfig(text) : 0;
  if (request.BlockID <= 0) {
    ShowError(QStringLiteral("Не вдалося зберегти конфігурацію імпорту."));
    return false;
  }
  return true;
}

// Uploads the file with the ids the service needs and returns the job's id for Poll. No value
// means the failure has already been shown and written to the status line.
std::optional<QString> TDocumentImport::StartJob(const TImportRequest& request,
                                                 const TNimbrelPaths& paths,
                                                 const QStringList& headers) {
  const QString name = QFileInfo(request.FileName).fileName();
  QList<QPair<QString, QString>> fields{
      {QStringLiteral("block_id"), QString::number(request.BlockID)},
      {QStringLiteral("ext_contragent"), QString::number(request.ExtCagent)},
      {QStringLiteral("operator"), QString::number(request.Operator)}};
  // The own-side counterparty and the storage are sent for document type 1 alone; a type 18
  // request goes without them.
  if (request.DocumentType == 1) {
    fields.append({QStringLiteral("int_contragent"), QString::number(request.IntCagent)});
    fields.append({QStringLiteral("storage"), QString::number(request.Storage)});
  }
  Status(QStringLiteral("Імпортується файл ") + Quoted(name) + QStringLiteral("..."));
  const QString type = ImportContentType(request.FileName);
  const THttpResponse r = Call(
      [&](const std::atomic<bool>*) {
        return HttpPostMultipart(paths.Import, fields, QStringLiteral("file"), headers, type,
                                 request.FileData, name);
      },
      false);
  if (!r.Success) {
    LogLine(llError,
            QStringLiteral("Import request failed: %1 (%2)").arg(r.ErrorString).arg(r.StatusCode));
    ShowError(QStringLiteral("Помилка відправки файлу: ") + r.ErrorString +
              QStringLiteral(" (код ") + QString::number(r.StatusCode) + QStringLiteral(")") +
              kCrLf + r.Body);
    Status(QStringLiteral("Помилка ") + QString::number(r.StatusCode) +
           QStringLiteral(" імпорту файлу ") + Quoted(name) + QStringLiteral("."));
    return std::nullopt;
  }
  const std::optional<QJsonObject> reply = JsonObject(r.Body);
  if (!reply) {
    ShowError(QStringLiteral("Неочікувана відповідь сервісу: ") + r.Body);
    Status(QStringLiteral("Неочіувана відповідь при імпорті файлу ") + Quoted(name) +
           QStringLiteral("."));
    return std::nullopt;
  }
  const QString job = JsonText(reply->value(QStringLiteral("job_id")));
  if (job.isEmpty()) {
    ShowError(QStringLiteral("Сервіс не повернув ідентифікатор задачі.") + kCrLf + r.Body);
    Status(QStringLiteral(" Сервіс не повернув ідентифікатор задачі при імпорті файлу ") +
           Quoted(name) + QStringLiteral("."));
    return std::nullopt;
  }
  return job;
}

// Asks for the job's state at intervals until it is no longer running, updating the panel and the
// counters. Cancelling or timing out stops the asking and sends nothing to the service, so rows
// may still be imported afterwards.
TImportOutcome TDocumentImport::Poll(const TImportRequest& request, const TNimbrelPaths& paths,
                                     const QStringList& headers, const QString& jobId) {
  const QString name = QFileInfo(request.FileName).fileName();
  FPanel =
      ShowProgress
          ? ShowProgress(QStringLiteral("Імпорт файлу ") + Quoted(name) + QStringLiteral("..."))
          : nullptr;
  QMetaObject::Connection cancelButton;
  if (FPanel)
    cancelButton =
        connect(FPanel->btnCancel, &QPushButton::clicked, this, &TDocumentImport::Cancel);
  // Cuts the button's link to Cancel on each return. Otherwise a click on a panel left open could
  // cancel a later run, which uses the same flag.
  struct TDisconnect {
    QMetaObject::Connection& C;
    ~TDisconnect() { QObject::disconnect(C); }
  } disconnectLater{cancelButton};
  // Starting as pending makes the loop run at least once, so the first request goes out after one
  // interval.
  QString status = QStringLiteral("pending"), error;
  int after = 0;
  bool reread = false;
  QElapsedTimer elapsed;
  elapsed.start();
  while (IsRunningState(status)) {
    if (!Wait(PollIntervalMs)) {
      LogLine(llInfo, QStringLiteral("Polling of import job %1 cancelled by the user").arg(jobId));
      const QString text =
          QStringLiteral("Опитування імпорту файлу ") + Quoted(name) +
          QStringLiteral(" перервано користувачем. Служба може завершити задачу пізніше.");
      if (FPanel) FPanel->SetTitle(text);
      Status(text);
      return TImportOutcome::Cancelled;
    }
    // Checked after the pause and before the request, so a request already under way is not cut
    // short by this limit; it has its own timeout.
    if (elapsed.elapsed() > OverallTimeoutMs) {
      LogLine(llError, QStringLiteral("Import job %1 did not end within %2 ms")
                           .arg(jobId)
                           .arg(OverallTimeoutMs));
      const QString text = QStringLiteral("Служба Nimbrel не завершила імпорт файлу ") +
                           Quoted(name) + QStringLiteral(" вчасно. Опитування зупинено.");
      if (FPanel) FPanel->SetTitle(text);
      Status(text);
      ShowError(text);
      return TImportOutcome::TimedOut;
    }
    const QString url = paths.Status(jobId, after);
    const int timeout = StatusTimeoutMs;
    const THttpResponse r = Call(
        [&](const std::atomic<bool>* cancel) { return HttpGet(url, headers, timeout, cancel); },
        true);
    // Status code 0 with the flag set means the request was broken off by the cancel, not that the
    // service failed. The status is still a running one, so the loop comes back to Wait, which
    // returns false. A reply that did arrive is processed as usual.
    if (FCancel && r.StatusCode == 0) continue;  // the wait above reports it
    if (!r.Success) {
      LogLine(
          llError,
          QStringLiteral("Import job status failed: %1 (%2)").arg(r.ErrorString).arg(r.StatusCode));
      ShowError(QStringLiteral("Помилка отримання статусу задачі: ") +
                QString::number(r.StatusCode) + kCrLf + r.Body);
      Status(QStringLiteral(" Помилка отримання статусу задачі при імпорті файлу ") + Quoted(name) +
             QStringLiteral("."));
      return TImportOutcome::Failed;
    }
    const std::optional<QJsonObject> reply = JsonObject(r.Body);
    if (!reply) {
      ShowError(QStringLiteral("Неочікувана відповідь при опитуванні статусу: ") + r.Body);
      Status(QStringLiteral("Неочікувана відповідь опитування статусу при імпорті файлу ") +
             Quoted(name) + QStringLiteral("."));
      return TImportOutcome::Failed;
    }
    status = reply->value(QStringLiteral("status")).toString();
    FImported = JsonInt(*reply, "imported", 0);
    FSkipped = JsonInt(*reply, "skip_total", 0);
    error = reply->value(QStringLiteral("error")).toString();
    // Without a total the imported count stands in for it, which shows 100 percent as soon as one
    // row is in and 0 before that.
    const int total = JsonInt(*reply, "total", FImported);
    if (FPanel) FPanel->AppendSkips(*reply);
    // The next request continues from this count: after a skip_total of 3 its address ends in
    // "after=3". AppendSkips has handled this reply's skips by then.
    after = FSkipped;
    // The test keeps a zero total from being a divisor. Rounding decides when the first percent is
    // reached: 4 of 1000 gives 0.4 and so 0, while 6 of 1000 gives 0.6 and so 1.
    const int percent =
        total < 1 ? 0 : static_cast<int>(std::lround(double(FImported) / total * 100.0));
    const QString text =
        QStringLiteral("Імпорт: %1 завантажено, %2 пропущено...").arg(FImported).arg(FSkipped);
    if (FPanel) {
      FPanel->SetTitle(text);
      FPanel->SetProgress(percent);
    }
    Status(text);
    // Fires once per run, when the first whole percent is reached, so that listeners are not
    // called again on each poll.
    if (percent >= 1 && !reread) {
      reread = true;
      if (OnFirstProgress) OnFirstProgress();
    }
  }
  const QString summary =
      (error.isEmpty()
           ? QStringLiteral("Імпорт завершено. Завантажено: %1, пропущено: %2.")
           : QStringLiteral("Імпорт завершено з помилками. Завантажено: %1, пропущено: %2."))
          .arg(FImported)
          .arg(FSkipped);
  if (FPanel) {
    // Skipped rows do not count towards the percentage, so the last poll may have left the bar
    // below 100 although the job has ended.
    FPanel->SetProgress(100);
    FPanel->SetTitle(summary);
    if (!error.isEmpty()) FPanel->AddListItem(error);
  }
  Status(summary);
  LogLine(llInfo, QStringLiteral("Import job %1 ended: %2 imported, %3 skipped%4")
                      .arg(jobId)
                      .arg(FImported)
                      .arg(FSkipped)
                      .arg(error.isEmpty() ? QString() : QStringLiteral(", error: ") + error));
  // Called when the job ended by itself, with or without an error text. The cancelled, timed-out
  // and failed returns above do not reach it, even if OnFirstProgress has already been called.
  if (OnFinished) OnFinished();
  // The last reply's error text alone separates the two outcomes; skipped rows do not make an
  // import count as one with errors.
  return error.isEmpty() ? TImportOutcome::Finished : TImportOutcome::FinishedWithError;
}
