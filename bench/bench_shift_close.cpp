// Closing a fiscal shift of 2,000 receipts: the register's X figures (its cash), the Z report
// and the shift's closing document queued and drained against the hardware-service double over
// a real socket, until the shift is closed; against the same statements and requests run alone
// on another register's shift of the same receipts: every statement the close runs, in its
// order, with its commits, on the client's OO API (prepared, bound, executed, fetched), and each
// document posted to the double by libcurl, without the queue, the query layer and the service
// client. Five rounds of a pair of shifts, the two closes taking turns first; the receipts are
// made by the server and registered as the drain leaves them (not timed). Last line:
// "shift close/statements time ratio: X" (of the medians). The small run (--small) closes one
// pair of shifts of 200 receipts.
#include <QCoreApplication>
#include <QDateTime>

#include <curl/curl.h>
#include <firebird/Interface.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "benchdatabase.h"
#include "core/u_yamlparser.h"
#include "link/u_pellix_client.h"
#include "pellixdouble.h"
#include "u_codepage.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_prro.h"
#include "u_saledata.h"

namespace {

int Receipts() { return KorvenaBench::Size(2000, 200); }
int Rounds() { return KorvenaBench::Size(5, 1); }

using KorvenaBench::Seconds;

QVariant Value(TFbDatabase& db, const QString& sql, const TFbParamList& params = {}) {
  TFbTransaction tr(&db, TFbTransactionKind::Write);
  const QVariant v = TFbQuery::SelectValue(&db, &tr, sql, params);
  tr.Commit();
  return v;
}

void Drain(TPRROService& service, int shift) {
  for (;;) {
    const TPRRODrainOutcome o = service.DrainOneStep(shift);
    if (o == drNoPending) return;
    if (o != drRegistered) {
      std::fprintf(stderr, "the drain stopped (outcome %d)\n", int(o));
      std::exit(1);
    }
  }
}

// A register of the double: its row, its settings, its client and its queue.
struct TRegister {
  TRegister(TFbDatabase& db, const KorvenaTest::TPellixDouble& pellix, int id)
      : Settings(TPellixSettings::LoadFromNode(
            TYamlDocument::Parse(
                QStringLiteral("pellix:\n  enabled: true\n  url: %1/\n  rro:\n    enabled: true\n"
                               "    id: %2\n    name: 'R%2'\n")
                    .arg(pellix.BaseURL())
                    .arg(id))
                ->RootNode()
                .GetChild(QStringLiteral("pellix")))),
        Client(&Settings),
        Service(&Client, &db, id, QStringLiteral("400000000%1").arg(id), true, nullptr),
        ID(id) {
    Service.SetWaitMs(0);
    int opening = 0;
    Shift = Service.OpenShift(QStringLiteral("Олена Бондар"), GetUkrNow(), opening);
    Drain(Service, Shift);
  }
  TPellixSettings Settings;
  TPellixClient Client;
  TPRROService Service;
  int ID;
  int Shift = 0;
};

// The register's shift gets Receipts() receipts of a bread at 12.50 x 2 (every third paid by
// card), closed and registered as the drain leaves them: each with its queue document holding a
// fiscal number. Made by the server, set-based; the receipts of other registers have their
// documents already.
void FillShift(TFbDatabase& db, const TRegister& reg) {
  TFbTransaction tr(&db, TFbTransactionKind::Write);
  const TFbParamList shift = {{QStringLiteral("R"), reg.ID}, {QStringLiteral("S"), reg.Shift}};
  const std::pair<QString, TFbParamList> steps[] = {
      {QStringLiteral("insert into out_check (pay_form, pay_summ, commited) select "
                      "iif(mod(i, 3) = 0, 3, 1), 0, 0 from (select row_number() over () - 1 as i "
                      "from rdb$types a cross join rdb$types b rows %1)")
           .arg(Receipts()),
       {}},
      {QStringLiteral("insert into out_checkbody (check_id, tovar_id, tovar_code, out_price, "
                      "sll_price, amount) select id, 1, '2000000000015', 12.50, 12.50, 2 from "
                      "out_check where commited = 0"),
       {}},
      {QStringLiteral("update out_check set commited = 1 where commited = 0"), {}},
      {QStringLiteral("insert into rro_docs (rro_id, shift_id, check_id, doc_type, doc_subtype, "
                      "doc_timestamp, ordertaxnum, doc_xml_blob) select :R, :S, id, 0, 0, "
                      "current_timestamp, 'TEST' || id, '<CHECK/>' from out_check where rro_docid "
                      "is null and commited = 1 order by id"),
       shift},
      {QStringLiteral("update out_check c set rro_status = 1, rro_docid = (select d.id from "
                      "rro_docs d where d.check_id = c.id and d.doc_type = 0) where c.rro_docid "
                      "is null and c.commited = 1"),
       {}}};
  for (const auto& [sql, params] : steps) TFbQuery::ExecScoped(&db, &tr, sql, params);
  tr.Commit();
}

// The close's statements on the client's OO API: each prepared, bound from the values given
// (integers, texts, timestamps, booleans; a QByteArray goes to a blob), executed or fetched,
// and freed, as a program of its own would run it.
class TRawClient {
 public:
  explicit TRawClient(TFbDatabase& db)
      : FMaster(Firebird::fb_get_master_interface()),
        FUtil(FMaster->getUtilInterface()),
        FStatus(FMaster->getStatus()),
        FAttachment(db.Attachment()) {}
  ~TRawClient() { FStatus.dispose(); }

