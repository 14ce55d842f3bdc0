// Mailing a report against the SMTP double, the external mail program, SMS rows and the rights
// check of the window openers.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "core/u_settings.h"
#include "dialogs/d_login.h"
#include "dialogs/d_sendmail.h"
#include "link/u_sendmail.h"
#include "smtpdouble.h"
#include "test_reports_fixture.h"
#include "widgets/u_messages.h"

using namespace ReportsTest;
using namespace KorvenaTest;

namespace {

// Polls the condition while the event loop runs, so queued signals from the SMTP exchange or a
// child process can arrive. It gives false once ms milliseconds are over, which is why callers
// wrap it in ASSERT_TRUE: the checks after it would read a state that has not settled.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  return QTest::qWaitFor(done, ms);
}

// Gives a mail test an SMTP server of its own, worker 701 as the sender, delivery row 55 with a
// count of zero, and template 50 for an active window of type 2.
class TMail : public TReportsTest {
 protected:
  void SetUp() override {
    TReportsTest::SetUp();
    static bool once = [] {
      Exec(QStringLiteral("insert into OUT_DELIVERY (ID, EMAIL_SENT) values (55, 0)"));
      return true;
    }();
    (void)once;
    // The accounts go in before the double is built from Options. Login and password must match
    // EMAIL and EMAILPASS of worker 701 below.
    Options.Users.insert(QStringLiteral("shop@example.test"), QStringLiteral("shop-pass"));
    Options.RefusedRecipients << QStringLiteral("nobody@example.test");
    Smtp = std::make_unique<TSmtpDouble>(Options);
    TMailTransportSettings t;
    t.CaFile = Smtp->CertificateFile();
    // Shorter than the 20000 ms of WaitFor, so an exchange that hangs can time out and be reported
    // while the test is still waiting.
    t.TimeoutMs = 15000;
    SetMailTransportSettings(t);
    // The sender's own account (an older clear-text password row reads as it is).
    Exec(QStringLiteral(
             "update or insert into R_WORKERS (ID, NAME, LOGIN, RIGHTS, EMAIL, EMAILPASS, "
             "EMAILSMTP, PASS_HASH) "
             "values (701, 'Марія', 'maria', 3, 'Магазин <shop@example.test>', 'shop-pass', :S, "
             "'5eed') matching (ID)"),
         {{"S", QStringLiteral("127.0.0.1:%1").arg(Smtp->Port())}});
    // SeedCagents writes the same address and letter text, but only once per process. Tests here
    // store other values in row 902, so they are put back on each SetUp.
    Exec(
        QStringLiteral("update R_CONTRAGENTS set EMAIL = 'kolos@example.test', "
                       "TEXT_EMAIL = 'Доброго дня! Накладна у додатку.' where ID = 902"));
    // Without a where clause the counts of the whole table go back to zero. The tests wait for an
    // exact count, and a leftover 1 would end the wait before any letter was sent.
    Exec(QStringLiteral(
        "update OUT_DELIVERY set EMAIL_SENT = 0, EMAIL_OPERATOR = null, EMAIL_USER = null"));
    Main()->Session().SetUser(701, 3);
    // The database gives a mail password to its own worker's attachment only.
    Exec(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS('maria', '5eed')"));
    PutTemplate(50, QStringLiteral("Накладна"), 2, ListTemplate());
    Window = OpenCagents(2);
    // DocumentID() of the window hands out this value, and it ties the letter to row 55 of
    // OUT_DELIVERY; the default is -1.
    Window->DocID = 55;
  }
  void TearDown() override {
    Main()->Session().SetUser(-1, -1);
    TReportsTest::TearDown();
  }

  QVariant Cagent(const char* column) {
    return Scalar(
        QStringLiteral("select %1 from R_CONTRAGENTS where ID = 902").arg(QLatin1String(column)));
  }
  int EmailSent() {
    return Scalar(QStringLiteral("select EMAIL_SENT from OUT_DELIVERY where ID = 55")).toInt();
  }

  TSmtpDoubleOptions Options;
  std::unique_ptr<TSmtpDouble> Smtp;
  TfrmSampleCagents* Window = nullptr;
};

}  // namespace

