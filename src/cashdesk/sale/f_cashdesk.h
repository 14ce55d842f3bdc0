#pragma once
// TfrmCashdesk: the cash desk's sale screen ("Чеки", document type 3). The receipts of the
// current cash day of this storage and desk on the left, the current receipt's lines on the
// right with the totals, discount and payment fields, the fiscal shift line and the clock
// below, and the bookmarks at the bottom. Made once at program start; it stays open.
//
// The database does the bookkeeping: a line inserted through VW_OUT_CHECKBODY finds its
// goods and prices, the header's sums and the discount spread are computed there, and closing
// a receipt books its stock and money. The screen posts every edit at once and shows the
// refreshed rows. Scanned codes reach it through ScanInput; a code that arrives while another
// is being handled waits for it, so no scan is lost or handled inside another.
//
// Units: f_cashdesk.cpp (set-up, receipts), f_cashdesk_lines.cpp (lines, codes, clients,
// discounts), f_cashdesk_totals.cpp (totals, drawing), f_cashdesk_pay.cpp (payment),
// f_cashdesk_fiscal.cpp (the cash-desk slots). The fiscal module (TSaleFiscal), the bookmarks
// (TSaleBookmarks) and the paid field (TSalePaid) are objects of their own, owned by the screen
// and given what they need of it (TSaleScreenSide) at creation. Main thread only.

#include <QPushButton>
#include <QStringList>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/u_settings.h"
#include "forms/f_parentchild.h"
#include "u_decimal.h"
#include "u_paystep.h"
#include "u_salebookmarks.h"
#include "u_salefiscal.h"
#include "u_salepaid.h"

class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QSplitter;
class QTimer;
class TDBGrid;
class TFbDataSet;
class TFbQuery;

class TfrmCashdesk : public TfrmParentChild, private TSaleScreenSide {
  Q_OBJECT

