#pragma once
// TdlgTakeMoney ("Прийом і видача готівки"): cash put into or taken out of the cash desk, with
// a reason, a date, an amount and optionally a counterparty, whose choice proposes the reason
// and the amount owed. A user's name and password or a worker card authorises it. OK refuses
// (message, dialog stays open) a missing reason, an amount that is not above 0, and wrong
// credentials; the dialog writes nothing itself.
//
// TakeMoneyCommand is the cash command of every counter program (cash desk, bar, repair desk):
// it shows the dialog and records the confirmed operation as one committed M_MONEY row, so no
// program confirms a cash movement that is then lost. Created once. Main thread only.

#include <QDate>
#include <optional>

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;
class QToolButton;
struct TPaymentParams;
class TfrmParentMain;

class TdlgTakeMoney : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTakeMoney(const TWindowContext& context, QWidget* parent = nullptr);

  // 0 cash in, 1 cash out.
  int PayType() const;
  void SetPayType(int type);
  // The amount field (0 when it is no number).
  TDecimal PaySumm() const;
  QDate PayDate() const;
  QString PayReason() const;
  int OperatorID = 0;
  int ContragentID = -1;
  int ContragentType = -1;

  // A worker card (code type 13): accepted by the session procedure, it authorises the
  // operation and confirms it when amount and reason are filled.
  void ScanDocumentCode(int codeType, qint64 id) override;
  // The counterparty chosen (the picker's answer): proposes direction, reason and amount.
  void ApplyContragent(int id, int ctype, const QString& alias);

  QRadioButton* rbCashIn = nullptr;
  QRadioButton* rbCashOut = nullptr;
  QLineEdit* edeReason = nullptr;
  QToolButton* btnReason = nullptr;
  QToolButton* btnContragent = nullptr;
  QDateEdit* dtpPayDate = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;

 public slots:
  void btnOKClick() override;
  void btnReasonClick();
  void btnContragentClick();

 protected:
  void FormShow() override;

 private:
  void edtUserChange();
  bool Identify();
  TDecimal Owed(int id, bool supplier) const;
  TDecimal DistributorOwed(int id) const;
};

TdlgTakeMoney* dlgTakeMoney(const TWindowContext& context);

// The folder of this program's screenshots: the user's data folder, "Korvena/<program>/imglogs/".
QString ProgramScreenshotFolder(TfrmParentMain* main);

// Writes the money row of a confirmed dialog (cash in: PAY_TYPE 3, INCOMING 1; cash out:
// PAY_TYPE 2, INCOMING 0; cash, committed) for the main window's storage and cash desk and
// returns the last-payment record it filled. Throws EFbError (nothing written).
TPaymentParams RecordTakeMoney(TfrmParentMain* main, const TdlgTakeMoney& dialog);

// The cash command: shows the dialog and records the operation on OK; nothing on Cancel.
// Then the money order is printed (AutoPrintMoneyOrder). Returns the recorded payment, or
// nothing when cancelled.
std::optional<TPaymentParams> TakeMoneyCommand(TfrmParentMain* main);

// The money order of a recorded payment when printer.autoprint_money_order.enabled (default
// false): on the hardware-service printer when it is enabled (CashdeskSlots().
// PrintPaymentToPellix), else the report template printer.autoprint_money_order.report_id
// (default 0) of document type 3. Called after the payment's transaction has committed.
void AutoPrintMoneyOrder(TfrmParentMain* main, const TPaymentParams& payment);
