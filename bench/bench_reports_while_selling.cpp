// A manager runs the sales reports while the tills sell. Five tills (benchtills.h: the sale
// screen's own datasets, each on its own connection) sell on a database of 500,000 closed
// receipt lines over the last 90 days (made here once by the server and kept in
// /var/tmp/korvena-bench), for a fixed time alone, then for as long again while the back
// office's financial summary and cash report windows re-read their rows over the whole period
// in a loop on the back office's own connection, with the financial summary's procedure run
// alone on the raw client next to it (the window's baseline: the median of each round's ratio,
// which of the two goes first alternating); the pair of runs is repeated,
// so that both kinds see the machine's load alike. After each round the back office's open
// transactions are counted, and the writable ones among them (which could block a till).
// Prints the tills' receipts, errors shown and median scan-to-line times, the reports' times,
// and last "scan-to-line during reports/idle time ratio: X" and
// "sales report/procedure time ratio: X".
#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchreportsql.h"
#include "benchtills.h"
#include "f_cashperiod.h"
#include "f_salesreport.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kTills = 5;
constexpr int kDays = 90;
// Receipts per isql run, each of a few transactions. A receipt's recalculation and close leave
// routine switch rows that the server cannot collect before their transaction ends, and every
// later switch look-up in it reads past them: a batch of 10,000 receipts slowed down receipt by
// receipt and outlasted the seeding's time limit.
constexpr int kBatch = 1000;

// Closed receipts of kTillLinesPerReceipt lines each.
int Receipts() { return KorvenaBench::Size(100000, 2000); }
int Lines() { return Receipts() * KorvenaBench::kTillLinesPerReceipt; }
int SecondsPerRun() { return KorvenaBench::Size(30, 2); }
// Alone, with the reports, alone, ...: both see the machine's load alike.
int Pairs() { return KorvenaBench::Size(2, 1); }

using KorvenaBench::Median;
using KorvenaBench::Seconds;

// The receipts of the last kDays days up to yesterday, spread evenly over the days and the
// tills' desks, each with its lines, paid in cash and closed through the booking triggers (so
// goods and money rows are as a till's close writes them). Made by the server in batches by
// isql. The lines go in with the per-line recalculation off and each receipt is recalculated
// once after its lines: line by line it would take the better part of an hour.
QString HistoryBatch(int from, int to) {
  const QByteArray f = QByteArray::number(from), t = QByteArray::number(to);
  const QByteArray n = QByteArray::number(Receipts()),
                   l = QByteArray::number(KorvenaBench::kTillLinesPerReceipt);
  const QByteArray g = QByteArray::number(KorvenaBench::kTillGoods);
  return QString::fromUtf8(
      "INSERT INTO OUT_CHECK (ID, DOC_DATE, DOC_TIME, STORAGE, CACHEDESK, OPERATOR, PAY_FORM, "
      "COMMITED, DELETED)\n"
      "  SELECT I, DATEADD(-(1 + (" +
      n + " - I) * " + QByteArray::number(kDays) + " / " + n +
      ") DAY TO CURRENT_DATE),\n"
      "    TIME '12:00:00', 1 + MOD(I, " +
      QByteArray::number(kTills) + "), 1 + MOD(I, " + QByteArray::number(kTills) +
      "), 1, 1, 0, 0\n"
      "  FROM (SELECT " +
      f + " + ROW_NUMBER() OVER () - 1 AS I FROM RDB$TYPES A CROSS JOIN RDB$TYPES B ROWS " +
      QByteArray::number(to - from) +
      ");\n"
      "COMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE C INTEGER; BEGIN\n"
      "  RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVENA_RECALC', '1');\n"
      "  INSERT INTO OUT_CHECKBODY (ID, CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, "
      "AMOUNT)\n"
      "    SELECT " +
      l + " * (C.ID - 1) + K.I, C.ID, 1 + MOD(C.ID * 7 + K.I * 131, " + g +
      "),\n"
      "      '4' || LPAD(1 + MOD(C.ID * 7 + K.I * 131, " +
      g +
      "), 12, '0'), 12.5, 12.5, 1\n"
      "    FROM OUT_CHECK C CROSS JOIN (SELECT ROW_NUMBER() OVER () AS I FROM RDB$TYPES ROWS " +
      l +
      ") K\n"
      "    WHERE C.ID >= " +
      f + " AND C.ID < " + t +
      ";\n"
      "  RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVENA_RECALC', NULL);\n"
      "  FOR SELECT ID FROM OUT_CHECK WHERE ID >= " +
      f + " AND ID < " + t +
      " INTO C DO\n"
      "    EXECUTE PROCEDURE OUT_CHECK_RECALC(:C);\n"
      "END^\nSET TERM ; ^\nCOMMIT;\n"
      "UPDATE OUT_CHECK SET PAY_SUMM = SLL_SUMM, COMMITED = 1 WHERE ID >= " +
      f + " AND ID < " + t + ";\nCOMMIT;\n");
}

