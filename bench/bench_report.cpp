// A 10,000-line invoice: the report engine (layout, expressions, painting) into a PDF, against
// drawing the same texts and cell borders straight onto a QPdfWriter. Prints the ratio last. The
// small run (--small) has 300 lines and renders each once.
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchgoogle.h"
#include "benchsmall.h"
#include "u_report.h"
#include "u_reportrender.h"

namespace {

// 10,000 rows in a full run and 300 in a small one. The size depends on the small-run flag, so
// main handles the arguments before anything calls this.
int Lines() { return KorvenaBench::Size(10000, 300); }

// Positions and sizes are in millimetres, and the five columns add up to 12 + 98 + 20 + 30 + 30 =
// 190. BM_RawPdf repeats these offsets, widths, band heights and texts by hand, so a change here
// needs the same change there or the two benchmarks no longer paint the same invoice.
const char* const kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Рахунок">
  <Page>
    <ReportTitle height="14"><Text width="190" height="10" size="14" bold="true" align="center">Рахунок № 1024 від 15.12.2026</Text></ReportTitle>
    <PageHeader height="6">
      <Text left="0" width="12" height="6" borders="all" bold="true">№</Text>
      <Text left="12" width="98" height="6" borders="all" bold="true">Товар</Text>
      <Text left="110" width="20" height="6" borders="all" bold="true" align="right">К-сть</Text>
      <Text left="130" width="30" height="6" borders="all" bold="true" align="right">Ціна</Text>
      <Text left="160" width="30" height="6" borders="all" bold="true" align="right">Сума</Text>
    </PageHeader>
    <MasterData source="Lines" height="5">
      <Text left="0" width="12" height="5" borders="all">[Line]</Text>
      <Text left="12" width="98" height="5" borders="all">[Lines."NAME"]</Text>
      <Text left="110" width="20" height="5" borders="all" align="right">[Lines."QTY"]</Text>
      <Text left="130" width="30" height="5" borders="all" align="right" format="0.00">[Lines."PRICE"]</Text>
      <Text left="160" width="30" height="5" borders="all" align="right" format="0.00">[Lines."QTY" * Lines."PRICE"]</Text>
    </MasterData>
    <ReportSummary height="6"><Text left="110" width="80" height="6" bold="true" align="right">Разом: [FormatFloat('#,##0.00', Sum(Lines."QTY" * Lines."PRICE"))]</Text></ReportSummary>
    <PageFooter height="6"><Text width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text></PageFooter>
  </Page>
</Report>
)";

std::unique_ptr<QStandardItemModel> MakeLines() {
  const int lines = Lines();
  auto m = std::make_unique<QStandardItemModel>(lines, 3);
  const char* names[] = {"NAME", "QTY", "PRICE"};
  // The names match the fields in the template's expressions, while the raw painter reads the
  // columns by index, so both names and order matter.
  for (int c = 0; c < 3; ++c)
    m->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(names[c]), Qt::UserRole);
  for (int r = 0; r < lines; ++r) {
    auto* name = new QStandardItem;
    name->setData(QStringLiteral("Товар з довгою назвою номер %1").arg(r + 1), Qt::EditRole);
    auto* qty = new QStandardItem;
    qty->setData(1 + r % 7, Qt::EditRole);
    auto* price = new QStandardItem;
    // Hundredths widened to four decimals: row 0 gives 10000 * 100, that is 100.00, and row 1
    // gives 100.37. The modulo keeps prices between 100.00 and 999.99.
    const TDecimal d = TDecimal::FromMantissa(qint64(10000 + (r * 37) % 90000) * 100, 4);
    price->setData(QVariant::fromValue(d), Qt::EditRole);
    m->setItem(r, 0, name);
    m->setItem(r, 1, qty);
    m->setItem(r, 2, price);
  }
  return m;
}

// Created on first use and removed with both PDFs when the program exits.
QTemporaryDir* Dir() {
  static QTemporaryDir dir;
  return &dir;
}

// Built once and shared. BM_ReportPdf is registered first and calls this before its timed loop, so
// building the model normally counts in neither time; if BM_RawPdf ran alone, its first iteration
// would include it.
QStandardItemModel* LineModel() {
  static auto m = MakeLines();
  return m.get();
}

void BM_ReportPdf(benchmark::State& state) {
  TReport report;
  report.LoadFromXml(kInvoice);
  report.SetDataSource("Lines", LineModel());
  const QString file = Dir()->filePath("report.pdf");
  // Parsing the template and binding the data stay outside the timing; layout and PDF export are
  // inside.
  for (auto _ : state) {
    report.Prepare();
    report.Export(TReportExportType::PDF, file);
  }
  state.counters["pages"] = report.PageCount();
}

