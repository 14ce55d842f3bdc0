#pragma once
// Korvena: Tavlin: the program's main window.

#include "f_parentmain.h"

class TfrmTavlinMain : public TfrmParentMain {
  Q_OBJECT

public:
  explicit TfrmTavlinMain(QWidget* parent = nullptr);
};
