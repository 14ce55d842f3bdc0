#include "f_tavlinmain.h"

#include "d_login.h"
#include "m_printclient.h"
#include "u_commondialogs.h"
#include "u_goodsdialogs.h"

TfrmTavlinMain::TfrmTavlinMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_tavlin"), QStringLiteral("Korvena: Tavlin"), parent) {
  setObjectName(QStringLiteral("frmTavlinMain"));
  // The plain-receipt printer, made at start and kept with the window (found by its name).
  new TdtmPrintClient(this);
  RegisterProgram(WindowRegistry());
  AddRegisteredMenus();
}

void TfrmTavlinMain::RegisterProgram(TWindowRegistry& registry) {
  RegisterCommonDialogs();
  RegisterGoodsDialogs();
  RegisterWindows(registry);
}

void TfrmTavlinMain::RegisterWindows(TWindowRegistry&) {}

void TfrmTavlinMain::DoStuffAfterLoad() {
  // Made before the base's step, as the main block makes it: the generated defaults include it.
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  tbtLoginClick();
}

void TfrmTavlinMain::tbtLoginClick() {
  // A cancelled login, or one without rights, changes nothing.
  if (dlgLogin->ShowModal() != mrOk || dlgLogin->UserRights <= 0) return;
  SetUser(dlgLogin->UserID, dlgLogin->UserRights);
  OpenDay();
  ApplyUISettings();
  OpenOrderWindow();
}

void TfrmTavlinMain::OpenDay() {}

void TfrmTavlinMain::OpenOrderWindow() {}