  // A transaction of the queue's kinds: read only, or read-write waiting on locks; both read
  // committed with record versions.
  Firebird::ITransaction* Start(bool write) {
    const unsigned char read[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_nowait};
    const unsigned char written[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_wait};
    return write ? FAttachment->startTransaction(&FStatus, sizeof written, written)
                 : FAttachment->startTransaction(&FStatus, sizeof read, read);
  }
  void Commit(Firebird::ITransaction* tra) { tra->commit(&FStatus); }

  // A statement alone in a write transaction of its own, committed; the first column of its
  // returned row as an integer when it returns one.
  int Write(const char* sql, const QList<QVariant>& values) {
    Firebird::ITransaction* tra = Start(true);
    const QList<TRow> rows = Run(tra, sql, values);
    Commit(tra);
    return rows.isEmpty() || rows[0].isEmpty() ? 0 : rows[0][0].toInt();
  }

  using TRow = QList<QVariant>;
  // Every row of a statement (integers and texts decoded, the rest as nulls).
  QList<TRow> Run(Firebird::ITransaction* tra, const char* sql, const QList<QVariant>& values) {
    Firebird::IStatement* stmt = FAttachment->prepare(
        &FStatus, tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* in = stmt->getInputMetadata(&FStatus);
    std::vector<unsigned char> inBuffer(in->getMessageLength(&FStatus));
    for (unsigned i = 0; i < in->getCount(&FStatus); ++i)
      Bind(tra, in, i, values.value(int(i)), inBuffer);
    Firebird::IMessageMetadata* out = stmt->getOutputMetadata(&FStatus);
    std::vector<unsigned char> row(out->getMessageLength(&FStatus));
    QList<TRow> rows;
    if (stmt->getFlags(&FStatus) & Firebird::IStatement::FLAG_HAS_CURSOR) {
      Firebird::IResultSet* rs = stmt->openCursor(&FStatus, tra, in, inBuffer.data(), out, 0);
      while (rs->fetchNext(&FStatus, row.data()) == Firebird::IStatus::RESULT_OK)
        rows << Decode(out, row);
      rs->close(&FStatus);
    } else {
      stmt->execute(&FStatus, tra, in, inBuffer.data(), out, row.data());
      if (out->getCount(&FStatus) > 0) rows << Decode(out, row);
    }
    out->release();
    in->release();
    stmt->free(&FStatus);
    return rows;
  }

 private:
  void Bind(Firebird::ITransaction* tra, Firebird::IMessageMetadata* in, unsigned i,
            const QVariant& v, std::vector<unsigned char>& buffer) {
    unsigned char* at = buffer.data() + in->getOffset(&FStatus, i);
    short* null = reinterpret_cast<short*>(buffer.data() + in->getNullOffset(&FStatus, i));
    *null = v.isNull() ? -1 : 0;
    if (v.isNull()) return;
    switch (in->getType(&FStatus, i) & ~1u) {
      case SQL_LONG: {
        const int x = v.toInt();
        std::memcpy(at, &x, 4);
        break;
      }
      case SQL_SHORT: {
        const short x = short(v.toInt());
        std::memcpy(at, &x, 2);
        break;
      }
      case SQL_INT64: {
        const qint64 x = v.toLongLong();
        std::memcpy(at, &x, 8);
        break;
      }
      case SQL_BOOLEAN:
        *at = v.toBool() ? 1 : 0;
        break;
      case SQL_TIMESTAMP: {
        const QDateTime t = v.toDateTime();
        ISC_TIMESTAMP x;
        x.timestamp_date = FUtil->encodeDate(unsigned(t.date().year()), unsigned(t.date().month()),
                                             unsigned(t.date().day()));
        x.timestamp_time =
            FUtil->encodeTime(unsigned(t.time().hour()), unsigned(t.time().minute()),
                              unsigned(t.time().second()), unsigned(t.time().msec()) * 10);
        std::memcpy(at, &x, sizeof x);
        break;
      }
      case SQL_BLOB: {
        const QByteArray bytes = ToCp1251(v.toString());
        ISC_QUAD id;
        Firebird::IBlob* blob = FAttachment->createBlob(&FStatus, tra, &id, 0, nullptr);
        for (qsizetype from = 0; from < bytes.size(); from += 32768)
          blob->putSegment(&FStatus, unsigned(std::min<qsizetype>(32768, bytes.size() - from)),
                           bytes.constData() + from);
        blob->close(&FStatus);
        std::memcpy(at, &id, sizeof id);
        break;
      }
      default: {  // text
        const QByteArray text = ToCp1251(v.toString());
        const unsigned short length =
            std::min<unsigned short>(text.size(), in->getLength(&FStatus, i));
        std::memcpy(at, &length, 2);
        std::memcpy(at + 2, text.constData(), length);
      }
    }
  }

  TRow Decode(Firebird::IMessageMetadata* out, const std::vector<unsigned char>& row) {
    TRow values;
    for (unsigned i = 0; i < out->getCount(&FStatus); ++i) {
      const unsigned char* at = row.data() + out->getOffset(&FStatus, i);
      if (*reinterpret_cast<const short*>(row.data() + out->getNullOffset(&FStatus, i))) {
        values << QVariant();
        continue;
      }
      switch (out->getType(&FStatus, i) & ~1u) {
        case SQL_LONG: {
          int x;
          std::memcpy(&x, at, 4);
          values << x;
          break;
        }
        case SQL_SHORT: {
          short x;
          std::memcpy(&x, at, 2);
          values << int(x);
          break;
        }
        case SQL_VARYING: {
          unsigned short length;
          std::memcpy(&length, at, 2);
          values << FromCp1251(QByteArray(reinterpret_cast<const char*>(at) + 2, length));
          break;
        }
        case SQL_TEXT:
          values << FromCp1251(
              QByteArray(reinterpret_cast<const char*>(at), out->getLength(&FStatus, i)));
          break;
        default:
          values << QVariant();
      }
    }
    return values;
  }

  Firebird::IMaster* FMaster;
  Firebird::IUtil* FUtil;
  Firebird::ThrowStatusWrapper FStatus;
  Firebird::IAttachment* FAttachment;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
  return size * count;
}

// One document posted to the double by libcurl: its fiscal number and message.
std::pair<QString, QString> Post(const QByteArray& url, const QString& xml) {
  const QByteArray body = "{\"xmlcontent\": \"" + xml.toUtf8().toBase64() + "\"}";
  QByteArray reply;
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "X-API-KEY:");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  const nlohmann::json j = nlohmann::json::parse(reply.toStdString(), nullptr, false);
  if (rc != CURLE_OK || !j.is_object() || !j.contains("ordertaxnum")) {
    std::fprintf(stderr, "the double refused a document: %s\n", reply.constData());
    std::exit(1);
  }
  const auto text = [](const nlohmann::json& v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>())
                         : QString::fromStdString(v.dump());
  };
  return {text(j["ordertaxnum"]), j.contains("message") ? text(j["message"]) : QString()};
}

