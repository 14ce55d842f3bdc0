// The goods reference against the real server: the subtree list, grid edits and archiving, a new
// goods item shown at once, the bulk rename and its undo script applied back, and moves between
// groups in one transaction with a failure injected, each kind of refusal told as a failure;
// the card's tag buttons, clicked, act on their own row's tag.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "core/u_logger.h"
#include "d_findreplace.h"
#include "f_tovar.h"
#include "goods/d_addtovar.h"
#include "groups/d_selonegroup.h"
#include "refs_fixture.h"
#include "tags/d_tagvalues.h"
#include "testdatabase.h"
#include "testgrid.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_tovarrename.h"
#include "widgets/u_messages.h"

using namespace RefsTest;
using KorvenaTest::OnNextDialog;

namespace {

// Runs during static initialization, so the environment is registered before the test runner
// starts. Googletest takes ownership of the pointer and deletes it, so nothing here may delete it;
// the variable exists to give the call a place at namespace scope.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TRefsEnvironment);

// Finds the tree item by the group id held in its UserRole data and makes it current. An id that
// is not in the tree changes nothing, and the sync below then runs for the item that was current
// before.
void ShowGroup(TfrmRTovar* w, int group) {
  for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == group) w->edbGroupTree->setCurrentItem(*it);
  // The list is brought in step by a direct call, so the caller can read it on the next line
  // whatever the tree's own signals do.
  w->SyncWithTree();
}

QList<int> Listed(TfrmRTovar* w) { return Ids(w->fdsGroupTovar, QStringLiteral("TOVAR_ID")); }

// Asks the database and not the window's list, so it shows what a move or a new card really
// stored. The order by lets callers compare with a literal list; goods without a group give an
// empty list.
QList<int> LinksOf(int tovar) {
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(
      QStringLiteral("select GROUP_ID from C_GROUPTOVAR where TOVAR_ID = :T order by GROUP_ID"));
  q.SetParam(QStringLiteral("T"), tovar);
  QList<int> groups;
  for (q.ExecQuery(); !q.Eof(); q.Next()) groups << q.Value(QStringLiteral("GROUP_ID")).toInt();
  return groups;
}

QString NameOf(int tovar) {
  return Scalar(QStringLiteral("select NAME from R_TOVAR where ID = :ID"), {{"ID", tovar}})
      .toString();
}

// Closes what is open and empties the message record first, so that Texts() later holds what this
// window caused. A missing window is recorded with EXPECT and still returned, because ASSERT
// cannot be used in a function that returns a value; callers therefore assert the pointer again
// before using it.
TfrmRTovar* OpenTovar() {
  CloseAll();
  Messages()->Clear();
  auto* w = OpenFromMenu<TfrmRTovar>("mniRefTovar");
  EXPECT_NE(w, nullptr);
  return w;
}

class GoodsReference : public ::testing::Test {
 protected:
  // Googletest also runs this after a fatal ASSERT has left the test body, so a window of a
  // stopped test does not stay open for the next one.
  void TearDown() override { CloseAll(); }
};

}  // namespace

TEST(TovarRename, replacement_question_and_undo_lines) {
  // The first row needs both occurrences replaced. The second and third differ in IgnoreCase
  // alone: "СІК" leaves "сік яблучний" as it is, then matches it. In the last row the search text
  // includes its leading space, so an empty replacement leaves no space at the end of the name.
  const struct {
    const char* Name;
    const char* Find;
    const char* Replace;
    bool IgnoreCase;
    const char* Expected;
  } cases[] = {
      {"Сік Сік", "Сік", "Нектар", false, "Нектар Нектар"},
      {"сік яблучний", "СІК", "Нектар", false, "сік яблучний"},
      {"сік яблучний", "СІК", "Нектар", true, "Нектар яблучний"},
      {"Сік яблучний 1л", " 1л", "", false, "Сік яблучний"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TovarRename::Replace(QString::fromUtf8(c.Name), QString::fromUtf8(c.Find),
                                   QString::fromUtf8(c.Replace), c.IgnoreCase),
              QString::fromUtf8(c.Expected));
  }
  // Quotes inside the texts are doubled in the question, so Нек'тар is shown as 'Нек''тар' and the
  // end of each text stays clear.
  EXPECT_EQ(TovarRename::Question(3, "Сік", "Нек'тар"),
            QStringLiteral("У 3 товар(ах) буде замінено 'Сік' на 'Нек''тар'. Продовжити?"));
  // An empty replacement selects another sentence, which speaks of removing the text and names the
  // search text alone.
  EXPECT_EQ(TovarRename::Question(2, " 1л", ""),
            QStringLiteral("Із 2 товар(ів) буде видалено текст ' 1л'. Продовжити?"));
  // The new name goes into a comment line and the old one into the update that puts it back. The
  // old name's quotes must be doubled, or the SQL literal would end at the first quote inside 'Сік
  // ''Сад'''.
  EXPECT_EQ(TovarRename::UndoLines(7, "Сік 'Сад'", "Нектар"),
            (QStringList{"-- Нектар", "update r_tovar set name = 'Сік ''Сад''' where id = 7;"}));
}

