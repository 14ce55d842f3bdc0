#include "f_vimomain.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "d_login.h"
#include "f_cashdesk.h"
#include "f_vetservice.h"
#include "u_fbquery.h"
#include "u_logger.h"
#include "u_pellix.h"
#include "u_prro.h"
#include "u_saledata.h"
#include "u_settings.h"
#include "u_timeaccforms.h"
#include "u_windowregistry.h"

TfrmVimoMain::TfrmVimoMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_vimo"), QStringLiteral("Korvena: каса"), parent) {
  setObjectName(QStringLiteral("frmVimoMain"));
  KyivToday = [] { return GetUkrNow().date(); };
  BuildToolBar();
  ConnectFiscalCommands();
  RegisterWindows(WindowRegistry());
  AddRegisteredMenus();
}

TfrmVimoMain::~TfrmVimoMain() = default;

void TfrmVimoMain::RegisterWindows(TWindowRegistry& registry) {
  registry.Register(WindowEntry<TfrmCashdesk>(0, QStringLiteral("frmCashdesk"), {}, QStringLiteral("Чеки"),
                                              &TfrmCashdesk::Declaration()));
  registry.Register(WindowEntry<TfrmVetService>(0, QStringLiteral("frmVetService"), {}, QStringLiteral("Ветслужба"), &TfrmVetService::Declaration()));
  RegisterTimeAccForms(registry);
}

TfrmCashdesk* TfrmVimoMain::Cashdesk() const { return frmCashdesk(); }

void TfrmVimoMain::StartHardwareService() {
  TfrmParentMain::StartHardwareService();
  InitRROStatus();
  const QString desk = fdbMain() ? TFbQuery::SelectValue(fdbMain(), ftrRead(), QStringLiteral("select name from r_cachedesks where id = :ID"),
                                             {{QStringLiteral("ID"), CachedeskID()}})
                                       .toString()
                                 : QString();
  setWindowTitle(windowTitle() + QStringLiteral(". ") + desk);
}

void TfrmVimoMain::InitRROStatus() {
  TPRROStatus& status = PRROStatus();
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
  const bool found = !q.Eof() && !q.Field(0).IsNull() && !q.Field(1).IsNull();
  status.SetOrgName(found ? q.Field(0).AsString() : QStringLiteral("Unknown"));
  status.SetFiscalNum(found ? q.Field(1).AsString() : QStringLiteral("Unknown"));
  q.Close();
  const QVariant old = TFbQuery::SelectValue(fdbMain(), ftrRead(), QString::fromLatin1(kOldShiftSQL),
                                 {{QStringLiteral("RRO_ID"), RROID()}, {QStringLiteral("TODAY"), KyivToday().startOfDay()}});
  if (!old.isNull()) {
    status.SetIsOldShift(true);
    status.SetOldShiftID(old.toInt());
  }
  RefreshActiveShift();
  setWindowTitle(windowTitle() + QStringLiteral(" ") + status.OrgName());
}

void TfrmVimoMain::RefreshActiveShift() {
  TPRROStatus& status = PRROStatus();
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QString::fromLatin1(kActiveShiftSQL));
  q.SetParam(QStringLiteral("RRO_ID"), RROID());
  q.SetParam(QStringLiteral("TODAY"), KyivToday().startOfDay());
  q.ExecQuery();
  if (q.Eof() || q.Field(0).IsNull()) {
    status.SetIsActiveShift(false);
    status.SetActiveShiftStatus(0);
  } else {
    status.SetActiveShiftID(q.Field(0).Value().toInt());
    status.SetActiveShiftStatus(q.Field(2).Value().toInt());
    status.SetActiveShiftCachier(q.Field(3).AsString());
    status.SetActiveShiftStarted(q.Field(4).Value().toDateTime());
    status.SetIsActiveShift(true);
  }
  q.Close();
}

TDecimal TfrmVimoMain::ActiveShiftCash() {
  const TPRROStatus& status = PRROStatus();
  if (!status.IsActiveShift()) return {};
  return RegisterCash(fdbMain(), ftrRead(), status.ActiveShiftID(), RROID());
}

TDecimal TfrmVimoMain::PreviousShiftCash() {
  const TPRROStatus& status = PRROStatus();
  if (!status.IsActiveShift()) return {};
  const int previous = PreviousShiftID(fdbMain(), ftrRead(), RROID(), status.ActiveShiftID());
  return previous > 0 ? RegisterCash(fdbMain(), ftrRead(), previous, RROID()) : TDecimal();
}

void TfrmVimoMain::DoStuffAfterLoad() {
  // The main block's dialogs and the sale screen exist before the base's step (the generated
  // defaults include them).
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  if (!frmCashdesk()) AddChildWindow(CreateForm<TfrmCashdesk>(TWindowContext::Of(this)));
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  if (TfrmCashdesk* sale = frmCashdesk()) {
    sale->LoadFormSettings();
    sale->FavRestore();
  }
  tmrDBMessage->start();
  if (PRROStatus().IsActiveShift() && frmCashdesk()) frmCashdesk()->DrainRROQueue();
}

void TfrmVimoMain::ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate, int storageId) {
  Q_UNUSED(startDate);
  Q_UNUSED(stopDate);
  Q_UNUSED(storageId);
  if (dtype == 3 && frmCashdesk()) frmCashdesk()->SetCheckID(id);
}

void TfrmVimoMain::AddProgramDefaults(TAppSettings& settings) {
  TfrmParentMain::AddProgramDefaults(settings);
  TSettingsNode b = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  TSettingsNode cashdesk = b.AddOrSetMapping(QStringLiteral("cashdesk"));
  cashdesk.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки головного вікна касової програми"));
  // One default for readonly_reduce, for the discount fields and the typed price alike.
  for (const char* key : {"readonly_reduce", "accumulate_amounts", "strict_new_check", "strict_close_check",
                          "always_set_payform", "highlight_fiscals", "highlight_noncash"})
    cashdesk.SetValue(QString::fromLatin1(key), false);
  for (const char* key : {"visible_summ_reduce", "visible_percent_reduce", "visible_rests"})
    cashdesk.SetValue(QString::fromLatin1(key), true);
  TSettingsNode close = cashdesk.AddOrSetMapping(QStringLiteral("buttonclosecheck"));
  close.SetValue(QStringLiteral("visible"), false);
  close.SetValue(QStringLiteral("userid"), -1);
  TSettingsNode printer = b.AddOrSetMapping(QStringLiteral("printer"));
  printer.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки принтера"));
  TSettingsNode plain = printer.AddOrSetMapping(QStringLiteral("autoprint_plain_check"));
  plain.SetValue(QStringLiteral("enabled"), false);
  plain.SetValue(QStringLiteral("report_id"), -1);
}
