/*
 * Shows, for a chosen period, storage and goods group, the opening amount of each item, what came
 * in, what went out and what is left, and raises supplier orders from those rows. Decl describes
 * the window, its queries and buttons; the base class works from it and gets the two inputs it
 * lacks, ShowAll and SupplierFilter, through OwnInput. Commands change those members first and
 * then call Reread, so the order matters. Orders are written in the Write transaction, either from
 * the listed rows by StoreOrder or for one row by OrderSelected, and unfinished orders appear as
 * buttons in the bottom panel.
 */
#include "f_rpresttovar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "d_extorderinfo.h"
#include "d_movetovar.h"
#include "d_offtovar.h"
#include "d_ordertovar.h"
#include "d_pricehistory.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

namespace {

// Both dates are inclusive. The left join keeps orders that have no supplier, which
// OrderAllMissing and OrderSelected create. Sorting by ID puts the newest order on the last
// button, and OrderSelected falls back to that one.
const QString kOrdersList = QStringLiteral(
    "select O.ID, C.ALIAS from OUT_ORDER O left join R_CONTRAGENTS C on C.ID = O.EXT_CONTRAGENT "
    "where O.DOC_DATE between :START_DATE and :STOP_DATE and O.INT_CONTRAGENT = :INT_CA and "
    "O.FINISHED = 0 "
    "and O.DELETED = 0 order by O.ID");
// "returning ID" hands back the new key in the same statement, so the order lines can refer to it
// before anything is committed. EXT may be null for an order with no supplier.
const QString kNewOrder = QStringLiteral(
    "insert into OUT_ORDER (INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE) values (:INT_CA, :EXT, "
    ":DOC_DATE) returning ID");
// NOTE is filled only by OrderAllMissing, with the amount left; the other order commands pass
// null.
const QString kOrderLine = QStringLiteral(
    "insert into OUT_ORDERBODY (ORDER_ID, TOVAR_ID, AMOUNT, NOTE) values (:ORDER_ID, :TOVAR_ID, "
    ":AMOUNT, :NOTE)");
const QString kSupplierOfOrder =
    QStringLiteral("select EXT_CONTRAGENT from OUT_ORDER where ID = :ID");
const QString kAlias = QStringLiteral("select ALIAS from R_CONTRAGENTS where ID = :ID");

// Captions are Ukrainian literals and need fromUtf8, while field names are plain ASCII, so Latin-1
// is enough for them. The footer adds up the column.
TColumnDecl Amount(const char* field, const char* caption) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Format = "#,##0.000",
          .Footer = TColumnFooter::Sum};
}
// Same three-decimal format and summed footer as Amount; being separate, either kind of column can
// change its format without touching the other.
TColumnDecl Money(const char* field, const char* caption) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Format = "#,##0.000",
          .Footer = TColumnFooter::Sum};
}

}  // namespace

