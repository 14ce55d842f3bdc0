/*
 * Shows the rows a stored procedure returns for one serial number in a read-only grid. FormCreate
 * makes the dataset and joins it to the grid through a model; until then fdsGHistory is null, so
 * it must run before SetSerialNumber and before either closing handler. Each serial reopens the
 * same dataset.
 */
#include "d_guarhist.h"

#include <QVBoxLayout>

#include "registry/u_formdecl.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

const TDataSetDecl& GuarantiesHistoryDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsGHistory"),
      .SelectSQL = QStringLiteral("select * from GET_SERVICEHISTORY(:SERIAL)")};
  return decl;
}

TdlgGuarantiesHistory::TdlgGuarantiesHistory(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgGuarantiesHistory"));
  setWindowTitle(QStringLiteral("Історія гарантійних обслуговувань"));
  auto* layout = new QVBoxLayout(ClientArea());
  edbGHistory = new TDBGrid(ClientArea());
  edbGHistory->setObjectName(QStringLiteral("edbGHistory"));
  edbGHistory->SetReadOnly(true);
  layout->addWidget(edbGHistory, 1);
  resize(640, 360);
}

void TdlgGuarantiesHistory::FormCreate() {
  fdsGHistory = MakeDataSet(GuarantiesHistoryDataSetDecl());
  edbGHistory->SetModel(new TFbDataSetModel(fdsGHistory, this));
  // The statement selects *, so these field names must match the output columns of the procedure.
  edbGHistory->SetColumns({{.Field = "SERV_DATE", .Caption = "Дата обслуговування"},
                           {.Field = "SERV_NOTE", .Caption = "Примітка", .Width = 220},
                           {.Field = "SERV_STATE", .Caption = "Стан обслуговування", .Width = 160},
                           {.Field = "DOC_ID", .Caption = "ІД документу"},
                           {.Field = "DOC_TYPE", .Caption = "Тип документу"}});
  TfrmParentDlg::FormCreate();
}

void TdlgGuarantiesHistory::SetSerialNumber(const QString& serial) {
  fdsGHistory->Close();
  // The parameter is set between Close and Open, so that the procedure runs again for the new
  // serial instead of the rows of the last one staying in the grid.
  fdsGHistory->SetParam(QStringLiteral("SERIAL"), serial);
  fdsGHistory->Open();
  LoadGridLayout(edbGHistory);
}

void TdlgGuarantiesHistory::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  fdsGHistory->Close();
}

void TdlgGuarantiesHistory::CancelDialog() {
  TfrmParentDlg::CancelDialog();
  fdsGHistory->Close();
}
