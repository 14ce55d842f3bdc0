/*
 * Lists the current stock per goods item and storage and starts the actions on it. Decl()
 * describes the query, grid, inputs and buttons, and the base report builds the window from it;
 * the constructor adds the toggles, the row menu and the tag area. Two macros in the select,
 * CONDITION and TAGFILTER, carry the sold-out and tag filters and need a reread, while the
 * "available" toggle filters the rows already loaded. Row actions pass fields of the current row
 * to shared or single dialogs. Mass repricing works on the filtered rows instead. Whatever changes
 * the rows ends in UpdateTotal.
 */
#include "f_rprestsnow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "d_changeprices.h"
#include "d_movetovar.h"
#include "d_offtovar.h"
#include "d_ordertovar.h"
#include "d_pricehistory.h"
#include "goods/d_restserial.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "tags/u_tagui.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

namespace {

// ADDON is the markup in percent: bought at 80 and sold at 100 gives 100 * 100 / 80 - 100 = 25. A
// purchase price of 0 yields 0 instead of a division by zero. RefreshSQL repeats this formula, so
// the two have to change together.
const char* const kRestsFields =
    "R.TOVAR_ID, R.TOVAR_CODE, R.TOVAR_NAME, R.TOVAR_SECNAME, R.TOVAR_SHORTDESC, R.TOVAR_AMOUNT, "
    "R.INC_PRICE, "
    "R.OUT_PRICE, cast(iif(R.INC_PRICE = 0, 0, R.OUT_PRICE * 100 / R.INC_PRICE - 100) as integer) "
    "as ADDON, "
    "R.INC_DATE, R.OUT_DATE, R.INC_SUMM, R.STORAGE_NAME as STORAGE, R.OUT_SUMM, R.STOR_ID, "
    "R.TERM_GOOD, R.TERM_WARN, "
    "R.CGROUP_ID as GROUP_ID, R.GROUP_NAME, R.TOVAR_MINAMOUNT";

// "Sold out" means last sold on the report date and now at or under the item's own minimum, not
// necessarily at zero: with a minimum of 2, a rest of 2 qualifies and a rest of 3 does not. The
// text replaces the CONDITION macro, so it may use the alias R and the parameter of the main
// select.
const QString kSoldOut =
    QStringLiteral("R.OUT_DATE = :DATE_BEFORE and R.TOVAR_AMOUNT <= R.TOVAR_MINAMOUNT");

}  // namespace