// The names here are keys used elsewhere as plain strings: the constructor looks up the data set,
// grid and mode buttons by them, and ButtonClick compares button names. A rename must be made in
// both places, since the compiler will not notice a mismatch. Inputs bound as Own are answered by
// OwnInput. Captions such as "Кількість" repeat across the columns, so only the upper titles tell
// opening, incoming, outgoing and closing figures apart.
const TReportDecl& TfrmRpRestTovar::Decl() {
  // Built once, on the first call, and shared by every window of this class, so nothing that
  // belongs to one window or one user may be put in it.
  static const TReportDecl decl{
      .Window = {.Name = QStringLiteral("frmRpRestTovar"),
                 .DocumentType = 37,
                 .Title = QStringLiteral("Рух і залишок товару"),
                 .DataSets = {{.Name = QStringLiteral("fdsTovarMove"),
                               .SelectSQL = QStringLiteral(
                                   "select * from GETINFO_BY_MOVES(:MAS_OID, :CAGENT_ID, "
                                   ":EXTCAGENT, :DATE_START, "
                                   ":DATE_STOP, :SHOWALL, :STORAGE) order by T_NAME")},
                              StatementDecl("fdsOrdersList", kOrdersList),
                              StatementDecl("fspNewOrder", kNewOrder),
                              StatementDecl("fspOrderLine", kOrderLine),
                              StatementDecl("fspOrderSupplier", kSupplierOfOrder),
                              StatementDecl("fspAlias", kAlias),
                              ExtOrderLinesDataSetDecl(),
                              StatementDecl("fspOrderInfo", ExtOrderInfoSQL()),
                              StatementDecl("fspFinish", ExtOrderFinishSQL()),
                              StatementDecl("fspClear", ExtOrderClearSQL()),
                              StatementDecl("fspDelete", ExtOrderDeleteSQL())},
                 .Grids =
                     {{.Name = QStringLiteral("edbTovarMove"),
                       .DataSet = QStringLiteral("fdsTovarMove"),
                       .Columns = {{.Field = "T_ID",
                                    .Caption = "ІД товару",
                                    .DefaultVisible = false},
                                   {.Field = "T_EAN13",
                                    .Caption = "Код товару",
                                    .Width = 110,
                                    .DefaultVisible = false},
                                   {.Field = "T_NAME", .Caption = "Назва товару", .Width = 240},
                                   {.Field = "T_MINAMOUNT",
                                    .Caption = "Мін. кількість",
                                    .DefaultVisible = false,
                                    .Format = "#,##0.000"},
                                   {.Field = "T_OPTAMOUNT",
                                    .Caption = "Опт. кількість",
                                    .DefaultVisible = false,
                                    .Format = "#,##0.000"},
                                   Amount("START_AMOUNT", "Кількість"),
                                   Money("START_INCSUMM", "Собівартість"),
                                   Money("START_SLLSUMM", "Сума"),
                                   Amount("INC_AMOUNT", "Кількість"),
                                   Money("INC_INCSUMM", "Собівартість"),
                                   Money("INC_SLLSUMM", "Сума"),
                                   Amount("OUT_AMOUNT", "Кількість"),
                                   Money("OUT_INCSUMM", "Собівартість"),
                                   Money("OUT_SLLSUMM", "Сума"),
                                   Money("OUT_RDCSUMM", "Знижки"),
                                   Amount("FIN_AMOUNT", "Кількість"),
                                   Money("FIN_INCSUMM", "Собівартість"),
                                   Money("FIN_SLLSUMM", "Сума")},
                       .ReadOnly = true}}},
      .Sources = {{.DataSet = QStringLiteral("fdsTovarMove"),
                   .Bindings = {{QStringLiteral("MAS_OID"), TReportInput::Group},
                                {QStringLiteral("CAGENT_ID"), TReportInput::IntCagent},
                                {QStringLiteral("EXTCAGENT"), TReportInput::Own},
                                {QStringLiteral("DATE_START"), TReportInput::StartDate},
                                {QStringLiteral("DATE_STOP"), TReportInput::StopDate},
                                {QStringLiteral("SHOWALL"), TReportInput::Own},
                                {QStringLiteral("STORAGE"), TReportInput::Storage}}}},
      .UpperTitles = {{"START_AMOUNT", "Початок"},
                      {"START_INCSUMM", "Початок"},
                      {"START_SLLSUMM", "Початок"},
                      {"INC_AMOUNT", "Прихід"},
                      {"INC_INCSUMM", "Прихід"},
                      {"INC_SLLSUMM", "Прихід"},
                      {"OUT_AMOUNT", "Розхід"},
                      {"OUT_INCSUMM", "Розхід"},
                      {"OUT_SLLSUMM", "Розхід"},
                      {"OUT_RDCSUMM", "Розхід"},
                      {"FIN_AMOUNT", "Кінець"},
                      {"FIN_INCSUMM", "Кінець"},
                      {"FIN_SLLSUMM", "Кінець"}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsTovarMove")}},
      .Storages = {.AllCaption = QStringLiteral("Всі склади"),
                   .SQL =
                       QStringLiteral("select ID, coalesce(ALIAS, NAME) as SHOWN from R_STORAGES "
                                      "order by SHOWN")},
      .Buttons = {{.Name = "btnFirst", .Caption = "Перший запис", .Action = TReportAction::First},
                  {.Name = "btnLast", .Caption = "Останній запис", .Action = TReportAction::Last},
                  {.Name = "btnShowAll", .Caption = "Показати всі товари"},
                  {.Name = "btnShowExist", .Caption = "Показати наявні товари"},
                  {.Name = "btnShowUsed", .Caption = "Показати задіяні товари"},
                  {.Name = "btnHistory",
                   .Caption = "Історія документів",
                   .Action = TReportAction::GoodsHistory,
                   .IdField = "T_ID",
                   .NameField = "T_NAME"},
                  {.Name = "btnPriceHistory", .Caption = "Історія зміни цін"},
                  {.Name = "btnSelectSupplier", .Caption = "Вибрати постачальника"},
                  {.Name = "btnOrderSelected", .Caption = "Замовити вибраний товар"},
                  {.Name = "btnOrderSupplier",
                   .Caption = "Замовити товари, що привозить обраний постачальник"},
                  {.Name = "btnOrderMissing", .Caption = "Замовити всі невистачаючі товари"}},
      .ActionName = QStringLiteral("mniRepTovarRest"),
      .Caption = QStringLiteral("Рух і залишок товару")};
  return decl;
}

// The base receives the declaration first, so the body can fetch the declared data set, grid and
// buttons by name and add what the declaration does not cover: the mode group, the supplier label,
// the order panel and the grid menu.
TfrmRpRestTovar::TfrmRpRestTovar(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsTovarMove = DeclaredDataSet(QStringLiteral("fdsTovarMove"));
  edbTovarMove = DeclaredGrid(QStringLiteral("edbTovarMove"));
  grpShow = new QButtonGroup(this);
  // The button ids double as SHOWALL values, so the order of this list matters: btnShowAll gets 1,
  // btnShowExist 2 and btnShowUsed 3, the same numbers ButtonClick passes to SetShowAll.
  int mode = 1;
  for (const char* name : {"btnShowAll", "btnShowExist", "btnShowUsed"}) {
    QToolButton* b = Button(QLatin1String(name));
    b->setCheckable(true);
    grpShow->addButton(b, mode++);
  }
  grpShow->setExclusive(true);
  lblSupplier = new QLabel(pnlBottom);
  lblSupplier->setObjectName(QStringLiteral("lblSupplier"));
  // Inserting at count() - 1 puts the label before the layout's last item instead of after it. The
  // storage list then goes to index 0, the far left.
  BottomLayout->insertWidget(BottomLayout->count() - 1, lblSupplier);
  BottomLayout->insertWidget(0, cmbStorages);
  pnlOrders = new QWidget(pnlBottom);
  pnlOrders->setObjectName(QStringLiteral("pnlOrders"));
  pnlOrders->setMinimumHeight(32);
  // Room for the 3-pixel left margin and one 100-pixel button; AddOrderButton raises it as buttons
  // are added.
  pnlOrders->setMinimumWidth(103);
  // The stretch factor lets the panel take the spare width of the bottom row.
  BottomLayout->addWidget(pnlOrders, 1);
  grpOrders = new QButtonGroup(this);
  // With an exclusive group at most one order is pressed, so checkedButton in OrderSelected names
  // a single target.
  grpOrders->setExclusive(true);

  pmMoves = new QMenu(this);
  pmMoves->setObjectName(QStringLiteral("pmMoves"));
  mniWriteOff = pmMoves->addAction(QStringLiteral("Списати"), this, [this] { WriteOff(); });
  mniMove = pmMoves->addAction(QStringLiteral("Передати"), this, [this] { MoveTovar(); });
  mniOrder = pmMoves->addAction(QStringLiteral("Замовити"), this, [this] { OrderSelected(); });
  // Without this policy the view does not emit customContextMenuRequested and the menu would never
  // open.
  edbTovarMove->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edbTovarMove->View(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            // For a scrolling view the signal gives the point in viewport coordinates, so it is
            // mapped through the viewport; mapping through the view itself would shift the menu by
            // the header's size.
            pmMoves->popup(edbTovarMove->View()->viewport()->mapToGlobal(at));
          });
}

