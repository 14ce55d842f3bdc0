/*
 * Runs TFbDataSet and its Qt model against a live Firebird server. Two tables are created once for
 * the suite and emptied before each test, which works on its own connection. Tests change rows
 * through a dataset and compare its buffered rows with the stored ones, which ReadOther reads over
 * a separate connection, where only committed work shows.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "fbtestutil.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace {

class FbDataSet : public ::testing::Test {
 protected:
  // Nothing is dropped first, so the suite needs a database that does not hold these names yet.
  // The trigger makes LINES a value that the server computes and the dataset can learn only by
  // reading again.
  static void SetUpTestSuite() {
    auto db = FbTest::Connect();
    FbTest::Run(*db, {
                         "CREATE TABLE T_DOC (ID INTEGER NOT NULL PRIMARY KEY, DOC_NUMBER "
                         "VARCHAR(32), AMOUNT NUMERIC(15,3), "
                         "LINES INTEGER DEFAULT 0, NOTE BLOB SUB_TYPE 1, DOC_DATE DATE)",
                         "CREATE TABLE T_LINE (ID INTEGER NOT NULL PRIMARY KEY, DOC_ID INTEGER, "
                         "NAME VARCHAR(40), "
                         "PRICE NUMERIC(15,2))",
                         "CREATE GENERATOR GEN_T_DOC_ID",
                         "CREATE GENERATOR GEN_T_LINE_ID",
                         "CREATE TRIGGER T_LINE_AI FOR T_LINE AFTER INSERT AS BEGIN "
                         "UPDATE T_DOC SET LINES = LINES + 1 WHERE ID = NEW.DOC_ID; END",
                     });
  }

  void SetUp() override {
    db = FbTest::Connect();
    FbTest::Run(*db,
                {"DELETE FROM T_LINE", "DELETE FROM T_DOC", "SET GENERATOR GEN_T_LINE_ID TO 100"});
  }

  // LINES is selected but left out of the insert and update, so only the server changes it. Update
  // and delete find the row by :OLD_ID, the key before the edit, while the refresh uses :ID: after
  // a change from 7 to 107 it must look for 107.
  std::unique_ptr<TFbDataSet> Docs() {
    auto ds = std::make_unique<TFbDataSet>(db.get());
    ds->setObjectName("fdsHeaders");
    ds->SetSelectSQL("SELECT ID, DOC_NUMBER, AMOUNT, LINES, NOTE, DOC_DATE FROM T_DOC ORDER BY ID");
    ds->SetInsertSQL(
        "INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT, NOTE, DOC_DATE) "
        "VALUES (:ID, :DOC_NUMBER, :AMOUNT, :NOTE, :DOC_DATE)");
    ds->SetUpdateSQL(
        "UPDATE T_DOC SET ID = :ID, DOC_NUMBER = :DOC_NUMBER, AMOUNT = :AMOUNT, NOTE = :NOTE, "
        "DOC_DATE = :DOC_DATE WHERE ID = :OLD_ID");
    ds->SetDeleteSQL("DELETE FROM T_DOC WHERE ID = :OLD_ID");
    ds->SetRefreshSQL(
        "SELECT ID, DOC_NUMBER, AMOUNT, LINES, NOTE, DOC_DATE FROM T_DOC WHERE ID = :ID");
    ds->SetKeyField("ID");
    ds->SetGenerator("GEN_T_DOC_ID", TFbKeyTaking::OnNewRecord);
    return ds;
  }

  // Attaches anew for each call and returns the first column of the first row. The marker text
  // keeps a missing row apart from a NULL value.
  QVariant ReadOther(const QString& sql) {
    auto other = FbTest::Connect();
    TFbQuery q(other.get(), other->ReadTransaction());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant(QStringLiteral("<no row>")) : q.Field(0).Value();
  }

  std::unique_ptr<TFbDatabase> db;
};

TEST_F(FbDataSet, insert_edit_delete_are_committed_and_seen_elsewhere) {
  auto ds = Docs();
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  ds->Insert();
  const int id = ds->FieldByName("ID").AsInteger();
  EXPECT_GT(id, 0);
  ds->FieldByName("DOC_NUMBER").SetValue(QStringLiteral("№ 1/ґ"));
  ds->FieldByName("AMOUNT").SetValue(QStringLiteral("12,345"));
  ds->FieldByName("NOTE").SetValue(QStringLiteral("примітка"));
  ds->Post();
  EXPECT_EQ(ds->State(), TFbDataSetState::Browse);
  EXPECT_EQ(ReadOther(QString("SELECT DOC_NUMBER FROM T_DOC WHERE ID = %1").arg(id)),
            QVariant(QStringLiteral("№ 1/ґ")));
  EXPECT_EQ(ReadOther(QString("SELECT NOTE FROM T_DOC WHERE ID = %1").arg(id)),
            QVariant(QStringLiteral("примітка")));

  ds->Edit();
  ds->FieldByName("AMOUNT").SetValue(QVariant::fromValue(TDecimal::Parse("0.5")));
  ds->Post();
  EXPECT_EQ(ReadOther(QString("SELECT AMOUNT FROM T_DOC WHERE ID = %1").arg(id)).value<TDecimal>(),
            TDecimal::Parse("0.5"));

  // Changing the key itself: OLD_ID finds the row.
  ds->Edit();
  ds->FieldByName("ID").SetValue(id + 100);
  ds->Post();
  EXPECT_EQ(ReadOther(QString("SELECT COUNT(*) FROM T_DOC WHERE ID = %1").arg(id + 100)).toInt(),
            1);

  // The row is now stored under id + 100, so :OLD_ID must carry the key as last posted, not the
  // one first inserted.
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ReadOther("SELECT COUNT(*) FROM T_DOC").toInt(), 0);
  EXPECT_FALSE(db->WriteTransaction()->Active());
}

TEST_F(FbDataSet, failed_post_rolls_back_and_keeps_the_edit) {
  FbTest::Run(*db, {"INSERT INTO T_DOC (ID, DOC_NUMBER) VALUES (1, 'one')",
                    "INSERT INTO T_DOC (ID, DOC_NUMBER) VALUES (2, 'two')"});
  auto ds = Docs();
  int errors = 0;
  ds->OnPostError.Add([&](TFbDataSet&, const EFbError&) { ++errors; });
  ds->Open();
  ds->Locate("ID", 2);
  ds->Edit();
  ds->FieldByName("ID").SetValue(1);  // duplicate key
  // Only the server can find the duplicate, so the failure comes after the statement was sent.
  // Post must undo the write transaction, call OnPostError once and still let the exception out,
  // with the dataset left in Edit for a correction or a cancel.
  EXPECT_THROW(ds->Post(), EFbConstraint);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(ds->State(), TFbDataSetState::Edit);
  EXPECT_FALSE(db->WriteTransaction()->Active());
  // One character more than the column's 32: the length is checked as the value is set, before any
  // post.
  EXPECT_THROW(ds->FieldByName("DOC_NUMBER").SetValue(QString(33, 'x')), EFbConversion);
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(ds->FieldByName("DOC_NUMBER").AsString(), QStringLiteral("two"));
}

TEST_F(FbDataSet, refresh_reads_what_the_database_computed) {
  auto docs = Docs();
  docs->Open();
  docs->Insert();
  docs->Post();
  const int docId = docs->FieldByName("ID").AsInteger();
  EXPECT_EQ(docs->FieldByName("LINES").AsInteger(), 0);  // default read back after post
  // Execute commits on its own and the trigger raises the stored LINES from 0 to 1, but the
  // dataset keeps the row it fetched until Refresh().
  EXPECT_EQ(db->Execute("INSERT INTO T_LINE (ID, DOC_ID) VALUES (1, :D)", {{"D", docId}}).Ok(),
            true);
  EXPECT_EQ(docs->FieldByName("LINES").AsInteger(), 0);
  docs->Refresh();
  EXPECT_EQ(docs->FieldByName("LINES").AsInteger(), 1);
  // A row deleted elsewhere leaves the dataset on refresh.
  EXPECT_TRUE(db->Execute("DELETE FROM T_LINE").Ok());
  EXPECT_TRUE(db->Execute("DELETE FROM T_DOC").Ok());
  docs->Refresh();
  EXPECT_TRUE(docs->IsEmpty());
}

TEST_F(FbDataSet, a_detail_without_a_select_has_no_parameters_and_stays_closed) {
  FbTest::Run(*db, {"INSERT INTO T_DOC (ID) VALUES (1)", "INSERT INTO T_DOC (ID) VALUES (2)"});
  auto docs = Docs();
  TFbDataSet none(db.get());  // a document list without lines
  none.SetMaster(docs.get());
  EXPECT_FALSE(none.HasParam("MAS_ID"));
  docs->Open();
  // The move of the master and the explicit sync both concern a detail with no SQL to run; it must
  // stay closed without raising.
  docs->Next();
  none.SyncWithMaster();
  EXPECT_FALSE(none.Active());
}

TEST_F(FbDataSet, detail_follows_its_master) {
  FbTest::Run(*db, {"INSERT INTO T_DOC (ID) VALUES (1)", "INSERT INTO T_DOC (ID) VALUES (2)",
                    "INSERT INTO T_LINE (ID, DOC_ID, NAME) VALUES (1, 1, 'a')",
                    "INSERT INTO T_LINE (ID, DOC_ID, NAME) VALUES (2, 2, 'b')",
                    "INSERT INTO T_LINE (ID, DOC_ID, NAME) VALUES (3, 2, 'c')"});
  auto docs = Docs();
  TFbDataSet lines(db.get());
  lines.setObjectName("fdsContents");
  // Nothing here sets :MAS_ID; SetMaster makes the detail fill it from the master's current ID.
  // The insert uses it too, so a new line joins the current document without the caller setting
  // DOC_ID.
  lines.SetSelectSQL(
      "SELECT ID, DOC_ID, NAME, PRICE FROM T_LINE WHERE DOC_ID = :MAS_ID ORDER BY ID");
  lines.SetInsertSQL(
      "INSERT INTO T_LINE (ID, DOC_ID, NAME, PRICE) VALUES (:ID, :MAS_ID, :NAME, :PRICE)");
  lines.SetGenerator("GEN_T_LINE_ID", TFbKeyTaking::BeforePost);
  lines.SetKeyField("ID");
  lines.SetMaster(docs.get());
  int reloads = 0;
  lines.AfterOpen.Add([&](TFbDataSet&) { ++reloads; });
  docs->Open();
  lines.Open();
  EXPECT_EQ(lines.RecordCount(), 1);
  docs->Next();
  EXPECT_EQ(lines.RecordCount(), 2);
  EXPECT_EQ(lines.FieldByName("NAME").AsString(), QStringLiteral("b"));

  // A new line takes the master's key and its own generator value before post.
  lines.Append();
  lines.FieldByName("NAME").SetValue(QStringLiteral("d"));
  lines.FieldByName("PRICE").SetValue(QStringLiteral("9.99"));
  lines.Post();
  EXPECT_GT(lines.FieldByName("ID").AsInteger(), 0);
  EXPECT_EQ(ReadOther("SELECT COUNT(*) FROM T_LINE WHERE DOC_ID = 2").toInt(), 3);

  // With a delay, quick moves of the master reopen the detail once.
  lines.SetDetailDelay(30);
  reloads = 0;
  // The moves go to documents 1, 2 and 1. None reopens the detail straight away, since the delayed
  // reload needs the event loop, which first runs in WaitFor.
  docs->First();
  docs->Next();
  docs->First();
  EXPECT_EQ(reloads, 0);
  ASSERT_TRUE(FbTest::WaitFor([&] { return reloads > 0; }));
  // Gives a surplus reopening the chance to show before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(reloads, 1);
  // One line means document 1, where the moves ended; document 2 has three by now.
  EXPECT_EQ(lines.RecordCount(), 1);
  docs->Close();
  EXPECT_FALSE(lines.Active());
}

TEST_F(FbDataSet, locate_fetches_until_found) {
  QStringList inserts;
  for (int i = 1; i <= 30; ++i)
    inserts << QString("INSERT INTO T_DOC (ID, DOC_NUMBER) VALUES (%1, 'Док %1')").arg(i);
  FbTest::Run(*db, inserts);
  auto ds = Docs();
  ds->SetPageSize(5);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 5);
  // The flags ignore case and allow a partial match. Row 17 lies beyond the five rows fetched, so
  // Locate must read on through the fourth page.
  EXPECT_TRUE(ds->Locate("DOC_NUMBER", QStringLiteral("док 17"), {true, false}));
  EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 17);
  // The search starts from the first row again, although the current row is past the match. Text 3
  // must match the integer key and the second value the start of the number. RecNo counts from
  // zero, so ID 3 is row 2.
  EXPECT_TRUE(ds->Locate(QStringList{"ID", "DOC_NUMBER"},
                         QVariantList{QStringLiteral("3"), QStringLiteral("Док")}, {false, true}));
  EXPECT_EQ(ds->RecNo(), 2);
  // A miss is certain only after the last row, so this fetches everything, yet the current row
  // stays put.
  EXPECT_FALSE(ds->Locate("ID", 99));
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_TRUE(ds->AllFetched());
}

TEST_F(FbDataSet, keyset_paging_continues_after_the_last_row_of_each_full_cursor) {
  // CursorRows is what one run of the query returns, PageSize what the dataset fetches at a time.
  // With 20 rows and cursors of 5 the fourth cursor is full, so only a further, empty one shows
  // the end. A page of 12 draws on three cursors: 5, 5 and 2 rows.
  struct {
    const char* Name;
    int Rows, CursorRows, PageSize;
  } cases[] = {
      {"cursors end inside fetch pages", 23, 5, 4},
      {"rows a multiple of the cursor", 20, 5, 5},
      {"fewer rows than one cursor", 3, 5, 100},
      {"fetch pages larger than cursors", 23, 5, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QStringList inserts{"DELETE FROM T_DOC"};
    // Seven equal numbers first: a tie on the first key across a cursor's end.
    for (int i = 1; i <= c.Rows; ++i)
      inserts << QString("INSERT INTO T_DOC (ID, DOC_NUMBER) VALUES (%1, '%2')")
                     .arg(i)
                     .arg(i <= 7 ? "A" : "B");
    FbTest::Run(*db, inserts);
    TFbDataSet ds(db.get());
    // The first cursor ends at ID 5, inside the seven rows numbered A. The next run gets A and 5,
    // so rows 6 and 7 pass by ID and the B rows by number; a test on the number alone would skip 6
    // and 7. ORDER BY must list the same fields, in the same order, as the paging keys.
    ds.SetSelectSQL(
        "SELECT FIRST :PAGE_ROWS ID, DOC_NUMBER FROM T_DOC WHERE DOC_NUMBER >= :AFTER_DOC_NUMBER "
        "AND (DOC_NUMBER > :AFTER_DOC_NUMBER OR ID > :AFTER_ID) ORDER BY DOC_NUMBER, ID");
    ds.SetKeysetPaging(c.CursorRows, {"doc_number", "id"});
    ds.SetPageSize(c.PageSize);
    ds.SetParam("AFTER_DOC_NUMBER", "");
    ds.SetParam("AFTER_ID", -1);
    for (int opening = 0; opening < 2; ++opening) {  // a reopening starts from the caller's values
      ds.Open();
      EXPECT_EQ(ds.RecordCount(), std::min(c.Rows, c.PageSize));
      ds.FetchAll();
      ASSERT_EQ(ds.RecordCount(), c.Rows);
      // IDs rise in the query's order, so row r holds r + 1 and a skipped, repeated or misplaced
      // row shows.
      for (int r = 0; r < c.Rows; ++r) EXPECT_EQ(ds.Value(r, 0).toInt(), r + 1);
      ds.Close();
    }
  }
}

TEST_F(FbDataSet, update_of_modified_fields_only) {
  FbTest::Run(*db, {"INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT) VALUES (1, 'a', 1)"});
  auto ds = Docs();
  QStringList sent;
  // Records the SQL run on the write transaction. One entry is expected, so the rereading of the
  // row after the post must not appear here.
  db->WriteTransaction()->SetBeforeStatement(
      [&](const QString& sql, const TFbParamList&) { sent << sql; });
  ds->SetUpdateOnlyModified(true);
  ds->Open();
  // Meanwhile someone else changes the amount; our edit of the number must not undo it.
  EXPECT_TRUE(FbTest::Connect()->Execute("UPDATE T_DOC SET AMOUNT = 5").Ok());
  ds->Edit();
  ds->FieldByName("DOC_NUMBER").SetValue("b");
  ds->Post();
  ASSERT_EQ(sent.size(), 1);
  // Derived from the update in Docs(): the SET list shrinks to the changed field, the WHERE stays.
  EXPECT_EQ(sent[0],
            QStringLiteral("UPDATE T_DOC SET DOC_NUMBER = :DOC_NUMBER WHERE ID = :OLD_ID"));
  EXPECT_EQ(ReadOther("SELECT AMOUNT FROM T_DOC").value<TDecimal>(), TDecimal(5));
  EXPECT_EQ(ds->FieldByName("AMOUNT").AsDecimal(), TDecimal(5));  // refreshed after post
}

TEST_F(FbDataSet, display_formats_and_calculated_fields) {
  FbTest::Run(*db,
              {"INSERT INTO T_DOC (ID, AMOUNT, DOC_DATE) VALUES (1, 1234567.5, '2024-03-08')"});
  auto ds = Docs();
  // The function is given a row number, so it reads that row through Value() and not the current
  // one through FieldByName().
  ds->AddCalculatedField("DOUBLED", [](const TFbDataSet& d, int row) {
    return QVariant::fromValue(d.Value(row, d.FieldIndex("AMOUNT")).value<TDecimal>() *
                               TDecimal(2));
  });
  ds->Open();
  const int amount = ds->FieldIndex("AMOUNT");
  // Without a format the text has the column's three decimals, 1234567.500; the separator is
  // removed because it depends on the locale.
  EXPECT_EQ(ds->DisplayText(0, amount).remove(QLocale().decimalPoint()),
            QStringLiteral("1234567500"));
  // The comma asks for groups of three, shown with a space, while the decimal separator follows
  // the locale. In the next format # drops trailing zeros, so .500 becomes .5.
  ds->SetDisplayFormat("AMOUNT", "#,##0.00");
  EXPECT_EQ(ds->DisplayText(0, amount),
            QStringLiteral("1 234 567") + QLocale().decimalPoint() + "50");
  ds->SetDisplayFormat("AMOUNT", "0.###");
  EXPECT_EQ(ds->DisplayText(0, amount), QStringLiteral("1234567") + QLocale().decimalPoint() + "5");
  ds->SetDisplayFormat("DOC_DATE", "dd.MM.yyyy");
  EXPECT_EQ(ds->DisplayText(0, ds->FieldIndex("DOC_DATE")), QStringLiteral("08.03.2024"));
  EXPECT_EQ(ds->FieldValue("DOUBLED").value<TDecimal>(), TDecimal::Parse("2469135"));
}

TEST_F(FbDataSet, model_pages_edits_and_follows_the_dataset) {
  QStringList inserts;
  for (int i = 1; i <= 25; ++i)
    inserts << QString("INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT) VALUES (%1, 'N%1', %1)").arg(i);
  FbTest::Run(*db, inserts);
  auto ds = Docs();
  ds->SetPageSize(10);
  TFbDataSetModel model(ds.get());
  // Attached before Open(), so that the tester checks the model's signals through the opening,
  // paging, edits and removals below and aborts at the first breach.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ds->Open();
  EXPECT_EQ(model.rowCount(), 10);
  EXPECT_EQ(model.columnCount(), 6);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("DOC_NUMBER"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::UserRole).toString(),
            QStringLiteral("DOC_NUMBER"));
  EXPECT_TRUE(model.canFetchMore({}));
  model.fetchMore({});
  model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 25);
  EXPECT_FALSE(model.canFetchMore({}));
  EXPECT_EQ(model.data(model.index(4, 2), Qt::EditRole).value<TDecimal>(), TDecimal(5));
  EXPECT_FALSE(model.data(model.index(4, 4), Qt::EditRole).isValid());  // NULL note

  ASSERT_TRUE(model.setData(model.index(4, 1), QStringLiteral("змінено")));
  EXPECT_EQ(ReadOther("SELECT DOC_NUMBER FROM T_DOC WHERE ID = 5"),
            QVariant(QStringLiteral("змінено")));
  EXPECT_EQ(model.data(model.index(4, 1)).toString(), QStringLiteral("змінено"));

  QSignalSpy failed(&model, &TFbDataSetModel::PostFailed);
  // Unlike a failed Post() on the dataset, which stays in Edit, a refused setData cancels the
  // edit: it returns false, signals PostFailed and keeps key 5.
  EXPECT_FALSE(model.setData(model.index(4, 0), 6));  // duplicate key
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(ds->State(), TFbDataSetState::Browse);
  EXPECT_EQ(model.data(model.index(4, 0), Qt::EditRole).toInt(), 5);

  ds->SetRecNo(0);
  ds->Delete();
  EXPECT_EQ(model.rowCount(), 24);
  // A new row counts in the model before it is posted, and cancelling takes it out again.
  ds->Insert();
  EXPECT_EQ(model.rowCount(), 25);
  ds->Cancel();
  EXPECT_EQ(model.rowCount(), 24);
  ds->Close();
  EXPECT_EQ(model.rowCount(), 0);
  ds->Open();
  EXPECT_EQ(model.rowCount(), 10);
}

}  // namespace

namespace {

TEST_F(FbDataSet, rows_survive_the_end_of_the_read_transaction) {
  QStringList inserts;
  for (int i = 1; i <= 12; ++i) inserts << QString("INSERT INTO T_DOC (ID) VALUES (%1)").arg(i);
  FbTest::Run(*db, inserts);
  auto ds = Docs();
  ds->SetPageSize(5);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 5);
  db->ReadTransaction()->Commit();  // the cursor ends with it: the rest is fetched first
  // Seven rows were still on the server. The dataset has to take them before the commit ends the
  // cursor, after which Last() works on buffered rows alone.
  EXPECT_EQ(ds->RecordCount(), 12);
  EXPECT_TRUE(ds->AllFetched());
  ds->Last();
  EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 12);
}

TEST_F(FbDataSet, errors_name_the_raising_component) {
  QObject form;
  form.setObjectName("frmDIMove");
  // The second argument is the owner, whose object name becomes the prefix in RaiserName(). With
  // no generator set, nothing fills ID.
  TFbDataSet ds(db.get(), &form);
  ds.setObjectName("fdsContents");
  ds.SetSelectSQL("SELECT ID FROM T_DOC");
  ds.SetInsertSQL("INSERT INTO T_DOC (ID) VALUES (:ID)");
  ds.Open();
  ds.Insert();  // ID stays NULL: the server refuses it
  try {
    ds.Post();
    FAIL() << "no error";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.RaiserName(), QStringLiteral("frmDIMove.fdsContents"));
    EXPECT_FALSE(e.ServerMessage().isEmpty());
  }
  EXPECT_EQ(ds.State(), TFbDataSetState::Insert);
  ds.Cancel();
  EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(FbDataSet, execute_block_takes_parameters_in_its_header_only) {
  TFbQuery q(db.get());
  // The header's :N and :TXT are the caller's parameters; those in the body are the block's own
  // variables and must reach the server unchanged. Three rounds of the loop repeat the letter
  // three times.
  q.SetSQL(
      "EXECUTE BLOCK (N INTEGER = :N, TXT VARCHAR(10) = :TXT) RETURNS (S VARCHAR(40)) AS "
      "DECLARE I INTEGER = 0; BEGIN S = ''; WHILE (I < :N) DO BEGIN S = S || :TXT; I = I + 1; END "
      "SUSPEND; END");
  EXPECT_EQ(q.ParamNames(), QStringList({"N", "TXT"}));
  q.SetParam("N", 3);
  q.SetParam("TXT", QStringLiteral("є"));
  q.Open();
  EXPECT_EQ(q.FieldByName("S").AsString(), QStringLiteral("єєє"));
}

}  // namespace

namespace {

TEST_F(FbDataSet, local_sort_is_kept_on_reopen) {
  FbTest::Run(*db, {"INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT) VALUES (1, 'b', 2)",
                    "INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT) VALUES (2, 'a', 10)",
                    "INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT) VALUES (3, NULL, 2)",
                    "INSERT INTO T_DOC (ID, DOC_NUMBER, AMOUNT) VALUES (4, 'c', 2.5)"});
  auto ds = Docs();
  // Two of four rows are loaded, so Sort must fetch the rest first, or rows 3 and 4 would end up
  // out of place.
  ds->SetPageSize(2);
  ds->Open();
  ds->Locate("ID", 2);
  auto ids = [&] {
    QList<int> out;
    for (int r = 0; r < ds->RecordCount(); ++r) out << ds->Value(r, 0).toInt();
    return out;
  };
  // One descending flag per field. Amounts compare as numbers: as text, 2.5 would precede 10 in
  // falling order. The current row moves with its record, so ID 2 stays current.
  ds->Sort({"AMOUNT", "DOC_NUMBER"}, {true, false});
  EXPECT_EQ(ids(), QList<int>({2, 4, 3, 1}));  // 10, 2.5, then 2 with NULL before 'b'
  EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);
  // The query orders by ID, so the rows would return as 1, 2, 3, 4 unless the sort is applied
  // again.
  ds->FullRefresh();
  EXPECT_EQ(ids(), QList<int>({2, 4, 3, 1}));
  ds->Sort({"DOC_NUMBER"});
  EXPECT_EQ(ids(), QList<int>({3, 2, 1, 4}));
}

}  // namespace

namespace {

TEST_F(FbDataSet, cancel_restores_the_old_blob_contents) {
  struct Case {
    const char* name;
    QVariant stored;  // NOTE before the edit
    QVariant typed;   // NOTE set during the edit
  } cases[] = {
      {"text replaced", QStringLiteral("стара примітка"), QStringLiteral("нова")},
      {"text cleared", QStringLiteral("стара примітка"), QVariant()},
      {"null filled", QVariant(), QStringLiteral("нова")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FbTest::Run(*db, {"DELETE FROM T_DOC"});
    {
      TFbTransactionScope scope(*db->WriteTransaction());
      TFbQuery q(db.get());
      q.SetSQL("INSERT INTO T_DOC (ID, DOC_NUMBER, NOTE) VALUES (1, 'one', :NOTE)");
      q.SetParam("NOTE", c.stored);
      q.ExecQuery();
      scope.Commit();
    }
    auto ds = Docs();
    ds->Open();
    ds->Edit();
    ds->SetFieldValue("NOTE", c.typed);
    ds->SetFieldValue("DOC_NUMBER", QStringLiteral("changed"));
    EXPECT_EQ(ds->FieldValue("NOTE").isNull(), c.typed.isNull());
    ds->Cancel();
    // NULL and empty text give the same string, so the null state is compared on its own.
    EXPECT_EQ(ds->FieldValue("NOTE").isNull(), c.stored.isNull());
    EXPECT_EQ(ds->FieldValue("NOTE").toString(), c.stored.toString());
    EXPECT_EQ(ds->FieldValue("DOC_NUMBER").toString(), QStringLiteral("one"));
    // The restored contents are what a later post writes back.
    ds->Edit();
    // Only the number changes, but the update in Docs() writes NOTE as well, so a blob left over
    // from the cancelled edit would be stored here.
    ds->SetFieldValue("DOC_NUMBER", QStringLiteral("posted"));
    ds->Post();
    EXPECT_EQ(ReadOther("SELECT NOTE FROM T_DOC WHERE ID = 1").toString(), c.stored.toString());
  }
}

TEST_F(FbDataSet, hooks_of_several_layers_all_run_in_order) {
  auto ds = Docs();
  QStringList calls;
  bool refuse = false;
  // Hooks run in the order they were added, and values set in BeforePost go into the row being
  // posted. Add returns a handle, with which Remove later drops just that hook.
  ds->BeforePost.Add([&](TFbDataSet& d) {
    calls << "base";
    if (refuse) throw EAbort();
    d.SetFieldValue("DOC_NUMBER", QStringLiteral("from base"));
  });
  const int journal = ds->BeforePost.Add([&](TFbDataSet& d) {
    calls << "journal";
    d.SetFieldValue("AMOUNT", QVariant::fromValue(TDecimal::Parse("2.5")));
  });
  ds->AfterPost.Add([&](TFbDataSet&) { calls << "after"; });
  ds->Open();
  ds->Insert();
  ds->Post();
  EXPECT_EQ(calls, QStringList({"base", "journal", "after"}));
  EXPECT_EQ(ds->FieldValue("DOC_NUMBER").toString(), QStringLiteral("from base"));
  EXPECT_EQ(ds->FieldValue("AMOUNT").value<TDecimal>(), TDecimal::Parse("2.5"));

  // A refusal by the first stops the rest and the post; the row stays in its edit.
  calls.clear();
  refuse = true;
  ds->Edit();
  ds->SetFieldValue("DOC_NUMBER", QStringLiteral("typed"));
  // EAbort passes through Post() to the caller, and neither the journal hook nor AfterPost may
  // run.
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_EQ(calls, QStringList({"base"}));
  EXPECT_EQ(ds->State(), TFbDataSetState::Edit);
  ds->Cancel();

  calls.clear();
  refuse = false;
  ds->BeforePost.Remove(journal);
  ds->Edit();
  ds->SetFieldValue("DOC_NUMBER", QStringLiteral("typed"));
  ds->Post();
  EXPECT_EQ(calls, QStringList({"base", "after"}));
}

}  // namespace
