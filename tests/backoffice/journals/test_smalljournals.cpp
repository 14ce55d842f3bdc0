// The small stock journals (returns, write-offs, moves, repairs) against the real server: a
// document started by a scan, its line completed and linked by the database, committed (stock
// and money booked), frozen, rolled back and deleted; the move's listing and print queue, the
// repair's part lines.
#include "outdocs_fixture.h"
#include "registry/u_windowregistry.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_journals.h"
#include "u_smalljournals.h"

using namespace OutDocsTest;

namespace {

// Fixture with a second storage and empty journal tables. Its public part re-exports helpers of
// the base class because RunJournalCase is a free function and calls them from outside the class.
class TSmallJournals : public TOutDocsTest {
 protected:
  void SetUp() override {
    TOutDocsTest::SetUp();
    // Matching on id makes the statement repeatable: a storage 2 left by an earlier test is
    // renamed, not inserted twice.
    Exec("update or insert into r_storages (id, name) values (2, 'Другий склад') matching (id)");
    // Each line table stands before its header table, so lines are gone before the header they
    // link to. A journal added here has to keep that order. The print queue is emptied too, since
    // a test below compares its whole content.
    for (const char* table :
         {"inc_returnbody", "inc_return", "out_returnbody", "out_return", "int_offbody", "int_off",
          "int_movebody", "int_move", "int_repairbody", "int_repair", "inc_returngbody",
          "inc_returng", "out_returngbody", "out_returng", "s_printing"})
      Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
  }

