#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "u_dbtreegrid.h"

namespace {

// The goods groups tree as the groups procedure gives it: root 0, then the tree order.
void FillGroups(TMemTable& t) {
  t.AddField(QStringLiteral("OID"), QMetaType::Int);
  t.AddField(QStringLiteral("OPARENT"), QMetaType::Int);
  t.AddField(QStringLiteral("DEPTH"), QMetaType::Int);
  t.AddField(QStringLiteral("ONAME"), QMetaType::QString, 256);
  t.Append({0, 0, 0, QStringLiteral("Всі групи")});
  t.Append({1, 0, 1, QStringLiteral("Напої")});
  t.Append({3, 1, 2, QStringLiteral("Соки")});
  t.Append({7, 3, 3, QStringLiteral("Яблучні")});
  t.Append({2, 0, 1, QStringLiteral("Кухня")});
  t.Append({9, 42, 1, QStringLiteral("Без батька")});  // parent unknown: a root
}

}  // namespace

TEST(TreeGrid, builds_the_tree_keeps_expand_state_and_locates_by_key) {
  TMemTable table;
  TDBTreeGrid tree;
  QAbstractItemModelTester tester(tree.TreeModel(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  FillGroups(table);
  tree.SetTable(&table, QStringLiteral("OID"), QStringLiteral("OPARENT"));
  tree.SetColumns({QStringLiteral("ONAME")}, {QStringLiteral("Назва групи")});
  tree.SetRowColor([&table](int row) {
    return table.Value(row, QStringLiteral("OPARENT")).toInt() == 0 ? QColor(Qt::red) : QColor();
  });
  tree.resize(300, 300);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

  TMemTreeModel* m = tree.TreeModel();
  ASSERT_EQ(m->rowCount(), 2);  // "Всі групи" and the orphan
  EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Всі групи"));
  EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
  EXPECT_EQ(m->index(0, 0, m->index(0, 0)).data(Qt::ForegroundRole).value<QColor>(),
            QColor(Qt::red));

  // Keyboard: Right expands the current node.
  tree.setFocus();
  tree.setCurrentIndex(m->index(0, 0));
  QTest::keyClick(&tree, Qt::Key_Right);
  EXPECT_EQ(tree.ExpandedIDs(), QStringLiteral("0"));

  ASSERT_TRUE(tree.Locate(7));
  EXPECT_EQ(tree.CurrentValue(QStringLiteral("ONAME")).toString(), QStringLiteral("Яблучні"));
  EXPECT_EQ(tree.ExpandedIDs(), QStringLiteral("0,1,3"));
  EXPECT_FALSE(tree.Locate(100));

  // A change of the table rebuilds the tree and keeps what was expanded and current.
  table.Append({11, 2, 2, QStringLiteral("Гарячі страви")});
  EXPECT_EQ(tree.ExpandedIDs(), QStringLiteral("0,1,3"));
  EXPECT_EQ(tree.CurrentKey().toInt(), 7);
  table.SetValue(5, QStringLiteral("OPARENT"), 2);  // the orphan moves under Кухня
  EXPECT_EQ(m->rowCount(), 1);

  tree.SetExpandedIDs(QStringLiteral(" 2, x,0"));
  EXPECT_EQ(tree.ExpandedIDs(), QStringLiteral("0,2"));

  // A parent chain that loops is cut rather than lost.
  table.SetValue(1, QStringLiteral("OPARENT"), 7);  // Напої under its own grandchild
  int shown = 0;
  std::function<void(const QModelIndex&)> count = [&](const QModelIndex& p) {
    for (int r = 0; r < m->rowCount(p); ++r) {
      ++shown;
      count(m->index(r, 0, p));
    }
  };
  count({});
  EXPECT_EQ(shown, table.RecordCount());
}
