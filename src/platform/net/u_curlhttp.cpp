#include "u_curlhttp.h"

#include <curl/curl.h>

#include <mutex>

void CurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray TCurlHttpReply::Header(const QByteArray& name) const {
  for (const auto& h : Headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

namespace {

struct TExchange {
  const TCurlHttpRequest* Request;
  TCurlHttpReply* Reply;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<TExchange*>(user);
  ex->Reply->Body.append(data, qsizetype(size * count));
  return size * count;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<TExchange*>(user);
  QByteArray line(data, qsizetype(size * count));
  line = line.trimmed();
  if (line.startsWith("HTTP/")) {
    ex->Reply->Headers.clear();  // a new response (after 100 Continue) starts its own list
  } else if (int colon = line.indexOf(':'); colon > 0) {
    ex->Reply->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return size * count;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<TExchange*>(user);
  return ex->Request->Cancel && ex->Request->Cancel->load() ? 1 : 0;
}

}  // namespace

TCurlHttpReply CurlHttpPerform(const TCurlHttpRequest& request) {
  CurlGlobalInit();
  TCurlHttpReply reply;
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.ErrorString = QStringLiteral("Cannot create an HTTP client.");
    return reply;
  }
  TExchange ex{&request, &reply};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const QByteArray& h : request.Headers) headers = curl_slist_append(headers, h.constData());

  QByteArray url = request.URL.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.TimeoutMs));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.TimeoutMs));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (request.HasBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.Body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.constData());
    headers = curl_slist_append(headers, "Expect:");
  }
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Method.constData());
  if (request.Method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.Received = status > 0;
    reply.StatusCode = int(status);
  } else {
    reply.Body.clear();
    reply.Headers.clear();
    reply.ErrorString = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}
