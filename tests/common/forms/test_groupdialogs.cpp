// The shared group, period and option dialogs, the group commands of a list window against the
// database, the options panel, the progress panel and screenshots.
#include <QCalendarWidget>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include "dialogs/d_corperiod.h"
#include "dialogs/d_seloptions.h"
#include "dialogs/d_translations.h"
#include "groups/d_addgroup.h"
#include "groups/d_grouplist.h"
#include "groups/d_selonegroup.h"
#include "session/u_refcache.h"
#include "test_forms_fixture.h"
#include "u_checklistbox.h"
#include "u_dbtreegrid.h"
#include "u_fberror.h"
#include "widgets/u_progresspanel.h"

using namespace FormsTest;

namespace {

// A holds A1, which holds A11; B is a separate top-level group. The chain of three serves the
// checks on indents, inherited tags and moves into a group's own branch, with B as the permitted
// target.
struct TGroups {
  int A, A1, A11, B;
};

// Groups made once, before the shared dialogs read the tree.
const TGroups& Groups() {
  // Filled once per process, and the IDs are then reused by the tests, so the rows must stay in
  // the database between tests.
  static const TGroups groups = [] {
    TGroups g;
    g.A = InsertGroup("Аксесуари", 0);
    g.A1 = InsertGroup("Аксесуари для телефонів", g.A);
    g.A11 = InsertGroup("Чохли", g.A1);
    g.B = InsertGroup("Батареї", 0);
    Main()->RefCache()->ReloadGroups();
    return g;
  }();
  return groups;
}

TfrmSampleStorages* OpenList() { return OpenChild<TfrmSampleStorages>(); }

// Finds an item by the group ID kept in the user role of its first column, or returns nullptr.
QTreeWidgetItem* TreeItem(TfrmParentChild* w, int id) {
  for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == id) return *it;
  return nullptr;
}

// Compares the whole caption and returns the first match, or nullptr while the group is not in the
// tree.
QTreeWidgetItem* TreeItem(TfrmParentChild* w, const QString& name) {
  for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
    if ((*it)->text(0) == name) return *it;
  return nullptr;
}

// Asks the database and not the tree, so a check passes only when the change was stored. Top-level
// groups have the parent 0.
int ParentInDb(int id) {
  return Scalar("select PARENT from R_GROUPS where ID = :I", {{"I", id}}).toInt();
}

// Both the editor's choice of a parent and the move command have to refuse with these same words.
const QString kCycle = QStringLiteral("Групу не можна перемістити в саму себе або в її підгрупу.");

}  // namespace

TEST_F(PeriodDialog, StandardPeriods) {
  // Today is passed in, so the cases do not depend on the calendar. Decades run 1-10, 11-20 and 21
  // to the month's end: from 5 March the previous one is 21-28 February, or up to the 29th in
  // 2024. The 31st still belongs to the third decade. Weeks start on Monday, so Sunday 20 December
  // closes the week that began on the 14th.
  struct TCase {
    TStandardPeriod Period;
    QDate Today, Start, Stop;
  } cases[] = {
      {TStandardPeriod::PreviousQuarter, {2026, 1, 31}, {2025, 10, 1}, {2025, 12, 31}},
      {TStandardPeriod::PreviousQuarter, {2026, 5, 15}, {2026, 1, 1}, {2026, 3, 31}},
      {TStandardPeriod::CurrentQuarter, {2026, 8, 2}, {2026, 7, 1}, {2026, 9, 30}},
      {TStandardPeriod::PreviousDecade, {2026, 3, 5}, {2026, 2, 21}, {2026, 2, 28}},
      {TStandardPeriod::PreviousDecade, {2024, 3, 5}, {2024, 2, 21}, {2024, 2, 29}},
      {TStandardPeriod::PreviousDecade, {2026, 3, 15}, {2026, 3, 1}, {2026, 3, 10}},
      {TStandardPeriod::PreviousDecade, {2026, 3, 25}, {2026, 3, 11}, {2026, 3, 20}},
      {TStandardPeriod::CurrentDecade, {2026, 1, 31}, {2026, 1, 21}, {2026, 1, 31}},
      {TStandardPeriod::CurrentDecade, {2026, 1, 11}, {2026, 1, 11}, {2026, 1, 20}},
      {TStandardPeriod::CurrentWeek, {2026, 12, 20}, {2026, 12, 14}, {2026, 12, 20}},  // a Sunday
      {TStandardPeriod::PreviousWeek, {2026, 12, 14}, {2026, 12, 7}, {2026, 12, 13}},
      {TStandardPeriod::CurrentMonth, {2026, 2, 10}, {2026, 2, 1}, {2026, 2, 28}},
      {TStandardPeriod::PreviousMonth, {2026, 1, 10}, {2025, 12, 1}, {2025, 12, 31}},
      {TStandardPeriod::CurrentYear, {2026, 6, 6}, {2026, 1, 1}, {2026, 12, 31}},
      {TStandardPeriod::PreviousYear, {2026, 6, 6}, {2025, 1, 1}, {2025, 12, 31}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Today.toString(Qt::ISODate).toStdString() + " #" +
                 std::to_string(int(c.Period)));
    const auto [start, stop] = StandardPeriod(c.Period, c.Today);
    EXPECT_EQ(start, c.Start);
    EXPECT_EQ(stop, c.Stop);
  }
}

