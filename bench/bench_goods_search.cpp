// The goods picker on a catalogue of 1,000,000 goods (made here once and kept between runs in
// /var/tmp/korvena-bench): a type-ahead search for the first 50 matches of a name fragment
// through the picker's own dataset and model, against the same statement run alone on the raw
// client (OO API, its message buffer, the same 50 rows). Also the time to the picker's first
// visible rows on 10,000 and on 1,000,000 goods, which must not grow with the catalogue.
// Prints "first rows 10k/1M: A ms / B ms" and, last, "picker/query time ratio: X". The small run
// (--small) makes throw-away catalogues of 1,000 and 5,000 goods and measures once.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "benchdatabase.h"
#include "benchgoogle.h"
#include "goods/d_seltovar.h"
#include "main/f_parentmain.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

constexpr int KRows = 50;
const char* const KFragment = "ПАКЕТ";

using KorvenaBench::OpenMain;
using KorvenaBench::Seconds;
using TBenchMain = KorvenaBench::TBackOfficeMain;

TBenchMain* GMain = nullptr;
double GPickerSeconds = 0, GRawSeconds = 0;
int GPickerRuns = 0, GRawRuns = 0;

// The catalogue of count goods: names from word lists, every fifth one a "пакет", each with a
// group, a barcode and a price. Made by the server in batches of 50,000.
void FillCatalogue(TfrmParentMain* main, int count) {
  // Fixed-width word lists: the server picks word k as the k-th slice.
  const auto list = [](const QStringList& words) {
    QString text;
    for (const QString& w : words) text += w.leftJustified(12, QLatin1Char(' '));
    return text;
  };
  const QString nouns = list({"Молоко", "Кефір",   "Сир",  "Масло",  "Хліб",     "Батон",  "Печиво",
                              "Цукор",  "Борошно", "Рис",  "Гречка", "Макарони", "Кава",   "Чай",
                              "Сік",    "Вода",    "Олія", "Сіль",   "Перець",   "Ковбаса"});
  const QString adjs = list({"домашній", "свіжий", "класичний", "фермерський", "елітний",
                             "народний", "ніжний", "смачний", "святковий", "щоденний"});
  const QString packs = list({"пакет 1 кг", "0,5 л", "1 л", "250 г", "500 г"});
  // Set-based statements: the query layer names its parameters with ":", so no PSQL variables.
  const QString goods = QStringLiteral(
      "insert into R_TOVAR (ID, NAME, TTYPE) "
      "select i, trim(substring(cast(:NOUNS as varchar(400)) from mod(i, 20) * 12 + 1 for 12)) || "
      "' ' || "
      "trim(substring(cast(:ADJS as varchar(200)) from mod(i / 20, 10) * 12 + 1 for 12)) || ' ' || "
      "trim(substring(cast(:PACKS as varchar(100)) from mod(i, 5) * 12 + 1 for 12)) || ' №' || i, "
      "1 "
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
  for (int from = 1; from <= count; from += 50000) {
    const TFbParamList range{{QStringLiteral("F"), from},
                             {QStringLiteral("T"), std::min(count + 1, from + 50000)}};
    TFbParamList words = range;
    words << qMakePair(QStringLiteral("NOUNS"), QVariant(nouns))
          << qMakePair(QStringLiteral("ADJS"), QVariant(adjs))
          << qMakePair(QStringLiteral("PACKS"), QVariant(packs));
    TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(), goods, words);
    for (const QString& sql : {links, codes, prices})
      TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(), sql, range);
    std::fprintf(stderr, "  %d\n", std::min(count, from + 49999));
  }
  TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                       QStringLiteral("set statistics index IX_R_TOVAR_NAME"));
}

// "10k", "1M": a catalogue's size as the lines name it.
QString Label(int count) {
  return count >= 1000000 ? QStringLiteral("%1M").arg(count / 1000000)
                          : QStringLiteral("%1k").arg(count / 1000);
}

void MakeCatalogue(const QString& path, int count) {
  const QByteArray what = QByteArray::number(count) + " goods";
  KorvenaBench::MakeKeptDatabase(
      path, what.constData(),
      "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
      "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n');\n"
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Store') MATCHING (ID);\nCOMMIT;\n",
      [count](TfrmParentMain* main) { FillCatalogue(main, count); });
}

// The picker's statement with the macros the search sets, its parameters as "?" in order.
QByteArray RawStatement(const TdlgSelTovar* picker, QStringList* params) {
  QString sql = picker->fdsSelectTovar->SelectSQL();
  sql.replace(QStringLiteral("@@SEARCH%1 = 1@"), QStringLiteral("T.NAME containing :Q"));
  sql.replace(QRegularExpression(QStringLiteral("@@[A-Z]+%([^@]*)@")), QStringLiteral("\\1"));
  static const QRegularExpression param(QStringLiteral(":([A-Z_]+)"));
  for (auto it = param.globalMatch(sql); it.hasNext();) *params << it.next().captured(1);
  sql.replace(param, QStringLiteral("?"));
  return ToCp1251(sql);
}

