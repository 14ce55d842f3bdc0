#pragma once
// Background mail: TSendMailThread builds one MIME message and submits it over SMTP
// without blocking the window; the result reaches the caller on the main thread.
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// Installation-wide transport choices (the main window sets them from the host settings,
// "mail.implicit_tls_domain" and "mail.ca_file").
struct TMailTransportSettings {
  // A server whose host contains this domain gets TLS from the first byte; empty: none.
  QString ImplicitTlsDomain;
  // Submission on any port but 25 must be encrypted: STARTTLS has to succeed.
  bool RequireTls = true;
  QString CaFile;  // extra trusted certificates (PEM); empty: the system's store
  int TimeoutMs = 60000;
};
void SetMailTransportSettings(const TMailTransportSettings& settings);
TMailTransportSettings MailTransportSettings();

// The address inside "<" and ">" when present, else the trimmed text.
QString MailAddressPart(const QString& text);
// Receivers split at commas outside double quotes, trimmed, empty ones left out.
QStringList SplitMailReceivers(const QString& text);
// The login of a sender text: between the first "<" and ">", else after the first blank,
// else the whole text.
QString MailSenderLogin(const QString& sender);
// The HTML of a text typed as plain text: its characters escaped, each line break a "<br />",
// so that the receiver reads what was typed.
QString PlainTextMailHtml(const QString& text);
// The SMTP server guessed from a sender address ("host:587").
QString GuessSmtpServer(const QString& sender);

// One submission. SMTPHost is "host" or "host:port". On failure ErrorString (when given)
// gets the reason for the log (the library's words; never the password), and UserText (when
// given) the reason in the user's language, empty when there is nothing more to say than that
// the letter did not go.
bool SendMailBySmtp(const QString& MailFrom, const QString& MailTo, const QString& SMTPHost,
                    const QString& Username, const QString& Password, const QByteArray& MailData,
                    QString* ErrorString = nullptr, const std::atomic<bool>* Cancel = nullptr,
                    QString* UserText = nullptr);

// The encoded message; false with ErrorString when the attachment cannot be read.
bool BuildMailMessage(const QString& Subject, const QString& From, const QString& To,
                      const QString& CCList, const QString& TextBody, const QString& HTMLBody,
                      const QString& Attach, QByteArray& Message, QString& ErrorString);

// MailResult 0: sent; 1: not sent: ErrorString says why for the log, UserText in the user's
// language (empty when there is nothing more to say).
using TPostMailResult =
    std::function<void(int MailResult, const QString& ErrorString, const QString& UserText)>;

class TSendMailThread : public QThread {
  Q_OBJECT
 public:
  // Starts at once unless CreateSuspended; frees itself when it ends. PostMailResult runs
  // on the main thread.
  TSendMailThread(bool CreateSuspended, const QString& Host, const QString& Subject,
                  const QString& pTo, const QString& CCList, const QString& From,
                  const QString& TextBody, const QString& HTMLBody, const QString& login,
                  const QString& password, const QString& attach, TPostMailResult PostMailResult);
  ~TSendMailThread() override;

  // At exit: asks every running mail thread to stop and joins them.
  static void StopAndWaitAll();
  // How many mail threads this process has made: a caller that decided to send nothing can
  // be seen to have made none.
  static int MadeCount();

 protected:
  void run() override;

 private:
  int FMailResult = 1;
  QString FHost, FSubject, FFrom, FTo, FCCList, FTextBody, FHTMLBody, FLogin, FPassword, FAttach;
  TPostMailResult FPostMailResult;
  QString FErrorString;
  QString FUserText;
  std::atomic<bool> FCancel{false};
};

// A result's handling: logs "Mail sent successfully." or "Error while sending email." (with
// the reason) and returns the Ukrainian text to show the user, empty when sent.
QString MailResultUserText(int MailResult, const QString& ErrorString, const QString& UserText);
