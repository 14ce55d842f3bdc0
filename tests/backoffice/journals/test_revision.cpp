// The stock-taking journal on the real server: counting by scan, typed code and picker,
// commit and roll back with the differences booked, delete; the all-by-one mode; serial
// numbers; the stock figure of the revision's storage; preparing from the rests, the check
// against the books with its colours; parts; unknown codes.
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "d_codeslist.h"
#include "d_printlabels.h"
#include "dialogs/d_login.h"
#include "f_direvision.h"
#include "revpay_fixture.h"
#include "session/u_refcache.h"
#include "testpicker.h"

using namespace RevPayTest;

namespace {

// The codes have to belong to goods 1001 to 1003 in the test database: PutStock takes the IDs,
// while scans and TOVAR_CODE use the codes.
const QString kMilk = QStringLiteral("2000000001001");    // 1001 Молоко
const QString kBread = QStringLiteral("4820000000011");   // 1002 Хліб
const QString kCheese = QStringLiteral("2000000001003");  // 1003 Сир

// Opens the journal on a fresh revision and reads the lines back from int_revisionbody itself, so
// the checks see what was stored and not what the grid shows.
class Revision : public TRevPayTest {
 protected:
  // The journal with a new open revision of storage.
  TfrmDIRevision* OpenWithRevision(int storage, const QDate& date = {}) {
    TfrmDIRevision* w = OpenChild<TfrmDIRevision>();
    w->fdsHeaders->Append();  // posted at once with its defaults
    // Append has posted the row already, so it must be put into editing again before its fields
    // can be set.
    w->fdsHeaders->Edit();
    w->fdsHeaders->SetFieldValue("STORAGE", storage);
    w->fdsHeaders->SetFieldValue("DOC_NUMBER", QStringLiteral("Р-1"));
    // Without a valid date the revision keeps its default one; a log check below expects that to
    // be the test clock's day.
    if (date.isValid()) w->fdsHeaders->SetFieldValue("DOC_DATE", date);
    w->fdsHeaders->Post();
    // Brings the lines over to the new header, so that scans which follow land in this revision.
    w->fdsContents->SyncWithMaster();
    return w;
  }
  // Reads one column of the first live line with this code. When several lines share the code, the
  // lowest ID wins, so a test about repeated codes sees the first line here. The column name is
  // put into the SQL text because a parameter can stand for a value but not for a column.
  static QVariant Line(qint64 revision, const QString& code, const char* column) {
    return Scalar(QStringLiteral("select %1 from int_revisionbody where revision_id = :R and "
                                 "tovar_code = :C and deleted = 0 "
                                 "order by id rows 1")
                      .arg(QLatin1String(column)),
                  {{"R", revision}, {"C", code}});
  }
  // Counts live lines only; lines marked as deleted stay in the table and are left out.
  static int Lines(qint64 revision) {
    return Scalar("select count(*) from int_revisionbody where revision_id = :R and deleted = 0",
                  {{"R", revision}})
        .toInt();
  }
};

TEST_F(Revision, lines_by_scan_code_and_picker_commit_the_counted_stock_and_roll_back) {
  TScriptedMessages messages;
  // Each triple is goods ID, amount and purchase price: 5 milk at 10 and 3 bread at 4 in storage
  // 1. Cheese is left out on purpose for the checks, to be counted with nothing in the books.
  PutStock(1, {{1001, 5, 10}, {1002, 3, 4}});
  // Answers the goods picker with cheese. It is a named local so that it is still there when the
  // picker is called further down.
  const KorvenaTest::TGoodsPickerStandIn picker(
      [](const TWindowContext&, const TGoodsPickRequest&) {
        return std::optional<TGoodsPick>(
            TGoodsPick{.TovarID = 1003, .TovarCode = kCheese, .TovarName = "Сир"});
      });
  TfrmDIRevision* w = OpenWithRevision(1);
  const qint64 doc = w->DocumentID();

  // A scan starts a line without a count; the count is typed.
  w->ScanInput(kMilk);
  ASSERT_EQ(w->fdsContents->FieldValue("TOVAR_CODE").toString(), kMilk);
  // Null, not zero: a line that was scanned but not counted must differ from one counted as none.
  EXPECT_TRUE(w->fdsContents->FieldValue("AMOUNT").isNull());
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "4");
  // A code typed into the code column is a scan of it.
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "TOVAR_CODE", kBread);
  ASSERT_EQ(w->fdsContents->FieldValue("TOVAR_CODE").toString(), kBread);
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "2");
  w->btnSelectTovarClick();
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "1");
  ASSERT_EQ(Lines(doc), 3);
  EXPECT_EQ(Line(doc, kMilk, "amount").toDouble(), 4.0);
  EXPECT_EQ(Line(doc, kBread, "amount").toDouble(), 2.0);
  EXPECT_EQ(Line(doc, kCheese, "amount").toDouble(), 1.0);

  w->btnCommitDocClick();
  ASSERT_EQ(Scalar("select commited from int_revision where id = :D", {{"D", doc}}).toInt(), 1);
  // The storage holds what was counted; the offsets are what the commit booked.
  EXPECT_EQ(StockIn(1, kMilk), 4.0);
  EXPECT_EQ(StockIn(1, kBread), 2.0);
  EXPECT_EQ(StockIn(1, kCheese), 1.0);
  // The offset is the counted amount minus the booked one: milk 4 - 5 = -1, cheese 1 - 0 = 1.
  EXPECT_EQ(Line(doc, kMilk, "offset_amount").toDouble(), -1.0);
  EXPECT_EQ(Line(doc, kCheese, "offset_amount").toDouble(), 1.0);
  // DbErrorOf returns the database's error text, so a text that is not empty means the change was
  // refused: the lines of a committed revision are locked in the database itself.
  EXPECT_FALSE(
      DbErrorOf([&] {
        Exec("update VW_INT_REVISIONBODY set AMOUNT = 9 where REVISION_ID = :D", {{"D", doc}});
      }).isEmpty());

  // Rolling back restores the amounts from before the commit. It does so by removing the movements
  // booked for this document, not by booking opposite ones, as the count of zero in m_tovar shows.
  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select commited from int_revision where id = :D", {{"D", doc}}).toInt(), 0);
  EXPECT_EQ(StockIn(1, kMilk), 5.0);
  EXPECT_EQ(StockIn(1, kBread), 3.0);
  EXPECT_EQ(StockIn(1, kCheese), 0.0);
  EXPECT_EQ(Scalar("select count(*) from m_tovar where doc_type = 4 and doc_id = :D", {{"D", doc}})
                .toInt(),
            0);

  ProgramLoginDialog(KorvenaTest::LivingContext());
  // A manager's card confirms: the analyst only reads, in the database too.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->ScanDocumentCode(13, 5550002); }});
  // The deletion asks for a confirming login, so the answer to that dialog is set up before this
  // call.
  w->fdsHeaders->Delete();
  EXPECT_EQ(Scalar("select deleted from int_revision where id = :D", {{"D", doc}}).toInt(), 1);
  // The newest log row is the one this deletion wrote. It names the document by number, date and
  // ID.
  EXPECT_EQ(Scalar("select log_message from s_log order by id desc rows 1").toString(),
            QStringLiteral("Працівник видалив документ Інвентаризація NoР-1 від %1 (ID=%2)")
                .arg(TestClock().Now().date().toString("dd.MM.yyyy"))
                .arg(doc));
}

