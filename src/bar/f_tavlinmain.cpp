#include "f_tavlinmain.h"

#include <stdexcept>

#include "cagents/d_addcagent.h"
#include "cagents/d_payment.h"
#include "cagents/d_selaccount.h"
#include "cagents/d_selcagent.h"
#include "cash/d_passcash.h"
#include "core/u_behaviourdefaults.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "d_bardreport.h"
#include "d_calc.h"
#include "d_closeorder.h"
#include "d_containers.h"
#include "d_deposit.h"
#include "d_makediscount.h"
#include "d_orderstatus.h"
#include "d_seltovar_touch.h"
#include "d_takemoney.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_dochistory.h"
#include "dialogs/d_importsettings.h"
#include "dialogs/d_login.h"
#include "dialogs/d_mngcolumns.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_seloptions.h"
#include "dialogs/d_translations.h"
#include "dialogs/d_valueslist.h"
#include "dialogs/u_commondialogs.h"
#include "f_touchbar.h"
#include "goods/d_addtovar.h"
#include "goods/d_restserial.h"
#include "goods/d_seltovar.h"
#include "goods/d_tovarhist.h"
#include "goods/u_goodsdialogs.h"
#include "groups/d_addgroup.h"
#include "groups/d_selonegroup.h"
#include "link/m_printclient.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "tags/d_addtag.h"
#include "tags/d_seltag.h"
#include "tags/d_tagvalues.h"
#include "u_barclassicreg.h"
#include "u_barslots.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

const QString kHourSQL = QStringLiteral("select extract(hour from current_time) from rdb$database");
// Found or made in one statement: two terminals logging in at once cannot both make it (the
// day key of S_CASH refuses the second, which then finds the first's row).
const QString kDayRowSQL = QStringLiteral(
    "merge into s_cash c using rdb$database d on c.p_date = current_date and c.p_cachedesk = "
    ":P_CACHEDESK "
    "when not matched then insert (p_date, p_storage, p_cachedesk, p_worker) "
    "values (current_date, :P_STORAGE, :P_CACHEDESK, :P_WORKER)");
const QString kDayFoundSQL = QStringLiteral(
    "select count(*) from s_cash where p_date = current_date and p_cachedesk = :P_CACHEDESK");
const QString kTouchClass = QStringLiteral("TfrmTouchBar");
const QString kClassicClass = QStringLiteral("TfrmBar");

}  // namespace

const QString kOrderWaiterSQL =
    QStringLiteral("select first 1 waiter_id from cbr_order_head where id = :DOC_ID");
const QString kConvertOrderSQL = QStringLiteral(
    "execute procedure CONVERT_DOCUMENT(:DOC_ID, :INC_TYPE, :OUT_TYPE, :USER_ID, 0, null)");
const QString kCloseDaySQL = QStringLiteral("execute procedure CBR_CLOSE_DAY(null, :CAFFEE_ID)");

const TListWindowDecl& TfrmTavlinMain::Declaration() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmTavlinMain"),
      .DataSets = {{.Name = QStringLiteral("qryHour"), .SelectSQL = kHourSQL},
                   {.Name = QStringLiteral("qryDayRow"), .SelectSQL = kDayRowSQL},
                   {.Name = QStringLiteral("qryDayFound"), .SelectSQL = kDayFoundSQL},
                   {.Name = QStringLiteral("qryOrderWaiter"), .SelectSQL = kOrderWaiterSQL},
                   {.Name = QStringLiteral("spConvert"), .SelectSQL = kConvertOrderSQL},
                   {.Name = QStringLiteral("spCloseDay"), .SelectSQL = kCloseDaySQL}}};
  return decl;
}

TfrmTavlinMain::TfrmTavlinMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_tavlin"), QStringLiteral("Korvena: Tavlin"), parent) {
  setObjectName(QStringLiteral("frmTavlinMain"));
  BuildToolBar();
  // The plain-receipt printer, made at start and kept with the window (found by its name).
  new TdtmPrintClient(this);
  RegisterProgram(WindowRegistry());
  FillBarClassicCommands(this);
  AddRegisteredMenus();
}

TfrmTavlinMain::~TfrmTavlinMain() = default;

