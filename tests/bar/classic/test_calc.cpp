// The touch keypad: taps, typed text, the separator key, Cancel and the popup's place.
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "d_calc.h"

namespace {

// Each test gets a new dialog and deletes it afterwards. Tap takes key names separated by spaces,
// with "C" standing for Cancel, which is not looked up through Key. An unknown name ends that Tap
// call but not the test that called it.
struct Keypad : ::testing::Test {
  TdlgCalc* Dlg = nullptr;
  void SetUp() override { Dlg = CreateForm<TdlgCalc>(KorvenaTest::LivingContext()); }
  void TearDown() override { delete Dlg; }
  void Tap(const QString& keys) {
    for (const QString& k : keys.split(QLatin1Char(' '))) {
      QToolButton* key = k == QLatin1String("C") ? Dlg->btnCancel : Dlg->Key(k);
      ASSERT_NE(key, nullptr) << k.toStdString();
      QTest::mouseClick(key, Qt::LeftButton);
    }
  }
};

// A "#" in the expected result stands for the system's decimal separator: (1+4)/2 gives "2#5",
// compared as 2.5 or 2,5. An unfinished or empty expression shows N/A and disables OK.
TEST_F(Keypad, TappedExpressionsShowTheirValueAndOkFollowsIt) {
  struct Case {
    const char* Keys;
    const char* Expression;
    const char* Result;
    bool Ok;
  } cases[] = {
      {"1 + 2", "1+2", "3", true},
      {"1 +", "1+", "N/A", false},
      {"5", "5", "5", true},
      {"7 x 6", "7*6", "42", true},
      {"( 1 + 4 ) / 2", "(1+4)/2", "2#5", true},
      {"1 2 <-", "1", "1", true},
      {"5 <-", "", "N/A", false},
  };
  // The user's separator, as the calculator reads it.
  const QString point = QLocale::system().decimalPoint();
  for (const Case& c : cases) {
    // Each row starts from "0", which the first tapped key replaces: "1 + 2" gives "1+2", not
    // "01+2".
    Dlg->SetExpression(QStringLiteral("0"));
    Tap(QString::fromUtf8(c.Keys));
    EXPECT_EQ(Dlg->Expression(), QString::fromUtf8(c.Expression)) << c.Keys;
    EXPECT_EQ(Dlg->edtResult->text(), QString::fromUtf8(c.Result).replace(QLatin1Char('#'), point))
        << c.Keys;
    EXPECT_EQ(Dlg->btnOK->isEnabled(), c.Ok) << c.Keys;
  }
}

TEST_F(Keypad, TheSeparatorKeyEntersWhatTheCalculatorReads) {
  Tap(QStringLiteral("2 , 5"));
  ASSERT_TRUE(Dlg->HasResult()) << Dlg->Expression().toStdString();
  EXPECT_DOUBLE_EQ(Dlg->ExpResult().toDouble(), 2.5);
}

TEST_F(Keypad, TypedTextIsEvaluatedAsTappedTextIs) {
  // Typed keys go into the text already there, so the field is emptied first.
  Dlg->edtExpression->clear();
  QTest::keyClicks(Dlg->edtExpression, QStringLiteral("25"));
  EXPECT_DOUBLE_EQ(Dlg->ExpResult().toDouble(), 25.0);
  EXPECT_EQ(Dlg->edtResult->text(), QStringLiteral("25"));
  QTest::keyClicks(Dlg->edtExpression, QStringLiteral("*"));
  EXPECT_FALSE(Dlg->btnOK->isEnabled());
}

TEST_F(Keypad, CancelClearsFirstAndClosesSecond) {
  bool closed = false;
  // Popup does not return until the dialog closes, so the taps are queued beforehand and run
  // inside its event loop.
  QTimer::singleShot(0, Dlg, [&] {
    Tap(QStringLiteral("1 2"));
    Tap(QStringLiteral("C"));
    EXPECT_EQ(Dlg->Expression(), QStringLiteral("0"));
    EXPECT_TRUE(Dlg->IsModalRunning());
    Tap(QStringLiteral("C"));
    // Either sign is accepted, as the modal loop may still be unwinding when the tap returns.
    closed = !Dlg->IsModalRunning() || Dlg->ModalResult() == mrCancel;
  });
  EXPECT_EQ(Dlg->Popup(10, 10), mrCancel);
  EXPECT_TRUE(closed);
}

// The point asked for is 10 pixels from the bottom right corner, so the dialog opens up and to the
// left of it. With a right edge of 1919 and a width of 300, x is 1919 - 10 - 300 = 1609.
TEST_F(Keypad, OkReturnsTheValueAndThePopupStaysOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QPoint shownAt;
  QTimer::singleShot(0, Dlg, [&] {
    // The position is taken while the dialog is open, before OK closes it.
    shownAt = Dlg->pos();
    Tap(QStringLiteral("4 x 3"));
    QTest::mouseClick(Dlg->btnOK, Qt::LeftButton);
  });
  ASSERT_EQ(Dlg->Popup(screen.right() - 10, screen.bottom() - 10), mrOk);
  EXPECT_DOUBLE_EQ(Dlg->ExpResult().toDouble(), 12.0);
  EXPECT_EQ(shownAt,
            QPoint(screen.right() - 10 - Dlg->width(), screen.bottom() - 10 - Dlg->height()));
}

}  // namespace