TEST_F(Revision, all_by_one_mode_adds_a_piece_per_scan_to_the_goods_line) {
  TScriptedMessages messages;
  TfrmDIRevision* w = OpenWithRevision(1);
  const qint64 doc = w->DocumentID();
  w->btnAllOneMode->click();
  ASSERT_TRUE(w->AllOneMode());
  // Three milk, one bread, one milk make two lines, with 4 and 1. The bread in between matters:
  // the last milk scan has to find its line again although another one is current.
  for (int i = 0; i < 3; ++i) w->ScanInput(kMilk);
  w->ScanInput(kBread);
  w->ScanInput(kMilk);
  EXPECT_EQ(Lines(doc), 2);
  EXPECT_EQ(Line(doc, kMilk, "amount").toDouble(), 4.0);
  EXPECT_EQ(Line(doc, kBread, "amount").toDouble(), 1.0);
  // A count typed over keeps counting from the typed figure.
  w->fdsContents->Locate("TOVAR_CODE", kMilk);
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "10");
  // 10 typed plus one scan gives 11, so the scan adds to the stored figure and keeps no count of
  // its own.
  w->ScanInput(kMilk);
  EXPECT_EQ(Line(doc, kMilk, "amount").toDouble(), 11.0);

  w->btnAllOneMode->click();
  w->ScanInput(kMilk);  // counting by typed quantity again: a line of its own
  EXPECT_EQ(Lines(doc), 3);
  EXPECT_TRUE(messages.Texts().isEmpty());
}

