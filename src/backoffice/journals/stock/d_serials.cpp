/*
 * Shows and edits the C_EANSERIAL rows of one document line, with the grid bound to a single
 * dataset. The caller sets the document, its type and the goods code first and the position last,
 * because setting the position is what opens the dataset with the values held at that moment. From
 * then on scans append rows and the delete button removes the current one.
 */
#include "d_serials.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "ui/u_commands.h"

TdlgSerials::TdlgSerials(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSerials"));
  setWindowTitle(QStringLiteral("Серійні номери"));
  const QString fields = QStringLiteral("ID, EAN13, SERIAL, DOC_ID, DOC_TYPE, POS_ID");
  fdsSerials = new TFbDataSet(Context().Database, this);
  fdsSerials->setObjectName(QStringLiteral("fdsSerials"));
  fdsSerials->SetSelectSQL(
      "select " + fields +
      " from C_EANSERIAL where DOC_ID = :DOC_ID and DOC_TYPE = :DOC_TYPE and POS_ID = :POS_ID "
      "order by ID");
  fdsSerials->SetInsertSQL(
      QStringLiteral("insert into C_EANSERIAL (ID, EAN13, SERIAL, DOC_ID, DOC_TYPE, POS_ID) "
                     "values (:ID, :EAN13, :SERIAL, :DOC_ID, :DOC_TYPE, :POS_ID)"));
  fdsSerials->SetUpdateSQL(
      QStringLiteral("update C_EANSERIAL set EAN13 = :EAN13, SERIAL = :SERIAL, DOC_ID = :DOC_ID, "
                     "DOC_TYPE = :DOC_TYPE where ID = :OLD_ID"));
  fdsSerials->SetDeleteSQL(QStringLiteral("delete from C_EANSERIAL where ID = :OLD_ID"));
  fdsSerials->SetRefreshSQL("select " + fields + " from C_EANSERIAL where ID = :ID");
  fdsSerials->SetKeyField(QStringLiteral("ID"));
  // The insert names ID, yet a scan never sets it, so the key of a new row has to come from this
  // generator.
  fdsSerials->SetGenerator(QStringLiteral("GEN_C_EANSERIAL_ID"), TFbKeyTaking::BeforePost);
  edbSerials = new TDBGrid(ClientArea());
  edbSerials->setObjectName(QStringLiteral("edbSerials"));
  edbSerials->SetModel(new TFbDataSetModel(fdsSerials, this));
  edbSerials->SetColumns(
      {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
       {.Field = "EAN13", .Caption = "Код товару", .Width = 120},
       {.Field = "SERIAL", .Caption = "Серійний номер", .Width = 200},
       {.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
       {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
       {.Field = "POS_ID", .Caption = "ІД позиції", .DefaultVisible = false}});
  static const TCommand<TdlgSerials> kCommands[] = {
      {.Name = "btnDelete",
       .Caption = "Видалити",
       .Hint = "Видалити серійний номер",
       .Click = &TdlgSerials::btnDeleteClick,
       .Button = &TdlgSerials::btnDelete},
  };
  // This fills btnDelete through the member pointer in the table, so it must run before the button
  // is added to the layout below.
  AddCommandButtons<TdlgSerials>(this, ClientArea(), nullptr, kCommands);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(btnDelete, 0, Qt::AlignLeft);
  layout->addWidget(edbSerials, 1);
  resize(420, 360);
}

// Reads FDocID and FDocType as they stand, so SetDocID and SetDocType must be called before it. On
// the first call the dataset is still closed and there is no layout to save.
void TdlgSerials::SetPosID(qint64 id) {
  FPosID = id;
  if (fdsSerials->Active()) {
    SaveFormSettings();
    fdsSerials->Close();
  }
  fdsSerials->SetParam(QStringLiteral("DOC_ID"), FDocID);
  fdsSerials->SetParam(QStringLiteral("DOC_TYPE"), FDocType);
  fdsSerials->SetParam(QStringLiteral("POS_ID"), FPosID);
  fdsSerials->Open();
  fdsSerials->FetchAll();
  ReloadFormSettings();
}

void TdlgSerials::ScanOtherCode(const QString& code) {
  TfrmParentDlg::ScanOtherCode(code);
  // Until SetPosID has opened the dataset a scan records nothing here.
  if (!fdsSerials->Active()) return;
  fdsSerials->Append();
  fdsSerials->SetFieldValue(QStringLiteral("EAN13"), FTovarCode);
  // The row gets the same three values that the select filters by, so it belongs to the line on
  // show and appears again when the line is re-read.
  fdsSerials->SetFieldValue(QStringLiteral("DOC_ID"), FDocID);
  fdsSerials->SetFieldValue(QStringLiteral("DOC_TYPE"), FDocType);
  fdsSerials->SetFieldValue(QStringLiteral("POS_ID"), FPosID);
  fdsSerials->SetFieldValue(QStringLiteral("SERIAL"), code);
  fdsSerials->Post();
}

void TdlgSerials::btnDeleteClick() {
  // A negative RecNo means there is no current row, as in an empty list, and the click then does
  // nothing.
  if (fdsSerials->Active() && fdsSerials->RecNo() >= 0) fdsSerials->Delete();
}

TdlgSerials* dlgSerials(const TWindowContext& context) {
  return SingleDialog<TdlgSerials>(context);
}
