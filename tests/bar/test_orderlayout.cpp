// The order window the bar's login opens (the touch screen or the classic bar) shows the
// layout stored in the program's settings, after one load.
#include <QFile>

#include "barfixture.h"
#include "core/u_logger.h"
#include "u_dbgrid.h"

namespace BarTest {
namespace {

// The loads of a window class logged since this process's latest program start.
int LoadsSinceStart(const QString& className) {
  // Without a logger the path is empty and the open fails. The -1 keeps an unreadable log apart
  // from a log with no loads. The file is opened without the Text flag, so the "\r\n" searched for
  // below is not translated.
  QFile log(Logger ? Logger->FilePath() : QString());
  if (!log.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromUtf8(log.readAll());
  const qsizetype start = text.lastIndexOf(QStringLiteral("Starting program"));
  // Without a start marker the index is -1 and is raised to 0, so the whole log is counted. The
  // line end after the class name keeps a longer name with the same beginning from matching.
  return static_cast<int>(
      text.mid(std::max<qsizetype>(start, 0))
          .count(QStringLiteral("Self loading started for ") + className + QStringLiteral("\r\n")));
}

// The parameter chooses the window: true for touch, false for classic. Both layouts are stored in
// either case, so the window must pick the part under its own class name.
class OrderWindowLayout : public TBarCase, public ::testing::WithParamInterface<bool> {
 protected:
  bool Touch() const override { return GetParam(); }
  QString StoredLayouts() const override {
    return QStringLiteral(
        "TfrmTouchBar:\n  Title: \"Зали: збережено\"\n  Aligns:\n    Width: 555\n"
        "TfrmBar:\n  Title: \"Бар: збережено\"\n  edbHeaders:\n    TABLE_NAME:\n      Width: 97\n");
  }
};

TEST_P(OrderWindowLayout, the_window_the_login_opens_shows_its_stored_layout_after_one_load) {
  TfrmParentBase* w = Main->OrderWindow();
  ASSERT_NE(w, nullptr);
  const QString cls = w->FormClassName();
  ASSERT_EQ(cls, Touch() ? QStringLiteral("TfrmTouchBar") : QStringLiteral("TfrmBar"));
  EXPECT_EQ(w->windowTitle(),
            Touch() ? QStringLiteral("Зали: збережено") : QStringLiteral("Бар: збережено"));
  if (auto* touch = qobject_cast<TfrmTouchBar*>(w)) {
    EXPECT_EQ(touch->pnlTableInfo->width(), 555) << "the screen's own part of the layout";
  } else {
    auto* grid = w->findChild<TDBGrid*>(QStringLiteral("edbHeaders"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->Column(QStringLiteral("TABLE_NAME")), nullptr);
    EXPECT_EQ(grid->Column(QStringLiteral("TABLE_NAME"))->Width, 97);
  }
  // A layout applied by loading the window again would give 2 here.
  EXPECT_EQ(LoadsSinceStart(cls), 1);
}

INSTANTIATE_TEST_SUITE_P(Bar, OrderWindowLayout, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "touch" : "classic";
                         });

}  // namespace
}  // namespace BarTest
