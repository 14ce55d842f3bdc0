/*
 * Turns a TReportDecl into a working report window. The constructor builds the grids, the storage
 * box, the buttons and the labels; OpenDeclared then binds the inputs and opens the sources. Later
 * input changes go through Reread, which closes, binds and opens the chosen sources again. Both
 * end in FetchRest, which either finishes at once or starts a timer that loads the remaining rows
 * in chunks; AllRowsIn closes the load and calls AfterReread. FOpened holds back input changes
 * until the first opening is done, and FRereading marks the only moment when a source not opened
 * at start may open.
 */
#include "u_reportdecl.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_deferredexception.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"

TDataSetDecl StatementDecl(const char* name, const QString& sql) {
  return {.Name = QLatin1String(name), .SelectSQL = sql};
}

QString UpperTitled(const QString& upper, const QString& title) {
  // The line break stacks the two texts in one caption: "Debit" over "Sum" gives "Debit\nSum".
  return upper + QLatin1Char('\n') + title;
}

TfrmReport::TfrmReport(const TReportDecl& decl, const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent), FReport(decl) {
  // The captions are changed in a copy, so FReport keeps the declared ones. Field names are
  // matched without regard to case.
  TListWindowDecl window = decl.Window;
  for (TGridDecl& g : window.Grids)
    for (TColumnDecl& c : g.Columns)
      for (const auto& [field, upper] : decl.UpperTitles)
        if (field.compare(c.Field, Qt::CaseInsensitive) == 0)
          c.Caption = UpperTitled(upper, c.Caption);
  Declare(window);
  // A source that is not opened with the window opens only when the report re-reads it: the
  // framework's layout loading, which opens a closed list, is refused for it (and applies the
  // layout when the report opens it).
  for (const TReportSource& s : decl.Sources)
    if (!s.OpenOnStart)
      DeclaredDataSet(s.DataSet)->BeforeOpen.Add([this](TFbDataSet&) {
        // The exception stops the opening; FRereading is true only around the Open call in Reread.
        if (!FRereading) throw EAbort();
      });
  for (const TGridDecl& g : decl.Window.Grids) {
    TDBGrid* grid = DeclaredGrid(g.Name);
    // The style handler outlives this loop, so it holds its own copy of the name.
    const QString name = g.Name;
    bool sums = false;
    for (const TColumnDecl& c : g.Columns) sums = sums || c.Footer != TColumnFooter::None;
    grid->SetFooterVisible(sums);
    grid->SetCellStyleHandler([this, name](int row, const QString& field, TCellStyle& style) {
      CellStyle(name, row, field, style);
    });
  }
  for (const TReportButtonColumn& b : decl.ButtonColumns) {
    TDBGrid* grid = DeclaredGrid(b.Grid);
    TDBGridColumn* column = grid ? grid->Column(b.Field) : nullptr;
    // A wrong grid or field name in the declaration stops the window here instead of leaving a
    // cell button that never appears.
    if (!column) throw std::invalid_argument(("unknown button column " + b.Field).toStdString());
    column->ButtonStyle = TColumnButton::Ellipsis;
    const QString gridName = b.Grid, field = b.Field;
    column->OnEditButtonClick = [this, gridName, field](TDBGridColumn&, int row) {
      CellButtonClick(gridName, field, row);
    };
    grid->ApplyColumns();
  }

  pnlBottom = new QWidget(ContentArea());
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  // The commands wrap onto further rows on a narrow screen rather than widen the window.
  BottomLayout = new TFlowLayout(pnlBottom);
  BottomLayout->setContentsMargins(2, 2, 2, 2);
  if (!decl.Storages.AllCaption.isEmpty()) {
    cmbStorages = new QComboBox(pnlBottom);
    cmbStorages->setObjectName(QStringLiteral("cmbStorages"));
    cmbStorages->setEditable(false);
    BottomLayout->addWidget(cmbStorages);
    connect(cmbStorages, &QComboBox::currentIndexChanged, this, [this] {
      // Choices made before the first opening need no reaction, because OpenDeclared binds
      // whatever is chosen by then.
      if (FOpened) StorageChanged();
    });
  }
  // The rows under single grids: the grid and its row share a panel in the grid's place.
  QHash<QString, QBoxLayout*> rows;
  // The first call for a grid builds the panel and its row, later calls return the same row, so
  // several buttons and a label can share it.
  auto rowUnder = [this, &rows](const QString& gridName) -> QBoxLayout* {
    if (QBoxLayout* row = rows.value(gridName)) return row;
    TDBGrid* grid = DeclaredGrid(gridName);
    if (!grid) throw std::invalid_argument(("no grid " + gridName + " for its row").toStdString());
    auto* panel = new QWidget;
    // The first three letters of the grid's name are swapped for the new prefix: "grdItems" gives
    // "pnlItems", and its strip becomes "pnlItemsButtons".
    panel->setObjectName(QStringLiteral("pnl") + gridName.mid(3));
    // The panel must take the grid's place before the grid moves into it, or the place would be
    // lost. QLayout::replaceWidget hands back the old layout item, which the caller owns, hence
    // the delete; the grid itself lives on.
    if (auto* split = qobject_cast<QSplitter*>(grid->parentWidget()))
      split->replaceWidget(split->indexOf(grid), panel);
    else if (QLayout* layout = grid->parentWidget()->layout())
      delete layout->replaceWidget(grid, panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(grid, 1);
    grid->show();  // a moved widget hides until shown again
    auto* strip = new QWidget(panel);
    strip->setObjectName(panel->objectName() + QStringLiteral("Buttons"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    column->addWidget(strip);
    rows.insert(gridName, row);
    return row;
  };
  for (const TReportButton& b : decl.Buttons) {
    QBoxLayout* row = b.UnderGrid ? rowUnder(b.Grid) : nullptr;
    auto* button = new QToolButton(row ? row->parentWidget() : pnlBottom);
    button->setObjectName(b.Name);
    button->setText(b.Caption);
    button->setToolTip(b.Caption);
    if (row)
      row->addWidget(button);
    else
      BottomLayout->addWidget(button);
    // Clicks come after the constructor has returned, so the handler keeps a copy rather than a
    // reference into decl.
    const TReportButton copy = b;
    connect(button, &QToolButton::clicked, this, [this, copy] { RunButton(copy); });
  }
  // The stretch goes in after the buttons and before the labels, which pushes a label to the right
  // end. A row first made for a label has no stretch.
  for (QBoxLayout* row : std::as_const(rows)) row->addStretch(1);
  for (const auto& [gridName, text] : decl.GridLabels) {
    QBoxLayout* row = rowUnder(gridName);
    auto* label = new QLabel(text, row->parentWidget());
    label->setObjectName(QStringLiteral("lbl") + gridName.mid(3));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
  }
  BottomLayout->addStretch(1);
  if (decl.TotalsLabel) {
    lblTotal = new QLabel(pnlBottom);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    BottomLayout->addWidget(lblTotal);
  }
  SetFormFlag(pnlBottom, TFormFlag::NeverLayoutPanel);
  ContentArea()->layout()->addWidget(pnlBottom);

  // Sources bound to the tree follow its current group once it stops moving.
  FGroupSettle = new QTimer(this);
  FGroupSettle->setSingleShot(true);
  FGroupSettle->setInterval(300);
  connect(FGroupSettle, &QTimer::timeout, this, [this] {
    // No selection counts as group 0, the same value that InputValue binds. Going from group 5 to
    // 9 and back within the 300 ms ends with the shown group, so nothing is read again.
    const int group = std::max(0, SelectedGroupID());
    if (!FOpened || group == FShownGroup) return;
    FShownGroup = group;
    GroupChanged();
  });
  connect(edbGroupTree, &QTreeWidget::currentItemChanged, this, [this] { FGroupSettle->start(); });

  FFetchTimer = new QTimer(this);
  // A zero interval fires once per turn of the event loop, so input and painting get their share
  // between two chunks.
  FFetchTimer->setInterval(0);
  connect(FFetchTimer, &QTimer::timeout, this, &TfrmReport::FetchChunk);
}

TfrmReport::~TfrmReport() = default;

void TfrmReport::InitializeForm() {
  // Cleared before the base class starts, so period, counterparty, storage and group changes
  // during the set-up cause no reading.
  FOpened = false;
  FDocumentType = FReport.Window.DocumentType;
  TfrmParentChild::InitializeForm();
}

void TfrmReport::OpenDeclared() {
  if (cmbStorages) {
    const TfrmParentMain* main = Context().Main;
    // The storage box is filled before any binding, since a Storage input takes its value from the
    // chosen entry. Without a main window the first entry, with id 0, is chosen.
    FillStorages(FReport.Storages.SelectMainStorage && main ? main->Session().StorageID() : 0);
  }
  // Remembers the group that this opening binds, so the settle timer does not report it as a
  // change.
  FShownGroup = std::max(0, SelectedGroupID());
  // Details take their own inputs first: they open with their master.
  for (const TReportSource& s : FReport.Sources)
    if (DeclaredDataSet(s.DataSet)->Master()) BindInputs(s.DataSet);
  for (const TReportSource& s : FReport.Sources) {
    TFbDataSet* ds = DeclaredDataSet(s.DataSet);
    if (!s.OpenOnStart || ds->Master()) continue;
    BindInputs(s.DataSet);
    ds->Open();
  }
  // Set only after every opening succeeded; an exception above leaves the input handlers switched
  // off.
  FOpened = true;
  FetchRest();
}

void TfrmReport::FillStorages(int chooseId) {
  // Clearing and refilling would otherwise fire currentIndexChanged and call StorageChanged for
  // passing states.
  const QSignalBlocker block(cmbStorages);
  cmbStorages->clear();
  cmbStorages->addItem(FReport.Storages.AllCaption, 0);
  TFbQuery q(Context().Database, Context().Read);
  // The statement has to return the id in its first field and the shown text in its second.
  q.SetSQL(FReport.Storages.SQL);
  for (q.ExecQuery(); !q.Eof(); q.Next())
    cmbStorages->addItem(q.Field(1).Value().toString(), q.Field(0).Value().toInt());
  q.Close();
  // findData gives -1 for an id that is not in the list; the choice then falls back to the first
  // entry.
  const int at = cmbStorages->findData(chooseId);
  cmbStorages->setCurrentIndex(at >= 0 ? at : 0);
}

// -1 means the report has no storage box, while 0 is the id of the entry for all storages.
int TfrmReport::GetStorage() { return cmbStorages ? cmbStorages->currentData().toInt() : -1; }

void TfrmReport::SetStorage(int id) {
  if (!cmbStorages) return;
  const int at = cmbStorages->findData(id);
  // An unknown id leaves the choice as it is. A different one fires the box's signal, so once the
  // window is open StorageChanged runs from here.
  if (at >= 0) cmbStorages->setCurrentIndex(at);
}

const TReportSource* TfrmReport::SourceOf(const QString& dataSet) const {
  for (const TReportSource& s : FReport.Sources)
    if (s.DataSet == dataSet) return &s;
  return nullptr;
}

QVariant TfrmReport::OwnInput(const QString&, const QString&) const { return {}; }

QVariant TfrmReport::InputValue(const TReportSource& source, const TReportBinding& binding) const {
  switch (binding.Input) {
    case TReportInput::Value:
      return binding.Value;
    case TReportInput::StartDate:
      return StartDate();
    case TReportInput::StopDate:
      return StopDate();
    case TReportInput::IntCagent:
      return IntCagent();
    case TReportInput::Storage:
      return cmbStorages ? cmbStorages->currentData() : QVariant();
    case TReportInput::Group:
      return std::max(0, SelectedGroupID());
    case TReportInput::Own:
      return OwnInput(source.DataSet, binding.Param);
  }
  return {};
}

void TfrmReport::BindInputs(const QString& dataSet) {
  const TReportSource* source = SourceOf(dataSet);
  TFbDataSet* ds = DeclaredDataSet(dataSet);
  if (!source || !ds)
    throw std::invalid_argument(("unknown report source " + dataSet).toStdString());
  // Only the declared parameters are set, and a new value counts from the next opening; callers
  // therefore bind before they open.
  for (const TReportBinding& b : source->Bindings) ds->SetParam(b.Param, InputValue(*source, b));
}

TDBGrid* TfrmReport::GridOf(const QString& dataSet) const {
  for (const TGridDecl& g : FReport.Window.Grids)
    if (g.DataSet == dataSet) return DeclaredGrid(g.Name);
  return nullptr;
}

// An empty list means every source. Details are bound first even when not listed, because they
// open again together with their master.
void TfrmReport::Reread(const QStringList& dataSets) {
  for (const TReportSource& s : FReport.Sources)
    if (DeclaredDataSet(s.DataSet)->Master()) BindInputs(s.DataSet);
  for (const TReportSource& s : FReport.Sources) {
    if (!dataSets.isEmpty() && !dataSets.contains(s.DataSet)) continue;
    TFbDataSet* ds = DeclaredDataSet(s.DataSet);
    if (ds->Master()) continue;  // details follow their master, bound above
    TDBGrid* grid = GridOf(s.DataSet);
    // The columns as the user left them are stored before the close and loaded again after the
    // opening, so a re-read does not reset them.
    if (grid && ds->Active()) SaveGridLayout(grid);
    ds->Close();
    BindInputs(s.DataSet);
    // The flag is lowered on failure too; left raised, it would let a closed source open outside a
    // re-read.
    FRereading = true;
    try {
      ds->Open();
    } catch (...) {
      FRereading = false;
      throw;
    }
    FRereading = false;
    if (grid) LoadGridLayout(grid);
  }
  FetchRest();
}

void TfrmReport::RereadBound(TReportInput input) {
  QStringList bound;
  for (const TReportSource& s : FReport.Sources) {
    TFbDataSet* ds = DeclaredDataSet(s.DataSet);
    // An input change does not open a source that is still closed; it picks up the current inputs
    // when it is first read.
    if (!ds->Active()) continue;
    for (const TReportBinding& b : s.Bindings)
      if (b.Input == input) {
        bound << s.DataSet;
        // One match is enough: a source with two parameters on the same input is listed once.
        break;
      }
  }
  if (!bound.isEmpty()) Reread(bound);
}

void TfrmReport::PeriodChanged() {
  if (!FOpened) return;
  RereadBound(TReportInput::StartDate);
  RereadBound(TReportInput::StopDate);
}

void TfrmReport::IntCagentChanged() {
  if (FOpened) RereadBound(TReportInput::IntCagent);
}

void TfrmReport::ReloadForm() {
  if (!FOpened) return;
  for (const TReportSource& s : FReport.Sources) {
    TFbDataSet* ds = DeclaredDataSet(s.DataSet);
    if (!ds->Active() || ds->Master()) continue;
    // The inputs are not bound again here: the open sources are refreshed with the parameters they
    // already have, and the details are left to their master. FetchRest then checks whether rows
    // are still missing.
    ds->FullRefresh();
  }
  FetchRest();
}

bool TfrmReport::RowsDue(const TReportSource& source) const {
  // Rows are owed only by an open master source declared with FetchAll; details and closed sources
  // never keep the load going.
  if (!source.FetchAll) return false;
  const TFbDataSet* ds = DeclaredDataSet(source.DataSet);
  return ds && !ds->Master() && ds->Active() && !ds->AllFetched();
}

// Rows are due while the chunk timer runs.
bool TfrmReport::FetchPending() const { return FFetchTimer->isActive(); }

// While rows are pending each grid holds a callback that completes the load on demand; passing
// nullptr takes it away. The total is cleared at the start because a figure over part of the rows
// would mislead.
void TfrmReport::SetFetchPending(bool pending) {
  if (pending)
    FFetchTimer->start();
  else
    FFetchTimer->stop();
  for (const TGridDecl& g : FReport.Window.Grids)
    if (TDBGrid* grid = DeclaredGrid(g.Name))
      grid->SetRowsPending(pending ? std::function<void()>([this] { CompleteFetch(); }) : nullptr);
  if (pending && lblTotal) lblTotal->clear();
}

// One source with missing rows is enough to start the timer, which serves them all. With none,
// AfterReread runs within this very call.
void TfrmReport::FetchRest() {
  for (const TReportSource& s : FReport.Sources)
    if (RowsDue(s)) {
      SetFetchPending(true);
      return;
    }
  AllRowsIn();
}

void TfrmReport::AllRowsIn() {
  // Pending is switched off first, so a CompleteFetch called from AfterReread returns at once
  // instead of coming back here.
  SetFetchPending(false);
  AfterReread();
}

void TfrmReport::FetchChunk() {
  // About a tenth of a second of rows per turn of the event loop: the window stays responsive,
  // and the view lays out and paints once per turn, not per row.
  QElapsedTimer turn;
  turn.start();
  try {
    for (const TReportSource& s : FReport.Sources) {
      // Each call asks for at least 2000 rows: a page size of 500 gives 2000, one of 5000 stays
      // 5000. The time is checked between calls, so a slow call can overrun the 100 ms.
      TFbDataSet* ds = DeclaredDataSet(s.DataSet);
      while (RowsDue(s) && turn.elapsed() < 100) ds->FetchMore(std::max(ds->PageSize(), 2000));
      // The timer keeps running, and the next turn resumes with the first source that still lacks
      // rows.
      if (RowsDue(s)) return;
    }
  } catch (...) {
    // The failed source stops fetching; the error goes to the application's handler.
    SetFetchPending(false);
    // An exception must not leave a slot called by Qt's event loop, so it is handed on for later.
    // AfterReread is not called for a broken load.
    DeferException(this, std::current_exception());
    return;
  }
  AllRowsIn();
}

void TfrmReport::CompleteFetch() {
  // With no load running there is nothing to finish, and AfterReread is not called a second time.
  if (!FetchPending()) return;
  try {
    for (const TReportSource& s : FReport.Sources)
      if (RowsDue(s)) DeclaredDataSet(s.DataSet)->FetchAll();
  } catch (...) {
    // The caller is waiting for the rows here, so unlike in FetchChunk the error goes straight to
    // it.
    SetFetchPending(false);
    throw;
  }
  AllRowsIn();
}

void TfrmReport::ScanBarcode(const QString& code) {
  if (FReport.ScanField.isEmpty() || FReport.Window.Grids.isEmpty()) return;
  TDBGrid* grid = DeclaredGrid(FReport.Window.Grids.first().Name);
  TFbDataSet* ds = GridDataSet(grid);
  if (!ds || !ds->Active()) return;
  // The search needs every row. CompleteFetch serves only the sources declared with FetchAll, so
  // the data set's own FetchAll covers the others.
  CompleteFetch();
  ds->FetchAll();
  const int field = ds->FieldIndex(FReport.ScanField);
  for (int row = 0; row < ds->RecordCount(); ++row)
    if (ds->Value(row, field).toString() == code) {
      // The first match wins and moves both the data set and the grid; with no match the current
      // row stays.
      ds->SetRecNo(row);
      grid->SetCurrentSourceRow(row);
      return;
    }
}

QAbstractItemModel* TfrmReport::RoleModel(TReportRole role) const {
  // A printed or exported report holds every row and the complete totals.
  const_cast<TfrmReport*>(this)->CompleteFetch();
  // The result is null when the role is not declared or none of its data sets has a grid.
  for (const TReportPrint& p : FReport.Print)
    if (p.Role == role)
      if (TDBGrid* grid = GridOf(p.DataSet)) return grid->Model();
  return nullptr;
}

QToolButton* TfrmReport::Button(const QString& name) const {
  // The bottom row's first, then the rows under the grids.
  if (QToolButton* b = pnlBottom->findChild<QToolButton*>(name)) return b;
  return findChild<QToolButton*>(name);
}

int TfrmReport::CurrentRow(TDBGrid* grid) const {
  TFbDataSet* ds = grid ? GridDataSet(grid) : nullptr;
  // -1 stands for no current row: no grid, a closed data set or an empty one.
  if (!ds || !ds->Active() || ds->IsEmpty()) return -1;
  return ds->RecNo();
}

// These three do nothing by default, so a report without buttons or cell styles of its own needs
// no code for them.
void TfrmReport::ButtonClick(const QString&) {}
void TfrmReport::CellButtonClick(const QString&, const QString&, int) {}
void TfrmReport::CellStyle(const QString&, int, const QString&, TCellStyle&) {}

void TfrmReport::RunButton(const TReportButton& button) {
  // Handled before the grid is looked up, because a report's own button may work without a grid or
  // an open data set.
  if (button.Action == TReportAction::Own) {
    ButtonClick(button.Name);
    return;
  }
  // A button that names no grid acts on the first declared one.
  TDBGrid* grid = button.Grid.isEmpty() && !FReport.Window.Grids.isEmpty()
                      ? DeclaredGrid(FReport.Window.Grids.first().Name)
                      : DeclaredGrid(button.Grid);
  TFbDataSet* ds = grid ? GridDataSet(grid) : nullptr;
  if (!ds || !ds->Active()) return;
  switch (button.Action) {
    case TReportAction::First:
      ds->First();
      break;
    case TReportAction::Last:
      // All rows are loaded before the move, so it reaches the end of the result and not of the
      // part read so far.
      CompleteFetch();
      ds->FetchAll();
      ds->Last();
      break;
    case TReportAction::OpenDocument: {
      if (ds->IsEmpty()) return;
      // One list can hold documents of several types: TypeField then gives the type of the current
      // row, otherwise the button's fixed type applies.
      const int type = button.TypeField.isEmpty() ? button.DocumentType
                                                  : ds->FieldValue(button.TypeField).toInt();
      if (TfrmParentMain* main = Context().Main)
        main->ShowDocument(ds->FieldValue(button.IdField).toLongLong(), type, QDate(), QDate(), 0);
      break;
    }
    case TReportAction::GoodsHistory: {
      if (ds->IsEmpty()) return;
      const int id = ds->FieldValue(button.IdField).toInt();
      // toInt turns a null into 0, so a row without a goods id opens nothing.
      if (id <= 0) return;
      if (!SharedDialogs().GoodsHistory) {
        TSharedDialogs::NotAvailable(QStringLiteral("Історія руху товару"));
        return;
      }
      SharedDialogs().GoodsHistory(Context(), id, ds->FieldValue(button.NameField).toString(),
                                   QString());
      // Puts the keyboard back on the list once the call returns.
      grid->setFocus();
      break;
    }
    case TReportAction::Own:
      break;
  }
}
