/*
 * Tests field editors, a navigator and a grid that share one TDataLink over the goods table. Input
 * arrives as real keys and clicks, and the tests then compare the link's row and state, the text
 * shown and the value stored in the table. Normally an edit waits in the link until it is posted
 * or cancelled; with a writer set, each change goes straight through instead. The lookup column
 * and the check list box are tested at the end without the shared link.
 */
#include <QSignalSpy>

#include "gridfixture.h"
#include "u_checklistbox.h"
#include "u_dbctrls.h"
#include "u_dbnavigator.h"

namespace {

// Extends the goods table with a type list, a link and a panel holding one editor per bound field
// plus the navigator. The editors are children of Panel, which deletes them, so the raw pointers
// are valid only as long as it lives.
class EditorsFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Types.AddField(QStringLiteral("ID"), QMetaType::Int);
    Types.AddField(QStringLiteral("NAME"), QMetaType::QString);
    // The list has keys 1, 2 and 5 only. The goods table also uses 3, in its last row, which gives
    // the tests a key without an entry.
    Types.Append({1, QStringLiteral("Штучний")});
    Types.Append({2, QStringLiteral("Ваговий")});
    Types.Append({5, QStringLiteral("Тара")});
    Link.SetModel(&Table);
    ShowGrid();
    Grid->SetDataLink(&Link);
    Panel = std::make_unique<QWidget>();
    Name = new TDBEdit(Panel.get());
    Name->SetDataField(&Link, QStringLiteral("NAME"));
    Price = new TDBMoneyEdit(Panel.get());
    Price->SetDataField(&Link, QStringLiteral("PRICE"));
    Amount = new TDBEdit(Panel.get());
    Amount->SetDataField(&Link, QStringLiteral("AMOUNT"));
    Date = new TDBDateEdit(Panel.get());
    Date->SetDataField(&Link, QStringLiteral("DOC_DATE"));
    Type = new TDBLookupComboBox(Panel.get());
    Type->SetListSource(&Types, QStringLiteral("ID"), QStringLiteral("NAME"));
    Type->SetDataField(&Link, QStringLiteral("PTYPE"));
    Nav = new TDBNavigator(Panel.get());
    Nav->SetDataLink(&Link);
    auto* layout = new QVBoxLayout(Panel.get());
    for (QWidget* w :
         {static_cast<QWidget*>(Name), static_cast<QWidget*>(Price), static_cast<QWidget*>(Amount),
          static_cast<QWidget*>(Date), static_cast<QWidget*>(Type), static_cast<QWidget*>(Nav)})
      layout->addWidget(w);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
  }
  void Press(TDBNavigator::TButton b) { QTest::mouseClick(Nav->Button(b), Qt::LeftButton); }
  // Selects and deletes the old text first, then types the new text key by key, so the editor goes
  // through the same change events as under a user's hands.
  void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
  }

  TMemTable Types;
  TDataLink Link;
  // Declared after Types and Link, so it is destroyed before them and the editors never outlive
  // the list and link they are bound to.
  std::unique_ptr<QWidget> Panel;
  TDBEdit* Name;
  TDBMoneyEdit* Price;
  TDBEdit* Amount;
  TDBDateEdit* Date;
  TDBLookupComboBox* Type;
  TDBNavigator* Nav;
};

}  // namespace

TEST_F(EditorsFixture, navigator_moves_the_link_the_grid_and_the_editors_together) {
  EXPECT_EQ(Name->text(), QStringLiteral("Яблука"));
  EXPECT_EQ(Price->text(), QStringLiteral("12.50"));
  // The link starts on row 0 in browse state: there is nothing before it to go to and nothing to
  // post.
  EXPECT_FALSE(Nav->Button(TDBNavigator::nbPrior)->isEnabled());
  EXPECT_FALSE(Nav->Button(TDBNavigator::nbPost)->isEnabled());
  Press(TDBNavigator::nbNext);
  EXPECT_EQ(Grid->CurrentSourceRow(), 1);
  EXPECT_EQ(Name->text(), QStringLiteral("Груші"));
  EXPECT_EQ(Type->currentText(), QStringLiteral("Ваговий"));
  Press(TDBNavigator::nbLast);
  // Rows count from zero, so the last of five is 4. It is also the row with no date and with type
  // key 3, which the next checks use.
  EXPECT_EQ(Link.Row(), 4);
  EXPECT_TRUE(Date->IsNull());  // NULL date shows blank
  EXPECT_FALSE(Nav->Button(TDBNavigator::nbNext)->isEnabled());
  EXPECT_EQ(Type->currentText(), QString());  // key 3 is not in the list
  // Clicking a row in the grid moves the editors.
  ClickCell(3, QStringLiteral("NAME"));
  EXPECT_EQ(Link.Row(), 3);
  EXPECT_EQ(Name->text(), QStringLiteral("Ананас"));
  EXPECT_EQ(Type->currentText(), QStringLiteral("Тара"));
  Press(TDBNavigator::nbFirst);
  EXPECT_EQ(Grid->CurrentSourceRow(), 0);
}

