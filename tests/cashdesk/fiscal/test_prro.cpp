// The fiscal document queue against the double over real sockets and the real server.
#include "fiscalfixture.h"

#include <QRandomGenerator>

using namespace FiscalTest;
using KorvenaTest::TPellixDouble;
using KorvenaTest::TPellixReply;

namespace {

class FiscalQueue : public ::testing::Test {
protected:
  void SetUp() override {
    FDb = Connect();
    FRegNum = QStringLiteral("3000%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    FRRO = NewRegister(*FDb, FRegNum);
    FSettings = Settings(FDouble.BaseURL(), FRRO, QStringLiteral("R%1").arg(FRRO));
    FClient = std::make_unique<TPellixClient>(&FSettings);
    FClient->SetTiming(FastTiming());
    FService = std::make_unique<TPRROService>(FClient.get(), FDb.get(), FRRO, FRegNum, false,
                                              [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15)); });
    FService->SetWaitMs(0);
    int opening = 0;
    FShift = FService->OpenShift(QStringLiteral("Олена Бондар"), QDateTime(QDate(2026, 12, 16), QTime(9, 0)), opening);
    EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
  }

  int DocOf(int check) {
    return Scalar(*FDb, QStringLiteral("select max(id) from rro_docs where check_id = :C"), {{"C", check}}).toInt();
  }
  QString TaxNum(int doc) {
    return Scalar(*FDb, QStringLiteral("select ordertaxnum from rro_docs where id = :D"), {{"D", doc}}).toString();
  }

  TPellixDouble FDouble;
  std::unique_ptr<TFbDatabase> FDb;
  QString FRegNum;
  int FRRO = 0, FShift = 0;
  TPellixSettings FSettings;
  std::unique_ptr<TPellixClient> FClient;
  std::unique_ptr<TPRROService> FService;
};

TEST_F(FiscalQueue, a_reply_lost_after_registration_is_recovered_without_a_second_send) {
  const int check = NewReceipt(*FDb, {{QStringLiteral("10.00"), QStringLiteral("1")}});
  TPellixReply lost;
  lost.Act = true;
  lost.Drop = true;
  FDouble.SetReply("POST", "/api/rro/*", lost);
  EXPECT_EQ(FService->FiscalizeReceipt(check, FShift).Outcome, poRetryable);
  EXPECT_EQ(FService->DrainOneStep(FShift), drRetryable);
  FDouble.ClearReplies();
  EXPECT_EQ(FService->DrainOneStep(FShift), drRegistered);
  const auto docs = FDouble.FiscalDocs();
  ASSERT_EQ(docs.size(), 2);
  EXPECT_EQ(TaxNum(DocOf(check)), docs.last().OrderTaxNum);
}

}  // namespace
