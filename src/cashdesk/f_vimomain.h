#pragma once
// Korvena: каса: the cash desk's main window. Its start-up reads the fiscal register's state
// (old and active shift by the Kyiv day); the program's dialogs and modules are made once, in
// the main block's order, before the after-load step; that step makes the sale screen, checks
// the receipts left open on earlier days, restores the bookmarks, starts the database-message
// poll (the cash desk receives database messages by this poll only), offers to close a fiscal
// shift left open on an earlier day and kicks the fiscal queue. Closing with an active fiscal
// shift needs an explicit choice. Main thread only.
//
// Units: f_vimomain.cpp (start, close, shift state, defaults), f_vimomain_commands.cpp (the
// tool bar and the receipt commands), f_vimomain_dialogs.cpp (the commands that open dialogs
// and windows).
//
// The vet-service and time-accounting forms are reached by class through the window registry;
// the commands call the vet form's Q_INVOKABLE members by name: CreateNewCheck, DeleteCheck and
// SetClientID(int).

#include <QDate>

#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "link/u_fiscalfields.h"
#include "main/f_parentmain.h"
#include "u_decimal.h"

class QAction;
class QMenu;
class QToolBar;
class TdtmPrintClient;
class TfrmCashdesk;
class TfrmParentChild;

// The fiscal register of a till's main window: its host settings' location.rro, 0 for none.
int TillRegisterID(const TfrmParentMain& main);

class TfrmVimoMain : public TfrmParentMain {
  Q_OBJECT

 public:
  // The program's one registration, run by its start-up: the shared dialogs, the cash-desk
  // slots and the windows (the wiring test runs it and fails on an empty slot).
  static void RegisterProgram(TWindowRegistry& registry);
  // The program's windows; walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  explicit TfrmVimoMain(QWidget* parent = nullptr);
  ~TfrmVimoMain() override;

  void DoStuffAfterLoad() override;
  void MakeDefaultConfig() override;
  void ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate,
                    int storageId) override;
  void AddProgramDefaults(TAppSettings& settings) override;
  // The fiscal register's state and the last receipt's and payment's fiscal fields: the till's
  // alone.
  TFiscalFields* FiscalFields() const override { return FFiscal.get(); }
  TPRROStatus& PRROStatus() const { return FFiscal->Register; }
  // The till's fiscal register (the host settings' location.rro; 0 for none).
  int RROID() const { return TillRegisterID(*this); }
  // Re-reads the register's active shift into PRROStatus (a shift of an earlier Kyiv day is
  // never active).
  void RefreshActiveShift();
  // The Kyiv day the shifts are classified by (tests set another clock).
  std::function<QDate()> KyivToday;

  // Cash in the fiscal register during the active shift and during the register's previous
  // shift (0 without one): what the service-cash and Z-report commands show and warn about.
  TDecimal ActiveShiftCash();
  TDecimal PreviousShiftCash();

  TfrmCashdesk* Cashdesk() const;
  // The print-server client, made at start and kept until exit.
  TdtmPrintClient* dtmPrintClient = nullptr;

  // True when the program may close: without an active fiscal shift at once, with one only on
  // the explicit choice "Все одно закрити програму".
  bool FormCloseQuery();

  // Commands of the tool bar (f_vimomain_commands.cpp).
  void tbtNewClick();
  void tbtCommitClick();
  void tbtDropClick();
  void tbtVisiblityClick();
  void tbtPreviewClick();
  void tbtPrintClick();
  void tbtSelTovarClick();
  void tbtChangeReceiverClick();
  void tbtChangeInfoClick();
  void tbtConvertDocClick();
  void tbtTovarHistoryClick();
  // Commands that open dialogs and windows (f_vimomain_dialogs.cpp).
  void tbtGuarantyClick();
  void tbtOrderClick();
  void tbtTimeAccClick();
  void tbtVetServiceClick();
  void tbtBirthdayClick();
  void tbsTakeMoneyClick();
  void tbtBalanceClick();
  void tbtCheckHistoryClick();
  void tbtPassCashClick();

  // Fiscal commands of the tool bar's popup (f_vimomain_fiscal.cpp); ConnectFiscalCommands
  // wires them once the tool bar exists.
  void ConnectFiscalCommands();
  void tbtXReportClick();
  void mniECRZReportClick();
  void mniRROTaxReportClick();
  void mniECRMoveCashClick();
  void mniRROCancelCheckClick();
  // The X or Z report of a shift: to the hardware-service printer, else the template's preview.
  void PrintShiftReport(TfrmCashdesk* sale, int shift, const nlohmann::ordered_json& info,
                        bool zReport);

  QToolBar* tlbMain = nullptr;
  QMenu* ppmMainbar = nullptr;
  QAction* Action(const char* name) const;

 public:
  bool IsCashDesk() const override { return true; }

 protected:
  void StartHardwareService() override;
  QList<QToolBar*> ProgramToolBars() const override;
  bool UsesProfiles() const override { return true; }
  // The receipts other tills change.
  QStringList ProgramEventNames() const override {
    return {QStringLiteral("out_check_changed"), QStringLiteral("out_check_created"),
            QStringLiteral("out_check_deleted")};
  }
  void closeEvent(QCloseEvent* event) override;

 private:
  void InitRROStatus();
  void BuildToolBar();
  // The main block's dialogs and modules, each made once, in its order.
  void CreateProgramForms();
  // The old-shift question of the after-load step.
  void OfferOldShiftClose();
  // Opens a window registered by class through the rights check of a tool button; null when
  // the program has no such window (the user is told) or the check refused.
  TfrmParentBase* OpenButtonWindow(const char* className, const char* button,
                                   const QString& caption);
  // The active child when it is the window of className.
  TfrmParentChild* ActiveChildOf(const char* className) const;
  bool tbtVisiblityMarked = true;
  std::unique_ptr<TFiscalFields> FFiscal;
};

// The property that names the registered class of a window the commands opened.
inline constexpr const char* kRegisteredClass = "korvenaRegisteredClass";

// A member of a window the main window knows only by class, called by name; false when the
// window has no such invokable member.
bool InvokeChild(QObject* window, const char* member);
bool InvokeChild(QObject* window, const char* member, int argument);
