#pragma once
// One Dorva main window on this executable's database for the workers, storages, accounts,
// taxes, tags and tag-correspondence tests, with the helpers they share: SQL through isql
// (no logged-in worker), one stored value read back, and a window opened on the main window.
// Include once per test executable: it registers the environment.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "d_login.h"
#include "f_dorvamain.h"
#include "refs_fixture.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_messages.h"
#include "u_refcache.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.toString().toStdString(); }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace RefsB {

// The main window and the scripted messages of the references' fixture.
using RefsTest::Main;
using RefsTest::Messages;

// Runs sql and commits, outside any login.
inline void Sql(const QString& sql) { KorvenaTest::RunIsql(sql + QStringLiteral(" COMMIT;")); }

// The first column of the first row (null when there is none).
inline QVariant Stored(const QString& sql) { return RefsTest::Scalar(sql); }

// A window on the main window, shown; deleted with the scope.
template <class T>
struct TOpened {
  TOpened() {
    W = CreateForm<T>(TWindowContext::Of(Main().get()));
    W->resize(1400, 800);
    W->show();
    QCoreApplication::processEvents();
  }
  ~TOpened() { delete W; }
  TOpened(const TOpened&) = delete;
  TOpened& operator=(const TOpened&) = delete;
  T* W = nullptr;
};

// The main window with an administrator as its user, after the executable's own seed rows.
class TEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    KorvenaTest::InsertHostBlock();
    Sql(QStringLiteral(
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME);"));
    if (!Seed().isEmpty()) Sql(Seed());
    Messages() = std::make_unique<TScriptedMessages>();
    Main() = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    KorvenaTest::LogInFixtureWorker(Main().get());
    Main()->SetUser(1, 3);
    Main()->RefCache()->ReloadGroups();
    Main()->show();
  }
  void TearDown() override {
    KorvenaTest::EndMainWindow(Main());
    delete dlgLogin;
    dlgLogin = nullptr;
    Messages().reset();
  }
  // The rows the executable needs before its main window starts.
  static QString& Seed() {
    static QString seed;
    return seed;
  }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

}  // namespace RefsB