// The parts are tied together by name: grid, source bindings and print entry all refer to
// "fdsRestsNow", and the constructor looks the dataset and grid up by the same strings. Buttons
// with an Action need no code here, while the others must match a branch of ButtonClick. The Sum
// footers of INC_SUMM and OUT_SUMM also supply the figures of the total label.
const TReportDecl& TfrmRpRestsNow::Decl() {
  // Deleting only sets TTYPE to 3, and the select leaves such goods out, so the record itself
  // stays in R_TOVAR. The refresh select reads one item in one storage and must return the columns
  // under the same names as the main select. It recomputes both sums from the rest: 3.5 at a sale
  // price of 20 gives an OUT_SUMM of 70. Each macro defaults to "1 = 1", which keeps the where
  // clause valid while no filter is set.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpRestsNow"),
           .DocumentType = 28,
           .Title = QStringLiteral("Залишки товару на даний момент"),
           .DataSets =
               {{.Name = QStringLiteral("fdsRestsNow"),
                 .SelectSQL =
                     QStringLiteral("select ") + QLatin1String(kRestsFields) +
                     QStringLiteral(
                         " from SELECT_RESTS_ONDATE(:MAS_OID, null, :STORAGE_ID, :DATE_BEFORE) R "
                         // A goods item deleted here stays away after a refresh too.
                         "where not exists (select 1 from R_TOVAR T where T.ID = R.TOVAR_ID and "
                         "T.TTYPE = 3) and @@CONDITION%1 = 1@ and @@TAGFILTER%1 = 1@"),
                 .DeleteSQL =
                     QStringLiteral("update R_TOVAR set TTYPE = 3 where ID = :OLD_TOVAR_ID"),
                 .RefreshSQL = QStringLiteral(
                     "select R.TOVAR_CODE, R.TOVAR_NAME, R.TOVAR_SECNAME, R.TOVAR_SHORTDESC, "
                     "R.TOTAL_AMOUNT as TOVAR_AMOUNT, "
                     "R.INC_PRICE, R.OUT_PRICE, cast(iif(coalesce(R.INC_PRICE, 0) = 0, 0, "
                     "R.OUT_PRICE * 100 / R.INC_PRICE - 100) as integer) as ADDON, R.INC_DATE, "
                     "cast(R.TOTAL_AMOUNT * R.INC_PRICE as numeric(18, 3)) as INC_SUMM, "
                     "cast(R.TOTAL_AMOUNT * R.OUT_PRICE as numeric(18, 3)) as OUT_SUMM, "
                     "R.TERM_GOOD, R.TERM_WARN, "
                     "R.GROUP_ID, R.GROUP_NAME, R.MIN_AMOUNT as TOVAR_MINAMOUNT from "
                     "SELECT_REST(:TOVAR_ID, :STOR_ID) R"),
                 .KeyField = QStringLiteral("TOVAR_ID")},
                // The actions' statements, declared so that the window SQL test prepares them.
                StatementDecl("fspAddItemToOut", RestsSql::AddItemToOut()),
                StatementDecl("fspAddItemToMove", RestsSql::AddItemToMove()),
                StatementDecl("fspInsertPrice", RestsSql::InsertPrice()),
                StatementDecl("fdsTovar4Order", Tovar4OrderDataSetDecl().SelectSQL),
                StatementDecl("fspOpenOrder", RestsSql::OpenSupplierOrder()),
                StatementDecl("fspNewOrder", RestsSql::NewSupplierOrder()),
                StatementDecl("fspOrderLine", RestsSql::InsertOrderLine()),
                StatementDecl("fbqTagsValues", TagPanelSql::GroupTags()),
                PriceHistoryDataSetDecl(),
                StatementDecl("fspPriceHistory", PriceHistoryInsertSQL())},
           .Grids =
               {{.Name = QStringLiteral("edbRestsNow"),
                 .DataSet = QStringLiteral("fdsRestsNow"),
                 .Columns =
                     {{.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 260},
                      {.Field = "TOVAR_SECNAME",
                       .Caption = "Другорядна назва",
                       .Width = 160,
                       .DefaultVisible = false},
                      {.Field = "TOVAR_SHORTDESC",
                       .Caption = "Короткий опис",
                       .Width = 160,
                       .DefaultVisible = false},
                      {.Field = "TOVAR_AMOUNT", .Caption = "Залишок", .Format = "#,##0.000"},
                      {.Field = "INC_PRICE",
                       .Caption = "Прихідна ціна",
                       .DefaultVisible = false,
                       .Format = "#,##0.00"},
                      {.Field = "OUT_PRICE", .Caption = "Продажна ціна", .Format = "#,##0.00"},
                      {.Field = "ADDON", .Caption = "Націнка", .Width = 60},
                      {.Field = "INC_DATE", .Caption = "Останній прихід"},
                      {.Field = "OUT_DATE", .Caption = "Останній продаж", .DefaultVisible = false},
                      {.Field = "INC_SUMM",
                       .Caption = "Прихідна сума",
                       .DefaultVisible = false,
                       .Format = "#,##0.00",
                       .Footer = TColumnFooter::Sum},
                      {.Field = "STORAGE", .Caption = "Розташування", .Width = 140},
                      {.Field = "OUT_SUMM",
                       .Caption = "Продажна сума",
                       .Format = "#,##0.00",
                       .Footer = TColumnFooter::Sum},
                      {.Field = "STOR_ID", .Caption = "ІД складу", .DefaultVisible = false},
                      {.Field = "TERM_GOOD", .Caption = "Придатний до"},
                      {.Field = "TERM_WARN", .Caption = "Попереджувати з", .DefaultVisible = false},
                      {.Field = "GROUP_ID", .Caption = "ІД групи", .DefaultVisible = false},
                      {.Field = "GROUP_NAME",
                       .Caption = "Назва групи",
                       .Width = 160,
                       .DefaultVisible = false},
                      {.Field = "TOVAR_MINAMOUNT",
                       .Caption = "Мін. кількість",
                       .DefaultVisible = false,
                       .Visible = false}},
                 .ReadOnly = true}}},
      .Sources = {{.DataSet = QStringLiteral("fdsRestsNow"),
                   .Bindings = {{QStringLiteral("MAS_OID"), TReportInput::Group},
                                {QStringLiteral("STORAGE_ID"), TReportInput::Storage},
                                {QStringLiteral("DATE_BEFORE"), TReportInput::StartDate}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsRestsNow")}},
      .Storages = {.AllCaption = QStringLiteral("Всі склади")},
      .Buttons = {{.Name = "btnFirst", .Caption = "Перший запис", .Action = TReportAction::First},
                  {.Name = "btnLast", .Caption = "Останній запис", .Action = TReportAction::Last},
                  {.Name = "btnEdit", .Caption = "Редагувати"},
                  {.Name = "btnDelete", .Caption = "Видалити товар"},
                  {.Name = "btnHistory", .Caption = "Історія документів"},
                  {.Name = "btnPriceHistory", .Caption = "Історія зміни цін"},
                  {.Name = "btnChangePrices", .Caption = "Масова переоцінка"},
                  {.Name = "btnSerialRests", .Caption = "Залишок по серійних номерах"}},
      .ScanField = QStringLiteral("TOVAR_CODE"),
      .TotalsLabel = true,
      .ActionName = QStringLiteral("mniRepRestsNow"),
      .Caption = QStringLiteral("Залишки на поточний момент")};
  return decl;
}

// The base constructor has to run first, because it creates the declared dataset, grid, buttons
// and panels that are looked up and extended here.
TfrmRpRestsNow::TfrmRpRestsNow(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsRestsNow = DeclaredDataSet(QStringLiteral("fdsRestsNow"));
  edbRestsNow = DeclaredGrid(QStringLiteral("edbRestsNow"));
  // The two toggles stand after the buttons, before the storage list: at most one is down.
  auto toggle = [this](const char* name, const QString& caption, QWidget* after) {
    auto* b = new QToolButton(pnlBottom);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setCheckable(true);
    // Each widget is placed right after a named neighbour, so the order of the calls matters:
    // indexOf returns -1 for a widget not yet in the layout, and the button would then land at the
    // front.
    BottomLayout->insertWidget(BottomLayout->indexOf(after) + 1, b);
    return b;
  };
  btnShowAvailable = toggle("btnShowAvailable", QStringLiteral("Показати лише наявні товари"),
                            Button(QStringLiteral("btnSerialRests")));
  btnShowSoldOut =
      toggle("btnShowSoldOut", QStringLiteral("Показати випродані товари"), btnShowAvailable);
  BottomLayout->insertWidget(BottomLayout->indexOf(btnShowSoldOut) + 1, cmbStorages);
  // Releasing the other toggle emits its own toggled(false), so its filter is removed before this
  // one is applied. Going from "available" to "sold out" first clears the column filter, then
  // rereads with the sold-out condition. The nested call has down == false and so cannot bounce
  // back.
  connect(btnShowAvailable, &QToolButton::toggled, this, [this](bool down) {
    if (down && btnShowSoldOut->isChecked()) btnShowSoldOut->setChecked(false);
    ShowAvailableToggled(down);
  });
  connect(btnShowSoldOut, &QToolButton::toggled, this, [this](bool down) {
    if (down && btnShowAvailable->isChecked()) btnShowAvailable->setChecked(false);
    ShowSoldOutToggled(down);
  });

  pmRests = new QMenu(this);
  pmRests->setObjectName(QStringLiteral("pmRests"));
  mniWriteOff = pmRests->addAction(QStringLiteral("Списати"), this, [this] { WriteOff(); });
  mniWriteOff->setObjectName(QStringLiteral("mniWriteOff"));
  mniMove = pmRests->addAction(QStringLiteral("Передати"), this, [this] { MoveTovar(); });
  mniMove->setObjectName(QStringLiteral("mniMove"));
  mniOrder = pmRests->addAction(QStringLiteral("Замовити"), this, [this] { OrderTovar(); });
  mniOrder->setObjectName(QStringLiteral("mniOrder"));
  // Without this policy Qt does not emit customContextMenuRequested.
  edbRestsNow->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the position arrives in viewport coordinates, so it is the viewport that
  // maps it to the screen; mapping through the view would shift the menu by the header.
  connect(edbRestsNow->View(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            pmRests->popup(edbRestsNow->View()->viewport()->mapToGlobal(at));
          });
  // Resets, removals and single row refreshes all alter the count or the sums, so each of them
  // redraws the label.
  connect(fdsRestsNow, &TFbDataSet::ResetDone, this, [this] { UpdateTotal(); });
  connect(fdsRestsNow, &TFbDataSet::RowsRemoved, this, [this] { UpdateTotal(); });
  connect(fdsRestsNow, &TFbDataSet::RowChanged, this, [this] { UpdateTotal(); });

  // The filter controls get a container of their own, since TagFilterSwitched deletes every direct
  // child of it and must not hit other widgets of the panel. If the panel is not found, switching
  // the tag filter on builds nothing.
  if (QWidget* tags = findChild<QWidget*>(QStringLiteral("pnlTags"))) {
    FTagArea = new QWidget(tags);
    FTagArea->setObjectName(QStringLiteral("pnlTagFilter"));
    if (tags->layout()) tags->layout()->addWidget(FTagArea);
  }
  connect(chbFilterTags, &QCheckBox::toggled, this, [this](bool on) { TagFilterSwitched(on); });
  // Uses clicked, not toggled, so a change made by code does not start a reload; only the user's
  // click does.
  connect(chbInvertFilter, &QCheckBox::clicked, this, [this] { TagFilterChanged(); });
}

TfrmRpRestsNow::~TfrmRpRestsNow() = default;

void TfrmRpRestsNow::InitializeForm() {
  lblTotal->clear();
  TfrmReport::InitializeForm();
}

// The date has to be set before the base opens the dataset, because DATE_BEFORE is bound to the
// start date.
void TfrmRpRestsNow::OpenDeclared() {
  // The report date is today, whatever the work period says.
  SetStartDate(Clock().Now().date());
  TfrmReport::OpenDeclared();
}

void TfrmRpRestsNow::LoadFormSettings() {
  TfrmReport::LoadFormSettings();
  const TfrmParentMain* main = Context().Main;
  TAppSettings* settings = main ? main->CurrentSettings() : nullptr;
  // Without a main window or its settings the total is shown, the same as the default of the
  // setting itself. The flag governs the grid footer and the label together.
  FShowTotal = !settings ||
               settings->BehaviourNode().GetBoolByPath(QStringLiteral("restsnow.showtotal"), true);
  edbRestsNow->SetFooterVisible(FShowTotal);
  if (!FShowTotal) lblTotal->clear();
}

void TfrmRpRestsNow::AfterReread() { UpdateTotal(); }

// Builds the label from the record count and the grid's footer texts, so the sums in the label and
// in the footer agree.
void TfrmRpRestsNow::UpdateTotal() {
  // While rows still come the label stays blank: AfterReread fills it once every row is in.
  if (!FShowTotal || !lblTotal || FetchPending()) return;
  if (!fdsRestsNow->Active()) {
    LogLine(llDebug,
            QStringLiteral("Failed to redraw lblTotal.Caption because fdsRestsNow is not active"));
    return;
  }
  const QLocale locale;
  lblTotal->setText(QStringLiteral("Всього найменувань: %1, прихідна сума: %2, продажна сума: %3.")
                        .arg(fdsRestsNow->RecordCount())
                        .arg(edbRestsNow->FooterText(QStringLiteral("INC_SUMM")),
                             edbRestsNow->FooterText(QStringLiteral("OUT_SUMM"))));
}

// Guards the actions that read fields of the current row; on a closed or empty list they do
// nothing.
bool TfrmRpRestsNow::CurrentRowValid() const {
  return fdsRestsNow->Active() && !fdsRestsNow->IsEmpty();
}

void TfrmRpRestsNow::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnEdit"))
    EditTovar();
  else if (name == QLatin1String("btnDelete"))
    DeleteTovar();
  else if (name == QLatin1String("btnHistory"))
    TovarHistory();
  else if (name == QLatin1String("btnPriceHistory"))
    PriceHistory();
  else if (name == QLatin1String("btnChangePrices"))
    MassRevaluation();
  else if (name == QLatin1String("btnSerialRests"))
    SerialRests();
}

