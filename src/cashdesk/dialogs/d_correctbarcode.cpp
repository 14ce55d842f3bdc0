/*
 * Lists the codes known for one goods item and hands back the one the user stands on. SetTovarID
 * has to come before showing, as the constructor leaves the dataset closed; TovarCode then reads
 * the current row directly, so no separate copy of the choice is kept.
 */
#include "d_correctbarcode.h"

#include <QVBoxLayout>

#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

TdlgCorrectBarcode::TdlgCorrectBarcode(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCorrectBarcode"));
  setWindowTitle(QStringLiteral("Уточнення коду товару"));
  fdsCodes = new TFbDataSet(Context().Database, this);
  fdsCodes->setObjectName(QStringLiteral("fdsCodes"));
  fdsCodes->SetSelectSQL(QStringLiteral(
      "select INT_EAN13, INC_DATE, INC_PRICE, OUT_PRICE, AMOUNT from GET_CODESLIST(:TOVAR_ID)"));
  edbCodes = new TDBGrid(ClientArea());
  edbCodes->setObjectName(QStringLiteral("edbCodes"));
  edbCodes->SetModel(new TFbDataSetModel(fdsCodes, this));
  edbCodes->SetColumns(
      {{.Field = "INT_EAN13", .Caption = "Код товару", .Width = 130},
       {.Field = "INC_DATE", .Caption = "Дата поставки", .Width = 90},
       {.Field = "INC_PRICE", .Caption = "Прихід.ціна", .Width = 80, .Format = "0.00"},
       {.Field = "OUT_PRICE", .Caption = "Відп.ціна", .Width = 80, .Format = "0.00"},
       {.Field = "AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.###"}});
  edbCodes->SetReadOnly(true);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbCodes);
  resize(520, 300);
}

// Closes the list before changing its parameter, so the same window can serve one item after
// another.
void TdlgCorrectBarcode::SetTovarID(int id) {
  FTovarID = id;
  if (fdsCodes->Active()) fdsCodes->Close();
  fdsCodes->SetParam(QStringLiteral("TOVAR_ID"), id);
  fdsCodes->Open();
}

// An item without any codes opens an empty list and gives an empty string, the same as a list
// never opened; callers must allow for it even after OK.
QString TdlgCorrectBarcode::TovarCode() const {
  return fdsCodes->Active() && !fdsCodes->IsEmpty()
             ? fdsCodes->FieldValue(QStringLiteral("INT_EAN13")).toString()
             : QString();
}

TdlgCorrectBarcode* dlgCorrectBarcode(const TWindowContext& context) {
  return SingleDialog<TdlgCorrectBarcode>(context);
}
