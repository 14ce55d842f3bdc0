// The cafe's menu: rebuilt from the stored menu groups in one transaction, read back by the
// database's menu of a date, items taken off and put on by hand, and the groups chosen alone.
#include <QTest>

#include "cafe_fixture.h"
#include "f_cabaremenus.h"
#include "groups/d_grouplist.h"
#include "u_checklistbox.h"

using namespace CafeTest;

namespace {

using CafeMenus = TCafeCase;

// Answers the group dialog: records the groups it started with, ticks groups and confirms.
QList<int> AnswerGroups(const QList<int>& ticked, const std::function<void()>& command) {
  TdlgGroupList* dialog = dlgGroupList(KorvenaTest::LivingContext());
  QList<int> started;
  // The answer is set up before command() runs, because the command stays inside the dialog's
  // modal loop until the dialog closes.
  KorvenaTest::WhileModal(dialog, {[&] {
                            // Read before the ticks are cleared, otherwise the starting state
                            // would be lost.
                            started = dialog->GroupList();
                            // Clearing first leaves exactly the groups in ticked, whatever the
                            // dialog started with.
                            dialog->clbGroup->CheckAll(false);
                            dialog->clbGroup->clearSelection();
                            dialog->SetGroupList(ticked);
                            QTest::keyClick(dialog, Qt::Key_Return, Qt::ControlModifier);
                          }});
  command();
  return started;
}

// Gives each row as "group:comment", with "-" for a null comment, so "702:-" and "702:0" stay
// distinct. Sorting by KEY_VALUE makes the result comparable as a list.
QStringList StoredGroups() {
  QStringList rows;
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(
      QStringLiteral("select KEY_VALUE, coalesce(KEY_COMMENT, '-') from S_SETTINGS where KEY_NAME "
                     "= 'CBR_MENU_GROUP' "
                     "order by KEY_VALUE"));
  for (q.Open(); !q.Eof(); q.Next())
    rows << q.Field(0).AsString() + QLatin1Char(':') + q.Field(1).AsString();
  return rows;
}

// Fetches all rows first so that the count covers the whole menu. The ids are sorted, so the
// comparison ignores the display order, but a good listed twice would still show up.
QList<int> MenuGoods(TFbDataSet* ds) {
  QList<int> ids;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row)
    ids << ds->Value(row, ds->FieldIndex(QStringLiteral("OUT_TID"))).toInt();
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Asks the database's procedure directly, so it checks the stored menu independently of what the
// window shows.
int ShownOn(const QDate& date) {
  return Scalar(QStringLiteral("select count(*) from CBR_SHOWMENU(:D, null)"),
                {{QStringLiteral("D"), date}})
      .toInt();
}

TEST_F(CafeMenus,
       a_rebuild_starts_from_the_stored_groups_and_the_menu_of_its_date_lists_their_goods) {
  Sql(
      QStringLiteral("DELETE FROM S_SETTINGS WHERE KEY_NAME = 'CBR_MENU_GROUP'; "
                     "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) VALUES "
                     "('CBR_MENU_GROUP', '702', '0');"));
  auto* w = OpenFromMenu<TfrmCabareMenus>("mniExtCabareMenu");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Кавярня: меню"));
  // The stored group is 702 alone, while the answer ticks both groups; that tells the dialog's
  // starting state apart from its result.
  const QList<int> started = AnswerGroups({701, 702}, [&] { w->btnNewMenuAll->click(); });
  EXPECT_EQ(started, QList<int>{702}) << "the dialog starts from the stored groups";
  // In the dialog's order: Десерти before Кава.
  EXPECT_EQ(StoredGroups(), (QStringList{"701:1", "702:0"}));
  // Group 701 brings 801, 802, 803 and 806, and group 702 brings 804 and 805: six goods, the
  // number the date checks below expect.
  EXPECT_EQ(MenuGoods(w->fdsMenu), (QList<int>{801, 802, 803, 804, 805, 806}));
  const QDate today = QDate::currentDate();
  EXPECT_EQ(ShownOn(today), 6);
  EXPECT_EQ(ShownOn(today.addDays(1)), 6) << "the menu stays until the next rebuild";
  EXPECT_EQ(ShownOn(today.addDays(-1)), 0) << "it did not exist yesterday";
  EXPECT_EQ(
      Scalar(QStringLiteral(
                 "select OUT_GNAME from CBR_SHOWMENU(current_date, null) where OUT_TID = 805"))
          .toString(),
      QStringLiteral("Десерти"));

  // Taken off and put on again: two change rows, and the item is on the menu.
  ASSERT_TRUE(w->fdsMenu->Locate(QStringLiteral("OUT_TID"), 806));
  w->btnDel->click();
  EXPECT_EQ(MenuGoods(w->fdsMenu), (QList<int>{801, 802, 803, 804, 805}));
  {
    TPickerStandIn picker({806});
    w->btnAdd->click();
    EXPECT_EQ(picker.AllowEdits, QList<bool>{false});
  }
  EXPECT_EQ(MenuGoods(w->fdsMenu), (QList<int>{801, 802, 803, 804, 805, 806}));
  // A null BUILD_ID singles out changes made by hand: one row for taking 806 off and one for
  // putting it back.
  EXPECT_EQ(Scalar(QStringLiteral(
                "select count(*) from CBR_MENUS where TOVAR_ID = 806 and BUILD_ID is null")),
            2);

  // The period's start date chooses the menu shown.
  w->SetStartDate(today.addDays(-1));
  w->PeriodChanged();
  EXPECT_EQ(w->fdsMenu->RecordCount(), 0);
  w->SetStartDate(today);
  w->PeriodChanged();
  EXPECT_EQ(w->fdsMenu->RecordCount(), 6);
}

TEST_F(CafeMenus,
       choosing_groups_keeps_the_menu_and_a_rebuild_with_none_ticked_leaves_no_group_and_no_item) {
  // The menu is made from group 701 before the window opens, so the window has a menu to show
  // without a rebuild. Deleting the stored groups first makes the test independent of what the
  // other one left behind.
  Sql(
      QStringLiteral("DELETE FROM S_SETTINGS WHERE KEY_NAME = 'CBR_MENU_GROUP'; "
                     "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) VALUES "
                     "('CBR_MENU_GROUP', '701', '0'); "
                     "EXECUTE PROCEDURE CBR_MAKEMENU (NULL, 0);"));
  auto* w = OpenFromMenu<TfrmCabareMenus>("mniExtCabareMenu");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(MenuGoods(w->fdsMenu), (QList<int>{801, 802, 803, 806}));
  EXPECT_EQ(AnswerGroups({702}, [&] { w->btnSelMenu->click(); }), QList<int>{701});
  EXPECT_EQ(StoredGroups(), QStringList{"702:-"});
  // A rebuild from the newly chosen group 702 would show 804 and 805; the goods of 701 prove that
  // only the choice was stored.
  EXPECT_EQ(MenuGoods(w->fdsMenu), (QList<int>{801, 802, 803, 806}))
      << "the menu itself is not rebuilt";

  // Confirming with nothing ticked is a valid answer: it empties the stored groups and the menu
  // rather than keeping the previous ones.
  AnswerGroups({}, [&] { w->btnNewMenuAvailable->click(); });
  EXPECT_TRUE(StoredGroups().isEmpty());
  EXPECT_EQ(w->fdsMenu->RecordCount(), 0);
}

}  // namespace
