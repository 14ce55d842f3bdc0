/*
 * Runs the bar's order window: a list of orders, the lines of the current one, and a panel for the
 * sum, payment and states. Scanned and picked goods codes meet in ScanBarcode, which appends a
 * line and, when needed, an order first. Posting a line leads to LineAfterPost, which rereads the
 * order's sum and may poll the scale; the reading returns through WeightRead as another post.
 * Hooks set in BuildControls apply the amount rule and fill in missing keys, and flags such as
 * FWeighingPost stop these chains from restarting themselves. Data sets and hooks come first, then
 * InitializeForm sets the parameters and opens the orders.
 */
#include "f_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/calculator.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "dialogs/d_login.h"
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
#include "u_orderstates.h"
#include "u_useraction.h"
#include "widgets/u_messages.h"

TfrmBar::TfrmBar(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Declaration().DataSets is addressed by position: 0 to 3 become data sets here, while 5 to 10
  // are used as single statements further down. Reordering the declaration would silently change
  // which SQL runs where.
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  FDocumentName = decl.Title;
  fdsHeaders = MakeDataSet(decl.DataSets[0]);
  fdsContents = MakeDataSet(decl.DataSets[1]);
  fdsDividedCheck = MakeDataSet(decl.DataSets[2]);
  fdsTableTimes = MakeDataSet(decl.DataSets[3]);
  // The tick is the window's, by line id: never a column of the table.
  fdsContents->AddCalculatedField(
      QStringLiteral("MULTICHECK"), [this](const TFbDataSet& ds, int row) {
        // The id is taken from the row being calculated, not from the current record, so each
        // painted row shows its own tick.
        return QVariant(GlobalCheckList.contains(
                            ds.Value(row, ds.FieldIndex(QStringLiteral("ID"))).toLongLong())
                            ? 1
                            : 0);
      });
  // This file does not open fdsContents itself; its rows are expected to follow the current order
  // through this link.
  fdsContents->SetMaster(fdsHeaders);
  // Comes last because the grid models and the hooks need the data sets made above.
  BuildControls();
}

TfrmBar::~TfrmBar() = default;

