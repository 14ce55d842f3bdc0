/*
 * Keeps a list of goods in the table S_MASSREVALUATE and changes their selling prices in one run
 * of a stored procedure. Rows arrive by two paths: a scanned or picked item goes through the
 * dataset in AddRow, while groups and suppliers are inserted by SQL in InsertMissing, after which
 * the dataset has to be read again. Both paths pass over codes that are already listed. The two
 * price buttons end in Revaluate, which posts the open edit, calls the procedure in a write
 * transaction and rereads the list. The listed codes can also be sent to the label queue
 * S_PRINTING.
 */
#include "f_massrevaluate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

#include "dialogs/d_seloptions.h"
#include "groups/d_grouplist.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_tools.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Ends after the join so that the list can append its order and the single-row refresh its own
// where. Both price subqueries sort R_PRICES the same way, by newest DATE_CHANGE and then highest
// ID, so INC_PRICE and SLL_PRICE come from the same price record; change the order in both or they
// may drift apart. The left join keeps rows whose TOVAR_ID is empty, with a null NAME. INC_DATE
// counts committed deliveries and undeleted lines, and is null when there are none.
const QString kQueueSelect = QStringLiteral(
    "select Q.ID, Q.TOVAR_ID, T.NAME, Q.TOVAR_CODE, Q.NEW_SELL_PRICE, "
    "(select first 1 P.TOVAR_PRICE from R_PRICES P where P.TOVAR_CODE = Q.TOVAR_CODE order by "
    "P.DATE_CHANGE desc, P.ID desc) "
    "as INC_PRICE, "
    "(select first 1 P.SELL_PRICE from R_PRICES P where P.TOVAR_CODE = Q.TOVAR_CODE order by "
    "P.DATE_CHANGE desc, P.ID desc) "
    "as SLL_PRICE, "
    "(select max(D.DOC_DATE) from INC_DELIVERYBODY B join INC_DELIVERY D on D.ID = B.DELIVERY_ID "
    "where B.INT_EAN13 = Q.TOVAR_CODE and D.COMMITED = 1 and B.DELETED = 0) as INC_DATE "
    "from S_MASSREVALUATE Q left join R_TOVAR T on T.ID = Q.TOVAR_ID");
// The goods of a selection that the list does not hold yet, once each.
const QString kInsertMissing = QStringLiteral(
    "insert into S_MASSREVALUATE (TOVAR_ID, TOVAR_CODE) select S.TOVAR_ID, min(S.TOVAR_CODE) from "
    "(%1) S "
    "where S.TOVAR_CODE is not null and not exists (select 1 from S_MASSREVALUATE M where "
    "M.TOVAR_CODE = S.TOVAR_CODE) "
    "group by S.TOVAR_ID");
// The position in this list is passed to the procedure as ROUND_MODE: choosing the second text
// sends 1, the third 2. Reordering or inserting texts would therefore change what the user's
// choice means to the procedure.
const QStringList kRoundings = {QStringLiteral("не заокруглювати ціну"),
                                QStringLiteral("заокруглювати ціну до 10 коп вгору"),
                                QStringLiteral("заокруглювати ціну до 1 грн вгору")};

}  // namespace

