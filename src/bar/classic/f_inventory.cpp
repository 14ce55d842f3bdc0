/*
 * Runs the staff's inventory count window: an editable grid over one count's lines, with buttons
 * to add goods, delete a line, weigh and close. The constructor wires grid, buttons and dataset
 * handlers; InitializeForm then fetches the count's id and opens the lines, and showEvent attaches
 * the scale. Amounts arrive by typing or through WeightRead, and both ways end in a Post on the
 * same dataset. FCountID and FInitFailed tell the handlers whether there is a count to work on: id
 * 0 blocks adding and finishing, and a failed start blocks opening the dataset.
 */
#include "f_inventory.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_barscale.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// Shared by the select and the refresh, so a refreshed row has the same fields as one first read.
// TOVAR_NAME, GROUP_ID and OFFSET_AMOUNT are read here but not written by the insert or the
// update.
const QString kFields = QStringLiteral(
    "ID, REVISION_ID, REVISION_PART, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, GROUP_ID, AMOUNT, PRICE, "
    "INC_PRICE, SERIAL, NOTE, "
    "OFFSET_AMOUNT");
const QString kOpenSQL =
    QStringLiteral("select REVISION_ID from CBR_INVENTORY_OPEN(:STORAGE_ID, :OPERATOR_ID)");
// With commited = 0 in the condition, a count that is already finished matches no row and is left
// as it is.
const QString kFinishSQL =
    QStringLiteral("update int_revision set commited = 1 where id = :ID and commited = 0");
const QString kMeasureSQL = QStringLiteral("select measure_id from r_tovar where id = :P");

// byDefault fills both the default and the current visibility, so a fresh column starts in its
// default state. Captions are read as UTF-8 because they are Ukrainian literals.
TColumnDecl InvCol(const char* field, const char* caption, int width, bool byDefault,
                   const char* format = "") {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.DefaultVisible = byDefault;
  c.Visible = byDefault;
  c.Format = QString::fromLatin1(format);
  return c;
}

TListWindowDecl MakeInventoryDeclaration() {
  TListWindowDecl d;
  d.Name = QStringLiteral("frmInventory");
  d.DocumentType = 4;
  d.Title = QStringLiteral("Інвентаризація");
  TDataSetDecl l;
  l.Name = QStringLiteral("fdsInventory");
  // INV_ID must be set before the dataset opens; InitializeForm does so with the count's id. Lines
  // marked DELETED are left out, and ID settles the order of lines with the same PAPER_POS.
  l.SelectSQL = QStringLiteral("select ") + kFields +
                QStringLiteral(
                    " from VW_INT_REVISIONBODY where REVISION_ID = :INV_ID and DELETED = 0 order "
                    "by PAPER_POS, ID");
  l.InsertSQL = QStringLiteral(
      "insert into VW_INT_REVISIONBODY (ID, REVISION_ID, REVISION_PART, TOVAR_ID, TOVAR_CODE, "
      "AMOUNT, PRICE, INC_PRICE, "
      "SERIAL, NOTE) values (:ID, :REVISION_ID, :REVISION_PART, :TOVAR_ID, :TOVAR_CODE, :AMOUNT, "
      ":PRICE, :INC_PRICE, "
      ":SERIAL, :NOTE)");
  l.UpdateSQL = QStringLiteral(
      "update VW_INT_REVISIONBODY set REVISION_PART = :REVISION_PART, TOVAR_ID = :TOVAR_ID, "
      "TOVAR_CODE = :TOVAR_CODE, "
      "AMOUNT = :AMOUNT, PRICE = :PRICE, INC_PRICE = :INC_PRICE, SERIAL = :SERIAL, NOTE = :NOTE "
      "where ID = :OLD_ID");
  l.DeleteSQL = QStringLiteral("delete from VW_INT_REVISIONBODY where ID = :OLD_ID");
  l.RefreshSQL =
      QStringLiteral("select ") + kFields +
      QStringLiteral(" from VW_INT_REVISIONBODY where ID = :ID and REVISION_ID = :INV_ID");
  l.KeyField = QStringLiteral("ID");
  l.Generator = QStringLiteral("GEN_INT_REVISIONBODY_ID");
  TDataSetDecl open;
  open.Name = QStringLiteral("qryOpenCount");
  open.SelectSQL = kOpenSQL;
  TDataSetDecl finish;
  finish.Name = QStringLiteral("qryFinishCount");
  finish.SelectSQL = kFinishSQL;
  // The line dataset has to stay first: the constructor builds fdsInventory from DataSets[0].
  d.DataSets = {l, open, finish};
  TGridDecl g;
  g.Name = QStringLiteral("edbInventory");
  g.DataSet = l.Name;
  g.ReadOnly = false;
  g.Columns = {InvCol("ID", "ІД", 50, false),
               InvCol("REVISION_ID", "ІД інвентаризації", 60, false),
               InvCol("REVISION_PART", "Частина", 50, false),
               InvCol("TOVAR_ID", "ІД товару", 60, false),
               InvCol("TOVAR_NAME", "Назва товару", 250, true),
               InvCol("TOVAR_CODE", "Код товару", 110, false),
               InvCol("GROUP_ID", "ІД групи", 50, false),
               InvCol("AMOUNT", "Кількість", 80, true, "0.000"),
               InvCol("PRICE", "Ціна", 80, true, "0.00"),
               InvCol("INC_PRICE", "Прихідна ціна", 80, false, "0.00"),
               InvCol("SERIAL", "Серійний номер", 100, false),
               InvCol("NOTE", "Примітка", 150, true),
               InvCol("OFFSET_AMOUNT", "Розходження", 80, true, "0.000")};
  d.Grids = {g};
  return d;
}

}  // namespace

