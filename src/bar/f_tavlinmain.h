#pragma once
// Korvena: Tavlin: the bar's main window. After start, and on every press of the login
// button, a worker logs in; the login opens the working day of this cash desk (from 07:00
// database time) and a further order window: the touch-screen order screen when the setting
// Behaviour.using_touch_interface says so, else the classic order list. Both are reached by
// class through the window registry ("TfrmTouchBar", "TfrmBar"); the tool bar's order commands
// act on the order window opened last, through the members u_barslots.h names.
//
// Units: f_tavlinmain.cpp (start, login, day, defaults), f_tavlinmain_commands.cpp (the tool
// bar). Main thread only.

#include <QPointer>

#include "main/f_parentmain.h"
#include "registry/u_formdecl.h"

class QAction;
class QToolBar;
class TfrmParentBase;

// The main window's statement texts, declared for the schema test (Declaration()).
extern const QString kOrderWaiterSQL;
extern const QString kConvertOrderSQL;
extern const QString kCloseDaySQL;

// Outcome of the day opening at a login.
enum class TBarDayResult {
  BeforeSeven,  // before 07:00 database time: no day row, the previous shift goes on
  Found,        // today's row of this cash desk was there
  Made,         // the login made it
  Failed        // the row could not be written (the user was told)
};

class TfrmTavlinMain : public TfrmParentMain {
  Q_OBJECT

 public:
  // The program's one registration, run by its start-up: the shared dialogs and the windows
  // (the wiring test runs it and fails on an empty slot).
  static void RegisterProgram(TWindowRegistry& registry);
  // The program's windows and dialogs; walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  // The main window's own statements (the day row, the conversion, the day closing).
  static const TListWindowDecl& Declaration();
  explicit TfrmTavlinMain(QWidget* parent = nullptr);
  ~TfrmTavlinMain() override;

  void DoStuffAfterLoad() override;
  void AddProgramDefaults(TAppSettings& settings) override;
  void MakeDefaultConfig() override;

  // Login and day opening (the tool button "Зареєструватись", and once after start).
  void tbtLoginClick();
  // The day row of this cash desk: found or made by one statement from 07:00 database time.
  TBarDayResult OpenDay();
  // The same at a given hour of the database's clock (the 07:00 rule's input).
  TBarDayResult OpenDayAt(int databaseHour);
  // The order window of the settings' kind, opened through the registry; null when the
  // program has no such window (the user was told). Creation errors are logged and rethrown.
  TfrmParentBase* OpenOrderWindow();
  // The order window the tool bar's commands act on: the one opened last, while it lives.
  TfrmParentBase* OrderWindow() const;

  // Commands of the tool bar (f_tavlinmain_commands.cpp).
  void tbtNewOrderClick();
  void tbtApplyOrderClick();
  void tbtCancelOrderClick();
  void tbtPreviewClick();
  void tbtPrintClick();
  void tbtSelectClientClick();
  void tbtConvertClick();
  void tbtCashClick();
  void tbtDepositClick();
  void tbtTakeContainerClick();
  void tbtShowReportClick();
  void tbtPassCashClick();
  void tbtInventoryClick();

  QToolBar* tlbMain = nullptr;
  QAction* Action(const char* name) const;

 protected:
  QList<QToolBar*> ProgramToolBars() const override;
  // The orders other terminals change.
  QStringList ProgramEventNames() const override {
    return {QStringLiteral("cbr_order_changed"), QStringLiteral("cbr_order_statuschanged")};
  }

 private:
  void BuildToolBar();
  // The main block's dialogs, each made once, in its order.
  void CreateProgramForms();
  // The order window's current order (0 without one) and its waiter.
  int CurrentOrderID() const;
  QPointer<TfrmParentBase> FOrderWindow;
};
