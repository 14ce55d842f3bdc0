/*
 * Finds the URL for an operation in the endpoint list published by the service, sends the request
 * with retries, and turns the JSON reply into values or exceptions. An operation first lets
 * ResolveRedirect pick the client for the device, then uses that client's templates, tokens and
 * timing. BuildURL or DeviceURL makes the address, SendWithRetry carries the request, and
 * MakeApiError turns a failed status into an exception. ParseResponse then checks the replies
 * whose content is used. The endpoint list and the timing share one lock; redirect clients have
 * their own.
 */
#include "link/u_pellix_client.h"

#include "core/u_logger.h"
#include "link/u_httpclient.h"

#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

void Log(TLogLevel level, const QString& text) {
  if (Logger) Logger->Log(level, text);
}

// Gives a string without the quotes that dump() would add, and null as an empty string. Other
// values become their JSON text, so an identifier sent as 123 or as "123" reads the same.
QString JsonText(const TPellixJson& j) {
  if (j.is_string()) return QString::fromStdString(j.get<std::string>());
  if (j.is_null()) return {};
  return QString::fromStdString(j.dump());
}

// The placeholder is matched without regard to case, so a template may write {FN} or {fn}.
QString ReplaceAll(QString text, const QString& placeholder, const QString& value) {
  return text.replace(placeholder, value, Qt::CaseInsensitive);
}

QString Encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Tests the text instead of converting it, so an identifier with more digits than an int can hold
// still counts as a number. A sign and surrounding blanks are accepted.
bool IsWholeNumber(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
  return re.match(s.trimmed()).hasMatch();
}

}  // namespace

double PellixJsonNumber(const TPellixJson& obj, const char* key, double def) {
  if (!obj.is_object()) return def;
  const auto it = obj.find(key);
  if (it == obj.end()) return def;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return def;
  bool ok = false;
  // " 12,5 " is trimmed, becomes "12.5" and reads as 12.5. Text with both marks, such as
  // "1,234.5", turns into "1.234.5", fails to convert and gives def.
  const double n =
      QString::fromStdString(it->get<std::string>()).trimmed().replace(u',', u'.').toDouble(&ok);
  return ok ? n : def;
}

int PellixJsonInt(const TPellixJson& obj, const char* key, int def) {
  if (!obj.is_object()) return def;
  const auto it = obj.find(key);
  if (it == obj.end()) return def;
  if (it->is_number_integer()) return it->get<int>();
  // NaN stands for "no number" here, because any ordinary default could also be a real value. The
  // range test comes before the cast, since converting an out-of-range double to int is undefined:
  // "12,7" gives 12, while "3000000000" gives def.
  const double n = PellixJsonNumber(obj, key, std::nan(""));
  return std::isfinite(n) && std::fabs(n) < 2147483648.0 ? int(n) : def;
}

