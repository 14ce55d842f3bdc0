/*
 * Compares supplier prices through nine fixed fields, PRICE1 to PRICE9, whose meaning depends on
 * the position in FProviders. SetProviders stores the ids, retitles the columns and re-reads;
 * during the read OwnInput hands the ids over as PROV1 to PROV9, so parameter, field and title
 * with the same number belong to one supplier. CellStyle then compares the prices within a row
 * while it is drawn.
 */
#include "f_priceanalyze.h"

#include <QHash>

#include <optional>

#include "d_selproviders.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_reportsql.h"

namespace {
// Every counterparty that supplies: suppliers, suppliers that also buy, distributors.
const QString kAnalyzeSuppliers = QStringLiteral(
    "select ID, coalesce(nullif(trim(ALIAS), ''), NAME) from R_CONTRAGENTS where CTYPE in (2, 5, "
    "8) and "
    "coalesce(DELETED, 0) = 0 "
    "order by 2, 1");

// Numbers start at 1, while FProviders is indexed from 0: PRICE1 belongs to FProviders[0].
QString AnalyzePrice(int n) { return QStringLiteral("PRICE%1").arg(n); }

// Five columns for the goods are followed by one per possible supplier, 14 in all. The loop
// follows MaxProviders, but the PROV parameters and their bindings in Decl are written out by
// hand, so a change of the limit has to be made there too.
QList<TColumnDecl> AnalyzeColumns() {
  QList<TColumnDecl> c{{.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                       {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 240},
                       {.Field = "TOVAR_AMOUNT", .Caption = "Наявно", .Format = "#,##0.000"},
                       {.Field = "TOVAR_MIN", .Caption = "Мін.необхідно", .Format = "#,##0.000"},
                       {.Field = "TOVAR_OPT", .Caption = "Оптимально", .Format = "#,##0.000"}};
  for (int n = 1; n <= TdlgSelProviders::MaxProviders; ++n)
    c << TColumnDecl{.Field = AnalyzePrice(n), .Caption = AnalyzePrice(n), .Format = "#,##0.00"};
  return c;
}
}  // namespace

// MAS_OID comes from the chosen group, while the nine PROV parameters are bound as Own and are
// answered by OwnInput.
const TReportDecl& TfrmPriceAnalyze::Decl() {
  static const TReportDecl decl{
      .Window = {.Name = QStringLiteral("frmPriceAnalyze"),
                 .DocumentType = 49,
                 .Title = QStringLiteral("Аналіз цін постачальників"),
                 .DataSets = {{.Name = QStringLiteral("fdsPriceAnalyze"),
                               .SelectSQL =
                                   QStringLiteral("select * from GET_PRICEANALYZE(:MAS_OID, "
                                                  ":PROV1, :PROV2, :PROV3, :PROV4, :PROV5, "
                                                  ":PROV6, :PROV7, :PROV8, :PROV9)")},
                              StatementDecl("fdsSuppliers", kAnalyzeSuppliers)},
                 .Grids = {{.Name = QStringLiteral("edbPriceAnalyze"),
                            .DataSet = QStringLiteral("fdsPriceAnalyze"),
                            .Columns = AnalyzeColumns()}}},
      .Sources = {{.DataSet = QStringLiteral("fdsPriceAnalyze"),
                   .Bindings = {{QStringLiteral("MAS_OID"), TReportInput::Group},
                                {QStringLiteral("PROV1"), TReportInput::Own},
                                {QStringLiteral("PROV2"), TReportInput::Own},
                                {QStringLiteral("PROV3"), TReportInput::Own},
                                {QStringLiteral("PROV4"), TReportInput::Own},
                                {QStringLiteral("PROV5"), TReportInput::Own},
                                {QStringLiteral("PROV6"), TReportInput::Own},
                                {QStringLiteral("PROV7"), TReportInput::Own},
                                {QStringLiteral("PROV8"), TReportInput::Own},
                                {QStringLiteral("PROV9"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsPriceAnalyze")}},
      .Buttons = {{.Name = "btnSelectProviders", .Caption = "Вибрати постачальників прайсів"}},
      .ActionName = QStringLiteral("mniExtPriceAnalyze"),
      .MenuPlace = QStringLiteral("mniExtensions"),
      .Caption = QStringLiteral("Аналіз прайс-листів")};
  return decl;
}

TfrmPriceAnalyze::TfrmPriceAnalyze(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsPriceAnalyze = DeclaredDataSet(QStringLiteral("fdsPriceAnalyze"));
  edbPriceAnalyze = DeclaredGrid(QStringLiteral("edbPriceAnalyze"));
  dlgSelProviders = new TdlgSelProviders(Context(), this);
  // The price columns are named after the chosen suppliers: a layout laid over the grid (its
  // declared one, whenever the data is read) would give them their field names back.
  connect(edbPriceAnalyze, &TDBGrid::LayoutChanged, this, [this] {
    // With no supplier chosen the field names are the right titles already.
    if (FProviders.isEmpty()) return;
    QHash<int, QString> names;
    for (const auto& [id, alias] : Suppliers()) names.insert(id, alias);
    // A supplier that has dropped out of the list since it was chosen has no alias in names, so
    // its column falls back to the field name.
    for (int n = 1; n <= FProviders.size(); ++n)
      if (TDBGridColumn* column = edbPriceAnalyze->Column(AnalyzePrice(n)))
        column->Title = names.value(FProviders[n - 1], AnalyzePrice(n));
    edbPriceAnalyze->ApplyColumns();
  });
}

QVariant TfrmPriceAnalyze::OwnInput(const QString&, const QString& param) const {
  // "PROV3" leaves "3" and so gives FProviders[2]. Text that is not a number gives 0, which the
  // range test turns into null, as it does for a position beyond the chosen suppliers.
  const int n = param.mid(4).toInt();  // PROVn
  return n >= 1 && n <= FProviders.size() ? QVariant(FProviders[n - 1]) : QVariant();
}

// Read afresh on each call, so renamed suppliers show their present alias. A blank alias is
// replaced by the name in the SQL.
QList<QPair<int, QString>> TfrmPriceAnalyze::Suppliers() const {
  QList<QPair<int, QString>> list;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(kAnalyzeSuppliers);
  for (q.ExecQuery(); !q.Eof(); q.Next())
    list << qMakePair(q.Field(0).Value().toInt(), q.Field(1).Value().toString());
  q.Close();
  return list;
}

void TfrmPriceAnalyze::SetProviders(const QList<int>& ids) {
  // The ids must be stored before Reread, which asks OwnInput for them; entries after the ninth
  // are cut off.
  FProviders = ids.mid(0, TdlgSelProviders::MaxProviders);
  QHash<int, QString> names;
  for (const auto& [id, alias] : Suppliers()) names.insert(id, alias);
  // Runs over all nine columns, not just the chosen ones: going from five suppliers to three has
  // to give PRICE4 and PRICE5 their field names back.
  for (int n = 1; n <= TdlgSelProviders::MaxProviders; ++n)
    if (TDBGridColumn* column = edbPriceAnalyze->Column(AnalyzePrice(n)))
      column->Title = n <= FProviders.size() ? names.value(FProviders[n - 1], AnalyzePrice(n))
                                             : AnalyzePrice(n);
  edbPriceAnalyze->ApplyColumns();
  // Before the first opening there is nothing to re-read; the stored ids are used when the list
  // opens.
  if (Opened()) Reread();
}

void TfrmPriceAnalyze::SelectProviders() {
  // Refilled from FProviders each time, so ticks left over from a cancelled dialog do not return.
  dlgSelProviders->SetProviders(Suppliers(), FProviders);
  if (dlgSelProviders->ShowModal() == mrOk) SetProviders(dlgSelProviders->Chosen());
}

void TfrmPriceAnalyze::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnSelectProviders")) SelectProviders();
}

void TfrmPriceAnalyze::CellStyle(const QString&, int row, const QString& field, TCellStyle& style) {
  if (!field.startsWith(QLatin1String("PRICE"))) return;
  const QVariant own = fdsPriceAnalyze->Value(row, fdsPriceAnalyze->FieldIndex(field));
  // A supplier without a price for these goods is left uncoloured and takes no part in the
  // comparison below.
  if (own.isNull()) return;
  // Prices 10, null, 12.5 and 11 give lowest 10 and highest 12.5, and the cell with 11 keeps its
  // colour.
  std::optional<TDecimal> lowest, highest;
  for (int n = 1; n <= TdlgSelProviders::MaxProviders; ++n) {
    const QVariant v = fdsPriceAnalyze->Value(row, fdsPriceAnalyze->FieldIndex(AnalyzePrice(n)));
    if (v.isNull()) continue;
    const TDecimal d = DecimalOf(v);
    if (!lowest || d < *lowest) lowest = d;
    if (!highest || d > *highest) highest = d;
  }
  const TDecimal price = DecimalOf(own);
  // Both optionals are set here, because the cell's own price is not null and was met in the loop.
  // The lowest is tested first, so a single price, or a row of equal prices, is green and not red.
  if (price == *lowest)
    style.Foreground = QColor(Qt::green);
  else if (price == *highest)
    style.Foreground = QColor(Qt::red);
}
