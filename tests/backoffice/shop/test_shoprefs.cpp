// Counterparty groups, equivalent goods, goods sets and aphorisms against the real server, each
// opened from Dorva's own menu: a member keeps its counterparty's own type and a type without a
// group refuses members; goods without a card stay listed in their group; a set's delete asks
// and takes its parts; the red row threshold in exact decimals; an aphorism file whose line
// the database cannot hold loads the rest and names that line.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "f_cgroups.h"
#include "f_complects.h"
#include "f_equivalentgoods.h"
#include "f_onlcockpit.h"
#include "f_onlorder.h"
#include "f_onlshipment.h"
#include "f_storefronts.h"
#include "f_wisdoms.h"
#include "shop_fixture.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_shop.h"

namespace {

using namespace ShopTest;

// Has no common set-up: tests that change data first empty the tables they use. Closing the
// windows afterwards keeps one test's windows out of the next.
class ShopRefs : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
};

TEST_F(ShopRefs, every_window_opens_from_its_menu_item_with_its_title_and_type) {
  // One row for each menu item: the command, the class it must open, the window title, and the
  // document type the window reports.
  struct {
    const char* command;
    const char* cls;
    const char* title;
    int type;
  } cases[] = {{"mniRefStorefronts", "TfrmRStorefronts", "Інтернет-магазини", 80},
               {"mniDocOnlOrder", "TfrmOnlOrder", "Онлайн-замовлення", 81},
               {"mniDocOnlShipment", "TfrmOnlShipment", "Онлайн-відправлення", 82},
               {"mniExOnlCockpit", "TfrmOnlCockpit", "Онлайн-магазин", 73},
               {"mniExtCGroups", "TfrmCGroups", "Групи контрагентів", 51},
               {"mniExtEquivalentGoods", "TfrmEquivalentGoods", "Рівноцінні товари", 54},
               {"mniExtComplects", "TfrmComplects", "Комплекти", 71},
               {"mniExtWisdoms", "TfrmExtWisdoms", "Афоризми", 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared on every pass, so a message from one window is not blamed on the next.
    Messages()->Clear();
    // The window is fetched as the common base class so that one loop serves all rows; the class
    // name check below then tells which form was really opened.
    auto* w = OpenByCommand<TfrmParentChild>(c.command);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QLatin1String(w->metaObject()->className()), QLatin1String(c.cls));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(w->DocumentType(), c.type);
    EXPECT_FALSE(w->InitFailed());
    EXPECT_EQ(Messages()->Texts(), QStringList{});
    // The next command starts with no window left from this row, so a window found there is the
    // one it opened.
    CloseAll();
  }
}