// The same texts and borders at the same places, painted straight from the model.
void BM_RawPdf(benchmark::State& state) {
  const QString file = Dir()->filePath("raw.pdf");
  const TReportFormatSettings fs;
  for (auto _ : state) {
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    // Device units per millimetre, about 47.24. With zero page margins the origin is the sheet's
    // corner, so the 10 mm margins are added by hand below.
    const double s = 1200 / 25.4;
    auto px = [&](double x, double y, double w, double h) {
      return QRectF(x * s, y * s, w * s, h * s);
    };
    TReportFont plain, bold;
    bold.Bold = true;
    const QFont fPlain = ReportQFont(plain), fBold = ReportQFont(bold);
    const double lefts[] = {0, 12, 110, 130, 160};
    const double widths[] = {12, 98, 20, 30, 30};
    const char* heads[] = {"№", "Товар", "К-сть", "Ціна", "Сума"};
    QPen pen(Qt::black, std::max(1.0, 0.2 * s));
    // Takes millimetres. The text is inset by 0.5 mm at the sides and 0.3 mm above and below, so a
    // 5 mm row leaves 4.4 mm for it. Each side is a separate line, so neighbouring cells draw
    // their shared border twice.
    auto cell = [&](double x, double y, double w, double h, const QString& t, int align) {
      p.drawText(px(x + 0.5, y + 0.3, w - 1, h - 0.6), align | Qt::AlignTop | Qt::TextWordWrap, t);
      p.drawLine(px(x, y, 0, 0).topLeft(), px(x, y + h, 0, 0).topLeft());
      p.drawLine(px(x, y, 0, 0).topLeft(), px(x + w, y, 0, 0).topLeft());
      p.drawLine(px(x + w, y, 0, 0).topLeft(), px(x + w, y + h, 0, 0).topLeft());
      p.drawLine(px(x, y + h, 0, 0).topLeft(), px(x + w, y + h, 0, 0).topLeft());
    };
    int page = 1;
    double y = 10;
    p.setPen(pen);
    // Moves y below the header and leaves the plain font set, which the rows rely on.
    auto header = [&] {
      p.setFont(fBold);
      for (int c = 0; c < 5; ++c)
        cell(10 + lefts[c], y, widths[c], 6, QString::fromUtf8(heads[c]),
             c >= 2 ? Qt::AlignRight : Qt::AlignLeft);
      y += 6;
      p.setFont(fPlain);
    };
    // Sits just below the 281 mm limit of the rows: 297 less the 10 mm margin and the 6 mm footer.
    // The page total is a fixed 0, as the pages are painted in a single pass.
    auto footer = [&] {
      p.drawText(px(10.5, 281.3, 189, 5.4), Qt::AlignRight | Qt::AlignTop,
                 QStringLiteral("Сторінка %1 з 0").arg(page));
    };
    p.setFont(ReportQFont(TReportFont{QStringLiteral("Arial"), 14, true}));
    p.drawText(px(10.5, 10.3, 189, 9.4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Рахунок № 1024 від 15.12.2026"));
    y += 14;
    header();
    TDecimal total;
    QStandardItemModel* m = LineModel();
    for (int r = 0; r < m->rowCount(); ++r) {
      // A row may end exactly at 281. The first page starts its rows at 30 and holds 50; later
      // pages start at 16 and hold 53, so 10,000 lines take 189 pages.
      if (y + 5 > 281) {
        // The footer goes first, while the old page is still current and page still has its
        // number.
        footer();
        writer.newPage();
        ++page;
        y = 10;
        header();
      }
      const qint64 qty = m->item(r, 1)->data(Qt::EditRole).toLongLong();
      const TDecimal price = m->item(r, 2)->data(Qt::EditRole).value<TDecimal>();
      const TDecimal sum = price * TDecimal::FromInt64(qty);
      total += sum;
      cell(10, y, 12, 5, QString::number(r + 1), Qt::AlignLeft);
      cell(22, y, 98, 5, m->item(r, 0)->data(Qt::EditRole).toString(), Qt::AlignLeft);
      cell(120, y, 20, 5, QString::number(qty), Qt::AlignRight);
      cell(140, y, 30, 5,
           FormatReportNumber(QStringLiteral("0.00"), QVariant::fromValue(price), fs),
           Qt::AlignRight);
      cell(170, y, 30, 5, FormatReportNumber(QStringLiteral("0.00"), QVariant::fromValue(sum), fs),
           Qt::AlignRight);
      y += 5;
    }
    p.drawText(px(120.5, y + 0.3, 79, 5.4), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("Разом: ") +
                   FormatReportNumber(QStringLiteral("#,##0.00"), QVariant::fromValue(total), fs));
    // The loop paints a footer only when it breaks a page, so the last page gets its own here.
    footer();
    p.end();
  }
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  // Qt reads this when the application object is constructed, so it must be set before. A platform
  // chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // A fixed count replaces the library's own choice of iterations.
  const int iterations = KorvenaBench::Size(3, 1);
  benchmark::RegisterBenchmark("BM_ReportPdf", BM_ReportPdf)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  benchmark::RegisterBenchmark("BM_RawPdf", BM_RawPdf)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  benchmark::Initialize(&argc, argv);
  KorvenaBench::TBenchReporter reporter;
  const bool passed = KorvenaBench::RunBenchmarks(reporter);
  benchmark::Shutdown();
  if (!passed) return 1;
  // The names must match the registered ones exactly.
  const double report = reporter.Time("BM_ReportPdf"), raw = reporter.Time("BM_RawPdf");
  // Without two positive times there is no ratio to print, and the run counts as failed.
  if (report <= 0 || raw <= 0) return 1;
  std::printf("report/raw PDF time ratio: %.2f\n", report / raw);
  return 0;
}
