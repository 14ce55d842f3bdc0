/*
 * Sends one letter to the ticked clients of an editable list. InitializeForm loads the worker's
 * account into the input fields; ticks are kept as a set of client IDs that differ from the
 * default. btnStartClick turns the ticked rows into a list of distinct addresses, has the worker
 * log in, stores a changed account and hands message, account and list to the queue. The queue
 * answers through LetterDone and, at the end, SendingFinished, which builds the report from
 * FFailed and FSkipped; both are reset at each start.
 */
#include "f_massendmail.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "dialogs/d_login.h"
#include "link/u_mailsecret.h"
#include "link/u_sendmail.h"
#include "main/f_parentmain.h"
#include "session/u_connectsettings.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_marketing.h"
#include "u_massmailqueue.h"
#include "widgets/u_messages.h"

namespace {

// Shared by the list query and the single-row refresh, so both yield the same columns. The
// trailing blank is needed because a "where" is appended directly.
const QString kClientColumns = QStringLiteral(
    "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, MEM_DATE, CODE_EAN8 from R_CONTRAGENTS ");
// Must equal the field name of the check box column in Decl(), which shows this calculated field.
const QString kSendMail = QStringLiteral("SENDMAIL");

}  // namespace

// Each noun form carries its own leading blank, so it joins the number directly: 1 лист, 3 листи,
// 11 листів, 21 лист.
QString SentLettersText(int n) {
  return QStringLiteral("Надіслано ") + QString::number(n) +
         PluralUk(n, QStringLiteral(" лист"), QStringLiteral(" листи"), QStringLiteral(" листів"));
}

// The domain is checked before guessing, so a half-typed sender such as a bare name, or one that
// ends in "@", yields an empty text and not a made-up server.
QString SmtpServerForAddress(const QString& sender) {
  const QString address = MailAddressPart(sender);
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  if (at < 0 || address.mid(at + 1).trimmed().isEmpty()) return QString();
  return GuessSmtpServer(address);
}

bool IsMailAddress(const QString& address) {
  static const QRegularExpression re(
      QStringLiteral(R"(^[^@\s,;<>"]+@[^@\s,;<>"]+\.[^@\s,;<>".]+$)"));
  return re.match(address.trimmed()).hasMatch();
}

