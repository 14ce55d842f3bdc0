/*
 * Shows online orders of a period together with their lines, shipments and status history, and has
 * the database make shipments for chosen orders. The datasets form a chain: the current order
 * selects its lines and shipments, and the current shipment selects its own lines and history.
 * Orders, lines and history are shown in grids, but the shipment is shown one record at a time in
 * editors, with a pager that moves through the dataset. Dataset events keep the client texts and
 * the pager in step with the current records. An edited shipment is posted before the pager moves
 * on. Statements that change shipments on the server are followed by rereading the orders, whose
 * shipment count drives the row colour.
 */
#include "f_onlcockpit.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "forms/u_dataseteditors.h"
#include "main/f_parentmain.h"
#include "u_dbctrls.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_shop.h"
#include "widgets/u_messages.h"

namespace {

// The count is part of the shared select, so refreshing a single order also brings its SHIP_COUNT
// up to date. The coalesce treats a shipment with a null DELETED as not deleted, so it is counted.
const QString kOrderSelect = QStringLiteral(
    "select O.ID, O.DOC_DATE, O.EXT_NUMBER, O.STATUS_NAME, O.STOREFRONT_NAME, O.NAME, "
    "O.CLIENT_INFO, O.SHIPPING_INFO, "
    "O.SLL_SUMM, (select count(*) from ONL_SHIPMENT S where S.ORDER_ID = O.ID and "
    "coalesce(S.DELETED, 0) = 0) "
    "as SHIP_COUNT from VW_ONL_ORDER O");
// Shared by the list and the refresh statement of the shipments, which keeps their columns the
// same.
const QString kShipmentFields = QStringLiteral(
    "ID, ORDER_ID, TRACKING_NUMBER, CARRIER_NAME, SHIPMENT_DATE, STATUS_ID, STATUS_NAME, DELETED");
// The left join keeps history rows whose status is not found in R_ORDER_STATUS; they appear with
// an empty name.
const QString kHistorySelect = QStringLiteral(
    "select H.ID, H.SHIPMENT_ID, H.STATUS_ID, H.CHANGE_DATE, S.NAME as STATUS_NAME from "
    "ONL_SHIPMENTHISTORY H "
    "left join R_ORDER_STATUS S on S.ID = H.STATUS_ID");

// True while the record holds changes that still have to be posted or dropped; PostShipment
// depends on it to leave a merely browsed record alone.
bool Editing(TFbDataSet* ds) {
  return ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert;
}

}  // namespace

