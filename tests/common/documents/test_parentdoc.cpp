// Documents as a whole in the document window base: commit and roll back with the stock they
// book, the manager's rights, deletion with a logged confirmation, copying, showing deleted
// documents, the change history, the document's counterparty, and positioning on a document
// of 5,000 lines without fetching them all.
#include <QHeaderView>

#include "dialogs/d_login.h"
#include "doc_fixture.h"
#include "registry/u_windowregistry.h"
#include "testpicker.h"
#include "u_dbnavigator.h"

using namespace DocTest;

namespace {
using Documents = TDocTest;

// Places the window on a document in dependency order: the headers are synchronised first so the
// search sees current rows, and the lines last because they depend on the header found. The search
// is checked with EXPECT since ASSERT cannot be used in a function that returns a value; after a
// failed search the caller still goes on, with whichever header is current.
TfrmSampleDelivery* OpenOn(TDocTest*, int doc, TfrmSampleDelivery* w) {
  w->fdsHeaders->SyncWithMaster();
  EXPECT_TRUE(w->fdsHeaders->Locate("ID", doc));
  w->fdsContents->SyncWithMaster();
  return w;
}
}  // namespace

// Takes a two-line delivery through commit and roll back, checking after each answer the document
// flag, the stock total or the stock rows.
TEST_F(Documents, commit_and_roll_back_book_and_unbook_only_on_yes) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}, {1002, 2, 5}});
  TfrmSampleDelivery* w = OpenOn(this, doc, Open());
  // Taken before the commit, so the later stock checks measure the change and do not assume a
  // starting value.
  const double before = Stock("2000000001001");

  // No and Cancel are separate answers, so each is tried, and both must leave the document
  // uncommitted.
  for (TMsgAnswer refusal : {TMsgAnswer::No, TMsgAnswer::Cancel}) {
    messages.SetDefault({refusal, {}});
    w->btnCommitDocClick();
    EXPECT_EQ(Scalar("select commited from inc_delivery where id = :D", {{"D", doc}}).toInt(), 0);
  }
  messages.SetDefault({TMsgAnswer::Yes, {}});
  // The refused attempts asked the same question, so their texts are dropped; otherwise the list
  // below would hold more than one entry.
  messages.Clear();
  w->btnCommitDocClick();
  EXPECT_EQ(messages.Texts(), QStringList{"Ви дійсно хочете провести документ?"});
  EXPECT_EQ(Scalar("select commited from inc_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  // The flag is checked in the window's dataset as well as in the table, so a commit that left a
  // stale row on screen would fail here.
  EXPECT_EQ(w->fdsHeaders->FieldValue("COMMITED").toInt(), 1);
  // The line of goods 1001 has amount 4, and that is the rise expected under its catalogue code.
  EXPECT_EQ(Stock("2000000001001") - before, 4.0);
  // Two document lines give two stock rows, found by document type 1 and the document's ID.
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = 1 and doc_id = :D", {{"D", doc}})
                .toInt(),
            2);
  // A committed document's lines are frozen by the database.
  EXPECT_FALSE(
      DbErrorOf([&] {
        // Goes past the window straight to the view, so the error can come from the database
        // alone. A non-empty text from DbErrorOf means the update was refused.
        Exec("update VW_INC_DELIVERYBODY set AMOUNT = 9 where DELIVERY_ID = :D", {{"D", doc}});
      }).isEmpty());

  for (TMsgAnswer refusal : {TMsgAnswer::No, TMsgAnswer::Cancel}) {
    messages.SetDefault({refusal, {}});
    w->btnRollbackDocClick();
    EXPECT_EQ(Stock("2000000001001") - before, 4.0);
  }
  messages.SetDefault({TMsgAnswer::Yes, {}});
  messages.Clear();
  w->btnRollbackDocClick();
  EXPECT_EQ(messages.Texts(), QStringList{"Ви дійсно хочете відкотити документ?"});
  EXPECT_EQ(Scalar("select commited from inc_delivery where id = :D", {{"D", doc}}).toInt(), 0);
  // The stock returns to the starting value, and the next check makes sure the document's rows are
  // gone too, not merely balanced out.
  EXPECT_EQ(Stock("2000000001001"), before);
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = 1 and doc_id = :D", {{"D", doc}})
                .toInt(),
            0);
}