// Built on the first call and then shared by reference. The grid is editable, so addresses can be
// corrected in place and go to R_CONTRAGENTS through UpdateSQL. SENDMAIL is absent from the SQL
// because it is calculated; its column is read-only since the click handler in the constructor
// flips the tick, not a cell editor.
const TListWindowDecl& TfrmMassSendMail::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmMassSendMail"),
      .DocumentType = 56,
      .Title = QStringLiteral("Поштова розсилка"),
      // Deleted counterparties get no letters.
      .DataSets = {{.Name = QStringLiteral("fdsClientList"),
                    .SelectSQL = kClientColumns +
                                 QStringLiteral(
                                     "where CTYPE in (3, 4, 5) and DELETED = 0 order by ALIAS, ID"),
                    .UpdateSQL = QStringLiteral(
                        "update R_CONTRAGENTS set NAME = :NAME, ALIAS = :ALIAS, ADRESS = :ADRESS, "
                        "PHONE = :PHONE, PHAX = :PHAX, EMAIL = :EMAIL, MEM_DATE = :MEM_DATE, "
                        "CODE_EAN8 = :CODE_EAN8 where ID = :OLD_ID"),
                    .RefreshSQL = kClientColumns + QStringLiteral("where ID = :ID"),
                    .KeyField = QStringLiteral("ID")}},
      .Grids = {{.Name = QStringLiteral("edbClientList"),
                 .DataSet = QStringLiteral("fdsClientList"),
                 .Columns = {{.Field = "ID",
                              .Caption = "Ідентифікатор",
                              .DefaultVisible = false,
                              .Visible = false,
                              .ReadOnly = true},
                             {.Field = "NAME",
                              .Caption = "Офіційна назва",
                              .Width = 200,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "ALIAS", .Caption = "Робоча назва", .Width = 200},
                             {.Field = "ADRESS",
                              .Caption = "Адреса",
                              .Width = 200,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "PHONE", .Caption = "Телефон", .Width = 120},
                             {.Field = "PHAX",
                              .Caption = "Факс",
                              .Width = 120,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "EMAIL", .Caption = "Е-пошта", .Width = 180},
                             {.Field = "MEM_DATE",
                              .Caption = "Пам'ятна дата",
                              .Width = 90,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "CODE_EAN8",
                              .Caption = "Код",
                              .Width = 90,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "SENDMAIL",
                              .Caption = "Відправити",
                              .Width = 70,
                              .CheckBox = true,
                              .ReadOnly = true}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmMassSendMail::TfrmMassSendMail(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Kept as a function and called at each use, so a replacement assigned after construction takes
  // effect in LoadAccount and SaveAccount.
  MailSecret = [] { return InstallationMailSettings().Secret; };
  Declare(Decl());
  fdsClientList = DeclaredDataSet(QStringLiteral("fdsClientList"));
  edbClientList = DeclaredGrid(QStringLiteral("edbClientList"));
  // The tick is the list's own: it never reaches the counterparty.
  fdsClientList->AddCalculatedField(kSendMail, [this](const TFbDataSet& ds, int row) {
    const bool hasMail =
        !ds.Value(row, ds.FieldIndex(QStringLiteral("EMAIL"))).toString().trimmed().isEmpty();
    const bool toggled =
        FToggled.contains(ds.Value(row, ds.FieldIndex(QStringLiteral("ID"))).toInt());
    // The tick is the default (has an address) flipped when the ID is in FToggled. With an
    // address: 1, after a toggle 0. Without one: 0, after a toggle 1; btnStartClick then counts
    // such a row as skipped. Since the default follows the row's address, entering one ticks an
    // untouched client.
    return QVariant(hasMail != toggled ? 1 : 0);
  });
  // Clicks in other columns must leave the tick alone, and RecNo() names a usable row only while
  // the set is open and not empty.
  connect(edbClientList->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    if (edbClientList->CurrentField() == kSendMail && fdsClientList->Active() &&
        !fdsClientList->IsEmpty())
      ToggleSendMail(fdsClientList->RecNo());
  });

  auto* panel = new QWidget(ContentArea());
  panel->setObjectName(QStringLiteral("pnlMail"));
  auto* form = new QFormLayout(panel);
  edtSubject = new QLineEdit(panel);
  edtSubject->setObjectName(QStringLiteral("edtSubject"));
  memText = new QPlainTextEdit(panel);
  memText->setObjectName(QStringLiteral("memText"));
  chbAttach = new QCheckBox(QStringLiteral("Прикріпити файл "), panel);
  chbAttach->setObjectName(QStringLiteral("chbAttach"));
  chbChangeSettings = new QCheckBox(QStringLiteral("Змінити налаштування"), panel);
  chbChangeSettings->setObjectName(QStringLiteral("chbChangeSettings"));
  grpSettings = new QGroupBox(panel);
  grpSettings->setObjectName(QStringLiteral("grpSettings"));
  auto* account = new QFormLayout(grpSettings);
  edtSender = new QLineEdit(grpSettings);
  edtSender->setObjectName(QStringLiteral("edtSender"));
  edtPassword = new QLineEdit(grpSettings);
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtServer = new QLineEdit(grpSettings);
  edtServer->setObjectName(QStringLiteral("edtServer"));
  account->addRow(QStringLiteral("Відправник"), edtSender);
  account->addRow(QStringLiteral("Пароль"), edtPassword);
  account->addRow(QStringLiteral("Сервер"), edtServer);
  btnStart = new QPushButton(QStringLiteral("Розпочати розсилку"), panel);
  btnStart->setObjectName(QStringLiteral("btnStart"));
  pbSending = new QProgressBar(panel);
  pbSending->setObjectName(QStringLiteral("pbSending"));
  pbSending->setVisible(false);
  form->addRow(QStringLiteral("Тема листа"), edtSubject);
  form->addRow(QStringLiteral("Текст листа"), memText);
  form->addRow(chbAttach);
  form->addRow(new QLabel(QStringLiteral("Список одержувачів"), panel));
  form->addRow(chbChangeSettings);
  form->addRow(grpSettings);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnStart);
  buttons->addWidget(pbSending, 1);
  form->addRow(buttons);
  ContentArea()->layout()->addWidget(panel);

  FQueue = new TMassMailQueue(this);
  connect(FQueue, &TMassMailQueue::LetterDone, this, &TfrmMassSendMail::LetterDone);
  connect(FQueue, &TMassMailQueue::Finished, this, &TfrmMassSendMail::SendingFinished);
  // The check boxes use clicked, not toggled: clicked is not emitted by setChecked, so
  // chbAttachClick can take its tick back without calling itself again.
  connect(chbChangeSettings, &QCheckBox::clicked, this, [this] { chbChangeSettingsClick(); });
  connect(chbAttach, &QCheckBox::clicked, this, [this](bool checked) { chbAttachClick(checked); });
  connect(edtSender, &QLineEdit::editingFinished, this, [this] { edtSenderExit(); });
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  chbChangeSettingsClick();
}

// Runs before the base destructors, which delete the queue as a Qt child of this window.
TfrmMassSendMail::~TfrmMassSendMail() {
  // Letters not begun yet stay unsent; the queue joins its workers.
  if (FQueue) FQueue->Cancel();
}

void TfrmMassSendMail::InitializeForm() {
  TfrmParentChild::InitializeForm();
  LoadAccount();
}

bool TfrmMassSendMail::Sending() const { return FQueue && FQueue->Running(); }

bool TfrmMassSendMail::SendMailChecked(int row) const {
  return fdsClientList->Value(row, fdsClientList->FieldIndex(kSendMail)).toInt() == 1;
}

// Flips by client ID, not by row number, so a tick survives a changed row order. A second call
// removes the ID again and restores the default. No field was edited, so RowChanged is emitted by
// hand to tell the views that the calculated value is new.
void TfrmMassSendMail::ToggleSendMail(int row) {
  if (row < 0 || row >= fdsClientList->RecordCount()) return;
  const int id = fdsClientList->Value(row, fdsClientList->FieldIndex(QStringLiteral("ID"))).toInt();
  if (!FToggled.remove(id)) FToggled.insert(id);
  emit fdsClientList->RowChanged(row);
}

void TfrmMassSendMail::LoadAccount() {
  TFbQuery q(Context().Database, Context().Read);
  // The database gives the mail password to its own worker's attachment only.
  q.SetSQL(
      QStringLiteral("select EMAIL, OWN_MAIL_PASSWORD(ID) as EMAILPASS, EMAILSMTP from R_WORKERS "
                     "where ID = :WID"));
  q.SetParam(QStringLiteral("WID"), Context().Main->Session().UserID());
  q.ExecQuery();
  // Without a stored sender address the password and server are not taken over either, and the
  // fields stay as they were.
  if (!q.Eof() && !q.FieldByName(QStringLiteral("EMAIL")).IsNull()) {
    edtSender->setText(q.FieldByName(QStringLiteral("EMAIL")).AsString());
    QString password;
    const QString stored = q.FieldByName(QStringLiteral("EMAILPASS")).AsString();
    // A stored password may fail to decrypt by a false result or by an exception. Either way the
    // field is left blank and the window still opens with address and server filled.
    try {
      if (!DecryptMailPassword(stored, MailSecret(), password)) password.clear();
    } catch (const std::exception&) {
      password.clear();  // no secret to read it with: the user types it again
    }
    edtPassword->setText(password);
    edtServer->setText(q.FieldByName(QStringLiteral("EMAILSMTP")).AsString());
  }
  q.Close();
}

// The fields are only locked, not ignored: a mailing started with the box unticked still uses
// their contents. The box also decides whether btnStartClick calls SaveAccount.
void TfrmMassSendMail::chbChangeSettingsClick() {
  const bool on = chbChangeSettings->isChecked();
  edtSender->setEnabled(on);
  edtPassword->setEnabled(on);
  edtServer->setEnabled(on);
  if (on) edtSender->setFocus();
}

// Fills only an empty field, so a server that was typed or loaded is kept.
void TfrmMassSendMail::edtSenderExit() {
  if (edtServer->text().isEmpty()) edtServer->setText(SmtpServerForAddress(edtSender->text()));
}

// Qt has already changed the tick when this runs. A cancelled file choice therefore falls through
// to the same reset as unticking. Only the path is remembered; the content is read in
// btnStartClick, so later changes to the file are still sent.
void TfrmMassSendMail::chbAttachClick(bool checked) {
  if (checked) {
    const QString chosen =
        ChooseOpenFile(QString(), QString(), QStringLiteral("Всі файли (*.*)"), this);
    if (!chosen.isEmpty()) {
      FAttachFileName = chosen;
      chbAttach->setText(QStringLiteral("Прикріпити файл ") + QFileInfo(chosen).fileName());
      return;
    }
  }
  FAttachFileName.clear();
  chbAttach->setChecked(false);
  chbAttach->setText(QStringLiteral("Прикріпити файл "));
}

// True means that the mailing may go on, which includes the case without a key: the password is
// then not stored, only a warning is shown. False means nothing was saved and the user has been
// told. Without a key "stored" stays empty, so the update also removes a password kept earlier.
bool TfrmMassSendMail::SaveAccount() {
  const QString typed = edtPassword->text();
  QString stored;
  // Without the installation's key a password cannot be kept protected: the address and the
  // server are saved, no password is kept, and this mailing still goes with the typed one.
  const bool keepPassword = !MailSecret().isEmpty();
  if (keepPassword) {
    try {
      stored = EncryptMailPassword(typed, MailSecret());
    } catch (const std::exception& e) {
      LogLine(llError, QStringLiteral("Mail account of worker %1 not saved: %2")
                           .arg(Context().Main->Session().UserID())
                           .arg(QString::fromUtf8(e.what())));
      ShowError(QStringLiteral("Налаштування відправника не збережено. Розсилку не розпочато."),
                this);
      return false;
    }
  } else if (!typed.isEmpty()) {
    LogLine(llWarn, QStringLiteral("Mail password of worker %1 not kept: no mail.secret is set "
                                   "in /etc/korvena/korvena.yaml")
                        .arg(Context().Main->Session().UserID()));
    ShowWarning(
        QStringLiteral("Пароль відправника не збережено: в установці не задано ключ для зберігання "
                       "паролів пошти (параметр secret у розділі mail файлу "
                       "/etc/korvena/korvena.yaml). Адресу та сервер збережено, розсилка йде з "
                       "введеним паролем; наступного разу введіть його знову."),
        this);
  }
  try {
    // The commit is inside the try as well, so its failure is reported like a failed update and
    // stops the mailing.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(
        QStringLiteral("update R_WORKERS set EMAIL = :EMAIL, EMAILPASS = :EPASS, EMAILSMTP = "
                       ":ESMTP where ID = :WID"));
    q.SetParam(QStringLiteral("EMAIL"), edtSender->text().trimmed());
    // An empty password removes the stored one (the database keeps it on NULL).
    q.SetParam(QStringLiteral("EPASS"),
               stored.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(stored));
    q.SetParam(QStringLiteral("ESMTP"), edtServer->text().trimmed());
    q.SetParam(QStringLiteral("WID"), Context().Main->Session().UserID());
    q.ExecQuery();
    scope.Commit();
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Налаштування відправника не збережено. Розсилку не розпочато.\n") +
                  e.ForUser(),
              this);
    return false;
  }
  return true;
}

