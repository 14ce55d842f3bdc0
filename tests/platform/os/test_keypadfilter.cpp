/*
 * Checks an application-wide event filter that turns the keypad's navigation keys into digits and
 * the point. The fixture installs the filter on the application, and the tests send keys either
 * straight to a widget or through the native window. They look at the typed text, at what the
 * parent widgets receive and at whether shortcuts fire.
 */
#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "u_keypadfilter.h"

namespace {

// The filter sits on the application object, so it sees the events of every widget in the test. It
// is taken off again before the next test brings its own.
class KeypadFilter : public ::testing::Test {
 protected:
  void SetUp() override { qApp->installEventFilter(&FFilter); }
  void TearDown() override { qApp->removeEventFilter(&FFilter); }
  TKeypadFilter FFilter;
};

// A window whose focused child ignores keys, so that they go on to the window, which
// records what reaches it and ignores it too (the worst case for a double delivery).
class TKeyRecorder : public QWidget {
 public:
  TKeyRecorder() {
    auto* layout = new QVBoxLayout(this);
    FChild = new QWidget(this);
    FChild->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(FChild);
  }
  QWidget* FChild;
  QStringList Seen;

 protected:
  void keyPressEvent(QKeyEvent* e) override { Record("press", e); }
  void keyReleaseEvent(QKeyEvent* e) override { Record("release", e); }

 private:
  // One entry per delivery, such as press 8 '8' keypad. The event is ignored afterwards, so that
  // Qt would go on offering it to further parents.
  void Record(const char* what, QKeyEvent* e) {
    Seen << QStringLiteral("%1 %2 '%3'%4")
                .arg(QLatin1String(what), QKeySequence(e->key()).toString(), e->text(),
                     e->modifiers().testFlag(Qt::KeypadModifier) ? " keypad" : "");
    e->ignore();
  }
};

TEST_F(KeypadFilter, navigation_keys_of_the_keypad_type_digits_and_the_point) {
  struct Case {
    Qt::Key key;
    const char* typed;
  };
  // Key_Clear is what the keypad's 5 sends when Num Lock is off.
  const Case cases[] = {{Qt::Key_Clear, "5"},  {Qt::Key_PageUp, "9"}, {Qt::Key_PageDown, "3"},
                        {Qt::Key_End, "1"},    {Qt::Key_Home, "7"},   {Qt::Key_Left, "4"},
                        {Qt::Key_Up, "8"},     {Qt::Key_Right, "6"},  {Qt::Key_Down, "2"},
                        {Qt::Key_Insert, "0"}, {Qt::Key_Delete, "."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh editor for each key, so that its text is the result of that key alone.
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, c.key, Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), c.typed);
  }
}

TEST_F(KeypadFilter, the_main_blocks_navigation_keys_and_other_keys_pass_unchanged) {
  QLineEdit edit;
  edit.show();
  edit.setText("125");
  QTest::keyClick(&edit, Qt::Key_Home);
  EXPECT_EQ(edit.cursorPosition(), 0);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "25");
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClick(&edit, Qt::Key_Left);
  // The text went from 125 to 25, and End then Left put the cursor between the two digits, so the
  // plus gives 2+5.
  QTest::keyClick(&edit, Qt::Key_Plus,
                  Qt::KeypadModifier);  // a keypad key with no navigation meaning
  EXPECT_EQ(edit.text(), "2+5");
}

TEST_F(KeypadFilter, press_and_release_reach_the_parents_once_as_the_digit) {
  TKeyRecorder window;
  window.show();
  QTest::keyPress(window.FChild, Qt::Key_Up, Qt::KeypadModifier);
  QTest::keyRelease(window.FChild, Qt::Key_Up, Qt::KeypadModifier);
  // A filter that handled the key again on its way from the child to the window would leave extra
  // entries here.
  EXPECT_EQ(window.Seen.join(" | ").toStdString(), "press 8 '8' keypad | release 8 '8' keypad");
}

TEST_F(KeypadFilter, keys_from_the_window_system_are_translated_before_the_focus_widget) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Sent to the native window, the key has to find its own way to the focus widget, which is why
  // the window must be active first.
  QTest::keyClick(window.windowHandle(), Qt::Key_End, Qt::KeypadModifier);
  QTest::keyClick(window.windowHandle(), Qt::Key_Delete, Qt::KeypadModifier);
  QTest::keyClick(window.windowHandle(), Qt::Key_Clear, Qt::KeypadModifier);
  EXPECT_EQ(edit->text(), "1.5");
}

TEST_F(KeypadFilter, a_navigation_shortcut_does_not_fire_for_a_keypad_digit) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  QAction insert("Insert row");
  insert.setShortcut(Qt::Key_Insert);
  insert.setShortcutContext(Qt::WindowShortcut);
  window.addAction(&insert);
  int fired = 0;
  QObject::connect(&insert, &QAction::triggered, [&fired] { ++fired; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Qt matches shortcuts before it delivers the key press, so the key must already be a digit by
  // then or the action would take it.
  QTest::keyClick(window.windowHandle(), Qt::Key_Insert, Qt::KeypadModifier);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(edit->text(), "0");
  QTest::keyClick(window.windowHandle(), Qt::Key_Insert);
  EXPECT_EQ(fired, 1) << "the main block's Insert keeps its shortcut";
}

}  // namespace