// Switches the session between two users on one document, so the user is what separates the
// refused commit from the accepted one.
TEST_F(Documents, a_manager_neither_commits_nor_changes_a_committed_document) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 1, 10}});
  TfrmSampleDelivery* w = OpenOn(this, doc, Open());
  Main()->Session().SetUser(72, 6);
  w->btnCommitDocClick();
  // The refusal comes before the question: with no message shown, the unchanged flag cannot be the
  // result of a scripted answer.
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(Scalar("select commited from inc_delivery where id = :D", {{"D", doc}}).toInt(), 0);

  Main()->Session().SetUser(71, 5);
  w->btnCommitDocClick();
  // ASSERT, because the remaining checks mean nothing unless the document is committed.
  ASSERT_EQ(Scalar("select commited from inc_delivery where id = :D", {{"D", doc}}).toInt(), 1);

  Main()->Session().SetUser(72, 6);
  messages.Clear();
  w->btnRollbackDocClick();
  EXPECT_TRUE(messages.Shown().empty());
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue("NOTE", QStringLiteral("змінено"));
  // Editing may begin; the refusal comes at Post. Act absorbs the EAbort that may end it, so the
  // message and the dataset state can be examined afterwards.
  Act([&] { w->fdsHeaders->Post(); });
  EXPECT_EQ(
      messages.Texts(),
      QStringList{
          "Проведений документ може змінювати лише працівник з правами вищими за менеджера."});
  // The refused edit is dropped, not left pending. MakeDelivery sets no note, so a null in the
  // table shows that the new text was not written.
  EXPECT_EQ(w->fdsHeaders->State(), TFbDataSetState::Browse);
  EXPECT_TRUE(Scalar("select note from inc_delivery where id = :D", {{"D", doc}}).isNull());
}

TEST_F(Documents, delete_needs_a_login_and_logs_who_confirmed) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 1, 10}}, QStringLiteral("D-77"));
  TfrmSampleDelivery* w = OpenOn(this, doc, Open());
  ProgramLoginDialog(w->Context());
  // Counts the whole log table, so the checks compare it with a count taken earlier.
  auto logRows = [] { return Scalar("select count(*) from s_log").toInt(); };
  const int logged = logRows();

  // The dialog opens inside Delete, so its answer has to be registered before the call.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->CancelDialog(); }});
  Act([&] { w->fdsHeaders->Delete(); });
  EXPECT_EQ(Scalar("select deleted from inc_delivery where id = :D", {{"D", doc}}).toInt(), 0);
  EXPECT_EQ(logRows(), logged);

  // Another worker confirms with his card: the log names him, not the logged-in user.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) {
    EXPECT_EQ(d->MessageInfo(), QStringLiteral("Підтвердіть видалення документу"));
    // Card 5550002 belongs to worker 72 while 71 is logged in, which lets the log check tell the
    // confirming worker from the session user.
    d->ScanDocumentCode(13, 5550002);
  }});
  w->fdsHeaders->Delete();
  EXPECT_EQ(Scalar("select deleted from inc_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  EXPECT_EQ(Scalar("select count(*) from inc_delivery where id = :D", {{"D", doc}}).toInt(),
            1);  // marked, not removed
  // Reads the newest log row by descending ID, so nothing else may write to the log between the
  // deletion and this query.
  EXPECT_EQ(Scalar("select log_userid from s_log order by id desc rows 1").toInt(), 72);
  // The text combines the journal title, the number D-77 and the document date 2026-03-02, written
  // day first.
  EXPECT_EQ(
      Scalar("select log_message from s_log order by id desc rows 1").toString(),
      QStringLiteral("Працівник видалив документ Прихідні накладні NoD-77 від 02.03.2026 (ID=%1)")
          .arg(doc));

  // A committed document is refused by the database, and then nothing is logged.
  const int committed = MakeDelivery({{1001, 1, 10}});
  // Committed by SQL, which leaves the window's commit question out of this case.
  Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", committed}});
  OpenOn(this, committed, w);
  const int before = logRows();
  // The login succeeds this time, with the card of worker 71, so the failure below comes from the
  // database and not from a cancelled dialog.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->ScanDocumentCode(13, 5550001); }});
  EXPECT_FALSE(DbErrorOf([&] { w->fdsHeaders->Delete(); }).isEmpty());
  EXPECT_EQ(logRows(), before);
  EXPECT_EQ(Scalar("select deleted from inc_delivery where id = :D", {{"D", committed}}).toInt(),
            0);
}

