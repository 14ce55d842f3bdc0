/*
 * Shows sales over a period in two grids: totals by goods group, and the goods behind them
 * narrowed by group and contractor. Both data sets share the period and the storage, while the
 * goods list also takes the selected group, an extra value and the contractor from OwnInput().
 * Choosing a contractor therefore rereads the goods list alone and leaves the totals as they are.
 * After a read the label under the grids is rebuilt from the footers of the goods grid.
 */
#include "f_rpsalestat.h"

#include <QLabel>

#include "u_dbgrid.h"
#include "u_fbdataset.h"

namespace {
// Keeps the money columns in one format of two decimals. The width is left at the declaration's
// default, and a footer appears where the caller asks for one.
TColumnDecl SaleMoney(const char* field, const char* caption, bool shown = true,
                      TColumnFooter footer = TColumnFooter::None) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = shown,
          .Format = "#,##0.00",
          .Footer = footer};
}
}  // namespace

// The binding names must match the parameters in each SelectSQL, and the two queries differ:
// START_DATE and STOP_DATE for the totals, DATE_START and DATE_STOP for the goods. CAGENT_ID is
// the one input marked Own, so its value comes from OwnInput(). SALE_SPRICE is hidden by default
// but must keep its Sum footer, because AfterReread() shows it as the total revenue.
const TReportDecl& TfrmRpSaleStat::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpSaleStat"),
           .DocumentType = 15,
           .Title = QStringLiteral("Статистика продажів"),
           .DataSets = {{.Name = QStringLiteral("fdsGroupStat"),
                         .SelectSQL =
                             QStringLiteral("select * from GETINFO_BY_SALES(:MAS_OID, "
                                            ":EXTGROUP_ID, :CAGENT_ID, :DATE_START, "
                                            ":DATE_STOP, :STORAGE_ID) order by TOVAR_NAME")},
                        {.Name = QStringLiteral("fdsTotalStat"),
                         .SelectSQL =
                             QStringLiteral("select * from SELECT_SALES_BY_GROUPS(:START_DATE, "
                                            ":STOP_DATE, :STORAGE_ID)")}},
           .Grids =
               {{.Name = QStringLiteral("edbGroupStat"),
                 .DataSet = QStringLiteral("fdsGroupStat"),
                 .Columns =
                     {{.Field = "GROUP_NAME", .Caption = "Назва групи", .Width = 160},
                      {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 240},
                      SaleMoney("TOVAR_PRICE", "Собівартість", false),
                      {.Field = "SALE_AMOUNT", .Caption = "Кількість", .Format = "#,##0.000"},
                      SaleMoney("SALE_PRICE", "Вартість"),
                      SaleMoney("SALE_PAYED", "Ціна продаж"),
                      SaleMoney("SALE_SPRICE", "Сума продаж", false, TColumnFooter::Sum),
                      SaleMoney("SALE_INCR", "Дохід", true, TColumnFooter::Sum),
                      SaleMoney("SALE_DISC", "Знижка", true, TColumnFooter::Sum)}},
                {.Name = QStringLiteral("edbTotalStat"),
                 .DataSet = QStringLiteral("fdsTotalStat"),
                 .Columns = {{.Field = "GROUP_ID", .Caption = "ІД групи", .DefaultVisible = false},
                             {.Field = "GROUP_NAME",
                              .Caption = "Назва групи",
                              .DefaultVisible = false},
                             {.Field = "OUT_NAME", .Caption = "Група товару", .Width = 200},
                             {.Field = "OUT_AMOUNT",
                              .Caption = "Продано шт",
                              .DefaultVisible = false,
                              .Format = "#,##0.000"},
                             SaleMoney("INC_SUMM", "Закуп.сума"),
                             SaleMoney("OUT_SUMM", "Продаж.сума"),
                             SaleMoney("ERN_SUMM", "Націнка")}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsTotalStat"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate},
                                {QStringLiteral("STORAGE_ID"), TReportInput::Storage}}},
                  {.DataSet = QStringLiteral("fdsGroupStat"),
                   .Bindings = {{QStringLiteral("MAS_OID"), TReportInput::Group},
                                {QStringLiteral("EXTGROUP_ID"), TReportInput::Value},
                                {QStringLiteral("CAGENT_ID"), TReportInput::Own},
                                {QStringLiteral("DATE_START"), TReportInput::StartDate},
                                {QStringLiteral("DATE_STOP"), TReportInput::StopDate},
                                {QStringLiteral("STORAGE_ID"), TReportInput::Storage}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsGroupStat")},
                {TReportRole::Headers, QStringLiteral("fdsTotalStat")}},
      .Storages = {.AllCaption = QStringLiteral("Всі точки продажу"), .SelectMainStorage = false},
      .ScanField = QStringLiteral("TOVAR_CODE"),
      .TotalsLabel = true,
      .ActionName = QStringLiteral("mniRepSaleStat"),
      .Caption = QStringLiteral("Статистика продаж по групах товару")};
  return decl;
}