// Goes through the ways a serial finds its line: no goods at all, a fresh line, a line that
// already has a serial, a counted line, and serials stored for other goods. The line counts build
// up from step to step, so a new step has to go at the end or the later numbers change.
TEST_F(Revision, every_serial_gets_a_line_of_its_own_and_never_overwrites_another) {
  TScriptedMessages messages;
  // Makes SN-BREAD-1 a known serial of bread before the journal opens; the SN-MILK ones stay
  // unknown.
  Exec(
      "insert into c_eanserial (ean13, serial, doc_id, doc_type, pos_id) values (:C, 'SN-BREAD-1', "
      "1, 1, 1)",
      {{"C", kBread}});
  TfrmDIRevision* w = OpenWithRevision(1);
  const qint64 doc = w->DocumentID();
  // Gives code and amount of a serial's line as one text, such as the milk code followed by "
  // 1.0000". An amount of null reads as -1; without coalesce it would turn the whole text into
  // null and hide the code as well.
  auto serialLine = [&](const QString& serial) {
    return Scalar(
               "select tovar_code || ' ' || coalesce(amount, -1) from int_revisionbody where "
               "revision_id = :R and "
               "serial = :S and deleted = 0",
               {{"R", doc}, {"S", serial}})
        .toString();
  };
  // No line yet and a serial nobody knows: there are no goods to give it to.
  Act([&] { w->ScanInput(QStringLiteral("SN-NEW-0")); });
  EXPECT_EQ(messages.Texts(), QStringList{"Виберіть товар перш ніж задавати серійний номер."});
  EXPECT_EQ(Lines(doc), 0);

  w->ScanInput(kMilk);                        // a fresh milk line, not counted yet
  w->ScanInput(QStringLiteral("SN-MILK-1"));  // unknown serial: the goods in hand, that line
  // Still one line: the serial went onto the fresh milk line, whose empty amount became 1.
  EXPECT_EQ(Lines(doc), 1);
  EXPECT_EQ(serialLine("SN-MILK-1"), kMilk + " 1.0000");
  w->ScanInput(
      QStringLiteral("SN-MILK-2"));  // the current line has a serial: a new line, the first kept
  EXPECT_EQ(Lines(doc), 2);
  EXPECT_EQ(serialLine("SN-MILK-1"), kMilk + " 1.0000");
  EXPECT_EQ(serialLine("SN-MILK-2"), kMilk + " 1.0000");

  // A counted line without serial is not the serial's line either.
  w->ScanInput(kMilk);
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "5");
  w->ScanInput(QStringLiteral("SN-MILK-3"));
  // Two milk lines with serials, the line counted as 5, and a new one for SN-MILK-3. The next
  // check makes sure the counted line kept its 5 and got no serial.
  EXPECT_EQ(Lines(doc), 4);
  EXPECT_EQ(Scalar("select count(*) from int_revisionbody where revision_id = :R and amount = 5 "
                   "and serial is null",
                   {{"R", doc}})
                .toInt(),
            1);

  // A serial stored for other goods makes that goods' line.
  w->ScanInput(QStringLiteral("SN-BREAD-1"));
  EXPECT_EQ(serialLine("SN-BREAD-1"), kBread + " 1.0000");
  // Scanned again: its line becomes current, nothing else changes.
  w->fdsContents->First();
  w->ScanInput(QStringLiteral("SN-BREAD-1"));
  // Four milk lines and one for SN-BREAD-1; the second scan of that serial added none.
  EXPECT_EQ(Lines(doc), 5);
  // The cursor was moved to the first line before the scan, so this holds only if the scan brought
  // it back to the serial's line.
  EXPECT_EQ(w->fdsContents->FieldValue("SERIAL").toString(), QStringLiteral("SN-BREAD-1"));
  // A serial of a line a conversion made carries its goods code in CODE only.
  Exec(
      "insert into c_eanserial (ean13, code, serial, doc_id, doc_type, pos_id) values (null, :C, "
      "'SN-BREAD-2', 2, 1, 2)",
      {{"C", kBread}});
  // Puts a fresh milk line in hand, one that an unknown serial would take. SN-BREAD-2 is stored
  // for bread, so it has to go to bread all the same.
  w->ScanInput(kMilk);
  w->ScanInput(QStringLiteral("SN-BREAD-2"));
  EXPECT_EQ(serialLine("SN-BREAD-2"), kBread + " 1.0000");
}