 public:
  using TOutDocsTest::Dec;
  using TOutDocsTest::DeleteConfirmed;
  using TOutDocsTest::PostPending;
  // Returns the common base type, so that every instantiation has the same signature and its
  // address fits the Open field of TJournalCase, whichever journal class T is.
  template <class T>
  TfrmJournal* Open(int cagent) {
    return OpenJournal<T>(cagent);
  }
  // Reads the aggregated stock of the scanned goods over all documents. A sum over no rows is
  // null, which coalesce turns into 0, so a storage the goods never reached and one whose booking
  // was undone both read as 0.
  static double StockAt(int storage) {
    return Scalar(
               "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = "
               "'2000000001001' "
               "and storage_id = :S",
               {{"S", storage}})
        .toDouble();
  }
};

// One journal's row in the table below. Table and column names are kept as text because SQL
// parameters can carry values only; RunJournalCase pastes them into its statements.
struct TJournalCase {
  const char* Name;
  // A pointer to member function, so it needs a fixture object for the call, as in
  // (t->*c.Open)(c.Cagent).
  TfrmJournal* (TSmallJournals::*Open)(int);
  int Cagent;
  int DocType;
  const char* Header;     // table of the headers
  const char* Lines;      // table of the lines
  const char* Link;       // the lines' link column
  QList<int> Converts;    // conversion targets offered
  double Stock1, Stock2;  // the scanned goods' stock at storages 1 and 2 once committed
  const char* Owed;       // the counterparty's booked debt, null when the journal books no money
};

// One piece is scanned into empty stock, so a journal that takes goods in ends at 1 and one that
// gives them out at -1. The move alone touches both storages: -1 at the sending one and 1 at the
// receiving one. The debts have opposite signs: -15.00 for a buyer's return at the selling price
// of 15, 10.00 for a return to the supplier at the purchase price of 10.
const TJournalCase kJournals[] = {
    {"returns from buyers",
     &TSmallJournals::Open<TfrmDIReturn>,
     kBuyer,
     11,
     "inc_return",
     "inc_returnbody",
     "return_id",
     {},
     1,
     0,
     "-15.00"},
    {"returns to suppliers",
     &TSmallJournals::Open<TfrmDOReturn>,
     kSupplier,
     12,
     "out_return",
     "out_returnbody",
     "return_id",
     {},
     -1,
     0,
     "10.00"},
    {"write-offs",
     &TSmallJournals::Open<TfrmDIOff>,
     kSystem,
     16,
     "int_off",
     "int_offbody",
     "off_id",
     {2},
     -1,
     0,
     nullptr},
    {"moves",
     &TSmallJournals::Open<TfrmDIMove>,
     kSystem,
     10,
     "int_move",
     "int_movebody",
     "move_id",
     {2},
     -1,
     1,
     nullptr},
    {"returns of goods from suppliers",
     &TSmallJournals::Open<TfrmDIReturnG>,
     kSupplier,
     20,
     "inc_returng",
     "inc_returngbody",
     "return_id",
     {},
     1,
     0,
     nullptr},
    {"returns of goods to buyers",
     &TSmallJournals::Open<TfrmDOReturnG>,
     kBuyer,
     21,
     "out_returng",
     "out_returngbody",
     "return_id",
     {},
     -1,
     0,
     nullptr},
    {"repairs",
     &TSmallJournals::Open<TfrmDIRepair>,
     kSystem,
     32,
     "int_repair",
     "int_repairbody",
     "repair_id",
     {},
     -1,
     0,
     nullptr},
};

// Declared ahead because the test calls it before its definition.
void RunJournalCase(TSmallJournals* t, const TJournalCase& c);

TEST_F(TSmallJournals, each_journal_creates_completes_commits_freezes_rolls_back_and_deletes) {
  // SetUp runs once for the whole loop, so the journals share one database state and each case has
  // to clear the stock it depends on.
  for (const TJournalCase& c : kJournals) {
    SCOPED_TRACE(c.Name);
    // A database error is caught per journal: it is reported under that journal's name and the
    // loop goes on. A failed ASSERT inside RunJournalCase likewise returns from that function
    // only.
    try {
      RunJournalCase(this, c);
    } catch (const EFbError& e) {
      ADD_FAILURE() << c.Name << ": " << e.Message().toStdString();
    }
    // Reached after an error or an early return as well, so the next journal does not open beside
    // the windows of a failed one.
    CloseAll();
  }
}

// Takes one document through its whole life. Every stage starts from the state the one before it
// left, so stages cannot be reordered or dropped singly. The function returns void because the
// ASSERT macros leave it with a plain return.
void RunJournalCase(TSmallJournals* t, const TJournalCase& c) {
  {
    // StockAt sums over all documents, so rows left by an earlier journal would shift the figures
    // expected here.
    Exec("delete from m_tovar");
    Exec("delete from m_tovar_agg");
    TScriptedMessages messages;
    TfrmJournal* w = (t->*c.Open)(c.Cagent);
    EXPECT_EQ(w->DocumentType(), c.DocType);
    EXPECT_EQ(w->ConvertDocs(), c.Converts);
    EXPECT_GE(FindRowOf(w->fdsContragents, c.Cagent), 0) << "the journal's counterparty is listed";

    // The scan starts the document; the database completes the line and its position.
    w->ScanInput(QStringLiteral("2000000001001"));
    // The queries below read the tables and not the dataset, so the scanned line has to be posted
    // first.
    TSmallJournals::PostPending(w->fdsContents);
    const qint64 doc = w->DocumentID();
    // All later statements select by this id; without a real document they would find nothing, and
    // the checks for zero would pass for the wrong reason.
    ASSERT_GT(doc, 0);
    // {H}, {L} and {K}: the journal's header table, line table and link column.
    const auto one = [&](QString sql) {
      // The statement is taken by value because replace edits it in place. For write-offs "select
      // tovar_id from {L} where {K} = :D" becomes "select tovar_id from int_offbody where off_id =
      // :D". Only :D is bound, so a statement passed here can use no other parameter.
      sql.replace("{H}", QLatin1String(c.Header))
          .replace("{L}", QLatin1String(c.Lines))
          .replace("{K}", QLatin1String(c.Link));
      return Scalar(sql, {{"D", doc}});
    };
    EXPECT_EQ(one("select count(*) from {L} where {K} = :D and deleted = 0").toInt(), 1);
    EXPECT_EQ(one("select tovar_id from {L} where {K} = :D").toInt(), 1001);
    EXPECT_EQ(one("select tovar_code from {L} where {K} = :D").toString(),
              QStringLiteral("2000000001001"));
    // Only a move needs this step: it is committed between two different storages, and the scan
    // gives it just the sending one. The receiver is written past the form, hence the Refresh
    // before the commit button is used.
    if (c.DocType == 10) {
      EXPECT_EQ(one("select snd_storage from {H} where id = :D").toInt(), 1);
      Exec("update VW_INT_MOVE set RCV_STORAGE = 2 where ID = :D", {{"D", doc}});
      w->fdsHeaders->Refresh();
    }

    // Drops texts collected while opening and scanning, so that the comparison after the click
    // sees the commit's question alone. Comparing the whole list also fails on any additional
    // message.
    messages.Clear();
    w->btnCommitDocClick();
    EXPECT_EQ(messages.Texts(), QStringList{"Ви дійсно хочете провести документ?"});
    // Stops the case here if the commit did not happen, since the stock, debt and freeze checks
    // below all presuppose it.
    ASSERT_EQ(one("select commited from {H} where id = :D").toInt(), 1);
    // The expected amounts are 0, 1 and -1, which a double holds exactly, so comparing without a
    // tolerance is sound.
    EXPECT_EQ(TSmallJournals::StockAt(1), c.Stock1);
    EXPECT_EQ(TSmallJournals::StockAt(2), c.Stock2);
    // A journal without a debt must leave no row at all in m_doccalcs; a row with a zero sum would
    // fail the count. Otherwise the sum is compared as a decimal, so "10.00" is matched by value
    // and not by its text.
    if (c.Owed) {
      EXPECT_EQ(TSmallJournals::Dec(
                    Scalar("select summ from m_doccalcs where doc_type = :T and doc_id = :D",
                           {{"T", c.DocType}, {"D", doc}})),
                TDecimal::Parse(QString::fromLatin1(c.Owed)));
    } else
      EXPECT_EQ(Scalar("select count(*) from m_doccalcs where doc_id = :D and doc_type = :T",
                       {{"T", c.DocType}, {"D", doc}})
                    .toInt(),
                0);
    // DbErrorOf gives the text of the database error and an empty string when the statement
    // succeeds, so a non-empty result means the change was refused. The update goes straight to
    // the line table, which shows that the freeze does not depend on the form or on the view.
    EXPECT_FALSE(DbErrorOf([&] {
                   Exec(QStringLiteral("update %1 set note = 'x' where %2 = :D")
                            .arg(QLatin1String(c.Lines), QLatin1String(c.Link)),
                        {{"D", doc}});
                 }).isEmpty())
        << "a committed document's lines are frozen";
    EXPECT_GE(Scalar("select count(*) from h_docum where doc_type = :T and doc_id = :D",
                     {{"T", c.DocType}, {"D", doc}})
                  .toInt(),
              2)
        << "the new and the committed state are in the history";
    // A move is left out because its header has a sending and a receiving storage and no single
    // one to change. Unlike the lines, this header field can still be changed after the commit,
    // and the booking has to follow it.
    if (c.DocType != 10) {
      // Moved to another storage, the committed document is booked there and no longer here.
      Exec(QStringLiteral("update %1 set storage = 2 where id = :D").arg(QLatin1String(c.Header)),
           {{"D", doc}});
      // For a buyer's return the figures go from 1 and 0 to 0 and 1; for a write-off from -1 and 0
      // to 0 and -1.
      EXPECT_EQ(TSmallJournals::StockAt(1), 0.0);
      EXPECT_EQ(TSmallJournals::StockAt(2), c.Stock1);
      // The storage is set back before the rollback. Left at 2, storage 1 would already read 0 and
      // the stock check after the rollback would prove nothing.
      Exec(QStringLiteral("update %1 set storage = 1 where id = :D").arg(QLatin1String(c.Header)),
           {{"D", doc}});
      EXPECT_EQ(TSmallJournals::StockAt(1), c.Stock1);
      EXPECT_EQ(TSmallJournals::StockAt(2), 0.0);
    }

    // Rolling back has to clear the commit flag, the stock rows and the debt row together; each of
    // the three is looked up by this document's type and id or by the id in its own table.
    w->btnRollbackDocClick();
    EXPECT_EQ(one("select commited from {H} where id = :D").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = :T and doc_id = :D",
                     {{"T", c.DocType}, {"D", doc}})
                  .toInt(),
              0);
    EXPECT_EQ(TSmallJournals::StockAt(1), 0.0);
    EXPECT_EQ(Scalar("select count(*) from m_doccalcs where doc_id = :D and doc_type = :T",
                     {{"T", c.DocType}, {"D", doc}})
                  .toInt(),
              0);

    // The header row stays in its table with deleted set to 1, so the query still finds it while
    // the journal's list does not: FindRowOf gives -1 for a missing row.
    TSmallJournals::DeleteConfirmed(w);
    EXPECT_EQ(one("select deleted from {H} where id = :D").toInt(), 1)
        << "deleting marks the document";
    EXPECT_EQ(FindRowOf(w->fdsHeaders, doc), -1);
  }
}