void TfrmBar::BuildControls() {
  const TListWindowDecl& decl = Declaration();
  auto* root = new QVBoxLayout(ContentArea());
  root->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splVertical"));
  root->addWidget(split, 1);
  edbHeaders = new TDBGrid(split);
  edbHeaders->setObjectName(decl.Grids[0].Name);
  FHeadersModel = new TFbDataSetModel(fdsHeaders, this);
  edbHeaders->SetModel(FHeadersModel);
  edbHeaders->SetColumns(decl.Grids[0].Columns);
  edbHeaders->SetReadOnly(false);
  auto* right = new QWidget(split);
  right->setObjectName(QStringLiteral("pnlRight"));
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  edbContents = new TDBGrid(right);
  edbContents->setObjectName(decl.Grids[1].Name);
  FContentsModel = new TFbDataSetModel(fdsContents, this);
  edbContents->SetModel(FContentsModel);
  edbContents->SetColumns(decl.Grids[1].Columns);
  edbContents->SetReadOnly(false);
  for (const char* f : {"ID", "HEAD_ID", "TOVAR_NAME", "OUT_PRICE", "INC_PRICE", "INC_SUMM",
                        "OUT_SUMM", "SLL_SUMM", "POS_STATE", "WAITER_ID", "TOVAR_ID"})
    if (TDBGridColumn* c = edbContents->Column(QString::fromLatin1(f))) c->ReadOnly = true;
  if (TDBGridColumn* c = edbContents->Column(QStringLiteral("MULTICHECK"))) {
    c->CheckBox = true;
    // Read-only keeps the cell editor away; the tick is toggled by the click handler below.
    c->ReadOnly = true;
  }
  connect(edbContents->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    if (edbContents->CurrentField() != QLatin1String("MULTICHECK") || !fdsContents->Active() ||
        fdsContents->IsEmpty())
      return;
    const qint64 id = fdsContents->FieldValue(QStringLiteral("ID")).toLongLong();
    if (GlobalCheckList.contains(id))
      GlobalCheckList.removeAll(id);
    else
      GlobalCheckList << id;
    // The tick lives in GlobalCheckList, outside the data set, so no data change announces it.
    // Without this repaint the box could keep its old look.
    edbContents->View()->viewport()->update();
  });
  // Typed codes go to the scanner's road; typed amounts and prices are expressions.
  if (TDBGridColumn* c = edbContents->Column(QStringLiteral("TOVAR_CODE")))
    c->OnTextEntry = [this](const QString& text, const QVariant& current, QVariant* value,
                            QString*) {
      *value = current;
      // The editor hands its text in at Enter and again as it closes: one code, one line.
      if (FCodeEntryPending) return true;
      // The cell keeps its current value, since the code is meant for a new line. The zero timer
      // lets the editor finish before TypeGoodsCode cancels the edit and passes the code on; until
      // then the flag swallows the second delivery.
      FCodeEntryPending = true;
      QTimer::singleShot(0, this, [this, text] {
        FCodeEntryPending = false;
        TypeGoodsCode(text);
      });
      return true;
    };
  for (const char* f : {"TOVAR_AMOUNT", "SLL_PRICE"})
    if (TDBGridColumn* c = edbContents->Column(QString::fromLatin1(f))) {
      const QString field = QString::fromLatin1(f);
      c->OnTextEntry = [this, field](const QString& text, const QVariant& current, QVariant* value,
                                     QString* error) {
        if (!EvaluateCell(field, text, current, value)) {
          *error = QStringLiteral("Невірний вираз: ") + text;
          return false;
        }
        return true;
      };
    }
  rightLayout->addWidget(edbContents, 1);

  pnlBottom = new QWidget(right);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottom = new QVBoxLayout(pnlBottom);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), pnlBottom);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnAdd = button("btnAdd", "Додати новий товар");
  btnDel = button("btnDel", "Видалити товар");
  btnRefreshWeight = button("btnRefreshWeight", "Обновити вагу");
  buttons->addStretch(1);
  bottom->addLayout(buttons);
  QFont large = font();
  large.setPointSize(16);
  large.setBold(true);
  lblSumm = new QLabel(pnlBottom);
  lblSumm->setObjectName(QStringLiteral("lblSumm"));
  lblSumm->setFont(large);
  bottom->addWidget(lblSumm);
  auto* payRow = new QHBoxLayout;
  auto* payLabel = new QLabel(QStringLiteral("Оплачено:"), pnlBottom);
  payLabel->setFont(large);
  edtPayed = new QLineEdit(pnlBottom);
  edtPayed->setObjectName(QStringLiteral("edtPayed"));
  edtPayed->setFont(large);
  lblRest = new QLabel(pnlBottom);
  lblRest->setObjectName(QStringLiteral("lblRest"));
  lblRest->setFont(large);
  payRow->addWidget(payLabel);
  payRow->addWidget(edtPayed);
  payRow->addWidget(lblRest, 1);
  bottom->addLayout(payRow);
  auto* stateRow = new QHBoxLayout;
  auto stateButton = [&](const char* name, const char* caption, const QColor& color) {
    auto* b = new QPushButton(QString::fromUtf8(caption), pnlBottom);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(100, 30);
    QFont f = b->font();
    f.setPointSize(12);
    f.setBold(true);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    b->setAutoDefault(false);
    stateRow->addWidget(b);
    return b;
  };
  btnToKitchen = stateButton("btnToKitchen", "На кухню", QColor(0, 0, 255));
  btnToServe = stateButton("btnToServe", "До видачі", QColor(0, 128, 0));
  btnPaid = stateButton("btnPaid", "Оплачено", QColor(0, 255, 0));
  stateRow->addStretch(1);
  bottom->addLayout(stateRow);
  // Needs pnlBottom with its layout in place, and puts the legend above pnlTablesState, which is
  // added next.
  BuildLegend();
  pnlTablesState = new QWidget(pnlBottom);
  pnlTablesState->setObjectName(QStringLiteral("pnlTablesState"));
  pnlTablesState->setFixedHeight(32);
  bottom->addWidget(pnlTablesState);
  rightLayout->addWidget(pnlBottom);
  split->setSizes({300, 600});

  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnRefreshWeight, &QPushButton::clicked, this, [this] { btnRefreshWeightClick(); });
  connect(btnToKitchen, &QPushButton::clicked, this, [this] { btnToKitchenClick(); });
  connect(btnToServe, &QPushButton::clicked, this, [this] { btnToServeClick(); });
  connect(btnPaid, &QPushButton::clicked, this, [this] { btnPaidClick(); });
  connect(edtPayed, &QLineEdit::textChanged, this, [this] { ShowRest(); });

  // Only prepared here, at one tick a minute; InitializeForm starts it after it has set the P1
  // parameter of fdsTableTimes.
  tmrTables = new QTimer(this);
  tmrTables->setObjectName(QStringLiteral("tmrTables"));
  tmrTables->setInterval(60000);
  connect(tmrTables, &QTimer::timeout, this, [this] { RenewTableTimes(); });

  TfrmParentMain* main = Context().Main;
  // Lets an order be posted with nothing filled in, as ScanBarcode does: table and hall fall back
  // to the cash desk's id, and the contractor to the session's when there is one. Values already
  // set are left alone.
  fdsHeaders->BeforePost.Add([main](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("TABLE_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("TABLE_ID"), main->Session().CachedeskID());
    if (ds.FieldValue(QStringLiteral("HALL_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("HALL_ID"), main->Session().CachedeskID());
    if (ds.FieldValue(QStringLiteral("CAGENT_ID")).isNull() && main->Session().ContractorID() > 0)
      ds.SetFieldValue(QStringLiteral("CAGENT_ID"), main->Session().ContractorID());
  });
  // Scrolling and opening can both report the same order; OrderChanged ignores an id it has
  // already handled.
  fdsHeaders->AfterScroll.Add([this](TFbDataSet&) { OrderChanged(); });
  fdsHeaders->AfterOpen.Add([this](TFbDataSet&) { OrderChanged(); });
  fdsContents->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("HEAD_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("HEAD_ID"), CurrentOrderID());
  });
  // The amount rule holds for every road a change takes (the grid posts a typed amount by
  // itself): from state 2 on the change is cancelled, below it the posted change is logged.
  fdsContents->BeforeEdit.Add([this](TFbDataSet& ds) {
    // Kept as the yardstick for BeforePost, which treats a post as an amount change only when the
    // value differs from this one.
    FAmountBeforeEdit = ds.FieldValue(QStringLiteral("TOVAR_AMOUNT"));
  });
  fdsContents->BeforePost.Add([this](TFbDataSet& ds) {
    // Cleared first, so that a post which changes no amount cannot log the text left by an earlier
    // post that failed. A new line is in Insert, not Edit, and so is not counted as a change.
    FAmountChangeLog.clear();
    if (ds.State() != TFbDataSetState::Edit) return;
    const TDecimal amount = ds.FieldValue(QStringLiteral("TOVAR_AMOUNT")).value<TDecimal>();
    if (amount == FAmountBeforeEdit.value<TDecimal>()) return;
    // Going from 2 to 3 passes in an order of state 1 and is refused in state 2. EAbort leaves
    // Post before the line is saved; PostPending and ProcessEvent catch it and cancel the edit.
    if (CurrentOrderState() >= 2) {
      LogLine(llInfo, QStringLiteral("The amount of line %1 of order %2 in state %3 stays")
                          .arg(ds.FieldValue(QStringLiteral("ID")).toLongLong())
                          .arg(CurrentOrderID())
                          .arg(CurrentOrderState()));
      throw EAbort();
    }
    // The text is only prepared here. LineAfterPost logs it once the post has succeeded, so a
    // failed post leaves no false entry.
    FAmountChangeLog = QStringLiteral("У замовленні ІД=") + QString::number(CurrentOrderID()) +
                       QStringLiteral(" змінено кількість для товару ") +
                       ds.FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                       QStringLiteral(" на ") + UserNumberText(amount, 3);
  });
  fdsContents->AfterPost.Add([this](TFbDataSet&) { LineAfterPost(); });
  fdsContents->AfterScroll.Add([this](TFbDataSet&) { UpdateDelButton(); });
  fdsContents->AfterOpen.Add([this](TFbDataSet&) { UpdateDelButton(); });
  // The zero timer lets the code that set the field finish before AmountChanged posts the line.
  // FAmountEditing marks the write made by WeightRead, which calls AmountChanged itself and must
  // not have it scheduled a second time.
  fdsContents->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    if (ds.FieldName(field).compare(QLatin1String("TOVAR_AMOUNT"), Qt::CaseInsensitive) == 0 &&
        !FAmountEditing)
      QTimer::singleShot(0, this, [this] { AmountChanged(); });
  });
  // The values are read by row number, so colouring the grid does not move the current record.
  edbHeaders->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    style.Foreground = OrderStateColor(
        fdsHeaders->Value(row, fdsHeaders->FieldIndex(QStringLiteral("ORDER_STATE"))).toInt());
    if (fdsHeaders->Value(row, fdsHeaders->FieldIndex(QStringLiteral("ORDER_FORWARD"))).toInt() ==
        1)
      style.Background = QColor(208, 128, 128);
  });
  edbContents->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    style.Foreground = OrderStateColor(
        fdsContents->Value(row, fdsContents->FieldIndex(QStringLiteral("POS_STATE"))).toInt());
  });
}

