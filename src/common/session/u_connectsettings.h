#pragma once
// Which database to open and with which credentials: built-in defaults, the settings file
// beside the program (settings.yaml, or the older settings.ini, migrated), the environment
// and the command line. Runs once per start, on the main thread, before the connection.

#include <QString>
#include <QStringList>

#include <optional>

#include "core/u_logger.h"

struct TConnectionSettings {
  QStringList Servers;  // tried in order; never empty
  QString Database;     // path or alias on the server
  QString UserName;     // plain text
  QString Password;     // plain text; never logged
  QString ProfileName;  // empty: none
  QString AuthToken;    // from KORVENA_TOKEN
  QString SubstIP;      // Tavlin and Service: KORVENA_SUBSTIP
  bool ShowDBInfo = false;
  bool GenDefaultConfig = false;
  std::optional<TLogLevel> LogLevel;  // set by `loglevel`
  // Set when settings.yaml exists but cannot be used (not a regular file, too large, not
  // UTF-8, not YAML, values of the wrong kind, no database named): the Ukrainian text for the
  // user. Servers and Database are then empty: the start-up must not connect anywhere.
  QString SettingsError;
};

// The largest settings.yaml read; the file holds a few lines.
inline constexpr qint64 KMaxSettingsFileBytes = 1024 * 1024;

// What the start-up takes from outside the program: its command line and the environment
// variables it reads. A program takes its own process's (FromProcess); a test hands a main
// window its inputs directly.
struct TStartupInputs {
  QStringList Arguments;  // the command line without the program name ("name=value")
  QString Profile;        // KORVENA_PROFILE
  QString SubstIP;        // KORVENA_SUBSTIP
  QString Token;          // KORVENA_TOKEN
  QString DbUser;         // KORVENA_DBUSER
  QString DbPass;         // KORVENA_DBPASS

  // The given arguments and the process's variables; KORVENA_TOKEN, KORVENA_DBUSER and
  // KORVENA_DBPASS are removed from the environment once read, in this order.
  static TStartupInputs FromEnvironment(const QStringList& arguments);
  // The process's own arguments and variables (as FromEnvironment).
  static TStartupInputs FromProcess();
};

struct TConnectionSources {
  QString ProgramFolder;  // with a trailing "/"
  TStartupInputs Inputs;
  bool UsesProfile = true;  // Dorva and Vimo read profiles; Tavlin and Service do not
  // The installation's default password (used when nothing else gives one).
  QString DefaultPassword;
};

// The whole step; never throws. A settings.yaml that cannot be used is logged, left as it is
// and reported in SettingsError; it is never replaced by the defaults. Migrations write the
// file atomically with the rights 0600; a failed write is logged and changes nothing.
// Reads no environment itself: the sources' inputs carry it.
TConnectionSettings LoadConnectionSettings(const TConnectionSources& sources);

// The installation's default password of the programs' database user: `default_password`
// under `database` of /etc/korvena/korvena.yaml, else the one scripts/db generated
// (/var/lib/korvena/db-password) when this user may read it, else empty. Never logged.
QString InstallationDefaultPassword();

// The installation's mail settings, under `mail` of /etc/korvena/korvena.yaml (a file only
// root and the programs' group read): `secret` (the key of the workers' stored SMTP passwords),
// `fallback_sender`, `fallback_password` and `fallback_server` (the account offered to a worker
// without his own), and `report_sender`, `report_login`, `report_password`, `report_server`
// (the account the programs' own reports are mailed from). Missing values are empty. Never
// logged.
struct TInstallationMailSettings {
  QString Secret;
  QString FallbackSender;
  QString FallbackPassword;
  QString FallbackServer;
  QString ReportSender;
  QString ReportLogin;
  QString ReportPassword;
  QString ReportServer;
};
TInstallationMailSettings InstallationMailSettings(
    const QString& fileName = QStringLiteral("/etc/korvena/korvena.yaml"));

// Minimum log level of a `loglevel` value: 0 errors, 1 warnings, 2 info, other numbers all;
// a value that is not a number counts as 2.
TLogLevel LogLevelFromArgument(const QString& value);
