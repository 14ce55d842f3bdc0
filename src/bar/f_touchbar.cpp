/*
 * Drives a cafe's order screen through two linked datasets, the checks of the chosen table and the
 * dishes of the current check, whose grids share a panel with the command buttons. A command
 * typically checks that there is an open check, asks for a login, writes through a dataset or a
 * direct statement, then reads the changed rows again and refreshes the plan. Ticks for moving
 * dishes live in memory by line id. Database events end in the same reload, which waits while a
 * dialog is open or a row is being edited. The constructor builds the controls; InitializeForm
 * then sets parameters and fills the plan and table menu.
 */
#include "f_touchbar.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "d_seltovar_touch.h"
#include "dialogs/d_login.h"
#include "dialogs/d_seloptions.h"
#include "main/f_parentmain.h"
#include "main/u_reportfunctions.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_touchbarsql.h"
#include "u_touchbutton.h"
#include "widgets/u_messages.h"

namespace {

// Serves both as the window's document type and as the kind given to PrintDocument, so the two
// cannot drift apart.
constexpr int kCafeOrders = 46;
const QString kClosedCheck = QStringLiteral("Чек закрито: спершу відкотіть його.");

// Reads a number from the current row, or gives a default TDecimal when the dataset is closed or
// empty, so callers can pass sums on without testing the dataset first.
TDecimal DecimalOf(TFbDataSet* ds, const char* field) {
  return ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QLatin1String(field)).AsDecimal()
                                        : TDecimal();
}

}  // namespace

void RegisterTouchBar(TWindowRegistry& registry) {
  registry.Register(WindowEntry<TfrmTouchBar>(0, {}, {}, QStringLiteral("Замовлення"),
                                              &TfrmTouchBar::Declaration()));
  // The menu picker is a dialog; its entry carries its statements for the schema test.
  registry.Register({.ClassName = QStringLiteral("TdlgSelTovarTouch"),
                     .Make = [](const TWindowContext& context) -> TfrmParentBase* {
                       return new TdlgSelTovarTouch(context);
                     },
                     .Declaration = &TdlgSelTovarTouch::Declaration()});
}

const TListWindowDecl& TfrmTouchBar::Declaration() { return TouchBarStatementsDecl(); }

TfrmTouchBar::TfrmTouchBar(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // The declaration has to be applied first: the lookups below fetch datasets and grids by the
  // names it declares.
  Declare(TouchBarWindowDecl());
  fdsCheckList = DeclaredDataSet(QStringLiteral("fdsCheckList"));
  fdsContents = DeclaredDataSet(QStringLiteral("fdsContents"));
  fdsTableState = DeclaredDataSet(QStringLiteral("fdsTableState"));
  edbCheckList = DeclaredGrid(QStringLiteral("edbCheckList"));
  edbContents = DeclaredGrid(QStringLiteral("edbContents"));
  // The tick is the screen's own, by line id: never a stored column.
  fdsContents->AddCalculatedField(
      QStringLiteral("MULTICHECK"), [this](const TFbDataSet& ds, int row) {
        return QVariant(
            FTicked.contains(ds.Value(row, ds.FieldIndex(QStringLiteral("ID"))).toInt()) ? 1 : 0);
      });
  // The grids must exist by now, because the layout moves them into the right panel, and the close
  // button it creates is used by the handlers connected below.
  BuildLayout();
  // The caption depends on the current row and its state, so it is renewed on three occasions:
  // another row becomes current, a row is posted, or the list is opened again.
  connect(fdsCheckList, &TFbDataSet::CurrentChanged, this, [this](int) { UpdateCloseCaption(); });
  fdsCheckList->AfterPost.Add([this](TFbDataSet&) { UpdateCloseCaption(); });
  fdsCheckList->AfterOpen.Add([this](TFbDataSet&) { UpdateCloseCaption(); });
  edbCheckList->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    // The state is taken from the row being painted, not from the current one, so each check gets
    // its own colour: grey for state 5, black for the others.
    const int state =
        fdsCheckList->Value(row, fdsCheckList->FieldIndex(QStringLiteral("ORDER_STATE"))).toInt();
    style.Foreground = state == 5 ? QColor(128, 128, 128) : QColor(0, 0, 0);
  });
  // The cursor position goes along with the field name so that the number prompt can open where
  // the finger touched.
  connect(edbCheckList->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    CheckCellClick(edbCheckList->CurrentField(), QCursor::pos());
  });
  connect(edbContents->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    DishCellClick(edbContents->CurrentField(), QCursor::pos());
  });
}

// QWidget deletes its children before QObject drops the connections made for this object, so a
// header resized in between would still call FitTableInfo on members already destroyed. Cutting
// those connections here, while the window is whole, prevents that.
TfrmTouchBar::~TfrmTouchBar() {
  // The grids go after this part of the window: their last resizes must not reach it.
  for (TDBGrid* grid : {edbCheckList, edbContents})
    grid->View()->horizontalHeader()->disconnect(this);
}