// The orders, both sets of lines and the history have no statements for changes, so they are for
// viewing only. Shipments can be updated and deleted but have no insert statement, as new ones
// come from the stored procedure. The date range includes both its ends. No grid is declared for
// fdsShipments, which is why InitializeForm opens it by hand.
const TListWindowDecl& TfrmOnlCockpit::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmOnlCockpit"),
      .DocumentType = 73,
      .Title = QStringLiteral("Онлайн-магазин"),
      .DataSets =
          {{.Name = QStringLiteral("fdsOrders"),
            .SelectSQL = kOrderSelect +
                         QStringLiteral(" where O.DOC_DATE between :START_DATE and :STOP_DATE "
                                        "and O.DELETED = 0 order by O.DOC_DATE desc, O.ID desc"),
            .RefreshSQL = kOrderSelect + QStringLiteral(" where O.ID = :ID"),
            .KeyField = QStringLiteral("ID")},
           {.Name = QStringLiteral("fdsOrderBody"),
            .SelectSQL = QStringLiteral(
                "select ID, ORDER_ID, TOVAR_ID, TOVAR_NAME, STORE_PRODUCT_SKU, AMOUNT, "
                "SLL_PRICE, NOTE from VW_ONL_ORDERBODY where ORDER_ID = :MAS_ID and "
                "DELETED = 0 order by ID"),
            .KeyField = QStringLiteral("ID"),
            .Master = QStringLiteral("fdsOrders")},
           {.Name = QStringLiteral("fdsShipments"),
            .SelectSQL =
                "select " + kShipmentFields +
                " from VW_ONL_SHIPMENT where ORDER_ID = :MAS_ID and DELETED = 0 order by ID",
            .UpdateSQL = QStringLiteral(
                "update VW_ONL_SHIPMENT set TRACKING_NUMBER = :TRACKING_NUMBER, CARRIER_NAME = "
                ":CARRIER_NAME, "
                "SHIPMENT_DATE = :SHIPMENT_DATE, STATUS_ID = :STATUS_ID where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from VW_ONL_SHIPMENT where ID = :OLD_ID"),
            .RefreshSQL = "select " + kShipmentFields + " from VW_ONL_SHIPMENT where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Master = QStringLiteral("fdsOrders")},
           {.Name = QStringLiteral("fdsShipmentBody"),
            .SelectSQL = QStringLiteral(
                "select ID, SHIPMENT_ID, TOVAR_ID, TOVAR_NAME, STORE_PRODUCT_SKU, AMOUNT, "
                "NOTE from VW_ONL_SHIPMENT_BODY where SHIPMENT_ID = :MAS_ID and "
                "DELETED = 0 order by ID"),
            .KeyField = QStringLiteral("ID"),
            .Master = QStringLiteral("fdsShipments")},
           {.Name = QStringLiteral("fdsHistory"),
            .SelectSQL = kHistorySelect +
                         QStringLiteral(" where H.SHIPMENT_ID = :MAS_ID and coalesce(H.DELETED, 0) "
                                        "= 0 order by H.CHANGE_DATE desc, H.ID desc"),
            .KeyField = QStringLiteral("ID"),
            .Master = QStringLiteral("fdsShipments")}},
      .Grids = {
          {.Name = QStringLiteral("edbOrders"),
           .DataSet = QStringLiteral("fdsOrders"),
           .Columns = {{.Field = "DOC_DATE", .Caption = "Дата", .Width = 80},
                       {.Field = "EXT_NUMBER", .Caption = "Номер", .Width = 80},
                       {.Field = "NAME", .Caption = "Замовлення", .Width = 160},
                       {.Field = "STATUS_NAME", .Caption = "Статус", .Width = 90},
                       {.Field = "STOREFRONT_NAME", .Caption = "Магазин", .Width = 100},
                       {.Field = "SLL_SUMM", .Caption = "Сума", .Width = 70, .Format = "0.00"},
                       {.Field = "SHIP_COUNT", .Caption = "Відправлень", .Width = 50}}},
          {.Name = QStringLiteral("edbOrderBody"),
           .DataSet = QStringLiteral("fdsOrderBody"),
           .Columns = {{.Field = "STORE_PRODUCT_SKU", .Caption = "Артикул", .Width = 90},
                       {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 180},
                       {.Field = "AMOUNT", .Caption = "Кількість", .Width = 60, .Format = "0.###"},
                       {.Field = "SLL_PRICE", .Caption = "Ціна", .Width = 70, .Format = "0.00"},
                       {.Field = "NOTE", .Caption = "Примітка", .Width = 120}}},
          {.Name = QStringLiteral("edbShipmentBody"),
           .DataSet = QStringLiteral("fdsShipmentBody"),
           .Columns = {{.Field = "STORE_PRODUCT_SKU", .Caption = "Артикул", .Width = 90},
                       {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 180},
                       {.Field = "AMOUNT", .Caption = "Кількість", .Width = 60, .Format = "0.###"},
                       {.Field = "NOTE", .Caption = "Примітка", .Width = 120}}},
          {.Name = QStringLiteral("edbHistory"),
           .DataSet = QStringLiteral("fdsHistory"),
           .Columns = {{.Field = "CHANGE_DATE",
                        .Caption = "Дата зміни",
                        .Width = 120,
                        .Format = "dd.mm.yyyy hh:nn"},
                       {.Field = "STATUS_NAME", .Caption = "Статус", .Width = 120}}}}};
  return decl;
}

