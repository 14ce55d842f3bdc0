// Mass e-mail opened from Dorva's own menu against the SMTP double on a real socket: 200
// letters through no more than the configured connections, with the delivered and refused
// counts reported once at the end; the typed text sent as the HTML body; deleted clients and
// clients without an address left out; the account saved (encrypted) only after the sender's own
// login, and without the installation's mail secret saved without a password while the mailing
// still goes; the plural and the server rules.
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include "core/u_settings.h"
#include "f_massendmail.h"
#include "link/u_mailsecret.h"
#include "link/u_sendmail.h"
#include "marketing_fixture.h"
#include "smtpdouble.h"
#include "u_dbgrid.h"

namespace {

using namespace MarketingTest;
using namespace KorvenaTest;

const QString kSecret = QStringLiteral("test-installation-secret");

QString StatusText() {
  auto* panel = Main()->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
  return panel ? panel->text() : QString();
}

// Clients 1001..1200 (type 4, addresses c<id>@example.test), 1201 deleted, 1202 without an
// address, 1203 a supplier.
void SeedMailClients() {
  // SetUp calls this for each test while the database lasts for the whole executable, so a second
  // run would insert the same ids again. The flag is set before the SQL runs, hence a failed
  // seeding is not repeated.
  static bool done = false;
  if (done) return;
  done = true;
  QString sql;
  // The type cycles through 3, 4 and 5 with the id: 1001 % 3 is 2 and gives 5, 1002 gives 3, 1003
  // gives 4. The mailing is expected to list all three types.
  for (int id = 1001; id <= 1200; ++id)
    sql += QStringLiteral(
               "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, EMAIL, DELETED) VALUES "
               "(%1, 'Клієнт %1', 'Клієнт %1', %2, 'c%1@example.test', 0); ")
               .arg(id)
               .arg(3 + id % 3);
  sql += QStringLiteral(
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, EMAIL, DELETED) VALUES (1201, "
      "'Видалений', 'Видалений', 4, "
      "'gone@example.test', 1); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, EMAIL, DELETED) VALUES (1202, 'Без "
      "пошти', 'Без пошти', 4, NULL, 0); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, EMAIL, DELETED) VALUES (1203, "
      "'Постачальник', 'Постачальник', 2, "
      "'supplier@example.test', 0); ");
  Sql(sql);
}

// A test gets its own SMTP double and its own mailing window, while the database stays shared;
// that is why SetUp writes the mail worker's account row anew, undoing what an earlier test saved.
class MassSendMail : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedMailClients();
    Options.Users.insert(QStringLiteral("shop@example.test"), QStringLiteral("shop-pass"));
    Options.RefusedRecipients << QStringLiteral("c1005@example.test")
                              << QStringLiteral("c1010@example.test");
    // The double comes before the steps below because its certificate file and its port go into
    // the transport settings and the worker's row.
    Smtp = std::make_unique<TSmtpDouble>(Options);
    TMailTransportSettings t;
    t.CaFile = Smtp->CertificateFile();
    t.TimeoutMs = 20000;
    SetMailTransportSettings(t);
    // An older clear-text password row reads as it is.
    Sql(QStringLiteral(
            "UPDATE R_WORKERS SET EMAIL = 'Магазин <shop@example.test>', EMAILPASS = 'shop-pass', "
            "EMAILSMTP = '127.0.0.1:%1' WHERE ID = %2;")
            .arg(Smtp->Port())
            .arg(kMailWorker));
    Messages()->Clear();
    W = OpenByCommand<TfrmMassSendMail>("mntiExMassSendMail");
    // A fatal failure in SetUp keeps the test body from running, so the tests may use W without
    // checking it.
    ASSERT_NE(W, nullptr) << "the menu item opens the mailing";
    W->MailSecret = [] { return kSecret; };
  }
  void TearDown() override { CloseAll(); }

  // The answer to the login dialog must be prepared before the click, because the dialog is modal
  // and comes up during the click. An empty login makes it press Escape.
  void Start(const QString& login) {
    AnswerLogin(login);
    W->btnStart->click();
  }
  // Runs the event loop until the window stops sending, for at most 120 seconds. It is also true
  // at once when no mailing ever started, so callers check Sending or the received letters as
  // well.
  bool WaitDone() {
    return QTest::qWaitFor([&] { return !W->Sending(); }, 120000);
  }

  TSmtpDoubleOptions Options;
  std::unique_ptr<TSmtpDouble> Smtp;
  TfrmMassSendMail* W = nullptr;
};

