/*
 * Checks that TFbEvents reports database events with exact counts and on the main thread. A
 * trigger posts an event named by each inserted row; a second connection inserts the rows, and the
 * alerts arrive while Qt events are processed.
 */
#include <QThread>

#include <gtest/gtest.h>

#include "fbtestutil.h"
#include "u_fbevents.h"

namespace {

TEST(FbEvents, delivers_counts_of_many_names_on_the_main_thread) {
  auto db = FbTest::Connect();
  QStringList names;
  for (int i = 0; i < 20; ++i) names << QString("evt_test_%1").arg(i);
  names << QStringLiteral("srv_disconnect_*");
  FbTest::Run(*db,
              {"CREATE TABLE T_EVT (ID INTEGER, NAME VARCHAR(40))",
               "CREATE TRIGGER T_EVT_AI FOR T_EVT AFTER INSERT AS BEGIN POST_EVENT NEW.NAME; END"});

  TFbEvents events(db.get());
  QHash<QString, int> counts;
  bool mainThread = true;
  // Connected without a receiver object, the lambda runs in the thread that emits, so the check
  // sees the real one. Counts are added up because one alert may cover several posts.
  QObject::connect(&events, &TFbEvents::EventAlert, [&](const QString& name, int count) {
    mainThread = mainThread && QThread::currentThread() == qApp->thread();
    counts[name] += count;
  });
  events.SetEvents(names);
  events.RegisterEvents();
  QCoreApplication::processEvents();  // the first callback only sets the baseline

  auto poster = FbTest::Connect();
  TFbQuery post(poster.get());
  post.SetSQL("INSERT INTO T_EVT (ID, NAME) VALUES (1, :NAME)");
  for (const QString& name : names) {
    post.SetParam("NAME", name);
    post.ExecQuery();
  }
  // Firebird delivers posted events only on commit.
  poster->WriteTransaction()->Commit();
  ASSERT_TRUE(FbTest::WaitFor([&] { return counts.size() == names.size(); })) << counts.size();
  for (const QString& name : names) EXPECT_EQ(counts.value(name), 1) << name.toStdString();

  // A burst: 1000 posts of one name in separate transactions, and 3 of another.
  counts.clear();
  for (int i = 0; i < 1000; ++i) {
    post.SetParam("NAME", names[16]);
    post.ExecQuery();
    poster->WriteTransaction()->Commit();
  }
  for (int i = 0; i < 3; ++i) {
    post.SetParam("NAME", names[2]);
    post.ExecQuery();
  }
  poster->WriteTransaction()->Commit();
  ASSERT_TRUE(FbTest::WaitFor([&] {
    return counts.value(names[16]) >= 1000 && counts.value(names[2]) >= 3;
  })) << counts.value(names[16]);
  // WaitFor stops as soon as the totals are reached; this round lets a surplus alert show before
  // the exact comparison.
  QCoreApplication::processEvents();
  EXPECT_EQ(counts.value(names[16]), 1000);
  EXPECT_EQ(counts.value(names[2]), 3);
  EXPECT_EQ(counts.size(), 2);
  EXPECT_TRUE(mainThread);

  events.UnregisterEvents();
  counts.clear();
  post.SetParam("NAME", names[0]);
  post.ExecQuery();
  poster->WriteTransaction()->Commit();
  // Leaves time for a stray alert after unregistering.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(counts.isEmpty());
}

}  // namespace
