// Background mail against the SMTP double: STARTTLS, AUTH, MIME that arrives intact.
#include "link/u_mailsecret.h"
#include "link/u_sendmail.h"
#include "pellixdouble.h"
#include "smtpdouble.h"
#include "testlog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace KorvenaTest;

namespace {

// A test starts a TSmtpDouble from Options, passes it to Trust and then calls Send. Trust needs
// the running double for its certificate and has to come before Send, because the thread is not
// given the transport settings as an argument. Options may be copied and changed before the double
// is built.
class Mail : public ::testing::Test {
 protected:
  // What was logged since the test began.
  QString Log() const { return TestLogText().mid(LogStart); }
  // The log is shared by the tests of the process, so each test remembers where its own part
  // begins. The offset counts characters of the decoded text, not bytes of the file.
  qsizetype LogStart = 0;

  void SetUp() override {
    // The first call also creates the logger if there is none, so it exists before a mail thread
    // runs.
    LogStart = TestLogText().size();
    // The password mixes Latin and Cyrillic letters, so a login succeeds only if both sides encode
    // it alike. Its Latin part is what the tests search the log for.
    Options.Users.insert(QStringLiteral("shop@example.test"), QStringLiteral("S3cret-Пароль"));
    Options.RefusedRecipients << QStringLiteral("nobody@example.test");
  }

  void Trust(const TSmtpDouble& smtp) {
    TMailTransportSettings t;
    t.CaFile = smtp.CertificateFile();
    // This is shorter than the 20 seconds Send waits, which leaves a timed-out transport room to
    // report its failure as a result.
    t.TimeoutMs = 15000;
    SetMailTransportSettings(t);
  }

  // Runs one TSendMailThread and waits for its result on this (the main) thread.
  std::pair<int, QString> Send(const TSmtpDouble& smtp, const QString& to, const QString& attach,
                               const QString& password = QStringLiteral("S3cret-Пароль")) {
    // -1 means that no result has come yet. The tests expect 0 for success and 1 for failure, so
    // the wait ends on the first value that is not negative.
    int result = -1;
    QString error;
    // The callback writes to result and error through references to locals of this call, so it has
    // to run while Send is still waiting. The sender's display name contains quotes, which must be
    // escaped in the header and come back unchanged.
    new TSendMailThread(false, QStringLiteral("127.0.0.1:%1").arg(smtp.Port()), Subject, to,
                        QString(), QStringLiteral("Магазин \"Колос\" <shop@example.test>"),
                        QString(), Body, QStringLiteral("shop@example.test"), password, attach,
                        [&](int r, const QString& e, const QString& u) {
                          result = r;
                          error = e;
                          UserText = u;
                        });
    EXPECT_TRUE(WaitUntil([&] { return result >= 0; }, 20000));
    return {result, error};
  }

  TSmtpDoubleOptions Options;
  QString UserText;  // the last result's reason in the user's language
  // The subject is too long for one encoded word, which may have 75 characters at most, so in that
  // form it has to be split and joined again without a lost or broken letter.
  const QString Subject =
      QStringLiteral("Рахунок №15 від 15.12.2026 — оплата до п'ятниці, дякуємо за співпрацю!");
  const QString Body =
      QStringLiteral("<p>Доброго дня!</p><p>Надсилаємо рахунок. Ґанок, їжак, єнот.</p>");
};

}  // namespace

