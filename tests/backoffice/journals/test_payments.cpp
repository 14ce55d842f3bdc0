// The payments journal on the real server: a payment written only when posted, committed
// with its settlement booked, rolled back, deleted; links to deliveries (each once, committed
// ones by default); a committed payment refusing every change; the last payment published;
// the counterparty list following the payment.
#include <QCheckBox>
#include <QToolButton>

#include "cagents/d_selaccount.h"
#include "d_docslist.h"
#include "dialogs/d_login.h"
#include "dialogs/d_valueslist.h"
#include "f_dapayments.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "revpay_fixture.h"

using namespace RevPayTest;

namespace {

// Gives the payment tests known bank accounts: one for counterparty 902, and two for 901, of which
// 962 is the default. NewPayment makes an uncommitted payment through the journal, and Links
// counts the documents attached to it.
class Payments : public TRevPayTest {
 protected:
  void SetUp() override {
    TRevPayTest::SetUp();
    // Old accounts go first, because the rows below are inserted under fixed ids for each test.
    Exec("delete from r_banks where cagent in (901, 902)");
    Exec(
        "insert into r_banks (id, cagent, name, account, is_default) values (951, 902, 'Банк "
        "Постачальника', 'UA11', 1)");
    Exec(
        "insert into r_banks (id, cagent, name, account, is_default) values (961, 901, 'Наш банк', "
        "'UA22', 0)");
    // The default account has the higher id, so taking the first account of 901 would give a
    // different one.
    Exec(
        "insert into r_banks (id, cagent, name, account, is_default) values (962, 901, 'Основний', "
        "'UA33', 1)");
  }
  // A payment of 902 posted through the journal; its id.
  qint64 NewPayment(TfrmDAPayments* w, const QString& sum = QStringLiteral("150.25")) {
    w->fdsHeaders->Append();
    w->fdsHeaders->SetFieldValue("EXT_CONTRAGENT", 902);
    // The sum is passed as a decimal parsed from text, so 150.25 stays exact on its way to the
    // database.
    w->fdsHeaders->SetFieldValue("PAY_SUMM", QVariant::fromValue(TDecimal::Parse(sum)));
    w->fdsHeaders->SetFieldValue("PAY_TYPE", 1);
    w->fdsHeaders->Post();
    // Read after Post, when the new payment is the journal's current document.
    return w->DocumentID();
  }
  // In c_docum the payment is the child, with type 8, and the linked delivery is the parent. The
  // count covers parents of either delivery type.
  static int Links(qint64 payment) {
    return Scalar("select count(*) from c_docum where child_type = 8 and child_id = :P",
                  {{"P", payment}})
        .toInt();
  }
};

TEST_F(Payments, a_payment_is_written_when_posted_booked_on_commit_and_taken_back) {
  TScriptedMessages messages;
  TfrmDAPayments* w = OpenChild<TfrmDAPayments>();
  // An appended payment exists in the dataset alone until Post; the empty m_money table below
  // shows it, and Cancel then drops it without a trace.
  w->fdsHeaders->Append();
  EXPECT_EQ(w->fdsHeaders->State(), TFbDataSetState::Insert);
  EXPECT_EQ(w->edbHeaders->CurrentField(), QStringLiteral("PAY_SUMM"));
  EXPECT_EQ(Scalar("select count(*) from m_money").toInt(), 0);
  w->fdsHeaders->Cancel();

  const qint64 id = NewPayment(w);
  ASSERT_GT(id, 0);
  // NewPayment does not set INT_CONTRAGENT, so 901 was filled in for it.
  EXPECT_EQ(Scalar("select int_contragent from m_money where id = :I", {{"I", id}}).toInt(), 901);
  EXPECT_EQ(Scalar("select pay_summ from m_money where id = :I", {{"I", id}}).toString(),
            QStringLiteral("150.25"));
  // The counterparty list shows the payment's counterparty.
  EXPECT_EQ(w->fdsContragents->FieldValue("ID").toInt(), 902);

  w->btnCommitDocClick();
  EXPECT_EQ(Scalar("select commited from m_money where id = :I", {{"I", id}}).toInt(), 1);
  // Commit books a settlement for the full sum under the payment's id; rollback must remove that
  // row, not just clear the flag.
  EXPECT_EQ(Scalar("select summ from m_calcs where money_id = :I", {{"I", id}}).toString(),
            QStringLiteral("150.25"));
  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select count(*) from m_calcs where money_id = :I", {{"I", id}}).toInt(), 0);

  ProgramLoginDialog(w->Context());
  // A manager's card confirms: the analyst only reads, in the database too.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->ScanDocumentCode(13, 5550002); }});
  // Delete opens the login dialog itself, so the scripted answer had to be queued before this
  // call. The payment was rolled back earlier and is marked deleted, with its row kept.
  w->fdsHeaders->Delete();
  EXPECT_EQ(Scalar("select deleted from m_money where id = :I", {{"I", id}}).toInt(), 1);
  // Checked with contains, because other messages may be in the list by now.
  EXPECT_TRUE(messages.Texts().contains(QStringLiteral("Ви дійсно хочете провести документ?")));
}

// Uses one committed and one open delivery, so that the dialog's row count shows which of them it
// offers.
TEST_F(Payments, a_delivery_is_linked_once_and_open_ones_only_on_request) {
  TScriptedMessages messages;
  const int committed = MakeDelivery({{1001, 2, 10}}, QStringLiteral("П-1"));
  Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", committed}});
  const int open = MakeDelivery({{1002, 1, 5}}, QStringLiteral("П-2"));
  TfrmDAPayments* w = OpenChild<TfrmDAPayments>();
  const qint64 payment = NewPayment(w);

  // Filled inside the dialog handler and compared after LinkDocuments returns, since the handler
  // runs while the dialog is open.
  QStringList listed;
  OnNextDialog<TdlgDocsList>({[&](TdlgDocsList* d) {
    // All rows are fetched first, so that RecordCount covers the whole list.
    d->fdsDocs->FetchAll();
    listed << QString::number(d->fdsDocs->RecordCount());
    d->chbShowUncommited->click();  // the open delivery too
    d->fdsDocs->FetchAll();
    listed << QString::number(d->fdsDocs->RecordCount());
    ASSERT_TRUE(d->fdsDocs->Locate("ID", open));
    d->btnOK->click();
  }});
  w->LinkDocuments();
  // One delivery by default, two once the box is ticked.
  EXPECT_EQ(listed, (QStringList{"1", "2"}));
  EXPECT_EQ(Links(payment), 1);
  EXPECT_EQ(w->fdsHeaders->FieldValue("DOC_ID").toString(), QString::number(open));

  // The box starts unticked again; the same delivery a second time is refused and told.
  OnNextDialog<TdlgDocsList>({[&](TdlgDocsList* d) {
    EXPECT_FALSE(d->chbShowUncommited->isChecked());
    d->chbShowUncommited->click();
    ASSERT_TRUE(d->fdsDocs->Locate("ID", open));
    d->btnOK->click();
  }});
  DocTest::TDocTest::Act([&] { w->LinkDocuments(); });
  EXPECT_EQ(Links(payment), 1);
  // value(0) gives an empty string when no message came, so a missing message fails the comparison
  // instead of reading past the list.
  EXPECT_EQ(messages.Texts().value(0), QStringLiteral("Цей документ уже пов'язаний з платежем."));
  // The database keeps the rule for every writer.
  EXPECT_FALSE(DbErrorOf([&] {
                 Exec(
                     "insert into c_docum (parent_id, parent_type, child_type, child_id) values "
                     "(:D, 1, 8, :P)",
                     {{"D", open}, {"P", payment}});
               }).isEmpty());

  // The committed delivery is found without ticking the box. It also shows that a payment may have
  // several links, as long as they differ.
  OnNextDialog<TdlgDocsList>({[&](TdlgDocsList* d) {
    ASSERT_TRUE(d->fdsDocs->Locate("ID", committed));
    d->btnOK->click();
  }});
  w->LinkDocuments();
  EXPECT_EQ(Links(payment), 2);
}

// Deliveries of both directions can share an id, so a link has to be told apart by type and id
// together. The test forces such a clash and links both documents to one payment.
TEST_F(Payments,
       a_payment_links_the_counterpartys_outgoing_deliveries_as_well_under_their_own_type) {
  TScriptedMessages messages;
  // Lines are deleted before the headers they belong to.
  Exec("delete from out_deliverybody");
  Exec("delete from out_delivery");
  const int incoming = MakeDelivery({{1001, 2, 10}}, QStringLiteral("П-1"));
  Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", incoming}});
  // An outgoing delivery whose id is the incoming one's: the list keeps them apart.
  Exec(
      "insert into VW_OUT_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) "
      "values (:ID, 901, 902, 'В-7', '2026-03-03', 1)",
      {{"ID", incoming}});
  Exec(
      "insert into VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, SLL_PRICE) values (:D, "
      "1002, 1, 40)",
      {{"D", incoming}});
  Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D", {{"D", incoming}});
  TfrmDAPayments* w = OpenChild<TfrmDAPayments>();
  const qint64 payment = NewPayment(w);

  QStringList listed;
  OnNextDialog<TdlgDocsList>({[&](TdlgDocsList* d) {
    d->fdsDocs->FetchAll();
    // Each row is noted as type and number, so the comparison checks the order of the list as well
    // as its content.
    for (int row = 0; row < d->fdsDocs->RecordCount(); ++row)
      listed << d->fdsDocs->Value(row, d->fdsDocs->FieldIndex("DOC_TYPE")).toString() +
                    QLatin1Char(' ') +
                    d->fdsDocs->Value(row, d->fdsDocs->FieldIndex("DOC_NUMBER")).toString();
    d->fdsDocs->First();  // the newest: the outgoing delivery
    d->btnOK->click();
  }});
  w->LinkDocuments();
  EXPECT_EQ(listed, (QStringList{"2 В-7", "1 П-1"}));
  // Type 2 marks the outgoing delivery. The id could not prove the right one was linked, as both
  // documents have the same.
  EXPECT_EQ(Scalar("select parent_type from c_docum where child_type = 8 and child_id = :P",
                   {{"P", payment}})
                .toInt(),
            2);

  // The incoming delivery of the same id is another document: it links too.
  OnNextDialog<TdlgDocsList>({[&](TdlgDocsList* d) {
    // ROW_KEY joins type and id, so for id 5 the incoming delivery is "1-5". Searching by ID could
    // stop at the outgoing row.
    ASSERT_TRUE(d->fdsDocs->Locate("ROW_KEY", QStringLiteral("1-%1").arg(incoming)));
    d->btnOK->click();
  }});
  w->LinkDocuments();
  EXPECT_EQ(Links(payment), 2);
  // No message means the second link was not mistaken for a repeat of the first. If one does
  // appear, its text is printed with the failure.
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
}

// Runs the commands on an open payment first, to show that they work, then repeats them after the
// commit, so a refusal can be put down to the commit alone.
TEST_F(Payments, a_committed_payment_takes_no_account_link_or_reason) {
  TScriptedMessages messages;
  const int delivery = MakeDelivery({{1001, 2, 10}});
  Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", delivery}});
  // The old setting is removed first, leaving a single reason, so row 0 of the list below is
  // known.
  Exec("delete from s_settings where key_name = 'TAKEMONEY_REASONS'");
  Exec("insert into s_settings (key_name, key_value) values ('TAKEMONEY_REASONS', 'Оренда')");
  TfrmDAPayments* w = OpenChild<TfrmDAPayments>();
  const qint64 payment = NewPayment(w);

  // Open: each command does its work.
  OnNextDialog<TdlgSelAccount>({[](TdlgSelAccount* d) { d->btnOK->click(); }});
  w->ChoosePayeeAccount();
  // 951 is the one account that 902 has; the journal shows it as bank name and account number
  // together.
  EXPECT_EQ(Scalar("select ext_bank_id from m_money where id = :P", {{"P", payment}}).toInt(), 951);
  EXPECT_EQ(w->fdsHeaders->FieldValue("EXT_BANK_NAME").toString(),
            QStringLiteral("Банк Постачальника, рах. UA11"));
  OnNextDialog<TdlgValuesList>({[](TdlgValuesList* d) {
    d->lstValues->setCurrentRow(0);
    d->btnOK->click();
  }});
  w->btnSetReasonClick();
  EXPECT_EQ(Scalar("select destination from m_money where id = :P", {{"P", payment}}).toString(),
            QStringLiteral("Оренда"));

  w->btnCommitDocClick();
  // Fatal, because the refusals below mean nothing unless the payment is really committed.
  ASSERT_EQ(Scalar("select commited from m_money where id = :P", {{"P", payment}}).toInt(), 1);
  messages.Clear();
  // No dialog answers are queued for these calls: each command has to refuse before it opens its
  // dialog. A new command that changes a payment belongs in this list.
  const std::function<void()> commands[] = {
      [&] { w->ChoosePayeeAccount(); }, [&] { w->LinkDocuments(); },
      [&] { w->btnSetReasonClick(); }, [&] { w->ChangeCounterparty(); }};
  for (const auto& command : commands) DocTest::TDocTest::Act(command);
  // Exactly one refusal per command, four in all. The count must grow with the list above.
  EXPECT_EQ(messages.Texts(),
            QStringList(4, QStringLiteral("Не можна редагувати проведений документ")));
  EXPECT_EQ(Links(payment), 0);
  // Other writers meet the same rule in the database.
  EXPECT_FALSE(DbErrorOf([&] {
                 Exec("update VW_M_MONEY set EXT_BANK_ID = null where ID = :P", {{"P", payment}});
               }).isEmpty());
  EXPECT_FALSE(DbErrorOf([&] {
                 Exec(
                     "insert into c_docum (parent_id, parent_type, child_type, child_id) values "
                     "(:D, 1, 8, :P)",
                     {{"D", delivery}, {"P", payment}});
               }).isEmpty());
  // The account chosen while the payment was open has survived both the refused command and the
  // refused update.
  EXPECT_EQ(Scalar("select ext_bank_id from m_money where id = :P", {{"P", payment}}).toInt(), 951);
}

// Posting is enough to publish a payment to the main window; nothing is committed here.
TEST_F(Payments, the_current_payment_is_the_main_windows_last_payment) {
  TScriptedMessages messages;
  TfrmDAPayments* w = OpenChild<TfrmDAPayments>();
  ASSERT_FALSE(w->InitFailed()) << messages.Texts().join(QLatin1Char('|')).toStdString();
  // Filled by hand instead of through NewPayment, because the direction and the reason must be set
  // before Post for the published copy to be checked against them.
  w->fdsHeaders->Append();
  w->fdsHeaders->SetFieldValue("EXT_CONTRAGENT", 902);
  w->fdsHeaders->SetFieldValue("PAY_SUMM", QVariant::fromValue(TDecimal::Parse("75.10")));
  w->fdsHeaders->SetFieldValue("PAY_TYPE", 3);
  w->fdsHeaders->SetFieldValue("INCOMING", 1);
  w->fdsHeaders->SetFieldValue("DESTINATION", QStringLiteral("Повернення боргу"));
  w->fdsHeaders->Post();
  // Taken after Post, and compared field by field with the values entered above.
  const TPaymentParams& p = Main()->RequireFiscalFields().LastPayment;
  EXPECT_EQ(p.PaymentID, w->DocumentID());
  EXPECT_EQ(p.ContragentID, 902);
  EXPECT_EQ(p.PayType, 3);
  EXPECT_TRUE(p.Incoming);
  EXPECT_EQ(p.PaySumm, TDecimal::Parse("75.10"));
  EXPECT_EQ(p.PayReason, QStringLiteral("Повернення боргу"));
  EXPECT_EQ(p.OperatorID, 71);
  // The date comes from the test clock, so the expectation does not depend on the day the test
  // runs.
  EXPECT_EQ(p.PayDate, TestClock().Now().date());
}

}  // namespace
