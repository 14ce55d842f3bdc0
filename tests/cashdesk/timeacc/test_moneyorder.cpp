// The money order after cash in and out: printed once, after the money row has committed, on
// the hardware-service printer when it is enabled and by the report template otherwise; a
// printer failure never undoes the recorded cash.
#include <QLineEdit>
#include <QTest>

#include <nlohmann/json.hpp>

#include "core/u_settings.h"
#include "d_takemoney.h"
#include "link/u_fiscalfields.h"
#include "main/u_reportfunctions.h"
#include "pellixdouble.h"
#include "salefixture.h"
#include "u_cashdeskslots.h"

namespace SaleTest {
namespace {

// Writes the two settings under Behaviour/printer/autoprint_money_order, creating the levels that
// do not exist yet, so that a test can switch printing between two cash operations on the same
// main window. The service-printer tests leave reportId at 0; the template test passes the id of
// the report it has stored.
void Autoprint(TfrmParentMain* main, bool enabled, int reportId = 0) {
  TSettingsNode order = main->CurrentSettings()
                            ->Root()
                            .AddOrSetMapping(QStringLiteral("Behaviour"))
                            .AddOrSetMapping(QStringLiteral("printer"))
                            .AddOrSetMapping(QStringLiteral("autoprint_money_order"));
  order.SetValue(QStringLiteral("enabled"), enabled);
  order.SetValue(QStringLiteral("report_id"), reportId);
}

// Confirms the next cash dialog: cash in of 150 with a reason, by the senior's password.
void NextCashIn(const QString& reason) {
  // The steps are only prepared here and run once the dialog is modal, so this call has to come
  // before TakeMoneyCommand, which opens it.
  TdlgTakeMoney* d = dlgTakeMoney(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(d, {[d, reason] {
                            // Pay type 0 makes this a cash-in, which is why the printed order is
                            // titled "Внесення готівки".
                            d->SetPayType(0);
                            d->edeReason->setText(reason);
                            d->edtSumm->setText(QStringLiteral("150"));
                            d->edtUser->setText(QStringLiteral("senior"));
                            d->edtPassword->setText(QStringLiteral("старший-2"));
                            // Ctrl+Enter confirms the dialog, so it is sent last, when all the
                            // fields are filled.
                            QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
                          }});
}

// What the printing saw of the payment: whether the write transaction was still open and
// whether the row was already visible as committed.
struct TPrintSight {
  int Prints = 0;
  // The starting values are the failing ones: if nothing prints, the transaction counts as open
  // and the row count stays -1, so the expectations cannot pass by accident.
  bool InTransaction = true;
  int RowsCommitted = -1;
  int PaymentID = 0;
};

// Runs inside the print hook and so records the state at the moment of printing, not after the
// command has returned. Prints adds up over the calls, while the other fields keep what the last
// print saw.
void Look(TfrmParentMain* main, TPrintSight& sight, int paymentId) {
  ++sight.Prints;
  sight.InTransaction = main->ftrWrite()->Active();
  sight.PaymentID = paymentId;
  sight.RowsCommitted =
      Scalar("select count(*) from M_MONEY where ID = :ID and COMMITED = 1", {{"ID", paymentId}})
          .toInt();
}

class MoneyOrderOnPellix : public TSaleCase {
 protected:
  // HostExtra takes the service address from this double, so the double has to exist before the
  // host settings are built; as a member it is constructed before SetUp runs.
  KorvenaTest::TPellixDouble Pellix;
  // The line breaks and the indentation are part of the YAML. The printer name P1 is the one
  // expected on the print job later.
  QString HostExtra() const override {
    return QStringLiteral(
               "pellix:\n  enabled: true\n  url: %1/\n  printer:\n    enabled: true\n    name: "
               "P1\n")
        .arg(Pellix.BaseURL());
  }
};

TEST_F(MoneyOrderOnPellix, a_cash_in_prints_one_money_order_after_its_row_committed) {
  ASSERT_TRUE(CashdeskSlots().PrintPaymentToPellix);
  const auto send = CashdeskSlots().PrintPaymentToPellix;
  TPrintSight sight;
  // The program's own printing, watched: the stand-in hands every order on to it.
  KorvenaTest::TSharedDialogStandIn<&TCashdeskSlots::PrintPaymentToPellix> watched(
      [&](const TPaymentParams& p) {
        Look(Main.get(), sight, p.PaymentID);
        send(p);
      });
  // The same cash-in first runs with printing switched off. It must succeed and leave the counter
  // at 0, which is why one print, and not two, is expected after the second run.
  Autoprint(Main.get(), false);
  NextCashIn(QStringLiteral("Розмінна монета"));
  ASSERT_TRUE(TakeMoneyCommand(Main.get()).has_value());
  EXPECT_EQ(sight.Prints, 0) << "automatic printing is off by default";
  EXPECT_TRUE(Pellix.PrintJobs().isEmpty());

  Autoprint(Main.get(), true);
  NextCashIn(QStringLiteral("Розмінна монета"));
  const std::optional<TPaymentParams> p = TakeMoneyCommand(Main.get());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(sight.Prints, 1);
  // Both values were taken while printing: the write transaction had already ended and the row
  // could be read with its committed mark.
  EXPECT_FALSE(sight.InTransaction);
  EXPECT_EQ(sight.RowsCommitted, 1);
  // An ASSERT, because the lines below index the first job.
  ASSERT_EQ(Pellix.PrintJobs().size(), 1);
  EXPECT_EQ(Pellix.PrintJobs()[0].Printer, QStringLiteral("P1"));
  const nlohmann::ordered_json doc =
      nlohmann::ordered_json::parse(Pellix.PrintJobs()[0].Content.toStdString());
  EXPECT_EQ(doc["meta"]["type"], "receipt");
  EXPECT_EQ(doc["header"]["title"], "Внесення готівки");
  // The barcode joins the database's short id, the digits 08 and the payment id, so for payment 57
  // it would end in 0857.
  EXPECT_EQ(QString::fromStdString(doc["header"]["barcode"]["value"].get<std::string>()),
            Main->Session().DatabaseUUID8() + QStringLiteral("08") + QString::number(p->PaymentID));
  EXPECT_EQ(doc["content"][0]["name"], "Розмінна монета");
  EXPECT_EQ(doc["content"][0]["price"], 150);
  EXPECT_EQ(doc["footer"]["summ"], 150);
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
}

TEST_F(MoneyOrderOnPellix, a_printer_failure_is_shown_and_the_cash_stays_recorded) {
  // Any printer call is answered with status 500, so the cash-in itself goes through and only the
  // printing fails.
  Pellix.SetReply("*", "/api/printer/*",
                  KorvenaTest::TPellixReply{500, R"({"result":"Error","message":"paper out"})"});
  Autoprint(Main.get(), true);
  NextCashIn(QStringLiteral("Каса на ранок"));
  const std::optional<TPaymentParams> p = TakeMoneyCommand(Main.get());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(
      Scalar("select count(*) from M_MONEY where ID = :ID and COMMITED = 1", {{"ID", p->PaymentID}})
          .toInt(),
      1);
  // One failure gives one message. Only its beginning is compared, up to the line break that ends
  // the fixed part.
  ASSERT_EQ(Messages.Texts().size(), 1);
  EXPECT_TRUE(Messages.Texts()[0].startsWith(
      QStringLiteral("Не вдалося надрукувати документ через Pellix:\n")))
      << Messages.Texts()[0].toStdString();
}

using MoneyOrderByTemplate = TSaleCase;

// This case runs on the plain sale fixture without the service settings above, so the order goes
// through the report template.
TEST_F(MoneyOrderByTemplate,
       without_the_service_printer_the_template_prints_once_with_the_payment) {
  // "update or insert ... matching (ID)" lets the row be stored again if it is already there. Its
  // id 9801 is the one given to Autoprint below.
  Exec(QStringLiteral(
           "update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
           "values (9801, 'Касовий ордер', 3, :B, 0) matching (ID)"),
       {{QStringLiteral("B"),
         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report name=\"Ордер\"><Page>"
                    "<ReportTitle height=\"6\"><Text left=\"0\" width=\"100\" height=\"6\">"
                    "[LastPaymentReason]</Text></ReportTitle></Page></Report>")}});
  TPrintSight sight;
  // The hook takes the place of the real output and reads the payment from the fiscal fields at
  // that moment, to show that they were filled before the template printed.
  Main->Reports().PrintDirect = [&](const TReport&) {
    Look(Main.get(), sight, Main->RequireFiscalFields().LastPayment.PaymentID);
  };
  Autoprint(Main.get(), true, 9801);
  NextCashIn(QStringLiteral("Розмінна монета"));
  const std::optional<TPaymentParams> p = TakeMoneyCommand(Main.get());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(sight.Prints, 1);
  EXPECT_EQ(sight.PaymentID, p->PaymentID) << "the template sees the recorded payment";
  EXPECT_FALSE(sight.InTransaction);
  EXPECT_EQ(sight.RowsCommitted, 1);
}

}  // namespace
}  // namespace SaleTest
