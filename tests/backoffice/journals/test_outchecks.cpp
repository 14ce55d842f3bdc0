// The sales receipts journal against the real server: a receipt built by scan, code and picker,
// closed (stock and money booked) and reopened, deleted, converted and printed; the fiscal data
// of the selected receipt taken from the fiscal record; the day's cash report for templates.
#include "core/u_yamlparser.h"
#include "f_docheck.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "outdocs_fixture.h"

using namespace OutDocsTest;

namespace {

using SalesReceipts = TOutDocsTest;

// The receipts of earlier cases swept away by the administrator's script, past the rules
// that keep closed receipts.
void ClearReceipts() {
  // The order matters. Lines and money go first and the flags are reset, then the fiscal documents
  // with status 0 are deleted, then the receipts no fiscal document points to any more. A receipt
  // whose fiscal document has another status stays, as an open one without lines. The terminator
  // is switched to ^ around each block because the blocks contain semicolons.
  KorvenaTest::RunIsql(
      "set term ^ ;\n"
      "execute block as begin "
      "rdb$set_context('USER_TRANSACTION', 'KORVENA_RECALC', '1'); "
      "delete from m_money; delete from out_checkbody; "
      "update out_check set commited = 0, deleted = 0, rro_status = 0; "
      "end^\n"
      "set term ; ^\n"
      "delete from rro_docs where doc_status = 0;\n"
      "set term ^ ;\n"
      "execute block as begin "
      "rdb$set_context('USER_TRANSACTION', 'KORVENA_RECALC', '1'); "
      "delete from out_check where not exists (select 1 from rro_docs d where d.check_id = "
      "out_check.id); "
      "end^\n"
      "set term ; ^\n"
      "commit;\n");
}

// Builds an open receipt past the window, through the views. The id is drawn from the generator
// first, so the lines can refer to it and it can be returned without reading the row back. Number,
// date and time are fixed, and the tests compare against the number.
qint64 MakeReceipt(int cagent, const QList<std::pair<int, double>>& lines) {
  const qint64 id = Scalar("select gen_id(GEN_OUT_CHECK_ID, 1) from rdb$database").toLongLong();
  Exec(
      "insert into VW_OUT_CHECK (ID, INT_CONTRAGENT, EXT_CONTRAGENT, NUMBER, DOC_DATE, DOC_TIME, "
      "STORAGE, CACHEDESK) "
      "values (:ID, 901, :C, 'Ч-1', '2026-03-02', '10:15:00', 1, 1)",
      {{"ID", id}, {"C", cagent}});
  // Goods and amount are all a line is given; its prices are left to the database.
  for (const auto& [tovar, amount] : lines)
    Exec("insert into VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT) values (:D, :T, :A)",
         {{"D", id}, {"T", tovar}, {"A", amount}});
  return id;
}

// A fiscal register 77 with a shift (closed when shiftEnd is valid) and the receipt's fiscal
// document registered at stamp for sum.
void Fiscalise(qint64 receipt, const QString& taxNumber, const QDateTime& stamp, const QString& sum,
               const QDateTime& shiftEnd) {
  // The register is updated if it already exists, so calling this function twice in one test is
  // fine.
  Exec(
      "update or insert into R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) values (77, 'Каса', 'ТОВ "
      "Тест', '4000123456') "
      "matching (ID)");
  // The counter row is added only when missing, so an existing last number is not set back to 0.
  Exec(
      "insert into RRO_LOCALNUM_SEQ (RRO_ID, LAST_NUM) select 77, 0 from rdb$database "
      "where not exists (select 1 from RRO_LOCALNUM_SEQ where RRO_ID = 77)");
  // Each call opens a shift of its own, which lets one receipt lie in an open shift and another in
  // a closed one on the same register.
  const qint64 shift = Scalar("select gen_id(GEN_RRO_SHIFTS_ID, 1) from rdb$database").toLongLong();
  // An invalid shiftEnd is bound as null, and a shift without an end is an open one.
  Exec(
      "insert into RRO_SHIFTS (ID, RRO_ID, CASHIER, SHIFT_START, SHIFT_END) values (:S, 77, "
      "'Коваль О.', "
      "'2026-03-02 08:00:00', :E)",
      {{"S", shift}, {"E", shiftEnd.isValid() ? QVariant(shiftEnd) : QVariant()}});
  Exec(
      "insert into RRO_DOCS (RRO_ID, SHIFT_ID, CHECK_ID, DOC_TYPE, DOC_SUBTYPE, DOC_SUM, "
      "ORDERTAXNUM, DOC_TIMESTAMP) "
      "values (77, :S, :C, 0, 0, :SUM, :N, :T)",
      {{"S", shift}, {"C", receipt}, {"SUM", sum}, {"N", taxNumber}, {"T", stamp}});
}

// Follows one receipt through its whole life in the window, checking the tables after each step:
// three lines, then three stock rows and the money, then neither again.
TEST_F(SalesReceipts,
       a_receipt_by_scan_code_and_picker_is_closed_with_stock_and_money_and_reopened) {
  // Clears what other cases left, before the stock and the receipts are looked at.
  ClearReceipts();
  TScriptedMessages messages;
  auto* w = OpenJournal<TfrmDOCheck>(kClient);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Товарні чеки"));
  EXPECT_EQ(w->ConvertDocs(), (QList<int>{2, 19}));
  AddLinesByScanCodeAndPicker(w);
  const qint64 receipt = w->DocumentID();
  // Without a document id all the queries below would look for the wrong receipt, so the test
  // stops here if the scan started none.
  ASSERT_GT(receipt, 0);
  EXPECT_EQ(
      Scalar("select count(*) from out_checkbody where check_id = :C", {{"C", receipt}}).toInt(),
      3);
  EXPECT_EQ(Scalar("select ext_contragent from out_check where id = :C", {{"C", receipt}}).toInt(),
            kClient);
  // 15 + 6.50 + 0 (no price row), the database's sums on the re-read header.
  w->fdsHeaders->Refresh();
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("SLL_SUMM")), TDecimal::Parse("21.50"));

  w->btnCommitDocClick();
  EXPECT_EQ(Scalar("select commited from out_check where id = :C", {{"C", receipt}}).toInt(), 1);
  EXPECT_EQ(
      Scalar("select count(*) from m_tovar where doc_type = 3 and doc_id = :C", {{"C", receipt}})
          .toInt(),
      3);
  // One unit is sold and the balance goes below zero, so closing a receipt is not held back by
  // missing stock.
  EXPECT_EQ(Stock("4820000000011"), -1.0);
  // The money booked equals the total of the header, 21.50, summed in case there is more than one
  // row.
  EXPECT_EQ(Dec(Scalar("select sum(pay_summ) from m_money where doc_type = 3 and doc_id = :C",
                       {{"C", receipt}})),
            TDecimal::Parse("21.50"));
  // Reopening must undo both bookings; the two counts below are limited to this receipt by
  // doc_type 3 and its id.
  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select commited from out_check where id = :C", {{"C", receipt}}).toInt(), 0);
  EXPECT_EQ(
      Scalar("select count(*) from m_tovar where doc_type = 3 and doc_id = :C", {{"C", receipt}})
          .toInt(),
      0);
  EXPECT_EQ(
      Scalar("select count(*) from m_money where doc_type = 3 and doc_id = :C", {{"C", receipt}})
          .toInt(),
      0);
}

