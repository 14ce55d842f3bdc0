/*
 * Sends HTTP requests through CurlHttpPerform and turns each outcome into a THttpResponse. The
 * request functions all end in Perform, which sends one request per hop and loops while the reply
 * is a redirect, until a final answer, a failure or the redirect limit ends it. Headers and body
 * travel through that loop as its own copies, which shrink once a hop leaves the origin asked.
 * Perform keeps no state between calls.
 */
#include "link/u_httpclient.h"

#include "u_curlhttp.h"

#include <QRandomGenerator>
#include <QUrl>

namespace {

// Headers that prove who is asking; they go only to the origin the caller named.
bool IsCredentialHeader(const QString& line) {
  // Only the text before the first colon counts as the name, so a colon inside the value does no
  // harm.
  QString name = line.section(':', 0, 0).trimmed();
  return name.compare(QLatin1String("X-API-KEY"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
}

// A URL without a port takes its scheme's default, so a plain http URL equals the same one with
// ":80". A step from http to https on one host is a change of origin, because the schemes differ.
bool SameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Takes 301 to 308 without 304, which answers a conditional request and names no new address. A
// 300 is handed back as a final answer.
bool IsRedirect(int status) { return status > 300 && status <= 308 && status != 304; }

THttpResponse Perform(const QString& method, const QString& url, std::optional<QByteArray> body,
                      int timeout, QStringList headers, const QByteArray& contentType,
                      const std::atomic<bool>* cancel) {
  // The origin stays that of the first URL while current moves on, so each hop is judged against
  // the host the caller named, not against the hop before it.
  const QUrl origin(url);
  QUrl current(url);
  int redirects = 0;
  for (;;) {
    TCurlHttpRequest request;
    request.Method = method.toLatin1();
    request.URL = current.toString(QUrl::FullyEncoded);
    // Each hop gets the full timeout again, so a chain of redirects can last longer than one
    // timeout.
    request.TimeoutMs = timeout;
    request.Cancel = cancel;
    for (const QString& h : headers) request.Headers.append(h.toUtf8());
    // The type depends on the method, not on the presence of a body.
    if (method == QLatin1String("POST") || method == QLatin1String("PUT"))
      request.Headers.append("Content-Type: " + contentType);
    request.Headers.append("Accept: application/json");
    if (body) {
      request.HasBody = true;
      request.Body = *body;
    }
    TCurlHttpReply reply = CurlHttpPerform(request);
    if (!reply.Received) return THttpResponse(0, QString(), reply.ErrorString);
    if (!IsRedirect(reply.StatusCode)) {
      // Error statuses are final answers too: a 404 comes back with its body and an empty
      // ErrorString, and Success is false.
      THttpResponse answer(reply.StatusCode, QString::fromUtf8(reply.Body), QString());
      answer.RawBody = reply.Body;
      answer.ContentType = reply.Header("Content-Type");
      return answer;
    }
    QByteArray location = reply.Header("Location");
    if (location.isEmpty())
      return THttpResponse(reply.StatusCode, QString(),
                           QStringLiteral("Redirect response received without a Location header."));
    // With a limit of 5 the fifth redirect is still followed and the sixth gives status 0.
    if (++redirects > HttpMaxRedirects)
      return THttpResponse(
          0, QString(),
          QStringLiteral("Exceeded maximum redirect limit of %1.").arg(HttpMaxRedirects));
    // A relative Location is resolved against the URL that answered it.
    QUrl next = current.resolved(QUrl::fromEncoded(location));
    if (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https"))
      return THttpResponse(
          0, QString(),
          QStringLiteral("Redirect to an unsupported address: %1").arg(next.toString()));
    // Every redirect, 303 included, repeats the method and the body to the origin asked.
    if (!SameOrigin(next, origin)) {
      // Another host gets neither the key nor the data meant for the one asked.
      headers.removeIf(IsCredentialHeader);
      // Both cuts last for the rest of the loop: a later hop back to the first origin gets neither
      // the credentials nor the body.
      body.reset();
    }
    current = next;
  }
}

}  // namespace

THttpResponse HttpRequest(const QString& Method, const QString& URL,
                          const std::optional<QByteArray>& Body, int Timeout,
                          const QStringList& Headers, const std::atomic<bool>* Cancel) {
  return Perform(Method, URL, Body, Timeout, Headers, "application/json", Cancel);
}

THttpResponse HttpGet(const QString& URL, const QStringList& Headers, int Timeout,
                      const std::atomic<bool>* Cancel) {
  return HttpRequest(QStringLiteral("GET"), URL, std::nullopt, Timeout, Headers, Cancel);
}

THttpResponse HttpPostJSON(const QString& URL, const QString& Body, const QStringList& Headers) {
  return HttpRequest(QStringLiteral("POST"), URL, Body.toUtf8(), 10000, Headers);
}

QByteArray NewMultipartBoundary() {
  QRandomGenerator* rng = QRandomGenerator::global();
  // The draw is 0 to 2147483646, at most eight hex digits (7FFFFFFE); the padding keeps the
  // boundary at 32 characters for small draws.
  auto hex8 = [&] {
    return QByteArray::number(rng->bounded(2147483647u), 16).toUpper().rightJustified(8, '0');
  };
  return "----FormBoundary" + hex8() + hex8();
}

QByteArray BuildMultipartBody(const QByteArray& Boundary,
                              const QList<QPair<QString, QString>>& FormFields,
                              const QString& FileFieldName, const QString& ContentType,
                              const QByteArray& FileData, const QString& FileName) {
  QByteArray body;
  for (const auto& field : FormFields) {
    body += "--" + Boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field.first.toUtf8() + "\"\r\n\r\n";
    body += field.second.toUtf8() + "\r\n";
  }
  body += "--" + Boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"" + FileFieldName.toUtf8() + "\"; filename=\"" +
          FileName.toUtf8() + "\"\r\n";
  body += "Content-Type: " + ContentType.toUtf8() + "\r\n\r\n";
  // The line break after the data belongs to the delimiter that follows, so the receiver gets the
  // file bytes unchanged.
  body += FileData + "\r\n";
  body += "--" + Boundary + "--\r\n";
  return body;
}

THttpResponse HttpPostMultipart(const QString& URL,
                                const QList<QPair<QString, QString>>& FormFields,
                                const QString& FileFieldName, const QStringList& Headers,
                                const QString& ContentType, const QByteArray& FileData,
                                const QString& FileName) {
  // Body and Content-Type header must carry the same boundary, since the receiver splits the body
  // by the one in the header.
  QByteArray boundary = NewMultipartBoundary();
  QByteArray body =
      BuildMultipartBody(boundary, FormFields, FileFieldName, ContentType, FileData, FileName);
  return Perform(QStringLiteral("POST"), URL, body, 30000, Headers,
                 "multipart/form-data; boundary=" + boundary, nullptr);
}
