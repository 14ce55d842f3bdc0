// A scanned goods code entering the cash desk's sale screen until its line is committed in the
// database and shown in the lines grid, against the statements that this needs run alone on
// the raw client (OO API, statements prepared once): the line's key from its generator, the
// line inserted through the view in a transaction of its own and committed, the line, the receipt's
// header and the goods' stock read back. Scans and raw runs alternate, so both see the same load on
// the machine; the times are medians. Two desks are measured: 10,000 and 1,000,000 goods, each made
// once by the server and kept between runs in /var/tmp/korvena-bench (KORVENA_BENCH_DIR) until the
// schema changes. Prints the times on both catalogues, the statements the screen ran per scan, and,
// last, "scan-to-line/statements time ratio: X" (on the larger catalogue). The small run (--small)
// makes throw-away desks of 1,000 and 3,000 goods and takes one round of a few scans.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "benchdatabase.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kLinesPerReceipt = 20;

int SmallDesk() { return KorvenaBench::Size(10000, 1000); }
int LargeDesk() { return KorvenaBench::Size(1000000, 3000); }
// The two desks take turns, so both see the same load.
int Rounds() { return KorvenaBench::Size(4, 1); }
// Per desk and round: a scan and a raw run, alternating.
int Pairs() { return KorvenaBench::Size(100, 10); }
int WarmUp() { return KorvenaBench::Size(20, 2); }

using KorvenaBench::Seconds;

// The schema and seed scripts the kept desks were made from.
QByteArray SchemaStamp() {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  QStringList files;
  for (const char* dir : {"/db/schema", "/db/seed"}) {
    QDirIterator it(QStringLiteral(KORVENA_SOURCE_DIR) + QString::fromLatin1(dir),
                    {QStringLiteral("*.sql")}, QDir::Files);
    while (it.hasNext()) files << it.next();
  }
  files.sort();
  for (const QString& path : files) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
  }
  hash.addData(QByteArray(__FILE__));
  return hash.result().toHex();
}

void Isql(const QString& path, const QByteArray& script) {
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"),
             {"-q", "-b", "-user", qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"), "-password",
              KorvenaBench::Script({"password"}), "localhost:" + path});
  isql.write(script);
  isql.closeWriteChannel();
  if (!isql.waitForFinished(1800000) || isql.exitCode() != 0) {
    std::fprintf(stderr, "isql on %s failed: %s\n", qPrintable(path),
                 isql.readAllStandardError().constData());
    std::exit(1);
  }
}

// A desk database with `count` goods (code "4" + 12 digits of the id, one price each). The
// server makes the goods in one block with the secondary indexes off, then builds them. A small
// run's desk is made anew from the template, and not marked.
QString MakeDesk(int count) {
  const QString path = KorvenaBench::KeptPath(QStringLiteral("scan-%1.fdb").arg(count));
  const QString ready = path + QStringLiteral(".ready");
  const QByteArray stamp = SchemaStamp();
  if (!KorvenaBench::GSmall) {
    QFile f(ready);
    if (QFile::exists(path) && f.open(QIODevice::ReadOnly) && f.readAll() == stamp) return path;
  }
  QFile::remove(ready);
  QFile::remove(path);
  std::fprintf(stderr, "making a desk of %d goods in %s (once) ...\n", count, qPrintable(path));
  const auto start = std::chrono::steady_clock::now();
  if (KorvenaBench::GSmall)
    KorvenaBench::MakeFromTemplate(path);
  else
    KorvenaBench::Script({"create", path});
  const QByteArray indexes[] = {"IX_C_AGGRTOVAR_CODE",     "IX_C_AGGRTOVAR_TOVAR",
                                "IX_C_AGGRTOVAR_TOVAR_ID", "IX_R_PRICES_CODE_DATE",
                                "IX_R_PRICES_TOVAR_DATE",  "IX_R_PRICES_DOC",
                                "IX_R_TOVAR_NAME",         "IX_R_TOVAR_NAME_ID"};
  QByteArray off, on;
  for (const QByteArray& i : indexes) {
    off += "ALTER INDEX " + i + " INACTIVE;\n";
    on += "ALTER INDEX " + i + " ACTIVE;\n";
  }
  Isql(path,
       "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
       "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n  "
       "cashdesk: 1\n');\n"
       "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
       "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_vimo', 'default', NULL, "
       "'Behaviour:\n  cashdesk:\n    strict_new_check: false\n    strict_close_check: false\n');\n"
       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
       "'2026-01-01') MATCHING (KEY_NAME);\n"
       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
       "'2030-12-31') MATCHING (KEY_NAME);\n"
       "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Магазин') MATCHING (ID);\n"
       "UPDATE OR INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (1, 'Каса 1') MATCHING (ID);\n"
       "COMMIT;\n" +
           off +
           "COMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C VARCHAR(13); "
           "BEGIN\n"
           "  WHILE (I <= " +
           QByteArray::number(count) +
           ") DO BEGIN\n"
           "    C = '4' || LPAD(I, 12, '0');\n"
           "    INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (:I, 'Товар ' "
           "|| :I, 1, 1, 0);\n"
           "    INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (:I, :I, :C);\n"
           "    INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES "
           "(:I, :I, :C, 10, 12.5);\n"
           "    I = I + 1;\n"
           "  END\n"
           "END^\nSET TERM ; ^\nCOMMIT;\n" +
           on + "COMMIT;\n");
  if (!KorvenaBench::GSmall) {
    QFile f(ready);
    f.open(QIODevice::WriteOnly);
    f.write(stamp);
  }
  std::fprintf(stderr, "  made in %.0f s\n", Seconds(start));
  return path;
}

