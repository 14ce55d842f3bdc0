/*
 * Checks the functions that find the data folders, the program's folder and the newest file of a
 * kind. The environment and the file times are set by the tests, so the results do not hang on the
 * machine's own settings or on timing.
 */
#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include "testenv.h"
#include "u_osfolders.h"

using namespace KorvenaTest;

namespace {

TEST(OsFolders, common_app_data_folder_is_var_lib) { EXPECT_EQ(CommonAppDataFolder(), "/var/lib"); }

TEST(OsFolders, local_app_data_folder_follows_xdg_then_home_and_never_the_root) {
  struct Case {
    const char* name;
    // nullopt stands for a variable that is not set, as distinct from one set to an empty text;
    // both lead to the next choice.
    std::optional<QByteArray> xdg, home;
    QString expected;
  };
  const Case cases[] = {
      {"xdg wins", "/data/xdg", "/home/u", "/data/xdg"},
      {"xdg trailing slash", "/data/xdg/", "/home/u", "/data/xdg"},
      {"relative xdg ignored", "rel/xdg", "/home/u", "/home/u/.local/share"},
      {"empty xdg", "", "/home/u", "/home/u/.local/share"},
      {"no xdg", std::nullopt, "/home/u", "/home/u/.local/share"},
      {"nothing set", std::nullopt, std::nullopt, ""},
      {"empty home", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    TScopedEnv home("HOME", c.home);
    EXPECT_EQ(LocalAppDataFolder(), c.expected);
  }
}

TEST(OsFolders, program_folder_is_the_executables_folder_with_a_slash) {
  const QString folder = ProgramFolder();
  EXPECT_TRUE(folder.endsWith('/'));
  EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + '/');
  EXPECT_TRUE(
      QFileInfo::exists(folder + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

TEST(OsFolders, newest_file_since_takes_the_newest_matching_suffix_written_after_the_time) {
  QTemporaryDir dir;
  const QDateTime since = QDateTime::currentDateTime();
  // The offsets are seconds from the reference time. Among the jpeg suffixes photo.JPG at +10
  // beats other.jpeg at +5, which also shows that the suffix matches in either case; newest.png is
  // later still but has another suffix.
  const struct {
    const char* Name;
    int SecondsAfter;
  } files[] = {{"old.jpg", -60}, {"photo.JPG", 10}, {"other.jpeg", 5}, {"newest.png", 20}};
  for (const auto& f : files) {
    QFile file(dir.filePath(QString::fromLatin1(f.Name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Written out before the time is set, because a write at close would replace that time with
    // the current one.
    file.flush();
    ASSERT_TRUE(file.setFileTime(since.addSecs(f.SecondsAfter), QFileDevice::FileModificationTime));
  }
  const QStringList jpeg{"jpg", "jpeg"};
  EXPECT_EQ(NewestFileSince(dir.path(), jpeg, since).fileName(), "photo.JPG");
  EXPECT_EQ(NewestFileSince(dir.path(), {"png"}, since).fileName(), "newest.png");
  // 30 seconds on, even the latest file is too old.
  EXPECT_FALSE(NewestFileSince(dir.path(), jpeg, since.addSecs(30)).exists());
  EXPECT_FALSE(NewestFileSince(dir.filePath("missing"), jpeg, since).exists());
}

}  // namespace