TEST_F(Documents, copy_takes_the_live_lines_and_the_header_values_into_a_new_document) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  // The fixture has emptied the journal, so there is no document to copy and the handler asks for
  // one.
  Act([&] { w->btnCopyDocClick(); });
  EXPECT_EQ(messages.Texts(), QStringList{"Виберіть документ який потрібно продублювати"});

  const int doc = MakeDelivery({{1001, 4, 10}, {1002, 2, 5}, {1003, 7, 1}});
  // The line marked deleted has amount 7. If it were copied, the total at the end would be 13
  // instead of 6.
  Exec("update VW_INC_DELIVERYBODY set DELETED = 1 where DELIVERY_ID = :D and TOVAR_ID = 1003",
       {{"D", doc}});
  // MakeDelivery leaves currency and rate out, so distinct values are set here to show that the
  // copy carries them over.
  Exec("update INC_DELIVERY set CURRENCY = 3, COURCE = 41.5 where ID = :D", {{"D", doc}});
  OpenOn(this, doc, w);
  w->btnCopyDocClick();
  // After copying, the window stands on the new document, so its ID is read from there.
  const qint64 copy = w->DocumentID();
  ASSERT_NE(copy, doc);
  // Joining the values with || checks them in one go: a single null would make the whole text
  // null. The rate 41.5 comes back with four decimals.
  EXPECT_EQ(Scalar("select ext_contragent || '/' || int_contragent || '/' || storage || '/' || "
                   "currency || '/' || cource "
                   "from inc_delivery where id = :D",
                   {{"D", copy}})
                .toString(),
            QStringLiteral("902/901/1/3/41.5000"));
  // Each line is written as goods:amount:code in paper order, so a lost line, a changed order or a
  // missing internal code all show up in one comparison.
  EXPECT_EQ(
      Scalar(
          "select list(tovar_id || ':' || cast(amount as integer) || ':' || int_ean13, ' ') from "
          "(select tovar_id, amount, int_ean13 from inc_deliverybody where delivery_id = :D order "
          "by paper_pos)",
          {{"D", copy}})
          .toString(),
      QStringLiteral("1001:4:2000000001001 1002:2:4820000000011"));
  EXPECT_EQ(w->fdsContents->RecordCount(), 2);
  EXPECT_EQ(w->fdsHeaders->FieldValue("AMOUNT").toDouble(), 6.0);
}

TEST_F(Documents, show_deleted_toggles_and_keeps_the_current_document_and_line) {
  TScriptedMessages messages;
  const int gone = MakeDelivery({{1001, 1, 1}}, QStringLiteral("GONE"));
  Exec("update VW_INC_DELIVERY set DELETED = 1 where ID = :D", {{"D", gone}});
  const int doc = MakeDelivery({{1001, 1, 1}, {1002, 2, 2}});
  TfrmSampleDelivery* w = OpenOn(this, doc, Open());
  w->fdsContents->SetRecNo(1);
  const QVariant line = w->fdsContents->FieldValue("ID");
  // With deleted documents hidden this search must fail. The document and line are then selected
  // again, so the toggle starts from a known position whatever the failed search did.
  EXPECT_FALSE(w->fdsHeaders->Locate("ID", gone));
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  w->fdsContents->SyncWithMaster();
  w->fdsContents->SetRecNo(1);

  w->btnShowDelClick();
  EXPECT_TRUE(w->ShowingDeleted());
  EXPECT_EQ(w->btnShowDel->toolTip(), QStringLiteral("Заховати видалені документи"));
  EXPECT_EQ(w->btnShowDel->property("ImageIndex").toInt(), 29);
  EXPECT_EQ(w->DocumentID(), doc);
  // Compared by ID, not by row number, because the question is whether the same line is still
  // current after the toggle.
  EXPECT_EQ(w->fdsContents->FieldValue("ID"), line);
  // FindRowOf fetches all the headers and gives -1 for a missing ID, so zero or more means the
  // deleted document is listed.
  EXPECT_GE(FindRowOf(w->fdsHeaders, gone), 0);

  w->btnShowDelClick();
  EXPECT_EQ(w->btnShowDel->toolTip(), QStringLiteral("Показати видалені документи"));
  EXPECT_EQ(w->btnShowDel->property("ImageIndex").toInt(), 30);
  EXPECT_EQ(w->DocumentID(), doc);
  EXPECT_EQ(w->fdsContents->FieldValue("ID"), line);
  EXPECT_LT(FindRowOf(w->fdsHeaders, gone), 0);
}