TEST(TovarRename, two_scripts_of_one_second_get_two_files_in_cp1251_with_crlf) {
  QTemporaryDir dir;
  // A fixed moment with one-digit parts, so the expected file names also show the zero padding:
  // hour 5, minute 6 and second 7 become 050607.
  const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
  // Both scripts get the same folder and moment. The second has to take the suffix _2; sharing the
  // name would mix or overwrite the undo lines of two renames.
  TUndoScript first(dir.path(), moment), second(dir.path(), moment);
  QString error;
  ASSERT_TRUE(first.Append({"-- Нове", "update r_tovar set name = 'Старе' where id = 1;"}, &error))
      << error.toStdString();
  ASSERT_TRUE(second.Append({"-- x"}, &error)) << error.toStdString();
  EXPECT_EQ(first.FileName(), QStringLiteral("undorename_20260304_050607.sql"));
  EXPECT_EQ(second.FileName(), QStringLiteral("undorename_20260304_050607_2.sql"));
  // Opened without the Text flag, because Qt would then turn each CRLF into LF and the byte
  // comparison could not see the line ends.
  QFile f(first.FilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(),
            ToCp1251("-- Нове\r\nupdate r_tovar set name = 'Старе' where id = 1;\r\n"));

  // Neither the folder nor its parent exists. The append has to say so by returning false and
  // filling the error text, since a caller that went on would rename goods with no way back.
  TUndoScript nowhere(dir.path() + "/missing/folder", moment);
  EXPECT_FALSE(nowhere.Append({"-- x"}, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(GoodsReference, lists_a_groups_subtree_once_and_never_goods_without_a_group) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Довідник товарів"));
  EXPECT_EQ(w->DocumentType(), 60);
  // Group 501 also lists 601 and 604, the goods of its subgroup 502. Item 604 is linked to both
  // 501 and 502 and still has to come once. Group 0 gives the goods of the whole tree, and 605 is
  // in none of the expected lists.
  const struct {
    int Group;
    QList<int> Expected;
  } cases[] = {{0, {606, 602, 603, 601, 604, 607}},
               {501, {606, 602, 601, 604, 607}},
               {502, {601, 604}},
               {503, {603}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Group);
    ShowGroup(w, c.Group);
    QList<int> listed = Listed(w);
    // Both sides are sorted, so the order of the list does not matter here. A row listed twice
    // would still fail, because the two lists would differ in length.
    std::sort(listed.begin(), listed.end());
    QList<int> expected = c.Expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }
  // The loop ended on group 503, so 501 is chosen again before its caption is checked.
  ShowGroup(w, 501);
  EXPECT_EQ(w->lblCategoryName->text(), QStringLiteral("Напої"));
}

TEST_F(GoodsReference, grid_edits_store_empty_texts_as_null_and_delete_archives_the_row_in_place) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  ShowGroup(w, 503);
  // The cursor must stand on 603 first: the next call takes the grid row from RecNo(), and the
  // delete button further down acts on the current row.
  ASSERT_TRUE(w->fdsGroupTovar->Locate("TOVAR_ID", 603));
  KorvenaTest::TypeIntoCell(w->edbGroupTovar, w->fdsGroupTovar->RecNo(), "TOVAR_SECNAME",
                            QStringLiteral("Столова"));
  EXPECT_EQ(Scalar("select SEC_NAME from R_TOVAR where ID = 603").toString(),
            QStringLiteral("Столова"));
  w->fdsGroupTovar->Edit();
  // QString("") is empty but not null, so a NULL in the table shows that the empty text was turned
  // into NULL on its way there.
  w->fdsGroupTovar->SetFieldValue("TOVAR_SECNAME", QString(""));
  w->fdsGroupTovar->Post();
  EXPECT_TRUE(Scalar("select SEC_NAME from R_TOVAR where ID = 603").isNull());

  Messages()->Clear();
  // The second round deletes a row that is already archived. It must stay at TTYPE 3 and remain
  // the current row, just as after the first round.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    w->btnDeleteTovar->click();
    EXPECT_EQ(Scalar("select TTYPE from R_TOVAR where ID = 603").toInt(), 3);
    EXPECT_EQ(w->fdsGroupTovar->FieldValue("TOVAR_ID").toInt(), 603)
        << "the archived row stays listed";
    EXPECT_EQ(w->fdsGroupTovar->FieldValue("TTYPE").toInt(), 3);
  }
  // value(0) gives an empty string when no message was shown, so a missing question fails the
  // comparison and does not index past the end.
  EXPECT_EQ(Texts().value(0), QStringLiteral("Ви справді хочете видалити товар з бази даних?"));
  // The tests share one database, and others look for 603 among the listed goods, so its type is
  // put back by hand.
  Exec("update R_TOVAR set TTYPE = 1 where ID = 603");
}