// One statement prepared once on the raw client, its parameters bound by position.
class TRawStatement {
 public:
  TRawStatement(Firebird::IAttachment* att, Firebird::ITransaction* tra, const char* sql)
      : FStatus(Firebird::fb_get_master_interface()->getStatus()) {
    FStmt = att->prepare(&FStatus, tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    FIn = FStmt->getInputMetadata(&FStatus);
    FOut = FStmt->getOutputMetadata(&FStatus);
    FInBuf.assign(FIn->getMessageLength(&FStatus), 0);
    FOutBuf.assign(FOut->getMessageLength(&FStatus), 0);
  }
  ~TRawStatement() {
    FIn->release();
    FOut->release();
    FStmt->free(&FStatus);
    FStatus.dispose();
  }
  void SetInt(unsigned i, qint64 v) {
    unsigned char* at = FInBuf.data() + FIn->getOffset(&FStatus, i);
    *reinterpret_cast<short*>(FInBuf.data() + FIn->getNullOffset(&FStatus, i)) = 0;
    if (FIn->getType(&FStatus, i) == 580 /* SQL_INT64 */)
      std::memcpy(at, &v, 8);
    else {
      const qint32 v32 = static_cast<qint32>(v);
      std::memcpy(at, &v32, 4);
    }
  }
  void SetText(unsigned i, const QByteArray& text) {
    unsigned char* at = FInBuf.data() + FIn->getOffset(&FStatus, i);
    *reinterpret_cast<short*>(FInBuf.data() + FIn->getNullOffset(&FStatus, i)) = 0;
    const unsigned short length =
        static_cast<unsigned short>(std::min<qsizetype>(text.size(), FIn->getLength(&FStatus, i)));
    std::memcpy(at, &length, 2);
    std::memcpy(at + 2, text.constData(), length);
  }
  // Executes a statement without a cursor (an insert with returning fills the output).
  void Execute(Firebird::ITransaction* tra) {
    FStmt->execute(&FStatus, tra, FIn, FInBuf.data(), FOut, FOutBuf.data());
  }
  // Opens the cursor and fetches every row; the number of rows.
  int FetchAll(Firebird::ITransaction* tra) {
    Firebird::IResultSet* rs = FStmt->openCursor(&FStatus, tra, FIn, FInBuf.data(), FOut, 0);
    int rows = 0;
    while (rs->fetchNext(&FStatus, FOutBuf.data()) == Firebird::IStatus::RESULT_OK) ++rows;
    rs->close(&FStatus);
    return rows;
  }
  qint64 OutInt(unsigned i) {
    const unsigned char* at = FOutBuf.data() + FOut->getOffset(&FStatus, i);
    if (FOut->getType(&FStatus, i) == 580) {
      qint64 v;
      std::memcpy(&v, at, 8);
      return v;
    }
    qint32 v;
    std::memcpy(&v, at, 4);
    return v;
  }

 private:
  Firebird::ThrowStatusWrapper FStatus;
  Firebird::IStatement* FStmt = nullptr;
  Firebird::IMessageMetadata* FIn = nullptr;
  Firebird::IMessageMetadata* FOut = nullptr;
  std::vector<unsigned char> FInBuf, FOutBuf;
};

// The raw client's side: its own read and write transactions, as the program keeps them.
class TRawDesk {
 public:
  explicit TRawDesk(Firebird::IAttachment* att)
      : FAtt(att), FStatus(Firebird::fb_get_master_interface()->getStatus()) {
    FRead = Start({isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                   isc_tpb_nowait});
    FWrite = StartWrite();
    FCheckKey = std::make_unique<TRawStatement>(
        att, FWrite, "select gen_id(GEN_OUT_CHECK_ID, 1) from rdb$database");
    FNewCheck = std::make_unique<TRawStatement>(att, FWrite,
                                                "insert into vw_out_check (id, storage, cachedesk, "
                                                "operator, pay_form) values (?, 1, 1, 1, 1)");
    FLineKey = std::make_unique<TRawStatement>(
        att, FWrite, "select gen_id(GEN_OUT_CHECKBODY_ID, 1) from rdb$database");
    FInsert = std::make_unique<TRawStatement>(
        att, FWrite,
        "insert into vw_out_checkbody (id, check_id, tovar_code, amount) values (?, ?, ?, 1)");
    FLine =
        std::make_unique<TRawStatement>(att, FRead, "select * from vw_out_checkbody where id = ?");
    FHeader =
        std::make_unique<TRawStatement>(att, FRead, "select * from vw_out_check where id = ?");
    FRest = std::make_unique<TRawStatement>(
        att, FRead,
        "select (select coalesce(sum(iif(m.rcv_storage = 1, m.amount, 0)) - sum(iif(m.snd_storage "
        "= 1, m.amount, 0)), 0) "
        "from m_tovar m where m.tovar_id = t.id), coalesce(t.min_amount, 0), t.ttype from r_tovar "
        "t "
        "where t.id = (select tovar_id from out_checkbody where id = ?)");
  }
  ~TRawDesk() {
    FCheckKey.reset();
    FNewCheck.reset();
    FLineKey.reset();
    FInsert.reset();
    FLine.reset();
    FHeader.reset();
    FRest.reset();
    FWrite->commit(&FStatus);
    FRead->commit(&FStatus);
    FStatus.dispose();
  }
  // One scanned code: the line in, committed, and what the screen shows of it read back.
  void Scan(const QByteArray& code) {
    if (!FCheck || FLines >= kLinesPerReceipt) {
      FCheckKey->Execute(FWrite);
      FCheck = FCheckKey->OutInt(0);
      FNewCheck->SetInt(0, FCheck);
      FNewCheck->Execute(FWrite);
      FWrite->commit(&FStatus);
      FWrite = StartWrite();
      FLines = 0;
    }
    // The line's key first, as the screen needs it to show the line.
    FLineKey->Execute(FWrite);
    const qint64 line = FLineKey->OutInt(0);
    FInsert->SetInt(0, line);
    FInsert->SetInt(1, FCheck);
    FInsert->SetText(2, code);
    FInsert->Execute(FWrite);
    // Each line is its own committed transaction, as the program writes it.
    FWrite->commit(&FStatus);
    FWrite = StartWrite();
    FLine->SetInt(0, line);
    FLine->FetchAll(FRead);
    FHeader->SetInt(0, FCheck);
    FHeader->FetchAll(FRead);
    FRest->SetInt(0, line);
    FRest->FetchAll(FRead);
    ++FLines;
  }

