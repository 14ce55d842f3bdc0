#pragma once
// Korvena: склад: the program's main window.

#include "f_parentmain.h"

class TfrmDorvaMain : public TfrmParentMain {
  Q_OBJECT

public:
  explicit TfrmDorvaMain(QWidget* parent = nullptr);
};
