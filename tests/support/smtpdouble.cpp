/*
 * Runs a small SMTP server on the loopback address and decodes the mail it receives. The
 * constructor makes a certificate, binds a port and starts an accept thread, which gives each
 * connection a session thread of its own. Sessions append finished messages, the command
 * transcript and the unencrypted input to members shared under one mutex, and the accessors return
 * copies taken under the same mutex, so a test may read while sessions run. DecodeMail works apart
 * from the server: it turns the raw bytes of a message into headers, readable header text and a
 * flat list of MIME parts.
 */
#include "smtpdouble.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace KorvenaTest {

namespace {
// Field n of text split at sep; the rest of the text for the last field asked with rest.
QByteArray Field(const QByteArray& text, char sep, int n, bool rest = false) {
  // Skips n separators, then cuts at the next one. For "a b c" and n = 1 the result is "b", or "b
  // c" with rest. A field that does not exist comes back empty.
  qsizetype start = 0;
  for (int i = 0; i < n; ++i) {
    start = text.indexOf(sep, start);
    if (start < 0) return {};
    ++start;
  }
  if (rest) return text.mid(start);
  qsizetype end = text.indexOf(sep, start);
  return end < 0 ? text.mid(start) : text.mid(start, end - start);
}
}  // namespace

// Lock guards the messages, transcript, clear text, session sets and counters. Options, Port,
// CertFile and Ctx are set before the accept thread starts and stay unchanged while threads run,
// so they are read without it.
class TSmtpDoubleServer {
 public:
  TSmtpDoubleOptions Options;
  int Listener = -1;
  quint16 Port = 0;
  QString Folder, CertFile;
  SSL_CTX* Ctx = nullptr;
  std::thread Thread;
  std::atomic<bool> Stopping{false};
  mutable std::mutex Lock;
  QList<TSmtpReceived> Messages;
  QStringList Transcript;
  QByteArray ClearText;
  // Sessions run on threads of their own, so that parallel clients are served in parallel.
  std::vector<std::thread> SessionThreads;
  // Descriptors the destructor may shut down. A session removes its own entry and closes the
  // descriptor under one hold of Lock, so a number listed here cannot already belong to another
  // socket.
  std::set<int> OpenSessions;
  std::set<int> LiveSessions;  // open and not yet ended by QUIT
  int PeakSessions = 0, TotalSessions = 0;

