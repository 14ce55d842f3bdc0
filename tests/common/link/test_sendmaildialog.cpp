// The mail compose dialog over the test database, driven through its widgets.
#include "dialogs/d_sendmail.h"
#include "link/u_mailsecret.h"
#include "testdatabase.h"
#include "testlogin.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace KorvenaTest;

namespace {

// The passwords set up below are encrypted with this secret and the dialogs are given the same
// one. A dialog given another secret cannot decrypt them.
const QString Secret = QStringLiteral("installation-secret-for-tests");
const TFallbackMailAccount Fallback{QStringLiteral("Korvena <robot@example.test>"),
                                    QStringLiteral("Fb-0123456"),
                                    QStringLiteral("smtp.example.test:587")};

// Enters text as a user would. setText() would not emit textEdited, and Return is what makes a
// line edit report that editing is finished, the point at which a dialog can react to the whole
// value. The old content is selected and deleted first, so the text replaces it.
void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(edit, &del);
  for (QChar c : text) {
    // The key code is 0 and the character travels as the event's text, which is what a line edit
    // inserts; this works for Cyrillic letters as well.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
}

// The tests share one connection and the worker rows in the database, so what one test stores is
// still there for a later one. A test that logs another worker in on the connection goes back with
// LogInFixtureWorker.
class SendMailDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Db = new TFbDatabase;
    const TTestDatabase& t = TestDatabase();
    Db->Connect(t.ConnectString, t.User, t.Password);
    LogInFixtureWorker(Db);
    ASSERT_TRUE(Db->Execute(QStringLiteral(
        "insert into R_WORKERS (ID, NAME, LOGIN) values (901, 'Без пошти', 'nomail')")));
    // The password is encrypted before it is inserted, as the dialog expects to find it. PASS_HASH
    // must equal the digest that LogIn("olga", "01a") sends.
    ASSERT_TRUE(Db->Execute(
        QStringLiteral("insert into R_WORKERS (ID, NAME, LOGIN, RIGHTS, EMAIL, EMAILPASS, "
                       "EMAILSMTP, PASS_HASH) values (902, 'Ольга', 'olga', 1, "
                       "'Ольга <olga@shop.test>', :P, 'mail.shop.test:587', '01a')"),
        {{QStringLiteral("P"), EncryptMailPassword(QStringLiteral("olga-pass"), Secret)}}));
  }
  static void TearDownTestSuite() {
    delete Db;
    Db = nullptr;
  }

  // The column name is put into the text because a parameter can stand only for a value; the id is
  // bound.
  QVariant Stored(int id, const char* column) {
    TFbQuery q(Db, Db->ReadTransaction());
    q.SetSQL(
        QStringLiteral("select %1 from R_WORKERS where ID = :ID").arg(QString::fromLatin1(column)));
    q.SetParam(QStringLiteral("ID"), id);
    q.Open();
    QVariant v = q.FieldByName(QString::fromLatin1(column)).Value();
    q.Close();
    // Ending the read transaction lets the next call start a new one, so it does not read from a
    // snapshot taken before the dialog wrote.
    Db->ReadTransaction()->Commit();
    return v;
  }

  // The stored mail password, as the server administrator reads it ("-" for none).
  static QString MailPassword(int id) {
    // The query yields a row in either case: the secret's row, with "-" for null, or a single "-"
    // from the one-row table rdb$database if the worker has no row at all. One arg() call fills
    // both %1 places.
    return IsqlValues(QStringLiteral("select coalesce(MAIL_PASS, '-') from R_WORKER_SECRETS "
                                     "where WORKER_ID = %1 union all select '-' from rdb$database "
                                     "where not exists (select 1 from R_WORKER_SECRETS where "
                                     "WORKER_ID = %1)")
                          .arg(id))
        .value(0);
  }

  // Logs a worker in on the shared connection. The dialog gets a worker's stored mail password
  // only when that worker is logged in, as the tests of worker 902 show. STATUS 0 means the login
  // was accepted.
  static void LogIn(const char* login, const char* digest) {
    TFbQuery q(Db, Db->ReadTransaction());
    q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS(:U, :P)"));
    q.SetParam(QStringLiteral("U"), QString::fromLatin1(login));
    q.SetParam(QStringLiteral("P"), QString::fromLatin1(digest));
    q.ExecQuery();
    EXPECT_EQ(q.Value(QStringLiteral("STATUS")).toInt(), 0) << login;
    q.Close();
  }

  static TFbDatabase* Db;
};

TFbDatabase* SendMailDialog::Db = nullptr;

}  // namespace

