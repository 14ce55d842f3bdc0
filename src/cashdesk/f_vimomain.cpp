/*
 * Runs the till's main window from registration through start-up to closing. The constructor wires
 * the tool bar, the fiscal commands, the dialog slots and the window registry. InitRROStatus then
 * fills one shared register status, which the after-load step, the shift cash totals and the
 * closing question all read. The after-load step creates the sale screen first, lets the base
 * finish, and then acts on old receipts, bookmarks, messages and open shifts in that order. Fiscal
 * work goes through CashdeskSlots or the sale screen, so both are checked for presence before use.
 */
#include "f_vimomain.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "cagents/d_addcagent.h"
#include "cagents/d_payment.h"
#include "cagents/d_selaccount.h"
#include "cagents/d_selcagent.h"
#include "cash/d_passcash.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "d_addtimebonus.h"
#include "d_birthdays.h"
#include "d_bonuscalcs.h"
#include "d_cashreport.h"
#include "d_showcheck.h"
#include "d_takemoney.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_dochistory.h"
#include "dialogs/d_login.h"
#include "dialogs/d_mngcolumns.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_seloptions.h"
#include "dialogs/d_valueslist.h"
#include "dialogs/u_commondialogs.h"
#include "documents/f_incorders.h"
#include "f_cashdesk.h"
#include "f_vetservice.h"
#include "goods/d_addtovar.h"
#include "goods/d_guaranty.h"
#include "goods/d_restserial.h"
#include "goods/d_seltovar.h"
#include "goods/d_tovarhist.h"
#include "goods/d_tovarselection.h"
#include "goods/u_goodsdialogs.h"
#include "groups/d_addgroup.h"
#include "link/m_printclient.h"
#include "link/u_pellix.h"
#include "main/u_shutdownsignals.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "tags/d_addtag.h"
#include "tags/d_tagvalues.h"
#include "u_cashdeskslots.h"
#include "u_fbquery.h"
#include "u_prro.h"
#include "u_saledata.h"
#include "u_timeaccforms.h"

// Absent host settings and an absent node both give 0, so callers have one value to test for a
// till without a register.
int TillRegisterID(const TfrmParentMain& main) {
  const TAppSettings* host = main.HostSettings();
  return host ? host->Root().GetIntByPath(QStringLiteral("location.rro"), 0) : 0;
}

TfrmVimoMain::TfrmVimoMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_vimo"), QStringLiteral("Korvena: каса"), parent),
      FFiscal(std::make_unique<TFiscalFields>()) {
  setObjectName(QStringLiteral("frmVimoMain"));
  // The shift queries take the start of this day as their boundary, so replacing the function
  // moves the line between an old and an active shift without touching the system clock.
  KyivToday = [] { return GetUkrNow().date(); };
  BuildToolBar();
  ConnectFiscalCommands();
  RegisterProgram(WindowRegistry());
  AddRegisteredMenus();
}

TfrmVimoMain::~TfrmVimoMain() = default;

// RegisterWindows is the one step here that uses the passed registry; the calls before it take no
// argument. Being static, the whole registration can run without a main window.
void TfrmVimoMain::RegisterProgram(TWindowRegistry& registry) {
  RegisterCommonDialogs();
  RegisterGoodsDialogs();
  RegisterSaleScreenSlots();
  RegisterCashdeskDialogSlots();
  RegisterWindows(registry);
}

// Two keys here are repeated elsewhere and must stay in step: type 14 is what ShowDocument passes
// to OpenDocumentWindow, and MakeDefaultConfig looks up the order and vet windows by their class
// names as strings.
void TfrmVimoMain::RegisterWindows(TWindowRegistry& registry) {
  // The sale screen opens at the start, through no item; the others by their tool buttons, whose
  // rules they follow.
  registry.Register(
      WindowEntry<TfrmCashdesk>(0, {}, {}, QStringLiteral("Чеки"), &TfrmCashdesk::Declaration()));
  // Opened by its tool button (tbtOrder), whose rule it follows also when ShowDocument opens it
  // on an order.
  registry.Register(DocWindowEntry<TfrmDIOrders>(14, QStringLiteral("tbtOrder"), {},
                                                 QStringLiteral("Клієнтські замовлення"),
                                                 &TfrmDIOrders::Decl()));
  registry.Register(WindowEntry<TfrmVetService>(0, QStringLiteral("tbtVetService"), {},
                                                QStringLiteral("Ветслужба"),
                                                &TfrmVetService::Declaration()));
  RegisterTimeAccForms(registry);
}

