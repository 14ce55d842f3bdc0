#pragma once
// Waiting on a condition inside a GoogleTest case. QtTest's QTRY_* macros report a time-out to
// QtTest's own log and return, which GoogleTest takes for a pass; these wait the same way (the
// event loop runs, 5 s unless a time-out in milliseconds follows) and fail the case.

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#define KT_TRY_VERIFY(condition, ...)                                                 \
  do {                                                                                \
    if (!QTest::qWaitFor([&] { return bool(condition); } __VA_OPT__(, ) __VA_ARGS__)) \
      FAIL() << "waited in vain for: " #condition;                                    \
  } while (0)

#define KT_TRY_COMPARE(actual, expected, ...)                                                      \
  do {                                                                                             \
    if (!QTest::qWaitFor([&] { return (actual) == (expected); } __VA_OPT__(, ) __VA_ARGS__)) {     \
      const std::unique_ptr<char[]> actualText(QTest::toString(actual));                           \
      const std::unique_ptr<char[]> expectedText(QTest::toString(expected));                       \
      FAIL() << #actual " never became " #expected ": it is " << actualText.get() << ", expected " \
             << expectedText.get();                                                                \
    }                                                                                              \
  } while (0)