 private:
  Firebird::ITransaction* StartWrite() {
    return Start({isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                  isc_tpb_nowait});
  }
  Firebird::ITransaction* Start(std::initializer_list<unsigned char> tpb) {
    const std::vector<unsigned char> b(tpb);
    return FAtt->startTransaction(&FStatus, static_cast<unsigned>(b.size()), b.data());
  }
  Firebird::IAttachment* FAtt;
  Firebird::ThrowStatusWrapper FStatus;
  Firebird::ITransaction* FRead = nullptr;
  Firebird::ITransaction* FWrite = nullptr;
  std::unique_ptr<TRawStatement> FCheckKey, FNewCheck, FLineKey, FInsert, FLine, FHeader, FRest;
  qint64 FCheck = 0;
  int FLines = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The samples of one desk over all rounds, in ms.
struct TDeskSamples {
  std::vector<double> Scans, Raws, Ratios;
  int Statements = 0;  // the screen's, over all scans
};

void MeasureDesk(const QString& path, int catalogue, TDeskSamples& out) {
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  TScriptedMessages messages;
  std::unique_ptr<TfrmVimoMain> main = CreateMainForm<TfrmVimoMain>(inputs);
  main->Session().SetUser(1, 3);
  main->show();
  // Earlier runs' receipts go: every run starts from the same desk.
  KorvenaBench::Exec(main.get(), QStringLiteral("delete from out_checkbody"));
  KorvenaBench::Exec(main.get(), QStringLiteral("delete from out_check"));
  main->DoStuffAfterLoad();
  TfrmCashdesk* sale = frmCashdesk();
  if (!sale) {
    std::fprintf(stderr, "no sale screen\n");
    std::exit(1);
  }
  sale->CreateNewCheck();
  QCoreApplication::processEvents();
  int statements = 0;
  const bool trace = qEnvironmentVariableIsSet("KORVENA_BENCH_TRACE");
  const auto count = [&statements, trace](const QString& sql, const TFbParamList&) {
    ++statements;
    if (trace) std::fprintf(stderr, "  %s\n", qPrintable(sql.simplified().left(160)));
  };
  main->ftrRead()->SetBeforeStatement(count);
  main->ftrWrite()->SetBeforeStatement(count);

  TRawDesk raw(main->fdbMain()->Attachment());
  static std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(1, catalogue);
  QAbstractItemModel* grid = sale->edbContents->Model();
  for (int i = 0; i < WarmUp() + Pairs(); ++i) {
    const QString code = QStringLiteral("4%1").arg(pick(random), 12, 10, QLatin1Char('0'));
    if (sale->fdsContents->RecordCount() >= kLinesPerReceipt) sale->CreateNewCheck();
    QCoreApplication::processEvents();
    const int rows = grid->rowCount();
    statements = 0;
    auto start = std::chrono::steady_clock::now();
    if (trace) std::fprintf(stderr, "scan %d:\n", i);
    sale->ScanInput(code);
    QCoreApplication::processEvents();
    const double scan = Seconds(start);
    const int ran = statements;
    if (grid->rowCount() != rows + 1) {
      std::fprintf(stderr, "the line of %s did not reach the grid\n", qPrintable(code));
      std::exit(1);
    }
    start = std::chrono::steady_clock::now();
    raw.Scan(ToCp1251(QStringLiteral("4%1").arg(pick(random), 12, 10, QLatin1Char('0'))));
    const double alone = Seconds(start);
    if (i < WarmUp()) continue;
    out.Scans.push_back(scan * 1000);
    out.Raws.push_back(alone * 1000);
    out.Ratios.push_back(scan / alone);
    out.Statements += ran;
  }
  main->ftrRead()->SetBeforeStatement({});
  main->ftrWrite()->SetBeforeStatement({});
  main->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KorvenaBench::Script({"start"});
  const bool makeOnly = app.arguments().contains(QStringLiteral("--make-only"));
  const int kSmall = SmallDesk(), kLarge = LargeDesk();
  const QString small = MakeDesk(kSmall);
  const QString large = MakeDesk(kLarge);
  if (makeOnly) return 0;
  TDeskSamples s, l;
  try {
    for (int round = 0; round < Rounds(); ++round) {
      MeasureDesk(small, kSmall, s);
      MeasureDesk(large, kLarge, l);
    }
  } catch (const Firebird::FbException& e) {
    char text[1024];
    Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text,
                                                                          e.getStatus());
    std::fprintf(stderr, "raw client: %s\n", text);
    return 1;
  }
  const double smallScan = Median(s.Scans), largeScan = Median(l.Scans);
  const double largeRaw = Median(l.Raws);
  std::printf(
      "medians of %d scans per desk alternating with the raw statements, the desks taking turns\n",
      Rounds() * Pairs());
  std::printf(
      "scan-to-line time, %d goods: %.2f ms; statements alone: %.2f ms; screen statements per "
      "scan: %.1f\n",
      kSmall, smallScan, Median(s.Raws), double(s.Statements) / double(s.Scans.size()));
  std::printf("scan-to-line time, %d goods: %.2f ms (%+.1f %%); statements alone: %.2f ms\n",
              kLarge, largeScan, smallScan > 0 ? (largeScan / smallScan - 1) * 100 : 0.0, largeRaw);
  std::printf("median ratio of neighbouring runs, %d goods: %.2f\n", kLarge, Median(l.Ratios));
  std::printf("scan-to-line/statements time ratio: %.2f\n",
              largeRaw > 0 ? largeScan / largeRaw : 0.0);
  return 0;
}
