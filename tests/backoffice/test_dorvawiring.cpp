// Commands of the back office that reach shared dialogs: the conversion of the active journal's
// document offers what that journal converts into, issues it or prepares its payment; a new
// login closes every window of the previous user.
#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "cagents/d_payment.h"
#include "dialogs/d_selconvert.h"
#include "dorvatestenv.h"
#include "forms/f_parentdoc.h"
#include "u_fbquery.h"

using namespace DorvaTest;

namespace {

using DorvaWiring = TDorvaCase;

// Reads through the main window's own database and read transaction, so the checks look into the
// same database that the triggered commands wrote to.
QVariant Value(const QString& sql) {
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql);
}

TEST_F(DorvaWiring,
       the_conversion_offers_the_active_journals_types_issues_a_delivery_and_prepares_its_payment) {
  // The static initialiser runs the script once per process, so repeating this test in the same
  // process does not insert the fixed IDs 501, 502 and 601 a second time.
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Основний склад') MATCHING (ID); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (501, 'Своя фірма', "
        "'Своя фірма', 1, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (502, 'Постачальник', "
        "'Постачальник', 2, 0); "
        "INSERT INTO INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
        "STORAGE) "
        "VALUES (601, 501, 502, 'П-9', '2026-03-02', 1); COMMIT;"));
    return true;
  }();
  (void)seeded;
  LoginAs(4);
  // The conversion works on the active journal's current document, so 601 has to be current before
  // the command is triggered; the two ASSERT lines stop the test if it is not.
  Main()->ShowDocument(601, 1, {}, {}, 0);
  auto* journal = qobject_cast<TfrmParentDoc*>(Main()->ActiveMDIChild());
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->DocumentID(), 601);

  QStringList offered;
  // The handler is registered before trigger(), because the dialog is answered inside that call:
  // offered is already filled when the next statement compares it.
  KorvenaTest::OnNextDialog<TdlgSelConvert>({[&](TdlgSelConvert* d) {
    for (int i = 0; i < d->lstDoctypes->count(); ++i) offered << d->lstDoctypes->item(i)->text();
    d->lstDoctypes->setCurrentRow(0);  // an outgoing delivery
    // setCurrentRow emits no click signal, so the click handler is called directly after the row
    // is set.
    d->lstDoctypesClick();
    d->btnOKClick();
  }});
  Main()->Command(QStringLiteral("tbtConvertDoc"))->trigger();
  EXPECT_EQ(offered,
            (QStringList{"Видаткові накладні", "Платіжні документи", "Акти прийому-передачі"}));
  // The new delivery takes its own company 501 and storage 1 from source document 601. The filter
  // on 501 keeps out the delivery of the bill test, which belongs to company 521.
  EXPECT_EQ(
      Value(QStringLiteral(
                "select count(*) from out_delivery where int_contragent = 501 and storage = 1"))
          .toInt(),
      1);
  EXPECT_FALSE(Messages()->Texts().join(" | ").contains(QStringLiteral("не підтримується")));

  int receiver = 0;
  QString reason;
  // One trigger leads through two dialogs: OK on the payment row brings up the payment dialog.
  // Both handlers are therefore registered first, in the order in which the dialogs appear.
  KorvenaTest::OnNextDialog<TdlgSelConvert>({[](TdlgSelConvert* d) {
    d->lstDoctypes->setCurrentRow(1);  // a payment
    d->lstDoctypesClick();
    d->btnOKClick();
  }});
  // The prepared values are copied out while the dialog is open, and it is then cancelled, so the
  // test checks the preparation and does not confirm the payment.
  KorvenaTest::OnNextDialog<TdlgPayment>({[&](TdlgPayment* d) {
    receiver = d->ReceiverID();
    reason = d->Reason();
    d->CancelDialog();
  }});
  Main()->Command(QStringLiteral("tbtConvertDoc"))->trigger();
  // The receiver is the external counterparty of delivery 601, and the reason quotes that
  // document's number, П-9.
  EXPECT_EQ(receiver, 502);
  EXPECT_EQ(reason, QStringLiteral("Оплата за товар згідно накладної №П-9"));
}