// The order matters: recipients and attachment are checked first, as they change nothing and may
// end the attempt; then comes the login, then the saving of the account, and the queue starts
// last.
void TfrmMassSendMail::btnStartClick() {
  if (Sending()) return;
  // Writes a cell edit still in progress, so an address just typed is used.
  if (fdsClientList->State() != TFbDataSetState::Browse) fdsClientList->Post();
  const QString sender = edtSender->text().trimmed();
  const QString server = edtServer->text().trimmed();
  if (sender.isEmpty() || server.isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть відправника та сервер пошти (\"Змінити налаштування\")."),
                this);
    return;
  }
  // Ticked clients without a usable address are left out and counted.
  QList<TMassMailLetter> letters;
  // Addresses are compared in lower case. Two ticked clients whose addresses differ only in case
  // give one letter, under the ID of the first row, and the second is not counted as skipped.
  QSet<QString> seen;
  int skipped = 0;
  // The loop below runs to RecordCount(), so rows not loaded yet would get no letter.
  fdsClientList->FetchAll();
  const int emailField = fdsClientList->FieldIndex(QStringLiteral("EMAIL"));
  const int idField = fdsClientList->FieldIndex(QStringLiteral("ID"));
  for (int row = 0; row < fdsClientList->RecordCount(); ++row) {
    if (!SendMailChecked(row)) continue;
    const QString to = fdsClientList->Value(row, emailField).toString().trimmed();
    if (!IsMailAddress(to)) {
      ++skipped;
      continue;
    }
    if (seen.contains(to.toLower())) continue;  // one letter per address
    seen.insert(to.toLower());
    letters.append({fdsClientList->Value(row, idField).toInt(), to});
  }
  if (letters.isEmpty()) {
    ShowWarning(QStringLiteral("Немає жодного позначеного одержувача з адресою електронної пошти."),
                this);
    return;
  }
  TMimeMessage message;
  message.From = sender;
  message.Subject = edtSubject->text();
  // The typed text is the letter's HTML body, so that a letter typed with markup arrives
  // formatted.
  message.HTMLBody = memText->toPlainText();
  if (!FAttachFileName.isEmpty()) {
    QFile f(FAttachFileName);
    if (!f.open(QIODevice::ReadOnly)) {
      ShowError(QStringLiteral("Не вдалося прочитати файл вкладення %1: %2")
                    .arg(FAttachFileName, f.errorString()),
                this);
      return;
    }
    TMimeAttachment a;
    a.FileName = QFileInfo(FAttachFileName).fileName();
    // The type comes from the extension alone; Qt gives application/octet-stream for one it does
    // not know.
    a.ContentType = QMimeDatabase()
                        .mimeTypeForFile(FAttachFileName, QMimeDatabase::MatchExtension)
                        .name()
                        .toLatin1();
    a.Data = f.readAll();
    message.Attachments.append(a);
  }

  // The sender proves himself before his account changes or a letter goes.
  TdlgLogin* login = ProgramLoginDialog(Context());
  login->SetMessageInfo(QString());
  // Reset before showing, so the comparison below can pass only with an ID set by this login, not
  // with one left from an earlier use of the dialog.
  login->UserID = -1;
  login->UserRights = -1;
  if (login->ShowModal() != mrOk) return;
  // A correct login of a different worker is refused too, since the account in the fields belongs
  // to the session's worker.
  if (login->UserID != Context().Main->Session().UserID()) {
    LogLine(llWarn,
            QStringLiteral("Mass mail refused: login of worker %1 in the session of worker %2")
                .arg(login->UserID)
                .arg(Context().Main->Session().UserID()));
    ShowError(QStringLiteral("Розсилку від свого імені може розпочати лише працівник, який зараз "
                             "працює в програмі."),
              this);
    return;
  }
  if (chbChangeSettings->isChecked() && !SaveAccount()) return;

  const TAppSettings* settings = Context().Settings();
  const int connections = MassMailConnections(settings);
  // The report state must be cleared before Start, because results of the new run are added to it
  // as they arrive.
  FFailed.clear();
  FSkipped = skipped;
  pbSending->setRange(0, int(letters.size()));
  pbSending->setValue(0);
  pbSending->setVisible(true);
  btnStart->setEnabled(false);
  LogLine(llInfo, QStringLiteral("Mass mail: %1 letters through at most %2 connections")
                      .arg(letters.size())
                      .arg(connections));
  // The password is taken from the field, not from the database, so a mailing works even when it
  // could not be stored.
  FQueue->Start(TMassMailAccount{server, sender, MailSenderLogin(sender), edtPassword->text()},
                message, letters, connections);
}

