/*
 * Edits one mail (receiver, subject, plain text, an optional attachment) together with the account
 * it is to be sent from. The first showing loads the account from the worker's R_WORKERS row or
 * takes the fallback account, and FUsingFallback remembers which. The fallback password is never
 * put into the password field; MailSenderPassw supplies it when asked. On OK the account is stored
 * only if the settings box is ticked, and a failure to encrypt a new password keeps the dialog
 * open. FLoadedPassword is what lets that step tell a typed password from the loaded one.
 */
#include "dialogs/d_sendmail.h"

#include "core/u_logger.h"
#include "link/u_mailsecret.h"
#include "link/u_sendmail.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

TdlgSendMail::TdlgSendMail(const TWindowContext& context, TFbDatabase* database,
                           TFbTransaction* writeTransaction, int userID,
                           const TFallbackMailAccount& fallback, const QString& installationSecret,
                           QWidget* parent)
    : TfrmParentDlg(context, parent),
      FDatabase(database),
      FWriteTransaction(writeTransaction),
      FUserID(userID),
      FFallback(fallback),
      FSecret(installationSecret) {
  setObjectName(QStringLiteral("dlgSendMail"));
  setWindowTitle(QStringLiteral("Відправка пошти"));
  // Returns a plain QWidget pointer, hence the casts below; each one must name the very type
  // created inside the call.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  edtReceiver = static_cast<QLineEdit*>(named(new QLineEdit(this), "edtReceiver"));
  edtSubject = static_cast<QLineEdit*>(named(new QLineEdit(this), "edtSubject"));
  memBody = static_cast<QTextEdit*>(named(new QTextEdit(this), "memBody"));
  // Pasted formatting is dropped, which fits MailHTMLBody reading the text back as plain text.
  memBody->setAcceptRichText(false);
  chbAttach = static_cast<QCheckBox*>(
      named(new QCheckBox(QStringLiteral("Прикріпити файл"), this), "chbAttach"));
  chbChangeSettings = static_cast<QCheckBox*>(named(
      new QCheckBox(QStringLiteral("Змінити службові налаштування"), this), "chbChangeSettings"));
  grpSettings = static_cast<QGroupBox*>(named(new QGroupBox(this), "grpSettings"));
  edtSender = static_cast<QLineEdit*>(named(new QLineEdit(grpSettings), "edtSender"));
  edtSenderPass = static_cast<QLineEdit*>(named(new QLineEdit(grpSettings), "edtSenderPass"));
  edtSenderPass->setEchoMode(QLineEdit::Password);
  // Typed characters show as "*", whatever the style would draw.
  edtSenderPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  edtServer = static_cast<QLineEdit*>(named(new QLineEdit(grpSettings), "edtServer"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Одержувач"), edtReceiver);
  form->addRow(QStringLiteral("Тема листа"), edtSubject);
  form->addRow(QStringLiteral("Текст листа"), memBody);
  auto* settings = new QFormLayout(grpSettings);
  settings->addRow(QStringLiteral("Відправник"), edtSender);
  settings->addRow(QStringLiteral("Пароль"), edtSenderPass);
  settings->addRow(QStringLiteral("Сервер"), edtServer);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(form);
  layout->addWidget(chbAttach);
  layout->addWidget(chbChangeSettings);
  layout->addWidget(grpSettings);

  fbqMailParams = new TFbQuery(FDatabase, FWriteTransaction, this);
  fbqMailParams->setObjectName(QStringLiteral("fbqMailParams"));
  fbqMailParams->SetSQL(
      QStringLiteral("update R_WORKERS set EMAIL = :EMAIL, EMAILPASS = :EPASS, EMAILSMTP = :ESMTP "
                     "where ID = :WID"));

  // A replaceable function, so the file can be chosen by other means. If it is emptied, ticking
  // the attachment box acts as if no file had been chosen.
  dlgOpen = [this] {
    return ChooseOpenFile(QString(), QString(), QStringLiteral("Всі файли (*.*)"), this);
  };

  // clicked comes from the user's clicks and not from setChecked, so code that changes a box has
  // to call the handler itself, as SetMailAttachFileName does.
  connect(chbChangeSettings, &QCheckBox::clicked, this, [this] { chbChangeSettingsClick(); });
  connect(edtSender, &QLineEdit::editingFinished, this, [this] { edtSenderExit(); });
  connect(chbAttach, &QCheckBox::clicked, this, [this](bool checked) { chbAttachClick(checked); });
  // Brings the account fields in line with the box, which starts unticked, so they begin disabled.
  chbChangeSettingsClick();
}

void TdlgSendMail::showEvent(QShowEvent* event) {
  TfrmParentDlg::showEvent(event);
  // A show event can come more than once for the same dialog. Loading only at the first keeps a
  // later one from overwriting what the user has typed.
  if (!FShown) {
    FShown = true;
    LoadAccount();
  }
}

// Chooses between two accounts. Without a row, or with a NULL EMAIL, everything comes from the
// fallback. With an address of the worker's own, the row is used even if its password is missing
// or cannot be decrypted; the field is then empty. If the stored address equals the fallback
// sender and there is no password, the fallback account is used but the server still comes from
// the row.
void TdlgSendMail::LoadAccount() {
  FAutoSetFileName = false;
  TFbQuery q(FDatabase, FDatabase->ReadTransaction());
  // The database gives the mail password to its own worker's attachment only.
  q.SetSQL(
      QStringLiteral("select email, emailsmtp, own_mail_password(id) as emailpass from r_workers "
                     "where id = :WID"));
  q.SetParam(QStringLiteral("WID"), FUserID);
  q.Open();
  const bool hasAccount = !q.Eof() && !q.FieldByName(QStringLiteral("EMAIL")).IsNull();
  QString password;
  if (hasAccount && !DecryptMailPassword(q.FieldByName(QStringLiteral("EMAILPASS")).AsString(),
                                         FSecret, password))
    password.clear();  // written under another secret: the user types it again
  const QString sender = hasAccount ? q.FieldByName(QStringLiteral("EMAIL")).AsString() : QString();
  // A worker who stored the fallback sender without a password of his own sends through the
  // fallback account, as before the save.
  FUsingFallback = !hasAccount || (password.isEmpty() && sender == FFallback.Sender);
  // The stars only hint that a password exists. The field's text stays empty, so btnOKClick does
  // not take the fallback password for a typed one.
  edtSenderPass->setPlaceholderText(
      FUsingFallback && !FFallback.Password.isEmpty() ? QStringLiteral("********") : QString());
  if (!FUsingFallback) {
    edtSender->setText(sender);
    edtSenderPass->setText(password);
    // Kept for btnOKClick, which compares the field with it to see whether the password was
    // changed.
    FLoadedPassword = password;
    edtServer->setText(q.FieldByName(QStringLiteral("EMAILSMTP")).AsString());
  } else {
    edtSender->setText(FFallback.Sender);
    edtSenderPass->clear();
    edtServer->setText(hasAccount ? q.FieldByName(QStringLiteral("EMAILSMTP")).AsString()
                                  : FFallback.Server);
  }
  q.Close();
}

void TdlgSendMail::chbChangeSettingsClick() {
  const bool on = chbChangeSettings->isChecked();
  edtSender->setEnabled(on);
  edtSenderPass->setEnabled(on);
  edtServer->setEnabled(on);
}

void TdlgSendMail::edtSenderExit() {
  // Fills the server only when it is empty, so an address edited later does not replace a server
  // already entered.
  if (edtServer->text().isEmpty() && !edtSender->text().isEmpty())
    edtServer->setText(GuessSmtpServer(edtSender->text()));
}

void TdlgSendMail::chbAttachClick(bool checked) {
  // The flag means the file name was just set by SetMailAttachFileName. Returning here keeps that
  // name and opens no file dialog; the flag serves once, so the next click is handled normally.
  if (FAutoSetFileName) {
    FAutoSetFileName = false;
    return;
  }
  if (checked) {
    const QString chosen = dlgOpen ? dlgOpen() : QString();
    if (chosen.isEmpty()) {
      FAttachFileName.clear();
      // A cancelled choice takes the tick back, so the box is not left ticked without a file.
      // setChecked does not emit clicked, so this handler is not entered again.
      chbAttach->setChecked(false);
    } else {
      FAttachFileName = chosen;
    }
  } else {
    FAttachFileName.clear();
  }
}

void TdlgSendMail::SetMailAttachFileName(const QString& value) {
  FAttachFileName = value;
  // The caption shows the bare file name while FAttachFileName keeps the full value:
  // /tmp/out/bill.pdf appears as bill.pdf.
  chbAttach->setText(QStringLiteral("Прикріпити файл ") + QFileInfo(value).fileName());
  // Must be set before the handler is called below, or the handler would ask the user for a file
  // and replace the name just given.
  FAutoSetFileName = true;
  chbAttach->setChecked(true);
  // A tick set by code runs the click handler too, which only consumes the flag.
  chbAttachClick(true);
}

void TdlgSendMail::btnOKClick() {
  if (chbChangeSettings->isChecked()) {
    // Only a newly typed password is stored; otherwise the stored one stays (the database keeps
    // it on NULL), and the fallback account's password never enters the worker's row.
    const QString typed = edtSenderPass->text();
    // An empty field and an unchanged password both count as not new. With "abc" loaded, leaving
    // it or clearing it stores NULL for the password, and only different text such as "abcd" is
    // encrypted and written.
    const bool newPassword = !typed.isEmpty() && typed != FLoadedPassword;
    QString stored;
    if (newPassword) {
      try {
        // Encryption comes before the transaction scope, so when it fails nothing has been
        // written. The return skips the inherited OK, and the user can untick the box or correct
        // the settings.
        stored = EncryptMailPassword(typed, FSecret);
      } catch (const std::exception& e) {
        LogLine(llError, QStringLiteral("Mail account of worker %1 not saved: %2")
                             .arg(FUserID)
                             .arg(QString::fromUtf8(e.what())));
        ShowError(QStringLiteral("Налаштування відправника не збережено: не задано ключ для "
                                 "зберігання паролів пошти (mail.secret у "
                                 "/etc/korvena/korvena.yaml). Задайте його або зніміть позначку "
                                 "\"Змінити службові налаштування\"."),
                  this);
        return;
      }
    }
    TFbTransactionScope scope(*FWriteTransaction);
    // The address and server are written as they stand in the fields, changed or not; only the
    // password has the special NULL case.
    fbqMailParams->SetParam(QStringLiteral("EMAIL"), edtSender->text());
    fbqMailParams->SetParam(QStringLiteral("EPASS"), newPassword ? QVariant(stored) : QVariant());
    fbqMailParams->SetParam(QStringLiteral("ESMTP"), edtServer->text());
    fbqMailParams->SetParam(QStringLiteral("WID"), FUserID);
    fbqMailParams->ExecQuery();
    scope.Commit();
    // The stored password becomes the new point of comparison, so a second OK with the same text
    // does not encrypt and write it again. A cleared field leaves the earlier one in place, as the
    // row does.
    FLoadedPassword = typed.isEmpty() ? FLoadedPassword : typed;
  }
  TfrmParentDlg::btnOKClick();
}

QString TdlgSendMail::MailSubject() const { return edtSubject->text(); }
void TdlgSendMail::SetMailSubject(const QString& value) { edtSubject->setText(value); }
// Despite the name, the result is plain text: tags typed into the body come back as the characters
// typed.
QString TdlgSendMail::MailHTMLBody() const { return memBody->toPlainText(); }
void TdlgSendMail::SetMailHTMLBody(const QString& value) { memBody->setPlainText(value); }
QString TdlgSendMail::MailReceiver() const { return edtReceiver->text(); }
void TdlgSendMail::SetMailReceiver(const QString& value) { edtReceiver->setText(value); }
QString TdlgSendMail::MailSenderName() const { return edtSender->text(); }
// The leading :: is needed: without it the name would resolve to this method, which takes no
// argument.
QString TdlgSendMail::MailSenderLogin() const { return ::MailSenderLogin(edtSender->text()); }
QString TdlgSendMail::MailServer() const { return edtServer->text(); }

QString TdlgSendMail::MailSenderPassw() const {
  // The fallback password is given out only together with the fallback sender. Once the user
  // enters another address or types a password, the field's own text is returned, even if it is
  // empty.
  if (FUsingFallback && edtSenderPass->text().isEmpty() && edtSender->text() == FFallback.Sender)
    return FFallback.Password;
  return edtSenderPass->text();
}
