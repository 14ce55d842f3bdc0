/*
 * Works out which servers, database, profile and credentials the program starts with.
 * LoadConnectionSettings begins with defaults, reads settings.yaml or else settings.ini, then lets
 * the environment and the command line override what was read. Older layouts and older credential
 * forms are converted on the way and written back to settings.yaml. Credentials from files stay
 * scrambled until the last step, which turns them into plain text. A settings file that exists but
 * cannot be used ends in SettingsError with no server, database or credentials.
 */
#include "session/u_connectsettings.h"

#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QSettings>

#include <sys/stat.h>

#include "core/u_files.h"
#include "core/u_utils.h"
#include "core/u_yamlparser.h"
#include "u_osshell.h"

namespace {

// The programs' ordinary database user; the server administrator is never a default.
const QString DefaultUser = QStringLiteral("korvena");
const QString DefaultDatabase = QStringLiteral("korvena");
// Used when a file in the older form gives no name; SplitName turns it into localhost and the
// default database.
const QString DefaultName = QStringLiteral("localhost:korvena");
const QString LegacyPrefix = QStringLiteral("77");

void Log(TLogLevel level, const QString& text) {
  // Settings are read early in the start-up, when there may be no Logger yet; the message is then
  // dropped.
  if (Logger) Logger->Log(level, text);
}

// "server:database" or "database" into the list and the database; the rest of the text after
// the first ":" may hold more colons.
void SplitName(const QString& name, QStringList& servers, QString& database) {
  // "srv1:/data/a:b" gives server srv1 and database "/data/a:b"; "main" and ":main" both give
  // localhost and "main".
  const int colon = name.indexOf(':');
  if (colon < 0) {
    servers = {QStringLiteral("localhost")};
    database = name;
  } else {
    const QString server = name.left(colon).trimmed();
    servers = server.isEmpty() ? QStringList{} : QStringList{server};
    database = name.mid(colon + 1);
  }
  if (servers.isEmpty()) servers << QStringLiteral("localhost");
}

// Re-scrambles a credential stored in the older form; true when it did.
bool MigrateCredential(QString& stored, const char* what) {
  // The prefix is the only mark of the older form, so a value without it is left as it is and the
  // caller has nothing to save.
  if (!stored.startsWith(LegacyPrefix)) return false;
  Log(llInfo, QStringLiteral("Migrating %1 to new credential format").arg(QLatin1String(what)));
  stored = ScrambleCredential(UnscrambleCredential(stored));
  return true;
}

// The file holds scrambled credentials: readable by its owner only, also when it had wider
// rights before.
void SaveSettingsFile(const IYamlDocumentPtr& doc, const QString& fileName) {
  // The three bytes are the UTF-8 byte order mark, put before the text; the mode is octal, read
  // and write for the owner.
  WriteFileAtomically(fileName, QByteArray("\xEF\xBB\xBF") + doc->ToYaml().toUtf8(), 0600);
}

void WriteServersLayout(const QString& fileName, const QStringList& servers,
                        const QString& database, const QString& user, const QString& password) {
  // Builds the newer layout from nothing: the servers become a list and name holds the database
  // alone, without a server before it.
  IYamlDocumentPtr doc = TYamlDocument::CreateMapping();
  TYamlNode db = doc->RootNode().AddOrSetMapping(QStringLiteral("database"));
  db.AddOrSetValue(QStringLiteral("name"), database);
  TYamlNode list = db.AddOrSetSequence(QStringLiteral("servers"));
  for (const QString& s : servers) list.Add(s);
  // Only credentials that were stored: the installation's default password stays out of files.
  if (!user.isNull()) db.AddOrSetValue(QStringLiteral("username"), user);
  // The test is for a null string, so callers pass QString() to leave a key out. The values must
  // arrive scrambled, as they go into the file unchanged.
  if (!password.isNull()) db.AddOrSetValue(QStringLiteral("password"), password);
  SaveSettingsFile(doc, fileName);
}

// settings.yaml that is read but cannot be used; Message is the user's (Ukrainian) reason.
class ESettingsFileInvalid : public std::runtime_error {
 public:
  // The first text becomes what() and goes to the log; the second is put into the message shown to
  // the user.
  ESettingsFileInvalid(const QString& logText, const QString& userReason)
      : std::runtime_error(logText.toStdString()), UserReason(userReason) {}
  QString UserReason;
};

// A key that, when present, must hold a value of the given kind.
void RequireKind(const TYamlNode& parent, const QString& key, TYamlNodeKind kind,
                 const QString& path) {
  // A missing key passes, since the caller has a default for it or checks for it separately. The
  // names below are indexed by the enum's value, so their order must follow TYamlNodeKind.
  const TYamlNode node = parent.GetChild(key);
  if (node.IsNil() || node.Data()->Kind == kind) return;
  static const char* const kinds[] = {"a scalar", "a mapping", "a sequence"};
  throw ESettingsFileInvalid(QStringLiteral("%1 must be %2").arg(path, QLatin1String(kinds[kind])),
                             QStringLiteral("значення \"%1\" має неправильний тип").arg(path));
}

// Runs before any value is taken, so that a damaged file is refused as a whole instead of being
// half read and filled up with defaults. The kinds are checked from the outside in: the root, then
// database, then its keys, then the items of the server list.
void ValidateSettingsDocument(const TYamlNode& root) {
  if (!root.IsMapping())
    throw ESettingsFileInvalid(QStringLiteral("the document is not a mapping"),
                               QStringLiteral("вміст файлу не є набором налаштувань"));
  RequireKind(root, QStringLiteral("profile"), ynkScalar, QStringLiteral("profile"));
  const TYamlNode db = root.GetChild(QStringLiteral("database"));
  if (!db.IsMapping())
    throw ESettingsFileInvalid(QStringLiteral("no mapping \"database\" names the database"),
                               QStringLiteral("у файлі не вказано базу даних (розділ database)"));
  for (const char* key : {"name", "username", "password"})
    RequireKind(db, QLatin1String(key), ynkScalar,
                QStringLiteral("database.") + QLatin1String(key));
  RequireKind(db, QStringLiteral("servers"), ynkSequence, QStringLiteral("database.servers"));
  const TYamlNode servers = db.GetChild(QStringLiteral("servers"));
  // Items are counted from 1 in the log text: a mapping in second place is reported as item 2.
  for (int i = 0; i < servers.Count(); ++i)
    if (!servers.ItemAt(i).IsScalar())
      throw ESettingsFileInvalid(
          QStringLiteral("database.servers item %1 is not a scalar").arg(i + 1),
          QStringLiteral("значення \"database.servers\" має неправильний тип"));
  // The older layout names the server and the database in `name`: without it nothing is named.
  if (servers.IsNil() && db.GetChild(QStringLiteral("name")).IsNil())
    throw ESettingsFileInvalid(QStringLiteral("database.name is missing"),
                               QStringLiteral("у файлі не вказано базу даних (database.name)"));
}

// Picks the user's wording by the exception's dynamic type; the technical text of what() goes to
// the log at the place of the catch. A type or refusal reason not listed here ends in the general
// text at the bottom.
QString UserReason(const std::exception& e) {
  if (const auto* invalid = dynamic_cast<const ESettingsFileInvalid*>(&e))
    return invalid->UserReason;
  if (const auto* parse = dynamic_cast<const EYamlParseError*>(&e))
    return QStringLiteral("помилка в рядку %1").arg(parse->Line());
  if (const auto* refused = dynamic_cast<const EFileRefused*>(&e)) {
    switch (refused->Reason()) {
      case EFileRefused::frNotRegular:
        return QStringLiteral("це не звичайний файл");
      case EFileRefused::frTooLarge:
        return QStringLiteral("файл завеликий (найбільше %1 байт)").arg(KMaxSettingsFileBytes);
      case EFileRefused::frNotUtf8:
        return QStringLiteral("текст файлу не в кодуванні UTF-8");
      default:
        break;
    }
  }
  return QStringLiteral("файл неможливо прочитати");
}

QString SettingsFileError(const QString& fileName, const QString& reason) {
  return QStringLiteral(
             "Файл налаштувань \"%1\" не прочитано: %2.\r\nПідключення до бази даних скасовано: "
             "виправте файл і запустіть програму знову.")
      .arg(fileName, reason);
}

// settings.ini is read by a reader that would wait on a FIFO and take any size: it is checked
// first as settings.yaml is.
bool UsableIniFile(const QString& fileName, QString& error) {
  try {
    // The content is dropped: the call is made for its exceptions, which tell a FIFO, an oversized
    // file or a failed read before QSettings opens the same path.
    ReadRegularFile(fileName, KMaxSettingsFileBytes);
    return true;
  } catch (const std::exception& e) {
    Log(llError, QStringLiteral("Error reading %1: %2").arg(fileName, QString::fromUtf8(e.what())));
    error = SettingsFileError(fileName, UserReason(e));
    return false;
  }
}

bool PathExists(const QString& fileName) {
  struct stat st {};
  // lstat does not follow links, so a dangling link or a FIFO also counts as present. The caller
  // then tries to read it and reports an error, where a plain existence test would take a dangling
  // link for a missing file and fall back to the defaults.
  return ::lstat(QFile::encodeName(fileName).constData(), &st) == 0;
}

QString TakeEnvironment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  qunsetenv(name);
  return value;
}

}  // namespace

