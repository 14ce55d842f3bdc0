/*
 * Shows the fiscal register's reports of a period above the sale lines booked under the chosen
 * report, and lets privileged users take a line out. The two data sets form a master and detail
 * pair, so the lines follow the current report. Deleting in the lower grid runs ConfirmRemoveSale
 * and then RemoveSale; the row is not deleted by the grid but by a stored procedure in a write
 * transaction, after which the lines are synchronised again. CellStyle compares each report's
 * total with its group sums.
 */
#include "f_repecr.h"

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

namespace {
// The line and its check are both passed; the third argument is fixed at 1.
const QString kRemoveSale =
    QStringLiteral("execute procedure ECR_REMOVE_SALE(:LINE_ID, :CHECK_ID, 1)");

TColumnDecl EcrMoney(const char* field, const char* caption, bool shown) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = shown,
          .Format = "#,##0.00"};
}
// Each column of the sales grid is built here and is read-only. The grid itself is declared with
// ReadOnly = false, so these flags are what keeps its cells from being edited.
TColumnDecl Line(const char* field, const char* caption, int width, bool shown,
                 const char* format = "") {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Width = width,
          .DefaultVisible = shown,
          .Format = QLatin1String(format),
          .ReadOnly = true};
}
// Both values pass; any other, 0 included, is refused.
bool IsAdministrator(int rights) { return rights == 3 || rights == 4; }
}  // namespace

