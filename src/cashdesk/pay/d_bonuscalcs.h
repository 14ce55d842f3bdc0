#pragma once
// TdlgBonusCalcs ("Спосіб оплати"): splits a receipt's sum between cash, the card terminal, a
// gift certificate, the buyer's bonus account and bank transfer. A certificate is found by
// scanning its code while the dialog is open. OK runs the same checks as the payment itself
// (PlanPayment) and stays open with the reason when they refuse. Created once; every opening
// starts from the values the caller set (RunPaymentStep resets all of them, the certificate
// too). Amounts are TDecimal. Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"
#include "u_receiptpay.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TdlgBonusCalcs : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgBonusCalcs(const TWindowContext& context, QWidget* parent = nullptr);

  TDecimal PaySumm() const { return FPaySumm; }
  void SetPaySumm(const TDecimal& v);
  TDecimal PayWithCash() const;
  void SetPayWithCash(const TDecimal& v);
  TDecimal PayWithTerm() const;
  void SetPayWithTerm(const TDecimal& v);
  TDecimal PayWithCert() const;
  void SetPayWithCert(const TDecimal& v);
  TDecimal PayWithBonus() const;
  void SetPayWithBonus(const TDecimal& v);
  TDecimal PayWithTransfer() const;
  void SetPayWithTransfer(const TDecimal& v);
  TDecimal BonusTotal() const { return FBonusTotal; }
  // Above 0 makes the bonus field and button usable.
  void SetBonusTotal(const TDecimal& v);
  TDecimal CertTotal() const { return FCertTotal; }
  void SetCertTotal(const TDecimal& v) { FCertTotal = v; }
  int CertificateAcc() const { return FCertificateAcc; }
  // Above 0 makes the certificate field and button usable.
  void SetCertificateAcc(int account);
  void SetInfo(const QString& info);
  QString Info() const;

  TPaymentParts Parts() const;
  TPaymentLimits Limits() const;

  // A certificate's code: its account and balance, the certificate part and the rest in cash.
  void ScanBarcode(const QString& code) override;

  QLineEdit* enePaySumm = nullptr;
  QLineEdit* enePayWithCash = nullptr;
  QLineEdit* enePayWithTerm = nullptr;
  QLineEdit* enePayWithCert = nullptr;
  QLineEdit* enePayWithBonus = nullptr;
  QLineEdit* eneBonusTotal = nullptr;
  QLineEdit* enePayWithTransfer = nullptr;
  QPushButton* btnPayWithCash = nullptr;
  QPushButton* btnPayWithTerm = nullptr;
  QPushButton* btnPayWithCert = nullptr;
  QPushButton* btnPayWithBonus = nullptr;
  QPushButton* btnPayWithTransfer = nullptr;
  QLabel* lblInfo = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;
  bool FormKeyUp(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One part takes the whole sum, the others become 0, and the dialog closes with OK.
  void PayAllWith(QLineEdit* field);
  void enePayWithBonusChange();
  void SetUsable(QLineEdit* field, QPushButton* button, bool usable);

  TDecimal FPaySumm;
  TDecimal FBonusTotal;
  TDecimal FCertTotal;
  int FCertificateAcc = 0;
};

TdlgBonusCalcs* dlgBonusCalcs(const TWindowContext& context);
