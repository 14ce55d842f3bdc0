/*
 * Declares a report of warranty services over a period with two actions on the current row:
 * opening its document and showing the service history of its serial number. The first is carried
 * out by a declared action, the second arrives in ButtonClick and ends in a modal dialog. Signals
 * of fdsServices keep both buttons in step with the list, and the history button with the current
 * row as well.
 */
#include "f_servguaranties.h"

#include <QToolButton>

#include "d_guarhist.h"
#include "u_clientreports.h"
#include "u_fbdataset.h"

// btnGotoDoc takes the document type from DOC_TYPE_ID of the row, since the type can differ from
// row to row and DOC_ID alone would not tell which kind of document to open. btnDocHistory has no
// Action and is handled by name in ButtonClick. The history data set is declared without a grid or
// an entry in Sources.
const TReportDecl& TfrmServGuaranties::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmServGuaranties"),
           .DocumentType = 62,
           .Title = QStringLiteral("Гарантійні обслуговування"),
           .DataSets = {{.Name = QStringLiteral("fdsServices"),
                         .SelectSQL = QStringLiteral(
                             "select * from GETINFO_BY_GUARANTIES(:START_DATE, :STOP_DATE)")},
                        GuarantiesHistoryDataSetDecl()},
           .Grids =
               {{.Name = QStringLiteral("edbServices"),
                 .DataSet = QStringLiteral("fdsServices"),
                 .Columns =
                     {{.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "TOVAR_SERIAL", .Caption = "Серійний номер", .Width = 32 * 5},
                      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 200},
                      {.Field = "GUAR_DATE", .Caption = "Дата"},
                      {.Field = "GUAR_STATE", .Caption = "Стан обслуговування", .Width = 32 * 5},
                      {.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
                      {.Field = "DOC_TYPE_ID",
                       .Caption = "ІД типу документу",
                       .DefaultVisible = false},
                      {.Field = "DOC_TYPE_NAME", .Caption = "Тип документу", .Width = 140}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsServices"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsServices")}},
      .Buttons = {{.Name = "btnGotoDoc",
                   .Caption = "Перейти до виділеного документу",
                   .Action = TReportAction::OpenDocument,
                   .IdField = "DOC_ID",
                   .TypeField = "DOC_TYPE_ID"},
                  {.Name = "btnDocHistory", .Caption = "Історія обслуговувань"}},
      .ActionName = QStringLiteral("mniRepGuaranties"),
      .Caption = QStringLiteral("Гарантійні обслуговування")};
  return decl;
}

TfrmServGuaranties::TfrmServGuaranties(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsServices = DeclaredDataSet(QStringLiteral("fdsServices"));
  edbServices = DeclaredGrid(QStringLiteral("edbServices"));
  EnableWithRows(Button(QStringLiteral("btnGotoDoc")), fdsServices);
  // The braced list gives signal a single type, so only signals with the same signature can be
  // added to it.
  for (auto signal : {&TFbDataSet::ResetDone, &TFbDataSet::RowsInserted, &TFbDataSet::RowsRemoved})
    connect(fdsServices, signal, this, &TfrmServGuaranties::UpdateHistoryButton);
  // Another row means another serial number, so the current row has to be followed too;
  // EnableWithRows looks only at whether there are rows.
  connect(fdsServices, &TFbDataSet::CurrentChanged, this, &TfrmServGuaranties::UpdateHistoryButton);
  // Sets the first state by hand, as the connections above act only on later signals.
  UpdateHistoryButton();
}

// The order of the tests matters: the field is read only once the data set is known to be open
// with a row. A serial made of blanks is trimmed to nothing and keeps the button off.
void TfrmServGuaranties::UpdateHistoryButton() {
  const bool serial =
      fdsServices->Active() && !fdsServices->IsEmpty() &&
      !fdsServices->FieldValue(QStringLiteral("TOVAR_SERIAL")).toString().trimmed().isEmpty();
  Button(QStringLiteral("btnDocHistory"))->setEnabled(serial);
}

void TfrmServGuaranties::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnDocHistory")) btnDocHistoryClick();
}

void TfrmServGuaranties::btnDocHistoryClick() {
  // Repeats the button's conditions because the method is public and can be called without the
  // button.
  if (!fdsServices->Active() || fdsServices->IsEmpty()) return;
  const QString serial =
      fdsServices->FieldValue(QStringLiteral("TOVAR_SERIAL")).toString().trimmed();
  if (serial.isEmpty()) return;
  // The dialog lives on between uses: it is always given the serial of the row it is shown for.
  auto* dlg = SingleDialog<TdlgGuarantiesHistory>(Context());
  dlg->SetSerialNumber(serial);
  dlg->ShowModal();
}
