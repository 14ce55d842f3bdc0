#pragma once
// The cash desk's client of the hardware service's HTTP API: endpoint discovery, URL
// templates, the X-API-KEY header, a short retry policy, and the operations the cash desk
// needs (fiscal registration, recovery by local number, shift totals, scanner, scales, printer).
//
// Thread safety: one client is shared by the main thread and the fiscal drain thread. The
// endpoint list and the redirect clients are guarded by their own locks; requests are not
// serialised. Token resolvers run on the thread that sends the request.
//
// Errors: every failure is an EPellixError (or subclass); see the classes below.
#include "link/u_pellix.h"
#include "u_decimal.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

class EPellixError : public std::runtime_error {
 public:
  explicit EPellixError(const QString& message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  QString Message() const { return FMessage; }
  virtual const char* ClassName() const { return "EPellixError"; }

 private:
  QString FMessage;
};

class EPellixHttpError : public EPellixError {
 public:
  using EPellixError::EPellixError;
  const char* ClassName() const override { return "EPellixHttpError"; }
};

// No HTTP status after all attempts: the request may or may not have reached the service.
class EPellixTimeoutError : public EPellixHttpError {
 public:
  using EPellixHttpError::EPellixHttpError;
  const char* ClassName() const override { return "EPellixTimeoutError"; }
};

// The service answered with an error. StatusCode is the body's "status_code", else the HTTP
// status; 0 for a 2xx reply with "result":"Error" and no status.
class EPellixApiError : public EPellixError {
 public:
  EPellixApiError(const QString& message, int statusCode, bool answered = true)
      : EPellixError(message), FStatusCode(statusCode), FAnswered(answered) {}
  int StatusCode() const { return FStatusCode; }
  // True when the service itself answered (a refusal), not a transport failure.
  bool Answered() const { return FAnswered; }
  const char* ClassName() const override { return "EPellixApiError"; }

 private:
  int FStatusCode;
  bool FAnswered;
};

using TPellixJson = nlohmann::ordered_json;

// A decimal as the service's JSON number: the service reads numbers, and one with up to 15
// significant digits is written with exactly its decimal digits.
TPellixJson PellixNumber(const TDecimal& value);
// The readers of the service's replies, one rule for every field: a member `key` of `obj` as
// a JSON number or as a number in text (blanks around it allowed; "," or "." before decimals);
// `def` when the member is missing, null or no number. An integer read of a fractional number
// drops its fraction.
int PellixJsonInt(const TPellixJson& obj, const char* key, int def = 0);
double PellixJsonNumber(const TPellixJson& obj, const char* key, double def = 0);
// A flag: JSON true, the text "true" in any case, or a number other than 0 (as the numbers
// above); false otherwise.
bool PellixJsonBool(const TPellixJson& obj, const char* key);

struct TRROTransactionResult {
  bool Success = false;
  QString OrderTaxNum;
  QString Message;
  TPellixJson ResponseJSON;  // the parsed reply; null when there is none
};

using TGetTokenFunc = std::function<QString(const QString& ServiceURL)>;

// Time-outs and pauses of the retrying sender; the defaults are the production values.
struct TPellixTiming {
  int RequestTimeoutMs = 10000;
  int ListTimeoutMs = 10000;
  int Attempts = 3;
  QList<int> RetryPausesMs = {500, 1000};  // after attempt 1, 2, ...
  // The longest one retried request can take (used to size the drain lease).
  int WorstCaseMs() const;
};

class TPellixClient {
 public:
  // The client keeps a copy of the settings. Throws EPellixError "Pellix settings cannot be
  // nil." for a null pointer.
  explicit TPellixClient(const TPellixSettings* ASettings);
  ~TPellixClient();
  TPellixClient(const TPellixClient&) = delete;
  TPellixClient& operator=(const TPellixClient&) = delete;

  const TPellixSettings& Settings() const { return FSettings; }
  // The main window's status (not owned; may be null); it names redirect hosts.
  void SetStatus(const TPellixStatus* AStatus) { FStatus = AStatus; }
  void SetTokenResolver(TGetTokenFunc AGetToken);
  void SetRROTokenResolver(TGetTokenFunc AGetToken);
  void SetTiming(const TPellixTiming& ATiming);
  TPellixTiming Timing() const;

  QList<TApiEndpoint> Endpoints() const;
  void LoadEndpoints(const QString& ApiListJSON);
  void InitializeEndpoints();

  // Placeholders are filled with percent-encoded values. Throws EPellixError when no
  // template contains the fragment.
  QString BuildURL(const QString& URLFragment, const QString& DeviceParam, const QString& FN,
                   const QString& DocID);
  QString BuildURL(const QString& URLFragment, const QString& AMethod, const QString& DeviceParam,
                   const QString& FN, const QString& DocID);

  TPellixJson GetShiftInfo(const QString& ARRORegisterNum);
  // Sent once (only a refused connection is tried again): the fiscal queue recovers a document
  // whose reply was lost by its local number, and a blind repeat would register it twice.
  TRROTransactionResult RegisterDocument(const QString& AXMLPayload);
  // The document's fiscal number; empty when the service does not list it.
  QString RecoverDocumentByLocalNum(const QString& ARRORegisterNum, const QString& AShiftFiscalNum,
                                    int ALocalNum);
  TPellixJson GetScanerInfo(const QString& ScanerName);
  TPellixJson GetScalesWeight(const QString& ScalesName);
  // Sends one print document. The request is made once: a printer that took the job and lost
  // the reply must not print it a second time, so only a refused connection is retried.
  void PrintDocument(const TPellixJson& ADoc, const QString& APrinterName);

  // Helpers shared with the tests.
  static QList<TApiEndpoint> ParseApiEndpoints(const QString& ApiListJSON);
  static QString UnescapeUnicode(const QString& text);

 private:
  struct TResponse {
    int StatusCode = 0;
    QString Body;
    QString ErrorString;
    bool Success = false;
  };

  QString BaseURL() const;
  bool FindTemplate(const QString& fragment, const QString& method, QString& templ);
  void EnsureEndpoints();
  TPellixClient* ResolveRedirect(const QString& WorkerName, QString& device);
  QString GeneralToken() const;
  QString FiscalToken() const;
  TResponse SendWithRetry(const QString& URL, const QByteArray& Body, const QString& Token,
                          bool IsPost, bool retryOnlyUnsent = false);
  TPellixJson ParseResponse(const QString& Body);
  EPellixApiError MakeApiError(const QString& Body, int HTTPStatus);
  QString DeviceURL(const QString& fragment, const QString& method, const QString& fallback,
                    const QString& name);

  TPellixSettings FSettings;
  const TPellixStatus* FStatus = nullptr;
  TGetTokenFunc FGetToken;
  TGetTokenFunc FGetRROToken;
  mutable std::mutex FEndpointLock;
  QList<TApiEndpoint> FEndpoints;
  TPellixTiming FTiming;
  std::mutex FRedirectLock;
  std::map<QString, std::unique_ptr<TPellixClient>> FRedirectClients;
};
