// The list window base: guarded opening, the work period, the internal counterparty, the
// groups tree with its database refusals, and the message panel.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "session/u_refcache.h"
#include "test_forms_fixture.h"
#include "u_fberror.h"

using namespace FormsTest;

namespace {

TfrmSampleStorages* Open(int documentType = 1) {
  return OpenChild<TfrmSampleStorages>(documentType);
}

}  // namespace

TEST_F(ListWindow, OpensWithThePeriodAndTheInternalCounterparty) {
  TScriptedMessages messages;
  TfrmSampleStorages* w = Open();
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_TRUE(w->FullyLoaded());
  EXPECT_EQ(w->DocumentType(), 1);
  EXPECT_EQ(w->DocumentName(), QStringLiteral("Прихідні накладні"));
  EXPECT_EQ(w->StartDate(), QDate(2026, 1, 1));
  EXPECT_EQ(w->StopDate(), QDate(2026, 12, 31));
  // Only internal counterparties (ctype 1) are offered.
  ASSERT_GE(w->elcIntCagent->count(), 1);
  EXPECT_EQ(w->elcIntCagent->findText(QStringLiteral("Постачальник")), -1);
  EXPECT_GE(w->elcIntCagent->findText(QStringLiteral("Своя фірма")), 0);
  w->SetIntCagent(901);
  EXPECT_EQ(w->IntCagent(), 901);
  // A new period reloads the list.
  const int before = w->PeriodReloads;
  w->SetStartDate(QDate(2026, 3, 1));
  w->SetStopDate(QDate(2026, 3, 31));
  EXPECT_EQ(w->PeriodReloads, before + 1);
  EXPECT_TRUE(w->fdsContents->Active());
  EXPECT_EQ(w->GetPeriodStr().left(4), QStringLiteral("від "));
  CloseAll();
}

TEST_F(ListWindow, AFailedOpeningIsReportedAndNeverSavesTheLayout) {
  TAppSettings* settings = Main()->CurrentSettings();
  TSettingsNode node = settings->Root().AddOrSetMapping(QStringLiteral("TfrmSampleStorages"));
  node.Clear();
  node.SetValue(QStringLiteral("Title"), QStringLiteral("Склади"));
  const QString saved = settings->ToSerializedString();
  {
    TScriptedMessages messages;
    TfrmSampleStorages* w = Open(0);  // a descendant that forgets its document type
    EXPECT_TRUE(w->InitFailed());
    EXPECT_FALSE(w->FullyLoaded());
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(
        messages.Texts()[0],
        QStringLiteral(
            "Не вдалося повністю запустити \"Склади\":\r\n\r\nНе задано тип документу у формі "
            "'Склади'\r\n\r\nФункціонал пошкоджено, повноцінна робота з вікном неможлива."));
    w->edbContents->Column("ID")->Width = 333;
    QTest::keyClick(w->edbContents->View(), Qt::Key_G, Qt::ControlModifier);
    CloseAll();
    EXPECT_EQ(settings->ToSerializedString(), saved);
  }
  {
    Exec("update S_SETTINGS set KEY_VALUE = '2026-02-30' where KEY_NAME = 'STARTWORKDATE'");
    TScriptedMessages messages;
    TfrmSampleStorages* w = Open(1);
    EXPECT_TRUE(w->InitFailed());
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains("2026-02-30")) << messages.Texts()[0].toStdString();
    Exec("update S_SETTINGS set KEY_VALUE = '2026-01-01' where KEY_NAME = 'STARTWORKDATE'");
    CloseAll();
  }
  {
    // A new database has no work period yet: the window opens on the current year.
    Exec("delete from S_SETTINGS where KEY_NAME = 'STOPWORKDATE'");
    TScriptedMessages messages;
    TfrmSampleStorages* w = Open(1);
    EXPECT_FALSE(w->InitFailed());
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(w->StartDate(), QDate(2026, 1, 1));
    EXPECT_EQ(w->StopDate(), QDate(QDate::currentDate().year(), 12, 31));
    Exec("insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('STOPWORKDATE', '2026-12-31')");
    CloseAll();
  }
}

