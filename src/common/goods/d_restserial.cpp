/*
 * Lists the stock of one goods item by serial number in a read-only grid, filled from a stored
 * procedure that takes the goods id. Setting the id is what loads the list, so it comes before
 * showing the dialog and before reading the current row's serial number. The history button passes
 * that serial number, with the goods name and id, on to the history dialog.
 */
#include "goods/d_restserial.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "goods/d_tovarhist.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "ui/u_commands.h"

TdlgRestSerial::TdlgRestSerial(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgRestSerial"));
  setWindowTitle(QStringLiteral("Залишок по серійних номерах"));
  fdsRestSerial = new TFbDataSet(Context().Database, this);
  fdsRestSerial->setObjectName(QStringLiteral("fdsRestSerial"));
  fdsRestSerial->SetSelectSQL(
      QStringLiteral("select TOVAR_SERIAL, TOVAR_DATE, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT from "
                     "SELECT_REST_SERIAL(:TOVAR_CODE)"));
  auto* bar = new QHBoxLayout;
  static const TCommand<TdlgRestSerial> kCommands[] = {
      {.Name = "btnDocHistory",
       .Caption = "Історія",
       .Hint = "Історія документів",
       .Click = &TdlgRestSerial::btnDocHistoryClick,
       .Button = &TdlgRestSerial::btnDocHistory},
  };
  AddCommandButtons<TdlgRestSerial>(this, ClientArea(), bar, kCommands);
  bar->addStretch();
  edbRestSerial = new TDBGrid(ClientArea());
  edbRestSerial->setObjectName(QStringLiteral("edbRestSerial"));
  edbRestSerial->SetModel(new TFbDataSetModel(fdsRestSerial, this));
  edbRestSerial->SetColumns({
      {.Field = "TOVAR_SERIAL", .Caption = "Серійний номер", .Width = 160},
      {.Field = "TOVAR_DATE", .Caption = "Дата приходу", .Width = 80, .Visible = false},
      {.Field = "TOVAR_AMOUNT", .Caption = "Залишок", .Width = 70},
      {.Field = "TOVAR_INC", .Caption = "Закупочна ціна", .Width = 80},
      {.Field = "TOVAR_OUT", .Caption = "Продажна ціна", .Width = 80},
  });
  edbRestSerial->SetReadOnly(true);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(edbRestSerial);
  connect(edbRestSerial, &TDBGrid::DoubleClicked, this, [this](int) { DialogGridDblClick(); });
}

// Runs the query again even for an unchanged id. The settings are saved while the old list is
// still open and loaded again once the new one is read; on the first call there is no open list to
// save.
void TdlgRestSerial::SetTovarID(int id) {
  FTovarID = id;
  if (fdsRestSerial->Active()) {
    SaveFormSettings();
    fdsRestSerial->Close();
  }
  fdsRestSerial->SetParam(QStringLiteral("TOVAR_CODE"), id);
  fdsRestSerial->Open();
  // Set after Open, when the fields exist. An amount of 1.5 shows as 1.500 and a price of 12.5 as
  // 12.50.
  fdsRestSerial->SetDisplayFormat(QStringLiteral("TOVAR_AMOUNT"), QStringLiteral("0.000"));
  for (const char* f : {"TOVAR_INC", "TOVAR_OUT"})
    fdsRestSerial->SetDisplayFormat(QLatin1String(f), QStringLiteral("0.00"));
  fdsRestSerial->FetchAll();
  ReloadFormSettings();
}

QString TdlgRestSerial::TovarSerial() const {
  // A record number below zero means there is no current row even if the list has rows, so the
  // field is read after this test.
  if (!fdsRestSerial->Active() || fdsRestSerial->IsEmpty() || fdsRestSerial->RecNo() < 0) return {};
  return fdsRestSerial->FieldValue(QStringLiteral("TOVAR_SERIAL")).toString();
}

void TdlgRestSerial::btnDocHistoryClick() {
  TdlgTovarHistory* dlg = dlgTovarHistory(Context());
  dlg->SetTovarSerial(TovarSerial());
  dlg->SetTovarName(FTovarName);
  dlg->SetTovarID(FTovarID);
  dlg->ShowModal();
}

TdlgRestSerial* dlgRestSerial(const TWindowContext& context) {
  return SingleDialog<TdlgRestSerial>(context);
}