// Order matters: the lookups need the declared objects, BuildLayout needs the grids and datasets
// found by them, and the event handlers need the text boxes made in BuildLayout, since
// ShowOrderTexts uses them without a null check.
TfrmOnlCockpit::TfrmOnlCockpit(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsOrders = DeclaredDataSet(QStringLiteral("fdsOrders"));
  fdsOrderBody = DeclaredDataSet(QStringLiteral("fdsOrderBody"));
  fdsShipments = DeclaredDataSet(QStringLiteral("fdsShipments"));
  fdsShipmentBody = DeclaredDataSet(QStringLiteral("fdsShipmentBody"));
  fdsHistory = DeclaredDataSet(QStringLiteral("fdsHistory"));
  edbOrders = DeclaredGrid(QStringLiteral("edbOrders"));
  edbOrderBody = DeclaredGrid(QStringLiteral("edbOrderBody"));
  edbShipmentBody = DeclaredGrid(QStringLiteral("edbShipmentBody"));
  edbHistory = DeclaredGrid(QStringLiteral("edbHistory"));
  BuildLayout();

  // Lets the user mark several orders; btnGenerateClick reads these marks.
  edbOrders->SetRowMarks(true);
  // Called for the row being drawn, which need not be the current one, so the count is read by row
  // number. A missing field gives index -1 and a row outside the loaded records is skipped; both
  // keep the normal style. SHIP_COUNT 0 gives the light yellow background, 1 or more leaves it
  // unchanged.
  edbOrders->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    const int count = fdsOrders->FieldIndex(QStringLiteral("SHIP_COUNT"));
    if (count >= 0 && row >= 0 && row < fdsOrders->RecordCount() &&
        fdsOrders->Value(row, count).toInt() == 0)
      style.Background = QColor(0xFF, 0xFF, 0xE0);
  });
  connect(fdsOrders, &TFbDataSet::CurrentChanged, this, [this] { ShowOrderTexts(); });
  // Opening is handled as well as moving, so that the texts are also set, or cleared, when a newly
  // opened period has no orders.
  fdsOrders->AfterOpen.Add([this](TFbDataSet&) { ShowOrderTexts(); });
  // Each of these events can change the position or the total in the pager, so the three hooks
  // share one handler.
  for (auto* hook :
       {&fdsShipments->AfterOpen, &fdsShipments->AfterScroll, &fdsShipments->AfterDelete})
    hook->Add([this](TFbDataSet&) { SetPager(); });
  connect(fdsShipments, &TFbDataSet::CurrentChanged, this, [this] { SetPager(); });
  // Saving a shipment may change its status, so the history is read again from the server. A
  // history that is not open yet is left alone; InitializeForm opens it.
  fdsShipments->AfterPost.Add([this](TFbDataSet&) {
    if (fdsHistory->Active()) fdsHistory->FullRefresh();
  });
}

// Builds three columns side by side: the orders, the current order's details, and its shipment
// with lines and history. Called once from the constructor, after the grids are known.
void TfrmOnlCockpit::BuildLayout() {
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splCockpit"));
  // Puts a widget into a titled box. The widget gets the box as its new parent, so grids created
  // by Declare and text boxes created here can be treated alike.
  auto group = [](QWidget* parent, const QString& title, QWidget* inner) {
    auto* box = new QGroupBox(title, parent);
    auto* v = new QVBoxLayout(box);
    inner->setParent(box);
    v->addWidget(inner);
    return box;
  };
  split->addWidget(group(split, QStringLiteral("Замовлення"), edbOrders));

  auto* order = new QSplitter(Qt::Vertical, split);
  memClient = new QPlainTextEdit(order);
  memClient->setObjectName(QStringLiteral("memClient"));
  memClient->setReadOnly(true);
  memShipping = new QPlainTextEdit(order);
  memShipping->setObjectName(QStringLiteral("memShipping"));
  memShipping->setReadOnly(true);
  order->addWidget(group(order, QStringLiteral("Клієнт"), memClient));
  order->addWidget(group(order, QStringLiteral("Доставка"), memShipping));
  order->addWidget(group(order, QStringLiteral("Позиції замовлення"), edbOrderBody));
  split->addWidget(order);

  auto* ship = new QSplitter(Qt::Vertical, split);
  auto* pnlShipment = new QGroupBox(QStringLiteral("Відправлення"), ship);
  auto* form = new QFormLayout(pnlShipment);
  auto* pager = new QHBoxLayout;
  btnPrior = ShopButton(pnlShipment, "btnPrior", QStringLiteral("<"), [this] { btnPriorClick(); });
  lblPager = new QLabel(QStringLiteral("0 / 0"), pnlShipment);
  lblPager->setObjectName(QStringLiteral("lblPager"));
  btnNext = ShopButton(pnlShipment, "btnNext", QStringLiteral(">"), [this] { btnNextClick(); });
  pager->addWidget(btnPrior);
  pager->addWidget(lblPager);
  pager->addWidget(btnNext);
  pager->addStretch();
  form->addRow(pager);
  // The shipment's editors show and edit the current shipment in its dataset.
  TDataLink* shipment = DataSetEditorsLink(fdsShipments, this);
  // Adds one labelled editor bound to a shipment field. The binding is made through the TDBEdit
  // pointer, because the member it is then stored in is a plain QLineEdit. The captures by
  // reference are sound since the lambda is used only within this method.
  auto line = [&](QLineEdit*& edit, const char* name, const QString& label, const char* field) {
    auto* e = new TDBEdit(pnlShipment);
    e->setObjectName(QLatin1String(name));
    e->SetDataField(shipment, QLatin1String(field));
    edit = e;
    form->addRow(label, edit);
  };
  line(edtTracking, "edtTracking", QStringLiteral("Трек-номер"), "TRACKING_NUMBER");
  line(edtCarrier, "edtCarrier", QStringLiteral("Перевізник"), "CARRIER_NAME");
  auto* date = new TDBDateEdit(pnlShipment);
  date->setObjectName(QStringLiteral("edtShipDate"));
  date->SetDataField(shipment, QStringLiteral("SHIPMENT_DATE"));
  // Bound first and stored afterwards for the same reason: the member is a plain QDateEdit.
  edtShipDate = date;
  form->addRow(QStringLiteral("Дата"), edtShipDate);
  line(edtStatus, "edtStatus", QStringLiteral("Статус"), "STATUS_NAME");
  // The update statement writes STATUS_ID but not STATUS_NAME, so a text typed here could not be
  // saved.
  edtStatus->setReadOnly(true);
  auto* buttons = new QHBoxLayout;
  btnPostShipment =
      ShopButton(pnlShipment, "btnPostShipment", QStringLiteral("Зберегти відправлення"),
                 [this] { btnPostShipmentClick(); });
  btnDelShipment =
      ShopButton(pnlShipment, "btnDelShipment", QStringLiteral("Видалити відправлення"),
                 [this] { btnDelShipmentClick(); });
  btnGenerate = ShopButton(pnlShipment, "btnGenerate", QStringLiteral("Сформувати відправлення"),
                           [this] { btnGenerateClick(); });
  btnGenerate->setToolTip(QStringLiteral("Сформувати відправлення для виділених замовлень"));
  buttons->addWidget(btnPostShipment);
  buttons->addWidget(btnDelShipment);
  buttons->addWidget(btnGenerate);
  form->addRow(buttons);
  ship->addWidget(pnlShipment);
  ship->addWidget(group(ship, QStringLiteral("Позиції відправлення"), edbShipmentBody));
  ship->addWidget(group(ship, QStringLiteral("Історія статусів"), edbHistory));
  split->addWidget(ship);
  ContentArea()->layout()->addWidget(split);
}