// Builds the plan on the left and the check panel on the right. The order matters: pnlButtons must
// exist before BuildButtons looks it up by name, and the width is fitted last, when the buttons
// can already tell how much room they need.
void TfrmTouchBar::BuildLayout() {
  auto* main = new QHBoxLayout;
  main->setContentsMargins(0, 0, 0, 0);
  pnlPlot = new QWidget(ContentArea());
  pnlPlot->setObjectName(QStringLiteral("pnlPlot"));
  pnlPlot->setAutoFillBackground(true);
  pnlPlot->setMinimumSize(400, 300);
  pnlPlot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pnlPlot, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupPlot(pnlPlot, pnlPlot->mapToGlobal(at)); });
  pnlTableInfo = new QWidget(ContentArea());
  pnlTableInfo->setObjectName(QStringLiteral("pnlTableInfo"));
  SetFormFlag(pnlTableInfo, TFormFlag::NeverLayoutPanel);
  pnlTableInfo->setFixedWidth(FTableInfoWidth);
  auto* right = new QVBoxLayout(pnlTableInfo);
  right->setContentsMargins(2, 2, 2, 2);
  lblActiveTable = new QLabel(QStringLiteral("Обраний столик"), pnlTableInfo);
  lblActiveTable->setObjectName(QStringLiteral("lblActiveTable"));
  lblActiveTable->setProperty("Tag", 0);
  QFont f = lblActiveTable->font();
  f.setPointSize(14);
  lblActiveTable->setFont(f);
  right->addWidget(lblActiveTable);
  // Taking the grids out of their old parent also saves them from the deletion of the splitter
  // below, since a deleted widget takes its children with it.
  edbCheckList->setParent(pnlTableInfo);
  right->addWidget(edbCheckList, 1);
  edbContents->setParent(pnlTableInfo);
  right->addWidget(edbContents, 2);
  auto* pnlButtons = new QWidget(pnlTableInfo);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  right->addWidget(pnlButtons);
  main->addWidget(pnlPlot, 1);
  main->addWidget(pnlTableInfo);
  // The panel follows its grids' columns as they fit their titles and contents.
  for (TDBGrid* grid : {edbCheckList, edbContents}) {
    QHeaderView* header = grid->View()->horizontalHeader();
    // Fitting a column changes the width the panel needs, so both a resized section and a changed
    // number of sections lead back to FitTableInfo.
    connect(header, &QHeaderView::sectionResized, this, [this] { FitTableInfo(); });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { FitTableInfo(); });
  }
  // The declaration stacked the two grids; they now live in the right panel.
  delete ContentArea()->findChild<QSplitter*>(QStringLiteral("splContents"),
                                              Qt::FindDirectChildrenOnly);
  // The content area already has a layout and a widget can have only one, so the new row of panels
  // gets a holder widget that is added to the existing layout.
  auto* holder = new QWidget(ContentArea());
  holder->setLayout(main);
  ContentArea()->layout()->addWidget(holder);
  BuildButtons();
  BuildPlotMenu();
  FitTableInfo();
}

void TfrmTouchBar::FitTableInfo() {
  // As wide as the buttons and the grids' columns need, within what the plan's halls and bar
  // places leave of the screen; never narrower than the designed or saved width.
  const QMargins margins = pnlTableInfo->layout()->contentsMargins();
  // The plan's own room: its controls and a margin for the window's frame and spacing.
  const int plan = std::max(pnlPlot->minimumWidth(), pnlPlot->childrenRect().right() + 32);
  const QScreen* s = screen();
  // What the plan leaves for the panel: on a screen 1920 wide with a plan of 1200, that is 720.
  // Zero or less means that no screen is known or the plan takes it all, and then no upper limit
  // is applied.
  const int most = s ? s->availableGeometry().width() - plan : 0;
  // The grids' contents give way before they would scroll sideways in that room.
  for (TDBGrid* grid : {edbCheckList, edbContents}) {
    // The part of the grid's width that is not columns. It has to come off the room before the
    // rest is offered to the columns.
    const int chrome = grid->ColumnsWidth() - grid->View()->horizontalHeader()->length();
    // With 720 available, margins of 2 and 2 and 20 of other width, the columns may take 696. The
    // floor of 1 keeps a very tight fit distinct from the 0 passed when there is no limit.
    grid->SetFitWidth(most > 0 ? std::max(1, most - margins.left() - margins.right() - chrome) : 0);
  }
  int needed = pnlTableInfo->layout()->minimumSize().width();
  for (TDBGrid* grid : {edbCheckList, edbContents})
    needed = std::max(needed, grid->ColumnsWidth() + margins.left() + margins.right());
  // The upper limit is applied before the lower one, so the designed or saved width wins. With 378
  // as that width and 500 needed, a limit of 450 gives 450, but a limit of 300 still gives 378.
  if (most > 0) needed = std::min(needed, most);
  const int width = std::max(FTableInfoWidth, needed);
  // Setting the width can resize the header sections, which calls this method again; doing nothing
  // when the width is already right lets that chain come to rest.
  if (pnlTableInfo->width() != width || pnlTableInfo->minimumWidth() != width)
    pnlTableInfo->setFixedWidth(width);
}