// The declaration is built on the first call and shared by later ones. Insert and update write
// just the table's own columns; NAME, the two current prices and INC_DATE are computed by the
// select, so their columns are read-only. NEW_SELL_PRICE stays editable but starts hidden, as does
// INC_DATE. The names given here are the ones the constructor uses to fetch the dataset and the
// grid, so they must be changed together.
const TListWindowDecl& TfrmMassRevaluate::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmMassRevaluate"),
      .DocumentType = 66,
      .Title = QStringLiteral("Масова переоцінка товару"),
      .DataSets =
          {{.Name = QStringLiteral("fdsRevaluateQueue"),
            .SelectSQL = kQueueSelect + QStringLiteral(" order by T.NAME, Q.ID"),
            .InsertSQL = QStringLiteral(
                "insert into S_MASSREVALUATE (ID, TOVAR_ID, TOVAR_CODE, NEW_SELL_PRICE) "
                "values (:ID, :TOVAR_ID, :TOVAR_CODE, :NEW_SELL_PRICE)"),
            .UpdateSQL = QStringLiteral(
                "update S_MASSREVALUATE set TOVAR_ID = :TOVAR_ID, TOVAR_CODE = :TOVAR_CODE, "
                "NEW_SELL_PRICE = :NEW_SELL_PRICE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from S_MASSREVALUATE where ID = :OLD_ID"),
            .RefreshSQL = kQueueSelect + QStringLiteral(" where Q.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_MASSREVALUATE_ID")}},
      .Grids = {
          {.Name = QStringLiteral("edbRevaluateQueue"),
           .DataSet = QStringLiteral("fdsRevaluateQueue"),
           .Columns =
               {{.Field = "ID",
                 .Caption = "Ідентифікатор",
                 .DefaultVisible = false,
                 .Visible = false},
                {.Field = "TOVAR_ID", .Caption = "ІД товару", .Width = 70, .ReadOnly = true},
                {.Field = "NAME", .Caption = "Назва товару", .Width = 240, .ReadOnly = true},
                {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110, .ReadOnly = true},
                {.Field = "INC_PRICE",
                 .Caption = "Закуп.ціна",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "SLL_PRICE",
                 .Caption = "Відпуск.ціна",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "NEW_SELL_PRICE",
                 .Caption = "Нова ціна",
                 .Width = 80,
                 .DefaultVisible = false,
                 .Visible = false,
                 .Format = "0.00"},
                {.Field = "INC_DATE",
                 .Caption = "Останній прихід",
                 .Width = 90,
                 .DefaultVisible = false,
                 .Visible = false,
                 .ReadOnly = true}},
           .ReadOnly = false}}};
  return decl;
}

TfrmMassRevaluate::TfrmMassRevaluate(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Comes before the two lookups below, which ask by name for what this declaration describes.
  Declare(Decl());
  fdsRevaluateQueue = DeclaredDataSet(QStringLiteral("fdsRevaluateQueue"));
  edbRevaluateQueue = DeclaredGrid(QStringLiteral("edbRevaluateQueue"));
  edbRevaluateQueue->SetRowMarks(true);

  auto* panel = new QWidget(ContentArea());
  // Two rows over six columns: the six tool buttons take one column each in row 0, and the two
  // price groups take three columns each in row 1. A seventh button would need the spans adjusted
  // to keep the edges in line.
  auto* grid = new QGridLayout(panel);
  using C = TCommand<TfrmMassRevaluate>;
  static const C kCommands[] = {
      {.Name = "btnDelete",
       .Hint = "Видалити товар",
       .Click = &TfrmMassRevaluate::btnDeleteClick,
       .Button = &TfrmMassRevaluate::btnDelete},
      {.Name = "btnAddGroup",
       .Hint = "Додати групу товарів",
       .Click = &TfrmMassRevaluate::btnAddGroupClick,
       .Button = &TfrmMassRevaluate::btnAddGroup},
      {.Name = "btnAddSupplier",
       .Hint = "Додати товари від постачальника",
       .Click = &TfrmMassRevaluate::btnAddSupplierClick,
       .Button = &TfrmMassRevaluate::btnAddSupplier},
      {.Name = "btnAddTovar",
       .Hint = "Додати товар",
       .Click = &TfrmMassRevaluate::btnAddTovarClick,
       .Button = &TfrmMassRevaluate::btnAddTovar},
      {.Name = "btnClear",
       .Hint = "Очистити список товару",
       .Click = &TfrmMassRevaluate::btnClearClick,
       .Button = &TfrmMassRevaluate::btnClear},
      {.Name = "btnToPrintQueue",
       .Hint = "Додати переоцінені коди в чергу друку",
       .Click = &TfrmMassRevaluate::btnToPrintQueueClick,
       .Button = &TfrmMassRevaluate::btnToPrintQueue},
  };
  // No layout is passed, since the loop below places the buttons in the grid itself. The loop
  // reads the button members named in kCommands, so this call has to come first.
  AddCommandButtons<TfrmMassRevaluate>(this, panel, nullptr, kCommands);
  int col = 0;
  for (QToolButton* b :
       {btnDelete, btnAddGroup, btnAddSupplier, btnAddTovar, btnClear, btnToPrintQueue})
    grid->addWidget(b, 0, col++);
  auto* prices = new QGroupBox(QStringLiteral("Поміняти ціни"), panel);
  auto* pricesRow = new QHBoxLayout(prices);
  static const C kPrices[] = {
      {.Name = "btnRevaluatePrices",
       .Hint = "Переоцінити згідно вказаних цін",
       .Click = &TfrmMassRevaluate::btnRevaluatePricesClick,
       .Button = &TfrmMassRevaluate::btnRevaluatePrices},
  };
  AddCommandButtons<TfrmMassRevaluate>(this, prices, pricesRow, kPrices);
  auto* percent = new QGroupBox(QStringLiteral("Вказати відсоток дооцінки"), panel);
  auto* percentRow = new QHBoxLayout(percent);
  edtPercent = new QSpinBox(percent);
  edtPercent->setObjectName(QStringLiteral("edtPercent"));
  // Zero and negative values can be entered here; btnRevaluatePercentClick turns them away with a
  // warning before anything is changed.
  edtPercent->setRange(-100, 1000);
  edtPercent->setValue(1);
  percentRow->addWidget(edtPercent);
  static const C kPercent[] = {
      {.Name = "btnRevaluatePercent",
       .Hint = "Запустити переоцінку",
       .Click = &TfrmMassRevaluate::btnRevaluatePercentClick,
       .Button = &TfrmMassRevaluate::btnRevaluatePercent},
  };
  AddCommandButtons<TfrmMassRevaluate>(this, percent, percentRow, kPercent);
  grid->addWidget(prices, 1, 0, 1, 3);
  grid->addWidget(percent, 1, 3, 1, 3);
  ContentArea()->layout()->addWidget(panel);

  // The new price is the one cell the user comes to type: arriving in it opens its editor at
  // once, the other cells only when editing starts. Queued, so that the view has finished
  // moving its current cell before the editor opens on it.
  connect(edbRevaluateQueue->View()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The current index becomes invalid when the view has no current cell, for instance
            // after the model is reset, and then there is nothing to edit.
            if (!current.isValid()) return;
            QMetaObject::invokeMethod(
                this,
                [this, current] {
                  // By the time the queued call runs the user may have moved on, so the cell, the
                  // focus and the field are all checked again. Moving quickly through several
                  // cells thus opens an editor at most on the one where the cursor stopped.
                  QTableView* view = edbRevaluateQueue->View();
                  // The window's own focus child: an inactive window has no application focus.
                  if (view->currentIndex() == current && view->window()->focusWidget() == view &&
                      edbRevaluateQueue->CurrentField() == QLatin1String("NEW_SELL_PRICE"))
                    view->edit(current);
                },
                Qt::QueuedConnection);
          });
}

