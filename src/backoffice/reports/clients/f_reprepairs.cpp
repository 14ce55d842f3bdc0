/*
 * Shows three lists for one period: general figures, products and components. The window is
 * described almost wholly by its declaration, which the base class turns into data sets, grids,
 * panes and buttons, so a change of content is made there. No list is the master of another: each
 * has its own source entry with the same two dates, and moving through one doesn't filter the
 * others. The constructor only keeps pointers to the three data sets.
 */
#include "f_reprepairs.h"

#include "u_fbdataset.h"

namespace {

// Gives the purchase, release and sale sums of both the product and the component grid one format,
// so that the two lists can be compared at a glance. The same field names occur in both grids, but
// each grid reads them from its own data set.
TColumnDecl RepairsMoney(const char* field, const char* caption) {
  return {
      .Field = QLatin1String(field), .Caption = QString::fromUtf8(caption), .Format = "#,##0.00"};
}

// Shared by all three sources so that they can't drift to different periods. It returns a new list
// on each call, which lets fdsProduct append REPARER_ID without adding it to the other two, whose
// queries have no such parameter. The names must match ":START_DATE" and ":STOP_DATE" in the three
// queries.
QList<TReportBinding> RepairsPeriod() {
  return {{QStringLiteral("START_DATE"), TReportInput::StartDate},
          {QStringLiteral("STOP_DATE"), TReportInput::StopDate}};
}

}  // namespace

// The product query takes a third parameter, REPARER_ID, bound as a fixed empty QVariant. Being a
// Value and not Own, it needs no OwnInput override, and nothing in this window changes it. To let
// the user choose a repairer, the binding would have to become Own and the class would have to
// supply the value.
const TReportDecl& TfrmRpRepairs::Decl() {
  // The parts refer to each other by name: a grid to its data set, a pane to its grid, a button to
  // the grid it moves in. A renamed grid must therefore be changed in Panes and Buttons as well.
  // Each First and Last pair names its grid because the window has several; edbGeneral has no such
  // pair. For printing, each data set gets a role of its own. Designated initializers must follow
  // the order in which the struct declares its members, so a new entry can't be put just anywhere.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpRepairs"),
           .DocumentType = 33,
           .Title = QStringLiteral("Звіт про проведені ремонтні роботи"),
           .DataSets = {{.Name = QStringLiteral("fdsGeneral"),
                         .SelectSQL = QStringLiteral(
                             "select * from GET_REPAIRREPORT_GENERAL(:START_DATE, :STOP_DATE)")},
                        {.Name = QStringLiteral("fdsProduct"),
                         .SelectSQL =
                             QStringLiteral("select * from GET_REPAIRREPORT_PRODUCTS(:START_DATE, "
                                            ":STOP_DATE, :REPARER_ID)")},
                        {.Name = QStringLiteral("fdsDetails"),
                         .SelectSQL = QStringLiteral(
                             "select * from GET_REPAIRREPORT_DETAILS(:START_DATE, :STOP_DATE)")}},
           .Grids =
               {{.Name = QStringLiteral("edbGeneral"),
                 .DataSet = QStringLiteral("fdsGeneral"),
                 .Columns = {{.Field = "REPORT_DESC", .Caption = "Показник", .Width = 300},
                             {.Field = "REPORT_VALUE", .Caption = "Значення", .Format = "0.000"}}},
                {.Name = QStringLiteral("egrProduct"),
                 .DataSet = QStringLiteral("fdsProduct"),
                 .Columns = {{.Field = "PRODUCT_CODE", .Caption = "Код товару", .Width = 110},
                             {.Field = "PRODUCT_NAME", .Caption = "Назва товару", .Width = 200},
                             RepairsMoney("INC_SUMM", "Закуп.сума"),
                             RepairsMoney("OUT_SUMM", "Відпускна сума"),
                             RepairsMoney("SLL_SUMM", "Сума продаж")}},
                {.Name = QStringLiteral("edbDetails"),
                 .DataSet = QStringLiteral("fdsDetails"),
                 .Columns =
                     {{.Field = "DETAIL_ID", .Caption = "ІД компонента", .DefaultVisible = false},
                      {.Field = "DETAIL_CODE", .Caption = "Код компонента", .Width = 110},
                      {.Field = "DETAIL_NAME", .Caption = "Назва компонента", .Width = 200},
                      {.Field = "DETAIL_AMOUNT", .Caption = "Кількість"},
                      RepairsMoney("INC_SUMM", "Прихід.сума"),
                      RepairsMoney("OUT_SUMM", "Відпуск.сума"),
                      RepairsMoney("SLL_SUMM", "Сума продажу")}}},
           // The general figures on top, the products left of the components under them.
           .Panes = {{.Kind = TPaneKind::Split,
                      .Name = QStringLiteral("splContents"),
                      .Panes = {{.Name = QStringLiteral("edbGeneral")},
                                {.Kind = TPaneKind::Split,
                                 .Name = QStringLiteral("splLists"),
                                 .Orientation = Qt::Horizontal,
                                 .Panes = {{.Name = QStringLiteral("egrProduct")},
                                           {.Name = QStringLiteral("edbDetails")}}}},
                      .Stretch = 1}}},
      .Sources = {{.DataSet = QStringLiteral("fdsGeneral"), .Bindings = RepairsPeriod()},
                  {.DataSet = QStringLiteral("fdsProduct"),
                   .Bindings = RepairsPeriod() +
                               QList<TReportBinding>{{QStringLiteral("REPARER_ID"),
                                                      TReportInput::Value, QVariant()}}},
                  {.DataSet = QStringLiteral("fdsDetails"), .Bindings = RepairsPeriod()}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsGeneral")},
                {TReportRole::Filtered, QStringLiteral("fdsProduct")},
                {TReportRole::Header, QStringLiteral("fdsDetails")}},
      .Buttons = {{.Name = "btnFirst",
                   .Caption = "Перший запис",
                   .Action = TReportAction::First,
                   .Grid = "egrProduct",
                   .UnderGrid = true},
                  {.Name = "btnLast",
                   .Caption = "Останній запис",
                   .Action = TReportAction::Last,
                   .Grid = "egrProduct",
                   .UnderGrid = true},
                  {.Name = "btnDFirst",
                   .Caption = "Перший запис",
                   .Action = TReportAction::First,
                   .Grid = "edbDetails",
                   .UnderGrid = true},
                  {.Name = "btnDLast",
                   .Caption = "Останній запис",
                   .Action = TReportAction::Last,
                   .Grid = "edbDetails",
                   .UnderGrid = true}},
      .ActionName = QStringLiteral("mniRepRepairs"),
      .Caption = QStringLiteral("Звіт про проведені роботи: зведений")};
  // The reference stays valid until the program ends, as the object is a local static built once
  // on the first call; all windows of this class share it.
  return decl;
}

TfrmRpRepairs::TfrmRpRepairs(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // The lookups rely on the base constructor having worked through Decl(), and the strings must
  // equal the data set names there. Grids are not kept, since no code of this class touches them.
  fdsGeneral = DeclaredDataSet(QStringLiteral("fdsGeneral"));
  fdsProduct = DeclaredDataSet(QStringLiteral("fdsProduct"));
  fdsDetails = DeclaredDataSet(QStringLiteral("fdsDetails"));
}
