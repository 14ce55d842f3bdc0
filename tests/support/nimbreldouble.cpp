/*
 * Plays a document-import HTTP service on a thread of its own. A request goes from ServeHttp to
 * Handle, which decodes multipart bodies, and on to Answer, which records it and picks a scripted
 * reply or the built-in one. An accepted import stores a job with a copy of the configured states,
 * and status requests then step through that copy. The public methods run on the caller's thread
 * and share the settings, scripts and request log with the serving thread under one mutex. The
 * constructor starts the thread and the destructor ends it before the engine is freed.
 */
#include "nimbreldouble.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <nlohmann/json.hpp>

#include <mutex>

namespace KorvenaTest {

using json = nlohmann::ordered_json;

namespace {

// The value of a parameter in a header such as Content-Disposition ("name", "filename").
QByteArray MultipartParam(const QByteArray& header, const QByteArray& param) {
  // For `form-data; name="file"; filename="a.csv"` and param "name" the pieces are tried in turn
  // and the result is "file". Names are compared whole, so "filename" does not answer for "name".
  for (QByteArray piece : header.split(';')) {
    piece = piece.trimmed();
    const qsizetype eq = piece.indexOf('=');
    if (eq <= 0 || !SameHeaderName(piece.left(eq).trimmed(), param)) continue;
    QByteArray v = piece.mid(eq + 1).trimmed();
    // Quotes come off only as a pair; the size test keeps a single quote character from counting
    // as both.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
    return v;
  }
  return {};
}

QList<TNimbrelPart> ParseMultipart(const QByteArray& contentType, const QByteArray& body) {
  QList<TNimbrelPart> parts;
  const QByteArray boundary = MultipartParam(contentType, "boundary");
  if (boundary.isEmpty()) return parts;
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  // At the top of each round pos stands on a delimiter. The part's text runs from the line after
  // it to the CR LF before the next one.
  while (pos >= 0) {
    pos += delimiter.size();
    // "--" straight after the delimiter marks the end of the whole body.
    if (body.mid(pos, 2) == "--") break;
    pos += 2;  // CR LF after the delimiter
    // The CR LF before a delimiter belongs to the delimiter, so it is searched for together with
    // it and stays out of the part's data. A file that ends in a line break of its own keeps that
    // one.
    const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
    // A part with no delimiter after it is cut short: it is dropped and the parts already read are
    // returned.
    if (next < 0) break;
    const QByteArray chunk = body.mid(pos, next - pos);
    const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
    if (headEnd >= 0) {
      TNimbrelPart part;
      for (const QByteArray& line : chunk.left(headEnd).split('\n')) {
        const QByteArray l = line.trimmed();
        const qsizetype colon = l.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = l.left(colon).trimmed(), value = l.mid(colon + 1).trimmed();
        if (SameHeaderName(name, "Content-Disposition")) {
          part.Name = MultipartParam(value, "name");
          part.FileName = MultipartParam(value, "filename");
        } else if (SameHeaderName(name, "Content-Type")) {
          part.ContentType = value;
        }
      }
      part.Data = chunk.mid(headEnd + 4);
      parts.append(part);
    }
    // Skips that CR LF so that pos is on the delimiter again, as the next round expects.
    pos = next + 2;
  }
  return parts;
}

// Next counts the replies given so far and may run past the list; Scripted clamps it to the last
// index.
struct TNimbrelScript {
  QByteArray Method, Path;
  QList<TNimbrelReply> Replies;
  int Next = 0;
};

// States is the job's own copy, so a later SetJobStates does not alter a job already started.
struct TNimbrelJob {
  QList<TNimbrelJobState> States;
  int Polls = 0;
};

}  // namespace

// A part with a file name is not a form field, even when its name matches.
QByteArray TNimbrelRequest::Field(const QByteArray& name) const {
  for (const TNimbrelPart& p : Parts)
    if (p.Name == name && p.FileName.isEmpty()) return p.Data;
  return {};
}

bool TNimbrelRequest::HasField(const QByteArray& name) const {
  for (const TNimbrelPart& p : Parts)
    if (p.Name == name && p.FileName.isEmpty()) return true;
  return false;
}

// The pointer leads into Parts, so it holds only while this request lives and its Parts stay
// unchanged.
const TNimbrelPart* TNimbrelRequest::FilePart() const {
  for (const TNimbrelPart& p : Parts)
    if (!p.FileName.isEmpty()) return &p;
  return nullptr;
}

// `after` is a position in Skips, not a row number: with 5 skips and after = 3 the reply lists the
// last two, while skip_total still says 5 unless SkipTotal overrides it.
QByteArray TNimbrelDouble::JobStateJson(const TNimbrelJobState& state, int after) {
  json j = json::object();
  if (!state.OmitStatus) j["status"] = state.Status.toStdString();
  j["imported"] = state.Imported;
  j["skip_total"] = state.SkipTotal >= 0 ? state.SkipTotal : int(state.Skips.size());
  if (state.Total >= 0) j["total"] = state.Total;
  if (!state.Error.isEmpty()) j["error"] = state.Error.toStdString();
  json skips = json::array();
  // A negative position starts at the first skip; one past the end gives an empty array.
  for (qsizetype i = std::max(0, after); i < state.Skips.size(); ++i) {
    const TNimbrelSkip& s = state.Skips[i];
    skips.push_back({{"row", s.Row},
                     {"reason_type", s.ReasonType.toStdString()},
                     {"reason", s.Reason.toStdString()}});
  }
  j["skips"] = skips;
  return QByteArray::fromStdString(j.dump());
}

// Context and the server live on Thread and are handled there. The fields after Lock are used by
// both sides and need the mutex. Port needs none, since it is set before Start returns and does
// not change afterwards.
class TNimbrelDoubleEngine {
 public:
  QThread Thread;
  QObject* Context = nullptr;
  QTcpServer* Http = nullptr;
  quint16 Port = 0;

