#pragma once
// TdlgLogin: asks for a user name and password, or takes a scanned worker card, checks them
// in the database and returns the user's id and rights level. Made once per program, on first
// use, against the program that asks for it (ProgramLoginDialog), and reused.
//
// Passwords never travel or rest in the clear: the salt comes from GET_LOGIN_SALT, the
// client derives PBKDF2-HMAC-SHA256 and the database compares the hex digest.
//
// Shown by ShowModal, the dialog confirms an operation (CONFIRM_WORKER): the attachment's
// worker stays whoever the program shows. Only ShowAsLogin, for the steps that make the worker
// the program's user, logs them in (LOGIN_USER_BY_CREDS, GET_WORKER_SESSION).

#include "forms/f_parentdlg.h"
#include "session/u_workercard.h"

class QLabel;
class QLineEdit;
class TFbDatabase;
class TFbQuery;
class TFbTransaction;

class TdlgLogin : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgLogin(const TWindowContext& context, QWidget* parent = nullptr);
  ~TdlgLogin() override;

  void FormCreate() override;
  void ScanDocumentCode(int codeType, qint64 id) override;

  QString MessageInfo() const { return fMessageInfo; }
  void SetMessageInfo(const QString& text);

  // ShowModal that logs the accepted worker in, for a step that makes them the program's user.
  int ShowAsLogin();

  int UserID = -1;
  int UserRights = -1;

  QLabel* lblInfo = nullptr;
  QLineEdit* edtUsername = nullptr;
  QLineEdit* edtPassword = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  void UpdateOK();
  QString fMessageInfo;
  bool fLogsIn = false;
  TFbQuery* fspSalt = nullptr;
  TFbQuery* fspLogin = nullptr;
  TFbQuery* fspWorkerSession = nullptr;
  TFbQuery* fspConfirm = nullptr;
  TFbQuery* fspConfirmCard = nullptr;
};

// hex(PBKDF2-HMAC-SHA256(password, salt, iterations, 32)) for a stored salt text
// "pbkdf2_sha256$<iterations>$<salt hex>"; empty for a malformed salt.
QString LoginPasswordDigest(const QString& password, const QString& storedSalt);
// A worker's confirmation of one operation by login and password (CONFIRM_WORKER with the
// password's digest): the attachment's worker stays. An empty login or password never passes.
TWorkerIdentity ConfirmWorkerByPassword(TFbDatabase* database, TFbTransaction* read,
                                        const QString& login, const QString& password);
// Before a dialog that asks a login shows again: the password is never kept, and the login name
// only when it is the current user's own (a dialog made once and reused would otherwise hand
// the next person at the desk the previous one's name and password).
void ForgetOthersCredentials(const TWindowContext& context, QLineEdit* login, QLineEdit* password);
// A fresh stored salt text for a new password (16 random bytes); throws std::runtime_error
// when the system has no random bytes.
QString NewLoginSalt(int iterations = 100000);

// The form in which an access token reaches the database: lower-case hex SHA-256 of the
// token's UTF-8 text (S_WORKER_TOKENS keeps only that).
QString WorkerTokenDigest(const QString& token);

// The program's login dialog: made on first use against context's program, and made again
// when asked for by another program (a test's next main window) than the one it serves.
TdlgLogin* ProgramLoginDialog(const TWindowContext& context);

// The counter windows' login step: shows context's login dialog without a message and, when
// it is accepted, logs its worker in and makes them the program's user. False when cancelled.
bool LoginAsProgramUser(const TWindowContext& context);