const TListWindowDecl& TfrmInventory::Declaration() {
  static const TListWindowDecl decl = MakeInventoryDeclaration();
  return decl;
}

TfrmInventory::TfrmInventory(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsInventory = MakeDataSet(decl.DataSets[0]);
  auto* layout = new QVBoxLayout(ContentArea());
  layout->setContentsMargins(0, 0, 0, 0);
  edbInventory = new TDBGrid(ContentArea());
  edbInventory->setObjectName(decl.Grids[0].Name);
  edbInventory->SetModel(new TFbDataSetModel(fdsInventory, this));
  edbInventory->SetColumns(decl.Grids[0].Columns);
  edbInventory->SetReadOnly(false);
  // What stays editable is REVISION_PART, AMOUNT, PRICE, INC_PRICE, SERIAL and NOTE, all of which
  // UpdateSQL writes. A column the grid does not have is skipped.
  for (const char* f :
       {"ID", "REVISION_ID", "TOVAR_ID", "TOVAR_NAME", "TOVAR_CODE", "GROUP_ID", "OFFSET_AMOUNT"})
    if (TDBGridColumn* c = edbInventory->Column(QString::fromLatin1(f))) c->ReadOnly = true;
  layout->addWidget(edbInventory, 1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), ContentArea());
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  btnAdd = button("btnAdd", "Додати новий товар");
  btnDel = button("btnDel", "Видалити товар");
  btnRefresh = button("btnRefresh", "Отримати значення ваги");
  buttons->addStretch(1);
  btnOK = button("btnOK", "Закрити");
  btnOK->setDefault(true);
  layout->addLayout(buttons);
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  // A count that could not be opened shows no lines, so that nothing is typed into no count.
  fdsInventory->BeforeOpen.Add([this](TFbDataSet&) {
    if (FInitFailed) throw EAbort();
  });
  // Every amount change is stored at once.
  fdsInventory->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    // The Post waits for the event loop, so the change that raised this event is finished first.
    // When WeightRead or btnAddClick has posted the row by then, the state test turns the late
    // call into nothing. With this as the context object, a pending call is dropped when the
    // window is destroyed.
    if (ds.FieldName(field).compare(QLatin1String("AMOUNT"), Qt::CaseInsensitive) == 0)
      QTimer::singleShot(0, this, [this] {
        if (fdsInventory->State() != TFbDataSetState::Browse) fdsInventory->Post();
      });
  });
  edbInventory->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    // The column is ignored, so a whole line takes one colour: an offset of -0.5 has sign -1 and
    // gives red, 0.5 gives the highlight colour, and 0 the normal text colour.
    const int offset =
        DecimalValue(
            fdsInventory->Value(row, fdsInventory->FieldIndex(QStringLiteral("OFFSET_AMOUNT"))))
            .Sign();
    style.Foreground = offset < 0   ? QColor(Qt::red)
                       : offset > 0 ? palette().color(QPalette::Highlight)
                                    : palette().color(QPalette::WindowText);
  });
}

// Calls the find-or-create procedure and commits before returning, so the id names a count that
// other connections can see. Returns 0 when the procedure gives no row.
qint64 TfrmInventory::OpenTodaysCount(TFbDatabase* database, int storageId, int operatorId) {
  // Its own write transaction that waits: a second desk making the same count waits for the
  // first and then takes its count.
  TFbTransaction tr(database, TFbTransactionKind::Write);
  tr.SetParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                QStringLiteral("rec_version"), QStringLiteral("wait")});
  TFbTransactionScope scope(tr);
  TFbQuery q(database, &tr);
  q.SetSQL(kOpenSQL);
  q.SetParam(QStringLiteral("STORAGE_ID"), storageId);
  q.SetParam(QStringLiteral("OPERATOR_ID"), operatorId);
  q.ExecQuery();
  const qint64 id = q.Eof() ? 0 : q.Value(QStringLiteral("REVISION_ID")).toLongLong();
  q.Close();
  scope.Commit();
  return id;
}