  mutable std::mutex Lock;
  QList<TNimbrelScript> Scripts;
  QList<TNimbrelRequest> Requests;
  QString RequiredKey;
  QString AnalysisYaml = QStringLiteral("fields:\n  TOVAR_CODE:\n    column: A\n");
  // By default a job is "done" at its first status request. The list is never empty, because
  // SetJobStates ignores an empty one, so a job has a state to report from the start.
  QList<TNimbrelJobState> JobStates = {[] {
    TNimbrelJobState done;
    done.Status = QStringLiteral("done");
    return done;
  }()};
  QHash<QByteArray, TNimbrelJob> Jobs;
  int NextJob = 1;
  std::function<void(const TNimbrelRequest&)> OnImport;

  template <class F>
  void Run(F&& f) {
    // Blocks until f has run on the double's thread, so f may capture locals by reference. Calling
    // it from that thread itself would deadlock.
    QMetaObject::invokeMethod(Context, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }

  void Start(quint16 port) {
    Context = new QObject;
    // The object is moved before the thread starts, and the server is created inside Run, so that
    // the server and its sockets belong to the thread that serves them.
    Context->moveToThread(&Thread);
    QObject::connect(&Thread, &QThread::finished, Context, &QObject::deleteLater);
    Thread.start();
    Run([&] {
      Http = new QTcpServer(Context);
      if (!Http->listen(QHostAddress::LocalHost, port))
        qFatal("The document-import double cannot listen");
      // With port 0 the system picks the port, so the real number is read back for BaseURL.
      Port = Http->serverPort();
      ServeHttp(Http, Context, [this](QTcpSocket* s, const THttpRequest& r) { Handle(s, r); });
    });
  }

  void Stop() {
    // The server is closed on its own thread while the event loop still runs; wait() then makes
    // sure nothing uses the engine when it is destroyed.
    Run([&] { Http->close(); });
    Thread.quit();
    Thread.wait();
  }

  void Handle(QTcpSocket* s, const THttpRequest& head) {
    TNimbrelRequest r;
    static_cast<THttpRequest&>(r) = head;
    if (r.Header("Content-Type").startsWith("multipart/form-data"))
      r.Parts = ParseMultipart(r.Header("Content-Type"), r.Body);
    const TNimbrelReply reply = Answer(r);
    SendHttpReply(s, Context, HttpResponse(reply.Status, reply.Body), reply.DelayMs, reply.Drop);
  }

  static bool Matches(const QByteArray& pattern, const QByteArray& path) {
    if (pattern.endsWith('*')) return path.startsWith(pattern.chopped(1));
    return pattern == path;
  }

  static TNimbrelReply Json(int status, const json& j) {
    return {status, QByteArray::fromStdString(j.dump())};
  }

  TNimbrelReply Answer(const TNimbrelRequest& r) {
    // The hook is copied under Lock but called after its release, so it may use the double's own
    // methods, which take the same non-recursive mutex. It runs before the reply is sent, and only
    // for an import the built-in behaviour accepted, not for a scripted reply.
    std::function<void(const TNimbrelRequest&)> hook;
    TNimbrelReply reply;
    {
      std::lock_guard l(Lock);
      Requests.append(r);
      if (!Scripted(r, &reply)) {
        reply = BuiltIn(r);
        if (reply.Status == 200 && IsImport(r)) hook = OnImport;
      }
    }
    if (hook) hook(r);
    return reply;
  }

  bool Scripted(const TNimbrelRequest& r, TNimbrelReply* reply) {
    // The first script that fits wins, in list order. With three replies, requests get numbers 1,
    // 2, 3, 3 and so on. A script with no replies is passed over.
    for (TNimbrelScript& s : Scripts) {
      if ((s.Method == "*" || s.Method == r.Method) && Matches(s.Path, r.Path) &&
          !s.Replies.isEmpty()) {
        *reply = s.Replies.value(std::min<int>(s.Next, s.Replies.size() - 1));
        ++s.Next;
        return true;
      }
    }
    return false;
  }

  // The path's steps from "api" on: api documents <kind> import [analyse | <job>].
  static QList<QByteArray> ApiSteps(const QByteArray& path) {
    // "/base/api/documents/invoices/import/job-1" gives api, documents, invoices, import, job-1.
    // Without an "api" step the list is empty, which KnownKind rejects by its size.
    QList<QByteArray> steps;
    for (const QByteArray& p : path.split('/'))
      if (!p.isEmpty()) steps.append(p);
    const qsizetype api = steps.indexOf("api");
    return api < 0 ? QList<QByteArray>() : steps.mid(api);
  }

  static bool KnownKind(const QList<QByteArray>& p) {
    return p.size() >= 4 && p[1] == "documents" && (p[2] == "invoices" || p[2] == "pricelists") &&
           p[3] == "import";
  }

  // An import path has exactly four steps; "analyse" or a job id would be a fifth.
  static bool IsImport(const TNimbrelRequest& r) {
    const QList<QByteArray> p = ApiSteps(r.Path);
    return r.Method == "POST" && KnownKind(p) && p.size() == 4;
  }

  TNimbrelReply BuiltIn(const TNimbrelRequest& r) {
    // The key is checked before the path, so a request without it gets 401 even for an unknown
    // address. Scripted replies do not pass through here.
    if (!RequiredKey.isEmpty() && r.Header("X-API-KEY") != RequiredKey.toUtf8())
      return Json(401, {{"detail", "Invalid API key"}});
    const QList<QByteArray> p = ApiSteps(r.Path);
    if (!KnownKind(p)) return Json(404, {{"detail", "Not found"}});
    if (r.Method == "POST" && (p.size() == 4 || (p.size() == 5 && p[4] == "analyse"))) {
      if (!r.FilePart()) return Json(400, {{"detail", "No file part"}});
      if (p.size() == 5) return Json(200, {{"yaml", AnalysisYaml.toStdString()}});
      // The reply names the first missing field in this order; an empty value counts as present.
      for (const char* field : {"block_id", "ext_contragent", "operator"})
        if (!r.HasField(field))
          return Json(400, {{"detail", std::string("Missing field ") + field}});
      const QByteArray id = "job-" + QByteArray::number(NextJob++);
      Jobs.insert(id, TNimbrelJob{JobStates, 0});
      return Json(200, {{"job_id", id.toStdString()}});
    }
    if (r.Method == "GET" && p.size() == 5) {
      auto job = Jobs.find(p[4]);
      if (job == Jobs.end()) return Json(404, {{"detail", "No such job"}});
      // With the states "running" and "done", the first poll reports "running" and the second and
      // later ones "done".
      const TNimbrelJobState state =
          job->States.value(std::min<int>(job->Polls, job->States.size() - 1));
      ++job->Polls;
      int after = 0;
      // "after=3" gives 3. Without the parameter, or when it is not a number, the reply starts at
      // the first skip.
      for (const QByteArray& kv : r.Query.split('&'))
        if (kv.startsWith("after=")) after = kv.mid(6).toInt();
      return {200, TNimbrelDouble::JobStateJson(state, after)};
    }
    return Json(404, {{"detail", "Not found"}});
  }
};

TNimbrelDouble::TNimbrelDouble(quint16 port) : FEngine(std::make_unique<TNimbrelDoubleEngine>()) {
  FEngine->Start(port);
}

TNimbrelDouble::~TNimbrelDouble() { FEngine->Stop(); }

quint16 TNimbrelDouble::Port() const { return FEngine->Port; }

QString TNimbrelDouble::BaseURL() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(FEngine->Port);
}

void TNimbrelDouble::SetRequiredApiKey(const QString& key) {
  std::lock_guard l(FEngine->Lock);
  FEngine->RequiredKey = key;
}

void TNimbrelDouble::SetAnalysisYaml(const QString& yaml) {
  std::lock_guard l(FEngine->Lock);
  FEngine->AnalysisYaml = yaml;
}

void TNimbrelDouble::SetJobStates(const QList<TNimbrelJobState>& states) {
  std::lock_guard l(FEngine->Lock);
  if (!states.isEmpty()) FEngine->JobStates = states;
}

void TNimbrelDouble::SetOnImport(std::function<void(const TNimbrelRequest&)> hook) {
  std::lock_guard l(FEngine->Lock);
  FEngine->OnImport = std::move(hook);
}

void TNimbrelDouble::SetReplies(const QByteArray& method, const QByteArray& path,
                                const QList<TNimbrelReply>& replies) {
  std::lock_guard l(FEngine->Lock);
  // Setting the same method and path again replaces the old script, and its replies start from the
  // first. The new entry goes to the end, so an overlapping pattern set earlier is matched before
  // it.
  FEngine->Scripts.removeIf(
      [&](const TNimbrelScript& s) { return s.Method == method && s.Path == path; });
  FEngine->Scripts.append({method, path, replies, 0});
}

void TNimbrelDouble::SetReply(const QByteArray& method, const QByteArray& path,
                              const TNimbrelReply& reply) {
  SetReplies(method, path, {reply});
}

void TNimbrelDouble::ClearReplies() {
  std::lock_guard l(FEngine->Lock);
  FEngine->Scripts.clear();
}

// Returns a copy made under the lock, so the caller can walk through it while new requests arrive.
QList<TNimbrelRequest> TNimbrelDouble::Requests() const {
  std::lock_guard l(FEngine->Lock);
  return FEngine->Requests;
}

int TNimbrelDouble::RequestCount(const QByteArray& pathSuffix) const {
  std::lock_guard l(FEngine->Lock);
  int n = 0;
  for (const TNimbrelRequest& r : FEngine->Requests)
    if (r.Path.endsWith(pathSuffix)) ++n;
  return n;
}

// Counts by method alone: a GET that was answered with an error, or by a script, is included.
int TNimbrelDouble::StatusRequestCount() const {
  std::lock_guard l(FEngine->Lock);
  int n = 0;
  for (const TNimbrelRequest& r : FEngine->Requests)
    if (r.Method == "GET") ++n;
  return n;
}

}  // namespace KorvenaTest
