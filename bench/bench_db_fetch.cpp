// Fetch of 200,000 rows of 10 columns through TFbDataSet into its model, against a plain
// OO-API loop that fetches the same rows with the same conversions, in the same run.
// The last line printed is "dataset/raw time ratio: X". The small run (--small) fetches 2,000
// rows once.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "benchgoogle.h"
#include "benchsmall.h"
#include "u_codepage.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

// Table fill, reserve sizes, row-count checks and the per-row figure use this value, so main sets
// it before the first of them and nothing changes it later.
int KRows = 200000;  // 2,000 in a small run
constexpr int KColumns = 10;
const char* const KSelect =
    "SELECT ID, QTY, BIG, PRICE, AMOUNT, RATE, NAME, NOTE, CREATED, CHANGED FROM B_ROWS";

// Borrowed from main's local database: set once that is connected, and used by both loops and the
// memory measurement before it disconnects.
TFbDatabase* GDatabase = nullptr;
// Sums over all iterations. Both benchmarks are registered with the same iteration count, so the
// ratio of the sums equals the ratio of the means.
double GRawSeconds = 0, GDataSetSeconds = 0;
double GBytesPerRow = 0;

// Runs scripts/db and returns its trimmed output, so a password comes back without its newline. A
// failed start, a run longer than 300 seconds or a non-zero exit code ends the process, so callers
// don't check the result.
QString Script(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(KORVENA_SOURCE_DIR "/scripts/db"), args);
  if (!p.waitForFinished(300000) || p.exitCode() != 0) {
    std::fprintf(stderr, "scripts/db %s failed: %s\n", qPrintable(args.join(' ')),
                 p.readAllStandardError().constData());
    std::exit(1);
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Counts bytes in allocated blocks; memory that was freed but is still kept by the allocator is
// left out.
size_t HeapInUse() { return mallinfo2().uordblks; }

// The raw loop: the client's message buffer, each value converted as the model's EditRole does.
void BM_RawFetch(benchmark::State& state) {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  for (auto _ : state) {
    // The clock starts before the transaction and stops after its commit, here and in
    // BM_DataSetFetch, so both sums include prepare, open, close and commit.
    const auto start = std::chrono::steady_clock::now();
    // This wrapper turns an error status into an exception, which is why the calls below have no
    // checks of their own.
    Firebird::ThrowStatusWrapper status(master->getStatus());
    TFbTransaction transaction(GDatabase, TFbTransactionKind::Read);
    Firebird::ITransaction* tra = transaction.Handle();
    // Length 0 means the SQL text is null-terminated, and 3 is the SQL dialect. The flag brings
    // the column descriptions along with the prepare.
    Firebird::IStatement* stmt = GDatabase->Attachment()->prepare(
        &status, tra, 0, KSelect, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&status);
    unsigned offsets[KColumns], nulls[KColumns], scales[KColumns];
    for (unsigned i = 0; i < KColumns; ++i) {
      offsets[i] = meta->getOffset(&status, i);
      nulls[i] = meta->getNullOffset(&status, i);
      // Firebird reports decimal places as a negative scale: NUMERIC(15,2) gives -2, kept here as
      // 2 for FromMantissa.
      scales[i] = unsigned(-meta->getScale(&status, i));
    }
    std::vector<char> buffer(meta->getMessageLength(&status));
    Firebird::IResultSet* rs = stmt->openCursor(&status, tra, nullptr, nullptr, meta, 0);
    std::vector<QVariant> values;
    // A full run holds 200,000 * 10 = 2,000,000 values; reserving them keeps vector growth out of
    // the time. BM_DataSetFetch reserves the same.
    values.reserve(size_t(KRows) * KColumns);
    // Each fetch overwrites this one buffer, so the lambdas read the current row through b. The
    // buffer must not be resized after this point.
    const char* b = buffer.data();
    auto isNull = [&](int i) { return *reinterpret_cast<const short*>(b + nulls[i]) != 0; };
    // A VARCHAR lies in the message as a two-byte length followed by its bytes. fromRawData only
    // wraps those bytes, so the conversion has to happen before the next fetch replaces them.
    auto text = [&](int i) {
      const char* p = b + offsets[i];
      return QVariant(
          FromCp1251(QByteArray::fromRawData(p + 2, *reinterpret_cast<const unsigned short*>(p))));
    };
    // The date counts days from 17 November 1858, which is Julian day 2400001: 2024-01-01 is
    // stored as 60310 and becomes 2460311. The time is in units of 0.1 ms, so 08:00 is 288,000,000
    // and becomes 28,800,000 ms.
    auto stamp = [&](int i) {
      const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(b + offsets[i]);
      return QVariant(QDateTime(QDate::fromJulianDay(qint64(ts->timestamp_date) + 2400001),
                                QTime::fromMSecsSinceStartOfDay(int(ts->timestamp_time / 10))));
    };
    while (rs->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
      for (int i = 0; i < KColumns; ++i) {
        // A null still adds an empty QVariant, so each row gives exactly KColumns values and the
        // count check holds. NOTE is null in every fifth row.
        if (isNull(i)) {
          values.emplace_back();
          continue;
        }
        const char* p = b + offsets[i];
        // The cases follow the column order of KSelect and the types in CREATE TABLE; a change to
        // either has to be made here too.
        switch (i) {
          case 0:
          case 1:
            values.emplace_back(*reinterpret_cast<const qint32*>(p));
            break;
          case 2:
            values.emplace_back(*reinterpret_cast<const qint64*>(p));
            break;
          // NUMERIC with 15 digits travels as a scaled 64-bit integer: a PRICE of 1.00 arrives as
          // 100 with scale 2.
          case 3:
          case 4:
          case 5:
            values.push_back(QVariant::fromValue(
                TDecimal::FromMantissa(*reinterpret_cast<const qint64*>(p), int(scales[i]))));
            break;
          case 6:
          case 7:
            values.push_back(text(i));
            break;
          default:
            values.push_back(stamp(i));
            break;
        }
      }
    }
    // The cursor is closed before its statement is freed, and both before the commit. Successful
    // close and free calls also release their objects, while the metadata needs its own release.
    rs->close(&status);
    stmt->free(&status);
    meta->release();
    status.dispose();
    transaction.Commit();
    benchmark::DoNotOptimize(values.data());
    if (values.size() != size_t(KRows) * KColumns) state.SkipWithError("row count");
    // Read while values is still alive, so destroying the converted values is not timed.
    GRawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

void BM_DataSetFetch(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TFbTransaction transaction(GDatabase, TFbTransactionKind::Read);
    TFbDataSet ds(GDatabase);
    // The transaction is declared before the dataset and so is destroyed after it, which keeps
    // this pointer valid for the dataset's whole life.
    ds.SetReadTransaction(&transaction);
    ds.SetSelectSQL(QString::fromLatin1(KSelect));
    ds.SetPageSize(1000);
    TFbDataSetModel model(&ds);
    std::vector<QVariant> values;
    values.reserve(size_t(KRows) * KColumns);
    // As a grid does: each page is read through the model as it arrives.
    int converted = 0;
    // Converts only the rows added since the last call: when the count goes from 1000 to 2000,
    // rows 1000 to 1999 are read. Each row is thus converted once.
    auto convert = [&] {
      const int rows = model.rowCount();
      for (int r = converted; r < rows; ++r)
        for (int c = 0; c < KColumns; ++c)
          values.push_back(model.data(model.index(r, c), Qt::EditRole));
      converted = rows;
    };
    ds.Open();
    convert();
    while (model.canFetchMore({})) {
      model.fetchMore({});
      convert();
    }
    benchmark::DoNotOptimize(values.data());
    if (values.size() != size_t(KRows) * KColumns) state.SkipWithError("row count");
    ds.Close();
    transaction.Commit();
    GDataSetSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

// Heap held by the dataset's rows (fetched, not converted), per row.
double DataSetBytesPerRow() {
  TFbTransaction transaction(GDatabase, TFbTransactionKind::Read);
  // Taken after the transaction starts but before the dataset exists, so the dataset's fixed cost
  // is included and spread over the rows.
  const size_t before = HeapInUse();
  TFbDataSet ds(GDatabase);
  ds.SetReadTransaction(&transaction);
  ds.SetSelectSQL(QString::fromLatin1(KSelect));
  ds.Open();
  ds.FetchAll();
  // Has to be read before Close, while the dataset still holds its rows.
  const double perRow = double(HeapInUse() - before) / ds.RecordCount();
  ds.Close();
  transaction.Commit();
  return perRow;
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  KRows = KorvenaBench::Size(200000, 2000);
  QCoreApplication app(argc, argv);
  Script({"start"});
  // The process id in the name keeps runs at the same time from sharing a file.
  const QString path =
      QStringLiteral("/tmp/korvena-bench-db-fetch-%1.fdb").arg(QCoreApplication::applicationPid());
  KorvenaBench::RemoveAtExit(path);
  if (!KorvenaBench::CopyTemplate(path)) Script({"template", path});
  const QString password = Script({"password"});
  TFbDatabase db;
  db.Connect("localhost:" + path, qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"), password);
  GDatabase = &db;
  // The table is committed before the second statement fills it, as Firebird needs for new tables.
  // Rows are numbered from 0; row 5, for example, gets QTY 5, BIG 5,000,015 and a null NOTE.
  for (const QString& sql :
       {QStringLiteral("CREATE TABLE B_ROWS (ID INTEGER NOT NULL, QTY INTEGER, BIG BIGINT, PRICE "
                       "NUMERIC(15,2), "
                       "AMOUNT NUMERIC(15,4), RATE NUMERIC(15,3), NAME VARCHAR(60), NOTE "
                       "VARCHAR(100), CREATED "
                       "TIMESTAMP, "
                       "CHANGED TIMESTAMP)"),
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO B_ROWS VALUES (:I, MOD(:I, 1000), :I * 1000003, :I / 7.0, :I / 13.0, :I / "
            "3.0, "
            "'Товар номер ' || :I || ' ґїєі', IIF(MOD(:I, 5) = 0, NULL, 'Примітка до рядка ' || "
            ":I), "
            "DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 08:00:00'), CURRENT_TIMESTAMP); I = I + 1; "
            "END "
            "END")
            .arg(KRows)}) {
    TFbQuery q(&db);
    q.SetSQL(sql);
    q.ExecQuery();
    db.WriteTransaction()->Commit();
  }
  const int iterations = KorvenaBench::Size(3, 1);
  benchmark::RegisterBenchmark("BM_RawFetch", BM_RawFetch)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  benchmark::RegisterBenchmark("BM_DataSetFetch", BM_DataSetFetch)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
  benchmark::Initialize(&argc, argv);
  KorvenaBench::TBenchReporter reporter;
  const bool passed = KorvenaBench::RunBenchmarks(reporter);
  benchmark::Shutdown();
  if (!passed) return 1;
  // Measured after the benchmarks, so this extra fetch adds nothing to either time sum.
  GBytesPerRow = DataSetBytesPerRow();
  rusage usage{};
  // Linux gives ru_maxrss in kilobytes, hence the division by 1024 for MB and the multiplication
  // by 1024 for bytes below.
  getrusage(RUSAGE_SELF, &usage);
  db.Disconnect();
  // The dataset's own storage (rows fetched, not converted), and the whole process's peak
  // (both loops' converted values included) divided by the rows.
  std::printf(
      "peak memory per row: %.1f bytes held by the dataset; process peak %.1f MB = %.0f "
      "bytes/row\n",
      GBytesPerRow, double(usage.ru_maxrss) / 1024.0, double(usage.ru_maxrss) * 1024.0 / KRows);
  // Above 1 the dataset is slower than the raw loop; 0 is printed if the raw loop recorded no
  // time.
  std::printf("dataset/raw time ratio: %.3f\n",
              GRawSeconds > 0 ? GDataSetSeconds / GRawSeconds : 0.0);
  return 0;
}