// Fills the button grid in the order of the calls below, so moving a call moves its button on the
// screen.
void TfrmTouchBar::BuildButtons() {
  auto* pnlButtons = pnlTableInfo->findChild<QWidget*>(QStringLiteral("pnlButtons"));
  auto* grid = new QGridLayout(pnlButtons);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  int index = 0;
  const auto button = [&](const char* name, const QString& caption, std::function<void()> click) {
    // Long captions wrap on the square buttons.
    auto* b = new TTouchButton(caption, pnlButtons);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(caption);
    QFont small = b->font();
    small.setPointSize(8);
    b->setFont(small);
    // At least the touch square, as large as the wrapped caption needs; a row's buttons share
    // its height.
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(b, &QPushButton::clicked, this, std::move(click));
    // Five buttons to a row: btnMakeDiscount has index 7 and so lands in row 1, column 2, both
    // counted from 0.
    grid->addWidget(b, index / 5, index % 5);
    ++index;
    return b;
  };
  const auto notDone = [this] { ShowInformation(QStringLiteral("Не реалізовано"), this); };
  btnNewCheck = button("btnNewCheck", QStringLiteral("Новий чек"), [this] { btnNewCheckClick(); });
  btnAddDish = button("btnAddDish", QStringLiteral("Додати страву"), [this] { btnAddDishClick(); });
  btnDelDish =
      button("btnDelDish", QStringLiteral("Забрати страву"), [this] { btnDelDishClick(); });
  btnChangeCheck = button("btnChangeCheck", QStringLiteral("Перенести в інший чек"),
                          [this] { btnChangeCheckClick(); });
  btnShowClosedChecks = button("btnShowClosedChecks", QStringLiteral("Показати закриті чеки"),
                               [this] { btnShowClosedChecksClick(); });
  btnPrintOrder = button("btnPrintOrder", QStringLiteral("Друкувати замовлення"),
                         [this] { PrintCurrentCheck(); });
  btnChangeTable = button("btnChangeTable", QStringLiteral("Пересісти за інший столик"),
                          [this] { btnChangeTableClick(QCursor::pos()); });
  // A long press or right click opens the same table menu as a plain click. The request arrives in
  // the button's own coordinates, so it is mapped to the screen, whereas the plain click uses the
  // cursor position.
  btnChangeTable->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(btnChangeTable, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { btnChangeTableClick(btnChangeTable->mapToGlobal(at)); });
  btnMakeDiscount = button("btnMakeDiscount", QStringLiteral("Зробити знижку"),
                           [this] { btnMakeDiscountClick(); });
  btnPrintCheck =
      button("btnPrintCheck", QStringLiteral("Друкувати чек"), [this] { PrintCurrentCheck(); });
  btnCloseCheck =
      button("btnCloseCheck", QStringLiteral("Закрити чек"), [this] { btnCloseCheckClick(); });
  btnShowStats =
      button("btnShowStats", QStringLiteral("Статистика за день"), [this] { btnShowStatsClick(); });
  btnPrintECRCheck =
      button("btnPrintECRCheck", QStringLiteral("Друкувати фіскальний чек"), notDone);
  btnPrintXReport = button("btnPrintXReport", QStringLiteral("Друкувати X-звіт"), notDone);
  btnPrintZReport = button("btnPrintZReport", QStringLiteral("Друкувати Z-звіт"), notDone);
  btnECRSetDatetime =
      button("btnECRSetDatetime", QStringLiteral("Внесення і видача готівки"), notDone);
}

// Does nothing without a current check, as CurrentOrderID is 0 then. The data to print is not
// passed here; it is offered through HeaderDS and PrintingDS.
void TfrmTouchBar::PrintCurrentCheck() {
  if (CurrentOrderID() <= 0) return;
  Context().Main->Reports().PrintDocument(kCafeOrders);
}

// The print templates see the table's checks as the master, the current one chosen, and its
// dishes as the detail.
QAbstractItemModel* TfrmTouchBar::HeaderDS() const { return edbCheckList->Model(); }
QAbstractItemModel* TfrmTouchBar::PrintingDS() const { return edbContents->Model(); }

