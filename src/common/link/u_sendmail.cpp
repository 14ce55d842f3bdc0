/*
 * Prepares and submits mail in the background. A TSendMailThread copies its inputs when
 * constructed; run() builds the MIME message, hands it to SendMailBySmtp and queues the outcome to
 * the application's thread. The free functions above it parse addresses and hosts as plain text
 * work and need no thread. Two pieces of state are shared, the transport settings and the set of
 * existing threads, each behind its own mutex. Failures travel as two texts, one for the log and
 * one for the user, which MailResultUserText finally puts to use.
 */
#include "link/u_sendmail.h"

#include "core/u_logger.h"
#include "u_mimemessage.h"
#include "u_smtpclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

#include <atomic>
#include <mutex>
#include <set>

namespace {

std::mutex SettingsLock;
TMailTransportSettings Settings;

std::mutex ThreadsLock;
// Non-owning: a thread object is listed from its constructor to its destructor, so one that is
// suspended or has already finished can be here too. Guarded by ThreadsLock.
std::set<TSendMailThread*> Running;
std::atomic<int> Made{0};

}  // namespace

namespace {

// What the user is told of a failed submission; the library's words go to the log.
QString SmtpFailureText(TSmtpFailure failure, int port) {
  switch (failure) {
    case TSmtpFailure::Connect:
      return QStringLiteral("Сервер пошти недоступний.");
    case TSmtpFailure::TlsUnavailable:
      return QStringLiteral(
                 "Сервер пошти не підтримує шифроване з'єднання (STARTTLS) на порту %1, а пароль "
                 "відкритим текстом не передається.")
          .arg(port);
    case TSmtpFailure::Tls:
      return QStringLiteral("Не вдалося встановити захищене з'єднання з сервером пошти.");
    case TSmtpFailure::Auth:
      return QStringLiteral("Сервер пошти не прийняв ім'я або пароль відправника.");
    // Nothing specific to tell: the empty text makes MailResultUserText show its general sentence
    // alone.
    case TSmtpFailure::None:
    case TSmtpFailure::Other:
      break;
  }
  return QString();
}

}  // namespace

void SetMailTransportSettings(const TMailTransportSettings& settings) {
  std::lock_guard l(SettingsLock);
  Settings = settings;
}

TMailTransportSettings MailTransportSettings() {
  std::lock_guard l(SettingsLock);
  return Settings;
}

QString MailAddressPart(const QString& text) {
  qsizetype lt = text.indexOf('<');
  if (lt >= 0) {
    qsizetype gt = text.indexOf('>', lt + 1);
    return text.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1).trimmed();
  }
  return text.trimmed();
}

QStringList SplitMailReceivers(const QString& text) {
  QStringList out;
  QString current;
  bool quoted = false;
  for (QChar c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      if (!current.trimmed().isEmpty()) out << current.trimmed();
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.trimmed().isEmpty()) out << current.trimmed();
  return out;
}

QString MailSenderLogin(const QString& sender) {
  qsizetype lt = sender.indexOf('<');
  if (lt >= 0) {
    qsizetype gt = sender.indexOf('>');
    // A missing ">" leaves gt at -1, which is below lt, so everything after "<" is taken. Unlike
    // MailAddressPart, the login is not trimmed.
    return gt > lt ? sender.mid(lt + 1, gt - lt - 1) : sender.mid(lt + 1);
  }
  qsizetype blank = sender.indexOf(' ');
  if (blank >= 0) return sender.mid(blank + 1);
  return sender;
}

QString PlainTextMailHtml(const QString& text) {
  // Escaping must come first, or the inserted tags would be escaped as well. CRLF is then reduced
  // to LF so that both kinds of line break give one tag each.
  QString html = text.toHtmlEscaped();
  html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  html.replace(QLatin1Char('\n'), QStringLiteral("<br />\r\n"));
  return html;
}

