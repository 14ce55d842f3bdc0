#include "f_dorvamain.h"

TfrmDorvaMain::TfrmDorvaMain(QWidget* parent) : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Korvena: склад"), parent) {
  setObjectName(QStringLiteral("frmDorvaMain"));
}
