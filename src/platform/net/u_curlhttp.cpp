/*
 * Loads libcurl at run time and runs one blocking HTTP exchange through the resulting function
 * table. CurlHttpPerform gets the table from CurlApi, sets up a fresh easy handle and gives
 * libcurl a TExchange on its own stack as the callbacks' user pointer. During EasyPerform,
 * WriteHeader and WriteBody fill the reply and note when data arrived, while Progress compares
 * that time with the time-out and reads the cancel flag. On failure the partly filled reply is
 * emptied and an error text set instead.
 */
#include "u_curlhttp.h"

#include <dlfcn.h>

#include <chrono>
#include <mutex>

#include "u_curlapi.h"

namespace {

struct TLoadedCurl {
  TCurlApi Api{};
  bool Loaded = false;
  QString Error;
};

// Leaves function null when the symbol is absent. The isEmpty test keeps the first missing name in
// error when several lookups fail.
template <class F>
bool Resolve(void* library, const char* name, F& function, QString& error) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function && error.isEmpty()) error = QStringLiteral("libcurl lacks %1").arg(name);
  return function != nullptr;
}

const TLoadedCurl& LoadedCurl() {
  // A function-local static is initialised once, and threads that arrive meanwhile wait for it. A
  // failed load is kept too, so later calls report the same error without trying again.
  static const TLoadedCurl loaded = [] {
    TLoadedCurl l;
    // Never unloaded: libcurl's global state lives until the process ends.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      l.Error =
          QStringLiteral("Cannot load libcurl.so.4: %1").arg(QString::fromLocal8Bit(dlerror()));
      return l;
    }
    CURLcode (*globalInit)(long) = nullptr;
    TCurlApi& a = l.Api;
    bool ok = Resolve(library, "curl_global_init", globalInit, l.Error);
    ok = Resolve(library, "curl_easy_init", a.EasyInit, l.Error) && ok;
    ok = Resolve(library, "curl_easy_setopt", a.EasySetopt, l.Error) && ok;
    ok = Resolve(library, "curl_easy_perform", a.EasyPerform, l.Error) && ok;
    ok = Resolve(library, "curl_easy_getinfo", a.EasyGetinfo, l.Error) && ok;
    ok = Resolve(library, "curl_easy_cleanup", a.EasyCleanup, l.Error) && ok;
    ok = Resolve(library, "curl_easy_strerror", a.EasyStrerror, l.Error) && ok;
    ok = Resolve(library, "curl_slist_append", a.SlistAppend, l.Error) && ok;
    ok = Resolve(library, "curl_slist_free_all", a.SlistFreeAll, l.Error) && ok;
    // The && skips globalInit after a failed lookup, since that pointer itself may then be null.
    if (ok && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      l.Error = QStringLiteral("libcurl's initialisation failed");
      ok = false;
    }
    l.Loaded = ok;
    return l;
  }();
  return loaded;
}

}  // namespace

const TCurlApi* CurlApi(QString* error) {
  const TLoadedCurl& l = LoadedCurl();
  if (!l.Loaded && error) *error = l.Error;
  return l.Loaded ? &l.Api : nullptr;
}

void CurlGlobalInit() { CurlApi(); }

