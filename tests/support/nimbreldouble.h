#pragma once
// A stand-in for the document-import service on 127.0.0.1, speaking its HTTP API:
//   POST api/documents/<kind>/import/analyse   multipart, part "file"   {"yaml": <analysis text>}
//   POST api/documents/<kind>/import           multipart, fields + file {"job_id": "job-<n>"}
//   GET  api/documents/<kind>/import/<job>?after=<n>   the job's next state (see SetJobStates)
// where <kind> is "invoices" or "pricelists". A path prefix before "api/" is accepted (a
// base URL with a folder). Every request is recorded with its multipart parts decoded. A
// scripted answer (per method and path, in sequence, the last one repeating) wins over the
// built-in behaviour. With a required API key set, a request without that X-API-KEY gets 401.
// It runs on a thread of its own, so that blocking clients may call it from any thread.
#include "httpwire.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace KorvenaTest {

struct TNimbrelReply {
  int Status = 200;
  QByteArray Body;
  int DelayMs = 0;
  bool Drop = false;  // close the connection without an answer
};

struct TNimbrelPart {
  QByteArray Name;
  QByteArray FileName;     // empty for a plain form field
  QByteArray ContentType;  // empty when the part names none
  QByteArray Data;
};

struct TNimbrelRequest : THttpRequest {
  QList<TNimbrelPart> Parts;  // multipart bodies only
  // A form field's value (empty when absent) and the part carrying a file (null when none).
  QByteArray Field(const QByteArray& name) const;
  bool HasField(const QByteArray& name) const;
  const TNimbrelPart* FilePart() const;
};

struct TNimbrelSkip {
  int Row = 0;
  QString ReasonType;  // "error", "excluded", "no_fields" or another word
  QString Reason;
};

// One state of a job as the status request reports it. Skips holds every row skipped so far;
// a reply carries those after the position the client asks for ("?after=").
struct TNimbrelJobState {
  QString Status = QStringLiteral("running");
  bool OmitStatus = false;  // the reply carries no "status"
  int Imported = 0;
  int Total = -1;      // -1: no "total" member
  int SkipTotal = -1;  // -1: the number of Skips
  QString Error;       // non-empty: an "error" member
  QList<TNimbrelSkip> Skips;
};

class TNimbrelDoubleEngine;

class TNimbrelDouble {
 public:
  explicit TNimbrelDouble(quint16 port = 0);  // 0: any free port
  ~TNimbrelDouble();
  TNimbrelDouble(const TNimbrelDouble&) = delete;
  TNimbrelDouble& operator=(const TNimbrelDouble&) = delete;

  quint16 Port() const;
  QString BaseURL() const;  // "http://127.0.0.1:<port>"

  void SetRequiredApiKey(const QString& key);  // empty: no check
  // The configuration text the analysis proposes (empty: the reply's "yaml" is empty).
  void SetAnalysisYaml(const QString& yaml);
  // The states a job passes through, one per status request; the last one repeats (a last
  // "running" state is a job that never ends). Applies to jobs started afterwards.
  void SetJobStates(const QList<TNimbrelJobState>& states);
  // Called on the double's thread when an import request is accepted, before it answers.
  void SetOnImport(std::function<void(const TNimbrelRequest&)> hook);

  // Path may end with "*" (a prefix); method may be "*".
  void SetReplies(const QByteArray& method, const QByteArray& path,
                  const QList<TNimbrelReply>& replies);
  void SetReply(const QByteArray& method, const QByteArray& path, const TNimbrelReply& reply);
  void ClearReplies();

  QList<TNimbrelRequest> Requests() const;
  // Requests whose path ends with the text given.
  int RequestCount(const QByteArray& pathSuffix) const;
  int StatusRequestCount() const;

  // The JSON of a job state as the status request answers it after `after` skips.
  static QByteArray JobStateJson(const TNimbrelJobState& state, int after);

 private:
  std::unique_ptr<TNimbrelDoubleEngine> FEngine;
};

}  // namespace KorvenaTest
