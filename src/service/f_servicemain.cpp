/*
 * Runs the repair desk's main window: a tool bar whose list commands act on the active window, a
 * set of dialogs, and a login that decides whose settings and list are in use. The constructor
 * builds the bar and fills the window registry. DoStuffAfterLoad then makes the dialogs, runs the
 * base's step and asks for a login. A confirmed login closes the old windows, switches the session
 * user, reloads the settings layer and opens a repair list through the registry. List commands
 * look the active window up at each click and do nothing without one. A run that generates default
 * settings makes more dialogs and skips the login.
 */
#include "f_servicemain.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "core/u_behaviourdefaults.h"
#include "core/u_settings.h"
#include "d_cancelrepair.h"
#include "d_increpair.h"
#include "d_searchrepared.h"
#include "d_submitrepair.h"
#include "d_takemoney.h"
#include "dialogs/d_login.h"
#include "dialogs/u_commondialogs.h"
#include "f_repare.h"
#include "goods/d_addtovar.h"
#include "goods/u_goodsdialogs.h"
#include "link/u_pellix.h"
#include "main/u_commandbar.h"
#include "registry/u_windowregistry.h"
#include "u_fbdataset.h"
#include "u_fbfield.h"
#include "u_fbquery.h"
#include "u_repairsms.h"
#include "widgets/u_messages.h"

namespace {

// The names matter beyond this table: Action() finds a command by its object name, and
// OpenRepairList asks for "tbtLogin", so a rename here needs the same change there. Login is the
// one entry with its own Rights value.
const TCommand<TfrmServiceMain> kButtons[] = {
    {.Name = "tbtLogin",
     .Hint = "Зареєструватись",
     .Click = &TfrmServiceMain::tbtLoginClick,
     .Rights = TCommandRights::Opener,
     .Settings = "ButtonLogin"},
    {.Name = "tbtShowOptions",
     .Hint = "Параметри",
     .Click = &TfrmServiceMain::tbtShowOptionsClick,
     .Settings = "ButtonShowOptions"},
    {.Name = "tbtReloadForm",
     .Hint = "Обновити дані",
     .Click = &TfrmServiceMain::tbtReloadFormClick,
     .Settings = "ButtonReload",
     .SeparatorAfter = true},
    {.Name = "btnNew",
     .Hint = "Прийняти товий виріб на ремонт",
     .Click = &TfrmServiceMain::btnNewClick,
     .Settings = "ButtonNew"},
    {.Name = "btnEdit",
     .Hint = "Редагувати дані про ремонт",
     .Click = &TfrmServiceMain::btnEditClick,
     .Settings = "ButtonEdit"},
    {.Name = "btnApply",
     .Hint = "Повернути виріб клієнтові",
     .Click = &TfrmServiceMain::btnApplyClick,
     .Settings = "ButtonReturn"},
    {.Name = "btnCancel",
     .Hint = "Відмінити прийом на ремонт",
     .Click = &TfrmServiceMain::btnCancelClick,
     .Settings = "ButtonCancel"},
    {.Name = "btnSendSMS",
     .Hint = "Повторно відправити СМС",
     .Click = &TfrmServiceMain::btnSendSMSClick,
     .Settings = "ButtonSendSMS",
     .SeparatorAfter = true},
    {.Name = "tbtMoney",
     .Hint = "Прийом і видача готівки",
     .Click = &TfrmServiceMain::tbtMoneyClick,
     .Settings = "ButtonMoney"},
    {.Name = "tbtSeek",
     .Hint = "Пошук серед виданих",
     .Click = &TfrmServiceMain::tbtSeekClick,
     .Settings = "ButtonSearch"},
    {.Name = "tbtReport",
     .Hint = "Денний звіт",
     .Click = &TfrmServiceMain::tbtReportClick,
     .Settings = "ButtonReport",
     .SeparatorAfter = true},
    {.Name = "tbtPreview",
     .Hint = "Перегляд шаблону",
     .Click = &TfrmServiceMain::tbtPreviewClick,
     .Settings = "ButtonPreview"},
    {.Name = "tbtPrint",
     .Hint = "Друк шаблону",
     .Click = &TfrmServiceMain::tbtPrintClick,
     .Settings = "ButtonPrint"},
    {.Name = "tbtDesign",
     .Hint = "Редагування шаблону",
     .Click = &TfrmServiceMain::tbtDesignClick,
     .Settings = "ButtonDesign"},
};

// Keys are dotted paths and must match the readers: RepairSmsText asks for repare.smssuccess and
// repare.smsfailure. It fills in %SUMM% in the success text only; the failure text is sent exactly
// as stored, so a placeholder put there would reach the client unreplaced.
const TBehaviourDefault kDefaults[] = {
    {"screen.Description", "Настройки екрану"},
    {"screen.monitor", 0},
    {"screen.fontsize", 10},
    {"screen.amountformat", "#.000"},
    {"repare.Description", "Налаштування головної форми"},
    {"repare.show_reduce_controls", true},
    {"repare.smssuccess",
     "Vash telefon vidremontovano, jogo mozhna zabraty. Do splaty %SUMM% grn. Dovidky: "
     "+380441234567"},
    {"repare.smsfailure",
     "Na zhal, vash telefon ne vdalosia vidremontuvaty, jogo mozhna zabraty. Dovidky: "
     "+380441234567"},
    {"increpair.Description", "Налаштування діалогу прийому виробу в ремонт"},
    {"increpair.showcancel", true},
    {"increpair.lengthserial", 15},
    {"seltovar.highlightzeroamount", false},
    {"seltovar.highlightnewprice", -1},
};

}  // namespace

