/*
 * Shows the balances of counterparties with the incoming and outgoing documents of the current
 * one, and starts payments from them. The two document sets are details of fdsContragents, so
 * moving in the upper grid changes both lists, and the row arrived at is read again for a current
 * balance. Buttons and Ctrl+G lead to EvenOut, PaySelected or GoToDocument, which work on the
 * current rows. A confirmed payment ends in AfterPayment, which renews both lists and the balance.
 * The counterparty type filter and the chosen internal counterparty reach the statements through
 * OwnInput.
 */
#include "f_rpccalcs.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "cagents/d_payment.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_reportsql.h"

namespace {

// The child type is fixed at 8, the same document type that PaySelected recognises as an existing
// payment. The parent is the invoice, with type 1 or 2 depending on its list.
const QString kLink = QStringLiteral(
    "insert into C_DOCUM (ID, PARENT_ID, PARENT_TYPE, CHILD_TYPE, CHILD_ID) "
    "values (gen_id(GEN_C_DOCUM_ID, 1), :PARENT_ID, :PARENT_TYPE, 8, :CHILD_ID)");

TColumnDecl Saldo(const char* field, const char* caption) {
  return {
      .Field = QLatin1String(field), .Caption = QString::fromUtf8(caption), .Format = "#,##0.00"};
}

// The direction is written into the SQL text as a literal, 1 for incoming and 0 for outgoing, so
// the two sets differ only in that digit. MAS_EXTC_ID has no binding in the report's Sources: it
// belongs to the link with the master set named here.
TDataSetDecl DocsOf(const char* name, int direction) {
  return {.Name = QLatin1String(name),
          .SelectSQL = QStringLiteral("select * from GETCALCS_CAGENT(:INT_CAGENT, :MAS_EXTC_ID, "
                                      "%1, :DATE_START, :DATE_STOP) "
                                      "order by DOC_DATE desc")
                           .arg(direction),
          .Master = QStringLiteral("fdsContragents")};
}

// The width is given in characters and multiplied by 7: 16 makes 112 and 32 makes 224.
QList<TColumnDecl> DocColumns(int numberWidth) {
  return {{.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
          {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
          {.Field = "DOC_NAME", .Caption = "Назва документу (оплати)", .Width = 200},
          {.Field = "DOC_NUMBER", .Caption = "Номер документу", .Width = numberWidth * 7},
          {.Field = "DOC_DATE", .Caption = "Дата"},
          {.Field = "DOC_SUMM", .Caption = "Сума", .Format = "#,##0.00"}};
}

// Holds the three bindings that all the sources share; fdsContragents adds EXT_TYPE to them.
QList<TReportBinding> Period(TReportInput cagent) {
  return {{QStringLiteral("INT_CAGENT"), cagent},
          {QStringLiteral("DATE_START"), TReportInput::StartDate},
          {QStringLiteral("DATE_STOP"), TReportInput::StopDate}};
}

}  // namespace

// RefreshSQL reads one counterparty by EXTC_ID, which lets RefreshCurrentRow renew a balance
// without reading the whole list. The buttons have no Action, so they are told apart by name in
// ButtonClick: a name changed here must be changed there too.
const TReportDecl& TfrmRpCCalcs::Decl() {
  static const QString select = QStringLiteral(
      "select * from GETCALCS_CAGENTS(:INT_CAGENT, :DATE_START, :DATE_STOP, :EXT_TYPE)");
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpCCalcs"),
           .DocumentType = 50,
           .Title = QStringLiteral("Розрахунки з контрагентами"),
           .DataSets = {{.Name = QStringLiteral("fdsContragents"),
                         .SelectSQL = select,
                         .RefreshSQL = QStringLiteral("select * from GETCALCS_CAGENT1(:INT_CAGENT, "
                                                      ":EXTC_ID, :DATE_START, :DATE_STOP)"),
                         .KeyField = QStringLiteral("EXTC_ID")},
                        DocsOf("fdsIncoming", 1),
                        DocsOf("fdsOutgoing", 0),
                        StatementDecl("fspLink", kLink)},
           .Grids =
               {{.Name = QStringLiteral("edbContragents"),
                 .DataSet = QStringLiteral("fdsContragents"),
                 .Columns = {{.Field = "EXTC_ID",
                              .Caption = "ІД зовн. контрагента",
                              .DefaultVisible = false},
                             {.Field = "EXTC_TYPE", .Caption = "Тип", .DefaultVisible = false},
                             {.Field = "EXTC_NAME", .Caption = "Назва контрагента", .Width = 220},
                             {.Field = "EXTC_ALIAS",
                              .Caption = "Псевдонім контрагента",
                              .DefaultVisible = false},
                             Saldo("SALDO_INCSTART", "Початковий дебет"),
                             Saldo("SALDO_OUTSTART", "Початковий кредит"),
                             Saldo("SALDO_INCPERIOD", "Дебет за період"),
                             Saldo("SALDO_OUTPERIOD", "Кредит за період"),
                             Saldo("SALDO_INCFIN", "Кінцевий дебет"),
                             Saldo("SALDO_OUTFIN", "Кінцевий кредит"),
                             Saldo("SALDO_HUMAN", "Кінцева сума")}},
                {.Name = QStringLiteral("edbIncoming"),
                 .DataSet = QStringLiteral("fdsIncoming"),
                 .Columns = DocColumns(16)},
                {.Name = QStringLiteral("edbOutgoing"),
                 .DataSet = QStringLiteral("fdsOutgoing"),
                 .Columns = DocColumns(32)}}},
      .Sources = {{.DataSet = QStringLiteral("fdsIncoming"), .Bindings = Period(TReportInput::Own)},
                  {.DataSet = QStringLiteral("fdsOutgoing"), .Bindings = Period(TReportInput::Own)},
                  {.DataSet = QStringLiteral("fdsContragents"),
                   .Bindings = Period(TReportInput::Own) +
                               QList<TReportBinding>{
                                   {QStringLiteral("EXT_TYPE"), TReportInput::Own}}}},
      .Print = {{TReportRole::Headers, QStringLiteral("fdsContragents")},
                {TReportRole::Header, QStringLiteral("fdsIncoming")},
                {TReportRole::ExtCAgent, QStringLiteral("fdsOutgoing")}},
      // Each pair stands under the list it acts on, the row ending in its list's name.
      .Buttons = {{.Name = "btnEvenOut",
                   .Caption = "Вирівняти до нуля",
                   .Grid = "edbIncoming",
                   .UnderGrid = true},
                  {.Name = "btnPayIncoming",
                   .Caption = "Оплатити виділене",
                   .Grid = "edbIncoming",
                   .UnderGrid = true},
                  {.Name = "btnGoIncoming",
                   .Caption = "Перейти до виділеного документу",
                   .Grid = "edbIncoming",
                   .UnderGrid = true},
                  {.Name = "btnPayOutgoing",
                   .Caption = "Оплатити виділене",
                   .Grid = "edbOutgoing",
                   .UnderGrid = true},
                  {.Name = "btnGoOutgoing",
                   .Caption = "Перейти до виділеного документу",
                   .Grid = "edbOutgoing",
                   .UnderGrid = true}},
      .GridLabels = {{QStringLiteral("edbIncoming"), QStringLiteral("Прихід")},
                     {QStringLiteral("edbOutgoing"), QStringLiteral("Розхід")}},
      .ActionName = QStringLiteral("mniRepCalcs"),
      .Caption = QStringLiteral("Розрахунки з контрагентами")};
  return decl;
}

