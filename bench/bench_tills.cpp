// Tills selling at once: N tills (1, then 20), each on a thread with its own connection, its own
// desk and storage rows, sell through the sale screen's own datasets (its declared SQL): a
// scanned code becomes a committed line read back with the receipt's header, the receipt is
// paid and closed. Half the scans are of ten popular goods every till sells. Each N runs for a
// fixed time. Afterwards the database is asked what became of every receipt a till closed: lost
// (not closed in the database), doubled (booked twice: money or goods rows more than once) and
// the errors a cashier would have been shown. Last line: the median scan-to-line time of 20
// tills against that of one till.
#include <QCoreApplication>

#include <cstdio>
#include <vector>

#include "benchtills.h"

namespace {

constexpr int kSecondsPerRun = 20;
constexpr int kMaxTills = 20;

using KorvenaBench::TTill;

// Runs n tills for the fixed time; the median scan-to-line time in ms.
double Run(const QString& database, const QString& user, const QString& password, int n) {
  const std::vector<TTill> tills =
      KorvenaBench::RunTills(database, user, password, n, kSecondsPerRun);

  TFbDatabase db;
  db.Connect(database, user, password);
  int receipts = 0, lost = 0, doubled = 0, errors = 0;
  for (const TTill& t : tills) {
    errors += t.Errors;
    for (qint64 id : t.Closed) {
      ++receipts;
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
        ++lost;
      else if (money > 1 || goods > 0)
        ++doubled;
    }
  }
  std::printf("tills: %d tills, %d receipts, %d lost, %d doubled, %d errors shown\n", n, receipts,
              lost, doubled, errors);
  std::fflush(stdout);
  return KorvenaBench::Median(KorvenaBench::ScanTimes(tills));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString path =
      KorvenaBench::CreateDatabase(QStringLiteral("tills"), KorvenaBench::TillsSeed(kMaxTills));
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  const QString database = QStringLiteral("localhost:") + path;
  const double one = Run(database, inputs.DbUser, inputs.DbPass, 1);
  const double twenty = Run(database, inputs.DbUser, inputs.DbPass, kMaxTills);
  std::printf("scan-to-line median: 1 till %.2f ms, %d tills %.2f ms\n", one, kMaxTills, twenty);
  std::printf("20 tills/1 till scan-to-line time ratio: %.2f\n", one > 0 ? twenty / one : 0.0);
  return 0;
}
