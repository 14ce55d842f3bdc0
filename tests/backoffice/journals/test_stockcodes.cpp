// Stock booked under the goods' own code: a supplier's barcode unknown to the catalogue
// names goods through an earlier delivery, and every document scanned by it takes the stock
// from the code that delivery booked, not from the barcode. What is known of a document of
// any journal by its id: the goods history's dates and counterparties, the journals' positioning.
#include "f_dodelivery.h"
#include "outdocs_fixture.h"
#include "u_smalljournals.h"

using namespace OutDocsTest;

namespace {

// The code under which goods 1001 are booked; the rests below are read by it.
const QString kMilk = QStringLiteral("2000000001001");
// Known only through the EXT_EAN13 of the delivery line that the test inserts.
const QString kSupplierBarcode = QStringLiteral("4829990000017");

// Adds a second storage and empties the tables of the scanned documents. The documents are written
// by SQL with fixed ids, so rows left by an earlier run would collide with them.
class StockCodes : public TOutDocsTest {
 protected:
  void SetUp() override {
    TOutDocsTest::SetUp();
    Exec("update or insert into r_storages (id, name) values (2, 'Другий склад') matching (id)");
    // Line tables are emptied before their header tables, so no line outlives the header it links
    // to.
    for (const char* table :
         {"out_returnbody", "out_return", "inc_returnbody", "inc_return", "int_offbody", "int_off",
          "int_movebody", "int_move", "int_revisionbody", "int_revision"})
      Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
  }
  // Computes the rest from the single stock movements: what the storage received less what it
  // sent. After a delivery of 10 and a move of 1 from storage 1 to 2 this gives 10 - 1 = 9 and 1.
  // Without any movement the sums are null and coalesce gives 0.
  static double Rest(const QString& code, int storage) {
    return Scalar(
               "select coalesce(sum(iif(rcv_storage = :S, amount, 0)) - sum(iif(snd_storage = :S, "
               "amount, 0)), 0) "
               "from m_tovar where tovar_code = :C",
               {{"C", code}, {"S", storage}})
        .toDouble();
  }
};

// A scenario made of plain SQL run in the order Header, Line, LineCode, Commit. The line is read
// before the commit, so its code has to be settled by the insert already.
struct TScannedDoc {
  const char* Name;
  const char* Header;  // :D the document's id
  const char* Line;    // :D, :C the scanned code; the goods id as the client resolved it
  const char* Commit;
  const char* LineCode;  // the code its line keeps
  double Rest1, Rest2;   // the goods' rests at storages 1 and 2 under its own code
};

// All rests start from the 10 pieces of the delivery. Giving out one leaves 9, a buyer's return
// makes 11, the move leaves 9 and puts 1 at storage 2, and the revision sets the rest to the
// counted 7. The return to a supplier passes null as goods id, so there the goods have to be found
// by the barcode alone.
const TScannedDoc kScanned[] = {
    {"outgoing delivery",
     "insert into VW_OUT_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
     "STORAGE) "
     "values (:D, 901, 931, 'В-1', '2026-03-02', 1)",
     "insert into VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) values (:D, "
     "1001, :C, 1)",
     "update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D",
     "select tovar_code from out_deliverybody where delivery_id = :D", 9, 0},
    {"return to a supplier",
     "insert into VW_OUT_RETURN (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, STORAGE) values "
     "(:D, 901, 933, '2026-03-02', 1)",
     "insert into VW_OUT_RETURNBODY (RETURN_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE) values (:D, "
     "null, :C, 1, 10)",
     "update VW_OUT_RETURN set COMMITED = 1 where ID = :D",
     "select tovar_code from out_returnbody where return_id = :D", 9, 0},
    {"return from a buyer",
     "insert into VW_INC_RETURN (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, STORAGE) values "
     "(:D, 901, 931, '2026-03-02', 1)",
     "insert into VW_INC_RETURNBODY (RETURN_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) values (:D, 1001, "
     ":C, 1)",
     "update VW_INC_RETURN set COMMITED = 1 where ID = :D",
     "select tovar_code from inc_returnbody where return_id = :D", 11, 0},
    {"write-off",
     "insert into VW_INT_OFF (ID, INT_CONTRAGENT, STORAGE, DOC_DATE) values (:D, 901, 1, "
     "'2026-03-02')",
     "insert into VW_INT_OFFBODY (OFF_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) values (:D, 1001, :C, 1)",
     "update VW_INT_OFF set COMMITED = 1 where ID = :D",
     "select tovar_code from int_offbody where off_id = :D", 9, 0},
    {"move",
     "insert into VW_INT_MOVE (ID, SND_STORAGE, SND_CAGENT, RCV_STORAGE, DOC_DATE) values (:D, 1, "
     "901, 2, '2026-03-02')",
     "insert into VW_INT_MOVEBODY (MOVE_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) values (:D, 1001, :C, 1)",
     "update VW_INT_MOVE set COMMITED = 1 where ID = :D",
     "select tovar_code from int_movebody where move_id = :D", 9, 1},
    {"revision of what was given",
     "insert into VW_INT_REVISION (ID, DOC_NUMBER, DOC_DATE, STORAGE, GIVEN_ONLY) values (:D, "
     "'Р-1', '2026-03-02', 1, 1)",
     "insert into VW_INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) values (:D, "
     "1001, :C, 7)",
     "update VW_INT_REVISION set COMMITED = 1 where ID = :D",
     "select tovar_code from int_revisionbody where revision_id = :D", 7, 0},
};

TEST_F(StockCodes, documents_scanned_by_a_supplier_barcode_take_stock_from_the_goods_own_code) {
  for (const TScannedDoc& c : kScanned) {
    SCOPED_TRACE(c.Name);
    // Every pass books its own delivery of 10, so the movements of the pass before must go first
    // or the rests would add up.
    Exec("delete from m_tovar");
    // Made without lines, because the line that follows needs the supplier's barcode in EXT_EAN13.
    // Committing it is what ties that barcode to the goods' own code.
    const int delivery = MakeDelivery({});
    Exec(
        "insert into VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, EXT_EAN13, AMOUNT, PRICE) values "
        "(:D, 1001, :E, 10, 10)",
        {{"D", delivery}, {"E", kSupplierBarcode}});
    Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", delivery}});
    // The starting rest of 10 is the base of all the expected figures, so the test stops if the
    // delivery was booked otherwise.
    ASSERT_EQ(Rest(kMilk, 1), 10.0);

    // The id comes from the row's place in the table, 7700 for the first and 7705 for the sixth.
    // This works only while c is a reference to the array element; a copy would have an unrelated
    // address.
    const int doc = 7700 + int(&c - kScanned);
    Exec(QString::fromUtf8(c.Header), {{"D", doc}});
    Exec(QString::fromUtf8(c.Line), {{"D", doc}, {"C", kSupplierBarcode}});
    // The line was inserted with the supplier's barcode and must already hold the goods' own code.
    EXPECT_EQ(Scalar(QString::fromUtf8(c.LineCode), {{"D", doc}}).toString(), kMilk);
    Exec(QString::fromUtf8(c.Commit), {{"D", doc}});
    EXPECT_EQ(Rest(kMilk, 1), c.Rest1);
    EXPECT_EQ(Rest(kMilk, 2), c.Rest2);
    // Looks at the movements of the delivery and of the scanned document together: neither may be
    // booked under the barcode.
    EXPECT_EQ(
        Scalar("select count(*) from m_tovar where tovar_code = :C", {{"C", kSupplierBarcode}})
            .toInt(),
        0);
  }
}

}  // namespace

