/*
 * Exercises a dispatcher that keeps one handler per event name and passes a count on to it. Each
 * test builds its own dispatcher, so no registration carries over, and the handlers report through
 * captured locals.
 */
#include <gtest/gtest.h>

#include "session/u_eventdispatch.h"

TEST(EventDispatcher, dispatches_by_exact_name_with_the_count) {
  TEventDispatcher d;
  int got = 0;
  d.RegisterHandler("ref_changed_r_groups", [&](int n) { got = n; });
  EXPECT_TRUE(d.Dispatch("ref_changed_r_groups", 3));
  EXPECT_EQ(got, 3);
  EXPECT_FALSE(d.Dispatch("REF_CHANGED_R_GROUPS", 1));  // names are case-sensitive
  EXPECT_FALSE(d.Dispatch("db_message", 1));
}

TEST(EventDispatcher, replaces_and_unregisters_handlers) {
  TEventDispatcher d;
  int first = 0, second = 0;
  d.RegisterHandler("e", [&](int) { ++first; });
  d.RegisterHandler("e", [&](int) { ++second; });
  EXPECT_EQ(d.HandlerCount(), 1);
  d.Dispatch("e", 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  d.UnregisterHandler("e");
  EXPECT_FALSE(d.HasHandler("e"));
  EXPECT_FALSE(d.Dispatch("e", 1));
}

TEST(EventDispatcher, an_empty_handler_still_counts_as_handled) {
  TEventDispatcher d;
  d.RegisterHandler("e", {});
  EXPECT_TRUE(d.Dispatch("e", 1));
}

TEST(EventDispatcher, a_handler_may_unregister_itself_while_running) {
  TEventDispatcher d;
  int calls = 0;
  // The handler drops its own entry in the middle of the call, so Dispatch has to cope with the
  // table changing under it and still report the event as handled.
  d.RegisterHandler("e", [&](int) {
    ++calls;
    d.UnregisterHandler("e");
  });
  EXPECT_TRUE(d.Dispatch("e", 1));
  EXPECT_FALSE(d.Dispatch("e", 1));
  EXPECT_EQ(calls, 1);
}