QString GuessSmtpServer(const QString& sender) {
  QString domain = sender.section('@', 1).toLower();
  domain = domain.section('>', 0, 0).trimmed();
  static const QList<QPair<QString, QString>> providers = {
      {QStringLiteral("gmail.com"), QStringLiteral("smtp.gmail.com")},
      {QStringLiteral("googlemail.com"), QStringLiteral("smtp.gmail.com")},
      {QStringLiteral("ukr.net"), QStringLiteral("smtp.ukr.net")},
      {QStringLiteral("outlook.com"), QStringLiteral("smtp-mail.outlook.com")},
  };
  for (const auto& p : providers)
    if (p.first == domain) return p.second + QStringLiteral(":587");
  return QStringLiteral("smtp.") + domain + QStringLiteral(":587");
}

bool SendMailBySmtp(const QString& MailFrom, const QString& MailTo, const QString& SMTPHost,
                    const QString& Username, const QString& Password, const QByteArray& MailData,
                    QString* ErrorString, const std::atomic<bool>* Cancel, QString* UserText) {
  // One copy for the whole submission: a settings change made meanwhile counts from the next one.
  const TMailTransportSettings s = MailTransportSettings();
  TSmtpAccount account;
  account.Host = SMTPHost.section(':', 0, 0).trimmed();
  account.Port = 25;
  if (SMTPHost.contains(':')) {
    bool ok = false;
    int port = SMTPHost.section(':', 1).trimmed().toInt(&ok);
    // A port that is no number or lies outside 1 to 65535 is ignored and 25 stays: "mail:2525"
    // gives 2525, "mail:70000" gives 25.
    if (ok && port > 0 && port < 65536) account.Port = port;
  }
  account.Username = Username;
  account.Password = Password;
  // The emptiness test is needed because every string contains the empty one, which would turn
  // implicit TLS on for all hosts.
  account.ImplicitTls =
      !s.ImplicitTlsDomain.isEmpty() && SMTPHost.contains(s.ImplicitTlsDomain, Qt::CaseInsensitive);
  account.RequireTls = s.RequireTls && account.Port != 25;
  account.CaFile = s.CaFile;
  account.TimeoutMs = s.TimeoutMs;
  // Only the pointer is handed on, so the flag must outlive this call.
  account.Cancel = Cancel;
  QStringList receivers;
  for (const QString& r : SplitMailReceivers(MailTo)) {
    // The submission gets bare addresses; an entry such as "<>" comes out empty and is dropped.
    QString a = MailAddressPart(r);
    if (!a.isEmpty()) receivers << a;
  }
  // Checked before SmtpSend is called. When both are missing, the server is the one reported.
  if (account.Host.isEmpty() || receivers.isEmpty()) {
    if (ErrorString)
      *ErrorString = account.Host.isEmpty() ? QStringLiteral("No SMTP server given.")
                                            : QStringLiteral("No receiver given.");
    if (UserText)
      *UserText = account.Host.isEmpty() ? QStringLiteral("Не задано сервер пошти.")
                                         : QStringLiteral("Не задано одержувача.");
    return false;
  }
  TSmtpResult r = SmtpSend(account, MailAddressPart(MailFrom), receivers, MailData);
  if (ErrorString) *ErrorString = r.ErrorString;
  if (UserText) *UserText = SmtpFailureText(r.Failure, account.Port);
  return r.Sent;
}

bool BuildMailMessage(const QString& Subject, const QString& From, const QString& To,
                      const QString& CCList, const QString& TextBody, const QString& HTMLBody,
                      const QString& Attach, QByteArray& Message, QString& ErrorString) {
  TMimeMessage m;
  m.Subject = Subject;
  m.From = From;
  m.To = QStringList{To};
  m.CC = QStringList{CCList};
  m.TextBody = TextBody;
  m.HTMLBody = HTMLBody;
  if (!Attach.isEmpty()) {
    QFile f(Attach);
    if (!f.open(QIODevice::ReadOnly)) {
      ErrorString =
          QStringLiteral("Не вдалося прочитати файл вкладення %1: %2").arg(Attach, f.errorString());
      return false;
    }
    TMimeAttachment a;
    a.FileName = QFileInfo(Attach).fileName();
    // The type is judged by the file name's extension alone, without looking at the content.
    a.ContentType =
        QMimeDatabase().mimeTypeForFile(Attach, QMimeDatabase::MatchExtension).name().toLatin1();
    a.Data = f.readAll();
    // readAll() has no failure result of its own: it returns what it got. Without this check a
    // file that broke off midway would go out truncated.
    if (f.error() != QFileDevice::NoError) {
      ErrorString =
          QStringLiteral("Не вдалося прочитати файл вкладення %1: %2").arg(Attach, f.errorString());
      return false;
    }
    m.Attachments.append(a);
  }
  Message = m.Encode();
  return true;
}

