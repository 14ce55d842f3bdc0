#pragma once
// TdlgPayment: creates or edits one money movement (an M_MONEY row) between an internal and an
// external counterparty, and books it: the database books a row when its COMMITED flag becomes
// 1. Saving is one transaction: a new payment is inserted and booked, an edited one un-booked,
// changed and booked again, and the settlement procedures run with it when ZeroCalcs is
// ticked; on failure nothing of it is stored, the booking stays as it was, the error is logged
// and shown, and the dialog stays open. Amounts are TDecimal, read and shown one way
// (u_moneyinput.h).
//
// Created once. Setting PaymentID starts a call: a negative value resets every property to its
// default and takes a new id; a stored id reads the whole row (date and accounts included).
// Main thread only.

#include <QDate>

#include <functional>

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;

class TdlgPayment : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPayment(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;

  int PaymentID() const { return FPaymentID; }
  void SetPaymentID(int id);
  bool IsNew() const { return FNew; }

  int SenderID() const { return FSenderID; }
  void SetSenderID(int id);
  int ReceiverID() const { return FReceiverID; }
  void SetReceiverID(int id);
  int SenderBank() const { return FSenderBank; }
  void SetSenderBank(int id);
  int ReceiverBank() const { return FReceiverBank; }
  void SetReceiverBank(int id);
  TDecimal Summ() const { return FSumm; }
  void SetSumm(const TDecimal& value);
  QString Reason() const { return FReason; }
  void SetReason(const QString& value);
  QString PayNumber() const { return FPayNumber; }
  void SetPayNumber(const QString& value);
  bool Incoming() const { return FIncoming; }
  void SetIncoming(bool value);
  int PayForm() const { return FPayForm; }
  void SetPayForm(int value);
  int PayType() const { return FPayType; }
  void SetPayType(int value);
  int Currency() const { return FCurrency; }
  void SetCurrency(int value);
  TDecimal Cource() const { return FCource; }
  void SetCource(const TDecimal& value);
  QDate PayDate() const { return FPayDate; }
  void SetPayDate(const QDate& value);
  int UserID() const { return FUserID; }
  void SetUserID(int value) { FUserID = value; }
  // The selected account's id, -1 when none is selected.
  int DtID() const;
  void SetDtID(int id);
  int KtID() const;
  void SetKtID(int id);
  // Writes that belong with the payment (a link to the document it pays): run in the saving
  // transaction with its id, after its row is written and before it is booked (the database
  // refuses links to a booked payment), so they commit or fail with it. Reset by
  // SetPaymentID; callers set it after.
  std::function<void(class TFbQuery& query, int paymentId)> WithSave;
  bool ZeroCalcs() const { return FZeroCalcs; }
  void SetZeroCalcs(bool value);

  QLineEdit* edeSender = nullptr;
  QLineEdit* edeReceiver = nullptr;
  QToolButton* btnSender = nullptr;
  QToolButton* btnReceiver = nullptr;
  QToolButton* btnSendBank = nullptr;
  QToolButton* btnRecvBank = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtReason = nullptr;
  QLineEdit* edtNumber = nullptr;
  QCheckBox* chbIncoming = nullptr;
  QCheckBox* chbOutcoming = nullptr;
  QComboBox* cmbPayform = nullptr;
  QComboBox* cmbPayType = nullptr;
  QComboBox* cmbCurrency = nullptr;
  QLineEdit* edtCource = nullptr;
  QDateEdit* dtpPayDate = nullptr;
  QComboBox* cmbDt = nullptr;
  QComboBox* cmbKt = nullptr;
  QCheckBox* chbZeroCalcs = nullptr;

 public slots:
  void btnOKClick() override;
  void edtSummChange();
  void edtCourceChange();
  void chbIncomingClick();
  void chbOutcomingClick();
  // Each side's counterparty and bank pickers.
  void btnSenderClick();
  void btnReceiverClick();
  void btnSendBankClick();
  void btnRecvBankClick();

 private:
  void FillAccounts();
  void SetSide(int id, int& field, QLineEdit* editor, bool sender);
  void ShowBankHint(QToolButton* button, int bank);
  void PickBank(bool sender);
  void PickCounterparty(bool sender);
  // Applies the amount editor's text to target ("." becomes ",", a trailing "," ignored).
  void ReadAmount(QLineEdit* editor, TDecimal& target);
  void Save();

  int FPaymentID = -1;
  bool FNew = true;
  int FSenderID = -1;
  int FReceiverID = -1;
  int FSenderBank = -1;
  int FReceiverBank = -1;
  TDecimal FSumm;
  QString FReason;
  QString FPayNumber = QStringLiteral("0");
  bool FIncoming = false;
  int FPayForm = 1;
  int FPayType = 1;
  int FCurrency = 1;
  TDecimal FCource = 1;
  QDate FPayDate;
  int FUserID = -1;
  bool FZeroCalcs = false;
  bool FAccountsFilled = false;
};

TdlgPayment* dlgPayment(const TWindowContext& context);