QByteArray TCurlHttpReply::Header(const QByteArray& name) const {
  for (const auto& h : Headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

namespace {

using TClock = std::chrono::steady_clock;

// The time-out is one of silence: a slow answer that keeps arriving is not cut, one that stops
// for longer than the time-out is.
struct TExchange {
  const TCurlHttpRequest* Request;
  TCurlHttpReply* Reply;
  TClock::time_point LastActivity = TClock::now();
  curl_off_t Uploaded = 0;
  bool Silent = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<TExchange*>(user);
  ex->LastActivity = TClock::now();
  ex->Reply->Body.append(data, qsizetype(size * count));
  // Returning a count other than the one received would make libcurl abort the transfer.
  return size * count;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<TExchange*>(user);
  ex->LastActivity = TClock::now();
  QByteArray line(data, qsizetype(size * count));
  line = line.trimmed();
  if (line.startsWith("HTTP/")) {
    ex->Reply->Headers.clear();  // a new response (after 100 Continue) starts its own list
  } else if (int colon = line.indexOf(':'); colon > 0) {
    // Splits at the first colon only: "X-Time: 10:30" gives "X-Time" and "10:30". The blank line
    // that ends the header block has no colon and is skipped.
    ex->Reply->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return size * count;
}

// A non-zero return makes EasyPerform stop with an error. Arriving bytes are stamped by the write
// callbacks, so only uploads are tracked here. With TimeoutMs 10000, last activity at 4 s and a
// call at 14.5 s, the 10.5 s of silence exceed the limit; Silent then tells this stop from a
// cancel.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* ex = static_cast<TExchange*>(user);
  if (ex->Request->Cancel && ex->Request->Cancel->load()) return 1;
  const TClock::time_point now = TClock::now();
  if (uploaded != ex->Uploaded) {
    ex->Uploaded = uploaded;
    ex->LastActivity = now;
  }
  if (now - ex->LastActivity > std::chrono::milliseconds(ex->Request->TimeoutMs)) {
    ex->Silent = true;
    return 1;
  }
  return 0;
}

}  // namespace

TCurlHttpReply CurlHttpPerform(const TCurlHttpRequest& request) {
  TCurlHttpReply reply;
  const TCurlApi* api = CurlApi(&reply.ErrorString);
  if (!api) return reply;
  CURL* curl = api->EasyInit();
  if (!curl) {
    reply.ErrorString = QStringLiteral("Cannot create an HTTP client.");
    return reply;
  }
  TExchange ex{&request, &reply};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const QByteArray& h : request.Headers) headers = api->SlistAppend(headers, h.constData());

  QByteArray url = request.URL.toUtf8();
  api->EasySetopt(curl, CURLOPT_URL, url.constData());
  api->EasySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  api->EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->EasySetopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  api->EasySetopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  api->EasySetopt(curl, CURLOPT_FORBID_REUSE, 1L);
  api->EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  api->EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api->EasySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.TimeoutMs));
  api->EasySetopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  api->EasySetopt(curl, CURLOPT_WRITEDATA, &ex);
  api->EasySetopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  api->EasySetopt(curl, CURLOPT_HEADERDATA, &ex);
  api->EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  api->EasySetopt(curl, CURLOPT_XFERINFODATA, &ex);
  api->EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (request.HasBody) {
    api->EasySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.Body.size()));
    // libcurl does not copy the body, so request.Body must stay unchanged until EasyPerform
    // returns.
    api->EasySetopt(curl, CURLOPT_POSTFIELDS, request.Body.constData());
    // A name with nothing after the colon removes the header libcurl might add itself, so the body
    // is sent without waiting for 100 Continue.
    headers = api->SlistAppend(headers, "Expect:");
  }
  // POSTFIELDS has switched the handle to POST; this puts the requested verb, such as PUT, on the
  // request line instead.
  api->EasySetopt(curl, CURLOPT_CUSTOMREQUEST, request.Method.constData());
  // Without NOBODY libcurl would wait for the body that a HEAD answer may announce but does not
  // carry.
  if (request.Method == "HEAD") api->EasySetopt(curl, CURLOPT_NOBODY, 1L);
  api->EasySetopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode rc = api->EasyPerform(curl);
  // CURLE_OK speaks of the transfer, not of the status: a 404 gives Received true and StatusCode
  // 404.
  if (rc == CURLE_OK) {
    long status = 0;
    api->EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.Received = status > 0;
    reply.StatusCode = int(status);
  } else {
    reply.Body.clear();
    reply.Headers.clear();
    reply.ErrorString =
        ex.Silent ? QStringLiteral("Operation timed out: nothing received for %1 milliseconds")
                        .arg(request.TimeoutMs)
                  : QString::fromUtf8(errorBuffer[0] ? errorBuffer : api->EasyStrerror(rc));
  }
  // The handle refers to this list without copying it, so it is freed only after EasyPerform.
  api->SlistFreeAll(headers);
  api->EasyCleanup(curl);
  return reply;
}
