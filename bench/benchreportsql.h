/*
 * StatementOf turns what a report's dataset holds into plain SQL with positional markers; RawRun
 * prepares, binds, fetches and times it. They meet in TReportStatement, where the order of Values
 * has to follow the order of the markers in Sql. The window's inputs must already be set on the
 * dataset when StatementOf is called, since it reads them as they stand then.
 */
#pragma once
// A report window's own statement on the raw client, the baseline of the report benchmarks:
// the statement with the inputs the window bound (its macros taken out), run alone through
// the client's OO API with one message buffer. Header-only, with benchdatabase.h; links the
// back office's reports and Google Benchmark.
#include <QDateTime>
#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "benchdatabase.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbtransaction.h"
#include "u_reportdecl.h"

namespace KorvenaBench {

// One window's statement with its inputs as the window bound them.
struct TReportStatement {
  QByteArray Sql;
  QStringList Params;
  // Entry i belongs to the i-th question mark in Sql, so a name used twice in the statement has
  // two entries.
  QList<QVariant> Values;
  QStringList SumFields;
};

inline TReportStatement StatementOf(TfrmReport* w, TFbDataSet* ds, TDBGrid* grid) {
  TReportStatement s;
  QString sql = ds->SelectSQL();
  // A macro gives way to the default text it carries: "@@COND%1=1@" becomes "1=1". This comes
  // first so that parameters inside a default are found below.
  sql.replace(QRegularExpression(QStringLiteral("@@[A-Z]+%([^@]*)@")), QStringLiteral("\\1"));
  static const QRegularExpression param(QStringLiteral(":([A-Z_]+)"));
  for (auto it = param.globalMatch(sql); it.hasNext();) {
    const QString name = it.next().captured(1);
    s.Params << name;
    s.Values << ds->Param(name);
  }
  sql.replace(param, QStringLiteral("?"));
  s.Sql = ToCp1251(sql);
  // A grid counts when it shows this dataset or bears the given grid's name. A field listed twice
  // is still summed once, as RawRun only asks whether the name is present.
  for (const TGridDecl& g : w->Report().Window.Grids)
    if (g.DataSet == ds->objectName() || g.Name == grid->objectName())
      for (const TColumnDecl& c : g.Columns)
        if (c.Footer != TColumnFooter::None) s.SumFields << c.Field.toUpper();
  return s;
}

// The statement alone on the client's API: the first `limit` rows (all when 0); the footer
// columns summed as the stored fixed-point numbers.
inline double RawRun(TFbDatabase* db, const TReportStatement& s, int limit, int* rows) {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::IUtil* util = master->getUtilInterface();
  // The time covers the transaction, prepare, binding and rollback as well as the fetches.
  const auto start = std::chrono::steady_clock::now();
  Firebird::ThrowStatusWrapper status(master->getStatus());
  TFbTransaction transaction(db, TFbTransactionKind::Read);
  Firebird::ITransaction* tra = transaction.Handle();
  // Length 0 means the text ends at its null byte; 3 is the SQL dialect. The flag brings the
  // metadata along with the prepare.
  Firebird::IStatement* stmt = db->Attachment()->prepare(
      &status, tra, 0, s.Sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* in = stmt->getInputMetadata(&status);
  std::vector<unsigned char> inBuffer(in->getMessageLength(&status));
  for (unsigned i = 0; i < in->getCount(&status); ++i) {
    unsigned char* at = inBuffer.data() + in->getOffset(&status, i);
    short* null = reinterpret_cast<short*>(inBuffer.data() + in->getNullOffset(&status, i));
    // An index past the end of Values gives an invalid QVariant, which is sent as NULL.
    const QVariant v = s.Values.value(int(i));
    *null = v.isNull() ? -1 : 0;
    if (v.isNull()) continue;
    // The lowest bit only marks a nullable field: 497 and 496 are both SQL_LONG.
    switch (in->getType(&status, i) & ~1u) {
      case 496: {
        const int x = v.toInt();
        std::memcpy(at, &x, 4);
        break;
      }  // SQL_LONG
      case 500: {
        const short x = short(v.toInt());
        std::memcpy(at, &x, 2);
        break;
      }  // SQL_SHORT
      case 580: {
        const qint64 x = v.toLongLong();
        std::memcpy(at, &x, 8);
        break;
      }            // SQL_INT64
      case 510: {  // SQL_TIMESTAMP
        const QDateTime t = v.toDateTime();
        ISC_TIMESTAMP x;
        x.timestamp_date = util->encodeDate(unsigned(t.date().year()), unsigned(t.date().month()),
                                            unsigned(t.date().day()));
        // Firebird counts fractions in ten-thousandths of a second, so 250 ms becomes 2500.
        x.timestamp_time =
            util->encodeTime(unsigned(t.time().hour()), unsigned(t.time().minute()),
                             unsigned(t.time().second()), unsigned(t.time().msec()) * 10);
        std::memcpy(at, &x, sizeof x);
        break;
      }
      case 570: {  // SQL_TYPE_DATE
        const QDate d = v.toDate();
        const ISC_DATE x =
            util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
        std::memcpy(at, &x, sizeof x);
        break;
      }
      // A two-byte length goes before the characters, and it is capped at the field's size: 20
      // bytes for a 13-byte field store 13.
      default: {  // text
        const QByteArray text = ToCp1251(v.toString());
        const unsigned short length =
            std::min<unsigned short>(text.size(), in->getLength(&status, i));
        std::memcpy(at, &length, 2);
        std::memcpy(at + 2, text.constData(), length);
      }
    }
  }
  Firebird::IMessageMetadata* out = stmt->getOutputMetadata(&status);
  std::vector<std::pair<unsigned, unsigned>> sums;  // offsets of the footer columns and their nulls
  for (unsigned i = 0; i < out->getCount(&status); ++i)
    if (s.SumFields.contains(QString::fromLatin1(out->getField(&status, i))))
      sums.emplace_back(out->getOffset(&status, i), out->getNullOffset(&status, i));
  Firebird::IResultSet* rs = stmt->openCursor(&status, tra, in, inBuffer.data(), out, 0);
  std::vector<unsigned char> row(out->getMessageLength(&status));
  std::vector<qint64> total(sums.size(), 0);
  int fetched = 0;
  // The limit is tested before the fetch, so with a limit of 50 no 51st row is asked for.
  while ((limit == 0 || fetched < limit) &&
         rs->fetchNext(&status, row.data()) == Firebird::IStatus::RESULT_OK) {
    ++fetched;
    for (size_t k = 0; k < sums.size(); ++k) {
      if (*reinterpret_cast<short*>(row.data() + sums[k].second)) continue;
      qint64 x = 0;
      // Footer columns must arrive as 64-bit integers. The scale is not applied: 12.50 with two
      // decimals adds 1250.
      std::memcpy(&x, row.data() + sums[k].first, 8);
      total[k] += x;
    }
  }
  rs->close(&status);
  out->release();
  in->release();
  stmt->free(&status);
  transaction.Rollback();
  benchmark::DoNotOptimize(total);
  *rows = fetched;
  return Seconds(start);
}

}  // namespace KorvenaBench
