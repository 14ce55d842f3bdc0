#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

#include "u_osfolders.h"
#include "testenv.h"

using namespace KorvenaTest;

namespace {

TEST(OsFolders, common_app_data_folder_is_var_lib) { EXPECT_EQ(CommonAppDataFolder(), "/var/lib"); }

TEST(OsFolders, local_app_data_folder_follows_xdg_then_home_and_never_the_root) {
  struct Case {
    const char* name;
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

}  // namespace
