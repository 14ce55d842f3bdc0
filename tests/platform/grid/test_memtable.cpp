/*
 * Checks the in-memory table along with the proxy, the sums and the formatter that work on its
 * kind of values. Rows are added, changed and removed while a model tester or a running sum is
 * attached, so a wrong change notification ends the run or leaves a wrong total. The formatting
 * test needs no table and compares text with text.
 */
#include <QAbstractItemModelTester>
#include <QDate>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "u_dbgridproxy.h"
#include "u_decimal.h"
#include "u_gridformat.h"
#include "u_gridsums.h"
#include "u_memtable.h"

namespace {

// The order fixes the column numbers used below: the filter and the sums address SUMM as 2. NAME
// holds 8 characters, which is why the nine of 123456789 are refused.
void MakeTable(TMemTable& t) {
  t.AddField(QStringLiteral("ID"), QMetaType::Int);
  t.AddField(QStringLiteral("NAME"), QMetaType::QString, 8);
  t.AddField(QStringLiteral("SUMM"), QMetaType::Double);
  t.AddField(QStringLiteral("D"), QMetaType::QDate);
}

}  // namespace

TEST(MemTable, passes_the_model_tester_through_edits_inserts_and_removals) {
  TMemTable t;
  // Attached while the table has no fields yet, so that the changes made by AddField are checked
  // too. Fatal mode ends the process at the first broken model rule.
  QAbstractItemModelTester tester(&t, QAbstractItemModelTester::FailureReportingMode::Fatal);
  MakeTable(t);
  for (int i = 0; i < 20; ++i)
    t.Append({i, QStringLiteral("n%1").arg(i), i * 1.5, QDate(2024, 1, 1 + i)});
  EXPECT_TRUE(t.SetValue(3, QStringLiteral("name"), QStringLiteral("x")));
  // The 20 rows become 22 here, then 19, then 18 before Clear empties the table.
  EXPECT_TRUE(t.insertRows(5, 2));
  EXPECT_TRUE(t.removeRows(0, 3));
  t.Delete(t.RecordCount() - 1);
  t.Clear();
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST(MemTable, keeps_typed_values_and_refuses_what_does_not_convert) {
  TMemTable t;
  MakeTable(t);
  t.Append({1, QStringLiteral("a"), QStringLiteral("12,5"), QStringLiteral("05.02.2024")});
  EXPECT_EQ(t.Value(0, QStringLiteral("SUMM")).metaType().id(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(t.Value(0, QStringLiteral("SUMM")).toDouble(), 12.5);
  EXPECT_EQ(t.Value(0, QStringLiteral("D")).toDate(), QDate(2024, 2, 5));
  struct Case {
    const char* name;
    const char* field;
    QVariant value;
    bool accepted;
  } cases[] = {
      {"integer text", "ID", QStringLiteral("42"), true},
      {"letters into an integer", "ID", QStringLiteral("4x"), false},
      {"empty text is NULL", "SUMM", QStringLiteral(""), true},
      {"bad date", "D", QStringLiteral("31.02.2024"), false},
      {"text over its size", "NAME", QStringLiteral("123456789"), false},
      {"NULL", "NAME", QVariant(), true},
  };
  // The cases share row 0 and run in order: the first leaves ID at 42, which Locate finds at the
  // end, and the third leaves SUMM as NULL.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariant before = t.Value(0, QString::fromLatin1(c.field));
    EXPECT_EQ(t.SetValue(0, QString::fromLatin1(c.field), c.value), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(t.Value(0, QString::fromLatin1(c.field)), before);
    }
  }
  EXPECT_TRUE(t.Value(0, QStringLiteral("SUMM")).isNull());
  EXPECT_EQ(t.headerData(2, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("SUMM"));
  EXPECT_EQ(t.Locate(QStringLiteral("id"), QStringLiteral("42")), 0);
}

TEST(GridProxy, passes_the_model_tester_while_filtering_and_sorting) {
  TMemTable t;
  MakeTable(t);
  for (int i = 0; i < 30; ++i)
    t.Append({i, QStringLiteral("n%1").arg(i % 7), (i % 5) * 1.25, QDate(2024, 1, 1 + i)});
  TDBGridProxy proxy;
  QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
  proxy.setSourceModel(&t);
  proxy.SetColumnFilter(2, QStringLiteral(">1"));
  proxy.SetSortKeys({{1, Qt::DescendingOrder}, {0, Qt::AscendingOrder}});
  t.SetValue(4, QStringLiteral("SUMM"), 5.0);
  t.Append({99, QStringLiteral("z"), 9.0, QVariant()});
  t.removeRows(0, 2);
  proxy.SetColumnFilter(2, {});
  proxy.SetSortKeys({});
  // With the filter gone every source row shows again: 30 + 1 - 2 = 29.
  EXPECT_EQ(proxy.rowCount(), t.RecordCount());
}

TEST(GridSums, are_exact_and_follow_changes_without_rescanning) {
  TMemTable t;
  MakeTable(t);
  TGridSums sums;
  sums.SetModel(&t);
  sums.SetColumns({2});
  for (int i = 0; i < 10; ++i) t.Append({i, QString(), 0.1, QVariant()});
  // Ten additions of 0.1 in binary floating point give 0.9999999999999999, so a plain double total
  // would fail here.
  EXPECT_EQ(sums.Sum(2).ToDecimalText(), QStringLiteral("1"));
  t.SetValue(0, QStringLiteral("SUMM"), QVariant());  // NULL is left out
  EXPECT_EQ(sums.Sum(2).ToDecimalText(), QStringLiteral("0.9"));
  EXPECT_EQ(sums.Sum(2).Count, 9);
  t.SetValue(1, QStringLiteral("SUMM"), -5.25);
  // The total 0.9 loses the old 0.1 and gains -5.25. Removing this row and one more 0.1 then
  // leaves seven rows of 0.1, which is 0.7.
  EXPECT_EQ(sums.Sum(2).ToDecimalText(), QStringLiteral("-4.45"));
  t.removeRows(1, 2);
  EXPECT_EQ(sums.Sum(2).ToDecimalText(), QStringLiteral("0.7"));
  sums.SetAcceptRow([&t](int row) { return t.Value(row, QStringLiteral("ID")).toInt() >= 5; });
  sums.Refilter();
  EXPECT_EQ(sums.Sum(2).ToDecimalText(), QStringLiteral("0.5"));
}

TEST(GridFormat, formats_numbers_from_their_exact_text) {
  QLocale::setDefault(QLocale::c());
  struct Case {
    const char* text;
    const char* mask;
    const char* expected;
  } cases[] = {
      {"12.5", "0.00", "12.50"},  {"12.345", "0.00", "12.35"},
      {"-0.004", "0.00", "0.00"}, {"1234567.891", "#,##0.00", "1,234,567.89"},
      {"3.1", "0.00##", "3.10"},  {"3.14159", "0.00##", "3.1416"},
      {"9.995", "0.00", "10.00"}, {"7", "0.###", "7"},
      {"0.5", "#.##", ".5"},
  };
  // Rounding goes by the decimal digits: 9.995 gives 10.00, while the nearest double lies just
  // below 9.995 and would give 9.99. A value that rounds to zero, such as -0.004, loses its sign.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(
        GridFormat::FormatNumberText(QString::fromLatin1(c.text), QString::fromLatin1(c.mask)),
        QString::fromLatin1(c.expected));
  }
  // In this mask mm is the month and nn the minute.
  EXPECT_EQ(GridFormat::FormatValue(QDateTime(QDate(2024, 3, 9), QTime(7, 5)),
                                    QStringLiteral("dd.mm.yyyy hh:nn")),
            QStringLiteral("09.03.2024 07:05"));
}

TEST(GridSums, add_fixed_point_values_exactly_at_their_scale) {
  TMemTable t;
  t.AddField(QStringLiteral("SUMM"), static_cast<QMetaType::Type>(qMetaTypeId<TDecimal>()));
  TGridSums sums;
  sums.SetModel(&t);
  sums.SetColumns({0});
  for (int i = 0; i < 1000; ++i)
    t.Append({QVariant::fromValue(TDecimal::Parse(QStringLiteral("9999999999999.99")))});
  t.Append({QVariant()});
  t.Append({QVariant::fromValue(TDecimal::Parse(QStringLiteral("0.01")))});
  // 1000 times 9999999999999.99 is 9999999999999990.00, and the last row adds 0.01. These 18
  // digits are more than a double can keep. The NULL row is not counted, hence 1001.
  EXPECT_EQ(sums.Sum(0).ToScaledText(), QStringLiteral("9999999999999990.01"));
  EXPECT_EQ(sums.Sum(0).Count, 1001);
  t.SetValue(0, QStringLiteral("SUMM"),
             QVariant::fromValue(TDecimal::Parse(QStringLiteral("-0.015"))));
  // The three decimals of -0.015 widen the scale of the whole sum.
  EXPECT_EQ(sums.Sum(0).Scale, 3);
}
