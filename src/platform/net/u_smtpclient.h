#pragma once
// One SMTP submission over libcurl: greeting, EHLO, STARTTLS, AUTH (the strongest
// mechanism both sides offer), MAIL FROM, RCPT TO per receiver, DATA, QUIT.
// Blocking; safe on any thread. Passwords never appear in the error texts.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

struct TSmtpAccount {
  QString Host;
  int Port = 25;
  QString Username;  // empty: no authentication
  QString Password;
  bool ImplicitTls = false;  // TLS from the first byte (smtps)
  bool RequireTls = false;   // refuse to go on in the clear (STARTTLS must succeed)
  QString CaFile;            // extra trusted certificates (PEM); empty: the system's store
  int TimeoutMs = 60000;
  const std::atomic<bool>* Cancel = nullptr;
};

// Why a submission failed, for the words the user is shown.
enum class TSmtpFailure {
  None,
  Connect,         // no server answered in time (name, address, port)
  TlsUnavailable,  // encryption was required and the server offers no STARTTLS
  Tls,             // the TLS handshake or the certificate check failed
  Auth,            // the server refused the user name or password
  Other
};

struct TSmtpResult {
  bool Sent = false;
  TSmtpFailure Failure = TSmtpFailure::None;
  QString ErrorString;  // libcurl's reason and the server's last answer when not sent
};

// Sends Data (a complete message with CR LF lines) from the envelope address to every
// receiver; the first refused receiver fails the whole submission.
TSmtpResult SmtpSend(const TSmtpAccount& account, const QString& envelopeFrom,
                     const QStringList& envelopeTo, const QByteArray& data);