TEST_F(Documents, two_saves_within_one_second_stay_apart_in_the_history) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  w->ScanInput(QStringLiteral("2000000001001"));  // save 1..n: header, then a line with its totals
  const qint64 doc = w->DocumentID();
  // The scan may cause several saves, so the highest set number stands for the last of them.
  const QVariant firstSet =
      Scalar("select max(changeset_id) from h_docum where doc_id = :D", {{"D", doc}});
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "3");  // one more save, within the same second
  const QVariant secondSet =
      Scalar("select max(changeset_id) from h_docum where doc_id = :D", {{"D", doc}});
  // A null first set would differ from the second without proving anything, so its presence is
  // required before the two are compared.
  ASSERT_FALSE(firstSet.isNull());
  EXPECT_NE(firstSet, secondSet);
  // Each save's header state carries the lines that save wrote.
  EXPECT_EQ(Scalar("select list(cast(amount as integer)) from h_tovar where doc_id = :D and "
                   "changeset_id = :S",
                   {{"D", doc}, {"S", secondSet}})
                .toString(),
            QStringLiteral("3"));
  // The header state saved with the second set already has the new total: one line of amount 3
  // gives 3.
  EXPECT_EQ(Scalar("select doc_amount from h_docum where doc_id = :D and changeset_id = :S",
                   {{"D", doc}, {"S", secondSet}})
                .toDouble(),
            3.0);
  // The earlier set must still hold its own single line; the second save has neither replaced it
  // nor added to it.
  EXPECT_EQ(Scalar("select count(*) from h_tovar where doc_id = :D and changeset_id = :S",
                   {{"D", doc}, {"S", firstSet}})
                .toInt(),
            1);
}

TEST_F(Documents, document_counterparty_changes_to_suppliers_only) {
  TScriptedMessages messages;
  // An update or insert matched on ID can be repeated against the same database without a
  // duplicate key error.
  Exec(
      "update or insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (903, 'Buyer', "
      "'Покупець', 9) matching (ID)");
  Exec(
      "update or insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (904, 'Other supplier', "
      "'Інший', 2) matching (ID)");
  const int doc = MakeDelivery({{1001, 1, 1}});
  TfrmSampleDelivery* w = OpenOn(this, doc, Open());
  TCagentPick pick{903, 9};
  const KorvenaTest::TCagentPickerStandIn picker(
      [&](const TWindowContext&, int) { return std::optional<TCagentPick>(pick); });
  // Type 9 is outside the journal's condition of types 0, 2 and 5, so the choice is refused and
  // supplier 902 stays. Type 2, picked next, is allowed.
  Act([&] { w->btnSelCagentClick(); });
  EXPECT_EQ(messages.Texts(), QStringList{"Контрагента такого типу не можна вказати в документі."});
  EXPECT_EQ(Scalar("select ext_contragent from inc_delivery where id = :D", {{"D", doc}}).toInt(),
            902);

  pick = {904, 2};
  w->btnSelCagentClick();
  EXPECT_EQ(Scalar("select ext_contragent from inc_delivery where id = :D", {{"D", doc}}).toInt(),
            904);
  EXPECT_EQ(w->GetExtCagent(), 904);  // the list follows the document
  EXPECT_EQ(w->DocumentID(), doc);
}