TEST_F(TMail, ASentReportMarksTheDeliveryAndKeepsTheNewReceiver) {
  TScriptedMessages messages;
  // The handler is registered first because the dialog opens inside MailDocument. It checks the
  // proposed values, then types another receiver and presses OK to let the call go on.
  OnNextDialog<TdlgSendMail>({[](TdlgSendMail* d) {
    EXPECT_EQ(d->MailReceiver(), QStringLiteral("kolos@example.test"));
    EXPECT_EQ(d->MailSubject(), QStringLiteral("Видаткова накладна № 7"));
    EXPECT_EQ(d->MailHTMLBody(), QStringLiteral("Доброго дня! Накладна у додатку."));
    d->SetMailReceiver(QStringLiteral("office@example.test"));
    d->btnOK->click();
  }});
  // The call returns before the exchange is over, as the count is raised only when the letter has
  // gone. The check for 0 must therefore stand before WaitFor, which runs the event loop again.
  Main()->Reports().MailDocument(2, 50);
  EXPECT_EQ(EmailSent(), 0);  // not before the message went
  ASSERT_TRUE(WaitFor([&] { return EmailSent() == 1; }));
  ASSERT_EQ(Smtp->Messages().size(), 1);
  const TDecodedMail mail = DecodeMail(Smtp->Messages().first().Data);
  EXPECT_EQ(mail.Subject, QStringLiteral("Видаткова накладна № 7"));
  EXPECT_EQ(Smtp->Messages().first().RcptTo, QStringList{QStringLiteral("office@example.test")});
  // The expected name is built from document type 2 and counterparty 902, the window's ExtCagent.
  // Finding the name is not enough: the attachment must hold a row of the filtered list, and a
  // missing part leaves the flag false.
  bool attached = false;
  for (const TMimePart& p : mail.Parts)
    if (p.FileName() == QStringLiteral("2_902.xls")) attached = p.Body.contains("ТОВ Колос");
  EXPECT_TRUE(attached);
  EXPECT_EQ(Scalar(QStringLiteral("select EMAIL_USER from OUT_DELIVERY where ID = 55")).toString(),
            QStringLiteral("office@example.test"));
  EXPECT_EQ(Scalar(QStringLiteral("select EMAIL_OPERATOR from OUT_DELIVERY where ID = 55")).toInt(),
            701);
  // A new receiver is stored without a question.
  EXPECT_EQ(Cagent("EMAIL").toString(), QStringLiteral("office@example.test"));
  EXPECT_TRUE(messages.Texts().isEmpty());
  EXPECT_EQ(Window->SavePos, 1);
  EXPECT_EQ(Window->LoadPos, 1);
}

// The letter goes from the sender as typed, and the receiver reads the text as it was typed:
// its line breaks kept, a typed tag shown, not obeyed.
TEST_F(TMail, TheLetterCarriesTheTypedSenderAndTheTypedText) {
  TScriptedMessages messages;
  messages.Queue({TMsgAnswer::No, {}});  // the changed text is not stored for the receiver
  OnNextDialog<TdlgSendMail>({[](TdlgSendMail* d) {
    d->SetMailHTMLBody(QStringLiteral("Доброго дня!\nЦіна <b>нова</b> & знижка"));
    d->btnOK->click();
  }});
  Main()->Reports().MailDocument(2, 50);
  ASSERT_TRUE(WaitFor([&] { return EmailSent() == 1; }));
  ASSERT_EQ(Smtp->Messages().size(), 1);
  const TDecodedMail mail = DecodeMail(Smtp->Messages().first().Data);
  EXPECT_EQ(mail.From, QStringLiteral("Магазин <shop@example.test>"));
  EXPECT_EQ(Smtp->Messages().first().MailFrom, QStringLiteral("shop@example.test"));
  ASSERT_FALSE(mail.Parts.isEmpty());
  EXPECT_EQ(mail.Parts[0].ContentType(), "text/html");
  // One typed line break becomes a break tag with CR and LF behind it; the angle brackets and the
  // ampersand become entities. The order matters: escaping has to come before the breaks are put
  // in, or their own tags would be shown as text.
  EXPECT_EQ(QString::fromUtf8(mail.Parts[0].Body),
            QStringLiteral("Доброго дня!<br />\r\nЦіна &lt;b&gt;нова&lt;/b&gt; &amp; знижка"));
}