TfrmRpCCalcs::TfrmRpCCalcs(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsContragents = DeclaredDataSet(QStringLiteral("fdsContragents"));
  fdsIncoming = DeclaredDataSet(QStringLiteral("fdsIncoming"));
  fdsOutgoing = DeclaredDataSet(QStringLiteral("fdsOutgoing"));
  edbContragents = DeclaredGrid(QStringLiteral("edbContragents"));
  pmFilter = new QMenu(this);
  pmFilter->setObjectName(QStringLiteral("pmFilter"));
  grpFilter = new QActionGroup(this);
  grpFilter->setExclusive(true);
  // The numbers are passed on as EXT_TYPE, and 0 stands for no filter. The entry with 0 starts out
  // checked to agree with the initial value of ExtType.
  const QList<QPair<QString, int>> items{{QStringLiteral("Постачальники"), 2},
                                         {QStringLiteral("Оптовики"), 3},
                                         {QStringLiteral("Покупці"), 4},
                                         {QStringLiteral("Працівники"), 7},
                                         {QStringLiteral("Всі"), 0}};
  for (const auto& [caption, type] : items) {
    QAction* a = pmFilter->addAction(caption);
    a->setObjectName(QStringLiteral("mniFilter%1").arg(type));
    a->setCheckable(true);
    a->setChecked(type == 0);
    grpFilter->addAction(a);
    // Captured by value, so each action keeps its own type after the loop has ended.
    const int t = type;
    connect(a, &QAction::triggered, this, [this, t] { SetTypeFilter(t); });
  }
  // A counterparty's row is read again whenever it becomes current, so that it shows its
  // balance as it stands now (payments made elsewhere), not as the list was read.
  connect(fdsContragents, &TFbDataSet::MasterRowSettled, this, [this] { RefreshCurrentRow(); });
  edbIncoming = DeclaredGrid(QStringLiteral("edbIncoming"));
  edbOutgoing = DeclaredGrid(QStringLiteral("edbOutgoing"));
  // The filter sits on the inner views, not on the grids, and eventFilter compares the watched
  // object with those same views.
  edbIncoming->View()->installEventFilter(this);
  edbOutgoing->View()->installEventFilter(this);
  edbContragents->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edbContragents->View(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            // The requested position is relative to the viewport, so it is mapped from there;
            // mapping from the view would shift the menu by the size of the headers.
            pmFilter->popup(edbContragents->View()->viewport()->mapToGlobal(at));
          });
}

