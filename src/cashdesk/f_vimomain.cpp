#include "f_vimomain.h"

TfrmVimoMain::TfrmVimoMain(QWidget* parent) : TfrmParentMain(QStringLiteral("app_vimo"), QStringLiteral("Korvena: каса"), parent) {
  setObjectName(QStringLiteral("frmVimoMain"));
}
