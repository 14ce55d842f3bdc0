/*
 * Declares a report that reads one period in two shapes: a list of shifts for the grid and for
 * printing, and a cross table. The cross table has no grid; the constructor wraps its data set in
 * a model, which FilteredDS hands out.
 */
#include "f_worktimes.h"

#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace {

// One set of bindings for both queries, so the list and the cross table cannot be given different
// dates.
QList<TReportBinding> WorkPeriod() {
  return {{QStringLiteral("START_DATE"), TReportInput::StartDate},
          {QStringLiteral("STOP_DATE"), TReportInput::StopDate}};
}

}  // namespace

// fdsCrossTab has its own entry in Sources although no grid shows it, because its query takes the
// two dates as well.
const TReportDecl& TfrmWorkTimesReport::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmWorkTimesReport"),
           .DocumentType = 31,
           .Title = QStringLiteral("Звіт про робочий час працівників"),
           .DataSets = {{.Name = QStringLiteral("fdsWorkTimes"),
                         .SelectSQL = QStringLiteral(
                             "select * from SELECT_WORKTIMES(:START_DATE, :STOP_DATE)")},
                        {.Name = QStringLiteral("fdsCrossTab"),
                         .SelectSQL = QStringLiteral(
                             "select * from SELECT_WORKTIMES_CROSSTAB(:START_DATE, :STOP_DATE)")}},
           .Grids =
               {{.Name = QStringLiteral("edbWorkTimes"),
                 .DataSet = QStringLiteral("fdsWorkTimes"),
                 .Columns =
                     {{.Field = "WORKER_ID", .Caption = "ІД працівника", .DefaultVisible = false},
                      {.Field = "WORKER_NAME", .Caption = "Працівник", .Width = 200},
                      {.Field = "WORKER_DATE", .Caption = "Дата"},
                      {.Field = "TIME_START", .Caption = "Початок роботи", .Format = "hh:mm"},
                      {.Field = "TIME_STOP", .Caption = "Кінець роботи", .Format = "hh:mm"},
                      {.Field = "TIME_TOTAL", .Caption = "Всього", .Format = "hh"},
                      {.Field = "HOURS_TOTAL", .Caption = "Всього годин"}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsWorkTimes"), .Bindings = WorkPeriod()},
                  {.DataSet = QStringLiteral("fdsCrossTab"), .Bindings = WorkPeriod()}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsWorkTimes")}},
      .ActionName = QStringLiteral("wniRepWorktimes"),
      .Caption = QStringLiteral("Звіт про робочий час працівників")};
  return decl;
}

TfrmWorkTimesReport::TfrmWorkTimesReport(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsWorkTimes = DeclaredDataSet(QStringLiteral("fdsWorkTimes"));
  fdsCrossTab = DeclaredDataSet(QStringLiteral("fdsCrossTab"));
  edbWorkTimes = DeclaredGrid(QStringLiteral("edbWorkTimes"));
  // The model is a child of the window and is deleted with it. It needs fdsCrossTab, which is null
  // until it has been looked up by name, so this step has to follow the lookup.
  FCrossTabModel = new TFbDataSetModel(fdsCrossTab, this);
}

// Ownership stays with the window, so a caller must not delete the model or use it after the
// window is gone.
QAbstractItemModel* TfrmWorkTimesReport::FilteredDS() const { return FCrossTabModel; }