TfrmRpSaleStat::TfrmRpSaleStat(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsGroupStat = DeclaredDataSet(QStringLiteral("fdsGroupStat"));
  fdsTotalStat = DeclaredDataSet(QStringLiteral("fdsTotalStat"));
  edbGroupStat = DeclaredGrid(QStringLiteral("edbGroupStat"));
  // A placeholder that stands until AfterReread() finds the goods list active and writes the real
  // totals.
  lblTotal->setText(QStringLiteral("Сума виручки:"));
  // Created with pnlBottom as parent, which deletes it, so no pointer is kept. Index 0 puts it
  // before everything already in the bottom row.
  auto* label = new QLabel(QStringLiteral("Виберіть відділ"), pnlBottom);
  BottomLayout->insertWidget(0, label);
}

// The arguments can be ignored because Decl() has a single Own binding, CAGENT_ID. Until a
// contractor has been chosen the query gets 0, whatever IntCagent() holds by then. A second Own
// binding would have to be told apart here by its parameter name.
QVariant TfrmRpSaleStat::OwnInput(const QString&, const QString&) const {
  return FCagentChosen ? IntCagent() : 0;
}

void TfrmRpSaleStat::IntCagentChanged() {
  // Set before the check below, so that a choice made while the report is not yet open still
  // counts when OwnInput() is asked for the first read.
  FCagentChosen = true;
  if (!Opened()) return;
  // The goods item is remembered by its id, since its row number may differ in the new list.
  // Without a current row the value stays null and the search below is skipped.
  const QVariant current = fdsGroupStat->RecNo() >= 0
                               ? fdsGroupStat->FieldValue(QStringLiteral("TOVAR_ID"))
                               : QVariant();
  // The totals query has no contractor parameter, so reading it again would bring nothing new.
  Reread({QStringLiteral("fdsGroupStat")});
  if (!current.isNull()) fdsGroupStat->Locate(QStringLiteral("TOVAR_ID"), current);
}

// Leaves the label untouched while the goods list is inactive, as its footers would then have no
// sums to show.
void TfrmRpSaleStat::AfterReread() {
  if (!fdsGroupStat->Active()) return;
  // "Усі групи" is no group: the label then names none.
  const QString group = SelectedGroupID() > 0
                            ? QStringLiteral("Група товару %1. ").arg(SelectedGroupName())
                            : QString();
  // arg() is applied to the literal before the group text is put in front, so a group name that
  // itself contains %1 is shown as it is and does not swallow a sum. Passing the three footers in
  // one call likewise keeps a % in one of them from being replaced by the next.
  lblTotal->setText(group + QStringLiteral("Загальна виручка: %1 Дохід: %2 Знижки: %3")
                                .arg(edbGroupStat->FooterText(QStringLiteral("SALE_SPRICE")),
                                     edbGroupStat->FooterText(QStringLiteral("SALE_INCR")),
                                     edbGroupStat->FooterText(QStringLiteral("SALE_DISC"))));
}