TEST_F(MassSendMail,
       two_hundred_letters_go_through_the_configured_connections_and_refusals_are_counted) {
  Main()
      ->CurrentSettings()
      ->BehaviourNode()
      .AddOrSetMapping(QStringLiteral("massmail"))
      .SetValue(QStringLiteral("connections"), 3);
  // Deleted clients and suppliers are not listed; a client without an address starts unticked.
  const QStringList ids = Column(W->fdsClientList, "ID");
  // 200 ordinary clients plus 1202, which is listed although it has no address.
  EXPECT_EQ(ids.size(), 201);
  EXPECT_FALSE(ids.contains(QStringLiteral("1201")));
  EXPECT_FALSE(ids.contains(QStringLiteral("1203")));
  ASSERT_TRUE(W->fdsClientList->Locate(QStringLiteral("ID"), 1202));
  const int noMail = W->fdsClientList->RecNo();
  EXPECT_FALSE(W->SendMailChecked(noMail));
  W->ToggleSendMail(noMail);  // ticked by hand: still skipped, as it has no address
  EXPECT_TRUE(W->SendMailChecked(noMail));
  EXPECT_EQ(W->edtSender->text(), QStringLiteral("Магазин <shop@example.test>"));
  EXPECT_EQ(W->edtPassword->text(), QStringLiteral("shop-pass"));

  W->edtSubject->setText(QStringLiteral("Знижки тижня"));
  // Markup, a bare ampersand and a line break together show that the typed text travels as it is:
  // escaping it or turning the break into a tag would change the body compared at the end.
  const QString text = QStringLiteral("Ціни <b>нижчі</b> & знижки 5%\nДругий рядок");
  W->memText->setPlainText(text);
  Start(QStringLiteral("mail"));
  ASSERT_TRUE(W->Sending()) << Messages()->Texts().join(" | ").toStdString();
  EXPECT_TRUE(Messages()->Texts().isEmpty()) << "nothing is reported before the letters are done";
  ASSERT_TRUE(WaitDone());

  EXPECT_EQ(Smtp->Messages().size(), 198);
  // One session per letter, the two refused ones included; client 1202 opens none.
  EXPECT_EQ(Smtp->Sessions(), 200);
  EXPECT_LE(Smtp->PeakSessions(), 3);
  // The three counts cover the 201 listed clients: 198 + 2 + 1. The first two take different
  // plural forms, as 198 ends in 8 and 2 falls in the 2 to 4 group.
  const QString summary =
      QStringLiteral("Надіслано 198 листів, не вдалося надіслати 2 листи, без адреси пропущено 1");
  ASSERT_EQ(Messages()->Texts().size(), 1) << "one summary, not one box per failure";
  EXPECT_EQ(Messages()->Texts().first(),
            summary + QStringLiteral(
                          ".\nНе надіслано на адреси:\nc1005@example.test\nc1010@example.test"));
  EXPECT_EQ(Messages()->Shown().front().Kind, TMsgKind::Warning);
  EXPECT_EQ(StatusText(), summary);
  EXPECT_TRUE(W->btnStart->isEnabled());

  // With several connections any client's letter may come first, so the checks below concern what
  // the letters have in common.
  const TSmtpReceived first = Smtp->Messages().first();
  EXPECT_EQ(first.AuthUser, QStringLiteral("shop@example.test"));
  EXPECT_TRUE(first.Tls);
  const TDecodedMail mail = DecodeMail(first.Data);
  EXPECT_EQ(mail.Subject, QStringLiteral("Знижки тижня"));
  ASSERT_EQ(mail.Parts.size(), 1);
  EXPECT_EQ(mail.Parts.first().ContentType(), QByteArray("text/html"));
  EXPECT_EQ(QString::fromUtf8(mail.Parts.first().Body), text);
}