void TfrmTouchBar::InitializeForm() {
  FDocumentType = kCafeOrders;
  TfrmParentMain* main = Context().Main;
  // The parameters are set before the base class initialises the window, so that the datasets do
  // not start without them. TID is -1 because no table has been chosen yet.
  fdsCheckList->SetParam(QStringLiteral("TID"), -1);
  fdsCheckList->SetParam(QStringLiteral("SHOWCLOSEDORDERS"), 0);
  fdsCheckList->SetParam(QStringLiteral("CASHDESK"), main->Session().CachedeskID());
  // IN_HALL receives the cash desk's id, the same value as CASHDESK above, and not the id of a
  // hall.
  fdsTableState->SetParam(QStringLiteral("IN_HALL"), main->Session().CachedeskID());
  TfrmParentChild::InitializeForm();
  // The plan takes the room of the options panel (a click at its edge opens it).
  pnlOptions->setFixedWidth(1);
  BuildPlot();
  RefreshPlot();
  FitTableInfo();
  // The menu is filled from the rows of fdsTableState, so this has to come after the base
  // initialisation; it is built once here and not on later reloads.
  BuildTablesMenu();
  SetEditPlotAllowed(false);
  UpdateCloseCaption();
  // Set last: until then ProcessEvent ignores order events, which could otherwise start a reload
  // on a half-built plan.
  FReady = true;
}

void TfrmTouchBar::LoadFormSettings() {
  TfrmParentChild::LoadFormSettings();
  // The designed width until one is saved: a width of 0 would hide the panel and its buttons.
  FTableInfoWidth = kTableInfoWidth;
  if (!FFormSettings.IsNil()) {
    const int saved =
        FFormSettings.Node(QStringLiteral("Aligns")).GetInt(QStringLiteral("Width"), 0);
    // Only a positive width replaces the default: a saved 500 is used, while a missing value reads
    // as 0 and leaves 378.
    if (saved > 0) FTableInfoWidth = saved;
  }
  FitTableInfo();
}

void TfrmTouchBar::SaveFormSettings() {
  TfrmParentChild::SaveFormSettings();
  // A window that failed to initialise may not have its real width, so it leaves the stored one
  // alone.
  if (FInitFailed || FFormSettings.IsNil()) return;
  FFormSettings.AddOrSetMapping(QStringLiteral("Aligns"))
      .SetValue(QStringLiteral("Width"), pnlTableInfo->width());
}

// --- the current check --------------------------------------------------------------------

bool TfrmTouchBar::HasCheck() const { return fdsCheckList->Active() && !fdsCheckList->IsEmpty(); }

// False also when there is no check at all, so a command that needs an open check tests HasCheck
// as well.
bool TfrmTouchBar::CheckClosed() const {
  return HasCheck() && fdsCheckList->FieldValue(QStringLiteral("ORDER_STATE")).toInt() == 5;
}

int TfrmTouchBar::CurrentOrderID() {
  return HasCheck() ? fdsCheckList->FieldValue(QStringLiteral("ID")).toInt() : 0;
}

int TfrmTouchBar::CurrentOrderWaiterID() {
  return HasCheck() ? fdsCheckList->FieldValue(QStringLiteral("WAITER_ID")).toInt() : 0;
}

// Without a check this gives -1, while the two id methods above give 0.
int TfrmTouchBar::CurrentOrderState() {
  return HasCheck() ? fdsCheckList->FieldValue(QStringLiteral("ORDER_STATE")).toInt() : -1;
}

// Runs the query again, which is what makes changed parameters take effect, and returns to the
// same check by its id. If that check is no longer listed, for instance after it moved to another
// table, the position stays wherever opening the list left it.
void TfrmTouchBar::ReloadChecks() {
  const int keep = CurrentOrderID();
  fdsCheckList->Close();
  fdsCheckList->Open();
  if (keep > 0) fdsCheckList->Locate(QStringLiteral("ID"), keep);
  UpdateCloseCaption();
}

// Reads the current check and its dishes again without closing the list, so the position is not
// lost. It serves changes that did not pass through the dish dataset, such as the discount
// statement.
void TfrmTouchBar::RefreshCheck() {
  if (!HasCheck()) return;
  fdsCheckList->Refresh();
  fdsContents->FullRefresh();
}

// The caption announces which branch btnCloseCheckClick will take. With no check it reads as
// closing.
void TfrmTouchBar::UpdateCloseCaption() {
  if (btnCloseCheck)
    btnCloseCheck->setText(CheckClosed() ? QStringLiteral("Відкотити чек")
                                         : QStringLiteral("Закрити чек"));
}

// Accepts a login only when the dialog was confirmed and the rights are above 0 and at least
// minRights. The id and rights are copied out of the dialog, so a later login there does not
// change what a running command works with. Nothing is remembered between commands.
std::optional<TBarLogin> TfrmTouchBar::LoginStep(int minRights) {
  TdlgLogin* login = ProgramLoginDialog(Context());
  if (login->ShowModal() != mrOk || login->UserRights <= 0 || login->UserRights < minRights)
    return std::nullopt;
  return TBarLogin{login->UserID, login->UserRights};
}

