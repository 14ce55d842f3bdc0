/*
 * Reads the hardware service's settings and status messages into typed values and fills in the
 * receipt-check URL. A status message is parsed into local values first, worker by worker, and
 * then swapped into TPellixStatus under its lock, so readers on other threads see either the old
 * status or the new one as a whole. The summary and the redirect lookups work from that stored
 * worker list. The settings are plain values without a lock.
 */
#include "link/u_pellix.h"

#include "core/u_logger.h"

#include <QTimeZone>
#include <QUrl>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// ---- settings ---------------------------------------------------------------------------

namespace {

// Walks down one child per dotted part: "rro.id" takes the child "rro" and then its child "id".
TYamlNode At(const TYamlNode& node, const QString& path) {
  TYamlNode n = node;
  for (const QString& part : path.split('.')) n = n.GetChild(part);
  return n;
}

bool ReadBool(const TYamlNode& n, const QString& path) { return At(n, path).ToBoolean(false); }
QString ReadString(const TYamlNode& n, const QString& path) { return At(n, path).ToString(); }
int ReadInt(const TYamlNode& n, const QString& path, int def) { return At(n, path).ToInteger(def); }

}  // namespace

// Template numbers fall back to -1 when their key is missing, but stay 0 when the whole node is
// nil, because the early return leaves the member defaults. The key spellings, "scaner" and
// "stornchecktemplate" among them, are those of the settings and must match them.
TPellixSettings TPellixSettings::LoadFromNode(const TYamlNode& n) {
  TPellixSettings s;
  if (n.IsNil()) return s;
  s.FEnabled = ReadBool(n, "enabled");
  s.FURL = ReadString(n, "url");
  s.FRROEnabled = ReadBool(n, "rro.enabled");
  s.FRROTestmode = ReadBool(n, "rro.testmode");
  s.FRROType = ReadString(n, "rro.type");
  s.FRROID = ReadInt(n, "rro.id", 0);
  s.FRROName = ReadString(n, "rro.name");
  s.FRROReceiptTemplate = ReadInt(n, "rro.checktemplate", -1);
  s.FRROStReceiptTemplate = ReadInt(n, "rro.stornchecktemplate", -1);
  s.FRROPaymentTemplate = ReadInt(n, "rro.paymenttemplate", -1);
  s.FRROXReportTemplate = ReadInt(n, "rro.xreptemplate", -1);
  s.FRROZreportTemplate = ReadInt(n, "rro.zreptemplate", -1);
  s.FRROTaxReportTemplate = ReadInt(n, "rro.taxreptemplate", -1);
  s.FRROQRCodeURL = ReadString(n, "rro.qrcodeurl");
  s.FRROExciseEnabled = ReadBool(n, "rro.excise");
  s.FPrinterEnabled = ReadBool(n, "printer.enabled");
  s.FPrinterName = ReadString(n, "printer.name");
  s.FScanerEnabled = ReadBool(n, "scaner.enabled");
  s.FScanerName = ReadString(n, "scaner.name");
  s.FScalesEnabled = ReadBool(n, "scales.enabled");
  s.FScalesName = ReadString(n, "scales.name");
  return s;
}

// One device name serves all four kinds of device. Only the general Enabled flag is set: the flags
// of the single devices stay false and the template numbers 0.
TPellixSettings TPellixSettings::CreateForRedirect(const QString& AURL,
                                                   const QString& ADeviceName) {
  TPellixSettings s;
  s.FEnabled = true;
  s.FURL = AURL;
  s.FRROName = s.FPrinterName = s.FScanerName = s.FScalesName = ADeviceName;
  return s;
}

// The name wins over the number: an empty name with id 3 gives "3".
QString TPellixSettings::RRODeviceParam() const {
  return FRROName.isEmpty() ? QString::number(FRROID) : FRROName;
}

// ---- status -----------------------------------------------------------------------------