TEST_F(ShopRefs, a_member_keeps_its_counterparty_type_and_a_type_without_groups_refuses_members) {
  // Memberships are removed before the groups they belong to.
  Sql(QStringLiteral("DELETE FROM C_CONTRAGENTS_SUBTYPES; DELETE FROM R_CONTRAGENTS_SUBTYPES;"));
  Messages()->Clear();
  auto* w = OpenByCommand<TfrmCGroups>("mniExtCGroups");
  ASSERT_NE(w, nullptr) << "the menu item opens the groups";
  // The window starts on type 4, which has no group after the deletes above, so the first pick
  // meets the refusal without any further selection.
  EXPECT_EQ(w->SelectedType(), 4);
  TPickers pickers;

  // No group for "Постійний клієнт" yet: the member is refused and nothing is written.
  pickers.Cagents = {802};
  RunGuarded(w, [w] { w->PickMember(); });
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral(
                "Створіть хоча б одну групу користувачів для типу 'Постійний клієнт'")});
  // The message alone is not enough: the refusal must also leave the membership table empty.
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from C_CONTRAGENTS_SUBTYPES")).toInt(), 0);

  // The type selected here is what the new group is stored under. The test sets only NAME, and
  // PARENT is expected to come out as 9.
  w->SelectType(9);
  w->fdsCGroups->Append();
  w->fdsCGroups->SetFieldValue(QStringLiteral("NAME"), QStringLiteral("VIP"));
  w->fdsCGroups->Post();
  EXPECT_EQ(Stored(QStringLiteral("select PARENT from R_CONTRAGENTS_SUBTYPES where NAME = 'VIP'"))
                .toInt(),
            9);

  // A wholesale buyer (type 3) in a type-9 group keeps type 3.
  pickers.Cagents = {803};
  Messages()->Clear();
  // The VIP group just posted is the current one, so this pick puts counterparty 803 into it.
  RunGuarded(w, [w] { w->PickMember(); });
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  // The membership records the counterparty's type, 3, and not the 9 of the group; a mix-up would
  // read "803:9".
  EXPECT_EQ(
      Stored(QStringLiteral("select list(CONTRAGENT || ':' || CTYPE) from C_CONTRAGENTS_SUBTYPES"))
          .toString(),
      QStringLiteral("803:3"));
  // The new member is also the current row of the list, which the delete below relies on, since it
  // removes the current member.
  EXPECT_EQ(w->fdsContragents->FieldValue(QStringLiteral("NAME")).toString(),
            QStringLiteral("Оля Оптова"));

  // Deleting asks; No keeps the member.
  Messages()->Queue({TMsgAnswer::No, {}});
  w->navContragents->Button(TDBNavigator::nbDelete)->click();
  // Reading with value(0) gives an empty string when no question was asked, so the test fails with
  // a comparison instead of reading past the end.
  EXPECT_EQ(Messages()->Texts().value(0),
            QStringLiteral("Вилучити контрагента \"Оля Оптова\" з групи?"));
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from C_CONTRAGENTS_SUBTYPES")).toInt(), 1);
}

TEST_F(ShopRefs, goods_without_a_card_stay_listed_and_a_new_group_is_filled_by_name) {
  // The links between goods and groups go before the groups themselves.
  Sql(QStringLiteral("DELETE FROM CR_TOVAR_EQUIVALENTS; DELETE FROM R_EQUIVALENTS;"));
  Messages()->Clear();
  auto* w = OpenByCommand<TfrmEquivalentGoods>("mniExtEquivalentGoods");
  ASSERT_NE(w, nullptr) << "the menu item opens the equivalent goods";
  TPickers pickers;
  // Picks are used up in order: 701 names the new group, and 707, the goods item without a card,
  // is added to it afterwards.
  pickers.Goods = {701, 707};
  // Adding the group stores it under the name of the goods picked, "Товар 701", which is what the
  // query below looks for.
  w->btnAddGroupClick();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  EXPECT_EQ(
      Stored(
          QStringLiteral(
              "select list(E.TOVAR_ID) from CR_TOVAR_EQUIVALENTS E join R_EQUIVALENTS G on G.ID = "
              "E.EQUIVALENT_ID where G.EQUI_NAME = 'Товар 701'"))
          .toString(),
      QStringLiteral("701"))
      << "the database put the goods of that name in";
  w->btnAddTovar->click();
  w->fdsEquiTovar->FetchAll();
  ASSERT_EQ(w->fdsEquiTovar->RecordCount(), 2) << "the goods item without a card is listed too";
  ASSERT_TRUE(w->fdsEquiTovar->Locate(QStringLiteral("TOVAR_ID"), 707));
  // An item without a card has no sell price. The field must be null rather than zero, and the row
  // must not be dropped for lack of one.
  EXPECT_TRUE(w->fdsEquiTovar->FieldValue(QStringLiteral("SLL_PRICE")).isNull());
  ASSERT_TRUE(w->fdsEquiTovar->Locate(QStringLiteral("TOVAR_ID"), 701));
  // 21 is exactly representable as a double, so a plain equality is enough here.
  EXPECT_EQ(w->fdsEquiTovar->FieldValue(QStringLiteral("SLL_PRICE")).toDouble(), 21.0);
}