// Both inputs are reset before the base opens the data set, because the query takes them from
// OwnInput. The form thus starts in mode 2 with no supplier filter, and the pressed button is then
// brought in line with that.
void TfrmRpRestTovar::OpenDeclared() {
  ShowAll = 2;
  SupplierFilter = QVariant();
  TfrmReport::OpenDeclared();
  grpShow->button(2)->setChecked(true);
  BuildOrderButtons();
}

// Serves the two inputs declared as Own: SHOWALL by name, and EXTCAGENT by falling through. A
// further Own input needs its own branch here, or it would receive the supplier. A null
// SupplierFilter stands for no supplier chosen.
QVariant TfrmRpRestTovar::OwnInput(const QString&, const QString& param) const {
  if (param == QLatin1String("SHOWALL")) return ShowAll;
  return SupplierFilter;
}

// The mode is stored before Reread, since the query picks it up through OwnInput. The group
// returns null for an id it does not hold; the pressed button then stays as it was, but the mode
// is still used.
void TfrmRpRestTovar::SetShowAll(int mode) {
  ShowAll = mode;
  if (QAbstractButton* b = grpShow->button(mode)) b->setChecked(true);
  Reread();
}

// Handles the buttons declared without an Action; btnFirst, btnLast and btnHistory declare one and
// have no branch here. An unknown name does nothing.
void TfrmRpRestTovar::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnShowAll"))
    SetShowAll(1);
  else if (name == QLatin1String("btnShowExist"))
    SetShowAll(2);
  else if (name == QLatin1String("btnShowUsed"))
    SetShowAll(3);
  else if (name == QLatin1String("btnPriceHistory"))
    PriceHistory();
  else if (name == QLatin1String("btnSelectSupplier"))
    SelectSupplier();
  else if (name == QLatin1String("btnOrderSelected"))
    OrderSelected();
  else if (name == QLatin1String("btnOrderSupplier"))
    OrderSupplierGoods();
  else if (name == QLatin1String("btnOrderMissing"))
    OrderAllMissing();
}