QDateTime ParsePellixTimestamp(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return {};
  // The forms are tried in turn and the first that parses wins. The patterns with a space carry no
  // zone, so their result is local time.
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (!dt.isValid()) return {};
  // A time with a zone is converted, so callers can compare and show all results as local time:
  // "2026-12-15T18:30:00Z" becomes 20:30 on a computer two hours ahead of UTC.
  return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
}

namespace {

// A missing key and an explicit null both give the default. Other values that are not strings come
// back as their JSON text, so a number 5 gives "5" and true gives "true"; an empty string stays
// empty and does not take the default.
QString Text(const json& obj, const char* key, const QString& def) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return def;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

QDateTime Timestamp(const json& obj, const char* key) {
  QString s = Text(obj, key, QString());
  // "n/a" counts as not reported and gives an invalid time without a warning; only text that
  // should have been a time is logged.
  if (s.isEmpty() || s == QLatin1String("n/a")) return {};
  QDateTime dt = ParsePellixTimestamp(s);
  if (!dt.isValid() && Logger)
    Logger->Log(llWarn, QStringLiteral("Pellix status: unreadable timestamp %1: %2")
                            .arg(QString::fromUtf8(key), s));
  return dt;
}

// Missing fields never reject a worker. One without a status is shown as "Error" rather than as
// working.
TWorkerStatus WorkerFromJSON(const json& o) {
  TWorkerStatus w;
  w.WorkerName = Text(o, "workerName", QStringLiteral("n/a"));
  w.Status = Text(o, "status", QStringLiteral("Error"));
  w.StatusMessage = Text(o, "statusMessage", QString());
  w.Device = Text(o, "device", QStringLiteral("n/a"));
  w.DeviceType = Text(o, "deviceType", QStringLiteral("n/a"));
  w.DeviceSubtype = Text(o, "deviceSubtype", QStringLiteral("n/a"));
  w.LastActivity = Timestamp(o, "lastActivity");
  w.LastEvent = Timestamp(o, "lastEventTimestamp");
  auto te = o.find("totalEvents");
  // A count sent as a string or a fraction is ignored and TotalEvents stays 0.
  if (te != o.end() && te->is_number_integer()) w.TotalEvents = te->get<int>();
  auto details = o.find("details");
  const bool hasDetails = details != o.end() && details->is_object();
  // The details are read by kind, so DeviceType and DeviceSubtype must be filled before this. Both
  // comparisons are case-sensitive.
  if (hasDetails && w.DeviceSubtype == QLatin1String("redirect")) {
    w.RedirectURL = Text(*details, "redirect_url", QString());
    w.RedirectName = Text(*details, "redirect_name", QString());
  }
  if (hasDetails && w.DeviceType == QLatin1String("prro")) {
    w.KeyExpiryDate = Text(*details, "key_expiry_date", QString());
    w.RemoteStatus = Text(*details, "remote_status", QString());
  }
  return w;
}

// The "n/a" subtype keeps such a worker out of the redirect lookups.
TWorkerStatus LegacyWorker(const QString& name, const QString& status, const char* type) {
  TWorkerStatus w;
  w.WorkerName = name;
  w.Status = status;
  w.StatusMessage = QStringLiteral("n/a");
  w.Device = QStringLiteral("Legacy");
  w.DeviceType = QString::fromLatin1(type);
  w.DeviceSubtype = QStringLiteral("n/a");
  return w;
}

}  // namespace

TPellixStatus::TPellixStatus() : FGlobalStatus(QStringLiteral("Undefined")) {}

