#pragma once
// TfrmMassSendMail ("Поштова розсилка", document type 56): one letter (subject, the typed text
// as its HTML body, an optional attached file) to every ticked client of the list that has an
// address, from the logged-in worker's own mail account (R_WORKERS email, emailpass, emailsmtp;
// the password is kept encrypted under the installation's mail secret, an older clear value is
// still read; without a secret no password is kept and the typed one serves the mailing).
// The sender proves himself in the login dialog before his account is saved or anything is
// sent; the letters go through TMassMailQueue with a bounded number of connections
// (Behaviour massmail.connections) and the window reports what was delivered and what failed
// once the last letter is done. Main thread only.
#include <QSet>

#include <functional>

#include "forms/f_parentchild.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDBGrid;
class TFbDataSet;
class TMassMailQueue;
struct TMassMailResult;

// "Надіслано 5 листів": the count with the noun by the Ukrainian rule.
QString SentLettersText(int n);
// The server for a sender address: the known domains' servers, else "smtp." + domain + ":587";
// empty for a text without "@" or without a domain.
QString SmtpServerForAddress(const QString& sender);
// A receiver address the letter may go to (one address with a local part and a domain).
bool IsMailAddress(const QString& address);

class TfrmMassSendMail : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmMassSendMail(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmMassSendMail() override;

  static const TListWindowDecl& Decl();

  void InitializeForm() override;

  QString MailAttachFileName() const { return FAttachFileName; }
  bool SendMailChecked(int row) const;
  void ToggleSendMail(int row);
  bool Sending() const;

  void chbChangeSettingsClick();
  void chbAttachClick(bool checked);
  void edtSenderExit();
  void btnStartClick();

  // The key of the workers' stored mail passwords (the installation's mail secret).
  std::function<QString()> MailSecret;

  TFbDataSet* fdsClientList = nullptr;
  TDBGrid* edbClientList = nullptr;
  QLineEdit* edtSubject = nullptr;
  QPlainTextEdit* memText = nullptr;
  QCheckBox* chbAttach = nullptr;
  QCheckBox* chbChangeSettings = nullptr;
  QGroupBox* grpSettings = nullptr;
  QLineEdit* edtSender = nullptr;
  QLineEdit* edtPassword = nullptr;
  QLineEdit* edtServer = nullptr;
  QPushButton* btnStart = nullptr;
  QProgressBar* pbSending = nullptr;

 private:
  void LoadAccount();
  bool SaveAccount();
  void LetterDone(const TMassMailResult& result, int done, int total);
  void SendingFinished(int sent, int failed);

  QString FAttachFileName;
  // Clients whose tick differs from its default (ticked when the client has an address).
  QSet<int> FToggled;
  TMassMailQueue* FQueue = nullptr;
  QStringList FFailed;
  int FSkipped = 0;
};
