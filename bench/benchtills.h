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
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "benchdatabase.h"
#include "f_cashdesk.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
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

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A till's screen: its connection, transactions and the sale screen's two datasets, opened on
// today's receipts of its desk.
struct TTillScreen {
  TFbDatabase Db;
  std::unique_ptr<TFbTransaction> Read, Write;
  std::unique_ptr<TFbDataSet> Headers, Lines;

  TTillScreen(const QString& database, const QString& user, const QString& password, int desk) {
    Db.Connect(database, user, password);
    Read = std::make_unique<TFbTransaction>(&Db, TFbTransactionKind::Read);
    Write = std::make_unique<TFbTransaction>(&Db, TFbTransactionKind::Write);
    const TListWindowDecl& decl = TfrmCashdesk::Declaration();
    Headers = MakeTillDataSet(&Db, decl.DataSets[0], Read.get(), Write.get());
    Lines = MakeTillDataSet(&Db, decl.DataSets[1], Read.get(), Write.get());
    const QDate today = QDate::currentDate();
    Headers->SetParam(QStringLiteral("START_DATE"), today);
    Headers->SetParam(QStringLiteral("STOP_DATE"), today.addDays(1));
    Headers->SetParam(QStringLiteral("STORAGE"), desk);
    Headers->SetParam(QStringLiteral("CACHEDESK"), desk);
    Headers->SetParam(QStringLiteral("SHOWDEL"), 0);
    Headers->Open();
    Lines->SetParam(QStringLiteral("SHOWDEL"), 0);
  }
  ~TTillScreen() {
    Write->RollbackNoThrow();
    Read->RollbackNoThrow();
  }

  // A new open receipt of the desk, its lines followed as the screen's SyncLines does; its id.
  qint64 NewReceipt(int desk) {
    const qint64 id = Db.GenId(QStringLiteral("GEN_OUT_CHECK_ID"));
    Headers->Append();
    Headers->SetFieldValue(QStringLiteral("ID"), id);
    Headers->SetFieldValue(QStringLiteral("STORAGE"), desk);
    Headers->SetFieldValue(QStringLiteral("CACHEDESK"), desk);
    Headers->SetFieldValue(QStringLiteral("OPERATOR"), 1);
    Headers->SetFieldValue(QStringLiteral("COMMITED"), 0);
    Headers->SetFieldValue(QStringLiteral("DELETED"), 0);
    Headers->SetFieldValue(QStringLiteral("PAY_FORM"), 1);
    Headers->Post();
    Write->Commit();
    if (Lines->Active()) Lines->Close();
    Lines->SetParam(QStringLiteral("MAS_ID"), id);
    Lines->Open();
    return id;
  }

  // A scan as the screen takes it: the committed line, then the header read back.
  void Scan(qint64 receipt, const QString& code) {
    AppendScannedLine(Lines.get(), receipt, code);
    Headers->Refresh();
  }

  void PayAndClose() {
    Headers->Edit();
    Headers->SetFieldValue(QStringLiteral("PAY_SUMM"),
                           Headers->FieldValue(QStringLiteral("SLL_SUMM")));
    Headers->SetFieldValue(QStringLiteral("COMMITED"), 1);
    Headers->Post();
    Write->Commit();
  }
};

// One till selling receipts of kTillLinesPerReceipt lines until stop, pausing `pace` before
// each scan (none when zero).
inline void Sell(const QString& database, const QString& user, const QString& password, TTill& till,
                 const std::atomic<bool>& stop, std::chrono::milliseconds pace) {
  TTillScreen screen(database, user, password, till.Desk);
  std::mt19937 random(unsigned(till.Desk));
  std::uniform_int_distribution<int> any(kTillPopular + 1, kTillGoods), popular(1, kTillPopular),
      coin(0, 1);
  while (!stop) {
    try {
      const qint64 id = screen.NewReceipt(till.Desk);
      for (int i = 0; i < kTillLinesPerReceipt; ++i) {
        const QString code = TillCode(coin(random) ? popular(random) : any(random));
        if (pace.count() > 0) std::this_thread::sleep_for(pace);
        const auto start = std::chrono::steady_clock::now();
        screen.Scan(id, code);
        till.ScanMs.push_back(Seconds(start) * 1000);
      }
      screen.PayAndClose();
      till.Closed.push_back(id);
    } catch (const EFbError& e) {
      // What the sale screen would show the cashier; the receipt stays as the database has it.
      ++till.Errors;
      if (till.Errors <= 3)
        std::fprintf(stderr, "till %d: %s\n", till.Desk, qPrintable(e.ForUser()));
      if (screen.Headers->State() != TFbDataSetState::Browse) screen.Headers->Cancel();
      if (screen.Lines->State() != TFbDataSetState::Browse) screen.Lines->Cancel();
      screen.Write->RollbackNoThrow();
      if (screen.Db.ConnectionLost()) return;
    }
  }
}

