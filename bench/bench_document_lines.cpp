// A 5,000-line incoming delivery in the incoming delivery journal (its full views: day totals,
// rests, price changes, serial counts, groups; its after-post status line).
// Editing one line's quantity through the journal (the grid's model: edit, post, re-read of the
// line and of the header's totals) against one UPDATE of that line alone; committing the
// document through the journal against the booking procedure alone; the booking against one
// INSERT ... SELECT of the same movement rows. Prints "commit/booking time ratio: X",
// "line edit/update time ratio: X" and, last, "booking/set insert time ratio: X". The small
// run (--small) has 500 lines and runs each once.
#include <QApplication>
#include <QFile>
#include <QMdiArea>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "benchdatabase.h"
#include "benchgoogle.h"
#include "f_didelivery.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// Both the fill and the final report call this, so it relies on TakeSmall having run first in
// main.
int Lines() { return KorvenaBench::Size(5000, 500); }

class TBenchMain : public TfrmParentMain {
 public:
  TBenchMain() : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Дорва")) {}
};

// Both pointers are borrowed: main's unique_ptr owns the form, and the journal is a child window
// of it. main sets them before the benchmarks run.
TBenchMain* GMain = nullptr;
TfrmDIDelivery* GJournal = nullptr;
int GDoc = 0;
// ID of the journal's current record once the document is open; BM_SingleUpdate changes this row
// directly.
int GLine = 0;
// Sums over all iterations. The benchmarks compared with each other run equally often, so dividing
// two sums gives the ratio of their mean times.
double GEditSeconds = 0, GUpdateSeconds = 0, GCommitSeconds = 0, GBookSeconds = 0,
       GSetInsertSeconds = 0;

// Works through GMain, so it can't be called before main has created the form.
void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
  KorvenaBench::Exec(GMain, sql, params);
}

using KorvenaBench::Seconds;

void BM_JournalLineEdit(benchmark::State& state) {
  QAbstractItemModel* model = GJournal->edbContents->Model();
  // The dataset's field index serves as the model's column number below, so the model has to keep
  // the fields in dataset order.
  const int amount = GJournal->fdsContents->FieldIndex(QStringLiteral("AMOUNT"));
  int value = 1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The lines are created with amount 1 and the first edit writes 2, then 3 and so on, so each
    // pass stores a new value instead of repeating the old one.
    if (!model->setData(model->index(0, amount), ++value)) state.SkipWithError("edit refused");
    GEditSeconds += Seconds(start);
  }
}

void BM_SingleUpdate(benchmark::State& state) {
  int value = 1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Writes through the view VW_INC_DELIVERYBODY, without the journal's model, posting or
    // re-reading.
    Exec(QStringLiteral("update VW_INC_DELIVERYBODY set AMOUNT = :A where ID = :ID"),
         {{"A", ++value}, {"ID", GLine}});
    GUpdateSeconds += Seconds(start);
  }
}

void BM_JournalCommit(benchmark::State& state) {
  TScriptedMessages yes;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    GJournal->CommitCurrentDocument();
    GCommitSeconds += Seconds(start);
    state.PauseTiming();
    // Takes the commit back so that the next pass has an uncommitted document again. The sum was
    // updated before this, and the pause keeps the rollback out of the library's own time too.
    GJournal->RollbackCurrentDocument();
    state.ResumeTiming();
  }
}

void BM_BookingAlone(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The second argument selects the direction: 1 books the document, and the call with 0 below
    // undoes it outside the measured time.
    Exec(QStringLiteral("execute procedure INC_DELIVERY_BOOK (:ID, 1)"), {{"ID", GDoc}});
    GBookSeconds += Seconds(start);
    state.PauseTiming();
    Exec(QStringLiteral("execute procedure INC_DELIVERY_BOOK (:ID, 0)"), {{"ID", GDoc}});
    state.ResumeTiming();
  }
}

