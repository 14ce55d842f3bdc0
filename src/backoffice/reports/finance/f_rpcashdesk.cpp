/*
 * Declares and runs a cash report for a single day, with a combo box that lists storages and cash
 * desks together. Opening fills the combo, sets both ends of the period to today and hands over to
 * the base class; afterwards a change of place or period rereads an open report. Parameters that
 * the declaration marks as Own are answered by OwnInput, which translates the current combo entry
 * through PlaceInputs. The combo must therefore be filled before the base class opens the data
 * sets.
 */
#include "f_rpcashdesk.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "u_fbdataset.h"
#include "u_fbquery.h"

namespace {
// Storages and cash desks are numbered separately, so the join leaves out rows of type 1:
// otherwise storage 3 would pick up the STORAGE_ID of cash desk 3. The left join keeps the
// storages in the result, with a null STORAGE_ID.
const QString kCashPlaces = QStringLiteral(
    "select P.PLACE_TYPE, P.PLACE_ID, P.PLACE_NAME, K.STORAGE_ID from GET_PLACES_TREE(null) P "
    "left join R_CACHEDESKS K on P.PLACE_TYPE <> 1 and K.ID = P.PLACE_ID");
// Qt::UserRole itself is taken by the id that addItem stores, so the extra roles start one above
// it.
constexpr int kPlaceTypeRole = Qt::UserRole + 1;
constexpr int kPlaceStorageRole = Qt::UserRole + 2;

// Also used for the quantity column, which is therefore shown with two decimals like the amounts.
TColumnDecl CashMoney(const char* field, const char* caption, bool shown = true) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = shown,
          .Format = "#,##0.00"};
}
}  // namespace