TfrmCashdesk* TfrmVimoMain::Cashdesk() const { return frmCashdesk(); }

// The base runs first because InitRROStatus asks Pellix() whether the hardware service is enabled.
// The title grows by appending: InitRROStatus adds a space and the organisation, then this method
// adds ". " and the desk name. The desk comes from the session, while the register comes from the
// host settings.
void TfrmVimoMain::StartHardwareService() {
  TfrmParentMain::StartHardwareService();
  InitRROStatus();
  const QString desk =
      fdbMain()
          ? TFbQuery::SelectValue(fdbMain(), ftrRead(),
                                  QStringLiteral("select name from r_cachedesks where id = :ID"),
                                  {{QStringLiteral("ID"), Session().CachedeskID()}})
                .toString()
          : QString();
  setWindowTitle(windowTitle() + QStringLiteral(". ") + desk);
}

void TfrmVimoMain::InitRROStatus() {
  TPRROStatus& status = PRROStatus();
  // Start from a fresh status, because the paths below set only some of its fields: the early
  // return sets just the availability, and the old-shift fields are written only when such a shift
  // is found.
  status = TPRROStatus();
  if (!Pellix() || !Pellix()->Enabled()) {
    status.SetAvailable(false);
    return;
  }
  status.SetAvailable(true);
  if (QAction* x = Action("tbtXReport")) x->setVisible(true);
  // The register is the host's (location.rro): its name and number, whatever desk row says.
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QStringLiteral("select orgnm, cashregisternum from r_rro where id = :ID"));
  q.SetParam(QStringLiteral("ID"), RROID());
  q.ExecQuery();
  // Name and number count as a pair: a row with a name but a null number shows "Unknown" for both.
  const bool found = !q.Eof() && !q.Field(0).IsNull() && !q.Field(1).IsNull();
  status.SetOrgName(found ? q.Field(0).AsString() : QStringLiteral("Unknown"));
  status.SetFiscalNum(found ? q.Field(1).AsString() : QStringLiteral("Unknown"));
  q.Close();
  // The boundary is midnight at the start of KyivToday: when that is the 6th, a shift of the 5th
  // belongs to an earlier day. A null result means no such shift and leaves the old-shift fields
  // as the reset made them.
  const QVariant old = TFbQuery::SelectValue(
      fdbMain(), ftrRead(), QString::fromLatin1(kOldShiftSQL),
      {{QStringLiteral("RRO_ID"), RROID()}, {QStringLiteral("TODAY"), KyivToday().startOfDay()}});
  if (!old.isNull()) {
    status.SetIsOldShift(true);
    status.SetOldShiftID(old.toInt());
  }
  RefreshActiveShift();
  setWindowTitle(windowTitle() + QStringLiteral(" ") + status.OrgName());
}

// Columns are read by position, so their order in kActiveShiftSQL matters: 0 is the id, 2 the
// status, 3 the cashier and 4 the start.
void TfrmVimoMain::RefreshActiveShift() {
  TPRROStatus& status = PRROStatus();
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QString::fromLatin1(kActiveShiftSQL));
  q.SetParam(QStringLiteral("RRO_ID"), RROID());
  q.SetParam(QStringLiteral("TODAY"), KyivToday().startOfDay());
  q.ExecQuery();
  if (q.Eof() || q.Field(0).IsNull()) {
    // This branch sets just the flag and the status code, not the id, cashier or start time.
    // Readers must therefore test IsActiveShift before using those details, as ActiveShiftCash
    // does.
    status.SetIsActiveShift(false);
    status.SetActiveShiftStatus(0);
  } else {
    status.SetActiveShiftID(q.Field(0).Value().toInt());
    status.SetActiveShiftStatus(q.Field(2).Value().toInt());
    status.SetActiveShiftCachier(q.Field(3).AsString());
    status.SetActiveShiftStarted(q.Field(4).Value().toDateTime());
    // Set after the details, so that the flag turns true once the id and the rest describe the
    // same shift.
    status.SetIsActiveShift(true);
  }
  q.Close();
}

