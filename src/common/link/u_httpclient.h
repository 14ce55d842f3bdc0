#pragma once
// Every HTTP conversation of the programs: the hardware service's API, the document-import
// service, the currency-rate page. Never throws for network or HTTP problems: every outcome
// is a THttpResponse. Redirects are followed here (at most 5). Blocking; any thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

struct THttpResponse {
  int StatusCode = 0;      // final HTTP status; 0 without an answer or past the redirect limit
  QString Body;            // the answer as UTF-8 text; empty for failures
  QByteArray RawBody;      // the answer's bytes as received, for pages in another encoding
  QByteArray ContentType;  // the answer's Content-Type header; empty when it had none
  QString ErrorString;     // empty for a received final answer
  bool Success = false;    // StatusCode 200..299

  THttpResponse() = default;
  THttpResponse(int AStatusCode, const QString& ABody, const QString& AErrorString)
      : StatusCode(AStatusCode),
        Body(ABody),
        ErrorString(AErrorString),
        Success(AStatusCode >= 200 && AStatusCode <= 299) {}
  static THttpResponse Create(int AStatusCode, const QString& ABody, const QString& AErrorString) {
    return THttpResponse(AStatusCode, ABody, AErrorString);
  }
};

inline constexpr int HttpMaxRedirects = 5;

// Method "GET", "POST", "PUT"...; Body as sent (std::nullopt: none); Timeout in ms for the
// connection and for each silence of the exchange (a slow answer that keeps coming is not
// cut); Headers as "Name: value" lines. Cancel, when given and
// set from another thread, ends the wait early (status 0).
THttpResponse HttpRequest(const QString& Method, const QString& URL,
                          const std::optional<QByteArray>& Body, int Timeout,
                          const QStringList& Headers = {},
                          const std::atomic<bool>* Cancel = nullptr);
THttpResponse HttpGet(const QString& URL, const QStringList& Headers, int Timeout,
                      const std::atomic<bool>* Cancel = nullptr);
THttpResponse HttpPostJSON(const QString& URL, const QString& Body, const QStringList& Headers);
THttpResponse HttpPostMultipart(const QString& URL,
                                const QList<QPair<QString, QString>>& FormFields,
                                const QString& FileFieldName, const QStringList& Headers,
                                const QString& ContentType, const QByteArray& FileData,
                                const QString& FileName);

// The multipart body and its boundary, as HttpPostMultipart sends them.
QByteArray BuildMultipartBody(const QByteArray& Boundary,
                              const QList<QPair<QString, QString>>& FormFields,
                              const QString& FileFieldName, const QString& ContentType,
                              const QByteArray& FileData, const QString& FileName);
QByteArray NewMultipartBoundary();