bool TfrmRpRestTovar::FormKeyUp(QKeyEvent* event) {
  // The modifiers are compared for equality, so Ctrl+Shift+E does not match. The key counts as
  // handled even when there is no row or no goods card to open, and does not go on to the base.
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_E) {
    if (fdsTovarMove->Active() && !fdsTovarMove->IsEmpty() && SharedDialogs().EditGoods)
      SharedDialogs().EditGoods(Context(),
                                fdsTovarMove->FieldValue(QStringLiteral("T_ID")).toInt());
    return true;
  }
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_H) {
    // Going through the button's click keeps the key and the mouse on one path, and a disabled
    // button ignores the key too.
    Button(QStringLiteral("btnHistory"))->click();
    return true;
  }
  return TfrmReport::FormKeyUp(event);
}

// Called per cell, but the red and bold tests look only at the row, so they affect all its
// columns. The order of the tests is the priority: blue for amount columns is set first and red
// replaces it.
void TfrmRpRestTovar::CellStyle(const QString&, int row, const QString& field, TCellStyle& style) {
  static const QStringList amounts{"START_AMOUNT", "INC_AMOUNT", "OUT_AMOUNT", "FIN_AMOUNT"};
  if (amounts.contains(field, Qt::CaseInsensitive)) style.Foreground = QColor(Qt::blue);
  const TDecimal fin =
      DecimalOf(fdsTovarMove->Value(row, fdsTovarMove->FieldIndex(QStringLiteral("FIN_AMOUNT"))));
  const TDecimal min =
      DecimalOf(fdsTovarMove->Value(row, fdsTovarMove->FieldIndex(QStringLiteral("T_MINAMOUNT"))));
  // Strictly below the minimum: 2 left with a minimum of 5 turns the row red, 5 left with a
  // minimum of 5 does not. StoreOrder uses the same test to choose what to order.
  if (fin < min) style.Foreground = QColor(Qt::red);
  // Rows with T_ID 0 are not goods items; the order commands refuse them as well.
  if (fdsTovarMove->Value(row, fdsTovarMove->FieldIndex(QStringLiteral("T_ID"))).toInt() == 0)
    style.Bold = true;
}

// Places the button by hand at LeftBorder. Starting from 3, the first button sits at x = 3 and the
// second at 103, after which LeftBorder is 203 and the panel's minimum width 206. The panel owns
// the button.
QPushButton* TfrmRpRestTovar::AddOrderButton(int orderId, const QString& caption) {
  auto* b = new QPushButton(caption, pnlOrders);
  b->setObjectName(QStringLiteral("btnOrder%1").arg(orderId));
  // OrderSelected reads this property back to learn which order a button stands for.
  b->setProperty("OrderID", orderId);
  b->setCheckable(true);
  b->setGeometry(LeftBorder, 0, 100, 32);
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  b->show();
  LeftBorder += 100;
  pnlOrders->setMinimumWidth(LeftBorder + 3);
  grpOrders->addButton(b);
  // The clicked signal comes from a real click and not from setChecked, so callers can press a new
  // button without opening the order dialog.
  connect(b, &QPushButton::clicked, this, [this, orderId] { OrderButtonClick(orderId); });
  return b;
}

