/*
 * Shows one order with its lines in an editable grid and runs the commands that finish, clear or
 * delete it. The constructor lays out the widgets, FormCreate makes the dataset and ties it to the
 * grid and navigator, and SetOrderID loads an order into them, so it must come after FormCreate.
 * The order id kept there is what the three commands send to the database. Each command closes the
 * dialog with its own result code, from which the caller can tell what was chosen.
 */
#include "d_extorderinfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/u_datasetnav.h"
#include "main/f_parentmain.h"
#include "registry/u_formdecl.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

// The select and the refresh share one field list and one join, so a row reread after an edit has
// the same fields as when it was loaded, with NAME following a changed TOVAR_ID. NAME itself comes
// from R_TOVAR and is written by neither the insert nor the update. The list shows only lines with
// DELETED = 0, and deletes go to the view VW_OUT_ORDERBODY while inserts and updates go to the
// table.
const TDataSetDecl& ExtOrderLinesDataSetDecl() {
  static const QString fields =
      QStringLiteral("B.ID, B.ORDER_ID, B.TOVAR_ID, T.NAME, B.PRICE, B.AMOUNT");
  static const QString from =
      QStringLiteral(" from OUT_ORDERBODY B left join R_TOVAR T on T.ID = B.TOVAR_ID ");
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsLines"),
      .SelectSQL = "select " + fields + from +
                   "where B.ORDER_ID = :ORDER_ID and B.DELETED = 0 order by B.ID",
      .InsertSQL =
          QStringLiteral("insert into OUT_ORDERBODY (ID, ORDER_ID, TOVAR_ID, PRICE, AMOUNT) "
                         "values (:ID, :ORDER_ID, :TOVAR_ID, :PRICE, :AMOUNT)"),
      .UpdateSQL = QStringLiteral(
          "update OUT_ORDERBODY set ORDER_ID = :ORDER_ID, TOVAR_ID = :TOVAR_ID, PRICE = :PRICE, "
          "AMOUNT = :AMOUNT where ID = :OLD_ID"),
      .DeleteSQL = QStringLiteral("delete from VW_OUT_ORDERBODY where ID = :OLD_ID"),
      .RefreshSQL = "select " + fields + from + "where B.ID = :ID",
      .KeyField = QStringLiteral("ID"),
      .Generator = QStringLiteral("GEN_OUT_ORDERBODY_ID")};
  return decl;
}

QString ExtOrderInfoSQL() {
  return QStringLiteral("execute procedure GETINFO_FOR_DOC(:DOC_ID, 6)");
}
// Only the FINISHED flag changes; the order and its lines stay in place.
QString ExtOrderFinishSQL() {
  return QStringLiteral("update OUT_ORDER set FINISHED = 1 where ID = :ID");
}
// The parameter ID is the order's id here, not a line's: it is compared with ORDER_ID and so takes
// every line of the order. The statement does not name the order itself.
QString ExtOrderClearSQL() {
  return QStringLiteral("delete from VW_OUT_ORDERBODY where ORDER_ID = :ID");
}
QString ExtOrderDeleteSQL() { return QStringLiteral("delete from VW_OUT_ORDER where ID = :ID"); }

TdlgExtOrderInfo::TdlgExtOrderInfo(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgExtOrderInfo"));
  setWindowTitle(QStringLiteral("Інформація про замовлення"));
  auto* layout = new QVBoxLayout(ClientArea());
  lblInfo = new QLabel(ClientArea());
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  layout->addWidget(lblInfo);
  edbLines = new TDBGrid(ClientArea());
  edbLines->setObjectName(QStringLiteral("edbLines"));
  layout->addWidget(edbLines, 1);
  auto* row = new QHBoxLayout;
  // Each entry ties a name and caption to the method to run and to the member that receives the
  // button. The table is static and holds member pointers, not objects, so it serves any instance.
  static const TCommand<TdlgExtOrderInfo> kCommands[] = {
      {.Name = "btnFinish",
       .Caption = "Закінчити замовлення",
       .Click = &TdlgExtOrderInfo::btnFinishClick,
       .Button = &TdlgExtOrderInfo::btnFinish},
      {.Name = "btnClear",
       .Caption = "Очистити замовлення",
       .Click = &TdlgExtOrderInfo::btnClearClick,
       .Button = &TdlgExtOrderInfo::btnClear},
      {.Name = "btnDelete",
       .Caption = "Видалити замовлення",
       .Click = &TdlgExtOrderInfo::btnDeleteClick,
       .Button = &TdlgExtOrderInfo::btnDelete},
  };
  AddCommandButtons<TdlgExtOrderInfo>(this, ClientArea(), row, kCommands);
  row->addStretch(1);
  layout->addLayout(row);
  // Kept so that FormCreate can put the navigator into this row, since it is made only then.
  FButtonRow = row;
}