bool PellixJsonBool(const TPellixJson& obj, const char* key) {
  if (!obj.is_object()) return false;
  const auto it = obj.find(key);
  if (it == obj.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string() && QString::fromStdString(it->get<std::string>())
                                 .trimmed()
                                 .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  // Numbers and numeric text end here, so 1 and "1" are true. Text such as "false" is no number,
  // reads as the default 0 and gives false.
  return PellixJsonNumber(obj, key) != 0;
}

TPellixJson PellixNumber(const TDecimal& value) { return TPellixJson(value.ToDouble()); }

// Adds a full time-out for each attempt and the pauses between them; no pause follows the last
// one. With the defaults that is 3 * 10000 + 500 + 1000 = 31500 ms. The choice of pause must stay
// the same as in SendWithRetry, or the result no longer bounds the sender.
int TPellixTiming::WorstCaseMs() const {
  int total = Attempts * RequestTimeoutMs;
  for (int i = 0; i < Attempts - 1; ++i)
    total += RetryPausesMs.value(i, RetryPausesMs.isEmpty() ? 0 : RetryPausesMs.last());
  return total;
}

TPellixClient::TPellixClient(const TPellixSettings* ASettings) {
  if (!ASettings) throw EPellixError(QStringLiteral("Pellix settings cannot be nil."));
  FSettings = *ASettings;
}

TPellixClient::~TPellixClient() = default;

// The resolvers are stored without a lock, while requests read them on their own threads, so set
// them before the client is shared. Redirect clients copy them when they are created and do not
// see a later change.
void TPellixClient::SetTokenResolver(TGetTokenFunc AGetToken) { FGetToken = std::move(AGetToken); }
void TPellixClient::SetRROTokenResolver(TGetTokenFunc AGetToken) {
  FGetRROToken = std::move(AGetToken);
}

// Takes effect from the next request, because SendWithRetry works on a copy taken at its start.
// Redirect clients that already exist keep the timing they were created with.
void TPellixClient::SetTiming(const TPellixTiming& ATiming) {
  std::lock_guard l(FEndpointLock);
  FTiming = ATiming;
}

TPellixTiming TPellixClient::Timing() const {
  std::lock_guard l(FEndpointLock);
  return FTiming;
}

QList<TApiEndpoint> TPellixClient::Endpoints() const {
  std::lock_guard l(FEndpointLock);
  return FEndpoints;
}

// Drops one trailing slash, because the paths appended to the result begin with their own.
QString TPellixClient::BaseURL() const {
  QString url = FSettings.URL();
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// Accepts two spellings of an entry: name, method, endpoint or description, type, url. For
// example, {"description":"x","type":"post","url":"api/x"} gives the name "x", the method "POST"
// and the template "/api/x". Blank text, broken JSON or a root that is not an array gives an empty
// list, not an exception.
QList<TApiEndpoint> TPellixClient::ParseApiEndpoints(const QString& ApiListJSON) {
  QList<TApiEndpoint> list;
  const QString text = ApiListJSON.trimmed();
  if (text.isEmpty()) return list;
  TPellixJson arr = TPellixJson::parse(text.toStdString(), nullptr, false);
  if (arr.is_discarded() || !arr.is_array()) return list;
  auto str = [](const TPellixJson& o, const char* k) -> QString {
    return o.contains(k) && o[k].is_string() ? QString::fromStdString(o[k].get<std::string>())
                                             : QString();
  };
  for (const auto& e : arr) {
    if (!e.is_object()) continue;
    TApiEndpoint ep;
    // The presence of a key decides, not its content: an empty or non-text "name" is not replaced
    // by "description", and the entry is dropped below for having no name.
    ep.Name = e.contains("name") ? str(e, "name") : str(e, "description");
    ep.Method = (e.contains("method") ? str(e, "method")
                 : e.contains("type") ? str(e, "type")
                                      : QStringLiteral("GET"))
                    .toUpper();
    if (e.contains("endpoint")) {
      ep.EndpointTemplate = str(e, "endpoint");
    } else if (e.contains("url")) {
      ep.EndpointTemplate = str(e, "url");
      if (!ep.EndpointTemplate.isEmpty() && !ep.EndpointTemplate.startsWith(QLatin1Char('/')))
        ep.EndpointTemplate.prepend(QLatin1Char('/'));
    }
    if (ep.Name.isEmpty()) continue;
    list.append(ep);
  }
  return list;
}

// Replaces the whole list, also with an empty one when the text cannot be parsed; EnsureEndpoints
// will then fetch it again. Parsing is done before the lock is taken, so readers wait only for the
// assignment.
void TPellixClient::LoadEndpoints(const QString& ApiListJSON) {
  QList<TApiEndpoint> list = ParseApiEndpoints(ApiListJSON);
  {
    std::lock_guard l(FEndpointLock);
    FEndpoints = list;
  }
  if (Logger)
    Logger->Log(llDebug, "TPellixClient: loaded %d endpoints from API list.", list.size());
}

// A failed request is logged, not thrown, and leaves the current list as it was. The caller
// notices only when a lookup finds no template: BuildURL then throws, and DeviceURL uses its
// fallback.
void TPellixClient::InitializeEndpoints() {
  const QString url = QStringLiteral("%1/api/list").arg(BaseURL());
  QStringList headers;
  const QString token = GeneralToken();
  if (!token.isEmpty()) headers << QStringLiteral("X-API-KEY:") + token;
  THttpResponse r = HttpGet(url, headers, Timing().ListTimeoutMs);
  if (r.Success) {
    LoadEndpoints(r.Body);
  } else if (Logger) {
    Logger->Log(llError, "TPellixClient: failed to load endpoints from %s (HTTP %d: %s)", url,
                r.StatusCode, r.ErrorString);
  }
}

// The lock is released before the fetch, because Timing and LoadEndpoints take the same
// non-recursive mutex and would deadlock. Two threads may therefore both see an empty list and
// both load it; the later result replaces the earlier.
void TPellixClient::EnsureEndpoints() {
  bool empty;
  {
    std::lock_guard l(FEndpointLock);
    empty = FEndpoints.isEmpty();
  }
  if (empty) InitializeEndpoints();
}

// The first match in list order wins, so a short fragment may hit more than one template: "/doc"
// is also part of "/Documents", and then the method has to tell them apart. An empty method
// matches any. The template is copied out under the lock, and templ is untouched when false is
// returned.
bool TPellixClient::FindTemplate(const QString& fragment, const QString& method, QString& templ) {
  std::lock_guard l(FEndpointLock);
  for (const TApiEndpoint& e : FEndpoints) {
    if (!e.EndpointTemplate.contains(fragment, Qt::CaseInsensitive)) continue;
    if (!method.isEmpty() && e.Method.compare(method, Qt::CaseInsensitive) != 0) continue;
    templ = e.EndpointTemplate;
    return true;
  }
  return false;
}

QString TPellixClient::BuildURL(const QString& URLFragment, const QString& DeviceParam,
                                const QString& FN, const QString& DocID) {
  return BuildURL(URLFragment, QString(), DeviceParam, FN, DocID);
}

QString TPellixClient::BuildURL(const QString& URLFragment, const QString& AMethod,
                                const QString& DeviceParam, const QString& FN,
                                const QString& DocID) {
  EnsureEndpoints();
  QString templ;
  if (!FindTemplate(URLFragment, AMethod, templ)) {
    if (AMethod.isEmpty())
      throw EPellixError(
          QStringLiteral("TPellixClient.BuildURL: no endpoint template contains \"%1\". Call "
                         "LoadEndpoints first.")
              .arg(URLFragment));
    throw EPellixError(
        QStringLiteral("TPellixClient.BuildURL: no %1 endpoint template contains \"%2\". Call "
                       "LoadEndpoints first.")
            .arg(AMethod, URLFragment));
  }
  QString url = BaseURL() + templ;
  // A numeric device goes into {id} and any other into {DeviceName}: "12" fills {id}, while "Kasa
  // 1" fills {DeviceName} as "Kasa%201". {name} below takes either kind. Encoding also turns
  // braces into %7B and %7D, so an inserted value cannot be taken for a placeholder by the
  // replacements that follow.
  if (IsWholeNumber(DeviceParam))
    url = ReplaceAll(url, QStringLiteral("{id}"), Encoded(DeviceParam.trimmed()));
  else
    url = ReplaceAll(url, QStringLiteral("{DeviceName}"), Encoded(DeviceParam));
  url = ReplaceAll(url, QStringLiteral("{fn}"), Encoded(FN));
  url = ReplaceAll(url, QStringLiteral("{docid}"), Encoded(DocID));
  url = ReplaceAll(url, QStringLiteral("{name}"), Encoded(DeviceParam));
  return url;
}

// The resolver receives the URL as it stands in the settings, with any trailing slash, not the
// shortened BaseURL. Without a resolver the token is empty.
QString TPellixClient::GeneralToken() const {
  return FGetToken ? FGetToken(FSettings.URL()).trimmed() : QString();
}

// Falls back to the general token only when no fiscal resolver is set; an empty answer from that
// resolver is used as it is.
QString TPellixClient::FiscalToken() const {
  if (FGetRROToken) return FGetRROToken(FSettings.URL()).trimmed();
  return GeneralToken();
}

// Returns this client, with device unchanged, when there is no status object, no redirect or no
// redirect URL. Otherwise it returns a client cached by URL and name. The map owns it and entries
// are not removed, so the pointer stays valid as long as this client lives.
TPellixClient* TPellixClient::ResolveRedirect(const QString& WorkerName, QString& device) {
  if (!FStatus) return this;
  QString url, name;
  if (!FStatus->GetWorkerRedirect(WorkerName, url, name) || url.isEmpty()) return this;
  const QString key = url + QLatin1Char('|') + name;
  // Held while a new client loads its endpoint list, so that two threads do not create the same
  // client twice. Other redirected calls wait for that request meanwhile.
  std::lock_guard l(FRedirectLock);
  auto it = FRedirectClients.find(key);
  if (it == FRedirectClients.end()) {
    TPellixSettings s = TPellixSettings::CreateForRedirect(url, name);
    auto client = std::make_unique<TPellixClient>(&s);
    client->FGetToken = FGetToken;
    client->FGetRROToken = FGetRROToken;
    client->FTiming = Timing();
    client->InitializeEndpoints();
    it = FRedirectClients.emplace(key, std::move(client)).first;
  }
  // Written last because callers may pass one variable as both WorkerName and device; an earlier
  // write would change the name being looked up.
  device = name;
  return it->second.get();
}

// Returns on success, on a 4xx status and when a server error outlasts the attempts, so the caller
// must check Success. Without any HTTP status it throws EPellixTimeoutError, also when Attempts is
// 0 and nothing was sent. Pauses block the calling thread.
TPellixClient::TResponse TPellixClient::SendWithRetry(const QString& URL, const QByteArray& Body,
                                                      const QString& Token, bool IsPost,
                                                      bool retryOnlyUnsent) {
  const TPellixTiming timing = Timing();
  TResponse resp;
  resp.ErrorString = QStringLiteral("Request was not attempted.");
  const QStringList headers{QStringLiteral("X-API-KEY:") + Token};
  int attempt = 0;
  for (attempt = 1; attempt <= timing.Attempts; ++attempt) {
    if (Logger)
      Logger->Log(llInfo, "Pellix request attempt %d/%d to %s", attempt, timing.Attempts, URL);
    THttpResponse r =
        IsPost ? HttpRequest(QStringLiteral("POST"), URL, Body, timing.RequestTimeoutMs, headers)
               : HttpGet(URL, headers, timing.RequestTimeoutMs);
    resp.StatusCode = r.StatusCode;
    resp.Body = r.Body;
    resp.ErrorString = r.ErrorString;
    resp.Success = r.Success;
    if (r.Success) {
      if (Logger) Logger->Log(llInfo, "Request successful with status %d.", r.StatusCode);
      return resp;
    }
    if (r.StatusCode >= 400 && r.StatusCode <= 499) {
      if (Logger)
        Logger->Log(llError, "Request failed with client error %d. Not retrying.", r.StatusCode);
      break;
    }
    // A request that may have reached the peer is not repeated when repeating it would act twice.
    const bool unsent = r.StatusCode == 0 &&
                        (r.ErrorString.contains(QLatin1String("refused"), Qt::CaseInsensitive) ||
                         r.ErrorString.contains(QLatin1String("Couldn't connect")) ||
                         r.ErrorString.contains(QLatin1String("Failed to connect")));
    // With the flag set, a 503 ends the loop after one attempt; without it, the same reply leads
    // to a pause and another try.
    if (retryOnlyUnsent && !unsent) break;
    if (attempt < timing.Attempts) {
      // Attempt 1 takes entry 0 (500 ms by default) and attempt 2 takes entry 1 (1000 ms). Beyond
      // the end of the list the last pause repeats, and an empty list means no pause.
      const int pause = timing.RetryPausesMs.value(
          attempt - 1, timing.RetryPausesMs.isEmpty() ? 0 : timing.RetryPausesMs.last());
      if (Logger)
        Logger->Log(
            llError,
            "Request failed with transient error (Status: %d, Message: %s). Retrying in %dms...",
            r.StatusCode, r.ErrorString, pause);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
  }
  // When the loop runs out, attempt is one past the limit, for example 4 of 3, so it is capped;
  // after a break it is already the true count.
  const int made = std::min(attempt, timing.Attempts);
  if (Logger)
    Logger->Log(llError, "Pellix request failed after %d attempts. Final status: %d", made,
                resp.StatusCode);
  if (resp.StatusCode == 0)
    throw EPellixTimeoutError(
        QStringLiteral("Pellix не відповів після %1 спроб підключення.").arg(timing.Attempts));
  return resp;
}

// The JSON parser has already decoded ordinary escapes, so this handles those that were escaped
// twice and survive as text. Incomplete or non-hexadecimal sequences are copied unchanged. The two
// halves of a surrogate pair are appended one after the other and form one character again.
QString TPellixClient::UnescapeUnicode(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // An escape takes six characters, so i + 5 must still be a valid index. After decoding, i
    // moves by 5 here and by 1 in the loop header.
    if (text[i] == QLatin1Char('\\') && i + 5 < text.size() + 0 &&
        text[i + 1] == QLatin1Char('u')) {
      bool ok = false;
      const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
      if (ok && QStringView(text).mid(i + 2, 4).size() == 4) {
        out += QChar(char16_t(code));
        i += 5;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Returns only a JSON object whose "result" is not the exact text "Error"; everything else throws.
// This check is needed after a successful status too, since the service can report a failure
// inside such a reply.
TPellixJson TPellixClient::ParseResponse(const QString& Body) {
  if (Body.trimmed().isEmpty()) {
    Log(llWarn, QStringLiteral("Pellix returned an empty response string."));
    throw EPellixError(QStringLiteral("Pellix повернув порожню відповідь."));
  }
  TPellixJson j;
  try {
    j = TPellixJson::parse(Body.toStdString());
  } catch (const TPellixJson::exception& e) {
    Log(llError,
        QStringLiteral("Failed to parse JSON from Pellix: ") + QString::fromUtf8(e.what()));
    throw EPellixError(
        QStringLiteral("Не вдалось проаналізувати відповідь Pellix (пошкоджений JSON): %1")
            .arg(QString::fromUtf8(e.what())));
  }
  if (!j.is_object()) {
    Log(llWarn, QStringLiteral("Pellix response parsed to a nil JSON object."));
    throw EPellixError(QStringLiteral("Pellix повернув некоретний або порожній JSON."));
  }
  if (j.contains("result") && j["result"].is_string() &&
      j["result"].get<std::string>() == "Error") {
    QString message = j.contains("message") ? UnescapeUnicode(JsonText(j["message"])).trimmed()
                                            : QStringLiteral("Помилка сервера API");
    const int status = PellixJsonInt(j, "status_code", 0);
    if (Logger) Logger->Log(llError, "Pellix API Error (HTTP %d): %s", status, message);
    throw EPellixApiError(message, status);
  }
  return j;
}

// Must cope with bodies that are not JSON, so it parses without exceptions. The message falls back
// from the "message" member to the raw body and then to a text such as "HTTP error 502".
EPellixApiError TPellixClient::MakeApiError(const QString& Body, int HTTPStatus) {
  QString message;
  int status = 0;
  TPellixJson j = TPellixJson::parse(Body.toStdString(), nullptr, false);
  if (!j.is_discarded() && j.is_object()) {
    if (j.contains("message")) message = UnescapeUnicode(JsonText(j["message"])).trimmed();
    status = PellixJsonInt(j, "status_code", 0);
  }
  if (message.isEmpty()) message = Body.trimmed();
  if (message.isEmpty()) message = QStringLiteral("HTTP error %1").arg(HTTPStatus);
  return EPellixApiError(message, status != 0 ? status : HTTPStatus);
}

TPellixJson TPellixClient::GetShiftInfo(const QString& ARRORegisterNum) {
  QString device = FSettings.RRODeviceParam();
  TPellixClient* c = ResolveRedirect(device, device);
  const QString url =
      c->BuildURL(QStringLiteral("LastShiftTotals"), device, ARRORegisterNum, QString());
  TResponse r = c->SendWithRetry(url, {}, c->FiscalToken(), false);
  if (!r.Success) throw c->MakeApiError(r.Body, r.StatusCode);
  return c->ParseResponse(r.Body);
}

TRROTransactionResult TPellixClient::RegisterDocument(const QString& AXMLPayload) {
  TRROTransactionResult result;
  try {
    QString device = FSettings.RRODeviceParam();
    TPellixClient* c = ResolveRedirect(device, device);
    QString url, templ;
    // The list is loaded first, so that a document goes where its recovery looks for it.
    c->EnsureEndpoints();
    // Only tests whether a template exists, because BuildURL would throw without one; BuildURL
    // repeats the search itself. If there is none, the fixed path is built from the settings of
    // the chosen client.
    if (c->FindTemplate(QStringLiteral("/doc"), QStringLiteral("POST"), templ))
      url =
          c->BuildURL(QStringLiteral("/doc"), QStringLiteral("POST"), device, QString(), QString());
    else
      url = QStringLiteral("%1/api/rro/doc/%2/").arg(c->BaseURL()).arg(c->FSettings.RROID());
    // Base64 contains no quotes or backslashes, so the XML can be placed in the JSON text without
    // escaping.
    const QByteArray body = "{\"xmlcontent\": \"" + AXMLPayload.toUtf8().toBase64() + "\"}";
    // Sent once: a registration whose reply was lost is found by the queue's recovery, never
    // repeated here. Only a refused connection (nothing sent) is tried again.
    TResponse r = c->SendWithRetry(url, body, c->FiscalToken(), true, true);
    if (!r.Success) throw c->MakeApiError(r.Body, r.StatusCode);
    result.ResponseJSON = c->ParseResponse(r.Body);
    const auto& j = result.ResponseJSON;
    // Only the exact text "OK" counts as success. A reply with another result, or with none,
    // returns normally with Success false, so callers must check the flag as well as catch
    // exceptions.
    result.Success =
        j.contains("result") && j["result"].is_string() && j["result"].get<std::string>() == "OK";
    result.OrderTaxNum = j.contains("ordertaxnum") ? JsonText(j["ordertaxnum"]) : QString();
    result.Message =
        j.contains("message") ? UnescapeUnicode(JsonText(j["message"])) : QStringLiteral("NONE");
  } catch (const EPellixError& e) {
    result.Success = false;
    result.Message = e.Message();
    result.ResponseJSON = nullptr;
    throw;
  }
  return result;
}

// The register number fills {fn} and the shift number fills {docid}. An empty result means the
// service replied but gave no fiscal number for this document; a failed request throws instead, so
// the two cases stay distinct.
QString TPellixClient::RecoverDocumentByLocalNum(const QString& ARRORegisterNum,
                                                 const QString& AShiftFiscalNum, int ALocalNum) {
  QString device = FSettings.RRODeviceParam();
  TPellixClient* c = ResolveRedirect(device, device);
  const QString url =
      c->BuildURL(QStringLiteral("Documents"), device, ARRORegisterNum, AShiftFiscalNum);
  TResponse r = c->SendWithRetry(url, {}, c->FiscalToken(), false);
  if (!r.Success) throw c->MakeApiError(r.Body, r.StatusCode);
  TPellixJson j = c->ParseResponse(r.Body);
  if (!j.contains("Documents") || !j["Documents"].is_array()) return {};
  for (const auto& d : j["Documents"]) {
    if (!d.is_object()) continue;
    // The default -1 keeps an entry without a readable "NumLocal" from matching a real local
    // number, which a default of 0 could do for document 0.
    if (PellixJsonInt(d, "NumLocal", -1) == ALocalNum)
      return d.contains("NumFiscal") ? JsonText(d["NumFiscal"]) : QString();
  }
  return {};
}

// Unlike BuildURL, it neither loads the list nor throws: an empty list or a missing template leads
// to the fallback path.
QString TPellixClient::DeviceURL(const QString& fragment, const QString& method,
                                 const QString& fallback, const QString& name) {
  QString templ;
  if (FindTemplate(fragment, method, templ)) {
    QString url = BaseURL() + templ;
    url = ReplaceAll(url, QStringLiteral("{DeviceName}"), Encoded(name));
    return ReplaceAll(url, QStringLiteral("{name}"), Encoded(name));
  }
  // Both values are passed in one arg() call, which fills the markers in a single pass. Chained
  // calls could take a percent sequence inside the inserted base URL for a marker.
  return fallback.arg(BaseURL(), Encoded(name));
}

TPellixJson TPellixClient::GetScanerInfo(const QString& ScanerName) {
  // Keeps the caller's name unless a redirect replaces it with the name known to the other host.
  QString device = ScanerName;
  TPellixClient* c = ResolveRedirect(ScanerName, device);
  const QString url = c->DeviceURL(QStringLiteral("scaner"), QStringLiteral("GET"),
                                   QStringLiteral("%1/api/scaner/%2/status/"), device);
  TResponse r = c->SendWithRetry(url, {}, c->GeneralToken(), false);
  if (!r.Success) throw c->MakeApiError(r.Body, r.StatusCode);
  return c->ParseResponse(r.Body);
}

TPellixJson TPellixClient::GetScalesWeight(const QString& ScalesName) {
  QString device = ScalesName;
  TPellixClient* c = ResolveRedirect(ScalesName, device);
  // There is no fallback path for scales: BuildURL loads the list if it is empty and throws when
  // no GET template contains "scales".
  const QString url =
      c->BuildURL(QStringLiteral("scales"), QStringLiteral("GET"), device, QString(), QString());
  TResponse r = c->SendWithRetry(url, {}, c->GeneralToken(), false);
  if (!r.Success) throw c->MakeApiError(r.Body, r.StatusCode);
  return c->ParseResponse(r.Body);
}

void TPellixClient::PrintDocument(const TPellixJson& ADoc, const QString& APrinterName) {
  QString device = APrinterName;
  TPellixClient* c = ResolveRedirect(APrinterName, device);
  const QString url = c->DeviceURL(QStringLiteral("printer"), QStringLiteral("POST"),
                                   QStringLiteral("%1/api/printer/%2/"), device);
  // The document is serialised and then encoded in Base64, so its own quotes cannot break the
  // surrounding JSON text.
  const QByteArray body =
      "{\"content\": \"" + QByteArray::fromStdString(ADoc.dump()).toBase64() + "\"}";
  if (Logger) Logger->Log(llInfo, "PrintDocument: sending to %s", url);
  TResponse r = c->SendWithRetry(url, body, c->GeneralToken(), true, true);
  if (!r.Success) throw c->MakeApiError(r.Body, r.StatusCode);
}
