/*
 * Lists the rests of excise goods for the chosen storage and offers the item's card, deletion,
 * document history and price history for the current row. Decl() holds the queries, columns and
 * buttons; the constructor picks up the data set and grid by the names declared there, and
 * ButtonClick() routes the buttons by name to the methods. Each of those methods first checks that
 * there is a current row and then works on that row of fdsRestExcise. The totals label is built
 * from the grid footers after a read.
 */
#include "f_restexcise.h"

#include <QLabel>

#include "d_pricehistory.h"
#include "d_tovarhistexcise.h"
#include "registry/u_shareddialogs.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "widgets/u_messages.h"

namespace {
// The aliases must match the column fields of the grid and the names used in RefreshSQL below.
// ADDON is the markup in percent: bought at 80 and sold at 100 gives 100 * 100 / 80 - 100 = 25. A
// zero purchase price yields 0 instead of a division by zero.
const char* const kExciseFields =
    "R.TOVAR_ID, R.TOVAR_CODE, R.TOVAR_NAME, R.TOVAR_SECNAME, R.TOVAR_SHORTDESC, R.TOVAR_AMOUNT, "
    "R.INC_PRICE, "
    "R.OUT_PRICE, cast(iif(R.INC_PRICE = 0, 0, R.OUT_PRICE * 100 / R.INC_PRICE - 100) as integer) "
    "as ADDON, "
    "R.INC_DATE, R.OUT_DATE, R.STOR_ID, R.STORAGE_NAME as STORAGE, R.INC_SUMM, R.OUT_SUMM, "
    "R.TERM_GOOD, R.TERM_WARN, "
    "R.CGROUP_ID as GROUP_ID, R.GROUP_NAME";

// Captions are Cyrillic and so go through fromUtf8(); field names and formats must stay plain
// Latin-1. The defaults suit a column without number format or footer.
TColumnDecl Col(const char* field, const char* caption, bool shown, int width = 90,
                const char* format = "", TColumnFooter footer = TColumnFooter::None) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Width = width,
          .DefaultVisible = shown,
          .Format = QLatin1String(format),
          .Footer = footer};
}
}  // namespace

const TReportDecl& TfrmRpRestExcise::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpRestExcise"),
           .DocumentType = 76,
           .Title = QStringLiteral("Залишки акцизного товару"),
           .DataSets =
               {{.Name = QStringLiteral("fdsRestExcise"),
                 .SelectSQL =
                     QStringLiteral("select ") + QLatin1String(kExciseFields) +
                     QStringLiteral(
                         " from SELECT_RESTS_EXCISE(:STORAGE_ID) R where not exists (select 1 "
                         "from R_TOVAR T where T.ID = R.TOVAR_ID and T.TTYPE = 3) and "
                         "@@CONDITION%1 = 1@"),
                 // Deleting marks the goods item deleted; nothing is removed.
                 .DeleteSQL =
                     QStringLiteral("update R_TOVAR set TTYPE = 3 where ID = :OLD_TOVAR_ID"),
                 .RefreshSQL = QStringLiteral(
                     "select R.TOVAR_CODE, R.TOVAR_NAME, R.TOVAR_SECNAME, R.TOVAR_SHORTDESC, "
                     "R.TOTAL_AMOUNT as TOVAR_AMOUNT, "
                     "R.INC_PRICE, R.OUT_PRICE, cast(iif(coalesce(R.INC_PRICE, 0) = 0, 0, "
                     "R.OUT_PRICE * 100 / R.INC_PRICE - 100) as integer) as ADDON, R.INC_DATE, "
                     "cast(R.TOTAL_AMOUNT * R.INC_PRICE as numeric(18, 3)) as INC_SUMM, "
                     "cast(R.TOTAL_AMOUNT * R.OUT_PRICE as numeric(18, 3)) as OUT_SUMM, "
                     "R.TERM_GOOD, R.TERM_WARN, "
                     "R.GROUP_ID, R.GROUP_NAME from SELECT_REST(:TOVAR_ID, :STOR_ID) R"),
                 .KeyField = QStringLiteral("TOVAR_ID")},
                TovarHistExciseDataSetDecl(),
                PriceHistoryDataSetDecl(),
                StatementDecl("fspPriceHistory", PriceHistoryInsertSQL())},
           .Grids =
               {{.Name = QStringLiteral("edbRestExcise"),
                 .DataSet = QStringLiteral("fdsRestExcise"),
                 .Columns =
                     {Col("TOVAR_ID", "ІД товару", false),
                      Col("TOVAR_CODE", "Код товару", true, 110),
                      Col("TOVAR_NAME", "Назва товару", true, 240),
                      Col("TOVAR_SECNAME", "Другорядна назва", false, 160),
                      Col("TOVAR_SHORTDESC", "Короткий опис", false, 160),
                      Col("TOVAR_AMOUNT", "Залишок", true, 80, "#,##0.000"),
                      Col("INC_PRICE", "Прихідна ціна", false, 90, "#,##0.00"),
                      Col("OUT_PRICE", "Продажна ціна", true, 90, "#,##0.00"),
                      Col("ADDON", "Націнка", true, 60), Col("INC_DATE", "Останній прихід", true),
                      Col("OUT_DATE", "Останній продаж", false), Col("STOR_ID", "ІД складу", false),
                      Col("STORAGE", "Розташування", true, 140),
                      Col("INC_SUMM", "Прихідна сума", false, 100, "#,##0.00", TColumnFooter::Sum),
                      Col("OUT_SUMM", "Продажна сума", true, 100, "#,##0.00", TColumnFooter::Sum),
                      Col("TERM_GOOD", "Придатний до", true),
                      Col("TERM_WARN", "Попереджувати з", false),
                      Col("GROUP_ID", "ІД групи", false),
                      Col("GROUP_NAME", "Назва групи", false, 160)}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsRestExcise"),
                   .Bindings = {{QStringLiteral("STORAGE_ID"), TReportInput::Storage}}}},
      .UpperTitles = {},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsRestExcise")}},
      .Storages = {.AllCaption = QStringLiteral("Всі склади"),
                   .SQL = QStringLiteral(
                       "select ID, coalesce(ALIAS, NAME) from R_STORAGES order by ID")},
      .Buttons = {{.Name = "btnFirst", .Caption = "Перший запис", .Action = TReportAction::First},
                  {.Name = "btnLast", .Caption = "Останній запис", .Action = TReportAction::Last},
                  {.Name = "btnEdit", .Caption = "Редагувати"},
                  {.Name = "btnDelete", .Caption = "Видалити товар"},
                  {.Name = "btnDocHistory", .Caption = "Історія документів"},
                  {.Name = "btnPriceHistory", .Caption = "Історія зміни цін"}},
      .ScanField = QStringLiteral("TOVAR_CODE"),
      .TotalsLabel = true,
      .ActionName = QStringLiteral("mniRepRestExcise"),
      .Caption = QStringLiteral("Залишки акцизного товару")};
  return decl;
}