TEST_F(Revision, the_stock_figure_is_the_revisions_storage) {
  TScriptedMessages messages;
  PutStock(1, {{1001, 5, 10}});
  // The two storages hold different amounts, 5 and 7, so the figure shown tells which of them was
  // asked. The revision is for storage 2 and must report 7, not 5 and not 12.
  PutStock(2, {{1001, 7, 10}});
  TfrmDIRevision* w = OpenWithRevision(2);
  w->ScanInput(kMilk);
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral("На даний момент на залишку є    7,000 одиниць товару 'Молоко'."));
  // Drops what is pending on the milk line before the next scan. Bread was put into neither
  // storage, so the answer changes to none in stock.
  w->fdsContents->Cancel();
  w->ScanInput(kBread);
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Товару немає на залишку."));
}

// Covers both directions: lines made from the stock, then counted lines checked against it. The
// dates matter, because preparing goes by the revision's day, while the check goes by the books as
// they are now.
TEST_F(Revision, prepared_from_the_rests_and_checked_against_the_books_with_coloured_offsets) {
  TScriptedMessages messages;
  PutStock(1, {{1001, 5, 10}, {1002, 3, 4}});
  PutStock(2, {{1003, 9, 1}});
  // Takes 3 bread out of storage 1, which uses up the 3 put in above, so bread is at zero until
  // the later delivery of 8.
  Exec(
      "insert into m_tovar (id, doc_type, doc_id, tovar_id, tovar_code, amount, snd_storage, "
      "date_op) "
      "values (gen_id(gen_m_tovar_id, 1), 99, 1, 1002, :C, 3, 1, '2026-03-01 12:00')",
      {{"C", kBread}});  // sold out
  PutStock(1, {{1002, 8, 4}},
           QDateTime(QDate(2026, 3, 3), QTime(8, 0)));  // booked after the revision's day
  TfrmDIRevision* w = OpenWithRevision(1);
  const qint64 first = w->DocumentID();
  w->btnGenerateRevisionClick();
  EXPECT_EQ(w->DocumentID(), first);  // the empty open revision is reused
  ASSERT_EQ(Lines(first), 1);         // nothing of storage 2, nothing sold out
  EXPECT_EQ(Line(first, kMilk, "amount").toDouble(), 5.0);
  EXPECT_EQ(Line(first, kMilk, "inc_price").toDouble(), 10.0);

  // Here the current revision has a line, so it is left as it is and a second one is made. The
  // first must still have its single line afterwards.
  w->btnGenerateRevisionClick();  // it has lines now: a new revision takes the rests
  EXPECT_NE(w->DocumentID(), first);
  EXPECT_EQ(Lines(w->DocumentID()), 1);
  EXPECT_EQ(Lines(first), 1);

  // Counted 3 of 5 milk, 3 cheese nobody had booked here.
  w->fdsHeaders->Locate("ID", first);
  // Goes back to the first revision and brings its lines along. Row 0 below is then its one line,
  // milk.
  w->fdsContents->SyncWithMaster();
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "3");
  const KorvenaTest::TGoodsPickerStandIn picker2(
      [](const TWindowContext&, const TGoodsPickRequest&) {
        return std::optional<TGoodsPick>(
            TGoodsPick{.TovarID = 1003, .TovarCode = kCheese, .TovarName = "Сир"});
      });
  w->btnSelectTovarClick();
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "3");
  w->btnCheckRevisionClick();
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  // The check counts against today's books; stock nobody counted gets a zero line.
  ASSERT_EQ(w->fdsContents->RecordCount(), 3);
  // Bread was not counted but the books now hold 8, so the check added a line for it with an
  // amount of 0, not null.
  EXPECT_EQ(Line(first, kBread, "amount").toDouble(), 0.0);
  QAbstractItemModel* model = w->edbContents->ViewModel();
  const int offsetColumn = w->fdsContents->FieldIndex("OFFSET_AMOUNT");
  // The offsets are counted minus booked: milk 3 - 5 = -2, bread 0 - 8 = -8, cheese 3 - 0 = 3.
  // Shortages are red; a surplus takes the highlight colour of the journal's own palette, so it is
  // read from the widget and not written as a constant.
  const struct {
    const char* Name;
    QString Code;
    double Offset;
    QColor Colour;
  } cases[] = {{"shortage", kMilk, -2, QColor(Qt::red)},
               {"not counted", kBread, -8, QColor(Qt::red)},
               {"surplus", kCheese, 3, w->palette().color(QPalette::Highlight)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The row is looked up by line ID, so the test does not depend on the order of the lines after
    // the check.
    const int row = DocTest::FindRowOf(w->fdsContents, Line(first, c.Code, "id").toLongLong());
    ASSERT_GE(row, 0);
    EXPECT_EQ(w->fdsContents->Value(row, offsetColumn).toDouble(), c.Offset);
    EXPECT_EQ(model->index(row, offsetColumn).data(Qt::ForegroundRole).value<QColor>(), c.Colour);
  }

  // A check the database refuses is told and re-reads nothing.
  Exec("update int_revision set storage = null where id = :D", {{"D", first}});
  w->btnCheckRevisionClick();
  // value(0) gives an empty string if no message came, so a missing message fails the comparison
  // instead of breaking the test.
  EXPECT_EQ(messages.Texts().value(0),
            QStringLiteral("Не вдалось провести звірку інвентаризації."));
}