// Adds a check for the active table and leaves it current, so CurrentOrderID then gives the new
// id. A failed post is cancelled and thrown on; without the cancel the dataset would stay in
// editing, and ReloadFromDatabase would keep putting itself off.
bool TfrmTouchBar::AppendCheck(int waiterId) {
  TfrmParentMain* main = Context().Main;
  const int table = ActiveTable();
  fdsCheckList->Append();
  fdsCheckList->SetFieldValue(QStringLiteral("TABLE_ID"), table);
  fdsCheckList->SetFieldValue(QStringLiteral("HALL_ID"), HallOfTable(table));
  // The contractor is optional: with no positive id in the session the field is not written.
  if (main->Session().ContractorID() > 0)
    fdsCheckList->SetFieldValue(QStringLiteral("CAGENT_ID"), main->Session().ContractorID());
  fdsCheckList->SetFieldValue(QStringLiteral("WAITER_ID"), waiterId);
  try {
    fdsCheckList->Post();
  } catch (...) {
    fdsCheckList->Cancel();
    throw;
  }
  return true;
}

// --- commands ------------------------------------------------------------------------------

void TfrmTouchBar::btnNewCheckClick() {
  if (ActiveTable() == 0)
    return ShowInformation(QStringLiteral("Виберіть столик перш ніж створювати замовлення"), this);
  // The worker who logs in becomes the check's waiter, which later decides who may close it. The
  // plan is refreshed even when the login is refused.
  if (const std::optional<TBarLogin> login = LoginStep()) AppendCheck(login->UserID);
  RefreshPlot();
}

void TfrmTouchBar::btnAddDishClick() {
  if (ActiveTable() == 0)
    return ShowInformation(QStringLiteral("Виберіть столик перш ніж створювати замовлення"), this);
  const std::optional<TBarLogin> login = LoginStep();
  if (!login) return RefreshPlot();
  TdlgSelTovarTouch* picker = dlgSelTovarTouch(Context());
  // Dishes left from an earlier use of the picker would otherwise be ordered again.
  picker->TovarList.clear();
  if (picker->ShowModal() != mrOk) return RefreshPlot();
  // The check is created only after the picker is confirmed, so a cancelled choice leaves no empty
  // check behind. A paid current check is not extended; the dishes go to a new one.
  if (!HasCheck() || CheckClosed()) AppendCheck(login->UserID);
  const int head = CurrentOrderID();
  // Each entry has the form id=amount: "17=2" orders two of item 17. An entry whose amount cannot
  // be read as a number is skipped and the rest go on.
  for (const QString& entry : picker->TovarList) {
    TDecimal amount;
    if (!TryReadUserNumber(entry.section(QLatin1Char('='), 1), amount)) continue;
    fdsContents->Append();
    fdsContents->SetFieldValue(QStringLiteral("HEAD_ID"), head);
    fdsContents->SetFieldValue(QStringLiteral("TOVAR_ID"),
                               entry.section(QLatin1Char('='), 0, 0).toInt());
    fdsContents->SetFieldValue(QStringLiteral("TOVAR_AMOUNT"), QVariant::fromValue(amount));
    fdsContents->SetFieldValue(QStringLiteral("WAITER_ID"), login->UserID);
    try {
      fdsContents->Post();
    } catch (...) {
      fdsContents->Cancel();
      throw;
    }
  }
  // The check's own row is read again after its lines changed, because the sums shown and used for
  // payment come from that row.
  fdsCheckList->Refresh();
  RefreshPlot();
}

void TfrmTouchBar::btnDelDishClick() {
  if (!fdsContents->Active() || fdsContents->IsEmpty()) return;
  if (CheckClosed()) return ShowInformation(kClosedCheck, this);
  const std::optional<TBarLogin> login = LoginStep();
  if (login) {
    // Rights of 3 or more override ownership. Worker 7 with rights 2 may delete a line entered by
    // worker 7 but not one by worker 8; with rights 3, both.
    const bool own = fdsContents->FieldValue(QStringLiteral("WAITER_ID")).toInt() == login->UserID;
    if (!own && login->UserRights < 3) {
      ShowInformation(QStringLiteral("Ви не можете видаляти чужі позиції"), this);
    } else {
      // The tick goes before the line does: after Delete another row is current, and its id would
      // be read instead.
      FTicked.remove(fdsContents->FieldValue(QStringLiteral("ID")).toInt());
      fdsContents->Delete();
      fdsCheckList->Refresh();
    }
  }
  RefreshPlot();
}

