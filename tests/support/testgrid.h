#pragma once
// Typing as a user does, into any widget or into a grid cell (a click on the cell, F2, the
// text, Enter; a refused text is given up with Esc). Header-only.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "forms/f_parentbase.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

namespace KorvenaTest {

// Key events that carry each character as their text (QTest's own clicks take ASCII only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
  }
}

inline void TypeIntoCell(TDBGrid* grid, int row, const QString& field, const QString& text) {
  TFbDataSet* ds = GridDataSet(grid);
  const QModelIndex index = grid->ViewModel()->index(row, ds->FieldIndex(field));
  grid->View()->scrollTo(index);
  QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {},
                    grid->View()->visualRect(index).center());
  QTest::keyClick(grid->View(), Qt::Key_F2);
  QLineEdit* edit = nullptr;
  for (QLineEdit* e : grid->View()->findChildren<QLineEdit*>())
    if (e->objectName() == u"gridEdit" && e->isVisible()) edit = e;
  ASSERT_NE(edit, nullptr) << "no cell editor for " << field.toStdString();
  edit->selectAll();
  TypeText(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
  if (edit->isVisible()) QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::processEvents();
}

}  // namespace KorvenaTest