// LegendLabels holds the heading at index 0 and the states after it, so the label of state n is at
// n + 1. At first only the heading and states 0 and 1 are visible.
void TfrmBar::BuildLegend() {
  auto* legend = new QVBoxLayout;
  auto label = [&](const QString& text, const QColor& color, bool visible) {
    auto* l = new QLabel(text, pnlBottom);
    QFont f = l->font();
    f.setPointSize(10);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight);
    l->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    l->setVisible(visible);
    legend->addWidget(l);
    LegendLabels << l;
  };
  label(QStringLiteral("Значення кольорів:"), QColor(0, 0, 0), true);
  for (int state = 0; state < kOrderStateCount; ++state)
    label(OrderStateLegendText(state), OrderStateLegendColor(state), state < 2);
  static_cast<QVBoxLayout*>(pnlBottom->layout())->addLayout(legend);
}

TSettingsNode TfrmBar::Behaviour() const {
  TAppSettings* settings = Context().Settings();
  // Without settings an empty node is returned, so callers can ask for a value without testing for
  // null.
  return settings ? settings->BehaviourNode() : TSettingsNode();
}

void TfrmBar::InitializeForm() {
  FDocumentType = 46;
  TfrmParentChild::InitializeForm();
  // Set again after the base call, so the declared title stands whatever the base class put there.
  FDocumentName = Declaration().Title;
  // An exclusive limit for UpdateDelButton: a line in state 5 can still enable btnDel, one in
  // state 6 cannot.
  GlobalVisibleDelete = 6;
  TfrmParentMain* main = Context().Main;
  if (main->Session().ContractorID() > 0) SetIntCagent(main->Session().ContractorID());
  // The parameters must be set before Open. These are starting values: ReloadUserSettings later
  // replaces the waiter, closed-order and line-state filters with the user's own, using the same
  // -1 where no line-state limit is set.
  fdsHeaders->SetParam(QStringLiteral("CASHDESK"), main->Session().CachedeskID());
  fdsHeaders->SetParam(QStringLiteral("ALL_WAITERS"), 1);
  fdsHeaders->SetParam(QStringLiteral("WAITER_ID"), 0);
  fdsHeaders->SetParam(QStringLiteral("SHOWCLOSEDORDERS"), 0);
  fdsContents->SetParam(QStringLiteral("MIN_POS_STATE"), -1);
  fdsContents->SetParam(QStringLiteral("MAX_POS_STATE"), -1);
  fdsTableTimes->SetParam(QStringLiteral("P1"), main->Session().CachedeskID());
  fdsHeaders->Open();
  // The tables of this cafe that are not deleted, by name.
  if (TDBGridColumn* c = edbHeaders->Column(QStringLiteral("TABLE_ID"))) {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(Declaration().DataSets[5].SelectSQL);
    q.SetParam(QStringLiteral("CASHDESK"), main->Session().CachedeskID());
    q.ExecQuery();
    // The two lists are filled in step: entry i of KeyList is the stored id, and entry i of
    // PickList the name shown for it.
    QStringList keys, picks;
    for (; !q.Eof(); q.Next()) {
      keys << q.Value(QStringLiteral("ID")).toString();
      picks << q.Value(QStringLiteral("PLACE_NAME")).toString();
    }
    q.Close();
    c->KeyList = keys;
    c->PickList = picks;
    edbHeaders->ApplyColumns();
  }
  // May be null when there is no scale. The weight button is then hidden, and the weighing methods
  // return at once on the null pointer.
  Weight = OpenWindowScale(Behaviour(), this);
  btnRefreshWeight->setVisible(Weight != nullptr);
  if (Weight) connect(Weight, &TBarScale::WeightRead, this, &TfrmBar::WeightRead);
  BuildTablePanels();
  tmrTables->start();
}