TEST_F(DorvaWiring, an_outgoing_delivery_converts_into_a_bill_through_the_offered_types) {
  // Storage 1 is seeded by the first test too, hence UPDATE OR INSERT for it. The delivery has a
  // single line of 3 pieces at 12.5, from which the expected bill total follows.
  KorvenaTest::RunIsql(QStringLiteral(
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Основний склад') MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (521, "
      "'Своя фірма 2', 'Своя 2', 1, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (522, "
      "'Покупець', 'Покупець', 3, 0) MATCHING (ID); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (6201, 'Папір'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (6201, 6201, '2000000062010'); "
      "INSERT INTO VW_OUT_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) VALUES (621, 521, 522, 'В-9', '2026-03-02', 1); "
      "INSERT INTO VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, SLL_PRICE) VALUES (621, "
      "6201, 3, 12.5); COMMIT;"));
  LoginAs(4);
  Main()->ShowDocument(621, 2, {}, {}, 0);
  auto* journal = qobject_cast<TfrmParentDoc*>(Main()->ActiveMDIChild());
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->DocumentID(), 621);
  int offered = 0, chosen = 0, made = 0;
  // The order of reads matters: NewDocType is taken after the row click and NewDocID after OK,
  // both while the handler still has the dialog. The outer variables carry them to the checks.
  KorvenaTest::OnNextDialog<TdlgSelConvert>({[&](TdlgSelConvert* d) {
    offered = d->lstDoctypes->count();
    d->lstDoctypes->setCurrentRow(2);  // incoming delivery, payment, bill, transfer act
    d->lstDoctypesClick();
    chosen = d->NewDocType();
    d->btnOKClick();
    made = d->NewDocID();
  }});
  Main()->Command(QStringLiteral("tbtConvertDoc"))->trigger();
  EXPECT_EQ(offered, 4);
  EXPECT_EQ(chosen, 9);
  // The ID goes into the query below, so without a created bill the test stops here.
  ASSERT_GT(made, 0);
  // The cast fixes two decimals, which lets the sum be compared as text: 3 * 12.5 gives 37.50,
  // joined to the buyer's ID as 522/37.50.
  EXPECT_EQ(Value(QStringLiteral("select ext_contragent || '/' || cast(sll_summ as numeric(15, "
                                 "2)) from vw_out_bill where id = %1")
                      .arg(made))
                .toString(),
            QStringLiteral("522/37.50"));
}

TEST_F(DorvaWiring,
       a_new_login_closes_every_window_of_the_previous_user_the_configuration_editor_too) {
  LoginAs(4);
  Main()->Command(QStringLiteral("mniConfEditor"))->trigger();
  Main()->Command(QStringLiteral("mniRefTags"))->trigger();
  // Two windows must really be open first; otherwise the check for an empty list after the second
  // login would pass without proving anything.
  ASSERT_EQ(Main()->MdiArea()->subWindowList().size(), 2);
  LoginAs(2);
  // qWaitFor keeps processing events until the list is empty or its timeout ends, so windows may
  // also close after LoginAs has returned.
  EXPECT_TRUE(QTest::qWaitFor([] { return Main()->MdiArea()->subWindowList().isEmpty(); }));
}

TEST_F(DorvaWiring, a_client_order_opened_by_its_id_is_found_outside_the_work_period) {
  KorvenaTest::RunIsql(QStringLiteral(
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (511, 'Своя', "
      "'Своя', 1, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (512, "
      "'Клієнт', 'Клієнт', 4, 0) "
      "MATCHING (ID); "
      "INSERT INTO INC_ORDER (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE) "
      "VALUES (611, 511, 512, 'З-1', '2025-06-10'); COMMIT;"));
  LoginAs(4);
  // Empty dates are passed, so the call names the order by ID and type alone. Its date,
  // 2025-06-10, is in the year before the other documents seeded here.
  Main()->ShowDocument(611, 14, {}, {}, 0);
  auto* orders = qobject_cast<TfrmParentDoc*>(Main()->ActiveMDIChild());
  ASSERT_TRUE(orders);
  EXPECT_EQ(orders->DocumentID(), 611);
}

}  // namespace
