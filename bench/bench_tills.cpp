// Tills selling at once: N tills (1, then 20), each on a thread with its own connection, its own
// desk and storage rows, sell through the sale screen's own datasets (its declared SQL): a
// scanned code becomes a committed line read back with the receipt's header, the receipt is
// paid and closed. Half the scans are of ten popular goods every till sells. Each N runs for a
// fixed time. Afterwards the database is asked what became of every receipt a till closed: lost
// (not closed in the database), doubled (booked twice: money or goods rows more than once) and
// the errors a cashier would have been shown. Last line: the median scan-to-line time of 20
// tills against that of one till.
#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "benchdatabase.h"
#include "f_cashdesk.h"
#include "u_fbdataset.h"
#include "u_fbtransaction.h"

namespace {

constexpr int kGoods = 2000;
constexpr int kPopular = 10;
constexpr int kLinesPerReceipt = 5;
constexpr int kSecondsPerRun = 20;
constexpr int kMaxTills = 20;

using KorvenaBench::Seconds;

struct TTill {
  int Desk = 0;
  std::vector<double> ScanMs;
  std::vector<qint64> Closed;
  int Errors = 0;
};

std::unique_ptr<TFbDataSet> MakeDataSet(TFbDatabase* db, const TDataSetDecl& d, TFbTransaction* read, TFbTransaction* write) {
  auto ds = std::make_unique<TFbDataSet>(db);
  ds->setObjectName(d.Name);
  ds->SetSelectSQL(d.SelectSQL);
  ds->SetInsertSQL(d.InsertSQL);
  ds->SetUpdateSQL(d.UpdateSQL);
  ds->SetDeleteSQL(d.DeleteSQL);
  ds->SetRefreshSQL(d.RefreshSQL);
  if (!d.KeyField.isEmpty()) ds->SetKeyField(d.KeyField);
  if (!d.Generator.isEmpty()) ds->SetGenerator(d.Generator, TFbKeyTaking::BeforePost);
  ds->SetReadTransaction(read);
  ds->SetWriteTransaction(write);
  return ds;
}

QString Code(int goods) { return QStringLiteral("4%1").arg(goods, 12, 10, QLatin1Char('0')); }

void Sell(const QString& database, const QString& user, const QString& password, TTill& till, const std::atomic<bool>& stop) {
  TFbDatabase db;
  db.Connect(database, user, password);
  TFbTransaction read(&db, TFbTransactionKind::Read), write(&db, TFbTransactionKind::Write);
  const TListWindowDecl& decl = TfrmCashdesk::Declaration();
  auto headers = MakeDataSet(&db, decl.DataSets[0], &read, &write);
  auto lines = MakeDataSet(&db, decl.DataSets[1], &read, &write);
  const QDate today = QDate::currentDate();
  headers->SetParam(QStringLiteral("START_DATE"), today);
  headers->SetParam(QStringLiteral("STOP_DATE"), today.addDays(1));
  headers->SetParam(QStringLiteral("STORAGE"), till.Desk);
  headers->SetParam(QStringLiteral("CACHEDESK"), till.Desk);
  headers->SetParam(QStringLiteral("SHOWDEL"), 0);
  headers->Open();
  lines->SetMaster(headers.get());
  lines->SetParam(QStringLiteral("SHOWDEL"), 0);
  lines->Open();
  std::mt19937 random(unsigned(till.Desk));
  std::uniform_int_distribution<int> any(kPopular + 1, kGoods), popular(1, kPopular), coin(0, 1);
  while (!stop) {
    qint64 id = 0;
    try {
      id = db.GenId(QStringLiteral("GEN_OUT_CHECK_ID"));
      headers->Append();
      headers->SetFieldValue(QStringLiteral("ID"), id);
      headers->SetFieldValue(QStringLiteral("STORAGE"), till.Desk);
      headers->SetFieldValue(QStringLiteral("CACHEDESK"), till.Desk);
      headers->SetFieldValue(QStringLiteral("OPERATOR"), 1);
      headers->SetFieldValue(QStringLiteral("COMMITED"), 0);
      headers->SetFieldValue(QStringLiteral("DELETED"), 0);
      headers->SetFieldValue(QStringLiteral("PAY_FORM"), 1);
      headers->Post();
      write.Commit();
      headers->Refresh();
      lines->SyncWithMaster();
      for (int i = 0; i < kLinesPerReceipt; ++i) {
        const QString code = Code(coin(random) ? popular(random) : any(random));
        const auto start = std::chrono::steady_clock::now();
        lines->Append();
        lines->SetFieldValue(QStringLiteral("CHECK_ID"), id);
        lines->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
        lines->SetFieldValue(QStringLiteral("AMOUNT"), 1);
        lines->Post();
        write.Commit();
        lines->Refresh();
        headers->Refresh();
        till.ScanMs.push_back(Seconds(start) * 1000);
      }
      headers->Edit();
      headers->SetFieldValue(QStringLiteral("PAY_SUMM"), headers->FieldValue(QStringLiteral("SLL_SUMM")));
      headers->SetFieldValue(QStringLiteral("COMMITED"), 1);
      headers->Post();
      write.Commit();
      till.Closed.push_back(id);
    } catch (const EFbError& e) {
      // What the sale screen would show the cashier; the receipt stays as the database has it.
      ++till.Errors;
      if (till.Errors <= 3) std::fprintf(stderr, "till %d: %s\n", till.Desk, qPrintable(e.ForUser()));
      if (headers->State() != TFbDataSetState::Browse) headers->Cancel();
      if (lines->State() != TFbDataSetState::Browse) lines->Cancel();
      write.RollbackNoThrow();
      if (db.ConnectionLost()) return;
    }
  }
  write.RollbackNoThrow();
  read.RollbackNoThrow();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs n tills for the fixed time; the median scan-to-line time in ms.
double Run(const QString& database, const QString& user, const QString& password, int n) {
  std::vector<TTill> tills(static_cast<size_t>(n));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    tills[size_t(i)].Desk = i + 1;
    threads.emplace_back([&, i] { Sell(database, user, password, tills[size_t(i)], stop); });
  }
  std::this_thread::sleep_for(std::chrono::seconds(kSecondsPerRun));
  stop = true;
  for (auto& t : threads) t.join();

  TFbDatabase db;
  db.Connect(database, user, password);
  int receipts = 0, lost = 0, doubled = 0, errors = 0;
  std::vector<double> scans;
  for (const TTill& t : tills) {
    errors += t.Errors;
    scans.insert(scans.end(), t.ScanMs.begin(), t.ScanMs.end());
    for (qint64 id : t.Closed) {
      ++receipts;
      TFbTransaction tr(&db, TFbTransactionKind::Read);
      const TFbParamList p = {{QStringLiteral("ID"), id}};
      const bool closed = TFbQuery::SelectValue(&db, &tr, QStringLiteral("select commited from out_check where id = :ID"), p).toInt() == 1;
      const int money = TFbQuery::SelectValue(&db, &tr, QStringLiteral("select count(*) from m_money where doc_type = 3 and doc_id = :ID "
                                                                      "and coalesce(deleted, 0) = 0"), p).toInt();
      const int goods = TFbQuery::SelectValue(&db, &tr, QStringLiteral("select count(*) - count(distinct pos_id) from m_tovar "
                                                                      "where doc_type = 3 and doc_id = :ID"), p).toInt();
      tr.Commit();
      if (!closed) ++lost;
      else if (money > 1 || goods > 0) ++doubled;
    }
  }
  std::printf("tills: %d tills, %d receipts, %d lost, %d doubled, %d errors shown\n", n, receipts, lost, doubled, errors);
  std::fflush(stdout);
  return Median(scans);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QByteArray seed =
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME);\n"
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2030-12-31') MATCHING (KEY_NAME);\n"
      "COMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C VARCHAR(13); BEGIN\n"
      "  WHILE (I <= " + QByteArray::number(kMaxTills) + ") DO BEGIN\n"
      "    UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (:I, 'Магазин ' || :I) MATCHING (ID);\n"
      "    UPDATE OR INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (:I, 'Каса ' || :I) MATCHING (ID);\n"
      "    I = I + 1;\n"
      "  END\n"
      "  I = 1;\n"
      "  WHILE (I <= " + QByteArray::number(kGoods) + ") DO BEGIN\n"
      "    C = '4' || LPAD(I, 12, '0');\n"
      "    INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (:I, 'Товар ' || :I, 1, 1, 0);\n"
      "    INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (:I, :I, :C);\n"
      "    INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (:I, :I, :C, 10, 12.5);\n"
      "    I = I + 1;\n"
      "  END\n"
      "END^\nSET TERM ; ^\nCOMMIT;\n";
  const QString path = KorvenaBench::CreateDatabase(QStringLiteral("tills"), QString::fromUtf8(seed));
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  const QString database = QStringLiteral("localhost:") + path;
  const double one = Run(database, inputs.DbUser, inputs.DbPass, 1);
  const double twenty = Run(database, inputs.DbUser, inputs.DbPass, kMaxTills);
  std::printf("scan-to-line median: 1 till %.2f ms, %d tills %.2f ms\n", one, kMaxTills, twenty);
  std::printf("20 tills/1 till scan-to-line time ratio: %.2f\n", one > 0 ? twenty / one : 0.0);
  return 0;
}