// The modifiers are compared for equality, so Ctrl+Shift+E is not taken as Ctrl+E and goes on to
// the base class.
bool TfrmRpRestsNow::FormKeyUp(QKeyEvent* event) {
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_E) {
    EditTovar();
    return true;
  }
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_H) {
    TovarHistory();
    return true;
  }
  return TfrmReport::FormKeyUp(event);
}

void TfrmRpRestsNow::EditTovar() {
  if (!CurrentRowValid()) return;
  // The goods card is a hook that may be unset, so it is tested before the call and the user is
  // told when it is absent.
  if (!SharedDialogs().EditGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Картка товару"));
    return;
  }
  // The row is re-read only when the card reports a change.
  if (SharedDialogs().EditGoods(Context(),
                                fdsRestsNow->FieldValue(QStringLiteral("TOVAR_ID")).toInt()))
    fdsRestsNow->Refresh();
}

void TfrmRpRestsNow::DeleteTovar() {
  if (!CurrentRowValid()) return;
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити найменування товару з бази даних?"),
                this))
    return;
  // Runs the declared DeleteSQL, which marks the goods item as a whole and not its rest in this
  // storage. After the next reread it is gone from every storage.
  fdsRestsNow->Delete();
}

void TfrmRpRestsNow::TovarHistory() {
  if (!CurrentRowValid()) return;
  if (!SharedDialogs().GoodsHistory) {
    TSharedDialogs::NotAvailable(QStringLiteral("Історія руху товару"));
    return;
  }
  SharedDialogs().GoodsHistory(
      Context(), fdsRestsNow->FieldValue(QStringLiteral("TOVAR_ID")).toInt(),
      fdsRestsNow->FieldValue(QStringLiteral("TOVAR_NAME")).toString(), QString());
  edbRestsNow->setFocus();
}