TEST_F(TMail, ACancelledDialogChangesNothing) {
  TScriptedMessages messages;
  OnNextDialog<TdlgSendMail>({[](TdlgSendMail* d) {
    d->SetMailReceiver(QStringLiteral("other@example.test"));
    d->SetMailHTMLBody(QStringLiteral("Інший текст"));
    d->btnCancel->click();
  }});
  Main()->Reports().MailDocument(2, 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cagent("EMAIL").toString(), QStringLiteral("kolos@example.test"));
  EXPECT_EQ(Cagent("TEXT_EMAIL").toString(), QStringLiteral("Доброго дня! Накладна у додатку."));
  EXPECT_TRUE(Smtp->Messages().isEmpty());
  EXPECT_EQ(EmailSent(), 0);
  EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(TMail, AChangedTextIsStoredOnlyWhenTheUserAgrees) {
  const QString question =
      QStringLiteral("Ви змінили налаштування пошти одержувача. Запамятати ці зміни у базу даних?");
  // No must come before Yes. The No round expects the seeded text to be still in row 902; after
  // Yes the stored text equals the typed one, so a further round would have no change to ask
  // about.
  for (TMsgAnswer answer : {TMsgAnswer::No, TMsgAnswer::Yes}) {
    TScriptedMessages messages;
    messages.Queue({answer, {}});
    OnNextDialog<TdlgSendMail>({[](TdlgSendMail* d) {
      d->SetMailHTMLBody(QStringLiteral("Новий текст листа"));
      d->btnOK->click();
    }});
    Main()->Reports().MailDocument(2, 50);
    EXPECT_EQ(messages.Texts(), QStringList{question});
    EXPECT_EQ(Cagent("TEXT_EMAIL").toString(),
              answer == TMsgAnswer::Yes ? QStringLiteral("Новий текст листа")
                                        : QStringLiteral("Доброго дня! Накладна у додатку."));
    // The letter goes whatever the answer: the count is 1 after the No round and 2 after the Yes
    // round. Waiting here also keeps the first exchange from running into the second.
    ASSERT_TRUE(WaitFor([&] { return EmailSent() == (answer == TMsgAnswer::Yes ? 2 : 1); }));
  }
}

TEST_F(TMail, ARefusedReceiverIsReportedAndNotCounted) {
  TScriptedMessages messages;
  OnNextDialog<TdlgSendMail>({[](TdlgSendMail* d) {
    d->SetMailReceiver(QStringLiteral("nobody@example.test"));
    d->btnOK->click();
  }});
  Main()->Reports().MailDocument(2, 50);
  ASSERT_TRUE(WaitFor([&] { return !messages.Texts().isEmpty(); }));
  EXPECT_TRUE(messages.Texts().first().startsWith(
      QStringLiteral("Не вдалось відправити пошту. Перевірте службові налаштування відправника та "
                     "адресу одержувача.")));
  QCoreApplication::processEvents();
  EXPECT_EQ(EmailSent(), 0);
}

TEST_F(ExternalMailer, GetsAnArgumentListAndSucceedsOnlyOnExitZero) {
  TfrmParentMain* m = Main();
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("mailer.sh"));
  {
    // The inner block closes the file before the script is started. Linux refuses to execute a
    // file that is still open for writing, and buffered bytes would be missing.
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes its arguments one per line and copies the HTML body file it was given.
    f.write(
        "#!/bin/sh\nout=\"$MAILER_OUT\"\n: > \"$out\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" "
        ">> \"$out\"; done\n"
        "for a in \"$@\"; do case \"$a\" in *file.htm,text/html,i) cp \"${a%,text/html,i}\" "
        "\"$out.htm\";; esac; "
        "done\nexit \"$MAILER_CODE\"\n");
  }
  QFile::setPermissions(script,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  TSettingsNode ext = m->HostSettings()->Root().AddOrSetMapping(QStringLiteral("extmailer"));
  ext.SetValue(QStringLiteral("enabled"), true);
  ext.SetValue(QStringLiteral("binary"), QDir(m->ProgramFolder()).relativeFilePath(script));
  ext.SetValue(QStringLiteral("smtp_server"), QStringLiteral("smtp.example.test"));
  const QString out = dir.filePath(QStringLiteral("args.txt"));
  qputenv("MAILER_OUT", QFile::encodeName(out));
  // Quotes, a semicolon, a command substitution and backticks: a shell command line would split or
  // run them. The subject must reach the program as one argument, character for character.
  const QString subject = QStringLiteral("Рахунок \"15\"; $(touch /tmp/x) `id`");
  for (int code : {0, 3}) {
    SCOPED_TRACE(code);
    qputenv("MAILER_CODE", QByteArray::number(code));
    TScriptedMessages messages;
    int results = 0;
    bool failed = false;
    // The callback gets true for a failure, so exit code 0 must give false and 3 true.
    m->Reports().SendMail(QStringLiteral("ignored"), subject, QStringLiteral("a@example.test"),
                          QString(), QStringLiteral("shop@example.test"), QString(),
                          QStringLiteral("<p>Тіло</p>"), QStringLiteral("shop@example.test"),
                          QStringLiteral("p@ss word"), QStringLiteral("/tmp/r.xls"), [&](bool f) {
                            ++results;
                            failed = f;
                          });
    ASSERT_TRUE(WaitFor([&] { return results == 1; }));
    EXPECT_EQ(failed, code != 0);
    // The script ends each argument with a line feed, so the split leaves an empty last item,
    // which is dropped. An argument holding a line feed would count twice.
    QStringList args = QString::fromUtf8(FileBytes(out)).split(QLatin1Char('\n'));
    args.removeLast();
    // 14 leading arguments, 6 for subject and login, then two attachments with 2 each: 14 + 6 + 4
    // = 24. The fixed indexes below depend on it, hence ASSERT.
    ASSERT_EQ(args.size(), 24) << args.join('|').toStdString();
    EXPECT_EQ(args.mid(0, 14),
              (QStringList{"-to", "a@example.test", "-from", "shop@example.test", "+cc", "+bc",
                           "-starttls", "-port", "587", "-auth", "-smtp", "smtp.example.test",
                           "-log", "logs/mail.log"}));
    EXPECT_EQ(args.mid(14, 6),
              (QStringList{"-sub", subject, "-user", "shop@example.test", "-pass", "p@ss word"}));
    EXPECT_EQ(args[20], QStringLiteral("-attach"));
    EXPECT_TRUE(args[21].endsWith(QStringLiteral("/file.htm,text/html,i")));
    EXPECT_FALSE(
        args[21].startsWith(m->ProgramFolder()));  // a private folder, not beside the program
    EXPECT_FALSE(
        QFile::exists(args[21].section(QLatin1Char(','), 0, 0)));  // removed once the program ended
    EXPECT_EQ(args.mid(22), (QStringList{"-attach", "/tmp/r.xls,image/png"}));
    // The body file is already gone, so this reads the copy the script made while it ran.
    EXPECT_EQ(QString::fromUtf8(FileBytes(out + ".htm")), QStringLiteral("<p>Тіло</p>"));
    EXPECT_EQ(messages.Texts().size(), code == 0 ? 0 : 1);
  }
  // Left on, the setting would name a script that disappears with the temporary folder at the end
  // of the test.
  ext.SetValue(QStringLiteral("enabled"), false);
}

TEST_F(SMS, OneRowPerValidNumber) {
  TfrmParentMain* m = Main();
  struct TCase {
    QString Numbers;
    QStringList Stored;
  };
  // Numbers are split at commas and stripped to their digits. 067 123-45-67 has ten digits and
  // gets +38 in front; 80671234567 has eleven and gets +3; 123456789 has nine and is dropped,
  // while its neighbour in the same string is kept.
  const std::vector<TCase> cases = {
      {"067 123-45-67, +38 (050) 765 43 21", {"+380671234567", "+380507654321"}},
      {"80671234567", {"+380671234567"}},
      {"123456789,0671234567x", {"+380671234567"}},
      {"12345", {}},
      {"", {}},
  };
  int doc = 800;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Numbers.toStdString());
    // A new document number for each case, 801 to 805, so the query finds only the rows of that
    // case.
    ++doc;
    EXPECT_EQ(m->Reports().LogSMS(4, doc, QStringLiteral("Ваше замовлення готове"), c.Numbers),
              c.Stored.size());
    TFbQuery q(m->fdbMain(), m->ftrRead());
    q.SetSQL(QStringLiteral(
        "select SMS_TYPE, SMS_TEXT, SMS_NUMBER from S_LOGSMS where SMS_DOCID = :D order by ID"));
    q.SetParam(QStringLiteral("D"), doc);
    q.ExecQuery();
    QStringList stored;
    for (; !q.Eof(); q.Next()) {
      EXPECT_EQ(q.Value("SMS_TYPE").toInt(), 4);
      EXPECT_EQ(q.Value("SMS_TEXT").toString(), QStringLiteral("Ваше замовлення готове"));
      stored << q.Value("SMS_NUMBER").toString();
    }
    EXPECT_EQ(stored, c.Stored);
  }
}