TEST_F(GoodsReference, a_new_goods_item_from_the_card_appears_at_once_in_the_group_shown) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  ShowGroup(w, 503);
  // The handler is registered before the click because the click opens the card. The lines after
  // the click already read the new row, so the whole dialog has to run inside it.
  OnNextDialog<TdlgAddTovar>({[](TdlgAddTovar* d) {
    d->edeName->setText(QStringLiteral("Буряк"));
    d->btnOK->click();
  }});
  w->btnNewTovar->click();
  const int id = w->fdsGroupTovar->FieldValue("TOVAR_ID").toInt();
  // The goods these tests name have ids in the 600s, so a value over 1000 means a newly issued id.
  // An empty field would read as 0 and fail too.
  EXPECT_GT(id, 1000);
  EXPECT_EQ(w->fdsGroupTovar->FieldValue("TOVAR_NAME").toString(), QStringLiteral("Буряк"))
      << "positioned on it";
  // The card was given no group, so the single link to 503 must come from the group shown when the
  // button was clicked.
  EXPECT_EQ(LinksOf(id), QList<int>{503});
}

namespace {

// The button with text in the row of tag tagId on a goods card's tag tab.
QToolButton* TagRowButton(TdlgAddTovar* card, int tagId, const char* text) {
  // Buttons carry no tag id themselves. Each candidate is followed through its LinkedControl
  // property to the row's input, whose Tag property holds the id; buttons without such a link are
  // passed over. The text then tells the buttons of one row apart.
  for (QToolButton* b : card->pnlTags->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    const QObject* input = b->property("LinkedControl").value<QObject*>();
    if (input && input->property("Tag").toInt() == tagId && b->text() == QLatin1String(text))
      return b;
  }
  // Records the failure without leaving the test, as ASSERT does not compile in a function with a
  // result. Callers check for null before they click, and the card's later steps can still run and
  // close it.
  ADD_FAILURE() << "no button " << text << " in the row of tag " << tagId;
  return nullptr;
}

// Collects the ids from the Tag property of the tab's direct children. A widget without that
// property reads as 0, and the limit of 9701, the lowest id the test below inserts, leaves out
// such widgets as well as tags with smaller ids.
QList<int> TagRowsShown(TdlgAddTovar* card) {
  QList<int> tags;
  for (QWidget* input : card->pnlTags->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (const int tag = input->property("Tag").toInt(); tag >= 9701) tags << tag;
  std::sort(tags.begin(), tags.end());
  return tags;
}

}  // namespace

TEST_F(GoodsReference, the_cards_tag_buttons_clicked_act_on_their_own_rows_tag) {
  // Two rows with a "-" each: a click must reach the tag of the row it sits in.
  for (const char* sql :
       {"update or insert into TAG_NAMES (ID, NAME, TTYPE) values (9701, 'Сорт', 1) matching (ID)",
        "update or insert into TAG_NAMES (ID, NAME, TTYPE) values (9702, 'Примітка', 5) matching "
        "(ID)",
        "update or insert into CR_GROUP_TAGS (GROUP_ID, TAG_ID) values (503, 9701) matching "
        "(GROUP_ID, TAG_ID)",
        "update or insert into CR_GROUP_TAGS (GROUP_ID, TAG_ID) values (503, 9702) matching "
        "(GROUP_ID, TAG_ID)"})
    Exec(QString::fromUtf8(sql));
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  ShowGroup(w, 503);
  ASSERT_TRUE(w->fdsGroupTovar->Locate(QStringLiteral("TOVAR_ID"), 603));
  // Filled inside the dialog steps and compared after the card has closed. If the values dialog
  // does not open, this stays 0 and the comparison with 9701 fails.
  int valuesAsked = 0;
  QList<int> before, after;
  OnNextDialog<TdlgAddTovar>({
      [&](TdlgAddTovar* d) {
        // The tags page is brought to the front first, because simulated mouse clicks need buttons
        // that are on show.
        d->pgcMain->setCurrentWidget(d->pgcMain->findChild<QWidget*>(QStringLiteral("tshTags")));
        before = TagRowsShown(d);
        // Registered inside the card's first step and before the click, since it is that click
        // which opens the second dialog. The dialog's TagID tells which row the click reached, and
        // cancelling it leaves the tag's values alone.
        OnNextDialog<TdlgTagValues>({[&](TdlgTagValues* v) {
          valuesAsked = v->TagID();
          v->CancelDialog();
        }});
        if (QToolButton* values = TagRowButton(d, 9701, "*"))
          QTest::mouseClick(values, Qt::LeftButton);
      },
      [&](TdlgAddTovar* d) {
        // Clears the record just before the removal, so the check on Texts() below sees the
        // removal question and nothing from the opening of the card.
        Messages()->Clear();
        if (QToolButton* remove = TagRowButton(d, 9702, "-"))
          QTest::mouseClick(remove, Qt::LeftButton);
      },
      [&](TdlgAddTovar* d) {
        // The rebuilt tab may appear some event loop turns after the click, so this step lets
        // events run until the row of 9702 is gone or the wait times out. It is also the step that
        // closes the card, which ends the click on the edit button.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !TagRowsShown(d).contains(9702); }));
        after = TagRowsShown(d);
        d->CancelDialog();
      },
  });
  QTest::mouseClick(w->btnEditTovar, Qt::LeftButton);
  EXPECT_EQ(before, (QList<int>{9701, 9702}));
  EXPECT_EQ(valuesAsked, 9701);
  EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                         "Ви справді хочете видалити параметр разом з усіма значеннями\r\n"
                         "(в тому числі всі значення параметру з вже внесених товарів)?")});
  EXPECT_EQ(Scalar("select count(*) from TAG_NAMES where ID = 9702").toInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from TAG_NAMES where ID = 9701").toInt(), 1);
  EXPECT_EQ(after, QList<int>{9701}) << "the tab is built again without the removed tag";
  // The click has already deleted 9702, so 9701 is the one tag name left to remove.
  Exec("delete from TAG_NAMES where ID = 9701");
}