  explicit TSmtpDoubleServer(const TSmtpDoubleOptions& o) : Options(o) {
    MakeCertificate();
    Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(Listener, 64) != 0)
      throw std::runtime_error("SMTP double: cannot listen");
    // The address was bound with port 0, so the kernel picked a free port; it has to be read back
    // before anybody can connect.
    socklen_t len = sizeof a;
    getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    Thread = std::thread([this] { Serve(); });
  }

  ~TSmtpDoubleServer() {
    // Set before the listener is shut down, so that the accept call failing because of it makes
    // Serve return and not try again.
    Stopping = true;
    ::shutdown(Listener, SHUT_RDWR);
    ::close(Listener);
    // Once the accept thread has ended, no new session can be added, and the two loops below see
    // the full set.
    if (Thread.joinable()) Thread.join();
    {
      std::lock_guard l(Lock);
      // Shutting the sockets down wakes sessions blocked in a read. Lock is released before the
      // joins because every session takes it once more to finish; holding it here would deadlock.
      for (int fd : OpenSessions) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : SessionThreads)
      if (t.joinable()) t.join();
    if (Ctx) SSL_CTX_free(Ctx);
    if (!Folder.isEmpty()) {
      ::remove(CertFile.toLocal8Bit().constData());
      ::rmdir(Folder.toLocal8Bit().constData());
    }
  }

  // Makes a self-signed certificate for this run. Only the certificate is written to the temporary
  // folder, for the client to trust; the private key stays in memory. The destructor removes both
  // file and folder.
  void MakeCertificate() {
    char tmpl[] = "/tmp/korvena-smtp-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("SMTP double: no temporary folder");
    Folder = QString::fromLocal8Bit(tmpl);
    CertFile = Folder + QStringLiteral("/cert.pem");
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), long(time(nullptr)));
    // Valid from an hour ago until a day from now, so a small clock difference does not make it
    // "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Naming both the address and the host name lets a client that checks the peer connect either
    // way. CA:TRUE lets the certificate act as its own trust anchor.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* f = fopen(CertFile.toLocal8Bit().constData(), "w");
    PEM_write_X509(f, cert);
    fclose(f);
    Ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(Ctx, cert);
    SSL_CTX_use_PrivateKey(Ctx, key);
    // The context holds its own references to the certificate and key, so the local ones can be
    // released.
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  void Serve() {
    while (!Stopping) {
      int fd = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (Stopping) return;
        continue;
      }
      // A client silent for ten seconds makes the read fail, which ends its session and keeps a
      // stuck test from hanging the thread.
      timeval tv{10, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::lock_guard l(Lock);
      OpenSessions.insert(fd);
      ++TotalSessions;
      // A client that closed its last session before opening this one may not have been
      // noticed by that session's thread yet: its socket already holds the end of input.
      int live = 1;
      // The new session counts as 1, and each older one is added unless its peer has closed. With
      // one old session already hung up, the peak stays at 1 and not 2. Polling these descriptors
      // is sound because closing one needs Lock, which is held here.
      for (int other : LiveSessions) {
        pollfd p{other, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) == 0 || !(p.revents & (POLLRDHUP | POLLHUP))) ++live;
      }
      LiveSessions.insert(fd);
      PeakSessions = std::max(PeakSessions, live);
      SessionThreads.emplace_back([this, fd] {
        Session(fd);
        std::lock_guard done(Lock);
        OpenSessions.erase(fd);
        LiveSessions.erase(fd);
        ::close(fd);
      });
    }
  }

  // One connection's reading and writing. Once Ssl is set, the same calls go through TLS. Buffer
  // keeps bytes that arrived beyond the line being read.
  struct TConn {
    int Fd;
    SSL* Ssl = nullptr;
    QByteArray Buffer;
    TSmtpDoubleServer* Owner;

    bool Fill() {
      char b[4096];
      int n = Ssl ? SSL_read(Ssl, b, sizeof b) : int(::recv(Fd, b, sizeof b, 0));
      // End of input, an error and the receive timeout all look alike to the caller: no more
      // lines.
      if (n <= 0) return false;
      if (!Ssl) {
        std::lock_guard l(Owner->Lock);
        Owner->ClearText.append(b, n);
      }
      Buffer.append(b, n);
      return true;
    }
    // Returns a line without its CR LF and leaves the rest for the next call: from
    // "NOOP\r\nQUIT\r\n" it gives "NOOP" and keeps "QUIT\r\n". An unfinished line at the end of
    // input is not delivered.
    bool ReadLine(QByteArray& line) {
      qsizetype end;
      while ((end = Buffer.indexOf("\r\n")) < 0)
        if (!Fill()) return false;
      line = Buffer.left(end);
      Buffer.remove(0, end + 2);
      return true;
    }
    void Send(const QByteArray& text) {
      QByteArray t = text + "\r\n";
      if (Ssl)
        SSL_write(Ssl, t.constData(), int(t.size()));
      else
        ::send(Fd, t.constData(), size_t(t.size()), MSG_NOSIGNAL);
    }
  };

  void Note(const QByteArray& line) {
    std::lock_guard l(Lock);
    Transcript.append(QString::fromUtf8(line));
  }

  // Takes what stands between the angle brackets, so "<a@b> SIZE=10" gives "a@b" and the null
  // sender "<>" gives an empty string. Without brackets the whole trimmed argument is used.
  static QString Address(const QByteArray& arg) {
    qsizetype lt = arg.indexOf('<'), gt = arg.indexOf('>');
    return lt >= 0 && gt > lt ? QString::fromUtf8(arg.mid(lt + 1, gt - lt - 1))
                              : QString::fromUtf8(arg.trimmed());
  }

  bool CheckUser(const QString& user, const QString& password) const {
    // The contains() test matters: value() gives an empty string for an unknown user, which would
    // match an empty password.
    return Options.Users.contains(user) && Options.Users.value(user) == password;
  }

  // Carries one client's dialogue from greeting to QUIT. A continue answers a refused command and
  // keeps the session; a break ends it, and the TLS state is freed below. The thread that called
  // this closes the socket.
  void Session(int fd) {
    TConn c{fd, nullptr, {}, this};
    TSmtpReceived current;
    QString authUser, authMech;
    bool greeted = false;
    c.Send("220 double.test ESMTP ready");
    QByteArray line;
    while (c.ReadLine(line)) {
      QByteArray verb = Field(line, ' ', 0).toUpper();
      QByteArray arg = line.mid(verb.size()).trimmed();
      // Credentials sent with AUTH are masked. Those sent on later lines, like the message text,
      // are read directly with ReadLine and so never reach the transcript.
      Note(verb == "AUTH" ? "AUTH " + Field(arg, ' ', 0) + " ***" : line);
      if (verb == "EHLO" || verb == "HELO") {
        greeted = true;
        if (verb == "HELO") {
          c.Send("250 double.test");
          continue;
        }
        QByteArrayList caps{"250-double.test", "250-SIZE 10485760", "250-8BITMIME"};
        // Capabilities depend on the state: STARTTLS disappears once TLS is on, and with
        // RequireTlsForAuth set AUTH appears only then. This is why a client has to repeat EHLO
        // after the handshake.
        if (Options.OfferStartTls && !c.Ssl) caps << "250-STARTTLS";
        if (!Options.RequireTlsForAuth || c.Ssl)
          caps << "250-AUTH " + Options.Mechanisms.toLatin1();
        caps << "250 HELP";
        c.Send(caps.join("\r\n"));
      } else if (verb == "STARTTLS" && Options.OfferStartTls && !c.Ssl) {
        c.Send("220 Go ahead");
        c.Ssl = SSL_new(Ctx);
        SSL_set_fd(c.Ssl, fd);
        if (SSL_accept(c.Ssl) != 1) break;
        // Whatever was received in the clear ahead of the handshake must not be taken as commands
        // from the encrypted session. The greeting is forgotten too, so MAIL is refused until a
        // new EHLO or HELO.
        c.Buffer.clear();
        greeted = false;
      } else if (verb == "AUTH") {
        if (Options.RequireTlsForAuth && !c.Ssl) {
          c.Send("530 Must issue a STARTTLS command first");
          continue;
        }
        QByteArray mech = Field(arg, ' ', 0).toUpper();
        QByteArray initial = Field(arg, ' ', 1, true);
        QString user, pass;
        if (mech == "PLAIN" && Options.Mechanisms.contains(QLatin1String("PLAIN"))) {
          if (initial.isEmpty()) {
            c.Send("334 ");
            if (!c.ReadLine(initial)) break;
          }
          // The decoded text has three parts separated by NUL bytes: authorisation identity, user
          // and password. The first is ignored, and missing parts become empty strings.
          QList<QByteArray> f = QByteArray::fromBase64(initial).split('\0');
          user = QString::fromUtf8(f.value(1));
          pass = QString::fromUtf8(f.value(2));
        } else if (mech == "LOGIN" && Options.Mechanisms.contains(QLatin1String("LOGIN"))) {
          // The user name may come with the AUTH command itself; then only the password is asked
          // for.
          QByteArray u = initial, p;
          if (u.isEmpty()) {
            c.Send("334 VXNlcm5hbWU6");
            if (!c.ReadLine(u)) break;
          }
          c.Send("334 UGFzc3dvcmQ6");
          if (!c.ReadLine(p)) break;
          user = QString::fromUtf8(QByteArray::fromBase64(u));
          pass = QString::fromUtf8(QByteArray::fromBase64(p));
        } else {
          c.Send("504 Unrecognized authentication type");
          continue;
        }
        if (CheckUser(user, pass)) {
          authUser = user;
          authMech = QString::fromLatin1(mech);
          c.Send("235 Authentication successful");
        } else {
          c.Send("535 Authentication credentials invalid");
        }
      } else if (verb == "MAIL") {
        if (!greeted) {
          c.Send("503 Send EHLO first");
          continue;
        }
        // With no users configured the server takes mail without a login.
        if (!Options.Users.isEmpty() && authUser.isEmpty()) {
          c.Send("530 Authentication required");
          continue;
        }
        current = TSmtpReceived();
        current.MailFrom = Address(arg.mid(5));
        c.Send("250 OK");
      } else if (verb == "RCPT") {
        QString to = Address(arg.mid(3));
        // A refused recipient is left out while the others stand, so a message can be accepted for
        // part of its list.
        if (Options.RefusedRecipients.contains(to, Qt::CaseInsensitive)) {
          c.Send("550 No such user here");
        } else {
          current.RcptTo << to;
          c.Send("250 OK");
        }
      } else if (verb == "DATA") {
        // If every recipient was refused, DATA is rejected before the 354, and the client does not
        // send the text.
        if (current.RcptTo.isEmpty()) {
          c.Send("554 No valid recipients");
          continue;
        }
        c.Send("354 End data with <CR><LF>.<CR><LF>");
        QByteArray data, l;
        bool complete = false;
        while (c.ReadLine(l)) {
          if (l == ".") {
            complete = true;
            break;
          }
          // Senders double a dot at the start of a line so it is not mistaken for the end mark.
          // The extra one is removed here: "..x" is stored as ".x".
          if (l.startsWith('.')) l.remove(0, 1);
          data += l + "\r\n";
        }
        // The connection broke before the closing dot, so the partial message is discarded.
        if (!complete) break;
        current.Data = data;
        current.Tls = c.Ssl != nullptr;
        current.AuthUser = authUser;
        current.AuthMechanism = authMech;
        {
          std::lock_guard lk(Lock);
          Messages.append(current);
        }
        // The envelope is used up: the next message needs its own MAIL and RCPT, while the login
        // stays in force.
        current = TSmtpReceived();
        c.Send("250 OK: queued");
      } else if (verb == "RSET") {
        current = TSmtpReceived();
        c.Send("250 OK");
      } else if (verb == "NOOP") {
        c.Send("250 OK");
      } else if (verb == "QUIT") {
        {
          std::lock_guard l(Lock);
          LiveSessions.erase(fd);  // over for the client once it has the answer
        }
        c.Send("221 Bye");
        break;
      } else {
        c.Send("502 Command not implemented");
      }
    }
    if (c.Ssl) {
      SSL_shutdown(c.Ssl);
      SSL_free(c.Ssl);
    }
  }
};

