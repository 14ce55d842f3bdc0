// The settlements report opened from Dorva's menu: every kind of document counts in the
// balances, which add up to the documents listed (checked against the rows by SQL); a row shows
// its counterparty as it stands whenever it becomes current; Ctrl+G opens the document of the
// grid it is pressed in; paying an invoice stores the payment and its link to the invoice
// together, or, when the link fails, neither.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "cagents/d_payment.h"
#include "f_dodelivery.h"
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

// A wholesale client 961 with, inside the window's period, a committed outgoing delivery of
// 335.00, goods on credit of 2 x 26.00 and a payment from it of 100.00, and before the period a
// payment of 40.00; a second client 962 and a system row 963 that the report must not list.
int SeedClient(const QDate& start) {
  Exec("insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (961, 'Вовк Олег', 'Вовк', 3)");
  Exec(
      "insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (962, 'Іваненко Петро', "
      "'Іваненко', 4)");
  Exec("insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (963, 'Системний', 'Сист', 0)");
  const int doc = Scalar("select gen_id(GEN_OUT_DELIVERY_ID, 1) from RDB$DATABASE").toInt();
  Exec(
      "insert into VW_OUT_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) values (:ID, 951, 961, 'ВН-9', :D, 1)",
      {{"ID", doc}, {"D", start}});
  Exec(
      "insert into VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, SLL_PRICE) values (:ID, "
      "5001, 1, 335)",
      {{"ID", doc}});
  Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :ID", {{"ID", doc}});
  Exec(
      "insert into S_TOVARCREDYT (CAGENT_ID, TOVAR_ID, TOVAR_SLL, TOVAR_AMOUNT, TOVAR_DATE) "
      "values (961, 5001, 26, 2, :D)",
      {{"D", QDateTime(start, QTime(12, 0))}});
  for (const auto& [summ, date] : {std::pair{100, start}, std::pair{40, start.addDays(-10)}})
    Exec(
        "insert into M_MONEY (ID, PAY_NUMBER, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, "
        "INT_CONTRAGENT, EXT_CONTRAGENT, CURRENCY, COMMITED, DELETED) values "
        "(gen_id(GEN_M_MONEY_ID, 1), 'О-1', :D, :S, 2, 1, 1, 951, 961, 1, 1, 0)",
        {{"D", date}, {"S", summ}});
  // Client 962 paid 50.00 and got 50.00 back in the period: settled.
  for (int incoming : {1, 0})
    Exec(
        "insert into M_MONEY (ID, PAY_NUMBER, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, "
        "INT_CONTRAGENT, EXT_CONTRAGENT, CURRENCY, COMMITED, DELETED) values "
        "(gen_id(GEN_M_MONEY_ID, 1), 'О-2', :D, 50, 2, 1, :I, 951, 962, 1, 1, 0)",
        {{"D", start}, {"I", incoming}});
  return doc;
}

