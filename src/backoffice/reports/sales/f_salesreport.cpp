/*
 * Shows the figures a stored procedure returns for the work period and turns a row's button into a
 * jump to the report that row names. The declaration gives the base window its dataset, grid,
 * buttons and captions, and the constructor adds only a label. ButtonClick either lets the user
 * change the period or runs MakeReport, which rereads the dataset with the two dates from
 * OwnInput. CellButtonClick then takes the document type and storage from the clicked row, so both
 * fields must stay in the select although their columns are hidden by default.
 */
#include "f_salesreport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>

#include "main/f_parentmain.h"
#include "u_fbdataset.h"
#include "widgets/u_messages.h"

// Built once, on the first call, and shared by every caller. The left join keeps figures whose
// DOC_TYPE has no entry in R_DOCTYPES; they show an empty NAME.
const TReportDecl& TfrmRpSaleReport::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpSaleReport"),
           .DocumentType = 27,
           .Title = QStringLiteral("Звіт по фінансових результатах"),
           .DataSets = {{.Name = QStringLiteral("fdsSaleReport"),
                         .SelectSQL = QStringLiteral(
                             "select S.RES, S.SUMM, S.DOC_TYPE, S.STORAGE_ID, T.NAME "
                             "from GETINFO_BY_SALES_GENERAL(:START_DATE, :STOP_DATE) S "
                             "left join R_DOCTYPES T on T.ID = S.DOC_TYPE")}},
           .Grids = {{.Name = QStringLiteral("edbSaleReport"),
                      .DataSet = QStringLiteral("fdsSaleReport"),
                      .Columns =
                          {{.Field = "RES", .Caption = "Показник", .Width = 320},
                           {.Field = "SUMM", .Caption = "Сума", .Width = 120, .Format = "#,##0.00"},
                           {.Field = "DOC_TYPE", .Caption = "Тип звіту", .DefaultVisible = false},
                           {.Field = "STORAGE_ID", .Caption = "Відділ", .DefaultVisible = false},
                           {.Field = "NAME", .Caption = "Звіт", .Width = 260}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsSaleReport"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::Own},
                                {QStringLiteral("STOP_DATE"), TReportInput::Own}},
                   .OpenOnStart = false}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsSaleReport")}},
      .Buttons = {{.Name = "btnSetPeriod", .Caption = "Задати робочий період"},
                  {.Name = "btnMakeReport", .Caption = "Сформувати звіт"}},
      .ButtonColumns = {{QStringLiteral("edbSaleReport"), QStringLiteral("NAME")}},
      .ActionName = QStringLiteral("mniRepSaleGeneral"),
      .Caption = QStringLiteral("Зведений звіт по продажах")};
  return decl;
}

TfrmRpSaleReport::TfrmRpSaleReport(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsSaleReport = DeclaredDataSet(QStringLiteral("fdsSaleReport"));
  lblInfo = new QLabel(pnlBottom);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  BottomLayout->addWidget(lblInfo);
}

// The procedure takes the period as date and time at midnight.
QVariant TfrmRpSaleReport::OwnInput(const QString&, const QString& param) const {
  // Both parameters bound as Own come through here, and anything but START_DATE gets the last day.
  // A third own parameter would need its own branch.
  const QDate day = param == QLatin1String("START_DATE") ? StartDate() : StopDate();
  return QDateTime(day, QTime(0, 0));
}

bool TfrmRpSaleReport::MakeReport() {
  // daysTo counts the difference, not the days covered: 1 January to 11 April of a common year
  // gives 100 and runs unasked, 12 April gives 101 and asks.
  if (StartDate().daysTo(StopDate()) > 100 &&
      !AskYesNo(QStringLiteral(
                    "Формування звіту за такий великий період триватиме довше аніж звичайно.\r\n"
                    "Ви справді хочере проглянути звіт за обраний період?"),
                this))
    return false;
  lblInfo->setText(QStringLiteral("Зачекайте, будь ласка, - формування звіту займає деякий час."));
  // setText only schedules a paint, which would wait for the event loop; repaint draws the message
  // before Reread occupies the thread.
  lblInfo->repaint();
  QElapsedTimer elapsed;
  elapsed.start();
  Reread({QStringLiteral("fdsSaleReport")});
  // Milliseconds become whole seconds, rounded: 2600 shows as 3 and 400 as 0.
  lblInfo->setText(QStringLiteral("Формування звіту зайняло %1 секунд.")
                       .arg(qRound(elapsed.elapsed() / 1000.0)));
  return true;
}

void TfrmRpSaleReport::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnSetPeriod"))
    btnCorrectPeriodClick();
  else if (name == QLatin1String("btnMakeReport"))
    MakeReport();
}

void TfrmRpSaleReport::CellButtonClick(const QString&, const QString&, int row) {
  if (row < 0 || !fdsSaleReport->Active()) return;
  const int type =
      fdsSaleReport->Value(row, fdsSaleReport->FieldIndex(QStringLiteral("DOC_TYPE"))).toInt();
  const int storage =
      fdsSaleReport->Value(row, fdsSaleReport->FieldIndex(QStringLiteral("STORAGE_ID"))).toInt();
  // A null or zero type reads as 0: such a row has no report to open.
  if (type <= 0) return;
  if (TfrmParentMain* main = Context().Main)
    main->ShowDocument(0, type, StartDate(), StopDate(), storage);
}
