/*
 * Builds the cafe's four report windows, each from a static declaration that pairs SQL with grid
 * columns. A constructor passes its declaration to Declare, then looks up the data sets and grids
 * by name and keeps the pointers. The two production reports share a base class, which re-reads
 * its procedure through Reopen when the period or the goods group changes while the list is open.
 * The summary leaves opening and period changes to TfrmParentChild, while the waiters' report also
 * hands the dates to its orders list, which follows the current waiter.
 */
#include "f_repproduce.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTreeWidget>

#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

// ---- products made and raw materials spent ------------------------------------------------

TListWindowDecl TfrmRpProduceBase::DeclOf(const char* name, int type, const char* title,
                                          const char* procedure, const char* codeCaption,
                                          const char* nameCaption, const char* outCaption) {
  // The select and the grid name the same five PROD_ columns for either report, so both procedures
  // must return them. The procedure's name goes into the text through %1 because SQL takes no
  // parameter in that place; the dates and the group stay real parameters. The code column starts
  // hidden for type 25 and shown otherwise, so a call with 42 gives DefaultVisible = true.
  return {.Name = QLatin1String(name),
          .DocumentType = type,
          .Title = QString::fromUtf8(title),
          .DataSets =
              {{.Name = QStringLiteral("fdsReport"),
                .SelectSQL =
                    QStringLiteral(
                        "select PROD_CODE, PROD_NAME, PROD_AMOUNT, PROD_INCPRICE, PROD_OUTPRICE "
                        "from %1(:START_DATE, :STOP_DATE, :MAS_OID)")
                        .arg(QLatin1String(procedure))}},
          .Grids = {
              {.Name = QStringLiteral("edbReport"),
               .DataSet = QStringLiteral("fdsReport"),
               .Columns = {
                   {.Field = "PROD_CODE",
                    .Caption = QString::fromUtf8(codeCaption),
                    .Width = 110,
                    .DefaultVisible = type != 25},
                   {.Field = "PROD_NAME", .Caption = QString::fromUtf8(nameCaption), .Width = 260},
                   {.Field = "PROD_AMOUNT", .Caption = "Кількість", .Width = 90, .Format = "0.000"},
                   {.Field = "PROD_INCPRICE",
                    .Caption = "Собівартість",
                    .Width = 100,
                    .Format = "0.00"},
                   {.Field = "PROD_OUTPRICE",
                    .Caption = QString::fromUtf8(outCaption),
                    .Width = 100,
                    .Format = "0.00"}}}}};
}

TfrmRpProduceBase::TfrmRpProduceBase(const TListWindowDecl& decl, const TWindowContext& context,
                                     QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Declare has to run before the lookups, which find the data set and the grid by the names given
  // in DeclOf. A name changed there must be changed here too.
  Declare(decl);
  fdsReport = DeclaredDataSet(QStringLiteral("fdsReport"));
  edbReport = DeclaredGrid(QStringLiteral("edbReport"));
  // Gives the group a value before the first open; InitializeForm replaces it with the choice in
  // the tree.
  fdsReport->SetParam(QStringLiteral("MAS_OID"), 0);
  // The list follows the goods group once the choice in the tree has settled.
  FGroupSettled.setSingleShot(true);
  // Every start() begins the wait anew, so moves in the tree at 0, 100 and 200 ms end in one
  // re-read at about 500 ms instead of three.
  FGroupSettled.setInterval(Cafe::kDetailDelayMs);
  connect(&FGroupSettled, &QTimer::timeout, this, [this] {
    if (fdsReport->Active()) Reopen();
  });
  // Without a group tree the timer is never started, and re-reads come only from the other callers
  // of Reopen.
  if (edbGroupTree)
    connect(edbGroupTree, &QTreeWidget::currentItemChanged, this,
            [this] { FGroupSettled.start(); });
}

// The group is read after the base call, and a negative SelectedGroupID is sent as 0, so -1
// becomes MAS_OID 0. A list that is already open by then was read with the earlier group and goes
// through Reopen; a closed one is simply opened.
void TfrmRpProduceBase::InitializeForm() {
  TfrmParentChild::InitializeForm();
  fdsReport->SetParam(QStringLiteral("MAS_OID"), qMax(0, SelectedGroupID()));
  if (fdsReport->Active())
    Reopen();
  else
    fdsReport->Open();
}

