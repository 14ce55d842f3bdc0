/*
 * Submits one finished message to an SMTP server through the shared libcurl function table.
 * SmtpSend configures a fresh easy handle, then blocks in EasyPerform while ReadData feeds the
 * message from a TUpload, SmtpProgress polls the cancel flag and Debug remembers the server's
 * latest reply. Afterwards the libcurl code is sorted into a TSmtpFailure, and the error text is
 * joined with that reply.
 */
#include "u_smtpclient.h"

#include "u_curlapi.h"

namespace {

struct TUpload {
  QByteArray Data;
  qsizetype Sent = 0;
  const std::atomic<bool>* Cancel;
};

// Copies what fits and moves Sent on; zero tells libcurl the data has ended. With 40000 bytes and
// room for 16384, successive calls give 16384, 16384, 7232 and then 0.
size_t ReadData(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<TUpload*>(user);
  size_t n = std::min(size * count, size_t(up->Data.size() - up->Sent));
  memcpy(buffer, up->Data.constData() + up->Sent, n);
  up->Sent += qsizetype(n);
  return n;
}

// A non-zero return aborts the transfer; SmtpSend then reports it as Other. A null Cancel means
// the send cannot be cancelled.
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
    // The data is not zero-terminated, so its size must be passed along.
    QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (!line.isEmpty()) static_cast<TTrace*>(user)->LastReply = line;
  }
  return 0;
}

}  // namespace

TSmtpResult SmtpSend(const TSmtpAccount& account, const QString& envelopeFrom,
                     const QStringList& envelopeTo, const QByteArray& data) {
  TSmtpResult result;
  const TCurlApi* api = CurlApi(&result.ErrorString);
  if (!api) {
    result.Failure = TSmtpFailure::Other;
    return result;
  }
  CURL* curl = api->EasyInit();
  if (!curl) {
    result.Failure = TSmtpFailure::Other;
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
  // SlistAppend copies the string, so the temporary may go at once. The list itself is not copied
  // by the handle and must live until EasyPerform returns.
  for (const QString& to : envelopeTo)
    rcpt = api->SlistAppend(rcpt, ("<" + to.toUtf8() + ">").constData());

  api->EasySetopt(curl, CURLOPT_URL, url.constData());
  api->EasySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  api->EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // With CURLUSESSL_ALL a server without STARTTLS ends the send with CURLE_USE_SSL_FAILED,
  // reported as TlsUnavailable; CURLUSESSL_TRY goes on without encryption in that case.
  api->EasySetopt(
      curl, CURLOPT_USE_SSL,
      long(account.RequireTls || account.ImplicitTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (!caFile.isEmpty()) api->EasySetopt(curl, CURLOPT_CAINFO, caFile.constData());
  if (!user.isEmpty()) {
    api->EasySetopt(curl, CURLOPT_USERNAME, user.constData());
    api->EasySetopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  api->EasySetopt(curl, CURLOPT_MAIL_FROM, from.constData());
  api->EasySetopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  api->EasySetopt(curl, CURLOPT_UPLOAD, 1L);
  // The option is read as a variadic argument, so the cast to curl_off_t is needed for the right
  // width.
  api->EasySetopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
  api->EasySetopt(curl, CURLOPT_READFUNCTION, ReadData);
  api->EasySetopt(curl, CURLOPT_READDATA, &upload);
  api->EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, SmtpProgress);
  api->EasySetopt(curl, CURLOPT_XFERINFODATA, &upload);
  api->EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  // Connecting gets at most 30 seconds of the total: a TimeoutMs of 60000 gives 30000 here, 20000
  // stays 20000. TIMEOUT_MS below limits the whole submission, however steadily data flows.
  api->EasySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(account.TimeoutMs, 30000)));
  api->EasySetopt(curl, CURLOPT_TIMEOUT_MS, long(account.TimeoutMs));
  api->EasySetopt(curl, CURLOPT_DEBUGFUNCTION, Debug);
  api->EasySetopt(curl, CURLOPT_DEBUGDATA, &trace);
  // Debug is called only in verbose mode; without this line LastReply would stay empty.
  api->EasySetopt(curl, CURLOPT_VERBOSE, 1L);

  CURLcode rc = api->EasyPerform(curl);
  if (rc == CURLE_OK) {
    result.Sent = true;
  } else {
    switch (rc) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_OPERATION_TIMEDOUT:
        result.Failure = TSmtpFailure::Connect;
        break;
      case CURLE_USE_SSL_FAILED:
        result.Failure = TSmtpFailure::TlsUnavailable;
        break;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
        result.Failure = TSmtpFailure::Tls;
        break;
      case CURLE_LOGIN_DENIED:
        result.Failure = TSmtpFailure::Auth;
        break;
      default:
        result.Failure = TSmtpFailure::Other;
        break;
    }
    // The buffer holds the more detailed text but may be empty; the general text for the code then
    // stands in.
    result.ErrorString = QString::fromUtf8(errorBuffer[0] ? errorBuffer : api->EasyStrerror(rc));
    // An AUTH exchange's lines carry the credentials in Base64: never echo those.
    if (!trace.LastReply.isEmpty() && !trace.LastReply.startsWith("334"))
      result.ErrorString +=
          QStringLiteral(" (") + QString::fromUtf8(trace.LastReply) + QStringLiteral(")");
  }
  api->SlistFreeAll(rcpt);
  api->EasyCleanup(curl);
  return result;
}