void TfrmBar::LoadFormSettings() {
  // The framework lays the grids out once both lists are open.
  TfrmParentChild::LoadFormSettings();
}

void TfrmBar::ReloadUserSettings() {
  TfrmParentMain* main = Context().Main;
  const TSettingsNode b = Behaviour();
  // Closed before the parameters change, so that the reopening below runs the query with the new
  // ones.
  fdsHeaders->Close();
  const bool self = b.GetBoolByPath(QStringLiteral("bar.selforders"), false);
  // The two parameters go as a pair: with bar.selforders on, user 12 gets ALL_WAITERS 0 and
  // WAITER_ID 12; with it off, they are 1 and 0.
  fdsHeaders->SetParam(QStringLiteral("ALL_WAITERS"), self ? 0 : 1);
  fdsHeaders->SetParam(QStringLiteral("WAITER_ID"), self ? main->Session().UserID() : 0);
  fdsHeaders->SetParam(QStringLiteral("SHOWCLOSEDORDERS"),
                       b.GetBoolByPath(QStringLiteral("bar.showclosedorders"), false) ? 1 : 0);
  fdsContents->SetParam(QStringLiteral("MIN_POS_STATE"),
                        b.GetIntByPath(QStringLiteral("bar.filter.minposstate"), -1));
  fdsContents->SetParam(QStringLiteral("MAX_POS_STATE"),
                        b.GetIntByPath(QStringLiteral("bar.filter.maxposstate"), -1));
  if (!b.GetStrByPath(QStringLiteral("bar.filterString")).trimmed().isEmpty())
    LogLine(llWarn,
            QStringLiteral(
                "bar.filterString is SQL text and is not applied; use bar.filter.minposstate and "
                "bar.filter.maxposstate."));
  fdsHeaders->Open();
  // The declared columns keep the layout the opener loaded across the reopening.
  BuildTablePanels();
}

int TfrmBar::CurrentOrderID() const {
  // 0 means there is no current order, which is why callers test for an id above 0 before they
  // write.
  if (!fdsHeaders->Active() || fdsHeaders->IsEmpty()) return 0;
  return fdsHeaders->FieldValue(QStringLiteral("ID")).toInt();
}

int TfrmBar::CurrentOrderWaiterID() const {
  if (!fdsHeaders->Active() || fdsHeaders->IsEmpty()) return 0;
  return fdsHeaders->FieldValue(QStringLiteral("WAITER_ID")).toInt();
}

int TfrmBar::CurrentOrderState() const {
  // -1 keeps "no order" apart from state 0. It also falls below the "state 2 and up" tests, so an
  // empty list does not count as locked.
  if (!fdsHeaders->Active() || fdsHeaders->IsEmpty()) return -1;
  return fdsHeaders->FieldValue(QStringLiteral("ORDER_STATE")).toInt();
}

void TfrmBar::PostPending() {
  // Lines are posted before their order. An edit that cannot be posted is cancelled and its values
  // are lost, but the caller goes on with neither data set left half edited, which appending,
  // deleting or refreshing needs.
  for (TFbDataSet* ds : {fdsContents, fdsHeaders}) {
    if (ds->State() != TFbDataSetState::Edit && ds->State() != TFbDataSetState::Insert) continue;
    try {
      ds->Post();
    } catch (const std::exception& e) {
      LogLine(llWarn, QStringLiteral("A pending edit of %1 was cancelled: %2")
                          .arg(ds->objectName(), QString::fromUtf8(e.what())));
      ds->Cancel();
    } catch (const EAbort&) {
      ds->Cancel();
    }
  }
}

void TfrmBar::RereadOrder() {
  // Only the current order's row is reread: its SLL_SUMM is what the labels show, and it can
  // change when a line is posted or deleted.
  if (CurrentOrderID() > 0) fdsHeaders->Refresh();
  ShowSumm();
}

void TfrmBar::OrderChanged() {
  const qint64 id = CurrentOrderID();
  // Rereading the same order must not reach the lines below, or the paid amount being typed and
  // the ticked lines would be lost at every refresh.
  if (id == FLastOrderID) return;
  FLastOrderID = id;
  edtPayed->clear();
  GlobalCheckList.clear();
  // Closed and given the new id, but not reopened: FilteredDS opens it when its rows are asked
  // for.
  fdsDividedCheck->Close();
  fdsDividedCheck->SetParam(QStringLiteral("ORDER_ID"), id);
  ShowSumm();
}

void TfrmBar::ShowSumm() {
  const TDecimal summ = CurrentOrderID() > 0
                            ? fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")).value<TDecimal>()
                            : TDecimal();
  lblSumm->setText(QStringLiteral("До оплати: ") + UserNumberText(summ, 2));
  // The change due depends on the sum as well as on the typed amount, so it is worked out again
  // here.
  ShowRest();
}

