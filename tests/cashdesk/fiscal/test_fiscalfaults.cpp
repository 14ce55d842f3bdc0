// Fiscal documents through the queue while the hardware service, the network and the
// database fail at every step: the service times out after accepting, restarts between
// accepting and answering, loses replies, answers 5xx in sequences and "Error"; two desks
// drain one register; a desk's database connection is cut in the middle of a send (its
// thread dies with the send, the lease it held runs out). Once the faults stop, every
// document is registered exactly once and nothing was printed without its stored record.
//
// FISCAL_FAULT_DOCS sets the number of documents (1000); bench/fiscal_soak.sh runs more.
#include "fiscalfixture.h"
#include "tcpcutter.h"
#include "u_prrodrain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

using namespace FiscalTest;
using KorvenaTest::TPellixDouble;
using KorvenaTest::TPellixReply;
using KorvenaTest::TPellixRequest;

namespace {

int DocumentCount() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("FISCAL_FAULT_DOCS", &ok);
  return ok && n > 0 ? n : 1000;
}

TPellixReply Status(int status, const QByteArray& body = {}) {
  TPellixReply r;
  r.Status = status;
  r.Body = body.isEmpty() ? QByteArray("{\"result\":\"Error\",\"message\":\"fault\"}") : body;
  return r;
}

// What the double does to one request; faults are chosen at random while they are on.
class TFaults {
 public:
  explicit TFaults(quint32 seed) : FRng(seed) {}
  std::atomic<bool> On{true};
  std::atomic<int> CutRequests{0};
  int ClientTimeoutMs = 300;

  std::optional<TPellixReply> Choose(const TPellixRequest& r) {
    if (!On) return std::nullopt;
    std::lock_guard l(FLock);
    const int roll = int(FRng.bounded(100));
    const bool post = r.Method == "POST";
    const bool registration = post && r.Path.contains("/doc");
    const bool print = post && r.Path.contains("/printer/");
    if (registration) {
      TPellixReply reply;
      reply.Act = true;
      if (roll < 50) return std::nullopt;  // answered normally
      if (roll < 58) {
        reply.Drop = true;
        return reply;
      }  // registered, reply lost
      if (roll < 64) {
        reply.DelayMs = ClientTimeoutMs * 2;
        return reply;
      }  // time-out after accepting
      if (roll < 68) {
        reply.Restart = true;
        reply.RestartMs = 30;
        return reply;
      }  // restart before answering
      if (roll < 72) {
        reply.DelayMs = 150;
        CutRequests++;
        return reply;
      }                                   // desk dies mid-send
      if (roll < 80) return Status(503);  // 5xx, not registered
      if (roll < 84) return Status(500);
      if (roll < 88) return Status(200, "{\"result\":\"Error\",\"message\":\"Помилка ДПС\"}");
      if (roll < 92) {
        TPellixReply drop;
        drop.Drop = true;
        return drop;
      }  // request lost
      return std::nullopt;
    }
    if (print) {
      if (roll < 10) {
        TPellixReply reply;
        reply.Act = true;
        reply.Drop = true;
        return reply;
      }  // printed, reply lost
      if (roll < 15) return Status(503);
      return std::nullopt;
    }
    if (r.Path.endsWith("/documents/")) {
      if (roll < 8) return Status(503);
      if (roll < 12) {
        TPellixReply drop;
        drop.Drop = true;
        return drop;
      }
      if (roll < 15) {
        TPellixReply slow;
        slow.DelayMs = ClientTimeoutMs * 2;
        return slow;
      }
    }
    return std::nullopt;
  }

 private:
  std::mutex FLock;
  QRandomGenerator FRng;
};

class FiscalFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cuts stand for a crash or a network loss: the desks reach the server through a
    // forwarder that drops the lease holder's connection; the administrator's attachment (for
    // the monitoring tables and the final check) goes direct.
    FAdmin = std::make_unique<TFbDatabase>();
    FAdmin->Connect(KorvenaTest::TestDatabase().ConnectString,
                    qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"),
                    KorvenaTest::ServerPassword());
    FRegNum = QStringLiteral("40001%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    FRRO = NewRegister(*FAdmin, FRegNum);
    FSettings = Settings(FDouble.BaseURL(), FRRO, QStringLiteral("Каса %1").arg(FRRO));
    FClient = std::make_unique<TPellixClient>(&FSettings);
    FClient->SetTiming(FastTiming(FFaults.ClientTimeoutMs));
    // The sale screen's connection, and so the in-process desks' (they take its database name).
    FUi = std::make_unique<TFbDatabase>();
    FUi->Connect(
        QStringLiteral("127.0.0.1/%1:%2").arg(FCutter.Port()).arg(KorvenaTest::TestDatabase().Path),
        KorvenaTest::TestDatabase().User, KorvenaTest::TestDatabase().Password);
    FUiAttachment =
        Scalar(*FUi, QStringLiteral("select current_connection from rdb$database")).toLongLong();
    FService =
        std::make_unique<TPRROService>(FClient.get(), FUi.get(), FRRO, FRegNum, true, nullptr);
    FService->SetMainCalls(&FCalls);
    FService->SetWaitMs(120);
    FDouble.SetReplyFunction([this](const TPellixRequest& r) { return FFaults.Choose(r); });
  }

  void TearDown() override { FDouble.SetReplyFunction(nullptr); }

  std::unique_ptr<TPRRODrainThread> NewDesk() {
    const auto& tdb = KorvenaTest::TestDatabase();
    TPRRODrainTiming timing{200, 20, 40, 40};
    // The lease outlasts one request (3 attempts of 300 ms) several times over.
    return std::make_unique<TPRRODrainThread>(
        TPRRODrainConnection{FUi.get(), tdb.User, tdb.Password}, FClient.get(), FRRO, FRegNum, true,
        [] { return QDateTime::currentDateTime(); }, [this] { return FShift.load(); }, nullptr,
        &FCalls, timing, 2500);
  }

  // Cuts the attachment that holds the register's lease, as a crash or a network loss would.
  void CutLeaseHolder() {
    const QVariant holder = Scalar(
        *FAdmin, QStringLiteral("select holder_attachment from rro_drain_lease where rro_id = :R"),
        {{"R", FRRO}});
    if (holder.isNull()) return;
    // The holder may have ended on its own meanwhile: nothing to cut then.
    // The test's own connection (it stands for the sale screen) is never the one cut.
    if (holder.toLongLong() == FUiAttachment) return;
    const QString address = Scalar(*FAdmin,
                                   QStringLiteral("select mon$remote_address from mon$attachments "
                                                  "where mon$attachment_id = :A"),
                                   {{"A", holder}})
                                .toString();
    const int port = address.section(QLatin1Char('/'), 1).toInt();
    if (port > 0 && FCutter.Cut(port)) ++FCuts;
  }

  void ServeFor(int ms) { FCalls.WaitServing(ms); }

  // A desk in a process of its own, killed without warning later.
  void StartProcessDesk() {
    const auto& tdb = KorvenaTest::TestDatabase();
    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/fiscal_drainer"));
    FProcess->setArguments({tdb.ConnectString, tdb.User, tdb.Password, FDouble.BaseURL(),
                            QString::number(FRRO), FRegNum, FSettings.RRODeviceParam(),
                            QString::number(FShift.load())});
    FProcess->start();
    FProcess->waitForStarted();
  }

  void KillProcessDesk() {
    if (!FProcess) return;
    FProcess->kill();
    FProcess->waitForFinished();
    FProcess.reset();
    ++FKills;
  }

  std::unique_ptr<QProcess> FProcess;
  int FKills = 0;

  KorvenaTest::TTcpCutter FCutter{3050};
  TPellixDouble FDouble;
  TFaults FFaults{20261216};
  TPRROMainCalls FCalls;
  std::unique_ptr<TFbDatabase> FAdmin, FUi;
  qint64 FUiAttachment = 0;
  QString FRegNum;
  int FRRO = 0;
  TPellixSettings FSettings;
  std::unique_ptr<TPellixClient> FClient;
  std::unique_ptr<TPRROService> FService;
  std::atomic<int> FShift{0};
  int FCuts = 0;
};