// A plain TEST without the fixture: registration is checked on a local registry, with no journal
// window opened.
TEST(SmallJournalRegistry, each_journal_is_registered_under_its_form_class_and_document_type) {
  TWindowRegistry registry;
  RegisterJournalWindows(registry);
  const struct {
    int Type;
    const char* Class;
    const char* Form;
    const char* DocumentName;
  } rows[] = {{10, "TfrmDIMove", "frmDIMove", ""},
              {11, "TfrmDIReturn", "frmDIReturn", ""},
              {12, "TfrmDOReturn", "frmDOReturn", ""},
              {16, "TfrmDIOff", "frmDIOff", ""},
              {20, "TfrmDIReturnG", "frmDIReturnG", "Повернення товару від постачальників"},
              {21, "TfrmDOReturnG", "frmDOReturnG", "Повернення товару клієнтам"},
              {32, "TfrmDIRepair", "frmDIRepair", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Class);
    const TWindowEntry* entry = registry.ByType(r.Type);
    // The entry is dereferenced right below, so a missing one has to end the test instead of just
    // being recorded.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ClassName, QString::fromLatin1(r.Class));
    // Pointers are compared, so the lookup by class has to lead to the very entry found by type
    // and not to an equal second one.
    EXPECT_EQ(registry.ByClass(QString::fromLatin1(r.Class)), entry);
    ASSERT_NE(entry->Declaration, nullptr);
    EXPECT_EQ(entry->Declaration->Name, QString::fromLatin1(r.Form));
  }
  EXPECT_EQ(TfrmDIReturnG::Decl().DocumentName,
            QStringLiteral("Повернення товару від постачальників"));
  EXPECT_EQ(TfrmDOReturnG::Decl().DocumentName, QStringLiteral("Повернення товару клієнтам"));
}