TEST_F(ListWindow, GroupsTreeAndTheDatabaseRefusals) {
  TScriptedMessages messages;
  const int food = InsertGroup("Продукти", 0);
  const int milk = InsertGroup("Молочне", food);
  const int cheese = InsertGroup("Сири", milk);
  const int drinks = InsertGroup("Напої", 0);
  Main()->RefCache()->ReloadGroups();
  // The window reads its node when it opens.
  TSettingsNode node = Main()->CurrentSettings()->Root().AddOrSetMapping("TfrmSampleStorages");
  TfrmSampleStorages* w = Open();
  auto find = [&](int id) -> QTreeWidgetItem* {
    for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == id) return *it;
    return nullptr;
  };
  ASSERT_NE(find(cheese), nullptr);
  EXPECT_EQ(find(cheese)->parent(), find(milk));

  // Stored expanded ids: valid ones open, the rest (blank-padded kept, letters, empty, negative)
  // is ignored.
  node.AddOrSetMapping("OptionsPanel")
      .AddOrSetMapping("GroupsTree")
      .SetValue("ExpandedIDs", QString("%1, %2 ,x,,-3").arg(food).arg(milk));
  w->edbGroupTree->clear();  // a rebuild of a filled tree would store its state first
  w->BuildGroupsTree();
  EXPECT_TRUE(find(food)->isExpanded());
  EXPECT_TRUE(find(milk)->isExpanded());
  EXPECT_FALSE(find(drinks)->isExpanded());

  // A cycle is refused by the database, in the edit statement and in MOVE_GROUP.
  EXPECT_TRUE(DbErrorOf([&] {
                w->UpdateGroup(food, "Продукти", cheese, {});
              }).contains("ERROR_GROUP_CYCLE"));
  EXPECT_TRUE(DbErrorOf([&] { w->MoveGroup(food, milk); }).contains("ERROR_GROUP_CYCLE"));
  EXPECT_EQ(Scalar("select PARENT from R_GROUPS where ID = :I", {{"I", food}}).toInt(), 0);
  // A legal move and rename.
  EXPECT_TRUE(DbErrorOf([&] { w->MoveGroup(cheese, drinks); }).isEmpty());
  EXPECT_EQ(Scalar("select PARENT from R_GROUPS where ID = :I", {{"I", cheese}}).toInt(), drinks);
  EXPECT_TRUE(DbErrorOf([&] { w->UpdateGroup(milk, "Молоко", food, "примітка"); }).isEmpty());
  EXPECT_EQ(find(milk)->text(0), QStringLiteral("Молоко"));

  // Deleting a group with live subgroups is refused; the tree keeps it.
  w->ProcessEvent("REF_CHANGED_R_GROUPS", 1);
  w->edbGroupTree->setCurrentItem(find(drinks));
  messages.Queue({TMsgAnswer::Yes, {}});
  EXPECT_TRUE(DbErrorOf([&] { w->btnDelNodeClick(); }).contains("ERROR_GROUP_HAS_CHILDREN"));
  EXPECT_EQ(messages.Texts().last(), QStringLiteral("Ви справді хочете видалити категорію Напої?"));
  ASSERT_NE(find(drinks), nullptr);
  // A leaf goes.
  w->edbGroupTree->setCurrentItem(find(cheese));
  messages.Queue({TMsgAnswer::Yes, {}});
  EXPECT_TRUE(DbErrorOf([&] { w->btnDelNodeClick(); }).isEmpty());
  EXPECT_EQ(find(cheese), nullptr);
  EXPECT_EQ(Scalar("select DELETED from R_GROUPS where ID = :I", {{"I", cheese}}).toInt(), 1);
  CloseAll();
}