TEST_F(Settlements, every_kind_of_document_counts_and_the_balances_add_up_to_the_rows) {
  auto* w = OpenByMenu<TfrmRpCCalcs>("mniRepCalcs");
  ASSERT_NE(w, nullptr);
  const QDate start = w->StartDate(), stop = w->StopDate();
  const int delivery = SeedClient(start);
  w->ReloadForm();
  w->fdsContragents->FetchAll();

  // Real counterparties only, in the alphabet's order ("Вовк" before "Іваненко").
  QStringList names;
  for (int r = 0; r < w->fdsContragents->RecordCount(); ++r)
    names << w->fdsContragents->Value(r, w->fdsContragents->FieldIndex("EXTC_NAME")).toString();
  EXPECT_FALSE(names.contains(QStringLiteral("Всі контрагенти")));
  EXPECT_FALSE(names.contains(QStringLiteral("Системний")));
  EXPECT_LT(names.indexOf(QStringLiteral("Вовк Олег")),
            names.indexOf(QStringLiteral("Іваненко Петро")));

  // A debt is red, a settled row with documents green.
  QAbstractItemModel* model = w->edbContragents->ViewModel();
  const int nameColumn = w->fdsContragents->FieldIndex("EXTC_NAME");
  for (const auto& [id, colour] :
       {std::pair{961, QColor(Qt::red)}, std::pair{962, QColor(0, 0x80, 0)}}) {
    ASSERT_TRUE(w->fdsContragents->Locate("EXTC_ID", id));
    EXPECT_EQ(model->index(w->fdsContragents->RecNo(), nameColumn)
                  .data(Qt::ForegroundRole)
                  .value<QColor>(),
              colour)
        << id;
  }

  ASSERT_TRUE(w->fdsContragents->Locate("EXTC_ID", 961));
  const TFbParamList span{{"S", start}, {"E", stop}};
  const TDecimal goodsOut =
      DecimalOf(Scalar("select sum(SLL_SUMM) from OUT_DELIVERY where EXT_CONTRAGENT = 961 and "
                       "COMMITED = 1 and DOC_DATE between :S and :E",
                       span)) +
      DecimalOf(Scalar("select sum(TOVAR_SLL * TOVAR_AMOUNT) from S_TOVARCREDYT where CAGENT_ID = "
                       "961 and cast(TOVAR_DATE as date) between :S and :E",
                       span));
  const TDecimal moneyIn = DecimalOf(
      Scalar("select sum(PAY_SUMM) from M_MONEY where EXT_CONTRAGENT = 961 and INCOMING = 1 and "
             "PAY_DATE between :S and :E",
             span));
  ASSERT_EQ(goodsOut.Round(2), TDecimal::Parse("387"));  // 335 + 2 x 26, by the rows
  auto field = [w](const char* f) {
    return DecimalOf(w->fdsContragents->FieldValue(QLatin1String(f))).Round(2);
  };
  EXPECT_EQ(field("SALDO_INCSTART"), TDecimal::Parse("40"));
  EXPECT_EQ(field("SALDO_OUTSTART"), TDecimal());
  EXPECT_EQ(field("SALDO_OUTPERIOD"), goodsOut.Round(2));
  EXPECT_EQ(field("SALDO_INCPERIOD"), moneyIn.Round(2));
  EXPECT_EQ(field("SALDO_OUTFIN"), goodsOut.Round(2));
  EXPECT_EQ(field("SALDO_INCFIN"), (moneyIn + TDecimal::Parse("40")).Round(2));
  EXPECT_EQ(field("SALDO_HUMAN"), TDecimal::Parse("-247"));  // the client owes 387 - 140

  // The outgoing documents are the delivery and the credit; their sum is the period's credit.
  w->fdsOutgoing->SyncWithMaster();
  w->fdsOutgoing->FetchAll();
  QList<int> types;
  TDecimal listed;
  for (int r = 0; r < w->fdsOutgoing->RecordCount(); ++r) {
    types << w->fdsOutgoing->Value(r, w->fdsOutgoing->FieldIndex("DOC_TYPE")).toInt();
    listed += DecimalOf(w->fdsOutgoing->Value(r, w->fdsOutgoing->FieldIndex("DOC_SUMM")));
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (QList<int>{2, 19}));
  EXPECT_EQ(listed.Round(2), field("SALDO_OUTPERIOD"));

  // Money received elsewhere shows as soon as the row is current again, without F5.
  Exec(
      "insert into M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, "
      "INT_CONTRAGENT, EXT_CONTRAGENT, CURRENCY, COMMITED, DELETED) values "
      "(gen_id(GEN_M_MONEY_ID, 1), :D, 47, 1, 1, 1, 951, 961, 1, 1, 0)",
      {{"D", start}});
  ASSERT_TRUE(w->fdsContragents->Locate("EXTC_ID", 962));
  ASSERT_TRUE(w->fdsContragents->Locate("EXTC_ID", 961));
  EXPECT_EQ(field("SALDO_HUMAN"), TDecimal::Parse("-200"));

  // Ctrl+G in the outgoing grid opens the delivery in its journal.
  w->fdsOutgoing->SyncWithMaster();
  ASSERT_TRUE(w->fdsOutgoing->Locate("DOC_TYPE", 2));
  QTest::keyClick(w->edbOutgoing->View(), Qt::Key_G, Qt::ControlModifier);
  auto* journal = qobject_cast<TfrmDODelivery*>(Main()->ActiveMDIChild());
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->DocumentID(), delivery);
}

// With no counterparty listed, evening out opens the payment dialog with no receiver and
// nothing to pay; cancelled, it stores nothing.
TEST_F(Settlements, evening_out_an_empty_list_opens_the_payment_without_a_receiver) {
  auto* w = OpenByMenu<TfrmRpCCalcs>("mniRepCalcs");
  ASSERT_NE(w, nullptr);
  w->SetTypeFilter(7);
  w->fdsContragents->FetchAll();
  ASSERT_TRUE(w->fdsContragents->IsEmpty());
  const int payments = Scalar("select count(*) from M_MONEY").toInt();
  bool shown = false;
  KorvenaTest::OnNextDialog<TdlgPayment>({[&shown](TdlgPayment* d) {
    shown = true;
    EXPECT_TRUE(d->IsNew());
    EXPECT_EQ(d->ReceiverID(), 0);
    EXPECT_EQ(d->Summ(), TDecimal());
    EXPECT_TRUE(d->ZeroCalcs());
    d->CancelDialog();
  }});
  w->Button("btnEvenOut")->click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Scalar("select count(*) from M_MONEY").toInt(), payments);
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