TEST_F(Mail, a_ukrainian_message_with_an_attachment_arrives_intact_over_starttls) {
  TSmtpDouble smtp(Options);
  Trust(smtp);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Рахунок 15.pdf"));
  QByteArray content;
  // 7 and 256 have no common divisor, so the bytes run through all 256 values: 0, 7, ... 252, then
  // 259 wraps to 3. Zero bytes and bare CR or LF are therefore among the content.
  for (int i = 0; i < 5000; ++i) content.append(char(i * 7));
  content.append("\r\n.\r\n..\r\n");  // a line with a lone dot must survive the transport
  {
    // The inner scope closes the file, so its content is written out before the mail thread reads
    // it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // The first name has a comma inside quotes, which must not split the receiver; the comma between
  // the two addresses must.
  auto [result, error] =
      Send(smtp, QStringLiteral("\"Петренко, Іван\" <ivan@example.test>, olga@example.test"), path);
  // The checks below take the first message, so a failed send ends the test here with the error
  // text.
  ASSERT_EQ(result, 0) << error.toStdString();
  EXPECT_TRUE(MailResultUserText(result, error, UserText).isEmpty());

  ASSERT_EQ(smtp.Messages().size(), 1);
  TSmtpReceived got = smtp.Messages().first();
  EXPECT_TRUE(got.Tls);
  EXPECT_EQ(got.AuthUser, QStringLiteral("shop@example.test"));
  EXPECT_EQ(got.MailFrom, QStringLiteral("shop@example.test"));
  // The envelope carries bare addresses, without the display names, in the order they were given.
  EXPECT_EQ(got.RcptTo, QStringList({"ivan@example.test", "olga@example.test"}));
  // Nothing of the password went over the wire in the clear.
  QByteArray clear = smtp.ClearTextReceived();
  EXPECT_FALSE(clear.contains("AUTH"));
  // AUTH LOGIN sends the password as base64 by itself, so the encoded form is searched for.
  EXPECT_FALSE(clear.contains(QStringLiteral("S3cret-Пароль").toUtf8().toBase64()));

  TDecodedMail mail = DecodeMail(got.Data);
  EXPECT_EQ(mail.Subject, Subject);
  EXPECT_EQ(mail.From, QStringLiteral("Магазин \"Колос\" <shop@example.test>"));
  EXPECT_TRUE(mail.To.contains(QStringLiteral("ivan@example.test")));
  ASSERT_EQ(mail.Parts.size(), 2);
  EXPECT_EQ(mail.Parts[0].ContentType(), "text/html");
  EXPECT_EQ(QString::fromUtf8(mail.Parts[0].Body), Body);
  EXPECT_EQ(mail.Parts[1].ContentType(), "application/pdf");
  EXPECT_EQ(mail.Parts[1].FileName(), QStringLiteral("Рахунок 15.pdf"));
  EXPECT_EQ(mail.Parts[1].Body, content);
}

TEST_F(Mail, a_refused_receiver_wrong_password_or_missing_tls_is_a_failure) {
  {
    TSmtpDouble smtp(Options);
    Trust(smtp);
    // One receiver of two is refused, and the accepted one gets nothing either: the send is all or
    // nothing.
    auto [result, error] =
        Send(smtp, QStringLiteral("olga@example.test, nobody@example.test"), QString());
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(smtp.Messages().isEmpty());
    // The server's English answer is for the log only.
    EXPECT_EQ(MailResultUserText(result, error, UserText),
              QStringLiteral("Не вдалося відправити лист."));
    EXPECT_TRUE(Log().contains(QStringLiteral("Error while sending email.")));
  }
  {
    TSmtpDouble smtp(Options);
    Trust(smtp);
    auto [result, error] =
        Send(smtp, QStringLiteral("olga@example.test"), QString(), QStringLiteral("wrong"));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(error.contains(QStringLiteral("wrong")));
    EXPECT_TRUE(smtp.Messages().isEmpty());
    EXPECT_EQ(UserText, QStringLiteral("Сервер пошти не прийняв ім'я або пароль відправника."));
  }
  {
    TSmtpDoubleOptions plain = Options;
    // The server offers no STARTTLS but would take a login without it, so it is the sending side
    // that has to refuse. The missing AUTH in the received text shows that it stopped before
    // sending the password.
    plain.OfferStartTls = false;
    plain.RequireTlsForAuth = false;
    TSmtpDouble smtp(plain);
    Trust(smtp);
    auto [result, error] = Send(smtp, QStringLiteral("olga@example.test"), QString());
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(smtp.Messages().isEmpty());
    EXPECT_FALSE(smtp.ClearTextReceived().contains("AUTH"));
    // Ukrainian throughout for the user; the library's words in the log.
    const QString shown = MailResultUserText(result, error, UserText);
    EXPECT_EQ(shown, QStringLiteral("Не вдалося відправити лист. Сервер пошти не підтримує "
                                    "шифроване з'єднання (STARTTLS) на порту %1, а пароль "
                                    "відкритим текстом не передається.")
                         .arg(smtp.Port()));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(Log().contains(QStringLiteral("Error while sending email. ") + error));
  }
  // LogStart was set before the first block, so this covers the log of all three sends.
  EXPECT_FALSE(Log().contains(QStringLiteral("S3cret")));
}

TEST_F(Mail, an_unreadable_attachment_ends_the_send_with_an_error) {
  TSmtpDouble smtp(Options);
  Trust(smtp);
  auto [result, error] =
      Send(smtp, QStringLiteral("olga@example.test"), QStringLiteral("/nonexistent/акт.pdf"));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/акт.pdf")));
  EXPECT_TRUE(smtp.Messages().isEmpty());
  // An empty transcript shows that the message is built before any talk with the server: an
  // attachment that cannot be read costs no SMTP session.
  EXPECT_TRUE(smtp.Transcript().isEmpty());
  EXPECT_TRUE(Log().contains(QStringLiteral("Cannot build the mail message")));
}

TEST_F(Mail, both_auth_mechanisms_work) {
  // The server offers one mechanism at a time, so the sender has to use that one and cannot fall
  // back to the other. The double records which was used.
  for (const char* mech : {"PLAIN", "LOGIN"}) {
    SCOPED_TRACE(mech);
    TSmtpDoubleOptions o = Options;
    o.Mechanisms = QString::fromLatin1(mech);
    TSmtpDouble smtp(o);
    Trust(smtp);
    auto [result, error] = Send(smtp, QStringLiteral("olga@example.test"), QString());
    ASSERT_EQ(result, 0) << error.toStdString();
    EXPECT_EQ(smtp.Messages().value(0).AuthMechanism, QString::fromLatin1(mech));
  }
}

TEST(MailAddresses, sender_login_receivers_and_server_guess) {
  // The second sender has no angle brackets. MailSenderLogin still picks out the word with the @,
  // while MailAddressPart returns the whole text as it stands.
  struct {
    const char* sender;
    const char* login;
    const char* address;
  } senders[] = {
      {"Олег Петров <oleg@shop.ua>", "oleg@shop.ua", "oleg@shop.ua"},
      {"Олег oleg@shop.ua", "oleg@shop.ua", "Олег oleg@shop.ua"},
      {"oleg@shop.ua", "oleg@shop.ua", "oleg@shop.ua"},
  };
  for (const auto& s : senders) {
    SCOPED_TRACE(s.sender);
    EXPECT_EQ(MailSenderLogin(QString::fromUtf8(s.sender)), QString::fromUtf8(s.login));
    EXPECT_EQ(MailAddressPart(QString::fromUtf8(s.sender)), QString::fromUtf8(s.address));
  }
  // A comma inside quotes does not split, the blank entry between two commas is dropped, and
  // spaces around an entry are trimmed.
  EXPECT_EQ(SplitMailReceivers(QStringLiteral("\"Doe, John\" <j@x.ua>, ,b@y.ua")),
            QStringList({"\"Doe, John\" <j@x.ua>", "b@y.ua"}));
  // The domain is lowered, prefixed with "smtp." and given port 587. The next check has the
  // address in angle brackets, which are not part of the domain.
  EXPECT_EQ(GuessSmtpServer(QStringLiteral("Oleg@GMail.com")),
            QStringLiteral("smtp.gmail.com:587"));
  EXPECT_EQ(GuessSmtpServer(QStringLiteral("Олег <o@Shop.UA>")),
            QStringLiteral("smtp.shop.ua:587"));
}

TEST(MailPasswords, are_stored_encrypted_under_the_installation_secret) {
  const QString secret = QStringLiteral("installation-7f3a");
  const QString stored = EncryptMailPassword(QStringLiteral("S3cret-Пароль"), secret);
  EXPECT_TRUE(stored.startsWith(QStringLiteral("enc1:")));
  EXPECT_FALSE(stored.contains(QStringLiteral("S3cret")));
  EXPECT_NE(stored, EncryptMailPassword(QStringLiteral("S3cret-Пароль"),
                                        secret));  // a fresh nonce each time
  QString plain;
  ASSERT_TRUE(DecryptMailPassword(stored, secret, plain));
  EXPECT_EQ(plain, QStringLiteral("S3cret-Пароль"));
  // The variable still holds the password from the successful call, so the empty check shows that
  // a failed decryption clears its output.
  EXPECT_FALSE(DecryptMailPassword(stored, QStringLiteral("another"), plain));
  EXPECT_TRUE(plain.isEmpty());
  QString tampered = stored;
  // The prefix "enc1:" takes positions 0 to 4, so position 10 lies in the encrypted part. Choosing
  // between A and B makes sure the character really changes; one changed character must make
  // decryption fail, not yield a different password.
  tampered[10] = tampered[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_FALSE(DecryptMailPassword(tampered, secret, plain));
  // Rows written before encryption read as they are.
  ASSERT_TRUE(DecryptMailPassword(QStringLiteral("old-clear"), secret, plain));
  EXPECT_EQ(plain, QStringLiteral("old-clear"));
  EXPECT_EQ(EncryptMailPassword(QString(), secret), QString());
  // Encrypting a real password needs a secret; without one the call throws and does not hand the
  // password back as clear text.
  EXPECT_THROW(EncryptMailPassword(QStringLiteral("x"), QString()), std::runtime_error);
}