 public:
  explicit TfrmCashdesk(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmCashdesk() override;
  // The screen's statements (the schema test prepares them).
  static const TListWindowDecl& Declaration();

  void InitializeForm() override;  // SelfInitialize

  // ---- receipts (f_cashdesk.cpp) ----
  void CreateNewCheck();
  void CommitCheck();
  void DeleteCheck();
  // The current receipt's id (0 when none); writing shows the receipt view and may return it.
  qint64 CheckID() const;
  void SetCheckID(qint64 id);
  // Makes a return receipt of `sourceId`'s undeleted lines with negated amounts.
  void MakeReturnCheck(qint64 sourceId);
  void SetCashPassed(bool value);
  bool CashPassed() const override { return FCashPassed; }
  void SetVisiblity(bool visiblity);
  void CloseCheckByWorker(int WorkerID);
  void ProcessEvent(const QString& eventName, int eventCount) override;
  void ReloadForm() override;
  void DocSavePos() override;
  void DocLoadPos() override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* HeaderDS() const override;
  qint64 DocumentID() const override { return CheckID(); }
  // The receipts list's period.
  QDate PeriodStart() const { return FPeriodStart; }
  QDate PeriodStop() const { return FPeriodStop; }

  // ---- lines, codes, clients, discounts (f_cashdesk_lines.cpp) ----
  void ScanInput(const QString& scannedCode) override;
  void ScanDocumentCode(int codeType, qint64 id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  int ClientID() const;
  void SetClientID(int id);
  QString ClientName() const { return fClientName; }
  // The receipt's internal counterparty (the options panel's IntCagent is another thing).
  int CheckIntCagent() const;
  void SetCheckIntCagent(int id);
  void SetToMarketAgent(int CID);
  void SetClientByCard(const QString& card);
  int TovarID() const;
  QString TovarName() const;
  QString TovarSerial() const;
  // What typing into the lines grid does (the cells' text handlers).
  void TypeGoodsCode(const QString& text);
  void TypeGoodsID(const QString& text);
  // Typed amount or price of the current line: "+n" adds to the value, then the text is an
  // arithmetic expression. False (nothing stored) when refused.
  bool EnterAmount(const QString& text);
  bool EnterPrice(const QString& text);
  void edtReduceChange();
  void edePercReduceChange();
  void btnRefreshWeightClick();
  void btnDelPosClick();
  void ShowGoodsRest(int tovarId);

  // ---- payment (f_cashdesk_pay.cpp) ----
  // The payment step: the payment-form dialog, then the receipt's form and money rows. Silent
  // abort (EAbort) when cancelled or nothing was entered; a closed receipt is refused.
  void btnPayWithBonusClick();
  // The paid field and its change (an object of its own over edtPayed and lblRest).
  TSalePaid* Paid() const { return FPaid.get(); }
  // The receipt's payment forms for the printed receipt ("payments"): objects with "name",
  // "value" and, when not null, "provided" and "remains".
  nlohmann::ordered_json BuildPaymentsArray(int CheckID) const;

  // ---- bookmarks (an object of their own, on pnlFavourites) ----
  TSaleBookmarks* Bookmarks() const { return FBookmarks.get(); }

  // ---- totals, drawing (f_cashdesk_totals.cpp) ----
  void ShowCheckTotals();
  // Given how many customers have a memorable date tomorrow (read with the start's counts).
  void ShowBirthdayReminder(int count);
  void tmrCashdeskClockTimer();

  // ---- fiscal module (set up by InitializeForm when the register is enabled) ----
  TSaleFiscal* Fiscal() const { return FFiscal.get(); }
  // Receipts left open on earlier days: moved to today, or left for a late cash handover.
  void CheckPrevChecks();

  // Components.
  TFbDataSet* fdsHeaders = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TDBGrid* edbHeaders = nullptr;
  TDBGrid* edbContents = nullptr;
  QSplitter* splVertical = nullptr;
  QWidget* pnlLeft = nullptr;
  QWidget* pnlRight = nullptr;
  QWidget* pnlBottom = nullptr;
  QWidget* pnlFavourites = nullptr;
  QPushButton* btnDelPos = nullptr;
  QPushButton* btnRefreshWeight = nullptr;
  QPushButton* btnPayWithBonus = nullptr;
  QPushButton* btnPrintFiscalCheck = nullptr;
  QPushButton* btnFiscalQueue = nullptr;
  QPushButton* btnCloseCheck = nullptr;
  QLabel* lblRestNow = nullptr;
  QLineEdit* edtReduce = nullptr;
  QSpinBox* edePercReduce = nullptr;
  QLineEdit* edtPayed = nullptr;
  QLabel* lblCheckSumm = nullptr;
  QLabel* lblRest = nullptr;
  QLabel* lblShiftInfo = nullptr;
  QLabel* txtClock = nullptr;
  QLabel* lblKeys = nullptr;
  QTimer* tmrCashdeskClock = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  TSettingsNode Behaviour() const;
  // `cashdesk.strict_new_check`: a login for each new receipt (and for closing another's).
  bool StrictNewCheck() const;
  static QString Money(const QVariant& v);
  // The first column of the first row of a select on the main read transaction.
  QVariant Value1(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) const;
  void Build();
  void BuildBottomPanel();
  void OpenHeaders(const QDate& start, const QDate& stop);
  void FillPickLists();
  // Receipt state of the current header row.
  bool HasCheck() const;
  bool CheckClosed() const;
  bool CheckDeleted() const;
  // Posts a line in edit or insert when its amount and code are filled, else cancels it.
  void SettleLines() override;
  void AfterHeaderScroll();
  // Opens the lines of the current receipt unless they are open already (force: re-read).
  void SyncLines(bool force = false);
  void UpdateLinesReadOnly();
  void AfterLinePost();
  void AfterLineDelete();
  void HeaderPost();
  void ScanBarcodeNow(const QString& code);
  // Digits and Enter typed anywhere on the screen outside an input field are a goods code
  // (a keyboard-wedge scanner types so), an empty receipt included.
  void InstallTypedScans();
  void SetupPayment();
  // The commit's payment step (cashdesk.always_set_payform): asked before the commit, written
  // in the commit's own transaction.
  std::optional<TPayStepChoice> AskCommitPayment();
  void WriteCommitPayment(const TPayStepChoice& choice);
  // A discount rule granted on the receipt that changes the payment method sets the receipt's
  // form, once per receipt and form (a form the cashier picks afterwards stands). Receipts paid
  // through the payment step's rows (mixed, certificate, bonus) keep theirs.
  void ApplyRulePayForm();
  // The code ellipsis of the lines grid: another code of the line's goods.
  void CorrectLineCode();
  bool LineDivisible() const;
  // The receipts panel at least as wide as its grid's shown columns need.
  void FitReceiptsPanel();
  QString CheckSummText(bool afterDiscountEdit) const;
  // What the screen's own objects see of it.
  TFbDataSet& Receipts() const override { return *fdsHeaders; }

  QString PrevSerial;
  qint64 PosHeader = 0;
  qint64 PosContent = 0;
  bool FCashPassed = false;
  QString fClientName;
  QDate FPeriodStart, FPeriodStop;
  bool FShowDeleted = false;
  bool FInScan = false;
  bool FTypedQueued = false;
  QStringList FPendingScans;
  bool FSettingTotals = false;
  // The receipt and form a discount rule last switched to.
  qint64 FRuleFormFor = 0;
  int FRuleForm = 0;
  std::unique_ptr<TSaleFiscal> FFiscal;
  std::unique_ptr<TSaleBookmarks> FBookmarks;
  std::unique_ptr<TSalePaid> FPaid;
  std::unique_ptr<TFbQuery> FRestQuery;
};

// The running program's sale screen (null before it is made and after it is gone).
TfrmCashdesk* frmCashdesk();

// Fills the cash-desk slots the sale screen serves: receipts of earlier days, closing a
// fiscal shift, the receipt and the day report on the hardware-service printer, the fiscal
// queue (u_cashdeskslots.h).
void RegisterSaleScreenSlots();
