/*
 * Gathers the database connection settings of a program from layered sources and returns them as
 * one record with plain credentials. The start-up inputs are taken from the process first, then
 * LoadConnectionSettings lays a settings file over built-in defaults, and the environment and the
 * command line over that. User and password stay scrambled through the file stages and are
 * unscrambled in the last step. Older file layouts are rewritten while they are read, so a load
 * can also write settings.yaml. A file that cannot be read is logged and replaced by a fallback.
 */
#include "u_connectsettings.h"

#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QSettings>

#include "u_osshell.h"
#include "u_utils.h"
#include "u_yamlparser.h"

namespace {

const QString DefaultUser = QStringLiteral("sysdba");
const QString DefaultDatabase = QStringLiteral("korvena");
const QString DefaultName = QStringLiteral("localhost:korvena");
const QString LegacyPrefix = QStringLiteral("77");

void Log(TLogLevel level, const QString& text) {
  // Without a logger the message is dropped, so these functions can run before logging is set up.
  if (Logger) Logger->Log(level, text);
}

// "server:database" or "database" into the list and the database; the rest of the text after
// the first ":" may hold more colons.
void SplitName(const QString& name, QStringList& servers, QString& database) {
  // Only the first colon separates: "db1:/data/a:b" gives server "db1" and database "/data/a:b",
  // while "korvena" gives localhost and "korvena".
  const int colon = name.indexOf(':');
  if (colon < 0) {
    servers = {QStringLiteral("localhost")};
    database = name;
  } else {
    const QString server = name.left(colon).trimmed();
    servers = server.isEmpty() ? QStringList{} : QStringList{server};
    database = name.mid(colon + 1);
  }
  // Reached with an empty list for a name such as ":korvena", whose server part is blank.
  if (servers.isEmpty()) servers << QStringLiteral("localhost");
}

// Re-scrambles a credential stored in the older form; true when it did.
bool MigrateCredential(QString& stored, const char* what) {
  // The prefix alone marks the older form; any other text is left untouched. The new form replaces
  // the caller's string in place, so it reaches the file only if the caller saves it.
  if (!stored.startsWith(LegacyPrefix)) return false;
  Log(llInfo, QStringLiteral("Migrating %1 to new credential format").arg(QLatin1String(what)));
  stored = ScrambleCredential(UnscrambleCredential(stored));
  return true;
}

// The file holds scrambled credentials: readable by its owner only.
void RestrictToOwner(const QString& fileName) {
  QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Expects user and password already scrambled, since they are written as given. Permissions are
// set after the save because the file has to exist by then. Errors from saving are left to the
// caller, and both callers catch them.
void WriteServersLayout(const QString& fileName, const QStringList& servers, const QString& database,
                        const QString& user, const QString& password) {
  IYamlDocumentPtr doc = TYamlDocument::CreateMapping();
  TYamlNode db = doc->RootNode().AddOrSetMapping(QStringLiteral("database"));
  db.AddOrSetValue(QStringLiteral("name"), database);
  TYamlNode list = db.AddOrSetSequence(QStringLiteral("servers"));
  for (const QString& s : servers) list.Add(s);
  db.AddOrSetValue(QStringLiteral("username"), user);
  db.AddOrSetValue(QStringLiteral("password"), password);
  doc->Save(fileName);
  RestrictToOwner(fileName);
}

// Reads the variable, then removes it from this process; an unset one gives an empty string, which
// later steps take as "not given".
QString TakeEnvironment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  qunsetenv(name);
  return value;
}

}  // namespace

// Call it once and keep the result: a second call finds the token, user and password already
// removed and returns them empty. The profile and the substitute address stay in the environment.
TStartupInputs TStartupInputs::FromEnvironment(const QStringList& arguments) {
  TStartupInputs inputs;
  inputs.Arguments = arguments;
  inputs.Profile = qEnvironmentVariable("KORVENA_PROFILE");
  inputs.SubstIP = qEnvironmentVariable("KORVENA_SUBSTIP");
  // Credentials do not outlive the start-up in the environment (child processes inherit it).
  inputs.Token = TakeEnvironment("KORVENA_TOKEN");
  inputs.DbUser = TakeEnvironment("KORVENA_DBUSER");
  inputs.DbPass = TakeEnvironment("KORVENA_DBPASS");
  return inputs;
}

