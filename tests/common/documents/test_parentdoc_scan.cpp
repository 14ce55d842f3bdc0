// Lines of the document window base: scanned goods codes, worker cards and serials, typed
// codes, numeric entry with the calculator and the change check on amounts.
#include <QHeaderView>

#include "doc_fixture.h"
#include "testpicker.h"

using namespace DocTest;

namespace {
using Scan = TDocTest;
using Typing = TDocTest;

// Queued ahead of a question to decline it. A question with no queued reply is answered Yes, and
// the duplicate test relies on that for its second line.
TMsgReply No() { return {TMsgAnswer::No, {}}; }
}  // namespace

// The scan is the one action of the test, so the header row, the line and the amount must all come
// from it. The supplier 902 and storage 1 are set nowhere here: they are what a new document
// starts with.
TEST_F(Scan, first_scan_creates_the_document_and_a_line_of_one_piece_in_edit_mode) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  // Guards the premise: with a header already present the scan could add its line there and the
  // creation would go untested.
  ASSERT_TRUE(w->fdsHeaders->IsEmpty());
  w->ScanInput(QStringLiteral("4820000000011"));
  // Read after the scan, because there is no document to ask about before it.
  const qint64 doc = w->DocumentID();
  ASSERT_GT(doc, 0);
  EXPECT_EQ(Scalar("select ext_contragent from inc_delivery where id = :D", {{"D", doc}}).toInt(),
            902);
  EXPECT_EQ(Scalar("select storage from inc_delivery where id = :D", {{"D", doc}}).toInt(), 1);
  ASSERT_EQ(LineCount(doc), 1);
  EXPECT_EQ(
      Scalar("select tovar_id from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toInt(),
      1002);
  // The line keeps the code exactly as it was scanned, next to the goods it was resolved to.
  EXPECT_EQ(Scalar("select ext_ean13 from inc_deliverybody where delivery_id = :D", {{"D", doc}})
                .toString(),
            "4820000000011");
  EXPECT_EQ(
      Scalar("select amount from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toDouble(),
      1.0);
  // The header shows the totals the database keeps.
  EXPECT_EQ(w->fdsHeaders->FieldValue("AMOUNT").toDouble(), 1.0);
  // Edit state with the cursor on AMOUNT lets the user type the real quantity over the 1 straight
  // after scanning.
  EXPECT_EQ(w->fdsContents->State(), TFbDataSetState::Edit);
  EXPECT_EQ(w->edbContents->CurrentField(), QStringLiteral("AMOUNT"));
  EXPECT_TRUE(messages.Shown().empty());
}

// Two checks share one document: codes beginning with 29 are refused outright, while goods already
// in the document raise a question whose answer decides between a second line and editing the
// first.
TEST_F(Scan, prefix_29_and_duplicates_are_checked_from_the_first_line_on) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  // The very first code of an empty document meets the refusal too.
  Act([&] { w->ScanInput(QStringLiteral("2912345678901")); });
  ASSERT_EQ(messages.Texts(),
            QStringList{"Коди що починаються на 29 не можна реєструвати як вхідні."});
  // The refused scan has already created the document: this same ID holds the line that the next
  // accepted scan adds.
  const qint64 doc = w->DocumentID();
  EXPECT_EQ(LineCount(doc), 0);

  // The first scan of goods 1003 raises no duplicate question. Its line is what the repeated scans
  // below run into.
  w->ScanInput(QStringLiteral("2000000001003"));
  // Drops the refusal recorded above, so that the next comparison sees the duplicate question
  // alone.
  messages.Clear();
  messages.Queue(No());
  w->ScanInput(QStringLiteral("2000000001003"));
  ASSERT_EQ(messages.Texts(),
            QStringList{"Товар 'Сир ''Голландський''' вже є в документі. Додати ще одну позицію?"});
  EXPECT_EQ(LineCount(doc), 1);  // No adds nothing and edits the line found
  EXPECT_EQ(w->fdsContents->State(), TFbDataSetState::Edit);
  EXPECT_EQ(w->fdsContents->FieldValue("TOVAR_ID").toInt(), 1003);

  messages.Clear();  // Yes (the default) adds a second line
  w->ScanInput(QStringLiteral("2000000001003"));
  EXPECT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(LineCount(doc), 2);
}