// The booking's movement rows, written by one statement and taken away again.
void BM_SetInsert(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Writes one movement row for each line not marked deleted, with IDs from the generator and
    // the storage from the document's header. A null INT_EAN13 becomes an empty code.
    Exec(QStringLiteral(
             "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, POS_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, "
             "PRICE, RCV_STORAGE) "
             "select gen_id(GEN_M_TOVAR_ID, 1), 1, B.DELIVERY_ID, B.ID, B.TOVAR_ID, "
             "coalesce(B.INT_EAN13, ''), B.AMOUNT, B.PRICE, D.STORAGE "
             "from INC_DELIVERYBODY B join INC_DELIVERY D on D.ID = B.DELIVERY_ID "
             "where B.DELIVERY_ID = :ID and B.DELETED = 0"),
         {{"ID", GDoc}});
    GSetInsertSeconds += Seconds(start);
    state.PauseTiming();
    // The booking procedure's undo call clears the rows inserted above; without it the next pass
    // would add a second set for the same document.
    Exec(QStringLiteral("execute procedure INC_DELIVERY_BOOK (:ID, 0)"), {{"ID", GDoc}});
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  // Must come before QApplication, which picks its platform when constructed. A value already set
  // in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Contragents, storage and goods come before the delivery that refers to them by ID. UPDATE OR
  // INSERT with MATCHING lets the settings and the storage be written even if the database already
  // has those keys.
  const QString seed = QStringLiteral(
      "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
      "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n');\n"
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (901, 'Own', 'Своя фірма', 1);\n"
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (902, 'Supplier', 'Постачальник', "
      "2);\n"
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
      "'2026-01-01') MATCHING (KEY_NAME);\n"
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
      "'2026-12-31') MATCHING (KEY_NAME);\n"
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Склад') MATCHING (ID);\n"
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (1001, 'Молоко');\n"
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1001, 1001, '2000000001001');\n"
      "INSERT INTO INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) "
      "VALUES (1, 901, 902, 'B-1', CURRENT_DATE, 1);\n"
      "COMMIT;\n");
  const QString path = KorvenaBench::CreateDatabase(QStringLiteral("document-lines"), seed);
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  std::unique_ptr<TBenchMain> main = CreateMainForm<TBenchMain>(inputs);
  // Set before the fill below, because Exec reaches the database through it.
  GMain = main.get();
  main->Session().SetUser(1, 5);
  main->show();
  // The ID given to the delivery in the seed.
  GDoc = 1;
  // The server creates all lines in one call, each for goods 1001 with amount 1 and price 2. This
  // comes before the journal opens the document, so it loads the full set: 5,000 lines worth
  // 10,000 in total.
  Exec(QStringLiteral(
           "execute block (D integer = :D, N integer = :N) as declare i integer = 0; begin "
           "while (i < N) do begin insert into inc_deliverybody (delivery_id, tovar_id, amount, "
           "price) "
           "values (:D, 1001, 1, 2); i = i + 1; end end"),
       {{"D", GDoc}, {"N", Lines()}});
  GJournal = CreateForm<TfrmDIDelivery>(TWindowContext::Of(GMain));
  main->AddChildWindow(GJournal);
  GJournal->SetDocumentID(GDoc);
  // Handles events queued while the window was added and the document opened, so the check below
  // sees the settled state and the first benchmark doesn't pay for them.
  QCoreApplication::processEvents();
  // Stops here if the document isn't open, since the benchmarks use the journal's dataset and
  // model without checking them.
  if (GJournal->DocumentID() != GDoc || !GJournal->fdsContents->Active()) {
    std::fprintf(stderr, "the journal did not open the document\n");
    return 1;
  }
  GLine = GJournal->fdsContents->FieldValue(QStringLiteral("ID")).toInt();

  // Edits are repeated more often than commits, which each handle the whole document. Every
  // benchmark in a compared pair must use the same count, or the ratios of the sums would be
  // wrong.
  const int edits = KorvenaBench::Size(200, 1), commits = KorvenaBench::Size(5, 1);
  ::benchmark::RegisterBenchmark("BM_JournalLineEdit", BM_JournalLineEdit)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(edits);
  ::benchmark::RegisterBenchmark("BM_SingleUpdate", BM_SingleUpdate)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(edits);
  ::benchmark::RegisterBenchmark("BM_JournalCommit", BM_JournalCommit)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(commits);
  ::benchmark::RegisterBenchmark("BM_BookingAlone", BM_BookingAlone)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(commits);
  ::benchmark::RegisterBenchmark("BM_SetInsert", BM_SetInsert)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(commits);
  ::benchmark::Initialize(&argc, argv);
  KorvenaBench::TBenchReporter reporter;
  // The commit, booking and insert benchmarks each undo their work after every pass, so the next
  // one starts from an unbooked document.
  const bool passed = KorvenaBench::RunBenchmarks(reporter);
  ::benchmark::Shutdown();
  if (!passed) return 1;
  std::printf("lines in the document: %d\n", Lines());
  std::printf("commit/booking time ratio: %.2f\n",
              GBookSeconds > 0 ? GCommitSeconds / GBookSeconds : 0.0);
  std::printf("line edit/update time ratio: %.2f\n",
              GUpdateSeconds > 0 ? GEditSeconds / GUpdateSeconds : 0.0);
  // At 1 the booking procedure costs as much as the single INSERT; 0 is printed if the insert
  // recorded no time.
  std::printf("booking/set insert time ratio: %.2f\n",
              GSetInsertSeconds > 0 ? GBookSeconds / GSetInsertSeconds : 0.0);
  // Cleared first because closing the windows may destroy the journal.
  GJournal = nullptr;
  main->MdiArea()->closeAllSubWindows();
  // No event loop runs at this point, so deletions requested with deleteLater are delivered by
  // hand, while the main form the windows belong to still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Destroys the main form explicitly while the QApplication still exists, as widgets must not
  // outlive it.
  main.reset();
  return 0;
}