TEST_F(GoodsReference, bulk_rename_writes_an_undo_script_that_restores_the_names) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  QTemporaryDir dir;
  // A folder of its own for this test lets it count the scripts: exactly one file must appear, and
  // the folder is removed at the end.
  w->UndoFolder = dir.path();
  ShowGroup(w, 502);
  // Quotes in a name are the hard case for the undo script: unless they are doubled there, its
  // update for 604 is not valid SQL.
  Exec("update R_TOVAR set NAME = 'Сік ''Сад'' томатний' where ID = 604");
  // The name was changed with plain SQL behind the window, so its rows must be read again before
  // the rename works on them.
  w->fdsGroupTovar->FullRefresh();

  OnNextDialog<TdlgFindReplace>({[](TdlgFindReplace* d) {
    d->SetTextFind(QStringLiteral("СІК"));
    d->SetTextReplace(QStringLiteral("Нектар"));
    d->SetIgnoreCase(true);
    d->btnOK->click();
  }});
  Messages()->Clear();
  w->btnFindRename->click();
  EXPECT_EQ(NameOf(601), QStringLiteral("Нектар яблучний"));
  EXPECT_EQ(NameOf(604), QStringLiteral("Нектар 'Сад' томатний"));
  const QStringList shown = Texts();
  // A fatal check, because both entries are indexed below: first the question, then the report
  // with the count and the script's name.
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], QStringLiteral("У 2 товар(ах) буде замінено 'СІК' на 'Нектар'. Продовжити?"));
  EXPECT_TRUE(
      shown[1].startsWith(QStringLiteral("Перейменовано товарів: 2.\r\nСкасувати: undorename_")));
  const QStringList scripts = QDir(dir.path()).entryList({"undorename_*.sql"});
  ASSERT_EQ(scripts.size(), 1);

  QFile script(dir.filePath(scripts[0]));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  // The commit is added here, so that the restored names become visible to the queries on the main
  // connection. The text is turned from CP1251 first, the encoding the script is written in.
  KorvenaTest::RunIsql(FromCp1251(script.readAll()) + "\nCOMMIT;");
  EXPECT_EQ(NameOf(601), QStringLiteral("Сік яблучний"));
  EXPECT_EQ(NameOf(604), QStringLiteral("Сік 'Сад' томатний"));

  // Case kept: nothing matches, nothing is asked.
  Messages()->Clear();
  // The script ran on another connection, so the window still holds the names from the rename
  // until it reads them again.
  w->fdsGroupTovar->FullRefresh();
  const TRenameOutcome none = w->ReplaceInNames(QStringLiteral("СІК"), QStringLiteral("x"), false);
  EXPECT_EQ(none.Found, 0);
  EXPECT_EQ(Texts(), QStringList{QStringLiteral("Нічого не знайдено для заміни.")});
  // Takes the quotes out of the name again; the tests below expect 604 to be called "Сік
  // томатний".
  Exec("update R_TOVAR set NAME = 'Сік томатний' where ID = 604");
}