void TfrmBar::ShowRest() {
  TDecimal paid;
  if (!TryReadUserNumber(edtPayed->text(), paid)) {
    lblRest->setText(QStringLiteral("Не можу порахувати здачу"));
    lblRest->setStyleSheet(QStringLiteral("color: black"));
    return;
  }
  const TDecimal summ = CurrentOrderID() > 0
                            ? fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")).value<TDecimal>()
                            : TDecimal();
  // With 180 to pay, 200 typed gives a change of 20, while 150 gives -30, shown in red because the
  // sum exceeds the payment.
  lblRest->setText(QStringLiteral("Здача: ") + UserNumberText(paid - summ, 2) +
                   QStringLiteral(" грн"));
  lblRest->setStyleSheet(summ > paid ? QStringLiteral("color: red") : QString());
}

void TfrmBar::UpdateDelButton() {
  const bool line = fdsContents->Active() && !fdsContents->IsEmpty();
  // The code is read only when there is a current line. A line without a goods code cannot be
  // deleted with the button, whatever its state.
  btnDel->setEnabled(
      line && !fdsContents->FieldValue(QStringLiteral("TOVAR_CODE")).toString().isEmpty() &&
      fdsContents->FieldValue(QStringLiteral("POS_STATE")).toInt() < GlobalVisibleDelete);
}

void TfrmBar::NewOrder() {
  if (Behaviour().GetBool(QStringLiteral("readonly"), false)) return;
  PostPending();
  fdsHeaders->Append();
  // BeforePost would fill in the same table and hall, but it has no default for the waiter. An
  // order begun by ScanBarcode therefore gets no waiter from this code, and ChangeOrderState asks
  // for one at payment.
  fdsHeaders->SetFieldValue(QStringLiteral("TABLE_ID"), Context().Main->Session().CachedeskID());
  fdsHeaders->SetFieldValue(QStringLiteral("HALL_ID"), Context().Main->Session().CachedeskID());
  fdsHeaders->SetFieldValue(QStringLiteral("WAITER_ID"), Context().Main->Session().UserID());
  fdsHeaders->Post();
  fdsHeaders->Refresh();
  LogUserAction(QStringLiteral("На барі створено нове замовлення"));
}

bool TfrmBar::DelOrder() {
  if (Behaviour().GetBool(QStringLiteral("readonly"), false)) return false;
  const qint64 id = CurrentOrderID();
  if (id <= 0) return false;
  LogUserAction(QStringLiteral("Запит про видалення замовлення ІД=") + QString::number(id));
  PostPending();
  // Checked before the login, so nobody is asked to authorise a deletion that will be refused
  // anyway.
  if (CurrentOrderState() == kOrderStatePaid) {
    ShowWarning(QStringLiteral("Оплачене замовлення видалити не можна."));
    return false;
  }
  TdlgLogin* login = ProgramLoginDialog(Context());
  // Rights of 2 or less are refused, so deleting an order takes at least 3.
  if (login->ShowModal() != mrOk || login->UserRights <= 2) return false;
  const int userId = login->UserID;
  // Built before the delete, while the current row is still the order whose number it names.
  const QString message = QStringLiteral("Працівник видалив документ ") + FDocumentName +
                          QStringLiteral(" No") +
                          fdsHeaders->FieldValue(QStringLiteral("ORDER_NUMBER")).toString();
  // The log row commits or rolls back with the delete.
  const int hook = fdsHeaders->WithDelete.Add([this, message, userId](TFbDataSet&) {
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(Declaration().DataSets[9].SelectSQL);
    q.SetParam(QStringLiteral("MSG"), message);
    q.SetParam(QStringLiteral("USERID"), userId);
    q.ExecQuery();
  });
  bool deleted = false;
  // The hook carries this order's message and user, so it is removed on success and on failure
  // alike; left in place, it would log them again with the next deletion.
  try {
    fdsHeaders->Delete();
    deleted = true;
  } catch (...) {
    fdsHeaders->WithDelete.Remove(hook);
    throw;
  }
  fdsHeaders->WithDelete.Remove(hook);
  ShowSumm();
  return deleted;
}

bool TfrmBar::ChangeOrderState(int NewState) {
  if (CurrentOrderID() <= 0) return false;
  // An unset bar.readonly counts as true here, so states change only where the setting is
  // explicitly false.
  if (Behaviour().GetBoolByPath(QStringLiteral("bar.readonly"), true)) return false;
  if (NewState < 0 || NewState >= kOrderStateCount) {
    LogLine(llWarn, QStringLiteral("Order state %1 refused: states run from 0 to 5").arg(NewState));
    return false;
  }
  PostPending();
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("ORDER_STATE"), NewState);
  // An order cannot become paid without a waiter. If the login is given up or yields no user id,
  // the whole edit is cancelled and the old state stays.
  if (NewState == kOrderStatePaid && fdsHeaders->FieldValue(QStringLiteral("WAITER_ID")).isNull()) {
    TdlgLogin* login = ProgramLoginDialog(Context());
    if (login->ShowModal() != mrOk || login->UserID <= 0) {
      fdsHeaders->Cancel();
      return false;
    }
    fdsHeaders->SetFieldValue(QStringLiteral("HALL_ID"), Context().Main->Session().CachedeskID());
    fdsHeaders->SetFieldValue(QStringLiteral("WAITER_ID"), login->UserID);
  }
  // Taken before the post, so the log names the order that was edited even if the current row
  // moves.
  const qint64 id = CurrentOrderID();
  fdsHeaders->Post();
  LogUserAction(QStringLiteral("Статус замовлення ІД=") + QString::number(id) +
                QStringLiteral(" змінено на ") + QString::number(NewState));
  RereadOrder();
  return true;
}

