/*
 * Supplies grid tests with a five-row table, a shown TDBGrid over it and helpers that turn a row
 * number and a field name into real clicks and keys. SetUp fills only the table; a test calls
 * ShowGrid itself, so it can reshape the table first. The helpers go through the grid and
 * therefore need ShowGrid to have run. Their row numbers count rows as shown, while Table is
 * addressed by its own row numbers, and the two agree only while the grid keeps the table's order.
 */
#pragma once
// A shown grid over a small in-memory table of goods, driven by real key and mouse events.

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "u_dbgrid.h"
#include "u_memtable.h"

// Types text key by key as a keyboard would: the first key to widget, the rest to whatever
// has the focus then (an editor the first key opened); takes letters beyond ASCII.
inline void TypeText(QWidget* first, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    // The focus is looked up again for each later key, because the first one may have opened an
    // editor. With no focused widget the key goes to the first one.
    QWidget* widget = i == 0 || !QApplication::focusWidget() ? first : QApplication::focusWidget();
    if (ch.unicode() < 128)
      QTest::keyClick(widget, ch.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(ch.toUpper().unicode()),
                          QString(ch), {});
  }
}

class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Table.AddField(QStringLiteral("ID"), QMetaType::Int);
    Table.AddField(QStringLiteral("NAME"), QMetaType::QString, 256);
    Table.AddField(QStringLiteral("PRICE"), QMetaType::Double);
    Table.AddField(QStringLiteral("AMOUNT"), QMetaType::Int);
    Table.AddField(QStringLiteral("DOC_DATE"), QMetaType::QDate);
    Table.AddField(QStringLiteral("PTYPE"), QMetaType::Int);
    // Values are matched to fields by position. The third row has no price and the fifth no date,
    // which gives tests NULL cells to work with.
    Table.Append({1, QStringLiteral("Яблука"), 12.5, 10, QDate(2024, 1, 5), 1});
    Table.Append({2, QStringLiteral("Груші"), 30.1, 3, QDate(2024, 1, 20), 2});
    Table.Append({3, QStringLiteral("Апельсини"), QVariant(), 7, QDate(2024, 2, 1), 1});
    Table.Append({4, QStringLiteral("Ананас"), 99.9, 1, QDate(2023, 12, 31), 5});
    Table.Append({5, QStringLiteral("Виноград"), 0.2, 20, QVariant(), 3});
  }

  // Declares the usual columns and shows the grid.
  void ShowGrid() {
    Grid = std::make_unique<TDBGrid>();
    Grid->setObjectName(QStringLiteral("edbTest"));
    Grid->AddColumn(QStringLiteral("ID"), QStringLiteral("ІД"), 40);
    Grid->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва"), 140);
    TDBGridColumn* price = Grid->AddColumn(QStringLiteral("PRICE"), QStringLiteral("Ціна"), 80);
    price->DisplayFormat = QStringLiteral("0.00");
    price->Footer = TColumnFooter::Sum;
    Grid->AddColumn(QStringLiteral("AMOUNT"), QStringLiteral("Кількість"), 70)->Footer =
        TColumnFooter::Sum;
    Grid->AddColumn(QStringLiteral("DOC_DATE"), QStringLiteral("Дата"), 90);
    TDBGridColumn* ptype = Grid->AddColumn(QStringLiteral("PTYPE"), QStringLiteral("Тип"), 150);
    // The two lists run in parallel, five entries each, so key 5 stands beside the caption Тара.
    ptype->KeyList = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4"), QStringLiteral("5")};
    ptype->PickList = {QStringLiteral("Стандартна позиція"), QStringLiteral("Віртуальна позиція"),
                       QStringLiteral("Реальна позиція"), QStringLiteral("Недоотримана позиція"),
                       QStringLiteral("Тара")};
    Grid->ApplyColumns();
    Grid->SetModel(&Table);
    Grid->resize(760, 320);
    Grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->activateWindow();
    // Keys are handled by the inner view, so the focus goes there and not to the outer grid
    // widget.
    Grid->View()->setFocus();
  }

  TDBGridView* View() const { return Grid->View(); }
  QWidget* Viewport() const { return Grid->View()->viewport(); }

  QModelIndex Cell(int proxyRow, const QString& field) const {
    return Grid->ViewModel()->index(proxyRow, Table.FieldIndex(field));
  }
  QPoint CellCenter(int proxyRow, const QString& field) const {
    // visualRect answers in viewport coordinates, which is why the clicks are sent to the viewport
    // and not to the view.
    return View()->visualRect(Cell(proxyRow, field)).center();
  }
  void ClickCell(int proxyRow, const QString& field) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCenter(proxyRow, field));
  }
  void ClickTitle(const QString& field, Qt::KeyboardModifiers mods = {}) {
    QHeaderView* h = View()->horizontalHeader();
    const int s = Table.FieldIndex(field);
    // The 10 pixels keep the click off the section's left border, where a header would start a
    // resize.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                      QPoint(h->sectionViewportPosition(s) + 10, 6));
  }
  // Names in shown order.
  QStringList ShownNames() const {
    QStringList out;
    for (int r = 0; r < Grid->ViewModel()->rowCount(); ++r)
      out << Cell(r, QStringLiteral("NAME")).data().toString();
    return out;
  }
  // The cell editor being shown (closed editors linger hidden until deleted).
  QWidget* OpenEditor() const {
    for (QWidget* w : View()->findChildren<QWidget*>())
      if ((w->objectName() == u"gridEdit" || w->objectName() == u"gridCombo") && w->isVisible())
        return w;
    return nullptr;
  }

  TMemTable Table;
  // Declared after Table, so it is destroyed first, while its model still exists.
  std::unique_ptr<TDBGrid> Grid;
};