// The close's statements and requests alone, in the order the close runs them: the register's
// cash, then for the Z report and the closing document each: the shift's check, the queue row,
// the wait's reads, the lease, the pending head, the XML built and stored, the post, the
// outcome stored, the lease cleared, and the next step finding nothing pending.
void CloseAlone(TFbDatabase& db, const QByteArray& url, int rro, int shift) {
  TRawClient raw(db);
  const auto now = [] { return QDateTime::currentDateTime(); };
  Firebird::ITransaction* cash = raw.Start(false);
  raw.Run(cash, "select cash from out_check_register_cash(?, ?)", {shift, rro});
  raw.Commit(cash);
  Firebird::ITransaction* read = raw.Start(false);
  const int lease = 31500 * 3 / 2 + 30000;
  const char* acquire =
      "update rro_drain_lease set holder_attachment = current_connection, leased_at = "
      "current_timestamp, expires_at = dateadd(? millisecond to current_timestamp) where "
      "rro_id = ? and (holder_attachment is null or holder_attachment = current_connection or "
      "expires_at < current_timestamp or not exists(select 1 from mon$attachments a where "
      "a.mon$attachment_id = rro_drain_lease.holder_attachment))";
  const char* pending =
      "select first 1 id, doc_type, coalesce(doc_subtype, -1) from rro_docs where shift_id = ? "
      "and rro_id = ? and doc_status <> 1 order by localnum";
  for (const auto& [type, subtype, builder] :
       {std::tuple{32768, QVariant(32768), "select out from rro_zreport(?, ?, 'XML')"},
        std::tuple{101, QVariant(), "select out from rro_shift(?, ?)"}}) {
    raw.Run(read, "select 1 from rro_shifts where id = ? and rro_id = ? and shift_end is null",
            {shift, rro});
    const int doc = raw.Write(
        "insert into rro_docs (RRO_ID, SHIFT_ID, CHECK_ID, DOC_TYPE, DOC_SUBTYPE, DOC_SUM) values "
        "(?, ?, ?, ?, ?, ?) returning id",
        {rro, shift, QVariant(), type, subtype, QVariant()});
    raw.Run(read, "select attempt_no from rro_docs where id = ?", {doc});
    raw.Run(read,
            "select doc_status, ordertaxnum, last_error_kind, last_error_msg, attempt_no from "
            "rro_docs where id = ?",
            {doc});
    raw.Write(acquire, {lease, rro});
    raw.Run(read, pending, {shift, rro});
    raw.Write(
        "update rro_drain_lease set current_doc_id = ?, expires_at = dateadd(? millisecond "
        "to current_timestamp) where rro_id = ? and holder_attachment = current_connection",
        {doc, lease, rro});
    raw.Run(read, "select 1 from rro_docs where id = ? and doc_xml_blob is not null", {doc});
    raw.Write("update rro_docs set doc_timestamp = ? where id = ?", {now(), doc});
    raw.Run(read, "select doc_type, coalesce(doc_subtype, -1) from rro_docs where id = ?", {doc});
    QString xml;
    for (const auto& row : raw.Run(read, builder, {doc, true})) xml += row.value(0).toString();
    raw.Write("update rro_docs set doc_xml_blob = ? where id = ?", {xml, doc});
    const auto [taxnum, message] = Post(url, xml);
    raw.Write(
        "update rro_docs set doc_receipt_blob = ?, ordertaxnum = ?, last_attempt_at = ?, "
        "last_error_kind = ?, last_error_msg = null, attempt_no = attempt_no + 1 where id = ?",
        {message, taxnum, now(), 10, doc});
    raw.Write(
        "update rro_drain_lease set current_doc_id = null where rro_id = ? and "
        "holder_attachment = current_connection",
        {rro});
    raw.Write(acquire, {lease, rro});
    if (!raw.Run(read, pending, {shift, rro}).isEmpty()) {
      std::fprintf(stderr, "a document stayed pending\n");
      std::exit(1);
    }
  }
  raw.Commit(read);
}