bool TfrmBar::SaveDocToHistory() {
  const qint64 id = CurrentOrderID();
  if (id <= 0) return false;
  // The statements below work on the database, so edits still open in the grids must be saved
  // first to be part of the copy.
  PostPending();
  try {
    // Commit is reached only after both statements have run; if the second fails, the first is not
    // committed on its own.
    TFbTransactionScope scope(*Context().Write);
    for (int i : {6, 7}) {
      TFbQuery q(Context().Database, Context().Write);
      q.SetSQL(Declaration().DataSets[i].SelectSQL);
      q.SetParam(QStringLiteral("ID"), id);
      q.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError,
            QStringLiteral("The history copy of order %1 failed: %2").arg(id).arg(e.Message()));
    ShowError(QStringLiteral("Не вдалось зберегти замовлення в історії документів.\n") +
              e.ForUser());
    return false;
  }
  return true;
}

void TfrmBar::ScanBarcode(const QString& code) {
  TfrmParentChild::ScanBarcode(code);
  PostPending();
  // A paid order takes no further goods, so the scan starts a new order. It is posted empty, with
  // table and hall supplied by BeforePost, because the line needs an order id to belong to.
  if (CurrentOrderID() <= 0 || CurrentOrderState() == kOrderStatePaid) {
    fdsHeaders->Append();
    fdsHeaders->Post();
    fdsHeaders->Refresh();
  }
  // Only the code is set; BeforePost adds HEAD_ID. The cursor then goes to the amount, so that a
  // number typed after the scan changes the quantity of this line.
  fdsContents->Append();
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
  fdsContents->Post();
  edbContents->setFocus();
  edbContents->SetCurrentField(QStringLiteral("TOVAR_AMOUNT"));
}

void TfrmBar::ScanDocumentCode(int codeType, qint64 id) {
  switch (codeType) {
    // The scanned id becomes the client of the current order; with no order there is nothing to
    // attach it to.
    case 7:
      if (CurrentOrderID() <= 0) return;
      fdsHeaders->Edit();
      fdsHeaders->SetFieldValue(QStringLiteral("CLIENT_ID"), id);
      fdsHeaders->Post();
      ShowSumm();
      break;
    // The scanned id is not used: the code acts on the current order and moves the cursor to the
    // paid amount.
    case 13:
      ChangeOrderState(kOrderStatePaid);
      edtPayed->setFocus();
      break;
    // 46 is this window's own FDocumentType, so the id is that of an order, and the list moves to
    // it.
    case 46:
      fdsHeaders->Locate(QStringLiteral("ID"), id);
      break;
    default:
      break;
  }
}

void TfrmBar::TypeGoodsCode(const QString& text) {
  // Typing the code opened an edit on an existing line. It is dropped, so that line keeps its
  // goods and the code goes in as a scan would.
  if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
  const QString code = text.trimmed();
  if (code.isEmpty()) return;
  // A code the catalogue holds as typed is taken as it is; any other becomes an internal code.
  ScanInput(code.length() == 13 || IsCatalogueCode(code) ? code : ExpandInternalCode(code));
}

bool TfrmBar::IsCatalogueCode(const QString& code) const {
  if (code.isEmpty()) return false;
  // Asks only whether a row exists: a match selects the constant 1, and a result that does not
  // read as 1 counts as not found.
  return TFbQuery::SelectValue(
             Context().Database, Context().Read,
             QStringLiteral("select first 1 1 from c_aggrtovar where tovar_code = :CODE"),
             {{QStringLiteral("CODE"), code}})
             .toInt() == 1;
}

// Codes of no barcode length: the catalogue's own short codes (the demo's dishes carry seven
// digits) and the short internal codes their expansion gives; anything else is said so.
void TfrmBar::ScanOtherCode(const QString& code) {
  TfrmParentChild::ScanOtherCode(code);
  // The code as scanned is tried before its expansion, so a short code held by the catalogue is
  // never reinterpreted as an internal one.
  if (IsCatalogueCode(code)) {
    ScanBarcode(code);
    return;
  }
  // Expansion is tried only for 1 to 11 digits. isDigit also accepts the digits of other scripts,
  // hence the extra limit to ASCII.
  bool digits = !code.isEmpty() && code.length() < 12;
  for (QChar c : code) digits = digits && c.isDigit() && c.unicode() < 128;
  if (digits && IsCatalogueCode(ExpandInternalCode(code))) {
    ScanBarcode(ExpandInternalCode(code));
    return;
  }
  LogLine(llInfo, QStringLiteral("No goods with the code %1").arg(code));
  ShowWarning(QStringLiteral("Товар з кодом ") + code + QStringLiteral(" не знайдено."));
}

bool TfrmBar::EvaluateCell(const QString& field, const QString& text, const QVariant& current,
                           QVariant* value) {
  // A leading sign makes the text a change to the current value: with 2 in the cell, "+1" is
  // evaluated as 2+1 and gives 3. For the same reason "-1" gives 1 and not minus one. Trimming
  // first lets a sign after blanks count too.
  QString expression = text.trimmed();
  if (expression.startsWith(QLatin1Char('+')) || expression.startsWith(QLatin1Char('-')))
    expression =
        UserNumberText(current.value<TDecimal>(), field == QLatin1String("TOVAR_AMOUNT") ? 3 : 2) +
        expression;
  try {
    // The locale parser matches UserNumberText, which wrote the current value into the expression
    // above. Amounts keep 3 decimals and prices 2, so 2.3456 becomes 2.346 or 2.35.
    const TDecimal result = TCalculator::CreateLocale(expression)->Evaluate();
    *value = QVariant::fromValue(result.Round(field == QLatin1String("TOVAR_AMOUNT") ? 3 : 2));
    return true;
  } catch (const ECalc& e) {
    LogLine(llWarn, QStringLiteral("Expression \"%1\" refused: %2").arg(text, e.Message()));
    return false;
  } catch (const EDecimalError& e) {
    LogLine(llWarn,
            QStringLiteral("Expression \"%1\" refused: %2").arg(text, QString::fromUtf8(e.what())));
    return false;
  }
}

