/*
 * Lists cash figures for a period, narrowed by a storage and a cash desk that the window keeps
 * itself. The place list, SetStorage and the start of the window all write the pair FStorage and
 * FCashdesk; OwnInput hands the pair to the statement whenever its inputs are bound. Whoever
 * changes the pair must therefore do so before the re-read. A click on a cell button leaves the
 * window and opens another document for the day and storage of that row.
 */
#include "f_cashperiod.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_placeslist.h"

namespace {

// Field names are plain ASCII, while the captions are Ukrainian literals and have to be decoded as
// UTF-8.
TColumnDecl CashMoney(const char* field, const char* caption, bool visible) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = visible,
          .Format = "#,##0.00"};
}

}  // namespace

// The binding names must equal the parameters in the statement. STORAGE and CASHDESK are Own
// inputs because one list entry decides both, which the base's storage list with its single id
// cannot express. TOTAL_SUM carries the cell button although the column is declared hidden by
// default.
const TReportDecl& TfrmRpCashPeriod::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpCashPeriod"),
           .DocumentType = 29,
           .Title = QStringLiteral("Касовий звіт за період"),
           .DataSets = {{.Name = QStringLiteral("fdsReport"),
                         .SelectSQL =
                             QStringLiteral("select * from GET_CASHREPORT_GENERAL(:START_DATE, "
                                            ":STOP_DATE, :STORAGE, :CASHDESK)")}},
           .Grids =
               {{.Name = QStringLiteral("edbReport"),
                 .DataSet = QStringLiteral("fdsReport"),
                 .Columns =
                     {{.Field = "STORAGE_ID", .Caption = "ІД складу", .DefaultVisible = false},
                      {.Field = "STORAGE_NAME", .Caption = "Склад", .Width = 32 * 7},
                      {.Field = "CASHDESK_ID", .Caption = "ІД каси", .DefaultVisible = false},
                      {.Field = "CASHDESK_NAME",
                       .Caption = "Каса",
                       .Width = 32 * 7,
                       .DefaultVisible = false},
                      {.Field = "DOC_DATE", .Caption = "Дата"},
                      {.Field = "CHECK_COUNT", .Caption = "К-ть чеків"},
                      CashMoney("TOTAL_SUM", "Всього", false),
                      CashMoney("PRICE_SUM", "Виручка за день", true),
                      CashMoney("REDUCE_SUM", "Сума знижок", true),
                      CashMoney("CASHE_SUMM", "Здано за день", true),
                      CashMoney("REST_SUMM", "Залишено на завтра", false),
                      CashMoney("INC_MONEY", "Прихід готівки", true),
                      CashMoney("OUT_MONEY", "Розхід готівки", true),
                      CashMoney("INC_SUMM", "Сума в прихід.цінах", false),
                      CashMoney("YIELD_SUMM", "Дохід", true),
                      CashMoney("RCPT_CASH", "Готівкові чеки", false),
                      CashMoney("RCPT_CARD", "Термінал", false),
                      CashMoney("FISCAL_CASH", "Фіскальна готівка", false),
                      CashMoney("FISCAL_CARD", "Фіскальний термінал", false)}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsReport"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate},
                                {QStringLiteral("STORAGE"), TReportInput::Own},
                                {QStringLiteral("CASHDESK"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsReport")}},
      .ButtonColumns = {{QStringLiteral("edbReport"), QStringLiteral("TOTAL_SUM")}},
      .ActionName = QStringLiteral("mniRepCashPeriod"),
      .Caption = QStringLiteral("Касовий звіт за період")};
  return decl;
}

TfrmRpCashPeriod::TfrmRpCashPeriod(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsReport = DeclaredDataSet(QStringLiteral("fdsReport"));
  edbReport = DeclaredGrid(QStringLiteral("edbReport"));
  auto* label = new QLabel(QStringLiteral("Відділ"), pnlBottom);
  cmbPlaces = new QComboBox(pnlBottom);
  cmbPlaces->setObjectName(QStringLiteral("cmbPlaces"));
  cmbPlaces->setEditable(false);
  cmbPlaces->setMinimumContentsLength(24);
  // Positions 0 and 1 put the label and the list ahead of whatever the base has already placed in
  // the bottom row.
  BottomLayout->insertWidget(0, label);
  BottomLayout->insertWidget(1, cmbPlaces);
  // Filling the list can also move its current index. The Opened() test drops changes that arrive
  // before the window has opened, so they start no re-read.
  connect(cmbPlaces, &QComboBox::currentIndexChanged, this, [this] {
    if (Opened()) cmbPlacesChange();
  });
}

void TfrmRpCashPeriod::OpenDeclared() {
  FillPlaces(cmbPlaces, Context().Database, Context().Read);
  // Both filters are reset after the list is filled and before the base opens the source, because
  // the opening binds them through OwnInput.
  FStorage = 0;
  FCashdesk = 0;
  TfrmReport::OpenDeclared();
}

// Every parameter other than STORAGE receives the cash desk, so a further Own binding would need a
// branch of its own here.
QVariant TfrmRpCashPeriod::OwnInput(const QString&, const QString& param) const {
  return param == QLatin1String("STORAGE") ? FStorage : FCashdesk;
}

void TfrmRpCashPeriod::cmbPlacesChange() {
  const TPlaceFilter f =
      PlaceFilterAt(cmbPlaces, cmbPlaces->currentIndex(), Context().Database, Context().Read);
  // Both halves come from the same entry and are stored before Reread, so the statement never sees
  // the storage of one place with the cash desk of another.
  FStorage = f.Storage;
  FCashdesk = f.Cashdesk;
  Reread();
}

// Call this once the window has opened: OpenDeclared sets the filter back to 0 and would discard
// an earlier choice.
void TfrmRpCashPeriod::SetStorage(int id) {
  const int at = FindStoragePlace(cmbPlaces, id);
  if (at >= 0) {
    // Without the blocker the index change would run cmbPlacesChange and read the report once
    // there and once more below.
    const QSignalBlocker block(cmbPlaces);
    cmbPlaces->setCurrentIndex(at);
  }
  // A department alone: a cash desk chosen before belongs to another storage's filter.
  FStorage = id;
  FCashdesk = 0;
  // While the list is closed only the filter changes; a later Reread binds it.
  if (fdsReport->Active()) Reread();
}

// The declaration has a single button column, so the grid and field names need no test. The row is
// checked against the open list before its values are read.
void TfrmRpCashPeriod::CellButtonClick(const QString&, const QString&, int row) {
  if (row < 0 || !fdsReport->Active() || row >= fdsReport->RecordCount()) return;
  const QDate day =
      fdsReport->Value(row, fdsReport->FieldIndex(QStringLiteral("DOC_DATE"))).toDate();
  const int storage =
      fdsReport->Value(row, fdsReport->FieldIndex(QStringLiteral("STORAGE_ID"))).toInt();
  // The day is passed as both start and stop: a row of 5 March in storage 3 opens type 17 for 5
  // March to 5 March, storage 3. The row's cash desk is not passed on. Without a main window the
  // click does nothing.
  if (TfrmParentMain* main = Context().Main) main->ShowDocument(0, 17, day, day, storage);
}