TEST_F(GoodsReference, a_rename_stopped_by_a_refusal_keeps_an_undo_script_for_what_it_renamed) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  QTemporaryDir dir;
  w->UndoFolder = dir.path();
  ShowGroup(w, 502);
  // The trigger refuses a changed name for 601 and lets other updates through. SET TERM makes ^
  // the terminator for a while, as the semicolons inside the body would otherwise end the
  // statement early. The exception text has an "ERROR_" line, a line break and then the words
  // meant for the user.
  KorvenaTest::RunIsql(
      "SET TERM ^ ; CREATE TRIGGER T_REFUSE_604 FOR R_TOVAR BEFORE UPDATE AS BEGIN "
      "IF (NEW.ID = 601 AND NEW.NAME <> OLD.NAME) THEN EXCEPTION E_USER 'ERROR_TEST' || "
      "ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || 'Перейменування заборонено.'; END^ SET TERM ; ^ COMMIT;");
  Messages()->Clear();
  const TRenameOutcome outcome =
      w->ReplaceInNames(QStringLiteral("Сік"), QStringLiteral("Нектар"), false);
  // Dropped before the first check, so that an ASSERT that fails below cannot leave the trigger in
  // the shared database.
  KorvenaTest::RunIsql("DROP TRIGGER T_REFUSE_604; COMMIT;");
  // The list is by name: "Сік томатний" is renamed, then "Сік яблучний" is refused.
  EXPECT_EQ(outcome.Found, 2);
  // Found counts the matching names and Renamed those that were stored, so one refusal among two
  // matches gives 2 and 1.
  EXPECT_EQ(outcome.Renamed, 1);
  EXPECT_FALSE(outcome.Error.isEmpty());
  ASSERT_FALSE(outcome.ScriptPath.isEmpty()) << "the committed rename can be undone";
  EXPECT_EQ(NameOf(604), QStringLiteral("Нектар томатний"));
  EXPECT_EQ(NameOf(601), QStringLiteral("Сік яблучний"));
  EXPECT_TRUE(Texts().last().startsWith(
      QStringLiteral("Перейменування зупинено через помилку. Перейменовано товарів: 1 з 2.")));
  QFile script(outcome.ScriptPath);
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  // The script has to undo 604 alone. 601 kept its name throughout, so after this both goods are
  // named as before the test.
  KorvenaTest::RunIsql(FromCp1251(script.readAll()) + "\nCOMMIT;");
  EXPECT_EQ(NameOf(604), QStringLiteral("Сік томатний"));
}