TEST_F(TSmallJournals,
       the_write_off_counts_its_saved_states_and_recomputes_its_totals_from_live_lines) {
  auto* w = OpenJournal<TfrmDIOff>(kSystem);
  w->ScanInput(QStringLiteral("2000000001001"));
  PostPending(w->fdsContents);
  const qint64 doc = w->DocumentID();
  // The second line is inserted through the view, past the form, with a fractional amount and
  // other prices than the scanned goods, so a total that ignored the amount or mixed up the two
  // prices would differ.
  Exec(
      "insert into VW_INT_OFFBODY (OFF_ID, TOVAR_ID, AMOUNT, INC_PRICE, OUT_PRICE) values (:D, "
      "1002, 2.5, 4, 6.5)",
      {{"D", doc}});
  // This changes the header itself. Together with the document's creation it makes the CLOSECOUNT
  // of 2 expected below; had the added line counted as well, the value would be 3.
  Exec("update VW_INT_OFF set NOTE = 'Зіпсовано' where ID = :D", {{"D", doc}});
  w->fdsHeaders->Refresh();
  // 1 x 10 + 2.5 x 4 and 1 x 15 + 2.5 x 6.5; lines' totals are no saved state of the header.
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("AMOUNT")), TDecimal::Parse("3.5"));
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("INC_SUMM")), TDecimal(20));
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("OUT_SUMM")), TDecimal::Parse("31.25"));
  EXPECT_EQ(w->fdsHeaders->FieldValue("CLOSECOUNT").toInt(), 2);
  // With the second line gone the purchase total falls from 20 to 10, the scanned line's share.
  // The count that follows has no filter on deleted, so it still finds both rows in the table.
  Exec("delete from VW_INT_OFFBODY where OFF_ID = :D and TOVAR_ID = 1002", {{"D", doc}});
  w->fdsHeaders->Refresh();
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("INC_SUMM")), TDecimal(10));
  EXPECT_EQ(Scalar("select count(*) from int_offbody where off_id = :D", {{"D", doc}}).toInt(), 2)
      << "the deleted line is kept, marked";

  // Type 16 is the write-off's document type. The printed text must hold both the document's
  // number, taken from the header, and a goods name, taken from its lines.
  const QString printed = PrintedText(16, DocumentTemplate("DOC_NUMBER"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Документ ") + QString::number(doc)))
      << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("Молоко"))) << printed.toStdString();
}

