// The current rests report and the goods movement report on a catalogue of 1,000,000 goods on
// two storages with 2,000,000 movement rows (made here once and kept between runs in
// /var/tmp/korvena-bench). Each window re-reads its list the way it does on opening (close,
// bind, open, every row fetched, layout loaded) to its first shown rows, and to every row with
// the footer sums; the baseline is the window's own statement (the report's procedure) run
// alone on the raw client (OO API, one message buffer) with the same inputs, to its first 50
// rows, and to all rows with the footer columns summed. Prints one line per window and, last,
// "report window first rows/procedure time ratio: X" and
// "report window full fetch with sums/procedure time ratio: X" (the larger of the two windows).
// The small run (--small) makes a throw-away catalogue of 3,000 goods and measures once.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "benchreportsql.h"
#include "f_rprestsnow.h"
#include "f_rpresttovar.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

constexpr int KFirstRows = 50;

int Goods() { return KorvenaBench::Size(1000000, 3000); }

using KorvenaBench::OpenMain;
using KorvenaBench::RawRun;
using KorvenaBench::Seconds;
using TBenchMain = KorvenaBench::TBackOfficeMain;

// The goods with a code and (every third) a price, all in the root group; each goods item is
// received on one of the two storages in January and partly sold in February (two rows in the
// movement register). Made by the server in batches of 50,000.
void FillCatalogue(TfrmParentMain* main) {
  // Set-based statements: the query layer names its parameters with ":", so no PSQL variables.
  const QString goods = QStringLiteral(
      "insert into R_TOVAR (ID, NAME, TTYPE, MIN_AMOUNT) "
      "select i, 'Товар ' || lpad(i, 7, '0'), 1, mod(i, 4) "
      "from (select cast(:F as integer) + row_number() over () - 1 as i from rdb$types a cross "
      "join rdb$types b "
      "rows 50000) where i < :T");
  const QString links = QStringLiteral(
      "insert into C_GROUPTOVAR (GROUP_ID, TOVAR_ID) select 0, ID from R_TOVAR where ID >= :F and "
      "ID < :T");
  const QString codes = QStringLiteral(
      "insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) select ID, ID, lpad(ID, 12, '0') from "
      "R_TOVAR "
      "where ID >= :F and ID < :T");
  const QString prices = QStringLiteral(
      "insert into R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) "
      "select ID, ID, lpad(ID, 12, '0'), 10 + mod(ID, 90), 12 + mod(ID, 95) from R_TOVAR "
      "where ID >= :F and ID < :T and mod(ID, 3) = 0");
  const QString received = QStringLiteral(
      "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "RCV_STORAGE, DATE_OP) "
      "select 2 * ID, 1, 1 + ID / 1000, ID, lpad(ID, 12, '0'), 10 + mod(ID, 7), 10 + mod(ID, 90), "
      "1 + mod(ID, 2), "
      "timestamp '2026-01-05 10:00:00' from R_TOVAR where ID >= :F and ID < :T");
  const QString sold = QStringLiteral(
      "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "SND_STORAGE, DATE_OP) "
      "select 2 * ID + 1, 3, 1 + ID / 100, ID, lpad(ID, 12, '0'), mod(ID, 5), 12 + mod(ID, 95), 1 "
      "+ mod(ID, 2), "
      "timestamp '2026-02-10 12:00:00' from R_TOVAR where ID >= :F and ID < :T");
  const int count = Goods();
  for (int from = 1; from <= count; from += 50000) {
    const TFbParamList range{{QStringLiteral("F"), from},
                             {QStringLiteral("T"), std::min(count + 1, from + 50000)}};
    for (const QString& sql : {goods, links, codes, prices, received, sold})
      TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(), sql, range);
    std::fprintf(stderr, "  %d\n", std::min(count, from + 49999));
  }
  TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                       QStringLiteral("set generator GEN_M_TOVAR_ID to %1").arg(2 * count + 2));
}

void MakeCatalogue(const QString& path) {
  KorvenaBench::MakeKeptDatabase(
      path,
      KorvenaBench::GSmall ? "3,000 goods and 6,000 movement rows"
                           : "1,000,000 goods and 2,000,000 movement rows",
      "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
      "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 0\n');\n"
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Store 1') MATCHING (ID);\n"
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (2, 'Store 2') MATCHING (ID);\nCOMMIT;\n",
      FillCatalogue);
}