// Works on the database alone, without the journal: rows go in through the views and
// CHECK_REVISION is called directly.
TEST_F(Revision, a_code_counted_on_several_lines_differs_from_the_books_only_by_its_total) {
  PutStock(1, {{1001, 5, 10}});
  struct TCase {
    const char* Name;
    QList<double> Counted;  // lines of the same code (parts, serials)
    // First is the offset expected on the first line of the code; Lack and Over are the sums
    // expected in the revision's header, with Lack below zero.
    double First, Lack, Over;
  };
  // The books hold 5. 3 + 2 = 5 differs by nothing. 3 + 1 = 4 is one short, so the offset is -1
  // and the lack -1 * 20 = -20. 4 + 1 + 1 = 6 is one over, worth 20. The worth comes from the
  // line's PRICE of 20, not from the 10 the stock was put in at.
  for (const TCase& c :
       {TCase{"all there", {3, 2}, 0, 0, 0}, TCase{"one short", {3, 1}, -1, -20, 0},
        TCase{"one over", {4, 1, 1}, 1, 0, 20}}) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own revision against the same 5 in stock. The expected figures hold only
    // if a check books nothing.
    const int doc = Scalar("select gen_id(GEN_INT_REVISION_ID, 1) from rdb$database").toInt();
    Exec(
        "insert into VW_INT_REVISION (ID, DOC_NUMBER, STORAGE, GIVEN_ONLY) values (:D, 'Р-2', 1, "
        "1)",
        {{"D", doc}});
    for (double counted : c.Counted)
      Exec(
          "insert into VW_INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE) "
          "values (:D, 1001, :C, :A, 20)",
          {{"D", doc}, {"C", kMilk}, {"A", counted}});
    Exec("execute procedure CHECK_REVISION (:D)", {{"D", doc}});
    EXPECT_EQ(Line(doc, kMilk, "offset_amount").toDouble(), c.First);
    // The sum over all lines equals the offset of the first, so the difference is not counted
    // again on the other lines of the code.
    EXPECT_EQ(Scalar("select sum(offset_amount) from int_revisionbody where revision_id = :D",
                     {{"D", doc}})
                  .toDouble(),
              c.First);
    EXPECT_EQ(Scalar("select lack_summ from int_revision where id = :D", {{"D", doc}}).toDouble(),
              c.Lack);
    EXPECT_EQ(Scalar("select over_summ from int_revision where id = :D", {{"D", doc}}).toDouble(),
              c.Over);
  }
}