// Trusts the shift id from the last RefreshActiveShift and does not look the shift up again, so
// refresh first if it may have been opened or closed since.
TDecimal TfrmVimoMain::ActiveShiftCash() {
  const TPRROStatus& status = PRROStatus();
  if (!status.IsActiveShift()) return {};
  return RegisterCash(fdbMain(), ftrRead(), status.ActiveShiftID(), RROID());
}

// The previous shift is found relative to the active one, so without an active shift the result is
// 0 even if the register has earlier shifts.
TDecimal TfrmVimoMain::PreviousShiftCash() {
  const TPRROStatus& status = PRROStatus();
  if (!status.IsActiveShift()) return {};
  const int previous = PreviousShiftID(fdbMain(), ftrRead(), RROID(), status.ActiveShiftID());
  return previous > 0 ? RegisterCash(fdbMain(), ftrRead(), previous, RROID()) : TDecimal();
}

void TfrmVimoMain::CreateProgramForms() {
  // A start makes what its first screen needs (the cashier logs in per receipt, so not even
  // the login); every other dialog is made on first use. The generated defaults list the forms
  // that exist, so that run makes them all, in the main block's order; each lives until exit.
  if (!GenDefaultConfig()) {
    // The null checks in this method keep an existing sale screen or print client instead of
    // making a second one.
    if (!frmCashdesk()) AddChildWindow(CreateForm<TfrmCashdesk>(TWindowContext::Of(this)));
    if (!dtmPrintClient) dtmPrintClient = new TdtmPrintClient(this);
    return;
  }
  dlgMngColumns(TWindowContext::Of(this));
  Reports().SelReportDialog();
  dlgSelConvert(TWindowContext::Of(this));
  dlgSelTovar(TWindowContext::Of(this));
  dlgAddTovar(TWindowContext::Of(this));
  dlgSelCAgent(TWindowContext::Of(this));
  dlgAddCAgent(TWindowContext::Of(this));
  dlgTovarHistory(TWindowContext::Of(this));
  dlgAddGroup(TWindowContext::Of(this));
  dlgCorPeriod(TWindowContext::Of(this));
  dlgPassCash(TWindowContext::Of(this));
  dlgCashReport(TWindowContext::Of(this));
  ProgramLoginDialog(TWindowContext::Of(this));
  dlgTakeMoney(TWindowContext::Of(this));
  if (!frmCashdesk()) AddChildWindow(CreateForm<TfrmCashdesk>(TWindowContext::Of(this)));
  dlgPayment(TWindowContext::Of(this));
  dlgSelAccount(TWindowContext::Of(this));
  if (!dtmPrintClient) dtmPrintClient = new TdtmPrintClient(this);
  dlgDocHistory(TWindowContext::Of(this));
  dlgValuesList(TWindowContext::Of(this));
  dlgRestSerial(TWindowContext::Of(this));
  dlgTagValues(TWindowContext::Of(this));
  dlgAddTag(TWindowContext::Of(this));
  dlgBirthdays(TWindowContext::Of(this));
  dlgGuaranty(TWindowContext::Of(this));
  dlgTovarSelection(TWindowContext::Of(this));
  dlgBonusCalcs(TWindowContext::Of(this));
  dlgAddTimeBonus(TWindowContext::Of(this));
  dlgShowCheck(TWindowContext::Of(this));
}

void TfrmVimoMain::DoStuffAfterLoad() {
  // Before the base's step: the generated defaults include every form that exists then.
  CreateProgramForms();
  // The sale screen is laid out from its node before the base shows the window, so that the
  // first paint is of the saved layout and fonts (a load after the show would lay it out again).
  TfrmCashdesk* sale = frmCashdesk();
  // Skipped when defaults are generated, so that run does not apply a saved layout to the sale
  // screen.
  if (sale && !GenDefaultConfig()) sale->LoadFormSettings();
  TfrmParentMain::DoStuffAfterLoad();
  // A run that generates defaults ends here: it checks no receipts, starts no message polling and
  // asks no shift question.
  if (GenDefaultConfig()) return;
  if (CashdeskSlots().CheckPrevChecks)
    CashdeskSlots().CheckPrevChecks();
  else
    LogLine(llWarn, QStringLiteral(
                        "Receipts of earlier days not checked: the fiscal unit is not built in"));
  if (sale) sale->Bookmarks()->FavRestore();
  Connection().StartMessagePolling();
  // The two flags are independent, so a start may both offer to close an old shift and drain the
  // queue of the active one. The active flag is read after the offer and so reflects whatever
  // closing the old shift did to the status.
  if (PRROStatus().IsOldShift()) OfferOldShiftClose();
  if (PRROStatus().IsActiveShift() && sale) sale->Fiscal()->DrainRROQueue();
}

