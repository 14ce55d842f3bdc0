/*
 * Checks a worker's name and password, or a scanned card, against stored procedures and hands back
 * the worker's id and rights. For a password the dialog first reads the stored salt, derives the
 * digest locally and sends the digest, so the same salt text must reach LoginPasswordDigest on
 * each path. One flag, set for the length of ShowAsLogin, picks between the queries that log in
 * and those that just confirm. The free functions do the same confirmation without a window, make
 * new salts and token digests, and empty login fields of other dialogs before reuse.
 */
#include "dialogs/d_login.h"

#include <QCryptographicHash>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

TdlgLogin* ProgramLoginDialog(const TWindowContext& context) {
  return SingleDialog<TdlgLogin>(context);
}

// The result is False for anything but mrOk, and then the session keeps its previous user. UserID
// and UserRights are read right after the accepted show, because the next use of the shared dialog
// overwrites them.
bool LoginAsProgramUser(const TWindowContext& context) {
  TdlgLogin* login = ProgramLoginDialog(context);
  login->SetMessageInfo({});
  if (login->ShowAsLogin() != mrOk) return false;
  login->RequireHost().Session().SetUser(login->UserID, login->UserRights);
  return true;
}

// Returns a default TWorkerIdentity unless CONFIRM_WORKER yields a row with STATUS 0. The work
// takes two queries on the caller's read transaction: the salt has to be known before the digest
// can be computed.
TWorkerIdentity ConfirmWorkerByPassword(TFbDatabase* database, TFbTransaction* read,
                                        const QString& login, const QString& password) {
  TWorkerIdentity who;
  if (login.isEmpty() || password.isEmpty()) return who;
  TFbQuery salt(database, read);
  salt.SetSQL(QStringLiteral("execute procedure GET_LOGIN_SALT(:USERNAME)"));
  salt.SetParam(QStringLiteral("USERNAME"), login);
  salt.ExecQuery();
  // An unknown login may give no row. The empty text then fails the format check in
  // LoginPasswordDigest, so the second query runs with an empty digest and its STATUS decides.
  const QString stored = salt.Eof() ? QString() : salt.Value(QStringLiteral("SALT")).toString();
  salt.Close();
  TFbQuery q(database, read);
  q.SetSQL(QStringLiteral(
      "select STATUS, WORKER_ID, RIGHTS from CONFIRM_WORKER(:USERNAME, :USERPASS, null)"));
  q.SetParam(QStringLiteral("USERNAME"), login);
  q.SetParam(QStringLiteral("USERPASS"), LoginPasswordDigest(password, stored));
  q.ExecQuery();
  if (!q.Eof() && q.Value(QStringLiteral("STATUS")).toInt() == 0)
    who = {true, q.Value(QStringLiteral("WORKER_ID")).toInt(),
           q.Value(QStringLiteral("RIGHTS")).toInt()};
  q.Close();
  return who;
}

// The iteration count and salt come from the stored text, so passwords saved with different counts
// keep working side by side. Changing the output length, the hash or the hex form would stop new
// digests from matching the stored ones.
QString LoginPasswordDigest(const QString& password, const QString& storedSalt) {
  // For example "pbkdf2_sha256$100000$00ff" splits into three parts: the scheme, 100000 iterations
  // and the two salt bytes 00 and ff. An empty text splits into a single part and is refused.
  const QStringList parts = storedSalt.split(QLatin1Char('$'));
  if (parts.size() != 3 || parts.at(0) != QLatin1String("pbkdf2_sha256")) return {};
  bool ok = false;
  const int iterations = parts.at(1).toInt(&ok);
  const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
  // A count that is not a number, is zero or negative, or a salt without hex digits gives an empty
  // digest instead of a weakly derived one.
  if (!ok || iterations <= 0 || salt.isEmpty()) return {};
  const QByteArray pass = password.toUtf8();
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof out,
                        out) != 1)
    return {};
  // The 32 bytes become 64 lower-case hex digits.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

// Builds the text that LoginPasswordDigest parses, so the two must change together. With 100000
// iterations the result is "pbkdf2_sha256$100000$" followed by 32 hex digits for the 16 random
// bytes.
QString NewLoginSalt(int iterations) {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1)
    throw std::runtime_error("no random bytes for a password salt");
  return QStringLiteral("pbkdf2_sha256$%1$").arg(iterations) +
         QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(salt), sizeof salt).toHex());
}