// The base class runs first, as it prepares the datasets this method goes on with. In the loop the
// shipments come before their lines and history, because those two take their key from the current
// shipment.
void TfrmOnlCockpit::InitializeForm() {
  TfrmParentChild::InitializeForm();
  fdsOrders->FetchAll();
  // The shipment is shown in editors, not a grid, so no grid layout opens it: it and its lines
  // and history open here and then follow the current order.
  for (TFbDataSet* ds : {fdsShipments, fdsShipmentBody, fdsHistory})
    if (!ds->Active()) ds->SyncWithMaster();
  SetPager();
}

// Saves the settings before the base class handles the new period and reads them back only when
// all orders are loaded; keep that order, since the reload depends on what was saved.
void TfrmOnlCockpit::PeriodChanged() {
  SaveFormSettings();
  TfrmParentChild::PeriodChanged();
  fdsOrders->FetchAll();
  ReloadFormSettings();
  SetPager();
}

// Without a current order both boxes are cleared, so the client data of an earlier order can't
// stay on screen.
void TfrmOnlCockpit::ShowOrderTexts() {
  const bool row = fdsOrders->Active() && fdsOrders->RecNo() >= 0 && !fdsOrders->IsEmpty();
  memClient->setPlainText(row ? fdsOrders->FieldValue(QStringLiteral("CLIENT_INFO")).toString()
                              : QString());
  memShipping->setPlainText(row ? fdsOrders->FieldValue(QStringLiteral("SHIPPING_INFO")).toString()
                                : QString());
}

// RecNo counts from 0, so the second of three shipments has RecNo 1 and gives "2 / 3".
QString TfrmOnlCockpit::PagerText() const {
  if (!fdsShipments->Active() || fdsShipments->IsEmpty() || fdsShipments->RecNo() < 0)
    return QStringLiteral("0 / 0");
  // Loads the remaining rows before RecordCount is read, so the total covers all the order's
  // shipments. The method is const, yet this call works on the dataset behind the pointer.
  fdsShipments->FetchAll();
  return QStringLiteral("%1 / %2").arg(fdsShipments->RecNo() + 1).arg(fdsShipments->RecordCount());
}

// The check allows a call before BuildLayout has created the label.
void TfrmOnlCockpit::SetPager() {
  if (lblPager) lblPager->setText(PagerText());
}

// Does nothing unless the shipment is being edited, so callers need not check the state
// themselves.
void TfrmOnlCockpit::PostShipment() {
  if (Editing(fdsShipments)) fdsShipments->Post();
}

void TfrmOnlCockpit::btnPriorClick() {
  // One test covers both the first shipment (0) and no current shipment (-1).
  if (!fdsShipments->Active() || fdsShipments->RecNo() <= 0) return;
  // Posts before moving; if Post throws, the move is not made and the edited shipment stays
  // current.
  PostShipment();
  fdsShipments->Prior();
  SetPager();
}