// Counterparties 905 and 906 have the same type; only 905 takes part in the move, so 906 shows
// that the list is really filtered and not merely complete.
TEST_F(TSmallJournals, a_move_is_listed_for_its_sender_and_its_receiver_and_needs_two_storages) {
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (905, 'Shop "
      "2', 'Магазин 2', 1, 0) "
      "matching (id)");
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (906, 'Shop "
      "3', 'Магазин 3', 1, 0) "
      "matching (id)");
  // Sender and receiver differ, but both storages are 1. That is what the commit at the end of the
  // test is refused for, so the equal numbers must stay.
  Exec(
      "insert into VW_INT_MOVE (ID, SND_STORAGE, SND_CAGENT, RCV_STORAGE, RCV_CAGENT, DOC_NUMBER, "
      "DOC_DATE) "
      "values (701, 1, 901, 1, 905, 'П-1', '2026-03-02')");
  Exec("insert into VW_INT_MOVEBODY (MOVE_ID, TOVAR_ID, AMOUNT) values (701, 1001, 1)");
  auto* w = OpenJournal<TfrmDIMove>(kSystem);
  // The storages and the internal counterparties are the header's pick lists.
  TDBGridColumn* storage = w->edbHeaders->Column("RCV_STORAGE");
  ASSERT_NE(storage, nullptr);
  // KeyList holds the ids as text and PickList the names shown for them, so a choice is looked up
  // in both.
  EXPECT_TRUE(storage->KeyList.contains("2") &&
              storage->PickList.contains(QStringLiteral("Другий склад")));
  TDBGridColumn* receiver = w->edbHeaders->Column("RCV_CAGENT");
  ASSERT_NE(receiver, nullptr);
  EXPECT_TRUE(receiver->PickList.contains(QStringLiteral("Магазин 2")));
  EXPECT_FALSE(receiver->KeyList.contains(QString::number(kBuyer)))
      << "buyers are no internal counterparties";
  EXPECT_GE(FindRowOf(w->fdsHeaders, 701), 0) << "listed for the sender";
  // Changing the counterparty and re-reading the headers are two steps: the list is checked only
  // after SyncWithMaster has fetched it for the new one.
  w->SetIntCagent(905);
  w->fdsHeaders->SyncWithMaster();
  EXPECT_GE(FindRowOf(w->fdsHeaders, 701), 0) << "listed for the receiver";
  w->SetIntCagent(906);
  w->fdsHeaders->SyncWithMaster();
  EXPECT_EQ(FindRowOf(w->fdsHeaders, 701), -1);

  // The error text is kept and searched, since any other failure of the update would also give a
  // non-empty string. The query after it makes sure the refused commit left no stock rows behind.
  const QString refused =
      DbErrorOf([] { Exec("update VW_INT_MOVE set COMMITED = 1 where ID = 701"); });
  EXPECT_TRUE(refused.contains(QStringLiteral("два різні склади"))) << refused.toStdString();
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = 10").toInt(), 0);
}

TEST_F(TSmallJournals, a_copied_move_keeps_its_sender_and_receiver_and_its_lines) {
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (905, 'Shop "
      "2', 'Магазин 2', 1, 0) "
      "matching (id)");
  // All four values of sender and receiver differ in their pair, 1 against 2 and 901 against 905,
  // so a copy that swapped the two sides would be noticed.
  Exec(
      "insert into VW_INT_MOVE (ID, SND_STORAGE, SND_CAGENT, RCV_STORAGE, RCV_CAGENT, DOC_NUMBER, "
      "DOC_DATE) "
      "values (702, 1, 901, 2, 905, 'П-2', '2026-03-02')");
  Exec("insert into VW_INT_MOVEBODY (MOVE_ID, TOVAR_ID, AMOUNT) values (702, 1001, 2)");
  auto* w = OpenJournal<TfrmDIMove>(kSystem);
  // The copy button works on the current document, so the journal is first placed on 702.
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", 702));
  w->btnCopyDocClick();
  const qint64 copy = w->DocumentID();
  // If no copy was made, the current document is still 702 and the queries below would pass by
  // reading the original.
  ASSERT_NE(copy, 702);
  // In SQL a null in any part makes the whole joined text null, so one comparison also catches a
  // field the copy left empty.
  EXPECT_EQ(Scalar("select snd_storage || '/' || snd_cagent || '/' || rcv_storage || '/' || "
                   "rcv_cagent from int_move "
                   "where id = :ID",
                   {{"ID", copy}})
                .toString(),
            QStringLiteral("1/901/2/905"));
  EXPECT_EQ(Scalar("select sum(amount) from int_movebody where move_id = :ID and deleted = 0",
                   {{"ID", copy}})
                .toDouble(),
            2.0);
}

