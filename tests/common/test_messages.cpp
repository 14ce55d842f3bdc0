/*
 * Checks the message helpers in two ways. With a script object alive, the helpers take queued
 * answers and record what they would have shown. The last test opens the real modal box and
 * answers it from a timer, so it needs a running QApplication.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "widgets/u_messages.h"

TEST(Messages, scripted_answers_record_texts_and_reply_in_order) {
  TScriptedMessages script;
  script.Queue({TMsgAnswer::No, {}});
  script.Queue({TMsgAnswer::Ok, QString::fromUtf8("код")});
  EXPECT_FALSE(AskYesNo(QString::fromUtf8("Ви дійсно хочете провести документ?")));
  EXPECT_EQ(
      InputText(QString::fromUtf8("Ручний ввід"), QString::fromUtf8("Введіть код для обробки")),
      QString::fromUtf8("код"));
  ShowError("x");
  // AskYesNo took the No and InputText the Ok, so the queue is empty here and the answer is the
  // default.
  EXPECT_TRUE(AskYesNo("default is yes"));
  ASSERT_EQ(script.Shown().size(), 4u);
  EXPECT_EQ(script.Shown()[1].Kind, TMsgKind::Input);
  EXPECT_EQ(script.Shown()[1].Caption, QString::fromUtf8("Ручний ввід"));
  EXPECT_EQ(script.Texts().at(0), QString::fromUtf8("Ви дійсно хочете провести документ?"));
}

TEST(Messages, cancelled_input_gives_nothing) {
  TScriptedMessages script;
  script.Queue({TMsgAnswer::Cancel, "typed"});
  EXPECT_FALSE(InputText("c", "p").has_value());
}

// The real box: a question shows the question icon, a warning question the warning icon.
TEST(Messages, a_warning_question_shows_the_warning_icon) {
  struct TCase {
    bool Warning;
    QMessageBox::Icon Icon;
    QString Caption;
  };
  for (const TCase& c : {TCase{false, QMessageBox::Question, QString()},
                         TCase{true, QMessageBox::Warning, QString::fromUtf8("Увага")}}) {
    SCOPED_TRACE(c.Warning);
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QString caption;
    QTimer answer;
    answer.setInterval(10);
    // AskYesNo blocks inside the box, so the click must come from a timer, which fires again every
    // 10 ms until a box is active.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->icon();
      caption = box->windowTitle();
      box->button(QMessageBox::No)->click();
    });
    answer.start();
    EXPECT_FALSE(AskYesNo(QString::fromUtf8("Видалити?"), nullptr, c.Warning));
    EXPECT_EQ(shown, c.Icon);
    // The caption is compared for the warning only; the empty one in the other case is a filler.
    if (c.Warning) EXPECT_EQ(caption, c.Caption);
  }
}