void MakeHistory(const QString& path) {
  KorvenaBench::MakeKeptDatabase(
      path, KorvenaBench::GSmall ? "10,000 receipt lines" : "500,000 receipt lines",
      KorvenaBench::TillsSeed(kTills) +
          QStringLiteral("INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, "
                         "BLOCK_CONTENT) VALUES "
                         "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  "
                         "storage: 0\n');\nCOMMIT;\n"),
      [&path](TfrmParentMain*) {
        for (int from = 1; from <= Receipts(); from += kBatch) {
          const int to = std::min(Receipts() + 1, from + kBatch);
          KorvenaBench::RunSeed(path, HistoryBatch(from, to));
          std::fprintf(stderr, "  %d receipts\n", to - 1);
        }
        KorvenaBench::RunSeed(
            path,
            QStringLiteral(
                "SET GENERATOR GEN_OUT_CHECK_ID TO %1;\nSET GENERATOR GEN_OUT_CHECKBODY_ID TO %2;\n"
                "COMMIT;\n")
                .arg(Receipts())
                .arg(Lines()));
      });
}

int ReceiptLines(TfrmParentMain* main) {
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(),
                               QStringLiteral("select count(*) from OUT_CHECKBODY"))
      .toInt();
}

// The reports' windows on the whole period, and their times in s.
struct TReports {
  TfrmRpSaleReport* Sales = nullptr;
  TfrmRpCashPeriod* Cash = nullptr;
  KorvenaBench::TReportStatement Procedure;
  std::vector<double> SalesTimes, ProcedureTimes, CashTimes;
  std::vector<double> Ratios;  // of each round's window to its procedure
  int SalesRows = 0, ProcedureRows = 0, CashRows = 0;
  int Transactions = 0, Writable = 0;  // the back office connection's, seen after each round

  // One of each: the financial summary built by its button's path to every row and its
  // procedure alone (which goes first alternates, as the first finds the cache the cash
  // report left), the cash report re-read to every row.
  void Round() {
    const bool procedureFirst = SalesTimes.size() % 2 == 1;
    double procedure = 0;
    if (procedureFirst)
      procedure = KorvenaBench::RawRun(Sales->Context().Database, Procedure, 0, &ProcedureRows);
    auto start = std::chrono::steady_clock::now();
    Sales->MakeReport();
    Sales->CompleteFetch();
    const double window = Seconds(start);
    SalesRows = Sales->fdsSaleReport->RecordCount();
    if (!procedureFirst)
      procedure = KorvenaBench::RawRun(Sales->Context().Database, Procedure, 0, &ProcedureRows);
    SalesTimes.push_back(window);
    ProcedureTimes.push_back(procedure);
    Ratios.push_back(window / procedure);
    start = std::chrono::steady_clock::now();
    Cash->Reread();
    Cash->CompleteFetch();
    CashTimes.push_back(Seconds(start));
    CashRows = Cash->fdsReport->RecordCount();
    CountTransactions();
    // Whatever the tills' events brought the back office.
    QCoreApplication::processEvents();
  }

  // What the reports hold open on their connection: a writing transaction could block a till.
  // A transaction of its own, as the monitoring tables are a snapshot per transaction.
  void CountTransactions() {
    TFbDatabase* db = Sales->Context().Database;
    TFbTransaction look(db, TFbTransactionKind::Read);
    Transactions +=
        TFbQuery::SelectValue(db, &look,
                              QStringLiteral("select count(*) from MON$TRANSACTIONS "
                                             "where MON$ATTACHMENT_ID = current_connection"))
            .toInt();
    Writable += TFbQuery::SelectValue(db, &look,
                                      QStringLiteral("select count(*) from MON$TRANSACTIONS "
                                                     "where MON$ATTACHMENT_ID = current_connection "
                                                     "and MON$READ_ONLY = 0"))
                    .toInt();
    look.Commit();
  }
};

struct TRunFigures {
  int Receipts = 0, Errors = 0;
  std::vector<double> Scans;
};