void TfrmInventory::InitializeForm() {
  FDocumentType = 4;
  TfrmParentChild::InitializeForm();
  TfrmParentMain* main = Context().Main;
  // In this mode the window is set up without asking for a count, so none is created and FCountID
  // stays 0.
  if (main->GenDefaultConfig()) return;
  try {
    FCountID =
        OpenTodaysCount(Context().Database, main->Session().StorageID(), main->Session().UserID());
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Today's inventory count of storage %1 could not be opened: %2")
                         .arg(main->Session().StorageID())
                         .arg(e.Message()));
    ShowError(QStringLiteral("Не вдалось відкрити інвентаризацію.\n") + e.ForUser());
    FInitFailed = true;
    return;
  }
  fdsInventory->SetParam(QStringLiteral("INV_ID"), FCountID);
  fdsInventory->Open();
}

// Opens the scale when the window is first shown and keeps it for later shows. A null Weight, from
// a switched-off or failed scale, is tried again at the next show.
void TfrmInventory::showEvent(QShowEvent* event) {
  TfrmParentChild::showEvent(event);
  if (Weight || !Context().Settings()) return;
  Weight = OpenWindowScale(Context().Settings()->BehaviourNode(), this);
  if (Weight)
    connect(Weight, &TBarScale::WeightRead, this,
            [this](const TDecimal& w, const QString&) { WeightRead(w); });
}

// Adds a line with amount 0 for goods picked in the shared dialog; the amount is typed or weighed
// afterwards. Without a count there is no REVISION_ID to write, so the click does nothing.
void TfrmInventory::btnAddClick() {
  if (FCountID <= 0) return;
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  TGoodsPickRequest request;
  request.AllowEdits = false;
  const std::optional<TGoodsPick> chosen = SharedDialogs().PickGoods(Context(), request);
  if (!chosen) return;
  fdsInventory->Append();
  fdsInventory->SetFieldValue(QStringLiteral("REVISION_ID"), FCountID);
  fdsInventory->SetFieldValue(QStringLiteral("TOVAR_CODE"), chosen->TovarCode);
  fdsInventory->SetFieldValue(QStringLiteral("TOVAR_ID"), chosen->TovarID);
  fdsInventory->SetFieldValue(QStringLiteral("TOVAR_NAME"), chosen->TovarName);
  fdsInventory->SetFieldValue(QStringLiteral("AMOUNT"), 0);
  fdsInventory->Post();
}

void TfrmInventory::btnDelClick() {
  if (!fdsInventory->Active() || fdsInventory->IsEmpty()) return;
  if (AskYesNo(QStringLiteral("Ви справді хочете видалити позицію?"))) fdsInventory->Delete();
}

// Starts a weighing for the current line. Poll does not wait for the scale: the amount is written
// later, when the scale's signal reaches WeightRead.
void TfrmInventory::btnRefreshClick() {
  if (!fdsInventory->Active() || fdsInventory->IsEmpty()) return;
  const QVariant measure = TFbQuery::SelectValue(
      Context().Database, Context().Read, kMeasureSQL,
      {{QStringLiteral("P"), fdsInventory->FieldValue(QStringLiteral("TOVAR_ID"))}});
  // A measure_id other than 2 ends here without a message. A missing or null value converts to 0
  // and takes the same way out.
  if (measure.toInt() != 2) return;
  if (!Weight) {
    // Weighed goods without a scale: say so rather than do nothing.
    ShowInformation(QStringLiteral("Вагу не підключено до цього комп'ютера."));
    return;
  }
  InProcess = false;
  Weight->Poll();
}

// A zero or negative weight is dropped, so an empty scale does not overwrite an amount already
// counted. A row already being edited or inserted is not put into edit again, and its other typed
// fields are posted along with the weight.
void TfrmInventory::WeightRead(const TDecimal& weight) {
  if (weight <= TDecimal() || !fdsInventory->Active() || fdsInventory->IsEmpty()) return;
  if (fdsInventory->State() == TFbDataSetState::Browse) fdsInventory->Edit();
  fdsInventory->SetFieldValue(QStringLiteral("AMOUNT"), QVariant::fromValue(weight));
  if (fdsInventory->State() != TFbDataSetState::Browse) fdsInventory->Post();
}

// A pending edit is posted first so that the finished count includes it, and the scale is released
// before the question, which can stay open for long. Answering no leaves the count open; the
// window closes either way, also after a failed finish.
void TfrmInventory::btnOKClick() {
  if (fdsInventory->State() != TFbDataSetState::Browse) fdsInventory->Post();
  delete Weight;
  // Null lets showEvent open the scale again if the window is shown once more.
  Weight = nullptr;
  if (FCountID > 0 &&
      AskYesNo(QStringLiteral("Ви закінчили проведення інвентаризації?"), this, true)) {
    const TFbExecResult result =
        Context().Database->Execute(kFinishSQL, {{QStringLiteral("ID"), FCountID}});
    if (!result) {
      LogLine(llError, QStringLiteral("Inventory count %1 could not be finished").arg(FCountID));
      ShowError(QStringLiteral("Не вдалось завершити інвентаризацію.\n") + result.UserMessage());
    }
  }
  close();
}
