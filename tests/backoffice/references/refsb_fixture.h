#pragma once
// One Dorva main window on this executable's database for the workers, storages, accounts,
// taxes, tags and tag-correspondence tests, with the helpers they share: SQL through isql
// (no logged-in worker), one stored value read back, and a window opened on the main window.
// Include once per test executable: it registers the environment.
#include <QCoreApplication>

#include "refs_fixture.h"

inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.toString().toStdString(); }

namespace RefsB {

// The main window and the scripted messages of the references' fixture.
using RefsTest::Main;
using RefsTest::Messages;

using DorvaTest::Sql;

// The first column of the first row (null when there is none).
inline QVariant Stored(const QString& sql) { return RefsTest::Scalar(sql); }

// A window on the main window, shown; deleted with the scope.
template <class T>
struct TOpened {
  TOpened() {
    W = CreateForm<T>(TWindowContext::Of(Main()));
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
class TEnvironment : public DorvaTest::TMainEnvironment {
 public:
  TEnvironment() : TMainEnvironment({.GeneratedLayers = false, .FixtureWorker = true}) {}
  // The rows the executable needs before its main window starts.
  static QString& Rows() {
    static QString rows;
    return rows;
  }

 protected:
  QString Seed() const override { return Rows(); }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

}  // namespace RefsB
