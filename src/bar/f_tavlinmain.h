#pragma once
// Korvena: Tavlin: the bar's main window. After start, and on every press of the login
// button, a worker logs in; the login opens the working day and an order window.

#include "f_parentmain.h"

class TfrmTavlinMain : public TfrmParentMain {
  Q_OBJECT

public:
  // The program's one registration, run by its start-up: the shared dialogs and the windows
  // (the wiring test runs it and fails on an empty slot).
  static void RegisterProgram(TWindowRegistry& registry);
  // The program's windows (none of its own yet); walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  explicit TfrmTavlinMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;
  // Login and day opening (the tool button "Зареєструватись", and once after start).
  void tbtLoginClick();

private:
  // The day row of this cash desk (from 07:00 database time, once a day): comes with the
  // bar's day handling.
  void OpenDay();
  // The touch-screen order screen or the classic order list: comes with the order windows.
  void OpenOrderWindow();
};