// The two procedures name the same inputs differently (CASHDESK and CACHEDESK_ID, STORAGE and
// STORAGE_ID), and each binding must match its own statement. REP_DATE is bound to the period's
// start, while REPORT_DATE is Own because OwnInput supplies it as text.
const TReportDecl& TfrmRpCashdesk::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpCashdesk"),
           .DocumentType = 17,
           .Title = QStringLiteral("Касовий звіт"),
           .DataSets =
               {{.Name = QStringLiteral("fdsTotal"),
                 .SelectSQL = QStringLiteral(
                     "select * from GET_CASHREPORT_SUMMARY(:REP_DATE, :STORAGE, :CASHDESK)")},
                {.Name = QStringLiteral("fdsDetailed"),
                 .SelectSQL = QStringLiteral("select * from GET_CASHREPORT_UNION(:CACHEDESK_ID, "
                                             ":STORAGE_ID, :REPORT_DATE)")},
                StatementDecl("fdsPlaces", kCashPlaces)},
           .Grids =
               {{.Name = QStringLiteral("edbTotal"),
                 .DataSet = QStringLiteral("fdsTotal"),
                 .Columns = {{.Field = "OUT_NAME", .Caption = "Опис", .Width = 260},
                             CashMoney("OUT_SUMM", "Сума")}},
                {.Name = QStringLiteral("edbDetailed"),
                 .DataSet = QStringLiteral("fdsDetailed"),
                 .Columns =
                     {{.Field = "GROUP_ID", .Caption = "ІД групи", .DefaultVisible = false},
                      {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 240},
                      CashMoney("TOVAR_PRICE", "Ціна"),
                      CashMoney("TOVAR_AMOUNT", "Кількість"),
                      CashMoney("TOVAR_SUMM", "Сума"),
                      CashMoney("TOVAR_REDC", "Знижка", false),
                      {.Field = "TOVAR_STORAGE", .Caption = "Місце продажу", .Width = 160},
                      {.Field = "TOVAR_CACHEDESK", .Caption = "Каса", .DefaultVisible = false},
                      {.Field = "OPERATOR_ID", .Caption = "ІД оператора", .DefaultVisible = false},
                      {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 160}}}}},
      // The summary first, then the detail, both fetched whole.
      .Sources = {{.DataSet = QStringLiteral("fdsTotal"),
                   .Bindings = {{QStringLiteral("REP_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STORAGE"), TReportInput::Own},
                                {QStringLiteral("CASHDESK"), TReportInput::Own}}},
                  {.DataSet = QStringLiteral("fdsDetailed"),
                   .Bindings = {{QStringLiteral("CACHEDESK_ID"), TReportInput::Own},
                                {QStringLiteral("STORAGE_ID"), TReportInput::Own},
                                {QStringLiteral("REPORT_DATE"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsDetailed")},
                {TReportRole::Filtered, QStringLiteral("fdsTotal")}},
      .Buttons = {{.Name = "btnHistory",
                   .Caption = "Історія документів",
                   .Action = TReportAction::GoodsHistory,
                   .Grid = "edbDetailed",
                   .IdField = "TOVAR_ID",
                   .NameField = "TOVAR_NAME"}},
      .ActionName = QStringLiteral("mniRepCashDesk"),
      .Caption = QStringLiteral("Касовий звіт")};
  return decl;
}

TfrmRpCashdesk::TfrmRpCashdesk(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsTotal = DeclaredDataSet(QStringLiteral("fdsTotal"));
  fdsDetailed = DeclaredDataSet(QStringLiteral("fdsDetailed"));
  cmbPlaces = new QComboBox(pnlBottom);
  cmbPlaces->setObjectName(QStringLiteral("cmbStorages"));
  cmbPlaces->setEditable(false);
  BottomLayout->insertWidget(0, cmbPlaces);
  // A choice made before the report is open reads nothing; the opening itself picks up whatever
  // entry is current then.
  connect(cmbPlaces, &QComboBox::currentIndexChanged, this, [this] {
    if (Opened()) Reread();
  });
}

// Entry 0 means all departments: it carries id 0 and no type or storage, which PlaceInputs relies
// on. The other entries keep the order in which the procedure returns them.
void TfrmRpCashdesk::FillPlaces() {
  // Clearing and refilling move the current index; without the blocker an open report would be
  // reread from a half-filled list.
  const QSignalBlocker block(cmbPlaces);
  cmbPlaces->clear();
  cmbPlaces->addItem(QStringLiteral("Всі відділи"), 0);
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(kCashPlaces);
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const int type = q.Value(QStringLiteral("PLACE_TYPE")).toInt();
    const QString name = q.Value(QStringLiteral("PLACE_NAME")).toString();
    cmbPlaces->addItem(type == 1 ? name : QStringLiteral("    ") + name,
                       q.Value(QStringLiteral("PLACE_ID")).toInt());
    const int at = cmbPlaces->count() - 1;
    cmbPlaces->setItemData(at, type, kPlaceTypeRole);
    // Stored as the raw variant, so that a null storage stays null and PlaceInputs can tell it
    // from 0.
    cmbPlaces->setItemData(at, q.Value(QStringLiteral("STORAGE_ID")), kPlaceStorageRole);
  }
  q.Close();
  cmbPlaces->setCurrentIndex(0);
}

// The places come first, because the reading started by the base class asks OwnInput for the
// current entry.
void TfrmRpCashdesk::OpenDeclared() {
  FillPlaces();
  const QDate today = QDate::currentDate();
  SetStartDate(today);
  SetStopDate(today);
  TfrmReport::OpenDeclared();
}

void TfrmRpCashdesk::PeriodChanged() {
  if (Opened()) Reread();
}

// The search starts at 1 to skip the entry for all departments, and it checks the type as well as
// the id, since a cash desk may have the same number as a storage. If the storage is already
// current, the index does not change and no reread follows.
void TfrmRpCashdesk::SetStorage(int id) {
  for (int at = 1; at < cmbPlaces->count(); ++at) {
    if (cmbPlaces->itemData(at, kPlaceTypeRole).toInt() == 1 &&
        cmbPlaces->itemData(at).toInt() == id) {
      cmbPlaces->setCurrentIndex(at);  // re-reads an open report
      return;
    }
  }
}

// For storage 3 the detail gets 3 and 0, and the summary 3 and null. For cash desk 7 in storage 3
// the detail gets 3 and 7, and so does the summary. For all departments the detail gets zeros and
// the summary nulls.
TfrmRpCashdesk::TPlaceInputs TfrmRpCashdesk::PlaceInputs() const {
  TPlaceInputs in;
  const int at = cmbPlaces->currentIndex();
  // An empty combo has index -1 and is treated like entry 0, so both yield the defaults.
  const int id = at > 0 ? cmbPlaces->itemData(at).toInt() : 0;
  if (id == 0) return in;
  if (cmbPlaces->itemData(at, kPlaceTypeRole).toInt() == 1) {
    in.DetailStorage = id;
    in.Storage = id;
    return in;
  }
  // A cash desk reports within its own storage.
  const QVariant storage = cmbPlaces->itemData(at, kPlaceStorageRole);
  // A desk without a storage gives 0 to the detail but null to the summary, in keeping with how
  // each marks a missing value.
  in.DetailStorage = storage.toInt();
  in.DetailCashdesk = id;
  in.Storage = storage.isNull() ? QVariant() : QVariant(storage.toInt());
  in.Cashdesk = id;
  return in;
}

// The data set name can be ignored because the two statements share no parameter name. Any name
// not matched here receives the date, so a new Own parameter needs its own test above the last
// line.
QVariant TfrmRpCashdesk::OwnInput(const QString&, const QString& param) const {
  const TPlaceInputs in = PlaceInputs();
  if (param == QLatin1String("STORAGE_ID")) return in.DetailStorage;
  if (param == QLatin1String("CACHEDESK_ID")) return in.DetailCashdesk;
  if (param == QLatin1String("STORAGE")) return in.Storage;
  if (param == QLatin1String("CASHDESK")) return in.Cashdesk;
  // The procedure takes the day as text.
  return StartDate().toString(QStringLiteral("yyyy-MM-dd"));
}
