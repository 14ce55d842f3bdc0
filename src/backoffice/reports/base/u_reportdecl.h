#pragma once
// Report windows as declarations. A report is a TReportDecl: its list window declaration
// (document type, title, datasets with their statements, grids with their columns), how each
// dataset's parameters are fed (the binding table: the period, the internal counterparty, the
// storage list, the groups tree, fixed values or the window's own inputs), upper titles over
// columns, the print roles, the storage list and the buttons below the grids; and a class
// derived from TfrmReport that overrides only the hooks of its own behaviour (totals, row
// colours, its own buttons and inputs). ReportEntry<T> gives the registry entry, so the window
// SQL test prepares every report's statements.
//
// The base re-reads a list in the one pattern of the report windows: save the grid layout,
// close, bind the inputs, reopen, load the layout. A source declared FetchAll shows its first
// page at once and fetches the rest in chunks from the event loop; its footers paint no sums
// and lblTotal stays blank until every row is in, then AfterReread runs. Whatever needs every
// row completes the fetch first (CompleteFetch): the print roles, a scan, the Last button, a
// footer read by code. A new re-read closes the source, which ends its fetch. It re-reads
// the sources bound to the period on a new period, to the internal counterparty on a new one,
// to the storage list when another entry is chosen and to the groups tree when its current group
// settles; F5 re-reads every source and returns to the row that was current. A source is never
// opened before its inputs are bound.
//
//   const TReportDecl kDecl{.Window = {.Name = "frmRpX", .DocumentType = 15, ...},
//                           .Sources = {{.DataSet = "fdsX", .Bindings = {{"DATE_START",
//                           TReportInput::StartDate}}}}};
//
// Main thread only, like every window.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "forms/f_parentchild.h"
#include "registry/u_formdecl.h"
#include "registry/u_windowregistry.h"
#include "u_dbgridproxy.h"
#include "widgets/u_flowlayout.h"

class QComboBox;
class QLabel;
class QTimer;
class QToolButton;

// Where a parameter's value comes from.
enum class TReportInput {
  Value,      // the binding's Value (a null QVariant: null)
  StartDate,  // the period's start
  StopDate,   // the period's stop
  IntCagent,  // the window's internal counterparty
  Storage,    // the id of the storage list's entry (GetStorage())
  Group,      // the groups tree's current group (0 when none)
  Own,        // the window's own value: TfrmReport::OwnInput
};

struct TReportBinding {
  QString Param;
  TReportInput Input = TReportInput::Value;
  QVariant Value;
};

// How one declared dataset is fed and read.
struct TReportSource {
  QString DataSet;
  QList<TReportBinding> Bindings;
  bool FetchAll =
      true;  // every row is fetched, after the first page in the background (sums, totals)
  bool OpenOnStart = true;  // opened with the window
};

// The data a printed template reads (the list window's report sources).
enum class TReportRole { Printing, Headers, Header, Filtered, ExtCAgent };
struct TReportPrint {
  TReportRole Role = TReportRole::Printing;
  QString DataSet;
};

// The storage list below the grids (cmbStorages), shown when AllCaption is set: the entry
// AllCaption with id 0, then one entry per row of SQL (id, caption) in the order returned.
struct TReportStorageList {
  QString AllCaption;
  // Storages are shown by their alias (the name of one that has none).
  QString SQL = QStringLiteral("select ID, coalesce(ALIAS, NAME) from R_STORAGES");
  bool SelectMainStorage = true;  // the main window's storage is chosen when listed, else entry 0
};

// A button below the grids.
enum class TReportAction {
  First,         // the grid's first row
  Last,          // its last row
  OpenDocument,  // ShowDocument(IdField, TypeField or DocumentType) of the current row
  GoodsHistory,  // the goods history of IdField and NameField of the current row
  Own,           // TfrmReport::ButtonClick(Name)
};
struct TReportButton {
  QString Name;  // component name ("btnFirst")
  QString Caption;
  TReportAction Action = TReportAction::Own;
  QString Grid;  // the grid it acts on; empty: the first declared grid
  QString IdField;
  QString TypeField;
  int DocumentType = 0;
  QString NameField;
  // In a row right under its grid instead of the bottom row: a command of one grid of several.
  bool UnderGrid = false;
};

// A column drawn with a button in each cell; a click calls TfrmReport::CellButtonClick.
struct TReportButtonColumn {
  QString Grid;
  QString Field;
};

