// Tills selling at once: N tills (1, then 20), each on a thread with its own connection, its own
// desk and storage rows, sell through the sale screen's own datasets (its declared SQL): a
// scanned code becomes a committed line read back with the receipt's header, the receipt is
// paid and closed. Half the scans are of ten popular goods every till sells. Each N runs for a
// fixed time. Afterwards the database is asked what became of every receipt a till closed: lost
// (not closed in the database), doubled (booked twice: money or goods rows more than once) and
// the errors a cashier would have been shown.
//
// First, what one scan costs the server: pages written, marked, fetched and read and the rows
// each table got, from the monitoring tables of one till's own connection around each scan of
// ten receipts, on a desk of its own while no other till sells (`--cost-only` stops there).
//
// Tills are operated by people: a scanner gives a till a few scans a second at most. The
// measured run gives each till a cashier's pace, fast for a human: kPace (250 ms) before each
// of its scans; the scan-to-line time is from the scan to the line and header shown, the pause
// not included; one till and twenty take turns in ten rounds of 6 s each, so that
// both see the machine's load as it changes. For comparison a run without pauses comes first
// (twenty back-to-back loops measure how many cores the machine has free more than the
// server's work per scan). Each round's ratio (median scan-to-line time of 20 tills against
// that of one till in that round) is printed, then the ratio of the medians over all rounds'
// scans; the last line is the median of the rounds' ratios, so that a burst of the machine's
// disk or CPU load that falls on one side of a round moves one round, not the figure.
//
// The small run (--small) takes a second or two per run and one round, and fails when a receipt
// was lost or doubled.
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "benchtills.h"