// INT_CAGENT is the only other Own parameter, in all three sources. It is sent as null until
// IntCagentChanged has run once, even if IntCagent() already returns a number.
QVariant TfrmRpCCalcs::OwnInput(const QString&, const QString& param) const {
  if (param == QLatin1String("EXT_TYPE")) return ExtType;
  // Empty until an internal counterparty is chosen in the window.
  return FCagentChosen ? QVariant(IntCagent()) : QVariant();
}

// Runs when a row settles and after a payment. Without an open set or a current row there is
// nothing to read.
void TfrmRpCCalcs::RefreshCurrentRow() {
  // Refresh settles the row again: the guard keeps it from refreshing itself in a loop.
  if (FRefreshing || !fdsContragents->Active() || fdsContragents->RecNo() < 0) return;
  // A set in any other state, such as editing, is left alone so that the refresh does not
  // interfere with it.
  if (fdsContragents->State() != TFbDataSetState::Browse) return;
  // While the search box has the focus, the rows passed on the way keep the balance read with the
  // list, and no query is run for them.
  if (QLineEdit* search = edbContragents->SearchEdit(); search && search->hasFocus()) return;
  FRefreshing = true;
  fdsContragents->Refresh();
  FRefreshing = false;
}

// Ctrl must still be held when G is released, and Alt or Shift cancels the shortcut; other
// modifiers, such as the keypad flag, are masked out. Releases produced by auto-repeat are
// skipped, so holding the keys does not open the document many times. The event goes on to the
// base class in every case.
bool TfrmRpCCalcs::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+G in a document grid opens its current document; the base still saves the settings.
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrlOnly =
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) ==
        Qt::ControlModifier;
    if (ctrlOnly && key->key() == Qt::Key_G && !key->isAutoRepeat()) {
      if (watched == edbIncoming->View())
        GoToDocument(true);
      else if (watched == edbOutgoing->View())
        GoToDocument(false);
    }
  }
  return TfrmReport::eventFilter(watched, event);
}