TEST_F(SendMailDialog, a_worker_without_mail_gets_the_fallback_account_and_can_store_his_own) {
  TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 901, Fallback, Secret);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Відправка пошти"));
  EXPECT_EQ(dlg.edtSender->text(), Fallback.Sender);
  EXPECT_EQ(dlg.edtServer->text(), Fallback.Server);
  EXPECT_TRUE(dlg.edtSenderPass->text().isEmpty());  // never in a field
  // The password is available to the code that sends, although the field stays empty.
  EXPECT_EQ(dlg.MailSenderPassw(), Fallback.Password);
  EXPECT_EQ(dlg.MailSenderLogin(), QStringLiteral("robot@example.test"));
  // The account fields are locked until the settings box is ticked.
  EXPECT_FALSE(dlg.edtSender->isEnabled());

  dlg.chbChangeSettings->click();
  ASSERT_TRUE(dlg.edtSender->isEnabled());
  // The server is guessed from the sender's domain only when the field is empty, so it is cleared
  // before the sender is typed.
  dlg.edtServer->clear();
  Type(dlg.edtSender, QStringLiteral("Іван <ivan@GMail.com>"));
  EXPECT_EQ(dlg.edtServer->text(), QStringLiteral("smtp.gmail.com:587"));
  Type(dlg.edtSender, QStringLiteral("Іван <ivan@shop.test>"));
  EXPECT_EQ(dlg.edtServer->text(), QStringLiteral("smtp.gmail.com:587"));  // a filled server stays
  Type(dlg.edtSenderPass, QStringLiteral("ivan-пароль"));
  EXPECT_EQ(dlg.MailSenderPassw(), QStringLiteral("ivan-пароль"));
  // With the box ticked, OK also writes the typed account to the worker's row.
  dlg.btnOK->click();
  EXPECT_EQ(dlg.ModalResult(), mrOk);

  EXPECT_EQ(Stored(901, "EMAIL").toString(), QStringLiteral("Іван <ivan@shop.test>"));
  EXPECT_EQ(Stored(901, "EMAILSMTP").toString(), QStringLiteral("smtp.gmail.com:587"));
  EXPECT_TRUE(Stored(901, "EMAILPASS").isNull()) << "the programs' user reads no mail password";
  // The password ends up in R_WORKER_SECRETS and not in the worker's row, so it is read with the
  // administrator's query and must decrypt with the same secret.
  const QString stored = MailPassword(901);
  EXPECT_FALSE(stored.contains(QStringLiteral("ivan")));
  QString plain;
  ASSERT_TRUE(DecryptMailPassword(stored, Secret, plain));
  EXPECT_EQ(plain, QStringLiteral("ivan-пароль"));
}

TEST_F(SendMailDialog,
       a_worker_with_mail_sees_his_account_and_the_fallback_password_is_never_stored) {
  {
    // Another worker's attachment is not told the password.
    TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 902, Fallback, Secret);
    dlg.show();
    EXPECT_EQ(dlg.edtSender->text(), QStringLiteral("Ольга <olga@shop.test>"));
    EXPECT_TRUE(dlg.MailSenderPassw().isEmpty());
  }
  // From here on the connection belongs to worker 902 herself, so the same dialog now yields her
  // password.
  LogIn("olga", "01a");
  {
    TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 902, Fallback, Secret);
    dlg.show();
    EXPECT_EQ(dlg.edtSender->text(), QStringLiteral("Ольга <olga@shop.test>"));
    EXPECT_EQ(dlg.MailSenderPassw(), QStringLiteral("olga-pass"));
    EXPECT_EQ(dlg.MailServer(), QStringLiteral("mail.shop.test:587"));
    dlg.btnOK->click();  // without the tick nothing is written
  }
  // The row stays but loses its address and password, which makes the dialog offer the fallback
  // account again.
  ASSERT_TRUE(Db->Execute(
      QStringLiteral("update R_WORKERS set EMAIL = null, EMAILPASS = '' where ID = 902")));
  TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 902, Fallback, Secret);
  dlg.show();
  // The box is ticked and nothing is typed, so the fallback's sender is saved as her address. Its
  // password must not be saved with it, hence the "-" below.
  dlg.chbChangeSettings->click();
  dlg.btnOK->click();
  EXPECT_EQ(Stored(902, "EMAIL").toString(), Fallback.Sender);
  EXPECT_EQ(MailPassword(902), QStringLiteral("-"));
  {
    // The next letter still goes through the fallback account, with its password.
    TdlgSendMail next(TWindowContext{}, Db, Db->WriteTransaction(), 902, Fallback, Secret);
    next.show();
    EXPECT_EQ(next.edtSender->text(), Fallback.Sender);
    EXPECT_EQ(next.MailSenderPassw(), Fallback.Password);
  }
  // The connection is shared, so the next test must find the fixture's worker logged in again.
  LogInFixtureWorker(Db);
}

