#pragma once
// The mail compose dialog: receiver, subject, body, one attachment and the sender's SMTP
// account, which is kept per worker in R_WORKERS (the password encrypted under the
// installation's secret). A worker without an account is offered the installation's
// fallback account, whose password never enters a field the user could read. The secret and
// the fallback account are installation settings (InstallationMailSettings).
#include <QString>

#include "forms/f_parentdlg.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TFbDatabase;
class TFbQuery;
class TFbTransaction;

struct TFallbackMailAccount {
  QString Sender;    // "name <address>" or an address
  QString Password;  // a setting of the installation
  QString Server;    // "host:587"
};

class TdlgSendMail : public TfrmParentDlg {
  Q_OBJECT
 public:
  TdlgSendMail(const TWindowContext& context, TFbDatabase* database,
               TFbTransaction* writeTransaction, int userID, const TFallbackMailAccount& fallback,
               const QString& installationSecret, QWidget* parent = nullptr);

  QString MailSubject() const;
  void SetMailSubject(const QString& value);
  QString MailHTMLBody() const;
  void SetMailHTMLBody(const QString& value);
  QString MailAttachFileName() const { return FAttachFileName; }
  void SetMailAttachFileName(const QString& value);
  QString MailReceiver() const;
  void SetMailReceiver(const QString& value);
  QString MailSenderName() const;
  QString MailSenderLogin() const;
  QString MailSenderPassw() const;
  QString MailServer() const;

  // The file chooser (dlgOpen); tests replace it. Returns the chosen path, empty when cancelled.
  std::function<QString()> dlgOpen;

  QLineEdit* edtReceiver;
  QLineEdit* edtSubject;
  QTextEdit* memBody;
  QCheckBox* chbAttach;
  QCheckBox* chbChangeSettings;
  QGroupBox* grpSettings;
  QLineEdit* edtSender;
  QLineEdit* edtSenderPass;
  QLineEdit* edtServer;
 public slots:
  // Stores the account when asked to, then closes with OK.
  void btnOKClick() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadAccount();
  void chbChangeSettingsClick();
  void edtSenderExit();
  void chbAttachClick(bool checked);

  TFbDatabase* FDatabase;
  TFbTransaction* FWriteTransaction;
  int FUserID;
  TFallbackMailAccount FFallback;
  QString FSecret;
  bool FShown = false;
  bool FAutoSetFileName = false;
  QString FAttachFileName;
  bool FUsingFallback = false;
  QString FLoadedPassword;  // the stored password as loaded: unchanged, it is not written again
  TFbQuery* fbqMailParams;
};