struct TReportDecl {
  TListWindowDecl Window;
  QList<TReportSource> Sources;
  // Upper titles: the field and the title spanning it and its neighbours of the same title.
  QList<QPair<QString, QString>> UpperTitles;
  QList<TReportPrint> Print;
  TReportStorageList Storages;
  QList<TReportButton> Buttons;
  // The label that ends the row under a grid (grid, text), telling which list it is.
  QList<QPair<QString, QString>> GridLabels;
  QList<TReportButtonColumn> ButtonColumns;
  QString ScanField;         // a scanned code moves the first grid to the row whose field equals it
  bool TotalsLabel = false;  // a label (lblTotal) at the right of the buttons
  // The menu item that opens the window (the program's menu table names it too).
  QString ActionName;
  QString MenuPlace = QStringLiteral("mniReports");
  QString Caption;
};

// A statement a window runs outside its lists (a procedure call, an insert of an action),
// declared as a dataset that never opens, so that the window SQL test prepares it.
TDataSetDecl StatementDecl(const char* name, const QString& sql);

// The column title of a field under an upper title, as the grid's two-line header shows it.
QString UpperTitled(const QString& upper, const QString& title);

class TfrmReport : public TfrmParentChild {
  Q_OBJECT

 public:
  TfrmReport(const TReportDecl& decl, const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmReport() override;

  void InitializeForm() override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void ReloadForm() override;
  int GetStorage() override;
  void SetStorage(int id) override;
  void ScanBarcode(const QString& code) override;

  QAbstractItemModel* PrintingDS() const override { return RoleModel(TReportRole::Printing); }
  QAbstractItemModel* HeadersDS() const override { return RoleModel(TReportRole::Headers); }
  QAbstractItemModel* HeaderDS() const override { return RoleModel(TReportRole::Header); }
  QAbstractItemModel* FilteredDS() const override { return RoleModel(TReportRole::Filtered); }
  QAbstractItemModel* ExtCAgentDS() const override { return RoleModel(TReportRole::ExtCAgent); }

  const TReportDecl& Report() const { return FReport; }
  // Re-reads the named sources (every source when empty) in the report pattern.
  void Reread(const QStringList& dataSets = {});
  // Re-reads the open sources that bind input.
  void RereadBound(TReportInput input);
  // Fetches the rows still due now and runs AfterReread (nothing when none are due).
  void CompleteFetch();
  // True while rows of a FetchAll source are still being fetched.
  bool FetchPending() const;
  // Binds a source's inputs without opening it.
  void BindInputs(const QString& dataSet);
  // The grid showing a dataset (null when none).
  TDBGrid* GridOf(const QString& dataSet) const;
  QToolButton* Button(const QString& name) const;
  // The row a button or key acts on: the grid's current source row, -1 when none.
  int CurrentRow(TDBGrid* grid) const;

  QWidget* pnlBottom = nullptr;
  TFlowLayout* BottomLayout = nullptr;
  QComboBox* cmbStorages = nullptr;
  QLabel* lblTotal = nullptr;

 protected:
  void OpenDeclared() override;
  virtual QVariant OwnInput(const QString& dataSet, const QString& param) const;
  // After every re-read, once every row of the FetchAll sources is in (totals labels).
  virtual void AfterReread() {}
  virtual void ButtonClick(const QString& name);
  virtual void CellButtonClick(const QString& grid, const QString& field, int row);
  // The cell colours of a grid's cell (nothing by default).
  virtual void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style);
  // Another storage list entry was chosen.
  virtual void StorageChanged() { RereadBound(TReportInput::Storage); }
  // The groups tree's current group settled on another group.
  virtual void GroupChanged() { RereadBound(TReportInput::Group); }
  // Fills the storage list (the entry of id, or entry 0, chosen) without reporting a change.
  void FillStorages(int chooseId);
  bool Opened() const { return FOpened; }

 private:
  QAbstractItemModel* RoleModel(TReportRole role) const;
  const TReportSource* SourceOf(const QString& dataSet) const;
  QVariant InputValue(const TReportSource& source, const TReportBinding& binding) const;
  void RunButton(const TReportButton& button);
  // After sources opened: AfterReread at once when no rows are due, else the rest in the
  // background.
  void FetchRest();
  void FetchChunk();
  void AllRowsIn();
  void SetFetchPending(bool pending);
  bool RowsDue(const TReportSource& source) const;
  TReportDecl FReport;
  QTimer* FFetchTimer = nullptr;
  QTimer* FGroupSettle = nullptr;
  int FShownGroup = -1;
  bool FOpened = false;
  bool FRereading = false;
};

// The registry entry of report T declared by decl (a static constant next to the report).
template <class T>
TWindowEntry ReportEntry(const TReportDecl& decl) {
  return WindowEntry<T>(decl.Window.DocumentType, decl.ActionName, decl.MenuPlace, decl.Caption,
                        &decl.Window);
}
