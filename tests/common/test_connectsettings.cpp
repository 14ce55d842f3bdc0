#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "u_connectsettings.h"
#include "u_utils.h"

namespace {

struct TEnv {
  const char* Name;
  const char* Value;
};

class ConnectionSettings : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    for (const char* n : {"KORVENA_PROFILE", "KORVENA_DBUSER", "KORVENA_DBPASS", "KORVENA_TOKEN",
                          "KORVENA_SUBSTIP"})
      qunsetenv(n);
  }
  QString Folder() const { return FDir.path() + "/"; }
  void Write(const QString& name, const QString& text) {
    QFile f(Folder() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  QString Read(const QString& name) {
    QFile f(Folder() + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  TConnectionSettings Load(const QStringList& args, bool usesProfile = true) {
    return LoadConnectionSettings({Folder(), TStartupInputs::FromEnvironment(args), usesProfile, "deploy-default"});
  }
  QString YamlWithServers(const QString& servers) {
    return "database:\n  name: /data/shop.fdb\n  servers: " + servers + "\n  username: " +
           ScrambleCredential("shopuser") + "\n  password: " + ScrambleCredential("shoppass") + "\n";
  }

  QTemporaryDir FDir;
};

}  // namespace

TEST_F(ConnectionSettings, precedence_of_file_environment_and_command_line) {
  struct TCase {
    const char* Name;
    const char* Servers;  // as written in the file
    QStringList Args;
    std::vector<TEnv> Env;
    QStringList ExpectServers;
    const char* ExpectDatabase;
    const char* ExpectProfile;
    const char* ExpectUser;
  } cases[] = {
      {"file only", "[srv1, ' srv2 ']", {}, {}, {"srv1", "srv2"}, "/data/shop.fdb", "default", "shopuser"},
      {"empty servers list", "[]", {}, {}, {"localhost"}, "/data/shop.fdb", "default", "shopuser"},
      {"dbname without colon keeps the list", "[srv1]", {"dbname=other.fdb"}, {}, {"srv1"}, "other.fdb",
       "default", "shopuser"},
      {"dbname with server replaces the list", "[srv1, srv2]", {"dbname=db9:/x/y.fdb"}, {}, {"db9"}, "/x/y.fdb",
       "default", "shopuser"},
      {"dbname beginning with a colon", "[srv1]", {"dbname=:/x/y.fdb"}, {}, {"srv1"}, "/x/y.fdb", "default",
       "shopuser"},
      {"dbserver and dbname", "[srv1]", {"dbname=a:b:c", "dbserver=srv7"}, {}, {"srv7"}, "a:b:c", "default",
       "shopuser"},
      {"quotes are stripped", "[srv1]", {"dbname=\"q:/p.fdb\""}, {}, {"q"}, "/p.fdb", "default", "shopuser"},
      {"profile: argument over environment", "[srv1]", {"profile=kasa2"}, {{"KORVENA_PROFILE", "kasa1"}},
       {"srv1"}, "/data/shop.fdb", "kasa2", "shopuser"},
      {"profile from environment", "[srv1]", {}, {{"KORVENA_PROFILE", "kasa1"}}, {"srv1"}, "/data/shop.fdb",
       "kasa1", "shopuser"},
      {"environment user over the file", "[srv1]", {}, {{"KORVENA_DBUSER", "envuser"}}, {"srv1"},
       "/data/shop.fdb", "default", "envuser"},
      {"empty environment user does not override", "[srv1]", {}, {{"KORVENA_DBUSER", ""}}, {"srv1"},
       "/data/shop.fdb", "default", "shopuser"},
      {"later argument wins", "[srv1]", {"dbname=a.fdb", "dbname=b.fdb"}, {}, {"srv1"}, "b.fdb", "default",
       "shopuser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("settings.yaml", YamlWithServers(c.Servers));
    for (const auto& e : c.Env) qputenv(e.Name, e.Value);
    const TConnectionSettings s = Load(c.Args);
    EXPECT_EQ(s.Servers, c.ExpectServers);
    EXPECT_EQ(s.Database, QString::fromUtf8(c.ExpectDatabase));
    EXPECT_EQ(s.ProfileName, QString::fromUtf8(c.ExpectProfile));
    EXPECT_EQ(s.UserName, QString::fromUtf8(c.ExpectUser));
    for (const auto& e : c.Env) qunsetenv(e.Name);
  }
}

TEST_F(ConnectionSettings, switches_and_log_level) {
  struct TCase {
    QStringList Args;
    bool ShowDBInfo;
    bool GenConfig;
    std::optional<TLogLevel> Level;
  } cases[] = {
      {{"showdbinfo"}, true, false, std::nullopt},
      {{"showdbinfo=false"}, false, false, std::nullopt},
      {{"ShowDBInfo=true"}, false, false, std::nullopt},  // names are case-sensitive
      {{"genconfig=true", "loglevel=0"}, false, true, llError},
      {{"loglevel=1"}, false, false, llWarn},
      {{"loglevel=2"}, false, false, llInfo},
      {{"loglevel=7"}, false, false, llDebug},
      {{"loglevel=abc"}, false, false, llInfo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TConnectionSettings s = Load(c.Args);
    EXPECT_EQ(s.ShowDBInfo, c.ShowDBInfo);
    EXPECT_EQ(s.GenDefaultConfig, c.GenConfig);
    EXPECT_EQ(s.LogLevel, c.Level);
  }
}

TEST_F(ConnectionSettings, no_file_gives_the_defaults_and_secrets_leave_the_environment) {
  qputenv("KORVENA_TOKEN", "tok");
  qputenv("KORVENA_DBPASS", "envpass");
  const TConnectionSettings s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"localhost"});
  EXPECT_EQ(s.Database, "korvena");
  EXPECT_EQ(s.UserName, "sysdba");
  EXPECT_EQ(s.Password, "envpass");
  EXPECT_EQ(s.AuthToken, "tok");
  EXPECT_TRUE(s.ProfileName.isEmpty());
  EXPECT_FALSE(qEnvironmentVariableIsSet("KORVENA_TOKEN"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("KORVENA_DBPASS"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("KORVENA_DBUSER"));
  EXPECT_EQ(Load({}).Password, "deploy-default");
}

TEST_F(ConnectionSettings, tavlin_and_service_ignore_profiles_and_read_substip) {
  Write("settings.yaml", "profile: bar\n" + YamlWithServers("[srv1]"));
  qputenv("KORVENA_PROFILE", "p");
  qputenv("KORVENA_SUBSTIP", "bar-1");
  const TConnectionSettings s = Load({"profile=x"}, false);
  EXPECT_TRUE(s.ProfileName.isEmpty());
  EXPECT_EQ(s.SubstIP, "bar-1");
}

TEST_F(ConnectionSettings, older_layouts_are_migrated_once) {
  // A legacy credential (bit-inverted) and the server inside `name`.
  const QString legacyPass = QString::fromLatin1(InvertBits("oldpass").toUtf8().toBase64());
  ASSERT_TRUE(legacyPass.startsWith("77"));
  Write("settings.yaml", "database:\n  name: srvA:/db/old.fdb\n  password: " + legacyPass + "\n");
  TConnectionSettings s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"srvA"});
  EXPECT_EQ(s.Database, "/db/old.fdb");
  EXPECT_EQ(s.Password, "oldpass");
  const QString rewritten = Read("settings.yaml");
  EXPECT_TRUE(rewritten.contains("servers:")) << rewritten.toStdString();
  EXPECT_FALSE(rewritten.contains(legacyPass));
  EXPECT_EQ(QFile::permissions(Folder() + "settings.yaml") &
                (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
  // The second start reads the new layout and rewrites nothing.
  s = Load({});
  EXPECT_EQ(s.Password, "oldpass");
  EXPECT_EQ(Read("settings.yaml"), rewritten);

  QFile::remove(Folder() + "settings.yaml");
  Write("settings.ini", "[database]\nname=srvB:/db/ini.fdb\nusername=" + ScrambleCredential("iniuser") + "\n");
  s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"srvB"});
  EXPECT_EQ(s.UserName, "iniuser");
  EXPECT_TRUE(QFile::exists(Folder() + "settings.yaml"));
  EXPECT_TRUE(QFile::exists(Folder() + "settings.ini"));
}

TEST_F(ConnectionSettings, unreadable_file_falls_back_to_defaults) {
  Write("settings.yaml", "database: [unclosed\n");
  const TConnectionSettings s = Load({});
  EXPECT_EQ(s.Servers, QStringList{"localhost"});
  EXPECT_EQ(s.Database, "korvena");
  EXPECT_EQ(s.UserName, "sysdba");
}

TEST_F(ConnectionSettings, inputs_handed_over_stand_for_the_process_command_line_and_environment) {
  Write("settings.yaml", YamlWithServers("[srv1]"));
  qputenv("KORVENA_DBPASS", "from-process");
  qputenv("KORVENA_PROFILE", "from-process");
  TStartupInputs inputs;
  inputs.Arguments = {"dbname=srv9:/db/test.fdb", "showdbinfo"};
  inputs.Profile = "handed";
  inputs.DbUser = "tester";
  inputs.DbPass = "secret";
  inputs.Token = "tok";
  TConnectionSettings s = LoadConnectionSettings({Folder(), inputs, true, "deploy-default"});
  EXPECT_EQ(s.Servers, QStringList{"srv9"});
  EXPECT_EQ(s.Database, "/db/test.fdb");
  EXPECT_EQ(s.UserName, "tester");
  EXPECT_EQ(s.Password, "secret");
  EXPECT_EQ(s.ProfileName, "handed");
  EXPECT_EQ(s.AuthToken, "tok");
  EXPECT_TRUE(s.ShowDBInfo);
  // The process's own variables were neither read nor removed.
  EXPECT_EQ(qEnvironmentVariable("KORVENA_DBPASS"), "from-process");
  EXPECT_EQ(qEnvironmentVariable("KORVENA_PROFILE"), "from-process");
  // Handed without credentials: the stored ones.
  inputs.DbUser.clear();
  inputs.DbPass.clear();
  s = LoadConnectionSettings({Folder(), inputs, true, "deploy-default"});
  EXPECT_EQ(s.UserName, "shopuser");
  EXPECT_EQ(s.Password, "shoppass");
}