// One unknown code is scanned three times: with the picker cancelled, with goods picked, and once
// more when the code is known from the line just stored.
TEST_F(Scan, unknown_code_opens_the_picker_with_the_code_and_adds_nothing_when_cancelled) {
  TScriptedMessages messages;
  QStringList queries;
  // Empty stands for a cancelled picker. The lambda captures it by reference, so the assignment
  // further down changes what the next opening returns.
  std::optional<TGoodsPick> answer;
  const KorvenaTest::TGoodsPickerStandIn picker(
      [&](const TWindowContext&, const TGoodsPickRequest& r) {
        queries << r.QueryText;
        EXPECT_TRUE(r.AllowEdits);
        return answer;
      });
  TfrmSampleDelivery* w = Open();
  w->ScanInput(QStringLiteral("4820000009999"));
  // Cancelling still leaves a document behind, without lines; the picked goods later land under
  // this same ID.
  const qint64 doc = w->DocumentID();
  EXPECT_EQ(queries, QStringList{"4820000009999"});
  EXPECT_EQ(LineCount(doc), 0);
  // With no line added there is nothing to edit, unlike after a successful scan, which ends in
  // Edit.
  EXPECT_EQ(w->fdsContents->State(), TFbDataSetState::Browse);

  answer = TGoodsPick{.TovarID = 1001, .TovarCode = "2000000001001", .TovarName = "Молоко"};
  w->ScanInput(QStringLiteral("4820000009999"));
  ASSERT_EQ(LineCount(doc), 1);
  EXPECT_EQ(
      Scalar("select tovar_id from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toInt(),
      1001);
  // The supplier's code is kept; the next scan of it finds the goods without the picker.
  EXPECT_EQ(Scalar("select ext_ean13 from inc_deliverybody where delivery_id = :D", {{"D", doc}})
                .toString(),
            "4820000009999");
  // Emptied so that an empty list after the third scan proves the picker was not asked again.
  queries.clear();
  // Goods 1001 is in the document by now, so recognising the code leads to the duplicate question.
  // The question is therefore itself evidence that the code was resolved.
  messages.Queue(No());
  w->ScanInput(QStringLiteral("4820000009999"));
  EXPECT_TRUE(queries.isEmpty());
  EXPECT_EQ(messages.Texts().size(), 1);  // the duplicate question
}

// Goods 1001 is already a line here. In an open document its code would raise the duplicate
// question; in a committed one there must be neither a question nor a third line.
TEST_F(Scan, committed_document_only_moves_to_the_matching_line) {
  TScriptedMessages messages;
  // Each triple is goods, amount and price, so the document starts with two lines.
  const int doc = MakeDelivery({{1001, 2, 10}, {1002, 3, 5}});
  Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", doc}});
  TfrmSampleDelivery* w = Open();
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  // The scan works on the lines of the current header, so the lines dataset has to follow the
  // located document before the code is sent.
  w->fdsContents->SyncWithMaster();
  w->ScanInput(QStringLiteral("2000000001001"));
  EXPECT_EQ(LineCount(doc), 2);
  EXPECT_TRUE(messages.Shown().empty());
}

// The cases run one after another on the same document, so the committing one must stay last:
// every case before it expects the document to be still open.
TEST_F(Scan, worker_card_commits_after_the_question_in_that_workers_name_when_his_rights_allow) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  const int doc = MakeDelivery({{1001, 2, 10}});
  // The delivery is inserted after the window was opened, so the header list has to be read again
  // before Locate can find it.
  w->fdsHeaders->FullRefresh();
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  // Reads the table and not the window, so a case passes on what was really stored.
  auto committed = [&] {
    return Scalar("select commited from inc_delivery where id = :D", {{"D", doc}}).toInt();
  };

  // Shown lists the expected texts in order. An empty list means the card is ignored silently, as
  // for the type 4 worker, while an unknown card is reported.
  struct TCase {
    const char* Name;
    qint64 Card;
    TMsgAnswer Answer;
    QStringList Shown;
    int Committed;
  } cases[] = {
      {"type 4 worker: nothing", 5550003, TMsgAnswer::Yes, {}, 0},
      {"unknown card", 5559999, TMsgAnswer::Yes, {"Картку працівника не розпізнано."}, 0},
      {"answer No", 5550001, TMsgAnswer::No, {"Ви дійсно хочете провести документ?"}, 0},
      {"closing the box", 5550001, TMsgAnswer::Cancel, {"Ви дійсно хочете провести документ?"}, 0},
      {"manager may not commit",
       5550002,
       TMsgAnswer::Yes,
       {"Ви дійсно хочете провести документ?",
        "Працівник з правами менеджера не може проводити документи."},
       0},
      {"an administrator commits",
       5550001,
       TMsgAnswer::Yes,
       {"Ви дійсно хочете провести документ?"},
       1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    messages.Clear();
    // Set as the default and not queued, because the number of messages differs by case: none for
    // the type 4 worker, two for the manager, where the refusal follows the Yes.
    messages.SetDefault({c.Answer, {}});
    Act([&] { w->ScanDocumentCode(13, c.Card); });
    EXPECT_EQ(messages.Texts(), c.Shown);
    EXPECT_EQ(committed(), c.Committed);
  }
  // The operator belongs to card 5550001, used in the one case that commits.
  EXPECT_EQ(Scalar("select operator from inc_delivery where id = :D", {{"D", doc}}).toInt(), 71);
  // Committing an incoming delivery puts the line's 2 pieces into stock; the refused attempts
  // before it must not have added any.
  EXPECT_EQ(Stock("2000000001001"), 2.0);
}

// The text is not a goods code and is taken as a serial number. No line is current in the freshly
// opened window, so there is nothing to attach it to and the user is told to choose goods first.
TEST_F(Scan, serial_number_needs_a_current_line) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  Act([&] { w->ScanInput(QStringLiteral("SN-ABC-1")); });
  EXPECT_EQ(messages.Texts(), QStringList{"Виберіть товар перш ніж задавати серійний номер."});
}

