/*
 * Declares a report with two linked grids, the masters with their sums on the left and the repairs
 * of the current master on the right, and wires its buttons. Decl holds the queries, columns,
 * panes, period bindings and buttons as data, and the constructor hands it to TfrmReport. Once the
 * base is built, both data sets are fetched by their declared names. The current master drives the
 * detail query, and the detail rows decide whether a repair can be opened.
 */
#include "f_repreparers.h"

#include <QToolButton>

#include "u_clientreports.h"
#include "u_fbdataset.h"

namespace {

// One format, with digit grouping and two decimals, for the six amount columns of both grids. The
// caption goes through fromUtf8 because it is Ukrainian text, while the field name has to stay
// within Latin-1.
TColumnDecl ReparersMoney(const char* field, const char* caption) {
  return {
      .Field = QLatin1String(field), .Caption = QString::fromUtf8(caption), .Format = "#,##0.00"};
}

// Both queries share these bindings, so the masters' sums and the repairs listed for them cover
// one period. The names must match the SQL parameters.
QList<TReportBinding> ReparersPeriod() {
  return {{QStringLiteral("START_DATE"), TReportInput::StartDate},
          {QStringLiteral("STOP_DATE"), TReportInput::StopDate}};
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the registration and each
// window read the same object. MAS_REPARER_ID of the detail query has no entry in Sources: it
// belongs to the link to fdsReparers, named as Master, whose key is REPARER_ID. btnGotoDoc opens
// documents of the fixed type 32 by the REPAIR_ID of the row in edbDetails, a column that is
// hidden at first.
const TReportDecl& TfrmRpReparers::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpReparers"),
           .DocumentType = 34,
           .Title = QStringLiteral("Звіт про проведені ремонтні роботи"),
           .DataSets = {{.Name = QStringLiteral("fdsReparers"),
                         .SelectSQL = QStringLiteral(
                             "select * from GET_REPAIRREPORT_REPARERS(:START_DATE, :STOP_DATE)"),
                         .KeyField = QStringLiteral("REPARER_ID")},
                        {.Name = QStringLiteral("fdsDetails"),
                         .SelectSQL =
                             QStringLiteral("select * from GET_REPAIRREPORT_PRODUCTS(:START_DATE, "
                                            ":STOP_DATE, :MAS_REPARER_ID)"),
                         .Master = QStringLiteral("fdsReparers")}},
           .Grids =
               {{.Name = QStringLiteral("edbReparers"),
                 .DataSet = QStringLiteral("fdsReparers"),
                 .Columns =
                     {{.Field = "REPARER_ID", .Caption = "ІД майстра", .DefaultVisible = false},
                      {.Field = "REPARER_NAME", .Caption = "Майстер", .Width = 180},
                      ReparersMoney("SUMM_SERVICES", "Сума послуг"),
                      ReparersMoney("SUMM_DETAILS", "Сума деталей"),
                      ReparersMoney("SUMM_TOTAL", "Загальна сума")}},
                {.Name = QStringLiteral("edbDetails"),
                 .DataSet = QStringLiteral("fdsDetails"),
                 .Columns =
                     {{.Field = "PRODUCT_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "PRODUCT_NAME", .Caption = "Назва товару", .Width = 200},
                      ReparersMoney("INC_SUMM", "Собівартість ремонту"),
                      ReparersMoney("OUT_SUMM", "Вартість ремонту"),
                      ReparersMoney("SLL_SUMM", "Оплачено за ремонт"),
                      {.Field = "REPAIR_ID", .Caption = "ІД квитанції", .DefaultVisible = false},
                      {.Field = "REPAIR_NUMBER", .Caption = "№ квитанції"},
                      {.Field = "REPAIR_DEFECT", .Caption = "Заявлений дефект", .Width = 200}}}},
           // The repairers left of the repairs of the current one.
           .Panes = {{.Kind = TPaneKind::Split,
                      .Name = QStringLiteral("splContents"),
                      .Orientation = Qt::Horizontal,
                      .Panes = {{.Name = QStringLiteral("edbReparers")},
                                {.Name = QStringLiteral("edbDetails")}},
                      .Stretch = 1}}},
      .Sources = {{.DataSet = QStringLiteral("fdsReparers"), .Bindings = ReparersPeriod()},
                  {.DataSet = QStringLiteral("fdsDetails"), .Bindings = ReparersPeriod()}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsDetails")},
                {TReportRole::Header, QStringLiteral("fdsReparers")}},
      .Buttons = {{.Name = "btnFirst",
                   .Caption = "Перший запис",
                   .Action = TReportAction::First,
                   .Grid = "edbReparers",
                   .UnderGrid = true},
                  {.Name = "btnLast",
                   .Caption = "Останній запис",
                   .Action = TReportAction::Last,
                   .Grid = "edbReparers",
                   .UnderGrid = true},
                  {.Name = "btnDFirst",
                   .Caption = "Перший запис",
                   .Action = TReportAction::First,
                   .Grid = "edbDetails",
                   .UnderGrid = true},
                  {.Name = "btnDLast",
                   .Caption = "Останній запис",
                   .Action = TReportAction::Last,
                   .Grid = "edbDetails",
                   .UnderGrid = true},
                  {.Name = "btnGotoDoc",
                   .Caption = "Перейти до виділеного документу",
                   .Action = TReportAction::OpenDocument,
                   .Grid = "edbDetails",
                   .IdField = "REPAIR_ID",
                   .DocumentType = 32,
                   .UnderGrid = true}},
      .ActionName = QStringLiteral("mniRepReparers"),
      .Caption = QStringLiteral("Звіт про проведені роботи: по майстрах")};
  return decl;
}

// The data sets are looked up by text, so a name changed in Decl has to be changed here too; the
// compiler will not notice a mismatch.
TfrmRpReparers::TfrmRpReparers(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsReparers = DeclaredDataSet(QStringLiteral("fdsReparers"));
  fdsDetails = DeclaredDataSet(QStringLiteral("fdsDetails"));
  // Follows the detail rows and not the masters: the button needs a REPAIR_ID, and a master can be
  // listed while the detail list is closed or empty.
  EnableWithRows(Button(QStringLiteral("btnGotoDoc")), fdsDetails);
}