TEST_F(TSmallJournals,
       the_move_queues_a_label_per_whole_piece_as_the_delivery_does_and_tells_the_outcome) {
  // Move 702 gets the lines; 703 stays empty and serves for the message given when there is
  // nothing to queue.
  Exec(
      "insert into VW_INT_MOVE (ID, SND_STORAGE, SND_CAGENT, RCV_STORAGE, DOC_DATE) values (702, "
      "1, 901, 2, '2026-03-02')");
  Exec(
      "insert into VW_INT_MOVE (ID, SND_STORAGE, SND_CAGENT, RCV_STORAGE, DOC_DATE) values (703, "
      "1, 901, 2, '2026-03-02')");
  // The second and third lines have no whole piece to label (the third is weighed goods).
  Exec(
      "insert into VW_INT_MOVEBODY (MOVE_ID, TOVAR_ID, AMOUNT, OUT_PRICE) values (702, 1001, 2.7, "
      "15)");
  Exec(
      "insert into VW_INT_MOVEBODY (MOVE_ID, TOVAR_ID, AMOUNT, OUT_PRICE) values (702, 1002, 0, "
      "6.5)");
  Exec(
      "insert into VW_INT_MOVEBODY (MOVE_ID, TOVAR_ID, AMOUNT, OUT_PRICE) values (702, 1003, 0.4, "
      "99)");
  TScriptedMessages messages;
  // OpenJournal hands back the journal's base type, while the print queue button and its handler
  // are used here through the move's own class.
  auto* w = static_cast<TfrmDIMove*>(OpenJournal<TfrmDIMove>(kSystem));
  ASSERT_NE(w->btnAddToPrintQueue, nullptr);

  // The empty move goes first. The messages are cleared after it, so the second comparison holds
  // the outcome of move 702 alone.
  Select(w, 703);
  w->btnAddToPrintQueueClick();
  EXPECT_EQ(messages.Texts(), QStringList{"Нічого не додано в чергу друку."});
  messages.Clear();

  Select(w, 702);
  w->btnAddToPrintQueueClick();
  // The number in the message counts queue rows, not labels: the amount of 2.7 gives one row
  // asking for 2 labels, the amounts 0 and 0.4 give no row.
  EXPECT_EQ(messages.Texts(), QStringList{"В чергу друку додано записів: 1."});
  QStringList rows;
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL("select tovar_code, print_id, amount, price from s_printing order by id");
  for (q.ExecQuery(); !q.Eof(); q.Next())
    rows << QStringLiteral("%1 %2 %3 %4")
                .arg(q.Field(0).Value().toString(), q.Field(1).Value().toString(),
                     q.Field(2).Value().toString(), Dec(q.Field(3).Value()).ToString(2));
  q.Close();
  // One string per row: code, print id, labels and price. Comparing the whole list also proves
  // that goods 1002 and 1003 were not queued.
  EXPECT_EQ(rows, (QStringList{"2000000001001 1 2 15.00"}));
}