TEST_F(FiscalFaults, every_document_is_registered_once_and_printed_only_with_its_record) {
  const int total = DocumentCount();
  int opening = 0;
  FShift =
      FService->OpenShift(QStringLiteral("Олена Бондар"), QDateTime::currentDateTime(), opening);

  std::vector<std::unique_ptr<TPRRODrainThread>> desks;
  desks.push_back(NewDesk());
  desks.push_back(NewDesk());

  QSet<QString> printed;
  int printedTwice = 0, enqueued = 0, restarts = 0;
  QRandomGenerator rng(7);
  for (int i = 0; i < total; ++i) {
    TPRROSubmitResult r;
    if (rng.bounded(10) == 0) {
      r = FService->ServiceCashinout(FShift, 2, TDecimal::FromMantissa(1000 + i, 2));
    } else {
      const int check = NewReceipt(*FUi, {{QStringLiteral("12.50"), QStringLiteral("2")}});
      r = FService->FiscalizeReceipt(check, FShift);
    }
    ASSERT_GT(r.RRODocID, 0) << r.Message.toStdString();
    ++enqueued;
    for (auto& d : desks) d->Kick();
    if (r.Succeeded()) {
      // The sale screen prints only what it read back from the stored row.
      nlohmann::ordered_json doc = {{"meta", {{"type", "receipt"}}},
                                    {"header", {{"rro_receiptno", r.OrderTaxNum.toStdString()}}}};
      try {
        FClient->PrintDocument(doc, QStringLiteral("P1"));
      } catch (const EPellixError&) {
        // shown to the user; the receipt stays registered
      }
      if (printed.contains(r.OrderTaxNum)) ++printedTwice;
      printed.insert(r.OrderTaxNum);
    }
    // A third desk runs in a process of its own and is killed at random moments.
    if (i % 40 == 5) StartProcessDesk();
    if (i % 40 == 25 + int(rng.bounded(10))) KillProcessDesk();
    // A desk whose connection was cut mid-send dies with its step; a new one takes its place.
    if (FFaults.CutRequests.exchange(0) > 0) {
      CutLeaseHolder();
      if (rng.bounded(2) == 0) {
        const size_t victim = rng.bounded(quint32(desks.size()));
        desks[victim] = NewDesk();
        ++restarts;
      }
    }
  }

  KillProcessDesk();
  // The faults stop; the queue drains.
  FFaults.On = false;
  QElapsedTimer t;
  t.start();
  while (FService->PendingCount(FShift) > 0 && t.elapsed() < 120000) {
    for (auto& d : desks) d->Kick();
    ServeFor(50);
  }
  desks.clear();

  // Every document of the register against the service's journal.
  QHash<int, QStringList> journal;  // local number -> fiscal numbers the service gave
  for (const auto& d : FDouble.FiscalDocs())
    if (d.Device == FSettings.RRODeviceParam()) journal[d.NumLocal].append(d.OrderTaxNum);
  int twice = 0, unregistered = 0, mismatched = 0;
  QSet<QString> stored;
  {
    TFbQuery q(FAdmin.get(), FAdmin->WriteTransaction());
    q.SetSQL(
        QStringLiteral("select localnum, doc_status, ordertaxnum from rro_docs where rro_id = :R"));
    q.SetParam(QStringLiteral("R"), FRRO);
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
      const int localnum = q.Field(0).AsInteger();
      const QStringList got = journal.value(localnum);
      if (got.size() > 1) {
        ++twice;
        ADD_FAILURE() << "local number " << localnum << " registered as "
                      << got.join(',').toStdString();
      }
      if (q.Field(1).AsInteger() != 1 || got.isEmpty())
        ++unregistered;
      else if (q.Field(2).AsString() != got.first())
        ++mismatched;
      stored.insert(q.Field(2).IsNull() ? QString() : q.Field(2).AsString());
    }
    q.Close();
    FAdmin->WriteTransaction()->Commit();
  }
  int printedWithoutRecord = 0;
  for (const auto& job : FDouble.PrintJobs()) {
    const auto doc = nlohmann::ordered_json::parse(job.Content.toStdString(), nullptr, false);
    const QString no = doc.is_discarded()
                           ? QString()
                           : QString::fromStdString(doc["header"].value("rro_receiptno", ""));
    if (no.isEmpty() || !stored.contains(no)) ++printedWithoutRecord;
  }
  QHash<QString, int> prints;
  for (const auto& job : FDouble.PrintJobs()) prints[QString::fromUtf8(job.Content)]++;
  int printJobsTwice = 0;
  for (int n : prints) printJobsTwice += n > 1 ? 1 : 0;

  EXPECT_EQ(twice, 0);
  EXPECT_EQ(unregistered, 0);
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(printedWithoutRecord, 0);
  EXPECT_EQ(printedTwice + printJobsTwice, 0);
  EXPECT_GT(FCuts, 0) << "no connection was cut mid-send";
  std::printf(
      "fiscal faults: connections cut %d, desks replaced %d, desk processes killed %d, documents "
      "printed %d\n",
      FCuts, restarts, FKills, int(printed.size()));
  // The summary is the run's last line, after the test framework's own.
  static char summary[256];
  std::snprintf(summary, sizeof summary,
                "fiscal faults: %d documents, %d registered twice, %d unregistered, %d printed "
                "without a record\n",
                enqueued + 1, twice, unregistered, printedWithoutRecord);
  std::atexit([] {
    std::fputs(summary, stdout);
    std::fflush(stdout);
  });
}

}  // namespace