TfrmServiceMain::TfrmServiceMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_service"), QStringLiteral("Korvena: сервіс"), parent) {
  setObjectName(QStringLiteral("frmServiceMain"));
  // Sets tlbMain, which Action() dereferences without a check, so no command may be looked up
  // before this step.
  BuildToolBar();
  // Puts in the TfrmRepair entry that OpenRepairList later finds by class name; without it a login
  // would open no list.
  RegisterProgram(WindowRegistry());
  AddRegisteredMenus();
}

void TfrmServiceMain::RegisterWindows(TWindowRegistry& registry) {
  // Opened by the login button only; the type's documents are the back office's journal.
  registry.Register(WindowEntry<TfrmRepair>(0, {}, {}, QStringLiteral("Ремонт виробу"),
                                            &TfrmRepair::Declaration()));
  // The dialogs are made once at start: only their statements are registered.
  registry.RegisterStatements(&TdlgIncRepair::Declaration());
  registry.RegisterStatements(&TdlgSearchRepared::Declaration());
  registry.RegisterStatements(&TdlgReport::Declaration());
}

void TfrmServiceMain::BuildToolBar() {
  tlbMain = BuildCommandBar<TfrmServiceMain>(this, kButtons, QSize(31, 30));
}

QList<QToolBar*> TfrmServiceMain::ProgramToolBars() const { return {tlbMain}; }

// Searches the tool bar's children by object name and gives null for a name that is not there.
QAction* TfrmServiceMain::Action(const char* name) const {
  return tlbMain->findChild<QAction*>(QString::fromLatin1(name));
}

void TfrmServiceMain::AddProgramDefaults(TAppSettings& settings) {
  TfrmParentMain::AddProgramDefaults(settings);
  AddBehaviourDefaults(settings, kDefaults);
  TSettingsNode behaviour = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  TSettingsNode codes = behaviour.AddOrSetSequence(QStringLiteral("CancelCodes"));
  // Only an empty list gets the sample reason with index 1; once the list has entries, nothing is
  // added, so a repeated call makes no duplicate.
  if (codes.Count() == 0) {
    TSettingsNode entry = codes.AddMapping();
    entry.SetValue(QStringLiteral("Description"), QStringLiteral("Причина відмови у ремонті"));
    entry.SetValue(QStringLiteral("Index"), 1);
  }
}

// DoStuffAfterLoad stops before the login while defaults are generated, so the list a login would
// have opened is opened here, ahead of the base's step that writes the defaults.
void TfrmServiceMain::MakeDefaultConfig() {
  // The repair list's settings node belongs in the defaults.
  OpenRepairList();
  TfrmParentMain::MakeDefaultConfig();
}