void TfrmBar::AmountChanged() {
  // The timer can bring this call after the grid has already posted the edit, and then there is
  // nothing left to do. A line still being inserted is left to whoever is adding it.
  if (fdsContents->State() != TFbDataSetState::Edit) return;
  // Cancelled here, because the post would run into the EAbort thrown by BeforePost.
  if (CurrentOrderState() >= 2) {
    fdsContents->Cancel();
    return;
  }
  // The post logs the change (BeforePost and LineAfterPost).
  fdsContents->Post();
}

void TfrmBar::LineAfterPost() {
  if (!FAmountChangeLog.isEmpty()) {
    LogUserAction(FAmountChangeLog);
    FAmountChangeLog.clear();
  }
  RereadOrder();
  UpdateDelButton();
  // An ordinary post polls the scale, so newly scanned goods sold by weight are weighed without a
  // button. The flag breaks the circle of reading, post and next poll, and also keeps the state
  // changes of btnToServeClick from polling.
  if (!FWeighingPost && Weight && btnRefreshWeight->isVisible()) StartWeighing(false);
}

void TfrmBar::btnAddClick() {
  LogUserAction(QStringLiteral("Додається новий товар вручну"));
  // PickGoods is an optional entry of the shared dialogs; calling it while unset would fail, so
  // the user is told instead.
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  TGoodsPickRequest request;
  request.AllowEdits = false;
  const std::optional<TGoodsPick> chosen = SharedDialogs().PickGoods(Context(), request);
  if (!chosen) {
    LogUserAction(QStringLiteral("Додавання нового товару скасовано"));
    return;
  }
  // The pick goes the way of a scan, so a missing or paid order is replaced by a new one here as
  // well.
  ScanBarcode(chosen->TovarCode);
}

void TfrmBar::btnDelClick() {
  if (!btnDel->isEnabled() || fdsContents->IsEmpty()) return;
  const TSettingsNode b = Behaviour();
  const int minRights = b.GetIntByPath(QStringLiteral("bar.delminrights"), 2);
  const int maxState = b.GetIntByPath(QStringLiteral("bar.delmaxstate"), 3);
  const int state = fdsContents->FieldValue(QStringLiteral("POS_STATE")).toInt();
  // The limit is inclusive: with the default of 3, a line in state 3 can be deleted and one in
  // state 4 cannot. It is tested before the login, so nobody signs in for nothing.
  if (state > maxState) return;
  TdlgLogin* login = ProgramLoginDialog(Context());
  // The configured minimum is itself enough: by default, rights of 2 pass.
  if (login->ShowModal() != mrOk || login->UserRights < minRights) return;
  const qint64 id = CurrentOrderID();
  // Name and amount are read before the delete, since afterwards the current row is no longer this
  // line.
  const QString name = fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString();
  const QString amount =
      UserNumberText(fdsContents->FieldValue(QStringLiteral("TOVAR_AMOUNT")).value<TDecimal>(), 3);
  fdsContents->Delete();
  LogUserAction(QStringLiteral("З замовлення ІД=") + QString::number(id) +
                QStringLiteral(" видалено товар ") + name + QStringLiteral(" в кількості ") +
                amount);
  RereadOrder();
}

void TfrmBar::btnToKitchenClick() {
  if (Context().Main->Session().UserID() < 1) return;
  PostPending();
  RereadOrder();
}

void TfrmBar::btnToServeClick() {
  if (Context().Main->Session().UserID() < 1 || CurrentOrderID() <= 0) return;
  PostPending();
  // The loop moves the current record from line to line, so the user's position is remembered here
  // and restored afterwards if that row number still exists.
  const int keep = fdsContents->RecNo();
  for (int row = 0; row < fdsContents->RecordCount(); ++row) {
    fdsContents->SetRecNo(row);
    // Lines already at 4 or beyond are skipped, so a line further along is never set back.
    if (fdsContents->FieldValue(QStringLiteral("POS_STATE")).toInt() >= 4) continue;
    // Keeps LineAfterPost from polling the scale for each line whose state is changed.
    FWeighingPost = true;
    fdsContents->Edit();
    fdsContents->SetFieldValue(QStringLiteral("POS_STATE"), 4);
    fdsContents->Post();
    FWeighingPost = false;
  }
  if (keep >= 0 && keep < fdsContents->RecordCount()) fdsContents->SetRecNo(keep);
  RereadOrder();
}

void TfrmBar::btnPaidClick() {
  if (Context().Main->Session().UserID() < 1 ||
      Behaviour().GetBool(QStringLiteral("readonly"), false))
    return;
  const qint64 id = CurrentOrderID();
  if (id <= 0) return;
  PostPending();
  if (AskYesNo(QStringLiteral("Підветрджуєте оплату замовлення?"))) {
    // The statement changes the lines directly in the database, past fdsContents, so the grid
    // learns of it only through the FullRefresh at the end.
    const TFbExecResult result = Context().Database->Execute(Declaration().DataSets[8].SelectSQL,
                                                             {{QStringLiteral("ID"), id}});
    if (!result) {
      LogLine(llError, QStringLiteral("The lines of order %1 could not be marked paid").arg(id));
      ShowError(QStringLiteral("Не вдалось позначити замовлення оплаченим.\n") +
                result.UserMessage());
    }
  }
  RereadOrder();
  if (fdsContents->Active()) fdsContents->FullRefresh();
}