// Saving the account without typing a password keeps the stored one, for the save and for the
// next letter.
TEST_F(SendMailDialog, a_saved_account_keeps_its_password_unless_a_new_one_is_typed) {
  // The "matching (ID)" form overwrites a row that is already there, so the test starts from the
  // same account each time. PASS_HASH is the digest used for the login below.
  ASSERT_TRUE(Db->Execute(
      QStringLiteral("update or insert into R_WORKERS (ID, NAME, LOGIN, RIGHTS, EMAIL, EMAILPASS, "
                     "EMAILSMTP, PASS_HASH) values (903, 'Петро', 'petro', 1, "
                     "'Петро <petro@shop.test>', :P, 'mail.shop.test:587', '01b') matching (ID)"),
      {{QStringLiteral("P"), EncryptMailPassword(QStringLiteral("petro-pass"), Secret)}}));
  LogIn("petro", "01b");
  {
    // Written under another secret, the password cannot be shown: the field stays empty.
    TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 903, Fallback,
                     QStringLiteral("another-secret"));
    dlg.show();
    EXPECT_TRUE(dlg.edtSenderPass->text().isEmpty());
    dlg.chbChangeSettings->click();
    // Only the server is changed. Had the dialog written its empty password field too, the stored
    // password would be lost.
    Type(dlg.edtServer, QStringLiteral("smtp.shop.test:587"));
    dlg.btnOK->click();
    EXPECT_EQ(dlg.ModalResult(), mrOk);
  }
  EXPECT_EQ(Stored(903, "EMAILSMTP").toString(), QStringLiteral("smtp.shop.test:587"));
  // With the right secret the earlier password still decrypts, so the save above left the stored
  // text as it was.
  TdlgSendMail next(TWindowContext{}, Db, Db->WriteTransaction(), 903, Fallback, Secret);
  next.show();
  EXPECT_EQ(next.MailSenderPassw(), QStringLiteral("petro-pass"));
  LogInFixtureWorker(Db);
}

// Without the installation's secret a typed password cannot be stored: the dialog says what to
// set and stays open; nothing is written.
TEST_F(SendMailDialog, a_password_typed_without_the_installations_secret_is_refused_aloud) {
  // Collects the texts of message boxes so that the test can check them; it has to exist before
  // the click that raises one.
  TScriptedMessages messages;
  TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 901, Fallback, QString());
  dlg.show();
  // An earlier test may have stored a server for worker 901, so the value is compared with what
  // was there and not with a constant.
  const QVariant before = Stored(901, "EMAILSMTP");
  dlg.chbChangeSettings->click();
  Type(dlg.edtServer, QStringLiteral("smtp.other.test:587"));
  Type(dlg.edtSenderPass, QStringLiteral("new-pass"));
  dlg.btnOK->click();
  // The result is not mrOk and the new server is not saved either, so the refusal covers the whole
  // account and not just the password.
  EXPECT_NE(dlg.ModalResult(), mrOk);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts().first().contains(QStringLiteral("mail.secret")))
      << messages.Texts().first().toStdString();
  EXPECT_EQ(Stored(901, "EMAILSMTP"), before);
}

// The password field shows a stored password's mask only when there is one.
TEST_F(SendMailDialog, the_password_field_is_empty_when_no_password_is_stored) {
  const struct {
    const char* Name;
    TFallbackMailAccount Account;
    QString Placeholder;
  } cases[] = {
      {"the installation's fallback account", Fallback, QStringLiteral("********")},
      {"no fallback account", {}, QString()},
  };
  // The worker has no mail account of his own, so whether a password exists depends on the
  // fallback account alone.
  ASSERT_TRUE(Db->Execute(QStringLiteral(
      "update or insert into R_WORKERS (ID, NAME, LOGIN) values (904, 'Нова', 'nova') "
      "matching (ID)")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 904, c.Account, Secret);
    dlg.show();
    // The mask is a placeholder and not the field's text, so it cannot be taken for a typed
    // password.
    EXPECT_TRUE(dlg.edtSenderPass->text().isEmpty());
    EXPECT_EQ(dlg.edtSenderPass->placeholderText(), c.Placeholder);
  }
}

TEST_F(SendMailDialog, the_attachment_tick_follows_the_file) {
  TdlgSendMail dlg(TWindowContext{}, Db, Db->WriteTransaction(), 902, Fallback, Secret);
  // Stands for the user's answers in the file dialog, one for each opening: an empty name for
  // cancel, then a path. There are just two, so a click that removes the file must not open the
  // dialog.
  QStringList chooser{QString(), QStringLiteral("/tmp/звіт.pdf")};
  dlg.dlgOpen = [&] { return chooser.takeFirst(); };
  dlg.show();
  // Setting a file from code ticks the box, and the caption shows the file name without its
  // folder.
  dlg.SetMailAttachFileName(QStringLiteral("/var/tmp/Рахунок 15.pdf"));
  EXPECT_TRUE(dlg.chbAttach->isChecked());
  EXPECT_EQ(dlg.chbAttach->text(), QStringLiteral("Прикріпити файл Рахунок 15.pdf"));
  dlg.chbAttach->click();  // the user removes it
  EXPECT_FALSE(dlg.chbAttach->isChecked());
  EXPECT_TRUE(dlg.MailAttachFileName().isEmpty());
  // Cancelling must take the tick back, since a ticked box would promise a file that is not there.
  dlg.chbAttach->click();  // ticks it and cancels the file dialog
  EXPECT_FALSE(dlg.chbAttach->isChecked());
  EXPECT_TRUE(dlg.MailAttachFileName().isEmpty());
  dlg.chbAttach->click();  // ticks it and chooses a file
  EXPECT_TRUE(dlg.chbAttach->isChecked());
  EXPECT_EQ(dlg.MailAttachFileName(), QStringLiteral("/tmp/звіт.pdf"));
}