// The steps share one receipt and their order counts: printing and converting come first, the
// report needs it closed, and the deletion at the end needs it open again.
TEST_F(SalesReceipts, delete_convert_into_a_delivery_print_and_the_cash_report) {
  ClearReceipts();
  TScriptedMessages messages;
  const qint64 receipt = MakeReceipt(kClient, {{1001, 2}, {1002, 1}});
  auto* w = OpenJournal<TfrmDOCheck>(kClient);
  Select(w, receipt);
  EXPECT_EQ(w->fdsHeaders->FieldValue("NUMBER").toString(), QStringLiteral("Ч-1"));
  // The cash desks and payment forms are pick lists.
  EXPECT_FALSE(w->edbHeaders->Column("PAY_FORM")->KeyList.isEmpty());

  // Uses a template written by the test, with NUMBER as the field that holds the document number;
  // the shipped template is tried separately below.
  const QString printed = PrintedText(3, DocumentTemplate("NUMBER"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Документ Ч-1"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("Хліб"))) << printed.toStdString();
  const QString shipped = ShippedText(3);
  EXPECT_TRUE(shipped.contains(QStringLiteral("№ Ч-1")) && shipped.contains(QStringLiteral("Хліб")))
      << shipped.toStdString();

  // The procedure is run on the main window's write transaction. Its arguments 3 and 2 are the
  // source and target types, a receipt and an outgoing delivery.
  TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
  q.SetSQL("execute procedure CONVERT_DOCUMENT (:DOC, 3, 2, 71, 0, 'з чеку')");
  q.SetParam("DOC", receipt);
  q.ExecQuery();
  // The new id is read while the query still stands on its row, before Close. The commit comes
  // last and makes the conversion permanent before the delivery is checked.
  const qint64 delivery = q.Value("DOC_NEWID").toLongLong();
  q.Close();
  Main()->ftrWrite()->Commit();
  EXPECT_EQ(
      Scalar("select count(*) from out_deliverybody where delivery_id = :D", {{"D", delivery}})
          .toInt(),
      2);
  EXPECT_EQ(
      Scalar("select ext_contragent from out_delivery where id = :D", {{"D", delivery}}).toInt(),
      kClient);
  EXPECT_EQ(Scalar("select note from out_delivery where id = :D", {{"D", delivery}}).toString(),
            QStringLiteral("з чеку"));

  // The cash report lists the day's closed receipts by goods and price.
  Exec("update VW_OUT_CHECK set COMMITED = 1, DOC_DATE = current_date where ID = :C",
       {{"C", receipt}});
  // The receipt was closed by SQL behind the window's back, so the report is closed and opened to
  // run its query again.
  w->fdsCashReport->Close();
  w->fdsCashReport->Open();
  // One row for each of the two goods. Any other receipt closed today would add to it, which is
  // why the test starts with ClearReceipts.
  ASSERT_EQ(w->FilteredDS()->rowCount(), 2);
  w->fdsCashReport->Locate("TOVAR_ID", 1001);
  // Two units of goods 1001 at 15 make 30.
  EXPECT_EQ(Dec(w->fdsCashReport->FieldValue("TOVAR_SUMM")), TDecimal(30));
  EXPECT_EQ(w->fdsCashReport->FieldValue("TOVAR_STORAGE").toString(),
            QStringLiteral("Основний склад"));
  // A closed receipt may not be changed, so it is reopened before the deletion; the Refresh that
  // follows shows the window the new state.
  Exec("update VW_OUT_CHECK set COMMITED = 0 where ID = :C", {{"C", receipt}});

  w->fdsHeaders->Refresh();
  DeleteConfirmed(w);
  // The row is still there to be read: deleting marks the receipt and does not remove it.
  EXPECT_EQ(Scalar("select deleted from out_check where id = :C", {{"C", receipt}}).toInt(), 1);
}

// Three receipts are selected in turn, with an open shift, a closed shift and no fiscal document,
// and the same two records are read again after each update.
TEST_F(SalesReceipts,
       the_fiscal_data_come_from_the_fiscal_record_and_a_closed_shift_is_not_active) {
  ClearReceipts();
  TScriptedMessages messages;
  // Static, so the parsed documents live until the program ends, while the settings loaded from
  // their nodes stay in the main window after this test.
  static std::vector<IYamlDocumentPtr> keep;
  // The five placeholders are filled in order with fiscal number, date, time, register number and
  // sum; the check address below shows the result.
  keep.push_back(TYamlDocument::Parse(
      QStringLiteral("pellix:\n  rro:\n    qrcodeurl: "
                     "https://tax.example/cashregs/check?id=%s&date=%s&time=%s&fn=%s&sm=%s\n")));
  *Main()->Pellix() =
      TPellixSettings::LoadFromNode(keep.back()->RootNode().GetChild(QStringLiteral("pellix")));

  const qint64 plain = MakeReceipt(kClient, {{1001, 1}});
  const qint64 open = MakeReceipt(kClient, {{1001, 2}});
  const qint64 closed = MakeReceipt(kClient, {{1002, 1}});
  // The fiscal record differs from the receipt's own date, time and sum (registered later).
  Fiscalise(open, "TN-OPEN", QDateTime(QDate(2026, 3, 2), QTime(10, 17, 5)), "29.99", {});
  // This shift has an end, 20:00 on the same day, and that is the difference that makes it
  // inactive.
  Fiscalise(closed, "TN-CLOSED", QDateTime(QDate(2026, 3, 2), QTime(11, 0, 0)), "6.50",
            QDateTime(QDate(2026, 3, 2), QTime(20, 0)));
  auto* w = OpenJournal<TfrmDOCheck>(kClient);

  Select(w, open);
  w->UpdateFiscalData();
  // Both are references taken once. The checks after the later selections work because
  // UpdateFiscalData changes these same records in place; if it replaced them, the references
  // would go stale.
  const TFiscalReceiptParams& r = Main()->RequireFiscalFields().Receipt;
  const TPRROStatus& s = Main()->RequireFiscalFields().Register;
  EXPECT_TRUE(r.Available);
  EXPECT_EQ(r.FiscalNumber, QStringLiteral("TN-OPEN"));
  EXPECT_EQ(r.FiscalDate, QDate(2026, 3, 2));
  // 10:17:05 is the stamp of the fiscal document; the receipt itself says 10:15:00. In the same
  // way the sum is 29.99 and not the 30 of two units at 15.
  EXPECT_EQ(r.FiscalTime, QTime(10, 17, 5));
  EXPECT_EQ(r.Summ, TDecimal::Parse("29.99"));
  // The date is written without separators, 20260302, the time keeps its colons and the sum has a
  // decimal point.
  EXPECT_EQ(r.CheckURL,
            QStringLiteral("https://tax.example/cashregs/"
                           "check?id=TN-OPEN&date=20260302&time=10:17:05&fn=4000123456&sm=29.99"));
  EXPECT_TRUE(s.Available());
  EXPECT_EQ(s.OrgName(), QStringLiteral("ТОВ Тест"));
  EXPECT_EQ(s.FiscalNum(), QStringLiteral("4000123456"));
  // The status is 2 while the shift has no end and 1 once it has one, as the closed receipt shows
  // further down.
  EXPECT_EQ(s.ActiveShiftStatus(), 2);
  EXPECT_TRUE(s.IsActiveShift());
  EXPECT_EQ(s.ActiveShiftCachier(), QStringLiteral("Коваль О."));

  Select(w, closed);
  w->UpdateFiscalData();
  // The number has to change too, otherwise the shift status could be that of a record not updated
  // at all.
  EXPECT_EQ(r.FiscalNumber, QStringLiteral("TN-CLOSED"));
  EXPECT_EQ(s.ActiveShiftStatus(), 1);
  EXPECT_FALSE(s.IsActiveShift());

  // A receipt without a fiscal number clears both records.
  Select(w, plain);
  // Runs after two receipts that filled the records, so leftovers of the closed one would be
  // caught here.
  w->UpdateFiscalData();
  EXPECT_FALSE(r.Available);
  EXPECT_TRUE(r.FiscalNumber.isEmpty());
  EXPECT_TRUE(r.CheckURL.isEmpty());
  EXPECT_FALSE(s.Available());
  EXPECT_EQ(s.ActiveShiftID(), 0);
  EXPECT_FALSE(s.IsActiveShift());
}

}  // namespace

namespace {

// CLOSECOUNT is the counter watched here: 1 for the new receipt, 2 after the mark-up is saved. The
// last part shows that the mark-up cannot be changed once the receipt is closed.
TEST_F(SalesReceipts, the_mark_up_is_kept_until_closing_and_every_saved_state_counts_as_an_edit) {
  ClearReceipts();
  const qint64 doc = MakeReceipt(kBuyer, {{1001, 1}, {1002, 2}});
  auto* w = OpenJournal<TfrmDOCheck>(kBuyer);
  Select(w, doc);
  // The new receipt is one state; the sums its lines recalculated are none.
  EXPECT_EQ(w->fdsHeaders->FieldValue("CLOSECOUNT").toInt(), 1);
  // Here the mark-up needs an explicit Post; the Refresh then reads the header as the database
  // stored it, with the counter raised.
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue("AVGADDON", 12);
  w->fdsHeaders->Post();
  w->fdsHeaders->Refresh();
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("AVGADDON")), TDecimal(12));
  EXPECT_EQ(w->fdsHeaders->FieldValue("CLOSECOUNT").toInt(), 2);
  EXPECT_EQ(Scalar("select count(*) from h_tovar where doc_type = 3 and doc_id = :D", {{"D", doc}})
                .toInt(),
            2);

  Exec("update VW_OUT_CHECK set COMMITED = 1 where ID = :D", {{"D", doc}});
  // The receipt was closed just above, so this update must fail. DbErrorOf hands back the text of
  // the error, and checking that text makes sure it was this rule that refused and not some other
  // error.
  const QString refused = DbErrorOf([&] {
    Exec("update VW_OUT_CHECK set AVGADDON = 5 where ID = :D", {{"D", doc}});
  });
  EXPECT_TRUE(refused.contains(QStringLiteral("Закритий чек змінювати не можна.")))
      << refused.toStdString();
}

}  // namespace