// Returns true when a row was added. A code that is already listed gives false and its row becomes
// the current one, so scanning the same item twice leaves one row. An empty code skips the search
// and is appended.
bool TfrmMassRevaluate::AddRow(int tovarId, const QString& code) {
  if (!code.isEmpty() && fdsRevaluateQueue->Locate(QStringLiteral("TOVAR_CODE"), code)) {
    edbRevaluateQueue->SetCurrentSourceRow(fdsRevaluateQueue->RecNo());
    return false;
  }
  // A row still being edited is posted first, so that its typed price is not mixed up with the new
  // row started by Append.
  if (fdsRevaluateQueue->State() != TFbDataSetState::Browse) fdsRevaluateQueue->Post();
  fdsRevaluateQueue->Append();
  // Callers that know just the code pass -1, and TOVAR_ID is then left unset in the new row.
  if (tovarId > 0) fdsRevaluateQueue->SetFieldValue(QStringLiteral("TOVAR_ID"), tovarId);
  fdsRevaluateQueue->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
  fdsRevaluateQueue->Post();
  return true;
}

// Ignores blank codes and scans that come while the list is closed. The result of AddRow is not
// needed: whether the code was found or added, the status line takes NAME from the dataset's
// current row.
void TfrmMassRevaluate::ScanBarcode(const QString& code) {
  if (!fdsRevaluateQueue->Active() || code.trimmed().isEmpty()) return;
  AddRow(-1, code.trimmed());
  Context().Main->DrawStatusRest(code.trimmed(),
                                 fdsRevaluateQueue->FieldValue(QStringLiteral("NAME")).toString());
}

// The goods picker is a replaceable hook, so it is tested before the call and the user is told
// when it is not set. A cancelled dialog or a pick without a positive ID adds nothing.
void TfrmMassRevaluate::btnAddTovarClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(Context(), TGoodsPickRequest{.AllowEdits = true});
  if (pick && pick->TovarID > 0) AddRow(pick->TovarID, pick->TovarCode);
}

