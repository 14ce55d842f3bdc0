/*
 * Shows one cafe's figures for a single day and lets the user hand over the cash and close that
 * day. The day is StartDate() and the cafe comes from the main window's session; both go as
 * parameters to a stored procedure whose rows fill the grid. Opening the dataset also sets DaySumm
 * through an AfterOpen handler, and the later handover dialog starts from that sum. A change of
 * period or a reload goes through Reopen, which reads the report, the shift status and the count
 * of alarming orders again, so the three describe the same day.
 */
#include "f_repcaffeeday.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "cash/d_passcash.h"
#include "d_warnchecks.h"
#include "main/f_parentmain.h"
#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// A row whose P_SUMM is null does not count as a handover, so the day still shows as open.
const QString kShiftStatus = QStringLiteral(
    "select count(*) from S_CASH where P_STORAGE = :P_STORAGE and P_DATE = :P_DATE and P_SUMM is "
    "not null");
const QString kCloseDay = QStringLiteral("execute procedure CBR_CLOSE_DAY (:DAY_DATE, :CAFFEE_ID)");

}  // namespace

// The parameter names in the SQL must match the strings passed to SetParam in InitializeForm and
// Reopen.
const TListWindowDecl& TfrmRpCaffeeDay::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRpCaffeeDay"),
      .DocumentType = 43,
      .Title = QStringLiteral("Звіт по кав'ярні за день"),
      .DataSets = {{.Name = QStringLiteral("fdsReport"),
                    .SelectSQL =
                        QStringLiteral("select OUT_STR, OUT_AMN, OUT_MON from "
                                       "CBR_GET_DAILYREPORT_GENERAL(:REPORT_DATE, :CAFFEE_ID)")}},
      .Grids = {
          {.Name = QStringLiteral("edbReport"),
           .DataSet = QStringLiteral("fdsReport"),
           .Columns = {{.Field = "OUT_STR", .Caption = "Показник", .Width = 300},
                       {.Field = "OUT_AMN", .Caption = "Кількість", .Width = 90, .Format = "0.###"},
                       {.Field = "OUT_MON", .Caption = "Ціна", .Width = 100, .Format = "0.00"}}}}};
  return decl;
}

// Adds to the window's declaration the statements it runs outside its dataset. The count text is
// built again in UpdateWarnButton, so change both together.
const TListWindowDecl& TfrmRpCaffeeDay::RegistryDecl() {
  static const TListWindowDecl decl = Cafe::WithCommands(
      Decl(),
      {{"fqShiftStatus", kShiftStatus},
       {"fqWarnCount", "select count(*) from (" + TdlgWarnChecks::AlarmingOrdersSQL() + ")"},
       {"fqCloseDay", kCloseDay}});
  return decl;
}

TfrmRpCaffeeDay::TfrmRpCaffeeDay(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Must come before the lookups below, which find the dataset and grid by their declared names.
  Declare(Decl());
  fdsReport = DeclaredDataSet(QStringLiteral("fdsReport"));
  edbReport = DeclaredGrid(QStringLiteral("edbReport"));
  auto* panel = new QWidget(ContentArea());
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  edbReport->setParent(panel);
  layout->addWidget(edbReport, 1);
  auto* bar = new QHBoxLayout;
  lblStatus = new QLabel(QStringLiteral("Статус зміни"), panel);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  bar->addWidget(lblStatus);
  bar->addStretch();
  // Each entry's Button names the member that receives the created button; UpdateWarnButton relies
  // on btnWarnChecks being set this way.
  static const TCommand<TfrmRpCaffeeDay> kCommands[] = {
      {.Name = "btnWarnChecks",
       .Hint = "Тривожні чеки",
       .Click = &TfrmRpCaffeeDay::btnWarnChecksClick,
       .Button = &TfrmRpCaffeeDay::btnWarnChecks},
      {.Name = "btnClose",
       .Hint = "Закрити зміну",
       .Click = &TfrmRpCaffeeDay::btnCloseClick,
       .Button = &TfrmRpCaffeeDay::btnClose},
  };
  AddCommandButtons<TfrmRpCaffeeDay>(this, panel, bar, kCommands,
                                     {.Style = Qt::ToolButtonTextOnly});
  layout->addLayout(bar);
  ContentArea()->layout()->addWidget(panel);
  // The sum follows every reading of the report, the reload command's included.
  fdsReport->AfterOpen.Add([this](TFbDataSet& ds) {
    // Zeroed first so that an empty report cannot keep the sum of the day shown before.
    DaySumm = TDecimal();
    // Fetches a row only when none is loaded yet; the money is then read from the row the dataset
    // stands on after opening.
    if (ds.RecordCount() > 0 || ds.FetchMore(1) > 0)
      DaySumm = ds.Field(ds.FieldIndex(QStringLiteral("OUT_MON"))).AsDecimal();
    ds.First();
  });
}

