// The settlements report opened from Dorva's menu: paying an invoice stores the payment and its
// link to the invoice together, or, when the link fails, neither.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "cagents/d_payment.h"
#include "f_rpccalcs.h"
#include "reports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using Settlements = TReportCase;

int Links(int invoice) {
  return Scalar(
             "select count(*) from C_DOCUM where PARENT_ID = :D and PARENT_TYPE = 1 and CHILD_TYPE "
             "= 8",
             {{"D", invoice}})
      .toInt();
}
int Payments(int id) {
  return Scalar("select count(*) from M_MONEY where ID = :ID", {{"ID", id}}).toInt();
}

// Pays the incoming invoice through the report's button; the dialog's payment id.
int PayInvoice(TfrmRpCCalcs* w, int invoice) {
  EXPECT_TRUE(w->fdsContragents->Locate("EXTC_ID", 952));
  w->fdsIncoming->SyncWithMaster();
  EXPECT_TRUE(w->fdsIncoming->Locate("DOC_ID", invoice));
  int payment = 0;
  KorvenaTest::OnNextDialog<TdlgPayment>(
      {[&](TdlgPayment* d) {
         payment = d->PaymentID();
         EXPECT_TRUE(d->IsNew());
         EXPECT_EQ(d->Reason(), QStringLiteral("Оплата за товар згідно накладної №П-1"));
         QTest::mouseClick(d->btnOK, Qt::LeftButton);
       },
       // Still open on a later turn: the save failed and the user gives up.
       [](TdlgPayment* d) { d->CancelDialog(); }});
  w->Button("btnPayIncoming")->click();
  return payment;
}

TEST_F(Settlements, an_invoice_is_paid_with_its_link_or_not_at_all) {
  auto* w = OpenByMenu<TfrmRpCCalcs>("mniRepCalcs");
  ASSERT_NE(w, nullptr);
  const int before = Links(5201);

  bool injected = false;
  Main()->ftrWrite()->SetBeforeStatement([&](const QString& sql, const TFbParamList&) {
    if (sql.contains(QLatin1String("C_DOCUM"))) {
      injected = true;
      throw EFbError(QStringLiteral("injected failure of the link"));
    }
  });
  const int failed = PayInvoice(w, 5201);
  Main()->ftrWrite()->SetBeforeStatement({});
  ASSERT_TRUE(injected);
  EXPECT_EQ(Payments(failed), 0) << "the payment went with its failed link";
  EXPECT_EQ(Links(5201), before);
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(Messages()->Shown().front().Kind, TMsgKind::Error);

  const int paid = PayInvoice(w, 5201);
  ASSERT_GT(paid, 0);
  EXPECT_NE(paid, failed);
  EXPECT_EQ(Payments(paid), 1) << Messages()->Texts().join(" / ").toStdString();
  EXPECT_EQ(Links(5201), before + 1);
  EXPECT_EQ(Scalar("select CHILD_ID from C_DOCUM where PARENT_ID = 5201 and PARENT_TYPE = 1 order "
                   "by ID desc rows 1")
                .toInt(),
            paid);
  w->fdsOutgoing->FetchAll();
  EXPECT_TRUE(w->fdsOutgoing->Locate("DOC_ID", paid)) << "the document lists are re-read";
}

}  // namespace

// Each list's commands stand right under it, their row ending in the list's name.
TEST_F(Settlements, each_documents_list_has_its_buttons_and_its_name_under_it) {
  auto* w = OpenByMenu<TfrmRpCCalcs>("mniRepCalcs");
  ASSERT_NE(w, nullptr);
  QCoreApplication::processEvents();
  const struct {
    const char* Grid;
    const char* Label;
    QStringList Buttons;
  } lists[] = {{"edbIncoming", "Прихід", {"btnEvenOut", "btnPayIncoming", "btnGoIncoming"}},
               {"edbOutgoing", "Розхід", {"btnPayOutgoing", "btnGoOutgoing"}}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Grid);
    const QWidget* grid = w->DeclaredGrid(QLatin1String(list.Grid));
    const int gridBottom = grid->mapTo(w, QPoint(0, grid->height())).y();
    QStringList under;
    for (const QString& name : list.Buttons) {
      const QToolButton* b = w->Button(name);
      ASSERT_NE(b, nullptr) << name.toStdString();
      const int top = b->mapTo(w, QPoint()).y();
      if (top >= gridBottom && top <= gridBottom + 12) under << name;
    }
    EXPECT_EQ(under, list.Buttons);
    const auto* label =
        w->findChild<QLabel*>(QStringLiteral("lbl") + QLatin1String(list.Grid).mid(3));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(list.Label));
  }
}