// The id depends on the list as well as the type: an outgoing row of type 19 passes the
// counterparty's EXTC_ID, while the same type among the incoming rows passes its DOC_ID. An empty
// or closed list does nothing.
void TfrmRpCCalcs::GoToDocument(bool incoming) {
  TFbDataSet* docs = incoming ? fdsIncoming : fdsOutgoing;
  if (!docs->Active() || docs->IsEmpty()) return;
  const int type = docs->FieldValue(QStringLiteral("DOC_TYPE")).toInt();
  // Goods on credit open the credit window at the counterparty.
  const qint64 id = !incoming && type == 19
                        ? fdsContragents->FieldValue(QStringLiteral("EXTC_ID")).toLongLong()
                        : docs->FieldValue(QStringLiteral("DOC_ID")).toLongLong();
  // Without a main window there is nowhere to open the document, and the call is skipped.
  if (TfrmParentMain* main = Context().Main) main->ShowDocument(id, type, QDate(), QDate(), 0);
}

// The flag is set before the reread because OwnInput would otherwise still send null. It is also
// set while the report is closed, so that the later opening uses the choice.
void TfrmRpCCalcs::IntCagentChanged() {
  FCagentChosen = true;
  if (Opened()) Reread({QStringLiteral("fdsContragents")});
}

// ExtType must be stored first, since the reread fetches it through OwnInput. The check mark in
// the menu is moved by the exclusive action group, not here.
void TfrmRpCCalcs::SetTypeFilter(int extType) {
  ExtType = extType;
  Reread({QStringLiteral("fdsContragents")});
}

// The column is ignored, so a whole row gets one style: the background from the counterparty type,
// the text colour from the balance. Values are taken by row number, because the grid paints rows
// other than the current one.
void TfrmRpCCalcs::CellStyle(const QString& grid, int row, const QString&, TCellStyle& style) {
  if (grid != QLatin1String("edbContragents")) return;
  auto value = [this, row](const char* f) {
    return fdsContragents->Value(row, fdsContragents->FieldIndex(QLatin1String(f)));
  };
  // Types not listed keep the background that came in with the style.
  switch (value("EXTC_TYPE").toInt()) {
    case 1:
    case 6:
    case 7:
      style.Background = QColor(0xDC, 0xDC, 0xDC);
      break;
    case 2:
      style.Background = QColor(0xDD, 0xEE, 0xDD);
      break;
    case 3:
      style.Background = QColor(0xE0, 0xFF, 0xFF);
      break;
    case 4:
      style.Background = QColor(0xE0, 0xEE, 0xEE);
      break;
    case 5:
    case 8:
      style.Background = QColor(0xE0, 0xFF, 0xE0);
      break;
    default:
      break;
  }
  // The sign of the final balance decides first: 40 is blue and -40 is red. At zero the turnover
  // decides: 150 on both sides in the period gives green, and no movement at all gives the
  // ordinary text colour.
  const TDecimal saldo = DecimalOf(value("SALDO_HUMAN"));
  if (saldo > TDecimal())
    style.Foreground = QColor(Qt::blue);
  else if (saldo < TDecimal())
    style.Foreground = QColor(Qt::red);
  else if (!DecimalOf(value("SALDO_INCPERIOD")).IsZero() ||
           !DecimalOf(value("SALDO_OUTPERIOD")).IsZero())
    style.Foreground = QColor(0, 0x80, 0);  // a green that reads on the light backgrounds
  else
    style.Foreground = palette().color(QPalette::WindowText);
}

void TfrmRpCCalcs::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnEvenOut"))
    EvenOut();
  else if (name == QLatin1String("btnPayIncoming"))
    PaySelected(true);
  else if (name == QLatin1String("btnPayOutgoing"))
    PaySelected(false);
  else if (name == QLatin1String("btnGoIncoming"))
    GoToDocument(true);
  else if (name == QLatin1String("btnGoOutgoing"))
    GoToDocument(false);
}

// Called only after the dialog was confirmed. The lists are renewed for the current counterparty,
// and the balance is read separately because it comes from the master row, which the detail sets
// do not touch.
void TfrmRpCCalcs::AfterPayment() {
  fdsIncoming->SyncWithMaster();
  fdsOutgoing->SyncWithMaster();
  RefreshCurrentRow();
}

