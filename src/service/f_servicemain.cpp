#include "f_servicemain.h"

TfrmServiceMain::TfrmServiceMain(QWidget* parent) : TfrmParentMain(QStringLiteral("app_service"), QStringLiteral("Korvena: сервіс"), parent) {
  setObjectName(QStringLiteral("frmServiceMain"));
}