void TfrmRpRestTovar::BuildOrderButtons() {
  for (QAbstractButton* b : grpOrders->buttons()) {
    grpOrders->removeButton(b);
    delete b;
  }
  // Placement starts again from the left margin; otherwise the new buttons would follow the
  // positions of the removed ones.
  LeftBorder = 3;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(kOrdersList);
  q.SetParams({{QStringLiteral("START_DATE"), StartDate()},
               {QStringLiteral("STOP_DATE"), StopDate()},
               {QStringLiteral("INT_CA"), IntCagent()}});
  // The rows are collected first, so the query is closed before any widget is created. An order
  // without a supplier has no alias and gets an empty caption.
  QList<QPair<int, QString>> orders;
  for (q.ExecQuery(); !q.Eof(); q.Next())
    orders << qMakePair(q.Field(0).Value().toInt(), q.Field(1).Value().toString());
  q.Close();
  for (const auto& [id, alias] : orders) AddOrderButton(id, alias);
}

// OK narrows the list to the order's supplier. A finished or deleted order no longer meets the
// conditions of kOrdersList, so the buttons are rebuilt and the filter dropped. Any other result
// leaves the list alone.
void TfrmRpRestTovar::OrderButtonClick(int orderId) {
  TdlgExtOrderInfo* dlg = dlgExtOrderInfo(Context());
  dlg->SetOrderID(orderId);
  const int result = dlg->ShowModal();
  if (result == mrOk) {
    // Only the filter changes here. SupplierID keeps the supplier picked in SelectSupplier, and
    // OrderSupplierGoods still goes by that one.
    SupplierFilter = TFbQuery::SelectValue(Context().Database, Context().Read, kSupplierOfOrder,
                                           {{QStringLiteral("ID"), orderId}});
    Reread();
  } else if (result == mrOrderFinished || result == mrOrderDeleted) {
    BuildOrderButtons();
    SupplierFilter = QVariant();
    Reread();
  }
}

void TfrmRpRestTovar::SelectSupplier() {
  if (!SharedDialogs().PickCagent) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
    return;
  }
  const auto pick = SharedDialogs().PickCagent(Context(), -1);
  // A cancelled choice or an ID that is not positive leaves the earlier supplier, label and list
  // untouched.
  if (!pick || pick->ID <= 0) return;
  // SupplierID remembers the choice for OrderSupplierGoods, while SupplierFilter is what the query
  // uses now and may be cleared or replaced by other commands.
  SupplierID = pick->ID;
  SupplierFilter = pick->ID;
  lblSupplier->setText(QStringLiteral("Постачальник: ") +
                       TFbQuery::SelectValue(Context().Database, Context().Read, kAlias,
                                             {{QStringLiteral("ID"), SupplierID}})
                           .toString());
  Reread();
}

