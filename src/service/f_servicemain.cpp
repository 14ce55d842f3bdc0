#include "f_servicemain.h"

#include <QCoreApplication>

#include "d_login.h"
#include "u_commondialogs.h"
#include "u_goodsdialogs.h"

TfrmServiceMain::TfrmServiceMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_service"), QStringLiteral("Korvena: сервіс"), parent) {
  setObjectName(QStringLiteral("frmServiceMain"));
  RegisterProgram(WindowRegistry());
  AddRegisteredMenus();
}

void TfrmServiceMain::RegisterProgram(TWindowRegistry& registry) {
  RegisterCommonDialogs();
  RegisterGoodsDialogs();
  RegisterWindows(registry);
}

void TfrmServiceMain::RegisterWindows(TWindowRegistry&) {}

void TfrmServiceMain::DoStuffAfterLoad() {
  // Made before the base's step, as the main block makes it: the generated defaults include it.
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  RestoreIntakeBookmarks();
  QCoreApplication::processEvents();
  tbtLoginClick();
}

void TfrmServiceMain::tbtLoginClick() {
  if (dlgLogin->ShowModal() != mrOk) return;
  SetUser(dlgLogin->UserID, dlgLogin->UserRights);
  if (!GenDefaultConfig()) ReloadUserLayer();
  OpenRepairList();
}

void TfrmServiceMain::RestoreIntakeBookmarks() {}

void TfrmServiceMain::OpenRepairList() {}
