// The incoming delivery's line commands: serial numbers by scan (single, runs and their
// bounds), the correction of a committed line by rights level, and the print-queue commands
// reporting what they queued.
#include "d_correctcloseddoc.h"
#include "d_printlabels.h"
#include "d_serials.h"
#include "dialogs/d_seloptions.h"
#include "journal_fixture.h"
#include "u_decimaledit.h"

using namespace JournalTest;

namespace {
using DeliveryLines = TJournalTest;

// Reads the stored serials straight from the table, so the cases do not rely on what the window
// shows. The order is by text and not by time of scanning: SN00012 comes before SN0001X.
QStringList Serials(int doc) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL("select serial from c_eanserial where doc_type = 1 and doc_id = :D order by serial");
  q.SetParam("D", doc);
  QStringList out;
  for (q.ExecQuery(); !q.Eof(); q.Next()) out << q.Field(0).Value().toString();
  q.Close();
  return out;
}
}  // namespace

// Two serials make a run if they are equally long, have at least five characters and agree in all
// but the last four. The last five must then be digits. So a run can be offered and still fail:
// Offered says whether the user is asked, Error that the numbers cannot be made.
TEST(SerialRun, is_offered_for_serials_of_one_shape_and_made_only_of_numeric_tails) {
  struct {
    const char* Previous;
    const char* Scanned;
    bool Offered;
    qint64 From, To;
    const char* Prefix;
    bool BadTail = false;
  } cases[] = {
      {"SN00015", "SN00012", true, 12, 15, "SN"},
      {"SN00012", "SN00015", true, 12, 15, "SN"},
      {"SN00015", "SN00015", true, 15, 15, "SN"},
      {"A19999", "A20001", false, 0, 0, ""},  // the text before the last four differs
      {"SN0001X", "SN00012", true, 0, 0, "", true},
      {"SN-0012", "SN-0015", true, 0, 0, "", true},  // a sign is no digit
      {"", "SN00012", false, 0, 0, ""},
      {"SN00012", "SN000123", false, 0, 0, ""},
      {"0012", "0015", false, 0, 0, ""},  // too short for a five-digit tail
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Previous) + " -> " + c.Scanned);
    const TSerialRun run =
        SerialRunBetween(QString::fromLatin1(c.Previous), QString::fromLatin1(c.Scanned));
    EXPECT_EQ(run.Offered, c.Offered);
    EXPECT_EQ(!run.Error.isEmpty(), c.BadTail);
    // A failed run counts 0 numbers, so code that loops over the count stores nothing.
    if (c.BadTail) EXPECT_EQ(run.Count(), 0);
    // The remaining columns have a meaning only for a run that can be made; in the other rows they
    // are fillers.
    if (!c.Offered || c.BadTail) continue;
    EXPECT_EQ(run.From, c.From);
    EXPECT_EQ(run.To, c.To);
    EXPECT_EQ(run.Prefix, QString::fromLatin1(c.Prefix));
    // A serial is put together again from the prefix and five digits with leading zeros: 12 with
    // "SN" gives SN00012. Without the padding the ends of the run would not match the scanned
    // texts.
    EXPECT_EQ(run.Serial(run.From), QString::fromLatin1(c.Prefix) +
                                        QStringLiteral("%1").arg(c.From, 5, 10, QLatin1Char('0')));
  }
}

TEST(Rights, only_administrators_and_developers_correct_committed_lines) {
  // Levels 3 and 4 are the only ones allowed. A higher number does not mean more rights, as 5 and
  // 6 are refused, so the check cannot be a simple "at least 3".
  const std::pair<int, bool> cases[] = {{1, false}, {2, false}, {3, true},
                                        {4, true},  {5, false}, {6, false}};
  for (const auto& [rights, allowed] : cases)
    EXPECT_EQ(MayCorrectCommittedLines(rights), allowed) << rights;
}