// --- window openers ---------------------------------------------------------------------------

namespace {

class TfrmOpened : public TfrmParentChild {
  Q_OBJECT
 public:
  TfrmOpened() : TfrmParentChild(KorvenaTest::LivingContext()) {
    setObjectName(QStringLiteral("frmOpened"));
  }
  void InitializeForm() override {
    FDocumentType = 13;
    TfrmParentChild::InitializeForm();
  }
};

// The password goes in through standard input, and closing the channel tells the script that no
// more follows. ASSERT leaves only this helper on failure; the calling test runs on.
void SetPassword(const QString& login, const QString& password) {
  QProcess p;
  p.start(SourceDir() + "/scripts/set-password", {TestDatabase().ConnectString, login});
  ASSERT_TRUE(p.waitForStarted());
  p.write(password.toUtf8() + "\n");
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace

TEST_F(WindowOpeners, MenuItemsAndButtonsCheckTheRights) {
  TfrmParentMain* m = Main();
  Exec(QStringLiteral(
      "update or insert into R_WORKERS (ID, NAME, LOGIN, RIGHTS) values (702, 'Адмін', 'boss', 4) "
      "matching (ID)"));
  SetPassword("boss", "Ключ-77");
  Exec(
      QStringLiteral("update or insert into R_WORKERS (ID, NAME, LOGIN, RIGHTS) values (703, "
                     "'Аналітик', 'analyst', 5) "
                     "matching (ID)"));
  SetPassword("analyst", "Ключ-78");
  QMenu* refs = m->menuBar()->addMenu(QStringLiteral("Довідники"));
  refs->setObjectName(QStringLiteral("mnuRefs"));
  QAction* item = refs->addAction(QStringLiteral("Працівники"));
  item->setObjectName(QStringLiteral("mnuWorkers"));
  QToolBar* bar = m->addToolBar(QStringLiteral("tb"));
  QAction* button = bar->addAction(QStringLiteral("Каса"));
  button->setObjectName(QStringLiteral("tbtCash"));
  TSettingsNode root = m->CurrentSettings()->Root();
  // The path in the settings follows the object names: Menu, mnuRefs, mnuWorkers. Rights are
  // listed between tildes, so 3 and 4 open at once and 2 brings up the login, where boss with 4
  // passes and analyst with 5 does not.
  root.AddOrSetMapping("Menu")
      .AddOrSetMapping("mnuRefs")
      .AddOrSetMapping("mnuWorkers")
      .SetValue("Allowed", "~3~~4~");

  struct TCase {
    int Rights;
    // 0 no dialog expected, 1 the administrator logs in, 2 the dialog is cancelled, 3 a valid
    // login whose rights the rule does not list
    int Login;
    bool Opens;
  };
  for (const TCase& c :
       std::vector<TCase>{{3, 0, true}, {4, 0, true}, {2, 1, true}, {2, 2, false}, {2, 3, false}}) {
    SCOPED_TRACE(c.Rights * 10 + c.Login);
    CloseChildren();
    m->Session().SetUser(701, c.Rights);
    bool asked = false;
    QString message;
    // Registered only when a dialog is expected, as an unused handler would be left waiting for a
    // dialog of a later case.
    if (c.Login)
      OnNextDialog<TdlgLogin>({[&, c](TdlgLogin* d) {
        asked = true;
        message = d->MessageInfo();
        if (c.Login == 2) return d->CancelDialog();
        d->edtUsername->setText(c.Login == 3 ? QStringLiteral("analyst") : QStringLiteral("boss"));
        d->edtPassword->setText(c.Login == 3 ? QStringLiteral("Ключ-78")
                                             : QStringLiteral("Ключ-77"));
        d->btnOK->click();
      }});
    TfrmOpened* opened = nullptr;
    TScriptedMessages shown;
    EXPECT_EQ(m->CreateMenuForm(item, opened), c.Opens);
    EXPECT_TRUE(shown.Texts().isEmpty()) << shown.Texts().join('|').toStdString();
    EXPECT_EQ(opened != nullptr, c.Opens);
    EXPECT_EQ(asked, c.Login != 0);
    if (c.Login) {
      EXPECT_EQ(message, QStringLiteral("Доступ до меню \"Працівники\""));
    }
    if (opened) {
      EXPECT_TRUE(m->MDIChildren().contains(opened));
    }
    EXPECT_EQ(m->Session().UserID(), 701);  // the login answers for this opening only
    EXPECT_EQ(m->Session().UserRights(), c.Rights);
  }
  // A tool button without a node, or with "all", opens without a check.
  m->Session().SetUser(701, 1);
  // The pass without a node must come first, since the node added in the second one stays. Rights
  // 1 are in no list, so an opening shows that nothing was checked.
  for (const QString& allowed : {QString(), QStringLiteral("all")}) {
    if (!allowed.isEmpty())
      root.AddOrSetMapping("Panel").AddOrSetMapping("tbtCash").SetValue("Allowed", allowed);
    TfrmOpened* opened = nullptr;
    EXPECT_TRUE(m->CreateButtonForm(button, opened));
    EXPECT_NE(opened, nullptr);
  }
  CloseChildren();
  m->Session().SetUser(-1, -1);
  delete bar;
  delete refs;
}

TEST_F(StatusRest, TheStockLineOfACode) {
  TfrmParentMain* m = Main();
  Exec(QStringLiteral("insert into R_TOVAR (ID, NAME) values (3001, 'Хліб житній')"));
  Exec(QStringLiteral(
      "insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values (3001, 3001, '4820000000017')"));
  Exec(
      QStringLiteral("insert into M_TOVAR_AGG (TOVAR_CODE, STORAGE_ID, TOVAR_AMOUNT) values "
                     "('4820000000017', 1, 2.5)"));
  Exec(
      QStringLiteral("insert into M_TOVAR_AGG (TOVAR_CODE, STORAGE_ID, TOVAR_AMOUNT) values "
                     "('4820000000017', 2, 1)"));
  Exec(
      QStringLiteral("insert into R_PRICES (ID, TOVAR_CODE, SELL_PRICE, DATE_CHANGE) values "
                     "(3001, '4820000000017', 20, timestamp '2026-01-01 10:00:00')"));
  Exec(
      QStringLiteral("insert into R_PRICES (ID, TOVAR_CODE, SELL_PRICE, DATE_CHANGE) values "
                     "(3002, '4820000000017', 1234.5, timestamp '2026-06-01 10:00:00')"));
  // The amounts of the two storages are added up, 2.5 + 1 = 3.5, and the later price, 1234.5, is
  // taken; it is shown with a comma, two decimals and a thousands gap. The empty second argument
  // gives no name, so it comes from R_TOVAR.
  m->DrawStatusRest(QStringLiteral("4820000000017"), QString());
  EXPECT_EQ(m->StatusText(0),
            QStringLiteral("На залишку 3,5 шт 'Хліб житній' по ціні 1 234,50 грн"));
  m->DrawStatusRest(QStringLiteral("0000"), QStringLiteral("Нема"));
  EXPECT_EQ(m->StatusText(0), QStringLiteral("На залишку немає товару Нема"));
}

#include "test_reports_mail.moc"