TSendMailThread::TSendMailThread(bool CreateSuspended, const QString& Host, const QString& Subject,
                                 const QString& pTo, const QString& CCList, const QString& From,
                                 const QString& TextBody, const QString& HTMLBody,
                                 const QString& login, const QString& password,
                                 const QString& attach, TPostMailResult PostMailResult)
    : FHost(Host),
      FSubject(Subject),
      FFrom(From),
      FTo(pTo),
      FCCList(CCList),
      FTextBody(TextBody),
      FHTMLBody(HTMLBody),
      FLogin(login),
      FPassword(password),
      FAttach(attach),
      FPostMailResult(std::move(PostMailResult)) {
  {
    // Listed before start(), so StopAndWaitAll can find the thread from its first moment of
    // running.
    std::lock_guard l(ThreadsLock);
    Running.insert(this);
  }
  ++Made;
  // The object deletes itself after run() ends, so callers must not delete it or keep a bare
  // pointer past that. A suspended thread that is never started emits no finished signal and stays
  // with its creator.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
  if (!CreateSuspended) start();
}

TSendMailThread::~TSendMailThread() {
  {
    std::lock_guard l(ThreadsLock);
    Running.erase(this);
  }
  // Destroying a QThread that still runs is fatal, hence the request to stop and the wait.
  // ThreadsLock is already released here, so other threads can register or leave meanwhile.
  FCancel = true;
  wait();
}

int TSendMailThread::MadeCount() { return Made.load(); }

void TSendMailThread::StopAndWaitAll() {
  std::vector<QPointer<TSendMailThread>> threads;
  {
    // The lock covers only the collecting: destructors need it too, so it must not be held while
    // waiting. All flags are set before the first wait, which lets the threads wind down side by
    // side.
    std::lock_guard l(ThreadsLock);
    for (TSendMailThread* t : Running) {
      t->FCancel = true;
      threads.emplace_back(t);
    }
  }
  for (auto& t : threads)
    if (t) t->wait();
}

void TSendMailThread::run() {
  QByteArray message;
  if (!BuildMailMessage(FSubject, FFrom, FTo, FCCList, FTextBody, FHTMLBody, FAttach, message,
                        FErrorString)) {
    if (Logger)
      Logger->Log(llError, QStringLiteral("Cannot build the mail message: %1").arg(FErrorString));
    FMailResult = 1;
    FUserText = FErrorString;  // already in the user's language
  } else {
    FMailResult = SendMailBySmtp(FFrom, FTo, FHost, FLogin, FPassword, message, &FErrorString,
                                 &FCancel, &FUserText)
                      ? 0
                      : 1;
  }
  // A cancelled thread reports nothing, so at exit no callback is queued for windows that are
  // going away.
  if (FPostMailResult && !FCancel) {
    QObject* app = QCoreApplication::instance();
    // The queued call runs in the application object's thread once its event loop gets to it. The
    // lambda holds copies, because this thread object may be deleted by then.
    if (app)
      QMetaObject::invokeMethod(
          app,
          [cb = FPostMailResult, r = FMailResult, e = FErrorString, u = FUserText] { cb(r, e, u); },
          Qt::QueuedConnection);
  }
}

QString MailResultUserText(int MailResult, const QString& ErrorString, const QString& UserText) {
  if (MailResult == 0) {
    if (Logger) Logger->Log(llInfo, QStringLiteral("Mail sent successfully."));
    return QString();
  }
  if (Logger)
    Logger->Log(llError, ErrorString.isEmpty()
                             ? QStringLiteral("Error while sending email.")
                             : QStringLiteral("Error while sending email. ") + ErrorString);
  // Never empty for a failure, so a caller can take an empty return as "sent".
  return UserText.isEmpty() ? QStringLiteral("Не вдалося відправити лист.")
                            : QStringLiteral("Не вдалося відправити лист. ") + UserText;
}
