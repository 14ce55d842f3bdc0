#include "f_tavlinmain.h"

TfrmTavlinMain::TfrmTavlinMain(QWidget* parent) : TfrmParentMain(QStringLiteral("app_tavlin"), QStringLiteral("Korvena: Tavlin"), parent) {
  setObjectName(QStringLiteral("frmTavlinMain"));
}
