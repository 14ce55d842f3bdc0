#pragma once
// Simulated tills, shared by the benchmarks that sell: each till is a thread with its own
// connection, its own desk and storage rows, and sells through the sale screen's own datasets
// (its declared SQL) as the screen does: a scanned code becomes a committed line through the
// screen's own AppendScannedLine (whose post reads the line back), then the receipt's header is
// read back; the lines follow the receipt by hand, not as a detail, so a header re-read does not
// re-read every line. The receipt is paid and closed. Half the scans are of ten popular goods
// every till sells. A till may scan at a cashier's pace: a fixed pause before each of its scans,
// not counted in the scan-to-line time. Header-only, with benchdatabase.h; links the
// cash desk's library.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "benchdatabase.h"
#include "f_cashdesk.h"
#include "u_fbdataset.h"
#include "u_fbtransaction.h"
#include "u_saledata.h"

namespace KorvenaBench {

constexpr int kTillGoods = 2000;
constexpr int kTillPopular = 10;
constexpr int kTillLinesPerReceipt = 5;

struct TTill {
  int Desk = 0;
  std::vector<double> ScanMs;
  std::vector<qint64> Closed;
  int Errors = 0;
};

// The goods the tills sell (code "4" + 12 digits of the id, one price each), the storages
// and cash desks 1..tills and a work period that holds today; an isql script.
inline QString TillsSeed(int tills) {
  const QByteArray seed =
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
      "'2026-01-01') MATCHING (KEY_NAME);\n"
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
      "'2030-12-31') MATCHING (KEY_NAME);\n"
      "COMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C VARCHAR(13); "
      "BEGIN\n"
      "  WHILE (I <= " +
      QByteArray::number(tills) +
      ") DO BEGIN\n"
      "    UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (:I, 'Магазин ' || :I) MATCHING "
      "(ID);\n"
      "    UPDATE OR INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (:I, 'Каса ' || :I) MATCHING "
      "(ID);\n"
      "    I = I + 1;\n"
      "  END\n"
      "  I = 1;\n"
      "  WHILE (I <= " +
      QByteArray::number(kTillGoods) +
      ") DO BEGIN\n"
      "    C = '4' || LPAD(I, 12, '0');\n"
      "    INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (:I, 'Товар ' || "
      ":I, 1, 1, 0);\n"
      "    INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (:I, :I, :C);\n"
      "    INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (:I, "
      ":I, :C, 10, 12.5);\n"
      "    I = I + 1;\n"
      "  END\n"
      "END^\nSET TERM ; ^\nCOMMIT;\n";
  return QString::fromUtf8(seed);
}

inline std::unique_ptr<TFbDataSet> MakeTillDataSet(TFbDatabase* db, const TDataSetDecl& d,
                                                   TFbTransaction* read, TFbTransaction* write) {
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

inline QString TillCode(int goods) {
  return QStringLiteral("4%1").arg(goods, 12, 10, QLatin1Char('0'));
}

// One till selling receipts of kTillLinesPerReceipt lines until stop, pausing `pace` before
// each scan (none when zero).
inline void Sell(const QString& database, const QString& user, const QString& password, TTill& till,
                 const std::atomic<bool>& stop, std::chrono::milliseconds pace) {
  TFbDatabase db;
  db.Connect(database, user, password);
  TFbTransaction read(&db, TFbTransactionKind::Read), write(&db, TFbTransactionKind::Write);
  const TListWindowDecl& decl = TfrmCashdesk::Declaration();
  auto headers = MakeTillDataSet(&db, decl.DataSets[0], &read, &write);
  auto lines = MakeTillDataSet(&db, decl.DataSets[1], &read, &write);
  const QDate today = QDate::currentDate();
  headers->SetParam(QStringLiteral("START_DATE"), today);
  headers->SetParam(QStringLiteral("STOP_DATE"), today.addDays(1));
  headers->SetParam(QStringLiteral("STORAGE"), till.Desk);
  headers->SetParam(QStringLiteral("CACHEDESK"), till.Desk);
  headers->SetParam(QStringLiteral("SHOWDEL"), 0);
  headers->Open();
  lines->SetParam(QStringLiteral("SHOWDEL"), 0);
  std::mt19937 random(unsigned(till.Desk));
  std::uniform_int_distribution<int> any(kTillPopular + 1, kTillGoods), popular(1, kTillPopular),
      coin(0, 1);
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
      // The screen's SyncLines: the new receipt's lines.
      if (lines->Active()) lines->Close();
      lines->SetParam(QStringLiteral("MAS_ID"), id);
      lines->Open();
      for (int i = 0; i < kTillLinesPerReceipt; ++i) {
        const QString code = TillCode(coin(random) ? popular(random) : any(random));
        if (pace.count() > 0) std::this_thread::sleep_for(pace);
        const auto start = std::chrono::steady_clock::now();
        AppendScannedLine(lines.get(), id, code);
        headers->Refresh();
        till.ScanMs.push_back(Seconds(start) * 1000);
      }
      headers->Edit();
      headers->SetFieldValue(QStringLiteral("PAY_SUMM"),
                             headers->FieldValue(QStringLiteral("SLL_SUMM")));
      headers->SetFieldValue(QStringLiteral("COMMITED"), 1);
      headers->Post();
      write.Commit();
      till.Closed.push_back(id);
    } catch (const EFbError& e) {
      // What the sale screen would show the cashier; the receipt stays as the database has it.
      ++till.Errors;
      if (till.Errors <= 3)
        std::fprintf(stderr, "till %d: %s\n", till.Desk, qPrintable(e.ForUser()));
      if (headers->State() != TFbDataSetState::Browse) headers->Cancel();
      if (lines->State() != TFbDataSetState::Browse) lines->Cancel();
      write.RollbackNoThrow();
      if (db.ConnectionLost()) return;
    }
  }
  write.RollbackNoThrow();
  read.RollbackNoThrow();
}

// Tills 1..n sell on their threads for `seconds`, at `pace` (Sell); meanwhile the calling thread
// runs `meanwhile` again and again (sleeps when there is none). The tills as they ended.
inline std::vector<TTill> RunTills(const QString& database, const QString& user,
                                   const QString& password, int n, int seconds,
                                   const std::function<void()>& meanwhile = {},
                                   std::chrono::milliseconds pace = {}) {
  std::vector<TTill> tills(static_cast<size_t>(n));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    tills[size_t(i)].Desk = i + 1;
    threads.emplace_back([&, i] { Sell(database, user, password, tills[size_t(i)], stop, pace); });
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  if (meanwhile)
    while (std::chrono::steady_clock::now() < until) meanwhile();
  else
    std::this_thread::sleep_until(until);
  stop = true;
  for (auto& t : threads) t.join();
  return tills;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every scan of the tills, in ms.
inline std::vector<double> ScanTimes(const std::vector<TTill>& tills) {
  std::vector<double> scans;
  for (const TTill& t : tills) scans.insert(scans.end(), t.ScanMs.begin(), t.ScanMs.end());
  return scans;
}

}  // namespace KorvenaBench