TEST_F(DeliveryLines, a_serial_run_stores_each_number_once_and_counts_what_was_stored) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  // The first scan is stored alone and remembered; it becomes one end of the run that the next
  // scan offers.
  w->ScanInput(QStringLiteral("SN00015"));
  EXPECT_TRUE(messages.Shown().empty()) << "nothing remembered yet: no question";
  EXPECT_EQ(w->PrevSerial(), QStringLiteral("SN00015"));
  w->ScanInput(QStringLiteral("SN00012"));  // Yes
  ASSERT_EQ(messages.Texts(), QStringList{"Попередній відсканований серійний номер 'SN00015'\n"
                                          "Щойно відсканований серійний номер 'SN00012'\n"
                                          "Ви хочете занести в базу всі проміжні серійні номери?"});
  // The scans came in falling order, 15 and then 12, and the run still covers both ends and the
  // two numbers between.
  EXPECT_EQ(Serials(doc), (QStringList{"SN00012", "SN00013", "SN00014", "SN00015"}));
  EXPECT_EQ(w->fdsContents->FieldValue("SERIALS").toInt(), 4);
  // Three and not four: SN00015 was already stored by the first scan, and the message counts only
  // new numbers.
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Занесено серійних номерів: 3"));

  // The same run again stores nothing new and the count stays what is stored.
  w->ScanInput(QStringLiteral("SN00013"));
  // Each number in reach is stored already, so the repeat adds no row, reports 0 and leaves the
  // line's own counter at 4.
  EXPECT_EQ(Serials(doc).size(), 4);
  EXPECT_EQ(w->fdsContents->FieldValue("SERIALS").toInt(), 4);
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Занесено серійних номерів: 0"));
}

// A would-be run whose tails are no numbers is asked about too: Yes stores nothing of it, No
// stores the scan alone.
TEST_F(DeliveryLines, a_run_with_a_tail_that_is_no_number_is_asked_and_stores_nothing_on_yes) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  // With nothing remembered there is no run to ask about, so even a serial that ends in a letter
  // is stored.
  w->ScanInput(QStringLiteral("SN0001X"));
  w->ScanInput(QStringLiteral("SN00012"));  // Yes
  EXPECT_EQ(messages.Texts(), QStringList{"Попередній відсканований серійний номер 'SN0001X'\n"
                                          "Щойно відсканований серійний номер 'SN00012'\n"
                                          "Ви хочете занести в базу всі проміжні серійні номери?"});
  EXPECT_EQ(Serials(doc), QStringList{"SN0001X"});
  // From here on questions are answered No. SN00012 was not stored by the Yes above, so now it
  // goes in as a new serial and is not refused as a repeat.
  messages.SetDefault({TMsgAnswer::No, {}});
  w->ScanInput(QStringLiteral("SN00012"));
  EXPECT_EQ(Serials(doc), (QStringList{"SN00012", "SN0001X"}));
}

TEST_F(DeliveryLines, single_serials_are_refused_twice_and_reported_on_the_status_line) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}, {1002, 1, 5}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  w->ScanInput(QStringLiteral("A19999"));
  w->ScanInput(QStringLiteral("A20001"));  // another shape: no question
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(Serials(doc), (QStringList{"A19999", "A20001"}));
  // A serial scanned twice in a row forms a run from itself to itself, so the question does come
  // up; it must be declined to reach the refusal of a single repeat.
  messages.SetDefault({TMsgAnswer::No, {}});
  w->ScanInput(QStringLiteral("A20001"));  // the run of one is declined; alone it is a repeat
  EXPECT_EQ(Serials(doc).size(), 2);
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Не вдалось додати серійний номер A20001"));
  EXPECT_EQ(w->fdsContents->FieldValue("SERIALS").toInt(), 2);

  // Another line forgets the remembered serial.
  w->fdsContents->SetRecNo(1);
  EXPECT_TRUE(w->PrevSerial().isEmpty());
}

TEST_F(DeliveryLines, a_run_beyond_the_bound_and_a_scan_without_a_line_store_nothing) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  w->ScanInput(QStringLiteral("SN00001"));
  messages.Clear();
  // From 1 to 9999 is 9,999 numbers, the widest run two equal beginnings allow and far above the
  // bound of 1000.
  w->ScanInput(QStringLiteral("SN09999"));  // Yes to a run of 9,999
  // First the question, then the refusal. The bound is checked after the Yes, and even the serial
  // just scanned is not stored.
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Texts().last(),
            QStringLiteral("У діапазоні 9999 серійних номерів, а за раз можна занести не більше "
                           "1000. Нічого не занесено."));
  EXPECT_EQ(Serials(doc), QStringList{"SN00001"});

  const int empty = MakeDelivery({}, QStringLiteral("N-2"));
  // The delivery was made behind the window's back, so the headers are read again before it can be
  // located. The lines must follow too, or the scan would meet the old delivery's line.
  w->fdsHeaders->SyncWithMaster();
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", empty));
  w->fdsContents->SyncWithMaster();
  messages.Clear();
  Act([&] { w->ScanInput(QStringLiteral("SN00002")); });
  EXPECT_EQ(messages.Texts(), QStringList{"Виберіть товар перш ніж задавати серійний номер."});
  // Counts the whole table and not one document: the single row is SN00001 from the first
  // delivery.
  EXPECT_EQ(Scalar("select count(*) from c_eanserial").toInt(), 1);
}