TEST(TypedCode, only_short_digit_text_becomes_the_internal_code) {
  // Up to 10 digits are padded with zeros to 10 and put after 200: 1001 becomes 0000001001 and
  // then 2000000001001. Text that is longer or has other characters comes back unchanged, and
  // blanks become empty.
  const struct {
    const char* Typed;
    const char* Scanned;
  } cases[] = {
      {"", ""},  // clearing a cell scans nothing
      {"   ", ""},
      {"1001", "2000000001001"},
      {"0000000001", "2000000000001"},
      {"12345678901", "12345678901"},  // longer than 10: as typed
      {"AB12", "AB12"},                // short but not digits: as typed, never a serial
      {"4820000000011", "4820000000011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    EXPECT_EQ(TfrmParentDoc::ExpandTypedCode(QString::fromUtf8(c.Typed)),
              QString::fromUtf8(c.Scanned));
  }
}

TEST(NumericEntry, adds_signed_numbers_and_evaluates_expressions) {
  // Several cases write the decimal separator as a comma, as the program's locale does.
  ApplyProgramLocale();
  // A leading sign adds the number to Current, so -2,5 on 10 gives 7.5. Without a sign the text is
  // an expression and Current plays no part: 2*3 gives 6, not 16. A sign followed by an expression
  // is refused, since it could mean either.
  const struct {
    const char* Text;
    const char* Current;
    bool Ok;
    const char* Result;
    const char* Error;
  } cases[] = {
      {"+5", "10", true, "15", ""},
      {"-2,5", "10", true, "7.5", ""},
      {"-2.5", "10", true, "7.5", ""},
      {"2*3", "10", true, "6", ""},
      {"12,5*4+3", "0", true, "53", ""},
      {"+0,1", "0.2", true, "0.3", ""},  // exact, as a decimal sum is
      {"1,005*1", "0", true, "1.005", ""},
      {"+2*3", "10", false, "0",
       "Внутрішня помилка при розрахунку виразу \"+2*3\": після знаку має бути число"},
      {"", "10", false, "0", ""},  // nothing changes
      {"2*", "10", false, "0", "Внутрішня помилка при розрахунку виразу \"2*\": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TDecimal value;
    QString error;
    const QVariant current = QVariant::fromValue(TDecimal::Parse(QString::fromUtf8(c.Current)));
    EXPECT_EQ(
        TfrmParentDoc::EvaluateNumericEntry(QString::fromUtf8(c.Text), current, &value, &error),
        c.Ok);
    // The value is compared on success alone. Empty text also returns false but leaves the error
    // empty, which is how a caller tells "nothing to do" from a failed calculation.
    if (c.Ok) {
      EXPECT_EQ(value, TDecimal::Parse(QString::fromUtf8(c.Result)));
    } else {
      if (*c.Error) {
        // Compared by its beginning, because the evaluator's own explanation may follow, as for
        // the unfinished 2*.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Error))) << error.toStdString();
      } else {
        EXPECT_TRUE(error.isEmpty());
      }
    }
  }
}

// The same entry rules as above, now through the grid: what is typed has to pass the calculation
// and the change check and reach the database.
TEST_F(Typing, amounts_typed_into_the_grid_are_calculated_checked_and_saved) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 10, 2}});
  TfrmSampleDelivery* w = Open();
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  w->fdsContents->SyncWithMaster();
  // Queries the stored row, so a value that merely shows in the cell does not satisfy the test.
  auto amount = [&] {
    return Scalar("select amount from inc_deliverybody where delivery_id = :D", {{"D", doc}})
        .toDouble();
  };

  // The line starts at 10, so +5 gives 15. The 2*3 that follows replaces this with 6 and does not
  // build on it.
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "+5");
  EXPECT_EQ(amount(), 15.0);
  EXPECT_EQ(w->fdsHeaders->FieldValue("AMOUNT").toDouble(), 15.0);  // the header follows
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "2*3");
  EXPECT_EQ(amount(), 6.0);
  EXPECT_TRUE(messages.Shown().empty());

  TypeIntoCell(w->edbContents, 0, "AMOUNT", "+2*3");
  // A refused expression leaves the last good value, 6, in place.
  EXPECT_EQ(amount(), 6.0);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].startsWith("Внутрішня помилка при розрахунку виразу \"+2*3\""));

  // The change check: up to a million passes, more is asked about; No keeps the old value.
  messages.Clear();
  // The limit itself goes through without a question; the price below exceeds it by 0,01 and is
  // asked about.
  TypeIntoCell(w->edbContents, 0, "AMOUNT", "1000000");
  EXPECT_EQ(amount(), 1000000.0);
  EXPECT_TRUE(messages.Shown().empty());
  messages.Queue(No());
  TypeIntoCell(w->edbContents, 0, "PRICE", "1000000,01");
  EXPECT_EQ(messages.Texts(), QStringList{"Ціна справді має бути 1000000,01?"});
  // The price is still the 2 the document was made with.
  EXPECT_EQ(
      Scalar("select price from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toDouble(),
      2.0);
}