// Runs without a window or database, since SumDiffers is static and works on its two arguments
// alone.
TEST(ComplectSum, differences_over_one_cent_are_red_in_exact_decimals) {
  // The limit itself is not red: a difference of 0.01 passes and 0.02 does not, in both
  // directions. In binary floating point 100.01 - 100.00 comes out slightly above 0.01 and would
  // turn red, which is why the values are passed as text.
  struct {
    const char* sum;
    const char* price;
    bool red;
  } cases[] = {{"100.00", "100.01", false}, {"100.00", "100.02", true}, {"100.01", "100.00", false},
               {"100.02", "100.00", true},  {"0.1", "0.11", false},     {"0", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sum) + " " + c.price);
    // An empty price in the table stands for a null database value, and a sum of 0 against it must
    // not count as a difference.
    const QVariant price = *c.price ? QVariant(QString::fromLatin1(c.price)) : QVariant();
    EXPECT_EQ(TfrmComplects::SumDiffers(QString::fromLatin1(c.sum), price), c.red);
  }
}

TEST_F(ShopRefs, a_set_sums_its_parts_and_its_delete_asks_and_takes_the_parts) {
  Sql(QStringLiteral("DELETE FROM S_COMPLECT_HEADS;"));
  Messages()->Clear();
  auto* w = OpenByCommand<TfrmComplects>("mniExtComplects");
  ASSERT_NE(w, nullptr) << "the menu item opens the goods sets";
  TPickers pickers;
  // The first pick becomes the set itself, the next two its parts, so the order of this list
  // matters.
  pickers.Goods = {701, 702, 703};
  w->btnAddHead->click();
  w->btnAddItem->click();
  w->btnAddItem->click();
  // Parts at their sell prices 22.00 and 23.00; the set's own price 21.00.
  EXPECT_EQ(w->fdsHeads->FieldValue(QStringLiteral("CALC_SUMM")).toDouble(), 45.0);
  // The id is kept now because the set's row is gone after the delete, when its parts are counted
  // once more.
  const QVariant head = w->fdsHeads->FieldValue(QStringLiteral("ID"));
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_COMPLECT_ITEMS where COMPLECT_ID = :H"),
                   {{"H", head}})
                .toInt(),
            2);
  // The parts sum to 45.00 and the set costs 21.00, far more than a cent apart, so the row must be
  // drawn red.
  TCellStyle style;
  w->edbHeads->CellStyleHandler()(w->fdsHeads->RecNo(), QStringLiteral("TOVAR_NAME"), style);
  EXPECT_EQ(style.Foreground, QColor(Qt::red));

  // No comes first, so that the same set is still there for the Yes that follows.
  Messages()->Queue({TMsgAnswer::No, {}});
  w->btnDelHead->click();
  EXPECT_EQ(
      Messages()->Texts(),
      QStringList{QStringLiteral("Видалити комплект \"Товар 701\" разом з його складниками?")});
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_COMPLECT_HEADS")).toInt(), 1);
  Messages()->Queue({TMsgAnswer::Yes, {}});
  w->btnDelHead->click();
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_COMPLECT_HEADS")).toInt(), 0);
  // Counts by the saved id, so parts left behind without their set would still be found.
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_COMPLECT_ITEMS where COMPLECT_ID = :H"),
                   {{"H", head}})
                .toInt(),
            0);
}