void TfrmTouchBar::btnChangeCheckClick() {
  if (!HasCheck()) return;
  // Only the checks in the list count, so a single listed check has nowhere to send its dishes.
  if (fdsCheckList->RecordCount() == 1)
    return ShowInformation(
        QStringLiteral("Страви можна переносити лише у межах одного столика. \r\n"
                       "Створіть новий чек на цьому столику якщо потрібно."),
        this);
  if (CheckClosed()) return ShowInformation(kClosedCheck, this);
  if (!LoginStep()) return;
  const int source = CurrentOrderID();
  QStringList numbers;
  QList<int> ids;
  // The two lists are filled in step, so the index returned for a number also finds its id. The
  // current check is among the choices and is ruled out afterwards by comparing with source.
  for (int row = 0; row < fdsCheckList->RecordCount(); ++row) {
    numbers << fdsCheckList->Value(row, fdsCheckList->FieldIndex(QStringLiteral("ORDER_NUMBER")))
                   .toString();
    ids << fdsCheckList->Value(row, fdsCheckList->FieldIndex(QStringLiteral("ID"))).toInt();
  }
  const int chosen =
      ChooseOption(Context(), QStringLiteral("У який чек перенести страви?"), numbers);
  // The ticked lines first, then one transaction moves them all: none is skipped, and a refusal
  // (a paid target) leaves every line where it was.
  QList<int> lines;
  // FTicked may also hold lines of checks viewed earlier; going through the shown dishes picks out
  // just those of the current check.
  for (int row = 0; row < fdsContents->RecordCount(); ++row) {
    const int id = fdsContents->Value(row, fdsContents->FieldIndex(QStringLiteral("ID"))).toInt();
    if (FTicked.contains(id)) lines << id;
  }
  if (chosen >= 0 && ids.at(chosen) != source && !lines.isEmpty()) {
    try {
      TFbTransactionScope scope(*Context().Write);
      TFbQuery q(Context().Database, Context().Write);
      q.SetSQL(kMoveLineSQL);
      for (int id : lines) {
        q.SetParam(QStringLiteral("HEAD_ID"), ids.at(chosen));
        q.SetParam(QStringLiteral("ID"), id);
        q.ExecQuery();
      }
      scope.Commit();
      // Cleared only after the commit, so a refused move keeps the ticks and can be tried again
      // with another check.
      FTicked.clear();
    } catch (const EFbError& e) {
      ShowError(QStringLiteral("Не вдалось перенести страви:\n") + e.ForUser(), this);
    }
  }
  ReloadChecks();
  fdsContents->FullRefresh();
  RefreshPlot();
}

void TfrmTouchBar::btnShowClosedChecksClick() {
  // The query parameter itself holds the switch: 0 turns into 1 and the caption then offers
  // hiding, 1 turns back into 0. The reload is what applies it.
  const bool show = fdsCheckList->Param(QStringLiteral("SHOWCLOSEDORDERS")).toInt() != 1;
  fdsCheckList->SetParam(QStringLiteral("SHOWCLOSEDORDERS"), show ? 1 : 0);
  btnShowClosedChecks->setText(show ? QStringLiteral("Заховати закриті чеки")
                                    : QStringLiteral("Показати закриті чеки"));
  ReloadChecks();
}

void TfrmTouchBar::BuildTablesMenu() {
  pppChangePlace = new QMenu(this);
  pppChangePlace->setObjectName(QStringLiteral("pppChangePlace"));
  QMenu* hall = nullptr;
  int hallId = -1;
  for (int row = 0; row < fdsTableState->RecordCount(); ++row) {
    const auto value = [&](const char* f) {
      return fdsTableState->Value(row, fdsTableState->FieldIndex(QLatin1String(f)));
    };
    // A new submenu starts whenever the hall differs from that of the row before, so the rows must
    // come grouped by hall. Halls 1, 1, 2 give two submenus; 1, 2, 1 would give three.
    if (!hall || value("HALL_ID").toInt() != hallId) {
      hallId = value("HALL_ID").toInt();
      hall = pppChangePlace->addMenu(value("HALL_NAME").toString());
      hall->menuAction()->setProperty("Tag", hallId);
    }
    QAction* table = hall->addAction(value("TABLE_NAME").toString());
    const int tableId = value("TABLE_ID").toInt();
    table->setProperty("Tag", tableId);
    // The ids are captured by value, since hallId goes on changing while the loop runs and is gone
    // when the item is chosen.
    connect(table, &QAction::triggered, this,
            [this, tableId, h = hallId] { ChangeTableTo(tableId, h); });
  }
}

void TfrmTouchBar::btnChangeTableClick(const QPoint& globalPos) {
  pppChangePlace->popup(globalPos);
}

void TfrmTouchBar::ChangeTableTo(int tableId, int hallId) {
  if (!HasCheck())
    return ShowInformation(QStringLiteral("У вас немає чеку щоб перенести його за інший столик."),
                           this);
  // A paid check stays where it was paid.
  if (CheckClosed()) return ShowInformation(kClosedCheck, this);
  if (!LoginStep(1)) return;
  // Table and hall are written in one post, so a check is not stored with a table from one hall
  // and the id of another.
  fdsCheckList->Edit();
  fdsCheckList->SetFieldValue(QStringLiteral("TABLE_ID"), tableId);
  fdsCheckList->SetFieldValue(QStringLiteral("HALL_ID"), hallId);
  try {
    fdsCheckList->Post();
  } catch (...) {
    fdsCheckList->Cancel();
    throw;
  }
  ReloadChecks();
  RefreshPlot();
}