TEST_F(DeliveryLines, a_committed_line_is_corrected_only_by_an_administrator_or_developer) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 4, 10}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  auto line = [&] {
    return Scalar(
               "select amount || '/' || price || '/' || sell_price from inc_deliverybody where "
               "delivery_id = :D",
               {{"D", doc}})
        .toString();
  };
  // Kept as text from before the commit; after each refused attempt the line must still read
  // exactly like this.
  const QString original = line();

  // Not committed: nothing happens, no dialog.
  {
    // The counter shows that no dialog was opened at all, and not merely that one was cancelled.
    // The block keeps the watcher away from the dialogs that the loop below answers itself.
    int opened = 0;
    const auto watch = CancelEvery<TdlgCorrectClosedDoc>(&opened);
    w->CorrectClosedLine();
    EXPECT_EQ(opened, 0);
  }

  w->btnCommitDocClick();
  // The allowed card has to come last: the cases before it expect an untouched line, and its
  // correction changes the line for good.
  const struct {
    qint64 Card;
    bool Allowed;
  } cases[] = {{5550012, false}, {5550015, false}, {5550002, false}, {5550013, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Card);
    messages.Clear();
    // The same correction is entered for every card, and the confirming scan comes last. So the
    // refusal falls after the values are filled in, and they must be dropped.
    OnNextDialog<TdlgCorrectClosedDoc>({[&](TdlgCorrectClosedDoc* d) {
      EXPECT_EQ(d->Amount(), TDecimal::Parse("4.000"));
      d->edtAmount->selectAll();
      // The field is selected first, so the typing replaces the 4. The comma is accepted as
      // decimal separator and gives 2.5.
      QTest::keyClicks(d->edtAmount, "2,5");
      d->SetIncPrice(TDecimal::Parse("9.1234"));
      d->SetOutPrice(TDecimal::Parse("12.10"));
      d->SetReason(QStringLiteral("пересорт"));
      d->ScanDocumentCode(13, c.Card);
    }});
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
    if (!c.Allowed) {
      EXPECT_EQ(
          messages.Texts(),
          QStringList{
              "Виправляти рядки проведених накладних можуть лише адміністратор і розробник."});
      EXPECT_EQ(line(), original);
      continue;
    }
    // The dialog's scan is the only confirmation needed: an allowed card brings no further
    // message.
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(line(), QStringLiteral("2.5000/9.1234/12.1000"));
    EXPECT_EQ(
        Scalar("select note from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toString(),
        QStringLiteral(". Виправлено працівником Андрій Бондар по причині пересорт"));
    // The delivery is booked anew with the corrected line.
    EXPECT_EQ(Stock("2000000001001"), 2.5);
    // 2.5 × 9.1234 = 22.8085, rounded to 22.81 and negative because it is owed to the supplier.
    // The old debt of 40 must be replaced and not added to.
    EXPECT_EQ(Scalar("select summ from m_doccalcs where doc_type = 1 and doc_id = :D", {{"D", doc}})
                  .toDouble(),
              -22.81);
    EXPECT_EQ(w->fdsContents->FieldValue("AMOUNT").toDouble(), 2.5);
  }
}