// The sign of the balance becomes the direction and its absolute value the sum: -250 gives an
// incoming payment of 250, and 250 gives an outgoing payment of 250. The user can still cancel, in
// which case nothing is reread.
void TfrmRpCCalcs::EvenOut() {
  // On an empty list the dialog opens with no receiver and nothing to even out.
  const bool row = fdsContragents->Active() && !fdsContragents->IsEmpty();
  const TDecimal saldo =
      row ? DecimalOf(fdsContragents->FieldValue(QStringLiteral("SALDO_HUMAN"))) : TDecimal();
  const TfrmParentMain* main = Context().Main;
  TdlgPayment* dlg = dlgPayment(Context());
  // Here and in PaySelected, -1 asks for a new payment, in contrast to the real id passed for an
  // existing one.
  dlg->SetPaymentID(-1);
  dlg->SetSenderID(IntCagent());
  dlg->SetReceiverID(row ? fdsContragents->FieldValue(QStringLiteral("EXTC_ID")).toInt() : 0);
  dlg->SetIncoming(saldo < TDecimal());
  dlg->SetPayForm(2);
  dlg->SetPayType(1);
  dlg->SetSumm(saldo.Abs());
  dlg->SetReason(QStringLiteral("Вирівнювання взаєморозрахунків."));
  dlg->SetCource(TDecimal(1));
  dlg->SetCurrency(1);
  dlg->SetUserID(main ? main->Session().UserID() : 0);
  dlg->SetZeroCalcs(true);
  if (dlg->ShowModal() == mrOk) AfterPayment();
}

// The document type selects the case. An invoice, type 1 among the incoming and 2 among the
// outgoing, gets a new payment for its full DOC_SUMM; type 8 is itself a payment and is opened by
// its id; any other type returns before the dialog is shown.
void TfrmRpCCalcs::PaySelected(bool incoming) {
  TFbDataSet* docs = incoming ? fdsIncoming : fdsOutgoing;
  if (!docs->Active() || docs->IsEmpty()) return;
  const int invoiceType = incoming ? 1 : 2;
  const int type = docs->FieldValue(QStringLiteral("DOC_TYPE")).toInt();
  const TfrmParentMain* main = Context().Main;
  TdlgPayment* dlg = dlgPayment(Context());
  if (type == invoiceType) {
    // Read into a local that the lambda below copies: the dialog is shown after this block has
    // ended, so a reference to it would be dangling by then.
    const int invoice = docs->FieldValue(QStringLiteral("DOC_ID")).toInt();
    dlg->SetPaymentID(-1);
    dlg->SetSenderID(IntCagent());
    dlg->SetReceiverID(fdsContragents->FieldValue(QStringLiteral("EXTC_ID")).toInt());
    // Money moves against the goods: an incoming invoice is settled by an outgoing payment, and
    // the reverse.
    dlg->SetIncoming(!incoming);
    dlg->SetPayForm(2);
    dlg->SetPayType(1);
    dlg->SetSumm(DecimalOf(docs->FieldValue(QStringLiteral("DOC_SUMM"))));
    dlg->SetReason(QStringLiteral("Оплата за товар згідно накладної №") +
                   docs->FieldValue(QStringLiteral("DOC_NUMBER")).toString());
    dlg->SetCource(TDecimal(1));
    dlg->SetCurrency(1);
    dlg->SetUserID(main ? main->Session().UserID() : 0);
    // The link is stored with the payment: a payment without it would leave the invoice unpaid.
    dlg->WithSave = [invoice, invoiceType](TFbQuery& q, int paymentId) {
      // For incoming invoice 120 saved with payment 45 the row holds parent 120 of type 1 and
      // child 45 of type 8. The insert must go through the query handed in, so that it shares the
      // transaction of the payment.
      q.SetSQL(kLink);
      q.SetParams({{QStringLiteral("PARENT_ID"), invoice},
                   {QStringLiteral("PARENT_TYPE"), invoiceType},
                   {QStringLiteral("CHILD_ID"), paymentId}});
      q.ExecQuery();
    };
  } else if (type == 8) {
    dlg->SetPaymentID(docs->FieldValue(QStringLiteral("DOC_ID")).toInt());
  } else {
    return;
  }
  if (dlg->ShowModal() == mrOk) AfterPayment();
}