TEST_F(TSmallJournals, repair_part_lines_belong_to_their_repair_and_only_goods_leave_the_stock) {
  // The second item differs from the scanned goods by its type, 2. It stands for work, which is
  // charged in the repair but must not be booked as stock.
  Exec(
      "update or insert into r_tovar (id, name, ttype) values (1009, 'Заміна екрану', 2) matching "
      "(id)");
  // Gives the work a code of its own, so that it can be entered by a scan like the part.
  Exec(
      "update or insert into c_aggrtovar (id, tovar_id, tovar_code) values (1009, 1009, "
      "'2000000001009') matching (id)");
  auto* w = OpenJournal<TfrmDIRepair>(kSystem);
  w->ScanInput(QStringLiteral("2000000001001"));
  PostPending(w->fdsContents);
  const qint64 repair = w->DocumentID();
  ASSERT_GT(repair, 0);
  EXPECT_EQ(
      Scalar("select cast(inc_repair_time as date) from int_repair where id = :R", {{"R", repair}})
          .toDate(),
      QDate(2026, 3, 2))
      << "taken in by the program's clock";
  // Scanned while the repair is open, so the line has to join the same document; the count by
  // repair id gives 2 only if no second repair was started.
  w->ScanInput(QStringLiteral("2000000001009"));
  PostPending(w->fdsContents);
  EXPECT_EQ(
      Scalar("select count(*) from int_repairbody where repair_id = :R", {{"R", repair}}).toInt(),
      2);
  // A line without its repair is refused by the schema.
  EXPECT_FALSE(
      DbErrorOf([] { Exec("insert into VW_INT_REPAIRBODY (TOVAR_ID) values (1001)"); }).isEmpty());

  // The two prices differ, 500 and 450, so that the header's OUT_PRICE and SLL_PRICE cannot be
  // confused. They are written through the view, hence the Refresh before the header is read.
  Exec(
      "update VW_INT_REPAIRBODY set TOVAR_OUT = 500, TOVAR_SLL = 450 where REPAIR_ID = :R and "
      "TOVAR_ID = 1009",
      {{"R", repair}});
  w->fdsHeaders->Refresh();
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("OUT_PRICE")),
            TDecimal(515));  // 15 for the part, 500 for the work
  // 15 for the part and 450 for the work.
  EXPECT_EQ(Dec(w->fdsHeaders->FieldValue("SLL_PRICE")), TDecimal(465));
  Exec("update VW_INT_REPAIR set COMMITED = 1 where ID = :R", {{"R", repair}});
  // Two lines are committed and one stock row is expected, the part's.
  EXPECT_EQ(
      Scalar("select count(*) from m_tovar where doc_type = 32 and doc_id = :R", {{"R", repair}})
          .toInt(),
      1);
  EXPECT_FALSE(
      Scalar("select out_repair_time from int_repair where id = :R", {{"R", repair}}).isNull());
}

}  // namespace