TEST_F(DeliveryLines, queue_commands_report_what_they_queued) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 2.7, 10}, {1002, 0.5, 5}});
  TfrmDIDelivery* w = OpenDelivery(doc);
  auto choose = [](int item) {
    OnNextDialog<TdlgSelOptions>({[=](TdlgSelOptions* d) {
      d->SetSelectedOption(item);
      d->btnOKClick();
    }});
  };
  // Labels are queued for whole pieces only: 2.7 gives 2, while 0.5 gives none and no record,
  // hence one record for two lines.
  choose(3);  // labels of all goods: 0.5 of a piece has none
  w->btnPrintQueueClick();
  EXPECT_EQ(messages.Texts(), QStringList{"В чергу друку додано записів: 1."});
  EXPECT_EQ(
      Scalar("select tovar_code || ':' || print_id || ':' || amount from s_printing").toString(),
      QStringLiteral("2000000001001:1:2"));

  messages.Clear();
  choose(1);  // price tags of changed prices: none changed
  // The lines' selling prices and the newest price rows of both goods are all set to 0. With
  // nothing to tell them apart, no line counts as changed and no price tag is queued.
  Exec("update inc_deliverybody set sell_price = 0 where delivery_id = :D", {{"D", doc}});
  Exec(
      "insert into r_prices (id, tovar_code, sell_price) values (gen_id(gen_r_prices_id, 1), "
      "'2000000001001', 0)");
  Exec(
      "insert into r_prices (id, tovar_code, sell_price) values (gen_id(gen_r_prices_id, 1), "
      "'4820000000011', 0)");
  w->btnPrintQueueClick();
  EXPECT_EQ(messages.Texts(), QStringList{"Нічого не додано в чергу друку."});
  // The record of the first command is still there: a command that finds nothing to add does not
  // clear the queue either.
  EXPECT_EQ(Scalar("select count(*) from s_printing").toInt(), 1);

  // One line's labels through the labels dialog.
  messages.Clear();
  // The dialog starts with the current line's code and its amount in whole pieces, 2 of 2.7. It is
  // confirmed without changes.
  OnNextDialog<TdlgPrintLabels>({[](TdlgPrintLabels* d) {
    EXPECT_EQ(d->TovarCode(), QStringLiteral("2000000001001"));
    EXPECT_EQ(d->TovarAmount(), 2);
    d->btnOKClick();
  }});
  w->btnAddLabelClick();
  EXPECT_EQ(messages.Texts(), QStringList{"В чергу друку додано записів: 1."});
  // The same goods are queued a second time as a record of their own and are not merged with the
  // first one.
  EXPECT_EQ(Scalar("select count(*) from s_printing").toInt(), 2);
}

TEST_F(DeliveryLines, the_serials_column_opens_the_lines_serials_and_changed_prices_are_pink) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({{1001, 2, 10}, {1002, 1, 5}});
  // 1002 is to be sold for 14 while its newest price row says 12, which makes it the one line with
  // a changed price.
  Exec("update inc_deliverybody set sell_price = 14 where delivery_id = :D and tovar_id = 1002",
       {{"D", doc}});
  Exec(
      "insert into r_prices (id, tovar_code, sell_price) values (gen_id(gen_r_prices_id, 1), "
      "'4820000000011', 12)");
  TfrmDIDelivery* w = OpenDelivery(doc);
  ASSERT_TRUE(w->fdsContents->Locate("TOVAR_ID", 1002));
  // The dialog must get the ID of this line. With the document alone the serials could not be told
  // apart by line.
  const int pos = w->fdsContents->FieldValue("ID").toInt();
  OnNextDialog<TdlgSerials>({[&](TdlgSerials* d) {
    EXPECT_EQ(d->DocID(), doc);
    EXPECT_EQ(d->DocType(), 1);
    EXPECT_EQ(d->PosID(), pos);
    d->ScanOtherCode(QStringLiteral("K-1"));
    d->ScanOtherCode(QStringLiteral("K-2"));
    d->btnOKClick();
  }});
  w->SerialsButtonClick();
  // The two codes were stored by the dialog, not by the window, so a count of 2 proves that the
  // line was read again.
  EXPECT_EQ(w->fdsContents->FieldValue("SERIALS").toInt(), 2);  // the line is re-read

  // The line whose sell price differs from the newest one is painted.
  QAbstractItemModel* view = w->edbContents->ViewModel();
  const int name = w->fdsContents->FieldIndex("NAME");
  for (int row = 0; row < w->fdsContents->RecordCount(); ++row) {
    const bool changed =
        w->fdsContents->Value(row, w->fdsContents->FieldIndex("PRICE_CHANGED")).toInt() == 1;
    EXPECT_EQ(changed,
              w->fdsContents->Value(row, w->fdsContents->FieldIndex("TOVAR_ID")).toInt() == 1002);
    const QVariant background = view->index(row, name).data(Qt::BackgroundRole);
    // The comparison works both ways: a changed line must have the pink background, and an
    // unchanged one must not.
    EXPECT_EQ(changed, background.value<QColor>() == QColor(255, 182, 193)) << row;
  }
}