TSmtpDouble::TSmtpDouble(const TSmtpDoubleOptions& options)
    : FServer(std::make_unique<TSmtpDoubleServer>(options)) {}
TSmtpDouble::~TSmtpDouble() = default;
quint16 TSmtpDouble::Port() const { return FServer->Port; }
QString TSmtpDouble::CertificateFile() const { return FServer->CertFile; }

QList<TSmtpReceived> TSmtpDouble::Messages() const {
  std::lock_guard l(FServer->Lock);
  return FServer->Messages;
}

QStringList TSmtpDouble::Transcript() const {
  std::lock_guard l(FServer->Lock);
  return FServer->Transcript;
}

int TSmtpDouble::PeakSessions() const {
  std::lock_guard l(FServer->Lock);
  return FServer->PeakSessions;
}

int TSmtpDouble::Sessions() const {
  std::lock_guard l(FServer->Lock);
  return FServer->TotalSessions;
}

QByteArray TSmtpDouble::ClearTextReceived() const {
  std::lock_guard l(FServer->Lock);
  return FServer->ClearText;
}

// ---- MIME reading -----------------------------------------------------------------------

namespace {

// Maps lower-cased names to trimmed values. A field is stored only when the next one starts or the
// input ends, because continuation lines may still follow. When a name repeats, the last value
// wins.
QMap<QByteArray, QByteArray> ParseHeaders(const QByteArray& head) {
  QMap<QByteArray, QByteArray> h;
  QByteArray name, value;
  auto flush = [&] {
    if (!name.isEmpty()) h.insert(name.toLower(), value.trimmed());
    name.clear();
    value.clear();
  };
  for (const QByteArray& raw : head.split('\n')) {
    QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    if (line.startsWith(' ') || line.startsWith('\t')) {
      // Unfolding: "Subject: a" followed by a line " b" becomes "a b".
      value += line.trimmed().prepend(' ');
      continue;
    }
    flush();
    qsizetype colon = line.indexOf(':');
    // A line with no name before a colon leaves the name empty, and flush then stores nothing for
    // it.
    if (colon > 0) {
      name = line.left(colon).trimmed();
      value = line.mid(colon + 1);
    }
  }
  flush();
  return h;
}

// Finds one parameter of a structured header, without its quotes: "boundary" in "multipart/mixed;
// boundary=\"x1\"" gives "x1". The name asked for must be in lower case, since the header side is
// lower-cased for the comparison.
QByteArray Param(const QByteArray& header, const QByteArray& param) {
  for (QByteArray p : header.split(';')) {
    p = p.trimmed();
    if (p.toLower().startsWith(param + "=")) {
      QByteArray v = p.mid(param.size() + 1).trimmed();
      if (v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
      return v;
    }
  }
  return {};
}

QByteArray DecodeQP(const QByteArray& in, bool header) {
  QByteArray out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    char ch = in[i];
    // A soft line break joins two lines and yields no byte. It has to be tested before the hex
    // case, which would read the CR LF as digits and put out a NUL.
    if (ch == '=' && i + 2 < in.size() + 0 && in.mid(i + 1, 2) == "\r\n") {
      i += 2;
      continue;
    }
    // "=41" becomes the one byte "A". An equals sign with fewer than two characters after it is
    // copied as it is.
    if (ch == '=' && i + 2 < in.size()) {
      out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else if (header && ch == '_') {
      out += ' ';
    } else {
      out += ch;
    }
  }
  return out;
}

// Walks the MIME tree depth first and appends the leaves in message order. A multipart entity adds
// no part of its own, just those found inside it.
void Collect(const QByteArray& entity, QList<TMimePart>& parts) {
  qsizetype split = entity.indexOf("\r\n\r\n");
  QByteArray head = split < 0 ? entity : entity.left(split);
  QByteArray body = split < 0 ? QByteArray() : entity.mid(split + 4);
  TMimePart part;
  part.Headers = ParseHeaders(head);
  QByteArray type = part.Headers.value("content-type");
  if (type.toLower().startsWith("multipart/")) {
    QByteArray boundary = "--" + Param(type, "boundary");
    QList<QByteArray> chunks;
    // Text before the first boundary is skipped.
    qsizetype pos = body.indexOf(boundary);
    while (pos >= 0) {
      qsizetype start = pos + boundary.size();
      // A boundary followed by "--" closes the multipart; anything after it is ignored.
      if (body.mid(start, 2) == "--") break;
      start = body.indexOf("\r\n", start) + 2;
      qsizetype next = body.indexOf("\r\n" + boundary, start);
      // A part with no boundary after it is incomplete and is not collected.
      if (next < 0) break;
      Collect(body.mid(start, next - start), parts);
      // The CR LF before a boundary belongs to the boundary and not to the part. Stepping over it
      // puts pos on the boundary that opens the next part.
      pos = next + 2;
    }
    return;
  }
  QByteArray enc = part.Headers.value("content-transfer-encoding").toLower();
  if (enc == "base64")
    part.Body = QByteArray::fromBase64(body);
  else if (enc == "quoted-printable")
    part.Body = DecodeQP(body, false);
  else
    part.Body = body;
  parts.append(part);
}

}  // namespace

QByteArray TMimePart::ContentType() const {
  return Field(Headers.value("content-type"), ';', 0).trimmed().toLower();
}

QString TMimePart::FileName() const {
  QByteArray disp = Headers.value("content-disposition");
  // The extended form comes first: "UTF-8''a%20b" gives "a b". Its charset label is skipped and
  // the bytes are read as UTF-8. Otherwise the plain filename is used, then the name parameter of
  // the content type.
  QByteArray ext = Param(disp, "filename*");
  if (!ext.isEmpty()) {
    qsizetype q = ext.indexOf("''");
    return QString::fromUtf8(QByteArray::fromPercentEncoding(q >= 0 ? ext.mid(q + 2) : ext));
  }
  QByteArray plain = Param(disp, "filename");
  if (plain.isEmpty()) plain = Param(Headers.value("content-type"), "name");
  return DecodeHeaderWords(plain);
}

// Decodes words of the form =?charset?encoding?text?= and copies the text around them.
// "=?UTF-8?Q?a_b?= =?UTF-8?Q?c?=" gives "a bc".
QString DecodeHeaderWords(const QByteArray& value) {
  QString out;
  qsizetype i = 0;
  bool lastWasWord = false;
  while (i < value.size()) {
    qsizetype start = value.indexOf("=?", i);
    if (start < 0) {
      out += QString::fromUtf8(value.mid(i));
      break;
    }
    QByteArray between = value.mid(i, start - i);
    // Blank space between two encoded words only separates them and is dropped; between a word and
    // ordinary text it is kept.
    if (!(lastWasWord && between.trimmed().isEmpty())) out += QString::fromUtf8(between);
    qsizetype q1 = value.indexOf('?', start + 2);
    qsizetype q2 = q1 < 0 ? -1 : value.indexOf('?', q1 + 1);
    qsizetype end = q2 < 0 ? -1 : value.indexOf("?=", q2 + 1);
    // An unfinished word is copied literally together with all that follows.
    if (end < 0) {
      out += QString::fromUtf8(value.mid(start));
      break;
    }
    QByteArray charset = value.mid(start + 2, q1 - start - 2).toUpper();
    QByteArray encoding = value.mid(q1 + 1, q2 - q1 - 1).toUpper();
    QByteArray text = value.mid(q2 + 1, end - q2 - 1);
    QByteArray bytes = encoding == "B" ? QByteArray::fromBase64(text) : DecodeQP(text, true);
    // Charsets other than UTF-8 are read as Latin-1.
    out += charset == "UTF-8" ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    lastWasWord = true;
    i = end + 2;
  }
  return out;
}

TDecodedMail DecodeMail(const QByteArray& message) {
  TDecodedMail m;
  qsizetype split = message.indexOf("\r\n\r\n");
  m.Headers = ParseHeaders(split < 0 ? message : message.left(split));
  m.Subject = DecodeHeaderWords(m.Headers.value("subject"));
  m.From = DecodeHeaderWords(m.Headers.value("from"));
  m.To = DecodeHeaderWords(m.Headers.value("to"));
  // Collect gets the whole message, headers included, so a mail that is not multipart yields
  // exactly one part.
  Collect(message, m.Parts);
  return m;
}

}  // namespace KorvenaTest