const TReportDecl& TfrmRepECR::Decl() {
  // MAS_ID of the sales query has no binding under Sources; it belongs to the link with
  // fdsEcrReports named as Master. The left join keeps a sale line even when its goods row is
  // missing. OUT_SUMM is rounded per line: 0.335 at 9.99 is 3.34665 and shows as 3.35.
  static const TReportDecl decl{
      .Window = {.Name = QStringLiteral("frmRepECR"),
                 .DocumentType = 68,
                 .Title = QStringLiteral("Звіт по фіскальному реєстратору"),
                 .DataSets = {{.Name = QStringLiteral("fdsEcrReports"),
                               .SelectSQL = QStringLiteral(
                                   "select * from ECR_PERIOD_REPORT(:START_DATE, :STOP_DATE)")},
                              {.Name = QStringLiteral("fdsEcrSales"),
                               .SelectSQL = QStringLiteral(
                                   "select B.ID, B.CHECK_ID, C.NUMBER, C.DOC_TIME, T.NAME, "
                                   "B.AMOUNT, B.OUT_PRICE, "
                                   "cast(B.AMOUNT * B.OUT_PRICE as numeric(18, 2)) as OUT_SUMM "
                                   "from OUT_CHECKBODY B join OUT_CHECK C on C.ID = B.CHECK_ID "
                                   "left join R_TOVAR T on T.ID = B.TOVAR_ID "
                                   "where B.ECR_REPORTID = :MAS_ID order by C.DOC_TIME, B.ID"),
                               .KeyField = QStringLiteral("ID"),
                               .Master = QStringLiteral("fdsEcrReports")},
                              StatementDecl("fspRemoveSale", kRemoveSale)},
                 .Grids = {{.Name = QStringLiteral("edbEcrReports"),
                            .DataSet = QStringLiteral("fdsEcrReports"),
                            .Columns =
                                {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
                                 {.Field = "ECR_ID", .Caption = "ІД ЕККР", .DefaultVisible = false},
                                 {.Field = "REPORT_ID", .Caption = "Номер звіту"},
                                 {.Field = "REPORT_TS", .Caption = "Час здачі звіту", .Width = 140},
                                 EcrMoney("TOTAL_SUMM", "Загальна сума", true),
                                 EcrMoney("GROUP1_SUMM", "Сума по групі 1", true),
                                 EcrMoney("GROUP2_SUMM", "Сума по групі 2", false),
                                 EcrMoney("GROUP3_SUMM", "Сума по групі 3", true),
                                 EcrMoney("GROUP4_SUMM", "Сума по групі 4", true),
                                 EcrMoney("GROUP5_SUMM", "Сума по групі 5", false)}},
                           {.Name = QStringLiteral("edbEcrSales"),
                            .DataSet = QStringLiteral("fdsEcrSales"),
                            .Columns = {Line("ID", "ІД позиції", 60, false),
                                        Line("CHECK_ID", "ІД чеку", 60, false),
                                        Line("NUMBER", "Номер чеку", 90, true),
                                        Line("DOC_TIME", "Час чеку", 80, true),
                                        Line("NAME", "Назва товару", 240, true),
                                        Line("AMOUNT", "Кількість", 80, true, "#,##0.000"),
                                        Line("OUT_PRICE", "Ціна", 80, true, "#,##0.00"),
                                        Line("OUT_SUMM", "Сума", 90, true, "#,##0.00")},
                            .ReadOnly = false}}},
      .Sources = {{.DataSet = QStringLiteral("fdsEcrSales")},
                  {.DataSet = QStringLiteral("fdsEcrReports"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsEcrReports")},
                {TReportRole::Header, QStringLiteral("fdsEcrSales")}},
      .ActionName = QStringLiteral("mniRepECR"),
      .Caption = QStringLiteral("Звіт по фіскальному реєстратору")};
  return decl;
}

TfrmRepECR::TfrmRepECR(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // Both sets are kept as members, since the removal works on the lines and the colouring on the
  // reports.
  fdsEcrReports = DeclaredDataSet(QStringLiteral("fdsEcrReports"));
  fdsEcrSales = DeclaredDataSet(QStringLiteral("fdsEcrSales"));
  edbEcrSales = DeclaredGrid(QStringLiteral("edbEcrSales"));
  // The lines can only be taken out of a report, never added to one here.
  fdsEcrSales->BeforeInsert.Add([](TFbDataSet&) { throw EAbort(); });
  // The grid's delete takes the sale out of its report; the grid itself removes nothing.
  edbEcrSales->OnConfirmDelete = [this](int) {
    // The answer to the grid is false even after a successful removal, because the procedure has
    // already done the work and RemoveSale refreshes the lines itself.
    if (ConfirmRemoveSale()) RemoveSale();
    return false;
  };
}

void TfrmRepECR::InitializeForm() {
  // Set before the base class runs, so the name is in place during its initialisation.
  FDocumentName = QStringLiteral("Звіт по фіскальному реєстратору");
  TfrmReport::InitializeForm();
}

bool TfrmRepECR::ConfirmRemoveSale() {
  const TfrmParentMain* main = Context().Main;
  // Without a main window there is no session to take rights from, so the removal is refused just
  // as for an ordinary user. The question comes only after this check.
  if (!main || !IsAdministrator(main->Session().UserRights())) {
    ShowError(QStringLiteral("Вилучати продаж із фіскального звіту може лише адміністратор."),
              this);
    return false;
  }
  return AskYesNo(QStringLiteral("Вилучити цей продаж із фіскального звіту?"), this);
}

bool TfrmRepECR::RemoveSale() {
  // Guards direct calls too: the method is public, and without a current line there are no IDs to
  // send.
  if (!fdsEcrSales->Active() || fdsEcrSales->IsEmpty()) return false;
  try {
    // The call and its commit share one try block. An error in either is logged and shown, and the
    // lines on screen are left as they were.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(kRemoveSale);
    // Both IDs come from the current row of the sales grid at this moment, so nothing may move the
    // current row between the question and this point.
    q.SetParams(
        {{QStringLiteral("LINE_ID"), fdsEcrSales->FieldValue(QStringLiteral("ID"))},
         {QStringLiteral("CHECK_ID"), fdsEcrSales->FieldValue(QStringLiteral("CHECK_ID"))}});
    q.ExecQuery();
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llWarn,
            QStringLiteral("A sale was not taken out of its fiscal report: %1").arg(e.Message()));
    ShowError(FbUserMessage(e), this);
    return false;
  }
  // Brings the lines in step with the current report again, so the removed sale drops out of the
  // list. The reports themselves are not re-read here.
  fdsEcrSales->SyncWithMaster();
  return true;
}

void TfrmRepECR::CellStyle(const QString& grid, int row, const QString&, TCellStyle& style) {
  // Only the reports are coloured; sale lines keep their normal style.
  if (grid != QLatin1String("edbEcrReports")) return;
  // Reads from the row being drawn, which need not be the current one.
  auto value = [this, row](const QString& f) {
    return DecimalOf(fdsEcrReports->Value(row, fdsEcrReports->FieldIndex(f)));
  };
  TDecimal groups;
  // All five groups are added, including groups 2 and 5, whose columns are hidden by default. A
  // red row can therefore look correct until those columns are shown.
  for (int g = 1; g <= 5; ++g) groups = groups + value(QStringLiteral("GROUP%1_SUMM").arg(g));
  // The tolerance is 1 with two decimals, or 0.01, and the comparison is strict in both
  // directions. A total of 100.00 against groups of 99.99 stays normal; against 99.98 or 100.02
  // the row turns red.
  if ((value(QStringLiteral("TOTAL_SUMM")) - groups).Abs() > TDecimal::FromMantissa(1, 2))
    style.Foreground = QColor(Qt::red);
}