// The select is pasted into kInsertMissing as text and must return columns named TOVAR_ID and
// TOVAR_CODE; values belong in params. Filtering by code happens before grouping by goods: if
// goods 7 has codes A and B and neither is listed, one row with A is added, the smaller of the
// two. The error text is written on failure only.
bool TfrmMassRevaluate::InsertMissing(const QString& select, const TFbParamList& params,
                                      QString* error) {
  const TFbExecResult result = Context().Database->Execute(kInsertMissing.arg(select), params);
  if (!result.Ok()) *error = result.UserMessage();
  return result.Ok();
}

void TfrmMassRevaluate::btnAddGroupClick() {
  TdlgGroupList* dialog = dlgGroupList(Context());
  if (dialog->ShowModal() != mrOk) return;
  QStringList failed;
  // Each group is inserted by its own statement, so a failure in one does not stop the others; the
  // messages are gathered and shown together at the end.
  for (int group : dialog->GroupList()) {
    QString error;
    if (!InsertMissing(
            QStringLiteral(
                "select TOVAR_ID, TOVAR_CODE from GENERATE_GROUPTOVAR(:GROUP_ID, null, 0)"),
            {{QStringLiteral("GROUP_ID"), group}}, &error))
      failed << error;
  }
  // The rows were inserted by SQL, past the dataset, so it must be read again to show them. This
  // is done even after errors, because other groups may have gone in.
  fdsRevaluateQueue->FullRefresh();
  fdsRevaluateQueue->FetchAll();
  if (!failed.isEmpty())
    ShowError(QStringLiteral("Не всі групи додано до списку:\n") + failed.join(QLatin1Char('\n')),
              this);
}

// Takes the goods from the supplier's committed, undeleted deliveries, leaving out deleted lines.
// INT_EAN13 is renamed to TOVAR_CODE because kInsertMissing reads that name. Goods delivered ten
// times still give one row, thanks to the grouping there.
void TfrmMassRevaluate::btnAddSupplierClick() {
  if (!SharedDialogs().PickCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
  const std::optional<TCagentPick> pick = SharedDialogs().PickCagent(Context(), -1);
  if (!pick || pick->ID <= 0) return;
  QString error;
  const bool ok =
      InsertMissing(QStringLiteral("select B.TOVAR_ID, B.INT_EAN13 as TOVAR_CODE from "
                                   "INC_DELIVERYBODY B join INC_DELIVERY D on D.ID = "
                                   "B.DELIVERY_ID where D.EXT_CONTRAGENT = :CAGENT and D.COMMITED "
                                   "= 1 and D.DELETED = 0 and B.DELETED = 0"),
                    {{QStringLiteral("CAGENT"), pick->ID}}, &error);
  fdsRevaluateQueue->FullRefresh();
  fdsRevaluateQueue->FetchAll();
  if (!ok) ShowError(QStringLiteral("Товари постачальника не додано.\n") + error, this);
}

// Deletes the marked rows, or the current row when none is marked. There is no question first,
// unlike in btnClearClick.
void TfrmMassRevaluate::btnDeleteClick() {
  if (!fdsRevaluateQueue->Active() || fdsRevaluateQueue->RecordCount() == 0) return;
  QList<int> rows = edbRevaluateQueue->MarkedRows();
  if (rows.isEmpty() && fdsRevaluateQueue->RecNo() >= 0) rows << fdsRevaluateQueue->RecNo();
  // From the last row up, so that the rows still to go keep their numbers.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  // The marks are row numbers, which stop matching once rows go; they have already been copied
  // into rows, so they can be dropped here.
  edbRevaluateQueue->ClearMarks();
  for (int row : rows) {
    fdsRevaluateQueue->SetRecNo(row);
    fdsRevaluateQueue->Delete();
  }
}

// The delete has no condition, so it empties the whole table whichever rows are marked. On failure
// the method returns before the refresh and the grid keeps its rows.
void TfrmMassRevaluate::btnClearClick() {
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити всі товари з черги масової переоцінки?"),
                this))
    return;
  const TFbExecResult result =
      Context().Database->Execute(QStringLiteral("delete from S_MASSREVALUATE"));
  if (!result.Ok()) {
    ShowError(QStringLiteral("Список товару не очищено.\n") + result.UserMessage(), this);
    return;
  }
  fdsRevaluateQueue->FullRefresh();
}

