// Compiled into every test executable: proves that it has a database of its own, fresh from
// the template, reached over TCP on the local server.
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "testdatabase.h"

TEST(TestDatabaseFixture, each_executable_has_a_fresh_database_over_tcp) {
  const auto& db = KorvenaTest::TestDatabase();
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_TRUE(QFileInfo(db.Path).fileName().startsWith(exe + "-")) << db.Path.toStdString();
  EXPECT_TRUE(db.ConnectString.startsWith("localhost:"));

  const QString out = KorvenaTest::RunIsql(
      "set list on;"
      "select mon$remote_protocol as proto, mon$remote_address as addr from mon$attachments"
      " where mon$attachment_id = current_connection;"
      "select count(*) as doctypes from r_doctypes;"
      "select count(*) as dbrows from s_dbsettings;");
  EXPECT_TRUE(out.contains(QRegularExpression("PROTO\\s+TCPv[46]"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("ADDR\\s+(127\\.0\\.0\\.1|::1)")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("DOCTYPES\\s+81"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("DBROWS\\s+1\\b"))) << out.toStdString();
}
