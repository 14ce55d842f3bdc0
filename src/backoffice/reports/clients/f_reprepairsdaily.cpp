/*
 * Lists the repairs of each day of the period at one place and puts a summary of counts and money
 * above the grid. The place chosen in the combo box is held as FStorage and FCashdesk, which feed
 * both the grid's query and the separate count query. OpenDeclared sets the place and today's date
 * before the base class opens the data; a later choice goes through cmbStoragesChange and Reread.
 * ShowDaySummary adds up the grid's own rows, so it has to run after they have been read.
 */
#include "f_reprepairsdaily.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_placeslist.h"
#include "u_reportsql.h"

namespace {

// The footer is off unless asked for; of the three money columns only REPAIR_SLL_SUMM asks for a
// sum.
TColumnDecl DailyMoney(const char* field, const char* caption,
                       TColumnFooter footer = TColumnFooter::None) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Format = "#,##0.00",
          .Footer = footer};
}

// The day report of each day of the period (a day without repairs adds no row).
const QString kDailyReport = QStringLiteral(
    "select R.* from REPAIR_DAYS(:REPORT_DATE, :STOP_DATE) D "
    "left join GET_REPAIRREPORT(:CACHEDESK, :STORAGE, D.REPORT_DAY) R on 1 = 1 where "
    "R.REPAIR_NUMBER is not null");
// Sums without a "group by" give exactly one row, even for a period with no repairs, so the reader
// needs no check for an empty result. sum skips nulls and coalesce covers the case of nothing but
// nulls: days with 2, null and 1 paid give 3, and all nulls give 0.
const QString kDailyCounts = QStringLiteral(
    "select coalesce(sum(C.PAID), 0), coalesce(sum(C.FREE), 0), coalesce(sum(C.REFUSED), 0), "
    "coalesce(sum(C.GIVEN_OUT), 0) "
    "from REPAIR_DAYS(:REPORT_DATE, :STOP_DATE) D left join GET_REPAIRCOUNTS(:CACHEDESK, :STORAGE, "
    "D.REPORT_DAY) C on 1 = 1");

}  // namespace