// The window's own re-read to its first painted rows; then every row and the footer texts.
struct TWindowTimes {
  double FirstRows = 0;
  double Full = 0;
  int Rows = 0;
};
TWindowTimes WindowRun(TfrmReport* w, TFbDataSet* ds, TDBGrid* grid, const QStringList& sums) {
  TWindowTimes t;
  const auto start = std::chrono::steady_clock::now();
  w->Reread();
  (void)grid->ViewModel()->rowCount();
  grid->View()->viewport()->repaint();
  t.FirstRows = Seconds(start);
  ds->FetchAll();
  QString text;
  for (const QString& f : sums) text += grid->FooterText(f);
  benchmark::DoNotOptimize(text);
  t.Full = Seconds(start);
  t.Rows = ds->RecordCount();
  return t;
}

struct TResult {
  const char* Name;
  double WindowFirst = 0, WindowFull = 0, RawFirst = 0, RawFull = 0;
  int Rows = 0, RawRows = 0;
};

template <class T>
TResult Measure(const char* name, TBenchMain* main, const char* dataSet, const char* gridName,
                int runs) {
  TResult r{name};
  auto* w = new T(TWindowContext::Of(main));
  w->InitializeForm();
  w->show();
  TFbDataSet* ds = w->DeclaredDataSet(QLatin1String(dataSet));
  TDBGrid* grid = w->DeclaredGrid(QLatin1String(gridName));
  const KorvenaBench::TReportStatement s = KorvenaBench::StatementOf(w, ds, grid);
  double wf = 1e9, wa = 1e9, rf = 1e9, ra = 1e9;
  for (int run = 0; run < runs; ++run) {
    const TWindowTimes t = WindowRun(w, ds, grid, s.SumFields);
    wf = std::min(wf, t.FirstRows);
    wa = std::min(wa, t.Full);
    r.Rows = t.Rows;
    int n = 0;
    rf = std::min(rf, RawRun(main->fdbMain(), s, KFirstRows, &n));
    ra = std::min(ra, RawRun(main->fdbMain(), s, 0, &n));
    r.RawRows = n;
  }
  r.WindowFirst = wf;
  r.WindowFull = wa;
  r.RawFirst = rf;
  r.RawFull = ra;
  delete w;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TScriptedMessages answers;
  ::benchmark::Initialize(&argc, argv);
  KorvenaBench::Script({"start"});
  const QString path = KorvenaBench::KeptPath(QStringLiteral("report-windows-1m.fdb"));
  MakeCatalogue(path);
  std::unique_ptr<TBenchMain> main = OpenMain(path);
  const int runs = KorvenaBench::GSmall ? 1
                   : qEnvironmentVariableIntValue("KORVENA_BENCH_RUNS") > 0
                       ? qEnvironmentVariableIntValue("KORVENA_BENCH_RUNS")
                       : 3;
  const TResult results[] = {
      Measure<TfrmRpRestsNow>("current rests", main.get(), "fdsRestsNow", "edbRestsNow", runs),
      Measure<TfrmRpRestTovar>("goods movement", main.get(), "fdsTovarMove", "edbTovarMove", runs),
  };
  main.reset();
  double first = 0, full = 0;
  for (const TResult& r : results) {
    // Every goods item has a rest and a movement: an empty report measured nothing.
    if (r.Rows == 0 || r.RawRows == 0) {
      std::fprintf(stderr, "%s: the report gave no rows (window %d, procedure %d)\n", r.Name,
                   r.Rows, r.RawRows);
      return 1;
    }
    std::printf(
        "%s: %d rows (raw %d); window first rows %.3f s, all with sums %.3f s; procedure first %d "
        "rows %.3f s, "
        "all with sums %.3f s\n",
        r.Name, r.Rows, r.RawRows, r.WindowFirst, r.WindowFull, KFirstRows, r.RawFirst, r.RawFull);
    first = std::max(first, r.RawFirst > 0 ? r.WindowFirst / r.RawFirst : 0.0);
    full = std::max(full, r.RawFull > 0 ? r.WindowFull / r.RawFull : 0.0);
  }
  ::benchmark::Shutdown();
  std::printf("report window first rows/procedure time ratio: %.2f\n", first);
  std::printf("report window full fetch with sums/procedure time ratio: %.2f\n", full);
  return 0;
}