TEST_F(MassSendMail, nothing_is_saved_or_sent_without_the_senders_own_login) {
  // The second case uses worker 62's valid password, so the refusal comes from who logs in and not
  // from a wrong password. The cancelled login shows no message.
  const struct {
    const char* Name;
    QString Login;
    QStringList Shown;
  } cases[] = {
      {"a cancelled login", QString(), {}},
      {"another worker's login",
       QStringLiteral("other"),
       {QStringLiteral("Розсилку від свого імені може розпочати лише працівник, який зараз працює "
                       "в програмі.")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages()->Clear();
    // Ticking the box unlocks the account fields; the click at the end of the round unticks it
    // again, so the next round starts from the same state.
    W->chbChangeSettings->click();
    ASSERT_TRUE(W->edtSender->isEnabled());
    W->edtSender->setText(QStringLiteral("thief@example.test"));
    Start(c.Login);
    // Lets queued events run first, so a mailing started through the event loop would show in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(W->Sending());
    EXPECT_EQ(Messages()->Texts(), c.Shown);
    EXPECT_EQ(
        Stored(QStringLiteral("select EMAIL from R_WORKERS where ID = :ID"), {{"ID", kMailWorker}})
            .toString(),
        QStringLiteral("Магазин <shop@example.test>"));
    EXPECT_EQ(Smtp->Sessions(), 0);
    W->chbChangeSettings->click();
  }
}

TEST_F(MassSendMail,
       a_changed_account_is_saved_encrypted_after_the_login_and_sends_with_the_new_password) {
  Smtp.reset();
  Options.Users.clear();
  Options.Users.insert(QStringLiteral("news@example.test"), QStringLiteral("new-pass"));
  Smtp = std::make_unique<TSmtpDouble>(Options);
  TMailTransportSettings t;
  t.CaFile = Smtp->CertificateFile();
  t.TimeoutMs = 20000;
  SetMailTransportSettings(t);
  // One client only.
  W->fdsClientList->FetchAll();
  // Column 0 is the client's id. Just the ticked rows are toggled: 1202 starts unticked, and
  // toggling it would tick it.
  for (int row = 0; row < W->fdsClientList->RecordCount(); ++row)
    if (W->SendMailChecked(row) && W->fdsClientList->Value(row, 0).toInt() != 1001)
      W->ToggleSendMail(row);

  W->chbChangeSettings->click();
  EXPECT_TRUE(W->edtSender->isEnabled());
  W->edtSender->clear();
  W->edtServer->clear();
  QTest::keyClicks(W->edtSender, QStringLiteral("news@example.test"));
  QTest::keyClick(W->edtSender,
                  Qt::Key_Return);  // done with the sender: the empty server is filled
  EXPECT_EQ(W->edtServer->text(), QStringLiteral("smtp.example.test:587"));
  W->edtServer->setText(QStringLiteral("127.0.0.1:%1").arg(Smtp->Port()));
  W->edtPassword->setText(QStringLiteral("new-pass"));
  W->memText->setPlainText(QStringLiteral("Вітаємо"));
  Start(QStringLiteral("mail"));
  ASSERT_TRUE(WaitDone());

  ASSERT_EQ(Smtp->Messages().size(), 1) << Messages()->Texts().join(" | ").toStdString();
  EXPECT_EQ(Smtp->Messages().first().RcptTo, QStringList{QStringLiteral("c1001@example.test")});
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Надіслано 1 лист")});
  const QString stored = Stored(QStringLiteral("select OWN_MAIL_PASSWORD(ID) from R_WORKERS "
                                               "where ID = :ID"),
                                {{"ID", kMailWorker}})
                             .toString();
  EXPECT_TRUE(stored.startsWith(QStringLiteral("enc1:"))) << stored.toStdString();
  QString plain;
  ASSERT_TRUE(DecryptMailPassword(stored, kSecret, plain));
  EXPECT_EQ(plain, QStringLiteral("new-pass"));
  EXPECT_EQ(
      Stored(QStringLiteral("select EMAIL from R_WORKERS where ID = :ID"), {{"ID", kMailWorker}})
          .toString(),
      QStringLiteral("news@example.test"));
}

// A fresh installation has no mail secret: the changed account is saved without a password, the
// user is told so, and the letters go with the password typed.
TEST_F(MassSendMail, without_the_mail_secret_the_account_is_saved_without_password_and_sends) {
  W->MailSecret = [] { return QString(); };
  W->fdsClientList->FetchAll();
  for (int row = 0; row < W->fdsClientList->RecordCount(); ++row)
    if (W->SendMailChecked(row) && W->fdsClientList->Value(row, 0).toInt() != 1002)
      W->ToggleSendMail(row);
  W->chbChangeSettings->click();
  W->edtServer->setText(QStringLiteral("127.0.0.1:%1").arg(Smtp->Port()));
  W->edtPassword->setText(QStringLiteral("shop-pass"));
  W->memText->setPlainText(QStringLiteral("Вітаємо"));
  Start(QStringLiteral("mail"));
  ASSERT_TRUE(WaitDone());
  ASSERT_EQ(Smtp->Messages().size(), 1) << Messages()->Texts().join(" | ").toStdString();
  EXPECT_EQ(Smtp->Messages().first().AuthUser, QStringLiteral("shop@example.test"));
  // The notice about the password comes first and the summary last; the notice does not stop the
  // mailing.
  ASSERT_EQ(Messages()->Texts().size(), 2);
  EXPECT_TRUE(Messages()->Texts().first().startsWith(
      QStringLiteral("Пароль відправника не збережено: в установці не задано ключ")))
      << Messages()->Texts().first().toStdString();
  EXPECT_EQ(Messages()->Texts().last(), QStringLiteral("Надіслано 1 лист"));
  EXPECT_EQ(Stored(QStringLiteral("select coalesce(OWN_MAIL_PASSWORD(ID), '') from R_WORKERS "
                                  "where ID = :ID"),
                   {{"ID", kMailWorker}})
                .toString(),
            QString())
      << "no password is kept in the clear";
  EXPECT_EQ(Stored(QStringLiteral("select EMAILSMTP from R_WORKERS where ID = :ID"),
                   {{"ID", kMailWorker}})
                .toString(),
            QStringLiteral("127.0.0.1:%1").arg(Smtp->Port()));
}

// The form follows the last two digits: 11 to 14 take листів, otherwise a last 1 takes лист, 2 to
// 4 листи, the rest листів. So 111 goes with 11, while 122 goes with 22.
TEST(MassMailRules, the_count_takes_the_ukrainian_plural) {
  const struct {
    int N;
    const char* Text;
  } cases[] = {
      {0, "Надіслано 0 листів"},   {1, "Надіслано 1 лист"},       {2, "Надіслано 2 листи"},
      {5, "Надіслано 5 листів"},   {11, "Надіслано 11 листів"},   {12, "Надіслано 12 листів"},
      {14, "Надіслано 14 листів"}, {21, "Надіслано 21 лист"},     {22, "Надіслано 22 листи"},
      {25, "Надіслано 25 листів"}, {111, "Надіслано 111 листів"}, {122, "Надіслано 122 листи"}};
  for (const auto& c : cases) EXPECT_EQ(SentLettersText(c.N), QString::fromUtf8(c.Text)) << c.N;
}

// The domain is lowercased and put between smtp. and port 587, also when the address stands in
// angle brackets after a name. Without a domain the result is empty.
TEST(MassMailRules, the_server_follows_the_senders_domain) {
  const struct {
    const char* Sender;
    const char* Server;
  } cases[] = {{"Ivan@GMAIL.com", "smtp.gmail.com:587"},
               {"a@Example.UA", "smtp.example.ua:587"},
               {"Магазин <shop@Example.UA>", "smtp.example.ua:587"},
               {"no address", ""},
               {"name@", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(SmtpServerForAddress(QString::fromUtf8(c.Sender)), QString::fromUtf8(c.Server))
        << c.Sender;
  for (const char* good : {"a@b.ua", "ivan.petrenko@mail.example.com"})
    EXPECT_TRUE(IsMailAddress(QLatin1String(good)));
  for (const char* bad : {"", " ", "ivan", "a@b", "a@b.ua, c@d.ua", "a b@c.ua"})
    EXPECT_FALSE(IsMailAddress(QLatin1String(bad)));
}

}  // namespace