void TfrmOnlCockpit::btnNextClick() {
  if (!fdsShipments->Active() || fdsShipments->IsEmpty()) return;
  // Without this the last row loaded so far could be taken for the last shipment.
  fdsShipments->FetchAll();
  // With three shipments RecNo 2 is the last, since 2 >= 3 - 1, and the click does nothing; from
  // RecNo 1 it moves on.
  if (fdsShipments->RecNo() >= fdsShipments->RecordCount() - 1) return;
  PostShipment();
  fdsShipments->Next();
  SetPager();
}

void TfrmOnlCockpit::btnPostShipmentClick() { PostShipment(); }

void TfrmOnlCockpit::btnDelShipmentClick() {
  if (!fdsShipments->Active() || fdsShipments->IsEmpty() || fdsShipments->RecNo() < 0) return;
  // An empty tracking number would leave bare quotes in the question, so that case gets a wording
  // of its own.
  const QString tracking = fdsShipments->FieldValue(QStringLiteral("TRACKING_NUMBER")).toString();
  if (!AskYesNo(tracking.isEmpty() ? QStringLiteral("Видалити поточне відправлення?")
                                   : QStringLiteral("Видалити відправлення з трек-номером \"") +
                                         tracking + QStringLiteral("\"?"),
                this, true))
    return;
  fdsShipments->Delete();
  // Reads the current order again for its SHIP_COUNT: when the only shipment is deleted it drops
  // from 1 to 0 and the row turns light yellow.
  fdsOrders->Refresh();
  SetPager();
}

// Runs the procedure once per chosen order, gathers the refusals, then rereads everything and
// reports. A refusal does not stop the remaining orders.
void TfrmOnlCockpit::btnGenerateClick() {
  if (!fdsOrders->Active() || fdsOrders->IsEmpty()) return;
  const int idField = fdsOrders->FieldIndex(QStringLiteral("ID"));
  const int numberField = fdsOrders->FieldIndex(QStringLiteral("EXT_NUMBER"));
  // These are row numbers, not IDs, so they hold only while fdsOrders is not reread; the refreshes
  // therefore wait until the loop is done.
  QList<int> rows = edbOrders->MarkedRows();
  // With no marks the current order is used. If there is none either, the list stays empty and the
  // loop is skipped.
  if (rows.isEmpty() && fdsOrders->RecNo() >= 0) rows << fdsOrders->RecNo();
  int made = 0;
  QStringList refused;
  // Override cursors are stacked, so this call needs its matching restoreOverrideCursor below.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  edbOrders->setEnabled(false);
  for (int row : rows) {
    // Reads by row number, which leaves the current order where it is.
    const QVariant id = fdsOrders->Value(row, idField);
    const TFbExecResult result = Context().Database->Execute(
        QStringLiteral("execute procedure GENERATE_ONL_SHIPMENT(:ORDER_ID)"),
        {{QStringLiteral("ORDER_ID"), id}});
    // Every call counts as processed; the refusals are listed below as well, so that a
    // user knows which orders still lack a shipment.
    ++made;
    if (result) continue;
    // An order without a number is named by its key, for example "ID 57: " followed by the reason.
    const QString number = fdsOrders->Value(row, numberField).toString();
    refused << (number.isEmpty() ? QStringLiteral("ID ") + id.toString() : number) +
                   QStringLiteral(": ") + result.UserMessage();
  }
  edbOrders->setEnabled(true);
  QApplication::restoreOverrideCursor();
  // The marks have been dealt with; clearing them keeps the next click from processing the same
  // orders again.
  edbOrders->ClearMarks();
  if (fdsShipments->Active()) fdsShipments->FullRefresh();
  // Brings the new SHIP_COUNT values, so orders that now have a shipment lose their yellow
  // background.
  fdsOrders->FullRefresh();
  fdsOrders->FetchAll();
  // The current order's shipment, also when it was made just now.
  for (TFbDataSet* ds : {fdsShipments, fdsShipmentBody, fdsHistory}) ds->SyncWithMaster();
  SetPager();
  // The main window may be absent from the context, in which case no status message is shown.
  if (Context().Main)
    Context().Main->DrawStatusMessage(QStringLiteral("Оброблено замовлень: %1").arg(made));
  // Comes last, when the data is reread and the cursor restored, so the screen behind the message
  // is already up to date.
  if (!refused.isEmpty())
    ShowWarning(QStringLiteral("Відправлення не сформовано для замовлень:\n") +
                    refused.join(QLatin1Char('\n')),
                this);
}
