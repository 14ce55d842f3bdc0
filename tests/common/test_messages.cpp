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
