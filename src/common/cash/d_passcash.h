#pragma once
// TdlgPassCash: a cashier hands over the cash of the main window's storage and cash desk for a
// cash day: one S_CASH row per day, storage and cash desk (a second handover replaces it).
// On showing it proposes the amounts from the day's cash sales and movements (Behaviour node
// "passcash") unless a caller set them. OK ends the dialog only when the row for the chosen
// day is stored; wrong credentials, open receipts, an unusual hour not confirmed, or a failed
// save keep it open with the reason shown. The cash day is the clock's date, or the day before
// while the clock is not past the shift time (S_SETTINGS CASH_SHIFT_TIME). Amounts are
// TDecimal, read one way (u_moneyinput.h). With Behaviour "mailinfo" enabled a stored handover
// mails the daily cash report of its cash day (u_cashreportmail.h). Created once. Main thread
// only.

#include <QDate>

#include <functional>

#include "forms/f_parentdlg.h"
#include "session/u_connectsettings.h"
#include "u_decimal.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

class TdlgPassCash : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPassCash(const TWindowContext& context, QWidget* parent = nullptr);

  QDate ReportDate() const;
  void SetReportDate(const QDate& date);
  // The editors' amounts; 0 when the text is no number.
  TDecimal PassSumm() const;
  void SetPassSumm(const TDecimal& value);
  TDecimal RestSumm() const;
  void SetRestSumm(const TDecimal& value);
  bool PrintReport() const;
  // -1 until somebody identified in this showing; then the rights level.
  int UserRights = -1;
  int Operator() const { return FOperator; }

  // The cash day at the clock's moment (see the class comment).
  QDate CashDay() const;

  void ScanDocumentCode(int codeType, qint64 id) override;

  // The report sender account of the cash report mail; tests replace it.
  std::function<TInstallationMailSettings()> MailAccount = [] {
    return InstallationMailSettings();
  };

  QLineEdit* edtCash = nullptr;
  QLineEdit* edtRest = nullptr;
  QLineEdit* edtLogin = nullptr;
  QLineEdit* edtPassword = nullptr;
  QLineEdit* edtNote = nullptr;
  QDateEdit* dtpPayDate = nullptr;
  QCheckBox* chbSetTomorrow = nullptr;
  QCheckBox* chbPrintReport = nullptr;

 public slots:
  void btnOKClick() override;
  void dtpPayDateChange();
  void edtCashExit();
  void edtLoginChange();

 protected:
  void FormShow() override;

 private:
  bool PassCashOption(const QString& key, bool def = false) const;
  void ProposeAmounts();
  bool Identify();
  bool ConfirmUnusualHour();
  bool Store();

  int FOperator = 0;
  bool FAutoValues = true;
  TDecimal FDaySum;
};

TdlgPassCash* dlgPassCash(const TWindowContext& context);