void TfrmTavlinMain::RegisterWindows(TWindowRegistry& registry) {
  RegisterTouchBar(registry);
  RegisterBarClassicWindows(registry);
  // The main window's statements, for the schema test; the main window is never opened as a
  // child window.
  registry.RegisterStatements(&Declaration());
}

void TfrmTavlinMain::CreateProgramForms() {
  // A start makes only the login; every other dialog is made on first use. The generated
  // defaults list the forms that exist, so that run makes them all, in the main block's order
  // (the mail dialog excepted: the bar never sends mail).
  if (!GenDefaultConfig()) {
    ProgramLoginDialog(TWindowContext::Of(this));
    return;
  }
  Reports().SelReportDialog();
  dlgSelConvert(TWindowContext::Of(this));
  dlgSelTovar(TWindowContext::Of(this));
  dlgAddTovar(TWindowContext::Of(this));
  dlgSelCAgent(TWindowContext::Of(this));
  dlgAddCAgent(TWindowContext::Of(this));
  dlgTovarHistory(TWindowContext::Of(this));
  ProgramLoginDialog(TWindowContext::Of(this));
  dlgAddGroup(TWindowContext::Of(this));
  dlgCorPeriod(TWindowContext::Of(this));
  dlgOrderState(TWindowContext::Of(this));
  dlgMngColumns(TWindowContext::Of(this));
  dlgTakeMoney(TWindowContext::Of(this));
  dlgPayment(TWindowContext::Of(this));
  dlgSelAccount(TWindowContext::Of(this));
  dlgBarDailyReport(TWindowContext::Of(this));
  dlgPassCash(TWindowContext::Of(this));
  dlgDocHistory(TWindowContext::Of(this));
  dlgValuesList(TWindowContext::Of(this));
  dlgContainers(TWindowContext::Of(this));
  dlgDeposit(TWindowContext::Of(this));
  dlgRestSerial(TWindowContext::Of(this));
  dlgAddTag(TWindowContext::Of(this));
  dlgTagValues(TWindowContext::Of(this));
  dlgImportSettings(TWindowContext::Of(this));
  dlgSelOneGroup(TWindowContext::Of(this));
  // Made after the settings of this computer are loaded: it takes its menu and cafe then.
  dlgSelTovarTouch(TWindowContext::Of(this));
  dlgSelOptions(TWindowContext::Of(this));
  dlgCloseOrder(TWindowContext::Of(this));
  dlgCalc(TWindowContext::Of(this));
  dlgMakeDiscount(TWindowContext::Of(this));
  dlgSelTag(TWindowContext::Of(this));
  dlgTranslations(TWindowContext::Of(this));
}

void TfrmTavlinMain::RegisterProgram(TWindowRegistry& registry) {
  RegisterCommonDialogs();
  RegisterGoodsDialogs();
  RegisterWindows(registry);
}

void TfrmTavlinMain::DoStuffAfterLoad() {
  // Before the base's step: the generated defaults include every form that exists then.
  CreateProgramForms();
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  tbtLoginClick();
}

void TfrmTavlinMain::MakeDefaultConfig() {
  // The inventory window's settings node belongs in the generated defaults.
  if (const TWindowEntry* entry = WindowRegistry().ByClass(QStringLiteral("TfrmInventory")))
    OpenRegisteredWindow(*entry, TOpenVia::Document);
  TfrmParentMain::MakeDefaultConfig();
}

void TfrmTavlinMain::tbtLoginClick() {
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  // A cancelled login, or one without rights, changes nothing.
  if (login->ShowAsLogin() != mrOk || login->UserRights <= 0) return;
  Session().SetUser(login->UserID, login->UserRights);
  ShowCurrentUser();
  OpenDay();
  ApplyUISettings();
  OpenOrderWindow();
}

TBarDayResult TfrmTavlinMain::OpenDay() {
  return OpenDayAt(TFbQuery::SelectValue(fdbMain(), ftrRead(), kHourSQL).toInt());
}