TEST_F(GoodsReference, moves_replace_all_links_in_one_transaction_and_a_failure_moves_nothing) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  ShowGroup(w, 501);
  OnNextDialog<TdlgSelOneGroup>({[](TdlgSelOneGroup* d) {
    d->SetGroupID(503);
    d->btnOK->click();
  }});
  w->btnSwitchMoveCat->click();
  EXPECT_EQ(w->GroupToMoveID, 503);
  EXPECT_EQ(w->lblGroupToMove->text(), QStringLiteral("Товари будуть перенесені в групу Овочі"));
  EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("Режим переносу товару увімкнено"));
  EXPECT_TRUE(w->edbGroupTovar->RowMarks());
  // Lets the layout place the labels with their new texts; positions read earlier would be the old
  // ones.
  QCoreApplication::processEvents();
  // QRect::right() is left + width - 1. A name label at x 10 with width 50 has its right edge at
  // 59, so the move text must start at 67 or later.
  EXPECT_GE(w->lblGroupToMove->x() - w->lblCategoryName->geometry().right(), 8)
      << "the group's name and the move text run together";

  // F6 with one row marked moves the current row: goods in two groups keep only the new one.
  ASSERT_TRUE(w->fdsGroupTovar->Locate("TOVAR_ID", 604));
  // The window acts on the release of F6, so a release without a press is enough to start the
  // move.
  QTest::keyRelease(w->edbGroupTovar->View(), Qt::Key_F6);
  EXPECT_EQ(LinksOf(604), QList<int>{503});
  EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("'Сік томатний' перенесено в групу 'Овочі'"));

  // A failure on the second of two marked rows moves neither; both keep their groups.
  const auto rowOf = [&](int id) {
    w->fdsGroupTovar->Locate("TOVAR_ID", id);
    return w->fdsGroupTovar->RecNo();
  };
  const int rowWater = rowOf(602), rowSugar = rowOf(607);
  w->edbGroupTovar->SetRowMarked(rowWater, true);
  w->edbGroupTovar->SetRowMarked(rowSugar, true);
  EXPECT_EQ(w->edbGroupTovar->MarkedRows(), (QList<int>{rowWater, rowSugar}));
  Messages()->Clear();
  QTest::keyRelease(w->edbGroupTovar->View(), Qt::Key_F6);
  // 602 comes first and can be moved, as the next attempt shows. Its unchanged link therefore
  // means that the refusal of 607 took back the whole transaction.
  EXPECT_EQ(LinksOf(602), QList<int>{501});
  EXPECT_EQ(LinksOf(607), QList<int>{501});
  EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("Товари не перенесено в групу 'Овочі'"));
  ASSERT_EQ(Texts().size(), 1);
  EXPECT_TRUE(Texts()[0].contains(QStringLiteral("Зв'язок заборонено.")))
      << Texts()[0].toStdString();
  EXPECT_EQ(w->edbGroupTovar->MarkedRows().size(), 2) << "the marks stay for another try";

  // 602 is still marked from the failed attempt. With the refused 607 unmarked and 601 added, the
  // same key now moves two goods.
  w->edbGroupTovar->SetRowMarked(rowSugar, false);
  w->edbGroupTovar->SetRowMarked(rowOf(601), true);
  QTest::keyRelease(w->edbGroupTovar->View(), Qt::Key_F6);
  EXPECT_EQ(LinksOf(602), QList<int>{503});
  EXPECT_EQ(LinksOf(601), QList<int>{503});
  EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("2 товарів перенесено в групу 'Овочі'"));
  // Success clears the marks, where the failure above kept them; marks left behind would send the
  // same rows again with the next F6.
  EXPECT_TRUE(w->edbGroupTovar->MarkedRows().isEmpty());

  // A refusal without an "ERROR_" line (a read-only login) is a failure too, with its own text.
  Main()->fdbMain()->SetReadOnly(true);
  Messages()->Clear();
  ASSERT_TRUE(w->fdsGroupTovar->Locate("TOVAR_ID", 607));
  QTest::keyRelease(w->edbGroupTovar->View(), Qt::Key_F6);
  // Switched back before any check, so the connection is writable again even when an ASSERT below
  // ends the test.
  Main()->fdbMain()->SetReadOnly(false);
  EXPECT_EQ(LinksOf(607), QList<int>{501});
  EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("Товари не перенесено в групу 'Овочі'"));
  ASSERT_EQ(Texts().size(), 1);
  EXPECT_TRUE(Texts()[0].endsWith(TFbDatabase::ReadOnlyRefusalText())) << Texts()[0].toStdString();

  // Back as seeded; the picker's group 0 ends move mode.
  Exec("update C_GROUPTOVAR set GROUP_ID = 502 where TOVAR_ID = 601");
  Exec("update C_GROUPTOVAR set GROUP_ID = 501 where TOVAR_ID = 602");
  // After its move 604 has one link, to 503. The update turns that into 502, and the insert below
  // adds its second link, to 501.
  Exec("update C_GROUPTOVAR set GROUP_ID = 502 where TOVAR_ID = 604");
  Exec("insert into C_GROUPTOVAR (GROUP_ID, TOVAR_ID) values (501, 604)");
  OnNextDialog<TdlgSelOneGroup>({[](TdlgSelOneGroup* d) {
    d->SetGroupID(0);
    d->btnOK->click();
  }});
  w->btnSwitchMoveCat->click();
  EXPECT_EQ(w->GroupToMoveID, 0);
  EXPECT_FALSE(w->edbGroupTovar->RowMarks());
  EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("Режим переносу товару вимкнено"));
}