bool TPellixStatus::LoadFromJSON(const QString& JSONStr) {
  // With exceptions switched off, broken text gives a discarded value, which the next line turns
  // into false before any member is touched.
  json root = json::parse(JSONStr.toStdString(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) return false;

  QString version = Text(root, "version", QStringLiteral("n/a"));
  QString global = Text(root, "status", QStringLiteral("Error"));
  QDateTime start = Timestamp(root, "startupTimestamp");
  QDateTime current = Timestamp(root, "currentTimestamp");
  QList<TWorkerStatus> workers;
  auto ws = root.find("workers");
  // An empty array still counts as the newer form and gives no workers; the older fields are read
  // only when "workers" is missing or not an array.
  if (ws != root.end() && ws->is_array()) {
    for (const json& element : *ws) {
      if (element.is_object()) {
        workers.append(WorkerFromJSON(element));
      } else if (Logger) {
        Logger->Log(llWarn,
                    QStringLiteral("Pellix status: skipping a worker that is not an object"));
      }
    }
  } else {
    auto rro = root.find("rro_status");
    // The key is the device's name and its value is not looked at: being listed is enough for
    // "OK". Only the first entry of the object is taken.
    if (rro != root.end() && rro->is_object() && !rro->empty())
      workers.append(
          LegacyWorker(QString::fromStdString(rro->begin().key()), QStringLiteral("OK"), "prro"));
    auto sc = root.find("scaner_status");
    if (sc != root.end() && sc->is_object() && !sc->empty()) {
      // Here the value decides: {"COM3": true} gives worker COM3 with "OK", while false or a value
      // that is not a boolean gives "Error".
      const bool up = sc->begin().value().is_boolean() && sc->begin().value().get<bool>();
      workers.append(LegacyWorker(QString::fromStdString(sc->begin().key()),
                                  up ? QStringLiteral("OK") : QStringLiteral("Error"), "scaner"));
    }
  }

  // Parsing and logging are done by now, so the lock is held only for the assignments and readers
  // wait briefly.
  std::lock_guard lock(FLock);
  FRawJSONStr = JSONStr;
  FVersion = version;
  FGlobalStatus = global;
  FStartTime = start;
  FCurrentTime = current;
  FWorkers = std::move(workers);
  return true;
}

// Returns to the state before the first message, except that the raw text of the last accepted
// message is kept.
void TPellixStatus::Reset() {
  std::lock_guard lock(FLock);
  FGlobalStatus = QStringLiteral("Undefined");
  FVersion.clear();
  FStartTime = FCurrentTime = QDateTime();
  FWorkers.clear();
}

// The getters return copies made while the lock is held, so callers may keep them across a later
// LoadFromJSON. Two getter calls in a row can still see two different messages.
QString TPellixStatus::GlobalStatus() const {
  std::lock_guard l(FLock);
  return FGlobalStatus;
}
QString TPellixStatus::Version() const {
  std::lock_guard l(FLock);
  return FVersion;
}
QDateTime TPellixStatus::StartTime() const {
  std::lock_guard l(FLock);
  return FStartTime;
}
QDateTime TPellixStatus::CurrentTime() const {
  std::lock_guard l(FLock);
  return FCurrentTime;
}
QString TPellixStatus::RawJSON() const {
  std::lock_guard l(FLock);
  return FRawJSONStr;
}
QList<TWorkerStatus> TPellixStatus::Workers() const {
  std::lock_guard l(FLock);
  return FWorkers;
}

QString TPellixStatus::Gist() const {
  // The mutex is not recursive: code holding it must read the fields directly, as here, since
  // calling a getter would lock it again.
  std::lock_guard lock(FLock);
  // Both values go in with one arg call, so a "%2" inside the version text is not taken for a
  // place.
  QString s = QStringLiteral("Pellix v.%1 -> %2").arg(FVersion, FGlobalStatus);
  if (FStartTime.isValid())
    s += QStringLiteral(" (запущено %1)")
             .arg(FStartTime.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
  for (const TWorkerStatus& w : FWorkers) {
    // Types without a translation are shown as the service sent them.
    QString kind = w.DeviceType;
    if (kind == QLatin1String("printer"))
      kind = QStringLiteral("принтер");
    else if (kind == QLatin1String("scaner"))
      kind = QStringLiteral("сканер");
    else if (kind == QLatin1String("prro"))
      kind = QStringLiteral("ПРРО");
    else if (kind == QLatin1String("scales"))
      kind = QStringLiteral("ваги");
    // The line break goes before each worker, so the text does not end in an empty line. A printer
    // P1 without a message gives "принтер P1 -> OK".
    s += QStringLiteral("\r\n") + kind + ' ' + w.WorkerName + QStringLiteral(" -> ") + w.Status;
    if (!w.StatusMessage.isEmpty()) s += QStringLiteral(": ") + w.StatusMessage;
    if (w.DeviceSubtype == QLatin1String("redirect") && !w.RedirectURL.isEmpty())
      s += QStringLiteral(" [переспрямування → %1 @ %2]").arg(w.RedirectName, w.RedirectURL);
    if (w.DeviceType == QLatin1String("prro")) {
      if (!w.KeyExpiryDate.isEmpty()) s += QStringLiteral(", ключ дійсний до: ") + w.KeyExpiryDate;
      if (!w.RemoteStatus.isEmpty()) s += QStringLiteral(", стан серверів ДПС: ") + w.RemoteStatus;
    }
  }
  return s;
}

bool TPellixStatus::GetWorkerRedirect(const QString& AWorkerName, QString& RedirectURL,
                                      QString& RedirectName) const {
  std::lock_guard lock(FLock);
  for (const TWorkerStatus& w : FWorkers) {
    // The name ignores case, the subtype does not. A worker of the same name that is not
    // redirected is passed over and the search goes on; the first match wins. True does not
    // promise a URL: it is empty when the service sent none.
    if (w.WorkerName.compare(AWorkerName, Qt::CaseInsensitive) == 0 &&
        w.DeviceSubtype == QLatin1String("redirect")) {
      RedirectURL = w.RedirectURL;
      RedirectName = w.RedirectName;
      return true;
    }
  }
  RedirectURL.clear();
  RedirectName.clear();
  return false;
}

// Unlike GetWorkerRedirect, this leaves out workers whose redirect URL is empty.
QList<QPair<QString, QString>> TPellixStatus::GetScannerRedirectURLs() const {
  std::lock_guard lock(FLock);
  QList<QPair<QString, QString>> pairs;
  for (const TWorkerStatus& w : FWorkers)
    if (w.DeviceType.compare(QLatin1String("scaner"), Qt::CaseInsensitive) == 0 &&
        w.DeviceSubtype == QLatin1String("redirect") && !w.RedirectURL.isEmpty())
      pairs.append({w.RedirectURL, w.RedirectName});
  return pairs;
}

// ---- receipt-check URL ------------------------------------------------------------------

void FormatRROQRCodeURL(const QString& Template, const QString& ReceiptFiscalNumber,
                        const QString& RegistrarFiscalNumber, QString& URL, const TDecimal& Sum,
                        const QTime& Time, const QDate& Date) {
  // The order here is the order of the places in the template and must follow
  // RROQRCodeURLPathAndQuery: id, date, time, register, sum.
  const QString values[] = {ReceiptFiscalNumber, Date.toString(QStringLiteral("yyyyMMdd")),
                            Time.toString(QStringLiteral("hh:mm:ss")), RegistrarFiscalNumber,
                            Sum.ToString(2)};
  int next = 0;
  QString out;
  // The template is scanned once and values go straight to out, so a "%" that encoding puts into a
  // value is never read as a place. For example, "%%s" gives the text "%s".
  for (qsizetype i = 0; i < Template.size(); ++i) {
    QChar c = Template.at(i);
    if (c == '%' && i + 1 < Template.size()) {
      QChar d = Template.at(i + 1);
      if (d == 's') {
        // The colon is exempt from encoding, so a time stays "18:30:00". From the sixth place on
        // nothing is inserted, which also keeps the index inside the array.
        if (next < 5) out += QString::fromLatin1(QUrl::toPercentEncoding(values[next], ":"));
        ++next;
        ++i;
        continue;
      }
      if (d == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    // A "%" at the very end, or before another character as in "%2F", is copied as it stands.
    out += c;
  }
  // URL is written only at the end, so it may be the same string as Template.
  URL = out;
}
