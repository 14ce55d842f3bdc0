#pragma once
// Korvena: каса: the program's main window.

#include "f_parentmain.h"

class TfrmVimoMain : public TfrmParentMain {
  Q_OBJECT

public:
  explicit TfrmVimoMain(QWidget* parent = nullptr);
};