namespace {

constexpr int kMaxTills = 20;
constexpr std::chrono::milliseconds kPace{250};

int SecondsPerRun() { return KorvenaBench::Size(20, 1); }
int Rounds() { return KorvenaBench::Size(10, 1); }
int SecondsPerRound() { return KorvenaBench::Size(6, 2); }

using KorvenaBench::TTill;

struct TRunFigures {
  int Receipts = 0, Lost = 0, Doubled = 0, Errors = 0;
  std::vector<double> ScanMs;
  double MedianMs() const { return KorvenaBench::Median(ScanMs); }
};

// Runs n tills for `seconds` at pace; what became of their receipts, added to f.
void Run(const QString& database, const QString& user, const QString& password, int n, int seconds,
         std::chrono::milliseconds pace, TRunFigures& f) {
  const std::vector<TTill> tills =
      KorvenaBench::RunTills(database, user, password, n, seconds, {}, pace);

  TFbDatabase db;
  db.Connect(database, user, password);
  for (const TTill& t : tills) {
    f.Errors += t.Errors;
    for (qint64 id : t.Closed) {
      ++f.Receipts;
      TFbTransaction tr(&db, TFbTransactionKind::Read);
      const TFbParamList p = {{QStringLiteral("ID"), id}};
      const bool closed =
          TFbQuery::SelectValue(&db, &tr,
                                QStringLiteral("select commited from out_check where id = :ID"), p)
              .toInt() == 1;
      const int money =
          TFbQuery::SelectValue(
              &db, &tr,
              QStringLiteral("select count(*) from m_money where doc_type = 3 and doc_id = :ID "
                             "and coalesce(deleted, 0) = 0"),
              p)
              .toInt();
      const int goods = TFbQuery::SelectValue(
                            &db, &tr,
                            QStringLiteral("select count(*) - count(distinct pos_id) from m_tovar "
                                           "where doc_type = 3 and doc_id = :ID"),
                            p)
                            .toInt();
      tr.Commit();
      if (!closed)
        ++f.Lost;
      else if (money > 1 || goods > 0)
        ++f.Doubled;
    }
  }
  const std::vector<double> scans = KorvenaBench::ScanTimes(tills);
  f.ScanMs.insert(f.ScanMs.end(), scans.begin(), scans.end());
}

double Ratio(const TRunFigures& one, const TRunFigures& many) {
  return one.MedianMs() > 0 ? many.MedianMs() / one.MedianMs() : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  QCoreApplication app(argc, argv);
  const QString path =
      KorvenaBench::CreateDatabase(QStringLiteral("tills"), KorvenaBench::TillsSeed(kMaxTills + 1));
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  const QString database = QStringLiteral("localhost:") + path;
  const QString& user = inputs.DbUser;
  const QString& password = inputs.DbPass;

  // What one scan writes, on a desk the runs do not sell from.
  const KorvenaBench::TScanCost cost =
      KorvenaBench::MeasureScanCost(database, user, password, kMaxTills + 1);
  std::printf(
      "a scan on one till: %.1f pages written, %.1f marked, %.1f fetched, %.1f read, %.2f ms\n",
      cost.PagesWritten, cost.PagesMarked, cost.PagesFetched, cost.PagesRead, cost.MedianMs);
  for (const auto& [table, r] : cost.Rows)
    std::printf("  %s: %.1f inserted, %.1f updated, %.1f deleted\n", qPrintable(table), r[0], r[1],
                r[2]);
  std::fflush(stdout);
  if (app.arguments().contains(QStringLiteral("--cost-only"))) return 0;

  const std::chrono::milliseconds none{0};
  TRunFigures loopOne, loopMany;
  Run(database, user, password, 1, SecondsPerRun(), none, loopOne);
  Run(database, user, password, kMaxTills, SecondsPerRun(), none, loopMany);
  for (const auto* f : {&loopOne, &loopMany})
    std::printf("back-to-back: %d tills, %d receipts, %d lost, %d doubled, %d errors shown\n",
                f == &loopOne ? 1 : kMaxTills, f->Receipts, f->Lost, f->Doubled, f->Errors);
  std::printf("back-to-back scan-to-line median: 1 till %.2f ms, %d tills %.2f ms, ratio %.2f\n",
              loopOne.MedianMs(), kMaxTills, loopMany.MedianMs(), Ratio(loopOne, loopMany));
  std::fflush(stdout);

  TRunFigures one, many;
  std::vector<double> ratios;
  std::printf("round ratios:");
  for (int round = 0; round < Rounds(); ++round) {
    TRunFigures roundOne, roundMany;
    Run(database, user, password, 1, SecondsPerRound(), kPace, roundOne);
    Run(database, user, password, kMaxTills, SecondsPerRound(), kPace, roundMany);
    ratios.push_back(Ratio(roundOne, roundMany));
    std::printf(" %.2f", ratios.back());
    std::fflush(stdout);
    for (auto [all, part] : {std::pair{&one, &roundOne}, std::pair{&many, &roundMany}}) {
      all->Receipts += part->Receipts;
      all->Lost += part->Lost;
      all->Doubled += part->Doubled;
      all->Errors += part->Errors;
      all->ScanMs.insert(all->ScanMs.end(), part->ScanMs.begin(), part->ScanMs.end());
    }
  }
  std::printf("\n");
  for (const auto* f : {&one, &many})
    std::printf("tills: %d tills, %d receipts, %d lost, %d doubled, %d errors shown\n",
                f == &one ? 1 : kMaxTills, f->Receipts, f->Lost, f->Doubled, f->Errors);
  std::printf(
      "scan-to-line median at %lld ms a scan: 1 till %.2f ms, %d tills %.2f ms, ratio %.2f\n",
      static_cast<long long>(kPace.count()), one.MedianMs(), kMaxTills, many.MedianMs(),
      Ratio(one, many));
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  const double ratio = (ratios[(n - 1) / 2] + ratios[n / 2]) / 2;
  std::printf("20 tills/1 till scan-to-line time ratio: %.2f\n", ratio);
  int lost = 0, doubled = 0, receipts = 0;
  for (const auto* f : {&loopOne, &loopMany, &one, &many}) {
    lost += f->Lost;
    doubled += f->Doubled;
    receipts += f->Receipts;
  }
  // A small run has no time to measure; it checks that the tills sold and that what they
  // closed the database holds once.
  if (KorvenaBench::GSmall && (receipts == 0 || lost > 0 || doubled > 0)) {
    std::fprintf(stderr, "tills: %d receipts closed, %d lost, %d doubled\n", receipts, lost,
                 doubled);
    return 1;
  }
  return 0;
}