void TfrmTouchBar::btnMakeDiscountClick() {
  if (!HasCheck()) return;
  if (CheckClosed()) return ShowInformation(kClosedCheck, this);
  if (!BarSlots().MakeDiscount) return TSharedDialogs::NotAvailable(QStringLiteral("Знижка"));
  const TDecimal out = DecimalOf(fdsCheckList, "OUT_SUMM");
  // The slot gets the full sum and the difference between the two sums: with 200 and 180 it
  // receives 200 and 20. It also does the login, which is why LoginStep is not called here.
  const std::optional<TBarDiscount> d =
      BarSlots().MakeDiscount(Context(), out, out - DecimalOf(fdsCheckList, "SLL_SUMM"));
  if (d && d->Login.UserRights > 0) {
    if (!d->DiscountCode.isEmpty()) {
      ScanDocumentCode(-1, -1);
    } else if (d->Login.UserRights < 3) {
      ShowInformation(QStringLiteral("Ви не можете робити ручну знижку."), this);
    } else {
      // The statement goes straight to the database, past the datasets, so the check has to be
      // read again before the new sums show.
      const TFbExecResult r = Context().Database->Execute(
          kReduceSQL, {{QStringLiteral("ORDER_ID"), CurrentOrderID()},
                       {QStringLiteral("REDUCE_SUMM"), QVariant::fromValue(d->DiscountSumm)}});
      if (r.Ok())
        RefreshCheck();
      else
        ShowError(QStringLiteral("Не вдалось зробити знижку. Звяжіться з програмістом."), this);
    }
  }
  RefreshPlot();
}

void TfrmTouchBar::btnCloseCheckClick() {
  if (!HasCheck()) return;
  // Shared by both directions: closing writes state 5 and rolling back writes state 2. A failed
  // post is cancelled so the list returns to browsing.
  const auto setState = [this](int state) {
    fdsCheckList->Edit();
    fdsCheckList->SetFieldValue(QStringLiteral("ORDER_STATE"), state);
    try {
      fdsCheckList->Post();
    } catch (...) {
      fdsCheckList->Cancel();
      throw;
    }
  };
  if (CheckClosed()) {
    TdlgLogin* login = ProgramLoginDialog(Context());
    // Rolling back needs rights of 3 or more even from the check's own waiter, unlike closing.
    if (login->ShowModal() == mrOk && login->UserRights > 2)
      setState(2);
    else
      ShowInformation(QStringLiteral("Ви не можете відкочувати проведені чеки"), this);
  } else {
    std::optional<TBarLogin> login;
    if (BarSlots().CloseOrder) {
      login = BarSlots().CloseOrder(Context(), DecimalOf(fdsCheckList, "SLL_SUMM"), TDecimal());
    } else {
      // Without the closing dialog the plain login confirms it; the sum is shown above it.
      TdlgLogin* dialog = ProgramLoginDialog(Context());
      dialog->SetMessageInfo(QStringLiteral("До оплати: ") +
                             UserNumberText(DecimalOf(fdsCheckList, "SLL_SUMM")));
      if (dialog->ShowModal() == mrOk) login = TBarLogin{dialog->UserID, dialog->UserRights};
      // The same program login dialog serves other commands, so the sum must be cleared or it
      // would stay above the next login.
      dialog->SetMessageInfo({});
    }
    // This login did not pass through LoginStep, so its rights are tested here. The check's own
    // waiter may close it with any rights above 0; another worker needs 3 or more.
    if (login && login->UserRights > 0) {
      if (CurrentOrderWaiterID() == login->UserID || login->UserRights > 2)
        setState(5);
      else
        ShowInformation(QStringLiteral("Ви не можете закривати чужі чеки"), this);
    }
  }
  UpdateCloseCaption();
  RefreshPlot();
}

void TfrmTouchBar::btnShowStatsClick() {
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(kStatsSQL);
  q.SetParam(QStringLiteral("REP_DATE"), QVariant());
  q.SetParam(QStringLiteral("REP_CASHDESK"), Context().Main->Session().CachedeskID());
  // Each row becomes one line of text, the first two fields parted by spaces. The query is read to
  // its end and closed before the message opens, so it does not stay open while the worker reads.
  q.ExecQuery();
  QString text;
  while (!q.Eof()) {
    text += q.Field(0).AsString() + QStringLiteral("        ") + q.Field(1).AsString() +
            QStringLiteral("\r\n");
    q.Next();
  }
  q.Close();
  ShowInformation(text, this);
}