// The one place where an open list is read again with new parameters. They are set between Close
// and Open, so the new run of the procedure sees all three together. SaveFormSettings runs while
// the old rows are still open and ReloadFormSettings once the new ones are in, so keep this pair
// around the whole exchange.
void TfrmRpProduceBase::Reopen() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard restores the cursor on every way out, including an exception from the query;
  // override cursors stack, so each set needs its own restore.
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  SaveFormSettings();
  fdsReport->Close();
  fdsReport->SetParam(QStringLiteral("START_DATE"), StartDate());
  fdsReport->SetParam(QStringLiteral("STOP_DATE"), StopDate());
  fdsReport->SetParam(QStringLiteral("MAS_OID"), qMax(0, SelectedGroupID()));
  fdsReport->Open();
  // Reads the list to its end at once, so that ReloadForm can compare its saved row with the full
  // RecordCount.
  fdsReport->FetchAll();
  ReloadFormSettings();
}

// Does not call the base method, unlike the waiters' report, because Reopen sets both dates
// itself. A closed list stays closed.
void TfrmRpProduceBase::PeriodChanged() {
  if (fdsReport->Active()) Reopen();
}

void TfrmRpProduceBase::ReloadForm() {
  if (!fdsReport->Active()) return;
  // The current row stays current.
  const int row = fdsReport->RecNo();
  // Reopen closes the data set and loses the position, so the row number has to be taken before
  // it.
  Reopen();
  // Row numbers count from 0. The position is restored by number, not by product code, and only if
  // it still exists: row 7 is set again in a list of 10 rows, but skipped when just 5 come back.
  if (row >= 0 && row < fdsReport->RecordCount()) fdsReport->SetRecNo(row);
}

QAbstractItemModel* TfrmRpProduceBase::PrintingDS() const { return edbReport->Model(); }

// The declaration is built on the first call and lives until the program ends, so the reference
// may be kept, as the window registry does with its address.
const TListWindowDecl& TfrmRpProduce::Decl() {
  static const TListWindowDecl decl =
      DeclOf("frmRpProduce", 25, "Звіт по виробництву: виготовлена продукція", "CBR_REPORT_PRODUCT",
             "Код товару", "Назва товару", "Вартість");
  return decl;
}
TfrmRpProduce::TfrmRpProduce(const TWindowContext& context, QWidget* parent)
    : TfrmRpProduceBase(Decl(), context, parent) {}

// Type 42 shows the code column from the start, and its last column is headed as a price instead
// of a value.
const TListWindowDecl& TfrmRpProduceRaw::Decl() {
  static const TListWindowDecl decl =
      DeclOf("frmRpProduceRaw", 42, "Звіт по виробництву: затрачена сировина",
             "CBR_REPORT_COMPONENTS", "Код сировини", "Назва", "Ціна");
  return decl;
}
TfrmRpProduceRaw::TfrmRpProduceRaw(const TWindowContext& context, QWidget* parent)
    : TfrmRpProduceBase(Decl(), context, parent) {}

// ---- the period's summary -----------------------------------------------------------------