TStartupInputs TStartupInputs::FromProcess() { return FromEnvironment(ProgramArguments()); }

TLogLevel LogLevelFromArgument(const QString& value) {
  // Text that is not a number, or is empty, gives the info level. Numbers outside 0 to 2 give
  // debug, so both "3" and "-1" do.
  bool ok = false;
  const int n = value.trimmed().toInt(&ok);
  if (!ok) return llInfo;
  switch (n) {
    case 0: return llError;
    case 1: return llWarn;
    case 2: return llInfo;
    default: return llDebug;
  }
}

QString InstallationDefaultPassword() {
  // The installation's own file wins; if it is absent, unreadable or holds no password, the
  // Firebird server's password file is tried. An empty result means neither supplied one. The
  // value is returned plain, and LoadConnectionSettings scrambles its default password itself.
  try {
    if (QFile::exists(QStringLiteral("/etc/korvena/korvena.yaml"))) {
      const IYamlDocumentPtr doc = TYamlDocument::Load(QStringLiteral("/etc/korvena/korvena.yaml"));
      const QString value = doc->RootNode()
                                .GetChild(QStringLiteral("database"))
                                .GetChild(QStringLiteral("default_password"))
                                .ToString();
      if (!value.isEmpty()) return value;
    }
  } catch (const std::exception& e) {
    Log(llError, QStringLiteral("Error reading /etc/korvena/korvena.yaml: %1").arg(QString::fromUtf8(e.what())));
  }
  QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
  if (file.open(QIODevice::ReadOnly)) {
    // Multiline mode lets the anchors match at each line, so the entry may stand anywhere in the
    // file. ISC_PASSWORD="abc" and ISC_PASSWORD=abc both capture abc, and a line commented out
    // with # does not match.
    static const QRegularExpression line(QStringLiteral(R"re(^\s*ISC_PASSWORD\s*=\s*"?([^"\r\n]*)"?\s*$)re"),
                                         QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromUtf8(file.readAll()));
    if (match.hasMatch()) return match.captured(1);
  }
  return {};
}

TInstallationMailSettings InstallationMailSettings(const QString& fileName) {
  TInstallationMailSettings result;
  try {
    // A missing file is a normal case: empty settings come back and nothing is logged.
    if (!QFile::exists(fileName)) return result;
    const IYamlDocumentPtr doc = TYamlDocument::Load(fileName);
    const TYamlNode mail = doc->RootNode().GetChild(QStringLiteral("mail"));
    result.Secret = mail.GetChild(QStringLiteral("secret")).ToString();
    result.FallbackSender = mail.GetChild(QStringLiteral("fallback_sender")).ToString();
    result.FallbackPassword = mail.GetChild(QStringLiteral("fallback_password")).ToString();
    result.FallbackServer = mail.GetChild(QStringLiteral("fallback_server")).ToString();
  } catch (const std::exception& e) {
    Log(llError, QStringLiteral("Error reading %1: %2").arg(fileName, QString::fromUtf8(e.what())));
  }
  return result;
}

TConnectionSettings LoadConnectionSettings(const TConnectionSources& sources) {
  TConnectionSettings result;
  // 1. Defaults; credentials stay scrambled while files are read.
  QStringList servers;
  QString database = DefaultDatabase;
  // Defaults are scrambled too, so that whatever source wins, the last step can unscramble it the
  // same way.
  QString user = ScrambleCredential(DefaultUser);
  QString password = ScrambleCredential(sources.DefaultPassword);
  const QString yamlFile = sources.ProgramFolder + QStringLiteral("settings.yaml");
  const QString iniFile = sources.ProgramFolder + QStringLiteral("settings.ini");

  // Needed after a failed read, which may have left a half-filled server list or credentials from
  // the file beside default values.
  auto resetToDefaults = [&] {
    servers = {QStringLiteral("localhost")};
    database = DefaultDatabase;
    user = ScrambleCredential(DefaultUser);
    password = ScrambleCredential(sources.DefaultPassword);
  };

  if (QFile::exists(yamlFile)) {
    // 2. The settings file.
    try {
      IYamlDocumentPtr doc = TYamlDocument::Load(yamlFile);
      TYamlNode root = doc->RootNode();
      result.ProfileName = root.GetChild(QStringLiteral("profile")).ToString(QStringLiteral("default"));
      TYamlNode db = root.GetChild(QStringLiteral("database"));
      const QString scrambledUser = ScrambleCredential(DefaultUser);
      const QString scrambledPass = ScrambleCredential(sources.DefaultPassword);
      user = db.GetChild(QStringLiteral("username")).ToString(scrambledUser);
      password = db.GetChild(QStringLiteral("password")).ToString(scrambledPass);
      TYamlNode list = db.GetChild(QStringLiteral("servers"));
      // A sequence under "servers" marks the current layout; without it the name is read as the
      // older "server:database" text.
      if (list.IsSequence()) {
        database = db.GetChild(QStringLiteral("name")).ToString(DefaultDatabase);
        for (int i = 0; i < list.Count(); ++i) {
          const QString server = list.ItemAt(i).ToString().trimmed();
          if (!server.isEmpty()) servers << server;
        }
        // Blank entries were skipped above, so a list of nothing but blanks ends up here as
        // localhost.
        if (servers.isEmpty()) servers << QStringLiteral("localhost");
        bool migrated = MigrateCredential(user, "username");
        // The call stands before the || on purpose: with the operands swapped, a migrated username
        // would short-circuit and leave the password in the older form.
        migrated = MigrateCredential(password, "password") || migrated;
        // Saves only when something changed, and through the loaded document, so its other keys
        // are kept.
        if (migrated) {
          db.AddOrSetValue(QStringLiteral("username"), user);
          db.AddOrSetValue(QStringLiteral("password"), password);
          doc->Save(yamlFile);
          RestrictToOwner(yamlFile);
        }
      } else {
        SplitName(db.GetChild(QStringLiteral("name")).ToString(DefaultName), servers, database);
        MigrateCredential(user, "username");
        MigrateCredential(password, "password");
        WriteServersLayout(yamlFile, servers, database, user, password);
        Log(llInfo, QStringLiteral("Migrated settings.yaml to servers-list format."));
      }
    } catch (const std::exception& e) {
      Log(llError, QStringLiteral("Error reading %1: %2").arg(yamlFile, QString::fromUtf8(e.what())));
      resetToDefaults();
    }
  } else if (QFile::exists(iniFile)) {
    // 3. The older INI file, migrated once; it stays in place.
    Log(llInfo, QStringLiteral("Migrating settings.ini to settings.yaml"));
    QSettings ini(iniFile, QSettings::IniFormat);
    const QString name = ini.value(QStringLiteral("database/name"), DefaultName).toString();
    // A key missing from the INI file keeps the scrambled default set above.
    user = ini.value(QStringLiteral("database/username"), user).toString();
    password = ini.value(QStringLiteral("database/password"), password).toString();
    MigrateCredential(user, "username");
    MigrateCredential(password, "password");
    SplitName(name, servers, database);
    try {
      // A failed write is only logged: the values read from the INI file still serve this run, and
      // the migration is tried again at the next start as long as settings.yaml does not exist.
      WriteServersLayout(yamlFile, servers, database, user, password);
      Log(llInfo, QStringLiteral("Migration to settings.yaml complete."));
    } catch (const std::exception& e) {
      Log(llError, QStringLiteral("Could not write settings.yaml during migration: %1").arg(QString::fromUtf8(e.what())));
    }
  } else {
    Log(llWarn, QStringLiteral("No configuration file found; using built-in defaults (localhost:korvena, sysdba)."));
    resetToDefaults();
  }

  // 6. The profile from the environment.
  if (sources.UsesProfile) {
    // An empty variable counts as not set and leaves the profile from the file. Programs without
    // profiles drop that name as well.
    if (!sources.Inputs.Profile.isEmpty()) result.ProfileName = sources.Inputs.Profile;
  } else {
    result.ProfileName.clear();
  }

  // 7. The command line: name=value, split at the first "="; later names win.
  std::optional<QString> dbname, dbserver;
  for (const QString& argument : sources.Inputs.Arguments) {
    // "dbname=srv:/a=b" gives the value "srv:/a=b". An argument without "=" has an empty value,
    // and unknown names are ignored.
    const int eq = argument.indexOf('=');
    const QString name = eq < 0 ? argument : argument.left(eq);
    const QString value = eq < 0 ? QString() : argument.mid(eq + 1);
    if (name == QLatin1String("dbname")) {
      dbname = StripQuotes(value);
    } else if (name == QLatin1String("dbserver")) {
      dbserver = StripQuotes(value);
    } else if (name == QLatin1String("profile")) {
      if (sources.UsesProfile) result.ProfileName = StripQuotes(value);
    } else if (name == QLatin1String("showdbinfo")) {
      // A bare "showdbinfo" switches it on, as does "showdbinfo=true"; any other value, such as
      // "1", switches it off.
      result.ShowDBInfo = value.isEmpty() || value == QLatin1String("true");
    } else if (name == QLatin1String("genconfig")) {
      result.GenDefaultConfig = value.isEmpty() || value == QLatin1String("true");
    } else if (name == QLatin1String("loglevel")) {
      result.LogLevel = LogLevelFromArgument(value);
    }
  }
  // 8. dbname and dbserver.
  if (dbname) {
    // Evaluated after the loop, so the order of dbname and dbserver does not matter. Alone,
    // "srv:korvena" replaces the whole server list, while "korvena" or ":korvena" keeps the
    // servers found so far. With dbserver given, the text is taken whole as the database, colons
    // included.
    const int colon = dbname->indexOf(':');
    if (!dbserver && colon >= 0) {
      const QString server = dbname->left(colon).trimmed();
      if (!server.isEmpty()) servers = {server};
      database = dbname->mid(colon + 1);
    } else {
      database = *dbname;
    }
  }
  // Replaces the list with this one server; a blank value becomes localhost in the next check, so
  // the list is never left empty.
  if (dbserver) servers = {dbserver->trimmed()};
  if (servers.isEmpty() || (servers.size() == 1 && servers.first().isEmpty()))
    servers = {QStringLiteral("localhost")};

  // 9. Credentials and the token from the environment.
  result.AuthToken = sources.Inputs.Token;
  const QString& envUser = sources.Inputs.DbUser;
  const QString& envPass = sources.Inputs.DbPass;
  if (!sources.UsesProfile) result.SubstIP = sources.Inputs.SubstIP;

  // 10. The Firebird client looks for its files in the program folder only when they are
  // there; otherwise the system's own client keeps finding its messages.
  if (QFile::exists(sources.ProgramFolder + QStringLiteral("firebird.msg"))) {
    // Changes the environment of the whole process, which child processes inherit.
    qputenv("FIREBIRD", QFile::encodeName(sources.ProgramFolder));
    qputenv("FIREBIRD_MSG", QFile::encodeName(sources.ProgramFolder));
  }

  // 11. Plain credentials.
  result.UserName = envUser.isEmpty() ? UnscrambleCredential(user) : envUser;
  // Environment credentials are plain and must not be unscrambled. User and password are chosen
  // separately, so one may come from the environment and the other from the file.
  result.Password = envPass.isEmpty() ? UnscrambleCredential(password) : envPass;
  result.Servers = servers;
  result.Database = database;
  return result;
}
