#pragma once
// Korvena: сервіс: the repair desk's main window. After start a worker logs in; each login
// loads that worker's settings layer and opens a repair list, which the tool bar commands act
// on (always the active one).

#include "main/f_parentmain.h"

class QAction;
class QToolBar;
class TfrmRepair;

class TfrmServiceMain : public TfrmParentMain {
  Q_OBJECT

 public:
  // The program's one registration, run by its start-up: the shared dialogs and the windows
  // (the wiring test runs it and fails on an empty slot).
  static void RegisterProgram(TWindowRegistry& registry);
  // The program's windows and the statements of its dialogs; walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  explicit TfrmServiceMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;
  void MakeDefaultConfig() override;
  void AddProgramDefaults(TAppSettings& settings) override;
  // The active repair list, or null.
  TfrmRepair* ActiveRepair() const;
  QAction* Action(const char* name) const;

  void tbtLoginClick();
  void tbtShowOptionsClick();
  void tbtReloadFormClick();
  void btnNewClick();
  void btnEditClick();
  void btnApplyClick();
  void btnCancelClick();
  void btnSendSMSClick();
  void tbtMoneyClick();
  void tbtSeekClick();
  void tbtReportClick();
  void tbtPreviewClick();
  void tbtPrintClick();
  void tbtDesignClick();

  QToolBar* tlbMain = nullptr;

 protected:
  QList<QToolBar*> ProgramToolBars() const override;
  // Repairs other desks take in or change, and the SMS service's failures.
  QStringList ProgramEventNames() const override {
    return {QStringLiteral("int_repair_created"), QStringLiteral("int_repair_deleted"),
            QStringLiteral("int_repair_updated"), QStringLiteral("sms_system_error")};
  }

 private:
  void BuildToolBar();
  void CreateProgramForms();
  TfrmRepair* OpenRepairList();
};
