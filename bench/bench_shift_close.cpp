// Closing a fiscal shift of 2,000 receipts: the register's X figures (its cash), the Z report
// and the shift's closing document queued and drained against the hardware-service double over
// a real socket, until the shift is closed; against the statements the close needs run alone
// (the register cash, the Z report's and the closing document's XML builders, the shift's
// pending count). The shift is made once per run: its receipts are fiscalised through the queue
// first (not timed). Last line: "shift close/statements time ratio: X".
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "benchdatabase.h"
#include "core/u_yamlparser.h"
#include "link/u_pellix_client.h"
#include "pellixdouble.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_prro.h"
#include "u_saledata.h"

namespace {

constexpr int kReceipts = 2000;
constexpr int kStatementRuns = 5;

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString path = KorvenaBench::CreateDatabase(
      QStringLiteral("shiftclose"),
      QStringLiteral("INSERT INTO R_RRO (ID, NAME, ORGNM, TIN, POINTNM, POINTADDR, "
                     "CASHREGISTERNUM, CASHDESKNUM) VALUES "
                     "(1, 'ПРРО 1', 'ФОП Коваль', '3012345678', 'Магазин', 'Київ, вул. Січова, 5', "
                     "'4000000001', '1');\n"
                     "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (1, "
                     "'Хліб', 1, 1, 0);\n"
                     "COMMIT;\n"));
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  TFbDatabase db;
  db.Connect(QStringLiteral("localhost:") + path, inputs.DbUser, inputs.DbPass);

  KorvenaTest::TPellixDouble pellix;
  IYamlDocumentPtr yaml = TYamlDocument::Parse(
      QStringLiteral("pellix:\n  enabled: true\n  url: %1/\n  rro:\n    enabled: true\n"
                     "    id: 1\n    name: 'R1'\n")
          .arg(pellix.BaseURL()));
  TPellixSettings settings =
      TPellixSettings::LoadFromNode(yaml->RootNode().GetChild(QStringLiteral("pellix")));
  TPellixClient client(&settings);
  TPRROService service(&client, &db, 1, QStringLiteral("4000000001"), true, nullptr);
  service.SetWaitMs(0);

  // The shift and its receipts, fiscalised through the queue.
  int opening = 0;
  const int shift = service.OpenShift(QStringLiteral("Олена Бондар"), GetUkrNow(), opening);
  Drain(service, shift);
  std::fprintf(stderr, "fiscalising %d receipts ...\n", kReceipts);
  for (int i = 0; i < kReceipts; ++i) {
    const int check = Value(db,
                            QStringLiteral("insert into out_check (pay_form, pay_summ, commited) "
                                           "values (:F, 0, 0) returning id"),
                            {{QStringLiteral("F"), i % 3 == 0 ? 3 : 1}})
                          .toInt();
    TFbTransaction tr(&db, TFbTransactionKind::Write);
    const TFbParamList c = {{QStringLiteral("C"), check}};
    TFbQuery::ExecScoped(&db, &tr,
                         QStringLiteral("insert into out_checkbody (check_id, tovar_id, "
                                        "tovar_code, out_price, sll_price, amount) "
                                        "values (:C, 1, '2000000000015', 12.50, 12.50, 2)"),
                         c);
    TFbQuery::ExecScoped(
        &db, &tr, QStringLiteral("update out_check set sll_summ = 25, out_summ = 25 where id = :C"),
        c);
    TFbQuery::ExecScoped(&db, &tr,
                         QStringLiteral("update out_check set commited = 1 where id = :C"), c);
    tr.Commit();
    service.FiscalizeReceipt(check, shift);
    Drain(service, shift);
  }

  // The close, timed.
  const auto start = std::chrono::steady_clock::now();
  TFbTransaction read(&db, TFbTransactionKind::Read);
  const TDecimal cash = RegisterCash(&db, &read, shift, 1);
  read.Commit();
  const int z = service.SendZReport(shift).RRODocID;
  Drain(service, shift);
  const int close = service.SendShiftClose(shift).RRODocID;
  Drain(service, shift);
  const double closeSeconds = Seconds(start);
  if (Value(db, QStringLiteral("select shift_end from rro_shifts where id = :S"),
            {{QStringLiteral("S"), shift}})
          .isNull()) {
    std::fprintf(stderr, "the shift did not close\n");
    return 1;
  }

  // The statements alone, on the documents the close made.
  std::vector<double> alone;
  for (int run = 0; run < kStatementRuns; ++run) {
    const auto s = std::chrono::steady_clock::now();
    TFbTransaction tr(&db, TFbTransactionKind::Read);
    TFbQuery::SelectValue(&db, &tr, QString::fromLatin1(kRegisterCashSQL),
                          {{QStringLiteral("SHIFT_ID"), shift}, {QStringLiteral("RRO_ID"), 1}});
    for (const auto& [sql, doc] :
         {std::pair{QStringLiteral("select out from rro_zreport(:P1, :P2, 'XML')"), z},
          std::pair{QStringLiteral("select out from rro_shift(:P1, :P2)"), close}}) {
      TFbQuery q(&db, &tr);
      q.SetSQL(sql);
      q.SetParams({{QStringLiteral("P1"), doc}, {QStringLiteral("P2"), 1}});
      for (q.ExecQuery(); !q.Eof(); q.Next()) {
      }
      q.Close();
    }
    TFbQuery::SelectValue(
        &db, &tr,
        QStringLiteral("select count(*) from rro_docs where shift_id = :S and doc_status <> 1"),
        {{QStringLiteral("S"), shift}});
    tr.Commit();
    alone.push_back(Seconds(s));
  }
  std::sort(alone.begin(), alone.end());
  const double statements = alone[alone.size() / 2];
  std::printf(
      "shift of %d receipts: register cash %s; close %.1f ms; its statements alone %.1f ms (median "
      "of %d)\n",
      kReceipts, qPrintable(cash.ToString(2)), closeSeconds * 1000, statements * 1000,
      kStatementRuns);
  std::printf("shift close/statements time ratio: %.2f\n",
              statements > 0 ? closeSeconds / statements : 0.0);
  return 0;
}