void TfrmBar::btnRefreshWeightClick() {
  if (!Weight || !btnRefreshWeight->isVisible()) return;
  LogUserAction(QStringLiteral("Опитування ваги"));
  StartWeighing(true);
}

void TfrmBar::StartWeighing(bool fromButton) {
  if (!Weight || !fdsContents->Active() || fdsContents->IsEmpty()) return;
  const QVariant measure = TFbQuery::SelectValue(
      Context().Database, Context().Read, Declaration().DataSets[10].SelectSQL,
      {{QStringLiteral("P"), fdsContents->FieldValue(QStringLiteral("TOVAR_ID"))}});
  // Only goods whose measure is 2 are weighed; a missing value reads as 0 and ends here too.
  if (measure.toInt() != 2) return;
  if (!fromButton) LogUserAction(QStringLiteral("Обробка вагового товару"));
  WeightInProcess = false;
  // The reading comes back through the WeightRead signal, and is written to the line that is
  // current at that moment.
  Weight->Poll();
}

void TfrmBar::WeightRead(const TDecimal& weight, const QString& reading) {
  LogUserAction(QStringLiteral("Отримано значення ваги ") + reading);
  LogUserAction(QStringLiteral("Обробка значення ваги ") + reading);
  // A zero or negative reading, as from an empty scale, leaves the amount untouched.
  if (!fdsContents->Active() || fdsContents->IsEmpty() || weight <= TDecimal()) return;
  // This change must not poll again.
  FWeighingPost = true;
  if (fdsContents->State() == TFbDataSetState::Browse) fdsContents->Edit();
  // Stops OnFieldChange from scheduling AmountChanged: the call below posts at once, while
  // FWeighingPost is still set. A delayed post would come after the flag is cleared and poll the
  // scale again.
  FAmountEditing = true;
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_AMOUNT"), QVariant::fromValue(weight));
  FAmountEditing = false;
  try {
    AmountChanged();
  } catch (...) {
    // Cleared on failure as well; a flag left set would switch off automatic weighing for later
    // lines.
    FWeighingPost = false;
    throw;
  }
  FWeighingPost = false;
}

void TfrmBar::ReloadForm() {
  PostPending();
  // The position is saved after the pending posts and before the refresh, because both lists may
  // come back with other rows or another order of rows.
  DocSavePos();
  fdsHeaders->FullRefresh();
  DocLoadPos();
  BuildTablePanels();
  ShowSumm();
}

void TfrmBar::ProcessEvent(const QString& eventName, int eventCount) {
  LogLine(llDebug, QStringLiteral("Event %1 received %2 times.").arg(eventName).arg(eventCount));
  // Another station's event may arrive while a line is being edited. The line is saved if possible
  // and dropped otherwise, so that the reload can go ahead.
  if (fdsContents->State() != TFbDataSetState::Browse) {
    try {
      fdsContents->Post();
    } catch (const std::exception&) {
      fdsContents->Cancel();
    } catch (const EAbort&) {
      fdsContents->Cancel();
    }
  }
  // An order header still being edited is not touched: the reload is skipped rather than ending
  // that edit.
  if (fdsContents->State() == TFbDataSetState::Browse &&
      fdsHeaders->State() == TFbDataSetState::Browse)
    ReloadForm();
}

void TfrmBar::DocSavePos() {
  // Ids are kept instead of row numbers, which may point to other records after a refresh. No
  // order gives 0 and no line -1, and DocLoadPos skips both.
  PosHeader = CurrentOrderID();
  PosContent = fdsContents->Active() && !fdsContents->IsEmpty()
                   ? fdsContents->FieldValue(QStringLiteral("ID")).toLongLong()
                   : -1;
}

void TfrmBar::DocLoadPos() {
  // The order comes first, because the lines to search belong to whichever order is current.
  if (PosHeader > 0 && fdsHeaders->Active()) fdsHeaders->Locate(QStringLiteral("ID"), PosHeader);
  if (PosContent > 0 && fdsContents->Active())
    fdsContents->Locate(QStringLiteral("ID"), PosContent);
}

QAbstractItemModel* TfrmBar::HeaderDS() const { return FHeadersModel; }
QAbstractItemModel* TfrmBar::PrintingDS() const { return FContentsModel; }
QAbstractItemModel* TfrmBar::FilteredDS() const {
  // Opened on first request, with the ORDER_ID that OrderChanged set; a change of order closes it
  // again, so the next request reads the new order.
  if (!fdsDividedCheck->Active() && CurrentOrderID() > 0) fdsDividedCheck->Open();
  // The model is made once and kept, owned by the window. The casts are needed because this const
  // getter has to store it.
  if (!FDividedModel)
    const_cast<TfrmBar*>(this)->FDividedModel =
        new TFbDataSetModel(fdsDividedCheck, const_cast<TfrmBar*>(this));
  return FDividedModel;
}
QAbstractItemModel* TfrmBar::IntCAgentDS() const {
  // The base class is asked only when its contractor data set exists; otherwise callers get null
  // and must allow for it.
  return fdsIntCagent ? TfrmParentChild::IntCAgentDS() : nullptr;
}