// The bar's maximum is the number of letters, so the count of finished ones serves directly as its
// value and the total is not needed.
void TfrmMassSendMail::LetterDone(const TMassMailResult& result, int done, int) {
  pbSending->setValue(done);
  if (!result.Sent) FFailed << result.To;
}

// The short text goes to the status bar, the longer one with addresses to a message box. With 21
// sent, 2 failed and 3 skipped the text reads "Надіслано 21 лист, не вдалося надіслати 2 листи,
// без адреси пропущено 3".
void TfrmMassSendMail::SendingFinished(int sent, int failed) {
  btnStart->setEnabled(true);
  pbSending->setVisible(false);
  QString text = SentLettersText(sent);
  if (failed > 0)
    text += QStringLiteral(", не вдалося надіслати ") + QString::number(failed) +
            PluralUk(failed, QStringLiteral(" лист"), QStringLiteral(" листи"),
                     QStringLiteral(" листів"));
  if (FSkipped > 0) text += QStringLiteral(", без адреси пропущено ") + QString::number(FSkipped);
  Context().Main->DrawStatusMessage(text);
  QString details = text;
  if (!FFailed.isEmpty()) {
    // Failures arrive in the order the connections finish, so they are sorted for reading. The
    // list is cut to keep the box small: 23 failures show 20 addresses and "...".
    FFailed.sort();
    details +=
        QStringLiteral(".\nНе надіслано на адреси:\n") + FFailed.mid(0, 20).join(QLatin1Char('\n'));
    if (FFailed.size() > 20) details += QStringLiteral("\n...");
  }
  if (failed > 0)
    ShowWarning(details, this);
  else
    ShowInformation(details, this);
}