// No salt is mixed in, so equal tokens give equal digests and one can be compared with a stored
// value directly.
QString WorkerTokenDigest(const QString& token) {
  return QString::fromLatin1(
      QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

TdlgLogin::TdlgLogin(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgLogin"));
  setWindowTitle(QStringLiteral("Авторизація"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  lblInfo = new QLabel(ClientArea());
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  lblInfo->hide();
  layout->addWidget(lblInfo);
  layout->addStretch(1);  // the fields stay at the bottom when the dialog grows
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Ім'я користувача:"), ClientArea()), 0, 0);
  edtUsername = new QLineEdit(ClientArea());
  edtUsername->setObjectName(QStringLiteral("edtUsername"));
  grid->addWidget(edtUsername, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Пароль доступу:"), ClientArea()), 1, 0);
  edtPassword = new QLineEdit(ClientArea());
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  // Typed characters show as "*", whatever the style would draw.
  edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  grid->addWidget(edtPassword, 1, 1);
  layout->addLayout(grid);
  btnOK->setToolTip(QStringLiteral("Застосувати"));
  // Both fields drive the same check, so OK follows whichever of them was changed last.
  connect(edtUsername, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  connect(edtPassword, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  // Enter in the password field does nothing while the name is empty, since OK is disabled then.
  connect(edtPassword, &QLineEdit::returnPressed, this, [this] {
    if (btnOK->isEnabled()) btnOKClick();
  });
  resize(320, 170);
}

TdlgLogin::~TdlgLogin() = default;

// Prepares the five queries once on the host's read transaction; later uses just set parameters
// and run them. The host must exist by now, as RequireHost is asked for its database.
void TdlgLogin::FormCreate() {
  TWindowHost* main = &RequireHost();
  fspSalt = new TFbQuery(main->fdbMain(), main->ftrRead(), this);
  fspSalt->setObjectName(QStringLiteral("fspSalt"));
  fspSalt->SetSQL(QStringLiteral("EXECUTE PROCEDURE GET_LOGIN_SALT (:USERNAME)"));
  fspLogin = new TFbQuery(main->fdbMain(), main->ftrRead(), this);
  fspLogin->setObjectName(QStringLiteral("fspLogin"));
  fspLogin->SetSQL(QStringLiteral("EXECUTE PROCEDURE LOGIN_USER_BY_CREDS (:USERNAME, :USERPASS)"));
  fspWorkerSession = new TFbQuery(main->fdbMain(), main->ftrRead(), this);
  fspWorkerSession->setObjectName(QStringLiteral("fspWorkerSession"));
  fspWorkerSession->SetSQL(QStringLiteral("EXECUTE PROCEDURE GET_WORKER_SESSION (:CARD_NO)"));
  fspConfirm = new TFbQuery(main->fdbMain(), main->ftrRead(), this);
  fspConfirm->setObjectName(QStringLiteral("fspConfirm"));
  // WORKER_ID is renamed to USERID so that btnOKClick can read this query and fspLogin by the same
  // column names. The card query below keeps WORKER_ID, the name ScanDocumentCode reads.
  fspConfirm->SetSQL(
      QStringLiteral("SELECT STATUS, WORKER_ID AS USERID, RIGHTS FROM CONFIRM_WORKER (:USERNAME, "
                     ":USERPASS, NULL)"));
  fspConfirmCard = new TFbQuery(main->fdbMain(), main->ftrRead(), this);
  fspConfirmCard->setObjectName(QStringLiteral("fspConfirmCard"));
  fspConfirmCard->SetSQL(QStringLiteral(
      "SELECT STATUS, WORKER_ID, RIGHTS FROM CONFIRM_WORKER (NULL, NULL, :CARD_NO)"));
  TfrmParentDlg::FormCreate();
}

// The flag holds just while the dialog is open, so a later plain ShowModal goes back to the
// confirming queries.
int TdlgLogin::ShowAsLogin() {
  fLogsIn = true;
  const int result = ShowModal();
  fLogsIn = false;
  return result;
}

// Shows or hides the message and fits the height to it. Without text the height returns to 170,
// the constructor's value.
void TdlgLogin::SetMessageInfo(const QString& text) {
  fMessageInfo = text;
  lblInfo->setText(text);
  lblInfo->setVisible(!text.isEmpty());
  if (text.isEmpty()) {
    resize(width(), 170);
  } else {
    // The width is fixed before the height is asked for, because wrapped text needs a known width.
    // In a dialog 320 wide the label gets 300, and a text 32 high there makes the dialog 32 + 175
    // = 207 high.
    lblInfo->setFixedWidth(width() - 20);
    resize(width(), lblInfo->heightForWidth(width() - 20) + 175);
  }
}

// Either pointer may be null. The login survives when it equals the current user's LOGIN, ignoring
// case and outer spaces: " Ivan " stays for "IVAN". Without a user, database or read transaction
// there is no own name to compare with, so the field is cleared.
void ForgetOthersCredentials(const TWindowContext& context, QLineEdit* login, QLineEdit* password) {
  if (password) password->clear();
  if (!login || login->text().isEmpty()) return;
  const int user = context.Host ? context.Session().UserID() : -1;
  const QString own =
      user > 0 && context.Database && context.Read
          ? TFbQuery::SelectValue(context.Database, context.Read,
                                  QStringLiteral("select LOGIN from R_WORKERS where ID = :ID"),
                                  {{QStringLiteral("ID"), user}})
                .toString()
          : QString();
  if (own.isEmpty() || login->text().trimmed().compare(own.trimmed(), Qt::CaseInsensitive) != 0)
    login->clear();
}

void TdlgLogin::FormShow() {
  TfrmParentDlg::FormShow();
  // The last user name stays filled in between uses; a password never does.
  edtPassword->clear();
  // Set explicitly, because clearing a field that is already empty sends no textChanged and
  // UpdateOK would not run.
  btnOK->setEnabled(false);
  if (edtUsername->text().isEmpty())
    edtUsername->setFocus();
  else
    edtPassword->setFocus();
}

void TdlgLogin::UpdateOK() {
  btnOK->setEnabled(!edtUsername->text().isEmpty() && !edtPassword->text().isEmpty());
}

bool TdlgLogin::FormKeyUp(QKeyEvent* event) {
  // Ctrl+Enter checks the credentials even while OK is disabled (the base routes it here).
  return TfrmParentDlg::FormKeyUp(event);
}

// Reads the salt, derives the digest and runs the query for the current mode. The base handler is
// called for status 0 alone; any other status leaves the dialog open and UserID and UserRights as
// they were.
void TdlgLogin::btnOKClick() {
  fspSalt->SetParam(QStringLiteral("USERNAME"), edtUsername->text());
  fspSalt->ExecQuery();
  const QVariant salt = fspSalt->Value(QStringLiteral("SALT"));
  fspSalt->Close();
  // An unknown login has no salt: an empty digest, and the database answers "unknown user".
  const QString digest =
      salt.isNull() ? QString() : LoginPasswordDigest(edtPassword->text(), salt.toString());
  TFbQuery* check = fLogsIn ? fspLogin : fspConfirm;
  check->SetParam(QStringLiteral("USERNAME"), edtUsername->text());
  check->SetParam(QStringLiteral("USERPASS"), digest);
  check->ExecQuery();
  // The values are copied out before Close, since the switch below runs after the query has ended.
  const int status = check->Value(QStringLiteral("STATUS")).toInt();
  const int userId = check->Value(QStringLiteral("USERID")).toInt();
  const int rights = check->Value(QStringLiteral("RIGHTS")).toInt();
  check->Close();
  switch (status) {
    case 0:
      UserID = userId;
      UserRights = rights;
      TfrmParentDlg::btnOKClick();
      break;
    case 1:
      ShowError(QStringLiteral("Невірне ім'я користувача"));
      break;
    case 2:
      ShowError(QStringLiteral("Невірний пароль"));
      break;
    case 3:
      ShowError(QStringLiteral("Обліковий запис неактивний"));
      break;
    default:
      break;
  }
}

// Accepts a worker by card while the dialog is open. Codes of a type other than 13 are ignored,
// and so is a card whose STATUS is not 0, without a message.
void TdlgLogin::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType != 13) return;
  // The card carries a random number that the database resolves to the worker.
  TFbQuery* check = fLogsIn ? fspWorkerSession : fspConfirmCard;
  check->SetParam(QStringLiteral("CARD_NO"), id);
  check->ExecQuery();
  const int status = check->Value(QStringLiteral("STATUS")).toInt();
  const int rights = check->Value(QStringLiteral("RIGHTS")).toInt();
  const int workerId = check->Value(QStringLiteral("WORKER_ID")).toInt();
  check->Close();
  if (status != 0) return;
  UserID = workerId;
  UserRights = rights;
  SetMessageInfo(QString());
  // Closes the dialog directly: btnOKClick would check the name and password fields, which a card
  // user leaves empty.
  SetModalResult(mrOk);
}