void TfrmServiceMain::CreateProgramForms() {
  // A start makes the login and the intake (its bookmarks are restored at once); every other
  // dialog is made on first use. The generated defaults list the forms that exist, so that run
  // makes them all; the intake's new-device and edit-device commands open the goods card.
  if (!GenDefaultConfig()) {
    // The results are dropped on purpose: the calls are made for their effect, and the command
    // handlers ask for the same dialogs again when they need them.
    ProgramLoginDialog(TWindowContext::Of(this));
    SingleDialog<TdlgIncRepair>(TWindowContext::Of(this));
    return;
  }
  dlgAddTovar(TWindowContext::Of(this));
  ProgramLoginDialog(TWindowContext::Of(this));
  SingleDialog<TdlgIncRepair>(TWindowContext::Of(this));
  SingleDialog<TdlgSearchRepared>(TWindowContext::Of(this));
  SingleDialog<TdlgCancelRepair>(TWindowContext::Of(this));
  SingleDialog<TdlgReport>(TWindowContext::Of(this));
  dlgTakeMoney(TWindowContext::Of(this));
  SingleDialog<TdlgSubmitRepair>(TWindowContext::Of(this));
}

void TfrmServiceMain::RegisterProgram(TWindowRegistry& registry) {
  RegisterCommonDialogs();
  RegisterGoodsDialogs();
  RegisterWindows(registry);
}

void TfrmServiceMain::DoStuffAfterLoad() {
  // Made before the base's step, as the main block makes them: the generated defaults include them.
  CreateProgramForms();
  TfrmParentMain::DoStuffAfterLoad();
  // A run that generates defaults ends here, so it neither restores bookmarks nor waits for
  // someone to log in.
  if (GenDefaultConfig()) return;
  SingleDialog<TdlgIncRepair>(TWindowContext::Of(this))->BookmarksRestore();
  // Lets events already queued, such as the window's painting, be handled before the login dialog
  // takes over.
  QCoreApplication::processEvents();
  tbtLoginClick();
}

// Gives null in two cases: the registry has no TfrmRepair entry, or what was opened is not a
// TfrmRepair. The login button's action is passed as the opener because the window is registered
// for that button.
TfrmRepair* TfrmServiceMain::OpenRepairList() {
  const TWindowEntry* entry = WindowRegistry().ByClass(QStringLiteral("TfrmRepair"));
  return entry ? qobject_cast<TfrmRepair*>(
                     OpenRegisteredWindow(*entry, TOpenVia::Button, Action("tbtLogin")))
               : nullptr;
}

void TfrmServiceMain::tbtLoginClick() {
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo({});
  // Any answer but mrOk leaves the present user, their settings and their open windows untouched.
  if (login->ShowAsLogin() != mrOk) return;
  // The list of the previous worker closes before the new worker's layer is loaded: a list
  // left open would keep (and at its close save) the form settings of the layer replaced
  // below. The new worker gets a list of their own.
  CloseWindowsForNewUser();
  // The user is set before the reload because the layer to load is that of the session's user.
  // While defaults are generated, the layer is left alone.
  Session().SetUser(login->UserID, login->UserRights);
  if (!GenDefaultConfig()) ReloadUserLayer();
  OpenRepairList();
}

// Null covers both no active list window and an active window of another type, so callers need a
// single test before they use the result.
TfrmRepair* TfrmServiceMain::ActiveRepair() const {
  return qobject_cast<TfrmRepair*>(ActiveListWindow());
}

// Works through the common base class, so this and the reload command serve any active list
// window, while the repair commands below need a TfrmRepair.
void TfrmServiceMain::tbtShowOptionsClick() {
  if (TfrmParentChild* c = ActiveListWindow()) c->ShowOptions();
}
void TfrmServiceMain::tbtReloadFormClick() {
  if (TfrmParentChild* c = ActiveListWindow()) c->ReloadForm();
}
void TfrmServiceMain::btnNewClick() {
  if (TfrmRepair* r = ActiveRepair()) r->NewRepair();
}
void TfrmServiceMain::btnEditClick() {
  if (TfrmRepair* r = ActiveRepair()) r->EditRepair();
}
void TfrmServiceMain::btnCancelClick() {
  if (TfrmRepair* r = ActiveRepair()) r->DelRepair();
}