void TfrmRpRestsNow::PriceHistory() {
  if (!CurrentRowValid()) return;
  ShowRowPriceHistory(Context(), fdsRestsNow, this);
  edbRestsNow->setFocus();
}

void TfrmRpRestsNow::SerialRests() {
  if (!CurrentRowValid()) return;
  TdlgRestSerial* dlg = dlgRestSerial(Context());
  dlg->SetTovarName(fdsRestsNow->FieldValue(QStringLiteral("TOVAR_NAME")).toString());
  dlg->SetTovarID(fdsRestsNow->FieldValue(QStringLiteral("TOVAR_ID")).toInt());
  dlg->ShowModal();
}

// Needs no current row: the new prices go to every row that passes the grid's filter, whichever
// one is selected.
void TfrmRpRestsNow::MassRevaluation() {
  TdlgChangePrices* dlg = dlgChangePrices(Context());
  if (dlg->ShowModal() != mrOk) return;
  ChangePrices(dlg->Percent(), dlg->RoundUp(), dlg->NewPrice(), dlg->Reason());
}

// Inserts one price record per row that passes the grid's filter and returns how many were
// repriced. A closed list, an empty selection or a database error returns 0. The sale price is
// computed for each row from its own purchase price.
int TfrmRpRestsNow::ChangePrices(int percent, int roundup, const TDecimal& NewPrice,
                                 const QString& Reason) {
  if (!fdsRestsNow->Active()) return 0;
  // All rows must be loaded before they are collected, otherwise those still waiting to be fetched
  // would silently keep their old price.
  CompleteFetch();
  fdsRestsNow->FetchAll();
  // The rows as the grid shows them filtered, first to last.
  QList<int> rows;
  // The indexes are those of the dataset, not of the sorted and filtered view, so they can be used
  // directly with Value() and SetRecNo() below.
  for (int r = 0; r < fdsRestsNow->RecordCount(); ++r)
    if (edbRestsNow->Proxy()->AcceptsSourceRow(r)) rows << r;
  if (rows.isEmpty()) return 0;
  const int id = fdsRestsNow->FieldIndex(QStringLiteral("TOVAR_ID")),
            code = fdsRestsNow->FieldIndex(QStringLiteral("TOVAR_CODE")),
            inc = fdsRestsNow->FieldIndex(QStringLiteral("INC_PRICE")),
            stor = fdsRestsNow->FieldIndex(QStringLiteral("STOR_ID")),
            rest = fdsRestsNow->FieldIndex(QStringLiteral("TOVAR_AMOUNT"));
  const TfrmParentMain* main = Context().Main;
  // Remembers the row being written so that the error message can name its goods; -1 means that
  // the failure came before the first row.
  int at = -1;
  try {
    // One transaction: a failing row leaves every price as it was, never a half-repriced list.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    // The statement is set once and executed again with new parameters for each row.
    q.SetSQL(RestsSql::InsertPrice());
    for (int r : rows) {
      at = r;
      const TDecimal purchase = DecimalOf(fdsRestsNow->Value(r, inc));
      q.SetParams({{QStringLiteral("TOVAR_ID"), fdsRestsNow->Value(r, id)},
                   {QStringLiteral("TOVAR_CODE"), fdsRestsNow->Value(r, code)},
                   {QStringLiteral("TOVAR_PRICE"), QVariant::fromValue(purchase)},
                   {QStringLiteral("SELL_PRICE"),
                    QVariant::fromValue(NewSalePrice(purchase, percent, roundup, NewPrice))},
                   {QStringLiteral("OPERATOR"), main ? main->Session().UserID() : 0},
                   {QStringLiteral("REASON"), Reason},
                   {QStringLiteral("CURRENT_STORAGE"), fdsRestsNow->Value(r, stor)},
                   {QStringLiteral("CURRENT_SAMOUNT"), fdsRestsNow->Value(r, rest)}});
      q.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    const QString name =
        at >= 0 ? fdsRestsNow->Value(at, fdsRestsNow->FieldIndex(QStringLiteral("TOVAR_NAME")))
                      .toString()
                : QString();
    LogLine(llWarn,
            QStringLiteral("Mass price change failed at goods %1: %2").arg(name, e.Message()));
    ShowError(QStringLiteral("Переоцінку не виконано: жодну ціну не змінено.\r\nТовар \"%1\": %2")
                  .arg(name, FbUserMessage(e)),
              this);
    return 0;
  }
  // Refresh works on the current record, so the cursor is moved to each repriced row and then put
  // back. This runs after Commit, so a failed run leaves the displayed rows alone.
  const int current = fdsRestsNow->RecNo();
  for (int r : rows) {
    fdsRestsNow->SetRecNo(r);
    fdsRestsNow->Refresh();
  }
  if (current >= 0 && current < fdsRestsNow->RecordCount()) fdsRestsNow->SetRecNo(current);
  UpdateTotal();
  ShowInformation(QStringLiteral("Переоцінку виконано: змінено цін %1.").arg(rows.size()), this);
  return int(rows.size());
}

void TfrmRpRestsNow::WriteOff() {
  if (!CurrentRowValid()) return;
  TdlgOffTovar* dlg = dlgOffTovar(Context());
  dlg->SetTovarID(fdsRestsNow->FieldValue(QStringLiteral("TOVAR_ID")).toInt());
  // The row's whole rest is offered as the quantity, and the user can lower it in the dialog.
  dlg->SetAmount(DecimalOf(fdsRestsNow->FieldValue(QStringLiteral("TOVAR_AMOUNT"))));
  // The row's own storage: with "Всі склади" the list gives no storage to write off from.
  dlg->Storage = fdsRestsNow->FieldValue(QStringLiteral("STOR_ID")).toInt();
  dlg->IntCagent = IntCagent();
  dlg->ShowModal();
}

void TfrmRpRestsNow::MoveTovar() {
  if (!CurrentRowValid()) return;
  TdlgMoveTovar* dlg = dlgMoveTovar(Context());
  // The sender is the report's internal counterparty, but the storage comes from the row, which is
  // definite even when the list covers all storages. The goods are passed by code here, not by id
  // as in the other two menu actions.
  dlg->SetSndCAgent(IntCagent());
  dlg->SetSndStorage(fdsRestsNow->FieldValue(QStringLiteral("STOR_ID")).toInt());
  dlg->TovarCode = fdsRestsNow->FieldValue(QStringLiteral("TOVAR_CODE")).toString();
  dlg->SetAmount(DecimalOf(fdsRestsNow->FieldValue(QStringLiteral("TOVAR_AMOUNT"))));
  dlg->ShowModal();
}

void TfrmRpRestsNow::OrderTovar() {
  if (!CurrentRowValid()) return;
  TdlgOrderTovar* dlg = dlgOrderTovar(Context());
  // Loads the item's deliveries and puts the dialog on the last of them, so it has to come before
  // ShowModal.
  dlg->SetTovarID(fdsRestsNow->FieldValue(QStringLiteral("TOVAR_ID")).toInt());
  dlg->ShowModal();
}

// Filters in the grid alone and reads nothing from the database. Mass repricing honours it too,
// since ChangePrices asks the grid's proxy which rows are accepted. No dataset signal follows a
// filter change, so the total is updated here.
void TfrmRpRestsNow::ShowAvailableToggled(bool down) {
  edbRestsNow->SetColumnFilter(QStringLiteral("TOVAR_AMOUNT"),
                               down ? QStringLiteral(">0") : QString());
  UpdateTotal();
}

// This filter is part of the SQL, so both pressing and releasing the button read the list again.
// It is joined with "and" to the tag condition, which stays in force.
void TfrmRpRestsNow::ShowSoldOutToggled(bool down) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The condition compares OUT_DATE with the report date, and without a valid date it would match
  // no row.
  if (down && !StartDate().isValid()) SetStartDate(QDate::currentDate());
  fdsRestsNow->SetMacro(QStringLiteral("CONDITION"), down ? kSoldOut : QStringLiteral("1 = 1"));
  try {
    Reread();
  } catch (...) {
    // Override cursors form a stack, so every set needs exactly one restore. Without this branch
    // an exception from Reread would leave the wait cursor on for the whole application.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

void TfrmRpRestsNow::TagFilterSwitched(bool on) {
  {
    // Clearing the invert box is part of the switch itself, so its signals are held back until the
    // filter is in its new state.
    const QSignalBlocker block(chbInvertFilter);
    chbInvertFilter->setChecked(false);
  }
  if (!on) {
    // With the builder gone TagFilterChanged returns at once, so no condition can be put together
    // from controls that are being deleted.
    FTagBuilder.reset();
    // Direct children only: deeper widgets die with their parents, and listing them too would
    // delete them twice. findChildren returns a separate list, so deleting while looping is fine.
    for (QWidget* w : FTagArea ? FTagArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)
                               : QList<QWidget*>())
      delete w;
    // Switched off means not filtered: the last tag condition goes with the panel. The macro
    // stays a condition, else the statement would end in a bare "and".
    fdsRestsNow->SetMacro(QStringLiteral("TAGFILTER"), QStringLiteral("1 = 1"));
    // Before the first opening there is nothing to reload; the macro is simply kept for it.
    if (Opened()) ReloadForm();
    return;
  }
  if (!FTagArea) return;
  // A new builder is made each time the filter is switched on, for the group selected at that
  // moment. The list itself is not reread here; that waits for the first change of a tag.
  FTagBuilder = std::make_unique<TTagPanelBuilder>(FTagArea, tpmFilter);
  FTagBuilder->OnFilterChanged = [this](QObject*, int, int, const QString&, bool) {
    TagFilterChanged();
  };
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(TagPanelSql::GroupTags());
  // A negative group id, meaning no usable selection, is passed as 0.
  FTagBuilder->BuildFilterControls(q, std::max(0, SelectedGroupID()));
  FTagBuilder->SetOnChangeHandlers();
}

// Turns the active tag controls into one SQL condition and reloads. Conditions a and b give "(a)
// and (b)", and inverted "not ((a) and (b))", which keeps the rows failing at least one of them.
// The brackets stop an "or" inside a condition from spilling over into its neighbours.
void TfrmRpRestsNow::TagFilterChanged() {
  if (!FTagBuilder) return;
  QStringList conditions, ids, values;
  FTagBuilder->GetActiveFilters(conditions, ids, values);
  QString text;
  if (!conditions.isEmpty()) {
    text = QLatin1Char('(') + conditions.first() + QLatin1Char(')');
    for (int i = 1; i < conditions.size(); ++i)
      text += QStringLiteral(" and (") + conditions[i] + QLatin1Char(')');
    // Inversion applies only when there is a condition; with no active tag the list stays
    // unfiltered instead of becoming empty.
    if (chbInvertFilter->isChecked()) text = QStringLiteral("not (") + text + QLatin1Char(')');
  }
  fdsRestsNow->SetMacro(QStringLiteral("TAGFILTER"),
                        text.isEmpty() ? QStringLiteral("1 = 1") : text);
  // The values are bound after the macro is set, since the conditions in it bring the parameters
  // into the statement, and before the reload that executes it.
  TTagPanelBuilder::BindActiveFilters(*fdsRestsNow, ids, values);
  ReloadForm();
}