// The lookups go by name, so renaming the data set or the grid in Decl() means renaming it here
// too.
TfrmRpRestExcise::TfrmRpRestExcise(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsRestExcise = DeclaredDataSet(QStringLiteral("fdsRestExcise"));
  edbRestExcise = DeclaredGrid(QStringLiteral("edbRestExcise"));
}

// The base runs first so that today's date is set last and stands. The list itself does not depend
// on it: STORAGE_ID is the one parameter bound for its query.
void TfrmRpRestExcise::InitializeForm() {
  TfrmReport::InitializeForm();
  SetStartDate(Clock().Now().date());
}

// With an inactive data set the label keeps its former text. The footers supply ready text, so the
// sums are not added up a second time here.
void TfrmRpRestExcise::AfterReread() {
  if (!fdsRestExcise->Active()) return;
  lblTotal->setText(QStringLiteral("Прихідна сума: %1 Продажна сума: %2")
                        .arg(edbRestExcise->FooterText(QStringLiteral("INC_SUMM")),
                             edbRestExcise->FooterText(QStringLiteral("OUT_SUMM"))));
}

// Names must equal those in Decl(). A name without a branch is ignored, which covers btnFirst and
// btnLast, as they carry their own actions.
void TfrmRpRestExcise::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnDocHistory"))
    DocHistory();
  else if (name == QLatin1String("btnPriceHistory"))
    PriceHistory();
  else if (name == QLatin1String("btnEdit"))
    EditGoods();
  else if (name == QLatin1String("btnDelete"))
    DeleteGoods();
}

// The row is checked before the question, so the user is never asked to confirm deleting nothing.
void TfrmRpRestExcise::DeleteGoods() {
  if (CurrentRow(edbRestExcise) < 0) return;
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити найменування товару з бази даних?"),
                this))
    return;
  // Runs DeleteSQL, which marks the item itself and not its rest in one storage: rows of the same
  // item in other storages also disappear on the next read.
  fdsRestExcise->Delete();
}

// The item has to be set before ShowModal(), which blocks until the dialog is closed. Focus then
// goes back to the grid so that work continues on the same row.
void TfrmRpRestExcise::DocHistory() {
  if (CurrentRow(edbRestExcise) < 0) return;
  TdlgTovarHistExcise* dlg = dlgTovarHistExcise(Context());
  dlg->SetTovarID(fdsRestExcise->FieldValue(QStringLiteral("TOVAR_ID")).toInt());
  dlg->ShowModal();
  edbRestExcise->setFocus();
}

// Hands over the data set rather than an id, unlike DocHistory(), so the current row must not be
// moved before the call.
void TfrmRpRestExcise::PriceHistory() {
  if (CurrentRow(edbRestExcise) < 0) return;
  ShowRowPriceHistory(Context(), fdsRestExcise, this);
  edbRestExcise->setFocus();
}

void TfrmRpRestExcise::EditGoods() {
  if (CurrentRow(edbRestExcise) < 0) return;
  // The goods card is a hook that may be unset; calling it empty would fail, so the user is told
  // that the card is not available.
  if (!SharedDialogs().EditGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Картка товару"));
    return;
  }
  // A false result skips the refresh, so the row is read again just when the card reports a
  // change.
  if (SharedDialogs().EditGoods(Context(),
                                fdsRestExcise->FieldValue(QStringLiteral("TOVAR_ID")).toInt()))
    fdsRestExcise->Refresh();
  edbRestExcise->setFocus();
}