// Typing into a code column is a way to scan: the line typed into keeps its own code and the goods
// found get a line of their own.
TEST_F(Typing, codes_typed_into_a_line_become_scans_and_empty_text_does_nothing) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1002, 1, 5}});
  TfrmSampleDelivery* w = Open();
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  w->fdsContents->SyncWithMaster();

  TypeIntoCell(w->edbContents, 0, "EXT_EAN13", "");
  EXPECT_EQ(LineCount(doc), 1);
  // Expanded to 2000000001001 before it is scanned, as in the typed code table above.
  TypeIntoCell(w->edbContents, 0, "EXT_EAN13", "1001");  // the internal code of Молоко
  EXPECT_EQ(LineCount(doc), 2);
  EXPECT_EQ(
      Scalar("select count(*) from inc_deliverybody where delivery_id = :D and tovar_id = 1001",
             {{"D", doc}})
          .toInt(),
      1);
  // The typed text went to the scan, not into the line it was typed into.
  EXPECT_EQ(
      Scalar("select ext_ean13 from inc_deliverybody where delivery_id = :D and tovar_id = 1002",
             {{"D", doc}}),
      QVariant());

  // A supplier article: the goods it names is scanned and the line keeps the article.
  w->fdsContents->SetRecNo(0);
  // The article column is hidden by default: its user shows it first.
  w->edbContents->View()->horizontalHeader()->showSection(
      w->fdsContents->FieldIndex(QStringLiteral("TOVAR_EXTARTICLE")));
  TypeIntoCell(w->edbContents, 0, "TOVAR_EXTARTICLE", "ART-77");
  // The article leads to goods that are not in the document yet, so neither the picker nor the
  // duplicate question gets in the way and a third line appears.
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(LineCount(doc), 3);
  EXPECT_EQ(Scalar("select count(*) from inc_deliverybody where delivery_id = :D and "
                   "tovar_extarticle = 'ART-77'",
                   {{"D", doc}})
                .toInt(),
            1);
}

// Picked goods follow the same rules as scanned ones: one piece, the picker's code stored on the
// line, and a question when the goods are already there.
TEST_F(Scan, goods_from_the_picker_by_ctrl_i_get_one_piece_and_the_duplicate_question) {
  TScriptedMessages messages;
  int pickedFrom = 0;
  const KorvenaTest::TGoodsPickerStandIn picker(
      [&](const TWindowContext&, const TGoodsPickRequest& r) {
        pickedFrom = r.TovarID;
        return std::optional<TGoodsPick>(
            TGoodsPick{.TovarID = 1002, .TovarCode = "4820000000011", .TovarName = "Хліб"});
      });
  const int doc = MakeDelivery({{1001, 2, 10}});
  TfrmSampleDelivery* w = Open();
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  w->fdsContents->SyncWithMaster();
  w->edbContents->setFocus();
  // Sent to the grid's inner view, where the user's key presses arrive.
  QTest::keyClick(w->edbContents->View(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(pickedFrom, 1001);  // pre-positioned on the current line's goods
  ASSERT_EQ(LineCount(doc), 2);
  // Joining the amount to text shows its four stored decimals, hence 1.0000 for one piece.
  EXPECT_EQ(Scalar("select amount || ':' || ext_ean13 from inc_deliverybody where delivery_id = :D "
                   "and tovar_id = 1002",
                   {{"D", doc}})
                .toString(),
            QStringLiteral("1.0000:4820000000011"));
  EXPECT_TRUE(messages.Shown().empty());

  messages.Queue(No());
  w->btnSelectTovarClick();
  EXPECT_EQ(messages.Texts(),
            QStringList{"Товар 'Хліб' вже є в документі. Додати ще одну позицію?"});
  EXPECT_EQ(LineCount(doc), 2);
}
