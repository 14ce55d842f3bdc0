#pragma once
// The test executable's own database on the local Firebird server.
//
// The first call copies the template database (built from db/ by the db_template fixture,
// or here when it is missing) to a file named after this executable and process, so every
// executable starts from a fresh database and its cases share it. The file is removed at exit.

#include <QString>
#include <QStringList>

namespace KorvenaTest {

struct TTestDatabase {
  QString Path;           // file on this machine
  QString ConnectString;  // "localhost:" + Path, so the client speaks TCP
  QString User;  // the programs' own database user, for every connection standing for a program
  QString Password;
};

// Created on first use; fails the calling test (and aborts the executable) when the server
// or the template cannot be reached: tests never skip silently for want of a server.
const TTestDatabase& TestDatabase();

// The server administrator's password: KORVENA_FB_PASSWORD, else the server package's
// SYSDBA.password file.
QString ServerPassword();

// Runs SQL through isql over TCP on the test database (UTF-8 connection) as the server
// administrator (fixture set-up that no program would do) and returns its standard output;
// throws std::runtime_error when isql fails.
QString RunIsql(const QString& sql, const QString& connectString = {});

// The values of a one-column select, one a line, through RunIsql: for tests that check what a
// program process wrote.
QStringList IsqlValues(const QString& select);

// Runs the installation's database script (scripts/db) with arguments and returns its standard
// output; throws std::runtime_error when it fails.
QString RunDbScript(const QStringList& arguments);

// Folders of this build: the source tree and the build tree.
QString SourceDir();
QString BinaryDir();

}  // namespace KorvenaTest