namespace {

// Documents of other journals than the incoming delivery: their dates and counterparties are
// known by id, for the journals' positioning and the goods history alike.
class DocInfo : public StockCodes {
 protected:
  // Books 10 pieces in first, so both outgoing documents have stock to take. Their dates lie in
  // January 2020, far before the journals' period, which the positioning test relies on. The
  // sale's three prices, 10, 14 and 13, all differ so that a mix-up shows.
  void MakeDocuments() {
    const int delivery = MakeDelivery({{1001, 10, 10}});
    Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", delivery}});
    Exec(
        "insert into VW_OUT_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
        "STORAGE) "
        "values (7801, 901, 931, 'В-7', '2020-01-15', 1)");
    Exec(
        "insert into VW_OUT_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, INC_PRICE, OUT_PRICE, "
        "SLL_PRICE) values (7801, 1001, 2, 10, 14, 13)");
    Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = 7801");
    Exec(
        "insert into VW_INT_OFF (ID, INT_CONTRAGENT, STORAGE, DOC_DATE) values (7802, 901, 1, "
        "'2020-01-16')");
    Exec("insert into VW_INT_OFFBODY (OFF_ID, TOVAR_ID, AMOUNT) values (7802, 1001, 1)");
    Exec("update VW_INT_OFF set COMMITED = 1 where ID = 7802");
  }
};

TEST_F(DocInfo, the_goods_history_names_the_date_and_counterparties_of_outgoing_documents) {
  MakeDocuments();
  // Read from the catalogue, so the test does not repeat the name the fixture gave this
  // counterparty.
  const QString internal = Scalar("select name from r_contragents where id = 901").toString();
  struct TRow {
    int Type;
    QDate Date;
    QString IntCagent, ExtCagent;
  };
  // The document type is enough to pick the row, as the two documents have different types. The
  // write-off has no outside counterparty, and its null is read as an empty text.
  for (const TRow& r :
       {TRow{2, {2020, 1, 15}, internal, "Buyer"}, TRow{16, {2020, 1, 16}, internal, ""}}) {
    SCOPED_TRACE(r.Type);
    EXPECT_EQ(Scalar("select doc_date from GET_TOVARHISTORY(1001, null) where doc_type = :T",
                     {{"T", r.Type}})
                  .toDate(),
              r.Date);
    EXPECT_EQ(Scalar("select cagent_int from GET_TOVARHISTORY(1001, null) where doc_type = :T",
                     {{"T", r.Type}})
                  .toString(),
              r.IntCagent);
    EXPECT_EQ(
        Scalar(
            "select coalesce(cagent_ext, '') from GET_TOVARHISTORY(1001, null) where doc_type = :T",
            {{"T", r.Type}})
            .toString(),
        r.ExtCagent);
  }
}

// "Прихід.ціна" is the purchase price on every row; a sale's selling prices stand beside it.
TEST_F(DocInfo, the_goods_history_shows_a_sales_purchase_price_apart_from_its_selling_price) {
  MakeDocuments();
  // The purchase price has no coalesce: if it were missing, the whole joined text would be null
  // and the comparison would fail.
  EXPECT_EQ(Scalar("select price_inc || '/' || coalesce(price_out, '-') || '/' || "
                   "coalesce(price_sll, '-') from GET_TOVARHISTORY(1001, null) where doc_type = 2")
                .toString(),
            QStringLiteral("10.00/14.00/13.00"));
}

TEST_F(DocInfo, journals_are_positioned_on_a_document_outside_their_period) {
  MakeDocuments();
  struct TCase {
    const char* Name;
    TfrmParentDoc* (*Open)();
    qint64 Doc;
    int Cagent;  // the counterparty row the journal lands on
  };
  // The lambdas capture nothing, so they convert to plain function pointers; the casts give both
  // journals one return type.
  const TCase cases[] = {
      {"outgoing deliveries",
       [] { return static_cast<TfrmParentDoc*>(OpenChild<TfrmDODelivery>()); }, 7801, kBuyer},
      {"write-offs", [] { return static_cast<TfrmParentDoc*>(OpenChild<TfrmDIOff>()); }, 7802, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmParentDoc* w = c.Open();
    // Makes sure both documents really fall before the period shown. Otherwise the journal could
    // find them in its ordinary list and the test would prove nothing.
    ASSERT_GT(w->StartDate(), QDate(2020, 1, 16));
    w->SetDocumentID(c.Doc);
    EXPECT_EQ(w->DocumentID(), c.Doc);
    // -1 marks a journal whose counterparty is not checked: the write-off was made without an
    // outside one. For the sale the journal must also have moved to the buyer's row.
    if (c.Cagent != -1) {
      EXPECT_EQ(w->GetExtCagent(), c.Cagent);
    }
    w->close();
  }
}

}  // namespace