// What one scan costs the server, from the connection's own monitoring figures (MON$IO_STATS,
// MON$RECORD_STATS per table) read before and after each scan of one receipt on one till; the
// cost of the monitoring read itself is taken off.
struct TScanCost {
  double PagesWritten = 0, PagesFetched = 0, PagesMarked = 0, PagesRead = 0;
  // The median time of the measured scans (the monitoring reads between them not included).
  double MedianMs = 0;
  // Table -> {inserts, updates, deletes} per scan.
  std::map<QString, std::array<double, 3>> Rows;
};

inline int CostReceipts() { return Size(10, 2); }

inline TScanCost MeasureScanCost(const QString& database, const QString& user,
                                 const QString& password, int desk) {
  struct TSample {
    std::array<qint64, 4> Io{};
    std::map<QString, std::array<qint64, 3>> Rows;
  };
  TTillScreen screen(database, user, password, desk);
  auto sample = [&] {
    TSample s;
    TFbTransaction tr(&screen.Db, TFbTransactionKind::Read);
    TFbQuery io(&screen.Db, &tr);
    io.SetSQL(QStringLiteral(
        "select i.mon$page_writes, i.mon$page_fetches, i.mon$page_marks, i.mon$page_reads "
        "from mon$attachments a join mon$io_stats i on i.mon$stat_id = a.mon$stat_id "
        "where a.mon$attachment_id = current_connection"));
    io.Open();
    for (int c = 0; c < 4; ++c) s.Io[size_t(c)] = io.Field(c).Value().toLongLong();
    io.Close();
    TFbQuery rows(&screen.Db, &tr);
    rows.SetSQL(QStringLiteral(
        "select trim(t.mon$table_name), r.mon$record_inserts, r.mon$record_updates, "
        "r.mon$record_deletes from mon$attachments a join mon$table_stats t on t.mon$stat_id = "
        "a.mon$stat_id join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id "
        "where a.mon$attachment_id = current_connection"));
    rows.Open();
    while (!rows.Eof()) {
      auto& r = s.Rows[rows.Field(0).Value().toString()];
      for (int c = 0; c < 3; ++c) r[size_t(c)] = rows.Field(c + 1).Value().toLongLong();
      rows.Next();
    }
    rows.Close();
    tr.Commit();
    return s;
  };
  auto minus = [](const TSample& a, const TSample& b) {
    TSample d;
    for (size_t c = 0; c < 4; ++c) d.Io[c] = a.Io[c] - b.Io[c];
    for (const auto& [name, r] : a.Rows) {
      const auto old = b.Rows.count(name) ? b.Rows.at(name) : std::array<qint64, 3>{};
      for (size_t c = 0; c < 3; ++c) d.Rows[name][c] = r[c] - old[c];
    }
    return d;
  };
  // Warm the cache and the prepared statements with a receipt first.
  const qint64 warm = screen.NewReceipt(desk);
  for (int i = 0; i < kTillLinesPerReceipt; ++i) screen.Scan(warm, TillCode(kTillGoods - i));
  screen.PayAndClose();
  const TSample idle0 = sample();
  const TSample idle1 = sample();
  const TSample idle = minus(idle1, idle0);
  TSample total;
  std::vector<double> ms;
  for (int r = 0; r < CostReceipts(); ++r) {
    const qint64 id = screen.NewReceipt(desk);
    for (int i = 0; i < kTillLinesPerReceipt; ++i) {
      const TSample before = sample();
      const auto start = std::chrono::steady_clock::now();
      screen.Scan(id, TillCode(i % 2 ? i + 1 : kTillPopular + 1 + r * kTillLinesPerReceipt + i));
      ms.push_back(Seconds(start) * 1000);
      const TSample one = minus(minus(sample(), before), idle);
      for (size_t c = 0; c < 4; ++c) total.Io[c] += one.Io[c];
      for (const auto& [name, r] : one.Rows)
        for (size_t c = 0; c < 3; ++c) total.Rows[name][c] += r[c];
    }
    screen.PayAndClose();
  }
  TScanCost cost;
  cost.MedianMs = Median(ms);
  const double n = CostReceipts() * kTillLinesPerReceipt;
  cost.PagesWritten = double(total.Io[0]) / n;
  cost.PagesFetched = double(total.Io[1]) / n;
  cost.PagesMarked = double(total.Io[2]) / n;
  cost.PagesRead = double(total.Io[3]) / n;
  for (const auto& [name, r] : total.Rows)
    if (r[0] || r[1] || r[2])
      cost.Rows[name] = {double(r[0]) / n, double(r[1]) / n, double(r[2]) / n};
  return cost;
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

// Every scan of the tills, in ms.
inline std::vector<double> ScanTimes(const std::vector<TTill>& tills) {
  std::vector<double> scans;
  for (const TTill& t : tills) scans.insert(scans.end(), t.ScanMs.begin(), t.ScanMs.end());
  return scans;
}

}  // namespace KorvenaBench
