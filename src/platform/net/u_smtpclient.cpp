#include "u_smtpclient.h"

#include "u_curlhttp.h"

#include <curl/curl.h>

namespace {

struct TUpload {
  QByteArray Data;
  qsizetype Sent = 0;
  const std::atomic<bool>* Cancel;
};

size_t ReadData(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<TUpload*>(user);
  size_t n = std::min(size * count, size_t(up->Data.size() - up->Sent));
  memcpy(buffer, up->Data.constData() + up->Sent, n);
  up->Sent += qsizetype(n);
  return n;
}

int SmtpProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* up = static_cast<TUpload*>(user);
  return up->Cancel && up->Cancel->load() ? 1 : 0;
}

// libcurl writes the server's answers with the protocol trace; the last reply line is
// the most useful part of an error message.
struct TTrace {
  QByteArray LastReply;
};

int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type == CURLINFO_HEADER_IN) {
    QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (!line.isEmpty()) static_cast<TTrace*>(user)->LastReply = line;
  }
  return 0;
}

}  // namespace

TSmtpResult SmtpSend(const TSmtpAccount& account, const QString& envelopeFrom,
                     const QStringList& envelopeTo, const QByteArray& data) {
  CurlGlobalInit();
  TSmtpResult result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.ErrorString = QStringLiteral("Cannot create an SMTP client.");
    return result;
  }
  TUpload upload{data, 0, account.Cancel};
  TTrace trace;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  QByteArray url = (account.ImplicitTls ? "smtps://" : "smtp://") + account.Host.toUtf8() + ":" +
                   QByteArray::number(account.Port);
  QByteArray from = "<" + envelopeFrom.toUtf8() + ">";
  QByteArray user = account.Username.toUtf8();
  QByteArray password = account.Password.toUtf8();
  QByteArray caFile = account.CaFile.toUtf8();
  curl_slist* rcpt = nullptr;
  for (const QString& to : envelopeTo)
    rcpt = curl_slist_append(rcpt, ("<" + to.toUtf8() + ">").constData());

  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(
      curl, CURLOPT_USE_SSL,
      long(account.RequireTls || account.ImplicitTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
  if (!user.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadData);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, SmtpProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &upload);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(account.TimeoutMs, 30000)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(account.TimeoutMs));
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Debug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    result.Sent = true;
  } else {
    result.ErrorString = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    // An AUTH exchange's lines carry the credentials in Base64: never echo those.
    if (!trace.LastReply.isEmpty() && !trace.LastReply.startsWith("334"))
      result.ErrorString +=
          QStringLiteral(" (") + QString::fromUtf8(trace.LastReply) + QStringLiteral(")");
  }
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  return result;
}
