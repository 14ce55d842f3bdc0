#pragma once
// TdlgAddTimeBonus ("Нарахувати бонуси"): bonus hours added to a client's time account, with a
// reason, authorised by an administrator (rights 3 or more): by login and password, or by the
// administrator's worker card, which the session procedure accepts (no password is ever read).
// OK refuses, and stays open, without a client found by its card or without an administrator.
// AddTimeBonusCommand resets the dialog, shows it and writes the grant. Created once. Main
// thread only.

#include "forms/f_parentdlg.h"

class QLineEdit;
class TfrmParentMain;

// Seconds as whole hours, ":" and two-digit minutes; more than 24 hours stay hours ("25:00").
QString TimeHoursText(qint64 seconds);
// Text of whole hours; anything else (a fraction, a word) is 0.
int WholeHoursOf(const QString& text);
// The user a time receipt is made for: the logged-in user; 0 (refused) when nobody is.
int TimeReceiptUser(int mainUserId);

class TdlgAddTimeBonus : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgAddTimeBonus(const TWindowContext& context, QWidget* parent = nullptr);

  QString ClientCode;
  int ClientID = 0;
  int ClientAccID = 0;
  QString ClientName() const;
  QString ClientAcc() const;
  int BonusHours() const;
  QString BonusReason() const;
  // The administrator accepted by the last OK (user id and rights).
  int AdminID() const { return FAdminID; }

  // Clears every input: each use starts without client and administrator.
  void Reset();

  // A client card: the client with an active time tariff; other codes change nothing.
  void ScanBarcode(const QString& code) override;
  // An administrator's worker card (code type 13).
  void ScanDocumentCode(int codeType, qint64 id) override;

  QLineEdit* edtClientName = nullptr;
  QLineEdit* edtClientAcc = nullptr;
  QLineEdit* edtBonusHours = nullptr;
  QLineEdit* edtBonusReason = nullptr;
  QLineEdit* edtAdminName = nullptr;
  QLineEdit* edtAdminPass = nullptr;

 public slots:
  void btnOKClick() override;

 private:
  bool IdentifyAdmin();
  int FCardWorker = 0;
  int FCardRights = 0;
  int FAdminID = 0;
};

TdlgAddTimeBonus* dlgAddTimeBonus(const TWindowContext& context);

// "Нарахувати бонуси": shows the dialog and adds the hours on main's connection; true when the
// grant was written. A failed insert is shown and logged.
bool AddTimeBonusCommand(TfrmParentMain* main);

// "Розрахувати клієнта": the visit becomes a receipt (TIME_TO_CHECK) for the logged-in user of
// the main window's storage and cash desk; its id. Refused (message, 0) when nobody is logged
// in; EFbError of the procedure reaches the caller.
int TimeToCheckCommand(TfrmParentMain* main, int visitId);

// Stores file as the client's photo when it is an image (re-encoded as JPEG, which the window
// shows); false, with a message, for anything else.
bool StoreClientPhoto(TfrmParentMain* main, int clientId, const QString& file);