// Works on the whole table, not on the marked rows. Grouping is by code here, so two rows with the
// same code give one label with amount 1. Only label entries (PRINT_ID 1) block a code: one queued
// as a price tag still gets its label.
void TfrmMassRevaluate::btnToPrintQueueClick() {
  // One label a goods code; codes already queued as labels are not queued again, so that a
  // second press (or a code revalued twice) does not print the same label twice. The status line
  // tells how many went in, as the button itself shows nothing.
  const TFbExecResult result = Context().Database->Execute(QStringLiteral(
      "insert into S_PRINTING (TOVAR_ID, TOVAR_CODE, PRINT_ID, AMOUNT) select min(Q.TOVAR_ID), "
      "Q.TOVAR_CODE, 1, 1 "
      "from S_MASSREVALUATE Q where Q.TOVAR_CODE is not null and not exists (select 1 from "
      "S_PRINTING P "
      "where P.TOVAR_CODE = Q.TOVAR_CODE and P.PRINT_ID = 1) group by Q.TOVAR_CODE"));
  if (!result.Ok()) {
    ShowError(QStringLiteral("Коди не додано в чергу друку.\n") + result.UserMessage(), this);
    return;
  }
  // The count covers inserted rows only, so it is 0 when all the codes were already queued as
  // labels.
  Context().Main->DrawStatusMessage(
      QStringLiteral("В чергу друку додано кодів: %1").arg(result.RowsAffected()));
}

// Nothing is written until the percentage is positive, a rounding is accepted and the question is
// answered with yes; leaving at any of these steps changes no price.
void TfrmMassRevaluate::btnRevaluatePercentClick() {
  if (edtPercent->value() <= 0) {
    ShowWarning(QStringLiteral("Відсоток дооцінки має бути більшим за 0."), this);
    return;
  }
  TdlgSelOptions* options = dlgSelOptions(Context());
  options->SetOptionsTitle(QStringLiteral("Уточніть заокруглення при дооцінці"));
  options->SetOptionsItems(kRoundings);
  options->SetSelectedOption(0);
  if (options->ShowModal() != mrOk) return;
  const int rounding = options->SelectedOption();
  if (!AskYesNo(QStringLiteral("Ви справді хочете підняти ціни товарів списку на %1%?")
                    .arg(edtPercent->value()),
                this))
    return;
  // A negative option index, meaning no selection, is raised to 0, the entry without rounding.
  Revaluate(edtPercent->value(), std::max(rounding, 0));
}

// Both values go as null, which sets this run apart from a percentage run, where both are numbers.
void TfrmMassRevaluate::btnRevaluatePricesClick() {
  if (!AskYesNo(QStringLiteral("Ви справді хочете провести масову заміну цін?"), this)) return;
  Revaluate(QVariant(), QVariant());
}

// Shared end of both price buttons. The procedure receives the percentage, the user and the
// rounding but no goods.
void TfrmMassRevaluate::Revaluate(const QVariant& percent, const QVariant& rounding) {
  // Without this a price just typed into the open row would not yet have been sent to the table
  // when the procedure starts.
  if (fdsRevaluateQueue->State() != TFbDataSetState::Browse) fdsRevaluateQueue->Post();
  int changed = 0;
  try {
    // Declared before the query, so the query is destroyed first. An error thrown by the call
    // skips Commit and goes to the handler, which reports it and leaves without the success
    // message.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(QStringLiteral(
        "execute procedure REVALUATE_BY_HANDS(:PERCENT_VALUE, :USER_ID, :ROUND_MODE)"));
    q.SetParam(QStringLiteral("PERCENT_VALUE"), percent);
    q.SetParam(QStringLiteral("USER_ID"), Context().Main->Session().UserID());
    q.SetParam(QStringLiteral("ROUND_MODE"), rounding);
    q.ExecQuery();
    // The procedure returns its count as a row, so CHANGED has to be read before the query is
    // closed, and the query is closed before the commit.
    changed = q.Value(QStringLiteral("CHANGED")).toInt();
    q.Close();
    scope.Commit();
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Ціни не змінено.\n") + e.ForUser(), this);
    return;
  }
  // The list shows the prices as they are now.
  fdsRevaluateQueue->FullRefresh();
  ShowInformation(
      QStringLiteral("Ціну для ") + QString::number(changed) + QStringLiteral(" товарів змінено"),
      this);
}