// The start fills the cache in one statement; what it holds is what the three reloads read.
TEST_F(ListWindow, TheStartsOneReadHoldsWhatTheThreeReloadsRead) {
  const int tools = InsertGroup("Інструменти", 0);
  const int saws = InsertGroup("Пилки", tools);
  const int gone = InsertGroup("Старе", tools);
  Exec("update R_GROUPS set NOTE = 'ручні' where ID = :I", {{"I", saws}});
  Exec("update R_GROUPS set DELETED = 1 where ID = :I", {{"I", gone}});
  Exec("insert into R_STORAGES (NAME) values ('Відкритий склад')");
  Exec("insert into R_STORAGES (NAME, DELETED) values ('Закритий склад', 1)");
  Main()->ftrRead()->Commit();  // a fresh view of the writes
  TFbDatabase* db = Main()->fdbMain();
  TRefCache one(db), each(db);
  one.PreloadAll();
  each.ReloadDocTypes();
  each.ReloadStorages();
  each.ReloadGroups();
  EXPECT_TRUE(one.DocTypesLoaded() && one.StoragesLoaded() && one.GroupsLoaded());
  EXPECT_EQ(one.GroupLoads(), 1);
  ASSERT_GT(each.MaxDocTypeID(), 0);
  EXPECT_EQ(one.MaxDocTypeID(), each.MaxDocTypeID());
  for (int id = 0; id <= each.MaxDocTypeID(); ++id)
    EXPECT_EQ(one.DocTypeName(id), each.DocTypeName(id)) << id;
  int storages = 0;
  TFbQuery q(db, Main()->ftrRead());
  q.SetSQL("select ID, NAME, coalesce(DELETED, 0) from R_STORAGES");
  for (q.ExecQuery(); !q.Eof(); q.Next(), ++storages) {
    const int id = q.Field(0).AsInteger();
    EXPECT_EQ(one.StorageName(id, "-"), q.Field(2).AsInteger() ? "-" : q.Field(1).AsString()) << id;
  }
  q.Close();
  EXPECT_GE(storages, 2);
  // The groups in the tree's order, with their notes; a deleted group is left out.
  auto groups = [](const TRefCache& c) {
    QStringList out;
    c.EnumGroups([&](const TGroupInfo& g) {
      out << QStringLiteral("%1<%2:%3 %4 %5")
                 .arg(g.ID)
                 .arg(g.ParentID)
                 .arg(g.Depth)
                 .arg(g.Name, g.Note);
    });
    return out;
  };
  EXPECT_EQ(groups(one), groups(each));
  EXPECT_TRUE(groups(one).contains(QStringLiteral("%1<%2:2 Пилки ручні").arg(saws).arg(tools)))
      << groups(one).join(" | ").toStdString();
  TGroupInfo info;
  EXPECT_FALSE(one.TryGroupInfo(gone, info));
}

TEST_F(ListWindow, OneGroupChangeReadsTheGroupsOnceForEveryOpenWindow) {
  Main()->RefCache()->ReloadGroups();
  QList<TfrmSampleStorages*> windows{Open(), Open(), Open()};
  const int loads = Main()->RefCache()->GroupLoads();
  // The insert's trigger posts ref_changed_r_groups; the main window reloads and tells every
  // window.
  const int fruit = InsertGroup("Фрукти", 0);
  auto shownEverywhere = [&] {
    for (TfrmSampleStorages* w : windows) {
      bool found = false;
      for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
        found |= (*it)->data(0, Qt::UserRole).toInt() == fruit;
      if (!found) return false;
    }
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor(shownEverywhere, 60000));
  // Anything else the change set off comes before an event posted after it.
  Exec("execute block as begin post_event 'ref_changed_r_storages'; end");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (TfrmSampleStorages* w : windows)
          if (!w->Events.contains(QStringLiteral("ref_changed_r_storages"))) return false;
        return true;
      },
      60000));
  EXPECT_EQ(Main()->RefCache()->GroupLoads(), loads + 1);
  CloseAll();
}

TEST_F(ListWindow, MessagePanelCountsDownWithTheMainThreadFree) {
  TfrmSampleStorages* w = Open();
  w->ShowDBMessage("Оновлення о 18:00");
  TMessagePanel* panel = w->MessagePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->TextMessage(), QStringLiteral("Оновлення о 18:00"));
  EXPECT_FALSE(panel->OKButton->isEnabled());
  EXPECT_EQ(panel->OKButton->text(), QStringLiteral("5"));
  // The countdown waits on the clock: the event loop goes on meanwhile.
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 1000));
  TestClock().Advance(1000);
  EXPECT_EQ(panel->OKButton->text(), QStringLiteral("4"));
  // Pressed too early, the button neither closes nor hides the message.
  QTest::mouseClick(panel->OKButton, Qt::LeftButton);
  EXPECT_TRUE(panel->isVisible());
  TestClock().Advance(3000);
  EXPECT_FALSE(panel->OKButton->isEnabled());  // still counting
  EXPECT_EQ(panel->OKButton->text(), QStringLiteral("1"));
  // A message arriving meanwhile starts the countdown again: the earlier one is dropped.
  w->ShowDBMessage("Оновлення о 19:00");
  TestClock().Advance(4999);
  EXPECT_FALSE(panel->OKButton->isEnabled());
  EXPECT_EQ(panel->OKButton->text(), QStringLiteral("1"));
  TestClock().Advance(1);
  EXPECT_TRUE(panel->OKButton->isEnabled());
  EXPECT_EQ(panel->OKButton->text(), QStringLiteral("Гаразд"));
  EXPECT_EQ(TestClock().Pending(), 0);
  QTest::mouseClick(panel->OKButton, Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  CloseAll();
}
