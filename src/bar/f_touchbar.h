#pragma once
// TfrmTouchBar: the touch-screen order screen (document type 46). Left, the plan of the cafe
// (hall panels with table buttons, bar buttons), built from CBR_PLACES at initialisation,
// with its editor (f_touchbar_plot.cpp); right, the panel pnlTableInfo with the checks of the
// chosen table, the dishes of the current check and the waiters' 64 x 64 buttons.
//
// Several waiters share one screen: every command that changes a check asks for a login and
// acts for the worker who logged in there. A paid check (state 5) is changed only by rolling it
// back; the database refuses changes to its dishes as well. Orders are shared with the other
// terminals through the database only. Main thread only.

#include <QPointer>
#include <QSet>

#include "forms/f_parentchild.h"
#include "u_barslots.h"

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class TWindowRegistry;

// The touch screen and its menu picker in the program's registry.
void RegisterTouchBar(TWindowRegistry& registry);

class TfrmTouchBar : public TfrmParentChild {
  Q_OBJECT
  Q_PROPERTY(bool EditPlotAllowed READ EditPlotAllowed WRITE SetEditPlotAllowed)

 public:
  explicit TfrmTouchBar(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmTouchBar() override;

  static const TListWindowDecl& Declaration();

  void InitializeForm() override;
  void LoadFormSettings() override;
  void SaveFormSettings() override;
  void ScanDocumentCode(int codeType, qint64 id) override;
  // Another terminal changed an order: the checks, the dishes and the plan are read again
  // (after the dialog of a command in progress, never under it).
  void ProcessEvent(const QString& eventName, int eventCount) override;

  // What the main window's commands read (u_barslots.h).
  Q_INVOKABLE int CurrentOrderID();
  Q_INVOKABLE int CurrentOrderWaiterID();
  Q_INVOKABLE int CurrentOrderState();

  // ---- the commands of the right panel ----
  void btnNewCheckClick();
  void btnAddDishClick();
  void btnDelDishClick();
  void btnChangeCheckClick();
  void btnShowClosedChecksClick();
  void btnChangeTableClick(const QPoint& globalPos);
  // A table item of the table menu: the current check moves there.
  void ChangeTableTo(int tableId, int hallId);
  void btnMakeDiscountClick();
  void btnCloseCheckClick();
  void btnShowStatsClick();
  // "Друкувати замовлення" and "Друкувати чек": the current check through the bar's print
  // templates (the template picker of cafe orders), as the order list prints.
  void PrintCurrentCheck();
  QAbstractItemModel* HeaderDS() const override;
  QAbstractItemModel* PrintingDS() const override;
  // The cell clicks: guests of a check, the amount of a dish.
  void CheckCellClick(const QString& field, const QPoint& globalPos);
  void DishCellClick(const QString& field, const QPoint& globalPos);

  // ---- the plan (f_touchbar_plot.cpp) ----
  // Hall panels, table and bar buttons from the places of this cash desk's cafe.
  void BuildPlot();
  void RefreshPlot();
  void ChooseTable(int tableId, const QString& caption);
  int ActiveTable() const;
  bool EditPlotAllowed() const { return FEditPlotAllowed; }
  void SetEditPlotAllowed(bool on);
  // The plan menu opened on a control of the plan (a hall, a table, a bar or the plan).
  void PopupPlot(QWidget* on, const QPoint& globalPos);
  void ppiAddTableClick();
  void ppiDelTableClick();
  void mniRenameTableClick();
  void ppiChangeHallColorClick();
  QWidget* PlotMenuTarget() const { return FPlotMenuTarget; }

  TFbDataSet* fdsCheckList = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TFbDataSet* fdsTableState = nullptr;
  TDBGrid* edbCheckList = nullptr;
  TDBGrid* edbContents = nullptr;
  QWidget* pnlPlot = nullptr;
  QWidget* pnlTableInfo = nullptr;
  QSplitter* splMain = nullptr;
  QLabel* lblActiveTable = nullptr;
  QMenu* pppPlot = nullptr;
  QMenu* pppChangePlace = nullptr;
  QPushButton* btnNewCheck = nullptr;
  QPushButton* btnAddDish = nullptr;
  QPushButton* btnDelDish = nullptr;
  QPushButton* btnChangeCheck = nullptr;
  QPushButton* btnShowClosedChecks = nullptr;
  QPushButton* btnPrintOrder = nullptr;
  QPushButton* btnChangeTable = nullptr;
  QPushButton* btnMakeDiscount = nullptr;
  QPushButton* btnPrintCheck = nullptr;
  QPushButton* btnCloseCheck = nullptr;
  QPushButton* btnShowStats = nullptr;
  QPushButton* btnPrintECRCheck = nullptr;
  QPushButton* btnPrintXReport = nullptr;
  QPushButton* btnPrintZReport = nullptr;
  QPushButton* btnECRSetDatetime = nullptr;

  // The designed width of the right panel, used until one is saved; the panel grows beyond it
  // to show its buttons and its grids' columns whole.
  static constexpr int kTableInfoWidth = 378;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildButtons();
  void BuildPlotMenu();
  void BuildTablesMenu();
  void FitTableInfo();
  // The login step of the commands: the worker, or nothing when refused.
  std::optional<TBarLogin> LoginStep(int minRights = 1);
  // A new check on the chosen table for the worker; false when it was not posted.
  bool AppendCheck(int waiterId);
  bool HasCheck() const;
  bool CheckClosed() const;
  void ReloadChecks();
  void RefreshCheck();
  void UpdateCloseCaption();
  // The hall of a table of the plan (the table itself for a bar place).
  int HallOfTable(int tableId) const;
  QPushButton* MakeTableButton(QWidget* parent, const QString& prefix, int id,
                               const QString& caption);
  bool PlotMouse(QWidget* control, QEvent* event);

  void ReloadFromDatabase();
  QSet<int> FTicked;
  bool FReloadPending = false;
  bool FReady = false;  // initialised: events may reload
  bool FEditPlotAllowed = false;
  int FTableInfoWidth = kTableInfoWidth;  // designed or saved
  bool FControlMoving = false;
  bool FResizing = false;
  QPoint FPress;
  QPointer<QWidget> FPlotMenuTarget;
};
