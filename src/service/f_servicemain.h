#pragma once
// Korvena: сервіс: the repair desk's main window. After start a worker logs in; each login
// loads that worker's settings layer and opens a repair list.

#include "f_parentmain.h"

class TfrmServiceMain : public TfrmParentMain {
  Q_OBJECT

public:
  // The program's one registration, run by its start-up: the shared dialogs and the windows
  // (the wiring test runs it and fails on an empty slot).
  static void RegisterProgram(TWindowRegistry& registry);
  // The program's windows (none of its own yet); walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  explicit TfrmServiceMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;
  // The login (the tool button "Зареєструватись", and once after start).
  void tbtLoginClick();

private:
  // The intake dialog's bookmark buttons: come with the intake dialog.
  void RestoreIntakeBookmarks();
  // A repair list through the login button's rights check: comes with the repair list.
  void OpenRepairList();
};