// The same statement alone: prepared, bound and fetched for KRows rows on the client's API.
void BM_RawQuery(benchmark::State& state) {
  auto* picker = dlgSelTovar(TWindowContext::Of(GMain));
  QStringList names;
  const QByteArray sql = RawStatement(picker, &names);
  const QByteArray fragment = ToCp1251(QString::fromUtf8(KFragment));
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    TFbTransaction transaction(GMain->fdbMain(), TFbTransactionKind::Read);
    Firebird::ITransaction* tra = transaction.Handle();
    Firebird::IStatement* stmt = GMain->fdbMain()->Attachment()->prepare(
        &status, tra, 0, sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* in = stmt->getInputMetadata(&status);
    std::vector<unsigned char> inBuffer(in->getMessageLength(&status));
    for (unsigned i = 0; i < in->getCount(&status); ++i) {
      unsigned char* at = inBuffer.data() + in->getOffset(&status, i);
      *reinterpret_cast<short*>(inBuffer.data() + in->getNullOffset(&status, i)) = 0;
      if (names.value(int(i)) == QLatin1String("PAGE_ROWS")) {
        std::memcpy(at, &KRows, 4);
      } else if (names.value(int(i)) == QLatin1String("Q")) {
        const unsigned short length =
            std::min<unsigned short>(fragment.size(), in->getLength(&status, i));
        std::memcpy(at, &length, 2);
        std::memcpy(at + 2, fragment.constData(), length);
      } else {
        // Zero bytes: storage 0 (all), the empty name and id 0 before the first goods item.
        const int storage = 0;
        std::memcpy(at, &storage, 4);
      }
    }
    Firebird::IMessageMetadata* out = stmt->getOutputMetadata(&status);
    Firebird::IResultSet* rs = stmt->openCursor(&status, tra, in, inBuffer.data(), out, 0);
    std::vector<unsigned char> row(out->getMessageLength(&status));
    int fetched = 0;
    while (fetched < KRows && rs->fetchNext(&status, row.data()) == Firebird::IStatus::RESULT_OK)
      ++fetched;
    rs->close(&status);
    out->release();
    in->release();
    stmt->free(&status);
    transaction.Rollback();
    GRawSeconds += Seconds(start);
    ++GRawRuns;
    if (fetched < KRows) state.SkipWithError("too few matches");
  }
}

// Typing the fragment into the picker: its dataset reopens and its model shows the rows.
void BM_PickerSearch(benchmark::State& state) {
  auto* picker = dlgSelTovar(TWindowContext::Of(GMain));
  QAbstractItemModel* model = picker->edbSelectTovar->Model();
  for (auto _ : state) {
    state.PauseTiming();
    picker->SetSearchText(QString());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    picker->SetSearchText(QString::fromUtf8(KFragment));
    while (model->rowCount() < KRows && model->canFetchMore({})) model->fetchMore({});
    for (int r = 0; r < KRows && r < model->rowCount(); ++r) (void)model->index(r, 1).data();
    GPickerSeconds += Seconds(start);
    ++GPickerRuns;
    if (model->rowCount() < KRows) state.SkipWithError("too few matches");
  }
}

// From a reopened, unfiltered list to the first rows painted.
double FirstRowsMs(TBenchMain* main) {
  (void)main;
  TdlgSelTovar* picker = dlgSelTovar(TWindowContext::Of(GMain));
  picker->show();
  QCoreApplication::processEvents();
  double best = 1e9;
  for (int run = 0; run < KorvenaBench::Size(15, 1); ++run) {
    const auto start = std::chrono::steady_clock::now();
    picker->SetSearchText(QString());
    picker->edbSelectTovar->View()->viewport()->repaint();
    best = std::min(best, Seconds(start) * 1000);
  }
  picker->hide();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TScriptedMessages answers;
  KorvenaBench::Script({"start"});
  const int smallCount = KorvenaBench::Size(10000, 1000);
  const int largeCount = KorvenaBench::Size(1000000, 5000);
  const QString small = KorvenaBench::KeptPath(QStringLiteral("goods-10k.fdb"));
  const QString large = KorvenaBench::KeptPath(QStringLiteral("goods-1m.fdb"));
  MakeCatalogue(small, smallCount);
  MakeCatalogue(large, largeCount);

  double smallMs = 0;
  {
    std::unique_ptr<TBenchMain> main = OpenMain(small);
    GMain = main.get();
    smallMs = FirstRowsMs(main.get());
    delete dlgSelTovar(TWindowContext::Of(GMain));
  }
  std::unique_ptr<TBenchMain> main = OpenMain(large);
  GMain = main.get();
  const double largeMs = FirstRowsMs(main.get());

  const int iterations = KorvenaBench::Size(20, 1);
  ::benchmark::RegisterBenchmark("BM_RawQuery", BM_RawQuery)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  ::benchmark::RegisterBenchmark("BM_PickerSearch", BM_PickerSearch)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  ::benchmark::Initialize(&argc, argv);
  KorvenaBench::TBenchReporter reporter;
  const bool passed = KorvenaBench::RunBenchmarks(reporter);
  ::benchmark::Shutdown();
  delete dlgSelTovar(TWindowContext::Of(GMain));
  main.reset();
  if (!passed) return 1;
  std::printf("goods in the catalogue: %d, matches read: %d\n", largeCount, KRows);
  std::printf("first rows %s/%s: %.1f ms / %.1f ms\n", qPrintable(Label(smallCount)),
              qPrintable(Label(largeCount)), smallMs, largeMs);
  const double picker = GPickerRuns ? GPickerSeconds / GPickerRuns : 0;
  const double raw = GRawRuns ? GRawSeconds / GRawRuns : 0;
  std::printf("picker/query time ratio: %.2f\n", raw > 0 ? picker / raw : 0.0);
  return 0;
}