// Gives 0 when the context has no main window.
int TfrmRpCaffeeDay::CafeID() const {
  return Context().Main ? Context().Main->Session().StorageID() : 0;
}

void TfrmRpCaffeeDay::InitializeForm() {
  // Both parameters are set before the base class initializes, so the dataset has them whenever it
  // is first opened.
  fdsReport->SetParam(QStringLiteral("REPORT_DATE"), QDate::currentDate());
  fdsReport->SetParam(QStringLiteral("CAFFEE_ID"), CafeID());
  TfrmParentChild::InitializeForm();
  // The report opens on today, whatever the work period.
  SetStartDate(QDate::currentDate());
  // Skipped when the dataset is already active by now, which avoids a second reading.
  if (!fdsReport->Active()) fdsReport->Open();
  fdsReport->FetchAll();
  UpdateShiftStatus();
  UpdateWarnButton();
}

// Closes the dataset, sets the new day and cafe, then opens it, which also renews DaySumm. The
// form settings are saved before the rows go and restored once everything is read again.
void TfrmRpCaffeeDay::Reopen() {
  SaveFormSettings();
  fdsReport->Close();
  fdsReport->SetParam(QStringLiteral("REPORT_DATE"), StartDate());
  fdsReport->SetParam(QStringLiteral("CAFFEE_ID"), CafeID());
  fdsReport->Open();
  fdsReport->FetchAll();
  UpdateShiftStatus();
  UpdateWarnButton();
  ReloadFormSettings();
}

void TfrmRpCaffeeDay::PeriodChanged() {
  // The report of the period's first day; its end plays no part.
  if (fdsReport->Active()) Reopen();
}

void TfrmRpCaffeeDay::ReloadForm() {
  if (fdsReport->Active()) Reopen();
}

QAbstractItemModel* TfrmRpCaffeeDay::PrintingDS() const { return edbReport->Model(); }

// One matching row or more marks the day closed: a count of 1 gives the closed text in the normal
// colour, 0 the open text in red.
void TfrmRpCaffeeDay::UpdateShiftStatus() {
  const int handed = TFbQuery::SelectValue(Context().Database, Context().Read, kShiftStatus,
                                           {{QStringLiteral("P_STORAGE"), CafeID()},
                                            {QStringLiteral("P_DATE"), StartDate()}})
                         .toInt();
  FDayClosed = handed > 0;
  lblStatus->setText(FDayClosed ? QStringLiteral("Зміну закрито")
                                : QStringLiteral("Зміна не закрита"));
  QPalette palette = lblStatus->palette();
  // The normal colour is taken from the form's palette, as the label's own may still hold the red
  // of an earlier call.
  palette.setColor(QPalette::WindowText,
                   FDayClosed ? this->palette().color(QPalette::WindowText) : QColor(Qt::red));
  lblStatus->setPalette(palette);
}

// Wraps the dialog's own query in a count, so the button is enabled just when that query finds
// orders for the day.
void TfrmRpCaffeeDay::UpdateWarnButton() {
  const int count =
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            "select count(*) from (" + TdlgWarnChecks::AlarmingOrdersSQL() + ")",
                            {{QStringLiteral("CHECK_DATE"), StartDate()}})
          .toInt();
  btnWarnChecks->setEnabled(count > 0);
}

void TfrmRpCaffeeDay::btnWarnChecksClick() {
  TdlgWarnChecks* dialog = dlgWarnChecks(Context());
  dialog->SetCheckDate(StartDate());
  dialog->ShowModal();
}

void TfrmRpCaffeeDay::btnCloseClick() {
  // The flag dates from the last refresh, and a handover may have been recorded since, so it is
  // read again before deciding.
  UpdateShiftStatus();
  // A day is closed once: a second handover would replace the first and close nothing new.
  if (FDayClosed) {
    ShowWarning(QStringLiteral("Зміну за %1 вже закрито.")
                    .arg(StartDate().toString(QStringLiteral("dd.MM.yyyy"))),
                this);
    return;
  }
  TdlgPassCash* pass = dlgPassCash(Context());
  pass->SetPassSumm(DaySumm);
  pass->SetRestSumm(TDecimal());
  pass->SetReportDate(StartDate());
  // Any result other than mrOk leaves before the closing procedure runs.
  if (pass->ShowModal() != mrOk) return;
  // Closes the date the loaded report was read with, taken from the dataset's parameter.
  const TFbExecResult r = Context().Database->Execute(
      kCloseDay, {{QStringLiteral("DAY_DATE"), fdsReport->Param(QStringLiteral("REPORT_DATE"))},
                  {QStringLiteral("CAFFEE_ID"), CafeID()}});
  if (!r.Ok()) ShowError(QStringLiteral("Зміну не закрито: ") + r.UserMessage(), this);
  // Read again after success and failure alike, so the label follows the database and not the
  // outcome of the call.
  UpdateShiftStatus();
}