void Sell(const QString& database, const TStartupInputs& inputs,
          const std::function<void()>& meanwhile, TRunFigures& f) {
  const std::vector<KorvenaBench::TTill> tills = KorvenaBench::RunTills(
      database, inputs.DbUser, inputs.DbPass, kTills, SecondsPerRun(), meanwhile);
  for (const KorvenaBench::TTill& t : tills) {
    f.Receipts += int(t.Closed.size());
    f.Errors += t.Errors;
  }
  const std::vector<double> scans = KorvenaBench::ScanTimes(tills);
  f.Scans.insert(f.Scans.end(), scans.begin(), scans.end());
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A period above 100 days is asked about first: the manager answers yes.
  TScriptedMessages answers;
  KorvenaBench::Script({"start"});
  const QString path = KorvenaBench::KeptPath(QStringLiteral("reports-selling-500k.fdb"));
  const auto making = std::chrono::steady_clock::now();
  MakeHistory(path);
  std::unique_ptr<KorvenaBench::TBackOfficeMain> main = KorvenaBench::OpenMain(path);
  // Every run adds the tills' receipts; past a tenth more the database is made again.
  if (ReceiptLines(main.get()) > Lines() + Lines() / 10) {
    main.reset();
    QFile::remove(path + QStringLiteral(".ready"));
    MakeHistory(path);
    main = KorvenaBench::OpenMain(path);
  }
  const double made = Seconds(making);
  const int lines = ReceiptLines(main.get());
  const QDate first = TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(),
                                            QStringLiteral("select min(DOC_DATE) from OUT_CHECK"))
                          .toDate();
  const QDate today = QDate::currentDate();

  TReports reports;
  reports.Sales = new TfrmRpSaleReport(TWindowContext::Of(main.get()));
  reports.Cash = new TfrmRpCashPeriod(TWindowContext::Of(main.get()));
  for (TfrmParentChild* w : {static_cast<TfrmParentChild*>(reports.Sales),
                             static_cast<TfrmParentChild*>(reports.Cash)}) {
    w->InitializeForm();
    w->show();
    w->SetStartDate(first);
    w->SetStopDate(today);
  }
  // A first round warms the server's cache and binds the summary's inputs for its procedure.
  reports.Sales->MakeReport();
  reports.Sales->CompleteFetch();
  reports.Procedure =
      KorvenaBench::StatementOf(reports.Sales, reports.Sales->fdsSaleReport,
                                reports.Sales->DeclaredGrid(QStringLiteral("edbSaleReport")));
  reports.Round();
  reports.SalesTimes.clear();
  reports.ProcedureTimes.clear();
  reports.CashTimes.clear();
  reports.Ratios.clear();
  reports.Transactions = reports.Writable = 0;

  const QString database = QStringLiteral("localhost:") + path;
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  const auto running = std::chrono::steady_clock::now();
  TRunFigures idle, busy;
  for (int pair = 0; pair < Pairs(); ++pair) {
    Sell(database, inputs, {}, idle);
    Sell(
        database, inputs, [&reports] { reports.Round(); }, busy);
  }
  const double idleMs = Median(idle.Scans), busyMs = Median(busy.Scans);
  const double ran = Seconds(running);
  delete reports.Sales;
  delete reports.Cash;
  main.reset();

  std::printf(
      "database: %d receipt lines from %s to today; ready in %.0f s; the two runs took %.0f s\n",
      lines, qPrintable(first.toString(Qt::ISODate)), made, ran);
  std::printf(
      "%d tills alone, %d x %d s: %d receipts, %zu scans, %d errors shown, scan-to-line median "
      "%.2f ms\n",
      kTills, Pairs(), SecondsPerRun(), idle.Receipts, idle.Scans.size(), idle.Errors, idleMs);
  std::printf(
      "%d tills with the reports, %d x %d s: %d receipts, %zu scans, %d errors shown, scan-to-line "
      "median %.2f ms\n",
      kTills, Pairs(), SecondsPerRun(), busy.Receipts, busy.Scans.size(), busy.Errors, busyMs);
  std::printf(
      "the back office's transactions seen after each report round: %d, of them writable: %d\n",
      reports.Transactions, reports.Writable);
  std::printf(
      "%zu report rounds; medians: financial summary window %.3f s (%d rows), its procedure alone "
      "%.3f s "
      "(%d rows), cash report window %.3f s (%d rows)\n",
      reports.SalesTimes.size(), Median(reports.SalesTimes), reports.SalesRows,
      Median(reports.ProcedureTimes), reports.ProcedureRows, Median(reports.CashTimes),
      reports.CashRows);
  std::printf("scan-to-line during reports/idle time ratio: %.2f\n",
              idleMs > 0 ? busyMs / idleMs : 0.0);
  std::printf("sales report/procedure time ratio: %.2f\n", Median(reports.Ratios));
  return 0;
}