const TListWindowDecl& TfrmRpCaffeGen::Decl() {
  // Makes one column of the daily grid with a fixed width and two decimals; only the field, the
  // caption and the starting visibility differ.
  auto money = [](const char* field, const char* caption, bool shown) {
    return TColumnDecl{.Field = QLatin1String(field),
                       .Caption = QString::fromUtf8(caption),
                       .Width = 90,
                       .DefaultVisible = shown,
                       .Format = QStringLiteral("0.00")};
  };
  // The days grid holds a column for each of the 15 fields its select names, so a field added to
  // one belongs in the other. Groups 1 to 5 come in pairs, INC_ for cost and OUT_ for takings;
  // only the pair of group 1 is shown at first, which leaves seven of the 15 columns visible.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRpCaffeGen"),
      .DocumentType = 44,
      .Title = QStringLiteral("Зведений звіт по кав'ярні за період"),
      .DataSets = {{.Name = QStringLiteral("fdsGeneral"),
                    .SelectSQL = QStringLiteral("select OUT_STR, OUT_AMN, OUT_VAL from "
                                                "CBR_GET_GENERAL_REPORT(:START_DATE, :STOP_DATE)")},
                   {.Name = QStringLiteral("fdsDays"),
                    .SelectSQL = QStringLiteral(
                        "select OUT_DATE, OUT_ORDERS, OUT_BAR, INC_GROUP1, OUT_GROUP1, INC_GROUP2, "
                        "OUT_GROUP2, INC_GROUP3, "
                        "OUT_GROUP3, INC_GROUP4, OUT_GROUP4, INC_GROUP5, OUT_GROUP5, OUT_COSTS, "
                        "OUT_RECEIVED "
                        "from CBR_GET_DAILYREPORT_PERIOD(:START_DATE, :STOP_DATE)")}},
      .Grids = {
          {.Name = QStringLiteral("edbGeneral"),
           .DataSet = QStringLiteral("fdsGeneral"),
           .Columns = {{.Field = "OUT_STR", .Caption = "Параметр", .Width = 260},
                       {.Field = "OUT_AMN", .Caption = "Кількість", .Width = 90, .Format = "0.###"},
                       {.Field = "OUT_VAL", .Caption = "Сума", .Width = 100, .Format = "0.00"}}},
          {.Name = QStringLiteral("edbDays"),
           .DataSet = QStringLiteral("fdsDays"),
           .Columns = {{.Field = "OUT_DATE", .Caption = "Дата", .Width = 90},
                       money("OUT_ORDERS", "Сума по чеках", true),
                       money("OUT_BAR", "В т.ч. по бару", true),
                       money("INC_GROUP1", "Кава, вартість", true),
                       money("OUT_GROUP1", "Кава, виручка", true),
                       money("INC_GROUP2", "Торти, вартість", false),
                       money("OUT_GROUP2", "Торти, виручка", false),
                       money("INC_GROUP3", "Млинці, вартість", false),
                       money("OUT_GROUP3", "Млинці, виручка", false),
                       money("INC_GROUP4", "Десерти, вартість", false),
                       money("OUT_GROUP4", "Десерти, виручка", false),
                       money("INC_GROUP5", "Алкоголь, вартість", false),
                       money("OUT_GROUP5", "Алкоголь, виручка", false),
                       money("OUT_COSTS", "Загальні витрати", true),
                       money("OUT_RECEIVED", "Здано виручки", true)}}}};
  return decl;
}

TfrmRpCaffeGen::TfrmRpCaffeGen(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Both selects take just START_DATE and STOP_DATE, so this window sets no parameters of its own
  // and needs no override for opening or a new period.
  Declare(Decl());
  fdsGeneral = DeclaredDataSet(QStringLiteral("fdsGeneral"));
  fdsDays = DeclaredDataSet(QStringLiteral("fdsDays"));
  edbGeneral = DeclaredGrid(QStringLiteral("edbGeneral"));
  edbDays = DeclaredGrid(QStringLiteral("edbDays"));
}

// Printing works on the summary grid and filtering on the days grid, so the two methods return
// different models on purpose.
QAbstractItemModel* TfrmRpCaffeGen::PrintingDS() const { return edbGeneral->Model(); }
QAbstractItemModel* TfrmRpCaffeGen::FilteredDS() const { return edbDays->Model(); }

// ---- the waiters --------------------------------------------------------------------------