// Handles cards of code type 7 and ignores other types. The client is looked up first, so an
// unknown card is reported even when no check is chosen.
void TfrmTouchBar::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType != 7) return;
  const QVariant found = TFbQuery::SelectValue(Context().Database, Context().Read, kClientSQL,
                                               {{QStringLiteral("ID"), id}});
  if (found.isNull())
    return ShowInformation(
        QStringLiteral("У базі даних немає клієнта з кодом картки ") + QString::number(id), this);
  if (!HasCheck())
    return ShowInformation(QStringLiteral("Виберіть чек, до якого потрібно додати клієнта."), this);
  fdsCheckList->Edit();
  fdsCheckList->SetFieldValue(QStringLiteral("CLIENT_ID"), id);
  try {
    fdsCheckList->Post();
  } catch (...) {
    fdsCheckList->Cancel();
    throw;
  }
  RefreshCheck();
}

void TfrmTouchBar::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentChild::ProcessEvent(eventName, eventCount);
  // The base class sees the event in any case. The prefix is compared without regard to case:
  // "CBR_ORDER_NEW" passes, "cbr_orders" does not.
  if (!eventName.startsWith(QLatin1String("cbr_order_"), Qt::CaseInsensitive) || !FReady) return;
  ReloadFromDatabase();
}

void TfrmTouchBar::ReloadFromDatabase() {
  // Reloading now would move the current row under a command that is waiting for its dialog, or
  // disturb a row being edited.
  const bool busy = Context().Main->TopDialog() ||
                    fdsCheckList->State() != TFbDataSetState::Browse ||
                    fdsContents->State() != TFbDataSetState::Browse;
  if (busy) {
    // One timer stands for all the events that arrive meanwhile: five events during a login lead
    // to one waiting reload. It tests again after 200 ms and repeats until the screen is free.
    if (!FReloadPending) {
      FReloadPending = true;
      QTimer::singleShot(200, this, [this] {
        FReloadPending = false;
        ReloadFromDatabase();
      });
    }
    return;
  }
  // Read before the reload, which can change the current dish; the line is found again by id, if
  // it still exists.
  const int line = fdsContents->Active() && !fdsContents->IsEmpty()
                       ? fdsContents->FieldValue(QStringLiteral("ID")).toInt()
                       : 0;
  ReloadChecks();
  fdsContents->FullRefresh();
  if (line > 0) fdsContents->Locate(QStringLiteral("ID"), line);
  RefreshPlot();
}

void TfrmTouchBar::CheckCellClick(const QString& field, const QPoint& globalPos) {
  if (field != QLatin1String("VISITORS_NUMBER") || !HasCheck()) return;
  // Changing a check is a command like the buttons: a login, and never on a paid check.
  if (CheckClosed()) return ShowInformation(kClosedCheck, this);
  if (!LoginStep()) return;
  const std::optional<TDecimal> guests =
      AskBarNumber(Context(), globalPos, DecimalOf(fdsCheckList, "VISITORS_NUMBER"), this);
  // A cancelled prompt or a negative number changes nothing, while zero guests is accepted.
  if (!guests || guests->IsNegative()) return;
  fdsCheckList->Edit();
  fdsCheckList->SetFieldValue(QStringLiteral("VISITORS_NUMBER"), int(guests->ToInt64()));
  try {
    fdsCheckList->Post();
  } catch (...) {
    fdsCheckList->Cancel();
    throw;
  }
}

void TfrmTouchBar::DishCellClick(const QString& field, const QPoint& globalPos) {
  if (fdsContents->Active() && !fdsContents->IsEmpty()) {
    if (field == QLatin1String("MULTICHECK")) {
      const int id = fdsContents->FieldValue(QStringLiteral("ID")).toInt();
      // QSet::remove tells whether the id was there: a ticked line loses its tick, and one without
      // a tick gains it. No login is asked, since nothing is stored.
      if (!FTicked.remove(id)) FTicked.insert(id);
      // The tick lives outside the dataset, so the grid has to be told by hand that the row looks
      // different.
      emit fdsContents->RowChanged(fdsContents->RecNo());
    } else if (field == QLatin1String("TOVAR_AMOUNT")) {
      if (CheckClosed()) {
        ShowInformation(kClosedCheck, this);
      } else if (const std::optional<TBarLogin> login = LoginStep()) {
        // The same ownership rule as for deleting a line, tested before the prompt so that nobody
        // types an amount that will be refused.
        if (fdsContents->FieldValue(QStringLiteral("WAITER_ID")).toInt() != login->UserID &&
            login->UserRights < 3) {
          ShowInformation(QStringLiteral("Ви не можете змінювати чужі позиції"), this);
        } else if (const std::optional<TDecimal> amount = AskBarNumber(
                       Context(), globalPos, DecimalOf(fdsContents, "TOVAR_AMOUNT"), this)) {
          fdsContents->Edit();
          fdsContents->SetFieldValue(QStringLiteral("TOVAR_AMOUNT"), QVariant::fromValue(*amount));
          try {
            fdsContents->Post();
          } catch (...) {
            fdsContents->Cancel();
            throw;
          }
          fdsCheckList->Refresh();
        }
      }
    }
  }
  RefreshPlot();
}