TEST(WisdomFile, lines_are_read_by_bom_else_as_utf8_else_as_1251_and_kept_by_length) {
  const QString cyr = QStringLiteral("Терпіння і праця все перетруть");
  // Five lines around the length limits. The proverb is kept; "abcde" is 5 characters once trimmed
  // and is dropped; 254 is too long, 253 is kept; the last line has 6 letters and is kept. Those
  // letters take 12 bytes in UTF-8, so length means characters.
  const QByteArray utf8 = "\xEF\xBB\xBF" + cyr.toUtf8() + "\r\n  abcde  \r\n" +
                          QByteArray(254, 'x') + "\n" + QByteArray(253, 'y') + "\nабвгґє\n";
  const auto fromUtf8 = TfrmExtWisdoms::ReadWisdomFile(utf8);
  EXPECT_EQ(fromUtf8.Texts,
            (QStringList{cyr, QString(253, QLatin1Char('y')), QStringLiteral("абвгґє")}));
  EXPECT_TRUE(fromUtf8.Unstorable.isEmpty());
  // These bytes carry no mark and do not form valid UTF-8, so the reader falls back to code page
  // 1251.
  const auto fromAnsi = TfrmExtWisdoms::ReadWisdomFile(ToCp1251(cyr) + "\n");
  EXPECT_EQ(fromAnsi.Texts, QStringList{cyr});
  // What editors here write: UTF-8 without a mark.
  EXPECT_EQ(TfrmExtWisdoms::ReadWisdomFile(cyr.toUtf8() + "\n").Texts, QStringList{cyr});
  // FF FE marks little-endian UTF-16. The text is appended in the machine's own byte order, two
  // bytes for each unit, so mark and text agree on a little-endian machine.
  QByteArray utf16 = "\xFF\xFE";
  const QString text = cyr + QStringLiteral("\n");
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  EXPECT_EQ(TfrmExtWisdoms::ReadWisdomFile(utf16).Texts, QStringList{cyr});
  // Empty input gives an empty list and no error.
  EXPECT_TRUE(TfrmExtWisdoms::ReadWisdomFile({}).Texts.isEmpty());
}

TEST_F(ShopRefs, a_file_line_the_database_cannot_hold_is_named_and_the_rest_is_loaded) {
  // One aphorism is there beforehand, so the test can see that loading adds to the table instead
  // of replacing it.
  Sql(
      QStringLiteral("DELETE FROM S_WISDOMS; INSERT INTO S_WISDOMS (WISDOM_TEXT) VALUES ('Що "
                     "посієш, те й пожнеш');"));
  Messages()->Clear();
  auto* w = OpenByCommand<TfrmExtWisdoms>("mniExtWisdoms");
  ASSERT_NE(w, nullptr) << "the menu item opens the aphorisms";
  EXPECT_EQ(w->lblCount->text(), QStringLiteral("У базі 1 афоризмів"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("wisdoms.txt"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The middle line is Greek, whose letters the database's character set lacks; it stands between
  // two good lines to show that loading goes on after it.
  f.write(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Без праці нема калачів\n"
                                                      "Χωρίς κόπο δεν έρχεται τίποτα\n"
                                                      "Хто рано встає, тому Бог дає\n")
                                           .toUtf8());
  // Closing writes out the buffered text before the window opens the same file.
  f.close();
  // Answers the file chooser from a queue and keeps the requests, so no real dialog appears.
  TScriptedFiles files;
  files.Queue(path);
  w->btnLoad->click();
  ASSERT_EQ(files.Requests().size(), 1u);
  EXPECT_EQ(files.Requests()[0].Filter, QStringLiteral("Текстові файли (*.txt);;Усі файли (*.*)"));
  // The two numbers differ in meaning: the first 2 is how many aphorisms were loaded, the second
  // is the number of the line left out.
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral(
                                     "Завантажено афоризмів: 2.\nНе завантажено рядки з символами, "
                                     "яких не можна зберегти в базі: 2.")});
  // The inner select puts the rows in id order before they are joined, so the result also shows
  // that the file's order was kept.
  EXPECT_EQ(
      Stored(
          QStringLiteral(
              "select list(WISDOM_TEXT, '|') from (select WISDOM_TEXT from S_WISDOMS order by ID)"))
          .toString(),
      QStringLiteral("Що посієш, те й пожнеш|Без праці нема калачів|Хто рано встає, тому Бог дає"));
  EXPECT_EQ(w->lblCount->text(), QStringLiteral("У базі 3 афоризмів"));

  // Cancelled: nothing loaded, the count line is recomputed all the same.
  Messages()->Clear();
  // The queue is empty by now, and the chooser then answers as if cancelled.
  w->btnLoad->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  EXPECT_EQ(w->lblCount->text(), QStringLiteral("У базі 3 афоризмів"));
}

}  // namespace
