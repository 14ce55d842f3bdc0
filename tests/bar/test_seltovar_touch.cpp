// The touch menu picker's own rules: the order information in Ukrainian, the dish buttons'
// captions and fonts, and the counter with the current dish.
#include <QLineEdit>

#include <gtest/gtest.h>

#include "d_seltovar_touch.h"

namespace {

// Checks the picker's wording, button fonts and counting. The first two tests call free functions
// with values on both sides of each bound and need no dialog. The last one drives a single dialog
// whose counter, current dish and list carry over from step to step, so the order of its calls
// matters.
TEST(SelTovarTouch, the_order_information_takes_the_ukrainian_plural) {
  // The last digit decides, 1, 2 to 4 or the rest, except that 11 to 14 take the form of the rest:
  // 21 goes with 1, but 111 goes with 11.
  const struct {
    int Count;
    const char* Text;
  } cases[] = {{0, "Замовлення порожнє."},      {1, "Замовлено 1 позицію."},
               {2, "Замовлено 2 позиції."},     {4, "Замовлено 4 позиції."},
               {5, "Замовлено 5 позицій."},     {11, "Замовлено 11 позицій."},
               {12, "Замовлено 12 позицій."},   {14, "Замовлено 14 позицій."},
               {21, "Замовлено 21 позицію."},   {22, "Замовлено 22 позиції."},
               {25, "Замовлено 25 позицій."},   {31, "Замовлено 31 позицію."},
               {104, "Замовлено 104 позиції."}, {111, "Замовлено 111 позицій."}};
  for (const auto& c : cases)
    EXPECT_EQ(OrderInfoText(c.Count), QString::fromUtf8(c.Text)) << c.Count;
}

TEST(SelTovarTouch,
     a_dish_button_takes_its_font_from_the_caption_length_and_a_blank_after_the_dash) {
  // The pairs 17/18, 29/30 and 50/51 are the two sides of each change of size; beyond 50
  // characters the function returns 0.
  const struct {
    int Length;
    int Size;
  } sizes[] = {{1, 14}, {17, 14}, {18, 12}, {29, 12}, {30, 10}, {50, 10}, {51, 0}};
  for (const auto& s : sizes)
    EXPECT_EQ(DishFontSize(QString(s.Length, QLatin1Char('x'))), s.Size) << s.Length;
  // Only the first dash gets a blank; the second stays as it was.
  EXPECT_EQ(DishCaption(QStringLiteral("Кава-латте-макіато")),
            QStringLiteral("Кава- латте-макіато"));
  EXPECT_EQ(DishCaption(QStringLiteral("Еспресо")), QStringLiteral("Еспресо"));
}

TEST(SelTovarTouch, the_counter_steps_and_changes_the_current_dish_only) {
  TdlgSelTovarTouch d{TWindowContext{}};
  const auto step = [&](const char* by) { d.CounterStep(TDecimal::Parse(QLatin1String(by))); };
  // The counter starts at 1, and a step that would bring it to 0 is ignored.
  step("-1");
  EXPECT_EQ(d.CountText(), QStringLiteral("1")) << "\"-\" on 1 stays";
  step("-0.5");
  EXPECT_EQ(d.CountText(), QStringLiteral("0,5")) << "\"<\" on 1 gives 0.5";
  step("-0.5");
  EXPECT_EQ(d.CountText(), QStringLiteral("0,5")) << "\"<\" on 0.5 stays";
  EXPECT_TRUE(d.TovarList.isEmpty()) << "no current dish: the list is untouched";
  d.DishClick(5001);
  d.DishClick(5004);
  // The click put 5004 at 1, so these steps make it 2 and then 2.5. The second click on 5001 below
  // raises that dish from 1 to 2.
  step("1");
  step("0.5");
  d.DishClick(5001);
  EXPECT_EQ(d.TovarList, (QStringList{QStringLiteral("5001=2"), QStringLiteral("5004=2,5")}));
  EXPECT_EQ(d.CurrentDish(), 5001);
  d.GroupClick(0);
  EXPECT_EQ(d.CurrentDish(), 0) << "a group click leaves no current dish";
  step("1");
  EXPECT_EQ(d.TovarList, (QStringList{QStringLiteral("5001=2"), QStringLiteral("5004=2,5")}));
}

}  // namespace
