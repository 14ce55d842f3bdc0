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
// discounts), f_cashdesk_fav.cpp (bookmarks), f_cashdesk_totals.cpp (totals, shift line,
// drawing). Main thread only.

#include <QPushButton>
#include <QStringList>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/u_settings.h"
#include "forms/f_parentchild.h"
#include "u_decimal.h"
#include "u_paystep.h"

class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QSplitter;
class QTimer;
class TDBGrid;
class TFbDataSet;
class TFbQuery;
class TPellixClient;
class TPRROService;
class TPRRODrainThread;
class TPRROMainCalls;
struct TPaymentParams;

// A bookmark of the favourites panel.
class TFavButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
  int TovarID = 0;
  int DBID = 0;
};

class TfrmCashdesk : public TfrmParentChild {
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
  bool CashPassed() const { return FCashPassed; }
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
  // A key typed into the paid field: digits, "," or "." (as ","), backspace; the change is
  // shown in lblRest and the amount stored as the receipt's PAY_SUMM. True: the key was taken.
  bool edtPayedKeyPress(QChar key);
  // Stores the typed paid sum as the receipt's PAY_SUMM (when the cashier leaves the field).
  void StorePaidField();
  // The receipt's payment forms for the printed receipt ("payments"): objects with "name",
  // "value" and, when not null, "provided" and "remains".
  nlohmann::ordered_json BuildPaymentsArray(int CheckID) const;

  // ---- bookmarks (f_cashdesk_fav.cpp) ----
  void FavRestore();
  void FavLogSave();
  void btnAddFavClick();
  void FavButtonClick(TFavButton* button);
  void mniReplaceBookmarkClick(TFavButton* button);
  void mniDeleteBookmarkClick(TFavButton* button);
  QList<TFavButton*> FavButtons() const;

  // ---- totals, shift line, drawing (f_cashdesk_totals.cpp) ----
  void ShowCheckTotals();
  void RefreshShiftInfo();
  void UpdateFiscalReceiptParams();
  // Given how many customers have a memorable date tomorrow (read with the start's counts).
  void ShowBirthdayReminder(int count);
  void DrawFiscalQueueBadge(int Count);
  void tmrCashdeskClockTimer();

  // ---- fiscal module (set up by InitializeForm when the register is enabled) ----
  TPellixClient* PellixClient() const { return FPellixClient.get(); }
  TPRROService* PRRO() const { return FPRRO.get(); }
  QString RRORegisterNumber() const { return FRRORegisterNumber; }
  // Kicks the drain thread; its kick number (0 without a thread), which DrainProcessedUpTo
  // reaches once a round started after the kick has ended.
  quint64 DrainRROQueue();
  quint64 DrainProcessedUpTo() const;

  // ---- fiscal operations (f_cashdesk_fiscal.cpp) ----
  // Each enqueues its document, waits at most 2 s for the outcome and tells the user; a
  // refusal or failure ends with the silent abort after its message. The hardware-service
  // settings are the main window's.
  // The service's information on the register's shift; false (logged, status line) when it
  // could not be had.
  bool GetRROShiftInfo(nlohmann::ordered_json& Info);
  void CheckOpenRROShift();
  void CloseRROShift(int ShiftID);
  void PrintRROCheck(int CheckID);
  void PrintRROReturnCheck(int CheckID);
  void CancelRROCheck(int CheckID);
  // Subtype 2 cash in, 4 cash out.
  void DoRROCashinout(int Subtype, const TDecimal& Summ);
  void CheckPrevChecks();
  void btnPrintFiscalCheckClick();
  void btnFiscalQueueClick();
  // Wires the fiscal buttons and fills the fiscal-queue slot (called once by the bottom panel).
  void ConnectFiscalButtons();

  // ---- documents for the hardware-service printer (f_cashdesk_pellixprint.cpp) ----
  // A printer failure is logged and shown; it never undoes the operation that printed.
  void PrintToPellix(const nlohmann::ordered_json& Doc);
  void PrintCheckToPellix(int CheckID);
  void PrintRROCheckToPellix(int CheckID);
  void PrintPaymentToPellix(const TPaymentParams& Params);
  void PrintRROPaymentToPellix(const TPaymentParams& Params);
  // The storno's fiscal number and the receipt it cancels.
  void PrintRROStCheckToPellix(const QString& RRODocumentID, int CancelledCheckID);
  void PrintDayreportToPellix(const QDate& ReportDate, const TDecimal& RestSumm,
                              const TDecimal& PassSumm);
  void PrintTaxReportToPellix(const QDate& StartDate, const QDate& StopDate);
  void PrintXReportToPellix(int ShiftID, const nlohmann::ordered_json& ShiftInfo, bool ZReport,
                            const nlohmann::ordered_json& ShiftDBInfo);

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
  QPushButton* btnAddFav = nullptr;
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
  QMenu* pppBookMark = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  TSettingsNode Behaviour() const;
  static QString Money(const QVariant& v);
  // The first column of the first row of a select on the main read transaction.
  QVariant Value1(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) const;
  void Build();
  void BuildBottomPanel();
  void SetupFiscal();
  int DrainShiftID();
  void OpenHeaders(const QDate& start, const QDate& stop);
  void FillPickLists();
  // Receipt state of the current header row.
  bool HasCheck() const;
  bool CheckClosed() const;
  bool CheckDeleted() const;
  // Posts a line in edit or insert when its amount and code are filled, else cancels it.
  void SettleLines();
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
  void PlaceBookmark(TFavButton* button, int slot);
  // The receipts panel at least as wide as its grid's shown columns need.
  void FitReceiptsPanel();
  TFavButton* MakeBookmark(int tovarId, const QString& name, int dbId);
  QString CheckSummText(bool afterDiscountEdit) const;
  // Fiscal helpers (f_cashdesk_fiscal.cpp).
  void RequirePRRO() const;
  void ApplyLocalShift(int ShiftID, const QString& Cashier, const QDateTime& Start);
  bool EnsureActiveShift();
  void FiscalizeCheck(int CheckID, bool Return);
  bool SendShiftDocument(int ShiftID, int DocType);
  bool DiscardQueueDocument(int RRODocID, int LocalNum);

  QString PrevSerial;
  qint64 PosHeader = 0;
  qint64 PosContent = 0;
  bool FCashPassed = false;
  QString fClientName;
  QString FRRORegisterNumber;
  QDate FPeriodStart, FPeriodStop;
  bool FShowDeleted = false;
  bool FInScan = false;
  bool FTypedQueued = false;
  QStringList FPendingScans;
  bool FSettingTotals = false;
  // The receipt whose paid field holds typed text not yet stored (0: none).
  qint64 FPaidTypedFor = 0;
  QString FPaidTyped;
  // The receipt and form a discount rule last switched to.
  qint64 FRuleFormFor = 0;
  int FRuleForm = 0;
  std::unique_ptr<TPellixClient> FPellixClient;
  std::unique_ptr<TPRROMainCalls> FMainCalls;
  std::unique_ptr<TPRROService> FPRRO;
  std::unique_ptr<TPRRODrainThread> FDrainThread;
  QIcon FFiscalQueueGlyph;
  std::unique_ptr<TFbQuery> FRestQuery;
};

// The running program's sale screen (null before it is made and after it is gone).
TfrmCashdesk* frmCashdesk();

// Fills the cash-desk slots the sale screen serves: receipts of earlier days, closing a
// fiscal shift, the receipt and the day report on the hardware-service printer, the fiscal
// queue (u_cashdeskslots.h).
void RegisterSaleScreenSlots();