TEST_F(Revision, a_new_part_is_chosen_new_lines_take_it_and_one_part_can_be_shown) {
  TScriptedMessages messages;
  TfrmDIRevision* w = OpenWithRevision(1);
  // Without parts the one-part box filters nothing.
  w->chbOnePart->click();
  EXPECT_TRUE(w->edbContents->ColumnFilter("REVISION_PART").isEmpty());
  // Switched off again, so that the lines scanned next are not hidden by the box.
  w->chbOnePart->click();

  // Made before any part exists. This line has to stay without a part when one is added later.
  w->ScanInput(kMilk);
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "1");
  // Scripts the input box: Ok with the name typed in. It has to be queued before the click, which
  // waits for the answer.
  messages.Queue({TMsgAnswer::Ok, QStringLiteral("Полиця 1")});
  w->btnAddPartClick();
  EXPECT_EQ(messages.Shown().back().Text, QStringLiteral("Введіть назву для нової частини"));
  EXPECT_EQ(messages.Shown().back().Caption, QStringLiteral("Нова частина"));
  ASSERT_EQ(w->cmbParts->count(), 1);
  EXPECT_EQ(w->cmbParts->currentText(), QStringLiteral("Полиця 1"));
  const int part = w->ChosenPart();
  // A cancelled input box must add no part, so the list stays at one.
  messages.Queue({TMsgAnswer::Cancel, {}});
  w->btnAddPartClick();
  EXPECT_EQ(w->cmbParts->count(), 1);

  w->ScanInput(kBread);
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "2");
  EXPECT_EQ(Line(w->DocumentID(), kBread, "revision_part").toInt(), part);
  EXPECT_TRUE(Line(w->DocumentID(), kMilk, "revision_part").isNull());
  // Counted in the view model, as the box filters what is shown: the bread line alone with it on,
  // since milk has no part, and both lines once it is off.
  w->chbOnePart->click();
  EXPECT_EQ(w->edbContents->ViewModel()->rowCount(), 1);
  w->chbOnePart->click();
  EXPECT_EQ(w->edbContents->ViewModel()->rowCount(), 2);
}

