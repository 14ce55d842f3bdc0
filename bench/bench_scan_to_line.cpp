// A scanned goods code entering the cash desk's sale screen until its line is committed in the
// database and shown in the lines grid, against the statements that this needs run alone on
// the client (the line's key from its generator, its insert through the view, the re-read of the line, of the receipt's
// header and of the receipt's lines). Measured on a catalogue of 10,000 goods, then again once
// the catalogue has grown to 1,000,000 goods. Prints the scan-to-line time on both catalogues
// and, last, "scan-to-line/statements time ratio: X" (on the larger catalogue).
#include <QApplication>
#include <QFile>
#include <QMdiArea>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "benchdatabase.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_messages.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 1000000;
constexpr int kLinesPerReceipt = 20;

TfrmVimoMain* GMain = nullptr;
TfrmCashdesk* GSale = nullptr;
int GCatalogue = 0;
std::mt19937 GRandom(42);
double GScanSeconds[2] = {}, GStatementSeconds[2] = {};
int GScans[2] = {}, GStatements[2] = {};

void Exec(const QString& sql, const TFbParamList& params = {}) { KorvenaBench::Exec(GMain, sql, params); }

// Goods from..to (ids), each with one code and one price.
void AddGoods(int from, int to) {
  Exec(QStringLiteral(
           "execute block (F integer = :F, T integer = :T) as declare i integer; begin i = F; "
           "while (i <= T) do begin "
           "insert into r_tovar (id, name, ttype, measure_id, divisible) values (:i, 'Товар ' || :i, 1, 1, 0); "
           "insert into c_aggrtovar (id, tovar_id, tovar_code) values (:i, :i, '4' || lpad(:i, 12, '0')); "
           "insert into r_prices (id, tovar_id, tovar_code, tovar_price, sell_price) "
           "values (:i, :i, '4' || lpad(:i, 12, '0'), 10, 12.5); i = i + 1; end end"),
       {{"F", from}, {"T", to}});
}

QString RandomCode() {
  std::uniform_int_distribution<int> d(1, GCatalogue);
  return QStringLiteral("4%1").arg(d(GRandom), 12, 10, QLatin1Char('0'));
}

using KorvenaBench::Seconds;

int Slot() { return GCatalogue == kSmall ? 0 : 1; }

void BM_ScanToLine(benchmark::State& state) {
  QAbstractItemModel* grid = GSale->edbContents->Model();
  for (auto _ : state) {
    state.PauseTiming();
    if (GSale->fdsContents->RecordCount() >= kLinesPerReceipt) GSale->CreateNewCheck();
    const QString code = RandomCode();
    const int rows = grid->rowCount();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    GSale->ScanInput(code);
    QCoreApplication::processEvents();
    const bool shown = grid->rowCount() == rows + 1;
    GScanSeconds[Slot()] += Seconds(start);
    ++GScans[Slot()];
    if (!shown) state.SkipWithError("the line did not reach the grid");
  }
}

void BM_StatementsAlone(benchmark::State& state) {
  TFbDatabase* db = GMain->fdbMain();
  qint64 check = 0;
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!check || lines >= kLinesPerReceipt) {
      check = db->GenId(QStringLiteral("GEN_OUT_CHECK_ID"));
      Exec(QStringLiteral("insert into vw_out_check (id, storage, cachedesk, operator) values (:ID, 1, 1, 1)"), {{"ID", check}});
      lines = 0;
    }
    const QString code = RandomCode();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const qint64 line = db->GenId(QStringLiteral("GEN_OUT_CHECKBODY_ID"));
    {
      TFbTransactionScope scope(*GMain->ftrWrite());
      TFbQuery insert(db, GMain->ftrWrite());
      insert.SetSQL(QStringLiteral("insert into vw_out_checkbody (id, check_id, tovar_code, amount) values (:ID, :C, :CODE, 1)"));
      insert.SetParams({{"ID", line}, {"C", check}, {"CODE", code}});
      insert.ExecQuery();
      scope.Commit();
    }
    for (const char* sql : {"select * from vw_out_checkbody where id = :ID", "select * from vw_out_check where id = :C",
                            "select * from vw_out_checkbody where check_id = :C order by paper_pos, id"}) {
      TFbQuery q(db, GMain->ftrRead());
      q.SetSQL(QString::fromLatin1(sql));
      if (q.HasParam(QStringLiteral("ID"))) q.SetParam(QStringLiteral("ID"), line);
      if (q.HasParam(QStringLiteral("C"))) q.SetParam(QStringLiteral("C"), check);
      q.ExecQuery();
      while (!q.Eof()) q.Next();
      q.Close();
    }
    GStatementSeconds[Slot()] += Seconds(start);
    ++GStatements[Slot()];
    ++lines;
  }
}

void Run(int argc, char** argv) {
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
}

BENCHMARK(BM_ScanToLine)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_StatementsAlone)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString seed = QStringLiteral(
      "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
      "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n  cashdesk: 1\n');\n"
      "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
      "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_vimo', 'default', NULL, "
      "'Behaviour:\n  cashdesk:\n    strict_new_check: false\n    strict_close_check: false\n');\n"
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME);\n"
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME);\n"
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Магазин') MATCHING (ID);\n"
      "INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (1, 'Каса 1');\n"
      "COMMIT;\n");
  const QString path = KorvenaBench::CreateDatabase(QStringLiteral("scan-to-line"), seed);
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  TScriptedMessages messages;
  std::unique_ptr<TfrmVimoMain> main = CreateMainForm<TfrmVimoMain>(inputs);
  GMain = main.get();
  main->SetUser(1, 3);
  main->show();
  AddGoods(1, kSmall);
  GCatalogue = kSmall;
  main->DoStuffAfterLoad();
  GSale = frmCashdesk();
  if (!GSale) {
    std::fprintf(stderr, "no sale screen\n");
    return 1;
  }
  GSale->CreateNewCheck();
  Run(argc, argv);
  std::printf("scan-to-line time, %d goods: %.2f ms; statements alone: %.2f ms\n", kSmall,
              GScans[0] ? GScanSeconds[0] / GScans[0] * 1000 : 0.0,
              GStatements[0] ? GStatementSeconds[0] / GStatements[0] * 1000 : 0.0);
  std::fflush(stdout);
  // Short statements: a long one could pass for a stalled connection.
  for (int from = kSmall + 1; from <= kLarge; from += 10000) {
    AddGoods(from, std::min(kLarge, from + 9999));
    if (from % 100000 == 1) std::fprintf(stderr, "catalogue: %d goods\n", from + 9999);
  }
  GCatalogue = kLarge;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  const double small = GScans[0] ? GScanSeconds[0] / GScans[0] * 1000 : 0;
  const double large = GScans[1] ? GScanSeconds[1] / GScans[1] * 1000 : 0;
  std::printf("scan-to-line time, %d goods: %.2f ms\n", kSmall, small);
  std::printf("scan-to-line time, %d goods: %.2f ms (%+.1f %%)\n", kLarge, large, small > 0 ? (large / small - 1) * 100 : 0.0);
  std::printf("statements alone, %d goods: %.2f ms\n", kLarge,
              GStatements[1] ? GStatementSeconds[1] / GStatements[1] * 1000 : 0.0);
  std::printf("scan-to-line/statements time ratio: %.2f\n",
              GStatementSeconds[1] > 0 ? (GScanSeconds[1] / GScans[1]) / (GStatementSeconds[1] / GStatements[1]) : 0.0);
  GSale = nullptr;
  main->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.reset();
  QFile::remove(path);
  return 0;
}
