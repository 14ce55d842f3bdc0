// TDBGrid over a 200,000-row model, with the filter row shown and footer sums on: create, show,
// scroll to the last row, then change rows (the sums follow each change incrementally).
// The baseline is a plain QTableView doing the same over the same model in the same run. The
// small run (--small) has 2,000 rows and does each once.
#include <QApplication>
#include <QDate>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchgoogle.h"
#include "benchsmall.h"
#include "u_dbgrid.h"
#include "u_memtable.h"

namespace {

int Rows() { return KorvenaBench::Size(200000, 2000); }

TMemTable& Table() {
  static TMemTable* table = [] {
    auto* t = new TMemTable;
    t->AddField(QStringLiteral("ID"), QMetaType::Int);
    t->AddField(QStringLiteral("NAME"), QMetaType::QString);
    t->AddField(QStringLiteral("PRICE"), QMetaType::Double);
    t->AddField(QStringLiteral("AMOUNT"), QMetaType::Int);
    t->AddField(QStringLiteral("DOC_DATE"), QMetaType::QDate);
    for (int i = 0; i < Rows(); ++i)
      t->Append({i, QStringLiteral("Товар %1").arg(i), (i % 1000) * 0.25, i % 50,
                 QDate(2024, 1, 1).addDays(i % 365)});
    return t;
  }();
  return *table;
}

// The same work for both views: show, scroll to the end, edit 100 rows near the end.
void Exercise(QWidget* widget, QTableView* view) {
  widget->resize(1000, 700);
  widget->show();
  QCoreApplication::processEvents();
  view->scrollToBottom();
  widget->repaint();
  QCoreApplication::processEvents();
  TMemTable& t = Table();
  for (int i = 0; i < 100; ++i) t.SetValue(Rows() - 1 - i, QStringLiteral("PRICE"), i * 0.5);
  widget->repaint();
  QCoreApplication::processEvents();
}

void BM_PlainTableView(benchmark::State& state) {
  Table();
  for (auto _ : state) {
    QTableView view;
    view.setModel(&Table());
    Exercise(&view, &view);
    benchmark::DoNotOptimize(view.verticalScrollBar()->value());
  }
}

void BM_DBGrid(benchmark::State& state) {
  Table();
  for (auto _ : state) {
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("ID"), QStringLiteral("ІД"), 60);
    grid.AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва"), 200);
    TDBGridColumn* price = grid.AddColumn(QStringLiteral("PRICE"), QStringLiteral("Ціна"), 90);
    price->DisplayFormat = QStringLiteral("0.00");
    price->Footer = TColumnFooter::Sum;
    grid.AddColumn(QStringLiteral("AMOUNT"), QStringLiteral("Кількість"), 80)->Footer =
        TColumnFooter::Sum;
    grid.AddColumn(QStringLiteral("DOC_DATE"), QStringLiteral("Дата"), 90);
    grid.SetFilterRowVisible(true);
    grid.SetFooterVisible(true);
    grid.SetAlternatingRows(true);
    grid.SetModel(&Table());
    Exercise(&grid, grid.View());
    benchmark::DoNotOptimize(grid.Sum(QStringLiteral("PRICE")).Units);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using TRun = void (*)(benchmark::State&);
  for (const auto& [name, run] :
       {std::pair<const char*, TRun>{"BM_PlainTableView", BM_PlainTableView},
        std::pair<const char*, TRun>{"BM_DBGrid", BM_DBGrid}}) {
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond);
    if (KorvenaBench::GSmall)
      b->Iterations(1);
    else
      b->MinTime(2.0);
  }
  benchmark::Initialize(&argc, argv);
  KorvenaBench::TBenchReporter reporter;
  const bool passed = KorvenaBench::RunBenchmarks(reporter);
  benchmark::Shutdown();
  if (!passed) return 1;
  const double plain = reporter.Time("BM_PlainTableView");
  const double grid = reporter.Time("BM_DBGrid");
  if (plain <= 0) return 1;
  std::printf("grid/plain time ratio: %.2f\n", grid / plain);
  return 0;
}