namespace {

// Document types used here: 1 incoming delivery, 2 outgoing delivery, 8 payment, 10 move, 16
// write-off.
TEST_F(TSmallJournals,
       a_delivery_converts_into_a_payment_and_a_move_and_moves_and_write_offs_into_deliveries) {
  // Links and payments of earlier tests are removed, because the links are later counted by the
  // payment's id alone.
  Exec("delete from c_docum");
  Exec("delete from m_money");
  // The sum is 3 x 10 + 2 x 4 = 38, which both the payment and the move made from this delivery
  // have to repeat.
  const int delivery = MakeDelivery({{1001, 3, 10}, {1002, 2, 4}}, QStringLiteral("П-5"));

  // Convert takes the source id, its type and the target type, and returns the id of the document
  // made. An optional fourth argument names an existing target to add to.
  const qint64 payment = Convert(delivery, 1, 8).toLongLong();
  EXPECT_EQ(Dec(Scalar("select pay_summ from m_money where id = :P", {{"P", payment}})),
            TDecimal(38));
  EXPECT_EQ(Scalar("select ext_contragent from m_money where id = :P", {{"P", payment}}).toInt(),
            902);
  EXPECT_EQ(Scalar("select destination from m_money where id = :P", {{"P", payment}}).toString(),
            QStringLiteral("Оплата за прихідною накладною № П-5"));
  EXPECT_EQ(Scalar("select doc_id from vw_m_money where id = :P", {{"P", payment}}).toString(),
            QString::number(delivery));
  // Into the open payment a second delivery adds its sum and its link.
  const int second = MakeDelivery({{1003, 1, 7}}, QStringLiteral("П-6"));
  // The same id has to come back, which shows that no new payment was made; its sum grows by 1 x 7
  // from 38 to 45.
  EXPECT_EQ(Convert(second, 1, 8, payment).toLongLong(), payment);
  EXPECT_EQ(Dec(Scalar("select pay_summ from m_money where id = :P", {{"P", payment}})),
            TDecimal(45));
  EXPECT_EQ(Scalar("select count(*) from c_docum where child_type = 8 and child_id = :P",
                   {{"P", payment}})
                .toInt(),
            2);

  // Issued as an outgoing delivery: same storage, purchase and sell prices.
  Exec("update inc_deliverybody set sell_price = 15 where delivery_id = :D", {{"D", delivery}});
  // The same delivery has already given a payment, and that does not keep it from being converted
  // again, here and into a move further down.
  const qint64 issued = Convert(delivery, 1, 2).toLongLong();
  EXPECT_EQ(Scalar("select storage || '/' || int_contragent from out_delivery where id = :D",
                   {{"D", issued}})
                .toString(),
            "1/901");
  // The inner query orders the lines by paper_pos before list joins them, so the expected text has
  // a fixed order. Both lines show 15 as the selling price because the update above sets it for
  // the whole delivery.
  EXPECT_EQ(Scalar("select list(tovar_code || ':' || amount || ':' || inc_price || ':' || "
                   "sll_price, ' ') from "
                   "(select * from out_deliverybody where delivery_id = :D order by paper_pos)",
                   {{"D", issued}})
                .toString(),
            "2000000001001:3.0000:10.0000:15.0000 4820000000011:2.0000:4.0000:15.0000");
  // The buyer is chosen in the delivery: until then it books no stock without a debt.
  EXPECT_TRUE(DbErrorOf([&] {
                Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D", {{"D", issued}});
              }).contains(QStringLiteral("не вказано покупця")));
  // The refused commit must have left no stock rows behind, so the second attempt below starts
  // clean.
  EXPECT_EQ(
      Scalar("select count(*) from m_tovar where doc_type = 2 and doc_id = :D", {{"D", issued}})
          .toInt(),
      0);
  // The buyer is set in a statement of its own before the commit; the debt row must then carry
  // that same counterparty.
  Exec("update VW_OUT_DELIVERY set EXT_CONTRAGENT = 902 where ID = :D", {{"D", issued}});
  Exec("update VW_OUT_DELIVERY set COMMITED = 1 where ID = :D", {{"D", issued}});
  EXPECT_EQ(
      Scalar("select cagent from m_doccalcs where doc_type = 2 and doc_id = :D", {{"D", issued}})
          .toInt(),
      902);

  const qint64 move = Convert(delivery, 1, 10).toLongLong();
  EXPECT_EQ(Scalar("select snd_storage from int_move where id = :M", {{"M", move}}).toInt(), 1);
  EXPECT_EQ(Dec(Scalar("select inc_summ from vw_int_move where id = :M", {{"M", move}})),
            TDecimal(38));
  // A second delivery into the open move adds its lines; a committed move takes none.
  EXPECT_EQ(Convert(MakeDelivery({{1003, 1, 7}}), 1, 10, move).toLongLong(), move);
  // Two lines from the first delivery and one from the second.
  EXPECT_EQ(Scalar("select count(*) from int_movebody where move_id = :M", {{"M", move}}).toInt(),
            3);
  // The receiving storage is set in the same update as the commit flag: the move needs two
  // different storages at that moment, and it was made knowing only the sending one.
  Exec("update VW_INT_MOVE set RCV_STORAGE = 2, COMMITED = 1 where ID = :M", {{"M", move}});
  EXPECT_TRUE(DbErrorOf([&] {
                Convert(delivery, 1, 10, move);
              }).contains(QStringLiteral("Документ проведено")));

  // The move is committed by now and can still be converted. The new delivery takes all three
  // lines and the sending storage 1, not the receiving storage 2.
  const qint64 out = Convert(move, 10, 2).toLongLong();
  EXPECT_EQ(
      Scalar("select count(*) from out_deliverybody where delivery_id = :D", {{"D", out}}).toInt(),
      3);
  EXPECT_EQ(Scalar("select storage from out_delivery where id = :D", {{"D", out}}).toInt(), 1);

  // This write-off is never committed, so its conversion shows that an open document can be a
  // source too.
  Exec(
      "insert into VW_INT_OFF (ID, INT_CONTRAGENT, STORAGE, DOC_DATE) values (801, 901, 1, "
      "'2026-03-02')");
  Exec("insert into VW_INT_OFFBODY (OFF_ID, TOVAR_ID, AMOUNT) values (801, 1002, 4)");
  const qint64 fromOff = Convert(801, 16, 2).toLongLong();
  EXPECT_EQ(
      Dec(Scalar("select amount from out_deliverybody where delivery_id = :D", {{"D", fromOff}})),
      TDecimal(4));
}

}  // namespace
