/*
 * Fills a small order form from the deliveries of one goods item and turns the chosen delivery
 * into a line of a supplier order. FormCreate makes the dataset and its grid model, so it has to
 * run before SetTovarID, which reopens the list for another item. The current grid row then
 * decides the supplier in btnOKClick. There the supplier's open order is looked up, created if
 * there is none, and given its line under a single commit.
 */
#include "d_ordertovar.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "registry/u_formdecl.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

const TDataSetDecl& Tovar4OrderDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsDeliveries"),
      .SelectSQL = QStringLiteral("select DELIVERY_ID, DELIVERY_DATE, EXT_CAGENT, EXT_CNAME, "
                                  "TOVAR_PRICE from SELECT_TOVAR4ORDER(:TOVAR_ID)")};
  return decl;
}

TdlgOrderTovar::TdlgOrderTovar(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgOrderTovar"));
  setWindowTitle(QStringLiteral("Замовлення товару"));
  auto* layout = new QVBoxLayout(ClientArea());
  lblTovarName = new QLabel(ClientArea());
  lblTovarName->setObjectName(QStringLiteral("lblTovarName"));
  layout->addWidget(lblTovarName);
  edbDeliveries = new TDBGrid(ClientArea());
  edbDeliveries->setObjectName(QStringLiteral("edbDeliveries"));
  edbDeliveries->SetReadOnly(true);
  layout->addWidget(edbDeliveries, 1);
  layout->addWidget(new QLabel(QStringLiteral("Вкажіть кількість"), ClientArea()));
  edtAmount = new QLineEdit(ClientArea());
  edtAmount->setObjectName(QStringLiteral("edtAmount"));
  edtAmount->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtAmount));
  layout->addWidget(edtAmount);
  resize(560, 380);
}

void TdlgOrderTovar::FormCreate() {
  fdsDeliveries = MakeDataSet(Tovar4OrderDataSetDecl());
  edbDeliveries->SetModel(new TFbDataSetModel(fdsDeliveries, this));
  edbDeliveries->SetColumns(
      {{.Field = "DELIVERY_ID", .Caption = "ІД накладної", .DefaultVisible = false},
       {.Field = "DELIVERY_DATE", .Caption = "Дата накладної"},
       {.Field = "EXT_CAGENT", .Caption = "ІД постачальника", .DefaultVisible = false},
       {.Field = "EXT_CNAME", .Caption = "Постачальник", .Width = 220},
       {.Field = "TOVAR_PRICE", .Caption = "Ціна", .Format = "0.00"}});
  TfrmParentDlg::FormCreate();
}

// The dialog is reused, so a list left open by the earlier item is closed first, and its grid
// layout is saved while the columns still belong to an open dataset. The new id is bound before
// Open, since the select takes it as a parameter.
void TdlgOrderTovar::SetTovarID(int id) {
  FTovarID = id;
  if (fdsDeliveries->Active()) {
    SaveGridLayout(edbDeliveries);
    fdsDeliveries->Close();
  }
  fdsDeliveries->SetParam(QStringLiteral("TOVAR_ID"), id);
  fdsDeliveries->Open();
  fdsDeliveries->FetchAll();
  // The last row becomes current, so its supplier is the one ordered from unless the user picks
  // another row.
  fdsDeliveries->Last();
  LoadGridLayout(edbDeliveries);
  lblTovarName->setText(
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            QStringLiteral("select NAME from R_TOVAR where ID = :ID"),
                            {{QStringLiteral("ID"), id}})
          .toString());
}

void TdlgOrderTovar::FormShow() {
  // The dialog object survives between showings, so the quantity typed last time has to be wiped
  // here.
  edtAmount->clear();
  TfrmParentDlg::FormShow();
}

void TdlgOrderTovar::btnOKClick() {
  // Cleared first, so that a refused or failed OK does not leave the number of an earlier order
  // for the caller to read.
  OrderID = 0;
  // The validator lets through digits or nothing. An empty text and a number too large for int,
  // such as 99999999999, both convert to 0 and are refused below.
  const int amount = edtAmount->text().toInt();
  if (amount <= 0) {
    ShowWarning(QStringLiteral("Вкажіть кількість товару для замовлення."), this);
    return;
  }
  if (!fdsDeliveries->Active() || fdsDeliveries->IsEmpty()) {
    ShowWarning(
        QStringLiteral(
            "Цей товар ще не надходив від жодного постачальника: замовити його немає в кого."),
        this);
    return;
  }
  const QVariant supplier = fdsDeliveries->FieldValue(QStringLiteral("EXT_CAGENT"));
  try {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery find(Context().Database, Context().Write);
    find.SetSQL(RestsSql::OpenSupplierOrder());
    find.SetParam(QStringLiteral("EXT"), supplier);
    find.ExecQuery();
    // No row found gives 0, which sends the code on to create an order. The insert hands the new
    // order's id back as its first column.
    int order = find.Eof() ? 0 : find.Field(0).Value().toInt();
    find.Close();
    if (order <= 0) {
      TFbQuery add(Context().Database, Context().Write);
      add.SetSQL(RestsSql::NewSupplierOrder());
      add.SetParam(QStringLiteral("EXT"), supplier);
      add.ExecQuery();
      order = add.Field(0).Value().toInt();
      add.Close();
    }
    TFbQuery line(Context().Database, Context().Write);
    line.SetSQL(RestsSql::InsertOrderLine());
    line.SetParams({{QStringLiteral("ORDER_ID"), order},
                    {QStringLiteral("TOVAR_ID"), FTovarID},
                    {QStringLiteral("AMOUNT"), amount}});
    line.ExecQuery();
    scope.Commit();
    // Set after Commit, so a nonzero OrderID stands for an order whose line is stored.
    OrderID = order;
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Товар не замовлено.\r\n") + FbUserMessage(e), this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgOrderTovar* dlgOrderTovar(const TWindowContext& context) {
  return SingleDialog<TdlgOrderTovar>(context);
}