TEST_F(EditorsFixture, edits_are_buffered_until_post_and_dropped_by_cancel) {
  Retype(Name, QStringLiteral("Сливи"));
  EXPECT_EQ(Link.State(), TDataLink::TState::Edit);
  EXPECT_EQ(Table.Value(0, QStringLiteral("NAME")).toString(),
            QStringLiteral("Яблука"));  // not yet posted
  ASSERT_TRUE(Nav->Button(TDBNavigator::nbCancel)->isEnabled());
  Press(TDBNavigator::nbCancel);
  EXPECT_EQ(Name->text(), QStringLiteral("Яблука"));

  Retype(Name, QStringLiteral("Сливи"));
  Retype(Price, QStringLiteral("12,345"));  // too many decimals: marked, not written
  // The refusal is recorded in the editor's fieldError property and has to clear again once valid
  // text is typed. The comma serves as the decimal sign, so 12,34 is stored as 12.34.
  EXPECT_EQ(Price->property("fieldError").toString(),
            QStringLiteral("Допустимо не більше 2 знаків після коми."));
  Retype(Price, QStringLiteral("12,34"));
  EXPECT_TRUE(Price->property("fieldError").toString().isEmpty());
  Type->setFocus();
  QTest::keyClick(Type, Qt::Key_Down);  // the next entry: Тара
  Press(TDBNavigator::nbPost);
  EXPECT_EQ(Link.State(), TDataLink::TState::Browse);
  EXPECT_EQ(Table.Value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Сливи"));
  EXPECT_DOUBLE_EQ(Table.Value(0, QStringLiteral("PRICE")).toDouble(), 12.34);
  // The row started with key 1; one press of Down moves to the next key in the list, 2, and the
  // post stores it.
  EXPECT_EQ(Table.Value(0, QStringLiteral("PTYPE")).toInt(), 2);
  EXPECT_EQ(Cell(0, QStringLiteral("NAME")).data().toString(), QStringLiteral("Сливи"));
}

TEST_F(EditorsFixture, a_refused_post_keeps_the_edit_and_the_row) {
  QSignalSpy errors(&Link, &TDataLink::Error);
  // The text is no whole number, so it cannot go into the Int field and the post has to fail.
  Retype(Amount, QStringLiteral("багато"));
  Press(TDBNavigator::nbPost);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(Link.State(), TDataLink::TState::Edit);
  EXPECT_EQ(Amount->text(), QStringLiteral("багато"));  // nothing typed is lost
  EXPECT_EQ(Table.Value(0, QStringLiteral("AMOUNT")).toInt(), 10);
  Press(TDBNavigator::nbNext);  // moving would post: refused, the row stays
  EXPECT_EQ(Link.Row(), 0);
  Retype(Amount, QStringLiteral("11"));
  Press(TDBNavigator::nbNext);  // posts, then moves
  // The same button that was held back a moment ago now works, because a valid amount lets the
  // implied post succeed before the move.
  EXPECT_EQ(Link.Row(), 1);
  EXPECT_EQ(Table.Value(0, QStringLiteral("AMOUNT")).toInt(), 11);
}

TEST_F(EditorsFixture, insert_delete_and_cancel_of_a_new_row) {
  Press(TDBNavigator::nbInsert);
  // The new row is counted in the table at once, before any post, so Cancel has to remove it again
  // to get back to five.
  EXPECT_EQ(Table.RecordCount(), 6);
  EXPECT_EQ(Link.State(), TDataLink::TState::Insert);
  EXPECT_EQ(Name->text(), QString());
  Press(TDBNavigator::nbCancel);  // an unposted new row goes away
  EXPECT_EQ(Table.RecordCount(), 5);

  Press(TDBNavigator::nbInsert);
  Retype(Name, QStringLiteral("Ківі"));
  Press(TDBNavigator::nbPost);
  EXPECT_EQ(Table.RecordCount(), 6);
  // The row number is taken from the link, so the test does not depend on where a new row is
  // placed.
  EXPECT_EQ(Table.Value(Link.Row(), QStringLiteral("NAME")).toString(), QStringLiteral("Ківі"));

  bool allow = false;
  // The callback's answer decides whether the row goes. It captures allow by reference, so
  // changing the variable is enough to switch from refusing to accepting.
  Link.OnConfirmDelete = [&allow] { return allow; };
  Press(TDBNavigator::nbDelete);
  EXPECT_EQ(Table.RecordCount(), 6);
  allow = true;
  Press(TDBNavigator::nbDelete);
  EXPECT_EQ(Table.RecordCount(), 5);
  // Locate gives -1 when nothing matches, which shows that the deleted row was the new one and not
  // another.
  EXPECT_EQ(Table.Locate(QStringLiteral("NAME"), QStringLiteral("Ківі")), -1);
}

TEST_F(EditorsFixture, edit_button_and_check_box) {
  QSignalSpy clicked(Name, &TDBEdit::ButtonClicked);
  Name->SetButtonVisible(true, QStringLiteral("Переклади"));
  Name->setFocus();
  QTest::keyClick(Name, Qt::Key_Return, Qt::ControlModifier);
  Name->Button()->trigger();
  // Ctrl+Return in the editor and triggering the button's action must each emit the signal once.
  EXPECT_EQ(clicked.count(), 2);

  TDBCheckBox box(QStringLiteral("Ваговий"));
  // The box maps two stored values to its states. Row 0 holds 1, so it starts unchecked; the click
  // selects 2, which reaches the table through Link.Post().
  box.ValueChecked = 2;
  box.ValueUnchecked = 1;
  box.SetDataField(&Link, QStringLiteral("PTYPE"));
  box.show();
  EXPECT_FALSE(box.isChecked());
  // Aims near the left edge at mid-height, where the check indicator is drawn.
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
  EXPECT_TRUE(box.isChecked());
  EXPECT_TRUE(Link.Post());
  EXPECT_EQ(Table.Value(0, QStringLiteral("PTYPE")).toInt(), 2);
}

TEST_F(EditorsFixture, a_writing_link_hands_each_change_to_its_writer_and_follows_its_owner) {
  TDBComboBox kind(Panel.get());
  // Captions and stored values pair by position: Ваговий stands for 2.
  kind.SetItems({QStringLiteral("Штучний"), QStringLiteral("Ваговий")}, {1, 2});
  kind.SetDataField(&Link, QStringLiteral("PTYPE"));
  QList<QPair<QString, QVariant>> written;
  bool accept = true;
  Link.SetWriter([&](const QString& field, const QVariant& value) {
    // The attempt is logged before it is judged, so a refused change still shows up in written.
    // With accept off the table is not touched, and the false result tells the link that the
    // change failed.
    written.append({field, value});
    return accept && Table.SetValue(Link.Row(), field, value);
  });
  Retype(Name, QStringLiteral("Сливи"));
  EXPECT_FALSE(Link.Modified()) << "nothing is buffered";
  EXPECT_EQ(Link.State(), TDataLink::TState::Browse);
  // Only the last entry is compared, so the test does not depend on how many writes the key-by-key
  // typing causes.
  EXPECT_EQ(written.last(), qMakePair(QStringLiteral("NAME"), QVariant(QStringLiteral("Сливи"))));
  EXPECT_EQ(Table.Value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Сливи"));

  // A refused change: the editor shows the stored value again.
  accept = false;
  kind.setFocus();
  QTest::keyClick(&kind, Qt::Key_Down);
  EXPECT_EQ(written.last(), qMakePair(QStringLiteral("PTYPE"), QVariant(2)));
  EXPECT_EQ(kind.currentIndex(), 0);
  accept = true;
  // This Down works only because the refusal put the box back on item 0. Had it stayed on the
  // second and last item, there would be nowhere to go and no new write.
  QTest::keyClick(&kind, Qt::Key_Down);
  EXPECT_EQ(Table.Value(0, QStringLiteral("PTYPE")).toInt(), 2);

  // The row is the owner's; a value not listed shows no item, and a locked editor stays off.
  FieldBindingOf(Name)->SetLocked(true);
  // Row 3 has type 5, which is not among this box's values 1 and 2, so no item is selected, yet
  // the box stays enabled. Name is disabled by its lock alone.
  Link.FollowRow(3);
  EXPECT_EQ(Name->text(), QStringLiteral("Ананас"));
  EXPECT_EQ(kind.currentIndex(), -1);
  EXPECT_FALSE(Name->isEnabled());
  EXPECT_TRUE(kind.isEnabled());
  Link.FollowRow(-1);
  EXPECT_FALSE(kind.isEnabled()) << "no row, nothing to edit";
  FieldBindingOf(Name)->SetLocked(false);
  // The lock is lifted and there is a row again; both are needed before Name is enabled. Row 1 has
  // type 2, so the box finds its item.
  Link.FollowRow(1);
  EXPECT_TRUE(Name->isEnabled());
  EXPECT_EQ(kind.currentText(), QStringLiteral("Ваговий"));
}

TEST_F(GridFixture, lookup_column_shows_and_edits_through_another_model) {
  TMemTable storages;
  storages.AddField(QStringLiteral("ID"), QMetaType::Int);
  storages.AddField(QStringLiteral("NAME"), QMetaType::QString);
  storages.Append({10, QStringLiteral("Основний склад")});
  storages.Append({20, QStringLiteral("Бар")});
  Table.AddField(QStringLiteral("STORAGE"), QMetaType::Int);  // resets the table
  // Only the first two fields are given here; STORAGE is set by name on the next line to 20, the
  // key of Бар.
  Table.Append({1, QStringLiteral("Кава")});
  Table.SetValue(0, QStringLiteral("STORAGE"), 20);
  ShowGrid();
  Grid->AddColumn(QStringLiteral("STORAGE"), QStringLiteral("Склад"), 150)
      ->SetLookup(&storages, QStringLiteral("ID"), QStringLiteral("NAME"));
  // Applied a second time because the lookup column was added after ShowGrid had already applied
  // its own set.
  Grid->ApplyColumns();
  EXPECT_EQ(Cell(0, QStringLiteral("STORAGE")).data().toString(), QStringLiteral("Бар"));
  storages.SetValue(1, QStringLiteral("NAME"),
                    QStringLiteral("Бар-кафе"));  // the lookup follows its model
  EXPECT_EQ(Cell(0, QStringLiteral("STORAGE")).data().toString(), QStringLiteral("Бар-кафе"));
  ClickCell(0, QStringLiteral("STORAGE"));
  QTest::keyClick(View(), Qt::Key_F2);
  auto* combo = qobject_cast<QComboBox*>(OpenEditor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), QStringLiteral("Бар-кафе"));
  // Up goes from key 20 to the entry above it, key 10, and Return closes the edit. The table
  // receives the key, not the name shown.
  QTest::keyClick(combo, Qt::Key_Up);
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(Table.Value(0, QStringLiteral("STORAGE")).toInt(), 10);
}

TEST(CheckListBox, ticks_by_mouse_and_keyboard_and_keeps_attached_data) {
  TCheckListBox list;
  QList<QPair<int, bool>> clicks;
  // Connected before any item is added, so the later count of one also proves that adding a ticked
  // item and sorting send no signal.
  QObject::connect(&list, &TCheckListBox::ClickCheck, [&clicks](int line, bool on) {
    clicks.append({line, on});
  });
  list.AddItem(QStringLiteral("Назва"), 3, true);
  list.AddItem(QStringLiteral("ІД тега"), 0);
  list.AddItem(QStringLiteral("Значення"), 7);
  list.SortAlphabetically();
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // Ukrainian order puts З before І and Н. A plain comparison of character codes would put І
  // (U+0406) ahead of З (U+0417).
  EXPECT_EQ(list.Text(0), QStringLiteral("Значення"));
  // Sorting moves the items, so the line is looked up by its attached number, which must have
  // travelled with its text.
  EXPECT_EQ(list.Data(list.IndexOfData(3)), 3);
  list.setFocus();
  list.setCurrentRow(0);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_TRUE(list.Checked(0));
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks.last(), qMakePair(0, true));
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.rect = list.visualItemRect(list.item(1));
  // Tells the style that the item has a check box; the indicator's rectangle depends on it. Asking
  // the style avoids fixed pixel offsets, which would differ between styles.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box =
      list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
  const bool before = list.Checked(1);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_NE(list.Checked(1), before);
  EXPECT_EQ(clicks.last().first, 1);
  list.CheckAll(false);
  EXPECT_TRUE(list.CheckedData().isEmpty());
}