const TListWindowDecl& TfrmRepWaiters::Decl() {
  // The orders list has fdsWaiters as its master, and MAS_WAITER_ID stands for the WAITER_ID of
  // the master's current row; this class never sets it. Orders are chosen by SHIFT_DATE with both
  // end dates included, though they are sorted by ORDER_TIME, newest first. The left join keeps
  // orders whose table has no row in CBR_PLACES; their TABLE_NAME is null.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRepWaiters"),
      .DocumentType = 45,
      .Title = QStringLiteral("Звіт по роботі офіціантів"),
      .DataSets = {{.Name = QStringLiteral("fdsWaiters"),
                    .SelectSQL = QStringLiteral(
                        "select WAITER_ID, WAITER_NAME, ORDERS_COUNT, ORDERS_CLOSED, ORDERS_SUMM, "
                        "ORDERS_REDUCE from CBR_REPORT_WAITERS(:START_DATE, :STOP_DATE)")},
                   {.Name = QStringLiteral("fdsOrders"),
                    .SelectSQL = QStringLiteral(
                        "select H.ID, H.CLIENT_ID, H.TABLE_ID, P.PLACE_NAME as TABLE_NAME, "
                        "H.ORDER_NUMBER, H.ORDER_TIME, "
                        "H.ORDER_DONE, H.ORDER_PAYED, H.ORDER_NOTE, H.ORDER_STATE, H.INC_SUMM, "
                        "H.OUT_SUMM, H.SLL_SUMM "
                        "from CBR_ORDER_HEAD H left join CBR_PLACES P on P.ID = H.TABLE_ID "
                        "where H.WAITER_ID = :MAS_WAITER_ID and H.SHIFT_DATE between :START_DATE "
                        "and :STOP_DATE "
                        "order by H.ORDER_TIME desc"),
                    .Master = QStringLiteral("fdsWaiters")}},
      .Grids = {
          {.Name = QStringLiteral("edbWaiters"),
           .DataSet = QStringLiteral("fdsWaiters"),
           .Columns = {{.Field = "WAITER_ID", .Caption = "ІД офіціанта", .DefaultVisible = false},
                       {.Field = "WAITER_NAME", .Caption = "Офіціант", .Width = 200},
                       {.Field = "ORDERS_COUNT", .Caption = "Всього чеків"},
                       {.Field = "ORDERS_CLOSED", .Caption = "З них оплачено"},
                       {.Field = "ORDERS_SUMM",
                        .Caption = "Сума по чеках",
                        .Width = 100,
                        .Format = "0.00"},
                       {.Field = "ORDERS_REDUCE",
                        .Caption = "Сума знижок",
                        .Width = 100,
                        .Format = "0.00"}}},
          {.Name = QStringLiteral("edbOrders"),
           .DataSet = QStringLiteral("fdsOrders"),
           .Columns = {
               {.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
               {.Field = "CLIENT_ID", .Caption = "ІД клієнта", .DefaultVisible = false},
               {.Field = "TABLE_ID", .Caption = "ІД столика", .DefaultVisible = false},
               {.Field = "TABLE_NAME", .Caption = "Столик", .Width = 100},
               {.Field = "ORDER_NUMBER", .Caption = "Номер замовлення"},
               {.Field = "ORDER_TIME", .Caption = "Час замовлення", .Width = 130},
               {.Field = "ORDER_DONE",
                .Caption = "Час виконання",
                .Width = 130,
                .DefaultVisible = false},
               {.Field = "ORDER_PAYED", .Caption = "Час розрахунку", .Width = 130},
               {.Field = "ORDER_NOTE", .Caption = "Примітка", .Width = 160},
               {.Field = "ORDER_STATE", .Caption = "Стан замовлення", .DefaultVisible = false},
               {.Field = "INC_SUMM",
                .Caption = "Собівартість",
                .DefaultVisible = false,
                .Format = "0.00"},
               {.Field = "OUT_SUMM", .Caption = "Сума", .Format = "0.00"},
               {.Field = "SLL_SUMM", .Caption = "Оплачено", .Format = "0.00"}}}}};
  return decl;
}

TfrmRepWaiters::TfrmRepWaiters(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsWaiters = DeclaredDataSet(QStringLiteral("fdsWaiters"));
  fdsOrders = DeclaredDataSet(QStringLiteral("fdsOrders"));
  edbWaiters = DeclaredGrid(QStringLiteral("edbWaiters"));
  edbOrders = DeclaredGrid(QStringLiteral("edbOrders"));
  // Moving quickly through the waiters does not run the orders query for each row passed; it waits
  // for 300 ms of rest.
  fdsOrders->SetDetailDelay(Cafe::kDetailDelayMs);
}

// The dates are set before the base call so that orders read during it already have both values,
// and again after it so that they match whatever period StartDate and StopDate give by then.
// SyncWithMaster comes last, when waiters and dates are both in place.
void TfrmRepWaiters::InitializeForm() {
  fdsOrders->SetParam(QStringLiteral("START_DATE"), StartDate());
  fdsOrders->SetParam(QStringLiteral("STOP_DATE"), StopDate());
  TfrmParentChild::InitializeForm();
  fdsOrders->SetParam(QStringLiteral("START_DATE"), StartDate());
  fdsOrders->SetParam(QStringLiteral("STOP_DATE"), StopDate());
  fdsOrders->SyncWithMaster();
}

// Here the orders list gets its new dates first, the base call deals with the period for the rest
// of the window, and SyncWithMaster then brings the orders in line with the current waiter. Saving
// and reloading the settings encloses all of it, as in Reopen. Nothing happens while the waiters
// list is closed.
void TfrmRepWaiters::PeriodChanged() {
  if (!fdsWaiters->Active()) return;
  SaveFormSettings();
  fdsOrders->SetParam(QStringLiteral("START_DATE"), StartDate());
  fdsOrders->SetParam(QStringLiteral("STOP_DATE"), StopDate());
  TfrmParentChild::PeriodChanged();
  fdsOrders->SyncWithMaster();
  ReloadFormSettings();
}

QAbstractItemModel* TfrmRepWaiters::PrintingDS() const { return edbWaiters->Model(); }