// Each kind of refusal the server gives a move: the user is told why in the error's own user
// text, nothing moves, and neither the window nor the log says the goods were moved.
TEST_F(GoodsReference, every_kind_of_refusal_of_a_move_is_a_failure_told_in_its_user_text) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  ShowGroup(w, 501);
  OnNextDialog<TdlgSelOneGroup>({[](TdlgSelOneGroup* d) {
    d->SetGroupID(503);
    d->btnOK->click();
  }});
  w->btnSwitchMoveCat->click();
  ASSERT_EQ(w->GroupToMoveID, 503);

  // The loop below reads the log file through this pointer, so a missing logger must stop the test
  // here.
  ASSERT_NE(Logger, nullptr);
  const KorvenaTest::TTestDatabase& test = KorvenaTest::TestDatabase();
  // A second connection is needed for the lock case: a transaction conflicts with another one's
  // uncommitted change, not with its own.
  TFbDatabase other;
  other.Connect(test.ConnectString, qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"),
                KorvenaTest::ServerPassword());
  // Declared after the connection it uses, so it is destroyed first if the test stops early. It is
  // started inside the lock case and holds nothing before that.
  TFbTransaction holder(&other, TFbTransactionKind::Write);

  const QString failed =
      QStringLiteral("Не вдалося перенести товари в групу 'Овочі', жоден товар не перенесено:\r\n");
  const struct {
    const char* Name;
    int Tovar;
    // Inject sets up the fault just before the move and Undo removes it straight after. They are
    // std::function because the lock case captures local objects, which a plain function pointer
    // could not.
    std::function<void()> Inject, Undo;
    QString Told;        // the whole text, when it is the program's or the procedure's
    const char* Server;  // else a line of the server's message that the text carries
  } cases[] = {
      {"a read-only login", 602, [] { Main()->fdbMain()->SetReadOnly(true); },
       [] { Main()->fdbMain()->SetReadOnly(false); }, failed + TFbDatabase::ReadOnlyRefusalText(),
       nullptr},
      {"an ERROR_ refusal of the procedure", 607, [] {}, [] {},
       failed + QStringLiteral("Зв'язок заборонено."), nullptr},
      {"a lock conflict with another connection",
       602,
       [&] {
         // Setting the group to itself changes no data but locks the row while the transaction is
         // open. It is rolled back after the key event has returned, so the move cannot succeed by
         // waiting for the lock.
         holder.Start();
         TFbQuery q(&other, &holder);
         q.SetSQL(
             QStringLiteral("update C_GROUPTOVAR set GROUP_ID = GROUP_ID where TOVAR_ID = 602"));
         q.ExecQuery();
       },
       [&] { holder.Rollback(); },
       {},
       "update conflicts with concurrent update"},
      {"a plain server error",
       602,
       [] {
         // USER_SESSION variables belong to one connection, so the fault is visible there and not
         // to other users of the database. The move is then expected to end in a division by zero.
         Scalar(QStringLiteral(
             "select rdb$set_context('USER_SESSION', 'TEST_FAULT', 'DIVIDE') from rdb$database"));
       },
       [] {
         // Setting the variable to null removes it, so later moves on this connection run
         // normally.
         Scalar(QStringLiteral(
             "select rdb$set_context('USER_SESSION', 'TEST_FAULT', null) from rdb$database"));
       },
       {},
       "divide by zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QList<int> before = LinksOf(c.Tovar);
    // The log goes on growing through the run. Its size before the move is kept so that the lines
    // this case adds are the ones examined.
    const qint64 logStart = QFile(Logger->FilePath()).size();
    Messages()->Clear();
    c.Inject();
    ASSERT_TRUE(w->fdsGroupTovar->Locate("TOVAR_ID", c.Tovar));
    QTest::keyRelease(w->edbGroupTovar->View(), Qt::Key_F6);
    // Undone before the checks, so neither they nor the next case run under the fault.
    c.Undo();
    EXPECT_EQ(LinksOf(c.Tovar), before);
    EXPECT_EQ(w->lblMoveLog->text(), QStringLiteral("Товари не перенесено в групу 'Овочі'"));
    ASSERT_EQ(Messages()->Shown().size(), 1u);
    EXPECT_EQ(Messages()->Shown()[0].Kind, TMsgKind::Error);
    const QString told = Texts()[0];
    // The program's and the procedure's own texts are compared whole. Of the server's errors one
    // line is looked for after the fixed beginning, because the rest of the server's wording is
    // not fixed here.
    if (c.Server) {
      EXPECT_TRUE(told.startsWith(failed)) << told.toStdString();
      EXPECT_TRUE(told.contains(QString::fromUtf8(c.Server))) << told.toStdString();
    } else {
      EXPECT_EQ(told, c.Told);
    }
    QFile log(Logger->FilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logStart);
    const QString logged = QString::fromUtf8(log.readAll());
    // No row is marked, so the move covers the current row alone and the log must speak of 1
    // goods.
    EXPECT_TRUE(logged.contains(QStringLiteral("Moving 1 goods to group 503 failed")))
        << logged.toStdString();
    // The searched words are part of the window's success text and of its "не перенесено" text as
    // well, so neither of the two may reach the log.
    EXPECT_FALSE(logged.contains(QStringLiteral("перенесено в групу"))) << logged.toStdString();
  }
  other.Disconnect();
}

TEST_F(GoodsReference, a_code_that_no_delivery_carries_is_reported_in_the_status_bar) {
  TfrmRTovar* w = OpenTovar();
  ASSERT_NE(w, nullptr);
  // The code goes straight to the window's handler, so no scanner is needed. The report must quote
  // it, which lets the user compare it with the label.
  w->ScanBarcode(QStringLiteral("2000000000017"));
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Помилка при обробці коду '2000000000017'"));
}