// Writes one order with a line for each listed row below its minimum, topping it up to
// T_OPTAMOUNT. With 2 left, a minimum of 5 and an optimum of 10, it orders 8. It works on the rows
// as currently filtered, so callers set the filter and reread first. Returns the order ID, or 0
// after a database error.
int TfrmRpRestTovar::StoreOrder(const QVariant& supplier, bool withNote) {
  // RecordCount must cover the whole result, not just the rows the grid has loaded so far, or
  // goods further down would be left out.
  fdsTovarMove->FetchAll();
  const int id = fdsTovarMove->FieldIndex(QStringLiteral("T_ID")),
            name = fdsTovarMove->FieldIndex(QStringLiteral("T_NAME")),
            fin = fdsTovarMove->FieldIndex(QStringLiteral("FIN_AMOUNT")),
            min = fdsTovarMove->FieldIndex(QStringLiteral("T_MINAMOUNT")),
            opt = fdsTovarMove->FieldIndex(QStringLiteral("T_OPTAMOUNT"));
  QStringList skipped;
  int order = 0;
  try {
    // The order and its lines share one transaction, and Commit comes only after the last line, so
    // an error on any line leaves before the commit.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery head(Context().Database, Context().Write);
    head.SetSQL(kNewOrder);
    head.SetParams({{QStringLiteral("INT_CA"), IntCagent()},
                    {QStringLiteral("EXT"), supplier},
                    {QStringLiteral("DOC_DATE"), StartDate()}});
    head.ExecQuery();
    // The returned ID is read before Close, while the result row is still there, and every line
    // below needs it.
    order = head.Field(0).Value().toInt();
    head.Close();
    TFbQuery line(Context().Database, Context().Write);
    line.SetSQL(kOrderLine);
    for (int r = 0; r < fdsTovarMove->RecordCount(); ++r) {
      const TDecimal f = DecimalOf(fdsTovarMove->Value(r, fin));
      // Rows at or above the minimum are passed over silently; only rows that are short but cannot
      // be ordered go into the warning.
      if (!(f < DecimalOf(fdsTovarMove->Value(r, min)))) continue;
      const int tovar = fdsTovarMove->Value(r, id).toInt();
      // Rounding comes before the check below, so a tiny shortage can vanish: with an optimum of 1
      // and 0.996 left, 0.004 becomes 0 and the row is listed as skipped.
      const TDecimal amount = (DecimalOf(fdsTovarMove->Value(r, opt)) - f).Round(2);
      if (tovar <= 0 || amount <= TDecimal()) {
        skipped << fdsTovarMove->Value(r, name).toString();
        continue;
      }
      line.SetParams(
          {{QStringLiteral("ORDER_ID"), order},
           {QStringLiteral("TOVAR_ID"), tovar},
           {QStringLiteral("AMOUNT"), QVariant::fromValue(amount)},
           {QStringLiteral("NOTE"), withNote ? QVariant(QStringLiteral("Залишилось ") +
                                                        f.ToString() + QStringLiteral(" од."))
                                             : QVariant()}});
      line.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    // The 0 returned after this message tells callers not to open the order or add a button for
    // it.
    ShowError(QStringLiteral("Замовлення не збережено.\r\n") + FbUserMessage(e), this);
    return 0;
  }
  // Shown after the commit, so the transaction does not stay open while the user reads the
  // message.
  if (!skipped.isEmpty())
    ShowWarning(QStringLiteral("Не замовлено (немає товару або нічого замовляти):\r\n") +
                    skipped.join(QStringLiteral("\r\n")),
                this);
  return order;
}

// Drops any supplier filter, so that short goods of other suppliers are listed too, and rereads
// only if there was one. The order has no supplier, and each line notes how much was left.
int TfrmRpRestTovar::OrderAllMissing() {
  if (!SupplierFilter.isNull()) {
    SupplierFilter = QVariant();
    Reread();
  }
  const int order = StoreOrder(QVariant(), true);
  // The order is already stored here; without a main window it is just not opened.
  if (order > 0)
    if (TfrmParentMain* main = Context().Main) main->ShowDocument(order, 6, QDate(), QDate(), 0);
  return order;
}

// Orders the short goods of the supplier picked earlier, with that supplier on the order and no
// notes on the lines.
int TfrmRpRestTovar::OrderSupplierGoods() {
  if (SupplierID <= 0) {
    ShowWarning(QStringLiteral("Спершу виберіть постачальника (\"Вибрати постачальника\")."), this);
    return 0;
  }
  grpShow->button(1)->setChecked(true);
  // Mode and filter are both set before a single Reread. Calling SetShowAll would read the list
  // once with the old filter and need a second read.
  ShowAll = 1;
  // Always this supplier's own goods, whatever filter stood before.
  SupplierFilter = SupplierID;
  Reread();
  const int order = StoreOrder(SupplierID, false);
  if (order <= 0) return 0;
  const QString alias = TFbQuery::SelectValue(Context().Database, Context().Read, kAlias,
                                              {{QStringLiteral("ID"), SupplierID}})
                            .toString();
  // The new button is left pressed, so goods added next through OrderSelected go to this order.
  AddOrderButton(order, alias)->setChecked(true);
  return order;
}

// Adds the current row's item to an existing order, or to a new one if the panel has none. The
// amount is typed by the user and is not tied to the minimum or optimum.
void TfrmRpRestTovar::OrderSelected() {
  if (!fdsTovarMove->Active() || fdsTovarMove->IsEmpty()) return;
  const int tovar = fdsTovarMove->FieldValue(QStringLiteral("T_ID")).toInt();
  if (tovar <= 0) {
    ShowWarning(QStringLiteral("Цей рядок не є товаром: замовити його неможливо."), this);
    return;
  }
  const std::optional<QString> typed =
      InputText(QStringLiteral("Замовлення"), QStringLiteral("Введіть кількість товару"),
                QStringLiteral("1"), this);
  // An empty optional means the input was cancelled, which ends quietly; text that is not a
  // positive number gets a warning instead.
  if (!typed) return;
  TDecimal amount;
  if (!ReadDecimal(*typed, &amount) || amount <= TDecimal()) {
    ShowWarning(
        QStringLiteral("Кількість \"%1\" не є додатним числом: товар не замовлено.").arg(*typed),
        this);
    return;
  }
  int order = 0;
  // The pressed order wins, otherwise the last button is used. With buttons for orders 12, 15 and
  // 20 and none pressed, the item goes to 20. With no buttons, order stays 0 and a new one is made
  // below.
  if (QAbstractButton* down = grpOrders->checkedButton())
    order = down->property("OrderID").toInt();
  else if (!grpOrders->buttons().isEmpty())
    order = grpOrders->buttons().last()->property("OrderID").toInt();
  try {
    TFbTransactionScope scope(*Context().Write);
    bool made = false;
    // A new order is created in the same transaction as its line, so the two are committed
    // together.
    if (order <= 0) {
      TFbQuery head(Context().Database, Context().Write);
      head.SetSQL(kNewOrder);
      head.SetParams({{QStringLiteral("INT_CA"), IntCagent()},
                      {QStringLiteral("EXT"), QVariant()},
                      {QStringLiteral("DOC_DATE"), StartDate()}});
      head.ExecQuery();
      order = head.Field(0).Value().toInt();
      head.Close();
      made = true;
    }
    TFbQuery line(Context().Database, Context().Write);
    line.SetSQL(kOrderLine);
    line.SetParams({{QStringLiteral("ORDER_ID"), order},
                    {QStringLiteral("TOVAR_ID"), tovar},
                    {QStringLiteral("AMOUNT"), QVariant::fromValue(amount)},
                    {QStringLiteral("NOTE"), QVariant()}});
    line.ExecQuery();
    scope.Commit();
    // The button appears only after the commit, so the panel does not offer an order that failed
    // to be stored. It has no caption because the order has no supplier.
    if (made) AddOrderButton(order, QString())->setChecked(true);
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Товар не замовлено.\r\n") + FbUserMessage(e), this);
  }
}

// Offers the current row's whole closing amount for write-off, with the storage and contragent the
// report is set to. The values are set again on every call, before the dialog is shown, so that it
// works on this row.
void TfrmRpRestTovar::WriteOff() {
  if (!fdsTovarMove->Active() || fdsTovarMove->IsEmpty()) return;
  TdlgOffTovar* dlg = dlgOffTovar(Context());
  dlg->SetTovarID(fdsTovarMove->FieldValue(QStringLiteral("T_ID")).toInt());
  dlg->SetAmount(DecimalOf(fdsTovarMove->FieldValue(QStringLiteral("FIN_AMOUNT"))));
  dlg->Storage = GetStorage();
  dlg->IntCagent = IntCagent();
  dlg->ShowModal();
}

void TfrmRpRestTovar::MoveTovar() {
  if (!fdsTovarMove->Active() || fdsTovarMove->IsEmpty()) return;
  // "Всі склади" names no storage to move from: the dialog would keep an earlier one.
  if (GetStorage() <= 0) {
    ShowWarning(QStringLiteral("Виберіть склад, з якого передається товар, у списку складів."),
                this);
    return;
  }
  TdlgMoveTovar* dlg = dlgMoveTovar(Context());
  dlg->SetSndCAgent(IntCagent());
  dlg->SetSndStorage(GetStorage());
  // This dialog takes the item by its T_EAN13 code, whereas the write-off and price history
  // dialogs take T_ID. The column is hidden by default, but the value comes from the data set and
  // not from the grid.
  dlg->TovarCode = fdsTovarMove->FieldValue(QStringLiteral("T_EAN13")).toString();
  dlg->SetAmount(DecimalOf(fdsTovarMove->FieldValue(QStringLiteral("FIN_AMOUNT"))));
  dlg->ShowModal();
}

void TfrmRpRestTovar::PriceHistory() {
  if (!fdsTovarMove->Active() || fdsTovarMove->IsEmpty()) return;
  TdlgPriceHistory* dlg = dlgPriceHistory(Context());
  dlg->SetTovarID(fdsTovarMove->FieldValue(QStringLiteral("T_ID")).toInt());
  dlg->SetTovarName(fdsTovarMove->FieldValue(QStringLiteral("T_NAME")).toString());
  dlg->ShowModal();
  // Returns the keyboard to the grid, so the user can go on moving through the rows after closing
  // the history.
  edbTovarMove->setFocus();
}