TStartupInputs TStartupInputs::FromEnvironment(const QStringList& arguments) {
  // Call this once and keep the result: the token, user and password are removed from the
  // environment as they are read, so a second call finds them empty. The profile and the
  // substituted address stay there.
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
  bool ok = false;
  const int n = value.trimmed().toInt(&ok);
  // Text that is not a number, an empty value included, gives the ordinary level. Numbers outside
  // 0 to 2 give the most detailed one: both "7" and "-1" mean debug.
  if (!ok) return llInfo;
  switch (n) {
    case 0:
      return llError;
    case 1:
      return llWarn;
    case 2:
      return llInfo;
    default:
      return llDebug;
  }
}

QString InstallationDefaultPassword() {
  // Two sources in order: the YAML file, then the password file. A YAML file that is missing,
  // unreadable or has an empty value leads on to the second, and with neither the result is empty.
  // The password is returned in plain text.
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
    Log(llError, QStringLiteral("Error reading /etc/korvena/korvena.yaml: %1")
                     .arg(QString::fromUtf8(e.what())));
  }
  QFile file(QStringLiteral("/var/lib/korvena/db-password"));
  // Trimming drops the line break that usually ends such a file and would otherwise become part of
  // the password.
  if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll()).trimmed();
  return {};
}

TInstallationMailSettings InstallationMailSettings(const QString& fileName) {
  TInstallationMailSettings result;
  try {
    // A missing file is an ordinary case: the fields stay empty and nothing is logged. A file that
    // fails to load is logged, and the caller still gets a result instead of an exception.
    if (!QFile::exists(fileName)) return result;
    const IYamlDocumentPtr doc = TYamlDocument::Load(fileName);
    const TYamlNode mail = doc->RootNode().GetChild(QStringLiteral("mail"));
    result.Secret = mail.GetChild(QStringLiteral("secret")).ToString();
    result.FallbackSender = mail.GetChild(QStringLiteral("fallback_sender")).ToString();
    result.FallbackPassword = mail.GetChild(QStringLiteral("fallback_password")).ToString();
    result.FallbackServer = mail.GetChild(QStringLiteral("fallback_server")).ToString();
    result.ReportSender = mail.GetChild(QStringLiteral("report_sender")).ToString();
    result.ReportLogin = mail.GetChild(QStringLiteral("report_login")).ToString();
    result.ReportPassword = mail.GetChild(QStringLiteral("report_password")).ToString();
    result.ReportServer = mail.GetChild(QStringLiteral("report_server")).ToString();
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
  // Defaults are scrambled too, so that step 11 can unscramble whatever stands here without asking
  // where it came from.
  QString user = ScrambleCredential(DefaultUser);
  QString password = ScrambleCredential(sources.DefaultPassword);
  // The names are joined without a separator, so ProgramFolder must end with one.
  const QString yamlFile = sources.ProgramFolder + QStringLiteral("settings.yaml");
  const QString iniFile = sources.ProgramFolder + QStringLiteral("settings.ini");

  bool noFile = false;
  auto resetToDefaults = [&] {
    servers = {QStringLiteral("localhost")};
    database = DefaultDatabase;
    user = ScrambleCredential(DefaultUser);
    password = ScrambleCredential(sources.DefaultPassword);
  };
  // A failed write is logged and does not stop the start: the converted values are already in the
  // local variables and serve this run. The result tells the caller whether it may log the
  // migration as done.
  auto saveMigrated = [&](const auto& write) {
    try {
      write();
      return true;
    } catch (const std::exception& e) {
      Log(llError, QStringLiteral("Could not write settings.yaml during migration: %1")
                       .arg(QString::fromUtf8(e.what())));
      return false;
    }
  };

  if (PathExists(yamlFile)) {
    // 2. The settings file. One that cannot be used is never replaced by the defaults and
    // never rewritten: it names a database, and no other may be opened in its place.
    try {
      // The steps go from the raw file to its meaning: size and file type, encoding, YAML syntax,
      // then the kinds of the values. Each one reports failure by an exception, and they all meet
      // in the catch below.
      IYamlDocumentPtr doc = TYamlDocument::Parse(
          DecodeUtf8Strict(ReadRegularFile(yamlFile, KMaxSettingsFileBytes), yamlFile));
      TYamlNode root = doc->RootNode();
      ValidateSettingsDocument(root);
      result.ProfileName =
          root.GetChild(QStringLiteral("profile")).ToString(QStringLiteral("default"));
      TYamlNode db = root.GetChild(QStringLiteral("database"));
      // The nodes are kept beside the texts because after the fallback a default looks like a
      // stored value; IsNil still tells them apart when it is decided what to migrate and write.
      const TYamlNode storedUser = db.GetChild(QStringLiteral("username"));
      const TYamlNode storedPassword = db.GetChild(QStringLiteral("password"));
      user = storedUser.ToString(ScrambleCredential(DefaultUser));
      password = storedPassword.ToString(ScrambleCredential(sources.DefaultPassword));
      TYamlNode list = db.GetChild(QStringLiteral("servers"));
      // A servers list marks the newer layout, where name is the database alone and is not split
      // at a colon.
      if (list.IsSequence()) {
        database = db.GetChild(QStringLiteral("name")).ToString(DefaultDatabase);
        for (int i = 0; i < list.Count(); ++i) {
          const QString server = list.ItemAt(i).ToString().trimmed();
          // Blank items are skipped; a list of nothing but blanks falls back to localhost below.
          if (!server.isEmpty()) servers << server;
        }
        if (servers.isEmpty()) servers << QStringLiteral("localhost");
        // A credential absent from the file is not migrated, so the installation's default is not
        // written into it.
        const bool userMigrated = !storedUser.IsNil() && MigrateCredential(user, "username");
        const bool passwordMigrated =
            !storedPassword.IsNil() && MigrateCredential(password, "password");
        // The file is rewritten only when a credential changed form, so an ordinary start leaves
        // it alone. The loaded document is edited and saved, not rebuilt.
        if (userMigrated || passwordMigrated) {
          if (userMigrated) db.AddOrSetValue(QStringLiteral("username"), user);
          if (passwordMigrated) db.AddOrSetValue(QStringLiteral("password"), password);
          saveMigrated([&] { SaveSettingsFile(doc, yamlFile); });
        }
      } else {
        // Without a list, validation has made sure that name is there. "srv1:main" is stored from
        // now on as servers [srv1] and name "main".
        SplitName(db.GetChild(QStringLiteral("name")).ToString(DefaultName), servers, database);
        if (!storedUser.IsNil()) MigrateCredential(user, "username");
        if (!storedPassword.IsNil()) MigrateCredential(password, "password");
        // Null marks a credential the file did not hold, and WriteServersLayout then leaves its
        // key out, while user and password still carry the defaults for this run.
        const QString fileUser = storedUser.IsNil() ? QString() : user;
        const QString filePassword = storedPassword.IsNil() ? QString() : password;
        if (saveMigrated(
                [&] { WriteServersLayout(yamlFile, servers, database, fileUser, filePassword); }))
          Log(llInfo, QStringLiteral("Migrated settings.yaml to servers-list format."));
      }
    } catch (const std::exception& e) {
      Log(llError,
          QStringLiteral("Error reading %1: %2").arg(yamlFile, QString::fromUtf8(e.what())));
      result.SettingsError = SettingsFileError(yamlFile, UserReason(e));
      // Some of these may have been filled before the exception; clearing them keeps a half-read
      // file from naming a database.
      servers.clear();
      database.clear();
      user.clear();
      password.clear();
    }
  } else if (PathExists(iniFile) && !UsableIniFile(iniFile, result.SettingsError)) {
    // The credentials need no clearing here: step 11 passes them over while SettingsError is set.
    servers.clear();
    database.clear();
  } else if (PathExists(iniFile)) {
    // 3. The older INI file, migrated once; it stays in place.
    Log(llInfo, QStringLiteral("Migrating settings.ini to settings.yaml"));
    // A key such as "database/name" means name in the [database] section. An invalid QVariant says
    // the key is missing, and the scrambled default set at the top then stays.
    QSettings ini(iniFile, QSettings::IniFormat);
    const QString name = ini.value(QStringLiteral("database/name"), DefaultName).toString();
    const QVariant storedUser = ini.value(QStringLiteral("database/username"));
    const QVariant storedPassword = ini.value(QStringLiteral("database/password"));
    if (storedUser.isValid()) user = storedUser.toString();
    if (storedPassword.isValid()) password = storedPassword.toString();
    MigrateCredential(user, "username");
    MigrateCredential(password, "password");
    SplitName(name, servers, database);
    // Once settings.yaml is written, the next start finds it first and does not come here. If the
    // write fails, the INI file is migrated again next time.
    if (saveMigrated([&] {
          WriteServersLayout(yamlFile, servers, database, storedUser.isValid() ? user : QString(),
                             storedPassword.isValid() ? password : QString());
        }))
      Log(llInfo, QStringLiteral("Migration to settings.yaml complete."));
  } else {
    // Logged once the command line and the environment have had their say (below).
    noFile = true;
    resetToDefaults();
  }

  // 6. The profile from the environment.
  if (sources.UsesProfile) {
    // An environment profile overrides the file's, and a profile argument overrides both in the
    // loop below. A program without profiles gets an empty name whatever the file says.
    if (!sources.Inputs.Profile.isEmpty()) result.ProfileName = sources.Inputs.Profile;
  } else {
    result.ProfileName.clear();
  }

  // 7. The command line: name=value, split at the first "="; later names win.
  std::optional<QString> dbname, dbserver;
  for (const QString& argument : sources.Inputs.Arguments) {
    // Only the first "=" splits: "dbname=srv:a=b" gives the value "srv:a=b". A bare name has an
    // empty value, which turns a switch on; "showdbinfo=1" turns it off, since "true" is the one
    // word accepted. Unknown names are passed over.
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
      result.ShowDBInfo = value.isEmpty() || value == QLatin1String("true");
    } else if (name == QLatin1String("genconfig")) {
      result.GenDefaultConfig = value.isEmpty() || value == QLatin1String("true");
    } else if (name == QLatin1String("loglevel")) {
      result.LogLevel = LogLevelFromArgument(value);
    }
  }
  // 8. dbname and dbserver.
  if (dbname) {
    // "dbname=srv2:main" alone replaces the server list with srv2 and the database with "main";
    // "dbname=main" and "dbname=:main" keep the servers found so far. When dbserver is given as
    // well, dbname is taken whole, so a path with a colon in it, such as "C:/db/main.fdb", stays
    // in one piece.
    const int colon = dbname->indexOf(':');
    if (!dbserver && colon >= 0) {
      const QString server = dbname->left(colon).trimmed();
      if (!server.isEmpty()) servers = {server};
      database = dbname->mid(colon + 1);
    } else {
      database = *dbname;
    }
  }
  // One dbserver replaces the whole list. An empty one leaves a single empty item, which the next
  // test turns into localhost.
  if (dbserver) servers = {dbserver->trimmed()};
  if (servers.isEmpty() || (servers.size() == 1 && servers.first().isEmpty()))
    servers = {QStringLiteral("localhost")};
  // The command line may have filled these again. They are emptied once more, so that dbname
  // cannot open another database in place of the one the broken file names.
  if (!result.SettingsError.isEmpty()) {
    servers.clear();
    database.clear();
  }

  // 9. Credentials and the token from the environment.
  result.AuthToken = sources.Inputs.Token;
  const QString& envUser = sources.Inputs.DbUser;
  const QString& envPass = sources.Inputs.DbPass;
  if (!sources.UsesProfile) result.SubstIP = sources.Inputs.SubstIP;

  // 10. The Firebird client looks for its files in the program folder only when they are
  // there; otherwise the system's own client keeps finding its messages.
  if (QFile::exists(sources.ProgramFolder + QStringLiteral("firebird.msg"))) {
    // This changes the whole process's environment, so it should come before the client library is
    // first used; child processes inherit it too.
    qputenv("FIREBIRD", QFile::encodeName(sources.ProgramFolder));
    qputenv("FIREBIRD_MSG", QFile::encodeName(sources.ProgramFolder));
  }

  // 11. Plain credentials.
  if (result.SettingsError.isEmpty()) {
    // The environment's values are plain text and are used as they are; those from files and
    // defaults are unscrambled here. User and password are chosen separately, so a password from
    // the environment can go with the user from the file. After a settings error both stay empty,
    // and the environment is not used either.
    result.UserName = envUser.isEmpty() ? UnscrambleCredential(user) : envUser;
    result.Password = envPass.isEmpty() ? UnscrambleCredential(password) : envPass;
  }
  result.Servers = servers;
  result.Database = database;
  if (noFile) {
    // The text is built this late so that it names what is really used: server srv2 and database
    // main give "srv2:main". With several servers the first is shown, and the password is left
    // out.
    const QString used = servers.value(0) + QLatin1Char(':') + database;
    Log(llWarn,
        dbname || dbserver
            ? QStringLiteral("No configuration file found; using the command line's "
                             "database (%1, %2).")
                  .arg(used, result.UserName)
            : QStringLiteral("No configuration file found; using built-in defaults (%1, %2).")
                  .arg(used, result.UserName));
  }
  return result;
}