TEST_F(Revision, a_group_chosen_in_the_tree_narrows_the_lines_to_its_subtree) {
  TScriptedMessages messages;
  // The static is set up once per process, so repeating the test in the same run does not insert
  // the groups again. Cheese goes into the subgroup, milk into the parent, and bread into neither.
  static const std::pair<int, int> groups = [] {
    const int dairy = InsertGroup(QStringLiteral("Молочне"), 0);
    const int hard = InsertGroup(QStringLiteral("Тверді сири"), dairy);
    Exec("insert into c_grouptovar (group_id, tovar_id) values (:G, 1003)", {{"G", hard}});
    Exec("insert into c_grouptovar (group_id, tovar_id) values (:G, 1001)", {{"G", dairy}});
    return std::pair{dairy, hard};
  }();
  // The groups were written by plain SQL, past the program's cache, so it has to be reloaded
  // before the tree is built.
  Main()->RefCache()->ReloadGroups();
  TfrmDIRevision* w = OpenWithRevision(1);
  for (const QString& code : {kMilk, kBread, kCheese}) {
    w->ScanInput(code);
    TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "1");
  }
  w->BuildGroupsTree();
  // Selects a group in the tree and returns the codes of the lines left. Tree items are matched by
  // their text, so the group's name is first read by its ID; this relies on names being unique in
  // the tree. The events are run before reading, so that filtering queued by the selection is
  // done.
  auto choose = [&](int group) {
    for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
      if ((*it)->text(0) ==
          Scalar("select name from r_groups where id = :G", {{"G", group}}).toString())
        w->edbGroupTree->setCurrentItem(*it);
    QCoreApplication::processEvents();
    QStringList codes;
    for (int row = 0; row < w->fdsContents->RecordCount(); ++row)
      codes << w->fdsContents->Value(row, w->fdsContents->FieldIndex("TOVAR_CODE")).toString();
    return codes;
  };
  EXPECT_EQ(choose(groups.first), (QStringList{kMilk, kCheese}));  // the group and its subgroup
  // The subgroup leaves out milk, which belongs to its parent: the choice reaches down the tree
  // and not up.
  EXPECT_EQ(choose(groups.second), QStringList{kCheese});
  EXPECT_EQ(w->SelectedGroupID(), groups.second);
}

TEST_F(Revision, unknown_codes_are_kept_shown_by_ctrl_u_and_make_no_line) {
  TScriptedMessages messages;
  TfrmDIRevision* w = OpenWithRevision(1);
  w->ScanInput(QStringLiteral("4829999999999"));
  w->ScanInput(QStringLiteral("4828888888888"));
  EXPECT_EQ(Lines(w->DocumentID()), 0);
  QStringList shown;
  // Set up before the key is sent, because the dialog opens while the key press is being handled.
  // It is left by Cancel, which must keep the codes for the next time.
  OnNextDialog<TdlgCodesList>({[&](TdlgCodesList* d) {
    shown = d->CodesList();
    d->btnCancel->click();
  }});
  QTest::keyClick(w->edbContents->View(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(shown, (QStringList{"4829999999999", "4828888888888"}));
  EXPECT_EQ(w->UnknownCodes().size(), 2);  // kept until confirmed
  // The second time the dialog is confirmed with OK, and that empties the list of unknown codes.
  OnNextDialog<TdlgCodesList>({[](TdlgCodesList* d) { d->btnOK->click(); }});
  w->ShowUnknownCodes();
  EXPECT_TRUE(w->UnknownCodes().isEmpty());
}

TEST_F(Revision, a_label_is_reported_only_when_queued) {
  TScriptedMessages messages;
  TfrmDIRevision* w = OpenWithRevision(1);
  w->ScanInput(kMilk);
  // The amount has a fraction on purpose: 3.7 has to be offered as 3 labels, cut off and not
  // rounded to 4.
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "3,7");
  // Empties the print queue, so that the sum below counts this label job alone.
  Exec("delete from s_printing");
  OnNextDialog<TdlgPrintLabels>({[](TdlgPrintLabels* d) {
    EXPECT_EQ(d->TovarAmount(), 3);
    d->btnOK->click();
  }});
  w->btnAddLabelClick();
  EXPECT_EQ(Scalar("select sum(amount) from s_printing where tovar_code = :C and print_id = 1",
                   {{"C", kMilk}})
                .toInt(),
            3);
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("В чергу друку додано 3 шт етикеток ") + kMilk);
  // This time the code is taken out of the dialog before OK, so nothing can be queued. The journal
  // must say so instead of repeating the status text.
  OnNextDialog<TdlgPrintLabels>({[](TdlgPrintLabels* d) {
    d->SetTovarCode(QString());
    d->btnOK->click();
  }});
  w->btnAddLabelClick();
  // An exact comparison: the first, successful run showed no message box and reported only in the
  // status bar.
  EXPECT_EQ(messages.Texts(), QStringList{"Нічого не додано в чергу друку."});
}

}  // namespace
