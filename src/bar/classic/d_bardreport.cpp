/*
 * Shows a stored procedure's result as a three-column grid, with a report date and a cafe id as
 * its parameters. The constructor builds the dataset from the declaration and binds it to the
 * grid, FormCreate fills in both parameters, and FormShow runs the query. FormCreate must
 * therefore come before the first showing, since FormShow sets no parameters itself.
 */
#include "d_bardreport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

// The static local is built on the first call and then shared. The constructor takes its dataset
// by position, so the report query must stay at index 0.
const TListWindowDecl& TdlgBarDailyReport::Declaration() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("dlgBarDailyReport"),
      .DataSets = {{.Name = QStringLiteral("fdsDailyReport"),
                    .SelectSQL = QStringLiteral(
                        "select out_str, out_amn, out_mon from cbr_get_dailyreport_general "
                        "(:REPORT_DATE, :CAFFEE_ID)")}}};
  return decl;
}

TdlgBarDailyReport::TdlgBarDailyReport(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgBarDailyReport"));
  setWindowTitle(QStringLiteral("Звіт по барі за зміну"));
  fdsDailyReport = MakeDataSet(Declaration().DataSets.at(0));
  edbDailyReport = new TDBGrid(ClientArea());
  edbDailyReport->setObjectName(QStringLiteral("edbDailyReport"));
  edbDailyReport->SetModel(new TFbDataSetModel(fdsDailyReport, this));
  edbDailyReport->AddColumn(QStringLiteral("OUT_STR"), QStringLiteral("Позиція"), 400);
  // Amounts show three decimals and sums two: 1.5 appears as 1.500 in this column and as 1.50 in
  // the next.
  edbDailyReport->AddColumn(QStringLiteral("OUT_AMN"), QStringLiteral("Кількість"), 100)
      ->DisplayFormat = QStringLiteral("0.000");
  edbDailyReport->AddColumn(QStringLiteral("OUT_MON"), QStringLiteral("Сума"), 100)->DisplayFormat =
      QStringLiteral("0.00");
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbDailyReport);
}

void TdlgBarDailyReport::FormCreate() {
  TfrmParentDlg::FormCreate();
  // The dialog takes 80% of each side of the primary screen, so 1024x768 gives 819x614. Without a
  // screen the inherited size stays.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->size();
    resize(qRound(size.width() * 0.8), qRound(size.height() * 0.8));
  }
  FReportDate = QDate::currentDate();
  fdsDailyReport->SetParam(QStringLiteral("REPORT_DATE"), FReportDate);
  // Without a main window there is no session to ask, and the cafe id falls back to 0.
  fdsDailyReport->SetParam(QStringLiteral("CAFFEE_ID"),
                           Context().Main ? Context().Main->Session().StorageID() : 0);
}

void TdlgBarDailyReport::FormShow() {
  TfrmParentDlg::FormShow();
  // An open dataset still holds the rows of the previous showing. Closing it first makes Open run
  // the procedure again.
  if (fdsDailyReport->Active()) fdsDailyReport->Close();
  fdsDailyReport->Open();
  fdsDailyReport->FetchAll();
}

TdlgBarDailyReport* dlgBarDailyReport(const TWindowContext& context) {
  return SingleDialog<TdlgBarDailyReport>(context);
}
