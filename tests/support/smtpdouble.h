#pragma once
// An SMTP server on 127.0.0.1 for tests: EHLO, STARTTLS (a self-signed certificate made at
// start), AUTH PLAIN and LOGIN, MAIL, RCPT (refusing chosen receivers), DATA, RSET, QUIT.
// Accepts on its own thread and serves each session on a thread of its own (it counts how
// many were open at once), and keeps what it received.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace KorvenaTest {

struct TSmtpReceived {
  QString MailFrom;
  QStringList RcptTo;
  QByteArray Data;  // the message as sent, dot-stuffing removed, lines ended by CR LF
  bool Tls = false;
  QString AuthUser;
  QString AuthMechanism;
};

struct TSmtpDoubleOptions {
  bool OfferStartTls = true;
  bool RequireTlsForAuth = true;  // AUTH only after STARTTLS
  QString Mechanisms = QStringLiteral("PLAIN LOGIN");
  QMap<QString, QString> Users;   // login -> password; empty: any AUTH fails
  QStringList RefusedRecipients;  // RCPT TO answered 550
};

class TSmtpDoubleServer;

class TSmtpDouble {
 public:
  explicit TSmtpDouble(const TSmtpDoubleOptions& options = {});
  ~TSmtpDouble();
  TSmtpDouble(const TSmtpDouble&) = delete;
  TSmtpDouble& operator=(const TSmtpDouble&) = delete;

  quint16 Port() const;
  QString CertificateFile() const;  // PEM of the server's certificate (trust it in the client)
  QList<TSmtpReceived> Messages() const;
  // Commands received, AUTH payloads masked.
  QStringList Transcript() const;
  // The raw bytes received in the clear (STARTTLS tests look for credentials in them).
  QByteArray ClearTextReceived() const;
  // The most sessions that were open at the same time, and the sessions accepted so far.
  int PeakSessions() const;
  int Sessions() const;

 private:
  std::unique_ptr<TSmtpDoubleServer> FServer;
};

// A decoded MIME part.
struct TMimePart {
  QMap<QByteArray, QByteArray> Headers;  // names in lower case, values unfolded
  QByteArray Body;                       // decoded from its transfer encoding
  QByteArray ContentType() const;        // lower case, without parameters
  QString FileName() const;              // of an attachment (RFC 2231 or plain)
};

struct TDecodedMail {
  QMap<QByteArray, QByteArray> Headers;  // top-level, lower-case names, values unfolded
  QString Subject;                       // RFC 2047 words decoded
  QString From;
  QString To;
  QList<TMimePart> Parts;  // leaves of the multipart tree, in order
};

// Parses a message as an ordinary mail reader would.
TDecodedMail DecodeMail(const QByteArray& message);
// RFC 2047 encoded words ("=?UTF-8?B?...?=", "=?...?Q?...?=") in a header value.
QString DecodeHeaderWords(const QByteArray& value);

}  // namespace KorvenaTest