// "Всі" stands for every counterparty: changing it opens no card (whose −1 would mean "new").
TEST_F(Documents, the_all_counterparties_row_has_no_card_to_change) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  // Records the ID passed to each card that opens, so an empty list proves that none did.
  QList<int> opened;
  const KorvenaTest::TCagentCardStandIn card([&](const TWindowContext&, int id, int) {
    opened << id;
    return std::optional<int>(id);
  });
  ASSERT_TRUE(w->fdsContragents->Locate("ID", -1));
  w->btnChangeContragentClick();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(messages.Texts(),
            QStringList{"Рядок \"Всі\" означає всіх контрагентів, його не можна змінити."});
  ASSERT_TRUE(w->fdsContragents->Locate("ID", 902));
  w->btnChangeContragentClick();
  EXPECT_EQ(opened, QList<int>{902}) << "a real counterparty's card still opens";
}

TEST_F(Documents, show_document_positions_on_a_large_document_fetching_one_page_of_lines) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({});
  // The loop runs inside the server, so 5,000 lines take one statement instead of 5,000 calls.
  Exec(QStringLiteral("execute block (D integer = :D) as declare i integer = 0; begin "
                      "while (i < 5000) do begin "
                      "insert into inc_deliverybody (delivery_id, tovar_id, amount, price) values "
                      "(:D, 1001, 1, 2); "
                      "i = i + 1; end end"),
       {{"D", doc}});
  // The window is opened by document type below, so type 1 has to be registered with its class
  // first.
  Main()->WindowRegistry().Register(
      DocWindowEntry<TfrmSampleDelivery>(1, "actSampleDelivery", {}, "Прихідні накладні"));
  auto* w = qobject_cast<TfrmSampleDelivery*>(Main()->OpenDocumentWindow(1, doc));
  ASSERT_NE(w, nullptr);
  // Lets queued events run, so that any fetching the grid has deferred is included in the row
  // count.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->DocumentID(), doc);
  EXPECT_EQ(w->GetExtCagent(), 902);
  // The period is expected to reach ten days to either side of the document date: 2 March gives 20
  // February to 12 March.
  EXPECT_EQ(w->StartDate(), QDate(2026, 2, 20));
  EXPECT_EQ(w->StopDate(), QDate(2026, 3, 12));
  ASSERT_TRUE(w->fdsContents->Active());
  QHeaderView* rows = w->edbContents->View()->verticalHeader();
  // Counts the rows that fit in the view plus one partly visible: 400 pixels at 20 per row give
  // 21. The lower bound of 1 prevents division by zero.
  const int shown =
      w->edbContents->View()->viewport()->height() / std::max(1, rows->defaultSectionSize()) + 1;
  // Allows the visible rows plus one page, because fetching goes by pages and may run past the
  // last visible row.
  EXPECT_LE(w->fdsContents->RecordCount(), shown + w->fdsContents->PageSize());
  EXPECT_FALSE(w->fdsContents->AllFetched());
  // The full total is there although the lines are not all fetched, so it cannot have been summed
  // from the loaded rows.
  EXPECT_EQ(w->fdsHeaders->FieldValue("AMOUNT").toDouble(), 5000.0);
}

TEST_F(Documents, the_header_navigator_adds_a_posted_document_with_its_defaults) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  const int before = Scalar("select count(*) from inc_delivery").toInt();
  w->dbnHeaders->Button(TDBNavigator::nbInsert)->click();
  // The row is in the table straight after the click, with no separate Post.
  EXPECT_EQ(Scalar("select count(*) from inc_delivery").toInt(), before + 1);
  const qint64 doc = w->DocumentID();
  ASSERT_GT(doc, 0);
  // Supplier 902 is the one Open selected and operator 71 the fixture's logged-in user. A default
  // left null would make the whole joined text null and fail the comparison.
  EXPECT_EQ(Scalar("select int_contragent || '/' || ext_contragent || '/' || operator || '/' || "
                   "doc_date || '/' || storage "
                   "from inc_delivery where id = :D",
                   {{"D", doc}})
                .toString(),
            QStringLiteral("901/902/71/2026-03-02/1"));
  EXPECT_TRUE(messages.Shown().empty());
}
