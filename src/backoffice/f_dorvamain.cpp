/*
 * Sets up the main window and its login: after loading, unless GenDefaultConfig returns true, the
 * login dialog is created once and shown. A successful login closes the open child windows before
 * the new user takes over.
 */
#include "f_dorvamain.h"

#include <QMdiArea>
#include <QMenuBar>

#include "d_login.h"
#include "f_parentchild.h"
#include "f_samplecagents.h"

TfrmDorvaMain::TfrmDorvaMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Korvena: склад"), parent) {
  setObjectName(QStringLiteral("frmDorvaMain"));
  AddSampleCagentsMenu(this, menuBar()->addMenu(QStringLiteral("Довідники")));
}

void TfrmDorvaMain::DoStuffAfterLoad() {
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  LoginByDialog();
}

void TfrmDorvaMain::LoginByDialog() {
  // Needs dlgLogin, which DoStuffAfterLoad creates before calling here. Cancelling leaves the
  // current user and windows as they are.
  dlgLogin->SetMessageInfo(QStringLiteral("Реєстрація в програмі \"Korvena: Склад\""));
  if (dlgLogin->ShowModal() != mrOk) return;
  // A new user: the windows of the previous one close first, last to first.
  const QList<TfrmParentChild*> children = MDIChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->close();
  SetUser(dlgLogin->UserID, dlgLogin->UserRights);
  ShowCurrentUser();
  // Indexed directly by the rights, so entry 0 is only a filler: rights 3 give "Адміністратор".
  static const char* const roles[] = {"", "Продавець", "Оператор", "Адміністратор", "Розробник", "Аналітик"};
  if (UserRights() >= 1 && UserRights() <= 5)
    DrawStatusMessage(QStringLiteral("Зареєстровано в системі з правами доступу \"%1\"")
                          .arg(QString::fromUtf8(roles[UserRights()])));
  // Rights 1 finish here, without ReloadUserLayer.
  if (UserRights() == 1) return;
  ReloadUserLayer();
}
