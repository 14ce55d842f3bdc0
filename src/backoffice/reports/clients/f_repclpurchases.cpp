/*
 * Lists the goods bought in a period by one counterparty or by a whole counterparty type, with the
 * sums of sales and markup under the grid. The declaration ties the query to its grid by name and
 * marks which parameters the window supplies itself. A choosing button stores the picked id,
 * clears the other field and calls Reread. OwnInput hands both fields to the query, and
 * AfterReread adds up the rows that came back.
 */
#include "f_repclpurchases.h"

#include <QHBoxLayout>
#include <QLabel>

#include "cagents/d_selcagent.h"
#include "d_reducedlgs.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

namespace {

// The caption goes through fromUtf8 because it is Ukrainian text in UTF-8 bytes; read as Latin-1,
// like the plain ASCII field name, it would come out garbled.
TColumnDecl PurchaseMoney(const char* field, const char* caption) {
  return {
      .Field = QLatin1String(field), .Caption = QString::fromUtf8(caption), .Format = "#,##0.00"};
}

}  // namespace

// Each parameter named in Bindings has to match a ":NAME" in the SelectSQL, so renaming one means
// changing both places.
const TReportDecl& TfrmRpClientsPurchases::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpClientsPurchases"),
           .DocumentType = 36,
           .Title = QStringLiteral("Звіт по покупках контрагентів"),
           .DataSets = {{.Name = QStringLiteral("fdsReport"),
                         .SelectSQL = QStringLiteral(
                             "select * from GETINFO_BY_CAGENT_PURCHASE(:CAGENT, :CTYPE, "
                             ":DATE_START, :DATE_STOP) order by TOVAR_NAME")}},
           .Grids =
               {{.Name = QStringLiteral("edbReport"),
                 .DataSet = QStringLiteral("fdsReport"),
                 .Columns = {{.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                             {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 220},
                             {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                             {.Field = "TOVAR_AMOUNT", .Caption = "Кількість", .Format = "0.000"},
                             PurchaseMoney("TOVAR_INCPR", "Собівартість"),
                             PurchaseMoney("TOVAR_OUTPR", "Рекоменд.ціна"),
                             PurchaseMoney("TOVAR_SLLPR", "Продажна ціна"),
                             PurchaseMoney("TOVAR_SUMM", "Сума покупки"),
                             PurchaseMoney("TOVAR_NAVAR", "Сума націнки")}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsReport"),
                   .Bindings = {{QStringLiteral("CAGENT"), TReportInput::Own},
                                {QStringLiteral("CTYPE"), TReportInput::Own},
                                {QStringLiteral("DATE_START"), TReportInput::StartDate},
                                {QStringLiteral("DATE_STOP"), TReportInput::StopDate}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsReport")}},
      .Buttons = {{.Name = "btnSelCagent", .Caption = "Вибрати контрагента"},
                  {.Name = "btnSelGroup", .Caption = "Вибрати групу контрагентів"},
                  {.Name = "btnFirst", .Caption = "Перший запис", .Action = TReportAction::First},
                  {.Name = "btnLast", .Caption = "Останній запис", .Action = TReportAction::Last}},
      .ActionName = QStringLiteral("mniRepPurchases"),
      .Caption = QStringLiteral("Звіт по покупках клієнтів")};
  return decl;
}

TfrmRpClientsPurchases::TfrmRpClientsPurchases(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // The base constructor has already received Decl(), so the members can be looked up here by the
  // names it uses; a name changed there must change here too.
  fdsReport = DeclaredDataSet(QStringLiteral("fdsReport"));
  edbReport = DeclaredGrid(QStringLiteral("edbReport"));
  lblGeneral = new QLabel(pnlBottom);
  lblGeneral->setObjectName(QStringLiteral("lblGeneral"));
  BottomLayout->addWidget(lblGeneral);
}

// Every parameter but CAGENT gets the type. That holds while CTYPE is the only other one bound as
// Own; a third would need a branch of its own.
QVariant TfrmRpClientsPurchases::OwnInput(const QString&, const QString& param) const {
  return param == QLatin1String("CAGENT") ? FCAgent : FCType;
}

void TfrmRpClientsPurchases::ButtonClick(const QString& name) {
  // The First and Last buttons carry an Action in the declaration, so only the two choosing
  // buttons have a branch here.
  if (name == QLatin1String("btnSelCagent"))
    btnSelCagentClick();
  else if (name == QLatin1String("btnSelGroup"))
    btnSelGroupClick();
}

void TfrmRpClientsPurchases::btnSelCagentClick() {
  TdlgSelCAgent* picker = dlgSelCAgent(Context());
  picker->SetCType(QString());
  // Leaving before either field is touched keeps the earlier choice and its rows when the dialog
  // is cancelled.
  if (picker->ShowModal() != mrOk) return;
  // Without this the query would get the counterparty together with the old type, 9 at first.
  FCType = QVariant();
  FCAgent = picker->CID();
  Reread();
}

void TfrmRpClientsPurchases::btnSelGroupClick() {
  auto* picker = SingleDialog<TdlgSelCAgentType>(Context());
  picker->SetUseSubtype(false);
  if (picker->ShowModal() != mrOk) return;
  // The mirror of btnSelCagentClick: an empty counterparty leaves the type as the one condition.
  // Both fields are set before Reread, which reads them through OwnInput.
  FCAgent = QVariant();
  FCType = picker->CTypeID();
  Reread();
}

void TfrmRpClientsPurchases::AfterReread() {
  TDecimal sales, markup;
  if (fdsReport->Active()) {
    // All rows are fetched before RecordCount is used as the loop's limit, so the sums don't stop
    // at the part the grid has loaded so far.
    fdsReport->FetchAll();
    const int s = fdsReport->FieldIndex(QStringLiteral("TOVAR_SUMM"));
    const int n = fdsReport->FieldIndex(QStringLiteral("TOVAR_NAVAR"));
    for (int row = 0; row < fdsReport->RecordCount(); ++row) {
      sales += DecimalOf(fdsReport->Value(row, s));
      markup += DecimalOf(fdsReport->Value(row, n));
    }
  }
  // The text is set even when the data set is inactive, so sums of an earlier choice don't linger.
  // Rows of 100.00 with markup 20.00 and 50.00 with markup 5.00 show 150.00 and 25.00.
  lblGeneral->setText(QStringLiteral("Сума продаж: %1. Сума націнки: %2.")
                          .arg(sales.ToString(2), markup.ToString(2)));
}