// The hand-back for the worker who logs in, done directly (a code built from the user id
// would be taken for a goods code and end up as a part line).
void TfrmServiceMain::btnApplyClick() {
  TfrmRepair* r = ActiveRepair();
  if (!r) return;
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo({});
  // A confirmed login with rights of 0 or less ends without a hand-back. The session keeps its
  // user, since SetUser is not called: the worker who logged in here counts for this one return
  // only.
  if (login->ShowModal() != mrOk || login->UserRights <= 0) return;
  r->ReturnRepair(login->UserID, -1);
}

void TfrmServiceMain::btnSendSMSClick() {
  TfrmRepair* r = ActiveRepair();
  if (!r || !r->HasRepair()) return;
  if (!AskYesNo(QStringLiteral("Підтверджуєте відправку повідомлення клієнтові?"))) return;
  TFbDataSet* ds = r->fdsHeaders;
  // An unfinished repair has no outcome to tell.
  if (ds->FieldValue(QStringLiteral("FINISHED")).toInt() != 1)
    return ShowWarning(QStringLiteral("Ремонт ще не завершено: повідомлення не відправлено."));
  // Any value but 1 selects the failure text, a null included, because toInt() turns null into 0.
  const bool success = ds->FieldValue(QStringLiteral("SUCCESS")).toInt() == 1;
  TAppSettings* s = CurrentSettings();
  // Without settings an empty node is passed. A missing template gives an empty text, which
  // QueueRepairSms turns down with its own warning. The price is taken as a decimal so that the
  // amount in the message carries no binary rounding.
  const QString text = RepairSmsText(s ? s->BehaviourNode() : TSettingsNode(), success,
                                     ds->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal());
  // QueueRepairSms has already told the user why nothing was queued when it returns 0, so no
  // second message is shown here.
  if (QueueRepairSms(this, int(r->RepairID()),
                     ds->FieldValue(QStringLiteral("CLIENT_PHONE")).toString(), text) <= 0)
    return;
  // Read only after something was queued. A null balance becomes an empty string, and the
  // confirmation then leaves the amount out.
  const QVariant balance =
      TFbQuery::SelectValue(fdbMain(), ftrRead(), TfrmRepair::Sql("qryBalance"));
  ShowInformation(SmsQueuedText(balance.toString()));
}

void TfrmServiceMain::tbtMoneyClick() { TakeMoneyCommand(this); }

void TfrmServiceMain::tbtSeekClick() {
  TdlgSearchRepared* dlg = SingleDialog<TdlgSearchRepared>(TWindowContext::Of(this));
  // Closing the search in any way but with the clone command ends here, as does a clone command
  // without a valid id.
  if (dlg->ShowModal() != TdlgSearchRepared::mrCloneRepair || dlg->ResultID() <= 0) return;
  // Searching needs no open list; only the clone does, so the list is looked up after the dialog
  // has closed.
  TfrmRepair* r = ActiveRepair();
  if (!r) return;
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(TfrmRepair::Sql("qryCloneSource"));
  q.SetParam(QStringLiteral("ID"), dlg->ResultID());
  q.ExecQuery();
  if (q.Eof()) return;
  QVariantList repair;
  // The eight values are taken by position, so the column order of qryCloneSource is a contract
  // with NewCloneRepair: a column moved or inserted there shifts what the new repair receives.
  for (int i = 0; i < 8; ++i) repair << q.Field(i).Value();
  // The values are already copied into the list, so the query can be closed before the new repair
  // starts its own work.
  q.Close();
  r->NewCloneRepair(repair);
}

void TfrmServiceMain::tbtReportClick() {
  SingleDialog<TdlgReport>(TWindowContext::Of(this))->ShowModal();
}

// The active window serves only as a condition here and is not passed on. Preview, print and
// design use the same document number and must be changed together, or a user would edit one
// template and print another.
void TfrmServiceMain::tbtPreviewClick() {
  if (ActiveListWindow()) Reports().PreviewDocument(32);
}
void TfrmServiceMain::tbtPrintClick() {
  if (ActiveListWindow()) Reports().PrintDocument(32);
}
void TfrmServiceMain::tbtDesignClick() {
  if (ActiveListWindow()) Reports().DesignDocument(32);
}
