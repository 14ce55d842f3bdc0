#include "f_vimomain.h"

#include <QTimer>

#include "d_login.h"

TfrmVimoMain::TfrmVimoMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_vimo"), QStringLiteral("Korvena: каса"), parent) {
  setObjectName(QStringLiteral("frmVimoMain"));
  RegisterWindows(WindowRegistry());
  AddRegisteredMenus();
}

void TfrmVimoMain::RegisterWindows(TWindowRegistry&) {}

void TfrmVimoMain::DoStuffAfterLoad() {
  // The main block's dialogs exist before the base's step (the generated defaults include them).
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  CheckPrevChecks();
  FavRestore();
  tmrDBMessage->start();
  OfferOldShiftClose();
  DrainRROQueue();
}

void TfrmVimoMain::CheckPrevChecks() {}
void TfrmVimoMain::FavRestore() {}
void TfrmVimoMain::OfferOldShiftClose() {}
void TfrmVimoMain::DrainRROQueue() {}