TEST_F(PeriodDialog, ThePeriodButtonOfAListWindow) {
  TfrmSampleStorages* w = OpenList();
  TdlgCorPeriod* dlg = dlgCorPeriod(KorvenaTest::LivingContext());
  EXPECT_EQ(dlg->PeriodButtons.at(4)->text(), QStringLiteral("Поточний\nмісяць"));
  const int before = w->PeriodReloads;
  QDate shownStart;
  WhileModal(dlg, {[&] {
               // Read before the click, which replaces the dates in the dialog.
               shownStart = dlg->StartPeriod();
               QTest::mouseClick(dlg->PeriodButtons.at(4), Qt::LeftButton);  // current month
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  QTest::mouseClick(w->btnCorrectPeriod, Qt::LeftButton);
  const QDate today = QDate::currentDate();
  EXPECT_EQ(shownStart, QDate(2026, 1, 1));  // the window's period
  EXPECT_EQ(w->StartDate(), QDate(today.year(), today.month(), 1));
  EXPECT_EQ(w->StopDate(), QDate(today.year(), today.month(), today.daysInMonth()));
  EXPECT_EQ(w->PeriodReloads, before + 1);
  // Cancel keeps the period.
  WhileModal(dlg, {[&] {
               QTest::mouseClick(dlg->PeriodButtons.at(9), Qt::LeftButton);
               dlg->CancelDialog();
             }});
  QTest::mouseClick(w->btnCorrectPeriod, Qt::LeftButton);
  EXPECT_EQ(w->StartDate(), QDate(today.year(), today.month(), 1));
  CloseAll();
}

TEST_F(OptionsDialog, SizesToItsItems) {
  // Quoted items may hold blanks and commas, a doubled quote inside them stands for one, and a
  // plain word needs no quotes. The dialog takes its items in the same format.
  const QStringList parsed = SplitCommaText(
      "\"не заокруглювати ціну\",\"заокруглювати ціну до 10 коп вгору\",\"a, b\",простий,\"з "
      "\"\"лапками\"\"\"");
  EXPECT_EQ(parsed, (QStringList{"не заокруглювати ціну", "заокруглювати ціну до 10 коп вгору",
                                 "a, b", "простий", "з \"лапками\""}));
  TdlgSelOptions* dlg = dlgSelOptions(KorvenaTest::LivingContext());
  dlg->SetOptionsTitle("Уточніть заокруглення при дооцінці");
  dlg->SetOptionsItems(
      QStringLiteral("\"не заокруглювати ціну\",\"заокруглювати ціну до 10 коп "
                     "вгору\",\"заокруглювати ціну до 1 грн вгору\""));
  EXPECT_EQ(dlg->height(), 170);
  EXPECT_EQ(dlg->rgrOptions->height(), 120);
  // Every choice whole: the dialog is as wide as its widest choice needs.
  dlg->show();
  QCoreApplication::processEvents();
  for (QRadioButton* b : dlg->rgrOptions->findChildren<QRadioButton*>())
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
  dlg->hide();
  EXPECT_EQ(dlg->SelectedOption(), -1);
  dlg->SetSelectedOption(1);
  // -2 is neither an option nor the -1 of an empty choice, so it would show that the step never
  // ran.
  int chosen = -2;
  WhileModal(dlg, {[&] {
               // Options are numbered from 0, so this is the third. A radio button reacts to its
               // indicator and text, not to the empty space beside them, hence the point near the
               // left edge.
               QTest::mouseClick(dlg->findChild<QWidget*>("rbOption2"), Qt::LeftButton, {},
                                 QPoint(5, 5));
               chosen = dlg->SelectedOption();
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  EXPECT_EQ(RunModal(dlg), mrOk);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(dlg->SelectedOption(), 2);
}

TEST_F(GroupDialogs, GroupListIndentsAndReadsTicksOrHighlights) {
  const TGroups& g = Groups();
  TdlgGroupList* dlg = dlgGroupList(KorvenaTest::LivingContext());
  TCheckListBox* list = dlg->clbGroup;
  ASSERT_GE(list->Count(), 5);
  EXPECT_EQ(list->Data(0), 0);  // the root of the catalogue comes first, unindented
  EXPECT_FALSE(list->Text(0).startsWith(' '));
  // Three blanks per level below the root: a group at level one gets 3, Чохли at level three gets
  // 9.
  EXPECT_EQ(list->Text(list->IndexOfData(g.A)), QStringLiteral("   Аксесуари"));
  EXPECT_EQ(list->Text(list->IndexOfData(g.A11)), QStringLiteral("         Чохли"));
  // Nothing ticked: the highlighted lines.
  list->item(list->IndexOfData(g.A1))->setSelected(true);
  list->item(list->IndexOfData(g.B))->setSelected(true);
  EXPECT_EQ(dlg->GroupList(), (QList<int>{g.A1, g.B}));
  // Ticks win; the first line can be ticked too.
  dlg->SetGroupList({0, g.A11});
  // A1 and B are still highlighted at this point, yet only the ticked groups are returned.
  EXPECT_EQ(dlg->GroupList(), (QList<int>{0, g.A11}));
  // The dialog is shared, so ticks and highlights are cleared for its next user.
  list->CheckAll(false);
  list->clearSelection();
}

TEST_F(GroupDialogs, AddEditMoveWithTheRefusals) {
  const TGroups& g = Groups();
  TScriptedMessages messages;
  TfrmSampleStorages* w = OpenList();
  ASSERT_NE(TreeItem(w, g.A11), nullptr);
  TdlgAddGroup* editor = dlgAddGroup(KorvenaTest::LivingContext());
  TdlgSelOneGroup* picker = dlgSelOneGroup(KorvenaTest::LivingContext());

  // A new subgroup: an empty name is refused by the database and the editor stays open; the
  // stored group reaches the tree through the database's event.
  w->edbGroupTree->setCurrentItem(TreeItem(w, g.B));
  bool openAfterRefusal = false;
  QString parentShown;
  // One step per visit: the first presses OK with the name left empty, the second runs after the
  // refusal and must find the dialog still modal.
  WhileModal(editor, {[&] {
                        parentShown = editor->btnParentGroup->text();
                        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
                      },
                      [&] {
                        openAfterRefusal = editor->IsModalRunning();
                        editor->edeGroupName->setText("Батареї AA");
                        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
                      }});
  // The command runs the editor modally, so the steps are finished when the click returns. The
  // selected group becomes the parent of the new one.
  QTest::mouseClick(w->btnAddNode, Qt::LeftButton);
  EXPECT_EQ(parentShown, QStringLiteral("Батареї"));
  EXPECT_TRUE(openAfterRefusal);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Error);
  const int added = Scalar("select ID from R_GROUPS where NAME = 'Батареї AA'").toInt();
  ASSERT_GT(added, 0);
  EXPECT_EQ(ParentInDb(added), g.B);
  // The tree learns of the new row through an event that can arrive some time after the row is
  // stored, hence the wait of up to 10 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return TreeItem(w, "Батареї AA") != nullptr; }, 10000));
  EXPECT_EQ(TreeItem(w, "Батареї AA")->parent(), TreeItem(w, g.B));

  // Editing: a parent inside the group's own branch is refused in the dialog.
  messages.Clear();
  w->edbGroupTree->setCurrentItem(TreeItem(w, g.A));
  // The picker runs modally inside the editor, so its steps are armed within the editor's step,
  // before the click that opens it. A11 lies two levels below A and is refused; the second step
  // then changes only the name.
  WhileModal(editor, {[&] {
                        WhileModal(picker, {[&] {
                                     picker->edbGroupTree->Locate(g.A11);
                                     QTest::mouseClick(picker->btnOK, Qt::LeftButton);
                                   }});
                        QTest::mouseClick(editor->btnParentGroup, Qt::LeftButton);
                      },
                      [&] {
                        editor->edeGroupName->setText("Аксесуари та дрібниці");
                        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
                      }});
  QTest::mouseClick(w->btnEditNode, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), QStringList{kCycle});
  EXPECT_EQ(ParentInDb(g.A), 0);
  EXPECT_EQ(Scalar("select NAME from R_GROUPS where ID = :I", {{"I", g.A}}).toString(),
            QStringLiteral("Аксесуари та дрібниці"));
  EXPECT_EQ(TreeItem(w, g.A)->text(0), QStringLiteral("Аксесуари та дрібниці"));

  // Moving: into its own branch is refused before the database; elsewhere it goes.
  messages.Clear();
  QTreeWidgetItem* a1 = TreeItem(w, g.A1);
  w->edbGroupTree->setCurrentItem(a1);
  // A11 lies inside A1, so this move would cut the branch off from the root.
  WhileModal(picker, {[&] {
               picker->edbGroupTree->Locate(g.A11);
               QTest::mouseClick(picker->btnOK, Qt::LeftButton);
             }});
  // In a list window this button starts the move: it opens the picker and hangs the selected group
  // under the chosen one.
  QTest::mouseClick(w->btnRefreshNode, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), QStringList{kCycle});
  EXPECT_EQ(ParentInDb(g.A1), g.A);
  WhileModal(picker, {[&] {
               picker->edbGroupTree->Locate(g.B);
               QTest::mouseClick(picker->btnOK, Qt::LeftButton);
             }});
  w->edbGroupTree->setCurrentItem(TreeItem(w, g.A1));
  QTest::mouseClick(w->btnRefreshNode, Qt::LeftButton);
  EXPECT_EQ(ParentInDb(g.A1), g.B);
  // The item can be missing while the tree is being refreshed, so it is tested before its parent
  // is read.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return TreeItem(w, g.A1) && TreeItem(w, g.A1)->parent() == TreeItem(w, g.B); }, 10000));
  // The root of the catalogue stays where it is and is never deleted.
  EXPECT_THROW(w->MoveGroup(0, g.B), EFbError);
  Main()->ftrWrite()->RollbackNoThrow();
  EXPECT_THROW(Exec("update R_GROUPS set DELETED = 1 where ID = 0"), EFbError);
  Main()->ftrWrite()->RollbackNoThrow();
  CloseAll();
}

TEST_F(GroupDialogs, TagsOfAGroupItsAncestorsAndTheGlobalOnes) {
  const TGroups& g = Groups();
  // Tag 1 hangs on the root and so counts for every group, tag 2 on A1, the parent of A11, and tag
  // 3 on nothing. Inserted once per process, as the IDs are fixed.
  static bool tags = [&] {
    Exec("INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (1, 'Колір', 1)");
    Exec("INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (2, 'Ємність', 6)");
    Exec("INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (3, 'Сезон', 5)");
    Exec("INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 1)");
    Exec("INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (:G, 2)", {{"G", g.A1}});  // a parent
    return true;
  }();
  (void)tags;
  TdlgAddGroup* editor = dlgAddGroup(KorvenaTest::LivingContext());
  editor->SetGroupID(g.A11);
  EXPECT_EQ(editor->edeGroupName->text(), QStringLiteral("Чохли"));
  TFbDataSet* ds = editor->fdsGroupTags;
  ds->FetchAll();
  QList<int> ids;
  for (int r = 0; r < ds->RecordCount(); ++r) ids << ds->Value(r, 0).toInt();
  EXPECT_EQ(ids, (QList<int>{1, 2}));
  TDBGrid* grid = editor->edbGroupTags;
  // Row 0 is the tag with type 1: the grid shows a caption in place of the stored number.
  EXPECT_EQ(grid->ViewModel()->index(0, ModelFieldColumn(grid->Model(), "TTYPE")).data().toString(),
            QStringLiteral("Перелік значень"));
  EXPECT_FALSE(editor->btnAddTag->isEnabled());  // no tag picker here

  // The editor asks this static hook for a tag, and without a hook the button stays disabled. This
  // one answers with tag 3, which is not linked yet.
  TdlgAddGroup::SelectTag = [](const TWindowContext&) -> std::optional<int> { return 3; };
  editor->SetGroupID(g.A11);
  EXPECT_TRUE(editor->btnAddTag->isEnabled());
  editor->btnAddTagClick();
  EXPECT_EQ(editor->fdsGroupTags->RecordCount(), 3);
  // Called directly and not by a click, so the exception reaches the test and not Qt's event
  // handling.
  EXPECT_THROW(editor->btnAddTagClick(), EFbError);  // linked twice
  TdlgAddGroup::SelectTag = nullptr;
  editor->SetGroupID(-1);
  EXPECT_FALSE(editor->btnAddTag->isEnabled());
}

TEST_F(ListWindow, OptionsPanelClicks) {
  TfrmSampleStorages* w = OpenList();
  // Width 1 is the folded state, 172 the open one. A click at the left edge switches between them,
  // while the one at (5, 2) leaves the open panel as it is.
  w->pnlOptions->setFixedWidth(1);
  QCoreApplication::processEvents();
  QTest::mouseClick(w->pnlOptions, Qt::LeftButton, {}, QPoint(0, 20));
  EXPECT_EQ(w->pnlOptions->width(), 172);
  QTest::mouseClick(w->pnlOptions, Qt::LeftButton, {}, QPoint(5, 2));
  EXPECT_EQ(w->pnlOptions->width(), 172);
  QTest::mouseClick(w->pnlOptions, Qt::LeftButton, {}, QPoint(1, 20));
  EXPECT_EQ(w->pnlOptions->width(), 1);
  CloseAll();
}

TEST_F(ProgressPanel, TimesLayoutAndSkips) {
  // The time left is elapsed * (100 - progress) / progress: 40 s at 25% gives 40 * 75 / 25 = 120
  // s, shown as 02:00. Below 10 s the text is empty, as it is at 0%, where the formula would
  // divide by zero. Minutes are not turned into hours, so 6000 s read 100:00.
  struct TCase {
    qint64 Elapsed;
    int Progress;
    QString Text;
  } cases[] = {
      {40, 25, "Працюємо 00:40, залишилось приблизно 02:00"},
      {75, 100, "Завершено за 01:15."},
      {9, 50, ""},
      {20, 0, ""},
      {6000, 50, "Працюємо 100:00, залишилось приблизно 100:00"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ProgressTimeText(c.Elapsed, c.Progress), c.Text) << c.Elapsed;

  TfrmSampleStorages* w = OpenList();
  w->ShowProgressPanel("Імпорт документа", false, false);
  TProgressPanel* p = w->ProgressPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->size(), QSize(500, 135));
  EXPECT_EQ(p->btnHide->geometry(), QRect(195, 95, 110, 30));
  EXPECT_FALSE(p->btnCancel->isVisible());
  w->ShowProgressPanel("Імпорт документа", true, true);
  // With the list, 95 + 150 and a gap of 10 put the buttons at 255, and 255 + 30 + 10 gives the
  // height of 295. The pair is centred: 135 + 110 + 10 + 110 + 135 = 500.
  EXPECT_EQ(p->lbxList->geometry(), QRect(10, 95, 480, 150));
  EXPECT_EQ(p->btnHide->geometry(), QRect(135, 255, 110, 30));
  EXPECT_EQ(p->btnCancel->geometry(), QRect(255, 255, 110, 30));
  EXPECT_EQ(p->height(), 295);
  TestClock().Advance(9999);
  p->SetProgress(25);
  EXPECT_FALSE(p->lblTime->isVisible()) << "under 10 s no time is shown";
  TestClock().Advance(30001);  // 40 s since the panel was shown
  p->SetProgress(25);
  EXPECT_EQ(p->lblPercent->text(), QStringLiteral("25%"));
  EXPECT_EQ(p->lblTime->text(), QStringLiteral("Працюємо 00:40, залишилось приблизно 02:00"));
  EXPECT_TRUE(p->lblTime->isVisible());
  // The time line has become visible and takes 30 pixels: the list moves from 95 to 125, the panel
  // grows from 295 to 325.
  EXPECT_EQ(p->lbxList->geometry(), QRect(10, 125, 480, 150));
  EXPECT_EQ(p->height(), 325);
  // The third entry is a bare number and not an object, so it is passed over and two lines remain.
  // The type error has a Ukrainian caption, while duplicate is shown as it came.
  p->AppendSkips(
      QJsonDocument::fromJson(R"({"skips":[{"row":3,"reason":"немає коду","reason_type":"error"},
      {"row":4,"reason":"дубль","reason_type":"duplicate"}, 7]})")
          .object());
  ASSERT_EQ(p->lbxList->count(), 2);
  EXPECT_EQ(p->lbxList->item(0)->text(), QStringLiteral("[Помилка] Рядок 3: немає коду"));
  EXPECT_EQ(p->lbxList->item(1)->text(), QStringLiteral("[duplicate] Рядок 4: дубль"));
  EXPECT_EQ(p->lbxList->currentRow(), 1);
  QTest::mouseClick(p->btnCancel, Qt::LeftButton);
  EXPECT_TRUE(p->Cancelled());
  EXPECT_FALSE(p->isVisible());
  CloseAll();
}

TEST_F(DialogBase, ScreenshotOfTheActiveWindow) {
  TfrmSampleStorages* w = OpenList();
  const QString file = TfrmParentDlg::SaveScreenshotOf(Main(), "dlgPassCash");
  ASSERT_FALSE(file.isEmpty());
  // The folder name must end with a slash, as the expected path is joined by plain concatenation.
  EXPECT_TRUE(file.startsWith(Main()->ProgramFolder() + "imglogs/dlgPassCash"));
  EXPECT_TRUE(file.endsWith(".png"));
  const QImage image(file);
  ASSERT_FALSE(image.isNull());
  // The picture covers the whole main window, not just the child window opened in it.
  EXPECT_EQ(image.size(), Main()->size());
  QFile::remove(file);
  (void)w;
  CloseAll();
}

TEST_F(GroupDialogs, TranslationsOfAGroupName) {
  const TGroups& g = Groups();
  TScriptedMessages messages;
  TdlgAddGroup* editor = dlgAddGroup(KorvenaTest::LivingContext());
  auto* button = editor->edeGroupName->findChild<QAction*>("edeGroupName_translations");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Переклади"));
  EXPECT_EQ(editor->edeGroupName->property("Tag").toInt(), 200);
  // A group not yet stored has nothing to translate.
  editor->SetGroupID(-1);
  button->trigger();
  EXPECT_EQ(messages.Texts(), QStringList{"Збережіть запис перед тим, як вносити переклади."});

  editor->SetGroupID(g.B);
  TdlgTranslations* dlg = dlgTranslations(KorvenaTest::LivingContext());
  QString caption;
  QStringList languages;
  bool duplicateRefused = false;
  WhileModal(dlg, {[&] {
               caption = dlg->windowTitle();
               // Save has two roles: the first click starts a new row, the second posts it.
               // English goes in before German, so the order on the next opening must come from
               // sorting, not from entry.
               for (const auto& [lang, text] :
                    {std::pair{"en", "Batteries"}, std::pair{"de", "Batterien"}}) {
                 QTest::mouseClick(dlg->btnSave, Qt::LeftButton);  // a new row
                 dlg->cmbLang->setEditText(lang);
                 dlg->edeTranslated->setText(text);
                 QTest::mouseClick(dlg->btnSave, Qt::LeftButton);  // posted
               }
               dlg->btnSaveClick();
               dlg->cmbLang->setEditText("de");
               // German is already stored, so posting must fail; the direct call lets the
               // exception be caught here.
               try {
                 dlg->btnSaveClick();
               } catch (const EFbError&) {
                 duplicateRefused = true;
               }
               // Drops the refused row, so that the dialog closes with just the two posted ones.
               dlg->fdsTranslations->Cancel();
               for (int r = 0; r < dlg->fdsTranslations->RecordCount(); ++r)
                 languages << dlg->fdsTranslations->Value(r, 4).toString();
               dlg->CancelDialog();
             }});
  button->trigger();
  EXPECT_EQ(caption, QStringLiteral("Переклади: Батареї"));
  EXPECT_TRUE(duplicateRefused);
  EXPECT_EQ(
      Scalar("select count(*) from CR_TRANSLATIONS where ENTITY_TYPE = 2 and ENTITY_ID = :I and "
             "FIELD_NAME = 'NAME'",
             {{"I", g.B}})
          .toInt(),
      2);
  // Listed in language order on the next opening; one is deleted after the question.
  dlg->SetEntityID(g.B);
  languages.clear();
  for (int r = 0; r < dlg->fdsTranslations->RecordCount(); ++r)
    languages << dlg->fdsTranslations->Value(r, 4).toString();
  EXPECT_EQ(languages, (QStringList{"de", "en"}));
  messages.Clear();
  // Rows count from 0 in the order de, en, so 1 is the English one.
  dlg->grdTranslations->SetCurrentSourceRow(1);
  dlg->btnDeleteClick();
  EXPECT_EQ(messages.Texts(), QStringList{"Видалити переклад для мови \"en\"?"});
  EXPECT_EQ(Scalar("select count(*) from CR_TRANSLATIONS where ENTITY_ID = :I and LANG = 'en'",
                   {{"I", g.B}})
                .toInt(),
            0);
}
