/*
 * Shows the turnover and balances of the accounts for a period, as SELECT_BALANCE_SHEET returns
 * them, and can rebuild the period's accounting entries first. Decl() holds the window, SQL,
 * columns and buttons, and ButtonClick leads each button to its method. RegenerateEntries writes
 * in its own transaction and re-reads the sheet only after the commit. DetailedAccInfo passes the
 * current account and the same period to the main window, which shows the entries.
 */
#include "f_repbalancesheet.h"

#include <QLocale>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

namespace {
const QString kReset =
    QStringLiteral("execute procedure RESET_ACC_ENTRIES(:DATE_START, :DATE_STOP)");

// Shared form of the six money columns: opening, period and closing amounts, each as a debit and a
// credit.
TColumnDecl Balance(const char* field, const char* caption) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Width = 110,
          .Format = "#,##0.00"};
}
}  // namespace

const TReportDecl& TfrmRepBalanceSheet::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRepBalanceSheet"),
           .DocumentType = 69,
           .Title = QStringLiteral("Оборотно-сальдова відомість"),
           .DataSets = {{.Name = QStringLiteral("fdsBalanceSheet"),
                         .SelectSQL = QStringLiteral(
                             "select * from SELECT_BALANCE_SHEET(:DATE_START, :DATE_STOP)")},
                        StatementDecl("fspResetEntries", kReset)},
           .Grids =
               {{.Name = QStringLiteral("edbBalanceSheet"),
                 .DataSet = QStringLiteral("fdsBalanceSheet"),
                 .Columns = {{.Field = "ACC_ID", .Caption = "ІД рахунку", .DefaultVisible = false},
                             {.Field = "ACC_PARENT",
                              .Caption = "ІД синтетичного рахунку",
                              .DefaultVisible = false},
                             {.Field = "ACC_CODE", .Caption = "Код рахунку", .Width = 90},
                             {.Field = "ACC_NAME", .Caption = "Назва рахунку", .Width = 240},
                             Balance("STARTDT", "Початковий дебет"),
                             Balance("STARTKT", "Початковий кредит"),
                             Balance("PERIODDT", "Дебет за період"),
                             Balance("PERIODKT", "Кредит за період"),
                             Balance("FINDT", "Кінцевий дебет"),
                             Balance("FINKT", "Кінцевий кредит")}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsBalanceSheet"),
                   .Bindings = {{QStringLiteral("DATE_START"), TReportInput::StartDate},
                                {QStringLiteral("DATE_STOP"), TReportInput::StopDate}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsBalanceSheet")}},
      .Buttons = {{.Name = "btnRegenerageEntries",
                   .Caption = "Перегенерувати проводки за обраний період"},
                  {.Name = "btnDetailedAccInfo", .Caption = "Детальна інформація по рахунку"}},
      .ActionName = QStringLiteral("mniRepBalanceSheet"),
      .Caption = QStringLiteral("Оборотно-сальдова відомість")};
  return decl;
}

TfrmRepBalanceSheet::TfrmRepBalanceSheet(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsBalanceSheet = DeclaredDataSet(QStringLiteral("fdsBalanceSheet"));
  edbBalanceSheet = DeclaredGrid(QStringLiteral("edbBalanceSheet"));
}

void TfrmRepBalanceSheet::ButtonClick(const QString& name) {
  // Button names are compared exactly with those in Decl(); a name changed in only one of the two
  // places leaves its button without effect.
  if (name == QLatin1String("btnRegenerageEntries"))
    RegenerateEntries();
  else if (name == QLatin1String("btnDetailedAccInfo"))
    DetailedAccInfo();
}

bool TfrmRepBalanceSheet::RegenerateEntries() {
  const QLocale locale;
  // The question shows the same StartDate and StopDate that go to the procedure below, so the user
  // confirms exactly the period that is rebuilt. Declining returns before anything is written.
  if (!AskYesNo(QStringLiteral("Ви справді хочете перегенерувати проводки\r\nза період з ") +
                    locale.toString(StartDate(), QLocale::ShortFormat) + QStringLiteral(" по ") +
                    locale.toString(StopDate(), QLocale::ShortFormat) + QStringLiteral("?"),
                this))
    return false;
  try {
    // The procedure and the commit both sit inside the try block: an error in either one skips the
    // re-read, is logged and shown, and gives false.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(kReset);
    q.SetParams(
        {{QStringLiteral("DATE_START"), StartDate()}, {QStringLiteral("DATE_STOP"), StopDate()}});
    q.ExecQuery();
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llWarn, QStringLiteral("Accounting entries were not rebuilt: %1").arg(e.Message()));
    ShowError(QStringLiteral("Проводки не перегенеровано.\r\n") + FbUserMessage(e), this);
    return false;
  }
  // Runs after the commit, so that the sheet is read with the rebuilt entries. It stands outside
  // the try block, so an error while reading is not reported as a failed rebuild.
  Reread({QStringLiteral("fdsBalanceSheet")});
  return true;
}

void TfrmRepBalanceSheet::DetailedAccInfo() {
  // Without a current row there is no account to pass on.
  if (CurrentRow(edbBalanceSheet) < 0) return;
  // 70 is the document type of the account entries report. The call gives it the account ID and
  // this window's period; without a main window nothing happens.
  if (TfrmParentMain* main = Context().Main)
    main->ShowDocument(fdsBalanceSheet->FieldValue(QStringLiteral("ACC_ID")).toLongLong(), 70,
                       StartDate(), StopDate(), 0);
}

void TfrmRepBalanceSheet::CellStyle(const QString&, int row, const QString&, TCellStyle& style) {
  // An account without a parent is bold: ACC_PARENT of 0 or NULL both convert to 0, while a value
  // such as 12 leaves the row normal. The field name is ignored, so the whole row gets the style.
  style.Bold =
      fdsBalanceSheet->Value(row, fdsBalanceSheet->FieldIndex(QStringLiteral("ACC_PARENT")))
          .toInt() == 0;
}
