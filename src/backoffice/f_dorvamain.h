#pragma once
// Korvena: склад: the back office's main window.

#include "f_parentmain.h"

class TfrmDorvaMain : public TfrmParentMain {
  Q_OBJECT

public:
  explicit TfrmDorvaMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;
  // The login through the login dialog (also the tool button "Зареєструватись").
  void LoginByDialog();
};