TBarDayResult TfrmTavlinMain::OpenDayAt(int hour) {
  // Before 07:00 the night belongs to the day before: orders keep its shift date.
  if (hour <= 6) return TBarDayResult::BeforeSeven;
  const TFbParamList desk{{QStringLiteral("P_CACHEDESK"), Session().CachedeskID()}};
  const auto found = [&] {
    // The read transaction is read committed: it sees what the other terminals committed.
    return TFbQuery::SelectValue(fdbMain(), ftrRead(), kDayFoundSQL, desk).toInt() > 0;
  };
  if (found()) return TBarDayResult::Found;
  const TFbExecResult r =
      fdbMain()->Execute(kDayRowSQL, {{QStringLiteral("P_CACHEDESK"), Session().CachedeskID()},
                                      {QStringLiteral("P_STORAGE"), Session().StorageID()},
                                      {QStringLiteral("P_WORKER"), Session().UserID()}});
  if (r.Ok()) return TBarDayResult::Made;
  // Another terminal made it at the same moment: its row serves this desk as well.
  if (found()) return TBarDayResult::Found;
  LogLine(llError, QStringLiteral("The day row of cash desk %1 was not written: %2")
                       .arg(Session().CachedeskID())
                       .arg(r.UserMessage()));
  ShowError(QStringLiteral("Не вдалось відкрити робочий день каси:\n") + r.UserMessage(), this);
  return TBarDayResult::Failed;
}

TfrmParentBase* TfrmTavlinMain::OpenOrderWindow() {
  TAppSettings* settings = CurrentSettings();
  const bool touch = settings && settings->Root().GetBoolByPath(
                                     QStringLiteral("Behaviour.using_touch_interface"), false);
  const QString cls = touch ? kTouchClass : kClassicClass;
  const TWindowEntry* entry = WindowRegistry().ByClass(cls);
  if (!entry) {
    TSharedDialogs::NotAvailable(touch ? QStringLiteral("Сенсорний екран замовлень")
                                       : QStringLiteral("Список замовлень"));
    return nullptr;
  }
  TfrmParentBase* form = nullptr;
  try {
    form = OpenRegisteredWindow(*entry, TOpenVia::Document);
  } catch (...) {
    LogLine(llError, touch ? QStringLiteral("Error creating form frmTouchbar")
                           : QStringLiteral("Error creating form frmBar"));
    throw;
  }
  if (!form) return nullptr;
  if (!touch) InvokeOrderWindow(form, "ReloadUserSettings");
  FOrderWindow = form;
  return form;
}

TfrmParentBase* TfrmTavlinMain::OrderWindow() const { return FOrderWindow; }

int TfrmTavlinMain::CurrentOrderID() const {
  return OrderWindowValue(FOrderWindow, "CurrentOrderID", 0);
}

namespace {

const TBehaviourDefault kDefaults[] = {
    {"screen.Description", "Настройки екрану"},
    {"screen.monitor", 0},
    {"screen.fontsize", 10},
    {"screen.amountformat", "#.000"},
    {"screen.highlightparentgroups", false},
    {"seltovar.Description", "Настройки діалогу вибору товару"},
    {"seltovar.highlightnewprice", false},
    {"seltovar.highlightzeroamount", false},
    {"seltovar.all_storages", true},
    {"passcash.Description", "Настройки діалогу здачі каси"},
    {"passcash.moneyinclude", true},
    {"passcash.previousdayinclude", true},
    {"passcash.serviceinclude", true},
    {"passcash.passallcash", false},
    {"passcash.readonly", false},
    {"takemoney.Description", "Настройки діалогу прийому і видачі готівки"},
    {"takemoney.ctype", "8"},
    {"takemoney.cashloan", false},
    {"bar.Description", "Настройки головного вікна програми"},
    {"bar.readonly", false},
    {"bar.selforders", false},
    {"bar.showclosedorders", true},
    {"bar.delminrights", 3},
    {"bar.delmaxstate", 4},
    {"bar.filterString", ""},
    // Declared with their readers' defaults, so that a company or user layer can set them (a
    // layer sets only the keys the defaults declare): the line filter's state range (-1: off)
    // and the serial scale.
    {"bar.filter.minposstate", -1},
    {"bar.filter.maxposstate", -1},
    {"cashdesk.scales.enabled", false},
    {"cashdesk.scales.port", ""},
    // Declared with the reader's default, so that a company or user layer can switch the
    // touch screen on (a layer sets only the keys the defaults declare).
    {"using_touch_interface", false},
};

}  // namespace

void TfrmTavlinMain::AddProgramDefaults(TAppSettings& settings) {
  TfrmParentMain::AddProgramDefaults(settings);
  AddBehaviourDefaults(settings, kDefaults);
}