bool Closed(TFbDatabase& db, int shift) {
  return !Value(db, QStringLiteral("select shift_end from rro_shifts where id = :S"),
                {{QStringLiteral("S"), shift}})
              .isNull();
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  QCoreApplication app(argc, argv);
  QString seed;
  for (int id = 1; id <= 2 * Rounds(); ++id)
    seed += QStringLiteral(
                "INSERT INTO R_RRO (ID, NAME, ORGNM, TIN, POINTNM, POINTADDR, CASHREGISTERNUM, "
                "CASHDESKNUM) VALUES (%1, 'ПРРО %1', 'ФОП Коваль', '3012345678', 'Магазин', "
                "'Київ, вул. Січова, 5', '400000000%1', '%1');\n")
                .arg(id);
  seed += QStringLiteral(
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (1, 'Хліб', 1, 1, "
      "0);\nCOMMIT;\n");
  const QString path = KorvenaBench::CreateDatabase(QStringLiteral("shiftclose"), seed);
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  TFbDatabase db;
  db.Connect(QStringLiteral("localhost:") + path, inputs.DbUser, inputs.DbPass);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  KorvenaTest::TPellixDouble pellix;

  // Each round closes one register's shift through the program and another's of the same
  // receipts alone, the two in turns first, so that neither always finds the pages cached.
  std::vector<double> closes, alones;
  QString cash;
  for (int round = 0; round < Rounds(); ++round) {
    TRegister program(db, pellix, 2 * round + 1), alone(db, pellix, 2 * round + 2);
    FillShift(db, program);
    FillShift(db, alone);
    const auto viaProgram = [&] {
      const auto start = std::chrono::steady_clock::now();
      TFbTransaction read(&db, TFbTransactionKind::Read);
      cash = RegisterCash(&db, &read, program.Shift, program.ID).ToString(2);
      read.Commit();
      program.Service.SendZReport(program.Shift);
      Drain(program.Service, program.Shift);
      program.Service.SendShiftClose(program.Shift);
      Drain(program.Service, program.Shift);
      closes.push_back(Seconds(start));
    };
    const auto byStatements = [&] {
      const auto start = std::chrono::steady_clock::now();
      CloseAlone(db, (pellix.BaseURL() + QStringLiteral("/api/rro/doc/%1/").arg(alone.ID)).toUtf8(),
                 alone.ID, alone.Shift);
      alones.push_back(Seconds(start));
    };
    if (round % 2 == 0) {
      viaProgram();
      byStatements();
    } else {
      byStatements();
      viaProgram();
    }
    for (const TRegister* r : {&program, &alone})
      if (!Closed(db, r->Shift)) {
        std::fprintf(stderr, "the shift of register %d did not close\n", r->ID);
        return 1;
      }
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double close = median(closes), statements = median(alones);
  std::printf(
      "shift of %d receipts: register cash %s; close %.1f ms; its statements and requests alone "
      "%.1f ms (medians of %d)\n",
      Receipts(), qPrintable(cash), close * 1000, statements * 1000, Rounds());
  std::printf("shift close/statements time ratio: %.2f\n",
              statements > 0 ? close / statements : 0.0);
  return 0;
}