// The dataset comes first because the grid's model needs it, and the navigator follows because it
// is made for the grid. The base FormCreate runs when all of them exist.
void TdlgExtOrderInfo::FormCreate() {
  fdsLines = MakeDataSet(ExtOrderLinesDataSetDecl());
  edbLines->SetModel(new TFbDataSetModel(fdsLines, this));
  edbLines->SetColumns(
      {{.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false, .ReadOnly = true},
       {.Field = "ORDER_ID", .Caption = "ІД замовлення", .DefaultVisible = false, .ReadOnly = true},
       {.Field = "TOVAR_ID", .Caption = "ІД товару"},
       {.Field = "NAME", .Caption = "Назва товару", .Width = 240, .ReadOnly = true},
       {.Field = "PRICE", .Caption = "Вартість", .Format = "0.00"},
       {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.000"}});
  dbnLines =
      MakeDataSetNavigator(ClientArea(), "dbnLines", edbLines,
                           {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbDelete});
  // Position 0 places the navigator to the left of the command buttons added by the constructor.
  FButtonRow->insertWidget(0, dbnLines);
  TfrmParentDlg::FormCreate();
  FitToScreen();
}

// Loads the order's header into the label and its lines into the grid. The dialog is reused, so
// the lines of an earlier order may still be open when this is called.
void TdlgExtOrderInfo::SetOrderID(int id) {
  FOrderID = id;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(ExtOrderInfoSQL());
  q.SetParam(QStringLiteral("DOC_ID"), id);
  q.ExecQuery();
  if (!q.Eof())
    lblInfo->setText(QStringLiteral("Замовлення №\t%1\nЗамовник:\t%2\nПостачальник:\t%3")
                         .arg(q.Value(QStringLiteral("DOC_NUMBER")).toString(),
                              q.Value(QStringLiteral("ICA_NAME")).toString(),
                              q.Value(QStringLiteral("ECA_NAME")).toString()));
  q.Close();
  // On a repeated call the user's column layout is saved before the dataset closes, and it is
  // loaded again once the new lines are open. On the first call nothing is open and there is
  // nothing to save.
  if (fdsLines->Active()) {
    SaveGridLayout(edbLines);
    fdsLines->Close();
  }
  // The order id must be set before Open, as the select filters on it.
  fdsLines->SetParam(QStringLiteral("ORDER_ID"), id);
  fdsLines->Open();
  LoadGridLayout(edbLines);
}

// Without a main window the message is dropped.
void TdlgExtOrderInfo::Status(const QString& text) {
  if (TfrmParentMain* main = Context().Main) main->DrawStatusMessage(text);
}

// Answering no returns before anything is written and leaves the dialog open.
void TdlgExtOrderInfo::btnFinishClick() {
  if (!AskYesNo(QStringLiteral("Ви справді хочете завершити формування замовлення?"), this)) return;
  const TFbExecResult r =
      Context().Database->Execute(ExtOrderFinishSQL(), {{QStringLiteral("ID"), FOrderID}});
  Status(
      r ? QStringLiteral("Замовлення завершено.")
        : QStringLiteral(
              "Не вдалось закрити замовлення. Перевірте наявність зв'язку з сервером бази даних"));
  SetModalResult(mrOrderFinished);
}

void TdlgExtOrderInfo::btnClearClick() {
  const TFbExecResult r =
      Context().Database->Execute(ExtOrderClearSQL(), {{QStringLiteral("ID"), FOrderID}});
  if (!r)
    Status(QStringLiteral(
        "Не вдалось очистити замовлення. Перевірте наявність зв'язку з сервером бази даних"));
  SetModalResult(mrOrderCleared);
}

// Sends one delete for the order's row in the view VW_OUT_ORDER; the lines are not named in the
// statement.
void TdlgExtOrderInfo::btnDeleteClick() {
  const TFbExecResult r =
      Context().Database->Execute(ExtOrderDeleteSQL(), {{QStringLiteral("ID"), FOrderID}});
  if (!r)
    Status(QStringLiteral(
        "Не вдалось видалити замовлення. Перевірте наявність зв'язку з сервером бази даних"));
  SetModalResult(mrOrderDeleted);
}

// The same instance may still hold the order of its last use, so a caller sets the order id before
// each showing.
TdlgExtOrderInfo* dlgExtOrderInfo(const TWindowContext& context) {
  return SingleDialog<TdlgExtOrderInfo>(context);
}
