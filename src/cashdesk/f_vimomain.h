#pragma once
// Korvena: каса: the cash desk's main window. Its start-up reads the fiscal register's state
// (old and active shift by the Kyiv day), its after-load step makes the sale screen, restores
// the bookmarks, starts the database-message poll (the cash desk receives database messages
// by this poll only) and kicks the fiscal queue. Main thread only.

#include <QDate>

#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "f_parentmain.h"
#include "u_decimal.h"

class QAction;
class QMenu;
class QToolBar;
class TfrmCashdesk;

class TfrmVimoMain : public TfrmParentMain {
  Q_OBJECT

public:
  // The program's windows; walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  explicit TfrmVimoMain(QWidget* parent = nullptr);
  ~TfrmVimoMain() override;

  void DoStuffAfterLoad() override;
  void ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate, int storageId) override;
  void AddProgramDefaults(TAppSettings& settings) override;
  // Re-reads the register's active shift into PRROStatus (a shift of an earlier Kyiv day is
  // never active).
  void RefreshActiveShift();
  // The Kyiv day the shifts are classified by (tests set another clock).
  std::function<QDate()> KyivToday;

  // Cash in the fiscal register during the active shift and during the register's previous
  // shift (0 without one): what the service-cash and Z-report commands show and warn about.
  TDecimal ActiveShiftCash();
  TDecimal PreviousShiftCash();

  TfrmCashdesk* Cashdesk() const;

  // Commands of the tool bar.
  void tbtNewClick();
  void tbtCommitClick();
  void tbtDropClick();
  void tbtVisiblityClick();
  void tbtPreviewClick();
  void tbtPrintClick();
  void tbtSelTovarClick();
  void tbtChangeReceiverClick();
  void tbtChangeInfoClick();
  void tbtTovarHistoryClick();

  // Fiscal commands of the tool bar's popup (f_vimomain_fiscal.cpp); ConnectFiscalCommands
  // wires them once the tool bar exists.
  void ConnectFiscalCommands();
  void tbtXReportClick();
  void mniECRZReportClick();
  void mniRROTaxReportClick();
  void mniECRMoveCashClick();
  void mniRROCancelCheckClick();
  // The X or Z report of a shift: to the hardware-service printer, else the template's preview.
  void PrintShiftReport(TfrmCashdesk* sale, int shift, const nlohmann::ordered_json& info, bool zReport);

  QToolBar* tlbMain = nullptr;
  QMenu* ppmMainbar = nullptr;
  // Print requests of the hardware-service printer (the print documents are built by the
  // fiscal print unit): receipt ids in the order they were asked for.
  std::function<void(qint64 checkId)> PrintCheckToPellix;

protected:
  void StartHardwareService() override;
  QList<QToolBar*> ProgramToolBars() const override;

private:
  void InitRROStatus();
  void BuildToolBar();
  QAction* Action(const char* name) const;
  bool tbtVisiblityMarked = true;
};