// fdsCounts is declared with its statement but has no entry in Sources; ShowDaySummary runs the
// same kDailyCounts text through a query of its own. CACHEDESK and STORAGE are Own because they
// come from the combo box, the dates from the period editors.
const TReportDecl& TfrmRpRepairsDaily::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpRepairsDaily"),
           .DocumentType = 47,
           .Title = QStringLiteral("Денний звіт про ремонтні роботи"),
           .DataSets = {{.Name = QStringLiteral("fdsReport"), .SelectSQL = kDailyReport},
                        StatementDecl("fdsCounts", kDailyCounts)},
           .Grids =
               {{.Name = QStringLiteral("edbReport"),
                 .DataSet = QStringLiteral("fdsReport"),
                 .Columns =
                     {{.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 200},
                      {.Field = "TOVAR_SERIAL", .Caption = "Серійний номер", .Width = 120},
                      {.Field = "TOVAR_AMOUNT",
                       .Caption = "Кількість",
                       .DefaultVisible = false,
                       .Format = "0.000"},
                      {.Field = "TOVAR_OWNER", .Caption = "Власник", .Width = 160},
                      DailyMoney("REPAIR_INC_SUMM", "Собівартість"),
                      DailyMoney("REPAIR_OUT_SUMM", "Вартість"),
                      DailyMoney("REPAIR_SLL_SUMM", "Оплачено", TColumnFooter::Sum),
                      {.Field = "REPAIR_OPERATOR", .Caption = "Оператор", .Width = 140},
                      {.Field = "REPAIR_RESULT", .Caption = "Результат", .Width = 64 * 3}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsReport"),
                   .Bindings = {{QStringLiteral("REPORT_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate},
                                {QStringLiteral("CACHEDESK"), TReportInput::Own},
                                {QStringLiteral("STORAGE"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsReport")}},
      .ActionName = QStringLiteral("mniRepDailyrepairs"),
      .Caption = QStringLiteral("Звіт про проведені роботи: данний")};
  return decl;
}

TfrmRpRepairsDaily::TfrmRpRepairsDaily(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsReport = DeclaredDataSet(QStringLiteral("fdsReport"));
  edbReport = DeclaredGrid(QStringLiteral("edbReport"));
  lblResults = new QLabel(QStringLiteral("Зведені результати"), ContentArea());
  lblResults->setObjectName(QStringLiteral("lblResults"));
  // Only a box layout can take a widget at a given position; there the summary goes above the
  // grid, while in another kind of layout it is simply added.
  if (auto* box = qobject_cast<QVBoxLayout*>(ContentArea()->layout()))
    box->insertWidget(0, lblResults);
  else
    ContentArea()->layout()->addWidget(lblResults);
  auto* label = new QLabel(QStringLiteral("Виберіть відділ"), pnlBottom);
  cmbPlaces = new QComboBox(pnlBottom);
  cmbPlaces->setObjectName(QStringLiteral("cmbStorages"));
  cmbPlaces->setEditable(false);
  cmbPlaces->setMinimumContentsLength(24);
  // Positions 0 and 1 put the caption and the list ahead of what the bottom panel already holds.
  BottomLayout->insertWidget(0, label);
  BottomLayout->insertWidget(1, cmbPlaces);
  // Changes of index before the window is open are ignored, since OpenDeclared works out the
  // filter itself.
  connect(cmbPlaces, &QComboBox::currentIndexChanged, this, [this] {
    if (Opened()) cmbStoragesChange();
  });
}

void TfrmRpRepairsDaily::OpenDeclared() {
  // The list has to be filled before a place can be looked up in it, and the base call at the end
  // must stay last, because opening the data reads the place and the dates set here.
  FillPlaces(cmbPlaces, Context().Database, Context().Read);
  {
    // The place this computer hands repairs back in: its cash desk, else its storage; only a
    // computer with neither listed takes the tree's second place.
    const QSignalBlocker block(cmbPlaces);
    const TSession* session = Context().Main ? &Context().Main->Session() : nullptr;
    // A negative result means the place is not in the list, and the next choice is tried. Without
    // a main window there is no session, so both lookups are skipped.
    int at = session ? FindCashdeskPlace(cmbPlaces, session->CachedeskID()) : -1;
    if (at < 0 && session) at = FindStoragePlace(cmbPlaces, session->StorageID());
    // With three or more entries index 2 is taken; with one or two, index 0.
    if (at < 0) at = cmbPlaces->count() >= 3 ? 2 : 0;
    cmbPlaces->setCurrentIndex(at);
  }
  // The blocked signal means cmbStoragesChange didn't run, so the filter is taken from the chosen
  // entry here.
  const TPlaceFilter f =
      PlaceFilterAt(cmbPlaces, cmbPlaces->currentIndex(), Context().Database, Context().Read);
  FStorage = f.Storage;
  // A place of the Storage kind passes an empty cash desk, so the storage alone narrows the rows;
  // for other kinds the cash desk of the entry is passed too.
  FCashdesk = f.Kind == TPlaceKind::Storage ? QVariant() : QVariant(f.Cashdesk);
  for (QDateEdit* edit : {edtStart, edtStop}) {
    // Blocking keeps each of the two edits from announcing a change while the period is still half
    // set. The report thus opens on a single day, today.
    const QSignalBlocker block(edit);
    edit->setDate(QDate::currentDate());
  }
  TfrmReport::OpenDeclared();
}

QVariant TfrmRpRepairsDaily::OwnInput(const QString&, const QString& param) const {
  // Only STORAGE and CACHEDESK are bound as Own, so whatever isn't STORAGE is the cash desk.
  return param == QLatin1String("STORAGE") ? FStorage : FCashdesk;
}

void TfrmRpRepairsDaily::cmbStoragesChange() {
  // The same derivation as in OpenDeclared; a change to one has to be made in the other, or the
  // first reading and later ones would filter differently.
  const TPlaceFilter f =
      PlaceFilterAt(cmbPlaces, cmbPlaces->currentIndex(), Context().Database, Context().Read);
  FStorage = f.Storage;
  // A department's every cash desk.
  FCashdesk = f.Kind == TPlaceKind::Storage ? QVariant() : QVariant(f.Cashdesk);
  // Both fields must be set by now, as Reread fetches them through OwnInput.
  Reread();
}

void TfrmRpRepairsDaily::ShowDaySummary() {
  // The same department and days as the grid, so the counts and the sum agree with it.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(kDailyCounts);
  // These four must stay in step with the bindings of fdsReport: the period's dates and the same
  // two fields that OwnInput returns.
  q.SetParams({{QStringLiteral("REPORT_DATE"), StartDate()},
               {QStringLiteral("STOP_DATE"), StopDate()},
               {QStringLiteral("CACHEDESK"), FCashdesk},
               {QStringLiteral("STORAGE"), FStorage}});
  q.ExecQuery();
  // Read by position, in the order of the select list in kDailyCounts: paid, free, refused, given
  // out. Reordering that list would put the figures under the wrong captions.
  const int paid = q.Field(0).Value().toInt(), free = q.Field(1).Value().toInt(),
            refused = q.Field(2).Value().toInt(), given = q.Field(3).Value().toInt();
  q.Close();
  TDecimal sum;
  if (fdsReport->Active()) {
    // Fetched to the end first, so the sum covers the whole period and not just the rows the grid
    // has loaded.
    fdsReport->FetchAll();
    const int f = fdsReport->FieldIndex(QStringLiteral("REPAIR_SLL_SUMM"));
    for (int row = 0; row < fdsReport->RecordCount(); ++row)
      sum += DecimalOf(fdsReport->Value(row, f));
  }
  const QString crlf = QStringLiteral("\r\n");
  // Each line fills its own %1 before the lines are joined, so the marks can't get mixed up. The
  // sum is written with two decimals: 350 appears as 350.00.
  lblResults->setText(QStringLiteral("Всього за день оплачено телефонів:\t%1").arg(paid) + crlf +
                      QStringLiteral("Безкоштовно видано телефонів за день:\t%1").arg(free) + crlf +
                      QStringLiteral("Всього за день відхилено телефонів:\t%1").arg(refused) +
                      crlf + QStringLiteral("Всього за день видано телефонів:\t%1").arg(given) +
                      crlf + QStringLiteral("Сума за день:\t\t\t\t%1 грн.").arg(sum.ToString(2)));
}