void TfrmVimoMain::OfferOldShiftClose() {
  const int choice =
      ChooseOption(TWindowContext::Of(this),
                   QStringLiteral("Що робити з незакритою попередньою фіскальною зміною?"),
                   {QStringLiteral("Спробувати автоматично закрити"),
                    QStringLiteral("Не закривати, я проаналізую її вручну")});
  // Index 0 is the first option, automatic closing. Any other answer leaves the shift open and
  // logs its id, so reordering the options would change what this test does.
  if (choice != 0) {
    LogLine(llInfo,
            QStringLiteral("The open fiscal shift %1 of an earlier day is left for the user")
                .arg(PRROStatus().OldShiftID()));
    return;
  }
  // Calling an empty std::function throws, so an unfilled slot is reported to the user instead.
  if (!CashdeskSlots().CloseRROShift)
    return TSharedDialogs::NotAvailable(QStringLiteral("Закриття фіскальної зміни"));
  CashdeskSlots().CloseRROShift(PRROStatus().OldShiftID());
}

// The windows are opened before the base's step so that they exist when it collects the defaults.
// A class missing from the registry is skipped.
void TfrmVimoMain::MakeDefaultConfig() {
  // Their settings nodes belong in the generated defaults.
  for (const char* cls : {"TfrmDIOrders", "TfrmVetService"})
    if (const TWindowEntry* entry = WindowRegistry().ByClass(QString::fromLatin1(cls)))
      OpenRegisteredWindow(*entry, TOpenVia::Document);
  TfrmParentMain::MakeDefaultConfig();
}

// Returns without asking when the hardware service is absent or disabled, even if the status holds
// an active shift. The final 0 is the default choice, and the result is compared with the same
// index, so "close anyway" must stay first in the list.
bool TfrmVimoMain::FormCloseQuery() {
  if (!Pellix() || !Pellix()->Enabled() || !PRROStatus().IsActiveShift()) return true;
  // Its default (what a signal's close answers) closes: the shift stays open, and the next
  // start goes on draining its queue, or offers to close it on a later day.
  const bool close =
      ChooseOption(
          TWindowContext::Of(this), QStringLiteral("Ви не закінчили фіскальну зміну!"),
          {QStringLiteral("Все одно закрити програму"), QStringLiteral("Не закривати програму")},
          0) == 0;
  // On a signal no user may have seen the question, so the log records that the shift was left
  // open.
  if (close && TShutdownSignals::Closing())
    LogLine(llInfo, QStringLiteral("Closing by a signal with the fiscal shift %1 still open")
                        .arg(PRROStatus().ActiveShiftID()));
  return close;
}

void TfrmVimoMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    LogLine(llInfo, QStringLiteral("Closing refused: the fiscal shift %1 is still open")
                        .arg(PRROStatus().ActiveShiftID()));
    // Ignoring the event keeps the window open. This refusal comes before the session's user is
    // reset, so a cancelled close leaves the current cashier in place.
    event->ignore();
    return;
  }
  // The cash desk's settings are saved per computer, never as the last cashier's.
  Session().SetUser(-1, Session().UserRights());
  // By now the user id is -1 while the rights are passed back unchanged; the base must run after
  // that change for its saving to see no cashier.
  TfrmParentMain::closeEvent(event);
  // The sale screen may never have been created, hence the null check before its bookmark log is
  // saved.
  if (TfrmCashdesk* sale = frmCashdesk()) sale->Bookmarks()->FavLogSave();
}

// The id alone identifies the document, so the period and storage are unused. Type 3 moves the
// existing sale screen to that receipt and does nothing without one; type 14 opens the order's
// window; other types are ignored.
void TfrmVimoMain::ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate,
                                int storageId) {
  Q_UNUSED(startDate);
  Q_UNUSED(stopDate);
  Q_UNUSED(storageId);
  if (dtype == 3 && frmCashdesk()) frmCashdesk()->SetCheckID(id);
  if (dtype == 14) OpenDocumentWindow(dtype, id);
}
