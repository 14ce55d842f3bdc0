#pragma once
// Korvena: сервіс: the program's main window.

#include "f_parentmain.h"

class TfrmServiceMain : public TfrmParentMain {
  Q_OBJECT

public:
  explicit TfrmServiceMain(QWidget* parent = nullptr);
};
